// The default procedures of the hook slots.
#include "textengine/instance/hooks.h"

#include "textengine/display/drawing.h"
#include "textengine/display/scrolling.h"
#include "textengine/instance/platformglue.h"

#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/charclass.h"

#include <algorithm>
#include <cstring>

namespace {

// Supplies the behaviour of hook slots that the owner leaves empty: auto-scrolling during a click,
// drawing, measuring, line and word breaking, character classification, erasing and input marks.
// SteInstallDefaultHooks stores these procedures and the engine reaches them through the slots.
// Most hand their arguments to the platform's text routines at a scale of 1/1, which is what this
// constant stands for. The simple line breaker, the click loop and the mark drawing hold logic of
// their own.
constexpr Point kOne { 1, 1 };

// One axis of the auto-scroll: how far to move the text towards the mouse.
SInt32 ScrollDelta(SInt32 mouse, SInt32 viewLow, SInt32 viewHigh, SInt32 scrolled, SInt32 range)
{
    // Negative results move the text up or left. The largest of three negative numbers is the
    // smallest step, so the move stops at the end of the range: mouse 250, viewHigh 200, scrolled
    // 90 and range 100 give max(-50, -10, -30) = -10.
    if (mouse > viewHigh && scrolled < range)
        return std::max({ viewHigh - mouse, -(range - scrolled), SInt32(-30) });
    // The mirror case moves by at most 30 and never past the start: mouse 5, viewLow 20 and
    // scrolled 100 give min(15, 100, 30) = 15.
    if (mouse < viewLow && scrolled > 0)
        return std::min({ viewLow - mouse, scrolled, SInt32(30) });
    return 0;
}

} // namespace

Boolean SteDefaultClickLoop(SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!SteHasFeature(inst, kSteFeatureAutoScroll) || !view)
        return true;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    // GetMouse answers in the coordinates of the current port, so the view's port has to be
    // current while it is called. The caller's port is put back straight after.
    if (view->port)
        SetPort(view->port);
    Point mouse;
    GetMouse(&mouse);
    SetPort(savedPort);

    const Rect32& v = view->viewRect;
    const Rect32& d = view->destRect;
    // The distance scrolled is view top minus text top, and the range is text height minus view
    // height. With a view of 0 to 200 and text from -100 to 400, 100 of 300 is scrolled. Text
    // shorter than the view has a negative range, which rules out scrolling further on.
    SInt32 dv = ScrollDelta(mouse.v, v.top, v.bottom, v.top - d.top, (d.bottom - d.top) - (v.bottom - v.top));
    SInt32 dh
        = ScrollDelta(mouse.h, v.left, v.right, v.left - d.left, (d.right - d.left) - (v.right - v.left));
    if (dv != 0 || dh != 0) {
        // The horizontal distance goes first, although the vertical one is computed first above.
        SteScrollBy(dh, dv, inst);
        inst->trackingTimeout = 3;
        if (inst->hooks.scroll)
            inst->hooks.scroll(inst);
    }
    return true;
}

SInt16 SteDefaultHiddenTextHook(SInt32, SInt16, SteInstance* inst)
{
    if (SteHasFeature(inst, kSteFeatureShowHidden))
        return 1;
    SteBeep();
    return 0;
}

void SteDefaultDrawText(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance*)
{
    DrawJustified(text, length, slop, runPosition, kOne, kOne);
}

SInt16 SteDefaultPixelToChar(Ptr text, SInt16 length, Fixed slop, Fixed* width, Boolean* leadingEdge,
    JustStyleCode runPosition, Fixed, SteInstance*)
{
    Fixed remaining = 0;
    // On entry *width is the distance to search. On return it holds the leftover rounded to whole
    // pixels, so 2.75 comes back as 3.0.
    SInt16 offset = PixelToChar(text, length, slop, *width, leadingEdge, &remaining, runPosition, kOne, kOne);
    *width = Fixed(SInt32(FixedRound(remaining)) << 16);
    return offset;
}

SInt16 SteDefaultCharToPixel(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16, SteInstance*)
{
    return CharToPixel(text, length, slop, offset, direction, runPosition, kOne, kOne);
}

