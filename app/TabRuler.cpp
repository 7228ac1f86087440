/*
 * Keeps a list of tab stops in a handle, draws it over a scale and edits it by mouse drags. Apart
 * from the repair, code reads the list by unpacking it into a Tabs value with ReadTabs, and an
 * edit changes such a value and packs it back with WriteTabs. SetTabs repairs an incoming list
 * before keeping it, because drawing and editing rely on ascending stops and an interval of at
 * least 1. OnPress sets dragMode and dragPosition, which PositionAt and DrawIfVisible read; a
 * grabbed stop leaves the list at the press, and the result is stored on release and handed to the
 * text.
 */
#include "app/TabRuler.h"

#include "app/BodyScrollPane.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/quickdraw/quickdraw.h"
#include "textpanes/SteText.h"
#include "textpanes/TabStops.h"
#include "views/ColourIcon.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/MouseTracking.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr short kStopIconID = 100, kIntervalIconID = 101, kHandleIconID = 102;
constexpr short kMinInterval = 20; // the interval handle stays this far right of the edge
constexpr short kTopBand = 6;
constexpr short kIntervalReach = 5, kStopReach = 3, kSnapReach = 1;

constexpr RGBColor kEdgeGrey { 0xA5A5, 0xA5A5, 0xA5A5 };
constexpr RGBColor kDimmedLine { 0x5000, 0x5000, 0x5000 };
constexpr RGBColor kTopLight { 0xEFEF, 0xF7F7, 0xF7F7 };
constexpr RGBColor kInnerLight { 0xE7E7, 0xE7E7, 0xEFEF };
constexpr RGBColor kInnerShade { 0xBDBD, 0xC6C6, 0xDEDE };
constexpr RGBColor kBarFace { 0xCECE, 0xD6D6, 0xE7E7 };
constexpr RGBColor kLongTickColour { 0x5353, 0x5353, 0x5353 };
constexpr RGBColor kShortTickColour { 0x9494, 0x9494, 0x9494 };

struct Tabs {
    short interval = short(kDefaultTabInterval);
    std::vector<int16_t> stops;
};

// The bytes are a 16-bit count, a 16-bit interval, then one 16-bit value for each stop. A null or
// emptied handle gives the default interval and no stops, so callers need no test of their own.
Tabs ReadTabs(Handle list)
{
    Tabs t;
    if (!list || !*list)
        return t;
    const long size = GetHandleSize(list);
    qb::ByteReader r(*list, size_t(size));
    const int16_t count = r.s16();
    t.interval = r.s16();
    // A count larger than the data ends the loop at the first failed read, and that failed value
    // is not kept.
    for (int16_t i = 0; i < count && r.ok(); ++i) {
        const int16_t stop = r.s16();
        if (r.ok())
            t.stops.push_back(stop);
    }
    return t;
}

void WriteTabs(Handle list, const Tabs& t)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    w.s16(int16_t(t.stops.size()));
    w.s16(t.interval);
    for (int16_t stop : t.stops)
        w.s16(stop);
    // Resizing may move the block, so `*list` is read only afterwards. A failure raises before any
    // byte is copied.
    SetHandleSize(list, Size(bytes.size()));
    if (MemError() != noErr)
        RaiseError(memFullErr);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(*list));
}

bool SameLists(Handle a, Handle b)
{
    if (!a || !b)
        return a == b;
    const Tabs x = ReadTabs(a), y = ReadTabs(b);
    return x.interval == y.interval && x.stops == y.stops;
}

void VLine(short h, short top, short bottom)
{
    MoveTo(h, top);
    LineTo(h, bottom);
}

void HLine(short left, short right, short v)
{
    MoveTo(left, v);
    LineTo(right, v);
}

} // namespace

