/*
 * Tests how resource forks, data forks and Finder information are kept in AppleSingle and
 * AppleDouble containers. Containers spelled out byte by byte check the parser apart from the
 * builder, and round trips then check the two together. Further tests damage containers, make
 * writes fail, exceed the size limit and compete for write locks, and look at the files afterwards
 * to see that the old contents stand. The write hooks and locks live outside the fixture, so a
 * test that sets one must use it up, clear it or release it before it ends.
 */
#include "platform/files/forks.h"

#include "scratch.h"

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

using namespace qb::forks;

namespace {

// Appends x with its high byte first, the order used throughout both container formats: 0x00051607
// becomes 00 05 16 07. The shift must be signed, since the loop ends when it reaches -8.
void Be32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Finder information: type "TEXT", creator "ttxt", flags 0x0102 (label 1, inited), then zeros.
std::vector<uint8_t> FinderInfoFixture()
{
    std::vector<uint8_t> fi = { 'T', 'E', 'X', 'T', 't', 't', 'x', 't', 0x01, 0x02 };
    fi.resize(32, 0);
    return fi;
}

// A container written out by hand: header, entry table, then the entry bodies in order.
std::vector<uint8_t> HandBuilt(
    uint32_t magic, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& entries)
{
    std::vector<uint8_t> v;
    Be32(v, magic);
    Be32(v, 0x00020000);
    v.insert(v.end(), 16, 0);
    // The count is a 16-bit number whose high byte is fixed at 0, so at most 255 entries can be
    // given.
    v.push_back(0);
    v.push_back(uint8_t(entries.size()));
    // The header takes 4 + 4 + 16 + 2 = 26 bytes and each table entry 12, so with two entries the
    // first body starts at 26 + 24 = 50.
    uint32_t offset = 26 + 12 * uint32_t(entries.size());
    for (auto& [id, body] : entries) {
        Be32(v, id);
        Be32(v, offset);
        Be32(v, uint32_t(body.size()));
        offset += uint32_t(body.size());
    }
    // The bodies must follow in table order without gaps, because the offsets above were added up
    // that way.
    for (auto& e : entries)
        v.insert(v.end(), e.second.begin(), e.second.end());
    return v;
}

class Forks : public Scratch { };

} // namespace

TEST_F(Forks, ReadsSidecarBuiltByHand)
{
    // 0x00051607, version 2, 16 filler bytes, 2 entries: 9 at 50 (32 bytes), 2 at 82 (5 bytes).
    std::vector<uint8_t> sidecar = { 0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00 };
    sidecar.insert(sidecar.end(), 16, 0);
    sidecar.insert(sidecar.end(), { 0x00, 0x02 });
    sidecar.insert(sidecar.end(), { 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0, 32 });
    sidecar.insert(sidecar.end(), { 0, 0, 0, 2, 0, 0, 0, 82, 0, 0, 0, 5 });
    auto fi = FinderInfoFixture();
    sidecar.insert(sidecar.end(), fi.begin(), fi.end());
    sidecar.insert(sidecar.end(), { 'R', 'S', 'R', 'C', '!' });
    // 26 for the header, 24 for the table, 32 and 5 for the bodies; a slip in the bytes above
    // shows here and not as a puzzling parse error.
    ASSERT_EQ(sidecar.size(), 87u);
    Put(P("note.txt"), "plain data");
    Put(P("._note.txt"), sidecar);

    EXPECT_EQ(Find(P("note.txt")), Container::AppleDouble);
    std::vector<uint8_t> rsrc, data;
    ASSERT_EQ(ReadResourceFork(P("note.txt"), rsrc), noErr);
    EXPECT_EQ(rsrc, Bytes("RSRC!"));
    ASSERT_EQ(ReadDataFork(P("note.txt"), data), noErr);
    EXPECT_EQ(data, Bytes("plain data"));
    std::array<uint8_t, 32> info;
    bool found = false;
    ASSERT_EQ(ReadFinderInfo(P("note.txt"), info, found), noErr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), fi.begin()));
    uint64_t size = 0;
    ASSERT_EQ(ResourceForkSize(P("note.txt"), size), noErr);
    EXPECT_EQ(size, 5u);
}

