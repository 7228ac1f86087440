/*
 * Implements the base of a tree of views, in which a view owns its subviews and refers back to its
 * enclosure. Clicks, cursor tracking and point queries descend through FindSubviewAt to the
 * deepest view that takes them, and are handled there. Much of the geometry is left to empty
 * defaults for derived classes to fill in. Drawing relies on one shared prepared view, which must
 * be set before DrawOnEachDevice; changes to visibility, activity or coordinates forget it. The
 * destructor clears the shared pointers that still refer to the view.
 */
#include "views/View.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/DragDropHandler.h"
#include "views/Pane.h"

// The view whose drawing environment is in force, shared by all views. Replacing or forgetting it
// first lets a pane restore its environment.
CView* CView::cPreparedView = nullptr;
// Compared by address in CountClick to tell whether a click follows one in the same view.
CView* gLastClickedView = nullptr;
int16_t gClickCount = 0;
CView* gCursorView = nullptr;
MouseInfo gLastMouseDown;
MouseInfo gLastMouseUp;
int16_t gControlDrawHold = 0;

namespace {

// Set while DeviceLoop runs, so that drawing started from within a pass does not start a second
// loop.
bool gInDeviceLoop = false;

// Travels through DeviceLoop as its `long` user data; it lives on DrawOnEachDevice's stack, which
// outlasts the loop.
struct DeviceLoopData {
    CView* view;
    CView* prepared;
    CView::DrawMethod method;
};

// Setting the colours again looks pointless, but QuickDraw works out their pixel values for the
// current device, so this is needed after each change of device.
void ApplyPortColours(GrafPtr port)
{
    if (!port || !gEnvFlags.HasColorQuickDraw())
        return;
    RGBColor fore, back;
    GetPortForeColor(port, &fore);
    GetPortBackColor(port, &back);
    RGBForeColor(&fore);
    RGBBackColor(&back);
}

// DeviceLoop's callback, run once per device. Exceptions end here, so none unwinds through the
// toolbox and DrawOnEachDevice gets to its clean-up.
void DrawOneDevice(short, short, GDHandle device, long userData)
{
    auto* data = reinterpret_cast<DeviceLoopData*>(userData);
    try {
        SetGDevice(device);
        GrafPtr port = qd.thePort;
        ApplyPortColours(port);
        RgnHandle vis = NewRgn();
        if (!vis)
            return;
        GetPortVisibleRegion(port, vis);
        Rect bounds;
        GetRegionBounds(vis, &bounds);
        DisposeRgn(vis);
        (data->view->*data->method)(&bounds);
        // The method may have prepared another view; the next pass must start with the same one as
        // this pass.
        if (data->prepared)
            data->prepared->SetPreparedView();
    } catch (...) {
        // A failure ends this device's pass; the next device is drawn all the same.
    }
}

// `data` must point to a `long`, as FindSubviewByID passes it.
bool MatchesID(CView* view, void* data) { return view->GetViewID() == *static_cast<long*>(data); }

} // namespace

// Takes a point counted from the port's top left corner. With bounds.left 100, h 10 becomes local
// 110 before the conversion. LocalToGlobal uses the current port, hence the switch and the
// restore.
Point PortPointToGlobal(GrafPtr port, Point where)
{
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    Rect bounds;
    GetPortBounds(port, &bounds);
    where.h = int16_t(where.h + bounds.left);
    where.v = int16_t(where.v + bounds.top);
    LocalToGlobal(&where);
    SetPort(saved);
    return where;
}

// ---- Construction and tear-down ----

CView::CView()
    : CBureaucrat(nullptr)
{
}

// Records the enclosure without joining its list of subviews; AddSubview does that separately, and
// until then the enclosure neither finds nor deletes this view.
CView::CView(CView* enclosure, CBureaucrat* supervisor)
    : CBureaucrat(supervisor)
    , itsEnclosure(enclosure)
{
}

