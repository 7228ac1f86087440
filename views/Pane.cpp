// Panes: construction, geometry, the coordinate conversions and the sizing rules.
#include "views/Pane.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/base/intlimits.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Desktop.h"
#include "views/Environs.h"
#include "views/PaneBorder.h"
#include "views/Window.h"

namespace {

// The edges arrive as 64-bit values, so that the difference of two 32-bit coordinates cannot
// overflow before it is brought down to the 16 bits of a Rect.
Rect ClampRect(int64_t top, int64_t left, int64_t bottom, int64_t right)
{
    return Rect { Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right) };
}

// A rule that is none of the three named ones counts as sticky; CalcHorizontalSizing likewise does
// nothing for it when the enclosure is resized.
bool HSticky(uint8_t rule) { return rule != sizFIXEDLEFT && rule != sizFIXEDRIGHT && rule != sizELASTIC; }
bool VSticky(uint8_t rule) { return rule != sizFIXEDTOP && rule != sizFIXEDBOTTOM && rule != sizELASTIC; }

} // namespace

// ---- Construction ----

CPane::CPane()
{
    // The pane has no place in the view tree yet; SetUpPane or InitFromTemplate must link it.
    visible = true;
    active = true;
}

CPane::CPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
    uint8_t hSizing, uint8_t vSizing)
{
    visible = true;
    active = true;
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
}

// Linking comes last because it works out the frame from the size and position stored here.
void CPane::SetUpPane(
    CView* enclosure, CBureaucrat* supervisor, short w, short h, long hE, long vE, uint8_t hS, uint8_t vS)
{
    SetEnclosureAndSupervisor(enclosure, supervisor);
    width = w;
    height = h;
    hEncl = int32_t(hE);
    vEncl = int32_t(vE);
    hSizing = hS;
    vSizing = vS;
    LinkToEnclosure();
}

// Takes eight 16-bit values in a fixed order, which the declarations below keep by reading from
// left to right. They go into locals first, so a template that is too short raises before the
// pane's fields are changed or the pane is linked.
void CPane::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    CView::InitFromTemplate(enclosure, supervisor, data);
    short w = data.s16(), h = data.s16();
    short hE = data.s16(), vE = data.s16();
    uint8_t hS = uint8_t(data.s16()), vS = uint8_t(data.s16());
    bool redrawAll = data.s16() != 0;
    uint8_t clipMode = uint8_t(data.s16());
    if (!data.ok())
        RaiseException(eofErr, 0); // a template too short for the pane's fields
    width = w;
    height = h;
    hEncl = hE;
    vEncl = vE;
    hSizing = hS;
    vSizing = vS;
    redrawAllOnResize = redrawAll;
    printClipMode = clipMode;
    LinkToEnclosure();
}

// The steps depend on each other: CalcFrame sets the frame and origin, which CalcVisibleRect then
// cuts against the enclosure's visible part. Without an enclosure the pane stays unlinked and has
// no port from here.
void CPane::LinkToEnclosure()
{
    if (!FW_CHECK(itsEnclosure != NULL, "CPane"))
        return;
    itsEnclosure->AddSubview(this);
    itsPort = itsEnclosure->GetMacPort();
    CalcFrame();
    CalcVisibleRect();
}

// ---- Queries ----

void CPane::GetOrigin(int32_t& h, int32_t& v)
{
    h = hOrigin;
    v = vOrigin;
}

void CPane::GetFrameRect(Rect32& r) { r = frame; }
void CPane::GetVisibleRect(Rect32& r) { r = visibleRect; }

void CPane::GetSize(short& w, short& h)
{
    w = width;
    h = height;
}

void CPane::GetContentExtent(int32_t& w, int32_t& h)
{
    w = width;
    h = height;
}

// Finds the window object through the port, asking the desktop if there is one. The result is null
// for a pane without a port, so callers have to test it, as ChangeSizeBy does.
CWindow* CPane::GetWindow()
{
    WindowRef mac = itsPort ? GetWindowFromPort(itsPort) : nullptr;
    CWindow* getWindow
        = mac ? (gDesktop ? gDesktop->GetWindowObject(mac) : CWindow::FromMacWindow(mac)) : nullptr;
    FW_CHECK(getWindow != 0, "CPane");
    return getWindow;
}

