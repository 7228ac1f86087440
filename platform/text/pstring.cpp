/*
 * Copies, joins, compares and converts strings whose byte 0 holds the length and whose characters
 * start at byte 1. The functions that write such a string first limit the count to what the length
 * byte and the caller's capacity allow, then move the characters and store the length last.
 * PStrFromString and PStrFromUTF8 both end in PStrFromBytes, the latter after a conversion to
 * Roman bytes.
 */
#include "platform/text/pstring.h"

#include "platform/text/utf.h"

#include <algorithm>
#include <cstring>

void CopyPascalStringToC(ConstStr255Param src, char* dst)
{
    if (!dst)
        return;
    size_t n = src ? src[0] : 0;
    // dst may be src itself: n is already read, and memmove shifts the characters down over the
    // length byte.
    if (n)
        std::memmove(dst, src + 1, n);
    dst[n] = '\0';
}

void CopyCStringToPascal(const char* src, Str255 dst)
{
    if (!dst)
        return;
    size_t n = src ? std::min<size_t>(std::strlen(src), 255) : 0;
    if (n)
        std::memmove(dst + 1, src, n);
    dst[0] = uint8_t(n);
}

namespace qb::text {

void PStrCopy(StringPtr dst, ConstStringPtr src, size_t capacity)
{
    if (!dst)
        return;
    capacity = std::min<size_t>(capacity, 255);
    size_t n = src ? std::min<size_t>(src[0], capacity) : 0;
    if (n)
        std::memmove(dst + 1, src + 1, n);
    dst[0] = uint8_t(n);
}

void PStrAppend(StringPtr dst, std::string_view bytes, size_t capacity)
{
    if (!dst)
        return;
    capacity = std::min<size_t>(capacity, 255);
    // Limiting the old length keeps the subtraction below from wrapping. With capacity 31 and a
    // length byte of 40, have is 31, nothing is added and dst is cut to 31.
    size_t have = std::min<size_t>(dst[0], capacity);
    size_t n = std::min(bytes.size(), capacity - have);
    if (n)
        std::memmove(dst + 1 + have, bytes.data(), n);
    dst[0] = uint8_t(have + n);
}

void PStrAppend(StringPtr dst, ConstStringPtr src, size_t capacity)
{
    if (!src)
        return PStrAppend(dst, std::string_view(), capacity);
    // Copy first: src may be dst itself.
    std::string copy(reinterpret_cast<const char*>(src + 1), src[0]);
    PStrAppend(dst, std::string_view(copy), capacity);
}

int PStrCompare(ConstStringPtr a, ConstStringPtr b)
{
    size_t na = a ? a[0] : 0;
    size_t nb = b ? b[0] : 0;
    size_t n = std::min(na, nb);
    int c = n ? std::memcmp(a + 1, b + 1, n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    // With an equal common part the shorter string sorts first, "ab" before "abc". A null string
    // counts as empty.
    return na < nb ? -1 : na > nb ? 1 : 0;
}

bool PStrEqual(ConstStringPtr a, ConstStringPtr b) { return PStrCompare(a, b) == 0; }

void PStrFromBytes(StringPtr dst, const void* bytes, size_t length, size_t capacity)
{
    if (!dst)
        return;
    size_t n = bytes ? std::min<size_t>(length, std::min<size_t>(capacity, 255)) : 0;
    if (n)
        std::memmove(dst + 1, bytes, n);
    dst[0] = uint8_t(n);
}

void PStrFromString(StringPtr dst, std::string_view bytes, size_t capacity)
{
    PStrFromBytes(dst, bytes.data(), bytes.size(), capacity);
}

std::string PStrToString(ConstStringPtr src)
{
    if (!src)
        return {};
    return std::string(reinterpret_cast<const char*>(src + 1), src[0]);
}

void PStrFromUTF8(StringPtr dst, std::string_view utf8, size_t capacity)
{
    PStrFromString(dst, UTF8ToRoman(utf8), capacity);
}

std::string PStrToUTF8(ConstStringPtr src)
{
    if (!src)
        return {};
    return RomanToUTF8(src + 1, src[0]);
}

} // namespace qb::text
