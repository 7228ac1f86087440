// Window geometry: frames and parts, the back buffer, moving, sizing, zooming, the user's
// drags and FindWindow.
#include "platform/base/intlimits.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/windows/window_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qb::windows {
namespace {

// Keeps one content rectangle per window in global coordinates and derives the other rectangles
// from it: the strip lies above the content, the frame lies around both, and the title bar and its
// boxes are cut from the result. Moves, resizes and zooms made here end in ApplyContentBounds,
// which replaces the pixel buffer if the size changed, shifts the regions, tells the backend and
// sends the bounds-changed event. With a window manager, user drags are handed to the backend
// instead of being tracked here. FindWindow turns a point into a window and part from the same
// rectangles, and the Track functions then decide whether a click on a box counts.
constexpr short kTitleBar = 22; // title bar of document and movable dialog windows
constexpr short kUtilityTitleBar = 16;
constexpr short kBoxSize = 12; // close and zoom boxes in the title bar
constexpr short kGrowBox = 15;

// The frame we assume where the window manager tells nothing (always, headless).
backend::FrameExtents DefaultFrame(WindowRef w)
{
    // The frames without a title bar have a top of at most 2, and TitleBarRect relies on that to
    // tell them from frames that have one.
    switch (w->windowClass) {
    case kSheetWindowClass:
    case kSheetAlertWindowClass:
        return { 0, 0, 0, 0 };
    case kFloatingWindowClass:
    case kUtilityWindowClass:
    case kToolbarWindowClass:
        return { 1, kUtilityTitleBar, 1, 1 };
    case kModalWindowClass:
    case kAlertWindowClass:
        return { 2, 2, 2, 2 };
    case kPlainWindowClass:
    case kSimpleWindowClass:
    case kHelpWindowClass:
    case kOverlayWindowClass:
        return { 1, 1, 1, 1 };
    case kAltPlainWindowClass:
        return { 1, 1, 3, 3 };
    default:
        return { 1, kTitleBar, 1, 1 };
    }
}

// The pixel value that fresh buffer areas are filled with in Reallocate.
uint32_t ContentPixel(WindowRef w) { return qd::RGBToARGB(S(w).contentColor); }

bool SameSize(const Rect& a, const Rect& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

void SendBoundsChanged(WindowRef w, const Rect& previous, const Rect& current, UInt32 attributes)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowBoundsChanged, 0, 0, &e);
    WindowRef ref = w;
    // The same rectangle goes out as both original and previous bounds, because a change is
    // reported as one step and not as part of a longer drag.
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof ref, &ref);
    SetEventParameter(e, kEventParamAttributes, typeUInt32, sizeof attributes, &attributes);
    SetEventParameter(e, kEventParamOriginalBounds, typeQDRectangle, sizeof previous, &previous);
    SetEventParameter(e, kEventParamPreviousBounds, typeQDRectangle, sizeof previous, &previous);
    SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof current, &current);
    SendEventToEventTarget(e, S(w).target);
    ReleaseEvent(e);
}

// Follows the mouse until the button comes up; returns where it came up.
Point TrackToRelease()
{
    while (WaitMouseUp()) { }
    Point p;
    GetGlobalMouse(&p);
    return p;
}

// Right and bottom are exclusive, so limits of 0 to 100 pin 250 to 99. A null or empty rectangle
// leaves the point alone; std::clamp must not be called with a lower bound above the upper one.
Point Pin(Point p, const Rect* r)
{
    if (r && r->right > r->left && r->bottom > r->top) {
        p.h = std::clamp<short>(p.h, r->left, short(r->right - 1));
        p.v = std::clamp<short>(p.v, r->top, short(r->bottom - 1));
    }
    return p;
}

