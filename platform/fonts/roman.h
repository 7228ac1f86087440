// Byte -> Unicode tables of the single-byte encodings text is drawn in (Roman and the
// symbol encoding of the Symbol family), made once.
#pragma once

#include "platform/base/types.h"

namespace qb::fonts {

constexpr TextEncoding kEncodingRoman = 0;
constexpr TextEncoding kEncodingSymbol = 33;
constexpr TextEncoding kEncodingDingbats = 34;

// 256 code points: the character each byte stands for in the encoding (Roman when the encoding
// has no table here). Control bytes map to themselves.
const char32_t* ByteToUnicode(TextEncoding encoding);

} // namespace qb::fonts
