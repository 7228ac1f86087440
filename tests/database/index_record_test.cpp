// The database index record: records of every version built byte by byte, the record written
// from a tree and read back, damaged records refused whole, and the help tree's state written
// back in place.
#include "database/FilePage.h"
#include "database/IndexRecord.h"
#include "database/MediaPage.h"
#include "database/PageAlias.h"
#include "database_fixture.h"
#include "views/Alias.h"
#include "views/FileUtilities.h"

#include <cstring>
#include <functional>
#include <memory>

using namespace dbtest;

namespace {

// Big-endian bytes of an index record: the entry records, the names area and a header.
struct RecordBytes {
    // Kept apart from the names because the record places all names behind the last entry, and
    // their offset is known once the entries are complete.
    std::vector<uint8_t> entries;
    std::vector<uint8_t> names;

    void S16(int v)
    {
        // The high byte goes first and the cast keeps the low eight bits, so -1 becomes FF FF.
        entries.push_back(uint8_t(v >> 8));
        entries.push_back(uint8_t(v));
    }
    void S32(int64_t v)
    {
        // The 64-bit parameter takes negative numbers as well as unsigned 32-bit ones without
        // narrowing; the four low bytes are written, highest first.
        for (int s = 24; s >= 0; s -= 8)
            entries.push_back(uint8_t(uint64_t(v) >> s));
    }
    void U8(int v) { entries.push_back(uint8_t(v)); }
    int32_t Name(const std::string& n)
    {
        // The offset counts from the start of the names area, not of the record. Each name is a
        // length byte followed by its characters, so "T" at 0 puts the next name at 2.
        int32_t at = int32_t(names.size());
        names.push_back(uint8_t(n.size()));
        names.insert(names.end(), n.begin(), n.end());
        return at;
    }
    void Topic(const std::string& name, int count, int current, int flags, int label = 0, int sortKey = 0)
    {
        // The fields add up to the 18 bytes that Build announces as the topic record size. The
        // kind tag is not part of them: the caller writes it first, where the version has tags.
        S32(Name(name));
        S16(count);
        S16(current);
        S16(flags);
        // The fixed creation date equals the one NewTrashRoot sets, which lets a written trash
        // root be compared byte for byte.
        S32(1000);
        S16(label);
        S16(sortKey);
    }
    // A note page record cut to `size` bytes.
    void NotePage(const std::string& name, int key, int flags, int textSize, uint32_t id, int size = 50)
    {
        // Remembered so that the cut at the end counts from this record and leaves earlier entries
        // alone.
        size_t start = entries.size();
        S32(Name(name));
        S32(key);
        S16(flags);
        S32(2000);
        S32(3000);
        S16(5);
        S32(textSize);
        S32(id);
        // The view state starts at offset 28: top offset, body selection start and end, title
        // selection start and end. The two bytes after it, at 48 and 49, are titleActive and
        // caretShown.
        for (int v : { 7, 1, 4, 0, 3 })
            S32(v);
        U8(0);
        U8(1);
        entries.resize(start + size_t(size));
    }
    // The header cut to `headerSize` bytes, then the entries and the names.
    std::vector<uint8_t> Build(int version, int headerSize, int pageSize, int rootCount, int rootCurrent,
        int rootFlags = 0, int rootSortKey = 0, uint32_t scroll = 77) const
    {
        // The full 32-byte header is built first, in a second RecordBytes used for its big-endian
        // writers, and then cut. A size of 16 ends before the scroll position, 20 ends after it.
        RecordBytes h;
        h.S16(version);
        h.S16(headerSize);
        h.S16(18);
        h.S16(pageSize);
        // The names offset counts from the start of the record, so it is the cut header's size
        // plus that of the entries: 32 + 18 = 50 for a single untagged topic.
        h.S32(headerSize + int64_t(entries.size()));
        h.S16(rootCount);
        h.S16(rootCurrent);
        h.S32(scroll);
        // From offset 20: the sizes of the kind tag, the alias record and the file record, the
        // root's flags and sort key, and the media record's size at 30. The damage cases patch
        // these offsets.
        h.S16(2);
        h.S16(16);
        h.S16(50);
        h.S16(rootFlags);
        h.S16(rootSortKey);
        h.S16(16);
        std::vector<uint8_t> out(h.entries.begin(), h.entries.begin() + headerSize);
        out.insert(out.end(), entries.begin(), entries.end());
        out.insert(out.end(), names.begin(), names.end());
        return out;
    }
};

class IndexRecordTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the trash root is built over its note file.
        DatabaseTest::SetUp();
        trash = NewTrashRoot();
    }
    void TearDown() override
    {
        // The trees were initialised with the address of the fixture's note file, so they are
        // deleted before the base class tears down.
        for (CDBTopic* t : trashRoots)
            delete t;
        for (CDataBase* d : databases)
            delete d;
        DatabaseTest::TearDown();
    }
    CDataBase* NewTrashRoot()
    {
        auto* t = new CDataBase;
        // Names are Pascal strings whose first byte is the length, so a leading zero byte gives
        // the empty name.
        t->InitDataBase(&file, reinterpret_cast<const unsigned char*>("\0"));
        t->SetCreationDate(1000);
        // The fixture owns the new root from here on; tests use the returned pointer and must not
        // delete it.
        trashRoots.push_back(t);
        return t;
    }
    // A new empty database over the same note file, for reading into.
    CDataBase* NewDataBase()
    {
        auto* d = new CDataBase;
        Str255 rootName = { 4, 'R', 'o', 'o', 't' };
        d->InitDataBase(&file, rootName);
        databases.push_back(d);
        return d;
    }
    bool Read(const std::vector<uint8_t>& bytes, CDataBase* into, CDBTopic* trashInto = nullptr,
        bool* trashRead = nullptr)
    {
        return dbindex::ReadIndex(
            bytes.data(), bytes.size(), dbindex::IndexKind::kNote, into, trashInto, trashRead);
    }

    CDataBase* trash = nullptr;
    std::vector<CDataBase*> trashRoots;
    std::vector<CDataBase*> databases;
};

} // namespace

