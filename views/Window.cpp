/*
 * Ties a CWindow object to a Window Manager window and keeps the two in step from creation to
 * disposal. The native window is made hidden, linked to the object through its reference constant,
 * registered with the desktop, and shown by Select. Clicks, wheel turns and cursor tracking arrive
 * in global coordinates, are converted to window coordinates after the port is prepared, and go on
 * to CView's routing. Ordering is left to the desktop and closing to the supervising director.
 * Windows can also be parked off screen with their position remembered, and kNoPosition means that
 * nothing is remembered.
 */
#include "views/Window.h"

#include "framework/Application.h"
#include "framework/Director.h"
#include "framework/Exceptions.h"
#include "platform/backend/backend.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "views/Desktop.h"
#include "views/Pane.h"

#include <algorithm>

namespace {

// Only both coordinates matching kNoPosition mean no position; one matching coordinate is still a
// real place.
bool HasPosition(Point p) { return !(p.h == kNoPosition.h && p.v == kNoPosition.v); }

CDesktop* DesktopOf(CView* enclosure) { return dynamic_cast<CDesktop*>(enclosure); }

CDirector* DirectorOf(CBureaucrat* supervisor) { return dynamic_cast<CDirector*>(supervisor); }

// With a window manager, a window parked off screen is also hidden from it: window managers
// keep windows on screen, and a parked window must not show.
void ShowNative(WindowRef window, bool show)
{
    auto& backend = qb::backend::Current();
    if (!backend.HasWindowManager())
        return;
    // Asking to show does not override the Window Manager: a window it holds hidden stays hidden
    // natively.
    if (qb::backend::NativeWindow* native = qb::windows::NativeWindowOf(window))
        backend.SetVisible(native, show && IsWindowVisible(window));
}

// True when no part of the content touches the desktop region. Without a desktop region the window
// counts as on screen.
bool IsOffScreen(WindowRef window)
{
    Rect content;
    GetWindowBounds(window, kWindowContentRgn, &content);
    RgnHandle gray = GetGrayRgn();
    return gray && !RectInRgn(&content, gray);
}

} // namespace

bool gSwallowContentClick = false;

CWindow* CWindow::FromMacWindow(WindowRef window)
{
    // The kind is tested before the reference constant is read, because only AttachMacWindow's
    // windows are known to hold a CWindow pointer there. Null, stale and foreign windows all give
    // null.
    if (!window || !IsValidWindowPtr(window) || GetWindowKind(window) != kFrameworkWindowKind)
        return nullptr;
    return reinterpret_cast<CWindow*>(GetWRefCon(window));
}

// ---- Construction ----

CWindow::CWindow() { InitFields(); }

// Without a supervisor only the fields are set and no native window is made.
CWindow::CWindow(short resID, bool isFloating, CBureaucrat* supervisor)
    : CView(gDesktop, supervisor)
{
    InitFields();
    if (supervisor)
        InitFromResource(resID, isFloating, gDesktop, supervisor);
}

CWindow::CWindow(
    const Rect& bounds, bool show, short proc, bool isFloating, bool hasCloseBox, CBureaucrat* supervisor)
    : CView(gDesktop, supervisor)
{
    InitFields();
    if (supervisor)
        InitWithParams(bounds, show, proc, isFloating, hasCloseBox, gDesktop, supervisor);
}

void CWindow::InitFields()
{
    modal = false;
    firstClickActs = false;
    hiddenPosition = kNoPosition;
    // A new floater starts with a saved position, so it counts as parked: the first
    // ShowFloaterAtSavedPosition puts it at 40, 40.
    floaterPosition = Point { 40, 40 };
    wantsClicks = true;
    cgContext = nullptr;
    isSheet = false;
    sheetParent = nullptr;
    shownSheet = nullptr;
    windowHandler = textHandler = keyboardHandler = mouseHandler = nullptr;
}

