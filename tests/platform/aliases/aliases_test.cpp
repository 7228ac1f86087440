// Alias records on real files: making, resolving (path, relative path, identity), what they
// tell, alias files, and the file descriptor coercions.
#include "platform/aliases/aliases.h"
#include "platform/aliases/aliasrecord.h"
#include "platform/aliases/filedescs.h"
#include "platform/aliases/resolve.h"

#include "platform/appleevents/appleevents.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder and helpers that take paths relative to it. The fixture owns
// the alias handles listed in made, so a test that gets a handle by another way than Make has to
// add it there.
class Aliases : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Made()); }
    void TearDown() override
    {
        for (AliasHandle a : made)
            DisposeHandle(reinterpret_cast<Handle>(a));
    }
    std::string P(const std::string& rel) const { return dir + "/" + rel; }
    // Writes a file, making the folders above it first and replacing older contents. The stream is
    // a temporary and closes at the end of the statement, so the text is on disk when the function
    // returns.
    void Put(const std::string& rel, const std::string& text = "x")
    {
        fs::create_directories(fs::path(P(rel)).parent_path());
        std::ofstream(P(rel)) << text;
    }
    // Makes an alias to a path and hands its ownership to the fixture. With a from-file the record
    // also gets the relative path from there to the target; an empty one leaves it out.
    AliasHandle Make(const std::string& target, const std::string& from = "")
    {
        AliasHandle a = nullptr;
        EXPECT_EQ(qb::aliases::NewAliasForPath(target, from, &a), noErr) << target;
        made.push_back(a);
        return a;
    }
    FSRef Ref(const std::string& path)
    {
        FSRef r;
        EXPECT_EQ(qb::files::MakeFSRef(path, r), noErr) << path;
        return r;
    }
    std::string PathOf(const FSRef& r)
    {
        std::string p;
        EXPECT_EQ(qb::files::PathOf(r, p), noErr);
        return p;
    }
    // Resolves an alias to a path and checks the error code on the way, so a test that expects a
    // failure can ignore the returned string. A null changed means the caller does not ask whether
    // the record was updated.
    std::string Resolve(AliasHandle a, const std::string& from, OSErr want = noErr, bool* changed = nullptr)
    {
        std::string found;
        EXPECT_EQ(qb::aliases::ResolveAliasToPath(a, from, found, changed), want);
        return found;
    }
    // Turns the length-prefixed name into an ordinary string; the first byte is the length.
    static std::string Info(AliasHandle a, AliasInfoType index)
    {
        Str63 s;
        EXPECT_EQ(GetAliasInfo(a, index, s), noErr);
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    }

    // Declared before dir, which is initialised from it, and destroyed after it.
    qb::test::TempFolder folder { "aliases" };
    std::string dir = folder.Path();
    std::vector<AliasHandle> made;
};

TEST_F(Aliases, MakingNeedsAnExistingTarget)
{
    FSSpec missing;
    ASSERT_EQ(qb::files::MakeFSSpec(P("nothing"), missing), fnfErr);
    // Not null to begin with, so the check below proves that a failed NewAlias clears the result.
    AliasHandle a = reinterpret_cast<AliasHandle>(1);
    EXPECT_EQ(NewAlias(nullptr, &missing, &a), fnfErr);
    EXPECT_EQ(a, nullptr);

    Put("here.txt");
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(P("here.txt"), spec), noErr);
    ASSERT_EQ(NewAlias(nullptr, &spec, &a), noErr);
    made.push_back(a);
    EXPECT_EQ(GetAliasSize(a), GetHandleSize(reinterpret_cast<Handle>(a)));
    FSSpec back;
    // Starts as the opposite of the expected answer, so the call has to write it.
    Boolean changed = true;
    ASSERT_EQ(ResolveAlias(nullptr, a, &back, &changed), noErr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(back.parID, spec.parID);
    // Compares the length byte and the characters it counts; bytes after the name may differ.
    EXPECT_EQ(std::memcmp(back.name, spec.name, spec.name[0] + 1), 0);
}

