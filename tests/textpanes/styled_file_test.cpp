// The styled text file: a text written and a second one appended, their style resources
// merged, listed with quillbox-rez; appends that would damage the file refused, leaving it
// as it was.
#include "textpanes_fixture.h"

#include "database/FlavoredData.h"
#include "database/FlavoredTextFile.h"
#include "platform/base/byteio.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/StyledTextFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace tptest {
namespace {

// A descriptor stream of records (8-byte header: tag and size).
Bytes List(const std::vector<Bytes>& records, int32_t count = -1)
{
    // The stream has a 24-byte header with the record count at byte 16. By default the count is
    // the true one; a test passes another to claim records that are not there, as List({ { 3 } },
    // 2) does.
    Bytes b(24, 0);
    qb::ByteWriter w(b);
    w.patch32(16, uint32_t(count < 0 ? int32_t(records.size()) : count));
    for (const Bytes& r : records) {
        w.u32(FourCC("rec "));
        w.u32(uint32_t(r.size()));
        w.bytes(r.data(), r.size());
    }
    return b;
}

// Each run is 8 bytes, a text offset and an index into a list, with no count in front, so the
// table's size alone tells how many runs it has.
Bytes Runs(const std::vector<std::pair<int32_t, int32_t>>& runs)
{
    Bytes b;
    qb::ByteWriter w(b);
    for (auto [start, index] : runs) {
        w.s32(start);
        w.s32(index);
    }
    return b;
}

// A two-byte count, then 20 bytes for each run: its start and 16 zero bytes. Styl(2) is 42 bytes,
// with runs at 0 and 1.
Bytes Styl(int16_t count, int32_t firstStart = 0)
{
    Bytes b;
    qb::ByteWriter w(b);
    w.s16(count);
    for (int16_t i = 0; i < count; ++i) {
        w.s32(firstStart + i);
        w.zeros(16);
    }
    return b;
}

// The record header takes 24 bytes: offset, type, a zero, data length and 8 more zero bytes; the
// data follows. A length of 0 or more replaces the true size, so a record can claim more data than
// it has.
Bytes Soup(int32_t offset, const Bytes& data, int32_t length = -1)
{
    Bytes b;
    qb::ByteWriter w(b);
    w.s32(offset);
    w.u32(FourCC("PICT"));
    w.s32(0);
    w.s32(length < 0 ? int32_t(data.size()) : length);
    w.zeros(8);
    w.bytes(data.data(), data.size());
    return b;
}

struct Source {
    std::string text;
    std::map<OSType, Bytes> flavors;
};

void Write(const std::string& path, const Source& s, bool append)
{
    CFlavoredMemoryText text(s.text);
    for (const auto& [type, bytes] : s.flavors)
        text.AddFlavor(type, bytes.data(), bytes.size());
    WriteTextFileWithStyles(text, path, append);
}

Source First()
{
    return { "First\r",
        { { FourCC("styl"), Styl(1) }, { FourCC("JWTI"), { 0, 1, 0, 30, 0, 40 } },
            { FourCC("SOUP"), Soup(2, { 7, 7 }) }, { FourCC("WEcf"), Runs({ { 0, 0 } }) },
            { FourCC("WEst"), List({ { 1, 1 } }) }, { FourCC("WEpf"), Runs({ { 0, 0 } }) },
            { FourCC("WEru"), List({ { 5 } }) } } };
}

// The two styles stand in the other order than the merged list will have, so the runs' indexes
// must change: 0 becomes 1 and 1 becomes 0. The JWTI bytes differ from those of First() too, which
// tells whose were kept.
Source Second()
{
    return { "Second",
        { { FourCC("styl"), Styl(2) }, { FourCC("JWTI"), { 0, 1, 0, 20, 0, 99 } },
            { FourCC("SOUP"), Soup(1, { 8 }) }, { FourCC("WEcf"), Runs({ { 0, 0 }, { 3, 1 } }) },
            { FourCC("WEst"), List({ { 2, 2 }, { 1, 1 } }) }, { FourCC("WEpf"), Runs({ { 0, 0 } }) },
            { FourCC("WEru"), List({ { 5 } }) } } };
}

// Empty both when the resource file cannot be opened and when it lacks the type, so a missing
// resource fails the comparison with the expected bytes.
Bytes Resource(const std::string& path, OSType type)
{
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
    if (ref == -1)
        return {};
    Handle h = Get1Resource(type, kStyleResourceID);
    // Copied before CloseResFile(), which frees the handles of the file's resources.
    Bytes b = h ? BytesOf(h) : Bytes {};
    CloseResFile(ref);
    return b;
}

// Both forks are compared, since a refused append could damage the styles and leave the text
// alone.
struct FileState {
    Bytes data, fork;
    bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path)
{
    FileState s;
    qb::forks::ReadDataFork(path, s.data);
    qb::forks::ReadResourceFork(path, s.fork);
    return s;
}

int32_t S32(const Bytes& b, size_t at) { return qb::ByteReader(b.data() + at, 4).s32(); }

class StyledFileTest : public ::testing::Test {
protected:
    void SetUp() override { path = (folder = TempFolder()) + "/page.txt"; }
    void TearDown() override
    {
        // A failed assertion can leave a resource file open, so the files are closed here before
        // their folder is removed.
        qb::res::CloseAllResFiles();
        std::filesystem::remove_all(folder);
    }
    std::string folder, path;
};

TEST_F(StyledFileTest, ASecondTextAppendedMergesItsStylesAfterTheFirst)
{
    Write(path, First(), false);
    Write(path, Second(), true);
    FileState state = StateOf(path);
    EXPECT_EQ(std::string(state.data.begin(), state.data.end()), "First\rSecond");

    const Bytes styl = Resource(path, FourCC("styl"));
    // Three runs of 20 bytes after the count make 62 bytes. This is an ASSERT because the reads
    // below go to fixed positions, and a shorter resource would end before them.
    ASSERT_EQ(styl.size(), 2u + 3 * 20);
    EXPECT_EQ(qb::ByteReader(styl.data(), 2).s16(), 3); // 1 + 2
    EXPECT_EQ(S32(styl, 2 + 20), 6); // the second text's runs start at the first's length
    EXPECT_EQ(S32(styl, 2 + 40), 7);

    // The style both texts use is stored once; the new one is added and the runs mapped.
    EXPECT_EQ(Resource(path, FourCC("WEst")), List({ { 1, 1 }, { 2, 2 } }));
    // The second text's starts 0 and 3 move by the first's 6 characters to 6 and 9. Its index 0
    // named style { 2, 2 }, now at 1, and its index 1 named { 1, 1 }, at 0.
    EXPECT_EQ(Resource(path, FourCC("WEcf")), Runs({ { 0, 0 }, { 6, 1 }, { 9, 0 } }));
    EXPECT_EQ(Resource(path, FourCC("WEru")), List({ { 5 } }));
    EXPECT_EQ(Resource(path, FourCC("WEpf")), Runs({ { 0, 0 }, { 6, 0 } }));
    Bytes soup = Soup(2, { 7, 7 });
    Bytes second = Soup(7, { 8 });
    soup.insert(soup.end(), second.begin(), second.end());
    EXPECT_EQ(Resource(path, FourCC("SOUP")), soup);
    EXPECT_EQ(Resource(path, FourCC("JWTI")), (Bytes { 0, 1, 0, 30, 0, 40 })); // the first stays

    // What quillbox-rez lists of it: the seven style resources, number 128 each.
    std::string command = std::string("'") + QB_REZ_EXE + "' list '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string listing;
    char line[256];
    while (std::fgets(line, sizeof line, p))
        listing += line;
    EXPECT_EQ(pclose(p), 0);
    for (const char* type : { "styl", "JWTI", "SOUP", "WEpf", "WEru", "WEcf", "WEst" })
        EXPECT_NE(listing.find(std::string(type) + "\t128\t"), std::string::npos) << type << "\n" << listing;
}

TEST_F(StyledFileTest, AppendsThatWouldDamageTheFileAreRefusedWithTheFileAsItWas)
{
    struct Case {
        const char* name;
        Source existing;
        std::function<void(Source&)> change;
        OSErr error;
    };
    Source fullStyl = First();
    // With the two runs of Second() the count would be 32769, more than its signed 16 bits hold,
    // so this case needs no damage to the appended text.
    fullStyl.flavors[FourCC("styl")] = Styl(32767);
    const Case cases[] = {
        { "styl count past 32767", fullStyl, [](Source&) {}, paramErr },
        { "styl shorter than its count", First(),
            [](Source& s) {
                s.flavors[FourCC("styl")] = Styl(2);
                // Two runs need 42 bytes; 30 cut the second one short.
                s.flavors[FourCC("styl")].resize(30);
            },
            kDamagedStyleDataErr },
        { "style list count past its records", First(),
            [](Source& s) { s.flavors[FourCC("WEst")] = List({ { 3 } }, 2); }, kDamagedStyleDataErr },
        { "run index past its list", First(),
            [](Source& s) {
                // Second() lists two styles, so index 5 names none of them.
                s.flavors[FourCC("WEcf")] = Runs({ { 0, 5 } });
            },
            kDamagedStyleDataErr },
        { "run start past what an offset holds", First(),
            [](Source& s) {
                // Moving this start up by the 6 characters already in the file would overflow 32
                // bits.
                s.flavors[FourCC("WEcf")] = Runs({ { INT32_MAX, 0 } });
            },
            kDamagedStyleDataErr },
        { "run table cut", First(),
            [](Source& s) {
                s.flavors[FourCC("WEpf")] = { 0, 0, 0 };
            },
            kDamagedStyleDataErr },
        { "object record that overruns", First(),
            [](Source& s) { s.flavors[FourCC("SOUP")] = Soup(0, { 1 }, 9); }, kDamagedStyleDataErr },
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        // The resource fork may lie in this sidecar file, and one left from the case before would
        // bring its styles into the new file.
        std::filesystem::remove(qb::forks::SidecarPath(path));
        Write(path, c.existing, false);
        const FileState before = StateOf(path);
        Source next = Second();
        c.change(next);
        try {
            Write(path, next, true);
            ADD_FAILURE() << c.name << ": written";
        } catch (const CException& e) {
            EXPECT_EQ(e.error, c.error) << c.name;
        }
        EXPECT_TRUE(StateOf(path) == before) << c.name;
    }
}

TEST_F(StyledFileTest, AppendingToAResourceReportsThePartialCallsStatus)
{
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, -1);
    Handle h = HandleOf({ 1, 2 });
    // AddResource() hands the handle to the open file, so CloseResFile() frees it and the test
    // must not dispose of it.
    AddResource(h, FourCC("styl"), kStyleResourceID, reinterpret_cast<const unsigned char*>("\0"));
    WriteResource(h);
    const Bytes tail { 3, 4, 5 };
    // Loaded in memory: the in-memory copy would no longer match, and the call says so.
    EXPECT_EQ(AppendToResource(h, tail.data(), 3), resourceInMemory);
    CloseResFile(ref);

    ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    // With loading off the handle comes back without its data in memory, which the append needs to
    // return noErr. The setting is global, so it goes on again before a failed check can end the
    // test.
    SetResLoad(false);
    Handle unloaded = Get1Resource(FourCC("styl"), kStyleResourceID);
    SetResLoad(true);
    ASSERT_NE(unloaded, nullptr);
    // The size is measured, not taken as 2, so the checks below do not depend on what the first
    // append, which reported resourceInMemory, did to the data on disk.
    const long before = GetResourceSizeOnDisk(unloaded);
    EXPECT_EQ(AppendToResource(unloaded, tail.data(), 3), noErr);
    EXPECT_EQ(GetResourceSizeOnDisk(unloaded), before + 3);
    Bytes end(3);
    ReadPartialResource(unloaded, before, end.data(), 3);
    EXPECT_EQ(end, tail);
    CloseResFile(ref);
}

