// File references: naming items before they exist, creating, renaming, moving, copying and
// deleting them, forks, and the identity of two references.
#include "file_fixture.h"
#include "framework/ForkCopy.h"
#include "framework/MappedFile.h"
#include "platform/appleevents/aecodes.h"
#include "platform/resources/resources.h"

#include <cstring>
#include <unistd.h>

namespace {

using fwtest::FileTest;
using fwtest::gFailedChecks;

class FileRefs : public FileTest { };

// Adds one resource to a resource file, closing it again.
void AddOneResource(const CFileRef& file, const std::string& bytes)
{
    short refNum = file.OpenResFile(fsRdWrPerm);
    short saved = CurResFile();
    UseResFile(refNum);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // A Pascal string: the length byte 4, then the four letters.
    const UInt8 name[] = { 4, 'd', 'a', 't', 'a' };
    // The open resource file takes over the handle, so it is not disposed of here.
    AddResource(h, FourCC("TEST"), 128, name);
    ASSERT_EQ(ResError(), noErr);
    UseResFile(saved);
    CloseResFile(refNum);
}

// Reads a whole open fork from its start, wherever its mark was, and leaves it open for the caller
// to close. The checks are EXPECTs because gtest's ASSERT macros cannot be used in a function that
// returns a value. An empty fork gives an empty string without any read.
std::string ReadFork(short refNum)
{
    long length = 0;
    EXPECT_EQ(GetEOF(refNum, &length), noErr);
    std::string bytes(size_t(length), '\0');
    EXPECT_EQ(SetFPos(refNum, fsFromStart, 0), noErr);
    if (length) {
        EXPECT_EQ(FSRead(refNum, &length, bytes.data()), noErr);
    }
    return bytes;
}

} // namespace

TEST_F(FileRefs, AnItemNamedBeforeItExistsIsCreatedRenamedMovedCopiedAndDeleted)
{
    CFileRef ref(Folder(), U("Report.txt"));
    EXPECT_FALSE(ref.Exists());
    EXPECT_EQ(NameOf(ref), "Report.txt");
    FSSpec spec;
    // The call reports that the file is missing but still fills in the spec, which is used below
    // to build a second reference.
    EXPECT_EQ(ref.GetFSSpec(&spec), fnfErr);
    AEDesc desc;
    ref.MakeAEDesc(&desc);
    // An FSRef can only stand for an item that exists, so the missing file is described by a URL;
    // once it has been created the same call gives an FSRef.
    EXPECT_EQ(desc.descriptorType, typeFileURL);
    AEDisposeDesc(&desc);

    // A reference made from the FSSpec of the missing file names it the same way.
    CFileRef fromSpec(spec);
    EXPECT_FALSE(fromSpec.Exists());
    EXPECT_TRUE(fromSpec.IsSameFile(ref));

    ref.CreateFile(0, FourCC("TEXT"));
    EXPECT_TRUE(ref.Exists());
    EXPECT_TRUE(ref.HasLeafName());
    EXPECT_EQ(ref.GetFileType(), FourCC("TEXT"));
    EXPECT_EQ(ref.GetCreator(), 0u); // creator 0 is written as given
    ref.MakeAEDesc(&desc);
    EXPECT_EQ(desc.descriptorType, typeFSRef);
    AEDisposeDesc(&desc);

    short fork = ref.OpenDataFork(fsWrPerm);
    // FSWrite takes the count by address and stores there how many bytes it wrote, so it needs a
    // variable.
    long n = 5;
    ASSERT_EQ(FSWrite(fork, &n, "hello"), noErr);
    ASSERT_EQ(FSClose(fork), noErr);

    ref.Rename(U("Summary.txt"));
    // Creating the file kept the reference as folder plus name, but renaming turns it into a
    // reference to the item itself. That is why it still finds the file after the move below.
    EXPECT_FALSE(ref.HasLeafName());
    EXPECT_EQ(NameOf(ref), "Summary.txt");
    EXPECT_TRUE(Exists(P("Summary.txt")));
    EXPECT_FALSE(Exists(P("Report.txt")));

    CFileRef sub(Folder(), U("Archive"));
    sub.CreateFolder();
    EXPECT_TRUE(sub.IsFolder());
    ref.MoveTo(sub);
    EXPECT_EQ(Get(P("Archive/Summary.txt")), "hello");

    // Names a file that does not exist yet; CopyFile has to create it and carry over the type as
    // well as the data.
    CFileRef copy(Folder(), U("Copy.txt"));
    ref.CopyFile(copy);
    EXPECT_EQ(Get(P("Copy.txt")), "hello");
    EXPECT_EQ(copy.GetFileType(), FourCC("TEXT"));

    ref.Delete();
    EXPECT_FALSE(Exists(P("Archive/Summary.txt")));
    EXPECT_EQ(NameOf(ref), "Summary.txt"); // it names the deleted item by folder and name
    EXPECT_FALSE(ref.Exists());
}

