// The text calls in the current port: its font, face, size, extras and mode choose the strike,
// drawing and measuring go through the port's bottleneck procedures, and the standard ones
// (StdText, StdTxMeas) end in the hooks installed here.
#include "platform/base/intlimits.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/text_draw.h"
#include "platform/fonts/text_measure.h"
#include "platform/quickdraw/qdhooks.h"

#include <algorithm>

namespace {

using qb::fonts::TextStyle;

// Turns the classic text calls into runs for the fonts code. Plain drawing and measuring calls
// funnel into Draw and Measure, which pick the port's own procedure or the standard one; HookDraw
// and HookMeasure then do the work. The remaining calls (metrics, character positions, line
// breaks, truncation) skip the procedures and pass the current port's style straight to the fonts
// functions. The state shared between calls is the port itself: its text fields are read afresh on
// each call, and drawing moves its pen.
constexpr Point kOne { 1, 1 };

TextStyle StyleOf(CGrafPtr port)
{
    // Without a port the default TextStyle stands, so metrics and measuring still give an answer.
    TextStyle st;
    if (port) {
        st.font = port->txFont;
        st.face = port->txFace;
        st.size = port->txSize;
        st.spExtra = port->spExtra;
        // Four more fraction bits make it 16.16: 2048, half a pixel, becomes 32768.
        st.chExtra = Fixed(int32_t(port->chExtra) * 16); // the port keeps 4.12 fixed point
    }
    return st;
}

CGrafPtr Current() { return GetQDGlobalsThePort(); }

void HookDraw(CGrafPtr port, short count, const void* text, Point numer, Point denom)
{
    // An exception from drawing ends here, and the pen stays put because it moves only after
    // DrawRun returns.
    try {
        if (!port || count <= 0 || !text)
            return;
        TextStyle st = StyleOf(port);
        // A hidden pen still goes to DrawRun, which then returns the width without drawing, so the
        // pen advances either way.
        bool visible = port->pnVis >= 0;
        Fixed w = qb::fonts::DrawRun(port, st, port->txMode, port->pnLoc, static_cast<const uint8_t*>(text),
            count, 0, visible, numer, denom);
        // The pen holds whole pixels, so each call rounds its own width: two runs of 10.4 move it
        // 20, not 21.
        port->pnLoc.h = Clamp16(long(port->pnLoc.h) + FixedRound(w));
    } catch (...) {
    }
}

short HookMeasure(CGrafPtr port, short count, const void* text, Point* numer, Point* denom, FontInfo* info)
{
    TextStyle st = StyleOf(port);
    // Filled before the empty-text return, so a caller measuring nothing still gets the metrics.
    if (info)
        *info = qb::fonts::GetFontInfo(st);
    if (count <= 0 || !text)
        return 0;
    Fixed w = qb::fonts::MeasureFixed(st, static_cast<const uint8_t*>(text), size_t(count), 0);
    // Scaled while still Fixed and rounded once after: 10.4 at 2:1 gives 20.8, then 21, where
    // rounding first would give 20.
    if (numer && denom)
        w = qb::fonts::ScaleH(w, *numer, *denom);
    return Clamp16(FixedRound(w));
}

void EnsureHooks()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        InitFonts();
    }
}

short Measure(const void* text, short count)
{
    EnsureHooks();
    CGrafPtr port = Current();
    // No port means no procedure table to consult, so the hook is called directly.
    if (!port)
        return HookMeasure(nullptr, count, text, nullptr, nullptr, nullptr);
    // The procedure takes the scale by pointer and may write to it, so it gets copies of kOne.
    Point n = kOne, d = kOne;
    FontInfo info;
    QDTxMeasProcPtr proc
        = port->grafProcs && port->grafProcs->txMeasProc ? port->grafProcs->txMeasProc : StdTxMeas;
    return proc(count, text, &n, &d, &info);
}

void Draw(const void* text, short count)
{
    EnsureHooks();
    CGrafPtr port = Current();
    if (!port || count <= 0 || !text)
        return;
    QDTextProcPtr proc = port->grafProcs && port->grafProcs->textProc ? port->grafProcs->textProc : StdText;
    proc(count, text, kOne, kOne);
}

// Negative lengths become 0 and 40000 becomes 32767, the most a short count can carry.
short ToShort(SInt32 v) { return short(std::clamp<SInt32>(v, 0, kMaxSInt16)); }

} // namespace

void InitFonts()
{
    qb::qd::TextHooks hooks;
    hooks.drawText = HookDraw;
    hooks.measureText = HookMeasure;
    qb::qd::SetTextHooks(hooks);
}

void GetFontInfo(FontInfo* info)
{
    if (info)
        *info = qb::fonts::GetFontInfo(StyleOf(Current()));
}

void FontMetrics(FMetricRec* metrics)
{
    if (!metrics)
        return;
    FontInfo fi = qb::fonts::GetFontInfo(StyleOf(Current()));
    metrics->ascent = IntToFixed(fi.ascent);
    metrics->descent = IntToFixed(fi.descent);
    metrics->leading = IntToFixed(fi.leading);
    metrics->widMax = IntToFixed(fi.widMax);
    // No width table is supplied: callers must check for null before using the handle.
    metrics->wTabHandle = nullptr;
}