bool RepairTabStopList(Handle list)
{
    if (!list)
        return false;
    const long size = *list ? GetHandleSize(list) : 0;
    Tabs t;
    int16_t count = 0;
    bool changed = size < 4;
    if (size >= 4) {
        qb::ByteReader r(*list, size_t(size));
        count = r.s16();
        t.interval = r.s16();
        // The room is what the handle can hold: 10 bytes leave room for 3 stops, so a count of 7
        // becomes 3, and a negative count becomes 0.
        const long room = (size - 4) / 2;
        if (count < 0 || count > room) {
            changed = true;
            count = int16_t(std::clamp<long>(count, 0, room));
        }
        if (size != 4 + 2 * long(count))
            changed = true; // bytes past the stops go
        for (int16_t i = 0; i < count; ++i)
            t.stops.push_back(r.s16());
    }
    if (t.interval < 1) {
        t.interval = short(kDefaultTabInterval);
        changed = true;
    }
    // Works on a copy so that the comparison shows whether anything had to change: 72, 0, 36, 72
    // becomes 36, 72. unique drops only neighbouring duplicates, so the sort has to come first.
    std::vector<int16_t> sound = t.stops;
    sound.erase(std::remove_if(sound.begin(), sound.end(), [](int16_t s) { return s <= 0; }), sound.end());
    std::sort(sound.begin(), sound.end());
    sound.erase(std::unique(sound.begin(), sound.end()), sound.end());
    changed = changed || sound != t.stops;
    if (changed) {
        t.stops = sound;
        WriteTabs(list, t);
    }
    return changed;
}

CTabRuler::~CTabRuler()
{
    if (tabs)
        DisposeHandle(tabs);
    for (CEIcon* icon : { stopIcon, intervalIcon, handleIcon })
        if (icon)
            CEIcon::ReleaseCachedIcon(icon);
}

void CTabRuler::Init(CBodyScrollPane* scrollPane, CBureaucrat* document, CSteText* aText)
{
    Rect32 interior;
    scrollPane->GetInteriorRect(interior);
    SetUpPane(scrollPane, document, short(interior.right - interior.left), kHeight, interior.left,
        interior.top, sizELASTIC, sizFIXEDTOP);
    text = aText;
    stopIcon = CEIcon::AcquireCachedIcon(kStopIconID, kStopIconID);
    intervalIcon = CEIcon::AcquireCachedIcon(kIntervalIconID, kIntervalIconID);
    handleIcon = CEIcon::AcquireCachedIcon(kHandleIconID, kHandleIconID);
    SetWantsClicks(true);
    Hide();
}

// Splits a unit into four or five steps, then halves steps wider than 8 pixels. 72 points give 72
// / 4 = 18, halved to 9 with 8 ticks a unit, the same values the members start with. A unit of 12
// points is too narrow and counts by tens: 120 / 5 = 24, halved to 12 with 10 ticks.
void CTabRuler::SetUnits(short first, short second)
{
    float size = second ? float(first) / float(second) : 72.0f;
    ticksPerUnit = 5;
    if (size == 1.0f || size == 72.0f) {
        size = 72.0f;
        ticksPerUnit = 4;
    } else if (size > 0 && size < 15.0f) {
        size *= 10.0f;
    }
    if (size <= 0)
        size = 72.0f;
    tickSpacing = size / float(ticksPerUnit);
    halved = false;
    if (tickSpacing > 8.0f) {
        tickSpacing /= 2.0f;
        ticksPerUnit = short(ticksPerUnit * 2);
        halved = true;
    }
    InvalidateFrame();
}

void CTabRuler::SetTabs(Handle aTabs, bool dim)
{
    if (!FW_CHECK(aTabs, "CTabRuler"))
        return;
    RepairTabStopList(aTabs);
    // Compared before the old list is disposed of, since SameLists reads both. A call with the
    // handle already held must not dispose of it, hence the test below.
    const bool differs = !SameLists(aTabs, tabs) || dim != dimmed;
    if (tabs && tabs != aTabs)
        DisposeHandle(tabs);
    tabs = aTabs;
    dimmed = dim;
    SetWantsClicks(!dimmed);
    HandToText();
    if (differs && IsReallyVisible())
        DrawAreaNow(nullptr);
}