// The screen area a window zooms into: the work area of the device holding most of it, less
// the frame and strip, so the structure fits.
Rect ZoomArea(WindowRef w)
{
    Rect content = S(w).content;
    GDHandle device = GetMaxDevice(&content);
    if (!device)
        device = GetMainDevice();
    // Used only if the call below fails and leaves it untouched. The fields run top, left, bottom,
    // right, so this is 1280 wide and 1024 high.
    Rect area { 0, 0, 1024, 1280 };
    GetAvailableWindowPositioningBounds(device, &area);
    backend::FrameExtents f = FrameOf(w);
    area.left = short(area.left + f.left);
    area.right = short(area.right - f.right);
    // The strip sits between frame and content, so it comes off the top too; what remains is room
    // for content alone.
    area.top = short(area.top + f.top + S(w).strip);
    area.bottom = short(area.bottom - f.bottom);
    return area;
}

// Fits the ideal size into the zoom area and moves the window no further than needed. With an area
// from 1 to 1279 and an ideal width of 500, left may be 1 to 779, so a window at 900 comes to 779
// and one at 300 stays. An ideal of zero or less means as large as fits.
Rect StandardState(WindowRef w, Point ideal)
{
    Rect area = ZoomArea(w);
    const Rect& c = S(w).content;
    short width = short(std::min<int>(ideal.h > 0 ? ideal.h : kMaxSInt16, area.right - area.left));
    short height = short(std::min<int>(ideal.v > 0 ? ideal.v : kMaxSInt16, area.bottom - area.top));
    short left = std::clamp<short>(c.left, area.left, short(area.right - width));
    short top = std::clamp<short>(c.top, area.top, short(area.bottom - height));
    return Rect { top, left, short(top + height), short(left + width) };
}

} // namespace

backend::FrameExtents FrameOf(WindowRef w)
{
    auto& b = backend::Current();
    // The backend is asked only about visible windows. An answer of all zeros counts as not known
    // yet and falls through to the assumed frame.
    if (b.HasWindowManager() && w->visible) {
        backend::FrameExtents f = b.Frame(S(w).native);
        if (f.left || f.top || f.right || f.bottom)
            return f;
    }
    return DefaultFrame(w);
}

// Strip plus content, which is the area the native window covers; ApplyContentBounds passes this
// to the backend, not the content rectangle.
Rect ClientRect(WindowRef w)
{
    Rect r = S(w).content;
    r.top = short(r.top - S(w).strip);
    return r;
}

Rect StructureRect(WindowRef w)
{
    Rect r = ClientRect(w);
    backend::FrameExtents f = FrameOf(w);
    return Rect { short(r.top - f.top), short(r.left - f.left), short(r.bottom + f.bottom),
        short(r.right + f.right) };
}

// Empty when the window has no strip, since top and bottom are then both the content's top.
Rect StripRect(WindowRef w)
{
    const Rect& c = S(w).content;
    return Rect { short(c.top - S(w).strip), c.left, c.top, c.right };
}

Rect TitleBarRect(WindowRef w)
{
    Rect s = StructureRect(w);
    // A top extent of 2 or less is a plain border, so there is no title bar, and the close and
    // zoom boxes come out empty as well.
    backend::FrameExtents f = FrameOf(w);
    if (f.top <= 2)
        return Rect {};
    return Rect { s.top, s.left, short(s.top + f.top), s.right };
}

Rect CloseBoxRect(WindowRef w)
{
    Rect t = TitleBarRect(w);
    if (t.bottom <= t.top || !w->goAwayFlag)
        return Rect {};
    // Centres the box vertically: in a 22 pixel title bar it starts (22 - 12) / 2 = 5 below the
    // top, in a 16 pixel one 2 below.
    short top = short(t.top + (t.bottom - t.top - kBoxSize) / 2);
    return Rect { top, short(t.left + 8), short(top + kBoxSize), short(t.left + 8 + kBoxSize) };
}

bool HasZoomBox(WindowRef w) { return (w->attributes & kWindowFullZoomAttribute) != 0; }
bool HasGrowBox(WindowRef w) { return (w->attributes & kWindowResizableAttribute) != 0; }

