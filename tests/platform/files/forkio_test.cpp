/*
 * Exercises open forks through their reference numbers: reading, writing, positioning, resizing,
 * closing and the rules for several openers. Ref makes a reference from a file that must already
 * exist, Open turns it into a fork number, and the tests then look at the file itself or read it
 * back through qb::forks. The older calls and the newer fork calls are both tried on data forks. A
 * writer's number keeps other writers out until it is closed, so the order of opens and closes
 * matters.
 */
#include "platform/files/files.h"
#include "platform/files/forks.h"

#include "scratch.h"

#include <cstring>

namespace {

class ForkIO : public Scratch {
protected:
    FSRef Ref(const std::string& name)
    {
        FSRef r;
        // EXPECT is used because an ASSERT can only stand in a function that returns void; after a
        // failure the caller goes on with a reference that was not filled in.
        EXPECT_EQ(qb::files::MakeFSRef(P(name), r), noErr) << name;
        return r;
    }
    // Pass the wanted error to test a refusal; the returned number is then of no use and need not
    // be closed.
    FSIORefNum Open(const std::string& name, bool resource, SInt8 perm, OSErr want = noErr)
    {
        FSRef r = Ref(name);
        HFSUniStr255 fork;
        if (resource)
            FSGetResourceForkName(&fork);
        else
            FSGetDataForkName(&fork);
        FSIORefNum ref = 0;
        EXPECT_EQ(FSOpenFork(&r, fork.length, fork.unicode, perm, &ref), want) << name;
        return ref;
    }
    static std::vector<uint8_t> B(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
};

} // namespace

TEST_F(ForkIO, DataForkReadWriteAndPositions)
{
    Put(P("f"), "");
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(P("f"), spec), noErr);
    SInt16 ref = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
    EXPECT_GT(ref, 0);
    // The count goes in as the bytes wanted and comes out as the bytes moved, so it is set anew
    // before each read.
    long count = 11;
    ASSERT_EQ(FSWrite(ref, &count, "hello world"), noErr);
    long eof = 0, pos = 0;
    ASSERT_EQ(GetEOF(ref, &eof), noErr);
    EXPECT_EQ(eof, 11);
    ASSERT_EQ(GetFPos(ref, &pos), noErr);
    EXPECT_EQ(pos, 11);

    // Reads are exact: a short read is eofErr with the count of bytes read.
    ASSERT_EQ(SetFPos(ref, fsFromStart, 6), noErr);
    char buf[32] = { 0 };
    // From 6 to the end at 11 there are only 5 bytes, so asking for 10 is cut short.
    count = 10;
    EXPECT_EQ(FSRead(ref, &count, buf), eofErr);
    EXPECT_EQ(count, 5);
    // The buffer was zeroed and only 5 bytes were read into it, so the string ends after "world".
    EXPECT_STREQ(buf, "world");
    // The end at 11 less 5 puts the mark at 6; moving -6 from there then reaches 0.
    ASSERT_EQ(SetFPos(ref, fsFromLEOF, -5), noErr);
    ASSERT_EQ(GetFPos(ref, &pos), noErr);
    EXPECT_EQ(pos, 6);
    ASSERT_EQ(SetFPos(ref, fsFromMark, -6), noErr);
    count = 5;
    ASSERT_EQ(FSRead(ref, &count, buf), noErr);
    EXPECT_EQ(std::string(buf, 5), "hello");

    // Before the start is posErr; past the end eofErr, leaving the mark at the end.
    EXPECT_EQ(SetFPos(ref, fsFromStart, -1), posErr);
    EXPECT_EQ(SetFPos(ref, fsFromStart, 50), eofErr);
    ASSERT_EQ(GetFPos(ref, &pos), noErr);
    EXPECT_EQ(pos, 11);

    // Cut to the mark, and to zero.
    ASSERT_EQ(SetFPos(ref, fsFromStart, 5), noErr);
    ASSERT_EQ(SetEOF(ref, 5), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
    EXPECT_EQ(Get(P("f")), B("hello"));
    // Closing frees the number, so a second close is refused and does not pass quietly.
    EXPECT_EQ(FSClose(ref), rfNumErr);

    // The newer calls on the same fork table.
    FSIORefNum fork = Open("f", false, fsRdWrPerm);
    ByteCount actual = 0;
    // Offset 0 from the end appends: the 5 bytes of "hello" grow to 8.
    ASSERT_EQ(FSWriteFork(fork, fsFromLEOF, 0, 3, "!!!", &actual), noErr);
    EXPECT_EQ(actual, 3u);
    SInt64 size = 0;
    ASSERT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 8);
    ASSERT_EQ(FSSetForkSize(fork, fsFromStart, 0), noErr);
    // The write left the mark at 8, so cutting the fork to nothing must pull it back to 0;
    // starting from 1 proves that the call stores a value.
    SInt64 mark = 1;
    ASSERT_EQ(FSGetForkPosition(fork, &mark), noErr);
    EXPECT_EQ(mark, 0);
    // Even a one-byte read in an empty fork is eofErr, and the count is set to 0, replacing the 3
    // left by the write.
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 0, 1, buf, &actual), eofErr);
    EXPECT_EQ(actual, 0u);
    ASSERT_EQ(FSFlushFork(fork), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);
    EXPECT_TRUE(Get(P("f")).empty());
    EXPECT_EQ(FlushVol(nullptr, spec.vRefNum), noErr);
}

