// Breaking styled text into lines: full recalculation, re-breaking from the changed lines until
// the old breaks come back, line breaks by width, line heights with leading and paragraph
// spacing, and the slop and justification stretch of each line.
#include "textengine/layout/layout.h"

#include "textengine/instance/memory.h"
#include "textengine/layout/metrics.h"
#include "textengine/layout/runwalk.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Lines are records with a start offset and an origin, closed by one extra record that holds the
// text length and the text's height. Relayout works down from a changed line: it finds the next
// break, measures that line from its style runs, then inserts, overwrites or removes records until
// an old break comes back or the text ends. A full recalculation feeds the same loop one line
// spanning the whole text. Slop and stretch come from a separate walk over the finished lines, so
// it has to run after the breaks are settled.
SInt32 RoundFixed(Fixed f) { return SInt32((SInt64(f) + 0x8000) >> 16); }

// The dividend is widened before the shift, so its high bits survive: 3.0 / 2.0 gives 1.5. A zero
// divisor gives 0.
Fixed FixedDivide(Fixed a, Fixed b) { return b == 0 ? 0 : Fixed((SInt64(a) << 16) / b); }

SInt32 DestWidth(const SteView* view) { return view->destRect.right - view->destRect.left; }

// The width a line may fill, in 64 bits: destinations 32768 pixels wide or more, and indents,
// pass what a 16.16 value holds.
SInt64 LineRoom(const SteView* view, const SteRuler& ruler, bool paragraphStart)
{
    SInt64 room = (SInt64(DestWidth(view)) << 16) - ruler.leftIndent - ruler.rightIndent;
    // The first-line indent comes on top of the left indent, so a negative one widens the
    // paragraph's first line.
    if (paragraphStart)
        room -= ruler.firstIndent;
    return room;
}