// Tests the visible part and not the whole frame, so a point on a clipped area does not count.
bool CPane::ContainsWindowPoint(Point where)
{
    Point32 p;
    WindowToFramePoint(where, p);
    return PtInRect32(&p, &visibleRect);
}

// Besides its own flag, the pane needs window coordinates that fit 16 bits and an enclosure that
// is really visible too, a question that climbs the view tree. A pane without an enclosure is
// never visible here.
bool CPane::IsReallyVisible()
{
    if (!visible)
        return false;
    if (!Fits16(int64_t(frame.top) - vOrigin) || !Fits16(int64_t(frame.bottom) - vOrigin)
        || !Fits16(int64_t(frame.left) - hOrigin) || !Fits16(int64_t(frame.right) - hOrigin))
        return false;
    return itsEnclosure && itsEnclosure->IsReallyVisible();
}

// ---- Frame and origin ----

void CPane::SetFramePosition(int32_t h, int32_t v)
{
    // The far edges are worked out from the old left and top, so they must be set before those
    // change. The origin stays as it was.
    frame.right = h + (frame.right - frame.left);
    frame.bottom = v + (frame.bottom - frame.top);
    frame.left = h;
    frame.top = v;
    ForgetPreparedView();
}

// Starts the frame at 0, 0 and chooses the origin so that window = frame - origin, the relation
// all the conversions below rest on. A pane at window h 30 gets hOrigin -30, and frame h 0 maps
// back to 0 + 30 = 30.
void CPane::CalcFrame()
{
    frame = Rect32 { 0, 0, height, width };
    int32_t wh = 0, wv = 0;
    if (itsEnclosure)
        itsEnclosure->FrameToWindowPoint(hEncl, vEncl, wh, wv);
    hOrigin = frame.left - wh;
    vOrigin = frame.top - wv;
    ForgetPreparedView();
}

// The delta says how far each edge moves: a left of -10 makes the pane 10 wider and raises hOrigin
// by 10, which puts its left edge 10 further left in the window. hEncl and vEncl are not updated
// here, so ChangeSizeBy makes the move first and passes a left and top of 0.
void CPane::ResizeFrame(const Rect& delta)
{
    width = short(width + (delta.right - delta.left));
    height = short(height + (delta.bottom - delta.top));
    frame = Rect32 { 0, 0, height, width };
    hOrigin -= delta.left;
    vOrigin -= delta.top;
    ForgetPreparedView();
}

// The visible part is the enclosure's visible part, in this pane's coordinates, cut to the frame;
// with no overlap it is empty. Subpanes are worked out again only if the result differs, so a
// subpane whose own frame has changed must make this call itself.
void CPane::CalcVisibleRect()
{
    Rect32 enclosureVisible, mine;
    if (itsEnclosure)
        itsEnclosure->GetVisibleRect(enclosureVisible);
    EnclosureToFrameRect(enclosureVisible, mine);
    Rect32 result;
    if (!SectRect32(&mine, &frame, &result))
        result = Rect32 {};
    bool changed = !EqualRect32(&result, &visibleRect);
    visibleRect = result;
    ForgetPreparedView();
    if (changed && itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                pane->CalcVisibleRect();
    }
}

// ---- Moving and sizing ----

void CPane::PlaceInEnclosure(short h, short v, bool redraw) { PlaceAt(h, v, redraw); }

// Turns the wanted position into a shift from the present one, both in window coordinates: a pane
// at window h 30 that should be at 45 is offset by 15.
void CPane::PlaceAt(int32_t h, int32_t v, bool redraw)
{
    hEncl = h;
    vEncl = v;
    int32_t wh = 0, wv = 0;
    if (itsEnclosure)
        itsEnclosure->FrameToWindowPoint(h, v, wh, wv);
    OffsetBy(wh - (frame.left - hOrigin), wv - (frame.top - vOrigin), redraw);
}

