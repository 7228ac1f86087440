// Note files on disk: new flat files, a fixture of every record of an earlier version, tree
// rotation, clean close, text keys and names, the container's limits and stale temporaries.
#include "note_file_fixture.h"

#include "database/EncryptedBlock.h"
#include "database/ObjectDB.h"
#include "database/PasswordPrompt.h"
#include "framework/Exceptions.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace nftest;

namespace {

// Exercises CNoteFile against real files in a temporary folder. The helpers build records and
// flavour containers byte by byte and take them apart again, so the expectations do not rest on
// the code under test. A typical test writes a fixture or opens a new file, changes it through
// CNoteFile, flushes or closes, and then compares the records that ReadDisk finds. Changes reach
// the disk for certain only after Flush or Close, so the order of these steps matters. The
// password prompt and the recovery question are shared by the whole process, and the tests that
// set them put them back to null.
constexpr ResType Z(const char (&code)[5]) { return FourCC(code); }

Handle H(const std::string& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Builds a Pascal string, a length byte and then the characters, in one static buffer. The result
// holds only until the next call, so two results cannot be used in one expression. The length must
// fit a byte: at most 255 characters.
const unsigned char* P(const char* s)
{
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
}

// The count is written as given and not taken from the positions, so the caller keeps the two in
// step. TabRecord(1, 40, { 100 }) gives ten bytes: 02 08, 00 1E, 00 01, 00 28, 00 64.
Bytes TabRecord(
    int count, int interval, std::initializer_list<int> positions, int version = 520, int flags = 30)
{
    Bytes b;
    Put16(b, version);
    Put16(b, flags);
    Put16(b, count);
    Put16(b, interval);
    for (int p : positions)
        Put16(b, p);
    return b;
}

// The entries of a flavour container: type, flags and data.
struct Entry {
    std::string type;
    int flags;
    std::string data;
};

// Reads the table at byte 4, 16 bytes per entry: type, offset at +4, length at +8, flags at +14.
// Offsets count from the start of the container. The uint8_t casts keep bytes from 0x80 up from
// being sign-extended where char is signed. A container shorter than its header gives no entries,
// as does a negative count.
std::vector<Entry> EntriesOf(const std::string& c)
{
    std::vector<Entry> out;
    auto u16 = [&](size_t at) { return (uint8_t(c[at]) << 8) | uint8_t(c[at + 1]); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2)); };
    if (c.size() < 4)
        return out;
    for (int i = 0; i < int(int16_t(u16(0))); ++i) {
        size_t e = 4 + 16 * size_t(i);
        out.push_back({ c.substr(e, 4), u16(e + 14), c.substr(u32(e + 4), u32(e + 8)) });
    }
    return out;
}

// Lays out the table first and then the data, each piece padded to a multiple of four. The
// rounding of offset must match the padding loop below, or later entries point at the wrong bytes.
// With three entries the data starts at 4 + 48 = 52; pieces of 4, 3 and 7 bytes then lie at 52, 56
// and 60. Each type must be exactly four characters, as it is copied without a check.
std::string Container(const std::vector<Entry>& entries)
{
    Bytes b;
    Put16(b, int(entries.size()));
    Put16(b, 0);
    uint32_t offset = uint32_t(4 + 16 * entries.size());
    for (const Entry& e : entries) {
        b.insert(b.end(), e.type.begin(), e.type.end());
        Put32(b, offset);
        Put32(b, uint32_t(e.data.size()));
        Put16(b, 22);
        Put16(b, e.flags);
        offset += uint32_t((e.data.size() + 3) & ~size_t(3));
    }
    for (const Entry& e : entries) {
        b.insert(b.end(), e.data.begin(), e.data.end());
        // Padding by the total size works because the table, 4 + 16n bytes, already ends on a
        // multiple of four.
        while (b.size() % 4)
            b.push_back(0);
    }
    return std::string(b.begin(), b.end());
}

// Answers with the password as a Pascal string, so it can be at most 255 bytes long. Returning
// true stands for a user who confirmed the dialog.
class Prompt : public CPasswordPrompt {
public:
    std::string password = "secret";
    bool AskPassword(bool, Str255 out) override
    {
        out[0] = uint8_t(password.size());
        std::memcpy(out + 1, password.data(), password.size());
        return true;
    }
    void ShowWrongPassword() override { }
};

} // namespace

