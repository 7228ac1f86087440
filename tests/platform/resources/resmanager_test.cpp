// The chain, loaded handles, attributes, information, partial resources and strings.
#include "restestutil.h"

#include "platform/resources/resfork.h"

#include <cstdlib>

using qb::test::Code;
using qb::test::FromP;
using qb::test::HandleOf;
using qb::test::P;
using qb::test::TextOf;

namespace {

// One resource as a test spells it out. The data is a std::string so that it can hold zero bytes,
// and an empty name stands for no name.
struct Res {
    const char* type;
    ResID id;
    std::string name;
    uint8_t attrs;
    std::string data;
};

// Tests here use bare resource files built with WriteFork, so the starting contents do not depend
// on the AddResource and update code under test. MakeFile only writes the file; Open also opens
// it, which puts it on top of the chain and makes it current.
class ResManager : public qb::test::ResTest {
protected:
    // A bare resource file holding `items`, written with the codec.
    std::string MakeFile(const std::string& name, const std::vector<Res>& items)
    {
        // The entries point into the strings of items and copy no data, so items has to stay
        // unchanged until WriteFork is done.
        std::vector<qb::res::ForkEntry> entries;
        for (const Res& r : items)
            entries.push_back({ Code(r.type), r.id, r.attrs, !r.name.empty(), r.name,
                { reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size() } });
        std::vector<uint8_t> bytes;
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_EQ(qb::res::WriteFork(0, entries, bytes), noErr);
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    ResFileRefNum Open(const std::string& name, const std::vector<Res>& items, SInt8 perm = fsRdWrPerm)
    {
        return qb::res::OpenBareResFileAtPath(MakeFile(name, items), perm);
    }
};

TEST_F(ResManager, TheChainSearchesDownFromTheCurrentFile)
{
    ResFileRefNum a = Open("a", { { "TEXT", 1, "", 0, "A1" }, { "ONLY", 5, "", 0, "A5" } });
    // Opened second, so it lies above a and is current. "TEXT" 1 is in both files, to show which
    // one wins.
    ResFileRefNum b = Open("b", { { "TEXT", 1, "", 0, "B1" }, { "TEXT", 2, "", 0, "B2" } });
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(CurResFile(), b);

    EXPECT_EQ(TextOf(GetResource(Code("TEXT"), 1)), "B1"); // the current file first
    EXPECT_EQ(TextOf(GetResource(Code("ONLY"), 5)), "A5"); // then the files below
    EXPECT_EQ(HomeResFile(GetResource(Code("ONLY"), 5)), a);
    EXPECT_EQ(Get1Resource(Code("ONLY"), 5), nullptr); // Get1: current only
    EXPECT_EQ(ResError(), resNotFound);
    // Resources are counted file by file, so "TEXT" 1 counts twice: two in b and one in a. Types
    // are different: CountTypes below gives 2, as "TEXT" counts once for the whole chain.
    EXPECT_EQ(CountResources(Code("TEXT")), 3);
    EXPECT_EQ(Count1Resources(Code("TEXT")), 2);
    EXPECT_EQ(CountTypes(), 2);
    EXPECT_EQ(Count1Types(), 1);
    // Indexes run on from one file to the next: 1 and 2 are in b, so 3 is the first "TEXT" of a.
    EXPECT_EQ(TextOf(GetIndResource(Code("TEXT"), 3)), "A1");
    EXPECT_EQ(GetIndResource(Code("TEXT"), 4), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    // Starts as 1 so that the zero below must come from the call, which clears the type when the
    // index is past the last one.
    ResType t = 1;
    GetIndType(&t, 3);
    EXPECT_EQ(t, 0u);

    UseResFile(a);
    EXPECT_EQ(TextOf(GetResource(Code("TEXT"), 1)), "A1");
    EXPECT_EQ(GetResource(Code("TEXT"), 2), nullptr); // files above are not seen
    // A number that is not open gives an error and leaves the current file as it was.
    UseResFile(1234);
    EXPECT_EQ(ResError(), resFNotFound);
    EXPECT_EQ(CurResFile(), a);

    // Closing the current file makes the one below it current.
    UseResFile(b);
    CloseResFile(b);
    EXPECT_EQ(CurResFile(), a);
    CloseResFile(b);
    EXPECT_EQ(ResError(), resFNotFound);
}

TEST_F(ResManager, TheApplicationFileIsNumberTwoAtTheBottom)
{
    MakeFile("Quillbox.rsrc",
        { { "STR ", 301, "", 0,
              "\x05"
              "Oops!" },
            { "TEXT", 1, "", 0, "app" } });
    const char* old = std::getenv("QUILLBOX_SHARE_DIR");
    // Copied because setenv may invalidate the pointer that getenv returned, and the value is
    // needed to restore the variable at the end.
    const std::string saved = old ? old : "";
    // Points the search for the application's resources at the test's own directory.
    setenv("QUILLBOX_SHARE_DIR", dir_.c_str(), 1);
    EXPECT_EQ(qb::res::ApplicationResFilePath(), Path("Quillbox.rsrc"));

    ResFileRefNum doc = Open("doc", { { "TEXT", 1, "", 0, "doc" } });
    ResFileRefNum app = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&app), noErr);
    EXPECT_EQ(app, 2);
    ResFileRefNum again = -1;
    // A second open gives the same number again and no second file in the chain.
    EXPECT_EQ(qb::res::OpenApplicationResFile(&again), noErr);
    EXPECT_EQ(again, 2);

