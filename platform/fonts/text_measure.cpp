// Widths, hit testing, line breaking and truncation over the width cache, with Roman rules:
// one byte per character, blanks hang at line ends, slop is spread over spaces.
#include "platform/fonts/text_measure.h"

#include "platform/base/intlimits.h"
#include <algorithm>
#include <cstring>

namespace qb::fonts {
namespace {

// Measures runs of single-byte text by adding up cached glyph advances, and from those sums finds
// which byte a pixel falls on, where a line breaks and what must be cut to fit a width. The style
// picks a Strike through GetStrike, and a RunAdvances then turns each byte into its advance with
// the extras and slop included. Sums run in 64 bits, so a long run cannot wrap before it is held
// to a narrower result. This code keeps no state of its own between calls, so they need no set
// order.
constexpr uint8_t kEllipsis = 0xC9;

// Takes in the control bytes as well as the space, so tabs and returns hang at a line end too.
bool IsBlank(uint8_t b) { return b <= 0x20; }

} // namespace

// Keeps a reference to the strike and the bare text pointer, so both must outlive the object. The
// share is worked out once from all length bytes; after that Next depends only on its index and
// may be called in any order.
RunAdvances::RunAdvances(
    const Strike& strike, const TextStyle& style, const uint8_t* text, size_t length, Fixed slop)
    : strike_(strike)
    , text_(text)
    , sp_(style.spExtra)
    , ch_(style.chExtra)
    , share_(SlopShare(text, length, slop))
{
}

// A slop of 10 pixels over three spaces is 655360 / 3 = 218453 units each, and the one unit left
// over is dropped. A run without spaces gets 0, which also avoids a division by zero.
Fixed RunAdvances::SlopShare(const uint8_t* text, size_t length, Fixed slop)
{
    if (slop == 0 || !text)
        return 0;
    int64_t spaces = 0;
    for (size_t i = 0; i < length; ++i)
        spaces += text[i] == ' ';
    return spaces ? Fixed(slop / spaces) : 0;
}

Fixed ScaleH(Fixed w, Point numer, Point denom)
{
    // A zero denominator counts as 1:1, and neither case passes through the clamp. Otherwise 10
    // pixels at 3/2 is 655360 * 3 / 2 = 983040, or 15 pixels.
    if (numer.h == denom.h || denom.h == 0)
        return w;
    // Held to the coordinate range, so rounding the result cannot overflow.
    constexpr int64_t kMost = IntToFixed(kMaxSInt16);
    return Fixed(std::clamp<int64_t>(int64_t(w) * numer.h / denom.h, -kMost, kMost));
}

int64_t SumAdvances(const Strike& s, const TextStyle& style, const uint8_t* text, size_t length, Fixed slop)
{
    // Without extras or slop, Next would return just the cached advance, so both paths give the
    // same sum.
    if (style.spExtra == 0 && style.chExtra == 0 && slop == 0) {
        // The cached advances alone, four sums apart so the additions need not wait on each other.
        int64_t a = 0, b = 0, c = 0, d = 0;
        size_t i = 0;
        // Ten bytes take two rounds here and leave two for the loop that follows.
        for (; i + 4 <= length; i += 4) {
            a += s.advance[text[i]];
            b += s.advance[text[i + 1]];
            c += s.advance[text[i + 2]];
            d += s.advance[text[i + 3]];
        }
        for (; i < length; ++i)
            a += s.advance[text[i]];
        return a + b + c + d;
    }
    RunAdvances adv(s, style, text, length, slop);
    int64_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += adv.Next(i);
    return sum;
}

// Saturates instead of wrapping. Null text is accepted only with a length of 0, which TruncText
// relies on for an empty string.
Fixed MeasureFixed(const TextStyle& style, const uint8_t* text, size_t length, Fixed slop)
{
    const Strike& s = GetStrike(style.font, style.size, style.face);
    return Fixed(std::clamp<int64_t>(SumAdvances(s, style, text, length, slop), INT32_MIN, INT32_MAX));
}

Fixed TextWidthFixed(const TextStyle& style, const uint8_t* text, size_t length)
{
    return text && length ? MeasureFixed(style, text, length, 0) : 0;
}

FontInfo GetFontInfo(const TextStyle& style)
{
    const Strike& s = GetStrike(style.font, style.size, style.face);
    FontInfo info;
    info.ascent = s.ascent;
    info.descent = s.descent;
    info.leading = s.leading;
    // Adding 0xFFFF before truncating rounds a fractional extra up: 0x8000, half a pixel, becomes
    // 0x17FFF and adds 1, while 0 adds nothing.
    info.widMax = Clamp16(s.widMax + FixedTrunc(style.chExtra + 0xFFFF));
    return info;
}

// The caller's array needs count + 1 entries. Entry 0 is set even when there is no text to
// measure.
void MeasureLocs(const TextStyle& style, const uint8_t* text, SInt16 count, SInt16* locs)
{
    if (!locs)
        return;
    locs[0] = 0;
    if (count <= 0 || !text)
        return;
    const Strike& s = GetStrike(style.font, style.size, style.face);
    RunAdvances adv(s, style, text, size_t(count), 0);
    int64_t x = 0;
    for (SInt16 i = 0; i < count; ++i) {
        x += adv.Next(size_t(i));
        // Rounding the running sum keeps errors from piling up: three advances of 1.4 pixels give
        // 1, 3 and 4, where adding rounded advances would end at 3.
        locs[i + 1] = Clamp16(FixedRound(Fixed(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX))));
    }
}

