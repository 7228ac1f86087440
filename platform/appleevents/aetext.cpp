// Text conversions between Roman, UTF-16 and UTF-8 for descriptor coercion.
#include "platform/appleevents/aetext.h"

#include <algorithm>
#include <utility>

namespace qb::ae::detail {

namespace {

// Unicode of the Roman bytes 0x80..0xFF.
// clang-format off
constexpr char16_t kRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
// clang-format on

const std::vector<std::pair<char32_t, uint8_t>>& ReverseRoman()
{
    static const std::vector<std::pair<char32_t, uint8_t>> table = [] {
        std::vector<std::pair<char32_t, uint8_t>> t;
        for (int i = 0; i < 128; ++i)
            t.emplace_back(char32_t(kRomanHigh[i]), uint8_t(0x80 + i));
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::u32string RomanToUnicode(const uint8_t* data, size_t size)
{
    std::u32string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        out.push_back(data[i] < 0x80 ? char32_t(data[i]) : char32_t(kRomanHigh[data[i] - 0x80]));
    return out;
}

std::string UnicodeToRoman(const std::u32string& text)
{
    const auto& rev = ReverseRoman();
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        auto it = std::lower_bound(rev.begin(), rev.end(), std::make_pair(c, uint8_t(0)));
        out.push_back(it != rev.end() && it->first == c ? char(it->second) : '?');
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
    if (n && unit(0) == 0xFEFF)
        i = 1;
    out.reserve(n);
    for (; i < n; ++i) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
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
    out.reserve(text.size() * 2);
    auto put = [&](char32_t u) {
        out.push_back(uint8_t(u >> 8));
        out.push_back(uint8_t(u));
    };
    for (char32_t c : text) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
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
    static constexpr char32_t kMin[5] = { 0, 0, 0x80, 0x800, 0x10000 };
    std::u32string out;
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        uint8_t b = data[i];
        size_t len = b < 0x80    ? 1
            : (b & 0xE0) == 0xC0 ? 2
            : (b & 0xF0) == 0xE0 ? 3
            : (b & 0xF8) == 0xF0 ? 4
                                 : 0;
        if (len == 0 || i + len > size) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (data[i + k] & 0x3F);
        }
        if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

std::string UnicodeToUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kReplacement;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace qb::ae::detail
