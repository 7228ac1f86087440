// Older note files built record by record: the tree, texts, view states, tabs, formats and window
// state they give, counts from hostile files clamped to what the ids address, and neither the
// file, its sidecar nor its folder changed by reading.
#include "database/IndexRecord.h"
#include "database/OldNoteFile.h"
#include "database/database_fixture.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"
#include "support/old_note_file_builder.h"
#include "support/temp_folder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace oldnote;
using namespace oldtest;

// Takes the handle over and frees it. A null handle gives "<null>", so a test can tell a missing
// handle from an empty text.
std::string Text(Handle h)
{
    std::string s = h ? std::string(*h, size_t(GetHandleSize(h))) : std::string("<null>");
    DisposeHandle(h);
    return s;
}

// What the tree record says, walked by its sizes.
struct PageRow {
    std::string name;
    // The key by which ReadText and the other page reads find the page: 1000 plus the id of its
    // text record.
    int32_t key;
    uint32_t pageID;
    PageViewState state;
};
struct TopicRow {
    std::string name;
    int count, current;
    std::vector<PageRow> pages;
};
struct Tree {
    int rootCount = 0, rootCurrent = 0;
    std::vector<TopicRow> topics;
    std::string trashName;
};

// Reads the record front to back, checking the fixed fields on the way, and frees the handle. The
// checks are EXPECTs and do not stop the walk, so the null handle and the name offsets have guards
// of their own.
Tree Walk(Handle h)
{
    Tree tree;
    EXPECT_NE(h, nullptr);
    if (!h)
        return tree;
    size_t size = size_t(GetHandleSize(h));
    qb::ByteReader r(*h, size);
    EXPECT_EQ(r.s16(), 519);
    EXPECT_EQ(r.s16(), 32);
    // The sizes of a topic row and, next, a page row, each without the 2-byte kind in front: 4 + 2
    // + 2 + 2 + 8 = 18 and 4 + 4 + 12 + 4 + 4 + 20 + 2 = 50, as the loops below read them.
    EXPECT_EQ(r.s16(), 18);
    EXPECT_EQ(r.s16(), 50);
    uint32_t namesOffset = r.u32();
    tree.rootCount = r.s16();
    tree.rootCurrent = r.s16();
    // Offsets count from the start of the names, where each name is a length byte and its
    // characters. A length that runs past the end is cut to the bytes that remain.
    auto name = [&](uint32_t offset) {
        size_t at = namesOffset + offset;
        EXPECT_LT(at, size);
        if (at >= size)
            return std::string();
        size_t n = uint8_t((*h)[at]);
        EXPECT_LE(at + 1 + n, size);
        return std::string(*h + at + 1, std::min(n, size - at - 1));
    };
    r.seek(32);
    for (int t = 0; t < tree.rootCount; ++t) {
        // Each row begins with its kind, 1 for a topic and 0 for a page; a topic's pages follow it
        // directly.
        EXPECT_EQ(r.s16(), 1);
        TopicRow topic;
        topic.name = name(r.u32());
        topic.count = r.s16();
        topic.current = r.s16();
        EXPECT_EQ(r.s16(), 0);
        r.skip(8);
        for (int p = 0; p < topic.count; ++p) {
            EXPECT_EQ(r.s16(), 0);
            PageRow page;
            page.name = name(r.u32());
            page.key = r.s32();
            r.skip(12);
            EXPECT_EQ(r.s32(), -1);
            page.pageID = r.u32();
            page.state.topOffset = r.s32();
            page.state.bodySelStart = r.s32();
            page.state.bodySelEnd = r.s32();
            page.state.titleSelStart = r.s32();
            page.state.titleSelEnd = r.s32();
            page.state.titleActive = r.u8();
            page.state.caretShown = r.u8();
            topic.pages.push_back(page);
        }
        tree.topics.push_back(topic);
    }
    tree.trashName = name(r.u32());
    EXPECT_EQ(r.s16(), 0); // the trash holds nothing
    r.skip(12);
    EXPECT_TRUE(r.ok());
    // The rows must end exactly where the names begin. One topic with one page gives 32 + 20 + 52
    // + 18 = 122, the last 18 being the trash.
    EXPECT_EQ(r.pos(), namesOffset);
    DisposeHandle(h);
    return tree;
}

