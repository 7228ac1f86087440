// The stored format lists ('ZFRM') and page layouts ("Prefs 2.1"), from fixtures built byte
// by byte.
#include "database_fixture.h"

#include "database/Formats.h"
#include "database/PageLayout.h"
#include "platform/resources/resources.h"

using namespace dbtest;

namespace {

// Builds a record byte by byte, high byte first, independently of the program's own writers. Each
// call returns the object so that fields can be chained in the order they are stored.
struct Bytes16 {
    std::vector<uint8_t> b;
    Bytes16& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes16& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes16& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    Bytes16& pstr(const std::string& s)
    {
        // The length goes in one byte, so strings of up to 255 characters can be written.
        u8(uint8_t(s.size()));
        for (char c : s)
            u8(uint8_t(c));
        return *this;
    }
    size_t size() const { return b.size(); }
};

// One stored record: font, size, style, colours, applies, key and the name's offset.
void Record(Bytes16& out, int16_t font, int16_t size, uint8_t style, uint16_t applies, uint8_t key,
    uint32_t nameOffset)
{
    // The fields add up to 26 bytes: the colours start at 6 and 12, `applies` is at 18, the key at
    // 20 and the name offset at 22. The tests below patch single bytes by these positions.
    out.u16(uint16_t(font)).u16(uint16_t(size)).u8(style).u8(0);
    out.u16(0xFFFF).u16(0).u16(0); // colour red
    out.u16(0).u16(0).u16(0xFFFF); // remembered blue
    out.u16(applies).u8(key).u8(0).u32(nameOffset);
}

// A list of two formats "Head" and "Body" in the given version and flags.
Bytes16 TwoFormats(int16_t version, uint16_t flags, int16_t head, int16_t body, bool withIDs)
{
    Bytes16 out;
    out.u16(uint16_t(version)).u16(flags).u16(2).u16(uint16_t(head)).u16(uint16_t(body));
    // Names follow the 10-byte header, two records of 26 bytes and, if present, the ids: offset 62
    // without ids and 74 with them. Offsets count from the start of the whole list.
    uint32_t names = 10 + 26 * 2 + (withIDs ? 4 * 2 + 4 : 0);
    // 0xFFF7 has bits set above the low four, so the test can see that the reader drops them and
    // keeps 0x0007.
    Record(out, 3, 18, 1, 0xFFF7, 'H', names);
    // "Body" starts 5 bytes after "Head": one length byte and four letters.
    Record(out, 4, 12, 0, 0x0005, 0, names + 5);
    if (withIDs)
        out.u32(101).u32(102).u32(103);
    out.pstr("Head").pstr("Body");
    return out;
}

std::string FormatName(const Format* f)
{
    return std::string(reinterpret_cast<const char*>(*f->name + 1), (*f->name)[0]);
}

} // namespace

