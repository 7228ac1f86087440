/*
 * Makes each tab reach forward to a stop in drawing, hit testing, caret placement and line
 * breaking alike. Each hook cuts its run at the tabs, measures the pieces between them with
 * QuickDraw or the pane's default routine, and asks the pane how far the next stop lies. Runs
 * without a tab, and runs that UsesTabLayout turns down, go whole to the pane's default routine.
 * Stops are counted from the destination's left edge, and the hooks must agree on that origin, or
 * the caret would drift away from the drawn text.
 */
#include "textpanes/TabStops.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"
#include "textpanes/SteText.h"

#include <cstring>

namespace {

constexpr UInt8 kTab = 0x09;
constexpr Point kOne { 1, 1 };

CSteText* PaneOf(SteInstance* inst)
{
    CSteText* pane = inst ? reinterpret_cast<CSteText*>(inst->refCon) : nullptr;
    return pane;
}

const UInt8* NextTab(const UInt8* from, const UInt8* end)
{
    // With from equal to end the size is 0 and memchr finds nothing, which ends the callers' loops
    // when a tab closes the run.
    return static_cast<const UInt8*>(std::memchr(from, kTab, size_t(end - from)));
}

bool HasTab(const void* text, long length)
{
    // The length is tested first because a negative one would turn into a huge size_t.
    return length > 0 && std::memchr(text, kTab, size_t(length)) != nullptr;
}

// Adds half a pixel and clears the fraction: 12.5 (0x000C8000) becomes 13.0 (0x000D0000), while
// -1.0 stays -1.0.
Fixed RoundedToPixel(Fixed w) { return Fixed((SInt32(w) + 0x8000) & ~0xFFFF); }

long PixelOf(Fixed w) { return long((SInt32(w) + 0x8000) >> 16); }

SInt32 DestLeft(SteInstance* inst) { return inst->currentView ? inst->currentView->destRect.left : 0; }

SInt32 DestWidth(SteInstance* inst)
{
    return inst->currentView ? inst->currentView->destRect.right - inst->currentView->destRect.left : 0;
}

} // namespace

bool IsValidTabStopList(const void* data, long size)
{
    if (!data || size < 4)
        return false;
    qb::ByteReader r(data, size_t(size));
    const int16_t count = r.s16();
    const int16_t interval = r.s16();
    // A count of 3 needs 4 + 6 = 10 bytes. Bytes beyond the counted stops are accepted.
    if (count < 0 || interval <= 0 || size < 4 + 2 * long(count))
        return false;
    // The lowest value lets the first stop be anything. Equal neighbours pass as well, since only
    // a falling stop is refused.
    int16_t previous = INT16_MIN;
    for (int16_t i = 0; i < count; ++i) {
        const int16_t stop = r.s16();
        if (stop < previous)
            return false;
        previous = stop;
    }
    return r.ok();
}

bool IsValidTabStopList(Handle list)
{
    return list && *list && IsValidTabStopList(*list, GetHandleSize(list));
}

long DistanceToNextTab(Handle list, long x)
{
    long interval = kDefaultTabInterval;
    if (IsValidTabStopList(list)) {
        qb::ByteReader r(*list, size_t(GetHandleSize(list)));
        const int16_t count = r.s16();
        interval = r.s16();
        for (int16_t i = 0; i < count; ++i) {
            const long stop = r.s16();
            // The test is strict, so a tab that starts exactly on a stop moves on to the following
            // one.
            if (stop > x)
                return stop - x;
        }
    }
    // The multiples count from 0, not from the last stop: with a single stop at 40 and an interval
    // of 30, x = 45 gives 30 * 2 - 45 = 15 and the tab ends at 60. At x = 60 the result is a full
    // 30.
    return interval * (x / interval + 1) - x;
}

