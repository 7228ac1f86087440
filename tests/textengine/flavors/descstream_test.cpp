// The descriptor stream: exact bytes of what the writer makes, nesting rules, and a reader that
// refuses damaged streams without reading outside them.
#include "textengine/engine_fixture.h"

using namespace ste_test;

namespace {

constexpr OSType kReco = FourCC("reco");

// Runs build on a writer opened over a fresh handle and returns the finished bytes. The parameter
// is a plain function pointer, so the lambdas passed in cannot capture. The nesting test expects
// SteDescClose to succeed with containers still open, so its result here does not show that build
// closed what it opened.
Bytes Written(void (*build)(SteDescWriter*))
{
    H h;
    SteDescWriter w;
    EXPECT_EQ(SteDescOpen(h, &w), noErr);
    build(&w);
    EXPECT_EQ(SteDescClose(&w), noErr);
    return h.bytes();
}

} // namespace

TEST(DescStream, EmptyListIs24Bytes)
{
    Bytes b = Written([](SteDescWriter* w) {
        EXPECT_EQ(SteDescOpenList(w), noErr);
        EXPECT_EQ(SteDescCloseContainer(w), noErr);
    });
    // 12 zero bytes, the tag, the count and the reserved word make 12 + 4 + 4 + 4 = 24. The
    // outermost list carries no length field, unlike a record or a list inside one.
    EXPECT_EQ(b, Be().zeros(12).tag("list").s32(0).s32(0).b);
}

TEST(DescStream, RecordWithOddItemIsPaddedAndCounted)
{
    Bytes b = Written([](SteDescWriter* w) {
        SteDescOpenList(w);
        SteDescOpenRecord(w, kReco);
        UInt8 one = 1;
        EXPECT_EQ(SteDescWriteItem(w, FourCC("bold"), FourCC("bool"), &one, 1), noErr);
        SteDescCloseRecord(w);
        SteDescCloseContainer(w);
    });
    // The record's length is 22: 8 for its count and reserved word, 12 for the item's key, type
    // and length, and 2 for the single data byte with its pad. The item's own length stays 1, so a
    // reader has to add the pad itself when stepping to the next item.
    Bytes want = Be().zeros(12)
                     .tag("list")
                     .s32(1)
                     .s32(0)
                     .tag("reco")
                     .s32(8 + 12 + 2)
                     .s32(1)
                     .s32(0)
                     .tag("bold")
                     .tag("bool")
                     .s32(1)
                     .u8(1)
                     .u8(0)
                     .b;
    EXPECT_EQ(b, want);
}

TEST(DescStream, KeyedListLengthAndEnclosingRecord)
{
    Bytes b = Written([](SteDescWriter* w) {
        SteDescOpenList(w);
        SteDescOpenRecord(w, kReco);
        EXPECT_EQ(SteDescOpenKeyedList(w, FourCC("tabs")), noErr);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(SteDescOpenRecord(w, kReco), noErr);
            // A big-endian 16.16 number with the whole points in the second byte, 36 for the first
            // stop and 72 for the second.
            UInt8 pos[4] = { 0, UInt8(36 * (i + 1)), 0, 0 };
            SteDescWriteItem(w, FourCC("indt"), FourCC("fixd"), pos, 4);
            SteDescCloseRecord(w);
        }
        EXPECT_EQ(SteDescCloseContainer(w), noErr);
        SteDescCloseRecord(w);
        SteDescCloseContainer(w);
    });
    Be tab0, tab1;
    // Each stop is a record of one item: 12 bytes of item header plus 4 of data make the 16, and 8
    // more cover the count and reserved word. With the tag and length in front, a stop takes 32
    // bytes.
    tab0.tag("reco").s32(8 + 16).s32(1).s32(0).tag("indt").tag("fixd").s32(4).u8(0).u8(36).u16(0);
    tab1.tag("reco").s32(8 + 16).s32(1).s32(0).tag("indt").tag("fixd").s32(4).u8(0).u8(72).u16(0);
    // 8 + 32 + 32 = 72. The enclosing record then adds 12 for the list's key, type and length and
    // 8 for its own count and reserved word, 92 in all. Closing the inner list must therefore also
    // reach the length of the record around it.
    SInt32 listLength = 8 + SInt32(tab0.b.size() + tab1.b.size());
    Bytes want = Be().zeros(12)
                     .tag("list")
                     .s32(1)
                     .s32(0)
                     .tag("reco")
                     .s32(8 + listLength + 12)
                     .s32(1)
                     .s32(0)
                     .tag("tabs")
                     .tag("list")
                     .s32(listLength)
                     .s32(2)
                     .s32(0)
                     .raw(tab0.b)
                     .raw(tab1.b)
                     .b;
    EXPECT_EQ(b, want);

    // And the reader finds the stops again.
    H h(b);
    SteDescItem record, tabs, second, indent;
    OSType key = 0;
    // Elements of a list have no key, and the reader reports 0 for them. Items of a record, as
    // read further down, report their own.
    ASSERT_EQ(SteDescGetIndexed(SteDescTopList(h), 0, &key, &record), noErr);
    EXPECT_EQ(key, 0u);
    ASSERT_EQ(SteDescGetKeyed(record, FourCC("tabs"), &tabs), noErr);
    SInt32 n = 0;
    EXPECT_EQ(SteDescCount(tabs, &n), noErr);
    EXPECT_EQ(n, 2);
    // The key is not wanted here, and the reader accepts null for it.
    ASSERT_EQ(SteDescGetIndexed(tabs, 1, nullptr, &second), noErr);
    ASSERT_EQ(SteDescGetIndexed(second, 0, &key, &indent), noErr);
    EXPECT_EQ(key, FourCC("indt"));
    UInt8 v[4] = {};
    SInt32 len = 0;
    SteDescCopyData(indent, &len, v, 4);
    // The second byte holds the whole points, so 72 shows that index 1 reached the second stop and
    // not the first.
    EXPECT_EQ(v[1], 72);
}

