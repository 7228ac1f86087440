// Making and disposing of windows, their identity, and the window layer's side of the event
// layer (services and window input from the backend).
#include "platform/backend/keycodes.h"
#include "platform/base/byteio.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"
#include "platform/text/pstring.h"
#include "platform/windows/window_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace qb::windows {
namespace {

// Init sets this before its first step, so a nested EnsureInit during start-up returns at once
// instead of running the set-up again.
bool gInit = false;
bool gReassertOrder = false; // the window manager raised a window we did not select
// Idle turns counted since the press left the event queue; ServiceIdle pushes our order on the
// second one.
int gReassertTurns = 0;
// The windows that are alive: Make inserts, Dispose erases. Membership is tested by pointer value
// alone, so a pointer to a disposed window can be checked without reading its memory.
std::unordered_set<WindowRef> gValid;
// Copied into a window's state when Make builds a kDocumentWindowClass window; other classes start
// with no strip. Changing it later leaves existing windows as they are, and SetStripHeight is the
// way to alter one of those.
short gDefaultStrip = 0;
void (*gStripPainter)(WindowRef) = nullptr;
WindowRef gPendingFocus = nullptr; // focused by the window manager, not yet selected
int gPendingFocusTurns = 0;

struct Kind {
    WindowClass windowClass;
    WindowAttributes attributes;
};

// Translates the old style window number into a class and attributes. The goAway flag has no
// effect for dBoxProc, plainDBox, altDBoxProc and kWindowSheetProc, which get no attributes at
// all.
Kind KindForProc(short procID, bool goAway)
{
    WindowAttributes close = goAway ? WindowAttributes(kWindowCloseBoxAttribute) : 0u;
    if (procID >= 1984 && procID <= 1999) {
        // 1984 is a multiple of 8, so the low three bits are the variant: 1990 gives 6, which has
        // both the grow bit (2) and the zoom bit (4), while 1985 gives 1 and gets neither.
        int variant = procID & 7;
        WindowAttributes a = close;
        if (variant & 2)
            a |= kWindowResizableAttribute;
        if (variant & 4)
            a |= kWindowFullZoomAttribute;
        return { kFloatingWindowClass, a };
    }
    switch (procID) {
    case documentProc:
        return { kDocumentWindowClass, close | kWindowResizableAttribute };
    case noGrowDocProc:
        return { kDocumentWindowClass, close };
    case zoomDocProc:
        return { kDocumentWindowClass, close | kWindowResizableAttribute | kWindowFullZoomAttribute };
    case zoomNoGrow:
        return { kDocumentWindowClass, close | kWindowFullZoomAttribute };
    case dBoxProc:
        return { kModalWindowClass, 0 };
    case plainDBox:
        return { kPlainWindowClass, 0 };
    case altDBoxProc:
        return { kAltPlainWindowClass, 0 };
    case movableDBoxProc:
        return { kMovableModalWindowClass, close };
    case kWindowSheetProc:
        return { kSheetWindowClass, 0 };
    // An unknown number still makes a usable window: it is treated like documentProc.
    default:
        return { kDocumentWindowClass, close | kWindowResizableAttribute };
    }
}

// The way back from KindForProc, but not an exact inverse: several classes share a number, for
// example alert and modal both give dBoxProc. CreateNewWindow therefore passes the class to Make
// beside the number, and the class is what the rest of this code tests.
short ProcForKind(WindowClass c, WindowAttributes a)
{
    switch (c) {
    case kAlertWindowClass:
    case kModalWindowClass:
        return dBoxProc;
    case kMovableAlertWindowClass:
    case kMovableModalWindowClass:
        return movableDBoxProc;
    case kPlainWindowClass:
    case kSimpleWindowClass:
    case kHelpWindowClass:
    case kOverlayWindowClass:
        return plainDBox;
    case kAltPlainWindowClass:
        return altDBoxProc;
    case kSheetWindowClass:
    case kSheetAlertWindowClass:
        return kWindowSheetProc;
    case kFloatingWindowClass:
    case kUtilityWindowClass:
    case kToolbarWindowClass:
        // The offsets match the variant bits KindForProc reads: a floater that can both grow and
        // zoom gets floatProc + 6. The close box is not part of the number and lives in the
        // attributes.
        return short(
            floatProc + ((a & kWindowResizableAttribute) ? 2 : 0) + ((a & kWindowFullZoomAttribute) ? 4 : 0));
    default: {
        bool grow = a & kWindowResizableAttribute, zoom = a & kWindowFullZoomAttribute;
        return zoom ? (grow ? zoomDocProc : zoomNoGrow) : (grow ? documentProc : noGrowDocProc);
    }
    }
}

bool IsFloatingClass(WindowClass c)
{
    return c == kFloatingWindowClass || c == kUtilityWindowClass || c == kToolbarWindowClass;
}

backend::WindowRole RoleFor(WindowRef w)
{
    switch (w->windowClass) {
    case kFloatingWindowClass:
    case kUtilityWindowClass:
    case kToolbarWindowClass:
        return backend::WindowRole::Utility;
    case kSheetWindowClass:
    case kSheetAlertWindowClass:
        return backend::WindowRole::Sheet;
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
        return backend::WindowRole::Dialog;
    case kPlainWindowClass:
    case kAltPlainWindowClass:
    case kSimpleWindowClass:
    case kHelpWindowClass:
    case kOverlayWindowClass:
        return backend::WindowRole::Plain;
    default:
        return backend::WindowRole::Document;
    }
}

void OnPortDamage(GrafPtr port, const Rect* r)
{
    auto w = reinterpret_cast<WindowRef>(port->backendRefCon);
    if (!r || !Valid(w))
        return;
    // The port starts below the strip, while the backend counts rows from the top of the whole
    // buffer. With a strip of 20, damage to port rows 0 to 10 is reported as rows 20 to 30.
    Rect area = *r;
    OffsetRect(&area, 0, S(w).strip);
    backend::Current().Damage(S(w).native, area);
}

void OnPortFlush(GrafPtr port, RgnHandle)
{
    auto w = reinterpret_cast<WindowRef>(port->backendRefCon);
    if (Valid(w))
        backend::Current().Flush(S(w).native);
}

// Builds a window in dependency order: state, buffer and port, regions, event target, native
// window, and last its place in the list. The window comes back hidden, so callers that want it on
// screen must show it afterwards.
WindowRef Make(void* storage, const Rect& content, ConstStr255Param title, short procID, WindowClass cls,
    WindowAttributes attrs, WindowPtr behind, long refCon)
{
    EnsureInit();
    // Memory passed in stays the caller's: ownsStorage is then false and Dispose tears the window
    // down without deleting the record.
    WindowRef w = storage ? static_cast<WindowRef>(storage) : new WindowRecord;
    auto* s = new WindowState;
    s->ownsStorage = !storage;
    w->qbState = s;
    w->procID = procID;
    w->windowClass = cls;
    w->attributes = attrs;
    w->windowKind = userKind;
    w->visible = false;
    w->hilited = false;
    w->goAwayFlag = (attrs & kWindowCloseBoxAttribute) != 0;
    w->spareFlag = (attrs & kWindowFullZoomAttribute) != 0;
    w->refCon = uintptr_t(refCon);
    w->controlList = nullptr;
    w->windowPic = nullptr;
    std::memset(w->titleText, 0, sizeof w->titleText);
    // A Pascal string carries its length in the first byte, so length + 1 bytes are copied: a
    // title of 5 characters takes 6.
    if (title)
        std::memcpy(w->titleText, title, size_t(title[0]) + 1);
    s->floating = IsFloatingClass(cls);
    s->isSheet = cls == kSheetWindowClass || cls == kSheetAlertWindowClass;
    s->content = content;
    // Inverted bounds collapse to an empty size instead of a negative one: left 100 and right 50
    // become a width of 0 at 100. The buffer size below is computed from these edges.
    if (s->content.right < s->content.left)
        s->content.right = s->content.left;
    if (s->content.bottom < s->content.top)
        s->content.bottom = s->content.top;
    bool regularDocument = cls == kDocumentWindowClass;
    s->strip = regularDocument ? gDefaultStrip : 0;
    // From here Valid(w) holds, which the port callbacks and the helpers that test it need while
    // the window is still being built.
    gValid.insert(w);

    // Opening a port makes it the current one, so the caller's port is saved here and put back
    // after Reallocate. Without this, making a window would redirect the caller's drawing.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    w->damageProc = OnPortDamage;
    w->flushProc = OnPortFlush;
    // The link from port back to window: OnPortDamage, OnPortFlush and GetWindowFromPort all find
    // the window through this value.
    w->backendRefCon = uintptr_t(w);
    int width = s->content.right - s->content.left, height = s->content.bottom - s->content.top;
    Reallocate(w, width, height, s->strip); // opens the port over the buffer
    SetPort(saved);

    // The regions must exist before UpdateRegions, which fills strucRgn and contRgn. All three
    // belong to the window and are freed in Dispose.
    w->strucRgn = NewRgn();
    w->contRgn = NewRgn();
    w->updateRgn = NewRgn();
    UpdateRegions(w);
    s->target = events::NewEventTarget(GetApplicationEventTarget(), w);

    backend::WindowSpec spec;
    spec.role = RoleFor(w);
    spec.owner = w;
    spec.client = ClientRect(w);
    spec.resizable = (attrs & kWindowResizableAttribute) != 0;
    spec.closable = w->goAwayFlag;
    auto& b = backend::Current();
    s->native = b.CreateWindow(spec);
    // The backend receives a pointer into the pixels vector, so whoever reallocates the buffer
    // must call SetBuffer again, as SetStripHeight does. The last value is the row length in
    // bytes, 4 per pixel: 640 pixels make 2560.
    b.SetBuffer(
        s->native, backend::PixelBuffer { s->pixels.data(), s->bufWidth, s->bufHeight, s->bufWidth * 4 });
    b.SetTitle(s->native, qb::text::PStrToUTF8(w->titleText));
    // Listed last because the list is walked by code that uses the native window, the state and
    // the update region without checking them, such as ServiceNextUpdate and ServiceAppActivated.
    InsertNew(w, behind);
    return w;
}

WindowRef MakeFromProc(void* storage, const Rect* bounds, ConstStr255Param title, Boolean visible,
    short procID, WindowPtr behind, Boolean goAway, long refCon)
{
    if (!bounds)
        return nullptr;
    Kind k = KindForProc(procID, goAway);
    WindowRef w = Make(storage, *bounds, title, procID, k.windowClass, k.attributes, behind, refCon);
    if (visible)
        ShowWindow(w);
    return w;
}

// "WIND": bounds (8), procID (2), visible (2), close box (2), refCon (4), title (length byte and
// text); a positioning word may follow.
WindowRef FromResource(short id, void* storage, WindowPtr behind)
{
    Handle h = GetResource(FourCC("WIND"), id);
    if (!h || !*h)
        return nullptr;
    ByteReader r(*h, size_t(GetHandleSize(h)));
    Rect bounds;
    bounds.top = r.s16();
    bounds.left = r.s16();
    bounds.bottom = r.s16();
    bounds.right = r.s16();
    short procID = r.s16();
    bool visible = r.u16() != 0;
    bool goAway = r.u16() != 0;
    // Going through int32_t keeps the sign where long is 64 bits wide: the stored value 0xFFFFFFFF
    // becomes -1, not 4294967295.
    long refCon = long(int32_t(r.u32()));
    Str255 title = {};
    title[0] = r.u8();
    // A resource that ends early is rejected here, before a window exists, so there is nothing to
    // undo. The length byte is at most 255, which fits in the Str255 after its first byte.
    if (!r.ok() || !r.bytes(title + 1, title[0]))
        return nullptr;
    return MakeFromProc(storage, &bounds, title, visible, procID, behind, goAway, refCon);
}

// Turns a window manager button into an ordinary mouseDown, so the application handles it through
// its normal click path. The part and point are stored before the event is posted; the point is
// the middle of the box, for example row 16 for a box from 10 to 22.
void SyntheticClick(WindowRef w, WindowPartCode part, const Rect& box)
{
    auto& s = S(w);
    s.pendingPart = part;
    s.pendingPoint = Point { short((box.top + box.bottom) / 2), short((box.left + box.right) / 2) };
    EventRecord ev;
    ev.what = mouseDown;
    ev.when = TickCount();
    ev.where = s.pendingPoint;
    ev.modifiers = UInt16(GetCurrentKeyModifiers());
    events::PostRecord(ev);
}

// ---- services for the event layer ----

void* ServiceFindWindow(Point where, SInt16* part)
{
    // Starts as null so that the caller gets null if FindWindow does not set it.
    WindowRef w = nullptr;
    *part = FindWindow(where, &w);
    return w;
}

EventTargetRef ServiceTarget(void* w)
{
    auto window = static_cast<WindowRef>(w);
    return Valid(window) ? S(window).target : nullptr;
}

// Steps through the windows that need an update, front to back. A null start, or one no longer in
// the list, begins at the front; otherwise the search starts just after it and does not wrap. With
// A, B, C listed and A passed in, B and C are examined.
void* ServiceNextUpdate(void* after)
{
    auto& list = List();
    auto it = list.begin();
    if (after) {
        it = std::find(list.begin(), list.end(), static_cast<WindowRef>(after));
        if (it == list.end())
            it = list.begin();
        else
            ++it;
    }
    for (; it != list.end(); ++it)
        if (ShownOnScreen(*it) && !EmptyRgn((*it)->updateRgn)
            && !((*it)->attributes & kWindowNoUpdatesAttribute))
            return *it;
    return nullptr;
}

void* ServiceFocus() { return UserFocus(); }

bool ServiceNeedsClickActivation(void* w)
{
    // An unknown window, or an inactive application, needs activation whatever the window is.
    // While the application is active, a floater takes clicks directly, and so does the active
    // window.
    auto window = static_cast<WindowRef>(w);
    if (!Valid(window) || !events::ApplicationIsActive())
        return true;
    return !S(window).floating && window != ActiveWindow();
}

void ServiceAppActivated(bool active)
{
    auto& b = backend::Current();
    for (WindowRef w : List()) {
        auto& s = S(w);
        if (!s.floating || !(w->attributes & kWindowHideOnSuspendAttribute))
            continue;
        // Kept apart from w->visible, which stays what the application asked for. On resume, a
        // floater that was hidden all along is therefore not shown by the test below.
        s.suspendHidden = !active;
        if (w->visible)
            b.SetVisible(s.native, active);
    }
    OrderChanged();
}

void ServiceWindowInput(const backend::InputEvent& in)
{
    using T = backend::InputEvent::Type;
    // Handled before the owner is looked up, because a screen change concerns the whole layer and
    // must not be dropped by the Valid test.
    if (in.type == T::ScreensChanged) {
        ReadScreens();
        return;
    }
    auto w = static_cast<WindowRef>(in.owner);
    if (!Valid(w))
        return;
    auto& s = S(w);
    switch (in.type) {
    case T::BoundsChanged: {
        // The backend reports the client area, strip included, so the content starts lower: a
        // reported top of 100 with a strip of 20 gives 120. The bottom edge is shared and stays.
        Rect content = in.bounds;
        content.top = short(content.top + s.strip);
        // Sizes are compared, not edges. A pure move counts as a drag, while dragging the left or
        // top edge changes both position and size and counts as a resize.
        bool resized = content.right - content.left != s.content.right - s.content.left
            || content.bottom - content.top != s.content.bottom - s.content.top;
        // The native window already has these bounds, so toNative is false and the change is not
        // sent back to it. The newly uncovered area is marked for update.
        ApplyContentBounds(
            w, content, resized ? kWindowBoundsChangeUserResize : kWindowBoundsChangeUserDrag, false, true);
        break;
    }
    // Nothing is closed here: the application sees a click in the close box and decides for
    // itself. A window without one ignores the request.
    case T::CloseRequest:
        if (w->goAwayFlag)
            SyntheticClick(w, inGoAway, CloseBoxRect(w));
        break;
    case T::ZoomRequest:
        // Already at the standard size, the click means zoom back in; otherwise it means zoom out.
        if (HasZoomBox(w))
            SyntheticClick(
                w, IsWindowInStandardState(w, nullptr, nullptr) ? inZoomIn : inZoomOut, ZoomBoxRect(w));
        break;
    case T::Iconify: {
        // The window manager minimised the window; it cannot be refused, the handlers are told.
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassWindow, kEventWindowCollapse, 0, 0, &e);
        WindowRef ref = w;
        SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof ref, &ref);
        SendEventToEventTarget(e, s.target);
        ReleaseEvent(e);
        break;
    }
    case T::FocusIn:
        // The window manager activated one of our windows: select it unless a click on it is
        // on its way (then the click's handling decides).
        if (w != ActiveWindow() && !s.floating && w->visible) {
            // Noted, not acted on: ServiceIdle selects the window on its second turn unless
            // ServicePressed cancels the request first.
            gPendingFocus = w;
            gPendingFocusTurns = 0;
        }
        break;
    default:
        break;
    }
}