TEST_F(NoteFileTest, NewFilesAreFlatAndCloseCleanly)
{
    {
        CNoteFile f;
        // The path has no extension and no such file exists, so the new file is created with
        // ".quillbox" added. Fixtures that already exist under a bare name are opened as they are.
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        // One regular file, no sidecar, no objects folder yet.
        EXPECT_EQ(Items(folder), std::vector<std::string> { "Notes.quillbox" });
        EXPECT_FALSE(f.IsPackage());
        EXPECT_EQ(f.GetType(), FourCC("zNDB"));
        EXPECT_EQ(f.GetCreator(), FourCC("zMK7"));
        OnDisk d = ReadDisk(Path("Notes.quillbox"));
        // The first two bytes are the version, 2 * 256 + 8 = 520, and the last two the help
        // version.
        EXPECT_EQ(At(d, Z("ZVER"), 500).data, (Bytes { 2, 8, 0, 16, 0, 0 }));
        EXPECT_EQ(At(d, Z("ZTRE"), 500).data.size(), 51u);
        // 'ZCLO' 500 is the mark of a clean close. It must be missing while the file is open for
        // writing, so that a crash leaves a file without it.
        EXPECT_EQ(HasN(d, Z("ZCLO"), 500), 0u);
        f.Close(true);
    }
    OnDisk d = ReadDisk(Path("Notes.quillbox"));
    for (auto [type, id] : std::vector<std::pair<ResType, int16_t>> { { Z("vers"), 1 }, { Z("vers"), 2 },
             { Z("ZPRF"), 500 }, { Z("ZPRF"), 501 }, { Z("prrc"), 401 }, { Z("ZCLO"), 500 } })
        EXPECT_EQ(d.count({ type, id }), 1u) << id;
    EXPECT_EQ(At(d, Z("ZPRF"), 500).data.size(), 46u);
    EXPECT_EQ(At(d, Z("prrc"), 401).data.size(), 22u);
    EXPECT_EQ(At(d, Z("ZCLO"), 500).data, (Bytes { 0, 0, 0, 0 }));

    // Reopened after a clean close: no recovery, and the mark is gone from disk while open.
    CNoteFile again;
    ASSERT_TRUE(OpenNote(again, Path("Notes.quillbox")));
    EXPECT_FALSE(again.NeedsRecovery());
    EXPECT_EQ(HasN(ReadDisk(Path("Notes.quillbox")), Z("ZCLO"), 500), 0u);

    // A copy of the file as it is while open is a file that was not closed.
    std::filesystem::copy_file(Path("Notes.quillbox"), Path("Crashed.quillbox"));
    std::filesystem::copy_file(Path("Notes.quillbox"), Path("Locked.quillbox"));
    CNoteFile crashed;
    ASSERT_TRUE(OpenNote(crashed, Path("Crashed.quillbox")));
    EXPECT_TRUE(crashed.NeedsRecovery());
    crashed.Close(true);
    // Closing does not make an unrecovered file clean: the mark stays away, so the next open can
    // still tell.
    EXPECT_EQ(HasN(ReadDisk(Path("Crashed.quillbox")), Z("ZCLO"), 500), 0u);
    CNoteFile locked;
    OSErr error = 0;
    EXPECT_FALSE(OpenNote(locked, Path("Locked.quillbox"), true, &error));
    EXPECT_EQ(error, kNoVersionOrTreeErr);
}