Fixed ClampToFixed(SInt64 v) { return Fixed(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }

// Line origins and the text's height are held to 2^30 - 1 pixels: a line is at most 65534
// pixels tall, so enough tall lines from a hostile flavor would otherwise pass 32 bits, and
// positions computed from origins (a destination top plus an origin, a scroll distance) need
// room on either side.
constexpr SInt32 kMaxTextHeight = 0x3FFFFFFF;

SInt32 AddToOrigin(SInt32 origin, SInt64 delta)
{
    return SInt32(std::clamp<SInt64>(SInt64(origin) + delta, 0, kMaxTextHeight));
}

// Ascent and descent of [start, end), with the paragraph spacing of a line that ends at lineEnd.
void MeasureLine(
    SInt32 start, SInt32 end, SInt32 lineEnd, SInt16* ascentOut, SInt16* descentOut, SteInstance* inst)
{
    // Starting from 1 and 0 gives a line some height even if its runs report none.
    SInt32 ascent = 1, descent = 0;
    SInt32 r = SteOffsetToRun(start, inst);
    for (;;) {
        const SteRun* runs = SteStyleRunsOf(inst);
        const SteStyleEntry& e = SteStyleTableOf(inst)[runs[r].index];
        SInt32 a = 0, d = 0;
        if (SteObject* object = e.m.style.object) {
            // The align handler may change the object's height and baseline, so it runs before
            // they are read. Height 20 with baseline -5 gives ascent 15 and descent 5.
            SteAlignObject(object);
            a = object->height + object->baseline;
            d = -object->baseline;
        } else {
            a = e.m.ascent;
            d = e.m.lineHeight - e.m.ascent;
        }
        // A positive shift raises the run: 12 over 3 shifted by 4 becomes 16 over -1, and the
        // maximum below keeps the descent from going under 0.
        a += e.m.style.vShift;
        d -= e.m.style.vShift;
        ascent = std::max(ascent, a);
        descent = std::max(descent, d);
        // The test comes after a run has been measured, so an empty range still takes the height
        // of the run at start.
        if (r + 1 >= inst->styleRunCount || SteStyleRunsOf(inst)[r + 1].start >= end)
            break;
        ++r;
    }

    const SteRuler& ruler = SteRulerAt(start, inst);
    Fixed L = ruler.leading;
    if (L > 0) {
        // The descent's share of what leading adds is descent / H, computed without rounding
        // the share itself.
        SInt32 H = ascent + descent;
        if (ruler.flags & kSteLeadingAbsolute) {
            // Absolute leading is the wanted line height. With ascent 12, descent 4 and leading
            // 20.0, diff is 4, below is (4 * 4 * 2 + 16) / 32 = 1, and the line becomes 15 over 5.
            SInt32 diff = SInt32((SInt64(L) - (SInt64(H) << 16) + 0x8000) >> 16);
            if (diff > 0) {
                SInt32 below = H > 0 ? SInt32((SInt64(diff) * descent * 2 + H) / (2 * H)) : 0;
                descent += below;
                ascent += diff - below;
            } else if (diff < 0 && !(ruler.flags & kSteLeadingAtLeastBit)) {
                // Shrinking takes from the ascent first and leaves it at least 1. For 12 over 4,
                // leading 10.0 gives 6 over 4; leading 3.0 leaves a rest of 13 - 11 = 2, so the
                // line becomes 1 over 2.
                if (-diff < ascent) {
                    ascent += diff;
                } else {
                    SInt32 rest = -diff - (ascent - 1);
                    ascent = 1;
                    descent = std::max<SInt32>(0, descent - rest);
                }
            }
        } else if (!(ruler.flags & kSteLeadingAtLeastBit)) {
            // Relative leading is the fraction of the height to add: 0.5 on 12 over 4 adds 8, of
            // which 2 go below, giving 18 over 6. The clamps keep the later sums within 32 bits.
            SInt32 extra = SInt32(std::clamp<SInt64>((SInt64(H) * L + 0x8000) >> 16, -0x7FFFFF, 0x7FFFFF));
            SInt32 below
                = SInt32(std::clamp<SInt64>((SInt64(descent) * L + 0x8000) >> 16, -0x7FFFFF, 0x7FFFFF));
            descent += below;
            ascent += extra - below;
        }
    }
    // Paragraph spacing is added after leading, so leading does not scale it. The end test uses
    // lineEnd because the measured range may leave out the closing CR.
    if (SteLineStartsParagraph(start, inst))
        ascent += RoundFixed(ruler.spaceBefore);
    if (SteLineEndsParagraph(lineEnd, inst))
        descent += RoundFixed(ruler.spaceAfter);
    *ascentOut = SInt16(std::clamp<SInt32>(ascent, 0, kSteMax16));
    *descentOut = SInt16(std::clamp<SInt32>(descent, 0, kSteMax16));
}

void RemoveLines(SInt32 from, SInt32 count, SteInstance* inst)
{
    if (count <= 0)
        return;
    SteLine* lines = SteLinesOf(inst);
    std::memmove(
        lines + from, lines + from + count, size_t(inst->lineCount + 1 - from - count) * sizeof(SteLine));
    inst->lineCount -= count;
    SetHandleSize(inst->lines, Size((inst->lineCount + 1) * sizeof(SteLine)));
}

// State carried from portion to portion: remaining and units start afresh on each line, while
// smallest runs over the whole walk.
struct SlopContext {
    SInt64 remaining = 0;
    Fixed units = 0;
    SInt32 smallest = kSteMax16;
};

Boolean SlopPortion(const StePortion& p, SteInstance* inst, SteView* view, void* context)
{
    auto* c = static_cast<SlopContext*>(context);
    SteLine& line = SteLinesOf(inst)[p.lineIndex];
    if (p.first) {
        bool paragraphStart = SteLineStartsParagraph(p.lineStart, inst);
        c->remaining = LineRoom(view, *p.ruler, paragraphStart);
        c->units = 0;
        // The paragraph bit shares the ascent field with the line's height, so it is set and
        // cleared by mask.
        if (paragraphStart) {
            line.ascent |= kSteLineParaStart;
        } else {
            line.ascent &= ~kSteLineParaStart;
        }
    }
    if (SteObject* object = p.style->style.object) {
        if (p.length > 0)
            c->remaining -= SInt64(object->width) << 16;
    } else if (p.length > 0) {
        // Trailing white space of the line's last portion takes no room and gets no share of the
        // stretch.
        SInt32 n = p.last ? VisibleLength(p.text, p.length) : p.length;
        c->remaining -= SInt64(TextWidth(p.text, 0, SInt16(std::min<SInt32>(n, kSteMax16)))) << 16;
        c->units += PortionLine(p.text, n, p.runPosition, Point { 1, 1 }, Point { 1, 1 });
    }
    if (p.last) {
        // An overfull line has negative room left, which counts as no slop.
        Fixed free = ClampToFixed(std::max<SInt64>(c->remaining, 0));
        SInt32 slop = std::min<SInt32>(RoundFixed(free), kSteMax16);
        line.slop = SInt16(slop);
        // The last line of a paragraph is not stretched. Elsewhere the free width is shared over
        // the units: 30.0 free over 6.0 units gives 5.0.
        line.stretch
            = SteLineEndsParagraph(p.lineEnd, inst) || c->units <= 0 ? 0 : FixedDivide(free, c->units);
        c->smallest = std::min(c->smallest, slop);
    }
    return false;
}

} // namespace

