// Descriptors, lists and records: creation, copies, items by index and by key, and malformed data.
#include "ae_test_util.h"

namespace {

using namespace aetest;

// Checks the descriptor calls by building a descriptor, list or record, reading it back and
// comparing type, bytes and error code. The fixture resets the event state before a test starts,
// so the tests don't depend on their order. Within a test the steps do build on each other:
// ASSERT_EQ guards the steps whose result is needed later, while EXPECT checks let the test go on.
// The last test feeds hand-made container bytes to the same reading calls, so it also pins down
// the byte layout of a list.
class DescriptorTest : public ::testing::Test {
protected:
    void SetUp() override { qb::ae::ResetAppleEventState(); }
};

TEST_F(DescriptorTest, CreateDuplicateAndDispose)
{
    Desc text, copy, empty, null;
    ASSERT_EQ(MakeText("abc", &text.d), noErr);
    ASSERT_EQ(AEDuplicateDesc(&text.d, &copy.d), noErr);
    EXPECT_EQ(copy.d.descriptorType, typeChar);
    // Different handles mean the bytes themselves were duplicated, so disposing one descriptor
    // leaves the other readable.
    EXPECT_NE(copy.d.dataHandle, text.d.dataHandle);
    EXPECT_EQ(TextOf(&copy.d), "abc");

    // A typed descriptor without bytes still has a handle; a null one has none.
    ASSERT_EQ(AECreateDesc(typeChar, nullptr, 0, &empty.d), noErr);
    EXPECT_NE(empty.d.dataHandle, nullptr);
    EXPECT_EQ(AEGetDescDataSize(&empty.d), 0);
    ASSERT_EQ(AECreateDesc(typeNull, nullptr, 0, &null.d), noErr);
    EXPECT_EQ(null.d.dataHandle, nullptr);

    char buf[2] = {};
    EXPECT_EQ(AEGetDescData(&text.d, buf, 2), noErr); // copies at most the buffer
    EXPECT_EQ(std::string(buf, 2), "ab");
    // A null pointer is accepted only together with size 0, as above; with three bytes promised
    // there is nothing to read them from.
    EXPECT_EQ(AECreateDesc(typeChar, nullptr, 3, &null.d), paramErr);

    // Disposing also turns the descriptor back into a null one, so no stale handle stays behind in
    // the caller's variable.
    AEDisposeDesc(&text.d);
    EXPECT_EQ(text.d.descriptorType, typeNull);
    EXPECT_EQ(text.d.dataHandle, nullptr);
}

TEST_F(DescriptorTest, ListItemsByIndex)
{
    Desc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list.d), noErr);
    EXPECT_EQ(list.d.descriptorType, typeAEList);
    EXPECT_FALSE(AECheckIsRecord(&list.d));
    Bytes one = BE32(1), two = BE32(2), three = BE32(3);
    ASSERT_EQ(AEPutPtr(&list.d, 0, typeSInt32, one.data(), 4), noErr); // 0 appends
    ASSERT_EQ(AEPutPtr(&list.d, 2, typeSInt32, two.data(), 4), noErr); // count + 1 appends
    ASSERT_EQ(AEPutPtr(&list.d, 0, typeChar, "three", 5), noErr);
    // The list was 1, 2, "three". Index 3 exists, so the text gives way to the long 3 and the
    // count stays 3.
    ASSERT_EQ(AEPutPtr(&list.d, 3, typeSInt32, three.data(), 4), noErr); // replaces
    long count = 0;
    ASSERT_EQ(AECountItems(&list.d, &count), noErr);
    EXPECT_EQ(count, 3);

    AEKeyword key = 0;
    DescType type = 0;
    uint8_t buf[2] = {};
    Size actual = 0;
    ASSERT_EQ(AEGetNthPtr(&list.d, 3, typeWildCard, &key, &type, buf, 2, &actual), noErr);
    // Items of a plain list have no keyword, and the wild card stands in for it, just as in the
    // bytes of OneItemList below.
    EXPECT_EQ(key, typeWildCard);
    EXPECT_EQ(type, typeSInt32);
    EXPECT_EQ(actual, 4); // the whole size, though only two bytes were copied
    EXPECT_EQ(buf[1], 0);

    // Reads take 1 to count. 0 and count + 1 mean "append" to a put, but here they name no item.
    for (long bad : { 0L, -1L, 4L })
        EXPECT_EQ(AEGetNthPtr(&list.d, bad, typeWildCard, &key, &type, buf, 2, &actual), errAEBadListItem)
            << bad;
    // With three items a put accepts 0 to 4; 5 would leave a gap. The error differs from that of a
    // read or delete with a bad index.
    EXPECT_EQ(AEPutPtr(&list.d, 5, typeSInt32, one.data(), 4), errAEIllegalIndex);
    EXPECT_EQ(AEPutPtr(&list.d, -1, typeSInt32, one.data(), 4), errAEIllegalIndex);
    EXPECT_EQ(AEDeleteItem(&list.d, 4), errAEBadListItem);

    // Deleting closes the gap: 1, 2, 3 becomes 2, 3, so index 1 now yields 2.
    ASSERT_EQ(AEDeleteItem(&list.d, 1), noErr);
    Desc first;
    ASSERT_EQ(AEGetNthDesc(&list.d, 1, typeWildCard, nullptr, &first.d), noErr);
    EXPECT_EQ(LongOf(&first.d), 2);

    Desc text;
    ASSERT_EQ(MakeText("x", &text.d), noErr);
    EXPECT_EQ(AECountItems(&text.d, &count), errAEWrongDataType);
    EXPECT_EQ(AEPutPtr(&text.d, 0, typeSInt32, one.data(), 4), errAEWrongDataType);
}

