// A resource dialog with pages: each page is a further "DITL" (the dialog's own ID + 1 + page)
// whose first item encloses the rest of the page; one page shows at a time.
#pragma once

#include "views/PDLOGDialog.h"

class CPMPDialog : public CPDLOGDialog {
public:
    CPMPDialog(short dlogID, short pages, CBureaucrat* supervisor);
    ~CPMPDialog() override;

    // Shows the page (from 0) and hides the one shown; a negative page hides every page.
    void SetPage(short page);
    void ShowPage(short page);
    void HidePage(short page);

    short GetCurrentPage() const { return itsCurrentPage; }
    short GetPageCount() const { return numPages; }
    CView* GetPageRoot(short page) const;

protected:
    short itsCurrentPage = -1;
    short numPages = 0;
    CView** pageRootViews = nullptr;
};