TEST_F(FileRefs, IdentityOfReferences)
{
    Put(P("a.txt"), "x");
    CFileRef byRef = Ref(P("a.txt"));
    CFURLRef url = byRef.CopyURL();
    CFileRef byURL(url);
    // CopyURL hands its result to the caller, who releases it. byURL is used after that, so it
    // cannot depend on this reference.
    CFRelease(url);
    EXPECT_TRUE(byURL.HasLeafName()); // made from a URL: always by folder and name
    EXPECT_TRUE(byURL.IsSameFile(byRef));

    std::filesystem::create_directory(P("other"));
    // Neither file exists, so there is no item to compare; folder and name decide. The same name
    // in another folder is therefore a different file.
    CFileRef missing1(Folder(), U("gone.txt")), missing2(Folder(), U("gone.txt"));
    CFileRef elsewhere(Ref(P("other")), U("gone.txt"));
    EXPECT_TRUE(missing1.IsSameFile(missing2));
    EXPECT_FALSE(missing1.IsSameFile(elsewhere));
    EXPECT_FALSE(missing1.IsSameFile(byRef));

    // Descriptors: "furl" and "fss " are taken, other types refused.
    AEDesc desc;
    missing1.MakeAEDesc(&desc);
    CFileRef back(desc);
    // Disposed of before the comparison, so the reference must have taken what it needs from the
    // descriptor.
    AEDisposeDesc(&desc);
    EXPECT_TRUE(back.IsSameFile(missing1));
    AECreateDesc(typeChar, "abc", 3, &desc);
    try {
        CFileRef bad(desc);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.error, errAEWrongDataType);
    }
    AEDisposeDesc(&desc);
}

TEST_F(FileRefs, UnicodeNamesAreKeptWhole)
{
    // 15 bytes in UTF-8. The emoji lies outside the Basic Multilingual Plane and takes two units
    // in UTF-16, so a conversion that treats each unit as a character would spoil it.
    const std::string name = "\xE6\x97\xA5\xE8\xA8\x98 \xF0\x9F\x93\x9D.txt"; // CJK and an emoji
    CFileRef ref(Folder(), U(name));
    ref.CreateFile(kApplicationCreator, FourCC("TEXT"));
    EXPECT_TRUE(Exists(P(name)));
    // Made from the path alone, so the name checked next is the one found on disk and not the
    // string passed in above.
    CFileRef existing = Ref(P(name));
    EXPECT_EQ(NameOf(existing), name);
    CString path;
    existing.GetPOSIXPath(path);
    EXPECT_EQ(path.GetUTF8(), P(name));
    // Mac OS Roman cannot hold the name: there is no FSSpec of it, rather than one of another item.
    FSSpec spec;
    // Unlike a missing file, which GetFSSpec reports through its result, a name that cannot be
    // expressed is raised as an exception.
    try {
        CFileRef(Folder(), U(name)).GetFSSpec(&spec);
        ADD_FAILURE();
    } catch (const CException& e) {
        EXPECT_EQ(e.error, bdNamErr);
    }
}