TEST_F(DescriptorTest, NestedListsAndSelfInsertion)
{
    Desc inner, outer;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &inner.d), noErr);
    ASSERT_EQ(AEPutPtr(&inner.d, 0, typeChar, "a", 1), noErr);
    ASSERT_EQ(AECreateList(nullptr, 0, false, &outer.d), noErr);
    ASSERT_EQ(AEPutDesc(&outer.d, 0, &inner.d), noErr);
    // The source must be captured before the target changes, or the list would have to contain
    // itself without end. The result is [inner, [inner]].
    ASSERT_EQ(AEPutDesc(&outer.d, 0, &outer.d), noErr); // a copy of itself as it was

    Desc back, again, deeper;
    ASSERT_EQ(AEGetNthDesc(&outer.d, 1, typeWildCard, nullptr, &back.d), noErr);
    long count = 0;
    ASSERT_EQ(AECountItems(&back.d, &count), noErr);
    EXPECT_EQ(count, 1);
    // Item 2 is the outer list as it was with one item; its item 1 is the inner list, which holds
    // just "a".
    ASSERT_EQ(AEGetNthDesc(&outer.d, 2, typeAEList, nullptr, &again.d), noErr);
    ASSERT_EQ(AEGetNthDesc(&again.d, 1, typeWildCard, nullptr, &deeper.d), noErr);
    ASSERT_EQ(AECountItems(&deeper.d, &count), noErr);
    EXPECT_EQ(count, 1);
}

