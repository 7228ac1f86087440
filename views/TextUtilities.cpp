/*
 * Edits Pascal strings, whose first byte is the length, in buffers supplied by the caller, and
 * keeps that length within what one byte can hold. Expanding, truncating and prefixing each have
 * their own limit for this. Number parsing and formatting work digit by digit in `float`, with two
 * decimals at most. The functions keep no state between calls; truncation changes the current
 * port's font while it measures and then puts it back.
 */
#include "views/TextUtilities.h"

#include "platform/dialogs/dialogs.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/intl.h"

#include <cstring>

namespace {

// Leaves room for the three dots within 255 characters.
constexpr int kLongestBeforeEllipsis = 252;
constexpr int kLongestPrefixed = 254;

} // namespace

void ExpandParamText(ConstStr255Param source, StringPtr destination)
{
    Str255 params[4];
    GetParamText(params[0], params[1], params[2], params[3]);
    // Building the result apart from `destination` lets it be the same string as `source`.
    unsigned char out[256];
    int length = 0;
    auto put = [&](unsigned char c) {
        if (length < 255)
            out[1 + length++] = c;
    };
    for (int i = 1; i <= source[0]; ++i) {
        unsigned char c = source[i];
        // A "^" at the end or before any other character is copied as it stands. Inserted
        // parameter texts are not searched for further "^" marks.
        if (c == '^' && i < source[0] && source[i + 1] >= '0' && source[i + 1] <= '3') {
            const unsigned char* p = params[source[i + 1] - '0'];
            for (int k = 1; k <= p[0]; ++k)
                put(p[k]);
            ++i;
        } else {
            put(c);
        }
    }
    out[0] = uint8_t(length);
    std::memcpy(destination, out, size_t(length) + 1);
}

void ParseDecimal(ConstStr255Param text, float& value)
{
    float result = 0;
    // 0 while in the whole part; the separator makes it 1 and each decimal multiplies it by 10.
    // "12,345" gives 12.34, as the loop ends once the scale is 100.
    float scale = 0;
    for (int i = 1; i <= text[0] && scale < 100; ++i) {
        unsigned char c = text[i];
        if (c == '.' || c == ',') {
            scale = 1;
            continue;
        }
        int digit = int(c) - '0';
        if (scale == 0) {
            result = result * 10 + float(digit);
        } else {
            scale *= 10;
            result += float(digit) / scale;
        }
    }
    value = result;
}

void FormatDecimal(float value, StringPtr text)
{
    unsigned char separator = '.';
    if (Handle intl = GetIntlResource(0); intl && *intl && GetHandleSize(intl) > 0)
        separator = static_cast<unsigned char>(**intl);
    // Adds half of the last decimal for rounding. Zero takes the negative branch, so no decimals
    // follow and the text is "0".
    float d = value > 0 ? value + 0.005f : value - 0.005f;
    float p = 1000;
    // Skips leading zeros but stops at the units, so 0.5 keeps its "0".
    while (d < p && p > 1)
        p /= 10;
    int length = 0;
    auto put = [&](unsigned char c) {
        if (length < 255)
            text[1 + length++] = c;
    };
    while (p >= 1 || (p > 0.001f && d > 0)) {
        int digit = int(d / p);
        put(static_cast<unsigned char>('0' + digit));
        d -= p * float(digit);
        if (p == 1 && d > 0)
            put(separator);
        p /= 10;
    }
    // 2.5 was written as "2.50" and loses one zero; 3 was written as "3.00" and loses both zeros
    // and the separator.
    if (d > 0 && length > 0 && text[length] == '0') {
        --length;
        if (length > 0 && text[length] == '0')
            length -= 2; // the zero and the separator before it
    }
    text[0] = uint8_t(length < 0 ? 0 : length);
}

bool TruncateStr255ToWidth(StringPtr text, short width, short family, short size)
{
    GrafPtr port = qd.thePort;
    short savedFont = GetPortTextFont(port), savedSize = GetPortTextSize(port);
    if (family != -1)
        TextFont(family);
    if (size != -1)
        TextSize(size);
    if (text[0] > kLongestBeforeEllipsis)
        text[0] = kLongestBeforeEllipsis;
    bool ellipsis = false;
    while (StringWidth(text) > width) {
        if (!ellipsis) {
            for (int i = 0; i < 3; ++i)
                text[1 + text[0]++] = '.';
            ellipsis = true;
        }
        // Just the dots are left: stop, even if they are still too wide.
        if (text[0] < 4)
            break;
        // Overwrites the character before the dots and drops the last dot: "Hello..." becomes
        // "Hell...".
        text[text[0] - 3] = '.';
        --text[0];
    }
    TextFont(savedFont);
    TextSize(savedSize);
    return ellipsis;
}

bool PrependStr255(StringPtr text, ConstStr255Param prefix)
{
    if (int(text[0]) + prefix[0] > kLongestPrefixed)
        return false;
    // The old text has to move before the prefix is copied over its place; the two ranges may
    // overlap, hence memmove.
    std::memmove(text + 1 + prefix[0], text + 1, text[0]);
    std::memcpy(text + 1, prefix + 1, prefix[0]);
    text[0] = uint8_t(text[0] + prefix[0]);
    return true;
}

// Entries between the two places close the gap: after a move from 2 to 5, index 4 becomes 3; after
// one from 5 to 2, it becomes 5.
void AdjustIndexForMove(long& index, long from, long to)
{
    if (index == from)
        index = to;
    else if (from < index && index <= to)
        --index;
    else if (to <= index && index < from)
        ++index;
}