TEST_F(IndexRecordTest, AnEmptyDatabaseIsFiftyOneBytes)
{
    std::vector<uint8_t> bytes = dbindex::WriteIndex(db, trash);
    // The trash root follows the main tree's entries as a topic record without a kind tag. With no
    // entries the sum is 32 header bytes, 18 for this record and 1 for its empty name.
    RecordBytes expected;
    expected.Topic("", 0, 0, kTopicExpanded); // the trash root
    EXPECT_EQ(bytes, expected.Build(519, 32, 50, 0, 0, 0, 0, 0));
    ASSERT_EQ(bytes.size(), 51u);
    EXPECT_EQ((bytes[8] << 24) | (bytes[9] << 16) | (bytes[10] << 8) | bytes[11], 50); // namesOffset

    // Read back: an empty tree and a trash root with an empty name.
    CDataBase* back = NewDataBase();
    CDataBase* backTrash = NewTrashRoot();
    bool trashRead = false;
    ASSERT_TRUE(Read(bytes, back, backTrash, &trashRead));
    EXPECT_TRUE(trashRead);
    EXPECT_EQ(back->GetNumEntries(), 0);
    EXPECT_EQ(Name(backTrash), "");
}

TEST_F(IndexRecordTest, ARecordWithoutTrashTreeLeavesTheTrashToTheCaller)
{
    // The entries end after topic "T", so no trash record follows the main tree.
    RecordBytes r;
    r.S16(1);
    r.Topic("T", 0, 0, 0);
    std::vector<uint8_t> bytes = r.Build(519, 32, 50, 1, 0);
    // Starts as true so that the check proves the reader cleared it.
    bool trashRead = true;
    ASSERT_TRUE(Read(bytes, NewDataBase(), NewTrashRoot(), &trashRead));
    EXPECT_FALSE(trashRead);
}