TEST(FormatRecords, VersionsFlagsAndIds)
{
    // `read` is the expected result of ReadFormats. The accepted flags depend on the store:
    // preferences need 2, 4 or 8, so 0x11 is not enough, while a note file also accepts 16 alone.
    // 0x21 contains none of the four.
    struct Case {
        const char* what;
        int16_t version;
        uint16_t flags;
        FormatStore store;
        bool withIDs;
        bool read;
        int32_t firstID, secondID, nextID;
    };
    const uint32_t old1 = FourCC("0001");
    const uint32_t old0 = FourCC("0000");
    const Case cases[] = {
        { "preferences 211 with ids", 211, 14, FormatStore::Preferences, true, true, 101, 102, 103 },
        { "preferences 210 gets ids '0001' on", 210, 14, FormatStore::Preferences, false, true, int32_t(old1),
            int32_t(old1 + 1), int32_t(old0 + 2) },
        { "preferences without 2, 4 or 8 is missing", 211, 0x10 | 1, FormatStore::Preferences, true, false, 0,
            0, 0 },
        { "preferences with 2 only", 211, 2, FormatStore::Preferences, true, true, 101, 102, 103 },
        { "note file 520 reads with id 0", 520, 30, FormatStore::NoteFile, false, true, 0, 0, 0 },
        { "note file with 16 only", 520, 16, FormatStore::NoteFile, false, true, 0, 0, 0 },
        { "note file without 2, 4, 8 or 16 is empty", 520, 0x21, FormatStore::NoteFile, false, false, 0, 0,
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes16 data = TwoFormats(c.version, c.flags, 0, 1, c.withIDs);
        StoredFormats out;
        ASSERT_EQ(ReadFormats(data.b.data(), data.size(), c.store, out), c.read);
        if (!c.read) {
            // A refused record leaves no list behind, so there is nothing to dispose before going
            // on.
            EXPECT_EQ(out.list, nullptr);
            continue;
        }
        ASSERT_EQ(FormatCount(out.list), 2);
        const Format* head = FormatAt(out.list, 0);
        EXPECT_EQ(head->font, 3);
        EXPECT_EQ(head->size, 18);
        EXPECT_EQ(head->style, 1);
        EXPECT_EQ(head->applies, 0x0007); // only the low four bits
        EXPECT_EQ(head->key, 'H');
        EXPECT_EQ(head->colour.red, 0xFFFF);
        EXPECT_EQ(head->rememberedColour.blue, 0xFFFF);
        EXPECT_EQ(FormatName(head), "Head");
        EXPECT_EQ(FormatName(FormatAt(out.list, 1)), "Body");
        EXPECT_EQ(head->id, c.firstID);
        EXPECT_EQ(FormatAt(out.list, 1)->id, c.secondID);
        EXPECT_EQ(out.nextFreeID, c.nextID);
        EXPECT_EQ(out.headIndex, 0);
        EXPECT_EQ(out.bodyIndex, 1);
        // Each successful ReadFormats makes a list that the caller has to dispose.
        DisposeFormatList(out.list);
    }
}

TEST(FormatRecords, DefaultIndexesOutOfRangeBecomeNone)
{
    // With two formats the valid indexes are 0 and 1. An invalid head becomes -1 and an invalid
    // body -2, so -5 and -9 give -1 and -2, and so does 2, which equals the count. A body of -1 is
    // kept as it is and not turned into -2.
    struct Case {
        int16_t head, body, expectedHead, expectedBody;
    };
    for (const Case& c : { Case { -1, -2, -1, -2 }, Case { -5, -9, -1, -2 }, Case { 2, 2, -1, -2 },
             Case { 1, -1, 1, -1 }, Case { 40, 0, -1, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.head << " " << c.body);
        Bytes16 data = TwoFormats(211, 14, c.head, c.body, true);
        StoredFormats out;
        ASSERT_TRUE(ReadFormats(data.b.data(), data.size(), FormatStore::Preferences, out));
        EXPECT_EQ(out.headIndex, c.expectedHead);
        EXPECT_EQ(out.bodyIndex, c.expectedBody);
        DisposeFormatList(out.list);
    }
}

TEST(FormatRecords, CountsAndNamesAreCheckedAgainstTheRecord)
{
    Bytes16 good = TwoFormats(211, 14, 0, 1, true);
    StoredFormats out;
    // Shorter than its header, its records or its ids: missing.
    for (size_t cut : { size_t(0), size_t(9), size_t(10 + 26), size_t(10 + 52 + 11) }) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ReadFormats(good.b.data(), cut, FormatStore::Preferences, out));
    }
    // A count that claims more records than there are, or a negative count: missing.
    Bytes16 big = good;
    // The high byte of the count: 0x7F02 stands for 32514 records, which at 26 bytes each cannot
    // fit into this one.
    big.b[4] = 0x7F;
    EXPECT_FALSE(ReadFormats(big.b.data(), big.size(), FormatStore::Preferences, out));
    Bytes16 negative = good;
    // 0xFF02 is -254 as a signed count.
    negative.b[4] = 0xFF;
    EXPECT_FALSE(ReadFormats(negative.b.data(), negative.size(), FormatStore::Preferences, out));
    // A name offset inside the records, past the end, or a length running over it: empty name.
    Bytes16 names = good;
    // The last byte of the 32-bit offset, which turns 74 into 4.
    names.b[10 + 22 + 3] = 4; // first name offset 4: inside the header
    // The third byte of the second offset, which turns 79 into 0x104F, or 4175, while the record
    // has just 84 bytes.
    names.b[10 + 26 + 22 + 2] = 0x10; // second name offset far past the end
    ASSERT_TRUE(ReadFormats(names.b.data(), names.size(), FormatStore::Preferences, out));
    // A bad name costs only the name: the format itself stays in the list, so indexes that refer
    // to it keep their meaning.
    EXPECT_EQ(FormatName(FormatAt(out.list, 0)), "");
    EXPECT_EQ(FormatName(FormatAt(out.list, 1)), "");
    DisposeFormatList(out.list);
    Bytes16 longName = good;
    // Five bytes from the end is the length byte of "Body", the last string. With 200 it would run
    // past the end; "Head" lies before it and must not be affected.
    longName.b[longName.size() - 5] = 200; // "Body" claims 200 bytes
    ASSERT_TRUE(ReadFormats(longName.b.data(), longName.size(), FormatStore::Preferences, out));
    EXPECT_EQ(FormatName(FormatAt(out.list, 0)), "Head");
    EXPECT_EQ(FormatName(FormatAt(out.list, 1)), "");
    DisposeFormatList(out.list);
}

