// Hiding and showing a document's window; a hidden document stays open and its Window menu
// item shows its name in parentheses.
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "framework/Bureaucrat.h"
#include "views/Window.h"

void CEditDoc::SetWindowShown(bool show)
{
    CWindow* window = GetWindow();
    if (!window || window->IsVisible() == show)
        return;
    if (show) {
        window->Show();
    } else {
        // The window's place is kept for the next opening of the file.
        SaveWindowState();
        if (CBureaucrat* supervisor = GetSupervisor())
            supervisor->BecomeTarget(true);
        window->Hide();
    }
    if (CEditApp* app = EditApp())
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
