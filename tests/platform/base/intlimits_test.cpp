/*
 * Runs each 64-bit input through Clamp16 and Fits16 side by side, so that pinning and the fits
 * answer agree at both ends of the 16-bit range.
 */
#include "platform/base/intlimits.h"

#include <gtest/gtest.h>

TEST(IntLimits, Clamp16PinsToTheSignedRangeAndFits16SaysWhetherItMust)
{
    struct Case {
        SInt64 in;
        SInt16 pinned;
        bool fits;
    };
    // 32768 is one past the top, so it pins to 32767 and does not fit.
    const Case cases[] = {
        { 0, 0, true },
        { -32768, -32768, true },
        { 32767, 32767, true },
        { -32769, -32768, false },
        { 32768, 32767, false },
        { SInt64(kMaxSInt32) + 1, 32767, false },
        { SInt64(kMinSInt32) - 1, -32768, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Clamp16(c.in), c.pinned) << c.in;
        EXPECT_EQ(Fits16(c.in), c.fits) << c.in;
    }
}
