// The single-byte character sets behind the converter (internal to platform/text): byte ->
// Unicode tables built once from ICU's converters or from our own tables, their inverses, and
// the default from-Unicode fallbacks.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <unordered_map>

namespace qb::text::detail {

struct Charset {
    UInt32 base = 0; // the base encoding
    uint16_t toUnicode[256] = {}; // 0xFFFF: undefined byte
    std::unordered_map<char32_t, uint8_t> exact; // inverse of toUnicode (the lowest byte wins)
    std::unordered_map<char32_t, uint8_t> loose; // near mappings (ICU's one-way fallbacks, ours)
    std::string icuName; // empty for our own tables

    bool Defined(uint8_t b) const { return toUnicode[b] != 0xFFFF; }
    // The byte of a character: exact, or loose when allowed; -1 when none.
    int Find(char32_t cp, bool allowLoose) const;
    // The default fallback of a character the set lacks: its loose mapping, else the mappable
    // characters of its compatibility decomposition without combining marks ("é" -> "e",
    // "ﬁ" -> "fi"). Empty when neither works.
    std::string DefaultFallback(char32_t cp) const;
    // Appends the character's byte, or its default fallback, or '?'.
    void AppendWithFallbacks(std::string& out, char32_t cp) const;
};

// The set of a base encoding, or null when that encoding is not a supported single-byte one.
const Charset* FindCharset(UInt32 base);
const Charset& RomanCharset();

} // namespace qb::text::detail