void CTabRuler::SetDimmed(bool dim)
{
    if (dim == dimmed)
        return;
    dimmed = dim;
    SetWantsClicks(!dimmed);
    if (IsReallyVisible())
        DrawAreaNow(nullptr);
}

void CTabRuler::HandToText()
{
    if (text && tabs)
        text->SetTabStops(tabs);
}

short CTabRuler::LastStop() const
{
    const Tabs t = ReadTabs(tabs);
    return t.stops.empty() ? 0 : t.stops.back();
}

std::vector<RulerTick> CTabRuler::Ticks(short left, short right) const
{
    std::vector<RulerTick> ticks;
    if (tickSpacing <= 0)
        return ticks;
    float x = 0;
    // k goes on counting through marks left of `left`, so a mark's kind doesn't depend on where
    // the range begins. With a spacing of 9, 8 ticks a unit and halving, k = 4 gives a middle tick
    // at 36 and k = 8 a long one at 72.
    for (long k = 1;; ++k) {
        x += tickSpacing;
        const long h = long(x + 0.5f);
        if (h >= right)
            break;
        if (h < left)
            continue;
        uint8_t kind = kShortTick;
        if (k % ticksPerUnit == 0)
            kind = kLongTick;
        else if (halved && k % (ticksPerUnit / 2) == 0)
            kind = kMiddleTick;
        ticks.push_back(RulerTick { short(h), kind });
    }
    return ticks;
}

void CTabRuler::DrawIfVisible(const Rect*)
{
    Rect R;
    FrameToPortRect(frame, R);
    const bool colour = GetMaxDepthForRect(R) > 2;
    PenNormal();
    const short h0 = R.left; // port h of the frame's left edge

    // The base lines.
    RGBForeColor(colour && !dimmed ? &kEdgeGrey : &kRGBWhite);
    HLine(R.left, short(R.right - 1), short(R.bottom - 1));
    RGBForeColor(colour && dimmed ? &kDimmedLine : &kRGBBlack);
    HLine(R.left, short(R.right - 1), short(R.bottom - 2));

    // The bar.
    Rect S = R;
    S.bottom = short(S.bottom - 2);
    if (colour) {
        RGBForeColor(&kRGBWhite);
        HLine(S.left, short(S.right - 1), S.top);
        VLine(S.left, S.top, short(S.bottom - 1));
        SetShadeForeColour(kEdgeGrey, dimmed);
        HLine(short(S.left + 1), short(S.right - 1), short(S.bottom - 1));
        VLine(short(S.right - 1), short(S.top + 1), short(S.bottom - 1));
        SetShadeForeColour(kTopLight, dimmed);
        HLine(short(S.left + 1), short(S.right - 2), short(S.top + 1));
        SetShadeForeColour(kInnerLight, dimmed);
        HLine(short(S.left + 1), short(S.right - 2), short(S.top + 2));
        VLine(short(S.left + 1), short(S.top + 2), short(S.bottom - 2));
        SetShadeForeColour(kInnerShade, dimmed);
        HLine(short(S.left + 2), short(S.right - 2), short(S.bottom - 2));
        VLine(short(S.right - 2), short(S.top + 2), short(S.bottom - 2));
        Rect face { short(S.top + 3), short(S.left + 2), short(S.bottom - 2), short(S.right - 2) };
        SetShadeForeColour(kBarFace, dimmed);
        PaintRect(&face);
    } else {
        EraseRect(&S);
    }

    // The working area, clipped to within the current clip.
    const Rect W { short(R.top + 1), short(R.left + 2), short(R.bottom - 3), short(R.right - 2) };
    RgnHandle savedClip = NewRgn(), clip = NewRgn();
    GetClip(savedClip);
    RectRgn(clip, &W);
    SectRgn(savedClip, clip, clip);
    SetClip(clip);
    DisposeRgn(clip);

    RGBForeColor(&kRGBBlack);
    for (short dv = 0; dv <= 8; dv = short(dv + 2))
        VLine(W.left, short(W.top + dv), short(W.top + dv));

    for (const RulerTick& t : Ticks(short(W.left - h0), short(W.right - h0))) {
        const short h = short(h0 + t.h);
        const short up = t.kind == kLongTick ? 6 : t.kind == kMiddleTick ? 5 : 3;
        SetShadeForeColour(t.kind == kShortTick ? kShortTickColour : kLongTickColour, dimmed);
        VLine(h, short(W.bottom - 1), short(W.bottom - up));
    }

    const short state = dimmed ? short(kIconGhosted) : short(kIconNormal); // dimmed: the inactive look
    const Tabs t = ReadTabs(tabs);
    for (int16_t s : t.stops)
        if (W.left + s < W.right + 5)
            stopIcon->Draw(short(W.left + s - 3), short(W.top + 1), state, 0);
    if (t.interval > 0) {
        // Default marks begin at the first multiple of the interval past the last stop: with the
        // last at 100 and an interval of 72, (1 + 1) * 72 = 144. While a stop is dragged, the last
        // stop from before the drag is used, so the marks hold still although the list has
        // changed.
        const short last
            = dragMode == kStopDrag ? lastStopBeforeDrag : (t.stops.empty() ? 0 : t.stops.back());
        for (long m = (long(last) / t.interval + 1) * t.interval; W.left + m < W.right + 5; m += t.interval)
            intervalIcon->Draw(short(W.left + m - 3), short(W.top + 1), state, 0);
    }
    // The dragged stop is out of the list, so it is drawn here; the test skips it while it is off
    // the ruler.
    if (dragMode == kStopDrag && dragPosition >= 0)
        stopIcon->Draw(short(W.left + dragPosition - 3), short(W.top + 1), state, 0);
    const short handleAt = dragMode == kIntervalDrag ? dragPosition : t.interval;
    handleIcon->Draw(short(W.left + handleAt - 3), W.top, state, 0);

    SetClip(savedClip);
    DisposeRgn(savedClip);
    RGBForeColor(&kRGBBlack);
    RGBBackColor(&kRGBWhite);
}