// Subviews go first, while the list still exists, because the destructor of each calls
// RemoveSubview on its enclosure. Then the view leaves its own enclosure, and the shared pointers
// to it are cleared so that none dangles.
CView::~CView()
{
    if (itsSubviews) {
        // Each slot is cleared before its view goes, so the view's removal finds nothing.
        itsSubviews->DeleteAllItems();
        delete itsSubviews;
        itsSubviews = nullptr;
    }
    if (itsEnclosure)
        itsEnclosure->RemoveSubview(this);
    if (gLastClickedView == this)
        gLastClickedView = nullptr;
    if (cPreparedView == this)
        cPreparedView = nullptr;
    if (gCursorView == this)
        gCursorView = nullptr;
    CDragDropHandler::ForgetView(this);
}

void CView::SetEnclosureAndSupervisor(CView* enclosure, CBureaucrat* supervisor)
{
    SetSupervisor(supervisor);
    itsEnclosure = enclosure;
}

// ---- Templates ----

void CView::InitFromResource(ResType resType, short resID, CView* enclosure, CBureaucrat* supervisor)
{
    canBeTarget = false;
    viewID = 0;
    usesLongCoordinates = false;
    Handle h = GetResourceCanFail(resType, resID);
    RaiseOnNilResource(h);
    // The reader works on the bare pointer `*h`, so the block must not move while the template is
    // read, even if memory is allocated meanwhile.
    HLock(h);
    try {
        qb::ByteReader data(*h, size_t(GetHandleSize(h)));
        InitFromTemplate(enclosure, supervisor, data);
    } catch (...) {
        // The failure is passed on, but the resource is unlocked and released first, as on the
        // normal path.
        HUnlock(h);
        ReleaseResource(h);
        throw;
    }
    HUnlock(h);
    ReleaseResource(h);
}

// Reads three 16-bit flags, in the order visible, active, wants clicks. They go into locals and
// are stored only after the one check for a short template, so a failure leaves the flag fields as
// they were.
void CView::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    SetSupervisor(supervisor);
    itsPort = nullptr;
    itsSubviews = nullptr;
    itsEnclosure = enclosure;
    bool isVisible = data.s16() != 0;
    bool isActive = data.s16() != 0;
    bool clicks = data.s16() != 0;
    if (!data.ok())
        RaiseException(eofErr, 0); // a template too short for its fields
    visible = isVisible;
    active = isActive;
    wantsClicks = clicks;
    usesLongCoordinates = false;
}

// ---- Flags and geometry ----

bool CView::IsVisible() { return visible; }

// A view's own flag can be set while an enclosure is inactive, so the whole chain is asked.
bool CView::IsReallyActive() { return active && (!itsEnclosure || itsEnclosure->IsReallyActive()); }

// Unlike activity, this is false for a view without an enclosure; the top of a tree has to
// override it, or nothing below it counts as visible.
bool CView::IsReallyVisible() { return visible && itsEnclosure && itsEnclosure->IsReallyVisible(); }

GrafPtr CView::GetMacPort() { return itsPort; }

void CView::GetOrigin(int32_t& h, int32_t& v) { h = v = 0; }

// Leaves the rectangle untouched, as GetVisibleRect and FrameToGlobalRect do with theirs; a view
// with an area has to override them.
void CView::GetFrameRect(Rect32&) { }

void CView::GetInteriorRect(Rect32& interior) { GetFrameRect(interior); }

void CView::GetVisibleRect(Rect32&) { }

// With this default FindSubviewAt passes the view over, so it gets no clicks.
bool CView::ContainsWindowPoint(Point) { return false; }

void CView::SetWantsClicks(bool wants) { wantsClicks = wants; }
bool CView::WantsClicks() { return wantsClicks; }

void CView::SetCanBecomeTarget(bool can) { canBeTarget = can; }
bool CView::CanBecomeTarget() { return canBeTarget && IsReallyVisible(); }