TEST_F(Aliases, ResolutionFollowsAMovedTarget)
{
    Put("inbox/report.txt");
    FSRef target = Ref(P("inbox/report.txt"));
    AliasHandle a = nullptr;
    ASSERT_EQ(FSNewAlias(nullptr, &target, &a), noErr);
    made.push_back(a);
    Size before = GetAliasSize(a);

    // Moved behind the File Manager's back, into another folder, under another name.
    fs::create_directories(P("archive/2024"));
    // A rename keeps the file's identity while its folder and name both change, so neither the old
    // path nor the old name can lead to it.
    ASSERT_EQ(::rename(P("inbox/report.txt").c_str(), P("archive/2024/old report.txt").c_str()), 0);
    FSRef found;
    Boolean changed = false;
    ASSERT_EQ(FSResolveAlias(nullptr, a, &found, &changed), noErr);
    EXPECT_EQ(PathOf(found), P("archive/2024/old report.txt"));
    EXPECT_TRUE(changed);
    EXPECT_NE(GetAliasSize(a), before); // the record now names the new place
    EXPECT_EQ(Info(a, asiAliasName), "old report.txt");

    // The updated record finds it by path at once; a deleted target is not found.
    changed = true;
    ASSERT_EQ(FSResolveAlias(nullptr, a, &found, &changed), noErr);
    EXPECT_FALSE(changed);
    // With the file itself gone, its path and its identity both lead nowhere.
    fs::remove(P("archive/2024/old report.txt"));
    EXPECT_EQ(FSResolveAlias(nullptr, a, &found, &changed), fnfErr);
}

TEST_F(Aliases, TargetMovedToTheTrashIsFoundThere)
{
    Put("doc.txt");
    AliasHandle a = Make(P("doc.txt"));
    // The variable must be set, since a string cannot be built from a null pointer. The folder
    // must also be on the same file system as the test folder, or the rename below fails.
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files";
    fs::create_directories(trash);
    // The new name differs from the recorded one, as when a trash already holds a file of that
    // name, so the item is known by more than its name.
    ASSERT_EQ(::rename(P("doc.txt").c_str(), (trash + "/doc.2.txt").c_str()), 0);
    EXPECT_EQ(Resolve(a, ""), trash + "/doc.2.txt");
    // The trash is not reached through P, so the test takes its file out itself.
    fs::remove(trash + "/doc.2.txt");
}

TEST_F(Aliases, RelativePathFindsACopyWhenTheOriginalIsGone)
{
    Put("project/notes.db");
    Put("project/media/pic.png");
    // The record now holds the way from notes.db to the picture, media/pic.png, next to the full
    // path.
    AliasHandle a = Make(P("project/media/pic.png"), P("project/notes.db"));
    // The whole folder copied elsewhere (new identities) and the original removed.
    fs::copy(P("project"), P("copy"), fs::copy_options::recursive);
    fs::remove_all(P("project"));
    bool changed = false;
    // The recorded path and identity are gone, so the relative path is followed from the given
    // file: copy/notes.db leads to copy/media/pic.png. The record is then updated, which is why
    // changed is true.
    EXPECT_EQ(Resolve(a, P("copy/notes.db"), noErr, &changed), P("copy/media/pic.png"));
    EXPECT_TRUE(changed);
    // Without the from-file there is nothing left to find it by.
    fs::remove_all(P("copy/media"));
    Resolve(a, "", fnfErr);
}

TEST_F(Aliases, RecordedPathComesBeforeTheRelativeOne)
{
    Put("a/notes.db");
    Put("a/pic.png", "original");
    AliasHandle a = Make(P("a/pic.png"), P("a/notes.db"));
    // Both pictures now exist. The relative path from b/notes.db would give b/pic.png, but the
    // recorded full path is tried first and still works.
    fs::copy(P("a"), P("b"), fs::copy_options::recursive);
    EXPECT_EQ(Resolve(a, P("b/notes.db")), P("a/pic.png"));
}

TEST_F(Aliases, ReplacedFileAtThePathIsTakenAndTheRecordRefreshed)
{
    Put("saved.txt", "one");
    AliasHandle a = Make(P("saved.txt"));
    // Saving through a temporary file and a rename gives the path a new identity.
    Put("saved.tmp", "two");
    // The path stays the same but now belongs to another file. The alias accepts it, and changed
    // is true because the recorded identity had to be replaced.
    ASSERT_EQ(::rename(P("saved.tmp").c_str(), P("saved.txt").c_str()), 0);
    bool changed = false;
    EXPECT_EQ(Resolve(a, "", noErr, &changed), P("saved.txt"));
    EXPECT_TRUE(changed);
    // The record was brought up to date by the call before, so nothing is left to change.
    Resolve(a, "", noErr, &changed);
    EXPECT_FALSE(changed);
}