// One writer goes through the whole sequence, so every refused call must also leave the nesting as
// it was, or the calls after it would fail.
TEST(DescStream, WriterRefusesItemsOutsideContainersAndAFifthLevel)
{
    H h;
    SteDescWriter w;
    ASSERT_EQ(SteDescOpen(h, &w), noErr);
    // No list is open yet, so there is nothing to put an item into and nothing to close.
    EXPECT_EQ(SteDescWriteItem(&w, FourCC("a   "), FourCC("bool"), "x", 1), kSteDescNestingErr);
    EXPECT_EQ(SteDescCloseContainer(&w), kSteDescNestingErr);
    ASSERT_EQ(SteDescOpenList(&w), noErr);
    EXPECT_EQ(SteDescOpenList(&w), kSteDescNestingErr);
    EXPECT_EQ(SteDescOpenKeyedList(&w, FourCC("tabs")), kSteDescNestingErr); // not in a record
    EXPECT_EQ(SteDescCloseRecord(&w), kSteDescNestingErr);
    ASSERT_EQ(SteDescOpenRecord(&w, kReco), noErr);
    EXPECT_EQ(SteDescOpenRecord(&w, kReco), kSteDescNestingErr); // record in a record
    ASSERT_EQ(SteDescOpenKeyedList(&w, FourCC("tabs")), noErr);
    // This is the fourth level: list, record, keyed list, record.
    ASSERT_EQ(SteDescOpenRecord(&w, kReco), noErr);
    EXPECT_EQ(SteDescOpenKeyedList(&w, FourCC("more")), kSteDescNestingErr); // a fifth level
    EXPECT_EQ(SteDescOpenRecord(&w, kReco), kSteDescNestingErr);
    // Four containers are still open, and closing the writer succeeds all the same.
    EXPECT_EQ(SteDescClose(&w), noErr);
    // Opening on a null handle fails and leaves the writer in a state where closing it reports the
    // same error.
    EXPECT_EQ(SteDescOpen(nullptr, &w), nilHandleErr);
    EXPECT_EQ(SteDescClose(&w), nilHandleErr);
}

TEST(DescStream, ReaderFindsItemsByIndexAndKeyAndRefusesWrongTypes)
{
    // The record's length is 8 for count and reserved word, 18 for the colour (12 of header and 6
    // of data) and 12 for an item that is a header with no data, which is allowed.
    Bytes b = Be().zeros(12)
                  .tag("list")
                  .s32(1)
                  .s32(0)
                  .tag("reco")
                  .s32(8 + 18 + 12)
                  .s32(2)
                  .s32(0)
                  .tag("colr")
                  .tag("cRGB")
                  .s32(6)
                  .u16(1)
                  .u16(2)
                  .u16(3)
                  .tag("bold")
                  .tag("bool")
                  .s32(0)
                  .b;
    H h(b);
    SteDescItem top = SteDescTopList(h), record, item;
    // Starts at a value no count can have, so the 1 below must have been written by the call.
    SInt32 n = -1;
    EXPECT_EQ(SteDescCount(top, &n), noErr);
    EXPECT_EQ(n, 1);
    // Indices start at 0, so 1 is already past a list of one element.
    EXPECT_EQ(SteDescGetIndexed(top, 1, nullptr, &record), errAEBadListItem);
    ASSERT_EQ(SteDescGetIndexed(top, 0, nullptr, &record), noErr);
    EXPECT_EQ(record.type, kReco);
    // A key that is absent and a lookup by key in something other than a record give different
    // errors, so a caller can tell a left-out attribute from a wrong container.
    EXPECT_EQ(SteDescGetKeyed(record, FourCC("pbcl"), &item), errAEBadListItem);
    EXPECT_EQ(SteDescGetKeyed(top, FourCC("colr"), &item), errAEWrongDataType);
    ASSERT_EQ(SteDescGetKeyed(record, FourCC("colr"), &item), noErr);
    UInt8 four[4] = {};
    SInt32 full = 0;
    // The item has 6 bytes and the buffer 4. The call reports the full length but copies only what
    // fits, so a caller can detect the cut by comparing the two.
    SteDescCopyData(item, &full, four, 4);
    EXPECT_EQ(full, 6);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes { 0, 1, 0, 2 }));
    // A colour is plain data with no elements to count.
    EXPECT_EQ(SteDescCount(item, &n), errAEWrongDataType);

    // Index 0 of an empty list.
    H empty(Be().zeros(12).tag("list").s32(0).s32(0).b);
    EXPECT_EQ(SteDescGetIndexed(SteDescTopList(empty), 0, nullptr, &record), errAEBadListItem);
    // A reserved word that is not 0.
    H reserved(Be().zeros(12).tag("list").s32(0).s32(7).b);
    EXPECT_EQ(SteDescGetIndexed(SteDescTopList(reserved), 0, nullptr, &record), kSteDescReservedErr);
}

