// Offsets to points and back over the laid-out lines, the caret rectangle and the outline
// region of a range.
#include "textengine/display/hittest.h"

#include "textengine/instance/memory.h"
#include "textengine/layout/layout.h"
#include "textengine/layout/runwalk.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"

#include "platform/fonts/fonts.h"
#include "platform/fonts/script.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/charclass.h"

#include <algorithm>

namespace {

constexpr Point kOne { 1, 1 };

// 16.16 to whole pixels, also for positions carried in 64 bits.
SInt32 RoundFixed(SInt64 f) { return SInt32((f + 0x8000) >> 16); }

// A final CR opens an empty line that has no entry of its own in the line table, so positions
// after it need separate treatment.
bool TextEndsWithCR(const SteInstance* inst)
{
    return inst->textLength > 0 && SteTextOf(inst)[inst->textLength - 1] == kSteCR;
}

// The slop a portion gets on a fully justified line, over `length` bytes of it.
Fixed PortionSlop(const StePortion& p, SInt32 length)
{
    // Only full justification with a positive stretch spreads extra space. A portion without
    // justified bytes also gets none.
    if (p.ruler->justification != 2 || p.line->stretch <= 0 || length <= 0)
        return 0;
    Fixed units = PortionLine(p.text, length, p.runPosition, kOne, kOne);
    return Fixed((SInt64(units) * p.line->stretch) >> 16);
}

// The bytes of a portion that take part in justification (trailing blanks of a line's last
// portion excluded).
SInt32 JustifiedLength(const StePortion& p) { return p.last ? VisibleLength(p.text, p.length) : p.length; }

// Positions in 16.16 held in 64 bits: an indent or alignment start near 32767 pixels plus the
// text after it passes what a Fixed holds.
struct HitRecord {
    // Distance covered so far from the destination's left edge. Together with remaining it always
    // adds up to the point's h, since each step moves the same amount from one to the other.
    SInt64 x = 0;
    SInt64 remaining = 0;
    SInt32 offset = 0;
    UInt8 edge = kSteEdgeLeading;
};

// Consumes the line run by run until the point's distance is used up. True ends the walk with the
// answer in the record; if the runs end first, the last offset and edge written stand.
Boolean HitPortion(const StePortion& p, SteInstance* inst, SteView* view, void* context)
{
    auto* hit = static_cast<HitRecord*>(context);
    if (p.first) {
        SInt64 start = SInt64(SteRunStartPixel(*p.line, *p.ruler, view)) << 16;
        hit->x += start;
        hit->remaining -= start;
    }
    if (hit->remaining <= 0) {
        // Left of the line's text the point is on the leading edge of its first character.
        hit->offset = p.start;
        hit->edge = p.first ? kSteEdgeLeading : kSteEdgeTrailing;
        return true;
    }
    if (SteObject* object = p.style->style.object; object && p.length > 0) {
        SInt64 w = SInt64(object->width) << 16;
        SInt64 at = hit->remaining;
        hit->remaining -= w;
        hit->x += w;
        // An object is split into quarters. At a width of 40 pixels, under 10 is its leading edge,
        // under 30 its middle and up to 40 its trailing edge; beyond that the search goes on.
        if (at < w / 4) {
            hit->offset = p.start;
            hit->edge = kSteEdgeLeading;
            return true;
        }
        if (at < 3 * (w / 4)) {
            hit->offset = p.start;
            hit->edge = kSteEdgeObjectMiddle;
            return true;
        }
        hit->offset = p.start + 1;
        hit->edge = at <= w ? kSteEdgeTrailing : kSteEdgeLeading;
        return at <= w;
    }
    SInt32 length = p.length;
    bool endsText = p.start + p.length >= inst->textLength;
    bool endsWithCR = p.length > 0 && UInt8(p.text[p.length - 1]) == kSteCR;
    // A blank ending a line is left out, so that a point far to the right stays on this line. If
    // "one " wraps at offset 4, the answer is 3, not the next line's start. At the end of the text
    // without a CR the blank counts, as no line follows.
    if (p.last && length > 0 && (!endsText || endsWithCR)) {
        SInt16 type = inst->hooks.charType(p.text, SInt16(length - 1), smRoman, inst);
        if ((type & 0x0F0F) == smPunctBlank)
            --length;
    }
    // The slop covers the same bytes as in drawing, even when the hook is given fewer or more.
    Fixed slop = PortionSlop(p, std::min(length, JustifiedLength(p)));
    // The hook works in 16.16: what it is given is held to that range.
    const Fixed given = Fixed(std::min<SInt64>(hit->remaining, INT32_MAX));
    // Goes in as the distance to the point and comes back as what the run did not use, negative
    // when the point lies inside the run.
    Fixed width = given;
    Boolean leading = true;
    SInt16 off = inst->hooks.pixelToChar(p.text, SInt16(std::min<SInt32>(length, kSteMax16)), slop, &width,
        &leading, p.runPosition, Fixed(std::min<SInt64>(hit->x, INT32_MAX)), inst);
    hit->offset = p.start + off;
    hit->edge = leading ? kSteEdgeLeading : kSteEdgeTrailing;
    if (width < 0)
        return true;
    // given - width is the run's own width: 50 pixels given and 20 left over move x by 30. Taking
    // it from the 64-bit remainder keeps distances beyond the Fixed range correct.
    hit->x += given - width;
    hit->remaining -= given - width;
    return hit->remaining <= 0;
}

struct MeasureRecord {
    SInt64 x = 0; // 16.16 in 64 bits: lines of wide destinations pass 32767 pixels
    SInt32 offset = 0;
    SInt16 direction = 0;
    bool farEnd = false;
};

// Adds up the widths of the runs before the offset, then the part of the run that holds it. True
// ends the walk once the offset is reached.
Boolean MeasurePortion(const StePortion& p, SteInstance* inst, SteView* view, void* context)
{
    auto* m = static_cast<MeasureRecord*>(context);
    if (p.first)
        m->x = SInt64(SteRunStartPixel(*p.line, *p.ruler, view)) << 16;
    // The offset is at this run's start, so x already holds its position.
    if (m->offset <= p.start)
        return true;
    if (SteObject* object = p.style->style.object; object && p.length > 0) {
        m->x += SInt64(object->width) << 16;
        return m->offset <= p.start + 1;
    }
    // Bytes of this portion that lie before the offset, capped at the whole portion for runs that
    // end earlier.
    SInt32 rel = std::min(m->offset - p.start, p.length);
    SInt32 justified = JustifiedLength(p);
    Fixed slop = PortionSlop(p, justified);
    // With slop, the hook sees only the justified bytes and the rest is measured plainly. For 10
    // bytes ending in 2 blanks and an offset 9 bytes in, the hook measures 8 and TextWidth adds 1.
    SInt32 measured = slop != 0 ? std::min(rel, justified) : rel;
    SInt32 length = slop != 0 ? justified : p.length;
    SInt16 px = inst->hooks.charToPixel(p.text, SInt16(std::min<SInt32>(length, kSteMax16)), slop, measured,
        m->direction, p.runPosition, SInt16(std::min(RoundFixed(m->x), kSteMax16)), inst);
    m->x += SInt64(px) << 16;
    if (measured < rel) // trailing blanks of a justified line, which take no slop
        m->x += SInt64(TextWidth(p.text, SInt16(measured), SInt16(rel - measured))) << 16;
    return m->offset <= p.start + p.length;
}

} // namespace