void CWindow::InitFromResource(short resID, bool isFloating, CView* enclosure, CBureaucrat* supervisor)
{
    SetEnclosureAndSupervisor(enclosure, supervisor);
    Handle h = GetResourceCanFail(FourCC("WIND"), resID);
    RaiseOnNilResource(h);
    if (!*h || GetHandleSize(h) < 12)
        RaiseException(eofErr, 0); // too short for its bounds, procID and visible word
    auto* bytes = reinterpret_cast<uint8_t*>(*h);
    qb::ByteReader r(bytes, size_t(GetHandleSize(h)));
    // The first 8 bytes are the bounds; the procID follows at 8 and the visible word at 10, which
    // makes the 12 bytes required above.
    r.seek(8);
    procID = r.s16();
    bool wasVisible = r.s16() != 0;
    // Made hidden; shown by Select once it is registered.
    bytes[10] = bytes[11] = 0;
    floating = isFloating;
    auto restoreVisibleWord = [&] {
        if (!wasVisible)
            return;
        // Fetched anew, because the block may have moved or been purged while the window was made
        // and the old pointer would no longer hold. Bytes 0 and 1 are the big-endian value 1.
        Handle again = GetResourceCanFail(FourCC("WIND"), resID);
        if (again && *again && GetHandleSize(again) >= 12) {
            auto* b = reinterpret_cast<uint8_t*>(*again);
            b[10] = 0;
            b[11] = 1;
        }
    };
    try {
        MakeMacWindowFromResource(resID);
        AttachMacWindow();
    } catch (...) {
        restoreVisibleWord(); // the next window from the resource must come up the same way
        // Needed here because a constructor that throws never runs ~CWindow; the native window and
        // its registration would be left behind.
        ReleaseMacWindow();
        throw;
    }
    restoreVisibleWord();
    if (wasVisible) {
        try {
            Select();
        } catch (...) {
            // The window is already registered at this point, so a failed Select has to undo the
            // registration too.
            ReleaseMacWindow();
            throw;
        }
    }
}

void CWindow::InitWithParams(const Rect& bounds, bool show, short proc, bool isFloating, bool hasCloseBox,
    CView* enclosure, CBureaucrat* supervisor)
{
    SetEnclosureAndSupervisor(enclosure, supervisor);
    floating = isFloating;
    // Both fields are set before the window is made, since floating decides its place and class.
    procID = proc;
    try {
        MakeMacWindow(bounds, proc, hasCloseBox);
        AttachMacWindow();
        if (show)
            Select();
    } catch (...) {
        ReleaseMacWindow();
        throw;
    }
}

void CWindow::MakeMacWindowFromResource(short resID)
{
    CanFailScope canFail;
    colourWindow = gEnvFlags.HasColorQuickDraw();
    // A floater is made in front of its class; a null behind puts a regular window at the back
    // until Select brings it forward.
    WindowPtr behind = floating ? kFirstWindowOfClass : nullptr;
    macWindow = colourWindow ? GetNewCWindow(resID, nullptr, behind) : GetNewWindow(resID, nullptr, behind);
    if (!macWindow)
        RaiseException(memFullErr, 0);
    if (floating) {
        WindowClass cls = 0;
        GetWindowClass(macWindow, &cls);
        // A window made from a plain procID is not in a floating class by itself. One that is
        // already floating or utility keeps its class.
        if (cls != kFloatingWindowClass && cls != kUtilityWindowClass)
            HIWindowChangeClass(macWindow, kFloatingWindowClass);
    }
    itsPort = GetWindowPort(macWindow);
    if (!itsPort)
        RaiseException(memFullErr, 0);
}

