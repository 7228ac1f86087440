// Note files of the older format in a document: shown read-only from their own records (the
// file never written, no lock taken), and converted into a current note file beside which the
// old one stays under its suffixed name; a conversion that fails leaves nothing of itself.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "database/Formats.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/OldNoteFile.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/FileSel.h"
#include "platform/files/forks.h"
#include "support/old_note_file_builder.h"
#include "textpanes/SteText.h"
#include "views/Alias.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace apptest {
namespace {

using namespace oldnote;
using namespace oldtest;

// One style run from the start: face and size.
std::vector<uint8_t> StyleScrap(uint8_t face, int size)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(1);
    w.s32(0);
    w.s16(int16_t(size + 4)); // line height
    w.s16(int16_t(size)); // ascent
    w.s16(0); // font
    w.u8(face);
    w.u8(0);
    w.s16(int16_t(size));
    w.zeros(6); // colour
    return out;
}

// Two topics, the second current with its second page current; that page is bold at 18 points.
std::vector<Res> OldRecords()
{
    return { { kBaseType, 400, S16s({ 2, 2 }) }, { kHeadType, 400, S16s({ 1, 1 }), "Alpha" },
        { kHeadType, 401, S16s({ 2, 2 }), "Beta" }, { kTextType, 1, { 'o', 'n', 'e' }, "First" },
        { kTextType, 201, { 't', 'w', 'o' }, "Second" },
        { kTextType, 202, { 't', 'h', 'r', 'e', 'e' }, "Third" }, { kStylesType, 202, StyleScrap(1, 18) } };
}

// Topic and page names of the root, "Topic: page, page".
std::vector<std::string> Outline(CDataBase* db)
{
    std::vector<std::string> out;
    auto name = [](CDBEntry* e) {
        Str255 s;
        e->GetName(s);
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    };
    for (int16_t t = 1; t <= db->GetNumEntries(); ++t) {
        auto* topic = static_cast<CDBTopic*>(db->GetEntry(t));
        std::string row = name(topic) + ":";
        for (int16_t p = 1; p <= topic->GetNumEntries(); ++p)
            row += " " + name(topic->GetEntry(p));
        out.push_back(row);
    }
    return out;
}