void ServicePressed(void* window)
{
    auto w = static_cast<WindowRef>(window);
    // A click on the desktop or on any window that is not floating (the focused one among them)
    // came after the focus (which may be one of ours, echoed back late): the click decides; if it
    // does not select the window, our order is put back once the click has been handled. A click
    // on a floating window leaves the focus to be taken.
    if (gPendingFocus && (!w || (Valid(w) && !S(w).floating))) {
        gPendingFocus = nullptr;
        gReassertOrder = true;
        gReassertTurns = 0;
    }
    for (WindowRef o : List())
        S(o).pendingPart = 0; // a real click ends any made-up one
}

// The cursor state of platform/icons, shown by the backend.
void ShowCursorState(const cursors::Shown& shown)
{
    backend::CursorSpec spec;
    // Both conditions are needed: a negative level means hidden, and an obscured cursor stays out
    // of sight even while its level is 0 or more.
    spec.visible = shown.level >= 0 && !shown.obscured;
    spec.themeName = shown.themeName;
    // Null stands for no image. Otherwise the pointer leads into the data held by shown, with no
    // copy made here.
    spec.argb = shown.image.pixels.argb.empty() ? nullptr : shown.image.pixels.argb.data();
    spec.width = shown.image.pixels.width;
    spec.height = shown.image.pixels.height;
    spec.hotSpot = shown.image.hotSpot;
    backend::Current().SetCursor(spec);
}

