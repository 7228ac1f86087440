// Text conversions between Roman, UTF-16 and UTF-8 for descriptor coercion.
#include "platform/appleevents/aetext.h"

#include "platform/text/utf.h"

#include <algorithm>
#include <utility>

namespace qb::ae::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::u32string RomanToUnicode(const uint8_t* data, size_t size)
{
    std::u32string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        out.push_back(qb::text::RomanByteToUnicode(data[i]));
    return out;
}

std::string UnicodeToRoman(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // A negative result means there is no Roman byte; the '?' keeps the output at one byte per
        // character.
        int byte = qb::text::UnicodeToRomanByte(c);
        out.push_back(byte < 0 ? '?' : char(byte));
    }
    return out;
}

bool Utf16BEToUnicode(const uint8_t* data, size_t size, std::u32string& out)
{
    out.clear();
    if (size % 2)
        return false;
    size_t n = size / 2;
    auto unit = [&](size_t i) { return char32_t((data[2 * i] << 8) | data[2 * i + 1]); };
    size_t i = 0;
    // Only the first unit is tested, so U+FEFF later in the text is kept as a character.
    if (n && unit(0) == 0xFEFF)
        i = 1;
    out.reserve(n);
    for (; i < n; ++i) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of `i` then passes over the low half.
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Only this unit is replaced; the one after it is still decoded by itself.
            out.push_back(kReplacement);
        } else {
            out.push_back(u);
        }
    }
    return true;
}

std::vector<uint8_t> UnicodeToUtf16BE(const std::u32string& text)
{
    std::vector<uint8_t> out;
    // Two bytes per character is a starting guess; characters above U+FFFF take four and make the
    // vector grow.
    out.reserve(text.size() * 2);
    auto put = [&](char32_t u) {
        out.push_back(uint8_t(u >> 8));
        out.push_back(uint8_t(u));
    };
    for (char32_t c : text) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // The reverse of the pairing in Utf16BEToUnicode: 0x1F600 becomes 0xF600, whose upper
            // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            put(kReplacement);
        } else {
            put(c);
        }
    }
    return out;
}

std::u32string Utf8ToUnicode(const uint8_t* data, size_t size)
{
    std::u32string out;
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        // A byte that does not start a well-formed character becomes one replacement character.
        qb::text::Decoded d = qb::text::DecodeUTF8(data + i, size - i);
        if (d.result != qb::text::Decode::Ok) {
            out.push_back(kReplacement);
            // Moving on by a single byte lets a good character right behind a bad byte still be
            // found.
            ++i;
            continue;
        }
        out.push_back(d.cp);
        i += d.length;
    }
    return out;
}

std::string UnicodeToUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so they are replaced before
    // encoding.
    for (char32_t c : text)
        qb::text::AppendUTF8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
    return out;
}

} // namespace qb::ae::detail
