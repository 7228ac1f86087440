// Drawing lines run by run: erasing, the selection's background, paragraph borders, colours,
// backgrounds, vertical shifts, strike lines and marks, text through the "draw" hook and
// objects through their handlers.
#include "textengine/display/drawing.h"

#include "textengine/display/hittest.h"
#include "textengine/instance/memory.h"
#include "textengine/instance/platformglue.h"
#include "textengine/layout/layout.h"
#include "textengine/layout/metrics.h"
#include "textengine/layout/runwalk.h"
#include "textengine/objects/objects.h"

#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>

namespace {

// The 1:1 scale given to PortionLine as numerator and denominator.
constexpr Point kOne { 1, 1 };

// Halves round up: 1.5 gives 2 and -1.5 gives -1. The sum is made in 64 bits so that values near
// the top of the Fixed range do not overflow.
SInt32 RoundFixed(Fixed f) { return SInt32((SInt64(f) + 0x8000) >> 16); }

bool SameColor(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Carried through all runs of one SteViewDrawLines call. The rectangles and lineBottom are renewed
// at each line's first portion; work exists only when there is a highlight to paint.
struct DrawContext {
    Rect lineRect;
    Rect clipRect;
    SInt32 lineBottom = 0;
    RgnHandle work = nullptr;
    bool applyColors = true;
    bool eraseFirst = false;
};

// Runs once per line, before its first portion is drawn. The order matters: erase, then highlight,
// then place the pen, so that text lands on top of both.
void StartLine(const StePortion& p, SteInstance* inst, SteView* view, DrawContext* c)
{
    const Rect32& d = view->destRect;
    SInt32 top = d.top + p.line->origin;
    // A line's bottom is the origin of the next entry, so the line table must hold one entry past
    // the last line.
    SInt32 bottom = d.top + SteLinesOf(inst)[p.lineIndex + 1].origin;
    c->lineBottom = bottom;
    c->lineRect = Rect { SteClamp16(top), SteClamp16(d.left), SteClamp16(bottom), SteClamp16(d.right) };
    Rect bounds;
    GetRegionBounds(view->viewRgn, &bounds);
    SectRect(&c->lineRect, &bounds, &c->clipRect);
    if (c->eraseFirst)
        inst->hooks.erase(&c->clipRect, inst);
    if (view->hiliteRgn && c->work && !EmptyRect(&c->clipRect)) {
        RectRgn(c->work, &c->clipRect);
        SectRgn(c->work, view->hiliteRgn, c->work);
        if (!EmptyRgn(c->work)) {
            // EraseRgn fills with the port's background colour, so that colour is swapped for the
            // highlight and put back for the runs that follow.
            RGBColor back;
            GetBackColor(&back);
            RGBBackColor(&view->hiliteColor);
            EraseRgn(c->work);
            RGBBackColor(&back);
        }
    }
    // The pen goes to the baseline. The ascent field also carries the paragraph start flag, which
    // must be masked off or the baseline would be far too low.
    MoveTo(SteClamp16(d.left + SteRunStartPixel(*p.line, *p.ruler, view)),
        SteClamp16(top + (p.line->ascent & ~kSteLineParaStart)));
}

// The bottom border of a paragraph's last line, drawn after the line's text so that run
// backgrounds do not cover it.
void DrawParagraphBorder(const StePortion& p, SteInstance* inst, SteView* view, DrawContext* c)
{
    const SteRuler& ruler = *p.ruler;
    if (ruler.border == 0 || !SteLineEndsParagraph(p.lineEnd, inst))
        return;
    const Rect32& d = view->destRect;
    PenState pen;
    GetPenState(&pen);
    if (c->applyColors)
        ForeColor(blackColor);
    SInt32 li = RoundFixed(ruler.leftIndent);
    SInt32 ri = RoundFixed(ruler.rightIndent);
    // At least 2 pixels are kept above the line's bottom, enough for the thick border. With the
    // bottom at 120 and no space after, it covers rows 118 and 119.
    SInt32 below = std::max<SInt32>(RoundFixed(ruler.spaceAfter), 2);
    MoveTo(SteClamp16(d.left + li), SteClamp16(c->lineBottom - below));
    SteDrawBorderLine(SteClamp16((d.right - d.left) - li - ri - 1), ruler.border);
    SetPenState(&pen);
}

// Called by SteForEachRun for each run, with the pen left where the previous run ended. It returns
// false so that the walk goes on to the last run.
Boolean DrawPortion(const StePortion& p, SteInstance* inst, SteView* view, void* context)
{
    auto* c = static_cast<DrawContext*>(context);
    if (p.first)
        StartLine(p, inst, view, c);
    const SteStyle& style = p.style->style;
    // Vertical coordinates grow downwards, so a positive shift raises the run. The opposite move
    // near the end brings the pen back to the line's baseline.
    if (style.vShift)
        Move(0, SInt16(-style.vShift));
    Point a;
    GetPen(&a);

    bool background
        = c->applyColors && (style.mode != srcOr || !SameColor(style.background, { 0xFFFF, 0xFFFF, 0xFFFF }));
    RGBColor savedBack;
    if (c->applyColors) {
        RGBForeColor(&style.color);
        if (background) {
            GetBackColor(&savedBack);
            RGBBackColor(&style.background);
            SInt32 end = p.start + p.length;
            // The offset after a CR belongs to the next line, so its position would be no use as
            // this run's right edge.
            if (p.length > 0 && UInt8(p.text[p.length - 1]) == kSteCR)
                --end;
            Point32 endPoint;
            SteViewOffsetToPoint(end, 1, &endPoint, nullptr, view);
            Rect fill { c->clipRect.top, a.h, c->clipRect.bottom, SteClamp16(endPoint.h) };
            // At a soft wrap the end offset is the start of the next line, so its h falls back to
            // the left; a lone CR gives no width at all. In both cases the last run's background
            // extends to the line's right edge.
            if (fill.right <= a.h && p.last)
                fill.right = c->clipRect.right;
            // Erasing would wipe out the highlight already painted. Subtracting the background's
            // complement, pinned at black, tints it instead: a highlight red of 0x9999 under a
            // background red of 0xCCCC loses 0x3333 and becomes 0x6666.
            if (view->hiliteRgn && RectInRgn(&fill, view->hiliteRgn)) {
                RGBColor complement { UInt16(0xFFFF - style.background.red),
                    UInt16(0xFFFF - style.background.green), UInt16(0xFFFF - style.background.blue) };
                RGBColor black { 0, 0, 0 };
                RGBForeColor(&complement);
                OpColor(&black);
                PenMode(subPin);
                PaintRect(&fill);
                PenMode(patCopy);
            } else {
                EraseRect(&fill);
            }
            // The highlight branch leaves the complement as foreground colour, so the text colour
            // is set again.
            RGBForeColor(&style.color);
            TextMode(style.mode);
        }
    }

    if (style.object) {
        if (p.length > 0)
            SteDrawObject(style.object);
    } else if (p.length > 0) {
        SInt32 length = p.length;
        Fixed slop = 0;
        // Slop is the portion's share times the line's 16.16 stretch: a share of 8.0 and a stretch
        // of 0.25 give 2 pixels. It must agree with PortionSlop in hit testing, or carets would
        // drift from the glyphs.
        if (p.ruler->justification == 2 && p.line->stretch > 0) {
            // Trailing blanks of a justified line take no slop and are not drawn.
            if (p.last)
                length = VisibleLength(p.text, length);
            slop = Fixed(
                (SInt64(PortionLine(p.text, length, p.runPosition, kOne, kOne)) * p.line->stretch) >> 16);
        }
        if (length > 0 && UInt8(p.text[length - 1]) == kSteCR)
            --length; // the paragraph's end has no glyph
        if (length > 0)
            inst->hooks.drawText(
                p.text, SInt16(std::min<SInt32>(length, kSteMax16)), slop, p.runPosition, inst);
    }

    if (background) {
        RGBBackColor(&savedBack);
        TextMode(srcOr);
    }
    Point b;
    GetPen(&b);
    // The width comes from how far the pen moved while drawing, so a run that did not move it to
    // the right gets no line.
    if ((style.extBits & (kSteExtStrike | kSteExtDoubleStrike)) && b.h > a.h) {
        PenState pen;
        GetPenState(&pen);
        // The line is 1 pixel thick below size 12 and a sixth of the size from there: 2 at 12, 4
        // at 24. With an ascent of 20 it lies 8 pixels above the baseline.
        PenSize(1, SInt16(style.size < 12 ? 1 : style.size / 6));
        SInt16 v = SInt16(a.v - (2 * p.style->ascent) / 5);
        MoveTo(a.h, v);
        LineTo(SInt16(b.h - 1), v);
        SetPenState(&pen);
        MoveTo(b.h, b.v);
    }
    if (style.vShift)
        Move(0, style.vShift);
    // The mark's area runs from the run's baseline to the bottom of the line, over the width just
    // drawn.
    Rect mark { a.v, a.h, SteClamp16(c->lineBottom), b.h };
    if (style.markKind != 0)
        inst->hooks.drawMark(&mark, style.markKind, inst);
    if ((style.extBits & kSteExtHidden) && SteHasFeature(inst, kSteFeatureShowHidden))
        inst->hooks.drawMark(&mark, 0x6874, inst); // "ht"
    if (p.last)
        DrawParagraphBorder(p, inst, view, c);
    return false;
}

} // namespace

// The theme's colour wins when it is available; otherwise the port's highlight colour is used, or
// the light blue when there is no port. Inactive averages each channel with white: 0x9999 becomes
// 0xCCCC.
void SteGetHiliteColor(GrafPtr port, Boolean inactive, RGBColor* out, const SteInstance* inst)
{
    if ((inst->state & kSteStateAppearance) && SteThemeHiliteColor(inactive, out))
        return;
    RGBColor c { 0x9999, 0xCCCC, 0xFFFF };
    if (port)
        GetPortHiliteColor(port, &c);
    if (inactive)
        c = RGBColor { UInt16((UInt32(c.red) + 0xFFFF) / 2), UInt16((UInt32(c.green) + 0xFFFF) / 2),
            UInt16((UInt32(c.blue) + 0xFFFF) / 2) };
    *out = c;
}

// Replaces the view's highlight region, which the view keeps until the next call. A null region
// afterwards means that nothing is highlighted, as with an empty selection.
void SteViewComputeHilite(SteView* view)
{
    SteDisposeRegion(&view->hiliteRgn);
    SteInstance* inst = view->owner;
    if (inst->selStart == inst->selEnd)
        return;
    if ((inst->state & kSteStateActive) && view == inst->currentView) {
        SteGetHiliteColor(view->port, false, &view->hiliteColor, inst);
        view->hiliteRgn = SteViewGetHiliteRegion(inst->selStart, inst->selEnd, view);
        return;
    }
    SInt16 mode = view->inactiveMode;
    // Mode 0 picks a default: 1 fills with the inactive colour, 2 draws an outline, and 3 matches
    // neither branch below, so no highlight appears.
    if (mode == 0)
        mode = (inst->state & kSteStateSystem10) ? 1 : SteHasFeature(inst, kSteFeatureOutlineHilite) ? 2 : 3;
    if (mode == 1) {
        SteGetHiliteColor(view->port, true, &view->hiliteColor, inst);
        view->hiliteRgn = SteViewGetHiliteRegion(inst->selStart, inst->selEnd, view);
    } else if (mode == 2) {
        SteGetHiliteColor(view->port, false, &view->hiliteColor, inst);
        RgnHandle outline = SteViewGetHiliteRegion(inst->selStart, inst->selEnd, view);
        if (outline) {
            SteRegionOutline(outline, 1, 1, &view->hiliteRgn);
            DisposeRgn(outline);
        }
    }
}

void SteAlignPattern(Pattern* pattern, SInt16 h, SInt16 v)
{
    Pattern out;
    // The second remainder keeps negative offsets in 0..7: -3 becomes 5.
    int dh = ((h % 8) + 8) % 8;
    int dv = ((v % 8) + 8) % 8;
    for (int i = 0; i < 8; ++i) {
        UInt8 row = pattern->pat[i];
        // Bits pushed out on the right come back on the left: 0xAA moved by 1 becomes 0x55.
        UInt8 rotated = dh ? UInt8((row >> dh) | (row << (8 - dh))) : row;
        out.pat[(i + dv) % 8] = rotated;
    }
    *pattern = out;
}

void SteDrawBorderLine(SInt16 length, SInt16 kind)
{
    if (length <= 0)
        return;
    PenState pen;
    GetPenState(&pen);
    Point at = pen.pnLoc;
    if (kind == 2) {
        Pattern dots;
        for (int i = 0; i < 8; ++i)
            dots.pat[i] = (i % 2) ? 0x55 : 0xAA;
        // Patterns are anchored to the port, not the pen. Shifting this one to the line's start
        // makes every dotted line begin with a dark pixel.
        SteAlignPattern(&dots, at.h, at.v);
        PenPat(&dots);
        PenSize(1, 1);
    } else if (kind == 3) {
        PenSize(1, 2);
    } else {
        PenSize(1, 1);
    }
    // The pen is 1 pixel wide, so ending at length - 1 covers exactly length pixels: from 10 with
    // length 5, pixels 10 to 14.
    LineTo(SInt16(at.h + length - 1), at.v);
    SetPenState(&pen);
}

void SteViewDrawLines(SInt32 firstLine, SInt32 lastLine, Boolean eraseFirst, SteView* view)
{
    if (!view)
        return;
    SteInstance* inst = view->owner;
    DrawContext c;
    c.eraseFirst = eraseFirst;
    c.applyColors = !SteHasFeature(inst, kSteFeatureNoColors);
    // The highlight must be known before the walk, because each line paints its part of it ahead
    // of the text.
    SteViewComputeHilite(view);
    if (view->hiliteRgn) {
        c.work = NewRgn();
        // Without the scratch region no line is drawn at all.
        if (!c.work)
            return;
    }
    SteForEachRun(firstLine, lastLine, DrawPortion, &c, view);
    SteDisposeRegion(&c.work);
}