void OnMotion(const backend::InputEvent& in, void*)
{
    if (in.type == backend::InputEvent::Type::Motion)
        cursors::MouseMoved();
}

// Settles the two delayed decisions about focus, each on the second turn it counts. The counter
// for our order does not advance while a press is still queued; the one for a pending focus
// advances every turn, which leaves time for a late press to cancel it.
void ServiceIdle()
{
    // (Counted once the application has taken the click: a busy one leaves it queued for more
    // than a turn, and our order pushed before it selects the window would take the focus back.)
    if (gReassertOrder && !events::PressQueued() && ++gReassertTurns > 1) {
        gReassertOrder = false;
        PushOrder(true);
    }
    if (gPendingFocus && ++gPendingFocusTurns > 1) {
        // The request is cleared before SelectWindow runs, so it is carried out once. The window
        // may have been disposed of during the wait, hence the Valid test.
        WindowRef w = gPendingFocus;
        gPendingFocus = nullptr;
        if (Valid(w))
            SelectWindow(w);
    }
}

} // namespace

bool Valid(WindowRef w) { return w && gValid.count(w); }

void EnsureInit()
{
    if (!gInit)
        Init();
}

void ReadScreens()
{
    auto& b = backend::Current();
    std::vector<qd::ScreenDesc> screens;
    for (int i = 0; i < b.ScreenCount(); ++i)
        screens.push_back({ b.ScreenBounds(i), b.WorkArea(i) });
    // If the backend reports no screens, the drawing layer keeps the ones it had.
    if (!screens.empty())
        qd::SetScreens(screens, 0);
}