TEST_F(Aliases, KindMustMatch)
{
    fs::create_directories(P("thing"));
    AliasHandle a = Make(P("thing"));
    fs::remove(P("thing"));
    Put("thing"); // a file where the folder was
    // Something does exist at the recorded path, but a file does not answer for a recorded folder.
    Resolve(a, "", fnfErr);
}

// An alias whose record lacks what was added to tell items apart (as records made before it).
AliasHandle WithoutBirthSizeAndChange(AliasHandle a)
{
    qb::aliases::AliasData d;
    EXPECT_EQ(
        qb::aliases::DecodeAlias(reinterpret_cast<const uint8_t*>(*a), size_t(GetAliasSize(a)), d), noErr);
    // The record is unpacked, stripped of these three fields and packed again, so the path, the
    // name and the numbers stay as they were.
    d.birthTime.reset();
    d.size.reset();
    d.changeTime.reset();
    std::vector<uint8_t> bytes;
    EXPECT_EQ(qb::aliases::EncodeAlias(d, bytes), noErr);
    Handle h = nullptr;
    // Copies the bytes into a new handle, which the caller must add to made. The alias passed in
    // is left as it was.
    EXPECT_EQ(PtrToHand(bytes.data(), &h, long(bytes.size())), noErr);
    return reinterpret_cast<AliasHandle>(h);
}

