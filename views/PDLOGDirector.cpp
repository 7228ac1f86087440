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

void CPDLOGDirector::MakeDialog(short dlogID, short pages, CWindow* parent)
{
    CPDLOGDialog* dialog
        = pages <= 0 ? new CPDLOGDialog(dlogID, this, parent) : new CPMPDialog(dlogID, pages, this);
    SetDialog(dialog);
    itsDragHandler = new CDragDropHandler;
    itsDragHandler->SetWindow(dialog);
    if (gWindowPlacer)
        gWindowPlacer->CentreWindow(dialog);
}
