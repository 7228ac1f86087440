// Resource files on disk: round trips, containers made byte by byte, damaged forks, failing
// updates, permissions and the File Manager's references.
#include "forkbytes.h"
#include "restestutil.h"

#include "platform/files/forks.h"
#include "platform/resources/resfork.h"

#include <sys/stat.h>

using qb::test::ClassicFork;
using qb::test::Container;
using qb::test::FromP;
using qb::test::HandleOf;
using qb::test::P;
using qb::test::TextOf;

namespace {

// Container() takes one of these numbers to choose the kind of file it builds. The AppleSingle one
// goes into files that hold both forks, the AppleDouble one into "._" sidecars that sit beside a
// separate data file.
constexpr uint32_t kAppleSingle = 0x00051600;
constexpr uint32_t kAppleDouble = 0x00051607;

// Works on real files: a test writes bytes to a path, opens it through the resource manager, and
// then compares the bytes on disk, the directory listing or a second reading with what it expects.
// ExpectClassicResources is shared by the tests whose file holds the ClassicFork resources,
// whatever container they came in.
class ResFiles : public qb::test::ResTest {
protected:
    // Checks the three resources of ClassicFork through the manager.
    void ExpectClassicResources(ResFileRefNum ref, int types = 2)
    {
        // Number 2 belongs to the application's own resource file, so documents start at 3. A
        // failed ASSERT only leaves this helper, and the calling test goes on. The Count1 and Get1
        // calls below look in the current file alone, so the helper has to run while ref is still
        // the file opened last.
        ASSERT_GE(ref, 3);
        // The fork itself has two types, "STR " and "ICN#". A test that has added a resource of
        // another type passes 3.
        EXPECT_EQ(Count1Types(), types);
        EXPECT_EQ(Count1Resources(FourCC("STR ")), 2);
        Handle hello = Get1Resource(FourCC("STR "), 128);
        ASSERT_NE(hello, nullptr);
        EXPECT_EQ(TextOf(hello), "\x02Hi");
        // The whole attribute byte is compared, so a stray resChanged left on by opening or
        // loading would fail here as well.
        EXPECT_EQ(GetResAttrs(hello), resPurgeable);
        ResID id = 0;
        ResType type = 0;
        Str255 name;
        GetResInfo(hello, &id, &type, name);
        EXPECT_EQ(id, 128);
        EXPECT_EQ(type, FourCC("STR "));
        EXPECT_EQ(FromP(name), "Hello");
        Handle icon = Get1NamedResource(FourCC("ICN#"), P("ICON")); // names ignore case
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(TextOf(icon), "\xDE\xAD\xBE\xEF");
        // IDs are signed 16-bit numbers; a reader that widened them without the sign would file
        // this one under 65136 and not find it.
        Handle neg = Get1Resource(FourCC("STR "), -400);
        ASSERT_NE(neg, nullptr);
        EXPECT_EQ(GetResAttrs(neg), resLocked | resPreload);
        EXPECT_EQ(HomeResFile(neg), ref);
    }
};

TEST_F(ResFiles, WrittenFilesReadBackIdentically)
{
    const std::string path = Path("notes");
    qb::res::CreateResFileAtPath(path);
    ASSERT_EQ(ResError(), noErr);
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Count1Types(), 0);

    struct Item {
        const char* type;
        ResID id;
        const char* name;
        ResAttributes attrs;
        std::string data;
    };
    // Each row covers an edge: data with zero bytes, which needs an explicit length, a negative
    // ID, no data at all, a name with bytes outside ASCII, and 70000 bytes, a length that does not
    // fit 16 bits. The "ZTXT" rows are deliberately not adjacent, so the order of types and the
    // order within a type can both be checked.
    const Item items[] = {
        { "ZTXT", 500, "Page one", 0, "first page" },
        { "Tabs", -400, "", resPurgeable, std::string("\0\1\0\36", 4) },
        { "ZTXT", 0, "", 0, "" },
        { "STR#", 128, "\xA5 binary \x01 name", resProtected, std::string("\0\1\3abc", 6) },
        { "ZTXT", 32767, "last", resPurgeable | resLocked, std::string(70000, 'x') },
    };
    for (const Item& it : items) {
        Handle h = HandleOf(it.data);
        // From here the handle belongs to the open file, so the test does not dispose of it.
        AddResource(h, qb::test::Code(it.type), it.id, P(it.name));
        ASSERT_EQ(ResError(), noErr);
        // SetResAttrs replaces the attributes as a whole, so resChanged is passed along to keep
        // the new resource marked for writing.
        if (it.attrs)
            SetResAttrs(h, it.attrs | resChanged);
    }
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    // The path had no file before, so there was no data fork to keep apart and the resources went
    // into a single container.
    EXPECT_EQ(qb::forks::Find(path), qb::forks::Container::AppleSingle);