void CWindow::MakeMacWindow(const Rect& bounds, short proc, bool hasCloseBox)
{
    CanFailScope canFail;
    colourWindow = gEnvFlags.HasColorQuickDraw();
    static const unsigned char kEmptyTitle[] = { 0 };
    WindowPtr behind = floating ? kFirstWindowOfClass : nullptr;
    // Made invisible with an empty title whatever the caller asked; InitWithParams shows it
    // through Select once it is attached.
    macWindow = colourWindow ? NewCWindow(nullptr, &bounds, kEmptyTitle, false, proc, behind, hasCloseBox, 0)
                             : NewWindow(nullptr, &bounds, kEmptyTitle, false, proc, behind, hasCloseBox, 0);
    if (!macWindow)
        RaiseException(memFullErr, 0);
    if (floating) {
        WindowClass cls = 0;
        GetWindowClass(macWindow, &cls);
        if (cls != kFloatingWindowClass && cls != kUtilityWindowClass)
            HIWindowChangeClass(macWindow, kFloatingWindowClass);
    }
    itsPort = GetWindowPort(macWindow);
    if (!itsPort)
        RaiseException(memFullErr, 0);
}

void CWindow::AttachMacWindow()
{
    // The link comes before the registration with the desktop, so that FromMacWindow already finds
    // this object when the desktop handles the window.
    SetWRefCon(macWindow, reinterpret_cast<uintptr_t>(this));
    SetWindowKind(macWindow, kFrameworkWindowKind);
    Rect gray { 0, 0, 0, 0 };
    if (RgnHandle rgn = GetGrayRgn())
        GetRegionBounds(rgn, &gray);
    // At least 100 by 100, at most the whole desktop area.
    sizeLimits = Rect { 100, 100, short(gray.bottom - gray.top), short(gray.right - gray.left) };
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->AddWindowObject(this);
    InstallEventHandlers();
}

CWindow::~CWindow()
{
    // Nothing may escape a destructor: a failure on the way out (drawing as the window is
    // deactivated, a handler that cannot be removed) only stops that step.
    try {
        if (visible)
            Hide();
    } catch (...) {
    }
    if (itsSubviews) {
        // The subviews go while the port still exists; ReleaseMacWindow below disposes of it.
        itsSubviews->DeleteAllItems();
        delete itsSubviews;
        itsSubviews = nullptr;
    }
    if (gUndoOwnerWindow == this)
        gUndoOwnerWindow = nullptr;
    ForgetSheetRelations();
    ReleaseMacWindow();
}

void CWindow::ForgetSheetRelations()
{
    // The parent must not keep this window as its shown sheet, nor a sheet this window as its
    // parent: either may outlive the other.
    if (sheetParent && macWindow && sheetParent->shownSheet == macWindow)
        sheetParent->ForgetSheet();
    // This must follow the test above, which needs the parent to reach its shownSheet.
    sheetParent = nullptr;
    CDesktop* desktop = DesktopOf(itsEnclosure);
    if (!desktop)
        return;
    for (CList<CWindow>* list : { desktop->GetWindows(), desktop->GetFloaters() })
        for (long i = 1; list && i <= list->GetNumItems(); ++i)
            if (CWindow* w = list->ItemAt(i); w && w->sheetParent == this)
                w->sheetParent = nullptr;
}

// Undoes whatever part of the set-up was reached, for a failed construction as well as the
// destructor. Fields are nulled as they are released, so a second call finds nothing left to
// dispose of.
void CWindow::ReleaseMacWindow()
{
    CDesktop* desktop = DesktopOf(itsEnclosure);
    if (desktop && macWindow) {
        try {
            // A window that failed while it was being selected may already be the top one
            // without being shown: the window behind it becomes the top one again.
            if (!visible && desktop->GetTopWindow() == this)
                desktop->HideWindowObject(this);
        } catch (...) {
        }
        try {
            desktop->RemoveWindowObject(this);
        } catch (...) {
        }
    }
    // The context belongs to the port and must end before the window that owns the port is
    // disposed of.
    if (cgContext) {
        QDEndCGContext(itsPort, &cgContext);
        cgContext = nullptr;
    }
    RemoveEventHandlers();
    if (cPreparedView == this)
        cPreparedView = nullptr;
    if (macWindow) {
        // The current port must not go on pointing into a window that no longer exists.
        if (qd.thePort == itsPort)
            SetPort(nullptr);
        DisposeWindow(macWindow);
        macWindow = nullptr;
    }
    itsPort = nullptr;
}

