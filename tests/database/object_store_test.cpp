// The object store: files and pictures stored once (shared only for equal bytes), its own folder
// only, files removed once the save that dropped them is on disk, hostile names touching nothing.
#include "note_file_fixture.h"

#include "database/HelpObjectDB.h"
#include "database/ObjectDB.h"
#include "platform/images/graphics.h"
#include "platform/images/imagecodec.h"
#include "platform/memory/memory.h"
#include "platform/process/checksum.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"
#include "tests/support/object_deletions.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace nftest;
namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// An index record of version 258 with the given names and stamp.
Bytes Index(const std::vector<std::string>& names, uint32_t stamp, int32_t firstID = 0x00200000)
{
    Bytes b;
    Put16(b, 258);
    Put16(b, 16);
    Put32(b, uint32_t(names.size()));
    Put32(b, 24);
    Put32(b, 52);
    Put16(b, 0);
    Put32(b, stamp);
    Put16(b, 0);
    int32_t id = firstID;
    for (const std::string& name : names) {
        Put32(b, uint32_t(id++));
        Put32(b, 0);
        b.push_back(uint8_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        b.resize(b.size() + 31 - name.size(), 0);
        b.resize(b.size() + 12, 0);
    }
    return b;
}

using Deletions = qb::test::ObjectDeletions;

} // namespace

TEST_F(NoteFileTest, ObjectsAreSharedOnlyForEqualBytesAndLeaveAfterTheSave)
{
    // A name of 28 characters gives a folder of its first 26 and " data".
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("A note file name of 28 chars")));
    CObjectDB& store = *f.GetObjectDB();
    EXPECT_EQ(fs::path(store.FolderPath()).filename(), "A note file name of 28 cha data");
    Write(Path("picture.png"), "picture bytes");
    Write(Path("other.png"), "other bytes");

    int32_t a = store.AddFile(Path("picture.png"));
    ASSERT_GT(a, 0xFFFFF);
    EXPECT_EQ(store.AddFile(Path("picture.png")), a);
    EXPECT_EQ(Items(store.FolderPath()), std::vector<std::string> { "picture.png" });

    // A checksum alone does not make two files the same.
    const int32_t otherSum = int32_t(qb::Adler32(qb::kAdler32Start, "other bytes", 11));
    store.SetKey(a, 2, otherSum);
    int32_t b = store.AddFile(Path("other.png"));
    EXPECT_NE(b, a);
    std::string bPath;
    ASSERT_TRUE(store.GetObjectFilePath(b, bPath));
    EXPECT_EQ(Read(bPath), "other bytes");

    // The scan takes files the index lacks, never temporary files of an interrupted write.
    Write(store.FolderPath() + "/found.txt", "found");
    Write(store.FolderPath() + "/found.txt.tmp-a1b2c3", "partial");
    store.ScanFolder();
    ASSERT_EQ(store.Entries().size(), 3u);
    EXPECT_EQ(store.Entries()[2].name, "found.txt");
    fs::remove(store.FolderPath() + "/found.txt.tmp-a1b2c3");
    store.Retain(store.Entries()[2].id, false);

    // Purged objects stay on disk until the save that drops them; a marked one stays.
    store.Retain(a, true);
    Deletions deletions;
    deletions.DependUpon(&store);
    store.PurgeUnused();
    EXPECT_EQ(deletions.ids, std::vector<int32_t> { b });
    EXPECT_TRUE(fs::exists(bPath));
    f.Flush(); // the saved index still holds it
    EXPECT_TRUE(fs::exists(bPath));
    store.Write();
    f.Flush();
    EXPECT_FALSE(fs::exists(bPath));
    EXPECT_EQ(Items(store.FolderPath()),
        (std::vector<std::string> { ".KVT_Object_Index", "found.txt", "picture.png" }));
    deletions.CancelDependency(&store);
    f.Close(true);
    EXPECT_EQ(HasN(ReadDisk(Path("A note file name of 28 chars.quillbox")), FourCC("ZOBF"), 500), 1u);
}