TEST(FormatRecords, WrittenListsReadBackTheSame)
{
    for (FormatStore store : { FormatStore::Preferences, FormatStore::NoteFile }) {
        // The input is read as a preferences list in both rounds, because that form carries ids
        // and default indexes. Head 1 and body 0 are used so that a mix-up with the plain order
        // would show.
        Bytes16 data = TwoFormats(211, 14, 1, 0, true);
        StoredFormats in;
        ASSERT_TRUE(ReadFormats(data.b.data(), data.size(), FormatStore::Preferences, in));
        Handle written = WriteFormats(in, store);
        StoredFormats back;
        // The written record must be read for the same store it was written for, since the two
        // forms hold different things.
        ASSERT_TRUE(ReadFormats(*written, size_t(GetHandleSize(written)), store, back));
        ASSERT_EQ(FormatCount(back.list), 2);
        EXPECT_EQ(FormatName(FormatAt(back.list, 1)), "Body");
        if (store == FormatStore::Preferences) {
            // The same bytes, with only the four meaningful bits of the first `applies`.
            EXPECT_EQ(
                Bytes(written), std::string(data.b.begin(), data.b.end()).replace(10 + 18, 2, "\0\7", 2));
            EXPECT_EQ(FormatAt(back.list, 1)->id, 102);
            EXPECT_EQ(back.nextFreeID, 103);
            EXPECT_EQ(back.headIndex, 1);
        } else {
            // The note file form does not keep ids or default indexes, so they come back as 0, -1
            // and -2 although the list written had 102, 1 and 0.
            EXPECT_EQ(FormatAt(back.list, 1)->id, 0);
            EXPECT_EQ(back.headIndex, -1);
            EXPECT_EQ(back.bodyIndex, -2);
        }
        DisposeHandle(written);
        DisposeFormatList(in.list);
        DisposeFormatList(back.list);
    }
}

TEST(FormatRecords, IdAtACombinedIndex)
{
    // The global formats come first in a combined index and the document's follow. With two global
    // formats, index 2 is the document's entry 2 - 2 = 0, which has id 21.
    FormatList global = NewFormatList(2);
    FormatAt(global, 0)->id = 11;
    FormatAt(global, 1)->id = 12;
    FormatList document = NewFormatList(1);
    FormatAt(document, 0)->id = 21;
    EXPECT_EQ(FormatIdAtIndex(1, global, document), 12);
    EXPECT_EQ(FormatIdAtIndex(2, global, document), 21);
    EXPECT_EQ(FormatIdAtIndex(-1, global, document), 0);
    // Index 3 lies past both lists and gives 0, as a negative index does. A null document list
    // counts as empty, so index 2 finds nothing in the last check.
    EXPECT_EQ(FormatIdAtIndex(3, global, document), 0);
    EXPECT_EQ(FormatIdAtIndex(2, global, nullptr), 0);
    DisposeFormatList(global);
    DisposeFormatList(document);
}

// ---- Page layouts ------------------------------------------------------------------------------

namespace {

// Lays out the 50 bytes of a page layout record. The three faces at the end are always written,
// whatever the flags say, so a test can tell whether the reader took them or ignored them.
Bytes16 Layout(uint16_t flags, uint32_t head, uint32_t body)
{
    Bytes16 out;
    out.u16(1).u16(flags);
    out.u16(20).u16(14).u16(21).u16(11); // text and browser font and size
    out.u32(head).u32(body);
    out.u16(36).u16(37).u16(38).u16(39); // margins
    out.u8(1).u8(0).u8(1).u8(0); // margins flag, print title, title in header, reserved
    out.u16(22).u16(16).u8(2).u8(1).u8(0).u8(0);
    out.u16(23).u16(8).u16(3).u8(1); // page numbers, scope, selection only
    out.u8(4).u8(5).u8(6); // faces
    return out;
}

// Three global formats with the ids 500, 501 and 502 at indexes 0 to 2. An id can thus never be
// mistaken for an index in the expectations.
struct Lists {
    FormatList global = NewFormatList(3);
    Lists()
    {
        for (int16_t i = 0; i < 3; ++i)
            FormatAt(global, i)->id = 500 + i;
    }
    ~Lists() { DisposeFormatList(global); }
    // Of the document's formats only the number is passed on. Their combined indexes start after
    // the three global ones, so the document's format k has index 3 + k.
    FormatLists With(int16_t documentCount) const { return FormatLists { global, documentCount }; }
};

} // namespace

