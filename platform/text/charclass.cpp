/*
 * Classifies single bytes of text and finds word boundaries by turning each byte into one UTF-16
 * unit and asking ICU about it. Both paths take their byte table from CharsetFor, which falls back
 * to the Roman set and so always has a table to give. Because one byte is one unit, ICU's indices
 * serve directly as byte offsets. Nothing is kept between calls: each search opens and closes its
 * own break iterator.
 */
#include "platform/text/charclass.h"

#include "platform/text/case.h"
#include "platform/text/charsets.h"
#include "platform/text/encodings.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <string>

namespace {

const qb::text::detail::Charset& CharsetFor(TextEncoding e)
{
    const qb::text::detail::Charset* cs
        = e == kTextEncodingUnknown ? nullptr : qb::text::detail::FindCharset(GetTextEncodingBase(e));
    return cs ? *cs : qb::text::detail::RomanCharset();
}

short TypeOf(uint8_t b, const qb::text::detail::Charset& cs)
{
    // An undefined byte holds 0xFFFF in the table, so it must leave before that value is
    // classified as a character.
    if (!cs.Defined(b))
        return smCharPunct | smPunctNormal;
    UChar32 c = cs.toUnicode[b];
    if ((c >= 0x09 && c <= 0x0D) || u_charType(c) == U_SPACE_SEPARATOR)
        return smCharPunct | smPunctBlank;
    switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_OTHER_NUMBER:
    case U_LETTER_NUMBER:
        return smCharPunct | smPunctNumber;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
        return smCharPunct | smPunctSymbol;
    default:
        break;
    }
    if (u_isalpha(c)) {
        short t = b < 0x80 ? smCharAscii : smCharEuro;
        if (u_isupper(c))
            t |= smCharUpper;
        return t;
    }
    return smCharPunct | smPunctNormal;
}

} // namespace

short CharacterByteType(Ptr, short, ScriptCode) { return smSingleByte; }

short CharacterType(Ptr textBuf, short textOffset, ScriptCode script)
{
    if (!textBuf || textOffset < 0)
        return smCharPunct | smPunctNormal;
    uint8_t b = uint8_t(textBuf[textOffset]);
    return TypeOf(b, CharsetFor(qb::text::ScriptEncoding(script)));
}

namespace qb::text {

void FindWordBreaks(const void* text, size_t length, size_t offset, bool leadingEdge, TextEncoding encoding,
    size_t* wordStart, size_t* wordEnd)
{
    size_t start = 0;
    size_t end = 0;
    if (text && length > 0 && length <= size_t(INT32_MAX)) {
        const auto& cs = CharsetFor(encoding);
        const uint8_t* b = static_cast<const uint8_t*>(text);
        // Single-byte text: byte i is UTF-16 unit i.
        std::u16string u(length, u'\0');
        for (size_t i = 0; i < length; ++i)
            u[i] = cs.Defined(b[i]) ? char16_t(cs.toUnicode[b[i]]) : u'\uFFFD';
        // The trailing edge looks at the character before offset; at 0 there is none, and
        // subtracting would wrap the unsigned value.
        size_t p = leadingEdge ? offset : (offset == 0 ? 0 : offset - 1);
        p = std::min(p, length - 1);
        UErrorCode e = U_ZERO_ERROR;
        UBreakIterator* bi
            = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(u.data()), int32_t(length), &e);
        if (U_SUCCESS(e) && bi) {
            // ubrk_preceding looks strictly before its argument, so p + 1 lets a boundary at p
            // itself count. In "ab cd" with p = 3, preceding(4) gives 3 and following(3) gives 5.
            int32_t s = ubrk_preceding(bi, int32_t(p) + 1);
            int32_t f = ubrk_following(bi, int32_t(p));
            start = s == UBRK_DONE ? 0 : size_t(s);
            end = f == UBRK_DONE ? length : size_t(f);
            ubrk_close(bi);
        } else {
            start = p;
            end = p + 1;
        }
    }
    if (wordStart)
        *wordStart = start;
    if (wordEnd)
        *wordEnd = end;
}

} // namespace qb::text