TEST_F(Aliases, ReusedInodeIsNeverTakenForTheTarget)
{
    struct Case {
        const char* name;
        bool oldRecord; // made before birth time, size and change time were kept
        const char* newName; // the later item, in another folder nearby
    } cases[] = {
        { "another name", false, "other.txt" },
        { "the same name", false, "report.txt" },
        { "another name, old record", true, "other.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are cleared so that no file of an earlier case can be found in this one.
        fs::remove_all(P("inbox"));
        fs::remove_all(P("later"));
        Put("inbox/report.txt", "the report");
        AliasHandle a = Make(P("inbox/report.txt"));
        if (c.oldRecord) {
            a = WithoutBirthSizeAndChange(a);
            made.push_back(a);
        }
        // Made before the target is deleted, or the new folder itself could be given the freed
        // inode number.
        fs::create_directories(P("later"));
        struct stat st;
        ASSERT_EQ(::stat(P("inbox/report.txt").c_str(), &st), 0);
        // Has to be read while the file still exists.
        ino_t old = st.st_ino;
        ASSERT_EQ(::unlink(P("inbox/report.txt").c_str()), 0);

        // New files until one is given the freed inode number; it then takes its name.
        bool reused = false;
        // The files stay in place while the search goes on, so each new one needs a different
        // inode. The limit ends the loop on file systems that do not give a number out again.
        for (int i = 0; i < 2000 && !reused; ++i) {
            std::string rel = "later/" + std::to_string(i) + ".tmp";
            // 14 bytes, where the report had 10, so the size differs from the record as well.
            Put(rel, "something else");
            reused = ::stat(P(rel).c_str(), &st) == 0 && st.st_ino == old;
            if (reused) {
                // Renaming keeps the inode, so the later item ends up with both the old number and
                // the name the case asks for.
                ASSERT_EQ(::rename(P(rel).c_str(), P(std::string("later/") + c.newName).c_str()), 0);
            }
        }
        // This leaves the whole test and not only the case: without a reused number there is
        // nothing to check.
        if (!reused)
            GTEST_SKIP() << "this file system gives no freed inode number out again";
        Resolve(a, "", fnfErr);
    }
}

TEST(AliasIdentity, ItemWithTheRecordedNumbersMustMatchWhatTheRecordTells)
{
    using qb::aliases::Timestamp;
    using qb::aliases::detail::IsRecordedItem;
    using qb::aliases::detail::ItemFacts;
    qb::aliases::AliasData d;
    d.absolutePath = "/notes/report.txt";
    d.leaf = "report.txt";
    d.hasIdentity = true;
    d.dev = 7;
    d.ino = 42;
    // In order: the two numbers of the identity, whether it is a folder, the birth time, the size
    // and the change time. These agree with the record.
    ItemFacts same { 7, 42, false, Timestamp { 100, 5 }, 10, Timestamp { 200, 0 } };

    d.birthTime = Timestamp { 100, 5 };
    // With equal birth times the name no longer matters, so a renamed target is still recognised.
    EXPECT_TRUE(IsRecordedItem(d, same, "renamed.txt"));
    ItemFacts later = same;
    // A difference of one in the smaller part of the time is enough to refuse the item, even under
    // the recorded name.
    later.birthTime = Timestamp { 100, 6 };
    EXPECT_FALSE(IsRecordedItem(d, later, "report.txt"));
    ItemFacts folder = same;
    // The numbers and the birth time still agree, so the kind alone causes the refusal.
    folder.folder = true;
    EXPECT_FALSE(IsRecordedItem(d, folder, "report.txt"));
    ItemFacts otherInode = same;
    // Without the recorded inode, the matching name, time and size do not help.
    otherInode.ino = 43;
    EXPECT_FALSE(IsRecordedItem(d, otherInode, "report.txt"));

    // No birth time on the file system: the name, else size and change time together.
    ItemFacts noBirth = same;
    noBirth.birthTime.reset();
    d.size = 10;
    d.changeTime = Timestamp { 200, 0 };
    EXPECT_TRUE(IsRecordedItem(d, noBirth, "report.txt"));
    // The name is wrong, but the size of 10 and the change time of 200 both agree, and together
    // they are enough.
    EXPECT_TRUE(IsRecordedItem(d, noBirth, "renamed.txt"));
    // Now the size alone agrees. That does not make up for a different name, while the recorded
    // name is still enough by itself.
    noBirth.changeTime = Timestamp { 201, 0 };
    EXPECT_TRUE(IsRecordedItem(d, noBirth, "report.txt"));
    EXPECT_FALSE(IsRecordedItem(d, noBirth, "renamed.txt"));

    // A record without these fields: the name and kind decide; the leaf falls back to the path.
    qb::aliases::AliasData old = d;
    old.birthTime.reset();
    old.size.reset();
    old.changeTime.reset();
    // The name to compare is now taken from the end of the recorded path, /notes/report.txt.
    old.leaf.clear();
    EXPECT_TRUE(IsRecordedItem(old, same, "report.txt"));
    EXPECT_FALSE(IsRecordedItem(old, same, "renamed.txt"));
    EXPECT_FALSE(IsRecordedItem(old, folder, "report.txt"));
}

TEST_F(Aliases, OldRecordStillFollowsATargetMovedUnderItsName)
{
    Put("inbox/report.txt");
    AliasHandle a = WithoutBirthSizeAndChange(Make(P("inbox/report.txt")));
    // Make has already listed the complete record; the shortened copy is a handle of its own.
    made.push_back(a);
    fs::create_directories(P("archive"));
    // Only the folder changes. A record without times and size needs the name to stay the same.
    ASSERT_EQ(::rename(P("inbox/report.txt").c_str(), P("archive/report.txt").c_str()), 0);
    bool changed = false;
    EXPECT_EQ(Resolve(a, "", noErr, &changed), P("archive/report.txt"));
    EXPECT_TRUE(changed);
}

TEST_F(Aliases, InfoGivesTheNamesAboveTheTarget)
{
    Put("Work/Media/Pond.jpg");
    AliasHandle a = Make(P("Work/Media/Pond.jpg"));
    EXPECT_EQ(Info(a, asiAliasName), "Pond.jpg");
    // Positive indices count upwards from the target: 1 is its folder, 2 the folder above that.
    EXPECT_EQ(Info(a, 1), "Media");
    EXPECT_EQ(Info(a, 2), "Work");
    EXPECT_EQ(Info(a, asiServerName), "");
    EXPECT_EQ(Info(a, asiZoneName), "");
    // The name depends on the machine that runs the test, so all that can be checked is that there
    // is one.
    EXPECT_FALSE(Info(a, asiVolumeName).empty());
    EXPECT_EQ(Info(a, 200), ""); // above the volume's root: nothing
    EXPECT_TRUE(qb::aliases::IsRecordedVolumeMounted(a));
}

// A version 2 record of the original platform naming "Macintosh HD:Work:Media:Pond.jpg".
std::vector<uint8_t> ClassicRecord()
{
    // Only the fields these tests need are filled in; the rest of the 150-byte header stays zero.
    // The names start with a length byte at offsets 10 and 50.
    std::vector<uint8_t> b(150, 0);
    b[7] = 2;
    const char vol[] = "Macintosh HD";
    // sizeof counts the terminator of the array, which is no part of the name.
    b[10] = sizeof vol - 1;
    std::memcpy(&b[11], vol, sizeof vol - 1);
    const char name[] = "Pond.jpg";
    b[50] = sizeof name - 1;
    std::memcpy(&b[51], name, sizeof name - 1);
    std::string path = "Macintosh HD:Work:Media:Pond.jpg";
    // Item 2 is the colon path. Its 32 bytes are an even number, so no pad byte follows.
    b.insert(b.end(), { 0, 2, 0, uint8_t(path.size()) });
    b.insert(b.end(), path.begin(), path.end());
    b.insert(b.end(), { 0xFF, 0xFF, 0, 0 });
    // The size can be filled in only when all items are there.
    b[4] = uint8_t(b.size() >> 8);
    b[5] = uint8_t(b.size());
    return b;
}

TEST_F(Aliases, RecordFromTheOriginalPlatformIsFoundBesideTheNoteFile)
{
    std::vector<uint8_t> bytes = ClassicRecord();
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AliasHandle a = reinterpret_cast<AliasHandle>(h);
    made.push_back(a);
    EXPECT_EQ(Info(a, asiAliasName), "Pond.jpg");
    EXPECT_EQ(Info(a, asiVolumeName), "Macintosh HD");
    EXPECT_EQ(Info(a, 1), "Media");

    Put("Notes/notes.db");
    // Nothing with the recorded name lies near the note file yet, and the old path means nothing
    // here.
    Resolve(a, P("Notes/notes.db"), fnfErr);
    Put("Notes/Pond.jpg");
    EXPECT_EQ(Resolve(a, P("Notes/notes.db")), P("Notes/Pond.jpg"));
    // Two ends of the old path now lead to a file from the folder Notes: Pond.jpg and
    // Media/Pond.jpg. The longer one agrees with more of the path and is preferred.
    Put("Notes/Media/Pond.jpg"); // the longer tail of the old path wins
    EXPECT_EQ(Resolve(a, P("Notes/notes.db")), P("Notes/Media/Pond.jpg"));
}

TEST_F(Aliases, DamagedRecordIsAParameterError)
{
    // 12 bytes with a size word of 12, so the size is in order and the version number 9 is what
    // makes the record unreadable.
    Handle h = NewHandleClear(12);
    (*h)[5] = 12;
    (*h)[7] = 9;
    made.push_back(reinterpret_cast<AliasHandle>(h));
    std::string found;
    EXPECT_EQ(
        qb::aliases::ResolveAliasToPath(reinterpret_cast<AliasHandle>(h), "", found, nullptr), paramErr);
    Str63 s;
    EXPECT_EQ(GetAliasInfo(reinterpret_cast<AliasHandle>(h), 0, s), paramErr);
    // A missing handle has its own error, apart from the one for a damaged record.
    EXPECT_EQ(GetAliasInfo(nullptr, 0, s), nilHandleErr);
}

TEST_F(Aliases, SymbolicLinkAliasFiles)
{
    Put("docs/target.txt");
    fs::create_directories(P("links"));
    FSRef target = Ref(P("docs/target.txt")), links = Ref(P("links"));
    FSRef link;
    ASSERT_EQ(qb::aliases::MakeSymlinkAliasFile(target, links, "to target", &link), noErr);
    // The link's text is relative to the folder it lies in: up out of links, then down into docs.
    EXPECT_EQ(fs::read_symlink(P("links/to target")).string(), "../docs/target.txt");
    // A name already in use is reported, and the existing link is not replaced.
    EXPECT_EQ(qb::aliases::MakeSymlinkAliasFile(target, links, "to target", nullptr), dupFNErr);

    // Both start as the opposite of what is expected, so the call must set them.
    Boolean isAlias = false, isFolder = true;
    ASSERT_EQ(FSIsAliasFile(&link, &isAlias, &isFolder), noErr);
    EXPECT_TRUE(isAlias);
    EXPECT_FALSE(isFolder);
    FSRef plain = target;
    ASSERT_EQ(FSIsAliasFile(&plain, &isAlias, &isFolder), noErr);
    EXPECT_FALSE(isAlias);

    // A chain: links/second -> links/to target -> docs/target.txt.
    ASSERT_EQ(::symlink("to target", P("links/second").c_str()), 0);
    Boolean wasAliased = false;
    FSRef r = Ref(P("links/second"));
    ASSERT_EQ(FSResolveAliasFile(&r, false, &isFolder, &wasAliased), noErr);
    EXPECT_TRUE(wasAliased);
    // With false for the chain argument, resolving stops after one step, although the result is
    // itself a link.
    EXPECT_EQ(PathOf(r), P("links/to target"));
    // The call replaced the reference with what it found, so the test has to start again from the
    // link.
    r = Ref(P("links/second"));
    ASSERT_EQ(FSResolveAliasFile(&r, true, &isFolder, &wasAliased), noErr);
    EXPECT_EQ(PathOf(r), P("docs/target.txt"));
    // Not an alias: unchanged.
    ASSERT_EQ(FSResolveAliasFile(&r, true, &isFolder, &wasAliased), noErr);
    // r was left at the plain file by the call before, so this call has nothing to resolve.
    EXPECT_FALSE(wasAliased);
    EXPECT_EQ(PathOf(r), P("docs/target.txt"));
    // Dangling and looping links.
    ASSERT_EQ(::symlink("gone", P("links/dangling").c_str()), 0);
    r = Ref(P("links/dangling"));
    EXPECT_EQ(FSResolveAliasFile(&r, true, &isFolder, &wasAliased), fnfErr);
    // A link that names itself. Following it must end with an error and not go on for ever.
    ASSERT_EQ(::symlink("loop", P("links/loop").c_str()), 0);
    r = Ref(P("links/loop"));
    EXPECT_EQ(FSResolveAliasFile(&r, true, &isFolder, &wasAliased), fnfErr);
}

TEST_F(Aliases, FlaggedAliasFileWithItsResource)
{
    fs::create_directories(P("Folder"));
    AliasHandle a = Make(P("Folder"));
    Handle h = reinterpret_cast<Handle>(a);
    // The alias record goes into the resource as it stands, byte for byte.
    std::vector<uint8_t> record(*h, *h + GetHandleSize(h));
    std::vector<qb::res::ForkEntry> entries(1);
    entries[0].type = FourCC("alis");
    entries[0].id = 0;
    entries[0].data = record;
    std::vector<uint8_t> fork;
    ASSERT_EQ(qb::res::WriteFork(0, entries, fork), noErr);
    ASSERT_EQ(qb::forks::WriteResourceFork(P("Folder alias"), fork), noErr);
    std::array<uint8_t, 32> finder {};
    finder[0] = 'f', finder[1] = 'd', finder[2] = 'r', finder[3] = 'p';
    // The file's type takes the first four bytes and its creator the next four; the flags follow
    // at 8 with the high byte first, so this sets 0x8000.
    finder[8] = 0x80; // the alias flag
    ASSERT_EQ(qb::forks::WriteFinderInfo(P("Folder alias"), finder), noErr);

    FSRef r = Ref(P("Folder alias"));
    Boolean isAlias = false, isFolder = false, wasAliased = false;
    ASSERT_EQ(FSIsAliasFile(&r, &isAlias, &isFolder), noErr);
    EXPECT_TRUE(isAlias);
    ASSERT_EQ(FSResolveAliasFile(&r, true, &isFolder, &wasAliased), noErr);
    EXPECT_TRUE(wasAliased);
    EXPECT_TRUE(isFolder);
    // The reference has been replaced by the target's own.
    EXPECT_EQ(PathOf(r), P("Folder"));

    // The same through the FSSpec form.
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(P("Folder alias"), spec), noErr);
    ASSERT_EQ(ResolveAliasFile(&spec, true, &isFolder, &wasAliased), noErr);
    // Here too the result overwrites the argument: the spec named the alias file before the call
    // and now names the folder.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "Folder");
}