// The record must not lie inside the lines handle, because growing the handle can move its block.
// If growing fails, the lines are left as they were.
OSErr SteInsertLine(SInt32 index, const SteLine* line, SteInstance* inst)
{
    // Room for the present lines, the new one and the closing record.
    SetHandleSize(inst->lines, Size((inst->lineCount + 2) * sizeof(SteLine)));
    if (OSErr err = MemError(); err != noErr)
        return err;
    SteLine* lines = SteLinesOf(inst);
    std::memmove(lines + index + 1, lines + index, size_t(inst->lineCount + 1 - index) * sizeof(SteLine));
    lines[index] = *line;
    ++inst->lineCount;
    return noErr;
}

// The closing record is shifted too, since its origin is the height of the text.
void SteShiftLineOrigins(SInt32 index, SInt32 delta, SteInstance* inst)
{
    if (delta == 0)
        return;
    SteLine* lines = SteLinesOf(inst);
    for (SInt32 i = std::max<SInt32>(index, 0); i <= inst->lineCount; ++i)
        lines[i].origin = AddToOrigin(lines[i].origin, delta);
}

// Here end serves as both the measured end and the line end, so the style of the last character
// counts, whereas SteRelayoutLines usually leaves it out.
void SteMeasureLineHeight(SInt32 start, SInt32 end, SInt16* ascent, SInt16* descent, SteInstance* inst)
{
    MeasureLine(start, end, end, ascent, descent, inst);
}