// Every record of an earlier version's file, built byte by byte.
TEST_F(NoteFileTest, AnOlderFileOpensWithEveryRecord)
{
    Bytes prefs;
    Put16(prefs, 512); // version: no browser width and nothing after it
    Put16(prefs, 30);
    Put32(prefs, 0x11111111);
    Put32(prefs, 0x22222222);
    Put16(prefs, 0);
    // The first four values are the window's rectangle, its top being 40. The record ends after 38
    // bytes, while a current one has 46, so the fields past its end have to get defaults:
    // browserWidth is expected to be 180 and pictureZoom 0.
    for (int v : { 40, 41, 400, 600, 20, 21, 500, 700, 7, 8 })
        Put16(prefs, v);
    prefs.insert(prefs.end(), { 1, 0, 1, 0 });
    Bytes custom;
    Put16(custom, 1);
    Put16(custom, 30);
    custom.insert(custom.end(), { 0, 0, 0, 0, 1, 0 });
    Put16(custom, 1); // printScope
    custom.insert(custom.end(), { 1, 0 });
    // The margins in stored order, with left first and bottom last; the record comes to 22 bytes,
    // the size a new file writes too.
    for (int m : { 11, 12, 13, 14 })
        Put16(custom, m);
    Bytes oldInfo; // before 517: five s16 values and two bytes
    Put16(oldInfo, 516);
    Put16(oldInfo, 16);
    // Five different values show which field each one lands in: topOffset takes the first, 5, and
    // titleSelEnd the last, 9. Of the two bytes after them, the second is caretShown.
    for (int v : { 5, 6, 7, 8, 9 })
        Put16(oldInfo, v);
    oldInfo.insert(oldInfo.end(), { 0, 1 });
    Bytes index; // objects of version 256: 40-byte entries
    Put16(index, 256);
    Put16(index, 16);
    Put32(index, 1);
    Put32(index, 16);
    Put32(index, 40);
    Put32(index, 0x00200000);
    Put32(index, 1);
    index.push_back(7);
    for (char c : std::string("pic.png"))
        index.push_back(uint8_t(c));
    // The header takes 2 + 2 + 4 + 4 + 4 = 16 bytes. The entry has two 32-bit values, a length
    // byte and the name, ending at byte 32 of the record; zeros fill it up to 40 bytes.
    index.resize(16 + 40, 0);
    // The string needs its explicit length of 4, as a plain literal would end at its first zero
    // byte. The flags 8, 0 and 16 cover both kinds of entry that are kept and one that is dropped.
    const std::string ext = Container(
        { { "JWTI", 8, std::string("\0\0\0\x1E", 4) }, { "gone", 0, "old" }, { "RTF ", 16, "{\\rtf1}" } });

    WriteFixture(Path("Old"),
        {
            { Z("ZVER"), 500, "DB Version", { 0x02, 0x00, 0, 16, 0, 3 } }, // 512, help version 3
            { Z("ZTRE"), 500, "Tree structure", Str("tree-500") },
            { Z("ZTRE"), 600, "Tree backup", Str("tree-600") },
            { Z("ZTRE"), 501, "Tree structure", Str("help") },
            { Z("ZTRE"), 502, "Tree structure", Str("search") },
            { Z("ZTXT"), 1001, "Old page", Str("plain text") },
            { Z("ZTAB"), 1001, "", TabRecord(1, 40, { 100 }) },
            { Z("ZPIF"), 1001, "", oldInfo },
            { Z("ZTXT"), 1002, "Styled", Str("styled") },
            { Z("ZSTY"), 1002, "", Str("STYL") },
            { Z("ZTXT"), 1003, "", Str("with flavours") },
            { Z("ZEXT"), 1003, "", Bytes(ext.begin(), ext.end()) },
            { Z("ZTAB"), 400, "", TabRecord(0, 24, {}) },
            { Z("ZPIF"), 7, "", oldInfo }, // of a help page
            { Z("ZPRF"), 500, "General Prefs", prefs },
            { Z("prrc"), 401, "Custom prefs", custom },
            { Z("prrc"), 402, "Printer prefs (carbon)", Str("carbon") },
            { Z("prrc"), 400, "Printer prefs", Str("print record") },
            { Z("ZFRM"), 500, "", { 0x02, 0x08, 0, 30, 0, 0 } },
            { Z("ZPWD"), 500, "Password", { 0x12, 0x34, 0x56, 0x78 } },
            { Z("vers"), 1, "", Str("v1") },
            { Z("vers"), 2, "", Str("v2") },
            { Z("ZOBJ"), 500, "Objects", index },
            { Z("ZOBF"), 500, "Objects folder", Str("an alias elsewhere") },
        });

    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Old")));
    EXPECT_EQ(f.GetVersion(), 520); // rewritten
    EXPECT_FALSE(f.NeedsRecovery()); // files before 515 get their mark at once
    EXPECT_FALSE(f.HasHelpTree()); // of another help version: dropped
    EXPECT_TRUE(f.HasPassword());
    // The four bytes of the 'ZPWD' record read as one big-endian number. The file knows it has a
    // password from this record alone, without a prompt.
    EXPECT_EQ(f.GetKeyID(), 0x12345678u);
    const noterec::GeneralPrefs& g = f.GetGeneralPrefs();
    EXPECT_EQ(g.creationDate, 0x11111111u);
    EXPECT_EQ(g.windowRect.top, 40);
    EXPECT_EQ(g.browserWidth, 180);
    EXPECT_EQ(g.pictureZoom, 0);
    EXPECT_EQ(f.GetPageLayout().leftMargin, 11);
    EXPECT_EQ(f.GetPageLayout().bottomMargin, 14);
    EXPECT_EQ(f.GetPageLayout().printScope, 1);

    // The reads hand over a handle that the caller disposes of. The temporary Owned does so at the
    // end of the statement, after text() has copied the bytes.
    EXPECT_EQ(Owned(f.ReadTree(kNoteTree)).text(), "tree-500");
    EXPECT_EQ(Owned(f.ReadTree(kSearchTree)).text(), "search");
    EXPECT_EQ(Owned(f.ReadText(1001, false)).text(), "plain text");
    EXPECT_EQ(f.GetTextSize(1001, false), 10);
    // A missing text gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(f.GetTextSize(999, false), -1);
    Str255 name;
    f.GetTextName(1001, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Old page");

    // A page with only a text and a tab record: one 'JWTI' entry, data after room for two.
    std::string c1 = Owned(f.ReadExtText(1001, false)).text();
    ASSERT_EQ(EntriesOf(c1).size(), 1u);
    EXPECT_EQ(EntriesOf(c1)[0].type, "JWTI");
    // 24 is 8 and 16 together. The data is the 'ZTAB' record without its version and flags: count
    // 1, interval 40, position 100.
    EXPECT_EQ(EntriesOf(c1)[0].flags, 24);
    EXPECT_EQ(EntriesOf(c1)[0].data, std::string("\0\x01\0\x28\0\x64", 6));
    // Byte 11 is the low byte of the first entry's offset, which stands at bytes 8 to 11. 36 is 4
    // + 2 * 16, although the table holds one entry.
    EXPECT_EQ(uint8_t(c1[11]), 36);
    // Styles of an earlier version, tabs from the file's default.
    std::vector<Entry> c2 = EntriesOf(Owned(f.ReadExtText(1002, false)).text());
    ASSERT_EQ(c2.size(), 2u);
    // Page 1002 has no 'ZTAB' of its own, so the interval comes from record 400: 24, or 0x18. The
    // old 'ZSTY' record turns up as a 'styl' flavour.
    EXPECT_EQ(c2[0].data, std::string("\0\0\0\x18", 4));
    EXPECT_EQ(c2[1].type, "styl");
    EXPECT_EQ(c2[1].data, "STYL");
    // Entries without flag 8 or 16 are dropped.
    std::vector<Entry> c3 = EntriesOf(Owned(f.ReadExtText(1003, false)).text());
    ASSERT_EQ(c3.size(), 2u);
    EXPECT_EQ(c3[1].type, "RTF ");

    PageViewState v;
    f.ReadPageInfo(1001, v, false);
    EXPECT_EQ(v.topOffset, 5);
    EXPECT_EQ(v.titleSelEnd, 9);
    EXPECT_EQ(v.caretShown, 1);
    f.ReadPageInfo(1002, v, false);
    // Page 1002 has no 'ZPIF' record and gets the default, 32767; the 9 read for page 1001 must
    // not remain in v.
    EXPECT_EQ(v.titleSelEnd, 32767);

    // Starts as true so that the check below proves the call sets it. With both records present,
    // 402 is preferred to 400, which has a reader of its own.
    bool isOld = true;
    EXPECT_EQ(Owned(f.ReadPrinterPrefs(isOld)).text(), "carbon");
    EXPECT_FALSE(isOld);
    EXPECT_EQ(Owned(f.ReadOldPrinterPrefs()).text(), "print record");
    FormatList formats = f.ReadFormats(false);
    EXPECT_EQ(FormatCount(formats), 0);
    DisposeFormatList(formats);

    ASSERT_EQ(f.GetObjectDB()->Entries().size(), 1u);
    EXPECT_EQ(f.GetObjectDB()->Entries()[0].name, "pic.png");
    f.Close(true);

    OnDisk d = ReadDisk(Path("Old"));
    EXPECT_EQ(At(d, Z("ZVER"), 500).data, (Bytes { 2, 8, 0, 16, 0, 0 }));
    // Dropping the help tree also removes the view state of help page 7, while that of the
    // ordinary page 1001 stays.
    EXPECT_EQ(HasN(d, Z("ZTRE"), 501), 0u);
    EXPECT_EQ(HasN(d, Z("ZPIF"), 7), 0u);
    EXPECT_EQ(HasN(d, Z("ZPIF"), 1001), 1u);
    EXPECT_EQ(At(d, Z("vers"), 1).data, Str("v1"));
    EXPECT_EQ(HasN(d, Z("ZCLO"), 500), 1u);
    // At returns a record by value. Binding a reference to its data member keeps the whole
    // temporary alive until the end of the test.
    const Bytes& objects = At(d, Z("ZOBJ"), 500).data;
    ASSERT_EQ(objects.size(), 24u + 52u); // written back as version 258
    // The low byte of version 258, which is 0x0102.
    EXPECT_EQ(objects[1], 2);
}

TEST_F(NoteFileTest, IncompatibleOrMissingVersionsRefuseToOpen)
{
    // Version 768, with 64 where the other fixtures have 16. The second fixture has a tree but no
    // version record, and it is refused with a different error.
    WriteFixture(Path("Future"), { { Z("ZVER"), 500, "", { 0x03, 0x00, 0, 64, 0, 0 } } });
    WriteFixture(Path("None"), { { Z("ZTRE"), 500, "", Str("tree") } });
    for (auto [name, expected] :
        { std::pair { "Future", kIncompatibleVersionErr }, { "None", kNoVersionOrTreeErr } }) {
        CNoteFile f;
        OSErr error = 0;
        EXPECT_FALSE(OpenNote(f, Path(name), false, &error));
        EXPECT_EQ(error, expected) << name;
    }
}

// Nothing is opened here: both answers must be available as soon as the file is specified. A
// missing version or the creator 'zMKT' makes a format old, even at version 520. Version 518 is
// not old but needs converting, unless the file is read-only.
TEST_F(NoteFileTest, OldFormatsAndConversions)
{
    struct Case {
        const char* name;
        std::vector<Rec> records;
        OSType creator;
        bool readOnly, old, convert;
    };
    const Rec v518 { FourCC("ZVER"), 500, "", { 2, 6, 0, 16, 0, 0 } };
    const Rec v520 { FourCC("ZVER"), 500, "", { 2, 8, 0, 16, 0, 0 } };
    const Rec tree { FourCC("ZTRE"), 500, "", Str("t") };
    for (const Case& c : {
             Case { "NoVersion", { tree }, FourCC("zMK7"), false, true, true },
             Case { "OldCreator", { v520 }, FourCC("zMKT"), false, true, true },
             Case { "Version518", { v518 }, FourCC("zMK7"), false, false, true },
             Case { "Version518ReadOnly", { v518 }, FourCC("zMK7"), true, false, false },
             Case { "Version520", { v520 }, FourCC("zMK7"), false, false, false },
         }) {
        WriteFixture(Path(c.name), c.records);
        if (c.creator != FourCC("zMK7")) {
            // WriteFixture takes a type but no creator, so the Finder info is replaced: type in
            // bytes 0 to 3, creator in 4 to 7. The creator is spelled out here, so a case with a
            // third one needs this literal changed as well.
            std::array<uint8_t, 32> info {};
            std::memcpy(info.data(), "zNDBzMKT", 8);
            ASSERT_EQ(qb::forks::WriteFinderInfo(Path(c.name), info), noErr);
        }
        CNoteFile f;
        f.Init(c.readOnly, false);
        FSRef ref;
        ASSERT_EQ(qb::files::MakeFSRef(Path(c.name), ref), noErr);
        f.SpecifyFileRef(CFileRef(ref));
        EXPECT_EQ(f.IsOldFormat(), c.old) << c.name;
        EXPECT_EQ(f.NeedsConversion(), c.convert) << c.name;
    }
}

TEST_F(NoteFileTest, TreesRotateThroughOneBackup)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Trees")));
    // Each write moves the current tree to the backup, replacing the former one. After "three",
    // record 500 holds "three", 600 holds "two", and "one" is gone.
    for (const char* tree : { "one", "two", "three" }) {
        Owned h(H(tree));
        f.WriteTree(h.h, kNoteTree);
    }
    f.Flush();
    OnDisk d = ReadDisk(Path("Trees.quillbox"));
    EXPECT_EQ(At(d, Z("ZTRE"), 500).data, Str("three"));
    EXPECT_EQ(At(d, Z("ZTRE"), 500).name, "Tree structure");
    EXPECT_EQ(At(d, Z("ZTRE"), 600).data, Str("two"));
    EXPECT_EQ(At(d, Z("ZTRE"), 600).name, "Tree backup");
    EXPECT_EQ(HasN(d, Z("ZTRE"), 601), 0u);
    f.Close(true);

    // A write while the tree is missing keeps the former backup as the old one.
    std::vector<Rec> records;
    // Copies every record except the current tree, the clean-close mark included. The int16_t
    // gives the pair the same type as the map's key.
    for (auto& [key, rec] : ReadDisk(Path("Trees.quillbox")))
        if (key != std::pair { Z("ZTRE"), int16_t(500) })
            records.push_back(rec);
    WriteFixture(Path("Lost"), records);
    CNoteFile lost;
    ASSERT_TRUE(OpenNote(lost, Path("Lost")));
    // With no recovery question set, the read falls back to the backup without asking. The file
    // then reports that it needs recovery, even though it carries the mark of a clean close.
    Owned backup(lost.ReadTree(kNoteTree));
    EXPECT_EQ(backup.text(), "two");
    EXPECT_TRUE(lost.NeedsRecovery());
    Owned fresh(H("four"));
    // There is no current tree to move to 600, and the backup is the last good one. It is kept as
    // 601, which leaves 600 empty until a later write.
    lost.WriteTree(fresh.h, kNoteTree);
    lost.Flush();
    d = ReadDisk(Path("Lost"));
    EXPECT_EQ(At(d, Z("ZTRE"), 500).data, Str("four"));
    EXPECT_EQ(At(d, Z("ZTRE"), 601).data, Str("two"));
    EXPECT_EQ(At(d, Z("ZTRE"), 601).name, "Old tree backup");
    EXPECT_EQ(HasN(d, Z("ZTRE"), 600), 0u);
}

