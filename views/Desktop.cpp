/*
 * Keeps the application's windows in two front-to-back lists, regular and floating, and turns
 * mouse and cursor events into calls on them. A mouse-down enters RouteClick, which asks the
 * Window Manager what was hit and then selects, drags, resizes, closes or forwards the click to
 * the window object. Selecting, showing, hiding and removing windows also maintain the cached top
 * window and top floater, which depend on list order and visibility. Activation goes through
 * MakeActive and MakeInactive while the application is in front, and otherwise mostly into the
 * directors' flags alone. A separate decorator works out positions and sizes for new windows from
 * the screen and the menu bar height.
 */
#include "views/Desktop.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Director.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "framework/ToolboxCalls.h"
#include "platform/icons/cursors.h"
#include "platform/menus/menus.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Window.h"

#include <cstdlib>

namespace {

// A desk accessory's window is in front (never on this system, kept for the rules below).
bool SystemWindowInFront()
{
    WindowRef front = FrontWindow();
    // By Window Manager convention a desk accessory's window has a negative kind. With no window
    // in front the answer is false.
    return front && GetWindowKind(front) < 0;
}

// The directors' active flag, which they keep for the chain of command.
struct DirectorActiveFlag : CDirectorOwner {
    // Naming itsActive through the derived struct satisfies the access rule for a protected
    // member, while the member pointer keeps the base class type and so fits any CDirectorOwner.
    // The flag is written directly, without running any activation code. A null supervisor, or one
    // of another type, is passed over.
    static void Set(CBureaucrat* supervisor, bool on)
    {
        if (auto* owner = dynamic_cast<CDirectorOwner*>(supervisor))
            owner->*(&DirectorActiveFlag::itsActive) = on;
    }
    static bool Get(CBureaucrat* supervisor)
    {
        auto* owner = dynamic_cast<CDirectorOwner*>(supervisor);
        return owner && owner->GetActive();
    }
};

void Arrow()
{
    Cursor arrow;
    SetCursor(GetQDGlobalsArrow(&arrow));
}

} // namespace

// ---- Construction ----

CDesktop::CDesktop()
    : CView(nullptr, gApplication)
{
    RgnHandle gray = GetGrayRgn();
    // Without a gray region the bounds stay empty and the port below keeps its own clip and
    // visible regions.
    if (gray)
        GetRegionBounds(gray, &bounds);
    itsWindows = new CList<CWindow>(3);
    itsFloaters = new CList<CWindow>(3);
    CGrafPtr port = CreateNewPort();
    if (!port)
        RaiseException(memFullErr, 0);
    itsPort = port;
    // The port calls below act on the current port, so the caller's port is saved here and put
    // back at the end.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    PortSize(short(bounds.right - bounds.left), short(bounds.bottom - bounds.top));
    MovePortTo(bounds.left, bounds.top);
    SetOrigin(bounds.left, bounds.top); // local coordinates are global
    if (gray) {
        SetPortClipRegion(port, gray);
        SetPortVisibleRegion(port, gray);
    }
    SetPort(saved);
    visible = true;
    active = true;
    wantsClicks = true;
}

CDesktop::~CDesktop()
{
    if (itsWindows) {
        // The list stays reachable through the member while DeleteAllItems runs, and the member is
        // null before the list itself is deleted. RemoveWindowObject and FirstVisibleWindow test
        // for that null.
        CList<CWindow>* list = itsWindows;
        list->DeleteAllItems();
        itsWindows = nullptr;
        delete list;
    }
    itsTopWindow = nullptr;
    if (itsPort) {
        // QuickDraw must not be left with a disposed port as its current one.
        if (qd.thePort == itsPort)
            SetPort(nullptr);
        DisposePort(itsPort);
        itsPort = nullptr;
    }
    if (itsFloaters) {
        CList<CWindow>* list = itsFloaters;
        list->DeleteAllItems();
        itsFloaters = nullptr;
        delete list;
    }
    itsTopFloater = nullptr;
    if (gDesktop == this)
        gDesktop = nullptr;
}

// ---- CView ----

bool CDesktop::IsReallyVisible() { return visible; }

void CDesktop::GetVisibleRect(Rect32& r) { RectToRect32(&bounds, &r); }