// Walks the runs from lineStart and uses up the line's width until something no longer fits. The
// result is 0 without a view, at the text's end, or when an object at the line start is too wide;
// the caller must then make progress itself.
SInt32 SteFindLineBreak(SInt32 lineStart, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view || lineStart >= inst->textLength)
        return 0;
    const SteRuler& ruler = SteRulerAt(lineStart, inst);
    Fixed width = ClampToFixed(LineRoom(view, ruler, SteLineStartsParagraph(lineStart, inst)));

    SInt32 bufStart = lineStart;
    // Offsets below are relative to this window of at most kSteMax16 bytes, and runs are clipped
    // to it.
    SInt32 bufLen = std::min<SInt32>(inst->textLength - bufStart, kSteMax16);
    Ptr buffer = reinterpret_cast<Ptr>(SteTextOf(inst) + bufStart);
    bool showHidden = SteHasFeature(inst, kSteFeatureShowHidden);
    SInt32 breakOffset = 0;
    for (SInt32 r = SteOffsetToRun(lineStart, inst);; ++r) {
        const SteRun* runs = SteStyleRunsOf(inst);
        const SteStyleEntry& e = SteStyleTableOf(inst)[runs[r].index];
        SteUseStyleInPort(e.m.style);
        SInt32 runStart = std::clamp<SInt32>(runs[r].start - bufStart, 0, bufLen);
        // This reads one run past r even for the last run, so the run table needs a closing entry.
        SInt32 runEnd = std::clamp<SInt32>(runs[r + 1].start - bufStart, 0, bufLen);
        bool lastRun = r + 1 >= inst->styleRunCount || runEnd >= bufLen;
        // Hidden text uses no width; the break simply moves past it.
        if ((e.m.style.extBits & kSteExtHidden) && !showHidden) {
            breakOffset = runEnd;
        } else if (SteObject* object = e.m.style.object) {
            width = ClampToFixed(SInt64(width) - (SInt64(object->width) << 16));
            // An object that does not fit goes to the next line whole, so the break falls before
            // it.
            if (width < 0) {
                breakOffset = runStart;
                break;
            }
            breakOffset = runEnd;
        } else {
            SInt32 offset = bufStart == lineStart ? 1 : 0;
            Handle caseCopy = nullptr;
            Ptr runText = buffer + runStart;
            // Converted text has other widths, so the run is measured in its converted case and
            // put back straight after. The style must already be set in the port, as the hook
            // measures with it.
            bool converted = SteConvertCaseInPlace(e.m.style, runText, runEnd - runStart, &caseCopy);
            StyledLineBreakCode code
                = inst->hooks.lineBreak(buffer, bufLen, runStart, runEnd, &width, &offset, inst);
            if (converted)
                SteRestoreCase(runText, runEnd - runStart, &caseCopy);
            breakOffset = offset;
            // Overflow means the whole run fitted; the width left over carries into the next run.
            // Any other code has found the break.
            if (code != smBreakOverflow)
                break;
        }
        if (lastRun)
            break;
    }
    return breakOffset + (bufStart - lineStart);
}