// One tree in every version: a topic "T" holding the pages "A" and "B" (two levels without
// kind tags before 517). Each version adds what it carries; the rest takes its default.
TEST_F(IndexRecordTest, EveryVersionReadsWhatItCarries)
{
    struct Case {
        int version;
        int headerSize;
    } cases[] = { { 514, 16 }, { 515, 16 }, { 516, 20 }, { 517, 32 }, { 518, 32 }, { 519, 32 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        MemoryNoteFile f;
        // The text is 11 characters long while the page record says 5, so the size a page reports
        // tells which source was read.
        f.texts[501] = { "hello world", "A" };
        // The separate page-information record says 99 where the index record says 7, which tells
        // the two sources of the view state apart.
        PageViewState old;
        old.topOffset = 99;
        f.pageInfo[501] = old;
        RecordBytes r;
        bool tags = c.version >= 517;
        if (tags)
            r.S16(kKindTopic);
        // 0x4000 lies outside the mask 0x1F and has to vanish on reading, as does the 0x0100 in
        // the flags of page "A".
        r.Topic("T", 2, 2, kTopicExpanded | kTopicSelected | 0x4000, 6, kSortByLabel);
        if (tags)
            r.S16(kKindNotePage);
        r.NotePage("A", 501, kPageSelected | 0x0100, 5, 0x123456);
        if (tags)
            r.S16(kKindNotePage);
        r.NotePage("B", 502, 0, 5, 0x123457);
        // The page size is 50 even for the old versions, so the later fields are present in the
        // bytes; the version, not the record's length, must decide whether they are used.
        std::vector<uint8_t> bytes = r.Build(c.version, c.headerSize, 50, 1, 1, kTopicSorted, kSortByCreated);

        // Declared after the note file and therefore destroyed before it, so the database does not
        // outlive the file it was initialised with.
        auto holder = std::make_unique<CDataBase>();
        CDataBase* d = holder.get();
        Str255 rootName = { 1, 'R' };
        d->InitDataBase(&f, rootName);
        ASSERT_TRUE(dbindex::ReadIndex(bytes.data(), bytes.size(), dbindex::IndexKind::kNote, d, nullptr));
        ASSERT_EQ(d->GetNumEntries(), 1);
        auto* t = dynamic_cast<CDBTopic*>(d->GetEntry(1));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Name(t), "T");
        EXPECT_EQ(t->GetFlags(), kTopicExpanded | kTopicSelected); // the record's flags AND 0x1F
        EXPECT_EQ(t->GetLabel(), 6);
        EXPECT_EQ(t->GetSortKey(), kSortByLabel);
        EXPECT_EQ(t->GetCurrentIndex(), 2);
        ASSERT_EQ(t->GetNumEntries(), 2);
        auto* a = dynamic_cast<CDBNotePage*>(t->GetEntry(1));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Name(a), "A");
        EXPECT_EQ(a->GetKey(), 501);
        EXPECT_EQ(a->GetFlags(), kPageSelected);
        EXPECT_EQ(a->GetLabel(), 5);
        EXPECT_EQ(a->GetCreationDate(), 2000u);
        EXPECT_EQ(a->GetModificationDate(), 3000u);
        EXPECT_EQ(a->GetTextSize(), c.version >= 515 ? 5u : 11u); // else read from the text
        EXPECT_EQ(d->GetBrowserScroll(), c.version >= 516 ? 77u : 0u);
        PageViewState vs;
        a->GetViewState(vs);
        if (c.version >= 518) {
            EXPECT_EQ(a->GetPageID(), 0x123456u);
            EXPECT_EQ(vs.topOffset, 7);
            EXPECT_EQ(vs.bodySelEnd, 4);
            EXPECT_EQ(vs.titleActive, 0);
        } else {
            EXPECT_NE(a->GetPageID(), 0x123456u); // new identifiers
            EXPECT_EQ(vs.topOffset, 99); // from the old page-information record
        }
        // Whether the identifier was kept or newly made, the file's table must lead back to this
        // page.
        EXPECT_EQ(f.GetIDEntry(a->GetPageID()), a);
        // The headers of 517 and 518 are long enough to hold the root's flags and sort key, yet
        // the values count from 519 on; before that the root is unsorted with the sort key for
        // names.
        EXPECT_EQ(d->IsSorted(), c.version >= 519);
        EXPECT_EQ(d->GetSortKey(), c.version >= 519 ? kSortByCreated : kSortByName);
        EXPECT_EQ(d->GetCurrentIndex(), 1);
    }
}

