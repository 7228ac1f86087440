// The utility library's file part: names, unique names, paths, the Trash, checksums,
// classification, extensions and the file manager.
#include "views/FileUtilities.h"
#include "views_fixture.h"

#include "platform/memory/memory.h"
#include "platform/url/url.h"
#include "platform/url/url_headless.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>

namespace {

// A Str255 holds its length in byte 0 and its characters from byte 1, with no terminator. Text and
// PStr convert between that form and std::string.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
void PStr(Str255 out, const std::string& s)
{
    // The length has to fit one byte, so s may hold at most 255 characters.
    out[0] = UInt8(s.size());
    std::memcpy(out + 1, s.data(), s.size());
}

// Works in a temporary folder of its own. The helpers write files there and turn paths into the
// references, specs and strings that the library's overloads take.
class FileUtilities : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Made()); }
    std::string P(const std::string& n) const { return dir + "/" + n; }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream f(path, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The item must already exist, since an FSRef refers to something on disk. Tests therefore
    // call Put or create a folder first.
    static CFileRef Ref(const std::string& path)
    {
        FSRef ref;
        EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr) << path;
        return CFileRef(ref);
    }
    FSSpec FolderSpec() const
    {
        FSSpec spec;
        EXPECT_EQ(qb::files::MakeFSSpec(dir, spec), noErr);
        return spec;
    }
    static CString U(const std::string& s)
    {
        CString c;
        c.AssignUTF8(s);
        return c;
    }
    // Declared before dir, whose initialiser reads it.
    qb::test::TempFolder folder { "utilities" };
    std::string dir = folder.Path();
};

} // namespace

TEST_F(FileUtilities, ExtensionIsTheLastShortDottedSuffix)
{
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = { { "photo.jpeg", ".jpeg" }, { "archive.tar.gz", ".gz" }, { "notes", "" },
        { "a.verylongext", "" } };
    for (const Case& c : cases) {
        Str255 name, ext;
        PStr(name, c.name);
        GetFileExtension(name, ext);
        EXPECT_EQ(Text(ext), c.ext) << c.name;
    }
}

TEST_F(FileUtilities, LegalNamesHoldNoSeparatorAndAreNeverDotOrDotDot)
{
    struct Case {
        // 36 + 4 = 40 characters are cut to 27 + 4 = 31 with the extension kept. Names of only
        // dots or spaces come out empty, so callers must be ready for an empty result.
        std::string in, out;
    } cases[] = { { "a/b:c", "a b c" }, { "name   ", "name" },
        { std::string(36, 'x') + ".txt", std::string(27, 'x') + ".txt" }, { ".", "" }, { "..", "" },
        { "   ", "" }, { "tab\there", "tab here" }, { "../../etc", ".. .. etc" } };
    for (const Case& c : cases) {
        Str255 name;
        PStr(name, c.in);
        MakeLegalFileName(name);
        EXPECT_EQ(Text(name), c.out) << c.in;
        // The CString overload has to give the same result as the Str255 one for each case.
        CString u = U(c.in);
        MakeLegalFileName(u);
        EXPECT_EQ(u.GetUTF8(), c.out) << c.in;
    }
}