OSErr SteRelayoutLines(SInt32* first, SInt32* last, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return noErr;
    SInt32 n = inst->lineCount - 1;
    // The sum is done in 64 bits because SteRecalc passes INT_MAX as the last line. The old breaks
    // may be accepted again only from endMark on.
    SInt32 endIndex = SInt32(std::clamp<SInt64>(SInt64(*last) + 1, 0, inst->lineCount));
    SInt32 endMark = SteLinesOf(inst)[endIndex].start;
    // Work starts one line early, because a word at the start of the changed line may now fit on
    // the line before.
    SInt32 i = std::clamp<SInt32>(*first - 1, 0, n);
    SInt32 runStart = SteLinesOf(inst)[i].start;
    SInt32 runOrigin = SteLinesOf(inst)[i].origin;

    Boolean textLocked = SteSetHandleLock(inst->text, true);
    SteSavedPortState saved;
    SteSavePortState(view->port, &saved);
    OSErr err = noErr;

    for (;;) {
        SInt32 len = SteFindLineBreak(runStart, inst);
        // At least one byte is taken, or the loop would never end; an object wider than the line
        // thus gets a line of its own.
        if (len <= 0 && runStart < inst->textLength)
            len = 1;
        SInt16 ascent = 0, descent = 0;
        // The line's last character is left out of its height, unless it is an object.
        const bool lastIsObject = len > 0 && SteTextOf(inst)[runStart + len - 1] == kSteObjectChar;
        MeasureLine(runStart, len > 1 && !lastIsObject ? runStart + len - 1 : runStart + len, runStart + len,
            &ascent, &descent, inst);
        SteLine* lines = SteLinesOf(inst);
        lines[i].ascent = UInt16((lines[i].ascent & kSteLineParaStart) | UInt16(ascent));
        runStart += len;
        runOrigin = AddToOrigin(runOrigin, SInt32(ascent) + descent);
        ++i;

        if (runStart >= inst->textLength) {
            // The last line: whatever records follow it are gone.
            if (i < inst->lineCount)
                RemoveLines(i, inst->lineCount - i, inst);
            lines = SteLinesOf(inst);
            lines[i].start = inst->textLength;
            lines[i].origin = runOrigin;
            break;
        }
        // The new break comes before the old one, or only the closing record is left, which must
        // not be overwritten. A record is inserted and the old ones wait further down.
        if (i >= inst->lineCount || runStart < lines[i].start) {
            SteLine record;
            record.start = runStart;
            record.origin = runOrigin;
            err = SteInsertLine(i, &record, inst);
            if (err != noErr)
                break;
            // Line *first now starts elsewhere, so the content of the line before it has changed
            // too.
            if (i == *first)
                *first = i - 1;
            continue;
        }
        SInt32 oldStart = lines[i].start;
        SInt32 oldOrigin = lines[i].origin;
        lines[i].start = runStart;
        lines[i].origin = runOrigin;
        SInt32 stale = 0;
        // Old lines that start at or before the new break have been swallowed. With starts 0, 10,
        // 20, 30 and a new break at 25, record 1 becomes 25, record 2 goes and record 3 stays.
        while (i + 1 + stale < inst->lineCount && lines[i + 1 + stale].start <= runStart)
            ++stale;
        RemoveLines(i + 1, stale, inst);
        if (runStart == oldStart) {
            // Origins held at the largest height no longer say how far the lines below
            // moved: those are laid out again instead of shifted.
            if (runStart >= endMark && lines[inst->lineCount].origin < kMaxTextHeight) {
                // Line i already has its new origin, so the shift starts with the one after it.
                SteShiftLineOrigins(i + 1, runOrigin - oldOrigin, inst);
                break;
            }
        } else if (i == *first) {
            *first = i - 1;
        }
    }

    SteLine* lines = SteLinesOf(inst);
    lines[inst->lineCount].ascent |= kSteLineParaStart;
    SInt32 total = lines[inst->lineCount].origin;
    // A closing CR leaves an empty line below it, which has no record; the height counts it as
    // tall as the last line.
    if (inst->textLength > 0 && SteTextOf(inst)[inst->textLength - 1] == kSteCR) {
        SInt32 lastLine = inst->lineCount - 1;
        total = AddToOrigin(total, lines[lastLine + 1].origin - lines[lastLine].origin);
    }
    if (total != view->destRect.bottom - view->destRect.top)
        inst->state |= kSteStateScrollDue;
    view->destRect.bottom = view->destRect.top + total;

    *last = std::clamp<SInt32>(i - 1, 0, inst->lineCount - 1);
    *first = std::clamp<SInt32>(std::min(*first, *last), 0, inst->lineCount - 1);
    SteRestorePortState(&saved);
    SteSetHandleLock(inst->text, textLocked);
    return err;
}

SInt16 SteComputeSlop(SInt32 firstLine, SInt32 lastLine, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return 0;
    SlopContext c;
    SteForEachRun(firstLine, lastLine, SlopPortion, &c, view);
    // The line with the least slop is the widest: a destination of 500 and a slop of 20 give 480.
    // The value only grows here; SteRecalc resets it.
    inst->widestLine = std::max(inst->widestLine, DestWidth(view) - c.smallest);
    return SInt16(c.smallest);
}

OSErr SteRecalc(SteInstance* inst)
{
    SetHandleSize(inst->lines, Size(2 * sizeof(SteLine)));
    if (OSErr err = MemError(); err != noErr)
        return err;
    SteLine* lines = SteLinesOf(inst);
    lines[0] = SteLine {};
    lines[1] = SteLine {};
    // One line covers the whole text, followed by the closing record. Without a view this is the
    // final layout.
    lines[1].start = inst->textLength;
    inst->lineCount = 1;
    inst->widestLine = 0;
    inst->relayoutEnd = -1;
    if (!inst->currentView) {
        lines[1].ascent |= kSteLineParaStart;
        return noErr;
    }
    SInt32 first = 0, last = INT_MAX;
    OSErr err = SteRelayoutLines(&first, &last, inst);
    SteComputeSlop(first, last, inst);
    return err;
}
