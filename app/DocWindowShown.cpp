// Hiding and showing a document's window; a hidden document stays open and its Window menu
// item shows its name in parentheses.
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "framework/Bartender.h"
#include "framework/Bureaucrat.h"
#include "platform/windows/windows.h"
#include "views/Window.h"

void CEditDoc::SetWindowShown(bool show)
{
    CWindow* window = GetWindow();
    if (!window || window->IsVisible() == show)
        return;
    CEditApp* app = EditApp();
    if (show) {
        if (app)
            app->ZoomDocumentSwitcher(this, hiddenBounds, true);
        window->Show();
    } else {
        // The window's place is kept for the next opening of the file.
        SaveWindowState();
        if (CBureaucrat* supervisor = GetSupervisor())
            supervisor->BecomeTarget(true);
        GetWindowBounds(window->GetMacWindow(), kWindowStructureRgn, &hiddenBounds);
        window->Hide();
        if (app)
            app->ZoomDocumentSwitcher(this, hiddenBounds, false);
        // The Topics menu goes with the hidden window, unless another document's window became
        // active meanwhile and the menu is now its own.
        CEditDoc* current = app ? app->GetCurrentDocument() : nullptr;
        if (gMenuBar && (!current || current == this) && gMenuBar->IndexOfMenu(kTopicsMenuID) >= 0)
            gMenuBar->RemoveMenuFromBar(kTopicsMenuID);
    }
    if (app)
        app->UpdateDocumentEntry(this, show);
}

void CEditDoc::BringToFront()
{
    CWindow* window = GetWindow();
    if (!window)
        return;
    if (!window->IsVisible())
        SetWindowShown(true);
    window->Select();
}
