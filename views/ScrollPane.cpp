// Scroll panes: the bars and the size box, keeping the bars in step with the panorama,
// scrolling by parts and by the thumb, and showing the bars only when needed.
#include "views/ScrollPane.h"

#include "framework/Exceptions.h"
#include "platform/base/intlimits.h"
#include "platform/controls/controls.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/Panorama.h"
#include "views/ScrollBar.h"
#include "views/SizeBox.h"

#include <algorithm>

namespace {

// The interior loses this much beside a visible bar (a bar overlaps the one-pixel edge).
constexpr short kBarInset = kScrollBarThickness - 1;
// The Control Manager keeps bar values in 16 bits.
constexpr int32_t kLargestBarValue = kMaxSInt16;

// The divisor that brings an extent into a bar's 16-bit values; it stays a positive 16-bit
// value for any extent.
short DivisorFor(int32_t extent)
{
    // An extent of 100000 gives 100000 / 32767 + 1 = 4, so its end falls at bar value 25000. Below
    // 32767 the divisor is 1 and a bar step is one unit.
    return short(std::clamp<int32_t>(extent / kLargestBarValue + 1, 1, kLargestBarValue));
}

// Units to a bar value: past the largest value (a position far beyond the bounds, or an extent
// too large for the divisor) the bar shows its end.
short BarValueFor(int32_t units, short divisor)
{
    return short(std::clamp<int32_t>(units / divisor, -kLargestBarValue, kLargestBarValue));
}
constexpr uint32_t kPageStepTicks = 10;
// Shared by the panes, as the user can hold down one bar at a time.
uint32_t gLastPageStepTicks = 0;

// Passes a thumb movement from the bar to its supervising pane, still in bar values; ThumbMoved
// converts it to units.
void ScrollBarThumbMoved(CScrollBar* bar, short change)
{
    auto* pane = dynamic_cast<CScrollPane*>(bar->GetSupervisor());
    if (!pane)
        return;
    if (bar->IsVertical())
        pane->ThumbMoved(0, change);
    else
        pane->ThumbMoved(change, 0);
}

} // namespace

CScrollPane::CScrollPane() { wantsClicks = true; }

CScrollPane::CScrollPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, bool hasHBar, bool hasVBar, bool hasSizeBox)
{
    wantsClicks = true;
    SetUpScrollPane(
        enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, hasHBar, hasVBar, hasSizeBox);
}

void CScrollPane::SetUpScrollPane(CView* enclosure, CBureaucrat* supervisor, short w, short h, long hE,
    long vE, uint8_t hS, uint8_t vS, bool hasHBar, bool hasVBar, bool hasSizeBox)
{
    SetUpPane(enclosure, supervisor, w, h, hE, vE, hS, vS);
    MakeScrollBars(hasHBar, hasVBar, hasSizeBox);
}

void CScrollPane::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    CPane::InitFromTemplate(enclosure, supervisor, data);
    short hs = data.s16(), vs = data.s16(), ho = data.s16(), vo = data.s16();
    bool hasHBar = data.s16() != 0, hasVBar = data.s16() != 0, hasSizeBox = data.s16() != 0;
    // Checked before the fields are used, so a short template raises without making bars.
    if (!data.ok())
        RaiseException(eofErr, 0); // a template too short for the scroll pane's fields
    hStep = hs;
    vStep = vs;
    hOverlap = ho;
    vOverlap = vo;
    MakeScrollBars(hasHBar, hasVBar, hasSizeBox);
}

void CScrollPane::MakeScrollBars(bool hasHBar, bool hasVBar, bool hasSizeBox)
{
    // The corner square is given up when a size box or a second bar needs it. A pane 200 wide gets
    // a horizontal bar of 200 - 2 - 15 = 183, or 198 when the bar is alone. The pane is passed as
    // both enclosure and supervisor; the callbacks find it as the supervisor.
    const bool corner = hasSizeBox || (hasHBar && hasVBar);
    const short cornerLoss = corner ? kBarInset : 0;
    if (hasHBar) {
        itsHBar = new CScrollBar(this, this, false, short(width - 2 - cornerLoss), frame.left + 1,
            frame.bottom - kScrollBarThickness);
        itsHBar->SetActionProc(&CScrollPane::ScrollActionProc);
        itsHBar->SetThumbFunc(&ScrollBarThumbMoved);
    }
    if (hasVBar) {
        itsVBar = new CScrollBar(this, this, true, short(height - 2 - cornerLoss),
            frame.right - kScrollBarThickness, frame.top + 1);
        itsVBar->SetActionProc(&CScrollPane::ScrollActionProc);
        itsVBar->SetThumbFunc(&ScrollBarThumbMoved);
    }
    if (hasSizeBox)
        itsSizeBox = new CSizeBox(this, this);
}

