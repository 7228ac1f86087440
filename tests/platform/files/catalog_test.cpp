/*
 * Runs the File Manager's catalog calls against real files in a scratch directory and compares the
 * answers with the file system, the sidecars and the expected type codes. A test names a file, the
 * fixture turns the name into a path and then an FSRef, and the catalog call works on that. What a
 * plain file cannot hold, such as Finder information or a creation date, goes into a "._name"
 * sidecar or an AppleSingle file, so many tests write a value, read it back and then look for the
 * sidecar. The two builders of raw bytes supply resource forks for the type inference.
 */
#include "platform/base/byteio.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"

#include "scratch.h"

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The helpers take a bare name and resolve it again on each call, so a test can create, link or
// change the item between two calls. Finder and SetFinder work on folders and symbolic links as
// well as on files.
class Catalog : public Scratch {
protected:
    FSRef Ref(const std::string& name)
    {
        FSRef r;
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function. After a failure the caller goes on with an unresolved FSRef.
        EXPECT_EQ(qb::files::MakeFSRef(P(name), r), noErr) << name;
        return r;
    }
    FInfo Finder(const std::string& name)
    {
        FSRef r = Ref(name);
        FSCatalogInfo ci;
        EXPECT_EQ(FSGetCatalogInfo(&r, kFSCatInfoFinderInfo, &ci, nullptr, nullptr, nullptr), noErr);
        FInfo fi;
        qb::files::ReadFInfo(ci.finderInfo, fi);
        return fi;
    }
    // Replaces the whole FInfo, so callers start from Finder(), change a field and write the
    // result back; otherwise the other fields would be lost. A failed ASSERT leaves this helper,
    // not the test that called it.
    void SetFinder(const std::string& name, const FInfo& fi)
    {
        FSRef r = Ref(name);
        FSCatalogInfo ci;
        qb::files::WriteFInfo(fi, ci.finderInfo);
        ASSERT_EQ(FSSetCatalogInfo(&r, kFSCatInfoFinderInfo, &ci), noErr);
    }
    UInt16 NodeFlags(const std::string& name)
    {
        FSRef r = Ref(name);
        FSCatalogInfo ci;
        EXPECT_EQ(FSGetCatalogInfo(&r, kFSCatInfoNodeFlags, &ci, nullptr, nullptr, nullptr), noErr);
        return ci.nodeFlags;
    }
};

// A classic resource fork holding one resource of type `type`, ID 128: header, the data (with
// its length), and a map with one type and one reference. Built by hand.
std::vector<uint8_t> ForkWithType(const char (&type)[5])
{
    // Big-endian header: data at 256, map at 261, data length 5, map length 50. The map starts at
    // 256 + 5, and its parts below add up to 16 + 8 + 4 + 2 + 8 + 12 = 50. Any change to one part
    // must be carried into these numbers.
    std::vector<uint8_t> f = { 0, 0, 1, 0, 0, 0, 1, 5, 0, 0, 0, 5, 0, 0, 0, 50 };
    f.resize(256, 0);
    f.insert(f.end(), { 0, 0, 0, 1, 'x' }); // data: length 1, "x"
    std::vector<uint8_t> map(16, 0); // header copy
    map.insert(map.end(), { 0, 0, 0, 0, 0, 0, 0, 0 }); // next map, file ref, attributes
    // Both offsets count from the start of the map: 16 + 8 + 4 = 28 is where the type count
    // stands, and 50 is the map's end, since there are no names.
    map.insert(map.end(), { 0, 28, 0, 50 }); // type list at 28, name list at 50
    // Counts in the map are stored less one, so 0 means one type; the same holds for the resource
    // count in the entry below.
    map.insert(map.end(), { 0, 0 }); // one type
    // The reference list starts 10 bytes after the type list: 2 for the count and 8 for this
    // entry. The array parameter of size 5 accepts just a four-character literal with its
    // terminator.
    map.insert(
        map.end(), { uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3]), 0, 0, 0, 10 });
    map.insert(map.end(), { 0, 128, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0 }); // ID 128, no name, data at 0
    f.insert(f.end(), map.begin(), map.end());
    return f;
}