    // Kept to compare after the read-only session below, which loads every resource and asks for
    // its information.
    const std::vector<uint8_t> written = ReadBytes(path);
    ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(Count1Types(), 3);
    ResType t = 0;
    Get1IndType(&t, 1);
    EXPECT_EQ(t, FourCC("ZTXT")); // types in order of first addition
    EXPECT_EQ(Count1Resources(FourCC("ZTXT")), 3);
    for (const Item& it : items) {
        const ResType type = qb::test::Code(it.type);
        Handle h = Get1Resource(type, it.id);
        ASSERT_NE(h, nullptr) << it.type << " " << it.id;
        EXPECT_EQ(TextOf(h), it.data);
        // Equality with the row also shows that resChanged, set before the close, did not reach
        // the file.
        EXPECT_EQ(GetResAttrs(h), it.attrs);
        Str255 name;
        GetResInfo(h, nullptr, nullptr, name);
        EXPECT_EQ(FromP(name), it.name);
        EXPECT_EQ(GetResourceSizeOnDisk(h), long(it.data.size()));
    }
    // Resources of a type keep their order.
    Handle second = Get1IndResource(FourCC("ZTXT"), 2);
    ResID id = 0;
    GetResInfo(second, &id, nullptr, nullptr);
    EXPECT_EQ(id, 0);
    CloseResFile(ref);
    EXPECT_EQ(ReadBytes(path), written); // reading changes nothing
}

TEST_F(ResFiles, ReadsForksMadeByteByByteInEveryContainer)
{
    // A bare resource file, an AppleDouble sidecar beside a data file, an AppleSingle file.
    qb::test::ResTest::WriteBytes(Path("bare.rsrc"), ClassicFork());
    WriteBytes(Path("doc.txt"), { 't', 'e', 'x', 't' });
    WriteBytes(Path("._doc.txt"), Container(kAppleDouble, ClassicFork(), {}));
    WriteBytes(Path("single"), Container(kAppleSingle, ClassicFork(), { 'd', 'a', 't', 'a' }));

    // None of the three files is closed before the next is opened. Each open makes its file the
    // current one, which is why the helper sees the newest file and not the resources of the same
    // type and ID in the files below.
    ExpectClassicResources(qb::res::OpenBareResFileAtPath(Path("bare.rsrc"), fsRdPerm));
    ExpectClassicResources(qb::res::OpenResFileAtPath(Path("doc.txt"), fsRdPerm));
    ExpectClassicResources(qb::res::OpenResFileAtPath(Path("single"), fsRdPerm));
}

TEST_F(ResFiles, UpdatingASidecarKeepsTheDataFork)
{
    const std::string path = Path("doc.txt");
    WriteBytes(path, { 't', 'e', 'x', 't' });
    WriteBytes(Path("._doc.txt"), Container(kAppleDouble, ClassicFork(), {}));
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    // A type the fork lacks, so the second opening must show three types: the two that were there
    // and this one.
    AddResource(HandleOf("new"), FourCC("NEW "), 1, P(""));
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    // The change went into "._doc.txt", and the four bytes of the data file are as they were.
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t> { 't', 'e', 'x', 't' }));

    ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
    // The old resources must survive the rewrite with their names, attributes and data, not just
    // the added one.
    ExpectClassicResources(ref, 3);
    EXPECT_EQ(TextOf(Get1Resource(FourCC("NEW "), 1)), "new");
}

