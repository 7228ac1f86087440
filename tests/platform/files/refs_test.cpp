/*
 * Tests file specs and references: how volume numbers, directory IDs and names lead to items on
 * disk, and what becomes of a reference when its item is renamed, moved or deleted. The fixture
 * holds the scratch folder as a spec, a reference and a directory ID; tests name items inside it
 * through these and check the outcome by path. Names are Mac Roman in specs, UTF-16 in the Unicode
 * calls and UTF-8 on disk, so the same name is compared in different forms. Several tests also
 * check that sidecars go with their own file and with no other.
 */
#include "platform/files/files.h"
#include "platform/files/forks.h"

#include "scratch.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// A length-prefixed Mac Roman string from bytes.
struct P63 {
    unsigned char s[256];
    explicit P63(const char* roman)
    {
        // The length is a single byte, so roman may have at most 255 characters. Names over 63 are
        // let through on purpose, to reach the call that must refuse them.
        s[0] = uint8_t(std::strlen(roman));
        std::memcpy(s + 1, roman, s[0]);
    }
    // The pointer leads into this object. A temporary P63 lasts until the end of the full
    // expression, long enough for the call it is passed to, but the pointer must not be kept.
    operator const unsigned char*() const { return s; }
};

// The bytes stay Mac Roman, so compare them with Roman text: e-acute is 0x8E here, not the UTF-8
// pair.
std::string Name(const FSSpec& spec)
{
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

class Refs : public Scratch {
protected:
    void SetUp() override
    {
        Scratch::SetUp();
        ASSERT_EQ(qb::files::MakeFSSpec(dir, folder), noErr);
        ASSERT_EQ(qb::files::MakeFSRef(dir, folderRef), noErr);
        // The scratch folder's own directory ID, for specs inside it.
        CInfoPBRec pb;
        pb.dirInfo.ioVRefNum = folder.vRefNum;
        // A spec knows its parent's ID but not the ID of the folder it names. The call takes the
        // parent's ID in this field and puts the folder's own ID in its place, so the field is
        // read again afterwards.
        pb.dirInfo.ioDrDirID = folder.parID;
        pb.dirInfo.ioNamePtr = folder.name;
        ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
        dirID = pb.dirInfo.ioDrDirID;
    }
    // The length counts UTF-16 units, not bytes; out may be null when the new reference is not
    // wanted.
    OSErr Rename(const FSRef& ref, const std::u16string& name, FSRef* out)
    {
        return FSRenameUnicode(&ref, UniCharCount(name.size()), reinterpret_cast<const UniChar*>(name.data()),
            kTextEncodingUnknown, out);
    }
    FSRef Ref(const std::string& name)
    {
        FSRef r;
        EXPECT_EQ(qb::files::MakeFSRef(P(name), r), noErr) << name;
        return r;
    }
    // Looks the path up anew at each call, so a test can use an old reference to see where its
    // item is now.
    std::string PathOf(const FSRef& r)
    {
        std::string p;
        EXPECT_EQ(qb::files::PathOf(r, p), noErr);
        return p;
    }

    // Names the scratch folder itself, so its parID is the parent folder and not the place for
    // items inside.
    FSSpec folder;
    FSRef folderRef;
    // The scratch folder's own ID, used as the parent for specs of items inside it.
    SInt32 dirID = 0;
};

} // namespace