// Streams that claim more than they hold: each is refused, none is read outside its bytes.
TEST(DescStream, DamagedStreamsAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // A record's length includes its 8 bytes of count and reserved word, so anything smaller is
    // impossible. In the rows with 8 + 12 the record has room for one item header and no data, so
    // an item length of 100 already runs past it. 0x7FFFFFFF is odd, and merely adding its pad
    // byte in 32 bits would overflow.
    const Case cases[] = {
        { "too short for a list", Be().zeros(12).tag("list").b },
        { "not a list", Be().zeros(12).tag("reco").s32(0).s32(0).b },
        { "count past the end", Be().zeros(12).tag("list").s32(3).s32(0).tag("reco").s32(8).s32(0).s32(0).b },
        { "negative count", Be().zeros(12).tag("list").s32(-1).s32(0).b },
        { "huge count", Be().zeros(12).tag("list").s32(0x7FFFFFFF).s32(0).b },
        { "record length past the end",
            Be().zeros(12).tag("list").s32(1).s32(0).tag("reco").s32(400).s32(0).s32(0).b },
        { "record length below 8",
            Be().zeros(12).tag("list").s32(1).s32(0).tag("reco").s32(4).s32(0).s32(0).b },
        { "item length past the record", OneItemHeaderStream(8 + 12, 1, "font", "TEXT", 100) },
        { "negative item length", OneItemHeaderStream(8 + 12, 1, "font", "TEXT", -8) },
        // Lengths near 2^31 must not wrap the bounds checks around.
        { "item length near 2^31", OneItemHeaderStream(8 + 12, 1, "font", "TEXT", 0x7FFFFFF0) },
        { "largest item length", OneItemHeaderStream(8 + 12, 1, "font", "TEXT", 0x7FFFFFFF) },
        { "record length near 2^31", OneItemHeaderStream(0x7FFFFFF5, 1, "font", "TEXT", 0) },
        { "negative record length",
            Be().zeros(12).tag("list").s32(1).s32(0).tag("reco").s32(-16).s32(0).s32(0).b },
        { "huge record count", OneItemHeaderStream(8 + 12, 0x7FFFFFFF, "font", "TEXT", 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H h(c.bytes);
        SteDescItem top = SteDescTopList(h), record, item;
        SInt32 n = 0;
        OSErr count = SteDescCount(top, &n);
        OSErr first = SteDescGetIndexed(top, 0, nullptr, &record);
        // Looks into the element only if it was found; otherwise it carries the first error on,
        // and record is not used unfilled.
        OSErr inner = first == noErr ? SteDescGetIndexed(record, 0, nullptr, &item) : first;
        // Which of the three steps notices the damage depends on the row, so the test asks only
        // that at least one of them refuses.
        EXPECT_TRUE(count != noErr || first != noErr || inner != noErr);
        // If both reads succeed, the refusal came from the count alone. The item handed out must
        // then still end inside the handle.
        if (first == noErr && inner == noErr) {
            const UInt8* p = nullptr;
            SInt32 len = 0;
            SteDescGetData(item, &p, &len);
            EXPECT_LE(p + len, reinterpret_cast<const UInt8*>(*h.h) + GetHandleSize(h));
        }
    }
}

// A write whose length would take the stream past what a block can hold is refused, not wrapped.
TEST(DescStream, AppendPastTheLargestBlockIsRefused)
{
    // An open writer has already written its 12 header bytes, and 12 + 0x7FFFFFFF does not fit a
    // signed 32-bit length. The refusal must come before any data is copied, since the source is
    // null. The length staying at 12 and the successful close show that the writer remains usable.
    H h;
    SteDescWriter w;
    ASSERT_EQ(SteDescOpen(h, &w), noErr);
    EXPECT_NE(SteDescAppend(&w, nullptr, 0x7FFFFFFF), noErr);
    EXPECT_EQ(w.length, 12);
    EXPECT_EQ(SteDescClose(&w), noErr);
}