TEST_F(Forks, ReadsAppleSingleBuiltByHand)
{
    // 0x00051600, version 2, 3 entries: 1 data (4 bytes) at 62, 2 resource (3) at 66, 9 at 69.
    std::vector<uint8_t> file = { 0x00, 0x05, 0x16, 0x00, 0x00, 0x02, 0x00, 0x00 };
    file.insert(file.end(), 16, 0);
    file.insert(file.end(), { 0x00, 0x03 });
    file.insert(file.end(), { 0, 0, 0, 1, 0, 0, 0, 62, 0, 0, 0, 4 });
    file.insert(file.end(), { 0, 0, 0, 2, 0, 0, 0, 66, 0, 0, 0, 3 });
    file.insert(file.end(), { 0, 0, 0, 9, 0, 0, 0, 69, 0, 0, 0, 32 });
    // The table ends at 26 + 36 = 62, then 62 + 4 = 66 and 66 + 3 = 69. The Finder information
    // comes last here, while Build puts it first, so a reader has to go by the offsets and not by
    // a fixed order.
    file.insert(file.end(), { 'D', 'A', 'T', 'A', 'R', 'E', 'S' });
    auto fi = FinderInfoFixture();
    file.insert(file.end(), fi.begin(), fi.end());
    Put(P("single"), file);

    EXPECT_EQ(Find(P("single")), Container::AppleSingle);
    std::vector<uint8_t> rsrc, data;
    ASSERT_EQ(ReadResourceFork(P("single"), rsrc), noErr);
    EXPECT_EQ(rsrc, Bytes("RES"));
    ASSERT_EQ(ReadDataFork(P("single"), data), noErr);
    EXPECT_EQ(data, Bytes("DATA"));
    uint64_t size = 0;
    ASSERT_EQ(DataForkSize(P("single"), size), noErr);
    EXPECT_EQ(size, 4u);
    std::array<uint8_t, 32> info;
    bool found = false;
    ASSERT_EQ(ReadFinderInfo(P("single"), info, found), noErr);
    EXPECT_TRUE(found);
    // The flags follow the four bytes of type and four of creator, high byte first.
    EXPECT_EQ(info[8], 0x01);
    EXPECT_EQ(info[9], 0x02);
}

TEST_F(Forks, PlainFileHasEmptyResourceForkAndMissingFileIsFnf)
{
    Put(P("plain"), "hello");
    // Starts with a byte in it, so that the empty result proves the call cleared it; found starts
    // as true below for the same reason.
    std::vector<uint8_t> rsrc = { 1 };
    EXPECT_EQ(Find(P("plain")), Container::None);
    EXPECT_EQ(ReadResourceFork(P("plain"), rsrc), noErr);
    EXPECT_TRUE(rsrc.empty());
    std::array<uint8_t, 32> info;
    bool found = true;
    EXPECT_EQ(ReadFinderInfo(P("plain"), info, found), noErr);
    EXPECT_FALSE(found);
    // A missing file is an error, unlike a file that merely has no resource fork.
    EXPECT_EQ(ReadResourceFork(P("missing"), rsrc), fnfErr);
    EXPECT_EQ(ReadDataFork(P("missing"), rsrc), fnfErr);
    // The path runs through "plain", which is a file, so the folder is what is missing and the
    // error differs from fnfErr.
    EXPECT_EQ(ReadDataFork(P("plain/x"), rsrc), dirNFErr);
}