TEST_F(NoteFileTest, AMissingTreeAsksBeforeGoingOnFromTheBackup)
{
    WriteFixture(Path("NoTree"),
        { { Z("ZVER"), 500, "", { 2, 8, 0, 16, 0, 0 } }, { Z("ZCLO"), 500, "", { 0, 0, 0, 0 } },
            { Z("ZTRE"), 600, "", Str("backup") } });
    // The lambda captures nothing and can still use these two because they are static. Statics
    // outlive a run of the test, hence the clear() before use.
    static std::vector<bool> asked;
    static bool answer;
    asked.clear();
    CNoteFile::SetRecoveryQuestion([](ConstStr255Param, bool backupExists) {
        asked.push_back(backupExists);
        return answer;
    });
    // A refusal makes ReadTree throw kSilentErr; consent gives the backup. The refusal comes first
    // and must leave the file as it was, since the second pass expects to be asked the same
    // question again.
    for (bool goOn : { false, true }) {
        answer = goOn;
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("NoTree")));
        try {
            Owned tree(f.ReadTree(kNoteTree));
            // Fails when the read returns although the answer was no; the matching check in the
            // handler covers the opposite case.
            EXPECT_TRUE(goOn);
            EXPECT_EQ(tree.text(), "backup");
            EXPECT_TRUE(f.NeedsRecovery());
        } catch (const CException& e) {
            EXPECT_FALSE(goOn);
            EXPECT_EQ(e.error, kSilentErr);
        }
        f.Close(false);
    }
    CNoteFile::SetRecoveryQuestion(nullptr);
    EXPECT_EQ(asked, (std::vector<bool> { true, true }));
}