// Gives the text's start relative to the destination's left edge. Drawing, hit testing and
// measuring all begin from this value, so they stay aligned. Centred text with a 10 pixel left
// indent, a 20 pixel first indent and a slop of 100 starts at 80 on a paragraph's first line.
SInt32 SteRunStartPixel(const SteLine& line, const SteRuler& ruler, const SteView*)
{
    // In 64 bits: indents and slop together may pass what a 16.16 value holds.
    SInt64 x = ruler.leftIndent;
    if (line.ascent & kSteLineParaStart)
        x += ruler.firstIndent;
    SInt64 slop = SInt64(line.slop) << 16;
    switch (ruler.justification) {
    case -2:
        break;
    case -1:
        x += slop;
        break;
    case 1:
        x += slop / 2;
        break;
    case 2:
        // A stretched line fills the width and starts at the indent. One without stretch is placed
        // by the paragraph's direction, like default justification.
        if (line.stretch > 0)
            break;
        [[fallthrough]];
    default:
        if (SteRulerIsRightToLeft(ruler))
            x += slop;
        break;
    }
    // Pixel positions that callers carry in 16.16 values.
    return SInt32(std::clamp<SInt64>((x + 0x8000) >> 16, -kSteMax16, kSteMax16));
}

// Points above the destination give offset 0 on the trailing edge, points below it the text's end
// on the leading edge. A null view answers like a point above, and edge may be null.
SInt32 SteViewPointToOffset(Point32 point, UInt8* edge, SteView* view)
{
    if (edge)
        *edge = kSteEdgeTrailing;
    if (!view)
        return 0;
    SteInstance* inst = view->owner;
    SInt32 v = point.v - view->destRect.top;
    SInt32 h = point.h - view->destRect.left;
    if (v < 0)
        return 0;
    if (v >= view->destRect.bottom - view->destRect.top) {
        if (edge)
            *edge = kSteEdgeLeading;
        return inst->textLength;
    }
    SInt32 line = StePixelToLine(v, inst);
    HitRecord hit;
    hit.remaining = SInt64(h) << 16;
    // Holds as the answer if the line has no runs to walk.
    hit.offset = SteLinesOf(inst)[line].start;
    SteForEachRun(line, line, HitPortion, &hit, view);
    if (edge)
        *edge = hit.edge;
    return hit.offset;
}

