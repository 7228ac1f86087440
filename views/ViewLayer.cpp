/*
 * Fills the table of services and hooks through which the framework below reaches windows, the
 * desktop and the clipboard; small local functions and lambdas forward to the view classes. Around
 * each wait the desktop and then the top window are prepared. A press is routed from the desktop
 * down, a release goes to the view that took the last click, and window events find their CWindow
 * through the WindowRef in the event's message. gDesktop may still be null when these run, so it
 * is tested before use.
 */
#include "views/ViewLayer.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "framework/ViewLink.h"
#include "platform/base/intlimits.h"
#include "platform/events/event_hooks.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Clipboard.h"
#include "views/Desktop.h"
#include "views/DialogLibrary.h"
#include "views/FileDialogArea.h"
#include "views/Pane.h"
#include "views/Window.h"

namespace {

// Null while there is no desktop as well as when the desktop has no top window, so callers must
// allow for it.
CWindow* TopWindow() { return gDesktop ? gDesktop->GetTopWindow() : nullptr; }

// One turn of the switchboard: the desktop is prepared and computes the cursor and the mouse
// region; the top regular window is prepared with its whole port as the clip.
void PrepareForEvent(Point mouse, RgnHandle region)
{
    if (!gDesktop) {
        // With no desktop to ask, the region spans nearly the whole coordinate range, so a moving
        // mouse stays inside it.
        SetRectRgn(region, -kMaxSInt16, -kMaxSInt16, kMaxSInt16, kMaxSInt16);
        return;
    }
    gDesktop->SetPreparedView();
    gDesktop->TrackCursorRegion(mouse, region);
    if (!PtInRgn(mouse, region)) {
        // Outside every area we know (beyond the desktop): the region still holds the mouse,
        // so that the wait does not report a move at once.
        RgnHandle square = NewRgn();
        if (square) {
            // One pixel: a mouse at h 10, v 20 gives left 10, top 20, right 11, bottom 21, which
            // holds just that point.
            SetRectRgn(square, mouse.h, mouse.v, short(mouse.h + 1), short(mouse.v + 1));
            UnionRgn(region, square, region);
            DisposeRgn(square);
        }
    }
    // This must come last: tracking the cursor prepares the windows it passes through, and the top
    // window's port has to be the one left current.
    if (CWindow* top = TopWindow()) {
        top->SetPreparedView();
        Rect bounds;
        GetPortBounds(top->GetMacPort(), &bounds);
        ClipRect(&bounds);
    }
}

MouseInfo RecordOf(const EventRecord* event, bool up)
{
    // The position is still global here; a window converts it when the click reaches it.
    return MouseInfo { event->where, 1, -1, int32_t(event->modifiers), event->when, up };
}

void MouseDown(EventRecord* event, RgnHandle region)
{
    MouseInfo info = RecordOf(event, false);
    if (gDesktop) {
        gDesktop->TrackCursorRegion(info.where, region);
        gDesktop->RouteClick(&info);
    }
    // Stored after routing, so the record keeps what the route wrote into it; CWindow::RouteClick,
    // for one, replaces where with window coordinates.
    gLastMouseDown = info;
}

void MouseUp(EventRecord* event)
{
    MouseInfo info = RecordOf(event, true);
    // The release belongs to the view that took the press, wherever the mouse is now, and it
    // arrives with a global position.
    if (gLastClickedView)
        gLastClickedView->HandleMouseUp(&info);
    gLastMouseUp = info;
}

void Update(EventRecord* event)
{
    auto mac = reinterpret_cast<WindowRef>(event->message);
    // Lifted before the window is checked, so the hold ends even when the event names a window
    // that has gone.
    gControlDrawHold = 0;
    if (!mac || !IsValidWindowPtr(mac))
        return;
    if (CWindow* window = CWindow::FromMacWindow(mac))
        window->ProcessUpdate();
    // The region is still filled when the window has no CWindow, or when its CWindow is not
    // visible and ProcessUpdate returned at once. The empty BeginUpdate and EndUpdate pair clears
    // it.
    if (!EmptyRgn(mac->updateRgn)) {
        // Nobody draws this window now: its update must not come back for ever.
        BeginUpdate(mac);
        EndUpdate(mac);
    }
}

void Activate(EventRecord* event)
{
    CWindow* window = CWindow::FromMacWindow(reinterpret_cast<WindowRef>(event->message));
    if (!window || !window->IsVisible())
        return;
    // A window that is neither the top regular window nor the top floater has to go through the
    // desktop's ordering with Select; one already in place only needs activating.
    if (window != TopWindow() && (!gDesktop || window != gDesktop->GetTopFloater()))
        window->Select();
    else
        window->MakeActive();
}

void Deactivate(EventRecord* event)
{
    if (CWindow* window = CWindow::FromMacWindow(reinterpret_cast<WindowRef>(event->message)))
        window->MakeInactive();
}

bool SheetShows(CWindow* window)
{
    WindowRef sheet = window->GetShownSheet();
    if (!sheet || !IsValidWindowPtr(sheet) || !IsWindowVisible(sheet))
        return false;
    CWindow* object = CWindow::FromMacWindow(sheet);
    // A sheet without a CWindow is judged by the Window Manager alone; one with a CWindow must
    // also be visible by its own flag.
    return !object || object->IsVisible();
}

// The application came to the front: which window comes forward.
WindowRecord* ChooseActivatedWindow(WindowRecord* named)
{
    CWindow* top = TopWindow();
    WindowRef front = FrontNonFloatingWindow();
    WindowRef chosen = named;
    // Order of preference: a front window that is not ours, then a modal top window, then the
    // named window, then the top window, then whatever is in front. With a modal top window A and
    // B named, A is chosen.
    if (front && !CWindow::FromMacWindow(front))
        chosen = front;
    else if (top && top->IsModal())
        chosen = top->GetMacWindow();
    else if (!named)
        chosen = top ? top->GetMacWindow() : front;
    CWindow* window = CWindow::FromMacWindow(chosen);
    // A floater never stands for the application here; the top regular window replaces it, or null
    // if there is none.
    if (window && window->IsFloating()) {
        window = top;
        chosen = top ? top->GetMacWindow() : nullptr;
    }
    // A window covered by its sheet gives way to the sheet, since that is where the user must act.
    if (window && window->IsVisible() && SheetShows(window))
        chosen = window->GetShownSheet();
    return chosen;
}

void BringActivatedWindowForward(WindowRecord* chosen)
{
    CWindow* window = CWindow::FromMacWindow(chosen);
    // Windows without a CWindow, null included, are left to the Window Manager, and only if still
    // valid.
    if (!window) {
        if (IsValidWindowPtr(chosen))
            SelectWindow(chosen);
        return;
    }
    if (!window->IsVisible())
        return;
    CWindow* floater = gDesktop ? gDesktop->GetTopFloater() : nullptr;
    // A sheet goes through Select even when it is already on top, because Select also has the
    // parent show it.
    if (window->IsSheet() || (window != TopWindow() && window != floater))
        window->Select();
    else
        window->MakeActive();
}

// Marks the whole content of a shown window for drawing.
void InvalidateContent(CWindow* window)
{
    WindowRef mac = window->GetMacWindow();
    if (!mac || !window->IsVisible())
        return;
    Rect bounds;
    GetPortBounds(window->GetMacPort(), &bounds);
    InvalWindowRect(mac, &bounds);
}

// Only marks the windows; the drawing follows with their update events. List positions start at 1.
void RedrawDesktop()
{
    if (!gDesktop)
        return;
    for (CList<CWindow>* list : { gDesktop->GetWindows(), gDesktop->GetFloaters() })
        for (long i = 1; list && i <= list->GetNumItems(); ++i)
            if (CWindow* w = list->ItemAt(i))
                InvalidateContent(w);
    gDesktop->SetPreparedView();
}

void RedrawWindow(CWindow* window)
{
    InvalidateContent(window);
    window->ProcessUpdate();
    // ProcessUpdate forgets the prepared view when it has drawn, so the window is prepared again
    // for the caller.
    window->SetPreparedView();
}

} // namespace