// PtInRect counts the top and left edges as inside but not the bottom and right ones: with bounds
// 0, 0, 480, 640 a point at h 639 is in and one at h 640 is out.
bool CDesktop::ContainsWindowPoint(Point where) { return PtInRect(where, &bounds); }

void CDesktop::Show()
{
    if (visible)
        return;
    // Set before the loops, so that IsReallyVisible already answers true while the windows show
    // themselves. The lists are 1-based.
    visible = true;
    for (long i = 1; i <= itsFloaters->GetNumItems(); ++i)
        if (CWindow* w = itsFloaters->ItemAt(i))
            w->Show();
    for (long i = 1; i <= itsWindows->GetNumItems(); ++i)
        if (CWindow* w = itsWindows->ItemAt(i))
            w->Show();
}

void CDesktop::Hide()
{
    if (!visible)
        return;
    visible = false;
    for (long i = 1; i <= itsWindows->GetNumItems(); ++i)
        if (CWindow* w = itsWindows->ItemAt(i))
            w->Hide();
    for (long i = 1; i <= itsFloaters->GetNumItems(); ++i)
        if (CWindow* w = itsFloaters->ItemAt(i))
            w->Hide();
    // A hidden desktop should not go on receiving commands and keys, so the application takes over
    // as target.
    if (gTarget == this && gApplication)
        gApplication->BecomeTarget(true);
}

void CDesktop::MakeActive()
{
    if (active)
        return;
    active = true;
    // Each floater is active together with the desktop, but of the regular windows only the top
    // one is. MakeInactive mirrors this.
    for (long i = 1; i <= itsFloaters->GetNumItems(); ++i)
        if (CWindow* w = itsFloaters->ItemAt(i))
            w->MakeActive();
    if (itsTopWindow)
        itsTopWindow->MakeActive();
}

void CDesktop::MakeInactive()
{
    if (!active)
        return;
    active = false;
    for (long i = 1; i <= itsFloaters->GetNumItems(); ++i)
        if (CWindow* w = itsFloaters->ItemAt(i))
            w->MakeInactive();
    if (itsTopWindow)
        itsTopWindow->MakeInactive();
}

// Each axis is tested by itself: points 4 apart both ways are near, points 5 apart on one axis are
// not.
bool CDesktop::IsClickNear(Point a, Point b) { return std::abs(a.h - b.h) < 5 && std::abs(a.v - b.v) < 5; }

void CDesktop::SetPreparedView()
{
    CView::SetPreparedView();
    // After this, drawing goes to the desktop's own port, whose origin makes local and global
    // coordinates agree.
    SetPort(itsPort);
}

// ---- Mouse-down dispatch ----

