// Byte -> Unicode tables of the encodings text is drawn in, from the text services' tables.
#include "platform/fonts/roman.h"

#include "platform/text/encodings.h"

#include <array>

namespace qb::fonts {
namespace {

// Control bytes stand for themselves; bytes the encoding leaves undefined stand for nothing
// (U+FFFF draws nothing and takes no room). An encoding without a table takes `fallback`.
std::array<char32_t, 256> FromTextTable(TextEncoding encoding, const std::array<char32_t, 256>& fallback)
{
    const uint16_t* table = qb::text::ByteToUnicodeTable(encoding);
    if (!table)
        return fallback;
    std::array<char32_t, 256> out {};
    for (int b = 0; b < 256; ++b)
        out[b] = b < 0x20 ? char32_t(b) : char32_t(table[b]);
    return out;
}

std::array<char32_t, 256> Identity()
{
    std::array<char32_t, 256> table {};
    for (int b = 0; b < 256; ++b)
        table[b] = char32_t(b);
    return table;
}

} // namespace

const char32_t* ByteToUnicode(TextEncoding encoding)
{
    static const std::array<char32_t, 256> roman = FromTextTable(kEncodingRoman, Identity());
    if (encoding == kEncodingSymbol) {
        static const std::array<char32_t, 256> symbol = FromTextTable(kEncodingSymbol, roman);
        return symbol.data();
    }
    if (encoding == kEncodingDingbats) {
        static const std::array<char32_t, 256> dingbats = FromTextTable(kEncodingDingbats, roman);
        return dingbats.data();
    }
    return roman.data();
}

} // namespace qb::fonts