// Wraps the fork as the single entry of an AppleSingle file: magic number, version 2, 16 filler
// bytes, an entry count of 1, then the entry with ID 2 (resource fork), offset and length. The
// offset 38 is 4 + 4 + 16 + 2 + 12, the size of what precedes the fork. For the forks built above
// the length is 256 + 5 + 50 = 311.
std::vector<uint8_t> AppleSingleWithFork(const std::vector<uint8_t>& fork)
{
    std::vector<uint8_t> v = { 0x00, 0x05, 0x16, 0x00, 0x00, 0x02, 0x00, 0x00 };
    v.insert(v.end(), 16, 0);
    v.insert(v.end(), { 0, 1, 0, 0, 0, 2, 0, 0, 0, 38 });
    uint32_t n = uint32_t(fork.size());
    v.insert(v.end(), { uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) });
    v.insert(v.end(), fork.begin(), fork.end());
    return v;
}

} // namespace

TEST_F(Catalog, TypeAndCreatorInference)
{
    struct Case {
        std::string name;
        std::vector<uint8_t> content;
        const char* type;
        const char* creator;
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::vector<uint8_t> binary;
    // 7 is odd, so the 512 bytes hold each byte value twice, zeros and control codes included.
    // That must not pass for text.
    for (int i = 0; i < 512; ++i)
        binary.push_back(uint8_t(i * 7));
    // Rows with an extension and no content show that the name alone decides, in either letter
    // case. The two AppleSingle rows differ only in the resource type, so the container by itself
    // implies nothing. An empty file without an extension gets no type.
    const Case cases[] = {
        { "a.txt", text("hello"), "TEXT", "ttxt" },
        { "b.RTF", {}, "RTF ", "ttxt" },
        { "c.pict", {}, "PICT", "\0\0\0\0" },
        { "c.pct", {}, "PICT", "\0\0\0\0" },
        { "d.png", {}, "PNGf", "\0\0\0\0" },
        { "e.JPG", {}, "JPEG", "\0\0\0\0" },
        { "e.jpeg", {}, "JPEG", "\0\0\0\0" },
        { "f.gif", {}, "GIFf", "\0\0\0\0" },
        { "g.tif", {}, "TIFF", "\0\0\0\0" },
        { "g.tiff", {}, "TIFF", "\0\0\0\0" },
        { "h.bmp", {}, "BMPf", "\0\0\0\0" },
        { "i.psd", {}, "8BPS", "\0\0\0\0" },
        { "j.sgi", {}, ".SGI", "\0\0\0\0" },
        { "k.tga", {}, "TPIC", "\0\0\0\0" },
        { "l.mov", {}, "MooV", "\0\0\0\0" },
        { "m.htm", {}, "TEXT", "ttxt" },
        { "m.html", text("<p>"), "TEXT", "ttxt" },
        // The extension comes first, even over the content.
        { "n.txt", { 0xFE, 0xFF, 0, 'a' }, "TEXT", "ttxt" },
        // Then the content.
        { "utf16be", { 0xFE, 0xFF, 0, 'a' }, "utxt", "ttxt" },
        { "utf16le", { 0xFF, 0xFE, 'a', 0 }, "utxt", "ttxt" },
        { "styled", text("{\\rtf1\\ansi hello}"), "RTF ", "ttxt" },
        { "notes", AppleSingleWithFork(ForkWithType("ZTRE")), "zNDB", "zMK7" },
        { "other-single", AppleSingleWithFork(ForkWithType("STR#")), "\0\0\0\0", "\0\0\0\0" },
        { "readme", text("Just some plain words.\nAnother line.\n"), "TEXT", "ttxt" },
        { "empty", {}, "\0\0\0\0", "\0\0\0\0" },
        { "blob", binary, "\0\0\0\0", "\0\0\0\0" },
    };
    for (const Case& c : cases) {
        Put(P(c.name), c.content);
        // 1 is no expected answer, so an output that the call leaves untouched fails the
        // comparison.
        OSType type = 1, creator = 1;
        qb::files::InferTypeAndCreator(P(c.name), type, creator);
        // The length 4 is given because "\0\0\0\0" would otherwise end at its first byte and
        // compare as an empty string.
        EXPECT_EQ(qb::FourCCString(type), std::string(c.type, 4)) << c.name;
        EXPECT_EQ(qb::FourCCString(creator), std::string(c.creator, 4)) << c.name;
        // The catalog answers the same when nothing is stored.
        FInfo fi = Finder(c.name);
        EXPECT_EQ(fi.fdType, type) << c.name;
        EXPECT_EQ(fi.fdCreator, creator) << c.name;
    }
}

TEST_F(Catalog, StoredFinderInformationLabelsAndFlags)
{
    Put(P("doc.txt"), "x");
    FInfo fi = Finder("doc.txt");
    fi.fdType = FourCC("zNDX");
    fi.fdCreator = FourCC("zMK7");
    // 0xFFF1 clears bits 1 to 3, where the label lives, and keeps the other flags. Label 1 is then
    // stored as 2.
    fi.fdFlags = UInt16((fi.fdFlags & 0xFFF1) | ((9 & 7) << 1)); // label 9 keeps its low bits: 1
    SetFinder("doc.txt", fi);
    FInfo back = Finder("doc.txt");
    EXPECT_EQ(back.fdType, FourCC("zNDX"));
    EXPECT_EQ(back.fdCreator, FourCC("zMK7"));
    EXPECT_EQ((back.fdFlags >> 1) & 7, 1);
    EXPECT_TRUE(Exists(P("._doc.txt")));
    // Storing the information must leave the file's own bytes alone.
    EXPECT_EQ(Get(P("doc.txt")), (std::vector<uint8_t> { 'x' }));

    // Information the extension already implies needs no sidecar.
    FSSpec spec;
    // fnfErr is the expected answer for a new name: the spec is filled in all the same, and
    // FSpCreate needs it.
    ASSERT_EQ(qb::files::MakeFSSpec(P("export.txt"), spec), fnfErr);
    ASSERT_EQ(FSpCreate(&spec, FourCC("ttxt"), FourCC("TEXT"), 0), noErr);
    EXPECT_FALSE(Exists(P("._export.txt")));
    EXPECT_EQ(Finder("export.txt").fdType, FourCC("TEXT"));
    // This name has no extension to imply the type and creator, so they must be stored.
    ASSERT_EQ(qb::files::MakeFSSpec(P("Notes"), spec), fnfErr);
    ASSERT_EQ(FSpCreate(&spec, FourCC("zMK7"), FourCC("zNDB"), 0), noErr);
    EXPECT_TRUE(Exists(P("._Notes")));
    EXPECT_EQ(Finder("Notes").fdCreator, FourCC("zMK7"));
    // Creator 0 with a type stores creator 0.
    ASSERT_EQ(qb::files::MakeFSSpec(P("typed"), spec), fnfErr);
    ASSERT_EQ(FSpCreate(&spec, 0, FourCC("TEXT"), 0), noErr);
    // The 0 has to come back as stored, not be replaced by ttxt, the creator that inference pairs
    // with TEXT.
    EXPECT_EQ(Finder("typed").fdCreator, 0u);

    // Dot-names are invisible; symbolic links are alias files.
    Put(P(".hidden"), "x");
    EXPECT_TRUE(Finder(".hidden").fdFlags & kIsInvisible);
    ASSERT_EQ(symlink(P("doc.txt").c_str(), P("link").c_str()), 0);
    EXPECT_EQ(Finder("link").fdFlags & kIsAlias, kIsAlias);
    // A link's own information is its own, not its target's.
    FInfo linkInfo = Finder("link");
    linkInfo.fdType = FourCC("adrp");
    SetFinder("link", linkInfo);
    EXPECT_TRUE(Exists(P("._link")));
    EXPECT_EQ(Finder("link").fdType, FourCC("adrp"));
    // doc.txt still has the type stored earlier, so the write to the link did not go through to
    // its target.
    EXPECT_EQ(Finder("doc.txt").fdType, FourCC("zNDX"));
    ASSERT_EQ(mkdir(P("dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink(P("dir").c_str(), P("dirlink").c_str()), 0);
    // Nothing was stored for this link; the type follows from its target being a folder.
    EXPECT_EQ(Finder("dirlink").fdType, FourCC("fdrp"));

    // A folder's information goes to "._name" beside it.
    FInfo folderInfo = Finder("dir");
    folderInfo.fdFlags |= kHasBundle;
    SetFinder("dir", folderInfo);
    EXPECT_TRUE(Exists(P("._dir")));
    EXPECT_TRUE(Finder("dir").fdFlags & kHasBundle);
    EXPECT_EQ(NodeFlags("dir") & kFSNodeIsDirectoryMask, kFSNodeIsDirectoryMask);
}

// There are two independent ways to be a package: a Contents folder holding both PkgInfo and
// Info.plist, or the kHasBundle flag in the folder's Finder information.
TEST_F(Catalog, PackagesAreDetected)
{
    ASSERT_EQ(mkdir(P("pkg").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(P("pkg/Contents").c_str(), 0755), 0);
    Put(P("pkg/Contents/PkgInfo"), "zNDBzMK7");
    EXPECT_FALSE(qb::files::IsPackage(P("pkg"))); // Info.plist missing
    Put(P("pkg/Contents/Info.plist"), "<plist/>");
    EXPECT_TRUE(qb::files::IsPackage(P("pkg")));
    EXPECT_FALSE(qb::files::IsPackage(P("pkg/Contents/PkgInfo")));

    ASSERT_EQ(mkdir(P("bundle").c_str(), 0755), 0);
    // The folder stays empty throughout, so the later change of answer comes from the flag alone.
    EXPECT_FALSE(qb::files::IsPackage(P("bundle")));
    FInfo fi = Finder("bundle");
    fi.fdFlags |= kHasBundle;
    SetFinder("bundle", fi);
    EXPECT_TRUE(qb::files::IsPackage(P("bundle")));
}

TEST_F(Catalog, LockedMeansNoWriteAccess)
{
    Put(P("f"), "data");
    EXPECT_EQ(NodeFlags("f") & kFSNodeLockedMask, 0);
    // Drops the write bits of owner, group and others; the lock flag is derived from this access,
    // not from stored information.
    chmod(P("f").c_str(), 0444);
    EXPECT_EQ(NodeFlags("f") & kFSNodeLockedMask, kFSNodeLockedMask);
    EXPECT_TRUE(qb::files::IsLocked(P("f")));
    FSRef r = Ref("f");
    FSIORefNum fork = 0;
    // The lock already shows when the fork is opened, not at the first write. Reading must still
    // work.
    EXPECT_EQ(FSOpenFork(&r, 0, nullptr, fsRdWrPerm, &fork), wrPermErr);
    ASSERT_EQ(FSOpenFork(&r, 0, nullptr, fsRdPerm, &fork), noErr);
    FSCloseFork(fork);

    // Unlocking through the catalog gives the owner write access back; locking takes it away.
    FSCatalogInfo ci;
    ci.nodeFlags = 0;
    // The mask limits the change to the node flags, so the other fields of ci need no values.
    ASSERT_EQ(FSSetCatalogInfo(&r, kFSCatInfoNodeFlags, &ci), noErr);
    struct stat st;
    stat(P("f").c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    ci.nodeFlags = kFSNodeLockedMask;
    ASSERT_EQ(FSSetCatalogInfo(&r, kFSCatInfoNodeFlags, &ci), noErr);
    stat(P("f").c_str(), &st);
    // Locking clears the write bits of group and others too, whereas the unlock above is checked
    // for the owner's bit alone.
    EXPECT_EQ(st.st_mode & 0222, 0u);

    HParamBlockRec pb;
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(P("f"), spec), noErr);
    pb.fileParam.ioNamePtr = spec.name;
    pb.fileParam.ioVRefNum = spec.vRefNum;
    pb.fileParam.ioDirID = spec.parID;
    // The older parameter-block call must agree with the FSRef call. It finds the file by volume,
    // parent ID and name, and its logical length of 4 is the "data" written at the start.
    ASSERT_EQ(PBHGetFInfoSync(&pb), noErr);
    EXPECT_EQ(pb.fileParam.ioFlAttrib & kioFlAttribLockedMask, kioFlAttribLockedMask);
    EXPECT_EQ(pb.fileParam.ioFlLgLen, 4);
}

TEST_F(Catalog, ModificationDateIsTheFilesAndCreationDateIsKeptInTheSidecar)
{
    Put(P("f"), "data");
    FSRef r = Ref("f");
    FSCatalogInfo ci;
    ASSERT_EQ(FSGetCatalogInfo(&r, kFSCatInfoAllDates, &ci, nullptr, nullptr, nullptr), noErr);
    struct stat st;
    stat(P("f").c_str(), &st);
    EXPECT_EQ(qb::dates::ToUnix(ci.contentModDate).tv_sec, st.st_mtim.tv_sec);
    // Without a stored date, creation is the birth time (or the modification time).
    int64_t created = qb::dates::ToUnix(ci.createDate).tv_sec;
    // The file was made a moment ago, so either source lies within 2 seconds of the modification
    // time.
    EXPECT_LE(std::llabs(created - int64_t(st.st_mtim.tv_sec)), 2);

    // 2001-02-03 04:05:06.5 UTC for the modification date, 1999-12-31 for creation.
    struct timespec mod = { 981173106, 500000000 };
    ci.contentModDate = qb::dates::FromUnix(mod);
    // The fraction counts 65536ths of a second, so half a second is 32768.
    EXPECT_EQ(ci.contentModDate.fraction, 32768);
    ci.createDate = qb::dates::FromUnix({ 946598400, 0 });
    ASSERT_EQ(FSSetCatalogInfo(&r, kFSCatInfoContentMod | kFSCatInfoCreateDate, &ci), noErr);
    stat(P("f").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
    // One unit of the fraction is about 15,259 ns, so the time read back may be slightly off;
    // 100,000 ns leaves room for that.
    EXPECT_NEAR(double(st.st_mtim.tv_nsec), 5e8, 1e5);
    FSCatalogInfo back;
    ASSERT_EQ(FSGetCatalogInfo(&r, kFSCatInfoAllDates, &back, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(qb::dates::ToUnix(back.createDate).tv_sec, 946598400); // kept in the sidecar
    EXPECT_EQ(qb::dates::CompareDates(back.contentModDate, ci.contentModDate), 0);
    EXPECT_TRUE(Exists(P("._f")));

    // PBGetCatInfo gives local seconds since 1904 (TZ=UTC here).
    CInfoPBRec pb;
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(P("f"), spec), noErr);
    pb.hFileInfo.ioNamePtr = spec.name;
    pb.hFileInfo.ioVRefNum = spec.vRefNum;
    pb.hFileInfo.ioDirID = spec.parID;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    // The sum, 3,064,017,906, is beyond a signed 32-bit value but fits UInt32, hence the cast.
    EXPECT_EQ(pb.hFileInfo.ioFlMdDat, UInt32(981173106 + qb::dates::kUnixFrom1904));
    EXPECT_EQ(pb.hFileInfo.ioFlCrDat, UInt32(946598400 + qb::dates::kUnixFrom1904));

    // Finder information is no content: a label on an AppleSingle file keeps its date.
    ASSERT_EQ(qb::forks::WriteResourceFork(P("labelled"), { 1 }), noErr);
    struct timespec old = { 1234567890, 0 };
    struct timespec times[2] = { old, old };
    // An old, known modification time makes any rewrite that fails to restore it show up at once.
    ASSERT_EQ(utimensat(AT_FDCWD, P("labelled").c_str(), times, 0), 0);
    FInfo fi = Finder("labelled");
    // Label 2 goes in as 4. Or-ing it in is enough because the new file has no label yet.
    fi.fdFlags |= 2 << 1;
    SetFinder("labelled", fi);
    EXPECT_EQ((Finder("labelled").fdFlags >> 1) & 7, 2);
    stat(P("labelled").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);

    // The creation date of an AppleSingle file survives its atomic rewrites.
    ASSERT_EQ(qb::forks::WriteResourceFork(P("single"), { 1 }), noErr);
    // The reference is made once and used again after both forks are rewritten, so it must still
    // find the file when an atomic rewrite has put a new one in its place.
    FSRef s = Ref("single");
    FSCatalogInfo first, later;
    ASSERT_EQ(FSGetCatalogInfo(&s, kFSCatInfoCreateDate, &first, nullptr, nullptr, nullptr), noErr);
    ci.contentModDate = qb::dates::FromUnix({ 0, 0 });
    ci.createDate = qb::dates::FromUnix({ 1000000000, 0 });
    // The mask names the creation date alone, so the 1970 modification date in ci is not applied.
    ASSERT_EQ(FSSetCatalogInfo(&s, kFSCatInfoCreateDate, &ci), noErr);
    ASSERT_EQ(qb::forks::WriteResourceFork(P("single"), { 2 }), noErr);
    ASSERT_EQ(qb::forks::WriteDataFork(P("single"), { 3 }), noErr);
    ASSERT_EQ(FSGetCatalogInfo(&s, kFSCatInfoCreateDate, &later, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(qb::dates::ToUnix(later.createDate).tv_sec, 1000000000);
}

TEST_F(Catalog, SizesAndParents)
{
    // Covers three ways of storage. "side" already exists as a plain file, so its resource fork
    // goes beside it; "single" begins with a resource fork and becomes AppleSingle. The sizes must
    // be those of the forks, not of the container: 9 and 70 for "single", although one file holds
    // both and a header.
    Put(P("plain"), "12345");
    Put(P("side"), "123");
    ASSERT_EQ(qb::forks::WriteResourceFork(P("side"), std::vector<uint8_t>(300, 1)), noErr);
    ASSERT_EQ(qb::forks::WriteResourceFork(P("single"), std::vector<uint8_t>(70, 1)), noErr);
    ASSERT_EQ(qb::forks::WriteDataFork(P("single"), std::vector<uint8_t>(9, 1)), noErr);
    struct Case {
        const char* name;
        UInt64 data, rsrc;
    };
    for (const Case& c : { Case { "plain", 5, 0 }, Case { "side", 3, 300 }, Case { "single", 9, 70 } }) {
        FSRef r = Ref(c.name);
        FSCatalogInfo ci;
        FSRef parent;
        ASSERT_EQ(FSGetCatalogInfo(&r, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes | kFSCatInfoParentDirID, &ci,
                      nullptr, nullptr, &parent),
            noErr);
        EXPECT_EQ(ci.dataLogicalSize, c.data) << c.name;
        EXPECT_EQ(ci.rsrcLogicalSize, c.rsrc) << c.name;
        std::string pp;
        ASSERT_EQ(qb::files::PathOf(parent, pp), noErr);
        EXPECT_EQ(pp, dir);
    }
    // The root of a volume has parent 1.
    FSRef root;
    ASSERT_EQ(qb::files::MakeFSRef("/", root), noErr);
    FSCatalogInfo ci;
    HFSUniStr255 name;
    ASSERT_EQ(FSGetCatalogInfo(&root, kFSCatInfoParentDirID | kFSCatInfoNodeID, &ci, &name, nullptr, nullptr),
        noErr);
    EXPECT_EQ(ci.parentDirID, UInt32(fsRtParID));
    EXPECT_EQ(ci.nodeID, UInt32(fsRtDirID));
    // The path "/" has no last component to use as a name, yet the volume must still report one.
    EXPECT_GT(name.length, 0);
}

TEST_F(Catalog, IterationHidesSidecarsAndEndsWithAnEmptyBatch)
{
    for (const char* n : { "a", "b", "c", "d", "e" })
        Put(P(n), "x");
    ASSERT_EQ(qb::forks::WriteResourceFork(P("a"), { 1 }), noErr); // "._a" is a's sidecar
    Put(P("._orphan"), "stray"); // no "orphan": an item
    FSRef folder;
    ASSERT_EQ(qb::files::MakeFSRef(dir, folder), noErr);
    FSCatalogInfo ci;
    ASSERT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoValence, &ci, nullptr, nullptr, nullptr), noErr);
    // Five files plus the orphan. The valence has to follow the same hiding rule as the iteration
    // below.
    EXPECT_EQ(ci.valence, 6u);

    FSIterator it = nullptr;
    ASSERT_EQ(FSOpenIterator(&folder, kFSIterateFlat, &it), noErr);
    std::set<std::string> seen;
    int batches = 0;
    // Six items in batches of up to 4 come as 4 and then 2, both with noErr. The third call
    // reports the end with a count of 0, so a short batch is not yet the end.
    for (;;) {
        FSRef refs[4];
        HFSUniStr255 names[4];
        ItemCount n = 0;
        OSErr e = FSGetCatalogInfoBulk(it, 4, &n, nullptr, kFSCatInfoNone, nullptr, refs, nullptr, names);
        if (e == errFSNoMoreItems) {
            EXPECT_EQ(n, 0u);
            break;
        }
        ASSERT_EQ(e, noErr);
        ++batches;
        for (ItemCount i = 0; i < n; ++i) {
            std::string p;
            ASSERT_EQ(qb::files::PathOf(refs[i], p), noErr);
            // Only the last path component is kept, and the set makes the check independent of the
            // order in which the items come.
            seen.insert(p.substr(p.rfind('/') + 1));
        }
    }
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(seen, (std::set<std::string> { "a", "b", "c", "d", "e", "._orphan" }));
    ASSERT_EQ(FSCloseIterator(it), noErr);
    // A second close must be recognised and refused.
    EXPECT_EQ(FSCloseIterator(it), errFSIteratorNotFound);

    FSRef file = Ref("a");
    EXPECT_EQ(FSOpenIterator(&file, kFSIterateFlat, &it), errFSNotAFolder);
}

TEST_F(Catalog, CatInfoFindsFoldersByNameByIdAndByIndex)
{
    ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
    Put(P("sub/f"), "x");
    FSSpec sub;
    ASSERT_EQ(qb::files::MakeFSSpec(P("sub"), sub), noErr);

    // Index 0 by name gives the folder's own ID; -1 gives a folder's name and parent by ID.
    CInfoPBRec pb;
    pb.dirInfo.ioNamePtr = sub.name;
    pb.dirInfo.ioVRefNum = sub.vRefNum;
    pb.dirInfo.ioDrDirID = sub.parID;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(pb.dirInfo.ioFlAttrib & kioFlAttribDirMask, kioFlAttribDirMask);
    EXPECT_EQ(pb.dirInfo.ioDrParID, sub.parID);
    EXPECT_EQ(pb.dirInfo.ioDrNmFls, 1);
    // This field works both ways: it held the parent's ID on input and holds the folder's own ID
    // after the call.
    SInt32 subID = pb.dirInfo.ioDrDirID;

    Str255 name = { 0 };
    CInfoPBRec byID;
    byID.dirInfo.ioNamePtr = name;
    byID.dirInfo.ioVRefNum = sub.vRefNum;
    byID.dirInfo.ioDrDirID = subID;
    byID.dirInfo.ioFDirIndex = -1;
    ASSERT_EQ(PBGetCatInfoSync(&byID), noErr);
    // Pascal string: the first byte is the length and the text follows without a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "sub");
    EXPECT_EQ(byID.dirInfo.ioDrParID, sub.parID);

    // Index 1 in the folder is its file; index 2 is past the end.
    CInfoPBRec first;
    first.hFileInfo.ioNamePtr = name;
    first.hFileInfo.ioVRefNum = sub.vRefNum;
    first.hFileInfo.ioDirID = subID;
    first.hFileInfo.ioFDirIndex = 1;
    ASSERT_EQ(PBGetCatInfoSync(&first), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "f");
    // The folder ID is set again because the call writes to this field as well, as it did for the
    // folder above. With the old result left in, index 2 would be looked up in the wrong place.
    first.hFileInfo.ioDirID = subID;
    first.hFileInfo.ioFDirIndex = 2;
    EXPECT_EQ(PBGetCatInfoSync(&first), fnfErr);

    // A folder is not a file for PBHGetFInfo.
    HParamBlockRec fpb;
    fpb.fileParam.ioNamePtr = sub.name;
    fpb.fileParam.ioVRefNum = sub.vRefNum;
    fpb.fileParam.ioDirID = sub.parID;
    EXPECT_EQ(PBHGetFInfoSync(&fpb), fnfErr);

    // Volumes by index: the start-up volume first, nsvErr past the last.
    HParamBlockRec vpb;
    Str255 vname = { 0 };
    vpb.volumeParam.ioNamePtr = vname;
    vpb.volumeParam.ioVolIndex = 1;
    ASSERT_EQ(PBHGetVInfoSync(&vpb), noErr);
    EXPECT_EQ(vpb.volumeParam.ioVRefNum, -1);
    EXPECT_GT(vname[0], 0);
    EXPECT_EQ(vpb.volumeParam.ioVAtrb & (kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask), 0);
    EXPECT_GT(vpb.volumeParam.ioVAlBlkSiz, 0u);
    int count = 0;
    // The limit stops the loop if nsvErr never comes; the count would then be 99 and fail the
    // check below.
    for (SInt16 i = 1; i < 100; ++i) {
        HParamBlockRec q;
        q.volumeParam.ioVolIndex = i;
        OSErr e = PBHGetVInfoSync(&q);
        if (e == nsvErr)
            break;
        ASSERT_EQ(e, noErr);
        ++count;
    }
    EXPECT_GE(count, 1);
    EXPECT_LT(count, 99);
    // With index 0 the volume is chosen by its reference number, and no volume has this one.
    vpb.volumeParam.ioVolIndex = 0;
    vpb.volumeParam.ioVRefNum = -30000;
    EXPECT_EQ(PBHGetVInfoSync(&vpb), nsvErr);
}