TEST_F(FileRefs, DeletingAFolderDeletesItsTreeWithoutFollowingLinks)
{
    std::filesystem::create_directories(P("tree/sub/deeper"));
    Put(P("tree/sub/deeper/file"), "1");
    Put(P("tree/top"), "2");
    std::filesystem::create_directory(P("outside"));
    Put(P("outside/keep"), "precious");
    // The link sits inside the tree and points to a folder beside it. Deleting must remove the
    // link itself and leave what it points to.
    ASSERT_EQ(symlink(P("outside").c_str(), P("tree/sub/link").c_str()), 0);

    CFileRef tree = Ref(P("tree"));
    tree.Delete();
    EXPECT_FALSE(Exists(P("tree")));
    EXPECT_EQ(Get(P("outside/keep")), "precious");
    EXPECT_EQ(NameOf(tree), "tree");
    EXPECT_FALSE(tree.Exists());
}

TEST_F(FileRefs, DeletingStopsWhenItCannotMakeProgress)
{
    std::filesystem::create_directories(P("tree/stuck"));
    Put(P("tree/stuck/file"), "1");
    CFileRef held = Ref(P("tree/stuck/file"));
    // POSIX lets an open file be unlinked, so the busy error has to come from the file layer's own
    // record of open forks.
    short fork = held.OpenDataFork(fsRdPerm); // an open file cannot be deleted
    CFileRef tree = Ref(P("tree"));
    try {
        tree.Delete();
        ADD_FAILURE() << "deleted a tree holding an open file";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, fBsyErr);
    }
    FSClose(fork);
    // Only the held file is checked, since a refused deletion may already have removed other parts
    // of a tree. The same reference must still work for the second attempt, once the fork is
    // closed.
    EXPECT_TRUE(Exists(P("tree/stuck/file")));
    tree.Delete();
    EXPECT_FALSE(Exists(P("tree")));
}

TEST_F(FileRefs, DataAndResourceForksAreOpenedReadAndCopiedExactly)
{
    CFileRef source(Folder(), U("source"));
    source.CreateResFile(kApplicationCreator, FourCC("zNDB"));
    AddOneResource(source, "resource bytes");
    EXPECT_TRUE(source.HasResourceFork());
    EXPECT_EQ(source.GetFileType(), FourCC("zNDB"));

    short rf = source.OpenResFile(fsRdPerm);
    short saved = CurResFile();
    UseResFile(rf);
    // Get1Resource searches the current resource file only, which is why rf was made current
    // first.
    Handle h = Get1Resource(FourCC("TEST"), 128);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "resource bytes");
    UseResFile(saved);
    CloseResFile(rf);

    CFileRef copy(Folder(), U("copy"));
    source.CopyFile(copy);
    short in = source.OpenResourceFork(fsRdPerm), out = copy.OpenResourceFork(fsRdPerm);
    EXPECT_EQ(ReadFork(in), ReadFork(out));
    FSClose(in);
    FSClose(out);
    EXPECT_EQ(copy.GetCreator(), kApplicationCreator);
    short data = copy.OpenDataFork(fsRdPerm);
    // The resource went into the resource fork, so the data fork of the copy has to be empty.
    EXPECT_EQ(ReadFork(data), "");
    FSClose(data);
}