TEST_F(ResFiles, MissingEmptyAndDamagedForksGiveErrorsAndChangeNothing)
{
    // Opening never creates a file. A missing path gives fnfErr, while the file below exists but
    // has no resource fork and gives eofErr, even though write permission was asked for.
    EXPECT_EQ(qb::res::OpenResFileAtPath(Path("missing"), fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);

    WriteBytes(Path("plain"), { 'a', 'b' });
    EXPECT_EQ(qb::res::OpenResFileAtPath(Path("plain"), fsRdWrPerm), -1);
    EXPECT_EQ(ResError(), eofErr);

    std::vector<uint8_t> truncated = ClassicFork();
    // The name list ends the fork with "Hello" in 6 bytes and "icon" in 5. Cutting 7 bytes removes
    // all of the second name and the last two letters of the first, while the header still gives
    // the full map length.
    truncated.resize(truncated.size() - 7);
    std::vector<uint8_t> pastEnd = ClassicFork();
    // Bytes 4 to 7 hold the map offset, 279 or 0x117. With the top byte set it becomes 0x7F000117.
    pastEnd[4] = 0x7F; // map offset far past the end
    std::vector<uint8_t> badRef = ClassicFork();
    // The map starts after the 256-byte header area and 23 bytes of data. Its header takes 28
    // bytes and the type list 18: a count word and two 8-byte types. Byte 6 of the first reference
    // is the middle of its three-byte data offset, so 0 becomes 0x4000, or 16384, against 23 bytes
    // of data.
    badRef[256 + 23 + 28 + 18 + 6] = 0x40; // first resource's data offset past the data

    struct Case {
        const char* name;
        std::vector<uint8_t> fork;
    };
    for (const Case& c :
        { Case { "truncated", truncated }, Case { "past-end", pastEnd }, Case { "bad-ref", badRef } }) {
        // Bare, and in an AppleSingle container, opened for writing.
        const std::string bare = Path(std::string(c.name) + ".rsrc");
        const std::string single = Path(c.name);
        WriteBytes(bare, c.fork);
        WriteBytes(single, Container(kAppleSingle, c.fork, {}));
        // Taken after both files are written, so a temporary file or a sidecar made by the failed
        // opens would show up as a difference.
        const std::vector<std::string> before = Listing();
        struct stat st1 { };
        stat(single.c_str(), &st1);

        EXPECT_EQ(qb::res::OpenBareResFileAtPath(bare, fsRdWrPerm), -1) << c.name;
        EXPECT_EQ(ResError(), mapReadErr) << c.name;
        EXPECT_EQ(qb::res::OpenResFileAtPath(single, fsRdWrPerm), -1) << c.name;
        EXPECT_EQ(ResError(), mapReadErr) << c.name;

        EXPECT_EQ(ReadBytes(bare), c.fork) << c.name;
        EXPECT_EQ(ReadBytes(single), Container(kAppleSingle, c.fork, {})) << c.name;
        struct stat st2 { };
        stat(single.c_str(), &st2);
        // Equal bytes alone would not show a rewrite, since a file replaced by an identical copy
        // reads the same. The inode number stays only if the file was never replaced.
        EXPECT_EQ(st1.st_ino, st2.st_ino) << c.name;
        EXPECT_EQ(Listing(), before) << c.name;
        // Neither failed open may leave a file in the chain or make one current.
        EXPECT_EQ(CurResFile(), 0);
    }
    // The lock of a failed open was given back: the file can be opened for writing.
    const std::string good = Path("good");
    WriteBytes(good, Container(kAppleSingle, ClassicFork(), {}));
    ResFileRefNum ref = qb::res::OpenResFileAtPath(good, fsRdWrPerm);
    EXPECT_GT(ref, 0);
}

TEST_F(ResFiles, AFailingUpdateLeavesThePreviousFileWhole)
{
    const std::string path = Path("notes");
    WriteBytes(path, Container(kAppleSingle, ClassicFork(), {}));
    const std::vector<uint8_t> before = ReadBytes(path);
    const std::vector<std::string> listing = Listing();

    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    Handle h = HandleOf(std::string(100000, 'z'));
    AddResource(h, FourCC("ZTXT"), 1, P("big"));
    Handle hello = Get1Resource(FourCC("STR "), 128);
    // The new string needs one byte more than the old one: a length byte and three letters.
    // Resizing can move the block, so *hello is read again for the copy and not kept from before.
    SetHandleSize(hello, 4);
    // The literal is in two pieces because B is a hex digit: written as one, the escape would
    // swallow it.
    std::memcpy(*hello,
        "\x03"
        "Bye",
        4);
    // The manager does not notice writes through the handle, so without this call the update would
    // leave the old string in the file.
    ChangedResource(hello);

    // Makes just the next write fail. The second UpdateResFile below therefore succeeds without
    // any reset.
    qb::forks::FailNextWrites(1);
    UpdateResFile(ref);
    EXPECT_NE(ResError(), noErr);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Listing(), listing); // no temporary file left behind
    // The flag stays set after the failure, and that is what lets a later update or close know
    // there is still work to do.
    EXPECT_TRUE(GetResFileAttrs(ref) & mapChanged);

    // The changes are still pending and the next update writes them.
    UpdateResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(ref);
    ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
    EXPECT_EQ(TextOf(Get1Resource(FourCC("STR "), 128)),
        "\x03"
        "Bye");
    EXPECT_EQ(GetHandleSize(Get1Resource(FourCC("ZTXT"), 1)), 100000);
    CloseResFile(ref);

    // A close whose write fails still closes, and the old file stays.
    const std::vector<uint8_t> second = ReadBytes(path);
    ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    AddResource(HandleOf("lost"), FourCC("LOST"), 1, P(""));
    qb::forks::FailNextWrites(1);
    CloseResFile(ref);
    EXPECT_NE(ResError(), noErr);
    // The file has left the chain although its change was lost. A caller learns of the loss only
    // from ResError and has no open file left to try again with.
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(ReadBytes(path), second);
}