// Answers true whenever the paragraph can't be determined, so tab stops are the rule and centred
// or right-aligned text the exception.
bool UsesTabLayout(const void* runText, SteInstance* inst)
{
    if (!inst || !inst->text || !*inst->text)
        return true;
    const auto* start = SteTextOf(inst);
    const auto* at = static_cast<const UInt8*>(runText);
    // The offset below is meaningful only for a pointer into the instance's own text. The position
    // just past the last byte is let through.
    if (at < start || at > start + inst->textLength)
        return true;
    OSType justification = 0;
    if (SteGetAttribute(SInt32(at - start), FourCC("pjst"), &justification, 4, inst) != noErr)
        return true;
    return justification != FourCC("cent") && justification != FourCC("rght");
}

void TabDrawTextHook(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance* inst)
{
    CSteText* pane = PaneOf(inst);
    if (!pane || !HasTab(text, length) || !UsesTabLayout(text, inst)) {
        pane ? pane->DefaultDrawText(text, length, slop, runPosition, inst)
             : DrawJustified(text, length, slop, runPosition, kOne, kOne);
        return;
    }
    const auto* p = reinterpret_cast<const UInt8*>(text);
    const UInt8* end = p + length;
    const UInt8* segment = p;
    while (const UInt8* tab = NextTab(segment, end)) {
        // DrawText leaves the pen at the end of the piece, so the pen itself carries the position
        // from one piece to the next.
        DrawText(text, SInt16(segment - p), SInt16(tab - segment));
        Point pen;
        GetPen(&pen);
        // The pen is in port coordinates and the stops are not. With the pen at 75 and the
        // destination's left at 10, x is 65; an interval of 30 gives a move of 25, to 100 in the
        // port.
        Move(SInt16(pane->DistanceToNextTab(long(pen.h) - DestLeft(inst))), 0);
        segment = tab + 1;
    }
    DrawText(text, SInt16(segment - p), SInt16(end - segment));
}

// Walks the run from its left edge, taking each piece and each tab off the remaining width until
// the point falls inside one of them. A width of -1 tells the caller that the point was found;
// otherwise the width left beyond the run goes back.
SInt16 TabPixelToCharHook(Ptr text, SInt16 length, Fixed slop, Fixed* width, Boolean* leadingEdge,
    JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst)
{
    CSteText* pane = PaneOf(inst);
    if (!pane || !HasTab(text, length) || !UsesTabLayout(text, inst))
        return pane
            ? pane->DefaultPixelToChar(text, length, slop, width, leadingEdge, runPosition, portionLeft, inst)
            : 0;
    const auto* p = reinterpret_cast<const UInt8*>(text);
    const UInt8* end = p + length;
    const UInt8* segment = p;
    Fixed remaining = *width;
    Fixed position = portionLeft; // from the destination's left edge
    *leadingEdge = true;
    while (remaining > 0) {
        const UInt8* tab = NextTab(segment, end);
        if (!tab)
            break;
        Fixed left = 0;
        Boolean leading = true;
        SInt16 passed = PixelToChar(
            segment, SInt32(tab - segment), 0, remaining, &leading, &left, runPosition, kOne, kOne);
        if (left < 0) { // the point lies inside the segment
            *leadingEdge = leading;
            *width = -1 << 16;
            return SInt16(segment - p + passed);
        }
        // What PixelToChar took off the remaining width is the width of the piece.
        position += remaining - left;
        remaining = left;
        const Fixed advance = Fixed(pane->DistanceToNextTab(PixelOf(position)) << 16);
        if (remaining < advance) { // the point lies on the tab itself
            // A tab is split at its middle like a character: in a tab 20 pixels wide, a point 12
            // pixels in yields the offset after the tab, with leadingEdge false.
            const bool after = remaining > advance / 2;
            *leadingEdge = !after;
            *width = -1 << 16;
            return SInt16(tab - p + (after ? 1 : 0));
        }
        remaining -= advance;
        position += advance;
        segment = tab + 1;
    }
    SInt16 offset = SInt16(segment - p);
    if (remaining > 0) {
        Fixed left = 0;
        Boolean leading = true;
        const Fixed lastSlop = segment == p ? slop : 0;
        offset = SInt16(offset
            + PixelToChar(segment, SInt32(end - segment), lastSlop, remaining, &leading, &left, runPosition,
                kOne, kOne));
        *leadingEdge = leading;
        remaining = left;
    }
    *width = RoundedToPixel(remaining);
    return offset;
}