void CView::SetViewID(long id) { viewID = int32_t(id); }
long CView::GetViewID() { return viewID; }

void CView::SetLongCoordinates(bool useLong)
{
    usesLongCoordinates = useLong;
    ForgetPreparedView();
}

// ---- Visibility and activity ----

void CView::Show()
{
    visible = true;
    ForgetPreparedView();
}

void CView::Hide()
{
    visible = false;
    // A hidden view must not stay the target; its supervisor takes over.
    if (gTarget == this && itsSupervisor)
        itsSupervisor->BecomeTarget(true);
    ForgetPreparedView();
}

void CView::MakeActive()
{
    active = true;
    ForgetPreparedView();
    if (!itsSubviews)
        return;
    CPtrArrayIterator<CView> it(itsSubviews);
    CView* sub = nullptr;
    while (it.Next(&sub)) {
        // A subview's `active` flag, kept by MakeInactive, tells whether it is to come back with
        // its enclosure. Hidden subviews are left as they are.
        if (sub->active && sub->visible) {
            sub->active = false; // so the subview's own MakeActive sees a real change
            sub->MakeActive();
        }
    }
}

void CView::MakeInactive()
{
    active = false;
    ForgetPreparedView();
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub)) {
            if (!sub->visible)
                continue;
            // MakeInactive clears the flag, so it is saved and put back: a subview that was active
            // returns with the next MakeActive, and one that was already inactive stays so.
            bool was = sub->active;
            sub->MakeInactive();
            sub->active = was; // it comes back with its enclosure
        }
    }
    if (gTarget == this && itsSupervisor)
        itsSupervisor->BecomeTarget(true);
}

// ---- Clicks ----

void CView::RouteClick(MouseInfo* info)
{
    // Only the deepest view goes on from here; counting, targeting and handling do not happen in
    // the enclosures.
    if (CView* sub = FindSubviewAt(info->where)) {
        sub->RouteClick(info);
        return;
    }
    CountClick(info);
    if (canBeTarget && gTarget != this && !BecomeTarget(true))
        return; // the old target would not resign: the click is dropped
    SetPreparedView();
    int16_t dh, dv;
    // Turns the window point into the coordinates the handler expects: the port's bounds with long
    // coordinates, otherwise the view's origin. With an origin of 200, h 10 becomes 210.
    if (usesLongCoordinates) {
        Rect bounds;
        GetPortBounds(GetMacPort(), &bounds);
        dh = bounds.left;
        dv = bounds.top;
    } else {
        int32_t h, v;
        GetOrigin(h, v);
        dh = int16_t(h);
        dv = int16_t(v);
    }
    // The handler gets a shifted copy, so the caller's record keeps its window coordinates; only
    // its click count may have been changed, by CountClick.
    MouseInfo copy = *info;
    copy.where.h = int16_t(copy.where.h + dh);
    copy.where.v = int16_t(copy.where.v + dv);
    HandleClickEvent(&copy);
}

// Keeps the count that came with the click unless the view differs or the point is too far from
// the last press; then it starts again at 1. Both points are in window coordinates, so this runs
// before RouteClick shifts them.
void CView::CountClick(MouseInfo* info)
{
    if (gLastClickedView != this || !IsClickNear(gLastMouseDown.where, info->where))
        info->clickCount = 1;
    gClickCount = int16_t(info->clickCount);
    gLastClickedView = this;
}

void CView::HandleClickEvent(MouseInfo* info)
{
    // Presses of other buttons are dropped here unless HandleClickEvent is overridden.
    if (info->button == 1)
        OnPress(info->where, int16_t(info->modifiers), info->when);
}

void CView::OnPress(Point, int16_t, uint32_t) { }

// Any distance counts as near by default, so only a change of view resets the count.
bool CView::IsClickNear(Point, Point) { return true; }

void CView::HandleMouseUp(MouseInfo*) { }