TEST_F(Refs, MakeFSSpecAnswersFnfForAFreeNameAndNamesFolders)
{
    Put(P("here.txt"), "x");
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, dirID, P63("here.txt"), &spec), noErr);
    EXPECT_EQ(spec.parID, dirID);
    EXPECT_EQ(Name(spec), "here.txt");

    // A free name: fnfErr, with the FSSpec filled in for creating the item.
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, dirID, P63("free.txt"), &spec), fnfErr);
    EXPECT_EQ(spec.parID, dirID);
    EXPECT_EQ(Name(spec), "free.txt");
    FSRef ref;
    EXPECT_EQ(FSpMakeFSRef(&spec, &ref), fnfErr);
    // The creator comes before the type in this call. It uses the spec that was filled in along
    // with fnfErr.
    ASSERT_EQ(FSpCreate(&spec, FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
    EXPECT_TRUE(Exists(P("free.txt")));
    EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), dupFNErr);

    // (v, dirID, "") is the folder itself; (-1, 0, "") the root of the start-up volume.
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, dirID, P63(""), &spec), noErr);
    EXPECT_EQ(spec.parID, folder.parID);
    EXPECT_EQ(Name(spec), Name(folder));
    EXPECT_EQ(FSMakeFSSpec(-1, 0, P63(""), &spec), noErr);
    EXPECT_EQ(spec.vRefNum, -1);
    EXPECT_EQ(spec.parID, fsRtParID);
    std::string root;
    ASSERT_EQ(qb::files::PathOf(spec, root), noErr);
    EXPECT_EQ(root, "/");

    // Input for FSMakeFSSpec with the error it must give; the name is plain text and becomes a P63
    // in the loop.
    struct Case {
        SInt16 v;
        SInt32 dir;
        std::string name;
        OSErr want;
    };
    const Case errors[] = {
        { folder.vRefNum, 999999, "x", dirNFErr }, // no such folder
        { folder.vRefNum, dirID, std::string(64, 'a'), bdNamErr }, // longer than 63
        { folder.vRefNum, dirID, "a:b", bdNamErr }, // a path, not a name
        { -999, 2, "x", nsvErr }, // no such volume
    };
    for (const Case& c : errors)
        EXPECT_EQ(FSMakeFSSpec(c.v, c.dir, P63(c.name.c_str()), &spec), c.want) << c.name;
    // A file's ID names no folder.
    CInfoPBRec pb;
    // A named object is needed, because its pointer is stored in the block and used by a later
    // statement; a temporary would be gone by then.
    P63 here("here.txt");
    pb.hFileInfo.ioNamePtr = here.s;
    pb.hFileInfo.ioVRefNum = folder.vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask, 0);
    EXPECT_EQ(pb.hFileInfo.ioFlParID, dirID);
    // The call above replaced the folder's ID in ioDirID with the file's own, which is why this
    // asks for an item inside a file.
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, pb.hFileInfo.ioDirID, P63("x"), &spec), dirNFErr);
}

TEST_F(Refs, RomanNamesAreUtf8OnDiskWithSlashAsColon)
{
    // "Café/Menu" in Mac Roman: 0x8E is e-acute.
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, dirID, P63("Caf\x8E/Menu"), &spec), fnfErr);
    ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    // C3 A9 is e-acute in UTF-8. A slash separates folders in a path and cannot be part of a name
    // on disk, so a colon stands for it.
    EXPECT_TRUE(Exists(P("Caf\xC3\xA9:Menu")));

    // Back from disk: the catalog name has '/', the FSSpec the Roman bytes.
    FSRef ref = Ref("Caf\xC3\xA9:Menu");
    HFSUniStr255 name;
    FSSpec back;
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, &back, nullptr), noErr);
    EXPECT_EQ(std::u16string(name.unicode, name.unicode + name.length), u"Caf\u00E9/Menu");
    EXPECT_EQ(Name(back), "Caf\x8E/Menu");

    // A decomposed name on disk is found from its composed Roman form.
    Put(P("Re\xCC\x81sume\xCC\x81"), "nfd");
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, dirID, P63("R\x8Esum\x8E"), &spec), noErr);
    std::string path;
    ASSERT_EQ(qb::files::PathOf(spec, path), noErr);
    // The path keeps the spelling found on disk and is not changed to the composed form.
    EXPECT_EQ(path, P("Re\xCC\x81sume\xCC\x81"));

    // A name with no Roman form has no FSSpec, but catalog calls still work.
    Put(P("\xE6\x97\xA5\xE6\x9C\xAC"), "x");
    ref = Ref("\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr), noErr);
    // Two characters of three UTF-8 bytes each are two UTF-16 units.
    EXPECT_EQ(name.length, 2);
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &back, nullptr), bdNamErr);

    // Differs in both accents and case; the next pair differs by a letter, which must still count.
    EXPECT_TRUE(qb::files::NamesEqualIgnoringCaseAndMarks("R\xC3\xA9sum\xC3\xA9.TXT", "resume.txt"));
    EXPECT_FALSE(qb::files::NamesEqualIgnoringCaseAndMarks("resume.txt", "resumes.txt"));
}

TEST_F(Refs, UnicodeRefsAndComparison)
{
    Put(P("a"), "x");
    FSRef byName, byPath = Ref("a");
    const std::u16string a = u"a";
    ASSERT_EQ(FSMakeFSRefUnicode(
                  &folderRef, 1, reinterpret_cast<const UniChar*>(a.data()), kTextEncodingUnknown, &byName),
        noErr);
    EXPECT_EQ(FSCompareFSRefs(&byName, &byPath), noErr);
    Put(P("b"), "x");
    FSRef b = Ref("b");
    EXPECT_EQ(FSCompareFSRefs(&byName, &b), errFSRefsDifferent);
    const std::u16string missing = u"missing";
    FSRef m;
    EXPECT_EQ(FSMakeFSRefUnicode(&folderRef, UniCharCount(missing.size()),
                  reinterpret_cast<const UniChar*>(missing.data()), kTextEncodingUnknown, &m),
        fnfErr);
    // An unset reference names no volume.
    FSRef unset;
    FSCatalogInfo ci;
    EXPECT_EQ(FSGetCatalogInfo(&unset, kFSCatInfoNodeFlags, &ci, nullptr, nullptr, nullptr), nsvErr);
}

