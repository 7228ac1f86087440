// The stored templates byte by byte: DLOG, ALRT, DITL and colour tables, whole and cut short.
#include "platform/dialogs/dialog_templates.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qb::dialogs;

namespace {

const std::vector<uint8_t> kDLOG = {
    0x00, 0x28, 0x00, 0x32, 0x00, 0xC8, 0x01, 0x2C, // bounds 40, 50, 200, 300
    0x00, 0x05, // procID 5
    0x01, 0x00, // visible
    0x01, 0x00, // close box
    0x12, 0x34, 0x56, 0x78, // refCon
    0x01, 0x80, // DITL 384
    0x04, 'F', 'i', 'n', 'd', // title
    0x00, // pad to even
    0x30, 0x0A, // position
};

const std::vector<uint8_t> kALRT = { 0x00, 0x14, 0x00, 0x14, 0x00, 0x73, 0x00, 0xFF, 0x00, 0x80, 0x55, 0x5D };

// Two items: an OK button and a disabled static text of odd length (padded).
const std::vector<uint8_t> kDITL = {
    0x00, 0x01, // count - 1
    0, 0, 0, 0, 0x00, 0x50, 0x00, 0xC8, 0x00, 0x64, 0x01, 0x04, // rect 80, 200, 100, 260
    0x04, 0x02, 'O', 'K', // button
    0, 0, 0, 0, 0x00, 0x14, 0x00, 0x14, 0x00, 0x73, 0x00, 0xFF, // rect 20, 20, 115, 255
    0x88, 0x03, 'H', 'i', '!', 0x00, // static text, disabled, padded
};

TEST(DialogTemplates, DLOGFieldsAndTruncations)
{
    auto t = ParseDLOG(kDLOG.data(), kDLOG.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bounds.top, 40);
    EXPECT_EQ(t->bounds.right, 300);
    EXPECT_EQ(t->procID, 5);
    EXPECT_TRUE(t->visible);
    EXPECT_TRUE(t->goAway);
    EXPECT_EQ(t->refCon, 0x12345678);
    EXPECT_EQ(t->itemsID, 384);
    EXPECT_EQ(t->title, "Find");
    EXPECT_EQ(t->position, 0x300A);
    // Without the position word it is 0; cut inside the title it is refused.
    auto noPos = ParseDLOG(kDLOG.data(), kDLOG.size() - 2);
    ASSERT_TRUE(noPos);
    EXPECT_EQ(noPos->position, 0);
    for (size_t n : { size_t(0), size_t(8), size_t(20), size_t(24) })
        EXPECT_FALSE(ParseDLOG(kDLOG.data(), n)) << n;
}

TEST(DialogTemplates, ALRTStagesAndTruncations)
{
    auto t = ParseALRT(kALRT.data(), kALRT.size());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bounds.bottom, 115);
    EXPECT_EQ(t->itemsID, 128);
    EXPECT_EQ(t->stages, 0x555D);
    EXPECT_EQ(t->position, 0);
    EXPECT_FALSE(ParseALRT(kALRT.data(), 11));
}

TEST(DialogTemplates, DITLReadsItemsWithPaddingAndRefusesShortLists)
{
    auto items = ParseDITL(kDITL.data(), kDITL.size());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].type, 4);
    EXPECT_EQ((*items)[0].data, "OK");
    EXPECT_EQ((*items)[0].rect.left, 200);
    EXPECT_EQ((*items)[1].type, 0x88);
    EXPECT_EQ((*items)[1].data, "Hi!");
    EXPECT_EQ((*items)[1].rect.bottom, 115);
    // The writer gives the same bytes back.
    EXPECT_EQ(WriteDITL(*items), kDITL);
    // The final pad byte may be missing; anything shorter loses an item and is refused.
    EXPECT_TRUE(ParseDITL(kDITL.data(), kDITL.size() - 1));
    for (size_t n : { size_t(1), size_t(10), size_t(17), size_t(30), size_t(kDITL.size() - 2) })
        EXPECT_FALSE(ParseDITL(kDITL.data(), n)) << n;
    // A count claiming more items than the bytes hold is refused.
    std::vector<uint8_t> lying = kDITL;
    lying[1] = 0x05;
    EXPECT_FALSE(ParseDITL(lying.data(), lying.size()));
    // Count -1 is an empty list.
    const uint8_t empty[] = { 0xFF, 0xFF };
    auto none = ParseDITL(empty, 2);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(DialogTemplates, ColourTableEntries)
{
    const std::vector<uint8_t> ctab = {
        0, 0, 0, 0, 0, 0, 0x00, 0x01, // seed, flags, two entries
        0x00, 0x00, 0xEE, 0xEE, 0xDD, 0xDD, 0xCC, 0xCC, // content
        0x00, 0x02, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, // text
    };
    auto content = ColorTableEntry(ctab.data(), ctab.size(), 0);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->red, 0xEEEE);
    EXPECT_EQ(content->blue, 0xCCCC);
    auto text = ColorTableEntry(ctab.data(), ctab.size(), 2);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->green, 0x2222);
    EXPECT_FALSE(ColorTableEntry(ctab.data(), ctab.size(), 1));
    EXPECT_FALSE(ColorTableEntry(ctab.data(), ctab.size() - 1, 2)); // cut inside the entry
}

} // namespace