TEST_F(Forks, ContainerChoiceAndRoundTrip)
{
    const auto fork = Bytes("resource bytes");

    // A file with data gets a sidecar; the file itself is untouched.
    Put(P("data.txt"), "some text");
    ASSERT_EQ(WriteResourceFork(P("data.txt"), fork), noErr);
    EXPECT_EQ(Find(P("data.txt")), Container::AppleDouble);
    EXPECT_EQ(Get(P("data.txt")), Bytes("some text"));
    std::vector<uint8_t> back;
    ASSERT_EQ(ReadResourceFork(P("data.txt"), back), noErr);
    EXPECT_EQ(back, fork);

    // An existing sidecar is updated, keeping its Finder information.
    std::array<uint8_t, 32> info {};
    info[0] = 'z';
    ASSERT_EQ(WriteFinderInfo(P("data.txt"), info), noErr);
    ASSERT_EQ(WriteResourceFork(P("data.txt"), Bytes("v2")), noErr);
    ASSERT_EQ(ReadResourceFork(P("data.txt"), back), noErr);
    EXPECT_EQ(back, Bytes("v2"));
    std::array<uint8_t, 32> infoBack;
    bool found = false;
    ASSERT_EQ(ReadFinderInfo(P("data.txt"), infoBack, found), noErr);
    EXPECT_TRUE(found);
    EXPECT_EQ(infoBack, info);

    // An empty file and a missing file become AppleSingle.
    Put(P("empty"), "");
    ASSERT_EQ(WriteResourceFork(P("empty"), fork), noErr);
    EXPECT_EQ(Find(P("empty")), Container::AppleSingle);
    // The container is the file itself, so there is nothing to put in a sidecar.
    EXPECT_FALSE(Exists(P("._empty")));
    ASSERT_EQ(WriteResourceFork(P("new"), fork), noErr);
    EXPECT_EQ(Find(P("new")), Container::AppleSingle);
    ASSERT_EQ(ReadResourceFork(P("new"), back), noErr);
    EXPECT_EQ(back, fork);
    ASSERT_EQ(ReadDataFork(P("new"), back), noErr);
    EXPECT_TRUE(back.empty());

    // The data fork of an AppleSingle file is its entry 1; writing it keeps the resource fork.
    ASSERT_EQ(WriteDataFork(P("new"), Bytes("data of new")), noErr);
    EXPECT_EQ(Find(P("new")), Container::AppleSingle);
    ASSERT_EQ(ReadDataFork(P("new"), back), noErr);
    EXPECT_EQ(back, Bytes("data of new"));
    ASSERT_EQ(ReadResourceFork(P("new"), back), noErr);
    EXPECT_EQ(back, fork);
    // AppleSingle rewrites keep a creation date.
    int32_t created = 0;
    ASSERT_EQ(ReadCreationDate(P("new"), created, found), noErr);
    EXPECT_TRUE(found);

    // Finder information of a plain file goes to a new sidecar.
    Put(P("plain"), "x");
    ASSERT_EQ(WriteFinderInfo(P("plain"), info), noErr);
    EXPECT_EQ(Find(P("plain")), Container::AppleDouble);
    EXPECT_EQ(Get(P("plain")), Bytes("x"));

    // An empty fork for a file without a container writes nothing.
    Put(P("other"), "x");
    // Without this case, clearing a fork that was never there would litter the folder with an
    // empty sidecar.
    ASSERT_EQ(WriteResourceFork(P("other"), {}), noErr);
    EXPECT_FALSE(Exists(P("._other")));

    // No temporary files are left behind.
    for (const auto& n : Names())
        EXPECT_EQ(n.find(".tmp-"), std::string::npos) << n;
}