// ---- CView ----

void CWindow::GetFrameRect(Rect32& r)
{
    Rect b;
    GetPortBounds(itsPort, &b);
    // The frame lies one pixel outside the interior on every side: a port 300 high and 400 wide
    // gives -1, -1, 301, 401.
    r = Rect32 { -1, -1, b.bottom - b.top + 1, b.right - b.left + 1 };
}

void CWindow::GetInteriorRect(Rect32& r)
{
    Rect b;
    GetPortBounds(itsPort, &b);
    r = Rect32 { 0, 0, b.bottom - b.top, b.right - b.left };
}

void CWindow::GetVisibleRect(Rect32& r) { GetInteriorRect(r); }

// Takes a global point, unlike views inside a window, and compares it with the content region,
// which is global too.
bool CWindow::ContainsWindowPoint(Point global)
{
    return macWindow && macWindow->contRgn && PtInRgn(global, macWindow->contRgn);
}

void CWindow::Show()
{
    if (visible)
        return;
    CView::Show();
    // A sheet is shown by its parent, which attaches it and remembers it as its shown sheet.
    if (isSheet && sheetParent)
        sheetParent->ShowSheet(macWindow);
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->ShowWindowObject(this);
}

void CWindow::Hide()
{
    if (!visible)
        return;
    CView::Hide();
    if (isSheet) {
        HideSheetWindow(macWindow);
        // Otherwise the parent would keep a reference to a sheet that is no longer up.
        if (sheetParent)
            sheetParent->ForgetSheet();
    }
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->HideWindowObject(this);
}

void CWindow::Select()
{
    if (isSheet && !visible && sheetParent) {
        // Set ahead of time because ProcessUpdate draws nothing while the flag is false.
        visible = true; // its panes draw as the sheet shows
        sheetParent->ShowSheet(macWindow);
    }
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->SelectWindowObject(this);
    // Set only after the desktop has succeeded, so if selecting a regular window throws, it is
    // still marked as not shown and ReleaseMacWindow can take it off the top.
    visible = true;
}

void CWindow::MakeActive()
{
    if (active)
        return;
    SelectWindow(macWindow);
    // Anything still waiting to be drawn is drawn before the views and the director learn of the
    // activation.
    ProcessUpdate();
    CView::MakeActive();
    if (CDirector* director = DirectorOf(itsSupervisor))
        director->OnWindowActivate(this);
}

void CWindow::MakeInactive()
{
    if (!active)
        return;
    ProcessUpdate();
    // The reverse of MakeActive: the director hears of it while the views are still active.
    if (CDirector* director = DirectorOf(itsSupervisor))
        director->OnWindowDeactivate(this);
    CView::MakeInactive();
}

namespace {

Point GlobalToWindow(WindowRef window, Point global)
{
    Rect content;
    GetWindowBounds(window, kWindowContentRgn, &content);
    // With the content's top left at h 100, v 60, the global point h 150, v 90 becomes h 50, v 30.
    return Point { short(global.v - content.top), short(global.h - content.left) };
}

} // namespace

void CWindow::RouteClick(MouseInfo* info)
{
    SetPreparedView();
    // Rewritten in place: after this call the caller's record holds window coordinates, so the
    // global point must be saved beforehand if it is still needed.
    info->where = GlobalToWindow(macWindow, info->where);
    CView::RouteClick(info);
}

bool CWindow::AskSubviewAtPoint(MouseInfo* info)
{
    SetPreparedView();
    info->where = GlobalToWindow(macWindow, info->where);
    return CView::AskSubviewAtPoint(info);
}

