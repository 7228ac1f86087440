// Hiding and showing a document's window; a hidden document stays open and its Window menu
// item shows its name in parentheses.
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "database/NoteFile.h"
#include "framework/Bartender.h"
#include "framework/Bureaucrat.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Desktop.h"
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

void CEditDoc::ShowWindowAtMouse()
{
    CWindow* window = GetWindow();
    if (!window || window->IsVisible() || !itsNoteFile)
        return;
    // The hidden window's bounds centred on the mouse, then kept inside the screens' work area
    // inset by 2: the right edge first, then the bottom, the left and the top.
    Point mouse;
    GetGlobalMouse(&mouse);
    // A window hidden since it opened has no bounds noted yet: its own stand in.
    Rect from = hiddenBounds;
    if (EmptyRect(&from))
        GetWindowBounds(window->GetMacWindow(), kWindowStructureRgn, &from);
    Rect r = from;
    OffsetRect(&r, short(mouse.h - (r.left + r.right) / 2), short(mouse.v - (r.top + r.bottom) / 2));
    Rect desk;
    GetRegionBounds(GetGrayRgn(), &desk);
    InsetRect(&desk, 2, 2);
    if (r.right > desk.right)
        OffsetRect(&r, short(desk.right - r.right), 0);
    if (r.bottom > desk.bottom)
        OffsetRect(&r, 0, short(desk.bottom - r.bottom));
    if (r.left < desk.left)
        OffsetRect(&r, short(desk.left - r.left), 0);
    if (r.top < desk.top)
        OffsetRect(&r, 0, short(desk.top - r.top));
    const short dh = short(r.left - from.left), dv = short(r.top - from.top);
    const noterec::Rect16& stored = itsNoteFile->GetGeneralPrefs().windowRect;
    Rect place { stored.top, stored.left, stored.bottom, stored.right };
    OffsetRect(&place, dh, dv);
    if (itsPanes.window)
        itsPanes.window->SetBoundsRect(place);
    shownAtMouse = true;
    window->Show();
    if (CEditApp* app = EditApp())
        app->UpdateDocumentEntry(this, true);
    if (itsSupervisor)
        itsSupervisor->HandleCommand(cmdTogglePalette);
    window->Select();
    if (gDesktop) {
        gDesktop->UpdateRegularWindows();
        gDesktop->UpdateFloatingWindows();
    }
}