TEST_F(Refs, IdentitySurvivesRenameAndMove)
{
    ASSERT_EQ(mkdir(P("box").c_str(), 0755), 0);
    Put(P("box/inner"), "x");
    Put(P("note"), "data");
    ASSERT_EQ(qb::forks::WriteResourceFork(P("note"), { 1, 2, 3 }), noErr);
    // Taken before anything moves. The checks below keep using these same references, which must
    // follow their items.
    FSRef note = Ref("note"), box = Ref("box"), inner = Ref("box/inner");
    qb::files::Identity before;
    ASSERT_EQ(qb::files::IdentityOf(note, before), noErr);

    FSRef renamed;
    ASSERT_EQ(Rename(note, u"renamed", &renamed), noErr);
    EXPECT_EQ(FSCompareFSRefs(&note, &renamed), noErr);
    EXPECT_EQ(PathOf(note), P("renamed"));
    // The sidecar travels with its file.
    EXPECT_TRUE(Exists(P("._renamed")));
    EXPECT_FALSE(Exists(P("._note")));
    std::vector<uint8_t> fork;
    ASSERT_EQ(qb::forks::ReadResourceFork(P("renamed"), fork), noErr);
    EXPECT_EQ(fork, (std::vector<uint8_t> { 1, 2, 3 }));

    FSRef moved;
    ASSERT_EQ(FSMoveObject(&note, &box, &moved), noErr);
    EXPECT_EQ(PathOf(note), P("box/renamed"));
    EXPECT_TRUE(Exists(P("box/._renamed")));
    qb::files::Identity after;
    ASSERT_EQ(qb::files::IdentityOf(moved, after), noErr);
    // A rename within a file system keeps the inode number; copying the file and deleting the old
    // one would give another.
    EXPECT_EQ(before.ino, after.ino);

    // Renaming a folder re-points what lies inside it.
    FSRef box2;
    ASSERT_EQ(Rename(box, u"box2", &box2), noErr);
    // Neither this reference nor the next was passed to the rename, only the folder's was, so
    // their paths must change with it.
    EXPECT_EQ(PathOf(inner), P("box2/inner"));
    EXPECT_EQ(PathOf(note), P("box2/renamed"));

    // A folder cannot move into itself.
    EXPECT_EQ(FSMoveObject(&box, &folderRef, nullptr), noErr); // already there: no change
    EXPECT_EQ(FSMoveObject(&box, &box, nullptr), badMovErr);
    ASSERT_EQ(mkdir(P("box2/sub").c_str(), 0755), 0);
    FSRef sub = Ref("box2/sub");
    // The target lies inside the folder being moved, so the move would cut both off from the rest
    // of the tree.
    EXPECT_EQ(FSMoveObject(&box, &sub, nullptr), badMovErr);
    // The target is an existing file, which is a different error from an impossible move.
    EXPECT_EQ(FSMoveObject(&box, &note, nullptr), errFSNotAFolder);
}

TEST_F(Refs, RenameAndMoveNeverReplace)
{
    Put(P("one"), "1");
    Put(P("two"), "2");
    FSRef one = Ref("one");
    EXPECT_EQ(Rename(one, u"two", nullptr), dupFNErr);
    EXPECT_EQ(Get(P("one")), (std::vector<uint8_t> { '1' }));
    EXPECT_EQ(Get(P("two")), (std::vector<uint8_t> { '2' }));

    ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
    Put(P("d/one"), "other");
    FSRef d = Ref("d");
    EXPECT_EQ(FSMoveObject(&one, &d, nullptr), dupFNErr);
    EXPECT_EQ(Get(P("d/one")), (std::vector<uint8_t> { 'o', 't', 'h', 'e', 'r' }));

    // The sidecar left behind by a file deleted elsewhere is not adopted by the new name.
    Put(P("three"), "3");
    std::array<uint8_t, 32> info {};
    info[0] = 'Z';
    ASSERT_EQ(qb::forks::WriteFinderInfo(P("three"), info), noErr);
    // Removes only the file itself, behind the back of the file calls, so that "._three" stays.
    ASSERT_EQ(unlink(P("three").c_str()), 0);
    ASSERT_EQ(Rename(one, u"three", nullptr), noErr);
    // Starts as true, so that false must come from the call. If the old sidecar were adopted, the
    // renamed file would show another file's information.
    bool found = true;
    ASSERT_EQ(qb::forks::ReadFinderInfo(P("three"), info, found), noErr);
    EXPECT_FALSE(found);

    // Names that cannot be file names are refused.
    EXPECT_EQ(Rename(one, u"", nullptr), bdNamErr);
    EXPECT_EQ(Rename(one, u"a:b", nullptr), bdNamErr);
    // The name ".." is already taken by the parent folder in every directory.
    EXPECT_EQ(Rename(one, u"..", nullptr), bdNamErr);
}