CView* CWindow::ForwardToSubviewAtPoint(Point global, bool vertical, long amount, int32_t modifiers)
{
    // Prepared first, so that the subviews receive the wheel with this window's port current. The
    // point is converted in a copy, and the caller's stays global.
    SetPreparedView();
    return CView::ForwardToSubviewAtPoint(GlobalToWindow(macWindow, global), vertical, amount, modifiers);
}

void CWindow::TrackCursorRegion(Point global, RgnHandle region)
{
    if (dragInside)
        return; // the drag owns the cursor
    SetPreparedView();
    CView::TrackCursorRegion(GlobalToWindow(macWindow, global), region);
}

void CWindow::SetPreparedView()
{
    CView::SetPreparedView();
    SetPort(itsPort);
    // The origin is reset because drawing in a pane may have moved it, and window coordinates
    // assume 0, 0.
    SetOrigin(0, 0);
}

void CWindow::FrameToGlobalRect(const Rect32& frame, Rect& global)
{
    Rect32ToRect(&frame, &global);
    Rect content;
    GetContentRectGlobal(content);
    // Sums are formed as int and then limited: 32000 plus a content edge at 1000 is 33000, which
    // does not fit in a short and would wrap to the other side.
    auto add = [](short a, short b) { return Clamp16(int(a) + int(b)); };
    global = Rect { add(global.top, content.top), add(global.left, content.left),
        add(global.bottom, content.top), add(global.right, content.left) };
}

// ---- Attributes ----

void CWindow::GetContentRectGlobal(Rect& r)
{
    r = Rect { 0, 0, 0, 0 };
    if (macWindow)
        GetWindowBounds(macWindow, kWindowContentRgn, &r);
}

bool CWindow::IsFloating() { return floating; }
bool CWindow::IsModal() { return modal; }
bool CWindow::IsColourWindow() { return colourWindow; }

void CWindow::SetModal(bool fModal)
{
    FW_CHECK(!fModal || !floating, "CWindow_");
    if (fModal && floating)
        return; // a floating window is never modal
    modal = fModal;
    if (macWindow) // the Window Manager keeps its order by the same rule
        SetWindowModality(macWindow, fModal ? kWindowModalityAppModal : kWindowModalityNone, nullptr);
}

void CWindow::SetTitle(ConstStr255Param title) { SetWTitle(macWindow, title); }
void CWindow::GetTitle(Str255 title) { GetWTitle(macWindow, title); }

void CWindow::SetFirstClickActs(bool acts) { firstClickActs = acts; }
bool CWindow::FirstClickActs() { return firstClickActs; }

void CWindow::SetSizeLimits(const Rect& limits) { sizeLimits = limits; }

// ---- Parking off screen ----

void CWindow::ShowOrHide(bool show)
{
    if (show)
        ShowWindow(macWindow);
    else
        HideWindow(macWindow);
    visible = show;
}

void CWindow::HideRememberingPosition()
{
    if (!visible)
        return;
    // Calls CView's Hide, not this class's, so the desktop is not asked to hide the window; it is
    // only moved away.
    CView::Hide();
    SetPort(itsPort);
    ForgetPreparedView();
    Rect content;
    GetContentRectGlobal(content);
    // Read before MoveOffScreen, which would otherwise leave the parking place as the remembered
    // position.
    hiddenPosition = Point { content.top, content.left };
    MoveOffScreen();
}

void CWindow::RestoreHiddenPosition()
{
    if (!HasPosition(hiddenPosition) || visible)
        return;
    CView::Show();
    MoveTo(hiddenPosition.h, hiddenPosition.v);
    // Forgotten once used, so a second call does nothing until the window is parked again.
    hiddenPosition = kNoPosition;
}

