// The classic 8-bit Roman encoding: source texts are UTF-8, resource strings and names Roman.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb::rez {

// The Roman byte for a Unicode code point, if it has one.
std::optional<uint8_t> RomanFromUnicode(char32_t c);

// Roman bytes as UTF-8 (every byte has a character).
std::string RomanToUtf8(const std::string& roman);

// UTF-8 as Roman bytes; false (and `bad` set to the offending character) when a character has
// no Roman form or the UTF-8 is malformed.
bool Utf8ToRoman(const std::string& utf8, std::string& roman, char32_t& bad);

// Decodes one UTF-8 character at `i` (advanced past it); false when malformed.
bool NextUtf8(const std::string& s, size_t& i, char32_t& c);

} // namespace qb::rez