class FileDescriptors : public Aliases {
protected:
    void SetUp() override
    {
        Aliases::SetUp();
        // The reset comes before the coercions are installed, so that they are added to a fresh
        // state.
        qb::ae::ResetAppleEventState();
        qb::aliases::InstallFileDescriptorCoercions();
    }
    void TearDown() override
    {
        // The Apple event state goes first and the folder and its handles last, the reverse of
        // SetUp.
        qb::ae::ResetAppleEventState();
        Aliases::TearDown();
    }
};

// Goes through all 16 pairs of the four forms, a form to itself included. The name contains a
// space, which must also come through the URL form unharmed.
TEST_F(FileDescriptors, EveryFormCoercesToEveryOther)
{
    Put("My File.txt");
    std::string path = P("My File.txt");
    for (DescType from : { typeFSS, typeFSRef, typeFileURL, typeAlias }) {
        AEDesc start;
        ASSERT_EQ(qb::aliases::MakeFileDesc(path, from, &start), noErr);
        for (DescType to : { typeFSS, typeFSRef, typeFileURL, typeAlias }) {
            AEDesc out;
            ASSERT_EQ(AECoerceDesc(&start, to, &out), noErr);
            EXPECT_EQ(out.descriptorType, to);
            std::string back;
            // The path is read from the coerced descriptor itself, so an equal path shows that the
            // data was converted and not only the type.
            EXPECT_EQ(qb::aliases::PathOfFileDesc(out, back), noErr);
            EXPECT_EQ(back, path);
            // Each coercion gives a descriptor of its own, which has to be disposed of separately
            // from the one it came from.
            AEDisposeDesc(&out);
        }
        AEDisposeDesc(&start);
    }
}

