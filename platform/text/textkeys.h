// Character keys shared by comparison and case conversion (internal to platform/text).
#pragma once

#include "platform/base/types.h"

namespace qb::text::detail {

// The base letter of a letter with diacritical marks ("é" -> "e", "Ø" -> "O"), else cp.
char32_t StripMark(char32_t cp);
// What a character compares as: case folded unless caseSensitive, stripped of its marks
// unless diacSensitive.
char32_t CompareKey(char32_t cp, bool caseSensitive, bool diacSensitive);

} // namespace qb::text::detail
