// Packages and Finder information, and the file objects over file references.
#include "file_fixture.h"
#include "framework/File.h"
#include "framework/MappedFile.h"

#include <cstring>

namespace {

using fwtest::FileTest;
using fwtest::gFailedChecks;

class Packages : public FileTest {
protected:
    // A package folder with Contents/PkgInfo holding type and creator, and optionally
    // Contents/Info.plist and Contents/Database.
    void MakePackage(const std::string& name, const std::string& pkgInfo, bool plist, bool database)
    {
        std::filesystem::create_directories(P(name + "/Contents"));
        Put(P(name + "/Contents/PkgInfo"), pkgInfo);
        if (plist)
            Put(P(name + "/Contents/Info.plist"), "<plist/>");
        if (database) {
            CFileRef db(Ref(P(name + "/Contents")), U("Database"));
            db.CreateResFile(kApplicationCreator, kNoteFileType);
        }
    }
};
class Files : public FileTest { };

// Finder information keeps the file type in its first four bytes, high byte first. The cast on
// info[0] matters: a UInt8 promotes to a signed int, and shifting a value of 0x80 or more up by 24
// would run into the sign bit.
OSType TypeOf(const UInt8 info[16]) { return OSType(info[0]) << 24 | info[1] << 16 | info[2] << 8 | info[3]; }

} // namespace

TEST_F(Packages, AFolderWithoutInfoPlistIsNoPackage)
{
    // The missing piece is Info.plist: type and creator in PkgInfo do not make a package, so the
    // folder answers 'fold'.
    MakePackage("Half", "zNDBzMK7", false, false);
    CFileRef half = Ref(P("Half"));
    EXPECT_FALSE(half.IsPackage());
    EXPECT_EQ(half.GetFileType(), FourCC("fold"));
}

TEST_F(Packages, ADatabasePackageAnswersFromPkgInfoAndChangesBoth)
{
    MakePackage("Notes.quillbox", "zNDBzMK7", true, true);
    CFileRef pkg = Ref(P("Notes.quillbox"));
    ASSERT_TRUE(pkg.IsPackage());
    EXPECT_EQ(pkg.GetFileType(), kNoteFileType);
    EXPECT_EQ(pkg.GetCreator(), kApplicationCreator);

    // A package keeps its type in two places, and one call has to change both or they would
    // disagree. In PkgInfo the first four characters go from zNDB to zNDX and the creator zMK7
    // stays.
    pkg.SetFileType(kProtectedNoteFileType);
    EXPECT_EQ(Get(P("Notes.quillbox/Contents/PkgInfo")), "zNDXzMK7");
    CFileRef db = Ref(P("Notes.quillbox/Contents/Database"));
    EXPECT_EQ(db.GetFileType(), kProtectedNoteFileType);

    CFileRef resolved;
    CFileRef::ResolveDatabasePackage(resolved, pkg);
    EXPECT_TRUE(resolved.IsSameFile(db));
    EXPECT_TRUE(pkg.IsSameFile(db)); // a package is the same file as its database

    UInt8 info[16];
    pkg.GetFinderInfo(info);
    EXPECT_EQ(TypeOf(info), kProtectedNoteFileType);
}

TEST_F(Packages, AnAliasIsTakenOnlyWhenItLeadsToANoteFile)
{
    CFileRef note(Folder(), U("Real note"));
    note.CreateResFile(kApplicationCreator, kNoteFileType);
    Put(P("Picture.png"), "\x89PNG");

    // Other has an Info.plist but no Contents/Database, so an alias in its folder has to lead to
    // the note. The picture alias alone makes the call raise. It is still there when the second
    // alias is added, so an unsuitable alias must not stop a suitable one from being taken.
    MakePackage("Other", "APPLxxxx", true, false);
    CFileRef other = Ref(P("Other"));
    CFileRef toPicture(other, U("picture alias"));
    Ref(P("Picture.png")).MakeAliasFile(toPicture, false);
    CFileRef resolved;
    EXPECT_THROW(CFileRef::ResolveDatabasePackage(resolved, other), CException); // not a note file

    CFileRef toNote(other, U("note alias"));
    note.MakeAliasFile(toNote, false);
    CFileRef::ResolveDatabasePackage(resolved, other);
    EXPECT_TRUE(resolved.IsSameFile(note));
}

TEST_F(Packages, APackageWithoutDatabaseAnswersItsOwnInformation)
{
    std::filesystem::create_directories(P("Empty/Contents"));
    Put(P("Empty/Contents/Info.plist"), "<plist/>");
    CFileRef empty = Ref(P("Empty"));
    UInt8 bundle[16] = { 0 };
    empty.GetRawFinderInfo(bundle);
    // The Finder flags are a 16-bit field at offset 8, high byte first, so a flag from the upper
    // half goes into byte 8 shifted down by 8. Or-ing it in keeps the flags already there.
    bundle[8] |= UInt8(kHasBundle >> 8);
    empty.SetRawFinderInfo(bundle);
    ASSERT_TRUE(empty.IsPackage());
    CFileRef resolved;
    try {
        CFileRef::ResolveDatabasePackage(resolved, empty);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.error, fnfErr);
    }
    UInt8 info[16];
    empty.GetFinderInfo(info);
    EXPECT_EQ(std::memcmp(info, bundle, 16), 0);
}