void CDesktop::RouteClick(MouseInfo* info)
{
    WindowRef mac = nullptr;
    WindowPartCode part = FindWindow(info->where, &mac);
    CWindow* window = mac ? GetWindowObject(mac) : nullptr;
    bool primary = info->button == 1;
    bool topModal = itsTopWindow && itsTopWindow->IsModal();

    // Clicks on a window blocked by a modal one are filtered here, before the part is looked at,
    // so the cases below need no check of their own for it.
    if (window && window->IsBlockedByModal()) {
        bool titleDrag = primary && part == inDrag;
        // What still gets through is the menu bar and a title drag with the primary button, the
        // latter when the window shows a sheet and the top window is not modal, when the window is
        // really active, or when the command key is down.
        bool allowed = (titleDrag && window->GetShownSheet() && !topModal)
            || (titleDrag && window->IsReallyActive()) || (titleDrag && (info->modifiers & cmdKey))
            || part == inMenuBar;
        if (!allowed) {
            WindowRef sheet = window->GetShownSheet();
            // An inactive window that shows a sheet answers the click by bringing its sheet
            // forward. Otherwise the click is refused with a beep, after the application has been
            // brought to the front if it was behind.
            if (!window->IsReallyActive() && itsTopWindow && !topModal && sheet) {
                if (CWindow* sheetWindow = GetWindowObject(sheet))
                    sheetWindow->Select();
                else
                    SelectWindow(sheet);
            } else {
                if (gInBackground) {
                    ProcessSerialNumber self { 0, kCurrentProcess };
                    SetFrontProcess(&self);
                }
                fw::Beep(3);
            }
            return;
        }
    }

    switch (part) {
    case inSysWindow:
        break;
    case inDesk:
        if (topModal) {
            fw::Beep(3);
        } else {
            CountClick(info);
            HandleClickEvent(info);
        }
        break;
    case inMenuBar: {
        // Menus are brought up to date before MenuSelect, since the user sees and chooses from
        // them during that call.
        if (gMenuBar)
            gMenuBar->UpdateAllMenus();
        // MenuSelect returns the menu ID in the high 16 bits and the item in the low 16:
        // 0x00810003 is menu 129, item 3. A zero menu ID means nothing was chosen.
        long choice = MenuSelect(info->where);
        short menuID = short(choice >> 16), item = short(choice & 0xFFFF);
        if (menuID && item && gMenuBar && gTarget)
            gTarget->HandleCommand(gMenuBar->CommandForItem(menuID, item));
        // MenuSelect leaves the chosen menu's title highlighted, so this has to run after the
        // command, whether or not one was sent.
        HiliteMenu(0);
        break;
    }
    case inContent: {
        if (!window)
            break;
        bool needsActivation = !window->GetActiveFlag();
        // A floater can have its active flag set and still lie behind others. It needs selecting
        // unless it is the front visible window of one of the two floating classes.
        if (!needsActivation && window->IsFloating()) {
            needsActivation = mac != GetFrontWindowOfClass(kFloatingWindowClass, true)
                && mac != GetFrontWindowOfClass(kUtilityWindowClass, true);
        }
        if (needsActivation) {
            MouseInfo asked = *info; // the window converts the point in place
            // The window may turn the click down here, and then it is not even selected. Asking
            // with a copy keeps info's point unconverted for RouteClick further down.
            if (!window->AskSubviewAtPoint(&asked))
                break;
            if (!primary)
                break;
            window->Select();
            // For most purposes the first click only brings a window forward; it continues to the
            // contents only if the window says so.
            if (!window->FirstClickActs())
                break;
            // The click is about to act, so the window has to be active by now. SelectWindowObject
            // by itself does not activate a window while the application is in the background.
            window->MakeActive();
        }
        if (window->WantsClicks()) {
            // Pending updates are drawn first, so the click is handled against contents that are
            // current on screen.
            UpdateRegularWindows();
            window->RouteClick(info);
        } else {
            CountClick(info);
            HandleClickEvent(info);
        }
        break;
    }
    case inDrag:
    case inGrow:
    case inGoAway:
    case inZoomIn:
    case inZoomOut: {
        if (!window || !primary)
            break;
        // The window's move and resize calls take an event record, so one is rebuilt from the
        // mouse info.
        EventRecord event;
        event.what = info->isUp ? mouseUp : mouseDown;
        event.message = 0;
        event.when = info->when;
        event.where = info->where;
        event.modifiers = EventModifiers(info->modifiers);
        if (part == inDrag)
            window->MoveRecorded(&event);
        else if (part == inGrow)
            window->ResizeRecorded(&event);
        else if (part == inGoAway) {
            // TrackGoAway, like TrackBox below, follows the mouse until the button is released and
            // returns true only if that happens inside the box. A press that is dragged off does
            // nothing.
            if (TrackGoAway(mac, info->where))
                window->Close();
        } else if (TrackBox(mac, info->where, part)) {
            window->ZoomRecorded(part);
        }
        break;
    }
    default:
        break;
    }
}

// ---- Layers ----

void CDesktop::AddWindowObject(CWindow* window)
{
    // Floaters enter at the front of their list and regular windows at the back of theirs. The top
    // pointers do not change until the window is shown or selected.
    if (window->IsFloating())
        itsFloaters->InsertItemAt(window, 1);
    else
        itsWindows->AppendItem(window);
}

void CDesktop::RemoveWindowObject(CWindow* window)
{
    // A visible window is hidden while it is still listed, so that HideWindowObject can hand the
    // top place and the activation to the next one.
    if (window->IsVisible())
        HideWindowObject(window);
    if (itsWindows && itsWindows->Contains(window))
        itsWindows->RemoveItem(window);
    if (itsFloaters && itsFloaters->Contains(window))
        itsFloaters->RemoveItem(window);
    // This comes after the removal, so the search cannot return the departing window again.
    if (itsTopWindow == window)
        itsTopWindow = FirstVisibleWindow();
    if (itsTopFloater == window)
        RecalcTopFloater();
}