// With two bytes 10 pixels wide, pixel 3 gives offset 0 on the leading edge, 7 gives offset 1 on
// the trailing edge, and 25 gives offset 2 with 5 pixels remaining. A remainder of -1 means the
// pixel was not past the end.
SInt16 PixelToChar(const TextStyle& style, const uint8_t* text, SInt32 length, Fixed slop, Fixed pixelWidth,
    Boolean* leadingEdge, Fixed* widthRemaining)
{
    bool leading = false;
    Fixed remaining = IntToFixed(-1);
    SInt32 offset = 0;
    if (!text || length < 0)
        length = 0;
    if (pixelWidth < 0) {
        leading = true;
    } else {
        const Strike& s = GetStrike(style.font, style.size, style.face);
        RunAdvances adv(s, style, text, size_t(length), slop);
        int64_t x = 0;
        bool found = false;
        for (SInt32 i = 0; i < length; ++i) {
            Fixed w = adv.Next(size_t(i));
            // On entry pixelWidth is at least x, so a byte of zero width can never be the one hit.
            if (pixelWidth < x + w) {
                // Within character i: its left half is its leading edge.
                if (pixelWidth < x + w / 2) {
                    offset = i;
                    leading = true;
                } else {
                    offset = i + 1;
                    leading = false;
                }
                found = true;
                break;
            }
            x += w;
        }
        if (!found) {
            offset = length;
            leading = false;
            remaining = Fixed(std::clamp<int64_t>(int64_t(pixelWidth) - x, 0, INT32_MAX));
        }
    }
    if (leadingEdge)
        *leadingEdge = leading;
    if (widthRemaining)
        *widthRemaining = remaining;
    return Clamp16(offset);
}

