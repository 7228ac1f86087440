// Panoramas: bounds, position and scales; scrolling by units; keys, the wheel and auto-scroll;
// growth of the bounds; printing page by page.
#include "views/Panorama.h"

#include "framework/Exceptions.h"
#include "platform/controls/controls.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum : uint8_t { kHomeKey = 115, kEndKey = 119, kPageUpKey = 116, kPageDownKey = 121 };

// Keeps the control drawing hold raised for its lifetime.
struct ControlDrawHold {
    // A count, unlike a flag, lets holds nest, and the destructor lowers it even when an exception
    // leaves the scope.
    ControlDrawHold() { ++gControlDrawHold; }
    ~ControlDrawHold() { --gControlDrawHold; }
};

} // namespace

CPanorama::CPanorama() { InitPanoramaFields(); }

CPanorama::CPanorama(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    InitPanoramaFields();
    SetUpPanorama(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
}

void CPanorama::InitPanoramaFields()
{
    printClipMode = kPrintClipPage;
    itsScrollPane = nullptr;
    hScale = vScale = 1;
}

void CPanorama::SetUpPanorama(
    CView* enclosure, CBureaucrat* supervisor, short w, short h, long hE, long vE, uint8_t hS, uint8_t vS)
{
    SetUpPane(enclosure, supervisor, w, h, hE, vE, hS, vS);
    // Bounds are in units and the frame in pixels; copying one to the other works because
    // InitPanoramaFields has left both scales at 1.
    bounds = frame;
    position = Point32 { frame.top, frame.left };
}

void CPanorama::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    CPane::InitFromTemplate(enclosure, supervisor, data);
    // The stream order is fixed: bounds as top, left, bottom, right, then the horizontal and
    // vertical scales, then the position with v before h. Values are gathered in locals, so a
    // short template raises before any of the panorama's fields are stored.
    Rect32 b;
    b.top = data.s16();
    b.left = data.s16();
    b.bottom = data.s16();
    b.right = data.s16();
    short hs = data.s16(), vs = data.s16();
    Point32 p;
    p.v = data.s16();
    p.h = data.s16();
    if (!data.ok())
        RaiseException(eofErr, 0); // a template too short for the panorama's fields
    bounds = b;
    // Units are divided by the scales: a scale below 1 in a template reads as 1, as SetScales
    // makes it.
    hScale = std::max<short>(hs, 1);
    vScale = std::max<short>(vs, 1);
    position = p;
}

// ---- Bounds, position and scales ----

void CPanorama::GetBoundsSize(int32_t& w, int32_t& h)
{
    w = bounds.right - bounds.left;
    h = bounds.bottom - bounds.top;
}

void CPanorama::GetRelativePosition(int32_t& h, int32_t& v)
{
    h = position.h - bounds.left;
    v = position.v - bounds.top;
}

void CPanorama::GetFrameUnits(short& h, short& v)
{
    // Only whole units count: a frame 100 pixels wide at scale 16 gives 6, and the 4 pixels left
    // over are ignored.
    h = short((frame.right - frame.left) / std::max<short>(hScale, 1));
    v = short((frame.bottom - frame.top) / std::max<short>(vScale, 1));
}

void CPanorama::SetBounds(const Rect32& b)
{
    // Equality passes, so empty bounds are accepted while the position is 0. Callers that change
    // both should store the position first.
    FW_CHECK(position.v <= b.bottom, "CPanorama");
    bounds = b;
    if (itsScrollPane)
        itsScrollPane->AdjustScrollBars();
}

void CPanorama::GetBounds(Rect32& b) { b = bounds; }

void CPanorama::SetPosition(const Point32& p)
{
    position = p;
    if (itsScrollPane)
        itsScrollPane->UpdateThumbs();
}

void CPanorama::GetPosition(Point32& p) { p = position; }

void CPanorama::SetScales(short h, short v)
{
    hScale = std::max<short>(h, 1);
    vScale = std::max<short>(v, 1);
    if (itsScrollPane)
        itsScrollPane->AdjustScrollBars();
}

void CPanorama::GetScales(short& h, short& v)
{
    h = hScale;
    v = vScale;
}

void CPanorama::AttachScrollPane(CScrollPane* pane) { itsScrollPane = pane; }

void CPanorama::GetScrollSteps(short& h, short& v)
{
    // Without a scroll pane to ask, scrolling goes one unit at a time.
    if (itsScrollPane) {
        itsScrollPane->GetSteps(h, v);
    } else {
        h = v = 1;
    }
}

void CPanorama::GetBoundsOrigin(Point32& origin) { origin = Point32 { bounds.top, bounds.left }; }