TEST(PageLayoutRecord, FieldsAndFacesByFlags)
{
    Lists lists;
    // Either 4 or 8 makes the record usable, but the faces are read only with 8. With flags 4 they
    // must stay 0 although the record holds 4, 5 and 6.
    for (uint16_t flags : { uint16_t(4), uint16_t(8), uint16_t(12) }) {
        SCOPED_TRACE(flags);
        Bytes16 data = Layout(flags, 1, 2);
        ASSERT_EQ(data.size(), kPageLayoutRecordSize);
        PageLayout layout;
        // The third argument is false, so the stored head and body are taken as plain indexes 1
        // and 2 and not as identifiers.
        layout.Read(data.b.data(), data.size(), false, lists.With(0), nullptr);
        EXPECT_EQ(layout.textFont, 20);
        EXPECT_EQ(layout.browserSize, 11);
        EXPECT_EQ(layout.headFormat, 1);
        EXPECT_EQ(layout.bodyFormat, 2);
        EXPECT_EQ(layout.bottomMargin, 39);
        EXPECT_EQ(layout.titleInHeader, 1);
        EXPECT_EQ(layout.headerFace, 2);
        EXPECT_EQ(layout.pageNumberSize, 8);
        EXPECT_EQ(layout.printScope, 3);
        EXPECT_EQ(layout.printSelectionOnly, 1);
        bool faces = flags & 8;
        EXPECT_EQ(layout.textFace, faces ? 4 : 0);
        EXPECT_EQ(layout.browserFace, faces ? 5 : 0);
        EXPECT_EQ(layout.pageNumberFace, faces ? 6 : 0);
    }
}

TEST(PageLayoutRecord, MissingOrShortRecordsGiveTheDefaults)
{
    Lists lists;
    PageLayout defaults;
    // Unusual values, so that a layout filled from these defaults differs from one that was merely
    // left as constructed.
    defaults.textFont = 99;
    defaults.leftMargin = 1;
    Bytes16 data = Layout(12, 1, 2);
    Bytes16 noFlags = Layout(3, 1, 2);
    struct Case {
        const char* what;
        const void* data;
        size_t size;
    };
    // 49 bytes are one short of a full record, and flags 3 contain neither 4 nor 8. In all three
    // cases the whole layout comes from the defaults, with no field of the record mixed in.
    for (const Case& c : { Case { "none", nullptr, 0 }, Case { "short", data.b.data(), 49 },
             Case { "without 4 or 8", noFlags.b.data(), noFlags.size() } }) {
        SCOPED_TRACE(c.what);
        PageLayout layout;
        layout.Read(c.data, c.size, true, lists.With(0), &defaults);
        EXPECT_TRUE(layout.Equals(defaults));
        // The flag follows the argument of the call even when no usable record was read.
        EXPECT_EQ(layout.storesFormatIDs, 1);
    }
}