void Init()
{
    if (gInit)
        return;
    gInit = true;
    events::WindowServices s;
    s.findWindow = ServiceFindWindow;
    s.targetOf = ServiceTarget;
    s.nextWindowNeedingUpdate = ServiceNextUpdate;
    s.focusWindow = ServiceFocus;
    s.needsClickActivation = ServiceNeedsClickActivation;
    s.applicationActivated = ServiceAppActivated;
    s.windowInput = ServiceWindowInput;
    s.pressed = ServicePressed;
    s.idle = ServiceIdle;
    s.refocus = [] { PushOrder(true); };
    // The callbacks are in place before the event layer starts, so it never runs without them
    // here.
    events::SetWindowServices(s);
    events::Start();
    backend::AddInputSink(OnMotion, nullptr);
    cursors::SetListener(ShowCursorState);
    ReadScreens();
}

void SetDefaultStripHeight(short height) { gDefaultStrip = std::max<short>(0, height); }

short StripHeight(WindowRef w) { return Valid(w) ? S(w).strip : 0; }

// Changes the strip while the content keeps its size, so the client area grows or shrinks by the
// difference. An equal height returns early and spares the reallocation.
void SetStripHeight(WindowRef w, short height)
{
    if (!Valid(w) || height < 0 || height == S(w).strip)
        return;
    auto& s = S(w);
    Reallocate(w, s.content.right - s.content.left, s.content.bottom - s.content.top, height);
    UpdateRegions(w);
    auto& b = backend::Current();
    // Reallocate may have moved the pixels, so the backend must get the new address and size
    // before it is told the new client bounds.
    b.SetBuffer(s.native, backend::PixelBuffer { s.pixels.data(), s.bufWidth, s.bufHeight, s.bufWidth * 4 });
    b.SetClientBounds(s.native, ClientRect(w));
}