// ---- Settings ----

void CScrollPane::AttachPanorama(CPanorama* panorama)
{
    itsPanorama = panorama;
    if (panorama)
        panorama->AttachScrollPane(this);
    // Adjusting comes first because it works out the divisors that UpdateThumbs uses. With a null
    // panorama both return at once.
    AdjustScrollBars();
    UpdateThumbs();
}

void CScrollPane::SetSteps(short h, short v)
{
    hStep = h;
    vStep = v;
}

void CScrollPane::GetSteps(short& h, short& v)
{
    h = hStep;
    v = vStep;
}

void CScrollPane::SetOverlap(short h, short v)
{
    hOverlap = h;
    vOverlap = v;
}

void CScrollPane::SetScrollFlag(bool autoHide) { autoHideBars = autoHide; }

// ---- Keeping the bars in step ----

bool CScrollPane::HoldsCorner(CScrollBar* bar)
{
    // Judged from the bar's length, not from a flag: a bar that leaves the corner free is 15
    // pixels short of the pane's inner length.
    if (!bar)
        return false;
    short w, h;
    bar->GetSize(w, h);
    return bar->IsVertical() ? h >= height - 2 : w >= width - 2;
}

// Refits both bars to the panorama's bounds, view and position. With automatic hiding on, it then
// decides which bars are needed, shows or hides them, and runs once more for the resized view. The
// extents, view sizes and divisors it stores are what the scrolling methods use, so it must run
// after a change in any of them.
void CScrollPane::AdjustScrollBars()
{
    if (!itsPanorama)
        return;
    itsPanorama->GetBoundsSize(hExtent, vExtent);
    itsPanorama->GetFrameUnits(hFrameUnits, vFrameUnits);
    const short oldHDivisor = hDivisor, oldVDivisor = vDivisor;
    hDivisor = DivisorFor(hExtent);
    vDivisor = DivisorFor(vExtent);
    // A step smaller than the divisor might not move the thumb by even one value.
    hStep = std::max(hStep, hDivisor);
    vStep = std::max(vStep, vDivisor);
    int32_t rh, rv;
    itsPanorama->GetRelativePosition(rh, rv);
    if (itsHBar) {
        // The maximum is the distance left to scroll, or the position itself if that lies further:
        // an extent of 1000 with a view of 300 gives 700, but 750 when the panorama stands at 750.
        itsHBar->SetMaxValue(BarValueFor(std::max(hExtent - hFrameUnits, rh), hDivisor));
        // A new divisor gives the old value another meaning, so it is set again here. Otherwise
        // the thumb is left to UpdateThumbs.
        if (hDivisor != oldHDivisor)
            itsHBar->SetValue(BarValueFor(rh, hDivisor));
        itsHBar->SetViewSize(hFrameUnits / hDivisor);
    }
    if (itsVBar) {
        itsVBar->SetMaxValue(BarValueFor(std::max(vExtent - vFrameUnits, rv), vDivisor));
        if (vDivisor != oldVDivisor)
            itsVBar->SetValue(BarValueFor(rv, vDivisor));
        itsVBar->SetViewSize(vFrameUnits / vDivisor);
    }
    if (!autoHideBars)
        return;

    short hs, vs;
    // Scales convert the 15 pixels of a bar into panorama units: at a scale of 5 a bar costs 3
    // units.
    itsPanorama->GetScales(hs, vs);
    const bool hVisible = itsHBar && itsHBar->IsVisible();
    const bool vVisible = itsVBar && itsVBar->IsVisible();
    // The view as it would be without the bars.
    if (vVisible)
        hFrameUnits = short(hFrameUnits + kBarInset / hs);
    if (hVisible)
        vFrameUnits = short(vFrameUnits + kBarInset / vs);
    // One bar can make the other necessary. At a scale of 1, take a 300 by 200 view of a 290 by
    // 400 panorama: width alone needs no bar, height does, and the vertical bar leaves 285, less
    // than 290, so the horizontal bar is needed after all.
    bool hNeeded = itsHBar && hFrameUnits < hExtent;
    if (hNeeded)
        vFrameUnits = short(vFrameUnits - kBarInset / vs);
    const bool vNeeded = itsVBar && vFrameUnits < vExtent;
    if (vNeeded)
        hFrameUnits = short(hFrameUnits - kBarInset / hs);
    if (!hNeeded && itsHBar && hFrameUnits < hExtent) { // the vertical bar narrowed the view
        hNeeded = true;
        vFrameUnits = short(vFrameUnits - kBarInset / vs);
    }

    // A bar alone takes the corner square; beside a size box the box keeps it.
    if (!itsSizeBox) {
        // Rect runs top, left, bottom, right, so this moves the right edge. HoldsCorner keeps a
        // bar that already has the corner from growing again.
        if (hNeeded && !vNeeded && !HoldsCorner(itsHBar))
            itsHBar->ChangeSizeBy(Rect { 0, 0, 0, kBarInset }, false);
        if (vNeeded && !hNeeded && !HoldsCorner(itsVBar))
            itsVBar->ChangeSizeBy(Rect { 0, 0, kBarInset, 0 }, false);
    }

    bool changed = false;
    Rect delta { 0, 0, 0, 0 };
    if (itsHBar && hNeeded != hVisible) {
        if (hNeeded)
            itsHBar->Show();
        else
            itsHBar->Hide();
        // The panorama loses the strip a bar appears on and gains the one it leaves; delta
        // collects both changes for a single resize below.
        delta.bottom = short(hNeeded ? -kBarInset : kBarInset);
        changed = true;
    }
    if (itsVBar && vNeeded != vVisible) {
        if (vNeeded)
            itsVBar->Show();
        else
            itsVBar->Hide();
        delta.right = short(vNeeded ? -kBarInset : kBarInset);
        changed = true;
    }

    // Gives the corner back when both bars show, and also when the bar goes into hiding, so that
    // it has its short length the next time it is needed.
    if (HoldsCorner(itsHBar) && (!hNeeded || vNeeded))
        itsHBar->ChangeSizeBy(Rect { 0, 0, 0, short(-kBarInset) }, false);
    else if (HoldsCorner(itsVBar) && (!vNeeded || hNeeded))
        itsVBar->ChangeSizeBy(Rect { 0, 0, short(-kBarInset), 0 }, false);

    if (changed) {
        itsPanorama->FollowEnclosureResize(delta);
        // With the flag off, the nested call refits the values to the resized view and returns
        // before the show-or-hide part, which ends the recursion. The flag is put back even if
        // that call raises.
        autoHideBars = false;
        try {
            AdjustScrollBars();
        } catch (...) {
            autoHideBars = true;
            throw;
        }
        autoHideBars = true;
    }
}