TEST_F(NoteFileTest, PicturesAreStoredOnceAsPictureFiles)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Pictures")));
    CObjectDB& store = *f.GetObjectDB();
    auto picture = [](uint32_t colour, qb::images::Kind kind) {
        qb::images::Raster raster;
        raster.width = 4;
        raster.height = 3;
        raster.argb.assign(12, colour);
        std::vector<uint8_t> bytes;
        if (kind == qb::images::Kind::PICT)
            bytes = qb::images::RasterToPicture(raster);
        else
            EXPECT_EQ(qb::images::EncodeImage(raster, kind, bytes), noErr);
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        return h;
    };
    Owned red(picture(0xFFFF0000, qb::images::Kind::PICT));
    Owned blue(picture(0xFF0000FF, qb::images::Kind::PICT));
    Owned png(picture(0xFF00FF00, qb::images::Kind::PNG));

    Rect bounds = { 9, 9, 9, 9 };
    int32_t a = store.AddPicture(red.h, FourCC("PICT"), &bounds, "red");
    ASSERT_NE(a, -1);
    EXPECT_EQ(bounds.bottom, 3);
    EXPECT_EQ(bounds.right, 4);
    EXPECT_EQ(store.AddPicture(red.h, FourCC("PICT"), nullptr, "again"), a);
    // A checksum shared by another picture's data is not enough to share the object.
    store.SetKey(a, 2, int32_t(qb::Adler32(qb::kAdler32Start, *blue.h, size_t(GetHandleSize(blue.h)))));
    int32_t b = store.AddPicture(blue.h, FourCC("PICT"), nullptr, "");
    EXPECT_NE(b, a);
    bounds = { 9, 9, 9, 9 };
    int32_t c = store.AddPicture(png.h, FourCC("PNGf"), &bounds, "green.png");
    EXPECT_EQ(bounds.bottom, 3);
    std::string path;
    ASSERT_TRUE(store.GetObjectFilePath(c, path));
    std::string bytes = Read(path);
    ASSERT_GT(bytes.size(), 512u);
    EXPECT_EQ(qb::images::SniffKind(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        qb::images::Kind::PICT);
    EXPECT_EQ(Items(store.FolderPath()),
        (std::vector<std::string> { std::to_string(b) + ".pict", "green.png.pict", "red.pict" }));
    f.Close(true);
}

TEST_F(NoteFileTest, TheLaterCopyOfTheIndexWins)
{
    struct Case {
        uint32_t resourceStamp, folderStamp;
        std::string expected;
    };
    for (const Case& c : { Case { 100, 200, "folder.png" }, Case { 200, 100, "resource.png" } }) {
        const std::string path = Path("Stamps" + std::to_string(c.folderStamp));
        WriteFixture(path,
            { { FourCC("ZVER"), 500, "", { 2, 8, 0, 16, 0, 0 } }, { FourCC("ZCLO"), 500, "", { 0, 0, 0, 0 } },
                { FourCC("ZOBJ"), 500, "Objects", Index({ "resource.png" }, c.resourceStamp) } });
        fs::create_directory(path + " data");
        Bytes folderIndex = Index({ "folder.png" }, c.folderStamp);
        Write(path + " data/.KVT_Object_Index", std::string(folderIndex.begin(), folderIndex.end()));
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, path));
        ASSERT_EQ(f.GetObjectDB()->Entries().size(), 1u);
        EXPECT_EQ(f.GetObjectDB()->Entries()[0].name, c.expected);
        f.Close(true);
    }
}