// The strip is the first rows of the shared buffer, so this is a view and not a copy. Fetch it
// again after a change of size or strip, which may move the pixels.
backend::PixelBuffer StripPixels(WindowRef w)
{
    if (!Valid(w) || S(w).strip <= 0)
        return {};
    auto& s = S(w);
    return backend::PixelBuffer { s.pixels.data(), s.bufWidth, s.strip, s.bufWidth * 4 };
}

// The rectangle already counts from the top of the buffer, so it is passed on without the shift
// OnPortDamage applies.
void StripDamaged(WindowRef w, const Rect& r)
{
    if (Valid(w))
        backend::Current().Damage(S(w).native, r);
}

void SetStripPainter(void (*painter)(WindowRef window)) { gStripPainter = painter; }

bool (*gMenuBarHit)(Point) = nullptr;
void SetMenuBarHitTest(bool (*hit)(Point global)) { gMenuBarHit = hit; }
bool InMenuCodeBar(Point p) { return gMenuBarHit && gMenuBarHit(p); }

void PaintStrip(WindowRef w)
{
    if (gStripPainter && Valid(w) && S(w).strip > 0)
        gStripPainter(w);
}

backend::NativeWindow* NativeWindowOf(WindowRef w) { return Valid(w) ? S(w).native : nullptr; }