void CPane::MoveInEnclosure(int32_t h, int32_t v, bool redraw)
{
    if (Fits16(h) && Fits16(v))
        PlaceInEnclosure(short(h), short(v), redraw);
    else
        PlaceAt(h, v, redraw); // beyond the 16-bit arguments (panoramas far scrolled)
}

// Moves the pane in its window by lowering the origin; the frame's own coordinates stay the same.
// With redraw, the area is invalidated before and after, to cover the old and the new place.
void CPane::OffsetBy(int32_t dh, int32_t dv, bool redraw)
{
    if (redraw)
        InvalidateFrameAndBorder();
    hOrigin -= dh;
    vOrigin -= dv;
    int32_t eh = 0, ev = 0;
    if (itsEnclosure)
        itsEnclosure->GetOrigin(eh, ev);
    // For a subpane reached by the loop below, the enclosure's origin has already moved by the
    // same amount, so hEncl and vEncl come out unchanged. The pane's origin must therefore change
    // before its subpanes are offset.
    hEncl = frame.left + eh - hOrigin;
    vEncl = frame.top + ev - vOrigin;
    CalcVisibleRect();
    if (redraw)
        InvalidateFrameAndBorder();
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                pane->OffsetBy(dh, dv, false); // the invalidation above covers them
    }
}

// Moves the edges by delta in two steps, a move for the left and top and then a pure change of
// size, and lets the subpanes follow.
void CPane::ChangeSizeBy(const Rect& delta, bool redraw)
{
    // Old areas in window coordinates, so that they compare with the new ones after a move.
    Rect oldVisible, oldBorder, newVisible, newBorder;
    FrameToWindowRect(visibleRect, oldVisible);
    bool hadBorder = BorderWindowRect(oldBorder);
    if (redraw)
        InvalidateFrameAndBorder();
    Rect d = delta;
    // With a left of -10 and a right of 0, the pane moves by -10 and d.right becomes 10, so the
    // right edge stays where it was.
    if (d.left || d.top) {
        MoveInEnclosure(hEncl + d.left, vEncl + d.top, redraw);
        d.right = short(d.right - d.left);
        d.bottom = short(d.bottom - d.top);
        d.left = d.top = 0;
    }
    ResizeFrame(d);
    CalcVisibleRect();
    if (redraw) {
        InvalidateFrameAndBorder();
        if (!redrawAllOnResize && IsReallyVisible()) {
            // What was shown before and still is need not be drawn again.
            if (CWindow* window = GetWindow()) {
                window->SetPreparedView();
                Rect common;
                FrameToWindowRect(visibleRect, newVisible);
                if (SectRect(&oldVisible, &newVisible, &common))
                    ValidWindowRect(window->GetMacWindow(), &common);
                if (hadBorder && BorderWindowRect(newBorder) && SectRect(&oldBorder, &newBorder, &common))
                    ValidWindowRect(window->GetMacWindow(), &common);
                SetPreparedView();
            }
        }
    }
    // The subpanes get d, whose left and top are 0 by now, because a move has already carried them
    // along in OffsetBy.
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub))
            if (auto* pane = dynamic_cast<CPane*>(sub))
                pane->FollowEnclosureResize(d);
    }
}

// Both axes add to the same pair of flags, and a pane may need a move on one and a new size on the
// other: fixed at the right and elastic in height, with an enclosure 20 wider and 10 taller, it
// moves by 20 and grows by 10.
void CPane::FollowEnclosureResize(const Rect& delta)
{
    Rect sizeDelta { 0, 0, 0, 0 };
    int32_t hOffset = 0, vOffset = 0;
    bool mustMove = false, mustResize = false;
    CalcHorizontalSizing(delta, sizeDelta, hOffset, mustMove, mustResize);
    CalcVerticalSizing(delta, sizeDelta, vOffset, mustMove, mustResize);
    // Even a pane that stays put can have more or less of itself showing once the enclosure's size
    // has changed.
    if (!mustMove && !mustResize) {
        CalcVisibleRect();
    } else if (!mustMove) {
        ChangeSizeBy(sizeDelta, true);
    } else if (!mustResize) {
        OffsetBy(hOffset, vOffset, true);
    } else {
        OffsetBy(hOffset, vOffset, true);
        ChangeSizeBy(sizeDelta, true);
    }
}