SInt32 StePointToOffset(Point32 point, UInt8* edge, SteInstance* inst)
{
    if (!inst->currentView) {
        if (edge)
            *edge = kSteEdgeTrailing;
        return 0;
    }
    return SteViewPointToOffset(point, edge, inst->currentView);
}

// Gives the top of the offset's line and its horizontal position, in the same coordinates as
// destRect. Any direction other than -1 and 0, such as the 1 passed by callers here, is replaced
// by the paragraph's own. A null view yields zeros.
void SteViewOffsetToPoint(SInt32 offset, SInt16 direction, Point32* point, SInt16* lineHeight, SteView* view)
{
    *point = Point32 {};
    if (lineHeight)
        *lineHeight = 0;
    if (!view)
        return;
    SteInstance* inst = view->owner;
    offset = std::clamp<SInt32>(offset, 0, inst->textLength);
    SInt32 line = SteOffsetToLine(offset, inst);
    const SteLine* lines = SteLinesOf(inst);
    // Reads the entry after the line, so the table must extend one past the last line.
    SInt32 height = lines[line + 1].origin - lines[line].origin;
    point->v = view->destRect.top + lines[line].origin;
    point->h = view->destRect.left;
    if (lineHeight)
        *lineHeight = SInt16(std::clamp<SInt32>(height, 0, kSteMax16));
    const SteRuler& ruler = SteRulerAt(offset, inst);
    SInt32 destWidth = view->destRect.right - view->destRect.left;

    if (offset == inst->textLength && TextEndsWithCR(inst)) {
        // The empty line after a final CR, placed by its paragraph's alignment.
        point->v += height;
        SteLine empty;
        empty.ascent = kSteLineParaStart;
        // The whole width counts as slop because the line has no text: in a centred paragraph 400
        // pixels wide without indents, the caret lands at 200.
        empty.slop = SInt16(std::clamp<SInt32>(destWidth, 0, kSteMax16));
        point->h += SteRunStartPixel(empty, ruler, view);
    } else {
        bool rtl = SteRulerIsRightToLeft(ruler);
        if (direction != -1 && direction != 0)
            direction = rtl ? -1 : 0;
        SInt32 lineStart = lines[line].start;
        SInt32 lineEnd = lines[line + 1].start;
        // The offset at lineEnd already belongs to the next line, except on the last line of a
        // text without a final CR.
        SInt32 lastPos = line == inst->lineCount - 1 && !TextEndsWithCR(inst) ? lineEnd : lineEnd - 1;
        // These offsets sit at the left end of the text, a line's start for left-to-right and its
        // end for right-to-left, so no runs need measuring.
        if ((offset == lineStart && !rtl && direction == 0)
            || (offset == lastPos && rtl && direction == -1)) {
            point->h += SteRunStartPixel(lines[line], ruler, view);
        } else {
            MeasureRecord m;
            m.offset = offset;
            m.direction = direction;
            m.farEnd = (offset == lastPos && !rtl && direction == 0)
                || (offset == lineStart && rtl && direction == -1);
            SteForEachRun(line, line, MeasurePortion, &m, view);
            point->h += RoundFixed(m.x);
        }
    }
    // Keeps carets inside the destination when text or indents pass its edges. The inner max is
    // needed because clamp requires its upper bound not to be below the lower one.
    point->h = std::clamp(point->h, view->destRect.left, std::max(view->destRect.left, view->destRect.right));
}

