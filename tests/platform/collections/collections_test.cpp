/*
 * Exercises a store of byte items found by tag and id together. The fixture gives each test a new
 * collection and disposes of it afterwards, so no item passes from one test to the next.
 * GetCollectionItem's size argument carries the buffer's capacity in and a length out; the tests
 * pin that contract, then the error codes.
 */
#include "platform/collections/collections.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr CollectionTag kUser = FourCC("user");
constexpr CollectionTag kInfo = FourCC("Info");

class CollectionTest : public ::testing::Test {
protected:
    void SetUp() override { c = NewCollection(); }
    void TearDown() override { DisposeCollection(c); }
    Collection c = nullptr;
};

TEST_F(CollectionTest, AddReplacesAndGetCopies)
{
    ASSERT_NE(c, nullptr);
    SInt32 v1 = 1, v2 = 2;
    ASSERT_EQ(AddCollectionItem(c, kUser, 7, 4, &v1), noErr);
    ASSERT_EQ(AddCollectionItem(c, kUser, 7, 4, &v2), noErr); // the same tag and id: one item
    EXPECT_EQ(CountCollectionItems(c), 1);
    SInt32 out = 0;
    SInt32 size = 4;
    ASSERT_EQ(GetCollectionItem(c, kUser, 7, &size, &out), noErr);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(size, 4);

    // The same id under another tag is another item.
    ASSERT_EQ(AddCollectionItem(c, kInfo, 7, 5, "Title"), noErr);
    EXPECT_EQ(CountCollectionItems(c), 2);
}

TEST_F(CollectionTest, SizesAndBuffers)
{
    char page[32];
    std::memset(page, 'p', sizeof page);
    ASSERT_EQ(AddCollectionItem(c, FourCC("Page"), 0, 32, page), noErr);

    // With no buffer the incoming size is not used, so even -1 is accepted and comes back as 32.
    SInt32 size = -1;
    EXPECT_EQ(GetCollectionItem(c, FourCC("Page"), 0, &size, nullptr), noErr); // only the size
    EXPECT_EQ(size, 32);

    char small[8] = {};
    size = 8;
    // A short copy still answers noErr, so a caller that must have the whole item asks for its
    // size first.
    EXPECT_EQ(GetCollectionItem(c, FourCC("Page"), 0, &size, small), noErr); // never past the buffer
    EXPECT_EQ(size, 8);
    EXPECT_EQ(small[7], 'p');

    char whole[32] = {};
    // A null size sets no limit: the buffer must hold the whole item.
    EXPECT_EQ(GetCollectionItem(c, FourCC("Page"), 0, nullptr, whole), noErr);
    EXPECT_EQ(std::memcmp(whole, page, 32), 0);

    // Null data is accepted only because the length is 0; with length 4 it is a paramErr.
    ASSERT_EQ(AddCollectionItem(c, FourCC("Cmnt"), 1, 0, nullptr), noErr); // an empty item
    size = 10;
    EXPECT_EQ(GetCollectionItem(c, FourCC("Cmnt"), 1, &size, small), noErr);
    EXPECT_EQ(size, 0);
}

TEST_F(CollectionTest, ErrorsAndRemoval)
{
    SInt32 size = 4;
    SInt32 v = 0;
    EXPECT_EQ(GetCollectionItem(c, kUser, 1, &size, &v), kCollectionItemNotFoundErr);
    EXPECT_EQ(RemoveCollectionItem(c, kUser, 1), kCollectionItemNotFoundErr);
    ASSERT_EQ(AddCollectionItem(c, kUser, 1, 4, &v), noErr);
    EXPECT_EQ(RemoveCollectionItem(c, kUser, 1), noErr);
    EXPECT_EQ(RemoveCollectionItem(c, kUser, 1), kCollectionItemNotFoundErr);
    EXPECT_EQ(CountCollectionItems(c), 0);

    EXPECT_EQ(AddCollectionItem(c, kUser, 2, -1, &v), paramErr);
    EXPECT_EQ(AddCollectionItem(c, kUser, 2, 4, nullptr), paramErr);
    EXPECT_EQ(AddCollectionItem(nullptr, kUser, 2, 4, &v), paramErr);
    EXPECT_EQ(GetCollectionItem(nullptr, kUser, 2, &size, &v), paramErr);
    // The item must exist, so that the paramErr below can only come from the negative size.
    ASSERT_EQ(AddCollectionItem(c, kUser, 2, 4, &v), noErr);
    size = -3;
    EXPECT_EQ(GetCollectionItem(c, kUser, 2, &size, &v), paramErr);
    DisposeCollection(nullptr);
}

} // namespace