TEST_F(NoteFileTest, TextKeysNamesAndCopies)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Texts")));
    short k = f.NewTextKey();
    EXPECT_GT(k, 400);
    Owned text(H("body"));
    // The name is 48 bytes long and is cut to the first 31, which end with "than".
    f.WriteText(k, text.h, P("A page name that is longer than thirty-one bytes"));
    Owned ext(H(Container({ { "RTF ", 8, "{}" } })));
    f.WriteExtText(k, ext.h);
    Str255 name;
    f.GetTextName(k, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "A page name that is longer than");

    // A key used twice gets copied under a new key.
    EXPECT_EQ(f.UseTextKey(k, false), k);
    // True says the key is already taken, so the page gets a new key with its own copy of the text
    // and the flavours; with false, the key comes back unchanged.
    short copy = f.UseTextKey(k, true);
    EXPECT_NE(copy, k);
    EXPECT_GT(copy, 400);
    EXPECT_EQ(Owned(f.ReadText(copy, false)).text(), "body");
    EXPECT_EQ(Owned(f.ReadExtText(copy, false)).text(), Owned(f.ReadExtText(k, false)).text());

    // An enciphered text carries no name.
    Prompt prompt;
    SetPasswordPrompt(&prompt);
    ASSERT_TRUE(f.RequireKey());
    // EncryptBlock works in place: the buffer has the size of the finished block, with the plain
    // bytes at its start.
    std::vector<char> block(dbcipher::BlockSizeFor(4));
    std::memcpy(block.data(), "body", 4);
    ASSERT_TRUE(f.EncryptBlock(block.data(), 4));
    Owned enciphered(H(std::string(block.begin(), block.end())));
    f.WriteText(k, enciphered.h, P("Secret name"));
    f.GetTextName(k, name);
    EXPECT_EQ(name[0], 0);
    // The size is that of the plain text, the 4 bytes of "body", and not that of the stored block.
    EXPECT_EQ(f.GetTextSize(k, false), 4);
    // The prompt is declared after the file and so is destroyed before it; it must be unregistered
    // by then.
    SetPasswordPrompt(nullptr);

    f.DeleteText(copy);
    EXPECT_EQ(f.ReadText(copy, false), nullptr);
    EXPECT_EQ(f.FindOrphanTexts(), std::vector<short> {});
}

