// The preferences file: a new file's defaults, settings records of old versions and with few
// flags, database locations of both versions with damaged entries skipped, Word Services
// renumbering, and what is written read back.
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database_fixture.h"
#include "framework/FileRef.h"
#include "platform/base/byteio.h"
#include "views/Alias.h"
#include "views/FileUtilities.h"

#include <filesystem>
#include <fstream>

using namespace dbtest;

namespace {

std::string PrefsPath()
{
    FSRef folder;
    // The folder is created if need be. Helpers that return a value can use EXPECT but not ASSERT,
    // because ASSERT returns from the function without a value.
    EXPECT_EQ(FSFindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder), noErr);
    std::string path;
    qb::files::PathOf(folder, path);
    return path + "/Quillbox Preferences";
}

// An alias record of a new file in `folder`.
std::vector<uint8_t> AliasOf(const std::string& path)
{
    // The temporary stream is closed at the end of the statement, so the file exists with its
    // content before a reference to it is made.
    std::ofstream(path) << "note file";
    FSRef ref;
    EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr);
    AliasHandle alias = nullptr;
    EXPECT_EQ(FSNewAlias(nullptr, &ref, &alias), noErr);
    Handle h = reinterpret_cast<Handle>(alias);
    // Copied into a vector so that the handle can be disposed and the bytes compared or altered
    // later.
    std::vector<uint8_t> bytes(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return bytes;
}

// Gives each test a preferences file of its own: a leftover file is removed before Init, so Init
// has to create a new one. In TearDown the CPrefFile goes first, then its file.
class PreferencesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        std::filesystem::remove(PrefsPath());
        prefs = std::make_unique<CPrefFile>();
        prefs->Init();
    }
    void TearDown() override
    {
        prefs.reset();
        std::filesystem::remove(PrefsPath());
        DatabaseTest::TearDown();
    }
    // Writes a resource into the preferences file directly, past CPrefFile, which lets a test
    // plant old or damaged records. The resource calls act on the current file, so that is
    // switched and put back afterwards; the "\0" is an empty Pascal name.
    void Put(ResType type, ResID id, const std::vector<uint8_t>& bytes)
    {
        short previous = CurResFile();
        UseResFile(prefs->GetRefNum());
        Handle h = NewHandle(Size(bytes.size()));
        if (!bytes.empty())
            std::memcpy(*h, bytes.data(), bytes.size());
        EXPECT_EQ(ReplaceResource(h, type, id, reinterpret_cast<const unsigned char*>("\0")), noErr);
        DisposeHandle(h);
        UseResFile(previous);
    }
    // A settings record: the written defaults' layout with another version and flags, and
    // values that differ from the defaults in every group.
    std::vector<uint8_t> Settings(int version, int flags)
    {
        prefrecords::Settings s;
        s.saveOnSuspend = 0; // group 1
        s.rulerUnits = 3;
        s.exportType = FourCC("RTF ");
        s.findDialogTop = 100; // group 2
        s.findDialogLeft = 120;
        s.paletteShown = 0;
        s.paletteRect[0] = 80;
        s.paletteRect[1] = 30;
        s.paletteRect[2] = 300;
        s.paletteRect[3] = 200;
        s.browserFont = 3; // group 3
        s.browserSize = 14;
        s.exportOption = 2; // group 4
        std::vector<uint8_t> bytes = prefrecords::WriteSettings(s);
        // Version and flags are the first two 16-bit fields, high byte first: version 22 becomes
        // 00 16, flags 31 become 00 1F. The rest stays as WriteSettings laid it out.
        bytes[0] = uint8_t(version >> 8);
        bytes[1] = uint8_t(version);
        bytes[2] = uint8_t(flags >> 8);
        bytes[3] = uint8_t(flags);
        return bytes;
    }

    std::unique_ptr<CPrefFile> prefs;
};

} // namespace

