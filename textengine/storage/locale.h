// Locales of the "lang" attribute: interned references made from locale strings ("en_US",
// "de", "zh_Hant_TW"), valid for the life of the process.
#pragma once

#include "textengine/instance/types.h"

constexpr SInt32 kSteMaxLocaleLength = 31;

// paramErr for an empty string, one longer than 31 characters, or one whose language part is
// not a known language code; the reference is null then.
OSErr SteLocaleFromString(const char* text, SInt32 length, SteLocaleRef* out);
// The locale's string and a terminating zero. kSteBadSizeErr when the buffer is 0 bytes or the
// string and its zero do not fit; an empty string for no locale.
OSErr SteLocaleToString(SteLocaleRef locale, char* buffer, SInt32 bufferSize);
// The locale's string without terminator (empty for none).
const char* SteLocaleString(SteLocaleRef locale);
