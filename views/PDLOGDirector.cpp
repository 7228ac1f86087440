/*
 * Each Init call sets up the director under its supervisor and then hands a new dialog to
 * AdoptDialog, which registers it, gives it a drag handler and centres it if there is a window
 * placer.
 */
#include "views/PDLOGDirector.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "views/Desktop.h"
#include "views/DragDropHandler.h"
#include "views/PMPDialog.h"

CPDLOGDirector::CPDLOGDirector()
    : CDialogDirector(nullptr)
{
}

CPDLOGDirector::~CPDLOGDirector()
{
    // The director owns the handler that AdoptDialog made.
    if (itsDragHandler)
        delete AssertValidObject(itsDragHandler);
    itsDragHandler = nullptr;
}

void CPDLOGDirector::InitFromResource(short dlogID, CBureaucrat* supervisor, CWindow* parent)
{
    InitDialogDirector(supervisor);
    MakeDialog(dlogID, 0, parent);
}

void CPDLOGDirector::InitMultiPage(short dlogID, short pages, CBureaucrat* supervisor)
{
    InitDialogDirector(supervisor);
    MakeDialog(dlogID, pages, nullptr);
}

void CPDLOGDirector::InitWithTextFont(short dlogID, short font, short size, CBureaucrat* supervisor)
{
    InitDialogDirector(supervisor);
    AdoptDialog(new CPDLOGDialog(dlogID, this, font, size, nullptr));
}

void CPDLOGDirector::MakeDialog(short dlogID, short pages, CWindow* parent)
{
    // A page count of zero or less makes the one-page dialog, which alone receives the parent
    // window.
    AdoptDialog(pages <= 0 ? new CPDLOGDialog(dlogID, this, parent) : new CPMPDialog(dlogID, pages, this));
}

void CPDLOGDirector::AdoptDialog(CPDLOGDialog* dialog)
{
    SetDialog(dialog);
    itsDragHandler = new CDragDropHandler;
    itsDragHandler->SetWindow(dialog);
    if (gWindowPlacer)
        gWindowPlacer->CentreWindow(dialog);
}
