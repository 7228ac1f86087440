// Decoding of the classic icon and cursor data.
#include "platform/icons/icondata.h"

#include "icon_fixtures.h"
#include "platform/base/byteio.h"

#include <gtest/gtest.h>

using namespace qb;
using namespace qb::icons;

namespace {

using Bytes = std::vector<uint8_t>;

// Pixels are compared as 32-bit ARGB with alpha in the top byte, so both constants are fully
// opaque.
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// The cases sit on the seams of the tables. At 8 bits, indexes 0 to 214 step through six levels
// per channel with blue changing fastest: 35 is 5 * 6 + 5, so green and blue have both run down to
// 0 while red is still full, and 36 starts the next red level. From 215 come ramps of ten for red,
// green, blue and grey, from 0xEEEE down to 0x1111, and 255 is black.
TEST(IconTables, MatchTheStandardSystemColours)
{
    struct Case {
        int depth;
        unsigned index;
        RGBColor rgb;
    } cases[] = {
        { 4, 0, { 0xFFFF, 0xFFFF, 0xFFFF } },
        { 4, 3, { 0xDD6B, 0x08C2, 0x06A2 } },
        { 4, 6, { 0, 0, 0xD400 } },
        { 4, 12, { 0xC000, 0xC000, 0xC000 } },
        { 4, 15, { 0, 0, 0 } },
        { 8, 0, { 0xFFFF, 0xFFFF, 0xFFFF } },
        { 8, 1, { 0xFFFF, 0xFFFF, 0xCCCC } },
        { 8, 5, { 0xFFFF, 0xFFFF, 0 } },
        { 8, 6, { 0xFFFF, 0xCCCC, 0xFFFF } },
        { 8, 35, { 0xFFFF, 0, 0 } },
        { 8, 36, { 0xCCCC, 0xFFFF, 0xFFFF } },
        { 8, 214, { 0, 0, 0x3333 } },
        { 8, 215, { 0xEEEE, 0, 0 } },
        { 8, 224, { 0x1111, 0, 0 } },
        { 8, 225, { 0, 0xEEEE, 0 } },
        { 8, 235, { 0, 0, 0xEEEE } },
        { 8, 245, { 0xEEEE, 0xEEEE, 0xEEEE } },
        { 8, 254, { 0x1111, 0x1111, 0x1111 } },
        { 8, 255, { 0, 0, 0 } },
    };
    // The channels are compared at their full 16 bits, so a table rounded to 8 bits would fail on
    // entries such as 0x08C2.
    for (const Case& c : cases) {
        RGBColor got = c.depth == 4 ? StandardColor4(c.index) : StandardColor8(c.index);
        EXPECT_EQ(got.red, c.rgb.red) << c.depth << "/" << c.index;
        EXPECT_EQ(got.green, c.rgb.green) << c.depth << "/" << c.index;
        EXPECT_EQ(got.blue, c.rgb.blue) << c.depth << "/" << c.index;
    }
}

TEST(IconLists, MaskGivesAlpha)
{
    // ics#: a black top row, the left half of the icon masked in.
    Bytes data(kSmallListBytes, 0);
    data[0] = data[1] = 0xFF;
    // The mask follows the 16 image rows of 2 bytes, so it starts at byte 32. Setting the first
    // byte of each mask row covers x 0 to 7.
    for (int y = 0; y < 16; ++y)
        data[32 + 2 * y] = 0xFF;
    IconPixels img;
    ASSERT_TRUE(DecodeIconList(data.data(), data.size(), 16, img));
    EXPECT_EQ(img.at(0, 0), kBlack);
    EXPECT_EQ(img.at(7, 1), kWhite);
    // The colour survives under a clear mask bit and only the alpha drops to 0, which is why the
    // expected value is black without its top byte.
    EXPECT_EQ(img.at(8, 0), kBlack & 0x00FFFFFF); // outside the mask: transparent
    EXPECT_EQ(img.at(15, 15) >> 24, 0u);
    EXPECT_FALSE(DecodeIconList(data.data(), data.size() - 1, 16, img));
    // At one bit per pixel a 32 x 32 image takes 128 bytes before its mask, more than this list
    // holds.
    EXPECT_FALSE(DecodeIconList(data.data(), data.size(), 32, img));
}

TEST(IconLists, SICNEntriesAreTheirOwnMask)
{
    Bytes sicn(3 * kSICNBytes, 0);
    // Skipping two whole entries and then one 2-byte row lands on row 1, and the high bit is the
    // leftmost pixel.
    sicn[2 * kSICNBytes + 2] = 0x80; // entry 2, row 1, pixel 0
    EXPECT_EQ(CountSICN(sicn.size()), 3);
    IconPixels img;
    ASSERT_TRUE(DecodeOneBitIcon(sicn.data(), sicn.size(), 16, 2, img));
    EXPECT_EQ(img.at(0, 1), kBlack);
    // A clear bit gives a transparent pixel here, not a white one, because the entry has no
    // separate mask.
    EXPECT_EQ(img.at(1, 1) >> 24, 0u);
    // Valid entries are 0 to 2, so 3 is the first past the end and -1 the first below.
    EXPECT_FALSE(DecodeOneBitIcon(sicn.data(), sicn.size(), 16, 3, img));
    EXPECT_FALSE(DecodeOneBitIcon(sicn.data(), sicn.size(), 16, -1, img));
}

TEST(IconFamilies, DeepMembersUseTheStandardTables)
{
    Bytes ics4(128, 0);
    // Each byte holds two pixels, the left one in the high four bits: 3 is red and 15 is black.
    ics4[0] = 0x3F; // red, black
    Bytes ics8(256, 0);
    ics8[1] = 215;
    Bytes mask(kSmallListBytes, 0);
    mask[32] = 0xC0; // first two pixels of row 0 only
    IconPixels img;
    // The whole one-bit list is passed as the mask argument, and its second half supplies the
    // alpha.
    ASSERT_TRUE(DecodeDeepIcon(ics4.data(), ics4.size(), 16, 4, mask.data(), mask.size(), img));
    EXPECT_EQ(img.at(0, 0), ToARGB(StandardColor4(3)));
    EXPECT_EQ(img.at(1, 0), kBlack);
    EXPECT_EQ(img.at(2, 0) >> 24, 0u);
    // With no mask given every pixel is opaque, so the untouched index 0 at (5, 5) comes out as
    // solid white.
    ASSERT_TRUE(DecodeDeepIcon(ics8.data(), ics8.size(), 16, 8, nullptr, 0, img));
    EXPECT_EQ(img.at(1, 0), 0xFFEE0000u);
    EXPECT_EQ(img.at(5, 5), kWhite);
    EXPECT_FALSE(DecodeDeepIcon(ics8.data(), 255, 16, 8, nullptr, 0, img));
    Bytes icl8(1024, 0);
    EXPECT_TRUE(DecodeDeepIcon(icl8.data(), icl8.size(), 32, 8, nullptr, 0, img));
    EXPECT_EQ(img.width, 32);
}

TEST(ColorIcons, DecodeThroughTheirColourTable)
{
    Bytes cicn = fixtures::SampleCIcon();
    CIconLayout l;
    ASSERT_TRUE(ParseCIcon(cicn.data(), cicn.size(), l));
    EXPECT_EQ(l.pixelSize, 2);
    EXPECT_EQ(l.tableEntries, 3);
    IconPixels img;
    // Each pixel byte 0x1B splits into 00 01 10 11, which gives the values 0 1 2 3 from left to
    // right.
    ASSERT_TRUE(DecodeCIcon(cicn.data(), cicn.size(), img));
    ASSERT_EQ(img.width, 8);
    ASSERT_EQ(img.height, 4);
    // Row 0: values 0 1 2 3 ...: white, red, blue; value 3 is not in the table: black.
    EXPECT_EQ(img.at(0, 0), kWhite);
    EXPECT_EQ(img.at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(img.at(2, 0), 0xFF0000FFu);
    EXPECT_EQ(img.at(3, 0), kBlack);
    // The mask's last column is clear.
    EXPECT_EQ(img.at(7, 0) >> 24, 0u);
    EXPECT_EQ(img.at(6, 3) >> 24, 0xFFu);
}

TEST(ColorIcons, RefuseDamagedData)
{
    Bytes good = fixtures::SampleCIcon();
    IconPixels img;
    // Every shorter length has to fail, including 0, so the sample must not end in bytes the
    // decoder could do without.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(DecodeCIcon(good.data(), n, img)) << n;

    // Each patch overwrites big-endian fields at a fixed offset. 0x8001 leaves 1 byte per row
    // where 8 pixels of 2 bits need 2, and a top of 0x1000 lies below the bottom of 4.
    struct Patch {
        const char* what;
        size_t at;
        Bytes bytes;
    } patches[] = {
        { "pixel size 3", 32, { 0, 3 } },
        { "rowBytes too small", 4, { 0x80, 0x01 } },
        { "huge bounds", 10, { 0x7F, 0xFF } },
        { "negative height", 6, { 0x10, 0x00 } },
        { "colour table of 65535 entries", 0, {} },
    };
    for (const Patch& p : patches) {
        Bytes bad = good;
        // An empty byte list marks the case whose offset is not fixed: the table's position has to
        // come from parsing the good data.
        if (p.bytes.empty()) {
            CIconLayout l;
            ASSERT_TRUE(ParseCIcon(good.data(), good.size(), l));
            // The table stores its entry count less one, so 0xFFFE stands for 65535 entries.
            bad[l.tableOffset + 6] = 0xFF;
            bad[l.tableOffset + 7] = 0xFE;
        } else {
            std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + p.at);
        }
        EXPECT_FALSE(DecodeCIcon(bad.data(), bad.size(), img)) << p.what;
    }
}

TEST(Cursors, DecodeOneBitAndColourCursors)
{
    Bytes curs(kCURSBytes, 0);
    curs[0] = 0xC0; // data row 0: pixels 0, 1
    curs[32] = 0xA0; // mask row 0: pixels 0, 2
    // The hot spot is two big-endian 16-bit numbers after 32 bytes of data and 32 of mask, so
    // small values go in the odd bytes.
    curs[64 + 1] = 3; // hot spot v = 3
    curs[64 + 3] = 5; // h = 5
    CursorImage c;
    ASSERT_TRUE(DecodeCURS(curs.data(), curs.size(), c));
    EXPECT_EQ(c.hotSpot.v, 3);
    EXPECT_EQ(c.hotSpot.h, 5);
    EXPECT_EQ(c.pixels.at(0, 0), kBlack); // data and mask
    EXPECT_EQ(c.pixels.at(1, 0), kBlack); // data only: an inverting pixel, shown black
    EXPECT_EQ(c.pixels.at(2, 0), kWhite); // mask only
    EXPECT_EQ(c.pixels.at(3, 0), 0u); // neither
    EXPECT_FALSE(DecodeCURS(curs.data(), kCURSBytes - 1, c));

    Bytes crsr = fixtures::SampleCrsr();
    ASSERT_TRUE(DecodeCrsr(crsr.data(), crsr.size(), c));
    EXPECT_EQ(c.hotSpot.h, 1);
    EXPECT_EQ(c.pixels.at(0, 0), 0xFF00FF00u); // colour pixel where the mask is set
    EXPECT_EQ(c.pixels.at(1, 0), 0xFF0000FFu);
    EXPECT_EQ(c.pixels.at(0, 1), 0u); // mask clear
    // The colour table comes last in the sample, so even losing one byte cuts into an entry and
    // must be refused.
    for (size_t n = 0; n < crsr.size(); ++n)
        EXPECT_FALSE(DecodeCrsr(crsr.data(), n, c)) << n;
}

} // namespace