void CWindow::MoveOffScreen()
{
    Rect desk { 0, 0, 0, 0 };
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->GetDesktopBounds(desk);
    // 1000 beyond the edge, held to 32000 to stay within a short: a right edge of 1920 gives 2920,
    // one of 31500 gives 32000.
    auto far = [](short edge) { return short(std::min(int(edge) + 1000, 32000)); };
    MoveWindow(macWindow, far(desk.right), far(desk.bottom), false);
    ShowNative(macWindow, false);
    parkedNative = true;
}

void CWindow::MoveTo(short h, short v)
{
    MoveWindow(macWindow, h, v, false);
    // Natively shown again only when the new place is on the desktop; a move from one off-screen
    // place to another leaves the window parked.
    if (parkedNative && !IsOffScreen(macWindow)) {
        ShowNative(macWindow, true); // back from its parking place
        parkedNative = false;
    }
}

// ---- Floating windows ----

void CWindow::HideFloaterSavingPosition()
{
    // A saved position means the floater is already parked; saving again would overwrite it with
    // the off-screen place.
    if (!floating || HasPosition(floaterPosition))
        return;
    SetPreparedView();
    Rect content;
    GetContentRectGlobal(content);
    floaterPosition = Point { content.top, content.left };
    MoveOffScreen();
    // Only floaterPosition may bring a floater back, so RestoreHiddenPosition must find nothing
    // here.
    hiddenPosition = kNoPosition;
    CView::Hide();
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->RecalcTopFloater();
}

void CWindow::ShowFloaterAtSavedPosition()
{
    if (!floating || !HasPosition(floaterPosition))
        return;
    MoveTo(floaterPosition.h, floaterPosition.v);
    floaterPosition = kNoPosition;
    CView::Show();
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->RecalcTopFloater();
}

void CWindow::SetFloaterSavedPosition(Point where) { floaterPosition = where; }

// ---- Moving, sizing and zooming ----

void CWindow::RecordedDrag(EventRecord* event)
{
    if (CDesktop* desktop = DesktopOf(itsEnclosure))
        desktop->DragWindowObject(this, event);
}

void CWindow::Grow(EventRecord* event)
{
    // Zero means that the size did not change. Otherwise the low word is the width and the high
    // word the height: 0x012C0190 is 400 wide and 300 high.
    long size = GrowWindow(macWindow, event->where, &sizeLimits);
    if (!size)
        return;
    short newWidth = short(size & 0xFFFF), newHeight = short((size >> 16) & 0xFFFF);
    Rect b;
    GetPortBounds(itsPort, &b);
    if (newWidth == b.right - b.left && newHeight == b.bottom - b.top)
        return;
    SetSize(newWidth, newHeight, false);
}

void CWindow::Zoom(short part)
{
    SetPreparedView();
    Point ideal { 0, 0 };
    // The ideal size matters only when zooming out to the standard state; zooming in returns to
    // the user's own size.
    if (part == inZoomOut)
        ideal = StandardStateSize();
    RaiseOnOSErr(OSErr(ZoomWindowIdeal(macWindow, part, &ideal)));
    if (floating)
        if (CDesktop* desktop = DesktopOf(itsEnclosure))
            desktop->SelectWindowObject(this); // it stays above the regular windows
}

// The largest allowed size, as a Point with the height in v and the width in h.
Point CWindow::StandardStateSize() const { return Point { sizeLimits.bottom, sizeLimits.right }; }

void CWindow::SetSize(short w, short h, bool animate)
{
    // The lower limit is applied last and so wins if the limits ever cross. With a minimum of 100,
    // a width of 50 becomes 100.
    w = std::max(std::min(w, sizeLimits.right), sizeLimits.left);
    h = std::max(std::min(h, sizeLimits.bottom), sizeLimits.top);
    if (!animate) {
        SizeWindow(macWindow, w, h, false);
        return;
    }
    SetPreparedView();
    BeginUpdate(macWindow);
    // Pending areas are drawn before the transition starts, so it begins from complete content.
    DrawOnEachDevice(static_cast<DrawMethod>(&CWindow::DrawWindowContents), nullptr);
    EndUpdate(macWindow);
    Rect structure, b;
    GetWindowBounds(macWindow, kWindowStructureRgn, &structure);
    GetPortBounds(itsPort, &b);
    // The transition wants the outer bounds, so the change in content size is added to them: a
    // right edge of 510 with the content going from 400 to 450 wide becomes 560.
    structure.right = short(structure.right + w - (b.right - b.left));
    structure.bottom = short(structure.bottom + h - (b.bottom - b.top));
    TransitionWindow(macWindow, kWindowSlideTransitionEffect, kWindowResizeTransitionAction, &structure);
}