TEST_F(ForkIO, ResourceForkGoesToTheRightContainer)
{
    Put(P("text"), "some data");
    FSIORefNum fork = Open("text", true, fsRdWrPerm);
    ByteCount actual = 0;
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, 4, "RSRC", &actual), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);
    EXPECT_EQ(qb::forks::Find(P("text")), qb::forks::Container::AppleDouble);
    EXPECT_EQ(Get(P("text")), B("some data"));

    // An empty file with a resource fork becomes AppleSingle; its data fork is entry 1.
    Put(P("note"), "");
    // No one has the data fork open for writing at this point; if someone had, the empty file
    // would get a sidecar instead.
    fork = Open("note", true, fsRdWrPerm);
    ASSERT_EQ(FSWriteFork(fork, fsFromStart, 0, 3, "MAP", &actual), noErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);
    EXPECT_EQ(qb::forks::Find(P("note")), qb::forks::Container::AppleSingle);
    FSIORefNum data = Open("note", false, fsRdWrPerm);
    ASSERT_EQ(FSWriteFork(data, fsFromStart, 0, 4, "text", &actual), noErr);
    ASSERT_EQ(FSCloseFork(data), noErr);
    std::vector<uint8_t> back;
    // The file's raw bytes are now a whole container, so the text has to be taken out of entry 1.
    ASSERT_EQ(qb::forks::ReadDataFork(P("note"), back), noErr);
    EXPECT_EQ(back, B("text"));
    ASSERT_EQ(qb::forks::ReadResourceFork(P("note"), back), noErr);
    EXPECT_EQ(back, B("MAP"));

    // Reading back through a fork.
    fork = Open("note", true, fsRdPerm);
    char buf[8] = { 0 };
    ASSERT_EQ(FSReadFork(fork, fsFromStart, 0, 3, buf, &actual), noErr);
    EXPECT_EQ(std::string(buf, 3), "MAP");
    EXPECT_EQ(FSWriteFork(fork, fsAtMark, 0, 1, "x", &actual), wrPermErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);

    // A fork too large for the format is refused and nothing changes.
    fork = Open("text", true, fsRdWrPerm);
    // One byte over the limit is the smallest size that must be refused, both when writing and
    // when only setting the size.
    std::vector<uint8_t> big(qb::forks::kMaxForkSize + 1, 0);
    EXPECT_EQ(FSWriteFork(fork, fsFromStart, 0, ByteCount(big.size()), big.data(), &actual), writErr);
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, SInt64(big.size())), writErr);
    ASSERT_EQ(FSCloseFork(fork), noErr);
    ASSERT_EQ(qb::forks::ReadResourceFork(P("text"), back), noErr);
    EXPECT_EQ(back, B("RSRC"));

    // Bad fork names and folders.
    FSRef r = Ref("text");
    // The name "x" belongs to neither fork; a name of length 0, as used for the folder below, is
    // the data fork's.
    const UniChar other[] = { 'x' };
    FSIORefNum bad = 0;
    EXPECT_EQ(FSOpenFork(&r, 1, other, fsRdPerm, &bad), errFSForkNotFound);
    FSRef folder;
    ASSERT_EQ(qb::files::MakeFSRef(dir, folder), noErr);
    EXPECT_EQ(FSOpenFork(&folder, 0, nullptr, fsRdPerm, &bad), notAFileErr);
}

TEST_F(ForkIO, SecondWriterGetsOpWrErr)
{
    Put(P("f"), "data");
    FSIORefNum writer = Open("f", false, fsRdWrPerm);
    Open("f", false, fsWrPerm, opWrErr);
    // Readers are welcome; the resource fork has its own writer.
    FSIORefNum reader = Open("f", false, fsRdPerm);
    FSIORefNum rsrc = Open("f", true, fsRdWrPerm);
    // fsCurPerm settles for reading when the writer's place is taken.
    FSIORefNum current = Open("f", false, fsCurPerm);
    ByteCount actual = 0;
    // The open itself gave no error, so only an attempt to write shows that this number can just
    // read.
    EXPECT_EQ(FSWriteFork(current, fsFromStart, 0, 1, "x", &actual), wrPermErr);
    for (FSIORefNum r : { writer, reader, rsrc, current })
        ASSERT_EQ(FSCloseFork(r), noErr);
    // Succeeds only if closing the first writer gave up its place.
    FSIORefNum again = Open("f", false, fsWrPerm);
    ASSERT_EQ(FSCloseFork(again), noErr);

    // An open fork follows its file when it is renamed.
    FSIORefNum held = Open("f", true, fsRdWrPerm);
    FSRef r = Ref("f");
    const std::u16string name = u"g";
    ASSERT_EQ(
        FSRenameUnicode(&r, 1, reinterpret_cast<const UniChar*>(name.data()), kTextEncodingUnknown, nullptr),
        noErr);
    ASSERT_EQ(FSWriteFork(held, fsFromStart, 0, 2, "ok", &actual), noErr);
    ASSERT_EQ(FSCloseFork(held), noErr);
    std::vector<uint8_t> back;
    ASSERT_EQ(qb::forks::ReadResourceFork(P("g"), back), noErr);
    EXPECT_EQ(back, B("ok"));
    EXPECT_FALSE(Exists(P("._f")));
}
