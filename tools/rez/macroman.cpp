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

std::string RomanToUtf8(const std::string& roman)
{
    return text::RomanToUTF8(roman);
}

bool NextUtf8(const std::string& s, size_t& i, char32_t& c)
{
    if (i >= s.size())
        return false;
    const unsigned char b = uint8_t(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size())
        return false;
    c = extra == 0 ? b : char32_t(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cb = uint8_t(s[i + size_t(k)]);
        if ((cb & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (cb & 0x3F);
    }
    i += size_t(extra) + 1;
    return true;
}

bool Utf8ToRoman(const std::string& utf8, std::string& roman, char32_t& bad)
{
    roman.clear();
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        if (!NextUtf8(utf8, i, c)) {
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