TEST_F(IndexRecordTest, AllKindsTravelThroughWritingAndReading)
{
    std::string folder = TempFolder();
    std::string path = folder + "/notes.txt";
    FILE* fp = fopen(path.c_str(), "w");
    fputs("file text", fp);
    fclose(fp);
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(path, spec), noErr);

    CDBTopic* sorted = AddTopic(db, "sorted");
    sorted->SetFlags(sorted->GetFlags() | kTopicSorted);
    // Added as b, c, a: the sorted view and the order of adding differ, so the record has to
    // preserve both.
    CDBNotePage* b = AddPage(sorted, "b");
    AddPage(sorted, "c");
    CDBNotePage* a = AddPage(sorted, "a");
    auto* alias = new CDBPageAlias;
    alias->Init(&file, db, b, true);
    // Inserting at the current count appends, which fixes the root order that is checked after
    // reading: topic, alias, file page, media page.
    db->AddEntry(db->GetNumEntries(), alias, false);
    auto* filePage = new CDBPageFileAlias;
    filePage->Init(&file, db, spec);
    db->AddEntry(db->GetNumEntries(), filePage, false);
    int32_t object = file.objects.AddFile(path);
    auto* media = new CDBMediaPage;
    media->Init(&file, db, object);
    db->AddEntry(db->GetNumEntries(), media, false);
    AddPage(trash, "gone");
    db->SetBrowserScroll(1234);
    PageViewState vs;
    // Set on a page inside the topic, so the view state is checked below the root level too.
    vs.bodySelStart = 3;
    vs.bodySelEnd = 8;
    a->SetViewState(vs);
    EXPECT_EQ(Names(sorted), (std::vector<std::string> { "a", "b", "c" }));

    std::vector<uint8_t> bytes = dbindex::WriteIndex(db, trash);
    // Writing the index also resets the change levels in the tree, from the topic down to its
    // pages.
    EXPECT_EQ(sorted->GetChangeLevel(), kUnchanged);
    EXPECT_EQ(a->GetChangeLevel(), kUnchanged);

    // Another file reads it: every identifier and key is free there.
    MemoryNoteFile other;
    // The texts are there under the same keys, but no identifier is registered yet. Nothing has to
    // be renumbered, which the byte-for-byte comparison at the end depends on.
    other.texts = file.texts;
    // The holders come after the other note file, so both trees are destroyed before it.
    auto backHolder = std::make_unique<CDataBase>();
    auto backTrashHolder = std::make_unique<CDataBase>();
    CDataBase* back = backHolder.get();
    CDataBase* backTrash = backTrashHolder.get();
    Str255 rootName = { 1, 'R' };
    back->InitDataBase(&other, rootName);
    // The trash starts out named "R", but its record holds an empty name. The second writing
    // matches the first only if reading replaces the name.
    backTrash->InitDataBase(&other, rootName);
    ASSERT_TRUE(dbindex::ReadIndex(bytes.data(), bytes.size(), dbindex::IndexKind::kNote, back, backTrash));
    EXPECT_EQ(back->GetBrowserScroll(), 1234u);
    ASSERT_EQ(back->GetNumEntries(), 4);
    auto* backSorted = static_cast<CDBTopic*>(back->GetEntry(1));
    EXPECT_EQ(Names(backSorted), (std::vector<std::string> { "a", "b", "c" }));
    // The unsorted order survives: as the entries were added.
    std::vector<std::string> unsorted;
    // List positions count from 1, as the entries of a topic do.
    for (long i = 1; i <= backSorted->UnsortedList().GetNumItems(); ++i)
        unsorted.push_back(Name(backSorted->UnsortedList().ItemAt(i)));
    EXPECT_EQ(unsorted, (std::vector<std::string> { "b", "c", "a" }));
    PageViewState backVs;
    static_cast<CDBPage*>(backSorted->GetEntry(1))->GetViewState(backVs);
    EXPECT_EQ(backVs.bodySelEnd, 8);

    auto* backAlias = dynamic_cast<CDBPageAlias*>(back->GetEntry(2));
    ASSERT_NE(backAlias, nullptr);
    EXPECT_EQ(backAlias->GetTargetID(), b->GetPageID());
    // The alias stores an identifier, not a position. It has to resolve to "b", which is second in
    // the sorted view although it was added first.
    EXPECT_EQ(backAlias->ResolveTarget(false), backSorted->GetEntry(2));
    auto* backFile = dynamic_cast<CDBPageFileAlias*>(back->GetEntry(3));
    ASSERT_NE(backFile, nullptr);
    CFileRef ref;
    backFile->GetFileRef(ref, true);
    EXPECT_EQ(ref.GetPath(), path);
    auto* backMedia = dynamic_cast<CDBMediaPage*>(back->GetEntry(4));
    ASSERT_NE(backMedia, nullptr);
    EXPECT_EQ(backMedia->GetObjectID(), object);
    ASSERT_EQ(backTrash->GetNumEntries(), 1);
    EXPECT_EQ(Name(backTrash->GetEntry(1)), "gone");

    // Written again, the record is the same byte for byte (the file page's stored alias too).
    EXPECT_EQ(dbindex::WriteIndex(back, backTrash), bytes);
}

