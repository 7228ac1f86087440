/*
 * Converts between a long and a length-prefixed decimal string, working in 32 bits both ways so
 * that a wider long gives the same results.
 */
#include "platform/text/numbers.h"

#include <cstdio>
#include <cstring>

void NumToString(long theNum, Str255 theString)
{
    if (!theString)
        return;
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", int(int32_t(uint32_t(theNum))));
    theString[0] = uint8_t(n);
    std::memcpy(theString + 1, buf, size_t(n));
}

void StringToNum(ConstStr255Param theString, long* theNum)
{
    if (!theNum)
        return;
    *theNum = 0;
    if (!theString)
        return;
    size_t len = theString[0];
    size_t i = 1;
    bool negative = false;
    if (len >= 1 && (theString[1] == '-' || theString[1] == '+')) {
        negative = theString[1] == '-';
        i = 2;
    }
    uint32_t v = 0;
    for (; i <= len; ++i)
        v = v * 10u + (theString[i] & 0x0Fu);
    // Negating in unsigned arithmetic stays defined at the limit: "-2147483648" gives the lowest
    // 32-bit value.
    if (negative)
        v = 0u - v;
    *theNum = long(int32_t(v));
}