Rect32 CTabRuler::DragArea() const
{
    Rect32 R = frame;
    InsetRect32(&R, 2, 2);
    return R;
}

// Needs dragMode set beforehand. The pointer may stray 30 pixels sideways, 5 above or 20 below and
// still count; it is then clamped to the area. Further out, an interval drag goes back to the
// stored interval, while a stop drag gives kOffRuler, which removes the stop if it ends there.
short CTabRuler::PositionAt(const Point32& p) const
{
    const Rect32 R = DragArea();
    if (p.h < R.left - 30 || p.h >= R.right + 30 || p.v < R.top - 5 || p.v >= R.bottom + 20)
        return dragMode == kIntervalDrag ? ReadTabs(tabs).interval : kOffRuler;
    const int32_t left = dragMode == kIntervalDrag ? R.left + kMinInterval : R.left;
    short position = short(std::clamp<int32_t>(p.h, left, std::max(left, R.right - 1)) - R.left);
    // The first stop in reach wins: with stops at 100 and 102, a pointer at 101 lands on 100.
    for (int16_t s : ReadTabs(tabs).stops)
        if (std::abs(s - position) <= kSnapReach) {
            position = s;
            break;
        }
    return position;
}

void CTabRuler::RemoveStopAt(short index)
{
    Tabs t = ReadTabs(tabs);
    t.stops.erase(t.stops.begin() + index);
    WriteTabs(tabs, t);
}

// lower_bound keeps the stops ascending, and a position already taken adds nothing, which is how a
// stop dropped on another merges with it.
void CTabRuler::InsertStop(short position)
{
    Tabs t = ReadTabs(tabs);
    auto at = std::lower_bound(t.stops.begin(), t.stops.end(), position);
    if (at != t.stops.end() && *at == position)
        return;
    t.stops.insert(at, position);
    WriteTabs(tabs, t);
}

void CTabRuler::SetInterval(short interval)
{
    Tabs t = ReadTabs(tabs);
    t.interval = std::max<short>(1, interval);
    WriteTabs(tabs, t);
}