TEST_F(IndexRecordTest, AnOddAliasLengthIsPaddedToEven)
{
    RecordBytes r;
    // A file page's fixed part is 50 bytes, with the alias length at offset 42 and the file kind
    // at 46; the alias data follows it.
    r.S16(kKindFilePage);
    r.S32(r.Name("file"));
    r.S16(0);
    r.S16(2); // label
    r.S32(10);
    r.S32(20);
    r.S32(0);
    for (int i = 0; i < 5; ++i)
        r.S32(0);
    r.U8(0);
    r.U8(1);
    // The length counts the data without its padding: 5 is stored, 6 bytes follow, and the next
    // kind tag starts at an even offset.
    r.S32(5); // alias length
    r.S32(kFileKindText);
    for (int v : { 1, 2, 3, 4, 5, 0 }) // the data and one zero byte
        r.U8(v);
    // Two bytes of kind tag, 50 of fixed fields and 6 of padded data; a slip in building the
    // fixture stops the test here.
    ASSERT_EQ(r.entries.size(), 2u + 56u);
    r.S16(kKindNotePage);
    r.NotePage("next", 401, 0, 0, 0x300000);
    std::vector<uint8_t> bytes = r.Build(519, 32, 50, 2, 0);
    CDataBase* d = NewDataBase();
    ASSERT_TRUE(Read(bytes, d));
    ASSERT_EQ(d->GetNumEntries(), 2);
    auto* page = dynamic_cast<CDBPageFileAlias*>(d->GetEntry(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLabel(), 2);
    EXPECT_EQ(page->StoredFileKind(), kFileKindText);
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(page->GetAlias()->GetAliasHandle())), 5);
    // The following page reads correctly only if the reader skipped the padding byte; otherwise
    // its kind tag would be taken from one byte too early.
    EXPECT_EQ(Name(d->GetEntry(2)), "next");
    // The writer pads the same way.
    EXPECT_EQ(dbindex::WriteIndex(d, nullptr), bytes);
}