TEST_F(FileDescriptors, FSSpecFormIsSeventyBigEndianBytes)
{
    FSSpec spec;
    spec.vRefNum = -2;
    spec.parID = 0x01020304;
    spec.name[0] = 3;
    std::memcpy(spec.name + 1, "abc", 3);
    // 2 bytes for the volume, 4 for the parent and 64 for the name with its length byte.
    UInt8 b[70];
    qb::aliases::FSSpecToBytes(spec, b);
    // -2 becomes FF FE, and the parent's bytes run from high to low. The last 0 is the byte right
    // after the name.
    const UInt8 head[] = { 0xFF, 0xFE, 1, 2, 3, 4, 3, 'a', 'b', 'c', 0 };
    EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
    FSSpec back;
    ASSERT_EQ(qb::aliases::FSSpecFromBytes(b, 70, back), noErr);
    EXPECT_EQ(back.parID, spec.parID);
    EXPECT_EQ(qb::aliases::FSSpecFromBytes(b, 69, back), paramErr);
    // Offset 6 is the name's length byte. The field has room for 63 characters after it, so 64 is
    // refused.
    b[6] = 64;
    EXPECT_EQ(qb::aliases::FSSpecFromBytes(b, 70, back), paramErr);
}

TEST_F(FileDescriptors, MissingFilesAndForeignURLs)
{
    // A file about to be made: "fss " names it, "fsrf" and "alis" cannot.
    AEDesc d;
    EXPECT_EQ(qb::aliases::MakeFileDesc(P("new.txt"), typeFSS, &d), noErr);
    AEDisposeDesc(&d);
    // These two forms stand for an item that exists, so a missing file is an error as soon as they
    // are made.
    EXPECT_EQ(qb::aliases::MakeFileDesc(P("new.txt"), typeFSRef, &d), fnfErr);
    EXPECT_EQ(qb::aliases::MakeFileDesc(P("new.txt"), typeAlias, &d), fnfErr);
    std::string web = "https://example.com/a";
    ASSERT_EQ(AECreateDesc(typeFileURL, web.data(), Size(web.size()), &d), noErr);
    std::string path;
    // The descriptor itself is well formed, but its address does not name a local file, so there
    // is no path to give.
    EXPECT_EQ(qb::aliases::PathOfFileDesc(d, path), errAECoercionFail);
    AEDesc out;
    EXPECT_NE(AECoerceDesc(&d, typeFSS, &out), noErr);
    AEDisposeDesc(&d);
    // Five bytes where this form needs 70, which counts as damaged data and not as a failed
    // coercion.
    ASSERT_EQ(AECreateDesc(typeFSS, "short", 5, &d), noErr);
    EXPECT_EQ(qb::aliases::PathOfFileDesc(d, path), errAECorruptData);
    AEDisposeDesc(&d);
}

} // namespace