TEST_F(PreferencesTest, ANewFileHasTheApplicationDefaults)
{
    // Init alone must create the file, before anything has been read or written.
    EXPECT_TRUE(std::filesystem::exists(PrefsPath()));
    prefs->ReadPrefs();
    const prefrecords::Settings& s = prefs->settings;
    EXPECT_EQ(s.saveOnSuspend, 1);
    EXPECT_EQ(s.smartCutAndPaste, 1);
    EXPECT_EQ(s.exportType, FourCC("TEXT"));
    EXPECT_EQ(s.findDialogTop, 30);
    EXPECT_EQ(s.findDialogLeft, 50);
    EXPECT_EQ(s.paletteShown, 1);
    EXPECT_EQ(s.liveScrolling, 1);
    EXPECT_EQ(s.alwaysOn, 1);
    EXPECT_EQ(prefs->pageLayout->browserSize, 12);
    EXPECT_EQ(prefs->pageLayout->headFormat, kNoHeadFormat);
    EXPECT_EQ(FormatCount(prefs->formats), 0);
    EXPECT_TRUE(prefs->dbLocations.empty());
    EXPECT_EQ(prefs->noDatabaseYet, 1);
    EXPECT_EQ(prefs->wordServiceCount, 0);
    EXPECT_EQ(prefs->GetFileRef().GetFileType(), FourCC("pref"));
}

// Which groups a record gives: none for versions below 12, else as its flags allow.
TEST_F(PreferencesTest, SettingsGroupsFollowTheRecordsFlags)
{
    // Flag 1 stands by itself for group 1. The others build up: 2 gives group 2, 4 gives groups 2
    // and 3, and 16 gives groups 2 to 4. Version 11 yields nothing even with all five bits set.
    struct Case {
        int version;
        int flags;
        bool group1, group2, group3, group4;
    } cases[] = {
        { 11, 31, false, false, false, false },
        { 22, 1, true, false, false, false },
        { 22, 2, false, true, false, false },
        { 22, 4, false, true, true, false },
        { 22, 16, false, true, true, true },
        { 22, 31, true, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " flags " << c.flags);
        // The same resource is replaced in each round and read by the same object. ReadPrefs must
        // therefore reset what a record does not give: flags 1 set rulerUnits to 3, and flags 2 in
        // the next round must bring it back to 0.
        Put(FourCC("pref"), 401, Settings(c.version, c.flags));
        prefs->ReadPrefs();
        const prefrecords::Settings& s = prefs->settings;
        EXPECT_EQ(s.rulerUnits, c.group1 ? 3 : 0);
        EXPECT_EQ(s.saveOnSuspend, c.group1 ? 0 : 1);
        EXPECT_EQ(s.exportType, c.group1 ? FourCC("RTF ") : FourCC("TEXT"));
        EXPECT_EQ(s.findDialogTop, c.group2 ? 100 : 30);
        EXPECT_EQ(s.paletteShown, c.group2 ? 0 : 1);
        // Group 3 ends up in the page layout and not in `settings`.
        EXPECT_EQ(prefs->pageLayout->browserSize, c.group3 ? 14 : 12);
        EXPECT_EQ(s.exportOption, c.group4 ? 2 : 0);
    }
    // A record cut short is no record: every group from the defaults; 'pref' 400 stands in
    // only when 401 is missing.
    std::vector<uint8_t> shortRecord = Settings(22, 31);
    shortRecord.resize(40);
    Put(FourCC("pref"), 401, shortRecord);
    Put(FourCC("pref"), 400, Settings(22, 31));
    prefs->ReadPrefs();
    // The complete record at 400 would give 3. The 0 shows that a damaged 401 still keeps 400 from
    // being used.
    EXPECT_EQ(prefs->settings.rulerUnits, 0);
}

TEST_F(PreferencesTest, WrittenPreferencesReadBack)
{
    std::string folder = TempFolder();
    prefs->ReadPrefs();
    prefs->settings.rulerUnits = 2;
    prefs->settings.exportOption = 1;
    prefrecords::Location loc;
    loc.open = 1;
    loc.hidden = 1;
    loc.alias = AliasOf(folder + "/a.quillbox");
    prefs->dbLocations.push_back(loc);
    prefs->WritePrefs();
    // The object is destroyed and a new one reads the file, so nothing kept in memory can make the
    // test pass.
    prefs.reset();

    prefs = std::make_unique<CPrefFile>();
    prefs->Init();
    prefs->ReadPrefs();
    EXPECT_EQ(prefs->settings.rulerUnits, 2);
    EXPECT_EQ(prefs->settings.exportOption, 1);
    ASSERT_EQ(prefs->dbLocations.size(), 1u);
    EXPECT_EQ(prefs->dbLocations[0].alias, loc.alias);
    EXPECT_EQ(prefs->dbLocations[0].hidden, 1);
    EXPECT_EQ(prefs->dbLocations[0].isRow, 1);
    EXPECT_EQ(prefs->noDatabaseYet, 0);
}