void SteOffsetToPoint(SInt32 offset, SInt16 direction, Point32* point, SInt16* lineHeight, SteInstance* inst)
{
    // Without a current view, point and lineHeight are left untouched, so callers must set them
    // beforehand.
    if (!inst->currentView)
        return;
    SteViewOffsetToPoint(offset, direction, point, lineHeight, inst->currentView);
}

void SteGetCaretRect(SInt32 offset, SInt16 direction, Rect* out, SteView* view)
{
    Point32 p;
    SInt16 height = 0;
    SteViewOffsetToPoint(offset, direction, &p, &height, view);
    Rect32 r;
    r.top = p.v;
    // The caret takes the pixel left of the position: at h 50 it covers pixel 49. At the
    // destination's left edge it stays on the edge pixel so as not to fall outside.
    r.left = view && p.h == view->destRect.left ? p.h : p.h - 1;
    r.bottom = r.top + height;
    r.right = r.left + 1;
    SteLongRectToRect(&r, out);
}

// The caller owns the returned region and must dispose of it. Null means no view or no memory; an
// empty range gives an empty region instead.
RgnHandle SteViewGetHiliteRegion(SInt32 start, SInt32 end, SteView* view)
{
    if (!view)
        return nullptr;
    SteInstance* inst = view->owner;
    SteResolveRange(&start, &end, inst);
    if (start > end)
        std::swap(start, end);
    RgnHandle rgn = NewRgn();
    RgnHandle piece = NewRgn();
    if (!rgn || !piece) {
        SteDisposeRegion(&rgn);
        SteDisposeRegion(&piece);
        return nullptr;
    }
    auto add = [&](const Rect32& r32) {
        if (EmptyRect32(&r32))
            return;
        Rect r;
        SteLongRectToRect(&r32, &r);
        RectRgn(piece, &r);
        UnionRgn(rgn, piece, rgn);
    };
    Point32 p1, p2;
    SInt16 h1 = 0, h2 = 0;
    SteViewOffsetToPoint(start, 1, &p1, &h1, view);
    SteViewOffsetToPoint(end, 1, &p2, &h2, view);
    const Rect32& d = view->destRect;
    SteObject* object = nullptr;
    if (p1.v != p2.v) {
        add(Rect32 { p1.v, p1.h, p1.v + h1, d.right });
        if (p2.v > p1.v + h1)
            add(Rect32 { p1.v + h1, d.left, p2.v, d.right });
        // After a final CR the end lies on the empty last line, which has no text to highlight.
        if (!(end == inst->textLength && TextEndsWithCR(inst)))
            add(Rect32 { p2.v, d.left, p2.v + h2, p2.h });
    } else if (end - start == 1 && SteFindObjectAt(start, &object, inst) == noErr
        && SteTextOf(inst)[start] == kSteObjectChar) {
        Rect32 frame;
        if (SteViewGetObjectFrame(object, &frame, view) == noErr)
            add(frame);
    } else {
        add(Rect32 { p1.v, p1.h, p1.v + h1, p2.h });
    }
    SectRgn(rgn, view->viewRgn, rgn);
    DisposeRgn(piece);
    return rgn;
}

RgnHandle SteGetHiliteRegion(SInt32 start, SInt32 end, SteInstance* inst)
{
    return SteViewGetHiliteRegion(start, end, inst->currentView);
}

// Edge 0 ties the offset to the character before it. For the range 5 to 8, offset 8 with edge 0
// tests 7 and is inside, while with another edge it is outside.
Boolean SteOffsetInRange(SInt32 offset, UInt8 edge, SInt32 start, SInt32 end)
{
    if (edge == 0)
        --offset;
    return start <= offset && offset < end;
}