// Gives the record's 2-byte values in order: the number of stops, the interval, then the stops.
// Frees the handle, which must not be null.
std::vector<int> Tabs(Handle h)
{
    std::vector<int> out;
    qb::ByteReader r(*h, size_t(GetHandleSize(h)));
    while (r.has(2))
        out.push_back(r.s16());
    DisposeHandle(h);
    return out;
}

// Tests that read a file in the folder go through Open, which notes the folder's state; TearDown
// then reads everything once more and compares. Files opened from bytes in memory with OpenFork
// leave the folder out of it.
class OldNoteFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.Made());
        folder = temp.Path();
        ResFileRefNum ref = -1;
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr); // the names of untitled entries
    }
    void TearDown() override
    {
        // Whatever the test read, the folder is as it was made: same names, bytes and times.
        if (!before.empty()) {
            ReadEverything();
            EXPECT_EQ(Listing(), before);
            EXPECT_FALSE(qb::forks::HoldsLock(path));
        }
        qb::res::CloseAllResFiles();
        temp.Remove();
    }

    // The old file as one single-file container (with 'zMKT' as creator) or as an empty data
    // file with a "._name" sidecar; the folder's listing is taken after.
    COldNoteFile& Open(const std::vector<Res>& records, bool sidecar = false, const char* name = "Old notes")
    {
        if (!before.empty()) { // what an earlier file's reads left
            ReadEverything();
            EXPECT_EQ(Listing(), before);
        }
        path = folder + "/" + name;
        WriteOldNoteFile(path, records, sidecar);
        // Taken before the file is opened, so a change made by opening counts too.
        before = Listing();
        file.OpenNoteFile(path, nullptr, nullptr);
        return file;
    }

    // Maps each name to its SHA-256 sum, modification time to the nanosecond and mode. The access
    // time is left out because plain reading may change it.
    std::map<std::string, std::string> Listing() const
    {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The length is passed because the bytes may contain zeros; the sum is a new string
            // that g_free has to release.
            gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, bytes.data(), gssize(bytes.size()));
            struct stat st { };
            stat(e.path().c_str(), &st);
            out[e.path().filename().string()] = std::string(sum) + " " + std::to_string(st.st_mtim.tv_sec)
                + "." + std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
            g_free(sum);
        }
        return out;
    }

    // Every read the file answers, for every key its tree names and a few it does not.
    void ReadEverything()
    {
        Handle tree = file.ReadTree(0);
        // 400 is the key that asks for the file's default tabs, and the last two are the ends of
        // the range of a short.
        std::vector<short> keys { 400, 1000, 1001, -32768, 32767 };
        for (const TopicRow& t : Walk(tree).topics)
            for (const PageRow& p : t.pages)
                keys.push_back(short(p.key));
        for (short key : keys) {
            DisposeHandle(file.ReadText(key));
            DisposeHandle(file.ReadStyles(key));
            DisposeHandle(file.ReadTabs(key));
            PageViewState state;
            file.ReadPageInfo(key, state);
            file.GetTextSize(key);
        }
        DisposeFormatList(file.ReadFormats(false));
    }

    qb::test::TempFolder temp { "quillbox-old" };
    std::string folder; // temp's path
    std::string path;
    // Empty until Open has made a file, which is how TearDown and Open know whether there is
    // anything to compare.
    std::map<std::string, std::string> before;
    COldNoteFile file;
};