// Uses the divisors from the latest AdjustScrollBars, so that must run first when the bounds have
// changed.
void CScrollPane::UpdateThumbs()
{
    if (!itsPanorama)
        return;
    int32_t rh, rv;
    itsPanorama->GetRelativePosition(rh, rv);
    if (itsHBar)
        itsHBar->SetValue(BarValueFor(rh, hDivisor));
    if (itsVBar)
        itsVBar->SetValue(BarValueFor(rv, vDivisor));
}

// ---- Scrolling ----

void CScrollPane::ScrollActionProc(ControlRecord** control, short part)
{
    // The Control Manager reports no part while the mouse is held outside the one pressed;
    // scrolling pauses until it returns.
    if (part == kControlNoPart)
        return;
    if (part == kControlPageUpPart || part == kControlPageDownPart) {
        // Keeps page steps at least 10 ticks apart on fast machines: 4 ticks after the last one,
        // it waits 6 more. The unsigned subtraction stays right when the tick count wraps.
        uint32_t since = TickCount() - gLastPageStepTicks;
        if (since < kPageStepTicks) {
            UInt32 finalTicks = 0;
            Delay(kPageStepTicks - since, &finalTicks);
        }
        gLastPageStepTicks = TickCount();
    }
    auto* bar = reinterpret_cast<CScrollBar*>(GetControlReference(control));
    auto* pane = bar ? dynamic_cast<CScrollPane*>(bar->GetSupervisor()) : nullptr;
    if (!pane)
        return;
    if (bar->IsVertical())
        pane->DoVerticalScroll(part);
    else
        pane->DoHorizontalScroll(part);
}

// Works out a signed distance in units for one click and limits it to the bounds. An unknown part
// gives 0, which the callers take as nothing to do.
int32_t CScrollPane::ScrollAmountFor(
    short part, short step, short overlap, short frameUnits, int32_t extent, int32_t relative)
{
    int32_t amount = 0;
    switch (part) {
    case kControlUpButtonPart:
        amount = -step;
        break;
    case kControlDownButtonPart:
        amount = step;
        break;
    case kControlPageUpPart:
        // A page is the view less the overlap, 280 for a view of 300 and an overlap of 20. An
        // overlap as large as the view still moves by 1, so paging does not stall or reverse.
        amount = std::min(overlap - frameUnits, -1);
        break;
    case kControlPageDownPart:
        amount = std::max(frameUnits - overlap, 1);
        break;
    default:
        break;
    }
    // With a step of 20, position 8 scrolls back by just 8. Going forward, an extent of 1000, a
    // view of 300 and position 690 leave 10; past the end the result is 0.
    if (amount < 0)
        amount = std::max(amount, -relative);
    else if (amount > 0)
        amount = std::max(std::min(amount, extent - relative - frameUnits), 0);
    return amount;
}