// 'DBLO' built byte by byte: version 20 has no hidden marks; damaged entries are skipped.
TEST_F(PreferencesTest, DatabaseLocationsOfBothVersionsAndDamagedEntries)
{
    std::string folder = TempFolder();
    std::vector<uint8_t> first = AliasOf(folder + "/first.quillbox");
    std::vector<uint8_t> second = AliasOf(folder + "/second name.quillbox");
    // Builds a header of three 16-bit numbers (version, flags, count), then for each entry four
    // mark bytes and the alias. An entry of odd length gets a padding byte, counted from the
    // entry's own start.
    auto record = [&](int version, int flags, const std::vector<std::vector<uint8_t>>& aliases) {
        std::vector<uint8_t> out;
        qb::ByteWriter w(out);
        w.s16(int16_t(version));
        w.s16(int16_t(flags));
        w.s16(int16_t(aliases.size()));
        for (const std::vector<uint8_t>& a : aliases) {
            size_t start = w.pos();
            w.u8(0); // open
            w.u8(1); // pinned
            w.u8(1); // active
            w.u8(1); // hidden
            w.bytes(a.data(), a.size());
            if ((w.pos() - start) & 1)
                w.u8(0);
        }
        return out;
    };
    std::vector<uint8_t> broken = first;
    // Only the version is altered. The alias's size field stays intact, so the reader can still
    // step over this entry and reach the second one.
    broken[6] ^= 0xFF; // not an alias record any more (its version)

    // `count` and `skipped` are the expected numbers of entries read and passed over; `hidden` is
    // the mark expected in each entry read. The builder writes 1 for hidden every time, so the 0
    // for version 20 shows that the byte is ignored there.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t count;
        uint8_t hidden;
        size_t skipped;
    } cases[] = {
        { "version 22", record(22, 14, { first, second }), 2, 1, 0 },
        { "version 20", record(20, 14, { first, second }), 2, 0, 0 },
        { "a damaged alias is skipped", record(22, 14, { broken, second }), 1, 1, 1 },
        { "flags without 2, 4 or 8", record(22, 1, { first }), 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<prefrecords::Location> out;
        size_t skipped = 0;
        prefrecords::ReadLocations(c.bytes.data(), c.bytes.size(), out, &skipped);
        ASSERT_EQ(out.size(), c.count);
        EXPECT_EQ(skipped, c.skipped);
        for (const prefrecords::Location& loc : out) {
            EXPECT_EQ(loc.hidden, c.hidden);
            EXPECT_EQ(loc.isRow, 1);
        }
    }
    // Counts and lengths that leave the record end the reading.
    std::vector<uint8_t> bytes = record(22, 14, { first, second });
    std::vector<uint8_t> tooMany = bytes;
    // The low byte of the count, which now claims 9 entries where 2 exist. Both are read and the
    // other 7 are reported as skipped.
    tooMany[5] = 9;
    std::vector<uint8_t> longAlias = bytes;
    // Behind the 6-byte header and the four marks, offset 4 of the alias is the high byte of its
    // size. The alias now claims at least 0x7F00 bytes, far past the end of the record, so the
    // second entry cannot be found either.
    longAlias[6 + 4 + 4] = 0x7F; // the first alias's size field
    std::vector<uint8_t> negative = bytes;
    // The high byte of the count: 0xFF02 is -254 as a signed number, which makes the whole record
    // invalid and the result false.
    negative[4] = 0xFF;
    std::vector<prefrecords::Location> out;
    size_t skipped = 0;
    EXPECT_TRUE(prefrecords::ReadLocations(tooMany.data(), tooMany.size(), out, &skipped));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(skipped, 7u);
    EXPECT_TRUE(prefrecords::ReadLocations(longAlias.data(), longAlias.size(), out, &skipped));
    // `out` held two entries from the call before, so this also checks that the reader empties it
    // first.
    EXPECT_EQ(out.size(), 0u);
    EXPECT_FALSE(prefrecords::ReadLocations(negative.data(), negative.size(), out));
    // Five bytes are one fewer than the header needs.
    EXPECT_FALSE(prefrecords::ReadLocations(bytes.data(), 5, out));
    // The writer writes what the reader reads.
    prefrecords::ReadLocations(bytes.data(), bytes.size(), out);
    // Byte for byte the same, so the writer must produce version 22, flags 14, all four marks and
    // the padding just as the builder above does.
    EXPECT_EQ(prefrecords::WriteLocations(out), bytes);
}