TEST_F(IndexRecordTest, PagesSharingAKeyGetTheirOwnTexts)
{
    file.texts[450] = { "shared", "x" };
    RecordBytes r;
    r.S16(kKindNotePage);
    // Both records claim key 450 and the same identifier. The first one read keeps them; the
    // second gets a new key, a copy of the text and a new identifier.
    r.NotePage("one", 450, 0, 6, 0x300001);
    r.S16(kKindNotePage);
    r.NotePage("two", 450, 0, 6, 0x300001); // the identifier twice too
    std::vector<uint8_t> bytes = r.Build(519, 32, 50, 2, 0);
    CDataBase* d = NewDataBase();
    ASSERT_TRUE(Read(bytes, d));
    auto* one = static_cast<CDBNotePage*>(d->GetEntry(1));
    auto* two = static_cast<CDBNotePage*>(d->GetEntry(2));
    EXPECT_EQ(one->GetKey(), 450);
    EXPECT_NE(two->GetKey(), 450);
    EXPECT_EQ(file.texts[two->GetKey()].text, "shared");
    EXPECT_EQ(one->GetChangeLevel(), kUnchanged);
    // The second page no longer matches the record it came from, so it counts as changed, and so
    // does the database that holds it.
    EXPECT_EQ(two->GetChangeLevel(), kStructureChanged);
    EXPECT_EQ(one->GetPageID(), 0x300001u);
    EXPECT_NE(two->GetPageID(), one->GetPageID());
    EXPECT_EQ(d->GetChangeLevel(), kStructureChanged);
}

TEST_F(IndexRecordTest, EncipheredNamesStayWholeAndLongPlainNamesAreCut)
{
    // Given as single characters because the block contains a zero byte, at which a C string
    // literal would end. It is filled up to 24 bytes, and all of them must come back.
    std::string block = { char(0xF7), 0x3A, 0x00, char(0xC2) };
    block.resize(24, 'x');
    std::string longName(230, 'n');
    RecordBytes r;
    r.S16(kKindNotePage);
    r.NotePage(block, 401, kPageEncrypted, 0, 0x300002);
    r.S16(kKindNotePage);
    r.NotePage(longName, 402, 0, 0, 0x300003);
    CDataBase* d = NewDataBase();
    ASSERT_TRUE(Read(r.Build(519, 32, 50, 2, 0), d));
    EXPECT_TRUE(d->GetEntry(1)->IsNameEncrypted());
    EXPECT_EQ(d->GetEntry(1)->StoredName(), block);
    EXPECT_FALSE(d->GetEntry(2)->IsNameEncrypted());
    // A plain name of 230 characters is cut to 200 on reading instead of causing the record to be
    // refused.
    EXPECT_EQ(d->GetEntry(2)->StoredName().size(), 200u);
}