// ---- Updates and drawing ----

void CWindow::ProcessUpdate()
{
    // A window that is not visible keeps its update region; the caller has to deal with it.
    if (!visible)
        return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPreparedView();
    BeginUpdate(macWindow);
    try {
        DrawOnEachDevice(static_cast<DrawMethod>(&CWindow::DrawWindowContents), nullptr);
    } catch (...) {
        // BeginUpdate has narrowed the visible region to the update area, and without this call
        // later drawing would stay cut down to it.
        EndUpdate(macWindow);
        SetPort(saved);
        ForgetPreparedView();
        throw;
    }
    EndUpdate(macWindow);
    QDFlushPortBuffer(itsPort, nullptr);
    SetPort(saved);
    // The earlier port is current again, so this window must no longer pass for the prepared view.
    ForgetPreparedView();
}

void CWindow::DrawWindowContents(const Rect* area)
{
    Rect bounds;
    GetPortBounds(itsPort, &bounds);
    ClipRect(&bounds);
    // A null area means the whole port.
    const Rect& r = area ? *area : bounds;
    EraseContent(&r);
    if (!itsSubviews)
        return;
    CPtrArrayIterator<CView> it(itsSubviews);
    CView* sub = nullptr;
    // Subviews are drawn from back to front, so nearer ones cover those behind them. Views that
    // are not panes are passed over.
    while (it.Next(&sub))
        if (auto* pane = dynamic_cast<CPane*>(sub))
            CPane::DrawSubview(pane, r, false);
}

void CWindow::EraseContent(const Rect* area)
{
    if (area)
        EraseRect(area);
}

// ---- Closing ----

void CWindow::CloseDirectly()
{
    if (CDirector* director = DirectorOf(itsSupervisor))
        director->CloseWindow(this);
}

void CWindow::HandleCloseEvent(CAppleEvent* event)
{
    if (CDirector* director = DirectorOf(itsSupervisor))
        director->HandleCloseEvent(event);
}

// ---- Sheets and the rest ----

void CWindow::ShowSheet(WindowRef sheet)
{
    ShowSheetWindow(sheet, macWindow);
    shownSheet = sheet;
}

// Made on first use and kept for the life of the window. It stays owned by the window, so callers
// must not end it.
CGContextRef CWindow::GetCGContext()
{
    if (!cgContext)
        RaiseOnOSErr(OSErr(CreateCGContextForPort(itsPort, &cgContext)));
    return cgContext;
}

// Three things block a window: its own sheet while it shows, a foreign window in front, and
// another window that is modal and on top. A modal window does not block itself.
bool CWindow::IsBlockedByModal()
{
    if (shownSheet && IsValidWindowPtr(shownSheet) && IsWindowVisible(shownSheet)) {
        CWindow* sheet = FromMacWindow(shownSheet);
        // A sheet without a CWindow blocks as soon as the Window Manager shows it.
        if (!sheet || sheet->IsVisible())
            return true;
    }
    if (WindowRef front = FrontWindow(); front && GetWindowKind(front) != kFrameworkWindowKind)
        return true;
    CDesktop* desktop = DesktopOf(itsEnclosure);
    CWindow* top = desktop ? desktop->GetTopWindow() : nullptr;
    return top && top != this && top->IsModal();
}