TEST_F(PreferencesTest, DamagedAliasRecordsAreNotTaken)
{
    std::string folder = TempFolder();
    std::vector<uint8_t> good = AliasOf(folder + "/picture.png");
    std::vector<uint8_t> cut(good.begin(), good.begin() + 10);
    Put(FourCC("alis"), 500, cut);
    Put(FourCC("alis"), 400, cut); // the older database alias
    prefs->ReadPrefs();
    EXPECT_EQ(prefs->patternAlias, nullptr);
    EXPECT_TRUE(prefs->dbLocations.empty());
    // A new file gives 1 here. An older database alias that exists but cannot be read already
    // counts as having had a database, so no location is listed and yet the value is 0.
    EXPECT_EQ(prefs->noDatabaseYet, 0);
    Put(FourCC("alis"), 500, good);
    // Reading again with the same object must pick up the alias that has replaced the damaged one.
    prefs->ReadPrefs();
    EXPECT_NE(prefs->patternAlias, nullptr);
}

TEST_F(PreferencesTest, RemovingAWordServiceMovesTheOthersDown)
{
    std::string folder = TempFolder();
    std::vector<std::vector<uint8_t>> aliases;
    for (const char* app : { "speller", "grammar", "thesaurus" }) {
        aliases.push_back(AliasOf(folder + "/" + app));
        Handle alias = MakeHandle(std::string(aliases.back().begin(), aliases.back().end()));
        // The icons are 32 bytes filled with 1, 2 and 3, so each service has a different one.
        Handle icon = MakeHandle(std::string(32, char(aliases.size())));
        Str255 name;
        name[0] = uint8_t(std::strlen(app));
        std::memcpy(name + 1, app, name[0]);
        prefs->AddWordService(name, alias, icon);
        // AddWordService does not take over the handles; they are disposed here while the services
        // must go on existing in the file.
        DisposeHandle(alias);
        DisposeHandle(icon);
    }
    ASSERT_EQ(prefs->wordServiceCount, 3);
    prefs->RemoveWordService(0);
    EXPECT_EQ(prefs->wordServiceCount, 2);

    // Opened again: entries 1000 and 1001 hold the former second and third.
    prefs.reset();
    prefs = std::make_unique<CPrefFile>();
    prefs->Init();
    ASSERT_EQ(prefs->wordServiceCount, 2);
    for (short i = 0; i < 2; ++i) {
        Str255 name;
        prefs->GetWordServiceName(i, name);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), i == 0 ? "grammar" : "thesaurus");
        // The icon numbers follow the position, not the service: after the removal "grammar" has
        // 264 and "thesaurus" 265.
        EXPECT_EQ(prefs->GetWordServiceIcon(i), 264 + i);
        Handle alias = prefs->GetWordServiceAlias(i);
        ASSERT_NE(alias, nullptr);
        // What is now entry i was entry i + 1 when it was added, so its alias must have moved
        // along with its name.
        EXPECT_EQ(Bytes(alias), std::string(aliases[size_t(i + 1)].begin(), aliases[size_t(i + 1)].end()));
        DisposeHandle(alias);
    }
    // Index 2 was valid before the removal. Now it equals the count and gives 0 and null, so no
    // remainder of the third entry may show through.
    EXPECT_EQ(prefs->GetWordServiceIcon(2), 0);
    EXPECT_EQ(prefs->GetWordServiceAlias(2), nullptr);
}