void CScrollPane::DoHorizontalScroll(short part)
{
    if (!itsPanorama)
        return;
    short h = 1, v = 1;
    // The panorama supplies the steps, so the pane's own hStep is not read directly here.
    itsPanorama->GetScrollSteps(h, v);
    int32_t rh, rv;
    itsPanorama->GetRelativePosition(rh, rv);
    int32_t amount = ScrollAmountFor(part, h, hOverlap, hFrameUnits, hExtent, rh);
    if (!amount)
        return;
    ScrollPanoramaBy(amount, 0);
    // Scrolling may change the range, so the bars are refitted before the thumbs are placed by the
    // new divisors.
    AdjustScrollBars();
    UpdateThumbs();
    if (itsHBar)
        itsHBar->SetPreparedView(); // the Control Manager goes on tracking it
}

// Mirrors DoHorizontalScroll for the other axis, including preparing the bar again for the
// tracking still under way.
void CScrollPane::DoVerticalScroll(short part)
{
    if (!itsPanorama)
        return;
    short h = 1, v = 1;
    itsPanorama->GetScrollSteps(h, v);
    int32_t rh, rv;
    itsPanorama->GetRelativePosition(rh, rv);
    int32_t amount = ScrollAmountFor(part, v, vOverlap, vFrameUnits, vExtent, rv);
    if (!amount)
        return;
    ScrollPanoramaBy(0, amount);
    AdjustScrollBars();
    UpdateThumbs();
    if (itsVBar)
        itsVBar->SetPreparedView();
}

// Expects the bar to hold its new value already. The thumbs are not set from here, which leaves
// the value to the tracking code that is moving it.
void CScrollPane::ThumbMoved(short hChange, short vChange)
{
    if (!itsPanorama)
        return;
    int32_t rh, rv;
    itsPanorama->GetRelativePosition(rh, rv);
    // At either end the bar's value stands for the bounds' edge itself, so that rounding by
    // the divisor never leaves the content short of its start or its end.
    auto amountFor = [](CScrollBar* bar, short change, int32_t relative, int32_t extent, short frameUnits,
                         short divisor) -> int32_t {
        // The axis that did not move must be left out: its bar may rest at an end, and the tests
        // below would then scroll it.
        if (!bar || !change)
            return 0;
        short value = bar->GetValue();
        if (value == bar->GetMinValue())
            return -relative;
        if (value == bar->GetMaxValue())
            return std::max(extent - frameUnits - relative, 0);
        // Between the ends, a change of 3 with a divisor of 4 scrolls 12 units.
        return int32_t(change) * divisor;
    };
    int32_t h = amountFor(itsHBar, hChange, rh, hExtent, hFrameUnits, hDivisor);
    int32_t v = amountFor(itsVBar, vChange, rv, vExtent, vFrameUnits, vDivisor);
    if (h || v)
        ScrollPanoramaBy(h, v);
}

void CScrollPane::ScrollPanoramaBy(int32_t h, int32_t v)
{
    if (itsPanorama)
        itsPanorama->ScrollByUnits(h, v, true);
}

// ---- Geometry and drawing ----

void CScrollPane::GetInteriorRect(Rect32& r)
{
    r = frame;
    // One pixel on each side is the pane's edge. A hidden bar takes no room: a pane 200 wide has
    // 198 inside, or 183 beside a visible vertical bar.
    InsetRect32(&r, 1, 1);
    if (itsHBar && itsHBar->IsVisible())
        r.bottom -= kBarInset;
    if (itsVBar && itsVBar->IsVisible())
        r.right -= kBarInset;
}

void CScrollPane::DrawIfVisible(const Rect*)
{
    // Two visible bars without a size box leave a 15-pixel square that neither covers, so the pane
    // erases it. In other cases there is no such gap.
    if (itsSizeBox || !itsHBar || !itsVBar || !itsHBar->IsVisible() || !itsVBar->IsVisible())
        return;
    Rect corner;
    FrameToPortRect(Rect32 { frame.bottom - kScrollBarThickness, frame.right - kScrollBarThickness,
                        frame.bottom - 1, frame.right - 1 },
        corner);
    EraseRect(&corner);
}

void CScrollPane::ChangeSizeBy(const Rect& delta, bool redraw)
{
    // The pane takes its new size first, because refitting compares the bars' lengths with the
    // pane's width and height.
    CPane::ChangeSizeBy(delta, redraw);
    AdjustScrollBars();
    UpdateThumbs();
}