TEST_F(NoteFileTest, TextNamesStopBeforeTheContainerRunsOutOfNames)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Names")));
    Owned text(H("t"));
    const char* name = "Thirty-one bytes of a page name";
    int named = 0;
    // Every name takes 32 bytes in the container, a length byte and 31 characters. The bounds of
    // 900 and 1,100 names thus mean 28,800 to 35,200 bytes. Past the limit a text is still stored,
    // only without its name, and named counts those that kept theirs.
    for (short k = 1000; k < 2200; ++k) {
        f.WriteText(k, text.h, P(name));
        Str255 stored;
        f.GetTextName(k, stored);
        named += stored[0] ? 1 : 0;
    }
    EXPECT_GT(named, 900);
    EXPECT_LT(named, 1100);
    f.Flush(); // the names fit
    // The 1,200 texts and the file's own version and tree records.
    EXPECT_EQ(ReadDisk(Path("Names.quillbox")).size(), size_t(1200 + 2));
    // They leave room for the names of the file's own records, which the close writes.
    f.Close(true);
    EXPECT_EQ(HasN(ReadDisk(Path("Names.quillbox")), Z("ZCLO"), 500), 1u);
}

TEST_F(NoteFileTest, ASavePastTheContainersLimitsWritesNothingAndKeepsTheChanges)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Full")));
    // Settles the file first, so that the bytes compared later differ only if the failed save
    // wrote something.
    f.Flush();
    const std::string before = FileBytes(Path("Full.quillbox"));
    Owned small(H("x"));
    // One handle serves all 5,600 writes and remains the test's to dispose of. A save of this many
    // records must fail, while one of the 4,600 left after the deletions below must succeed.
    for (short k = 1000; k < 6600; ++k)
        f.WriteText(k, small.h, nullptr);
    try {
        f.Flush();
        ADD_FAILURE() << "saved 5,600 records";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kNoteFileFullErr);
    }
    EXPECT_EQ(FileBytes(Path("Full.quillbox")), before);
    // Closing with errors reported fails the same way and keeps the file open.
    EXPECT_THROW(f.Close(true), CException);
    EXPECT_TRUE(f.IsOpen());
    for (short k = 1000; k < 2000; ++k)
        f.DeleteText(k);
    f.Flush();
    // Text 6599 was written before both failed attempts and not again, so finding it shows that
    // they kept the unsaved changes. The missing mark shows that the failed close left none
    // behind.
    EXPECT_EQ(HasN(ReadDisk(Path("Full.quillbox")), Z("ZTXT"), 6599), 1u);
    EXPECT_EQ(HasN(ReadDisk(Path("Full.quillbox")), Z("ZCLO"), 500), 0u);

    // More than 16 MiB of data.
    Owned big(NewHandle(17 << 20));
    f.WriteText(900 + 1, big.h, nullptr);
    EXPECT_THROW(f.Flush(), CException);
    f.DeleteText(901);
    f.Close(true);
    EXPECT_EQ(HasN(ReadDisk(Path("Full.quillbox")), Z("ZCLO"), 500), 1u);
}