TEST_F(Forks, EmptyFileOpenForDataWritingGetsSidecar)
{
    Put(P("busy"), "");
    OSErr err = noErr;
    // The lock makes the difference: the same empty file without a data writer becomes
    // AppleSingle. Doing that here would put container bytes under someone who is writing plain
    // data.
    int lock = LockForWriting(P("busy"), err, Fork::Data);
    // A lock number of 0 is valid; only a negative one means failure, with the reason in err.
    ASSERT_GE(lock, 0) << err;
    ASSERT_EQ(WriteResourceFork(P("busy"), Bytes("r")), noErr);
    EXPECT_EQ(Find(P("busy")), Container::AppleDouble);
    Unlock(lock);
}

TEST_F(Forks, WrittenContainerParsesBack)
{
    Image image;
    image.magic = kAppleSingleMagic;
    // The entries are set in the order 1, 2, 9, but their bodies are laid out as 9, 1, 2, so the
    // expected bytes below tell the two orders apart.
    image.set(kEntryData, Bytes("abc"));
    image.set(kEntryResource, Bytes("defg"));
    image.set(kEntryFinderInfo, std::vector<uint8_t>(32, 7));
    auto bytes = Build(image);
    // The table in entry order; the Finder information's data before the forks, so that the
    // file's type and creator lie near its start.
    std::vector<uint8_t> expected;
    Be32(expected, kAppleSingleMagic);
    Be32(expected, 0x00020000);
    // 16 filler bytes and the high byte of the entry count, whose low byte is the 3 that follows.
    expected.insert(expected.end(), 17, 0);
    expected.push_back(3);
    // The first body starts at 26 + 36 = 62, right after the table.
    const uint32_t data = 26 + 3 * 12;
    // Three table entries of id, offset and length: the data at 62 + 32 = 94 for 3 bytes, the
    // resource fork at 97 for 4, and the Finder information at 62 for 32.
    for (uint32_t v : { 1u, data + 32, 3u, 2u, data + 35, 4u, 9u, data, 32u })
        Be32(expected, v);
    expected.insert(expected.end(), 32, 7);
    for (const char* fork : { "abc", "defg" })
        for (const char* c = fork; *c; ++c)
            expected.push_back(uint8_t(*c));
    EXPECT_EQ(bytes, expected);
    Image back;
    ASSERT_EQ(Parse(bytes.data(), bytes.size(), back), noErr);
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_EQ(back.find(kEntryResource)->bytes, Bytes("defg"));

    // Every truncation of a valid container is refused.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(Parse(bytes.data(), n, back), ioErr) << n;
}