// For an enclosure that grows by 20 at the right, a pane fixed at the left gets offset 0, one
// fixed at the right gets 20, and an elastic one becomes 20 wider. The flags are only ever set,
// never cleared, because the vertical rule shares them.
void CPane::CalcHorizontalSizing(
    const Rect& delta, Rect& sizeDelta, int32_t& offset, bool& mustMove, bool& mustResize)
{
    switch (hSizing) {
    case sizFIXEDLEFT:
    case sizFIXEDRIGHT:
        offset = hSizing == sizFIXEDLEFT ? delta.left : delta.right;
        if (offset)
            mustMove = true;
        break;
    case sizELASTIC:
        sizeDelta.left = delta.left;
        sizeDelta.right = delta.right;
        if (delta.left || delta.right)
            mustResize = true;
        break;
    default:
        break;
    }
}

void CPane::CalcVerticalSizing(
    const Rect& delta, Rect& sizeDelta, int32_t& offset, bool& mustMove, bool& mustResize)
{
    switch (vSizing) {
    case sizFIXEDTOP:
    case sizFIXEDBOTTOM:
        offset = vSizing == sizFIXEDTOP ? delta.top : delta.bottom;
        if (offset)
            mustMove = true;
        break;
    case sizELASTIC:
        sizeDelta.top = delta.top;
        sizeDelta.bottom = delta.bottom;
        if (delta.top || delta.bottom)
            mustResize = true;
        break;
    default:
        break;
    }
}

// Shifts the pane against the given amounts on its sticky axes: a dh of 12 moves it by -12.
// Nothing is invalidated, so any redrawing is left to the caller.
void CPane::KeepStickyPosition(int32_t dh, int32_t dv)
{
    int32_t h = HSticky(hSizing) ? -dh : 0;
    int32_t v = VSticky(vSizing) ? -dv : 0;
    if (h || v)
        OffsetBy(h, v, false);
}

namespace {

// Both rectangles are in the pane's own frame coordinates. The move comes first and leaves the
// size alone, then the size makes up the difference: a target from 5 to 105 for a pane 80 wide
// with its left at 0 gives a move of 5 and a growth of 20.
void FitTo(CPane* pane, const Rect32& target, const Rect32& frame, bool horizontal, bool vertical)
{
    int32_t dh = horizontal ? target.left - frame.left : 0;
    int32_t dv = vertical ? target.top - frame.top : 0;
    if (dh || dv)
        pane->OffsetBy(dh, dv, false);
    short w, h;
    pane->GetSize(w, h);
    Rect delta { 0, 0, 0, 0 };
    if (horizontal)
        delta.right = Clamp16(int64_t(target.right) - target.left - w);
    if (vertical)
        delta.bottom = Clamp16(int64_t(target.bottom) - target.top - h);
    if (delta.right || delta.bottom)
        pane->ChangeSizeBy(delta, false);
}

} // namespace

// The pane must have an enclosure, which is used without a test; the same holds for the next two
// methods.
void CPane::FitToEnclosureInterior(bool horizontal, bool vertical)
{
    Rect32 interior, mine;
    itsEnclosure->GetInteriorRect(interior);
    EnclosureToFrameRect(interior, mine);
    FitTo(this, mine, frame, horizontal, vertical);
}

void CPane::FitToEnclosureFrame(bool horizontal, bool vertical)
{
    Rect32 enclosureFrame, mine;
    itsEnclosure->GetFrameRect(enclosureFrame);
    EnclosureToFrameRect(enclosureFrame, mine);
    FitTo(this, mine, frame, horizontal, vertical);
}

