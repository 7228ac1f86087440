// Length-prefixed strings (Str255 and its shorter kin): copies, concatenation, comparison and
// conversions to and from C strings, std::string and UTF-8. The capacity arguments count
// characters (a Str63 holds 63), never more than 255.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

// The classic C-string conversions (Roman bytes, no encoding change). A null source gives an
// empty result; CopyCStringToPascal keeps at most 255 bytes.
void CopyPascalStringToC(ConstStr255Param src, char* dst);
void CopyCStringToPascal(const char* src, Str255 dst);

namespace qb::text {

// Copies src into dst, cut to capacity characters.
void PStrCopy(StringPtr dst, ConstStringPtr src, size_t capacity = 255);
// Appends src to dst, cut to capacity characters in all.
void PStrAppend(StringPtr dst, ConstStringPtr src, size_t capacity = 255);
void PStrAppend(StringPtr dst, std::string_view bytes, size_t capacity = 255);
// Byte order of two strings (unsigned bytes, then length): -1, 0 or 1.
int PStrCompare(ConstStringPtr a, ConstStringPtr b);
bool PStrEqual(ConstStringPtr a, ConstStringPtr b);

// Raw bytes in and out (no encoding change).
void PStrFromBytes(StringPtr dst, const void* bytes, size_t length, size_t capacity = 255);
void PStrFromString(StringPtr dst, std::string_view bytes, size_t capacity = 255);
std::string PStrToString(ConstStringPtr src);

// UTF-8 in and out through Mac Roman (characters Roman lacks get the converter's fallbacks).
void PStrFromUTF8(StringPtr dst, std::string_view utf8, size_t capacity = 255);
std::string PStrToUTF8(ConstStringPtr src);

// A Str255 value for literals and tests: qb::text::PStr("abc").
struct PStr {
    Str255 s = {};
    PStr() = default;
    PStr(std::string_view bytes) { PStrFromString(s, bytes); }
    operator StringPtr() { return s; }
    operator ConstStringPtr() const { return s; }
    size_t size() const { return s[0]; }
    std::string str() const { return PStrToString(s); }
};

} // namespace qb::text