TEST_F(FileUtilities, UniqueNamesAreNumberedFromTheCleanedNameAndNeverReplaceAFile)
{
    Put(P("Report.txt"), "keep");
    Put(P("Report 1.txt"), "keep");
    FSSpec out;
    Str255 name;
    PStr(name, "Report.txt");
    // Report.txt and Report 1.txt exist, so the search ends at 2.
    ASSERT_TRUE(MakeUniqueFileSpec(FolderSpec(), name, &out));
    EXPECT_EQ(Text(out.name), "Report 2.txt");
    PStr(name, "Fresh.txt");
    ASSERT_TRUE(MakeUniqueFileSpec(FolderSpec(), name, &out));
    EXPECT_EQ(Text(out.name), "Fresh.txt");

    // A 31-character name that exists: the stem ends in "..." and the whole stays 31.
    std::string longName = std::string(27, 'L') + ".txt";
    Put(P(longName), "keep");
    PStr(name, longName);
    ASSERT_TRUE(MakeUniqueFileSpec(FolderSpec(), name, &out));
    // 22 letters, "...", " 1" and ".txt" add up to 22 + 3 + 2 + 4 = 31.
    EXPECT_EQ(Text(out.name), std::string(22, 'L') + "... 1.txt");

    // The extension comes from the cleaned name: a separator in it never reaches the disk.
    Put(P("Notes.a b"), "keep");
    // Cleaning turns this into "Notes.a b", which exists. The number then goes before the cleaned
    // extension ".a b".
    PStr(name, "Notes.a/b");
    ASSERT_TRUE(MakeUniqueFileSpec(FolderSpec(), name, &out));
    EXPECT_EQ(Text(out.name), "Notes 1.a b");

    // Unicode names keep every character.
    const std::string kanji = "\xE6\x97\xA5\xE8\xA8\x98.txt";
    Put(P(kanji), "keep");
    CFileRef ref;
    ASSERT_TRUE(MakeUniqueFileRef(Ref(dir), U(kanji), ref));
    CString leaf;
    ref.GetName(leaf);
    EXPECT_EQ(leaf.GetUTF8(), "\xE6\x97\xA5\xE8\xA8\x98 1.txt");
    EXPECT_FALSE(ref.Exists());

    // A long name is cut between characters, never inside one written as two UTF-16 units.
    const std::string smile = "\xF0\x9F\x98\x80";
    // The limit counts UTF-16 units. In the first name 27 units may precede ".txt", but the 27th
    // is the first half of the smile, so the cut falls back to 26. The second name is exactly 21 +
    // 2 + 4 + 4 = 31 and stays whole. Numbering leaves 22 units for the stem, which would split
    // the smile again, so 21 remain.
    struct Cut {
        std::string name, legal, numbered;
    } cuts[] = { { std::string(26, 'a') + smile + "bbbb.txt", std::string(26, 'a') + ".txt",
                     std::string(22, 'a') + "... 1.txt" },
        { std::string(21, 'c') + smile + "dddd.txt", std::string(21, 'c') + smile + "dddd.txt",
            std::string(21, 'c') + "... 1.txt" } };
    for (const Cut& c : cuts) {
        CString legal = U(c.name);
        MakeLegalFileName(legal);
        EXPECT_EQ(legal.GetUTF8(), c.legal);
        // The cleaned name must be taken, or the call would return it without a number.
        Put(P(c.legal), "keep");
        CFileRef numbered;
        ASSERT_TRUE(MakeUniqueFileRef(Ref(dir), U(c.name), numbered)) << c.name;
        numbered.GetName(leaf);
        EXPECT_EQ(leaf.GetUTF8(), c.numbered);
        EXPECT_FALSE(numbered.Exists());
    }

    CFileRef dots;
    ASSERT_TRUE(MakeUniqueFileRef(Ref(dir), U(".."), dots));
    dots.GetName(leaf);
    // ".." cleans to nothing, and an empty name cannot be used as it is, so the result is the bare
    // number with its space.
    EXPECT_EQ(leaf.GetUTF8(), " 1");

    // The number fills two places: "Full 1" to "Full 9" have a space, "Full10" to "Full99" have
    // none. With the plain name taken too, no candidate is left and the call fails rather than
    // reuse one.
    for (int i = 1; i <= 99; ++i)
        Put(P("Full" + std::string(i < 10 ? " " : "") + std::to_string(i)), "x");
    Put(P("Full"), "x");
    PStr(name, "Full");
    EXPECT_FALSE(MakeUniqueFileSpec(FolderSpec(), name, &out));
}

TEST_F(FileUtilities, FullPathsAreBuiltWholeOrAreAnError)
{
    std::filesystem::create_directories(P("Work/Notes"));
    FSSpec notes;
    ASSERT_EQ(qb::files::MakeFSSpec(P("Work/Notes"), notes), noErr);
    // For a spec that names a folder this is the folder's own ID, not its parent's, as the path
    // ending in Notes shows.
    SInt32 id = GetFolderIDOfFile(notes);
    Str255 path;
    ASSERT_EQ(GetFullPath(id, notes.vRefNum, path), noErr);
    EXPECT_TRUE(Text(path).size() > 0);
    std::string p = Text(path);
    // The last 11 characters are compared because the part before them depends on the temporary
    // folder. A folder's path ends in a slash.
    EXPECT_EQ(p.substr(p.size() - 11), "Work/Notes/");

    std::string deep = dir;
    // Nine levels of 30 letters and a slash add 279 characters, more than the 255 a Str255 can
    // hold.
    for (int i = 0; i < 9; ++i)
        deep += "/" + std::string(30, char('a' + i));
    std::filesystem::create_directories(deep);
    FSSpec deepSpec;
    ASSERT_EQ(qb::files::MakeFSSpec(deep, deepSpec), noErr);
    EXPECT_EQ(GetFullPath(GetFolderIDOfFile(deepSpec), deepSpec.vRefNum, path), errFSNameTooLong);
    // A path that does not fit comes back empty, never as a cut-off path that might name another
    // folder.
    EXPECT_EQ(path[0], 0);
}