void InstallViewLayer()
{
    ViewServices v;
    v.makeDesktop = []() -> CDesktop* { return new CDesktop; };
    v.makeClipboard = []() -> CClipboard* { return new CClipboard(true); };
    v.makeWindowPlacer = []() -> CDecorator* { return new CDecorator; };
    v.topRegularWindow = []() -> CWindow* { return TopWindow(); };
    v.deskAccessoryInFront = []() {
        WindowRef front = FrontWindow();
        // A negative window kind is the Window Manager's mark for a desk accessory's window.
        return front && GetWindowKind(front) < 0;
    };
    v.numWindows = []() -> long { return gDesktop ? gDesktop->GetNumWindows() : 0; };
    v.nthWindowObject
        = [](long index) -> CAppleEventObject* { return gDesktop ? gDesktop->GetNthWindow(index) : nullptr; };
    v.windowSupervisor = [](CWindow* w) { return w->GetSupervisor(); };
    v.isModal = [](CWindow* w) { return w->IsModal(); };
    v.isFloating = [](CWindow* w) { return w->IsFloating(); };
    v.isVisible = [](CWindow* w) { return w->IsVisible(); };
    v.closeWindow = [](CWindow* w) { w->Close(); };
    v.deleteWindow = [](CWindow* w) { delete w; };
    v.setTitle = [](CWindow* w, ConstStr255Param title) { w->SetTitle(title); };
    v.findSubviewByID = [](CWindow* w, long id) { return w->FindSubviewByID(id); };
    // The result tells whether the bureaucrat is a pane at all; when it is not, *window is left
    // untouched.
    v.paneWindow = [](CBureaucrat* b, CWindow** window) {
        auto* pane = dynamic_cast<CPane*>(b);
        if (!pane)
            return false;
        *window = pane->GetWindow();
        return true;
    };
    v.forgetPreparedView = []() { CView::ForgetPreparedView(); };
    v.clearLastClicks = []() { gLastMouseDown = gLastMouseUp = MouseInfo {}; };
    v.redrawDesktop = RedrawDesktop;
    v.redrawWindow = RedrawWindow;
    v.cursorViewHasContextMenu = []() { return gCursorView && gCursorView->HasContextMenu(); };
    v.showClipboard = []() {
        if (gScrapDirector)
            gScrapDirector->ShowClipboard();
    };
    v.clipboardObject = []() -> CAppleEventObject* { return gScrapDirector; };
    v.prepareForEvent = PrepareForEvent;
    v.mouseDown = MouseDown;
    v.mouseUp = MouseUp;
    v.update = Update;
    v.activate = Activate;
    v.deactivate = Deactivate;
    v.classicAlert = ClassicAlert;
    v.standardAlert = [](short kind, short message, short explanation, short defaultTitle, short cancelTitle,
                          short otherTitle, short defaultButton, short cancelButton) {
        return StandardAlert(kind, nullptr, message, explanation, defaultTitle, cancelTitle, otherTitle,
            defaultButton, cancelButton);
    };
    // Handed over only when every entry above is filled in.
    SetViewServices(v);
    InstallDocumentServices();
    InstallFileDialogAreaHost();

    // The process is in front while one of our windows has the focus; bringing it forward
    // brings our front window forward.
    qb::process::SetFrontQuery([]() { return qb::events::ApplicationIsActive(); });
    qb::process::SetBringToFront([]() -> OSErr {
        if (WindowRef front = FrontNonFloatingWindow())
            SelectWindow(front);
        // Having no window to bring forward is not an error.
        return noErr;
    });

    SwitchboardHooks hooks;
    hooks.chooseActivatedWindow = ChooseActivatedWindow;
    hooks.bringActivatedWindowForward = BringActivatedWindowForward;
    SetSwitchboardHooks(hooks);
}