TEST_F(NoteFileTest, AWritableOpenRemovesStaleTemporaries)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Temp")));
        // Creates the folder "Temp data", without which the files placed in it below could not be
        // written. The clean close matters too, as a read-only open refuses a file without its
        // mark.
        ASSERT_TRUE(f.GetObjectDB()->EnsureObjectsFolder());
        f.Close(true);
    }
    const std::vector<std::string> stale = { "Temp.quillbox.tmp-a1B2c3", "._Temp.quillbox.tmp-zzzzzz",
        "Temp data/picture.png.tmp-123456", "Temp data/.KVT_Object_Index.tmp-abcdef" };
    // Near misses: a temporary of another note file, one whose ending is not six letters or
    // digits, and a finished picture. Removal has to match both the file's name and the form of
    // the ending.
    const std::vector<std::string> kept
        = { "Other.quillbox.tmp-a1B2c3", "Temp.quillbox.tmp-long-name", "Temp data/picture.png" };
    for (const std::string& name : stale)
        std::ofstream(Path(name)) << "partial";
    for (const std::string& name : kept)
        std::ofstream(Path(name)) << "keep";
    {
        // A read-only open must change nothing in the folder. Its scope ends before the file is
        // opened for writing.
        CNoteFile readOnly;
        ASSERT_TRUE(OpenNote(readOnly, Path("Temp.quillbox"), true));
        for (const std::string& name : stale)
            EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Temp.quillbox")));
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
}