Rect ZoomBoxRect(WindowRef w)
{
    Rect t = TitleBarRect(w);
    if (t.bottom <= t.top || !HasZoomBox(w))
        return Rect {};
    // Mirrors the close box: same height and centring, 8 pixels in from the right edge.
    short top = short(t.top + (t.bottom - t.top - kBoxSize) / 2);
    return Rect { top, short(t.right - 8 - kBoxSize), short(top + kBoxSize), short(t.right - 8) };
}

Rect GrowBoxRect(WindowRef w)
{
    // The grow box lies inside the content, not in the frame, so hit testing has to look at it
    // before the content.
    const Rect& c = S(w).content;
    if (!HasGrowBox(w))
        return Rect {};
    return Rect { short(c.bottom - kGrowBox), short(c.right - kGrowBox), c.bottom, c.right };
}

// The structure and content regions are cached copies of the rectangles. They go stale when the
// content, strip or frame changes, until this runs again.
void UpdateRegions(WindowRef w)
{
    Rect s = StructureRect(w);
    RectRgn(w->strucRgn, &s);
    RectRgn(w->contRgn, &S(w).content);
}

// What to add to a local coordinate to get a global one. If the port's top row is at global 100
// and its bounds start at 30, the result is 70, and local 30 maps back to 100.
Point LocalOriginGlobal(WindowRef w)
{
    Rect b = (w->portPixMap && *w->portPixMap) ? (*w->portPixMap)->bounds : Rect {};
    return Point { short(w->globalOffset.v - b.top), short(w->globalOffset.h - b.left) };
}

// Replaces the window's buffer, which holds the strip rows first and the content rows after them.
// With a width of 300 and a strip of 20, the content starts at pixel 20 * 300 = 6000. The old
// pixels are freed on return, so the caller must then give the backend the new pointer, as
// ApplyContentBounds does with SetBuffer.
void Reallocate(WindowRef w, int width, int contentHeight, short strip)
{
    auto& s = S(w);
    // At least one pixel each way, so the buffer is never empty and an empty s.pixels can mean
    // that no port is open yet.
    width = std::max(width, 1);
    contentHeight = std::max(contentHeight, 1);
    int height = contentHeight + strip;
    std::vector<uint32_t> fresh(size_t(width) * size_t(height), ContentPixel(w));
    // Keep what fits: the strip rows over the strip rows, the content over the content.
    if (!s.pixels.empty()) {
        int cols = std::min(width, s.bufWidth);
        int stripRows = std::min<int>(strip, s.strip);
        for (int y = 0; y < stripRows; ++y)
            std::memcpy(&fresh[size_t(y) * width], &s.pixels[size_t(y) * s.bufWidth], size_t(cols) * 4);
        // Source and target rows are offset by the old and the new strip height, so the content
        // stays in place relative to itself when the strip grows or shrinks.
        int contentRows = std::min(contentHeight, s.bufHeight - s.strip);
        for (int y = 0; y < contentRows; ++y)
            std::memcpy(&fresh[size_t(strip + y) * width], &s.pixels[size_t(s.strip + y) * s.bufWidth],
                size_t(cols) * 4);
    }
    // Must be read before the swap, after which s.pixels is no longer empty.
    bool first = s.pixels.empty();
    s.pixels.swap(fresh);
    s.bufWidth = width;
    s.bufHeight = height;
    s.strip = strip;
    // The port covers the content rows only, so drawing at the port's top row lands below the
    // strip.
    uint32_t* contentPixels = s.pixels.data() + size_t(strip) * size_t(width);
    if (first)
        qd::OpenPortOverBuffer(w, contentPixels, width * 4, short(width), short(contentHeight));
    else
        qd::SetPortBuffer(w, contentPixels, width * 4, short(width), short(contentHeight));
    qd::SetPortGlobalOffset(w, Point { s.content.top, s.content.left });
    PaintStrip(w);
}

