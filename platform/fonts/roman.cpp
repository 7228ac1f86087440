// Byte -> Unicode tables: Roman through ICU's converter, the symbol encodings from the text
// services.
#include "platform/fonts/roman.h"

#include "platform/text/encodings.h"

#include <unicode/ucnv.h>

#include <array>

namespace qb::fonts {
namespace {

std::array<char32_t, 256> MakeTable(const char* converterName)
{
    std::array<char32_t, 256> table {};
    for (int b = 0; b < 256; ++b)
        table[b] = char32_t(b);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(converterName, &status);
    if (U_FAILURE(status) || !conv)
        return table;
    for (int b = 0x20; b < 256; ++b) {
        if (b == 0x7F)
            continue;
        char in = char(b);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(conv);
        int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &status);
        if (U_SUCCESS(status) && n == 1)
            table[b] = char32_t(out[0]);
    }
    ucnv_close(conv);
    return table;
}

// The symbol and dingbat encodings come from the text services' tables; bytes they leave
// undefined stand for nothing (U+FFFF draws nothing and takes no room).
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

} // namespace

const char32_t* ByteToUnicode(TextEncoding encoding)
{
    static const std::array<char32_t, 256> roman = MakeTable("macintosh");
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