// Returns a copy of the list, so a loop over it, as in PaintBehind, survives windows being added,
// removed or reordered meanwhile.
std::vector<WindowRef> AllWindows()
{
    EnsureInit();
    return List();
}

} // namespace qb::windows

using namespace qb::windows;

WindowPtr NewCWindow(void* storage, const Rect* bounds, ConstStr255Param title, Boolean visible, short procID,
    WindowPtr behind, Boolean goAway, long refCon)
{
    return MakeFromProc(storage, bounds, title, visible, procID, behind, goAway, refCon);
}

WindowPtr NewWindow(void* storage, const Rect* bounds, ConstStr255Param title, Boolean visible, short procID,
    WindowPtr behind, Boolean goAway, long refCon)
{
    return MakeFromProc(storage, bounds, title, visible, procID, behind, goAway, refCon);
}

WindowPtr GetNewCWindow(short id, void* storage, WindowPtr behind)
{
    return FromResource(id, storage, behind);
}
WindowPtr GetNewWindow(short id, void* storage, WindowPtr behind)
{
    return FromResource(id, storage, behind);
}

// Parameters are checked before anything is made. The new window is hidden until the caller shows
// it.
OSStatus CreateNewWindow(WindowClass cls, WindowAttributes attrs, const Rect* bounds, WindowRef* outWindow)
{
    if (!bounds || !outWindow)
        return paramErr;
    static const Str255 empty = { 0 };
    *outWindow = Make(nullptr, *bounds, empty, ProcForKind(cls, attrs), cls, attrs, kFirstWindowOfClass, 0);
    return *outWindow ? noErr : memFullErr;
}

