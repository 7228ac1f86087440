// Internal: conversions between the text types of descriptors ("TEXT" Roman, "utxt" UTF-16
// big-endian, "utf8") through Unicode scalar values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::ae::detail {

std::u32string RomanToUnicode(const uint8_t* data, size_t size);
// Characters without a Roman form become '?'.
std::string UnicodeToRoman(const std::u32string& text);
// A leading byte-order mark is dropped; unpaired surrogates become U+FFFD. False for an odd size.
bool Utf16BEToUnicode(const uint8_t* data, size_t size, std::u32string& out);
std::vector<uint8_t> UnicodeToUtf16BE(const std::u32string& text);
// Malformed sequences become U+FFFD.
std::u32string Utf8ToUnicode(const uint8_t* data, size_t size);
std::string UnicodeToUtf8(const std::u32string& text);

} // namespace qb::ae::detail