TEST_F(OldNoteFileTest, TopicsAndPagesComeFromTheirRecordsInEitherContainer)
{
    // Both files stand in the same folder, so they need different names, and the second Open also
    // checks that reading the first changed nothing.
    for (bool sidecar : { false, true }) {
        SCOPED_TRACE(sidecar ? "sidecar" : "single file");
        // The base record holds the current topic and then the number of topics, while a head
        // record holds its page count first and then the current page. Head records run from 400
        // for topic 1.
        COldNoteFile& f = Open(
            { { kBaseType, 400, S16s({ 2, 3 }) }, { kHeadType, 400, S16s({ 1, 1 }), "Alpha" },
                { kHeadType, 401, S16s({ 2, 2 }), "Beta" }, { kHeadType, 402, S16s({ 0, 0 }), "Gamma" },
                { kTextType, 201, { 'o', 'n', 'e' }, "First of beta" },
                { kTextType, 202, { 't', 'w', 'o', '!' }, "Second of beta" } },
            sidecar, sidecar ? "Sidecar notes" : "Old notes");
        Tree tree = Walk(f.ReadTree(0));
        EXPECT_EQ(tree.rootCount, 3);
        EXPECT_EQ(tree.rootCurrent, 2);
        ASSERT_EQ(tree.topics.size(), 3u);
        EXPECT_EQ(tree.topics[0].name, "Alpha");
        EXPECT_EQ(tree.topics[2].name, "Gamma");
        EXPECT_EQ(tree.topics[2].count, 0);
        const TopicRow& beta = tree.topics[1];
        EXPECT_EQ(beta.name, "Beta");
        EXPECT_EQ(beta.current, 2);
        ASSERT_EQ(beta.pages.size(), 2u);
        EXPECT_EQ(beta.pages[0].name, "First of beta");
        // A topic owns 200 text records, so page 1 of topic 2 has record (2 - 1) * 200 + 1 = 201,
        // and its key is 1000 more, 1201.
        EXPECT_EQ(beta.pages[0].key, 1201);
        EXPECT_EQ(beta.pages[1].key, 1202);
        EXPECT_EQ(beta.pages[0].pageID, kNoPageID);
        EXPECT_EQ(Text(f.ReadText(1201)), "one");
        EXPECT_EQ(Text(f.ReadText(1202)), "two!");
        EXPECT_EQ(f.GetTextSize(1202), 4);
        // Topic 1's page 1 has no text record: its name comes from the string list, its text is empty.
        EXPECT_EQ(tree.topics[0].pages[0].name, "Untitled Page");
        EXPECT_EQ(Text(f.ReadText(1001)), "");
        EXPECT_EQ(f.GetTextSize(1001), 0);
        EXPECT_EQ(tree.trashName, "Gamma"); // the last name written
        EXPECT_EQ(f.UseTextKey(1201, true), 1201);
    }
}

TEST_F(OldNoteFileTest, WithoutTheBaseRecordOneUntitledTopicHoldsOnePage)
{
    Tree tree = Walk(Open({}).ReadTree(0));
    ASSERT_EQ(tree.topics.size(), 1u);
    EXPECT_EQ(tree.rootCurrent, 1);
    EXPECT_EQ(tree.topics[0].name, "Untitled Topic");
    ASSERT_EQ(tree.topics[0].pages.size(), 1u);
    EXPECT_EQ(tree.topics[0].pages[0].name, "Untitled Page");
    EXPECT_EQ(tree.topics[0].pages[0].key, 1001);
    // Tree 0 is there even for a file without records, while 1 and 2 give null.
    EXPECT_EQ(file.ReadTree(1), nullptr);
    EXPECT_EQ(file.ReadTree(2), nullptr);
}

TEST_F(OldNoteFileTest, AFirstTextRecordNamesTheOnlyPage)
{
    // Record 1 belongs to page 1 of topic 1, so it is found although no base or head record
    // mentions it.
    Tree tree = Walk(Open({ { kTextType, 1, { 'x' }, "Kept name" } }).ReadTree(0));
    ASSERT_EQ(tree.topics.size(), 1u);
    EXPECT_EQ(tree.topics[0].pages.at(0).name, "Kept name");
}