// Takes a window apart while it is still valid for the event layer and the backend, then frees
// what it owns. A repeated call finds the window no longer valid and returns.
static void Dispose(WindowPtr w, bool freeStorage)
{
    if (!Valid(w))
        return;
    auto* s = w->qbState;
    // A sheet still shown on this window is hidden first, while its parent is intact.
    if (s->shownSheet && Valid(s->shownSheet))
        HideWindow(s->shownSheet);
    // Must come before PushOrder below, so that the order sent to the backend no longer names this
    // window.
    RemoveFromList(w);
    qb::events::ForgetWindow(w);
    qb::events::DisposeEventTarget(s->target);
    qb::backend::Current().DestroyWindow(s->native);
    PushOrder(true); // the backend forgets what it had
    // From here the other calls refuse the window, before its regions and state are freed.
    gValid.erase(w);
    DisposeRgn(w->strucRgn);
    DisposeRgn(w->contRgn);
    DisposeRgn(w->updateRgn);
    // Still set when a window goes away between BeginUpdate and EndUpdate.
    if (s->savedVisRgn)
        DisposeRgn(s->savedVisRgn);
    w->strucRgn = w->contRgn = w->updateRgn = nullptr;
    CloseCPort(w);
    w->qbState = nullptr;
    // Read before the state that holds it is deleted.
    bool owned = s->ownsStorage;
    delete s;
    if (owned && freeStorage)
        delete w;
}

void DisposeWindow(WindowPtr w) { Dispose(w, true); }
void CloseWindow(WindowPtr w) { Dispose(w, true); }
Boolean IsValidWindowPtr(WindowPtr w) { return Valid(w); }

short GetWindowKind(WindowRef w) { return Valid(w) ? w->windowKind : 0; }
void SetWindowKind(WindowRef w, short kind)
{
    if (Valid(w))
        w->windowKind = kind;
}
void SetWRefCon(WindowRef w, uintptr_t data)
{
    if (Valid(w))
        w->refCon = data;
}
uintptr_t GetWRefCon(WindowRef w) { return Valid(w) ? w->refCon : 0; }

