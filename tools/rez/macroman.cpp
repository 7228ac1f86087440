/*
 * Converts between UTF-8 and 8-bit Roman text: Utf8ToRoman steps through its input with NextUtf8
 * and maps each code point with RomanFromUnicode, stopping at the first one that fails.
 */
#include "tools/rez/macroman.h"

#include "platform/text/utf.h"

namespace qb::rez {

std::optional<uint8_t> RomanFromUnicode(char32_t c)
{
    int byte = text::UnicodeToRomanByte(c);
    if (byte < 0)
        return std::nullopt;
    return uint8_t(byte);
}

std::string RomanToUtf8(const std::string& roman) { return text::RomanToUTF8(roman); }

bool NextUtf8(const std::string& s, size_t& i, char32_t& c)
{
    // End of input and malformed bytes both return false and leave `i` and `c` as they were.
    if (i >= s.size())
        return false;
    text::Decoded d = text::DecodeUTF8(reinterpret_cast<const uint8_t*>(s.data()) + i, s.size() - i);
    if (d.result != text::Decode::Ok)
        return false;
    c = d.cp;
    i += d.length;
    return true;
}

bool Utf8ToRoman(const std::string& utf8, std::string& roman, char32_t& bad)
{
    roman.clear();
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        if (!NextUtf8(utf8, i, c)) {
            // Malformed bytes have no code point to report, so U+FFFD, the Unicode replacement
            // character, stands in for them.
            bad = 0xFFFD;
            return false;
        }
        auto b = RomanFromUnicode(c);
        if (!b) {
            bad = c;
            return false;
        }
        roman += char(*b);
    }
    return true;
}

} // namespace qb::rez
