// Case conversion and diacritic stripping of 8-bit text, through ICU's case mappings of the
// characters the bytes stand for. A byte whose partner the encoding lacks stays as it is.
#pragma once

#include "platform/base/types.h"

// In place. The script picks the encoding: Roman for 0 and the system and current scripts
// (-1, -2), the script's own single-byte encoding when supported, else nothing changes.
void UppercaseText(Ptr textPtr, short len, ScriptCode script);
void LowercaseText(Ptr textPtr, short len, ScriptCode script);
void StripDiacritics(Ptr textPtr, short len, ScriptCode script);
// Roman: upper-cases, and also strips diacritics unless diacSensitive.
void UpperString(Str255 theString, Boolean diacSensitive);

namespace qb::text {

// The per-byte tables behind these calls (Roman when the encoding is not supported).
const uint8_t* UpperTable(TextEncoding encoding);
const uint8_t* LowerTable(TextEncoding encoding);
const uint8_t* StripTable(TextEncoding encoding);

// The encoding of a script code for these calls, or kTextEncodingUnknown (0xFFFF).
TextEncoding ScriptEncoding(ScriptCode script);

} // namespace qb::text