class StyledPageFileTest : public TextPanesTest { };

TEST_F(StyledPageFileTest, TwoPagesWrittenAndReadBackWithTheirStyles)
{
    const std::string path = (TempFolder()) + "/pages.txt";
    folders.push_back(path.substr(0, path.rfind('/')));
    struct Page {
        const char* text;
        short face;
    };
    bool append = false;
    for (const Page& page : { Page { "Bold\r", bold }, Page { "plain", normal } }) {
        CSteText* pane = MakePane();
        pane->SetTextBytes(page.text, long(std::strlen(page.text)), false);
        pane->SetSelection(0, pane->GetTextLength(), false);
        pane->SetFace(page.face);
        std::unique_ptr<CFlavoredSteText> source(pane->MakeFlavoredText());
        WriteTextFileWithStyles(*source, path, append);
        append = true;
    }
    CFlavoredTextFile file(path, false);
    CSteText* reader = MakePane();
    ASSERT_EQ(InsertFlavoredIntoText(file, 0, true, true, nullptr, reader->GetEngine()), noErr);
    Handle h = reader->CopyTextRange(0, reader->GetTextLength());
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "Bold\rplain");
    DisposeHandle(h);
    // "Bold\r" is 5 characters, so the second page starts at 5. Four characters from each start
    // are "Bold" and "plai", which keeps the return out of the selection.
    for (auto [start, isBold] : { std::pair { 0L, true }, { 5L, false } }) {
        reader->SetSelection(start, start + 4, false);
        short mode = kStyleFace;
        TextStyleRecord style;
        reader->GetContinuousStyle(mode, style);
        EXPECT_EQ((style.tsFace & bold) != 0, isBold) << start;
    }
}

} // namespace
} // namespace tptest