// The file's bytes and modification time.
std::string Snapshot(const std::string& path)
{
    struct stat st { };
    stat(path.c_str(), &st);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::vector<std::string> Items(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class OldFormatDocTest : public AppTest { };

// Asked (3: read-only), in the background or opened silently: the file is shown from its own
// records, locked, and neither written nor locked on disk, also after closing.
TEST_F(OldFormatDocTest, AnOlderFileIsShownReadOnlyAndNeverWritten)
{
    struct Case {
        const char* name;
        bool background, silently;
        size_t alertsShown;
    };
    const Case cases[] = {
        { "asked", false, false, 1 },
        { "in the background", true, false, 0 },
        { "silently", false, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        const std::string path = Path("Old notes");
        WriteOldNoteFile(path, OldRecords());
        const std::string before = Snapshot(path);
        alertAnswer = 3;
        alerts.clear();
        gInBackground = c.background;
        OSErr error = noErr;
        try {
            CFileSel selection(RefOf(path));
            app->OpenNoteFile(selection, false, c.silently);
        } catch (const CException& e) {
            error = e.error;
        }
        gInBackground = false;
        ASSERT_EQ(error, noErr);
        EXPECT_EQ(alerts.size(), c.alertsShown);
        auto* doc = static_cast<TestDoc*>(app->GetDocuments()->FrontItem());
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsNoteFileReadOnly());
        EXPECT_TRUE(doc->GetNoteDataBase()->IsLockedDataBase());
        EXPECT_TRUE(doc->GetNoteFile()->IsOldFormat());
        EXPECT_EQ(Outline(doc->GetNoteDataBase()),
            (std::vector<std::string> { "Alpha: First", "Beta: Second Third" }));
        EXPECT_FALSE(qb::forks::HoldsLock(path));
        if (!c.silently) {
            EXPECT_EQ(BodyText(doc), "three");
            TextStyleRecord style {};
            short mode = kStyleFace | kStyleSize;
            doc->GetBody()->GetContinuousStyle(mode, style);
            EXPECT_EQ(style.tsFace, 1);
            EXPECT_EQ(style.tsSize, 18);
            Type(doc, "x"); // an edit stays in the window: nothing reaches the file
        }
        EXPECT_TRUE(doc->Close(false));
        EXPECT_EQ(alerts.size(), c.alertsShown);
        EXPECT_TRUE(failedChecks.empty()) << failedChecks.front();
        EXPECT_EQ(Snapshot(path), before);
        EXPECT_EQ(Items(folder), std::vector<std::string> { "Old notes" });
        TearDown();
        SetUp();
    }
}

// Converted: the old file keeps its bytes under its name plus the suffix, and the new file,
// under the old name, opens as a current note file with the same tree, texts and styles.
TEST_F(OldFormatDocTest, ConvertingCopiesTheTreeIntoANewFileUnderTheOldName)
{
    StartApp();
    const std::string path = Path("Old notes");
    std::vector<Res> records = OldRecords();
    std::vector<uint8_t> window = OldWindowRecord(12, 56, true);
    window[35] = 1; // one format of its own
    const std::vector<uint8_t> format { 0, 3, 0, 14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'h' };
    records.push_back({ kWindowType, 400, window });
    records.push_back({ kFormatType, 400, format, "Heading" });
    records.push_back({ kPrinterType, kPrinterID, { 1, 2, 3, 4 } });
    WriteOldNoteFile(path, records);
    const Bytes before = ReadBytes(path);
    // The palette kept the old file's location.
    {
        FSSpec spec {};
        ASSERT_EQ(RefOf(path).GetFSSpec(&spec), noErr);
        Handle h = CAlias(spec).CopyAliasHandle();
        prefrecords::Location location;
        location.isRow = location.pinned = 1;
        location.alias.assign(*h, *h + GetHandleSize(h));
        DisposeHandle(h);
        gPrefFile->dbLocations = { location };
    }
    alertAnswer = 1;
    TestDoc* doc = nullptr;
    ASSERT_EQ(OpenNoteFile(path, &doc), noErr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(Items(folder), (std::vector<std::string> { "Old notes", "Old notes (old)" }));
    EXPECT_EQ(ReadBytes(Path("Old notes (old)")), before);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsNoteFileReadOnly());
    EXPECT_FALSE(doc->GetNoteFile()->IsOldFormat());
    EXPECT_EQ(doc->GetNoteFile()->GetVersion(), 520);
    EXPECT_EQ(
        Outline(doc->GetNoteDataBase()), (std::vector<std::string> { "Alpha: First", "Beta: Second Third" }));
    EXPECT_EQ(BodyText(doc), "three");
    CNoteFile* file = doc->GetNoteFile();
    EXPECT_EQ(file->GetGeneralPrefs().creationDate, 0x12345678u);
    EXPECT_EQ(file->GetGeneralPrefs().spareValueA, 7);
    FormatList formats = file->ReadFormats(false);
    ASSERT_EQ(FormatCount(formats), 1);
    EXPECT_EQ(FormatAt(formats, 0)->size, 14);
    EXPECT_EQ(std::string(
                  reinterpret_cast<char*>(*FormatAt(formats, 0)->name + 1), (*FormatAt(formats, 0)->name)[0]),
        "Heading");
    DisposeFormatList(formats);
    Handle printer = file->ReadOldPrinterPrefs();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(std::string(*printer, size_t(GetHandleSize(printer))), std::string("\1\2\3\4"));
    DisposeHandle(printer);
    ASSERT_EQ(gPrefFile->dbLocations.size(), 1u);
    {
        Handle h = nullptr;
        const auto& bytes = gPrefFile->dbLocations[0].alias;
        ASSERT_EQ(PtrToHand(bytes.data(), &h, long(bytes.size())), noErr);
        CAlias alias(reinterpret_cast<AliasHandle>(h));
        Str255 name;
        alias.GetTargetName(name, false);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Old notes");
        EXPECT_TRUE(alias.RefersTo(RefOf(path))) << "the palette goes on with the converted file";
        EXPECT_FALSE(alias.RefersTo(RefOf(Path("Old notes (old)"))));
    }
    ASSERT_TRUE(doc->Close(false));

    // Opened again: a current file, no question asked, its page text and styles kept.
    alerts.clear();
    ASSERT_EQ(OpenNoteFile(path, &doc), noErr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(doc->IsNoteFileReadOnly());
    EXPECT_EQ(
        Outline(doc->GetNoteDataBase()), (std::vector<std::string> { "Alpha: First", "Beta: Second Third" }));
    EXPECT_EQ(BodyText(doc), "three");
    TextStyleRecord style {};
    short mode = kStyleFace | kStyleSize;
    doc->GetBody()->GetContinuousStyle(mode, style);
    EXPECT_EQ(style.tsFace, 1);
    EXPECT_EQ(style.tsSize, 18);
}

// Every write of the conversion failing in turn (the new file's making, its saves, its close)
// leaves the old file as it was under its own name and no converted file behind; the first
// run without a failure converts.
int gWritesLeft = 0;
void FailAfterWrites(int step)
{
    if (step == 4 && gWritesLeft > 0 && --gWritesLeft == 0)
        qb::forks::FailNextWrites(1);
}

TEST_F(OldFormatDocTest, AFailedConversionLeavesTheOldFileAndNothingElse)
{
    int failures = 0;
    for (int writesBefore = 0;; ++writesBefore) {
        SCOPED_TRACE(testing::Message() << writesBefore << " writes before the failure");
        StartApp();
        const std::string path = Path("Old notes");
        WriteOldNoteFile(path, OldRecords());
        const Bytes before = ReadBytes(path);
        alertAnswer = 1;
        gWritesLeft = writesBefore;
        if (writesBefore == 0)
            qb::forks::FailNextWrites(1);
        qb::forks::SetWriteStepHook(FailAfterWrites);
        const OSErr error = OpenNoteFile(path);
        qb::forks::SetWriteStepHook(nullptr);
        qb::forks::FailNextWrites(0);
        const bool failed = error != noErr;
        if (failed) {
            ++failures;
            EXPECT_TRUE(app->GetDocuments()->IsEmpty());
            EXPECT_EQ(Items(folder), std::vector<std::string> { "Old notes" });
            EXPECT_EQ(ReadBytes(path), before);
        }
        TearDown();
        SetUp();
        if (!failed || writesBefore > 20)
            break;
    }
    EXPECT_GE(failures, 2);
}

} // namespace
} // namespace apptest