void CPanorama::GetContentExtent(int32_t& w, int32_t& h)
{
    // Converts units to pixels: 40 units at scale 12 give an extent of 480.
    w = (bounds.right - bounds.left) * hScale;
    h = (bounds.bottom - bounds.top) * vScale;
}

// ---- Scrolling ----

void CPanorama::ScrollByUnits(int32_t h, int32_t v, bool redraw)
{
    // The move is not clamped here, so callers must keep the target within the bounds. Units
    // become pixels once, and the same dh and dv then shift the bits, the frame and the origin,
    // which keeps the three in step.
    const int32_t dh = h * hScale, dv = v * vScale;
    CWindow* window = redraw ? GetWindow() : nullptr;
    if (window && IsReallyVisible()) {
        // Bits can be reused only when the shift is smaller than the pane both ways; otherwise
        // nothing shown before stays in view and the entire frame is invalidated. This must run
        // before the frame and origin change, because the visible port rectangle is still the old
        // one.
        if (std::abs(dh) < width && std::abs(dv) < height) {
            SetPreparedView();
            Rect r;
            if (VisiblePortRect(visibleRect, r)) {
                RgnHandle uncovered = NewRgn();
                if (!uncovered)
                    RaiseError(memFullErr);
                // Content moves against the scroll: 3 units down at scale 10 makes dv 30, so the
                // bits go up 30 pixels and a 30-pixel strip at the bottom is left to be redrawn.
                ScrollRect(&r, short(-dh), short(-dv), uncovered);
                InvalWindowRgn(window->GetMacWindow(), uncovered);
                DisposeRgn(uncovered);
            }
        } else {
            InvalidateFrame();
        }
    }
    OffsetRect32(&frame, dh, dv);
    OffsetRect32(&visibleRect, dh, dv);
    position.h += h;
    position.v += v;
    hOrigin += dh;
    vOrigin += dv;
    // The prepared view was set up with the old origin, so it must be dropped before anything
    // draws again.
    ForgetPreparedView();
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                pane->KeepStickyPosition(dh, dv);
    }
    // Updating comes last so that the uncovered area is drawn with the new frame, origin and
    // sticky subview places. With redraw false the window is null and nothing is drawn.
    if (window)
        window->ProcessUpdate();
}

void CPanorama::ScrollToPosition(const Point32& p, bool redraw)
{
    ScrollByUnits(p.h - position.h, p.v - position.v, redraw);
    if (itsScrollPane) {
        {
            // The inner block lowers the hold before UpdateThumbs, so this method holds control
            // drawing only while the bars are adjusted.
            ControlDrawHold hold;
            itsScrollPane->AdjustScrollBars();
        }
        itsScrollPane->UpdateThumbs();
    }
}

bool CPanorama::AutoScrollToPoint(const Point32& p)
{
    short hUnits, vUnits, hStep = 1, vStep = 1;
    GetFrameUnits(hUnits, vUnits);
    GetScrollSteps(hStep, vStep);
    int32_t dh = 0, dv = 0;
    // The step is cut to what remains: at position 2 with left bound 0 and a step of 5, dh is -2.
    // The outer limit of 0 stops a position already past the bound from scrolling the opposite
    // way.
    if (p.h < frame.left)
        dh = std::min<int32_t>(std::max<int32_t>(-hStep, bounds.left - position.h), 0);
    else if (p.h > frame.right)
        dh = std::max<int32_t>(std::min<int32_t>(hStep, bounds.right - position.h - hUnits), 0);
    // Vertical speed grows with distance: half the pixels between the point and the frame edge are
    // taken as units, so 40 pixels below the frame asks for 20 units unless the pane's step is
    // larger. The bounds then limit it as they do horizontally.
    int32_t step = vStep;
    if (p.v < frame.top) {
        step = std::max<int32_t>(step, (frame.top - p.v) / 2);
        dv = std::min<int32_t>(std::max<int32_t>(-step, bounds.top - position.v), 0);
    } else if (p.v > frame.bottom) {
        step = std::max<int32_t>(step, (p.v - frame.bottom) / 2);
        dv = std::max<int32_t>(std::min<int32_t>(step, bounds.bottom - position.v - vUnits), 0);
    }
    if (!dh && !dv)
        return false;
    ScrollByUnits(dh, dv, true);
    if (itsScrollPane)
        itsScrollPane->UpdateThumbs();
    // ScrollByUnits forgot the prepared view; it is set again so that the caller can go on with
    // its drag.
    SetPreparedView();
    return true;
}

// ---- Keys and the wheel ----