TEST_F(Refs, CreateAndDelete)
{
    const std::u16string name = u"made";
    FSRef made;
    FSSpec spec;
    ASSERT_EQ(FSCreateFileUnicode(&folderRef, UniCharCount(name.size()),
                  reinterpret_cast<const UniChar*>(name.data()), kFSCatInfoNone, nullptr, &made, &spec),
        noErr);
    EXPECT_EQ(Name(spec), "made");
    EXPECT_EQ(FSCreateFileUnicode(&folderRef, UniCharCount(name.size()),
                  reinterpret_cast<const UniChar*>(name.data()), kFSCatInfoNone, nullptr, nullptr, nullptr),
        dupFNErr);
    const std::u16string dname = u"folder";
    FSRef folderMade;
    UInt32 newDirID = 0;
    ASSERT_EQ(FSCreateDirectoryUnicode(&folderRef, UniCharCount(dname.size()),
                  reinterpret_cast<const UniChar*>(dname.data()), kFSCatInfoNone, nullptr, &folderMade,
                  nullptr, &newDirID),
        noErr);
    EXPECT_GE(newDirID, 100u);
    FSSpec inside;
    // The new folder's ID can be used at once as the parent of a spec.
    EXPECT_EQ(FSMakeFSSpec(folder.vRefNum, SInt32(newDirID), P63("x"), &inside), fnfErr);
    ASSERT_EQ(FSpCreate(&inside, 0, 0, 0), noErr);

    // A folder that still holds items is busy; an open file is busy.
    EXPECT_EQ(FSDeleteObject(&folderMade), fBsyErr);
    FSIORefNum fork = 0;
    // A fork name of length 0 opens the data fork; opening it just for reading is enough to make
    // the file busy.
    ASSERT_EQ(FSOpenFork(&made, 0, nullptr, fsRdPerm, &fork), noErr);
    EXPECT_EQ(FSDeleteObject(&made), fBsyErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);

    // Deleting a file takes its sidecar; the reference goes stale.
    ASSERT_EQ(qb::forks::WriteResourceFork(P("made"), { 9 }), noErr);
    Put(P("made"), "now with data");
    ASSERT_EQ(FSDeleteObject(&made), noErr);
    EXPECT_FALSE(Exists(P("made")));
    EXPECT_FALSE(Exists(P("._made")));
    FSCatalogInfo ci;
    EXPECT_EQ(FSGetCatalogInfo(&made, kFSCatInfoNodeFlags, &ci, nullptr, nullptr, nullptr), fnfErr);
    // A new item of the same name is another item.
    Put(P("made"), "again");
    FSRef again = Ref("made");
    // The reference is tied to the item and not to its path, so it must not come back to life when
    // the name is used again.
    EXPECT_EQ(FSGetCatalogInfo(&made, kFSCatInfoNodeFlags, &ci, nullptr, nullptr, nullptr), fnfErr);
    EXPECT_EQ(FSCompareFSRefs(&again, &again), noErr);

    // The folder has to be emptied first; the same delete gave fBsyErr while this file was in it.
    ASSERT_EQ(FSpDelete(&inside), noErr);
    EXPECT_EQ(FSDeleteObject(&folderMade), noErr);
    EXPECT_FALSE(Exists(P("folder")));

    // A locked file is not deleted.
    Put(P("locked"), "x");
    // Taking away all write permission is what makes a file count as locked here.
    chmod(P("locked").c_str(), 0444);
    FSRef locked = Ref("locked");
    EXPECT_EQ(FSDeleteObject(&locked), fLckdErr);
}

TEST_F(Refs, CreateDropsAStraySidecarOfTheSameName)
{
    Put(P("old"), "x");
    std::array<uint8_t, 32> info {};
    info[0] = 'Z';
    ASSERT_EQ(qb::forks::WriteFinderInfo(P("old"), info), noErr);
    ASSERT_EQ(unlink(P("old").c_str()), 0); // deleted by another program, sidecar left
    FSSpec spec;
    // The name counts as free although its sidecar is still there.
    ASSERT_EQ(FSMakeFSSpec(folder.vRefNum, dirID, P63("old"), &spec), fnfErr);
    ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    std::array<uint8_t, 32> back;
    bool found = true;
    ASSERT_EQ(qb::forks::ReadFinderInfo(P("old"), back, found), noErr);
    // Without the clean-up on creation, the new file would start out with the 'Z' information of
    // the deleted one.
    EXPECT_FALSE(found);
}