    // Opened after the document, it still sits below it.
    UseResFile(doc);
    // Both files have "TEXT" 1. The document's is found first although the application file was
    // opened later.
    EXPECT_EQ(TextOf(GetResource(Code("TEXT"), 1)), "doc");
    Handle s = GetResource(Code("STR "), 301);
    EXPECT_EQ(HomeResFile(s), 2);
    EXPECT_EQ(TextOf(reinterpret_cast<Handle>(GetString(301))),
        "\x05"
        "Oops!");

    // Opened read-only: nothing can be added to it.
    UseResFile(app);
    Handle refused = HandleOf("x");
    AddResource(refused, Code("TEXT"), 9, P(""));
    EXPECT_EQ(ResError(), wrPermErr);
    DisposeHandle(refused); // not added: still the caller's
    if (old)
        setenv("QUILLBOX_SHARE_DIR", saved.c_str(), 1);
    else
        unsetenv("QUILLBOX_SHARE_DIR");
}

TEST_F(ResManager, LoadedHandlesAreSharedAndWrittenOnlyWhenChanged)
{
    const std::string path
        = MakeFile("f", { { "WIND", 128, "", 0, "visible" }, { "DLOG", 1, "", 0, "rect" } });
    // Two resources get a new first letter, but only "DLOG" is marked. After the update and a
    // fresh open, "WIND" reads "visible" as before and "DLOG" reads "Rect".
    ResFileRefNum ref = qb::res::OpenBareResFileAtPath(path, fsRdWrPerm);
    Handle w = GetResource(Code("WIND"), 128);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(HGetState(w) & kHandleIsResourceMask);
    EXPECT_EQ(GetResource(Code("WIND"), 128), w); // the same handle while loaded
    (*w)[0] = 'V'; // seen by later callers...
    EXPECT_EQ(TextOf(GetResource(Code("WIND"), 128)), "Visible");
    Handle d = GetResource(Code("DLOG"), 1);
    (*d)[0] = 'R';
    ChangedResource(d); // ...but written only when marked changed
    EXPECT_TRUE(GetResAttrs(d) & resChanged);
    EXPECT_TRUE(GetResFileAttrs(ref) & mapChanged);
    UpdateResFile(ref);
    // Writing clears both marks, the resource's and the file's, so the close that follows has
    // nothing left to write.
    EXPECT_FALSE(GetResAttrs(d) & resChanged);
    EXPECT_FALSE(GetResFileAttrs(ref) & mapChanged);
    CloseResFile(ref);

    ref = qb::res::OpenBareResFileAtPath(path, fsRdPerm);
    EXPECT_EQ(TextOf(GetResource(Code("WIND"), 128)), "visible");
    EXPECT_EQ(TextOf(GetResource(Code("DLOG"), 1)), "Rect");
}

TEST_F(ResManager, ReleaseDetachAndLoad)
{
    ResFileRefNum ref = Open("f", { { "PICT", 1, "", 0, "picture" } });
    ASSERT_GT(ref, 0);
    Handle h = GetResource(Code("PICT"), 1);
    (*h)[0] = 'P';
    // The new first letter was never marked with ChangedResource, so it goes with the handle and
    // the next load reads the file's bytes.
    ReleaseResource(h);
    EXPECT_EQ(ResError(), noErr);
    Handle again = GetResource(Code("PICT"), 1);
    EXPECT_EQ(TextOf(again), "picture"); // released: loaded afresh

    // Detaching cuts the tie but keeps the memory: the handle stays valid, loses its resource bit
    // and has no home file. The map keeps its entry, so the next request makes a new handle.
    DetachResource(again);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(HomeResFile(again), -1);
    EXPECT_EQ(ResError(), resNotFound);
    EXPECT_FALSE(HGetState(again) & kHandleIsResourceMask);
    Handle fresh = GetResource(Code("PICT"), 1);
    EXPECT_NE(fresh, again);
    DisposeHandle(again); // the caller's now

    // No open map holds this handle any more, so the manager answers with resNotFound.
    ReleaseResource(again);
    EXPECT_EQ(ResError(), resNotFound);

    // A resource handle disposed of by mistake is not handed out again.
    Handle gone = GetResource(Code("PICT"), 1);
    // The entry must notice that its handle is gone; otherwise the next request would return a
    // dead handle.
    DisposeHandle(gone);
    fresh = GetResource(Code("PICT"), 1);
    EXPECT_EQ(TextOf(fresh), "picture");
    LoadResource(nullptr);
    EXPECT_EQ(ResError(), resNotFound);

    // A changed resource that is released or detached keeps its change for the update.
    (*fresh)[0] = 'X';
    ChangedResource(fresh);
    ReleaseResource(fresh);
    // Read back before any update, so the changed bytes came from what the manager kept and not
    // from the file, which still says "picture".
    EXPECT_EQ(TextOf(GetResource(Code("PICT"), 1)), "Xicture");
    CloseResFile(ref);
}

TEST_F(ResManager, SetResLoadFalseTestsPresenceWithoutLoading)
{
    ResFileRefNum ref = Open("f", { { "ppat", 500, "", 0, "pattern data" } });
    // The setting is global and affects every later request, so it is turned back on before the
    // first ASSERT that could leave the test.
    SetResLoad(false);
    Handle h = GetResource(Code("ppat"), 500);
    EXPECT_EQ(GetResource(Code("ppat"), 501), nullptr);
    SetResLoad(true);
    ASSERT_NE(h, nullptr);
    // The handle exists but its master pointer is empty: the resource was found and nothing was
    // read. An absent resource, like 501 above, gives no handle at all.
    EXPECT_EQ(*h, nullptr);
    // The size comes from the file, so it is known without loading: "pattern data" is 12 bytes.
    EXPECT_EQ(GetResourceSizeOnDisk(h), 12);
    EXPECT_EQ(GetMaxResourceSize(h), 12);
    LoadResource(h);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(TextOf(h), "pattern data");
    // LoadResource filled the same handle, so pointers to it taken before loading stay good.
    EXPECT_EQ(GetResource(Code("ppat"), 500), h);
    CloseResFile(ref);
}

TEST_F(ResManager, AttributesGiveHandleStates)
{
    ResFileRefNum ref = Open("f",
        {
            { "PURG", 1, "", resPurgeable, "purgeable" },
            { "LOCK", 1, "", resLocked, "locked" },
            { "PRE ", 1, "", resPreload, "preloaded" },
            { "PROT", 1, "", resProtected, "protected" },
        });
    ASSERT_GT(ref, 0);

    // Preloaded at open: present even when loading is off.
    SetResLoad(false);
    // With loading off, a resource not yet in memory would give an empty handle here. The data can
    // only be there because the open read it.
    Handle pre = Get1Resource(Code("PRE "), 1);
    SetResLoad(true);
    EXPECT_EQ(TextOf(pre), "preloaded");

    Handle locked = Get1Resource(Code("LOCK"), 1);
    EXPECT_TRUE(HGetState(locked) & kHandleLockedMask);

    // Purged, the same handle comes back, reloaded.
    Handle p = Get1Resource(Code("PURG"), 1);
    EXPECT_TRUE(HGetState(p) & kHandlePurgeableMask);
    qb::memory::PurgeAllPurgeable();
    EXPECT_TRUE(qb::memory::IsPurged(p));
    // Callers may keep a handle across a purge. Asking for the resource again fills the same
    // handle and makes no new one.
    EXPECT_EQ(Get1Resource(Code("PURG"), 1), p);
    EXPECT_EQ(TextOf(p), "purgeable");

    // A purged resource with an unwritten change keeps the change.
    (*p)[0] = 'P';
    ChangedResource(p);
    // Memory is taken back before anything was written to the file, so the capital P below can
    // only come from a copy the manager kept.
    qb::memory::PurgeAllPurgeable();
    EXPECT_EQ(TextOf(Get1Resource(Code("PURG"), 1)), "Purgeable");

    // Protected: no changes, no removal, no new information.
    Handle prot = Get1Resource(Code("PROT"), 1);
    ChangedResource(prot);
    EXPECT_EQ(ResError(), resAttrErr);
    SetResInfo(prot, 2, P("new"));
    EXPECT_EQ(ResError(), resAttrErr);
    RemoveResource(prot);
    EXPECT_EQ(ResError(), rmvResFailed);
    // Attributes can be changed on a protected resource, and clearing them is the way to lift the
    // protection; the same removal then succeeds.
    SetResAttrs(prot, 0);
    RemoveResource(prot);
    EXPECT_EQ(ResError(), noErr);
    DisposeHandle(prot);
    EXPECT_EQ(Get1Resource(Code("PROT"), 1), nullptr);
}

TEST_F(ResManager, InformationAndUniqueIDs)
{
    const std::string path = MakeFile("f", { { "ZTRE", 500, "tree", 0, "t" }, { "ZTRE", 128, "", 0, "u" } });
    ResFileRefNum ref = qb::res::OpenBareResFileAtPath(path, fsRdWrPerm);
    // Stored as "tree", asked for as "TREE": names are matched without regard to case.
    Handle h = GetNamedResource(Code("ZTRE"), P("TREE"));
    ASSERT_NE(h, nullptr);
    // Only the ID changes, from 500 to 600. A null name means keep it, unlike an empty one. The
    // next line finds the resource under 600 and gives it both a new ID and a new name.
    SetResInfo(h, 600, nullptr); // the name stays
    SetResInfo(Get1Resource(Code("ZTRE"), 600), 601, P("rotated"));
    EXPECT_EQ(Get1Resource(Code("ZTRE"), 500), nullptr);
    // The search starts at 128, which is taken by the other resource, so 129 is the first free ID.
    // With no resource of the type, 128 itself is free.
    EXPECT_EQ(Unique1ID(Code("ZTRE")), 129);
    EXPECT_EQ(UniqueID(Code("NONE")), 128);
    // ChangedResource was not called: the changes made by SetResInfo are enough for the close to
    // write the map.
    CloseResFile(ref);

    ref = qb::res::OpenBareResFileAtPath(path, fsRdPerm);
    Handle r = Get1Resource(Code("ZTRE"), 601);
    ASSERT_NE(r, nullptr);
    Str255 name;
    ResID id = 0;
    ResType type = 0;
    GetResInfo(r, &id, &type, name);
    EXPECT_EQ(FromP(name), "rotated");
    EXPECT_EQ(type, Code("ZTRE"));
    GetResInfo(nullptr, &id, &type, name);
    EXPECT_EQ(ResError(), resNotFound);

    Handle plain = HandleOf("not a resource");
    EXPECT_EQ(HomeResFile(plain), -1);
    // Zero is also what a resource without attributes gives, so only ResError tells the two apart.
    EXPECT_EQ(GetResAttrs(plain), 0);
    EXPECT_EQ(ResError(), resNotFound);
    DisposeHandle(plain);
}

TEST_F(ResManager, AddRemoveAndReplace)
{
    const std::string path = MakeFile("f", { { "alis", 0, "old", 0, "old alias" } });
    ResFileRefNum ref = qb::res::OpenBareResFileAtPath(path, fsRdWrPerm);

    Handle a = HandleOf("a");
    // The resource lives only in memory and is removed again before any update, so the file never
    // gets it; the last line of the test checks that.
    AddResource(a, Code("DBLO"), 400, P("x"));
    EXPECT_EQ(ResError(), noErr);
    // A handle can belong to one resource at a time. The refused call leaves its first entry as it
    // was.
    AddResource(a, Code("DBLO"), 401, P("")); // already a resource
    EXPECT_EQ(ResError(), addResFailed);
    AddResource(nullptr, Code("DBLO"), 401, P(""));
    EXPECT_EQ(ResError(), addResFailed);
    RemoveResource(a);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(HomeResFile(a), -1);
    EXPECT_EQ(TextOf(a), "a"); // the handle is the caller's again
    DisposeHandle(a);

    // Replace: the old one goes, the new one is written, and the caller keeps its handle.
    Handle mine = HandleOf("new alias");
    // The map takes a copy of the data, which is why the caller's handle has no home file
    // afterwards and must be disposed of by the caller.
    EXPECT_EQ(qb::res::ReplaceResource(mine, Code("alis"), 0, P("new")), noErr);
    EXPECT_EQ(HomeResFile(mine), -1);
    EXPECT_EQ(Count1Resources(Code("alis")), 1);
    std::memcpy(*mine, "NEW", 3); // later changes to the caller's handle are not written
    CloseResFile(ref);
    DisposeHandle(mine);

    ref = qb::res::OpenBareResFileAtPath(path, fsRdPerm);
    Handle h = Get1Resource(Code("alis"), 0);
    EXPECT_EQ(TextOf(h), "new alias");
    Str255 name;
    GetResInfo(h, nullptr, nullptr, name);
    EXPECT_EQ(FromP(name), "new");
    EXPECT_EQ(Get1Resource(Code("DBLO"), 400), nullptr);
}

TEST_F(ResManager, PartialReadsAndWritesReachUnloadedData)
{
    const std::string path = MakeFile("f", { { "SOUP", 128, "", 0, "0123456789" } });
    ResFileRefNum ref = qb::res::OpenBareResFileAtPath(path, fsRdWrPerm);
    // Partial calls are meant for data that is not in memory, so the handle is fetched without
    // loading.
    SetResLoad(false);
    Handle h = Get1Resource(Code("SOUP"), 128);
    SetResLoad(true);

    char buf[16] = {};
    ReadPartialResource(h, 2, buf, 3);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(std::string(buf, 3), "234");
    // Offset 8 and 3 bytes would end at 11, one past the 10 there are.
    ReadPartialResource(h, 8, buf, 3);
    EXPECT_EQ(ResError(), inputOutOfBounds);

    // Grow, then append at the old end.
    SetResourceSize(h, 12);
    EXPECT_EQ(ResError(), noErr);
    WritePartialResource(h, 10, "AB", 2);
    EXPECT_EQ(ResError(), noErr);
    // Starts at the end, 12, and makes the resource 14 bytes long. writingPastEnd is a notice
    // here, not a refusal.
    WritePartialResource(h, 12, "CD", 2); // past the end: written, and said so
    EXPECT_EQ(ResError(), writingPastEnd);
    EXPECT_EQ(GetResourceSizeOnDisk(h), 14);

    // Nothing has been updated on disk yet, so loading has to give the pending partial writes and
    // not the file's old bytes.
    LoadResource(h);
    EXPECT_EQ(TextOf(h), "0123456789ABCD");
    ReadPartialResource(h, 0, buf, 2);
    EXPECT_EQ(ResError(), resourceInMemory);
    // Here too the error is only a notice: the bytes are written, and they outlast the release and
    // the close, as the last line shows with "xy" in place of "01".
    WritePartialResource(h, 0, "xy", 2);
    EXPECT_EQ(ResError(), resourceInMemory);
    ReleaseResource(h);
    CloseResFile(ref);

    ref = qb::res::OpenBareResFileAtPath(path, fsRdPerm);
    EXPECT_EQ(TextOf(Get1Resource(Code("SOUP"), 128)), "xy23456789ABCD");
}

TEST_F(ResManager, StringsThroughTheChain)
{
    // A count word of 3, then three strings with a length byte each, the second of them empty. The
    // pieces with zero bytes need explicit lengths, since a plain literal would stop at the first
    // zero.
    const std::string list = std::string("\0\3", 2) + "\5Hello" + std::string("\0", 1) + "\5World";
    // List 129 claims two strings, but the first gives its length as 5 and only three letters
    // follow.
    Open("app", { { "STR#", 128, "", 0, list }, { "STR#", 129, "", 0, std::string("\0\2\5Hel", 6) } });
    // Becomes the current file and has no strings, so every lookup below has to go down the chain
    // to "app".
    Open("doc", { { "TEXT", 1, "", 0, "x" } });
    Str255 s;
    GetIndString(s, 128, 1);
    EXPECT_EQ(FromP(s), "Hello");
    GetIndString(s, 128, 2);
    EXPECT_EQ(FromP(s), "");
    GetIndString(s, 128, 3);
    EXPECT_EQ(FromP(s), "World");
    for (SInt16 bad : { 0, 4, -1 }) {
        // A length left over from before would pass for a result, so it is set to 9 to prove that
        // the call empties the string for indexes outside 1 to 3.
        s[0] = 9;
        GetIndString(s, 128, bad);
        EXPECT_EQ(s[0], 0) << bad;
    }
    GetIndString(s, 129, 1); // a list cut short
    EXPECT_EQ(s[0], 0);
    GetIndString(s, 999, 1);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(GetString(5), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
}

} // namespace