// Damaged records: each is refused whole, with nothing built and no identifier registered.
TEST_F(IndexRecordTest, DamagedRecordsReadAsNoTree)
{
    // The smallest tree with a nested page: one topic holding one note page, so damage can be done
    // at either level.
    auto good = [] {
        RecordBytes r;
        r.S16(kKindTopic);
        r.Topic("T", 1, 1, 0);
        r.S16(kKindNotePage);
        r.NotePage("A", 401, 0, 0, 0x300004);
        return r;
    };
    auto setS16 = [](std::vector<uint8_t>& b, size_t at, int v) {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    };
    auto setS32 = [](std::vector<uint8_t>& b, size_t at, int64_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(uint64_t(v) >> (24 - 8 * i));
    };
    // The names start at 104: "T" takes 104 and 105, "A" takes 106 and 107, and the record is 108
    // bytes long.
    std::vector<uint8_t> base = good().Build(519, 32, 50, 1, 0);
    // Offsets: header 0-31, kind tag 32, topic record 34-51, kind tag 52, page record 54-103.
    struct Case {
        const char* what;
        // Changes one good record in place. For the overlong name, 200 goes into byte 106, the
        // length of "A", with a single byte left behind it.
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        { "short header", [](std::vector<uint8_t>& b) { b.resize(12); } },
        { "entries offset past the end", [&](std::vector<uint8_t>& b) { setS16(b, 2, 2000); } },
        { "names offset before the entries", [&](std::vector<uint8_t>& b) { setS32(b, 8, 20); } },
        { "names offset past the end", [&](std::vector<uint8_t>& b) { setS32(b, 8, 5000); } },
        { "negative root count", [&](std::vector<uint8_t>& b) { setS16(b, 12, -1); } },
        { "more root entries than records", [&](std::vector<uint8_t>& b) { setS16(b, 12, 2); } },
        { "topic record too small", [&](std::vector<uint8_t>& b) { setS16(b, 4, 4); } },
        { "page record too small", [&](std::vector<uint8_t>& b) { setS16(b, 6, 0); } },
        { "kind tag size too small", [&](std::vector<uint8_t>& b) { setS16(b, 20, 0); } },
        { "negative entry count", [&](std::vector<uint8_t>& b) { setS16(b, 34 + 4, -3); } },
        { "name offset past the names", [&](std::vector<uint8_t>& b) { setS32(b, 54, 400); } },
        { "negative name offset", [&](std::vector<uint8_t>& b) { setS32(b, 54, -1); } },
        { "name longer than the record", [&](std::vector<uint8_t>& b) { b[b.size() - 2] = 200; } },
        { "unknown kind tag", [&](std::vector<uint8_t>& b) { setS16(b, 52, 9); } },
        { "a text key of no page text", [&](std::vector<uint8_t>& b) { setS32(b, 54 + 4, 400); } },
        { "alias record too small",
            [&](std::vector<uint8_t>& b) {
                // Retagging the page sends the reader to another record size in the header, here
                // the one at offset 22. 8 is less than the 16 bytes an alias needs.
                setS16(b, 52, kKindPageAlias);
                setS16(b, 22, 8);
            } },
        { "media record too small",
            [&](std::vector<uint8_t>& b) {
                // The media record size is at header offset 30.
                setS16(b, 52, kKindMediaPage);
                setS16(b, 30, 0);
            } },
        { "file record too small",
            [&](std::vector<uint8_t>& b) {
                // The file record size is at header offset 24; 40 would end before the alias
                // length at 42.
                setS16(b, 52, kKindFilePage);
                setS16(b, 24, 40);
            } },
        { "negative alias length",
            [&](std::vector<uint8_t>& b) {
                // The announced size stays at 50, so the record passes as a file page and the
                // length itself has to be rejected.
                setS16(b, 52, kKindFilePage);
                setS32(b, 54 + 42, -2);
            } },
        { "alias data past the entries",
            [&](std::vector<uint8_t>& b) {
                // The largest signed 32-bit value is also odd: rounding it up to even in 32 bits
                // would overflow, so the bounds check must not depend on such a sum.
                setS16(b, 52, kKindFilePage);
                setS32(b, 54 + 42, 0x7FFFFFFF);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so the damage does not add up.
        std::vector<uint8_t> bytes = base;
        c.damage(bytes);
        std::string why;
        dbindex::ParsedIndex parsed;
        // Parsing is tried alone first, to see that it refuses the bytes and gives a reason; the
        // full read after it must leave both trees empty.
        EXPECT_FALSE(dbindex::ParseIndex(bytes.data(), bytes.size(), true, parsed, &why));
        EXPECT_FALSE(why.empty());
        CDataBase* d = NewDataBase();
        CDataBase* t = NewTrashRoot();
        EXPECT_FALSE(Read(bytes, d, t));
        EXPECT_EQ(d->GetNumEntries(), 0);
        EXPECT_EQ(t->GetNumEntries(), 0);
        // An identifier left behind by one refused record would fail this check in every later
        // case as well, since the cases share the note file.
        EXPECT_TRUE(file.ids.empty());
    }
    // The undamaged record reads.
    CDataBase* d = NewDataBase();
    EXPECT_TRUE(Read(base, d));
    EXPECT_EQ(d->GetNumEntries(), 1);
}

TEST_F(IndexRecordTest, TheDepthIsBounded)
{
    // Tests both sides of the limit: the greatest permitted depth reads, one level more is
    // refused.
    for (int depth : { dbindex::kMaxDepth, dbindex::kMaxDepth + 1 }) {
        RecordBytes r;
        for (int i = 0; i < depth; ++i) {
            r.S16(kKindTopic);
            // A topic's entries follow it directly, so a count of 1 in all but the last topic
            // nests each one inside the one before.
            r.Topic("t", i + 1 < depth ? 1 : 0, 0, 0);
        }
        CDataBase* d = NewDataBase();
        EXPECT_EQ(Read(r.Build(519, 32, 50, 1, 0), d), depth <= dbindex::kMaxDepth) << depth;
    }
}

TEST_F(IndexRecordTest, TheHelpTreeStateIsWrittenBackInPlace)
{
    // The topic record lies at 34, the page at 54, the alias at 106 and the names at 122, with a
    // kind tag in the two bytes before each record; the patches below use these offsets.
    RecordBytes r;
    r.S16(kKindTopic);
    r.Topic("Help", 2, 0, kTopicLocked);
    r.S16(kKindNotePage);
    r.NotePage("Intro", 401, 0, 10, 0x400000);
    r.S16(kKindPageAlias);
    r.S32(r.Name("Intro alias"));
    r.S16(0);
    r.S16(0);
    r.S32(0x400001);
    r.S32(0x400000);
    std::vector<uint8_t> record = r.Build(519, 32, 50, 1, 0);
    CDataBase* d = NewDataBase();
    ASSERT_TRUE(
        dbindex::ReadIndex(record.data(), record.size(), dbindex::IndexKind::kSearchResults, d, nullptr));
    auto* topic = static_cast<CDBTopic*>(d->GetEntry(1));
    auto* page = static_cast<CDBPage*>(topic->GetEntry(1));
    // From here on view state alone changes: flags, current entries, scroll and selections. The
    // tree keeps its shape, which writing in place requires.
    topic->SetFlags(topic->GetFlags() | kTopicExpanded);
    topic->SetCurrentEntry(1);
    page->SetSelected(true);
    topic->GetEntry(2)->SetSelected(true);
    PageViewState vs;
    vs.topOffset = 40;
    page->SetViewState(vs);
    d->SetCurrentEntry(1);
    d->SetBrowserScroll(9);

    // Starting from the original bytes, the comparison also proves that nothing outside the
    // patched fields was touched.
    std::vector<uint8_t> expected = record;
    auto put16 = [&](size_t at, int v) {
        expected[at] = uint8_t(v >> 8);
        expected[at + 1] = uint8_t(v);
    };
    put16(14, 1); // root current
    // The scroll position takes bytes 16 to 19; 9 fits in the low half and the high half is zero
    // already.
    put16(18, 9); // scroll (low half)
    put16(34 + 6, 1); // topic current
    put16(34 + 8, kTopicExpanded); // flags AND 0x000B: the lock is not written
    put16(54 + 8, kPageSelected);
    // Fields other than the top offset keep the defaults of a new view state, which replace the 1,
    // 4, 0 and 3 the record had.
    PageViewState written;
    written.topOffset = 40;
    for (int i = 0; i < 5; ++i) {
        int32_t v = std::vector<int32_t> { written.topOffset, written.bodySelStart, written.bodySelEnd,
            written.titleSelStart, written.titleSelEnd }[size_t(i)];
        // The five values go to bytes 82 to 101, highest byte first: the top offset 40 becomes 00
        // 00 00 28 at 82 to 85.
        for (int k = 0; k < 4; ++k)
            expected[54 + 28 + size_t(i * 4 + k)] = uint8_t(uint32_t(v) >> (24 - 8 * k));
    }
    expected[54 + 48] = written.titleActive;
    expected[54 + 49] = written.caretShown;
    // The alias keeps its flags at offset 4 of its record, right after the name offset, while a
    // note page has a key in between and its flags at 8.
    put16(106 + 4, kPageSelected);
    ASSERT_TRUE(dbindex::WriteHelpState(record, d));
    EXPECT_EQ(record, expected);
    EXPECT_EQ(page->GetChangeLevel(), kUnchanged);

    // A tree that does not match the record leaves it alone.
    AddPage(d, "extra");
    std::vector<uint8_t> before = record;
    EXPECT_FALSE(dbindex::WriteHelpState(record, d));
    // The refusal must leave every byte as it was, with no state of the first entries written
    // before the mismatch is noticed.
    EXPECT_EQ(record, before);
}