SInt16 TabCharToPixelHook(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst)
{
    CSteText* pane = PaneOf(inst);
    if (!pane || !HasTab(text, length) || !UsesTabLayout(text, inst))
        return pane
            ? pane->DefaultCharToPixel(text, length, slop, offset, direction, runPosition, portionLeft, inst)
            : 0;
    const auto* p = reinterpret_cast<const UInt8*>(text);
    const UInt8* end = p + length;
    const UInt8* segment = p;
    // Clamped to the run, so an offset outside it gives one of the run's ends.
    const UInt8* target = p + std::min<SInt32>(std::max<SInt32>(offset, 0), length);
    long x = 0;
    while (const UInt8* tab = NextTab(segment, end)) {
        // A tab at the target itself isn't crossed: in "ab", tab, "c", offset 2 gives the width of
        // "ab", and offset 3 the stop after it.
        if (tab >= target)
            break;
        x += TextWidth(text, SInt16(segment - p), SInt16(tab - segment));
        x += pane->DistanceToNextTab(long(portionLeft) + x);
        segment = tab + 1;
    }
    x += CharToPixel(
        segment, SInt32(end - segment), 0, SInt32(target - segment), direction, runPosition, kOne, kOne);
    return SInt16(x);
}

StyledLineBreakCode TabLineBreakHook(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst)
{
    CSteText* pane = PaneOf(inst);
    if (!pane || !HasTab(text + runStart, runEnd - runStart) || !UsesTabLayout(text + runStart, inst))
        return pane ? pane->DefaultLineBreak(text, length, runStart, runEnd, width, offset, inst)
                    : StyledLineBreakCode(smBreakOverflow);
    const auto* p = reinterpret_cast<const UInt8*>(text);
    SInt32 segment = runStart;
    // A nonzero offset on entry marks the first run on the line, as in StyledLineBreak. It holds
    // only for the first piece; after a tab the line already has content, so 0 is passed on.
    SInt32 firstOnLine = *offset;
    for (;;) {
        const UInt8* tab = NextTab(p + segment, p + runEnd);
        if (!tab)
            break;
        const SInt32 at = SInt32(tab - p);
        SInt32 breakAt = firstOnLine;
        StyledLineBreakCode code = pane->DefaultLineBreak(text, length, segment, at, width, &breakAt, inst);
        // smBreakOverflow means that the whole piece fits and the search goes on at the tab. Any
        // other code is a break already found.
        if (code != smBreakOverflow || at >= length) {
            *offset = breakAt;
            return code;
        }
        // The space used so far gives the position. This relies on DefaultLineBreak having taken
        // the piece's width off *width.
        const long x = DestWidth(inst) - PixelOf(*width);
        const Fixed advance = Fixed(pane->DistanceToNextTab(x) << 16);
        // In a destination 200 wide with 10 left, x is 190. At an interval of 30 the next stop is
        // 210, so the advance of 20 doesn't fit; the tab stays on this line and the next line
        // starts behind it.
        if (*width < advance) { // the next stop lies beyond the edge: break after the tab
            *offset = at + 1;
            return smBreakWord;
        }
        *width -= advance;
        segment = at + 1;
        firstOnLine = 0;
    }
    SInt32 breakAt = firstOnLine;
    StyledLineBreakCode code = pane->DefaultLineBreak(text, length, segment, runEnd, width, &breakAt, inst);
    *offset = breakAt;
    return code;
}