// The common path for changing a window's content rectangle. The regions, port and backend are
// brought up to date before the event goes out, so handlers see the finished state. Unchanged
// bounds return early and send no event.
void ApplyContentBounds(
    WindowRef w, const Rect& content, UInt32 attributes, bool toNative, bool invalidateNewArea)
{
    auto& s = S(w);
    // A copy, because s.content is overwritten below while the old position is still needed for
    // offsets and for the event.
    Rect old = s.content;
    bool moved = content.top != old.top || content.left != old.left;
    bool resized = !SameSize(content, old);
    if (!moved && !resized)
        return;
    s.content = content;
    if (resized)
        Reallocate(w, content.right - content.left, content.bottom - content.top, s.strip);
    // Reallocate sets this too, but it does not run for a plain move.
    qd::SetPortGlobalOffset(w, Point { content.top, content.left });
    // The update region is in global coordinates, so it has to travel with the window. It is
    // clipped to the new content further down, which drops pending updates in parts cut off by
    // shrinking.
    OffsetRgn(w->updateRgn, short(content.left - old.left), short(content.top - old.top));
    UpdateRegions(w);
    SectRgn(w->updateRgn, w->contRgn, w->updateRgn);
    if (resized && invalidateNewArea) {
        RgnHandle added = NewRgn();
        // The old area is moved to the new origin first, so only real growth counts as added:
        // going from 100 to 120 wide adds a column of 20, wherever the window moved. Shrinking
        // adds nothing.
        Rect kept = old;
        OffsetRect(&kept, short(content.left - old.left), short(content.top - old.top));
        RgnHandle keptRgn = NewRgn();
        RectRgn(keptRgn, &kept);
        DiffRgn(w->contRgn, keptRgn, added);
        UnionRgn(w->updateRgn, added, w->updateRgn);
        DisposeRgn(keptRgn);
        DisposeRgn(added);
    }
    auto& b = backend::Current();
    // The old pixels are already gone, so the backend gets the new buffer before anything else is
    // asked of it.
    if (resized)
        b.SetBuffer(
            s.native, backend::PixelBuffer { s.pixels.data(), s.bufWidth, s.bufHeight, s.bufWidth * 4 });
    if (toNative)
        b.SetClientBounds(s.native, ClientRect(w));
    if (moved)
        attributes |= kWindowBoundsChangeOriginChanged;
    if (resized)
        attributes |= kWindowBoundsChangeSizeChanged;
    SendBoundsChanged(w, old, content, attributes);
}

} // namespace qb::windows

using namespace qb::windows;

// h and v place the top left corner of the content, not of the frame. With the content's left at
// 50 and h at 80, the window moves by 30.
void MoveWindow(WindowPtr w, short h, short v, Boolean front)
{
    if (!Valid(w))
        return;
    Rect c = S(w).content;
    OffsetRect(&c, short(h - c.left), short(v - c.top));
    ApplyContentBounds(w, c, 0, true, false);
    if (front)
        SelectWindow(w);
}

// The size is that of the content, and its top left corner stays put. fUpdate decides whether the
// area gained joins the update region.
void SizeWindow(WindowPtr w, short width, short height, Boolean fUpdate)
{
    if (!Valid(w) || width <= 0 || height <= 0)
        return;
    Rect c = S(w).content;
    c.right = short(c.left + width);
    c.bottom = short(c.top + height);
    ApplyContentBounds(w, c, 0, true, fUpdate);
}

OSStatus GetWindowBounds(WindowRef w, WindowRegionCode code, Rect* out)
{
    if (!Valid(w) || !out)
        return errInvalidWindowRef;
    // Goes through a temporary region so that the region codes are handled in one place. On an
    // error `out` is left as it was.
    RgnHandle r = NewRgn();
    OSStatus status = GetWindowRegion(w, code, r);
    if (status == noErr)
        GetRegionBounds(r, out);
    DisposeRgn(r);
    return status;
}

