// The director of a resource dialog: makes the dialog (one page or several, a sheet when it has
// a parent window), gives it a drag handler and centres it. Every dialog of the program is one
// of these or derives from it.
#pragma once

#include "views/DialogDirector.h"

class CDragDropHandler;
class CPDLOGDialog;
class CWindow;

class CPDLOGDirector : public CDialogDirector {
public:
    CPDLOGDirector();
    ~CPDLOGDirector() override;

    void InitFromResource(short dlogID, CBureaucrat* supervisor, CWindow* parent);
    void InitMultiPage(short dlogID, short pages, CBureaucrat* supervisor);
    // A one-page dialog whose static and edit text items all take this font and size.
    void InitWithTextFont(short dlogID, short font, short size, CBureaucrat* supervisor);
    void MakeDialog(short dlogID, short pages, CWindow* parent);

    CDragDropHandler* GetDragHandler() const { return itsDragHandler; }

protected:
    void AdoptDialog(CPDLOGDialog* dialog);

    CDragDropHandler* itsDragHandler = nullptr;
};
