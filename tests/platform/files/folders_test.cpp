/*
 * Checks that special folders are found or made under the XDG base folders, and that trashed items
 * land in the desktop Trash with their records and sidecars. The tests call Found, which checks
 * the result code and turns the returned reference into a path, and compare that path with one
 * built from Env. Several tests first delete the real folder, so the XDG variables must name
 * folders whose contents may be lost.
 */
#include "platform/files/files.h"
#include "platform/files/forks.h"

#include "scratch.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// A std::string cannot be built from the null that getenv gives for an unset variable, so each
// variable asked for here must be set before the test starts.
std::string Env(const char* name) { return std::getenv(name); }

class Folders : public Scratch {
protected:
    // Returns an empty string when an error is wanted, because ref is then not looked at.
    std::string Found(OSType type, bool create, OSErr want = noErr, SInt16 v = kOnSystemDisk)
    {
        FSRef ref;
        EXPECT_EQ(FSFindFolder(v, type, create, &ref), want) << FourCCText(type);
        std::string p;
        if (want == noErr) {
            EXPECT_EQ(qb::files::PathOf(ref, p), noErr);
        }
        return p;
    }
    static std::string FourCCText(OSType t)
    {
        // The high byte comes first: shifts of 24, 16, 8 and 0 turn 0x54455854 into "TEXT".
        std::string s(4, ' ');
        for (int i = 0; i < 4; ++i)
            s[size_t(i)] = char(t >> (24 - 8 * i));
        return s;
    }
    std::string TrashFiles() const { return Env("XDG_DATA_HOME") + "/Trash/files"; }
};

} // namespace

TEST_F(Folders, PreferencesAreMadeOnDemand)
{
    std::string prefs = Env("XDG_CONFIG_HOME") + "/quillbox";
    // A folder left by an earlier run would be found, and the fnfErr wanted next could not occur.
    std::filesystem::remove_all(prefs);
    Found(kPreferencesFolderType, kDontCreateFolder, fnfErr);
    EXPECT_FALSE(Exists(prefs));
    EXPECT_EQ(Found(kPreferencesFolderType, kCreateFolder), prefs);
    EXPECT_TRUE(std::filesystem::is_directory(prefs));
    SInt16 v = 0;
    SInt32 id = 0;
    // The older call answers with a volume number and a directory ID in place of a reference; both
    // start at 0 so that the checks prove they were set.
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &v, &id), noErr);
    EXPECT_EQ(v, -1);
    EXPECT_GE(id, 100);

    // Temporary items live in our private cache folder.
    std::string tmp = Found(kTemporaryFolderType, kCreateFolder);
    EXPECT_EQ(tmp, Env("XDG_CACHE_HOME") + "/quillbox/tmp");
    struct stat st;
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    // The mask 0077 keeps the group and other bits: mode 0700 gives 0 and passes, while 0755 would
    // give 0055.
    EXPECT_EQ(st.st_mode & 0077, 0u);

    // There is no System folder, nor frameworks folder, here.
    Found(kSystemFolderType, kCreateFolder, fnfErr);
    Found(kFrameworksFolderType, kDontCreateFolder, fnfErr);
    Found(FourCC("zzzz"), kCreateFolder, fnfErr);
}

TEST_F(Folders, TrashQueriesNeverCreateIt)
{
    std::filesystem::remove_all(Env("XDG_DATA_HOME") + "/Trash");
    Put(P("f"), "x");
    EXPECT_FALSE(qb::files::IsInTrash(P("f")));
    Found(kTrashFolderType, kDontCreateFolder, fnfErr);
    OSErr err = noErr;
    // With false the path is still named although nothing exists there; the next check proves that
    // asking did not make it.
    EXPECT_EQ(qb::files::TrashFolderFor(P("f"), false, err), TrashFiles());
    EXPECT_FALSE(Exists(Env("XDG_DATA_HOME") + "/Trash"));

    EXPECT_EQ(Found(kTrashFolderType, kCreateFolder), TrashFiles());
    EXPECT_TRUE(std::filesystem::is_directory(Env("XDG_DATA_HOME") + "/Trash/info"));
}

TEST_F(Folders, MoveToTrashAndTheInTrashTest)
{
    Put(P("doc"), "data");
    // The file has data, so its fork goes to the sidecar "._doc", and the move must take both
    // files.
    ASSERT_EQ(qb::forks::WriteResourceFork(P("doc"), { 1, 2 }), noErr);
    FSRef doc;
    ASSERT_EQ(qb::files::MakeFSRef(P("doc"), doc), noErr);
    FSRef trashed;
    ASSERT_EQ(qb::files::MoveToTrash(doc, &trashed), noErr);
    EXPECT_FALSE(Exists(P("doc")));
    EXPECT_FALSE(Exists(P("._doc")));
    std::string where;
    ASSERT_EQ(qb::files::PathOf(trashed, where), noErr);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(where.rfind(TrashFiles() + "/", 0), 0u) << where;
    // The reference taken before the move still names the item in its new place.
    EXPECT_EQ(FSCompareFSRefs(&doc, &trashed), noErr);
    // The name is read from the result, not taken to be "doc", because an item may get another
    // name in the Trash; its record is named after that one.
    std::string leaf = where.substr(where.rfind('/') + 1);
    EXPECT_TRUE(Exists(Env("XDG_DATA_HOME") + "/Trash/info/" + leaf + ".trashinfo"));
    // The sidecar is beside its file in the Trash, so its fork is still readable there.
    std::vector<uint8_t> fork;
    ASSERT_EQ(qb::forks::ReadResourceFork(where, fork), noErr);
    EXPECT_EQ(fork, (std::vector<uint8_t> { 1, 2 }));
    EXPECT_TRUE(qb::files::IsInTrash(where));

    // A second item of the same name gets another name; moving into the Trash folder with
    // FSMoveObject goes through the desktop Trash as well.
    Put(P("doc"), "second");
    FSRef second, trash, moved;
    ASSERT_EQ(qb::files::MakeFSRef(P("doc"), second), noErr);
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kTrashFolderType, kCreateFolder, &trash), noErr);
    ASSERT_EQ(FSMoveObject(&second, &trash, &moved), noErr);
    std::string where2;
    ASSERT_EQ(qb::files::PathOf(moved, where2), noErr);
    EXPECT_NE(where2, where);
    std::string leaf2 = where2.substr(where2.rfind('/') + 1);
    EXPECT_TRUE(Exists(Env("XDG_DATA_HOME") + "/Trash/info/" + leaf2 + ".trashinfo"));

    // Inside a folder in the Trash is in the Trash; the Trash folder itself is not.
    ASSERT_EQ(mkdir(P("box").c_str(), 0755), 0);
    Put(P("box/inner"), "x");
    FSRef box, boxTrashed;
    ASSERT_EQ(qb::files::MakeFSRef(P("box"), box), noErr);
    ASSERT_EQ(qb::files::MoveToTrash(box, &boxTrashed), noErr);
    std::string boxPath;
    ASSERT_EQ(qb::files::PathOf(boxTrashed, boxPath), noErr);
    EXPECT_TRUE(qb::files::IsInTrash(boxPath + "/inner"));
    EXPECT_FALSE(qb::files::IsInTrash(TrashFiles()));
    EXPECT_FALSE(qb::files::IsInTrash(P("box-not-trashed")));
}