TEST_F(FileRefs, ACopyLeavesExactlyTheSourcesBytesAndLength)
{
    struct Case {
        const char* source;
        const char* before;
    } cases[] = { { "", "a much longer destination" }, { "short", "a much longer destination" },
        { "longer than before", "tiny" } };
    // Each case runs through both ways of copying. If the destination were not cut to length,
    // "short" written over the 25 bytes of "a much longer destination" would leave "shorth longer
    // destination".
    for (const Case& c : cases) {
        Put(P("src"), c.source);
        Put(P("dst"), c.before);
        CFileRef src = Ref(P("src")), dst = Ref(P("dst"));
        src.CopyDataFork(dst); // mapped, or through the forks for an empty file
        EXPECT_EQ(Get(P("dst")), c.source) << c.source;

        // The first copy already made the two files equal, so the old contents are put back;
        // otherwise the second copy could do nothing and still pass.
        Put(P("dst"), c.before);
        short in = src.OpenDataFork(fsRdPerm), out = dst.OpenDataFork(fsWrPerm);
        CopyForkData(in, out);
        FSClose(in);
        FSClose(out);
        EXPECT_EQ(Get(P("dst")), c.source) << c.source;
    }
}

TEST_F(FileRefs, CopyingAFileWithoutAResourceForkLeavesTheDestinationWithoutOne)
{
    CFileRef destination(Folder(), U("destination"));
    // The destination starts with a resource fork of its own, so its absence at the end shows that
    // the copy removed it.
    destination.CreateResFile(kApplicationCreator, FourCC("zNDB"));
    AddOneResource(destination, "old resource bytes");
    ASSERT_TRUE(destination.HasResourceFork());

    Put(P("plain"), "data only");
    CFileRef plain = Ref(P("plain"));
    ASSERT_FALSE(plain.HasResourceFork());
    plain.CopyFile(destination);
    short data = destination.OpenDataFork(fsRdPerm);
    EXPECT_EQ(ReadFork(data), "data only");
    FSClose(data);
    EXPECT_FALSE(destination.HasResourceFork());
}

TEST_F(FileRefs, AskingWhetherSomethingIsInTheTrashCreatesNothing)
{
    // XDG_DATA_HOME must be set: a std::string cannot be built from a null pointer.
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    // Removed first, so that if the folder is there after the question, the question created it.
    std::filesystem::remove_all(trash);
    Put(P("note"), "x");
    EXPECT_FALSE(Ref(P("note")).IsInTrash());
    EXPECT_FALSE(Exists(trash));

    std::filesystem::create_directories(trash + "/files/folder");
    Put(trash + "/files/folder/old", "x");
    // Items at any depth below "files" count as being in the trash, but the "files" folder itself
    // does not.
    EXPECT_TRUE(Ref(trash + "/files/folder/old").IsInTrash());
    EXPECT_FALSE(Ref(trash + "/files").IsInTrash());
    std::filesystem::remove_all(trash);
}

TEST_F(FileRefs, IteratingAFolder)
{
    Put(P("one"), "1");
    std::filesystem::create_directory(P("two"));
    CFileRefIterator it(Folder());
    it.Reset();
    std::vector<std::string> names;
    // The iterator is itself a file reference; each Next moves it to another item, so the name is
    // taken before the next step.
    while (it.Next())
        names.push_back(NameOf(it));
    // A folder lists its items in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "one", "two" }));
}

TEST_F(FileRefs, MappingAnEmptyFileFails)
{
    Put(P("empty"), "");
    EXPECT_EQ(Ref(P("empty")).MapFile(), nullptr);
    Put(P("full"), "abc");
    // The caller owns the mapping and deletes it. The reference is a temporary that is gone after
    // this line, so the mapping has to outlive it.
    MappedFile* m = Ref(P("full")).MapFile();
    ASSERT_NE(m, nullptr);
    // The mapped bytes have no terminating zero, so the length is passed explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->GetBytes()), m->GetLength()), "abc");
    delete m;
}

TEST_F(FileRefs, CreatingWithoutALeafNameIsAFailedCheck)
{
    // Folder() refers to an existing item directly and so has no leaf name to create.
    Folder().CreateFolder();
    EXPECT_EQ(gFailedChecks.size(), 1u);
    // The failure was expected; TearDown fails the test if any is left in the list.
    gFailedChecks.clear();
}