TEST_F(ResFiles, BareFilesAreRewrittenAtomicallyToo)
{
    const std::string path = Path("app.rsrc");
    WriteBytes(path, ClassicFork());
    ResFileRefNum ref = qb::res::OpenBareResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    Handle removed = Get1Resource(FourCC("ICN#"), 1);
    RemoveResource(removed);
    ASSERT_EQ(ResError(), noErr);
    DisposeHandle(removed); // no longer a resource: the caller's to dispose of
    qb::forks::FailNextWrites(1);
    UpdateResFile(ref);
    EXPECT_NE(ResError(), noErr);
    EXPECT_EQ(ReadBytes(path), ClassicFork());
    // The failed update left the removal pending, and the close writes it: three resources less
    // "ICN#" 1 gives the two counted below.
    CloseResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    qb::res::ForkMap map;
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(qb::res::ReadForkMap(bytes, map), noErr);
    EXPECT_EQ(map.entries.size(), 2u);
}

TEST_F(ResFiles, PermissionsAndWriters)
{
    const std::string path = Path("notes");
    WriteBytes(path, Container(kAppleSingle, ClassicFork(), {}));
    const std::vector<uint8_t> before = ReadBytes(path);

    // Read-only: changes are refused and nothing is written.
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(ref, 0);
    Handle h = HandleOf("x");
    // AddResource takes the handle over only when it succeeds. It is refused here, so the test
    // disposes of it itself further down.
    AddResource(h, FourCC("NEW "), 1, P(""));
    EXPECT_EQ(ResError(), wrPermErr);
    Handle hello = Get1Resource(FourCC("STR "), 128);
    ChangedResource(hello);
    EXPECT_EQ(ResError(), wrPermErr);
    RemoveResource(hello);
    EXPECT_EQ(ResError(), wrPermErr);
    DisposeHandle(h);

    // Opening the same file again gives the same reference number.
    EXPECT_EQ(qb::res::OpenResFileAtPath(path, fsRdWrPerm), ref);
    CloseResFile(ref);
    EXPECT_EQ(ReadBytes(path), before);

    // Another writer holds the lock: opWrErr for writing, reading still works, and the
    // current permission falls back to reading.
    OSErr err = noErr;
    // Takes the same lock a writing open takes, standing in for another program. The descriptor
    // keeps it until Unlock.
    int fd = qb::forks::LockForWriting(path, err);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(qb::res::OpenResFileAtPath(path, fsRdWrPerm), -1);
    EXPECT_EQ(ResError(), opWrErr);
    ref = qb::res::OpenResFileAtPath(path, fsCurPerm);
    ASSERT_GT(ref, 0);
    Handle refused = HandleOf("x");
    AddResource(refused, FourCC("NEW "), 1, P(""));
    EXPECT_EQ(ResError(), wrPermErr);
    DisposeHandle(refused); // not added: still the caller's
    CloseResFile(ref);
    qb::forks::Unlock(fd);

    // Our own writer holds the lock for as long as the file is open, also after updates.
    ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    AddResource(HandleOf("y"), FourCC("NEW "), 2, P(""));
    UpdateResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    // Tried after an update on purpose. If an update swaps a new file into place, a lock on the
    // old one no longer guards the path, so the manager has to hold one on the file that is there
    // now.
    fd = qb::forks::LockForWriting(path, err);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(err, opWrErr);
    // Reached with a valid descriptor only if the check above failed; it keeps the test from
    // holding on to the lock.
    if (fd >= 0)
        qb::forks::Unlock(fd);
}