void CPane::CentreInEnclosure(bool horizontal, bool vertical)
{
    Rect32 interior, r;
    itsEnclosure->GetInteriorRect(interior);
    EnclosureToFrameRect(interior, r);
    // The first term brings the pane to the interior's left edge, the second adds half the spare
    // width. With an interior from -10 to 190 and a width of 80, dh is -10 + 60 = 50.
    int32_t dh = horizontal ? (r.left - frame.left) + (r.right - r.left - width) / 2 : 0;
    int32_t dv = vertical ? (r.top - frame.top) + (r.bottom - r.top - height) / 2 : 0;
    if (dh || dv)
        OffsetBy(dh, dv, false);
}

// Makes room at a height given in this pane's coordinates: subpanes that start at or below it
// shift by delta, while those that start above it stay.
void CPane::GrowVerticallyAt(int32_t position, int32_t delta)
{
    frame.bottom += delta;
    CalcVisibleRect();
    if (itsSubviews) {
        CPtrArrayIterator<CView> it(itsSubviews);
        CView* sub = nullptr;
        while (it.Next(&sub)) {
            auto* pane = dynamic_cast<CPane*>(sub);
            if (pane && pane->vEncl >= position)
                pane->MoveInEnclosure(pane->hEncl, pane->vEncl + delta, true);
        }
    }
    // Adding vEncl turns the position into the enclosure's coordinates. For a position above 0, an
    // enclosing pane leaves this one in place, since its vEncl lies above the point passed on.
    if (itsEnclosure)
        itsEnclosure->GrowVerticallyAt(vEncl + position, delta);
}

void CPane::RecurseSubviews()
{
    if (!itsSubviews)
        return;
    CPtrArrayIterator<CView> it(itsSubviews);
    CView* sub = nullptr;
    while (it.Next(&sub))
        if (auto* pane = dynamic_cast<CPane*>(sub))
            pane->RecurseSubviews();
}

// ---- Conversions ----

void CPane::GetPortOrigin(short& h, short& v) const
{
    // With long coordinates only the remainder goes to the port, so it fits 16 bits: an origin of
    // 10000 gives 1808 and one of -10000 gives -1808. Otherwise port and frame coordinates are the
    // same numbers.
    if (usesLongCoordinates) {
        h = short(hOrigin % 8192); // the remainder keeps the dividend's sign
        v = short(vOrigin % 8192);
    } else {
        h = short(hOrigin);
        v = short(vOrigin);
    }
}

void CPane::WindowToFramePoint(Point where, Point32& p)
{
    p = Point32 { where.v + vOrigin, where.h + hOrigin };
}

void CPane::WindowToFrameRect(const Rect& r, Rect32& f)
{
    f = Rect32 { r.top + vOrigin, r.left + hOrigin, r.bottom + vOrigin, r.right + hOrigin };
}

void CPane::FrameToWindowPoint16(const Point32& p, Point& where)
{
    where.v = int16_t(p.v - vOrigin);
    where.h = int16_t(p.h - hOrigin);
}

void CPane::FrameToWindowRect(const Rect32& f, Rect& r)
{
    r = ClampRect(int64_t(f.top) - vOrigin, int64_t(f.left) - hOrigin, int64_t(f.bottom) - vOrigin,
        int64_t(f.right) - hOrigin);
}

// Goes by way of the window: subtracting the enclosure's origin gives window coordinates, adding
// the pane's own gives frame coordinates. Without an enclosure the point is taken as a window
// point.
void CPane::EnclosureToFramePoint(const Point32& p, Point32& f)
{
    int32_t eh = 0, ev = 0;
    if (itsEnclosure)
        itsEnclosure->GetOrigin(eh, ev);
    f = Point32 { p.v + vOrigin - ev, p.h + hOrigin - eh };
}

void CPane::EnclosureToFrameRect(const Rect32& r, Rect32& f)
{
    int32_t eh = 0, ev = 0;
    if (itsEnclosure)
        itsEnclosure->GetOrigin(eh, ev);
    int32_t dh = hOrigin - eh, dv = vOrigin - ev;
    f = Rect32 { r.top + dv, r.left + dh, r.bottom + dv, r.right + dh };
}