// `to` is included, hence the + 1. Clamping to the frame lets callers pass columns beyond either
// edge, and an empty result draws nothing.
void CTabRuler::RedrawColumns(int32_t from, int32_t to, short rows)
{
    Rect32 area { frame.top, std::max(frame.left, std::min(from, to)), frame.top + rows,
        std::min(frame.right, std::max(from, to) + 1) };
    if (area.left >= area.right)
        return;
    Rect r;
    FrameToWindowRect(area, r);
    DrawAreaNow(&r);
}

void CTabRuler::OnPress(Point where, int16_t, uint32_t)
{
    if (dimmed || !tabs)
        return;
    const Point32 p { where.v, where.h }; // clicks arrive in frame coordinates
    const Rect32 R = DragArea();
    const int32_t x = p.h - R.left;
    const Tabs before = ReadTabs(tabs);
    const int32_t wLeft = frame.left + 2; // positions count from the working area's left edge

    dragMode = kStopDrag;
    // The interval handle wins only in the top 6 rows of the area; lower down, a press at the same
    // place takes a stop there or adds one.
    if (p.v >= R.top && p.v < R.top + kTopBand && std::abs(x - before.interval) <= kIntervalReach)
        dragMode = kIntervalDrag;
    short start = kOffRuler;
    if (dragMode == kIntervalDrag) {
        start = before.interval;
    } else {
        // Saved before the removal below, since the drawing and the redraw at the end both measure
        // against it.
        lastStopBeforeDrag = before.stops.empty() ? 0 : before.stops.back();
        for (size_t i = 0; i < before.stops.size(); ++i)
            if (std::abs(before.stops[i] - x) <= kStopReach) {
                start = before.stops[i];
                RemoveStopAt(short(i));
                break;
            }
        if (start == kOffRuler)
            start = PositionAt(p); // a new stop where the press is
    }
    dragPosition = start;
    const short rows = dragMode == kIntervalDrag ? 4 : kHeight;
    RedrawColumns(wLeft + start - 3, wLeft + start + 5, rows);

    Point at;
    while (TrackMouseOnce(at, 3600)) {
        SetPreparedView();
        Point32 f;
        PortToFramePoint(at, f);
        const short position = PositionAt(f);
        if (position == dragPosition)
            continue;
        const short old = dragPosition;
        dragPosition = position;
        // An end that is off the ruler counts as the other end, so moving from 50 to off redraws
        // around 50 instead of from the left edge. The two positions differ, so at least one is on
        // the ruler.
        const int32_t from = std::min(old < 0 ? position : old, position < 0 ? old : position);
        const int32_t to = std::max(old, position);
        if (from >= 0 || to >= 0)
            RedrawColumns(wLeft + std::max<int32_t>(from, 0) - 3, wLeft + to + 5, rows);
    }

    const short finalPosition = dragPosition;
    const int mode = dragMode;
    // Cleared before the redraws below so that DrawIfVisible shows the stored list, not the drag.
    dragMode = kNoDrag;
    dragPosition = kOffRuler;
    if (mode == kStopDrag) {
        // Off the ruler or at 0 nothing is inserted; a grabbed stop, already removed, is then
        // gone.
        if (finalPosition > 0)
            InsertStop(finalPosition);
        const short last = LastStop();
        // A new last stop moves the place where the default marks begin, so everything to the
        // right is redrawn; otherwise the columns between the start and end of the drag are
        // enough.
        if (last != lastStopBeforeDrag)
            RedrawColumns(wLeft + std::min(last, lastStopBeforeDrag) - 3, frame.right);
        else
            RedrawColumns(wLeft + std::min<int32_t>(start, std::max<short>(finalPosition, 0)) - 3,
                wLeft + std::max(start, finalPosition) + 5);
    } else {
        SetInterval(finalPosition);
        RedrawColumns(wLeft + LastStop() - 3, frame.right);
    }
    HandToText();
    if (text)
        text->InvalidateFrame();
}
