// The director of a resource dialog: makes the dialog (one page or several, a sheet when it has
// a parent window), gives it a drag handler and centres it. Every dialog of the program is one
// of these or derives from it.
#pragma once

#include "views/DialogDirector.h"

class CDragDropHandler;
class CWindow;

class CPDLOGDirector : public CDialogDirector {
public:
    CPDLOGDirector();
    ~CPDLOGDirector() override;

    void InitFromResource(short dlogID, CBureaucrat* supervisor, CWindow* parent);
    void InitMultiPage(short dlogID, short pages, CBureaucrat* supervisor);
    void MakeDialog(short dlogID, short pages, CWindow* parent);

    CDragDropHandler* GetDragHandler() const { return itsDragHandler; }

protected:
    CDragDropHandler* itsDragHandler = nullptr;
};