TEST_F(FileUtilities, TrashTestsCreateNothing)
{
    // XDG_DATA_HOME must be set, since a string cannot be built from null, and it must name a test
    // location: the Trash in it is deleted here and again at the end.
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::filesystem::remove_all(trash);
    Put(P("file"), "x");
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(P("file"), spec), noErr);
    EXPECT_FALSE(IsInTrash(spec));
    EXPECT_FALSE(IsTrashFolder(spec));
    // Asking about the Trash must not make it as a side effect.
    EXPECT_FALSE(std::filesystem::exists(trash));

    std::filesystem::create_directories(trash + "/files/sub");
    Put(trash + "/files/sub/old", "x");
    ASSERT_EQ(qb::files::MakeFSSpec(trash + "/files/sub/old", spec), noErr);
    // An item counts as in the Trash at any depth, here one folder down.
    EXPECT_TRUE(IsInTrash(spec));
    ASSERT_EQ(qb::files::MakeFSSpec(trash + "/files", spec), noErr);
    // The Trash folder is not inside itself; the two questions exclude each other for it.
    EXPECT_FALSE(IsInTrash(spec));
    EXPECT_TRUE(IsTrashFolder(spec));
    std::filesystem::remove_all(trash);
}

TEST_F(FileUtilities, Adler32OfBytesAndFilesAgree)
{
    // Started at 1, the low half is 1 + 97 + 98 + 99 = 295 = 0x0127. The high half sums the
    // running values: 98 + 196 + 295 = 589 = 0x024D.
    EXPECT_EQ(Adler32Update("abc", 3, 1), 0x024D0127u);
    // No bytes leave the running value as it was, so a checksum can be carried on from block to
    // block.
    EXPECT_EQ(Adler32Update("abc", 0, 77), 77u);
    Put(P("abc"), "abc");
    EXPECT_EQ(Adler32OfFile(Ref(P("abc"))), 0x024D0127u);
    Put(P("empty"), "");
    EXPECT_EQ(Adler32OfFile(Ref(P("empty"))), 1u);
    // 40000 times 113 is far beyond the modulus 65521, so this also exercises the reduction, which
    // "abc" never reaches.
    std::string big(40000, 'q');
    Put(P("big"), big);
    EXPECT_EQ(Adler32OfFile(Ref(P("big"))), Adler32Update(big.data(), long(big.size()), 1));
}

TEST_F(FileUtilities, ClassifiesByTypeThenExtensionThenContent)
{
    // Writes the file and then sets its type, so each case controls name, type and content
    // separately.
    auto typed = [&](const std::string& name, OSType type, const std::string& bytes) {
        Put(P(name), bytes);
        CFileRef ref = Ref(P(name));
        ref.SetFileType(type);
        return ref;
    };
    EXPECT_EQ(ClassifyFile(typed("page.html", FourCC("TEXT"), "<p>"), false), kFileKindHTML);
    // The type wins over the extension: a PICT stays a picture despite ".html".
    EXPECT_EQ(ClassifyFile(typed("pict.html", FourCC("PICT"), "x"), false), kFileKindPicture);
    // With type 0 the extension decides, and its case does not matter.
    EXPECT_EQ(ClassifyFile(typed("readme.TXT", 0, "hi"), false), kFileKindText);
    EXPECT_EQ(ClassifyFile(typed("plain", FourCC("????"), "Some text\nwith lines\n"), true), kFileKindText);
    EXPECT_EQ(ClassifyFile(typed("zeros", FourCC("????"), std::string(1024, '\0')), true), kFileKindBinary);
    // Six million letters without a known type count as binary, though the same bytes typed TEXT
    // below are text. The type therefore settles the matter before size or content is considered.
    EXPECT_EQ(ClassifyFile(typed("huge", FourCC("????"), std::string(6000000, 'a')), true), kFileKindBinary);
    EXPECT_EQ(
        ClassifyFile(typed("huge.text", FourCC("TEXT"), std::string(6000000, 'a')), true), kFileKindText);
    std::filesystem::create_directory(P("folder"));
    EXPECT_EQ(ClassifyFile(Ref(P("folder")), true), kFileKindUnknown);
}

TEST_F(FileUtilities, ExtensionsByType)
{
    auto fixed = [&](const std::string& name, OSType type) {
        Put(P(name), "x");
        CFileRef ref = Ref(P(name));
        ref.SetFileType(type);
        CString out;
        FixFileExtension(ref, out);
        return out.GetUTF8();
    };
    // A matching extension keeps its own spelling, capitals included. The .jpg below is replaced
    // by the form that belongs to the type, and a TEXT file without an extension gets none.
    EXPECT_EQ(fixed("Scan.JPEG", FourCC("JPEG")), "Scan.JPEG");
    EXPECT_EQ(fixed("Scan.jpg", FourCC("JPEG")), "Scan.jpeg");
    EXPECT_EQ(fixed("Text", FourCC("TEXT")), "Text");
}