// Names from the index that are not one plain name, a folder recorded elsewhere, links out of
// the folder and a folder that is itself a link: the store touches none of what they lead to.
TEST_F(NoteFileTest, HostileObjectNamesTouchNothingElse)
{
    fs::create_directories(Path("outside"));
    Write(Path("victim"), "keep me");
    Write(Path("outside/file"), "keep me too");
    const std::vector<std::string> hostile
        = { "../victim", "/tmp", ".KVT_Object_Index", "..", "a/../../victim" };
    std::vector<std::string> names = hostile;
    names.push_back("linked");
    names.push_back("own.png");
    WriteFixture(Path("Hostile"),
        { { FourCC("ZVER"), 500, "", { 2, 8, 0, 16, 0, 0 } }, { FourCC("ZCLO"), 500, "", { 0, 0, 0, 0 } },
            { FourCC("ZOBJ"), 500, "Objects", Index(names, 100) },
            { FourCC("ZOBF"), 500, "Objects folder", Str(Path("outside")) } });
    fs::create_directory(Path("Hostile data"));
    Write(Path("Hostile data/own.png"), "own");
    fs::create_symlink(Path("victim"), Path("Hostile data/linked"));
    fs::create_symlink(Path("outside/file"), Path("Hostile data/scanned"));
    Bytes folderIndex = Index(hostile, 50, 0x00300000);
    Write(Path("Hostile data/.KVT_Object_Index"), std::string(folderIndex.begin(), folderIndex.end()));

    // A second note file whose objects folder is a link to another folder.
    WriteFixture(Path("Linked"),
        { { FourCC("ZVER"), 500, "", { 2, 8, 0, 16, 0, 0 } }, { FourCC("ZCLO"), 500, "", { 0, 0, 0, 0 } },
            { FourCC("ZOBJ"), 500, "Objects", Index({ "file" }, 100) } });
    fs::create_directory_symlink(Path("outside"), Path("Linked data"));

    for (const char* name : { "Hostile", "Linked" }) {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path(name)));
        CObjectDB& store = *f.GetObjectDB();
        for (const objindex::Entry& e : store.Entries())
            EXPECT_TRUE(objindex::IsPlainObjectName(e.name)) << e.name;
        store.ScanFolder();
        store.ResetRetainCounts();
        store.GetOrphans();
        store.PurgeUnused();
        store.Write();
        Write(Path("added.png"), "added");
        store.AddFile(Path("added.png"));
        f.Close(true);
    }
    EXPECT_EQ(Read(Path("victim")), "keep me");
    EXPECT_EQ(Read(Path("outside/file")), "keep me too");
    EXPECT_EQ(Items(Path("outside")), std::vector<std::string> { "file" });
    EXPECT_EQ(Items(folder),
        (std::vector<std::string> {
            "Hostile", "Hostile data", "Linked", "Linked data", "added.png", "outside", "victim" }));
    // Its own folder lost the unreferenced objects (the link itself, not what it leads to); the
    // scan passed over the other link.
    EXPECT_EQ(Items(Path("Hostile data")),
        (std::vector<std::string> { ".KVT_Object_Index", "added.png", "scanned" }));
}

// The help pages' objects come from the application's index and folder, and copy into a note
// file's own store.
TEST_F(NoteFileTest, HelpObjectsAreReadOnlyAndCopyIntoNoteFiles)
{
    const std::string share = Path("share");
    fs::create_directories(share + "/HelpMedia");
    Write(share + "/HelpMedia/help.png", "help bytes");
    Bytes index = Index({ "help.png", "../victim" }, 100);
    UseShare useShare(share, { { FourCC("ZOBJ"), 501, "", index } });
    {
        CHelpObjectDB help;
        ASSERT_EQ(help.Entries().size(), 1u);
        const int32_t id = help.Entries()[0].id;
        std::string path;
        ASSERT_TRUE(help.GetObjectFilePath(id, path));
        EXPECT_EQ(path, share + "/HelpMedia/help.png");
        EXPECT_EQ(help.AddFile(path), -1);
        help.PurgeUnused();
        EXPECT_EQ(failedChecks.size(), 2u);
        failedChecks.clear();
        EXPECT_TRUE(fs::exists(path));

        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Copies")));
        int32_t copy = f.GetObjectDB()->CopyObjectFrom(help, id);
        ASSERT_NE(copy, -1);
        std::string copied;
        ASSERT_TRUE(f.GetObjectDB()->GetObjectFilePath(copy, copied));
        EXPECT_EQ(Read(copied), "help bytes");
        EXPECT_EQ(fs::path(copied).filename(), "help.png");
        EXPECT_EQ(f.GetObjectDB()->CopyObjectFrom(help, id), copy);
        f.Close(true);
    }
}
