/*
 * Handles strings whose first byte is their length, with the characters from index 1 on. The plain
 * forms mostly pass a maximum of 255 to the Max forms, which clamp it to 0..255 so that the result
 * fits the length byte. Moves use memmove, so source and destination may overlap. The caller
 * provides the room: up to 256 bytes for either kind of string.
 */
#include "framework/Str255Utils.h"

#include "platform/text/numbers.h"

#include <algorithm>
#include <cstring>

namespace {

int Clamp255(int n) { return std::clamp(n, 0, 255); }

short Compare(const unsigned char* a, int aLength, const unsigned char* b, int bLength)
{
    int n = std::min(aLength, bLength);
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

} // namespace

void MoveStr255(ConstStr255Param source, StringPtr destination) { CopyStr255(destination, source); }

void CopyStr255(StringPtr destination, ConstStr255Param source)
{
    // The extra byte is the length byte, so an empty string still copies one byte.
    std::memmove(destination, source, size_t(source[0]) + 1);
}

void CopyStr255Max(StringPtr destination, ConstStr255Param source, short maximum)
{
    int n = std::min<int>(source[0], Clamp255(maximum));
    std::memmove(destination + 1, source + 1, size_t(n));
    destination[0] = uint8_t(n);
}

void AppendStr255(StringPtr destination, ConstStr255Param source)
{
    AppendStr255Max(destination, source, 255);
}

void AppendStr255Max(StringPtr destination, ConstStr255Param source, short maximum)
{
    int limit = Clamp255(maximum);
    int old = destination[0];
    // With an old length of 250, a source of 10 and a maximum of 255, length is 255 and five
    // characters are copied. With a maximum of 100 nothing is copied and only the length byte
    // drops to 100.
    int length = std::min(old + int(source[0]), limit);
    if (length > old)
        std::memmove(destination + 1 + old, source + 1, size_t(length - old));
    destination[0] = uint8_t(length);
}

void AppendStr255Truncated(StringPtr destination, ConstStr255Param source)
{
    AppendStr255Max(destination, source, 255);
}

void AppendStr255Number(StringPtr destination, ConstStr255Param text, long number)
{
    // Both appends stop at 255 characters, so after a long text the digits may be cut.
    AppendStr255(destination, text);
    Str255 digits;
    NumToString(number, digits);
    AppendStr255(destination, digits);
}

short CompareStr255(ConstStr255Param a, ConstStr255Param b) { return Compare(a + 1, a[0], b + 1, b[0]); }

short CompareStr255Terminated(ConstStr255Param a, const char* b)
{
    int length = int(std::strlen(b) % 256);
    return Compare(a + 1, a[0], reinterpret_cast<const unsigned char*>(b), length);
}

void TerminatedToStr255(StringPtr destination, const char* source)
{
    TerminatedToStr255Max(destination, source, 255);
}

void TerminatedToStr255Max(StringPtr destination, const char* source, short maximum)
{
    int limit = Clamp255(maximum);
    int n = 0;
    while (n < limit && source[n])
        ++n;
    // The characters move before the length byte is written. When converting in place, the other
    // order would overwrite the first character.
    std::memmove(destination + 1, source, size_t(n));
    destination[0] = uint8_t(n);
}

void Str255ToTerminated(char* destination, ConstStr255Param source)
{
    Str255ToTerminatedMax(destination, source, 255);
}

void Str255ToTerminatedMax(char* destination, ConstStr255Param source, short maximum)
{
    int n = std::min<int>(source[0], Clamp255(maximum));
    std::memmove(destination, source + 1, size_t(n));
    destination[n] = 0;
}