// The inverse of EnclosureToFramePoint, with the two origins' signs swapped.
void CPane::FrameToEnclosurePoint(const Point32& f, Point32& p)
{
    int32_t eh = 0, ev = 0;
    if (itsEnclosure)
        itsEnclosure->GetOrigin(eh, ev);
    p = Point32 { f.v + ev - vOrigin, f.h + eh - hOrigin };
}

void CPane::FrameToEnclosureRect(const Rect32& f, Rect32& r)
{
    int32_t eh = 0, ev = 0;
    if (itsEnclosure)
        itsEnclosure->GetOrigin(eh, ev);
    int32_t dh = eh - hOrigin, dv = ev - vOrigin;
    r = Rect32 { f.top + dv, f.left + dh, f.bottom + dv, f.right + dh };
}

void CPane::PortToFramePoint(Point where, Point32& f)
{
    SetPreparedView();
    if (!usesLongCoordinates) {
        f = Point32 { where.v, where.h };
        return;
    }
    short h, v;
    GetPortOrigin(h, v);
    // Takes off the port's remainder and adds the full origin: with hOrigin 10000, port h 1900
    // becomes 1900 + 10000 - 1808 = 10092.
    f = Point32 { where.v + vOrigin - v, where.h + hOrigin - h };
}

void CPane::PortToFrameRect(const Rect& r, Rect32& f)
{
    SetPreparedView();
    if (!usesLongCoordinates) {
        RectToRect32(&r, &f);
        return;
    }
    short h, v;
    GetPortOrigin(h, v);
    int32_t dh = hOrigin - h, dv = vOrigin - v;
    f = Rect32 { r.top + dv, r.left + dh, r.bottom + dv, r.right + dh };
}

void CPane::FrameToPortPoint(const Point32& f, Point& where)
{
    SetPreparedView();
    if (!usesLongCoordinates) {
        Point32ToPoint(&f, &where);
        return;
    }
    short h, v;
    GetPortOrigin(h, v);
    where.v = Clamp16(int64_t(Clamp16(int64_t(f.v) - vOrigin)) + v);
    where.h = Clamp16(int64_t(Clamp16(int64_t(f.h) - hOrigin)) + h);
}

void CPane::FrameToPortRect(const Rect32& f, Rect& r)
{
    SetPreparedView();
    if (!usesLongCoordinates) {
        Rect32ToRect(&f, &r);
        return;
    }
    short h, v;
    GetPortOrigin(h, v);
    // The way back from PortToFrameRect: with hOrigin 10000, frame h 10092 becomes 10092 - 10000 +
    // 1808 = 1900.
    r = ClampRect(int64_t(f.top) - vOrigin + v, int64_t(f.left) - hOrigin + h,
        int64_t(f.bottom) - vOrigin + v, int64_t(f.right) - hOrigin + h);
}

// Sets r in either case, to zeros when no part of the area is visible. It can also return false
// after the conversion, if the port rectangle comes out empty.
bool CPane::VisiblePortRect(const Rect32& f, Rect& r)
{
    Rect32 cut;
    if (!SectRect32(&f, &visibleRect, &cut)) {
        r = Rect { 0, 0, 0, 0 };
        return false;
    }
    FrameToPortRect(cut, r);
    return !EmptyRect(&r);
}

// Adds the window content's top left corner to the window coordinates. For a pane without a window
// that corner stays 0, 0, so the result is in window coordinates.
void CPane::FrameToGlobalRect(const Rect32& f, Rect& global)
{
    Rect content { 0, 0, 0, 0 };
    if (WindowRef mac = itsPort ? GetWindowFromPort(itsPort) : nullptr)
        GetWindowBounds(mac, kWindowContentRgn, &content);
    global = ClampRect(int64_t(f.top) - vOrigin + content.top, int64_t(f.left) - hOrigin + content.left,
        int64_t(f.bottom) - vOrigin + content.top, int64_t(f.right) - hOrigin + content.left);
}