CWindow* CDesktop::FirstVisibleWindow()
{
    if (!itsWindows)
        return nullptr;
    // The list runs front to back, so the first visible entry is the frontmost one. Hidden windows
    // keep their place and are skipped.
    for (long i = 1; i <= itsWindows->GetNumItems(); ++i)
        if (CWindow* w = itsWindows->ItemAt(i); w && w->IsVisible())
            return w;
    return nullptr;
}

void CDesktop::SelectWindowObject(CWindow* w)
{
    SyncForegroundState();
    bool systemInFront = SystemWindowInFront();
    WindowRef mac = w->GetMacWindow();
    // A window already on top needs no list change and no activation, only the Window Manager's
    // call.
    if (w == itsTopWindow) {
        SelectWindow(mac);
        return;
    }
    if (w == itsTopFloater && !systemInFront)
        return;
    if (systemInFront) {
        // System windows at the front go behind our windows, one after the other.
        WindowRef last = nullptr;
        // The number of windows caps the loop below. Together with the test against the last
        // window this makes it end even if system windows are all there is.
        int count = 0;
        for (WindowRef o = GetWindowList(); o; o = GetNextWindow(o), ++count)
            last = o;
        for (WindowRef front = FrontWindow();
             count-- > 0 && front && GetWindowKind(front) < 0 && front != last; front = FrontWindow())
            SendBehind(front, last);
    }
    if (w->IsFloating()) {
        // The top floater gets this far only when system windows had to be moved out of its way;
        // its own order is already right.
        if (w == itsTopFloater)
            return;
        BringToFront(mac);
        itsFloaters->MoveItemToFront(w);
        w->Show();
        itsTopFloater = w;
    } else {
        bool wModal = w->IsModal();
        bool runVisible = false;
        // Looked up before the lists change. A window that is not modal must end up behind this
        // run, whether or not the run is visible.
        CWindow* lastModal = FindTopModalWindow(runVisible);
        SelectWindow(mac);
        if (lastModal && !wModal) {
            // Right behind the modal run, in our list and in the Window Manager's.
            itsWindows->RemoveItem(w);
            // The index is read after w was taken out, so it is correct for the shortened list.
            // With M1, M2, A, B and B selected, the list becomes M1, M2, A; M2 is at 2, B goes in
            // at 3, giving M1, M2, B, A.
            itsWindows->InsertItemAt(w, itsWindows->IndexOfItem(lastModal) + 1);
            SendBehind(mac, lastModal->GetMacWindow());
        } else {
            itsWindows->MoveItemToFront(w);
        }
        // A sheet brings its parent along, directly behind it: S, A, P becomes S, P, A.
        if (w->IsSheet() && w->GetSheetParent() && itsWindows->Contains(w->GetSheetParent())) {
            CWindow* parent = w->GetSheetParent();
            itsWindows->RemoveItem(parent);
            itsWindows->InsertItemAt(parent, itsWindows->IndexOfItem(w) + 1);
        }
        // Behind a visible modal run, a window that is not modal was only reordered; the top
        // window and the activation stay as they are. If the whole run is hidden, w may become the
        // top window.
        if (!(runVisible && !wModal)) {
            CWindow* old = itsTopWindow;
            itsTopWindow = w;
            // With a system window in front when the call began, no regular window is activated or
            // deactivated; only the highlight and the directors' flags change hands.
            if (systemInFront) {
                if (old) {
                    HiliteWindow(old->GetMacWindow(), false);
                    ClearDirectorActive(old);
                }
                MarkDirectorActive(w);
            } else {
                if (!gInBackground) {
                    if (old && old != w)
                        old->MakeInactive();
                    w->MakeActive();
                } else {
                    for (long i = 1; i <= itsWindows->GetNumItems(); ++i) {
                        CWindow* o = itsWindows->ItemAt(i);
                        if (o && o->IsVisible() && DirectorActiveFlag::Get(o->GetSupervisor())) {
                            ClearDirectorActive(o);
                            break;
                        }
                    }
                    // Clearing the directors of all regular windows before marking w leaves no
                    // earlier mark in this list to compete with it.
                    for (long i = 1; i <= itsWindows->GetNumItems(); ++i)
                        if (CWindow* o = itsWindows->ItemAt(i))
                            ClearDirectorActive(o);
                    MarkDirectorActive(w);
                }
            }
        }
    }
    // Floaters and regular windows both arrive here, also when a modal run kept w from becoming
    // the top window.
    w->ShowOrHide(true);
}