TEST_F(Forks, DamagedContainersAreErrors)
{
    // Entry 9 lies at 50 for 32 bytes and entry 2 at 82 for 4, which makes 86 bytes; the cases
    // below rely on this layout.
    auto good = HandBuilt(kAppleDoubleMagic, { { 9, std::vector<uint8_t>(32, 0) }, { 2, Bytes("rsrc") } });
    // One way to damage the good container: bytes are laid over it at offset at, and what names
    // the case in a failure message.
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The count is at 24. The first table entry has its id at 26, offset at 30 and length at 34;
    // the second has them at 38, 42 and 46. Length 5 at offset 82 ends at 87, one past the end.
    // Offset 0xFFFFFFFF plus 4 is 3 in 32 bits, which would look in range if the sum were allowed
    // to wrap. Offset 10 lies in the header, before the bodies can start at 50.
    const Case cases[] = {
        { "bad magic", 0, { 0x00, 0x05, 0x16, 0x08 } },
        { "bad version", 4, { 0x00, 0x03, 0x00, 0x00 } },
        { "too many entries", 24, { 0xFF, 0xFF } },
        { "zero id", 26, { 0, 0, 0, 0 } },
        { "repeated id", 38, { 0, 0, 0, 9 } },
        { "offset past end", 42, { 0, 0, 0x10, 0 } },
        { "length past end", 46, { 0, 0, 0, 5 } },
        { "offset+length wraps", 42, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { "entry inside the table", 30, { 0, 0, 0, 10 } },
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy, so that each case has just one thing wrong with it.
        auto bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        Image image;
        EXPECT_EQ(Parse(bad.data(), bad.size(), image), ioErr) << c.what;
        Put(P("f"), "data");
        Put(P("._f"), bad);
        std::vector<uint8_t> out;
        EXPECT_EQ(ReadResourceFork(P("f"), out), ioErr) << c.what;
        // A damaged container is never overwritten by an update.
        EXPECT_EQ(WriteResourceFork(P("f"), Bytes("x")), ioErr) << c.what;
        EXPECT_EQ(Get(P("._f")), bad) << c.what;
    }

    // A truncated AppleSingle file: reads fail, nothing crashes.
    auto single = HandBuilt(kAppleSingleMagic, { { 1, Bytes("data") }, { 2, Bytes("resource") } });
    // Cuts into the last body, "resource". The data entry is still whole, yet reading it fails
    // too, because the container is judged as a whole.
    single.resize(single.size() - 3);
    Put(P("cut"), single);
    std::vector<uint8_t> out;
    EXPECT_EQ(ReadResourceFork(P("cut"), out), ioErr);
    EXPECT_EQ(ReadDataFork(P("cut"), out), ioErr);
    uint64_t size = 0;
    EXPECT_EQ(ResourceForkSize(P("cut"), size), ioErr);
}

TEST_F(Forks, InterruptedWriteLeavesOldFileAndNoTemporaries)
{
    ASSERT_EQ(WriteResourceFork(P("single"), Bytes("old fork")), noErr);
    auto before = Get(P("single"));
    Put(P("data"), "data");
    ASSERT_EQ(WriteResourceFork(P("data"), Bytes("old sidecar fork")), noErr);
    auto sidecarBefore = Get(P("._data"));

    // One failure for each of the two writes that follow: one rewrites an AppleSingle file, the
    // other a sidecar.
    FailNextWrites(2);
    EXPECT_EQ(WriteResourceFork(P("single"), std::vector<uint8_t>(5000, 1)), ioErr);
    EXPECT_EQ(WriteResourceFork(P("data"), std::vector<uint8_t>(5000, 2)), ioErr);
    EXPECT_EQ(Get(P("single")), before);
    EXPECT_EQ(Get(P("._data")), sidecarBefore);
    // The whole folder is compared, so a leftover file would show under any name.
    EXPECT_EQ(Names(), (std::vector<std::string> { "._data", "data", "single" }));

    // The hook is used up: the next write goes through.
    ASSERT_EQ(WriteResourceFork(P("single"), Bytes("new fork")), noErr);
    std::vector<uint8_t> back;
    ASSERT_EQ(ReadResourceFork(P("single"), back), noErr);
    EXPECT_EQ(back, Bytes("new fork"));
}

namespace {
// One pair for each step reported: its number and the names in the folder at that moment. The hook
// captures nothing, so it passes its findings to the test through these globals.
std::vector<std::pair<int, std::vector<std::string>>> gSteps;
// Must be set before the hook is installed, because the hook lists this folder at each step.
std::string gStepFolder;
} // namespace

// Each step of an atomic write is reported; the temporary file stands beside the old one until
// the rename.
TEST_F(Forks, AtomicWritesReportTheirSteps)
{
    Put(P("file"), "old");
    gStepFolder = dir;
    SetWriteStepHook([](int step) {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(gStepFolder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        gSteps.push_back({ step, names });
    });
    ASSERT_EQ(WriteFileAtomically(P("file"), Bytes("new")), noErr);
    // If it stayed set, writes in later tests would still call it and list this test's folder.
    SetWriteStepHook(nullptr);
    // This has to be an ASSERT, since the loop indexes four elements.
    ASSERT_EQ(gSteps.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gSteps[size_t(i)].first, i + 1);
        // Steps 1 to 3 see the old file and the temporary one; step 4 comes after the rename and
        // sees a single file.
        EXPECT_EQ(gSteps[size_t(i)].second.size(), i < 3 ? 2u : 1u) << i;
    }
    EXPECT_EQ(Get(P("file")), Bytes("new"));
}

TEST_F(Forks, OversizedForkIsRefusedWithNothingWritten)
{
    Put(P("data"), "data");
    std::vector<uint8_t> huge(kMaxForkSize + 1, 0);
    EXPECT_EQ(WriteResourceFork(P("data"), huge), writErr);
    // The refusal must come before the file is made, or "missing" would appear in the listing
    // below.
    EXPECT_EQ(WriteResourceFork(P("missing"), huge), writErr);
    EXPECT_EQ(Names(), std::vector<std::string> { "data" });
    // Now exactly the limit, which must still be accepted.
    huge.pop_back();
    EXPECT_EQ(WriteResourceFork(P("data"), huge), noErr);
}

TEST_F(Forks, SecondWriterGetsOpWrErr)
{
    Put(P("f"), "data");
    OSErr err = noErr;
    // Without a fork argument the lock is for the resource fork, which is why the data fork can
    // still be locked below.
    int first = LockForWriting(P("f"), err);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(HoldsLock(P("f")));
    // Refused even though the holder is this same process.
    EXPECT_EQ(LockForWriting(P("f"), err), -1);
    EXPECT_EQ(err, opWrErr);
    // The other fork has its own lock.
    int data = LockForWriting(P("f"), err, Fork::Data);
    EXPECT_GE(data, 0);
    Unlock(data);

    // Our own writes go through under our lock; the lock survives the atomic rewrite of an
    // AppleSingle file, and another process's writer is refused.
    ASSERT_EQ(WriteResourceFork(P("as"), Bytes("one")), noErr);
    int asLock = LockForWriting(P("as"), err);
    ASSERT_GE(asLock, 0);
    // A rewrite puts a new file in the old one's place by renaming, so a lock tied only to the old
    // file would stop keeping others out; the next attempt shows that it still does.
    ASSERT_EQ(WriteResourceFork(P("as"), Bytes("two")), noErr);
    EXPECT_EQ(LockForWriting(P("as"), err), -1);
    EXPECT_EQ(err, opWrErr);

    Unlock(asLock);
    Unlock(first);
    int again = LockForWriting(P("f"), err);
    EXPECT_GE(again, 0);
    Unlock(again);
    EXPECT_FALSE(HoldsLock(P("f")));
    // Asking for a lock does not make the file.
    EXPECT_EQ(LockForWriting(P("missing"), err), -1);
    EXPECT_EQ(err, fnfErr);
}

TEST_F(Forks, WriterInAnotherProcessBlocksOurWrites)
{
    ASSERT_EQ(WriteResourceFork(P("as"), Bytes("one")), noErr);
    // Two pipes keep the processes in step: the child reports on ready once it has tried for the
    // lock, then keeps it until the parent writes to done.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
        OSErr e = noErr;
        // The lock number is not kept, since the child has no need to release it: the lock ends
        // with the process.
        char c = LockForWriting(P("as"), e) >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // Leaves without running exit handlers or flushing buffers, which in the child are copies
        // of the test program's own.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has answered; trying for the lock earlier could succeed by chance.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    auto before = Get(P("as"));
    OSErr err = noErr;
    EXPECT_EQ(LockForWriting(P("as"), err), -1);
    EXPECT_EQ(err, opWrErr);
    EXPECT_EQ(WriteResourceFork(P("as"), Bytes("two")), opWrErr);
    EXPECT_EQ(Get(P("as")), before);
    (void)!write(done[1], &c, 1);
    int status = 0;
    // The byte only tells the child to leave. Its lock may last until it is gone, so the final
    // write must wait for that.
    waitpid(child, &status, 0);
    EXPECT_EQ(WriteResourceFork(P("as"), Bytes("two")), noErr);
    for (int fd : { ready[0], ready[1], done[0], done[1] })
        close(fd);
}