bool CView::AskSubviewAtPoint(MouseInfo* info)
{
    CView* sub = FindSubviewAt(info->where);
    return sub ? sub->AskSubviewAtPoint(info) : true;
}

// The base view does no work of its own: the result is null unless an override further down takes
// the request.
CView* CView::ForwardToSubviewAtPoint(Point where, bool vertical, long amount, int32_t modifiers)
{
    CView* sub = FindSubviewAt(where);
    return sub ? sub->ForwardToSubviewAtPoint(where, vertical, amount, modifiers) : nullptr;
}

// ---- The cursor ----

void CView::TrackCursorRegion(Point where, RgnHandle region)
{
    if (CView* sub = FindSubviewAt(where)) {
        sub->TrackCursorRegion(where, region);
        return;
    }
    // Builds the global area over which this view's cursor holds: its visible rectangle, less the
    // subviews that would set their own, plus the mouse's pixel, cut to the visible part of the
    // port.
    Rect32 visibleRect;
    GetVisibleRect(visibleRect);
    Rect global;
    FrameToGlobalRect(visibleRect, global);
    RectRgn(region, &global);
    RgnHandle scratch = NewRgn();
    if (!scratch)
        RaiseException(memFullErr, 0);
    RegionHolder holder(scratch);
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub)) {
            // FindSubviewAt does not descend into these, so their area keeps this view's cursor.
            if (!sub->IsVisible() || !sub->WantsClicks())
                continue;
            Rect32 frame;
            sub->GetFrameRect(frame);
            sub->FrameToGlobalRect(frame, global);
            RectRgn(scratch, &global);
            DiffRgn(region, scratch, region);
        }
    }
    GrafPtr port = GetMacPort();
    if (port) {
        Point mouse = PortPointToGlobal(port, where);
        // Adds the single pixel under the mouse. A subview's frame may have cut it out although
        // ContainsWindowPoint refused the point.
        SetRectRgn(scratch, mouse.h, mouse.v, int16_t(mouse.h + 1), int16_t(mouse.v + 1));
        UnionRgn(region, scratch, region);
    }
    gCursorView = this;
    if (port) {
        GetPortVisibleRegion(port, scratch);
        // Point (0, 0) comes back as the global place of the port's top left corner. The region's
        // local coordinates start at `bounds`, so the shift is the difference between the two.
        Point zero {};
        zero = PortPointToGlobal(port, zero);
        Rect bounds;
        GetPortBounds(port, &bounds);
        // The visible region is in local coordinates; bring its (0, 0)-origin form to global.
        OffsetRgn(scratch, int16_t(zero.h - bounds.left), int16_t(zero.v - bounds.top));
        SectRgn(region, scratch, region);
    }
    SetDefaultCursor(where, region);
}

void CView::SetDefaultCursor(Point, RgnHandle)
{
    bool contextual = gEnvFlags.HasAppearance() && gEnvFlags.appearanceVersion >= 0x0110 && hasContextMenu
        && (gLastEvent.modifiers & controlKey);
    if (contextual) {
        SetThemeCursor(kThemeContextualMenuArrowCursor);
    } else {
        Cursor arrow;
        SetCursor(GetQDGlobalsArrow(&arrow));
    }
}

// ---- The tree ----

void CView::AddSubview(CView* view)
{
    // The list is made with the first subview. Later additions lie in front, as FindSubviewAt
    // searches from the end. The view's own enclosure field is not set here.
    if (!itsSubviews)
        itsSubviews = new CList<CView>(3);
    itsSubviews->AppendItem(view);
}

// Takes the view out of the list without deleting it. The check makes the call harmless for a view
// that never joined or has already been taken out.
void CView::RemoveSubview(CView* view)
{
    if (itsSubviews && itsSubviews->Contains(view))
        itsSubviews->RemoveItem(view);
}