void SetWTitle(WindowRef w, ConstStr255Param title)
{
    if (!Valid(w))
        return;
    std::memset(w->titleText, 0, sizeof w->titleText);
    if (title)
        std::memcpy(w->titleText, title, size_t(title[0]) + 1);
    qb::backend::Current().SetTitle(S(w).native, qb::text::PStrToUTF8(w->titleText));
}

void GetWTitle(WindowRef w, Str255 title)
{
    if (!title)
        return;
    // An invalid window gives an empty title. The caller's buffer needs room for the length byte
    // and the text, up to 256 bytes.
    title[0] = 0;
    if (Valid(w))
        std::memcpy(title, w->titleText, size_t(w->titleText[0]) + 1);
}

CGrafPtr GetWindowPort(WindowRef w) { return Valid(w) ? w : nullptr; }

WindowRef GetWindowFromPort(CGrafPtr port)
{
    auto w = port ? reinterpret_cast<WindowRef>(port->backendRefCon) : nullptr;
    // Ports that are not windows may hold something else in backendRefCon, so the value is looked
    // up before use. The comparison then makes sure the window found is this very port.
    return Valid(w) && static_cast<CGrafPtr>(w) == port ? w : nullptr;
}

void SetPortWindowPort(WindowRef w)
{
    if (Valid(w))
        SetPort(w);
}

// Returns the caller's pointer, null included, so the call can be used inside an expression. An
// invalid window gives a zero rectangle.
Rect* GetWindowPortBounds(WindowRef w, Rect* bounds)
{
    if (bounds)
        *bounds = Valid(w) ? w->portRect : Rect {};
    return bounds;
}

EventTargetRef GetWindowEventTarget(WindowRef w) { return Valid(w) ? S(w).target : nullptr; }

OSStatus GetWindowClass(WindowRef w, WindowClass* out)
{
    if (!Valid(w) || !out)
        return errInvalidWindowRef;
    *out = w->windowClass;
    return noErr;
}

OSStatus HIWindowChangeClass(WindowRef w, WindowClass cls)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    bool wasFloating = S(w).floating;
    w->windowClass = cls;
    S(w).floating = IsFloatingClass(cls);
    // Floaters are kept ahead of the other windows, so a change of group needs a new place in the
    // list. The old entry is removed first, or the window would be listed twice.
    if (wasFloating != S(w).floating) {
        auto& list = List();
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        InsertNew(w, kFirstWindowOfClass);
    }
    OrderChanged();
    return noErr;
}

OSStatus GetWindowAttributes(WindowRef w, WindowAttributes* out)
{
    if (!Valid(w) || !out)
        return errInvalidWindowRef;
    *out = w->attributes;
    return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef w, WindowAttributes setThese, WindowAttributes clearThese)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    // Clearing comes after setting, so a bit named in both ends up off. The two flags below are
    // derived again because other code reads them instead of the attributes, as the close request
    // does.
    w->attributes = (w->attributes | setThese) & ~clearThese;
    w->goAwayFlag = (w->attributes & kWindowCloseBoxAttribute) != 0;
    w->spareFlag = (w->attributes & kWindowFullZoomAttribute) != 0;
    return noErr;
}

OSStatus SetWindowContentColor(WindowRef w, const RGBColor* color)
{
    if (!Valid(w) || !color)
        return errInvalidWindowRef;
    // Stored without repainting; PaintOne uses it the next time it erases part of the window.
    S(w).contentColor = *color;
    return noErr;
}

OSStatus GetWindowContentColor(WindowRef w, RGBColor* color)
{
    if (!Valid(w) || !color)
        return errInvalidWindowRef;
    *color = S(w).contentColor;
    return noErr;
}