SInt16 CharWidth(SInt16 ch)
{
    // Only the low byte counts: 0x0141 measures as 0x41.
    uint8_t b = uint8_t(ch);
    return Measure(&b, 1);
}

SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount)
{
    if (!textBuf || byteCount <= 0 || firstByte < 0)
        return 0;
    return Measure(static_cast<const uint8_t*>(textBuf) + firstByte, byteCount);
}

// The first byte is the length, so the text starts at s + 1 and an empty string measures 0.
SInt16 StringWidth(ConstStr255Param s) { return s ? Measure(s + 1, s[0]) : 0; }

void MeasureText(SInt16 count, const void* textAddr, void* charLocs)
{
    qb::fonts::MeasureLocs(
        StyleOf(Current()), static_cast<const uint8_t*>(textAddr), count, static_cast<SInt16*>(charLocs));
}

void DrawChar(SInt16 ch)
{
    uint8_t b = uint8_t(ch);
    Draw(&b, 1);
}

void DrawString(ConstStr255Param s)
{
    if (s)
        Draw(s + 1, s[0]);
}

void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount)
{
    if (textBuf && firstByte >= 0 && byteCount > 0)
        Draw(static_cast<const uint8_t*>(textBuf) + firstByte, byteCount);
}

void DrawJustified(const void* textPtr, SInt32 textLength, Fixed slop, JustStyleCode, Point, Point)
{
    CGrafPtr port = Current();
    if (!port || !textPtr || textLength <= 0)
        return;
    // The slop goes to the spaces through the port's space extra, so a replaced bottleneck
    // procedure draws (and measures) the justified run too.
    short count = ToShort(textLength);
    // The share is worked out over the shortened count, the same bytes Draw receives.
    Fixed share
        = qb::fonts::RunAdvances::SlopShare(static_cast<const uint8_t*>(textPtr), size_t(count), slop);
    Fixed saved = port->spExtra;
    port->spExtra = saved + share;
    Draw(textPtr, count);
    // Put back at once, or later text in this port would keep the widened spaces.
    port->spExtra = saved;
}

SInt16 PixelToChar(const void* textBuf, SInt32 textLength, Fixed slop, Fixed pixelWidth, Boolean* leadingEdge,
    Fixed* widthRemaining, JustStyleCode, Point numer, Point denom)
{
    // Unscale the point, measure 1:1, and scale what remains back.
    Fixed pw = pixelWidth;
    // Numer and denom are swapped to undo the scale: at 2:1, pixel 100 is looked up as 50. A zero
    // numer.h would be the divisor here, so it is left unscaled.
    if (numer.h != denom.h && numer.h != 0)
        pw = qb::fonts::ScaleH(pixelWidth, denom, numer);
    Fixed rem = 0;
    SInt16 off = qb::fonts::PixelToChar(
        StyleOf(Current()), static_cast<const uint8_t*>(textBuf), textLength, slop, pw, leadingEdge, &rem);
    // A negative remainder is passed back as it is; only zero or more is scaled.
    if (widthRemaining)
        *widthRemaining = rem < 0 ? rem : qb::fonts::ScaleH(rem, numer, denom);
    return off;
}

SInt16 CharToPixel(const void* textBuf, SInt32 textLength, Fixed slop, SInt32 offset, SInt16, JustStyleCode,
    Point numer, Point denom)
{
    Fixed x = qb::fonts::CharToPixelFixed(
        StyleOf(Current()), static_cast<const uint8_t*>(textBuf), textLength, slop, offset);
    // The position is scaled before rounding: 10.5 at 3:2 is 15.75, so 16.
    return Clamp16(FixedRound(qb::fonts::ScaleH(x, numer, denom)));
}

StyledLineBreakCode StyledLineBreak(const void* textPtr, SInt32 textLen, SInt32 textStart, SInt32 textEnd,
    SInt32, Fixed* textWidth, SInt32* textOffset)
{
    return qb::fonts::StyledLineBreak(StyleOf(Current()), static_cast<const uint8_t*>(textPtr), textLen,
        textStart, textEnd, textWidth, textOffset);
}

SInt16 TruncText(SInt16 width, Ptr textPtr, SInt16* length, TruncCode truncWhere)
{
    return qb::fonts::TruncText(
        StyleOf(Current()), width, reinterpret_cast<uint8_t*>(textPtr), length, truncWhere);
}

SInt16 TruncString(SInt16 width, Str255 theString, TruncCode truncWhere)
{
    if (!theString)
        return TruncErr;
    SInt16 len = theString[0];
    SInt16 r = qb::fonts::TruncText(StyleOf(Current()), width, theString + 1, &len, truncWhere);
    // The length byte changes only when text was cut; for any other result it keeps its value.
    if (r == Truncated)
        theString[0] = uint8_t(len);
    return r;
}