TEST_F(FileUtilities, OpeningInTheFileManagerNeverRunsAProgram)
{
    qb::url::InstallFileManagerTarget();
    qb::headless::ResetLaunches();
    Put(P("run.sh"), "#!/bin/sh\necho hi\n");
    std::filesystem::permissions(P("run.sh"), std::filesystem::perms::owner_all);
    // Refused for what it is: this file has no execute permission, but a desktop entry can name a
    // command to run.
    Put(P("app.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n");
    for (const char* name : { "run.sh", "app.desktop" }) {
        try {
            OpenFileInFinder(Ref(P(name)), false);
            // Reached only if the call returns; a refusal has to arrive as an exception carrying
            // permErr.
            ADD_FAILURE() << name;
        } catch (const CException& e) {
            EXPECT_EQ(e.error, permErr) << name;
        }
    }
    // The refusal comes before anything is handed to the desktop, so not even an attempt is
    // recorded.
    EXPECT_TRUE(qb::headless::OpenedDocuments().empty());

    Put(P("letter.txt"), "Dear reader");
    OpenFileInFinder(Ref(P("letter.txt")), false);
    RevealFileInFinder(Ref(P("letter.txt")));
    // Opening and revealing are recorded in separate lists, so each call must show up once, in its
    // own.
    EXPECT_EQ(qb::headless::OpenedDocuments(), std::vector<std::string> { P("letter.txt") });
    EXPECT_EQ(qb::headless::RevealedItems(), std::vector<std::string> { P("letter.txt") });
    qb::headless::ResetLaunches();
}

TEST_F(FileUtilities, ResourcesAreReplacedAndRemoved)
{
    CFileRef file(Ref(dir), U("res"));
    file.CreateResFile(FourCC("zMK7"), FourCC("rsrc"));
    short refNum = file.OpenResFile(fsRdWrPerm);
    // UseResFile changes a global setting, so the current file is kept here and put back before
    // this one is closed.
    short saved = CurResFile();
    UseResFile(refNum);
    Handle h = NewHandle(3);
    std::memcpy(*h, "one", 3);
    const UInt8 name[] = { 4, 'n', 'a', 'm', 'e' };
    EXPECT_EQ(ReplaceResource(h, FourCC("TEST"), 128, name), noErr);
    // Changing the handle after the first call is allowed because the file holds its own copy. The
    // second call replaces the resource under the same number.
    std::memcpy(*h, "two", 3);
    EXPECT_EQ(ReplaceResource(h, FourCC("TEST"), 128, name), noErr); // the handle stays ours
    DisposeHandle(h);
    Handle read = Get1Resource(FourCC("TEST"), 128);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(*read, 3), "two");
    ReleaseResource(read);
    // A null handle removes the resource and adds nothing in its place, and that counts as
    // success.
    EXPECT_EQ(ReplaceResource(nullptr, FourCC("TEST"), 128, name), noErr);
    EXPECT_EQ(Get1Resource(FourCC("TEST"), 128), nullptr);
    // The lookup just before left resNotFound as the resource error; this call returns it instead
    // of throwing.
    EXPECT_EQ(CheckResErrorIgnoringNotFound(), resNotFound);
    RemoveResourceIfPresent(FourCC("TEST"), 999); // nothing there: nothing happens
    UseResFile(saved);
    CloseResFile(refNum);
}

TEST_F(FileUtilities, LockedFilesAndFolderNames)
{
    Put(P("locked"), "x");
    Put(P("open"), "x");
    // Only reading is left to the owner; a file without write permission is what counts as locked.
    std::filesystem::permissions(P("locked"), std::filesystem::perms::owner_read);
    FSSpec locked, open;
    ASSERT_EQ(qb::files::MakeFSSpec(P("locked"), locked), noErr);
    ASSERT_EQ(qb::files::MakeFSSpec(P("open"), open), noErr);
    EXPECT_TRUE(IsFileLocked(locked));
    EXPECT_FALSE(IsFileLocked(open));
    EXPECT_TRUE(EqualFileSpecs(open, open));
    EXPECT_FALSE(EqualFileSpecs(open, locked));
    std::filesystem::permissions(P("locked"), std::filesystem::perms::owner_all);

    std::filesystem::create_directory(P("Named folder"));
    // This local spec hides the fixture's folder member for the rest of the test.
    FSSpec folder;
    ASSERT_EQ(qb::files::MakeFSSpec(P("Named folder"), folder), noErr);
    Str255 name;
    // The name is found from the folder's ID and volume alone, without the spec's own name field.
    ASSERT_EQ(GetDirectoryName(GetFolderIDOfFile(folder), folder.vRefNum, name), noErr);
    EXPECT_EQ(Text(name), "Named folder");
}
