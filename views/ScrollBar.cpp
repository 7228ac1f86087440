// Scroll bars: making the control from its template, clicks, and live thumb tracking.
#include "views/ScrollBar.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/MouseTracking.h"
#include "views/ScrollPane.h"
#include "views/ViewPreferences.h"

namespace {

// A "CNTL" template begins with an 8-byte rectangle and a 2-byte value, which puts the visible
// field at byte 10.
constexpr long kVisibleFieldOffset = 10;
// About a minute, at some 60 ticks a second.
constexpr uint32_t kTrackTimeoutTicks = 3600;

// Resource data is big-endian, so the bytes are combined by hand: 01 02 reads as 258 on either
// kind of processor. The caller must have checked the handle's size.
uint16_t ReadU16(Handle h, long offset)
{
    auto* p = reinterpret_cast<const uint8_t*>(*h) + offset;
    return uint16_t(p[0] << 8 | p[1]);
}

void WriteU16(Handle h, long offset, uint16_t value)
{
    auto* p = reinterpret_cast<uint8_t*>(*h) + offset;
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

} // namespace

CScrollBar::CScrollBar() = default;

// The pane starts at zero size because MakeScrollControl sets its real size and sizing from the
// direction and length.
CScrollBar::CScrollBar(
    CView* enclosure, CBureaucrat* supervisor, bool isVertical, short length, long hE, long vE)
    : CControl(enclosure, supervisor, 0, 0, hE, vE, sizFIXEDSTICKY, sizFIXEDSTICKY)
{
    MakeScrollControl(isVertical, length);
}

void CScrollBar::SetUpScrollBar(
    CView* enclosure, CBureaucrat* supervisor, bool isVertical, short length, long hE, long vE)
{
    SetUpPane(enclosure, supervisor, 0, 0, hE, vE, sizFIXEDSTICKY, sizFIXEDSTICKY);
    MakeScrollControl(isVertical, length);
}

// Needs the enclosure to be set already, since the port and window come from it. The control is
// created hidden, then moved and sized, so that it does not flash up at the template's own
// position.
void CScrollBar::MakeScrollControl(bool isVertical, short length)
{
    SetBorder(nullptr);
    itsPort = itsEnclosure ? itsEnclosure->GetMacPort() : nullptr;
    SetPort(itsPort);
    SetOrigin(0, 0);
    ForgetPreparedView();

    Handle templ = GetResource(FourCC("CNTL"), kScrollBarControlID);
    RaiseOnNilResource(templ);
    // The field occupies bytes 10 and 11, so 12 bytes are the least that will do.
    if (GetHandleSize(templ) < kVisibleFieldOffset + 2)
        RaiseError(resNotFound); // too short to hold its visible field
    uint16_t visibleField = ReadU16(templ, kVisibleFieldOffset);
    WriteU16(templ, kVisibleFieldOffset, 0); // created hidden
    {
        CanFailScope canFail;
        itsControl = GetNewControl(kScrollBarControlID, GetWindowFromPort(itsPort));
    }
    if (!itsControl) {
        // The template is shared by every bar: it must not stay marked hidden.
        WriteU16(templ, kVisibleFieldOffset, visibleField);
        RaiseError(memFullErr);
    }

    // Matches the hidden control just created; Show below changes both if the template asked for a
    // visible bar.
    visible = false;
    active = true;
    wantsClicks = true;
    redrawAllOnResize = true;
    vertical = isVertical;
    itsThumbFunc = nullptr;
    if (vertical) {
        width = kScrollBarThickness;
        height = length;
        hSizing = sizFIXEDRIGHT;
        vSizing = sizELASTIC;
    } else {
        width = length;
        height = kScrollBarThickness;
        hSizing = sizELASTIC;
        vSizing = sizFIXEDBOTTOM;
    }
    printClipMode = kPrintClipFrame;
    printing = false;
    CalcFrame();
    CalcVisibleRect();
    // The scroll pane's action procedure receives just the control and finds the bar through this
    // reference.
    SetControlReference(itsControl, SRefCon(this));
    Rect interior = InteriorWindowRect();
    MoveControl(itsControl, interior.left, interior.top);
    // A field that was zero to begin with needs no restoring.
    if (visibleField) {
        Show();
        WriteU16(templ, kVisibleFieldOffset, visibleField);
    }
    SetPreparedView();
    SizeControl(itsControl, width, height);
    InvalidateFrame();
}

void CScrollBar::SetThumbFunc(ScrollBarThumbFunc func) { itsThumbFunc = func; }

void CScrollBar::SetViewSize(long size)
{
    if (!itsControl || gEnvFlags.appearanceVersion < 0x0110)
        return;
    // A negative pen visibility means drawing is hidden in the current port. The hold makes
    // DrawIfVisible return early while the new view size is set.
    bool hold = qd.thePort && GetPortPenVisibility(qd.thePort) < 0;
    if (hold)
        ++gControlDrawHold;
    SetControlViewSize(itsControl, SInt32(size));
    if (hold)
        --gControlDrawHold;
}

long CScrollBar::GetViewSize()
{
    if (!itsControl || gEnvFlags.appearanceVersion < 0x0110)
        return 0;
    return GetControlViewSize(itsControl);
}

void CScrollBar::DrawIfVisible(const Rect* area)
{
    // A counter and not a flag, so that holds can nest. Thumb tracking keeps one for its whole
    // length.
    if (gControlDrawHold > 0)
        return;
    CControl::DrawIfVisible(area);
}

void CScrollBar::DoThumbDragged(short change)
{
    if (itsThumbFunc)
        itsThumbFunc(this, change);
}

void CScrollBar::OffsetBy(int32_t dh, int32_t dv, bool redraw)
{
    // The move itself draws nothing: the bar is drawn where it lands.
    RgnHandle savedClip = NewRgn();
    // The clip belongs to the bar's port, so that port is made current just long enough to save
    // and empty it, and the caller's port is put back. If no region could be allocated, the move
    // goes ahead unclipped.
    if (savedClip && itsPort) {
        GrafPtr port = nullptr;
        GetPort(&port);
        SetPort(itsPort);
        GetClip(savedClip);
        Rect none { 0, 0, 0, 0 };
        ClipRect(&none);
        SetPort(port);
    }
    CControl::OffsetBy(dh, dv, redraw);
    if (savedClip) {
        if (itsPort) {
            GrafPtr port = nullptr;
            GetPort(&port);
            SetPort(itsPort);
            SetClip(savedClip);
            SetPort(port);
        }
        DisposeRgn(savedClip);
    }
}

// ---- Clicks ----

void CScrollBar::OnPress(Point where, int16_t, uint32_t)
{
    if (!itsControl)
        return;
    Point windowPoint;
    FrameToWindowPoint16(Point32 { where.v, where.h }, windowPoint);
    SetPreparedView();
    ControlPartCode part = TestControl(itsControl, windowPoint);
    // Part codes above 128 are the moving indicator; the lower nonzero ones are the arrows and
    // page areas.
    if (part > 128) {
        if (gPrefs && gPrefs->liveScrolling) {
            TrackThumbLive(windowPoint);
        } else {
            // Without an action procedure, TrackControl changes the value on release, so the
            // movement is found by comparing: 40 before and 55 after reports 15.
            short before = GetValue();
            TrackControl(itsControl, windowPoint, nullptr);
            short after = GetValue();
            if (after != before)
                DoThumbDragged(short(after - before));
        }
    } else if (part > 0) {
        if (TrackControl(itsControl, windowPoint, kControlUseOwnAction) != kControlNoPart)
            Toggle(part);
    }
    // The pane stretches a bar's maximum to cover a position beyond the bounds, so the range may
    // need refitting now that the position has changed.
    if (auto* pane = dynamic_cast<CScrollPane*>(itsEnclosure))
        pane->AdjustScrollBars();
}

// Sets the value and asks the control for the thumb region that results, so the control's own
// rounding is included. The value stays changed: the caller must hold drawing beforehand and set
// the proper value afterwards.
int CScrollBar::ThumbEdgeFor(long value)
{
    SetControlField(&SetControlValue, short(value));
    RgnHandle thumb = NewRgn();
    if (!thumb)
        RaiseError(memFullErr);
    SendControlMessage(itsControl, calcThumbRgn, thumb);
    Rect r;
    GetRegionBounds(thumb, &r);
    DisposeRgn(thumb);
    return vertical ? r.top : r.left;
}

void CScrollBar::TrackThumbLive(Point start)
{
    SetPreparedView();
    HiliteControl(itsControl, kControlIndicatorPart);
    long current = GetValue();
    const long minimum = GetMinValue(), maximum = GetMaxValue();
    ++gControlDrawHold; // probe values are set without drawing
    // Where in the thumb the mouse took hold: a press at 130 on a thumb whose edge is at 120 gives
    // 10. Adding it to later edges keeps that same spot under the mouse.
    const int grab = (vertical ? start.v : start.h) - ThumbEdgeFor(current);
    auto thumbAt = [&](long value) { return ThumbEdgeFor(value) + grab; };

    Point mouse = start;
    bool first = true;
    int last = 0;
    try {
        do {
            int m = vertical ? mouse.v : mouse.h;
            // In a do loop this jumps to the condition, so the mouse is still polled for its next
            // position.
            if (!first && m == last)
                continue;
            first = false;
            last = m;
            // A binary search for the value that puts the thumb at m. It relies on the thumb not
            // moving backward as the value grows, and stops when a probe no longer narrows the
            // bounds.
            long lo = minimum, hi = maximum, probe = minimum;
            int loDistance = 0, hiDistance = 0;
            bool exact = false;
            for (;;) {
                long sum = lo + hi;
                // Plain division would round a negative sum toward zero. Here -3 gives -2, the
                // lower neighbour, as it does for positive sums.
                probe = sum >= 0 ? sum / 2 : -((-sum + 1) / 2); // toward minus infinity
                probe = std::clamp(probe, minimum, maximum);
                int p = thumbAt(probe);
                if (p > m) {
                    if (hi == probe)
                        break;
                    hi = probe;
                    hiDistance = p - m;
                } else if (p < m) {
                    if (lo == probe)
                        break;
                    lo = probe;
                    loDistance = m - p;
                } else {
                    exact = true;
                    break;
                }
            }
            long chosen;
            if (exact) {
                long a = lo, b = probe; // lowest value still at m
                while (a < b) {
                    long mid = a + (b - a) / 2;
                    if (thumbAt(mid) >= m)
                        b = mid;
                    else
                        a = mid + 1;
                }
                const long low = a;
                a = probe;
                b = hi; // highest value still at m
                while (a < b) {
                    long mid = a + (b - a + 1) / 2;
                    if (thumbAt(mid) <= m)
                        a = mid;
                    else
                        b = mid - 1;
                }
                const long high = a;
                // Example with a range of 0 to 1000: if 200 to 209 share the pixel, rest is 991
                // and 200 + 200 * 9 / 991 gives 201. If 991 to 1000 share it, the result is 1000,
                // so the end can be reached.
                const long rest = (maximum - minimum) - (high - low);
                // Spread the values that share this pixel across the range; when every value
                // shares it there is nothing to spread over and the low end is taken.
                chosen = rest > 0 ? low + low * (high - low) / rest : low;
            } else if (lo == hi) {
                chosen = probe;
            } else {
                // The nearer neighbour wins. With the mouse past the far end, the maximum was not
                // probed and its distance is still 0, so the maximum is taken.
                chosen = loDistance < hiDistance ? lo : hi;
            }
            if (chosen != current) {
                // The probes left some other value in the control. The chosen one must be in place
                // before the callback, because the pane reads it back. Drawing is asked for
                // directly, since the hold is still on.
                SetControlField(&SetControlValue, short(chosen));
                Draw1Control(itsControl);
                long change = chosen - current;
                // Updated before the callback, so that if scrolling raises, the handler restores
                // the value now shown.
                current = chosen;
                DoThumbDragged(short(change));
                SetPreparedView(); // scrolling prepared the panorama
            }
        } while (TrackMouseOnce(mouse, kTrackTimeoutTicks));
    } catch (...) {
        SetControlField(&SetControlValue, short(current));
        --gControlDrawHold;
        HiliteControl(itsControl, kControlNoPart);
        throw;
    }
    // The last search may have ended on a probe without choosing a new value, so the shown value
    // is set again before the hold is released.
    SetControlField(&SetControlValue, short(current));
    --gControlDrawHold;
    HiliteControl(itsControl, kControlNoPart);
}