CView* CView::FindSubviewAt(Point where)
{
    if (!itsSubviews)
        return nullptr;
    for (long i = itsSubviews->GetNumItems(); i >= 1; --i) {
        CView* sub = itsSubviews->ItemAt(i);
        // The frontmost visible view at the point decides: if it wants no clicks the result is
        // null, and views behind it are not tried.
        if (sub && sub->IsVisible() && sub->ContainsWindowPoint(where))
            return sub->WantsClicks() ? sub : nullptr;
    }
    return nullptr;
}

// The reverse of the origin shift in RouteClick: with an origin of 200, h 210 becomes 10.
void CView::FrameToWindowPoint(int32_t h, int32_t v, int32_t& wh, int32_t& wv)
{
    int32_t oh, ov;
    GetOrigin(oh, ov);
    wh = h - oh;
    wv = v - ov;
}

CView* CView::FindSubviewByID(long id) { return FindSubviewMatching(MatchesID, &id); }

// Tests this view first, then each subview with its whole branch in list order, so with duplicate
// IDs the first in that order is found.
CView* CView::FindSubviewMatching(ViewTest test, void* data)
{
    if (test(this, data))
        return this;
    if (!itsSubviews)
        return nullptr;
    for (long i = 1; i <= itsSubviews->GetNumItems(); ++i)
        if (CView* found = itsSubviews->ItemAt(i)->FindSubviewMatching(test, data))
            return found;
    return nullptr;
}

// ---- Drawing ----

void CView::SetPreparedView()
{
    // Preparing the same view again skips the restore. The cast gives null for no view or one that
    // is not a pane.
    if (auto* pane = dynamic_cast<CPane*>(cPreparedView); pane && cPreparedView != this)
        pane->RestoreEnvironment();
    cPreparedView = this;
}

// Acts on whichever view is prepared, not just on this one, so the next drawing has to prepare
// again.
void CView::ForgetPreparedView()
{
    if (auto* pane = dynamic_cast<CPane*>(cPreparedView))
        pane->RestoreEnvironment();
    cPreparedView = nullptr;
}

void CView::FrameToGlobalRect(const Rect32&, Rect&) { }

// Calls the method once for each screen device that the area touches; a null area stands for the
// port's visible region. A view must be prepared beforehand, or nothing is drawn.
void CView::DrawOnEachDevice(DrawMethod method, const Rect* area)
{
    if (!FW_CHECK(CView::cPreparedView != NULL, "CView"))
        return;
    GrafPtr port = qd.thePort;
    // The outer pass has already set the device and cut the visible region, so the method can be
    // called directly. A null area is replaced by the bounds of that region.
    if (gInDeviceLoop) {
        // Nested: one direct call.
        Rect bounds;
        if (!area) {
            RgnHandle vis = NewRgn();
            if (!vis)
                RaiseException(memFullErr, 0);
            GetRegionBounds(GetPortVisibleRegion(port, vis), &bounds);
            DisposeRgn(vis);
            area = &bounds;
        }
        (this->*method)(area);
        return;
    }
    gInDeviceLoop = true;
    RgnHandle region = NewRgn();
    if (!region) {
        // The flag must be cleared on this way out too, or every later call would be taken for a
        // nested one.
        gInDeviceLoop = false;
        RaiseException(memFullErr, 0);
    }
    if (area)
        RectRgn(region, area);
    else
        GetPortVisibleRegion(port, region);
    GDHandle savedDevice = GetGDevice();
    DeviceLoopData data { this, cPreparedView, method };
    // Each device pass sees the visible region cut to the device and the area.
    DeviceLoop(region, DrawOneDevice, long(reinterpret_cast<uintptr_t>(&data)), singleDevices);
    // The passes leave the last device current, so the old one is put back first and the port's
    // colours are then worked out for it.
    SetGDevice(savedDevice);
    ApplyPortColours(port);
    DisposeRgn(region);
    gInDeviceLoop = false;
}

void CView::GrowVerticallyAt(int32_t, int32_t) { }