void CDesktop::ShowWindowObject(CWindow* w)
{
    // ShowHide changes visibility alone, not the order or the highlight, so the top pointers and
    // the activation are settled below.
    ShowHide(w->GetMacWindow(), true);
    if (w->IsFloating()) {
        w->MakeActive();
        RecalcTopFloater();
        return;
    }
    CWindow* old = itsTopWindow;
    itsTopWindow = FirstVisibleWindow();
    // A window shown behind another visible one stays inactive. Only when it turns out to be the
    // frontmost does the old top window give way to it.
    if (itsTopWindow == w) {
        if (old && old != w)
            old->MakeInactive();
        w->MakeActive();
    }
}

void CDesktop::HideWindowObject(CWindow* w)
{
    ShowHide(w->GetMacWindow(), false);
    if (w->IsFloating()) {
        if (w == itsTopFloater)
            RecalcTopFloater();
        return;
    }
    // The window is deactivated before a successor is looked for, so two regular windows are not
    // active at once. If it was not on top, nothing else changes.
    w->MakeInactive();
    if (w != itsTopWindow)
        return;
    itsTopWindow = FirstVisibleWindow();
    if (SystemWindowInFront()) {
        SelectWindow(FrontWindow());
        if (itsTopWindow)
            MarkDirectorActive(itsTopWindow);
    } else if (itsTopWindow) {
        // In the background the successor is only marked in its director, not activated.
        if (!gInBackground)
            itsTopWindow->MakeActive();
        else
            MarkDirectorActive(itsTopWindow);
    }
}

void CDesktop::DragWindowObject(CWindow* w, EventRecord* event)
{
    // Dragging a window that is not on top brings it forward first, or its sheet if it shows one.
    // Holding the command key moves it without changing the order.
    if (w != itsTopWindow && w != itsTopFloater && !(event->modifiers & cmdKey)) {
        if (WindowRef sheet = w->GetShownSheet()) {
            if (CWindow* sheetWindow = GetWindowObject(sheet))
                sheetWindow->Select();
            else
                SelectWindow(sheet);
        } else {
            SelectWindowObject(w);
        }
    }
    // Selecting can take time; if the button is already up by now there is nothing left to drag.
    if (StillDown()) {
        Rect limit = bounds;
        // The inset stops the drag short of the desktop's edges: 0, 0, 480, 640 becomes 4, 4, 476,
        // 636.
        InsetRect(&limit, 4, 4);
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPort(itsPort);
        PenNormal();
        DragWindow(w->GetMacWindow(), event->where, &limit);
        SetPort(saved);
    }
    // Ports may have been switched and the window moved, so the next view to draw has to prepare
    // itself again.
    ForgetPreparedView();
}

void CDesktop::UpdateLayer(CList<CWindow>* list)
{
    for (long i = 1; i <= list->GetNumItems(); ++i) {
        CWindow* w = list->ItemAt(i);
        // A window with an empty update region has nothing to redraw and is left alone.
        if (w && w->GetMacWindow() && !EmptyRgn(w->GetMacWindow()->updateRgn))
            w->ProcessUpdate();
    }
}

void CDesktop::UpdateRegularWindows() { UpdateLayer(itsWindows); }
void CDesktop::UpdateFloatingWindows() { UpdateLayer(itsFloaters); }

CWindow* CDesktop::GetTopWindow() { return itsTopWindow; }

void CDesktop::GetDesktopBounds(Rect& r) { r = bounds; }

CWindow* CDesktop::FindTopModalWindow(bool& anyVisible)
{
    CWindow* last = nullptr;
    anyVisible = false; // the answer is about this run alone, whatever the caller passed in
    // Hidden modal windows belong to the run, and the first entry that is not modal ends it. For
    // modal A hidden, modal B visible, plain C, modal D, the result is B with anyVisible true; D
    // does not count.
    for (long i = 1; i <= itsWindows->GetNumItems(); ++i) {
        CWindow* w = itsWindows->ItemAt(i);
        if (!w || !w->IsModal())
            break;
        last = w;
        if (w->IsVisible())
            anyVisible = true;
    }
    return last;
}