TEST_F(Packages, LabelsKeepTheOtherFlags)
{
    Put(P("file"), "x");
    CFileRef f = Ref(P("file"));
    UInt8 info[16];
    f.GetRawFinderInfo(info);
    info[8] = UInt8(kIsInvisible >> 8);
    f.SetRawFinderInfo(info);
    // A label has three bits, so 9 (binary 1001) loses its top bit and reads back as 1. It shares
    // the 16-bit flags field with the invisible flag, which has to survive the change.
    f.SetLabel(9);
    EXPECT_EQ(f.GetLabel(), 1);
    EXPECT_TRUE(f.IsInvisible());
    f.SetCreator(FourCC("abcd"));
    EXPECT_EQ(f.GetCreator(), FourCC("abcd"));

    // The seconds are above 2147483647, so a trip through a signed 32-bit number would show up as
    // a changed date.
    UTCDateTime when { 0, 3000000000u, 0 };
    f.SetModificationDate(when);
    UTCDateTime modified, created;
    f.GetDates(&modified, &created);
    EXPECT_EQ(modified.lowSeconds, 3000000000u);
}

TEST_F(Files, SpecifyingFoldersPackagesAliasesAndMissingFiles)
{
    std::filesystem::create_directory(P("plain"));
    CFile file;
    try {
        file.SpecifyFileRef(Ref(P("plain")));
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.error, fnfErr);
    }

    std::filesystem::create_directories(P("Pkg/Contents"));
    Put(P("Pkg/Contents/PkgInfo"), "zNDBzMK7");
    Put(P("Pkg/Contents/Info.plist"), "<plist/>");
    CFileRef(Ref(P("Pkg/Contents")), U("Database")).CreateResFile(kApplicationCreator, kNoteFileType);
    // The package is replaced by its Contents/Database on the way in, so the type answered is the
    // database's. The alias below is followed in the same way, and the name is then that of its
    // target.
    file.SpecifyFileRef(Ref(P("Pkg")));
    EXPECT_EQ(file.GetType(), kNoteFileType);

    Put(P("target"), "t");
    CFileRef alias(Folder(), U("alias"));
    Ref(P("target")).MakeAliasFile(alias, false);
    file.SpecifyFileRef(Ref(P("alias")));
    Str255 name;
    file.GetName(name);
    EXPECT_EQ(fwtest::Text(name), "target");

    CDataFile data;
    data.SpecifyFileRef(CFileRef(Folder(), U("new.txt")));
    EXPECT_FALSE(data.Exists());
    data.CreateFile(kApplicationCreator, FourCC("TEXT"));
    EXPECT_TRUE(Exists(P("new.txt")));
}

TEST_F(Files, DataFilesReadAndWriteWholeForks)
{
    CDataFile data;
    data.SpecifyFileRef(CFileRef(Folder(), U("data")));
    data.CreateFile(0, 0);
    data.Open(fsRdWrPerm);
    EXPECT_TRUE(data.IsOpen());
    // An empty fork gives a handle of size 0, not null, and the caller disposes it.
    Handle empty = data.ReadAll();
    EXPECT_EQ(GetHandleSize(empty), 0);
    DisposeHandle(empty);

    data.Write("a longer text", 13);
    Handle shorter = NewHandle(5);
    std::memcpy(*shorter, "short", 5);
    // WriteAll has to set the length too: five bytes laid over the thirteen already there would
    // otherwise leave "shortger text".
    data.WriteAll(shorter);
    DisposeHandle(shorter);
    EXPECT_EQ(data.GetLength(), 5);
    Handle all = data.ReadAll();
    EXPECT_EQ(std::string(*all, size_t(GetHandleSize(all))), "short");
    DisposeHandle(all);
    char buffer[10];
    data.SetMark(0, fsFromStart);
    EXPECT_THROW(data.Read(buffer, 10), CException); // reading past the end raises
    data.Close(false);
    data.Close(false); // closing a closed file does nothing
    EXPECT_EQ(Get(P("data")), "short");
}

TEST_F(Files, ResourceFilesOpenOnce)
{
    CResFile res;
    res.SpecifyFileRef(CFileRef(Folder(), U("res")));
    res.CreateFile(kApplicationCreator, kNoteFileType);
    res.Open(fsRdWrPerm);
    EXPECT_TRUE(res.IsOpen());
    res.UseResFile();
    res.Flush();
    // The second Open is recorded as one failed check and raises nothing, so the test goes on to
    // CloseFile.
    res.Open(fsRdWrPerm); // a failed check
    EXPECT_EQ(gFailedChecks.size(), 1u);
    gFailedChecks.clear();
    res.CloseFile();
    EXPECT_FALSE(res.IsOpen());
    EXPECT_EQ(res.GetType(), kNoteFileType);
}

TEST_F(Files, DisplayNamesOfUnicodeFilesNeverRaise)
{
    const std::string name = "\xE5\x8C\x97\xE4\xBA\xAC.txt";
    Put(P(name), "x");
    CFile file;
    file.SpecifyFileRef(Ref(P(name)));
    Str255 display;
    // A Str255 may be unable to hold these characters, so no particular text is asked of it, just
    // that the call does not raise. The CString form must give the name back exactly.
    EXPECT_NO_THROW(file.GetName(display));
    CString full;
    file.GetNameString(full);
    EXPECT_EQ(full.GetUTF8(), name);
}

TEST_F(Files, OperationsWithoutAFileAreFailedChecks)
{
    CFile file;
    EXPECT_THROW(file.Exists(), CException);
    EXPECT_EQ(gFailedChecks.size(), 1u);
    gFailedChecks.clear();
}