TEST_F(ResFiles, CreateGivesAnEmptyMapOnce)
{
    const std::string path = Path("prefs");
    qb::res::CreateResFileAtPath(path);
    ASSERT_EQ(ResError(), noErr);
    std::vector<uint8_t> fork;
    ASSERT_EQ(qb::forks::ReadResourceFork(path, fork), noErr);
    EXPECT_EQ(fork, qb::res::EmptyFork());
    // The second call must report the existing map and not replace it, as that would wipe out the
    // user's resources.
    qb::res::CreateResFileAtPath(path);
    EXPECT_EQ(ResError(), dupFNErr);

    // A file with data gets its empty map in a sidecar.
    WriteBytes(Path("data.txt"), { 'h', 'i' });
    qb::res::CreateResFileAtPath(Path("data.txt"));
    ASSERT_EQ(ResError(), noErr);
    // The two data bytes stay in their own file, unlike "prefs" above, which had no file before.
    EXPECT_EQ(qb::forks::Find(Path("data.txt")), qb::forks::Container::AppleDouble);
    EXPECT_EQ(ReadBytes(Path("data.txt")), (std::vector<uint8_t> { 'h', 'i' }));
}

TEST_F(ResFiles, FileManagerReferences)
{
    FSSpec spec;
    // fnfErr is the expected answer for a new file: the spec is filled in all the same, and the
    // create call below uses it.
    ASSERT_EQ(qb::files::MakeFSSpec(Path("spec file"), spec), fnfErr);
    FSpCreateResFile(&spec, FourCC("zMK7"), FourCC("zNDB"), 0);
    ASSERT_EQ(ResError(), noErr);
    FSpCreateResFile(&spec, FourCC("zMK7"), FourCC("zNDB"), 0);
    EXPECT_EQ(ResError(), dupFNErr);
    ResFileRefNum ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    AddResource(HandleOf("v"), FourCC("ZVER"), 128, P(""));
    CloseResFile(ref);

    FSRef fileRef;
    // Made only now because an FSRef, unlike an FSSpec, can refer only to a file that exists.
    ASSERT_EQ(qb::files::MakeFSRef(Path("spec file"), fileRef), noErr);
    ref = FSOpenResFile(&fileRef, fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(TextOf(Get1Resource(FourCC("ZVER"), 128)), "v");
    CloseResFile(ref);

    // Resources in the data fork, through the newer calls.
    FSRef folder, made;
    ASSERT_EQ(qb::files::MakeFSRef(dir_, folder), noErr);
    const UniChar name[] = { 'd', 'f' };
    ASSERT_EQ(
        FSCreateResourceFile(&folder, 2, name, kFSCatInfoNone, nullptr, 0, nullptr, &made, nullptr), noErr);
    // No container here: the file's own bytes are the fork, starting with its header.
    EXPECT_EQ(ReadBytes(Path("df")), qb::res::EmptyFork());
    // A name of length 0 stands for the data fork, so the resources are read from and written to
    // the plain bytes of the file.
    ASSERT_EQ(FSOpenResourceFile(&made, 0, nullptr, fsRdWrPerm, &ref), noErr);
    AddResource(HandleOf("w"), FourCC("WEcf"), 128, P(""));
    CloseResFile(ref);
    std::vector<uint8_t> bytes = ReadBytes(Path("df"));
    qb::res::ForkMap map;
    ASSERT_EQ(qb::res::ReadForkMap(bytes, map), noErr);
    EXPECT_EQ(map.entries.size(), 1u);

    // An empty resource fork added to an existing file, then opened by its fork name.
    WriteBytes(Path("plain.txt"), { 'x' });
    FSRef plain;
    ASSERT_EQ(qb::files::MakeFSRef(Path("plain.txt"), plain), noErr);
    HFSUniStr255 forkName;
    FSGetResourceForkName(&forkName);
    ASSERT_EQ(FSCreateResourceFork(&plain, forkName.length, forkName.unicode, 0), noErr);
    // The fork made a moment ago counts as existing although it holds no resources.
    EXPECT_EQ(FSCreateResourceFork(&plain, forkName.length, forkName.unicode, 0), dupFNErr);
    ASSERT_EQ(FSOpenResourceFile(&plain, forkName.length, forkName.unicode, fsRdPerm, &ref), noErr);
    EXPECT_EQ(Count1Types(), 0);
    const UniChar bad[] = { 'x' };
    // Only a known fork name is accepted. On failure the output is set to -1, which replaces the
    // number stored by the successful open before.
    EXPECT_EQ(FSOpenResourceFile(&plain, 1, bad, fsRdPerm, &ref), paramErr);
    EXPECT_EQ(ref, -1);
}

} // namespace