OSStatus SetWindowBounds(WindowRef w, WindowRegionCode code, const Rect* bounds)
{
    if (!Valid(w) || !bounds)
        return errInvalidWindowRef;
    Rect c = *bounds;
    if (code == kWindowStructureRgn) {
        // The reverse of StructureRect. With a frame of 1, 22, 1, 1 and no strip, a structure top
        // of 100 gives a content top of 122, and a bottom of 400 gives 399.
        qb::backend::FrameExtents f = FrameOf(w);
        c = Rect { short(c.top + f.top + S(w).strip), short(c.left + f.left), short(c.bottom - f.bottom),
            short(c.right - f.right) };
    } else if (code != kWindowContentRgn) {
        return errWindowRegionCodeInvalid;
    }
    // Checked after the conversion, so a structure too small to leave room for content is refused
    // as well.
    if (c.right <= c.left || c.bottom <= c.top)
        return paramErr;
    ApplyContentBounds(w, c, 0, true, false);
    return noErr;
}

OSStatus GetWindowRegion(WindowRef w, WindowRegionCode code, RgnHandle rgn)
{
    if (!Valid(w) || !rgn)
        return errInvalidWindowRef;
    Rect r {};
    switch (code) {
    case kWindowStructureRgn:
    case kWindowOpaqueRgn:
        CopyRgn(w->strucRgn, rgn);
        return noErr;
    case kWindowContentRgn:
        CopyRgn(w->contRgn, rgn);
        return noErr;
    case kWindowUpdateRgn:
        CopyRgn(w->updateRgn, rgn);
        return noErr;
    case kWindowGlobalPortRgn:
        // portRect is in local coordinates while the other regions here are global, so it has to
        // be shifted.
        r = w->portRect;
        OffsetRect(&r, LocalOriginGlobal(w).h, LocalOriginGlobal(w).v);
        break;
    case kWindowTitleBarRgn:
    case kWindowDragRgn:
        r = TitleBarRect(w);
        break;
    case kWindowTitleTextRgn:
        r = TitleBarRect(w);
        // Leaves room for the boxes at both ends. For an empty or narrow title bar this turns the
        // rectangle inside out, and the test after the switch makes that an empty region.
        InsetRect(&r, 30, 2);
        break;
    case kWindowCloseBoxRgn:
        r = CloseBoxRect(w);
        break;
    case kWindowZoomBoxRgn:
        r = ZoomBoxRect(w);
        break;
    case kWindowGrowRgn:
        r = GrowBoxRect(w);
        break;
    // There is no collapse box: the answer is an empty region and noErr, not an error.
    case kWindowCollapseBoxRgn:
        break;
    default:
        return errWindowRegionCodeInvalid;
    }
    if (r.right > r.left && r.bottom > r.top)
        RectRgn(rgn, &r);
    else
        SetEmptyRgn(rgn);
    return noErr;
}

OSStatus TransitionWindow(
    WindowRef w, WindowTransitionEffect, WindowTransitionAction action, const Rect* bounds)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    // The effect is ignored and the end state is applied at once. For moving and resizing,
    // `bounds` describes the structure, frame included.
    switch (action) {
    case kWindowShowTransitionAction:
        ShowWindow(w);
        return noErr;
    case kWindowHideTransitionAction:
        HideWindow(w);
        return noErr;
    case kWindowMoveTransitionAction:
    case kWindowResizeTransitionAction:
        return bounds ? SetWindowBounds(w, kWindowStructureRgn, bounds) : paramErr;
    default:
        return paramErr;
    }
}

OSStatus GetAvailableWindowPositioningBounds(GDHandle device, Rect* out)
{
    if (!out)
        return paramErr;
    if (!device)
        device = GetMainDevice();
    if (!device || !*device)
        return paramErr;
    // The work area is used if it has a width; otherwise the whole device rectangle stands in for
    // it.
    const GDevice& d = **device;
    *out = (d.qbWorkArea.right > d.qbWorkArea.left) ? d.qbWorkArea : d.gdRect;
    return noErr;
}

