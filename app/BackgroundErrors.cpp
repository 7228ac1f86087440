/*
 * Idle chores that hold back an error alert or the opening of a document until no modal window is
 * in front. Each Perform tests that first and returns while it must wait, so the chore stays
 * queued for a later idle. Once free, it leaves the idle chores before its work begins and is
 * deleted afterwards.
 */
#include "app/BackgroundErrors.h"

#include "app/EditApp.h"
#include "framework/Application.h"
#include "framework/ErrorReport.h"
#include "framework/FileSel.h"

#include "platform/windows/windows.h"
#include "views/Window.h"

#include <memory>

bool ModalWindowInFront()
{
    // Floating windows (the palette) stand above the others and are passed over.
    WindowRef front = FrontNonFloatingWindow();
    if (!front)
        return false;
    WindowClass cls = 0;
    if (GetWindowClass(front, &cls) == noErr
        && (cls == kAlertWindowClass || cls == kMovableAlertWindowClass || cls == kModalWindowClass
            || cls == kMovableModalWindowClass))
        return true;
    CWindow* window = CWindow::FromMacWindow(front);
    return window && window->IsModal();
}

void CReportErrChore::Perform(int32_t*)
{
    if (gInBackground || ModalWindowInFront())
        return;
    if (gApplication)
        gApplication->RemoveIdleChore(this);
    std::unique_ptr<CReportErrChore> self(this);
    ShowErrorAlert(itsError, itsMessage);
}

void COpenDocChore::Perform(int32_t*)
{
    if (ModalWindowInFront())
        return;
    if (gApplication)
        gApplication->RemoveIdleChore(this);
    // Deletes the chore on every way out, exceptions included, so it must come from new.
    std::unique_ptr<COpenDocChore> self(this);
    CFileSel selection(itsFile);
    gApplication->OpenDocument(selection);
}