void CDesktop::RecalcTopFloater()
{
    itsTopFloater = nullptr;
    for (long i = 1; i <= itsFloaters->GetNumItems(); ++i)
        if (CWindow* w = itsFloaters->ItemAt(i); w && w->IsVisible()) {
            itsTopFloater = w;
            return;
        }
}

CWindow* CDesktop::GetNthWindow(long index) { return itsWindows->ItemAt(index); }

long CDesktop::GetWindowIndex(CWindow* w) { return itsWindows->IndexOfItem(w); }

long CDesktop::GetNumWindows() { return itsWindows->GetNumItems(); }

void CDesktop::ForEachWindow(WindowFunc fn, void* data)
{
    // The count and positions are read anew on each pass, so a callback that reorders or removes
    // windows changes which ones are visited next.
    for (long i = 1; i <= itsWindows->GetNumItems(); ++i)
        if (CWindow* w = itsWindows->ItemAt(i))
            fn(w, data);
}

CWindow* CDesktop::FindWindowMatching(WindowTest fn, void* data)
{
    for (long i = 1; i <= itsWindows->GetNumItems(); ++i)
        if (CWindow* w = itsWindows->ItemAt(i); w && fn(w, data))
            return w;
    return nullptr;
}

bool CDesktop::SetWindowIndex(CWindow* w, long index)
{
    long current = GetWindowIndex(w);
    // Index 0 means the window is not in the regular list, so floaters are refused here.
    if (current == 0)
        return false;
    if (index == current)
        return true;
    long count = GetNumWindows();
    // Out-of-range positions are clamped: among 4 windows, 9 becomes 4 and -1 becomes 1.
    index = index < 1 ? 1 : index > count ? count : index;
    if (index == current)
        return true;
    CWindow* there = GetNthWindow(index);
    if (there->IsModal() && !w->IsModal())
        return false; // nothing goes in front of a modal window
    // The front position goes through SelectWindowObject, because it involves the modal rules and
    // activation as well as order.
    if (index == 1) {
        SelectWindowObject(w);
        return true;
    }
    // SendBehind needs the window that will end up just in front of w. In A, B, C, D, moving D to
    // 2 puts it behind A, at index 1; moving A to 3 puts it behind C, which is at 3 now and slides
    // to 2.
    CWindow* behind = index < current ? GetNthWindow(index - 1) : there;
    SendBehind(w->GetMacWindow(), behind->GetMacWindow());
    itsWindows->MoveItemToIndex(w, index);
    return true;
}

CWindow* CDesktop::GetWindowObject(WindowRef window) { return CWindow::FromMacWindow(window); }

void CDesktop::MarkDirectorActive(CWindow* w) { DirectorActiveFlag::Set(w->GetSupervisor(), true); }
void CDesktop::ClearDirectorActive(CWindow* w) { DirectorActiveFlag::Set(w->GetSupervisor(), false); }

// ---- The cursor ----

void CDesktop::TrackCursorRegion(Point where, RgnHandle region)
{
    // In the background the cursor is not ours to set, and the region is left untouched.
    if (gInBackground)
        return;
    WindowRef mac = nullptr;
    WindowPartCode part = FindWindow(where, &mac);
    CWindow* window = mac ? GetWindowObject(mac) : nullptr;
    if (part == inMenuBar) {
        Arrow();
        // The menu bar is the strip at the top of the window.
        Rect content { 0, 0, 0, 0 };
        if (mac)
            GetWindowBounds(mac, kWindowContentRgn, &content);
        // The region tells the caller how far the cursor keeps its shape. With a content top of 60
        // and a strip of 20 it covers rows 40 to 60.
        short strip = mac ? qb::windows::StripHeight(mac) : GetMBarHeight();
        SetRectRgn(region, content.left, short(content.top - strip), content.right, content.top);
        return;
    }
    // Only a really active window chooses its own cursor; over the others the arrow stays.
    if ((part == inContent || part == inGrow) && window && window->IsReallyActive()) {
        window->TrackCursorRegion(where, region);
        return;
    }
    SetDefaultCursor(where, region);
}