void DragWindow(WindowPtr w, Point start, const Rect* limits)
{
    if (!Valid(w))
        return;
    // Read before tracking, so the key counts as it was when the drag began. With command held,
    // the window moves without coming to the front.
    bool command = GetCurrentKeyModifiers() & cmdKey;
    auto& b = qb::backend::Current();
    if (b.HasWindowManager()) {
        // The window manager moves it; the result arrives as a bounds change.
        if (!command)
            SelectWindow(w);
        b.BeginMoveDrag(S(w).native, start, TickCount());
        return;
    }
    // The limits hold the mouse point, not the window. From a start of 100, a release at 900 with
    // a right limit of 640 is pinned to 639 and moves the window by 539.
    Point end = Pin(TrackToRelease(), limits);
    Rect c = S(w).content;
    OffsetRect(&c, short(end.h - start.h), short(end.v - start.v));
    ApplyContentBounds(w, c, kWindowBoundsChangeUserDrag, true, false);
    if (!command)
        SelectWindow(w);
}

// Tracks a resize from the size box; returns the new content size (width, height).
static bool TrackResize(
    WindowRef w, Point start, int minW, int minH, int maxW, int maxH, int* width, int* height)
{
    // Adds the mouse travel to the current size and clamps it: 300 wide and dragged 50 to the
    // right gives 350, or 320 if that is the maximum. A maximum below the minimum is raised to it,
    // as std::clamp requires. The result can be true without mouse travel if the current size is
    // outside the limits.
    const Rect& c = S(w).content;
    Point end = TrackToRelease();
    *width = std::clamp(c.right - c.left + (end.h - start.h), minW, std::max(minW, maxW));
    *height = std::clamp(c.bottom - c.top + (end.v - start.v), minH, std::max(minH, maxH));
    return *width != c.right - c.left || *height != c.bottom - c.top;
}

// Only reports the new size; without a window manager the caller has to apply it with SizeWindow.
// Zero means there is nothing to apply, which includes the case where the window manager has taken
// over the drag.
long GrowWindow(WindowPtr w, Point start, const Rect* sizeRect)
{
    if (!Valid(w))
        return 0;
    auto& b = qb::backend::Current();
    if (b.HasWindowManager()) {
        b.BeginResizeDrag(S(w).native, start, TickCount());
        return 0;
    }
    // sizeRect holds sizes, not a place: left and top are the smallest width and height, right and
    // bottom the largest.
    int minW = sizeRect ? sizeRect->left : 1, minH = sizeRect ? sizeRect->top : 1;
    int maxW = sizeRect ? sizeRect->right : kMaxSInt16, maxH = sizeRect ? sizeRect->bottom : kMaxSInt16;
    int width = 0, height = 0;
    if (!TrackResize(w, start, minW, minH, maxW, maxH, &width, &height))
        return 0;
    // Height goes in the high 16 bits and width in the low: 300 wide by 200 high gives 200 * 65536
    // + 300 = 13107500.
    return long((uint32_t(height) << 16) | uint32_t(width));
}

// Unlike GrowWindow, this applies the new size itself. When the window manager takes the drag, the
// result is false and newContent gets the content as it stands on return.
Boolean ResizeWindow(WindowRef w, Point start, const Rect* limits, Rect* newContent)
{
    if (!Valid(w))
        return false;
    auto& s = S(w);
    auto& b = qb::backend::Current();
    bool changed = false;
    if (b.HasWindowManager()) {
        b.BeginResizeDrag(s.native, start, TickCount());
    } else {
        // Without limits, the window's own from SetWindowResizeLimits apply.
        int minW = limits ? limits->left : int(s.minSize.width),
            minH = limits ? limits->top : int(s.minSize.height);
        int maxW = limits ? limits->right : int(s.maxSize.width),
            maxH = limits ? limits->bottom : int(s.maxSize.height);
        int width = 0, height = 0;
        changed = TrackResize(w, start, minW, minH, maxW, maxH, &width, &height);
        if (changed) {
            Rect c = s.content;
            c.right = short(c.left + width);
            c.bottom = short(c.top + height);
            ApplyContentBounds(w, c, kWindowBoundsChangeUserResize, true, true);
        }
    }
    if (newContent)
        *newContent = s.content;
    return changed;
}