StyledLineBreakCode SteSimpleLineBreak(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance*)
{
    // Empty text leaves *width untouched, because nothing was used up.
    if (length == 0) {
        *offset = 0;
        return smBreakOverflow;
    }
    const UInt8* t = reinterpret_cast<const UInt8*>(text);
    // Measures from runStart and returns an offset relative to it. It reads the caller's *width on
    // each call, so *width must not be overwritten until the last measurement is done.
    auto measure = [&](SInt32 end, Boolean* leading, Fixed* remaining) {
        return SInt32(PixelToChar(
            text + runStart, end - runStart, 0, *width, leading, remaining, onlyStyleRun, kOne, kOne));
    };
    // A CR inside the run ends the segment after it. Only the bytes up to the overflow can
    // hold the CR that matters, so the search stops there: long runs stay cheap per line.
    Boolean leading = true;
    Fixed remaining = 0;
    SInt32 fit = measure(runEnd, &leading, &remaining);
    // Index of the first character that does not fit, or runEnd if all do. A hit on the trailing
    // half reports the offset after the character, hence the step back: runStart 10 and fit 5 give
    // 15 on the leading edge and 14 on the trailing one.
    SInt32 overflow = remaining >= 0 ? runEnd : runStart + fit - (leading ? 0 : 1);
    SInt32 reach = std::min(runEnd, overflow + 1);
    const void* cr = std::memchr(t + runStart, 0x0D, size_t(std::max<SInt32>(reach - runStart, 0)));
    if (cr) {
        SInt32 segEnd = SInt32(static_cast<const UInt8*>(cr) - t) + 1;
        if (segEnd - 1 < overflow) {
            // Measured again up to and including the CR, because the first measurement also
            // counted the text after it.
            measure(segEnd, &leading, &remaining);
            *width = remaining;
        } else {
            *width = -1 << 16; // the CR itself overflows: it still ends the line
        }
        *offset = segEnd;
        return smBreakWord;
    }
    *width = remaining;
    // Despite its name, smBreakOverflow means that the whole run fits and the line may go on into
    // the next run.
    if (remaining >= 0) {
        *offset = runEnd;
        return smBreakOverflow;
    }
    // The break goes after the last blank before the overflow, with the blanks (up to a CR
    // that ends the paragraph) kept on the line.
    for (SInt32 p = overflow; p >= 1; --p) {
        // The search runs down past runStart into earlier runs, so the break can lie before this
        // run. Control characters count as blanks too. In "ab cd" with the overflow at 4, the
        // blank at 2 gives a break at 3.
        if (t[p] <= 32) {
            SInt32 q = p;
            while (q < runEnd && t[q] <= 32) {
                if (t[q++] == 0x0D)
                    break;
            }
            *offset = q;
            return smBreakWord;
        }
    }
    *offset = overflow;
    // No blank was found, so the line is cut in front of the first character that does not fit.
    return smBreakChar;
}

StyledLineBreakCode SteDefaultLineBreak(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance*)
{
    return StyledLineBreak(text, length, runStart, runEnd, 0, width, offset);
}

void SteDefaultWordBreak(Ptr text, SInt16 length, SInt16 offset, Boolean leadingEdge, OffsetTable offsets,
    ScriptCode script, SteInstance*)
{
    FindWordBreaks(text, length, offset, leadingEdge, nullptr, offsets, script);
}

SInt16 SteDefaultCharByteType(Ptr text, SInt16 offset, ScriptCode script, SteInstance*)
{
    return CharacterByteType(text, offset, script);
}

SInt16 SteDefaultCharType(Ptr text, SInt16 offset, ScriptCode script, SteInstance*)
{
    return CharacterType(text, offset, script);
}

void SteDefaultErase(const Rect* r, SteInstance*) { EraseRect(r); }

void SteDefaultDrawInputHilite(const Rect* r, SInt16 kind, SteInstance*)
{
    SInt16 thickness = 1;
    RGBColor color { 0, 0, 0 };
    Pattern pattern;
    for (auto& b : pattern.pat)
        b = 0xFF;
    bool grey = false;
    // Takes the bytes from the high end down, so 0x88552200 gives the rows 88 55 22 00 whatever
    // the machine's byte order.
    auto setPattern = [&pattern](UInt32 hi, UInt32 lo) {
        for (int i = 0; i < 4; ++i) {
            pattern.pat[i] = UInt8(hi >> (24 - 8 * i));
            pattern.pat[4 + i] = UInt8(lo >> (24 - 8 * i));
        }
    };
    switch (kind) {
    case 2:
        grey = true;
        break;
    case 3:
        grey = true;
        thickness = 2;
        break;
    case 4:
        break;
    case 5:
        thickness = 2;
        break;
    case 0x6777: // "gw"
        setPattern(0x88552200, 0x88552200);
        thickness = 3;
        color = { 0, 0x8888, 0 };
        break;
    case 0x6F77: // "ow"
        setPattern(0x88552200, 0x88552200);
        thickness = 3;
        color = { 0xFFFF, 0x9999, 0 };
        break;
    case 0x7277: // "rw"
        setPattern(0x88552200, 0x88552200);
        thickness = 3;
        color = { 0xFFFF, 0, 0 };
        break;
    case 0x6874: // "ht": shown hidden text
        setPattern(0x88000000, 0x88000000);
        break;
    default:
        // An unknown kind leaves before any port state is touched.
        return;
    }
    if (grey) {
        RGBColor back;
        GetBackColor(&back);
        // GetGray replaces the black in color with a grey between it and the background. If the
        // device has none, a black checkerboard pattern stands in for it.
        if (!GetGray(GetGDevice(), &back, &color)) {
            setPattern(0xAA55AA55, 0xAA55AA55);
            color = { 0, 0, 0 };
        }
    }
    // The mark lies along the bottom edge, one pixel in from each side. With left 10, right 50,
    // bottom 40 and thickness 2 it covers 38 to 40 and 11 to 49.
    Rect mark { SInt16(r->bottom - thickness), SInt16(r->left + 1), r->bottom, SInt16(r->right - 1) };
    if (mark.right <= mark.left)
        return;
    PenState pen;
    GetPenState(&pen);
    RGBColor fore;
    GetForeColor(&fore);
    SteAlignPattern(&pattern, mark.left, mark.top);
    PenPat(&pattern);
    // adMin keeps the darker value of each colour component, so dark text under the mark stays
    // readable.
    PenMode(adMin);
    RGBForeColor(&color);
    PaintRect(&mark);
    SetPenState(&pen);
    // PenState does not include the foreground colour, so that is saved and restored separately.
    RGBForeColor(&fore);
}