TEST(PageLayoutRecord, FormatReferencesAsIdentifiers)
{
    Lists lists;
    const uint32_t loc0 = kLocalFormatBase;
    // Stored values on the left, resulting indexes on the right. Id 502 is the global format at
    // index 2, and 'LOC0' + 1 becomes 3 + 1 = 4 if the document has two formats. Whatever cannot
    // be resolved becomes -1 for the head and -2 for the body, so a layout never keeps an index
    // without a format.
    struct Case {
        const char* what;
        uint32_t storedHead, storedBody;
        int16_t documentCount;
        int16_t head, body;
    };
    const Case cases[] = {
        { "global ids", 502, 500, 0, 2, 0 },
        { "document formats as 'LOC0' + k", loc0, loc0 + 1, 2, 3, 4 },
        { "'LOC0' + k beyond the document's list", loc0 + 2, loc0 + 7, 2, -1, -2 },
        { "none stays none", uint32_t(-1), uint32_t(-2), 0, -1, -2 },
        { "an id no format has", 777, 12345, 0, -1, -2 },
        { "other negative values", uint32_t(-7), uint32_t(-3), 0, -1, -2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes16 data = Layout(12, c.storedHead, c.storedBody);
        PageLayout layout;
        layout.Read(data.b.data(), data.size(), true, lists.With(c.documentCount), nullptr);
        EXPECT_EQ(layout.headFormat, c.head);
        EXPECT_EQ(layout.bodyFormat, c.body);
    }
    // Written as identifiers, a reordered global list still finds its format.
    PageLayout layout;
    // Makes Serialize write identifiers in place of indexes.
    layout.storesFormatIDs = 1;
    layout.headFormat = 2; // id 502
    layout.bodyFormat = 3; // the document's first format
    Handle record = layout.Serialize(lists.With(1));
    // Swapping the ids of entries 0 and 2 has the same effect as reordering the list: id 502 is
    // now found at index 0.
    std::swap(FormatAt(lists.global, 0)->id, FormatAt(lists.global, 2)->id);
    PageLayout back;
    // The document has four formats now instead of one. Its first keeps the combined index 3,
    // because 'LOC0' + 0 depends only on the number of global formats.
    back.Read(*record, size_t(GetHandleSize(record)), true, lists.With(4), nullptr);
    EXPECT_EQ(back.headFormat, 0);
    EXPECT_EQ(back.bodyFormat, 3);
    DisposeHandle(record);
}

TEST(PageLayoutRecord, SerializeAndReadAgreeAndTheAppDefaultsExist)
{
    ResFileRefNum ref = -1;
    // Without a record and without given defaults, Read turns to a resource of the application, so
    // the application's resource file has to be open.
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
    Lists lists;
    PageLayout app;
    // A value that Read must replace. If it did nothing, 55 would remain and the comparison below
    // would fail.
    app.textFont = 55;
    app.Read(nullptr, 0, false, lists.With(0), nullptr); // 'pref' 200
    EXPECT_TRUE(app.Equals(PageLayout {}));
    PageLayout layout;
    layout.textFace = 3;
    layout.printScope = 2;
    layout.headFormat = 1;
    Handle record = layout.Serialize(lists.With(0));
    EXPECT_EQ(GetHandleSize(record), Size(kPageLayoutRecordSize));
    PageLayout back;
    back.Read(*record, kPageLayoutRecordSize, false, lists.With(0), nullptr);
    EXPECT_TRUE(back.Equals(layout));
    DisposeHandle(record);
    qb::res::CloseAllResFiles();
}

TEST(PageLayoutRecord, EachSettingsGroupCopiesItsOwnFieldsAndAllFourMakeTheLayoutsEqual)
{
    // At least one field of each group is changed from its default, so a group that was not copied
    // can be noticed.
    PageLayout from;
    from.textFace = 1; // text group
    from.bodyFormat = 2;
    from.bottomMargin = 40; // page group
    from.titleInHeader = 0; // margin group
    from.pageNumberFace = 4;
    from.printSelectionOnly = 1; // tail group
    using Copy = void (PageLayout::*)(const PageLayout&);
    // Pairs each copying method with a test for that group's fields. The lambdas capture nothing
    // and so convert to plain function pointers.
    const struct {
        Copy copy;
        bool (*copied)(const PageLayout&);
    } groups[] = {
        { &PageLayout::CopyTextSettings,
            [](const PageLayout& l) { return l.textFace == 1 && l.bodyFormat == 2; } },
        { &PageLayout::CopyPageSettings, [](const PageLayout& l) { return l.bottomMargin == 40; } },
        { &PageLayout::CopyMarginSettings,
            [](const PageLayout& l) { return l.titleInHeader == 0 && l.pageNumberFace == 4; } },
        { &PageLayout::CopyTailSettings, [](const PageLayout& l) { return l.printSelectionOnly == 1; } },
    };
    PageLayout all;
    for (size_t i = 0; i < std::size(groups); ++i) {
        // A fresh layout receives a single group.
        PageLayout one;
        (one.*groups[i].copy)(from);
        // Every test is applied to the layout that got group i: it must hold for its own group and
        // fail for the other three, which shows that no method copies another group's fields.
        for (size_t j = 0; j < std::size(groups); ++j)
            EXPECT_EQ(groups[j].copied(one), i == j) << i << " " << j;
        EXPECT_FALSE(one.Equals(from)) << i;
        // Checked before group i is added, so in the last round `all` has three of the four groups
        // and must still differ.
        EXPECT_FALSE(all.Equals(from)) << i;
        (all.*groups[i].copy)(from);
    }
    EXPECT_TRUE(all.Equals(from));
    PageLayout values;
    // One call must achieve the same as the four group copies together.
    values.CopyValues(from);
    EXPECT_TRUE(values.Equals(from));
}