OSStatus SetWindowResizeLimits(WindowRef w, const HISize* minLimits, const HISize* maxLimits)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    auto& s = S(w);
    // A null pointer keeps that limit as it is. The window's current size is not adjusted to the
    // new limits.
    if (minLimits)
        s.minSize = *minLimits;
    if (maxLimits)
        s.maxSize = *maxLimits;
    // The native window includes the strip, so its height is added: a minimum of 100 with a strip
    // of 20 goes out as 120. The strip's height is taken as it is now. The cap keeps the largest
    // height within a short.
    qb::backend::Current().SetSizeLimits(s.native, int(s.minSize.width), int(s.minSize.height) + s.strip,
        int(s.maxSize.width), int(std::min(float(kMaxSInt16), s.maxSize.height + s.strip)));
    return noErr;
}

OSStatus GetWindowResizeLimits(WindowRef w, HISize* minLimits, HISize* maxLimits)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    if (minLimits)
        *minLimits = S(w).minSize;
    if (maxLimits)
        *maxLimits = S(w).maxSize;
    return noErr;
}

OSStatus ZoomWindowIdeal(WindowRef w, WindowPartCode part, Point* ideal)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    auto& s = S(w);
    if (part == inZoomOut) {
        Point size = ideal ? *ideal : Point { kMaxSInt16, kMaxSInt16 };
        // The user state is saved only if the window is not already zoomed; a second zoom out
        // would otherwise overwrite it with the zoomed bounds.
        if (!IsWindowInStandardState(w, &size, nullptr)) {
            s.userState = s.content;
            s.hasUserState = true;
        }
        ApplyContentBounds(w, StandardState(w, size), kWindowBoundsChangeZoom, true, true);
    } else if (part == inZoomIn) {
        // Without a saved user state, zooming in does nothing and still returns noErr.
        if (s.hasUserState)
            ApplyContentBounds(w, s.userState, kWindowBoundsChangeZoom, true, true);
    } else {
        return paramErr;
    }
    return noErr;
}

void ZoomWindow(WindowPtr w, WindowPartCode part, Boolean front)
{
    // Larger than any zoom area, so StandardState cuts it down to all the room there is.
    Point huge { kMaxSInt16, kMaxSInt16 };
    ZoomWindowIdeal(w, part, &huge);
    if (front)
        SelectWindow(w);
}

Boolean IsWindowInStandardState(WindowRef w, Point* ideal, Rect* outStandard)
{
    if (!Valid(w))
        return false;
    // StandardState starts from the current position, so a window of the ideal size lying anywhere
    // inside the zoom area counts as standard. The comparison is exact: one pixel of difference in
    // size makes it false.
    Point size = ideal ? *ideal : Point { kMaxSInt16, kMaxSInt16 };
    Rect standard = StandardState(w, size);
    if (outStandard)
        *outStandard = standard;
    return EqualRect(&standard, &S(w).content);
}

OSStatus GetWindowIdealUserState(WindowRef w, Rect* out)
{
    // Before any zoom or explicit setting, the current content serves as the user state.
    if (!Valid(w) || !out)
        return errInvalidWindowRef;
    *out = S(w).hasUserState ? S(w).userState : S(w).content;
    return noErr;
}

OSStatus SetWindowIdealUserState(WindowRef w, const Rect* state)
{
    if (!Valid(w) || !state)
        return errInvalidWindowRef;
    // Stored without moving the window; the next zoom in applies it.
    S(w).userState = *state;
    S(w).hasUserState = true;
    return noErr;
}

