// UTF-8 and UTF-16 helpers, and the Roman <-> UTF-8 conversions every Linux boundary uses.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::text {

// One decoded element of UTF-8 or UTF-16 input.
enum class Decode { Ok, Partial, Malformed };
struct Decoded {
    Decode result = Decode::Ok;
    char32_t cp = 0; // the scalar value when Ok
    size_t length = 0; // code units taken (bytes for UTF-8, UniChars for UTF-16); >= 1 unless Partial
};
// Decodes the element at the start of s. Partial: the input ends inside a well-formed prefix.
// Malformed: a bad sequence of `length` units, to be skipped or replaced.
Decoded DecodeUTF8(const uint8_t* s, size_t n);
Decoded DecodeUTF16(const UniChar* s, size_t n);

// Appends the encoding of a scalar value; returns the number of units written.
size_t AppendUTF8(std::string& out, char32_t cp);
size_t AppendUTF16(std::u16string& out, char32_t cp);
size_t UTF8Length(char32_t cp);
size_t UTF16Length(char32_t cp);

// Whole-string conversions; malformed input becomes U+FFFD.
std::u16string UTF8ToUTF16(std::string_view utf8);
std::string UTF16ToUTF8(std::u16string_view utf16);
bool IsValidUTF8(std::string_view s);

// UTF-16 as big-endian bytes (the "utxt" order, whatever the machine's) and back. An odd
// trailing byte is ignored.
std::vector<uint8_t> UTF16ToBigEndian(std::u16string_view utf16);
std::u16string UTF16FromBigEndian(const uint8_t* bytes, size_t length);

// Mac Roman bytes <-> UTF-8. Every Roman byte has a character, so RomanToUTF8 is lossless and
// UTF8ToRoman(RomanToUTF8(x)) == x. Characters Roman lacks get the converter's fallbacks
// (a base letter, a decomposition, else '?').
std::string RomanToUTF8(const void* bytes, size_t length);
std::string RomanToUTF8(std::string_view bytes);
std::string UTF8ToRoman(std::string_view utf8);
std::u16string RomanToUTF16(const void* bytes, size_t length);
std::string UTF16ToRoman(std::u16string_view utf16);
// One Roman byte's character, and the Roman byte of a character (-1 when Roman lacks it).
char32_t RomanByteToUnicode(uint8_t byte);
int UnicodeToRomanByte(char32_t cp);

} // namespace qb::text