// The flavours of an enciphered page are enciphered too, all but 'SOUP', each flagged 32.
TEST_F(NoteFileTest, FlavoursOfEncipheredPagesAreEnciphered)
{
    Prompt prompt;
    SetPasswordPrompt(&prompt);
    const std::string tabs("\0\0\0\x1E", 4);
    // Declared outside the blocks, because each of them opens the file afresh and finds the page
    // by this key.
    short k = 0;
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Secret")));
        ASSERT_TRUE(f.RequireKey());
        // A new password's check value is saved at once.
        EXPECT_EQ(At(ReadDisk(Path("Secret.quillbox")), Z("ZPWD"), 500).data.size(), 4u);
        EXPECT_TRUE(f.HasPassword());
        k = f.NewTextKey();
        std::vector<char> block(dbcipher::BlockSizeFor(5));
        std::memcpy(block.data(), "hello", 5);
        ASSERT_TRUE(f.EncryptBlock(block.data(), 5));
        Owned text(H(std::string(block.begin(), block.end())));
        // The flavours are handed over plain, with flag 8. Enciphering them is left to the file,
        // which goes by the page's text.
        Owned ext(H(Container({ { "JWTI", 8, tabs }, { "SOUP", 8, "soup" } })));
        f.WriteText(k, text.h, P("name"));
        f.WriteExtText(k, ext.h);

        f.Flush();
        Bytes onDisk = At(ReadDisk(Path("Secret.quillbox")), Z("ZEXT"), k).data;
        std::vector<Entry> stored = EntriesOf(std::string(onDisk.begin(), onDisk.end()));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].flags, 32);
        EXPECT_EQ(stored[0].data.size(), dbcipher::BlockSizeFor(4));
        EXPECT_TRUE(dbcipher::IsEncryptedBlock(stored[0].data.data(), stored[0].data.size()));
        EXPECT_EQ(stored[1].flags, 8);
        EXPECT_EQ(stored[1].data, "soup");
        // Reading with the key undoes both changes, so the caller sees the plain data and flag 8
        // again, not 32.
        std::vector<Entry> read = EntriesOf(Owned(f.ReadExtText(k, false)).text());
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].data, tabs);
        EXPECT_EQ(read[0].flags, 8);
        f.Close(true);
    }
    // With no prompt registered, the file opened next has no way to get the key.
    SetPasswordPrompt(nullptr);
    {
        // Without the key only the soup is there, which keeps its retains.
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Secret.quillbox")));
        std::vector<Entry> read = EntriesOf(Owned(f.ReadExtText(k, false)).text());
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].type, "SOUP");
        // The unreadable 'JWTI' entry is only left out of the answer. It must still be on disk
        // after this close, as the last block finds two entries.
        f.Close(true);
    }
    SetPasswordPrompt(&prompt);
    {
        // Deciphering the page's text makes its flavours plain again.
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Secret.quillbox")));
        ASSERT_TRUE(f.RequireKey());
        Owned plain(H("hello"));
        // Only the text is written; the flavours on disk have to follow by themselves. The key was
        // asked for first, because the stored 'JWTI' data must be deciphered to become plain.
        f.WriteText(k, plain.h, P("name"));
        f.Flush();
        Bytes onDisk = At(ReadDisk(Path("Secret.quillbox")), Z("ZEXT"), k).data;
        std::vector<Entry> stored = EntriesOf(std::string(onDisk.begin(), onDisk.end()));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].flags, 8);
        EXPECT_EQ(stored[0].data, tabs);
        f.Close(true);
    }
    SetPasswordPrompt(nullptr);
}