WindowPartCode FindWindow(Point p, WindowPtr* outWindow)
{
    EnsureInit();
    WindowPtr scratch;
    if (!outWindow)
        outWindow = &scratch;
    *outWindow = nullptr;
    if (InMenuCodeBar(p))
        return inMenuBar;
    // The list runs front to back, so the first window whose structure holds the point wins.
    for (WindowRef w : List()) {
        if (!ShownOnScreen(w))
            continue;
        auto& s = S(w);
        // A made-up click carries its own part and point. It is checked before the structure
        // because that point need not lie inside the window's rectangles. The part stays pending
        // until TrackPart takes it.
        if (s.pendingPart && p.h == s.pendingPoint.h && p.v == s.pendingPoint.v) {
            *outWindow = w;
            return s.pendingPart;
        }
        Rect structure = StructureRect(w);
        if (!PtInRect(p, &structure))
            continue;
        *outWindow = w;
        // Before the content, which contains the grow box and would otherwise claim the click.
        Rect r = GrowBoxRect(w);
        if (PtInRect(p, &r))
            return inGrow;
        if (PtInRect(p, &s.content))
            return inContent;
        // The strip answers as menu bar, but with outWindow set, which tells it from the screen's
        // menu bar, where outWindow is null.
        r = StripRect(w);
        if (PtInRect(p, &r))
            return inMenuBar;
        r = CloseBoxRect(w);
        if (PtInRect(p, &r))
            return inGoAway;
        r = ZoomBoxRect(w);
        if (PtInRect(p, &r))
            return IsWindowInStandardState(w, nullptr, nullptr) ? inZoomIn : inZoomOut;
        // What is left of the structure is the title bar outside its boxes and the borders.
        return inDrag;
    }
    return inDesk;
}

// A click made up for a window-manager button answers at once; a real one tracks to the release.
static Boolean TrackPart(WindowPtr w, WindowPartCode part, Rect box)
{
    if (!Valid(w))
        return false;
    auto& s = S(w);
    if (s.pendingPart) {
        // Zoom in and zoom out share one box, so either matches the other.
        bool mine = s.pendingPart == part
            || ((part == inZoomIn || part == inZoomOut)
                && (s.pendingPart == inZoomIn || s.pendingPart == inZoomOut));
        // Cleared even when the part is another one, so that a made-up click is used at most once
        // and cannot answer a later real one.
        s.pendingPart = 0;
        if (mine)
            return true;
    }
    // Only the release point counts, so the user can cancel by letting go outside the box.
    Point end = TrackToRelease();
    return PtInRect(end, &box);
}

// Valid comes first because CloseBoxRect reads the window's state before TrackPart gets to its own
// check.
Boolean TrackGoAway(WindowPtr w, Point) { return Valid(w) && TrackPart(w, inGoAway, CloseBoxRect(w)); }
Boolean TrackBox(WindowPtr w, Point, WindowPartCode part)
{
    return Valid(w) && TrackPart(w, part, ZoomBoxRect(w));
}

void DrawGrowIcon(WindowPtr w)
{
    if (!Valid(w) || !HasGrowBox(w))
        return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(w);
    PenState pen;
    GetPenState(&pen);
    RGBColor fore;
    GetForeColor(&fore);
    PenNormal();
    ForeColor(blackColor);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    // Opens the clip to the whole port so that a narrower clip left by the caller cannot cut the
    // icon.
    ClipRect(&w->portRect);
    const Rect& pr = w->portRect;
    // Reaches one pixel past the port: with a right edge of 300 the box runs from 284 to 301, so
    // its right and bottom lines are clipped and only the top and left ones show.
    Rect box { short(pr.bottom - 16), short(pr.right - 16), short(pr.bottom + 1), short(pr.right + 1) };
    EraseRect(&box);
    FrameRect(&box);
    // Inactive windows get the empty box only.
    if (w->hilited) {
        Rect small { short(box.top + 7), short(box.left + 4), short(box.top + 13), short(box.left + 10) };
        Rect large { short(box.top + 3), short(box.left + 6), short(box.top + 10), short(box.left + 13) };
        FrameRect(&small);
        FrameRect(&large);
    }
    // Clip, colour and pen belong to this window's port, so they must go back before the caller's
    // port is made current again.
    SetClip(clip);
    DisposeRgn(clip);
    RGBForeColor(&fore);
    SetPenState(&pen);
    SetPort(saved);
}
