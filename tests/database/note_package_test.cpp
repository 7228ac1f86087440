// Note file packages: repaired and kept on opening, opened from inside, and left alone when they
// cannot be written.
#include "note_file_fixture.h"

#include "database/ObjectDB.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace nftest;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing "PkgInfo" shows up as a
// failed comparison and not as an exception.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// readlink gives the link's own text without following it and without a closing zero, so the
// string is built from the returned length. A path that is no symbolic link gives an empty string.
std::string LinkTarget(const std::string& path)
{
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

} // namespace

class NotePackageTest : public NoteFileTest {
protected:
    // A package holding only "Contents/Database" (closed cleanly), and "PkgInfo" when given.
    std::string MakePackage(const std::string& name, const std::string& pkgInfo = "")
    {
        const std::string package = Path(name);
        fs::create_directories(package + "/Contents");
        WriteFixture(package + "/Contents/Database",
            { { FourCC("ZVER"), 500, "", { 2, 8, 0, 16, 0, 0 } }, { FourCC("ZTRE"), 500, "", Str("tree") },
                { FourCC("ZCLO"), 500, "", { 0, 0, 0, 0 } } });
        // An empty text means no "PkgInfo" at all, which differs from a package holding an empty
        // one.
        if (!pkgInfo.empty())
            std::ofstream(package + "/Contents/PkgInfo", std::ios::binary) << pkgInfo;
        return package;
    }
};

TEST_F(NotePackageTest, APackageIsRepairedAndKept)
{
    const std::string package = MakePackage("Kept");
    std::ofstream(package + "/Contents/PkgInfo.tmp-a1b2c3") << "partial"; // of an interrupted repair
    // An alias that leads elsewhere is made anew.
    std::ofstream(Path("elsewhere")) << "x";
    // The target exists, so a repair that wrote through the link would change "elsewhere"; the
    // last check of the test compares its bytes.
    fs::create_symlink(Path("elsewhere"), package + "/Database alias");

    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, package));
    EXPECT_TRUE(f.IsPackage());
    EXPECT_FALSE(f.IsReadOnly());
    EXPECT_EQ(f.DatabasePath(), package + "/Contents/Database");
    // The target is relative to the link's folder, so the alias still leads to the database after
    // the package is moved.
    EXPECT_EQ(LinkTarget(package + "/Database alias"), "Contents/Database");
    EXPECT_EQ(Read(package + "/Contents/PkgInfo"), "zNDBzMK7");
    EXPECT_NE(Read(package + "/Contents/Info.plist").find("zNDB"), std::string::npos);
    ASSERT_TRUE(f.GetObjectDB()->EnsureObjectsFolder());
    EXPECT_EQ(f.GetObjectDB()->FolderPath(), package + "/Contents/Database data");
    EXPECT_EQ(Owned(f.ReadTree(kNoteTree)).text(), "tree");
    f.SetEncrypted(true); // a protected file's type stands in its "PkgInfo"
    f.Close(true);
    EXPECT_EQ(Read(package + "/Contents/PkgInfo"), "zNDXzMK7");

    // Still a package: nothing was made beside it.
    EXPECT_EQ(Items(folder), (std::vector<std::string> { "Kept", "elsewhere" }));
    // The leftover "PkgInfo.tmp-a1b2c3" is missing from this list, so it has to be gone by now.
    EXPECT_EQ(Items(package + "/Contents"),
        (std::vector<std::string> { "Database", "Database data", "Info.plist", "PkgInfo" }));
    EXPECT_EQ(HasN(ReadDisk(package + "/Contents/Database"), FourCC("ZCLO"), 500), 1u);
    EXPECT_EQ(Read(Path("elsewhere")), "x");
}

TEST_F(NotePackageTest, TheDatabaseInsideOpensItsPackage)
{
    const std::string ours = MakePackage("Ours", "zNDBzMK7");
    // Only the last four characters differ from the other package's "zNDBzMK7", and that is enough
    // for its database to open as a plain file.
    const std::string theirs = MakePackage("Theirs", "zNDBothr");
    struct Case {
        std::string path;
        bool package;
    };
    for (const Case& c :
        { Case { ours + "/Contents/Database", true }, Case { theirs + "/Contents/Database", false } }) {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, c.path)) << c.path;
        EXPECT_EQ(f.IsPackage(), c.package) << c.path;
        EXPECT_EQ(f.DatabasePath(), c.path);
        f.Close(true);
    }
    // Opening by the inner path repairs the package as well: MakePackage made no alias.
    EXPECT_EQ(LinkTarget(ours + "/Database alias"), "Contents/Database");
    EXPECT_FALSE(fs::exists(theirs + "/Database alias"));
    EXPECT_EQ(Read(theirs + "/Contents/PkgInfo"), "zNDBothr");
}

// A package that cannot be written is opened read-only and nothing is written to it.
TEST_F(NotePackageTest, AReadOnlyPackageIsNotRepaired)
{
    const std::string lockedFile = MakePackage("LockedFile");
    // Each package is locked in one place only: here the database file refuses writing, below the
    // outer folder refuses new names while "Contents" keeps its mode. Root passes such permission
    // checks, so the test needs an ordinary user.
    chmod((lockedFile + "/Contents/Database").c_str(), 0444);
    const std::string lockedFolder = MakePackage("LockedFolder");
    chmod(lockedFolder.c_str(), 0555);
    for (const std::string& package : { lockedFile, lockedFolder }) {
        const std::vector<std::string> before = Items(package), contentsBefore = Items(package + "/Contents");
        const std::string bytes = Read(package + "/Contents/Database");
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, package)) << package;
        EXPECT_TRUE(f.IsReadOnly()) << package;
        EXPECT_TRUE(f.IsPackage());
        EXPECT_EQ(Owned(f.ReadTree(kNoteTree)).text(), "tree");
        // Closing comes before the comparisons so that anything written on close would be seen
        // too.
        f.Close(true);
        EXPECT_EQ(Items(package), before) << package;
        EXPECT_EQ(Items(package + "/Contents"), contentsBefore) << package;
        EXPECT_EQ(Read(package + "/Contents/Database"), bytes) << package;
    }
}