void CPanorama::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    switch (keyCode) {
    case kHomeKey:
    case kEndKey:
    case kPageUpKey:
    case kPageDownKey:
        break;
    default:
        CPane::HandleKeyDown(character, keyCode, event);
        return;
    }
    if (!itsScrollPane)
        return; // consumed
    if (keyCode == kHomeKey) {
        ScrollToPosition(Point32 { bounds.top, bounds.left }, true);
    } else if (keyCode == kEndKey) {
        // The last screenful: the bounds' right and bottom less what is visible.
        short hUnits, vUnits;
        itsScrollPane->GetFrameUnits(hUnits, vUnits);
        // If the content is shorter than the view, the subtraction falls before the start and the
        // maximum restores it: bottom 5 less 20 visible units is -15, which becomes top 0.
        Point32 end { std::max(bounds.bottom - vUnits, bounds.top),
            std::max(bounds.right - hUnits, bounds.left) };
        ScrollToPosition(end, true);
    } else {
        itsScrollPane->DoVerticalScroll(keyCode == kPageUpKey ? kControlPageUpPart : kControlPageDownPart);
        itsScrollPane->AdjustScrollBars();
    }
}

// Takes the wheel itself instead of passing it to a subview, and returns this pane in either case.
// A positive amount, in units, moves toward the top or left.
CView* CPanorama::ForwardToSubviewAtPoint(Point, bool vertical, long amount, int32_t)
{
    if (!itsScrollPane)
        return this;
    short hUnits, vUnits;
    itsScrollPane->GetFrameUnits(hUnits, vUnits);
    Point32 target = position;
    if (vertical)
        target.v -= int32_t(amount);
    else
        target.h -= int32_t(amount);
    // The far limit is applied first and the near one last, so content smaller than the view rests
    // at its top-left.
    target.h = std::max(std::min(target.h, bounds.right - hUnits), bounds.left);
    target.v = std::max(std::min(target.v, bounds.bottom - vUnits), bounds.top);
    ScrollToPosition(target, true);
    return this;
}

// ---- Geometry ----

void CPanorama::ResizeFrame(const Rect& delta)
{
    // The delta holds a shift for each edge, not a new size: left -10 and right 20 widen the pane
    // by 30.
    width = short(width + (delta.right - delta.left));
    height = short(height + (delta.bottom - delta.top));
    frame.top += delta.top;
    frame.left += delta.left;
    frame.bottom += delta.bottom;
    frame.right += delta.right;
    // The position follows the top-left edge in whole units; a shift of 5 pixels at scale 10
    // leaves it as it was. Bounds are not changed here.
    position.h += delta.left / hScale;
    position.v += delta.top / vScale;
    ForgetPreparedView();
}

void CPanorama::GrowVerticallyAt(int32_t p, int32_t delta)
{
    // Works in content pixels. Starting from the frame's top, lowest collects the bottom edge of
    // the lowest pane, measured after the panes at or below p have moved by delta.
    int32_t lowest = frame.top;
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub)) {
            auto* pane = dynamic_cast<CPane*>(sub);
            if (!pane)
                continue;
            if (pane->GetVEncl() >= p)
                pane->PlaceInEnclosure(short(pane->GetHEncl()), short(pane->GetVEncl() + delta), true);
            Rect32 f;
            pane->GetFrameRect(f);
            lowest = std::max(lowest, pane->GetVEncl() + (f.bottom - f.top));
        }
    }
    Rect32 b = bounds;
    // Rounds up so that a partly filled last unit can still be reached: 101 pixels at scale 10
    // give 11 units. The bottom is computed afresh, so it can also shrink.
    b.bottom = (lowest + vScale - 1) / vScale;
    SetBounds(b);
    // Content above p has not moved, so only the part from p down to the frame's bottom needs
    // drawing.
    if (p < frame.bottom)
        InvalidateLongRect(Rect32 { p, frame.left, frame.bottom, frame.right });
}

// ---- Printing ----

void CPanorama::BeginPrinting(short* firstPage, short* lastPage)
{
    // Each printed page moves the position; EndPrinting uses this copy to go back.
    savedPosition = position;
    CPane::BeginPrinting(firstPage, lastPage);
}

void CPanorama::DrawPrintedPageAt(const Rect32& pageRect, short pageWidth, short pageHeight)
{
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // Page rectangles are in pixels and positions in units, so a page top of 1440 at scale 12
    // scrolls to unit 120. The division drops any remainder.
    ScrollToPosition(Point32 { pageRect.top / vScale, pageRect.left / hScale }, false);
    ForgetPreparedView();
    SetPreparedView();
    try {
        DrawPrintedPageRect(pageRect, pageWidth, pageHeight);
    } catch (...) {
        // The port found on entry is restored on failure as well as on success. The scroll
        // position is not restored here but in EndPrinting.
        SetPort(saved);
        throw;
    }
    SetPort(saved);
}

void CPanorama::EndPrinting()
{
    CPane::EndPrinting();
    if (position.h != savedPosition.h || position.v != savedPosition.v)
        ScrollToPosition(savedPosition, false);
}