TEST_F(DescriptorTest, RecordsKeepInsertionOrderAndReplaceInPlace)
{
    Desc rec;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &rec.d), noErr);
    EXPECT_EQ(rec.d.descriptorType, typeAERecord);
    EXPECT_TRUE(AECheckIsRecord(&rec.d));
    Bytes seven = BE32(7), eight = BE32(8);
    ASSERT_EQ(AEPutKeyPtr(&rec.d, FourCC("aaaa"), typeSInt32, seven.data(), 4), noErr);
    ASSERT_EQ(AEPutKeyPtr(&rec.d, FourCC("zzzz"), typeChar, "z", 1), noErr);
    ASSERT_EQ(AEPutKeyPtr(&rec.d, FourCC("mmmm"), typeChar, "m", 1), noErr);
    // The fourth put reuses the first key: the value goes from 7 to 8, the record stays at three
    // items and the key keeps its first place.
    ASSERT_EQ(AEPutKeyPtr(&rec.d, FourCC("aaaa"), typeSInt32, eight.data(), 4), noErr);

    const AEKeyword order[] = { FourCC("aaaa"), FourCC("zzzz"), FourCC("mmmm") };
    long count = 0;
    ASSERT_EQ(AECountItems(&rec.d, &count), noErr);
    ASSERT_EQ(count, 3);
    for (long i = 1; i <= 3; ++i) {
        Desc item;
        AEKeyword key = 0;
        ASSERT_EQ(AEGetNthDesc(&rec.d, i, typeWildCard, &key, &item.d), noErr);
        EXPECT_EQ(key, order[i - 1]);
    }

    // Reading by key coerces; the actual size is reported.
    char text[8] = {};
    DescType type = 0;
    Size actual = 0;
    // The stored long 8 comes back as the text "8", so the actual size is 1, that of the coerced
    // data, and not the 4 bytes stored.
    ASSERT_EQ(AEGetKeyPtr(&rec.d, FourCC("aaaa"), typeChar, &type, text, sizeof text, &actual), noErr);
    EXPECT_EQ(type, typeChar);
    EXPECT_EQ(std::string(text, size_t(actual)), "8");
    Size size = 0;
    ASSERT_EQ(AESizeOfKeyDesc(&rec.d, FourCC("zzzz"), &type, &size), noErr);
    EXPECT_EQ(size, 1);

    EXPECT_EQ(AEGetKeyPtr(&rec.d, FourCC("none"), typeWildCard, &type, text, 8, &actual), errAEDescNotFound);
    // The second delete finds nothing, and the key stored after the deleted one must still be
    // found.
    ASSERT_EQ(AEDeleteKeyDesc(&rec.d, FourCC("zzzz")), noErr);
    EXPECT_EQ(AEDeleteKeyDesc(&rec.d, FourCC("zzzz")), errAEDescNotFound);
    Desc m;
    EXPECT_EQ(AEGetKeyDesc(&rec.d, FourCC("mmmm"), typeWildCard, &m.d), noErr);
    EXPECT_EQ(TextOf(&m.d), "m");

    // Keys belong to records; a list has none.
    Desc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list.d), noErr);
    EXPECT_EQ(AEPutKeyPtr(&list.d, FourCC("aaaa"), typeChar, "a", 1), errAEWrongDataType);
    EXPECT_EQ(AEGetKeyDesc(&list.d, FourCC("aaaa"), typeWildCard, &m.d), errAEWrongDataType);
}

// A list of one "long" 5, byte by byte.
Bytes OneItemList()
{
    // 25 bytes in all: an 8-byte header, then 17 for the item, with the keyword at offset 8, type
    // at 12, flags at 16, size at 17 and data at 21. The test below damages bytes by these
    // offsets.
    return { 'q', 'b', 'l', 's', 0, 0, 0, 1, // magic, count
        '*', '*', '*', '*', 'l', 'o', 'n', 'g', // keyword, type
        0, // flags
        0, 0, 0, 4, 0, 0, 0, 5 }; // size, data
}

TEST_F(DescriptorTest, MalformedContainerBytesAreCorruptData)
{
    Bytes good = OneItemList();
    Desc list;
    // The intact bytes have to work first; otherwise the failures below could come from the layout
    // and not from the damage.
    ASSERT_EQ(AECreateDesc(typeAEList, good.data(), Size(good.size()), &list.d), noErr);
    Desc item;
    ASSERT_EQ(AEGetNthDesc(&list.d, 1, typeWildCard, nullptr, &item.d), noErr);
    EXPECT_EQ(LongOf(&item.d), 5);

    std::vector<Bytes> bad;
    for (size_t n = 0; n < good.size(); ++n)
        bad.emplace_back(good.begin(), good.begin() + long(n)); // every truncation
    Bytes longer = good;
    longer.push_back(0); // trailing bytes
    bad.push_back(longer);
    Bytes bigSize = good;
    // Offset 20 is the low byte of the size, so the item claims five bytes where four are left.
    bigSize[20] = 5; // size past the end
    bad.push_back(bigSize);
    Bytes bigCount = good;
    // Offset 4 is the high byte of the count, which becomes 0x7F000001 with a single item present.
    bigCount[4] = 0x7F; // count past the end
    bad.push_back(bigCount);
    for (const Bytes& b : bad) {
        Desc d;
        // Creation takes the bytes unchecked; the damage is reported when the container is first
        // used.
        ASSERT_EQ(AECreateDesc(typeAEList, b.data(), Size(b.size()), &d.d), noErr);
        long count = 0;
        // Counting has to walk the items too: a list cut after byte 8 still has an intact count in
        // its header, yet must fail.
        EXPECT_EQ(AECountItems(&d.d, &count), errAECorruptData) << b.size();
        Desc out;
        EXPECT_EQ(AEGetNthDesc(&d.d, 1, typeWildCard, nullptr, &out.d), errAECorruptData);
        // Corruption takes precedence over the plain "cannot coerce" error.
        EXPECT_EQ(AECoerceDesc(&d.d, typeQDPoint, &out.d), errAECorruptData);
    }
}

} // namespace
