/*
 * Decodes and encodes UTF-8 and UTF-16 one element at a time and builds the whole-string
 * conversions on that. The converters decode at the current offset, append the result and advance
 * by the decoded length. A Partial result has length 0, so they take the rest of the input as one
 * bad element; advancing by the length would loop forever. Roman bytes become Unicode through a
 * table, while the way back goes through UTF-16 and the Roman charset's search and fallbacks.
 */
#include "platform/text/utf.h"

#include "platform/text/charsets.h"

namespace qb::text {

Decoded DecodeUTF8(const uint8_t* s, size_t n)
{
    if (n == 0)
        return { Decode::Partial, 0, 0 };
    uint8_t b0 = s[0];
    if (b0 < 0x80)
        return { Decode::Ok, b0, 1 };
    size_t need;
    char32_t cp;
    char32_t min;
    // C0 and C1 could start only overlong forms, and F5 to FF lie beyond U+10FFFF, so they fall to
    // the last branch along with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return { Decode::Malformed, 0, 1 };
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= n)
            return { Decode::Partial, 0, 0 };
        // The byte that breaks the sequence is left out of the length because it may start the
        // next element: E2 41 gives one malformed byte, then "A".
        if ((s[i] & 0xC0) != 0x80)
            return { Decode::Malformed, 0, i };
        cp = (cp << 6) | (s[i] & 0x3F);
        // Reject overlong forms, surrogates and values past U+10FFFF as soon as they show.
        if (i == 1) {
            // These four lead bytes accept just part of the continuation range. ED A0, for
            // instance, would begin the encoding of the surrogate D800.
            if ((b0 == 0xE0 && s[1] < 0xA0) || (b0 == 0xED && s[1] >= 0xA0) || (b0 == 0xF0 && s[1] < 0x90)
                || (b0 == 0xF4 && s[1] >= 0x90))
                return { Decode::Malformed, 0, 1 };
        }
    }
    if (cp < min)
        return { Decode::Malformed, 0, need };
    return { Decode::Ok, cp, need };
}

Decoded DecodeUTF16(const UniChar* s, size_t n)
{
    if (n == 0)
        return { Decode::Partial, 0, 0 };
    char32_t u = s[0];
    if (u < 0xD800 || u > 0xDFFF)
        return { Decode::Ok, u, 1 };
    // A low surrogate cannot come first.
    if (u >= 0xDC00)
        return { Decode::Malformed, 0, 1 };
    if (n < 2)
        return { Decode::Partial, 0, 0 };
    char32_t l = s[1];
    // The second unit is not consumed, so it is decoded afresh as the next element.
    if (l < 0xDC00 || l > 0xDFFF)
        return { Decode::Malformed, 0, 1 };
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
    return { Decode::Ok, 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00), 2 };
}

size_t UTF8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

size_t UTF16Length(char32_t cp) { return cp < 0x10000 ? 1 : 2; }

// cp must be a scalar value, as it is not checked here: a surrogate would come out as three bytes
// that DecodeUTF8 rejects.
size_t AppendUTF8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
        return 3;
    }
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
    return 4;
}

size_t AppendUTF16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
        return 1;
    }
    // The 20 bits that remain are split into ten for each surrogate: U+1F600 leaves F600, which
    // gives D83D and DE00.
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
    return 2;
}

std::u16string UTF8ToUTF16(std::string_view utf8)
{
    std::u16string out;
    // Enough for the whole result: a character takes no more UTF-16 units than UTF-8 bytes, and a
    // replacement stands for at least one byte.
    out.reserve(utf8.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        Decoded d = DecodeUTF8(p + i, n - i);
        if (d.result == Decode::Ok) {
            AppendUTF16(out, d.cp);
            i += d.length;
        } else {
            out += u'\uFFFD';
            // A cut-off tail becomes a single U+FFFD, so "a" followed by E2 82 gives two units.
            i += d.result == Decode::Partial ? n - i : d.length;
        }
    }
    return out;
}

std::string UTF16ToUTF8(std::u16string_view utf16)
{
    std::string out;
    // Just a starting size, since one unit can need three bytes.
    out.reserve(utf16.size());
    size_t i = 0;
    while (i < utf16.size()) {
        Decoded d = DecodeUTF16(utf16.data() + i, utf16.size() - i);
        if (d.result == Decode::Ok) {
            AppendUTF8(out, d.cp);
            i += d.length;
        } else {
            AppendUTF8(out, 0xFFFD);
            i += d.result == Decode::Partial ? utf16.size() - i : d.length;
        }
    }
    return out;
}

bool IsValidUTF8(std::string_view s)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        Decoded d = DecodeUTF8(p + i, s.size() - i);
        if (d.result != Decode::Ok)
            return false;
        i += d.length;
    }
    return true;
}

std::vector<uint8_t> UTF16ToBigEndian(std::u16string_view utf16)
{
    std::vector<uint8_t> out;
    out.reserve(utf16.size() * 2);
    for (char16_t u : utf16) {
        out.push_back(uint8_t(u >> 8));
        out.push_back(uint8_t(u));
    }
    return out;
}

std::u16string UTF16FromBigEndian(const uint8_t* bytes, size_t length)
{
    std::u16string out;
    out.reserve(length / 2);
    for (size_t i = 0; i + 1 < length; i += 2)
        out += char16_t((bytes[i] << 8) | bytes[i + 1]);
    return out;
}

std::string RomanToUTF8(const void* bytes, size_t length)
{
    const uint16_t* table = detail::RomanCharset().toUnicode;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        AppendUTF8(out, table[b[i]]);
    return out;
}

std::string RomanToUTF8(std::string_view bytes) { return RomanToUTF8(bytes.data(), bytes.size()); }

std::u16string RomanToUTF16(const void* bytes, size_t length)
{
    const uint16_t* table = detail::RomanCharset().toUnicode;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    // The table's entries are 16 bits wide, so one byte gives exactly one unit and the length is
    // known in advance.
    std::u16string out(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        out[i] = char16_t(table[b[i]]);
    return out;
}

std::string UTF16ToRoman(std::u16string_view utf16)
{
    const detail::Charset& roman = detail::RomanCharset();
    std::string out;
    out.reserve(utf16.size());
    size_t i = 0;
    while (i < utf16.size()) {
        Decoded d = DecodeUTF16(utf16.data() + i, utf16.size() - i);
        if (d.result == Decode::Ok) {
            roman.AppendWithFallbacks(out, d.cp);
            i += d.length;
        } else {
            // An unpaired surrogate has no character to look up, so it skips the fallbacks.
            out += '?';
            i += d.result == Decode::Partial ? utf16.size() - i : d.length;
        }
    }
    return out;
}

char32_t RomanByteToUnicode(uint8_t byte) { return detail::RomanCharset().toUnicode[byte]; }

int UnicodeToRomanByte(char32_t cp) { return detail::RomanCharset().Find(cp, false); }

// Malformed UTF-8 reaches the second step as U+FFFD, and so goes through the charset's fallbacks
// like other characters.
std::string UTF8ToRoman(std::string_view utf8) { return UTF16ToRoman(UTF8ToUTF16(utf8)); }

} // namespace qb::text