// Counts that the ids cannot address are clamped, and no text key passes 32767.
TEST_F(OldNoteFileTest, HostileCountsAreClampedToWhatTheIdsAddress)
{
    struct Case {
        const char* what;
        std::vector<Res> records;
        int topics, rootCurrent;
        std::vector<std::pair<int, int>> pagesAndCurrent; // of the first topics
    };
    // A count below zero becomes 0 and one too large is cut, but a current entry outside its count
    // becomes 0 and is not moved to the nearest one. What a record lacks falls back to 1: the base
    // record { 1 } still gives one topic, the head record { 3 } three pages with page 1 current.
    std::vector<Case> cases {
        { "negative topics", { { kBaseType, 400, S16s({ 1, -5 }) } }, 0, 0, {} },
        { "current past the topics", { { kBaseType, 400, S16s({ 9, 2 }) } }, 2, 0, { { 1, 1 }, { 1, 1 } } },
        { "negative current", { { kBaseType, 400, S16s({ -3, 1 }) } }, 1, 0, { { 1, 1 } } },
        { "negative pages", { { kBaseType, 400, S16s({ 1, 1 }) }, { kHeadType, 400, S16s({ -7, 1 }) } }, 1, 1,
            { { 0, 0 } } },
        { "too many pages", { { kBaseType, 400, S16s({ 1, 1 }) }, { kHeadType, 400, S16s({ 32767, 300 }) } },
            1, 1, { { 200, 0 } } },
        { "short records", { { kBaseType, 400, S16s({ 1 }) }, { kHeadType, 400, S16s({ 3 }) } }, 1, 1,
            { { 3, 1 } } },
        { "empty records", { { kBaseType, 400, {} }, { kHeadType, 400, {} } }, 1, 1, { { 1, 1 } } },
        { "every topic", { { kBaseType, 400, S16s({ 1, 32767 }) } }, kMaxOldTopics, 1, { { 1, 1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COldNoteFile f;
        f.OpenFork(Fork(c.records), nullptr, nullptr);
        Tree tree = Walk(f.ReadTree(0));
        EXPECT_EQ(tree.rootCount, c.topics);
        EXPECT_EQ(tree.rootCurrent, c.rootCurrent);
        for (size_t i = 0; i < c.pagesAndCurrent.size() && i < tree.topics.size(); ++i) {
            EXPECT_EQ(tree.topics[i].count, c.pagesAndCurrent[i].first);
            EXPECT_EQ(tree.topics[i].current, c.pagesAndCurrent[i].second);
        }
    }

    // The last topics with full pages: keys end at 32767, the topic after it does not exist.
    std::vector<Res> full { { kBaseType, 400, S16s({ 1, 32767 }) } };
    for (int t = 1; t <= kMaxOldTopics + 1; ++t)
        full.push_back({ kHeadType, int16_t(399 + t), S16s({ 200, 1 }) });
    Tree tree = Walk(Open(full).ReadTree(0));
    ASSERT_EQ(tree.topics.size(), size_t(kMaxOldTopics));
    EXPECT_EQ(kMaxOldTopics, 159);
    EXPECT_EQ(tree.topics[157].pages.size(), 200u);
    // 158 full topics use 31600 records. Keys end at 32767, which is record 31767, so 167 are left
    // for topic 159; topic 160 would begin at 31801.
    ASSERT_EQ(tree.topics[158].pages.size(), 167u);
    EXPECT_EQ(tree.topics[158].pages.back().key, 32767);
    for (const TopicRow& t : tree.topics)
        for (const PageRow& p : t.pages)
            ASSERT_TRUE(p.key > 1000 && p.key <= 32767) << p.key;
}

TEST_F(OldNoteFileTest, KeysThatAddressNoTextRecordReadAsMissing)
{
    // -32768 - 1000 would wrap to 31768, 1000 - 1000 to record 0.
    COldNoteFile& f = Open({ { kTextType, 31768, { 'w' } }, { kTextType, 0, { 'z' } },
        { kStylesType, 31768, { 's' } }, { kTabsType, 31768, S16s({ 5, 7 }) } });
    // The records 31768 and 0 do exist here, so a wrapped or unchecked key would return 'w' or
    // 'z'. Keys 0 and -1 lead to negative ids.
    for (short key : { short(-32768), short(1000), short(0), short(-1) }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Text(f.ReadText(key)), "");
        EXPECT_EQ(f.ReadStyles(key), nullptr);
        EXPECT_EQ(f.GetTextSize(key), 0);
        EXPECT_EQ(Tabs(f.ReadTabs(key)), (std::vector<int> { 0, 30 }));
    }
}

TEST_F(OldNoteFileTest, TabRecordsGiveStopsAndAnIntervalAboveZero)
{
    struct Case {
        const char* what;
        std::vector<Res> records;
        short key;
        std::vector<int> tabs; // count, interval, positions
    };
    // The last value of a record is the interval and those before it are stops: { 72, 144, 36 }
    // gives 2 stops at 72 and 144 and an interval of 36. An interval of zero or less becomes 30,
    // with the stops kept. A page without a record takes the file's default, record -400, and
    // without that no stops and 30; key 400 asks for the default directly.
    std::vector<Case> cases {
        { "three values", { { kTabsType, 201, S16s({ 72, 144, 36 }) } }, 1201, { 2, 36, 72, 144 } },
        { "no record", {}, 1201, { 0, 30 } },
        { "the file's default", { { kTabsType, -400, S16s({ 50, 20 }) } }, 1201, { 1, 20, 50 } },
        { "the default asked for", { { kTabsType, -400, S16s({ 24 }) }, { kTabsType, 201, S16s({ 9, 9 }) } },
            400, { 0, 24 } },
        { "zero interval", { { kTabsType, 201, S16s({ 72, 0 }) } }, 1201, { 1, 30, 72 } },
        { "negative interval", { { kTabsType, 201, S16s({ -8 }) } }, 1201, { 0, 30 } },
        { "odd byte left over", { { kTabsType, 201, { 0, 40, 0, 12, 7 } } }, 1201, { 1, 12, 40 } },
        { "empty record", { { kTabsType, 201, {} } }, 1201, { 0, 30 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COldNoteFile f;
        f.OpenFork(Fork(c.records), nullptr, nullptr);
        EXPECT_EQ(Tabs(f.ReadTabs(c.key)), c.tabs);
    }
}

TEST_F(OldNoteFileTest, ViewStatesComeOnlyFromValidFullRecords)
{
    std::vector<uint8_t> info = S16s({ 3, 9, 120, 0x0100, 2, 5, 0x0100, 0, 1 }); // 18 bytes, valid
    std::vector<uint8_t> invalid = info;
    // Byte 17 is the low byte of the ninth value; with it at 0 the record is full but not valid.
    invalid[17] = 0;
    std::vector<uint8_t> shortRecord(info.begin(), info.begin() + 16);
    COldNoteFile& f = Open(
        { { kPageInfoType, 1, info }, { kPageInfoType, 2, invalid }, { kPageInfoType, 3, shortRecord } });
    PageViewState s;
    f.ReadPageInfo(1001, s);
    EXPECT_EQ(s.topOffset, 120);
    EXPECT_EQ(s.bodySelStart, 3);
    EXPECT_EQ(s.bodySelEnd, 9);
    EXPECT_EQ(s.titleSelStart, 2);
    EXPECT_EQ(s.titleSelEnd, 5);
    EXPECT_EQ(s.titleActive, 0);
    EXPECT_EQ(s.caretShown, 1);
    PageViewState defaults;
    // An invalid record, a short one and none at all. s still holds the values of page 1001, so
    // the first read has to put the defaults back, not just leave s alone.
    for (short key : { 1002, 1003, 1004 }) {
        f.ReadPageInfo(key, s);
        EXPECT_EQ(s.titleSelEnd, defaults.titleSelEnd) << key;
        EXPECT_EQ(s.topOffset, 0) << key;
    }
}

TEST_F(OldNoteFileTest, WindowSettingsFollowTheRecordsVersionAndLength)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        bool present;
        int16_t version;
        noterec::Rect16 window;
        bool extras; // spare values, zoom, formats
        uint32_t created;
    };
    noterec::Rect16 defaults { 50, 50, 350, 480 }; // right edge with the browser's 180 added
    noterec::Rect16 fromRecord { 30, 20, 330, 600 };
    // Length and version decide together. A 14-byte record gives only the window, the valid bit of
    // version 12 opens up the extras, and the creation date is there with 56 bytes but 0 with 48.
    // Versions 10 and -4 in long records keep the default window even with that bit set.
    std::vector<Case> cases {
        { "missing", {}, false, 0x100, defaults, false, 0 },
        { "14 bytes", OldWindowRecord(0, 14, false), true, 0x110, fromRecord, false, 0 },
        { "version 12 without the valid bit", OldWindowRecord(12, 56, false), true, 0x120, fromRecord, false,
            0 },
        { "version 12", OldWindowRecord(12, 56, true), true, 0x120, fromRecord, true, 0x12345678 },
        { "version 12 without dates", OldWindowRecord(12, 48, true), true, 0x120, fromRecord, true, 0 },
        { "version 10 in a long record", OldWindowRecord(10, 56, true), true, 0x100, defaults, false, 0 },
        { "negative version", OldWindowRecord(-4, 56, true), true, 0, defaults, false, 0 },
    };
    FormatList globals = NewFormatList(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COldNoteFile f;
        // The missing case opens an empty byte vector, not a fork without records, and must still
        // give the defaults.
        f.OpenFork(
            c.present ? Fork({ { kWindowType, 400, c.record } }) : std::vector<uint8_t> {}, nullptr, globals);
        const noterec::GeneralPrefs& p = f.GetGeneralPrefs();
        EXPECT_EQ(f.GetVersion(), c.version);
        EXPECT_EQ(p.windowRect.top, c.window.top);
        EXPECT_EQ(p.windowRect.left, c.window.left);
        EXPECT_EQ(p.windowRect.bottom, c.window.bottom);
        EXPECT_EQ(p.windowRect.right, c.window.right);
        EXPECT_EQ(p.spareValueA, c.extras ? 7 : 100);
        EXPECT_EQ(p.spareFlag, c.extras ? 1 : 0);
        EXPECT_EQ(p.zoomRect.top, c.extras ? 11 : 10);
        EXPECT_EQ(p.zoomRect.right, c.extras ? 14 : 500);
        EXPECT_EQ(f.GetFormatCount(), c.extras ? 2 : 0);
        EXPECT_EQ(f.GetPageLayout().bodyFormat, c.extras ? 3 : kNoBodyFormat); // after the 3 global formats
        EXPECT_EQ(f.GetPageLayout().headFormat, kNoHeadFormat);
        EXPECT_EQ(p.creationDate, c.created);
        EXPECT_EQ(p.browserWidth, 180);
    }
    DisposeFormatList(globals);

    // Edges past the 16-bit range stop at its end.
    std::vector<uint8_t> wide = OldWindowRecord(0, 14, false);
    // With left at 20 and the browser's 180, the right edge would be 20 + 32752 + 180 = 32952,
    // which does not fit a signed 16-bit value.
    wide[4] = 0x7F, wide[5] = 0xF0; // width 32752
    COldNoteFile f;
    f.OpenFork(Fork({ { kWindowType, 400, wide } }), nullptr, nullptr);
    EXPECT_EQ(f.GetGeneralPrefs().windowRect.right, 32767);
}

TEST_F(OldNoteFileTest, FormatsAreReadForTheCountTheWindowRecordGives)
{
    // In order: font 3, size 14, style 1 and a byte that no check here looks at, the colour and
    // the remembered colour at three 2-byte values each, 0xFFF5 for applies, then the key.
    std::vector<uint8_t> format { 0, 3, 0, 14, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0xFF, 0xF5,
        'b' };
    std::vector<uint8_t> window = OldWindowRecord(12, 56, true);
    window[35] = 4; // four formats, of which the file holds 400, 402 and a short 403
    COldNoteFile& f = Open({ { kWindowType, 400, window }, { kFormatType, 400, format, "Heading" },
        { kFormatType, 402, { 0, 9 } }, { kFormatType, 403, { 0, 4, 0, 18 }, "Short" },
        { kFormatType, 404, format, "Past the count" } });
    FormatList list = f.ReadFormats(false);
    // Four records are asked for, 400 to 403; the missing 401 is left out rather than filled, so
    // the second format in the list is record 402. Record 404 lies past the count.
    ASSERT_EQ(FormatCount(list), 3);
    Format* first = FormatAt(list, 0);
    EXPECT_EQ(first->font, 3);
    EXPECT_EQ(first->size, 14);
    EXPECT_EQ(first->style, 1);
    EXPECT_EQ(first->colour.red, 0xFFFF);
    EXPECT_EQ(first->rememberedColour.blue, 0x0506);
    EXPECT_EQ(first->applies, 5); // only the low four bits
    EXPECT_EQ(first->key, 'b');
    EXPECT_EQ(first->id, 0);
    // The name is a handle to a Pascal string: its first byte is the length and the characters
    // follow.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(*first->name + 1), (*first->name)[0]), "Heading");
    EXPECT_EQ(FormatAt(list, 1)->font, 9);
    EXPECT_EQ(FormatAt(list, 1)->size, 0); // not held by its record
    EXPECT_EQ((*FormatAt(list, 1)->name)[0], 0);
    EXPECT_EQ(FormatAt(list, 2)->size, 18);
    EXPECT_EQ(FormatAt(list, 2)->applies, 0);
    DisposeFormatList(list);
    list = f.ReadFormats(true);
    EXPECT_EQ(FormatCount(list), 0);
    DisposeFormatList(list);
}

TEST_F(OldNoteFileTest, AMissingFileIsReportedAndNothingIsMade)
{
    try {
        file.OpenNoteFile(folder + "/absent", nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, fnfErr);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(OldNoteFileTest, ADamagedMapIsReported)
{
    std::vector<uint8_t> fork = Fork({ { kTextType, 1, { 'a' } } });
    // A resource fork's header keeps the map's offset in bytes 4 to 7, high byte first, so this
    // alters the offset's low byte and leaves the data as it was.
    fork[7] = 0xF0; // the map lies past the end
    try {
        file.OpenFork(fork, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, mapReadErr);
    }
    EXPECT_FALSE(file.IsOpen());
}

// The tree record of an old file is one the index record reader takes: the model gets its topics
// and pages with their keys, view states and current entries, and new page identifiers.
class OldNoteFileModelTest : public dbtest::DatabaseTest { };

TEST_F(OldNoteFileModelTest, TheTreeLoadsIntoTheDatabase)
{
    std::vector<uint8_t> info = S16s({ 3, 9, 40, 0, 0, 0, 0x0100, 0, 1 });
    COldNoteFile f;
    f.OpenFork(Fork({ { kBaseType, 400, S16s({ 2, 2 }) }, { kHeadType, 400, S16s({ 1, 1 }), "Alpha" },
                   { kHeadType, 401, S16s({ 2, 2 }), "Beta" }, { kTextType, 202, { 'x' }, "Second" },
                   { kPageInfoType, 202, info } }),
        nullptr, nullptr);
    Handle tree = f.ReadTree(0);
    size_t size = size_t(GetHandleSize(tree));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*tree);
    dbindex::ParsedIndex parsed;
    std::string why;
    // ParseIndex runs first because it can give a reason when it refuses the tree, where ReadIndex
    // returns only false.
    EXPECT_TRUE(dbindex::ParseIndex(bytes, size, true, parsed, &why)) << why;
    CDataBase trash;
    Str255 trashName = { 5, 'T', 'r', 'a', 's', 'h' };
    trash.InitDataBase(&file, trashName);
    bool trashRead = false;
    ASSERT_TRUE(dbindex::ReadIndex(bytes, size, dbindex::IndexKind::kNote, db, &trash, &trashRead));
    // bytes points into this handle, so both readers have to be done with it.
    DisposeHandle(tree);
    EXPECT_TRUE(trashRead);
    EXPECT_EQ(Names(db), (std::vector<std::string> { "Alpha", "Beta" }));
    EXPECT_EQ(db->GetCurrentIndex(), 2);
    CDBTopic* beta = static_cast<CDBTopic*>(db->GetEntry(2));
    // Record 201 is absent, so the first page takes the untitled name, while record 202 names the
    // second.
    EXPECT_EQ(Names(beta), (std::vector<std::string> { "Untitled Page", "Second" }));
    EXPECT_EQ(beta->GetCurrentIndex(), 2);
    auto* second = static_cast<CDBNotePage*>(beta->GetEntry(2));
    EXPECT_EQ(second->GetKey(), 1202);
    // The tree carries kNoPageID for its pages, so an identifier must have been given to the page
    // while loading.
    EXPECT_NE(second->GetPageID(), kNoPageID);
    PageViewState state;
    second->GetViewState(state);
    EXPECT_EQ(state.topOffset, 40);
    EXPECT_EQ(state.bodySelEnd, 9);
    EXPECT_EQ(Text(f.ReadText(second->GetKey())), "x");
}

} // namespace