void CDesktop::SetDefaultCursor(Point, RgnHandle region)
{
    Arrow();
    RgnHandle gray = GetGrayRgn();
    // The region begins as the whole desktop; parts that may need another cursor are cut out
    // below.
    if (gray)
        CopyRgn(gray, region);
    else
        SetEmptyRgn(region);
    RgnHandle scratch = NewRgn();
    // Without a scratch region the uncut desktop region is still a usable answer.
    if (!scratch)
        return;
    if (itsTopWindow && itsTopWindow->GetMacWindow()) {
        GetWindowRegion(itsTopWindow->GetMacWindow(), kWindowContentRgn, scratch);
        DiffRgn(region, scratch, region);
    }
    if (itsTopFloater) {
        RgnHandle content = NewRgn();
        for (long i = 1; content && i <= itsFloaters->GetNumItems(); ++i) {
            CWindow* f = itsFloaters->ItemAt(i);
            if (!f || !f->IsVisible())
                continue;
            GetWindowRegion(f->GetMacWindow(), kWindowStructureRgn, scratch);
            GetWindowRegion(f->GetMacWindow(), kWindowContentRgn, content);
            // Structure minus content leaves the floater's frame and title bar. These are added
            // back because they may lie over the top window's content, which was cut out above.
            DiffRgn(scratch, content, scratch);
            UnionRgn(region, scratch, region);
        }
        if (content)
            DisposeRgn(content);
    }
    DisposeRgn(scratch);
}

// ---- Window placement ----

CDecorator::CDecorator()
{
    nextV = short(GetMBarHeight() + 22);
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    // The width and height leave room beside and below the first position. On a 640 by 480 screen
    // with a 20 high menu bar, nextV is 42, the width is 640 - 4 - 36 = 600 and the height is 480
    // - 42 - 68 = 370.
    defaultWidth = short(screen.bounds.right - screen.bounds.left - nextH - 36);
    defaultHeight = short(screen.bounds.bottom - screen.bounds.top - nextV - 68);
}

void CDecorator::Restart()
{
    // Only the cascade starts over; placedCount goes on counting.
    staggerIndex = 1;
    nextH = 4;
    nextV = short(GetMBarHeight() + 22);
}

short CDecorator::GetPlacedCount() { return placedCount; }

void CDecorator::PlaceNewWindow(CWindow* window)
{
    StaggerWindow(window);
    window->SetSize(defaultWidth, defaultHeight, false);
}

void CDecorator::StaggerWindow(CWindow* window)
{
    // With at most two regular windows on the desktop the cascade begins again at its first
    // position.
    if (gDesktop && gDesktop->GetNumWindows() <= 2)
        Restart();
    window->MoveTo(nextH, nextV);
    ++placedCount;
    // There are five positions: h runs 4, 12, 20, 28, 36, and with a 20 high menu bar v runs 42,
    // 58, 74, 90, 106. The window after that is back at 4, 42.
    if (staggerIndex >= 5) {
        Restart();
    } else {
        ++staggerIndex;
        nextH = short(nextH + 8);
        nextV = short(nextV + 16);
    }
}

void CDecorator::CentreWindow(CWindow* window)
{
    // The divisor sets how much of the free height goes above the window: a third for modal
    // windows and the listed procs, half for others.
    int divisor = (window->IsModal() || (window->GetProcID() >= 1 && window->GetProcID() <= 5)) ? 3 : 2;
    WindowRef mac = window->GetMacWindow();
    // Our Window Manager knows the structure of a hidden window: no need to show it to measure.
    Rect structure, content;
    GetWindowBounds(mac, kWindowStructureRgn, &structure);
    window->GetContentRectGlobal(content);
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    const Rect& s = screen.bounds;
    int structureWidth = structure.right - structure.left;
    int structureHeight = structure.bottom - structure.top;
    int menuBar = GetMBarHeight();
    int left = s.left + (s.right - s.left - structureWidth) / 2;
    // On a 640 by 480 screen with a 20 high menu bar, a structure of 300 by 160 gets left 170. The
    // free height is 300, so top is 120 with divisor 3 and 170 with divisor 2.
    int top = s.top + menuBar + (s.bottom - s.top - menuBar - structureHeight) / divisor;
    // The structure is what gets centred, but the content corner is what is passed on, so it is
    // shifted by the same distance. If the structure goes from left 50 to 170, content at 56 goes
    // to 176.
    window->MoveTo(short(content.left + (left - structure.left)), short(content.top + (top - structure.top)));
    CView::ForgetPreparedView();
}