Fixed CharToPixelFixed(const TextStyle& style, const uint8_t* text, SInt32 length, Fixed slop, SInt32 offset)
{
    if (!text || length <= 0 || offset <= 0)
        return 0;
    offset = std::min(offset, length);
    const Strike& s = GetStrike(style.font, style.size, style.face);
    // Built over the full length, not just up to offset, because the slop share depends on the
    // spaces in the whole run.
    RunAdvances adv(s, style, text, size_t(length), slop);
    int64_t x = 0;
    for (SInt32 i = 0; i < offset; ++i)
        x += adv.Next(size_t(i));
    return Fixed(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// On entry *textWidth is the room left on the line and a nonzero *textOffset says this run starts
// it; on return they hold the room still left and the break position. Running out of text gives
// smBreakOverflow, so the next run can continue the line.
StyledLineBreakCode StyledLineBreak(const TextStyle& style, const uint8_t* text, SInt32 textLen,
    SInt32 textStart, SInt32 textEnd, Fixed* textWidth, SInt32* textOffset)
{
    if (!text || textLen < 0)
        textLen = 0;
    textStart = std::clamp<SInt32>(textStart, 0, textLen);
    textEnd = std::clamp<SInt32>(textEnd, textStart, textLen);
    // Must be read before the exits below overwrite *textOffset.
    bool startsLine = textOffset && *textOffset != 0;
    Fixed width = textWidth ? *textWidth : 0;

    const Strike& s = GetStrike(style.font, style.size, style.face);
    RunAdvances adv(s, style, text + textStart, size_t(textEnd - textStart), 0);
    int64_t x = 0;
    SInt32 overflow = -1;
    for (SInt32 i = textStart; i < textEnd; ++i) {
        uint8_t b = text[i];
        Fixed w = adv.Next(size_t(i - textStart));
        if (b == '\r') {
            // A return ends the line after it.
            if (textOffset)
                *textOffset = i + 1;
            if (textWidth)
                *textWidth = Fixed(std::clamp<int64_t>(int64_t(width) - x - w, INT32_MIN, INT32_MAX));
            return smBreakWord;
        }
        // Blanks are added even past the width, so the remaining room can come out negative.
        if (!IsBlank(b) && x + w > width) {
            overflow = i;
            break;
        }
        x += w;
    }
    if (overflow < 0) {
        if (textWidth)
            *textWidth = Fixed(std::clamp<int64_t>(int64_t(width) - x, INT32_MIN, INT32_MAX));
        if (textOffset)
            *textOffset = textEnd;
        return smBreakOverflow;
    }

    // The overflowing word starts after the last blank before it; blanks before it hang on the
    // line. The word may have begun in an earlier run of the buffer. A run that starts the
    // line keeps at least one byte.
    SInt32 lowest = startsLine ? textStart + 1 : 1;
    SInt32 breakAt = -1;
    // For "ab cd" at 10 pixels a byte and a width of 40, the overflow is at 'd' (4), and the
    // search stops at 3, where 'c' follows a blank. The lower bound of at least 1 keeps q - 1
    // inside the buffer.
    for (SInt32 q = overflow; q >= lowest; --q) {
        if (IsBlank(text[q - 1]) && !IsBlank(text[q])) {
            breakAt = q;
            break;
        }
    }
    StyledLineBreakCode code = smBreakWord;
    if (breakAt < 0) {
        code = smBreakChar;
        breakAt = overflow;
        // Taking one byte even when it is too wide lets a caller that loops over lines move
        // forward.
        if (breakAt <= textStart && startsLine)
            breakAt = textStart + 1;
    }
    if (textOffset)
        *textOffset = breakAt;
    // A break in an earlier run leaves *textWidth as it came in, since that run's advances were
    // not measured here.
    if (textWidth && breakAt >= textStart) {
        Fixed used = MeasureFixed(style, text + textStart, size_t(breakAt - textStart), 0);
        *textWidth = Fixed(std::clamp<int64_t>(int64_t(width) - used, INT32_MIN, INT32_MAX));
    }
    return code;
}

SInt16 TruncText(const TextStyle& style, SInt16 width, uint8_t* text, SInt16* length, TruncCode truncWhere)
{
    if (!length || *length < 0 || (!text && *length > 0))
        return TruncErr;
    SInt16 len = *length;
    Fixed limit = IntToFixed(std::max<SInt16>(width, 0));
    if (FixedRound(MeasureFixed(style, text, size_t(len), 0)) <= FixedTrunc(limit))
        return NotTruncated;
    const Strike& s = GetStrike(style.font, style.size, style.face);
    Fixed ellipsis = s.advance[kEllipsis] + style.chExtra;
    // When not even the ellipsis fits, the result is an empty string.
    if (ellipsis > limit) {
        *length = 0;
        return Truncated;
    }
    Fixed room = limit - ellipsis;
    // Widths are whole pixels unless fractional widths are on; round the sums as TextWidth does.
    auto fits = [&](int64_t w) { return FixedRound(Fixed(w)) <= FixedTrunc(room); };
    RunAdvances head(s, style, text, size_t(len), 0);
    auto advanceOf = [&](uint8_t b) {
        Fixed a = s.advance[b];
        if (b >= 0x20 || b == 0x09)
            a += style.chExtra;
        return b == ' ' ? a + style.spExtra : a;
    };
    if (truncWhere == truncMiddle) {
        // Take characters from both ends in turn, the front first, while they fit.
        SInt16 front = 0, back = 0;
        int64_t used = 0;
        bool frontDone = false, backDone = false;
        // Eight bytes "abcdefgh" at 10 pixels each, a width of 50 and an ellipsis of 10 leave room
        // for 40: a, h, b and g are taken, giving two bytes on each side. When one end stops, the
        // other may still add narrower bytes.
        while (front + back < len && !(frontDone && backDone)) {
            if (!frontDone) {
                Fixed w = advanceOf(text[front]);
                if (fits(used + w)) {
                    used += w;
                    ++front;
                } else {
                    frontDone = true;
                }
            }
            if (front + back >= len)
                break;
            if (!backDone) {
                Fixed w = advanceOf(text[len - 1 - back]);
                if (fits(used + w)) {
                    used += w;
                    ++back;
                } else {
                    backDone = true;
                }
            }
        }
        // The kept tail moves down to just after the ellipsis; memmove is needed because the two
        // ranges can overlap when few bytes are dropped.
        std::memmove(text + front + 1, text + len - back, size_t(back));
        text[front] = kEllipsis;
        *length = SInt16(front + 1 + back);
        return Truncated;
    }
    int64_t used = 0;
    SInt16 n = 0;
    while (n < len) {
        Fixed w = head.Next(size_t(n));
        if (!fits(used + w))
            break;
        used += w;
        ++n;
    }
    text[n] = kEllipsis;
    *length = SInt16(n + 1);
    return Truncated;
}

} // namespace qb::fonts

// Strips only these four trailing bytes, a smaller set than IsBlank: "ab \r" gives 2, and text
// made up of them gives 0.
SInt32 VisibleLength(const void* textPtr, SInt32 textLength)
{
    const auto* t = static_cast<const uint8_t*>(textPtr);
    if (!t || textLength <= 0)
        return 0;
    while (textLength > 0) {
        uint8_t b = t[textLength - 1];
        if (b != ' ' && b != '\t' && b != '\r' && b != '\n')
            break;
        --textLength;
    }
    return textLength;
}

// The portion is the number of spaces, so "a b c" gives 2.0; style and scaling play no part.
// Dividing a line's slop by these portions gives its spaces equal shares, in line with SlopShare.
Fixed PortionLine(const void* textPtr, SInt32 textLen, JustStyleCode, Point, Point)
{
    const auto* t = static_cast<const uint8_t*>(textPtr);
    SInt32 spaces = 0;
    for (SInt32 i = 0; t && i < textLen; ++i)
        spaces += t[i] == ' ';
    return IntToFixed(spaces);
}
