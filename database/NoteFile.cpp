/*
 * Reads and writes the records of a note file, kept in a resource file, and hands them out as
 * handle copies the caller owns. Init resets the state; OpenNoteFile then opens or creates the
 * file, and FinishOpen checks its version, loads the preferences and takes the clean-close mark
 * off the disk. PutRecord and RemoveRecord change the open resource file and set `dirty`, Flush
 * brings the changes to disk, and Close writes the preferences and the mark before its last flush.
 * Texts and their flavours share a key above 400, and writing either brings the flavours into the
 * enciphered or plain state of the text. The help tree, and page records read with `useChain`, may
 * also come from files further down the resource chain.
 */
#include "database/NoteFile.h"

#include "database/EncryptedBlock.h"
#include "database/ObjectDB.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/files/dates.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr ResType kVersionType = FourCC("ZVER");
constexpr ResType kTreeType = FourCC("ZTRE");
constexpr ResType kTextType = FourCC("ZTXT");
constexpr ResType kExtType = FourCC("ZEXT");
constexpr ResType kStylesType = FourCC("ZSTY");
constexpr ResType kTabsType = FourCC("ZTAB");
constexpr ResType kPageInfoType = FourCC("ZPIF");
constexpr ResType kPrefsType = FourCC("ZPRF");
constexpr ResType kPrintType = FourCC("prrc");
constexpr ResType kFormatsType = FourCC("ZFRM");
constexpr ResType kPasswordType = FourCC("ZPWD");
constexpr ResType kCleanCloseType = FourCC("ZCLO");
constexpr ResType kVersType = FourCC("vers");
constexpr OSType kTabsFlavor = FourCC("JWTI");
constexpr OSType kStylesFlavor = FourCC("styl");
constexpr OSType kSoupFlavor = FourCC("SOUP");
constexpr OSType kOldCreator = FourCC("zMKT");

constexpr short kMainID = 500;
// 600 holds the tree before the current one. 601 serves WriteTree as a resting place for the older
// backup while the two are exchanged.
constexpr short kTreeBackupID = 600;
constexpr short kOldTreeBackupID = 601;
constexpr short kHelpTreeID = 501;
constexpr short kSearchTreeID = 502;
constexpr short kGeneralPrefsID = 500;
constexpr short kPageLayoutID = 501;
constexpr short kCustomPrefsID = 401;
constexpr short kPrinterPrefsID = 402;
constexpr short kOldPrinterPrefsID = 400;
constexpr short kDefaultTabsKey = 400;
constexpr short kChainDefaultTabsKey = 399;
constexpr short kLastHelpPageInfo = 398;
constexpr short kFirstTextKey = 400;

constexpr size_t kMaxTextName = 31;
// Record names of a container share 32 KB (their list is addressed by 16-bit offsets). Page
// names leave room for the names of the file's own records, written later (at the latest on
// close), so that those never make a save fail.
constexpr size_t kMaxNameBytes = 32767;
constexpr size_t kOwnRecordNames = 512;
constexpr size_t kKeySlotsStep = 100;

// Flavour entries: version 22; page entries carry flag 8, enciphered ones 32 (older readers,
// which want 8 or 16, drop those).
constexpr int16_t kFlavorVersion = 22;
// 24 is bits 8 and 16 together, so an entry made from old records passes the readers' test for
// either bit. Bit 32 is tested before those two.
constexpr uint16_t kFlavorPlain = 8;
constexpr uint16_t kFlavorOld = 24;
constexpr uint16_t kFlavorEnciphered = 32;
constexpr size_t kFlavorHeader = 4;
constexpr size_t kFlavorEntry = 16;

// A record of the current file, its data left unloaded; null when there is none.
Handle PeekRecord(ResType type, short id)
{
    // Resource loading is a global switch. Left off, later reads by other code would get handles
    // without data, so it goes back on before returning. The caller releases the handle.
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(true);
    return h;
}

// The bytes a record's name takes in the container's list of names (none when unnamed).
size_t NameBytesOfRecord(Handle h)
{
    ResID id;
    ResType type;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    // A length byte plus the characters: "Tree structure" has 14 characters and takes 15 bytes.
    return name[0] ? size_t(name[0]) + 1 : 0;
}

// Compared in FinishOpen with the help version a file recorded; when they differ, the file's own
// help tree is dropped.
int16_t gHelpVersion = 0;
short gHelpFile = 0; // the application's help file, 0 for none
const PageLayout* gLayoutDefaults = nullptr;
FormatList gGlobalFormats = nullptr;

// Owns one handle for a scope, so an exception between reading a record and using it leaks
// nothing. Without a handle, size() is 0 and data() is null, which lets a parser be called for an
// absent record. Take data() anew after anything that may move memory rather than keeping the
// pointer. release() passes the handle on to the caller.
struct Holder {
    Handle h = nullptr;
    explicit Holder(Handle h = nullptr)
        : h(h)
    {
    }
    ~Holder()
    {
        if (h)
            DisposeHandle(h);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    Handle release()
    {
        Handle r = h;
        h = nullptr;
        return r;
    }
    size_t size() const { return h ? size_t(GetHandleSize(h)) : 0; }
    const char* data() const { return h ? *h : nullptr; }
};

Handle HandleOf(const void* data, size_t size)
{
    Handle h = NewHandleOrThrow(Size(size));
    // An empty vector may give a null pointer, which memcpy must not get even for no bytes.
    if (size)
        std::memcpy(*h, data, size);
    return h;
}

Handle HandleOf(const std::vector<uint8_t>& bytes) { return HandleOf(bytes.data(), bytes.size()); }

// The text may have at most 255 characters, since its length goes into one byte; the callers here
// pass short literals.
void PString(Str255 out, const char* text)
{
    size_t n = std::strlen(text);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, n);
}

// Two 16-bit random numbers: the first, sign-extended, as the low part plus the second
// shifted up 16.
int32_t RandomLong()
{
    int32_t low = int32_t(int16_t(Random()));
    int32_t high = int32_t(uint32_t(uint16_t(Random())) << 16);
    // Added as unsigned numbers, where a carry out of 32 bits simply drops. A first number of -1
    // and a second of 2 give 0xFFFFFFFF + 0x00020000 = 0x0001FFFF.
    return int32_t(uint32_t(low) + uint32_t(high));
}

void ReseedFromClock()
{
    UInt32 now = 0;
    GetDateTime(&now);
    // The processor time is mixed in because the date counts whole seconds: two reseeds within one
    // second would otherwise start the same sequence of numbers.
    SetQDGlobalsRandomSeed(long(now ^ uint32_t(clock())));
}

// Looks at the item itself, not through a link: a symbolic link to a folder is no folder here, and
// to IsRegular a link to a file is no regular file.
bool IsDir(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegular(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can always be used as
// a folder path.
std::string Parent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Leaf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file can be saved when it and its folder are writable (a save renames a new file over it)
// and the volume is not mounted read-only.
// An item is writable when we may write it, it has write bits (a file without them is locked,
// also for the superuser) and its volume is not mounted read-only.
bool IsWritable(const std::string& path)
{
    struct statvfs vfs { };
    if (::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return false;
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) && ::access(path.c_str(), W_OK) == 0;
}

bool CanWrite(const std::string& file) { return IsWritable(file) && IsWritable(Parent(file)); }

UTCDateTime ModificationDateOf(const std::string& path)
{
    struct stat st { };
    // A file that cannot be looked at counts as changed now.
    if (::stat(path.c_str(), &st) != 0) {
        UTCDateTime now;
        GetUTCDateTime(&now, 0);
        return now;
    }
    return qb::dates::FromUnix(st.st_mtim);
}

void SetModificationDate(const std::string& path, const UTCDateTime& date)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = qb::dates::ToUnix(date);
    ::utimensat(AT_FDCWD, path.c_str(), times, 0); // errors ignored
}

// The temporary files an atomic write of `file` makes: "<name>.tmp-XXXXXX" (the name cut as
// the writer cuts it).
bool IsTemporaryOf(const std::string& entry, const std::string& name)
{
    std::string base = name;
    // 11 is ".tmp-" (5) plus the six varying characters. Where NAME_MAX is 255, the name keeps at
    // most 244 bytes.
    const size_t maxBase = NAME_MAX - 11;
    if (base.size() > maxBase) {
        size_t cut = maxBase;
        // base[cut] is the first byte to go. While it is a UTF-8 continuation byte, its character
        // began earlier, so the cut moves back until no character is split.
        while (cut > 0 && (uint8_t(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    const std::string prefix = base + ".tmp-";
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
}

void RemoveTemporariesOf(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Names are gathered first and deleted after the folder is closed, so the folder does not
    // change while it is being listed.
    std::vector<std::string> stale;
    const std::string sidecar = "._" + name;
    while (dirent* e = ::readdir(dir)) {
        std::string entry = e->d_name;
        if (IsTemporaryOf(entry, name) || IsTemporaryOf(entry, sidecar))
            stale.push_back(entry);
    }
    ::closedir(dir);
    // Only regular files go; a folder or link that happens to have such a name stays.
    for (const std::string& entry : stale)
        if (IsRegular(folder + "/" + entry))
            ::unlink((folder + "/" + entry).c_str());
}

// ---- Flavour containers with per-entry flags

struct Flavor {
    OSType type = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> data;
};

// A container is a count and two spare bytes, then 16 bytes for each entry (type, offset, length,
// version, flags), then the data, with offsets counted from the container's start. A table cut
// short ends the reading, and an entry whose data lies outside the container is dropped, so the
// result may hold fewer entries than the count says. ReadObjectList needs to notice such losses
// and therefore parses for itself.
std::vector<Flavor> ParseContainer(const char* bytes, size_t size)
{
    std::vector<Flavor> out;
    qb::ByteReader r(bytes, size);
    int16_t count = r.s16();
    r.skip(2);
    if (!r.ok() || count <= 0)
        return out;
    for (int16_t i = 0; i < count && r.has(kFlavorEntry); ++i) {
        Flavor f;
        f.type = r.u32();
        uint32_t offset = r.u32();
        uint32_t length = r.u32();
        r.skip(2);
        f.flags = r.u16();
        // Compared by subtraction because offset + length can wrap in 32 bits: in 100 bytes,
        // offset 96 with length 0xFFFFFFF0 would add up to 80 and pass, while here the length is
        // held against 100 - 96 = 4.
        if (offset > size || length > size - offset)
            continue;
        f.data.assign(bytes + offset, bytes + offset + length);
        out.push_back(std::move(f));
    }
    return out;
}

// A container of the flavours, with room for at least `slots` entries before the data.
std::vector<uint8_t> BuildContainer(const std::vector<Flavor>& flavors, size_t slots = 0)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(int16_t(flavors.size()));
    w.zeros(2);
    const size_t entries = flavors.size() > slots ? flavors.size() : slots;
    // Two flavours of 5 and 8 bytes start at 4 + 2 * 16 = 36 and at 44, the 5 bytes being rounded
    // up to 8. The rounding here must match the padding written after each flavour's data below.
    // With `slots` 2, a single flavour starts at 36 too.
    size_t offset = kFlavorHeader + kFlavorEntry * entries;
    for (const Flavor& f : flavors) {
        w.u32(f.type);
        w.u32(uint32_t(offset));
        w.u32(uint32_t(f.data.size()));
        w.s16(kFlavorVersion);
        w.u16(f.flags);
        offset += (f.data.size() + 3) & ~size_t(3);
    }
    // The slots left over are written as zeros, so the data really begins at the offset worked out
    // above.
    w.zeros(kFlavorEntry * (entries - flavors.size()));
    for (const Flavor& f : flavors) {
        w.bytes(f.data.data(), f.data.size());
        w.padTo(4);
    }
    return out;
}

// An enciphered entry made plain (flag 8); false, the entry unchanged, when it is no block.
bool DecipherFlavor(const CNoteFileKey& key, Flavor& f)
{
    if (!dbcipher::IsEncryptedBlock(f.data.data(), f.data.size()))
        return false;
    // The plain length stands in the block's header and deciphering happens in place, so it is
    // read first. The resize below then drops the rest of the block behind the plain bytes.
    uint32_t plain = dbcipher::PlainLengthOf(f.data.data());
    if (!key.DecryptBlock(reinterpret_cast<Ptr>(f.data.data()), long(f.data.size())))
        return false;
    f.data.resize(plain);
    f.flags = kFlavorPlain;
    return true;
}

bool HasEncipheredEntries(const std::vector<Flavor>& flavors)
{
    for (const Flavor& f : flavors)
        if (f.flags & kFlavorEnciphered)
            return true;
    return false;
}

} // namespace

// ---- Life cycle ------------------------------------------------------------------------------

CNoteFile::CNoteFile() { GetUTCDateTime(&contentModDate, 0); }

CNoteFile::~CNoteFile()
{
    try {
        // A destructor must not throw, so errors go unreported and the file is closed regardless.
        Close(false);
    } catch (...) {
    }
    // Goes after Close, which still purges and writes through the object database.
    if (objectDB)
        objectDB.reset();
}

void CNoteFile::SetApplicationHelpVersion(int16_t helpVersion) { gHelpVersion = helpVersion; }

void CNoteFile::SetApplicationHelpFile(short refNum) { gHelpFile = refNum; }

void CNoteFile::SetLayoutDefaults(const PageLayout* defaults, FormatList globalFormats)
{
    // The defaults are kept by pointer, not copied, so they must outlive the note files that read
    // their layout through them.
    gLayoutDefaults = defaults;
    gGlobalFormats = globalFormats;
}

const PageLayout* CNoteFile::GetLayoutDefaults() { return gLayoutDefaults; }

FormatList CNoteFile::GetGlobalFormats() { return gGlobalFormats; }

// With no help file set, resource file 2, the application's own, is asked for the help records.
short CNoteFile::ApplicationHelpFile() { return gHelpFile ? gHelpFile : 2; }

// Call it before OpenNoteFile: it sets the read-only choice the opening goes by and makes the
// object database that ReadGeneralPrefs fills. It opens nothing and keeps no key, identifier or
// password state of an earlier file.
void CNoteFile::Init(bool readOnlyFile, bool allowPassword)
{
    hasHelpTree = dirty = needsRecovery = encrypted = false;
    readOnly = readOnlyFile;
    passwordAllowed = allowPassword;
    version = 0;
    prefs = noterec::GeneralPrefs();
    pageLayout = PageLayout();
    password = CNoteFileKey(allowPassword);
    keyList.clear();
    keyList.reserve(kKeySlotsStep);
    idTable.clear();
    idTable.reserve(kKeySlotsStep);
    idIndex.clear();
    objectDB = std::make_unique<CObjectDB>(this);
}

std::string CNoteFile::DatabasePath() const
{
    std::string path = itsFileRef ? itsFileRef->GetPath() : std::string();
    // Right only once `isPackage` is: RepairPackage and IsOldFormat settle it, and SpecifyFileRef
    // sets it back to a flat file.
    return isPackage ? path + "/Contents/Database" : path;
}

bool CNoteFile::IsOpen() { return refNum != 0; }

void CNoteFile::SpecifyFileRef(const CFileRef& ref)
{
    // Copied before the old one is deleted, because `ref` may be the very object held here.
    auto* copy = new CFileRef(ref);
    delete itsFileRef;
    itsFileRef = copy;
    isPackage = false;
}

void CNoteFile::Open(SInt8 permission)
{
    if (!FW_CHECK(IsOpen() == false, "CNoteFile"))
        return;
    ResFileRefNum n = qb::res::OpenResFileAtPath(DatabasePath(), permission);
    // Some failures leave no resource error; ioErr then stands in, so the caller never gets an
    // error of 0.
    if (n == -1)
        RaiseError(ResError() ? ResError() : OSErr(ioErr));
    refNum = n;
    // -1 means not counted yet. NameBytesInFile counts the name bytes when first asked, and from
    // then on PutRecord and RemoveRecord keep the total up to date.
    nameBytes = -1;
}

void CNoteFile::UseFile()
{
    // The one-file resource calls work on whichever file is current, and other code may have
    // changed that, so each record access goes through here first.
    if (!FW_CHECK(IsOpen(), "CNoteFile"))
        RaiseError(rfNumErr);
    ::UseResFile(RecordFile());
}

namespace {

// The version record of a closed file, read from its container without opening it (so that
// no open file of this process is touched). False when the file has none.
bool ReadClosedVersion(const std::string& path, std::vector<uint8_t>& record)
{
    std::vector<uint8_t> fork;
    qb::res::ForkMap map;
    if (qb::forks::ReadResourceFork(path, fork) != noErr || qb::res::ReadForkMap(fork, map) != noErr)
        return false;
    for (const qb::res::MapEntry& e : map.entries)
        if (e.type == kVersionType && e.id == kMainID) {
            record.assign(fork.begin() + long(e.dataOffset), fork.begin() + long(e.dataOffset + e.dataSize));
            return true;
        }
    return false;
}

} // namespace

bool CNoteFile::IsOldFormat()
{
    if (IsOpen())
        return false;
    try {
        isPackage = Ref().IsFolder();
        UInt8 info[16];
        CFileRef(*itsFileRef).GetFinderInfo(info);
        // Bytes 4 to 7 of the Finder information are the creator. An old creator settles the
        // question before the records are looked at, leaving `closedVersion` unread.
        if ((OSType(info[4]) << 24 | OSType(info[5]) << 16 | OSType(info[6]) << 8 | info[7]) == kOldCreator)
            return true;
    } catch (const CException&) {
    }
    closedVersion.record.clear();
    closedVersion.found = ReadClosedVersion(DatabasePath(), closedVersion.record);
    // Kept for NeedsConversion, which then does not read the same resource fork again.
    closedVersion.read = true;
    return !closedVersion.found;
}

bool CNoteFile::NeedsConversion()
{
    // Cleared before and after, so a version read for another file, or before this one changed, is
    // never used again.
    closedVersion = ClosedVersion {};
    const bool old = IsOldFormat();
    ClosedVersion seen = std::move(closedVersion);
    closedVersion = ClosedVersion {};
    if (old)
        return true;
    if (readOnly)
        return false;
    // IsOldFormat returns at once for an open file without reading the version, so it is read
    // here.
    if (!seen.read)
        seen.found = ReadClosedVersion(DatabasePath(), seen.record);
    noterec::DBVersion ver;
    // A version that is absent or unreadable asks for conversion as well; of the readable ones,
    // 518 does and 519 does not.
    return !seen.found || !noterec::ReadDBVersion(seen.record.data(), seen.record.size(), ver)
        || ver.version < 519;
}

void CNoteFile::OpenNoteFile(bool allowIncompatible)
{
    // Files of an incompatible version may be looked at but not changed, so the permission holds
    // only together with read-only.
    if (!FW_CHECK(!allowIncompatible || readOnly, "readOnly"))
        allowIncompatible = false;
    CFileRef& ref = Ref();
    bool existed = ref.Exists();
    if (existed) {
        // Comes before the path is taken: it may replace the file reference by the package's and
        // set `isPackage`, both of which decide DatabasePath. It may also turn `readOnly` on.
        RepairPackage();
        const std::string path = DatabasePath();
        // Taken before anything is written, because each save sets this date on the file again.
        // Saving window state alone thus does not make the notes look newer.
        contentModDate = ModificationDateOf(path);
        if (!readOnly && !CanWrite(path))
            readOnly = true;
        try {
            Open(readOnly ? fsRdPerm : fsRdWrPerm);
        } catch (const CException& e) {
            // Only refusals of write access lead to a second try, for reading. Other errors would
            // meet that try as well and are passed on.
            bool fallsBack = e.error == permErr || e.error == wrPermErr || e.error == wPrErr
                || e.error == afpAccessDenied;
            if (readOnly || !fallsBack)
                throw;
            readOnly = true;
            Open(fsRdPerm);
        }
    } else {
        if (readOnly)
            RaiseError(fnfErr);
        // New note files are flat single files named with the program's extension.
        std::string leaf = Leaf(ref.GetPath());
        const std::string ext = kNoteFileExtension;
        if (leaf.size() < ext.size() || leaf.compare(leaf.size() - ext.size(), ext.size(), ext) != 0) {
            CFileRef parent;
            ref.GetParent(parent);
            CString withExt;
            withExt.AssignUTF8((leaf + ext).c_str());
            // Replaces the file reference, so `ref` must not be used after this point.
            SpecifyFileRef(CFileRef(parent, withExt));
        }
        isPackage = false;
        // One file holding the records and the Finder information, no sidecar.
        const std::string path = DatabasePath();
        qb::res::CreateResFileAtPath(path);
        RaiseOnResError();
        // The type in bytes 0 to 3 and the creator in 4 to 7, highest byte first: i = 0 shifts by
        // 24, i = 3 by 0.
        std::array<uint8_t, 32> info {};
        for (int i = 0; i < 4; ++i) {
            info[size_t(i)] = uint8_t(kNoteFileType >> (24 - 8 * i));
            info[size_t(4 + i)] = uint8_t(kApplicationCreator >> (24 - 8 * i));
        }
        RaiseOnOSErr(qb::forks::WriteFinderInfo(path, info));
        Open(fsRdWrPerm);
        // Writes a tree and a version record, without which FinishOpen below would refuse the new
        // file.
        CreateEmptyTree();
    }
    FinishOpen(existed, allowIncompatible);
}

void CNoteFile::FinishOpen(bool existed, bool allowIncompatible)
{
    Holder v(GetRecord(kVersionType, kMainID, false));
    noterec::DBVersion ver;
    if (!v.h || !noterec::ReadDBVersion(v.data(), v.size(), ver))
        RaiseException(kNoVersionOrTreeErr, MakeMessageCode(kNoteFileErrorsList, 1));
    if (!noterec::IsCompatible(uint16_t(ver.flags)) && !allowIncompatible)
        RaiseException(kIncompatibleVersionErr, MakeMessageCode(kNoteFileErrorsList, 2));

    // Must be known before WriteVersion runs, which records a help version only for a file with a
    // help tree of its own.
    hasHelpTree = HasRecord(kTreeType, kHelpTreeID);
    Holder check(GetRecord(kPasswordType, kMainID, false));
    uint32_t value = 0;
    if (check.h && noterec::ReadPasswordCheck(check.data(), check.size(), value))
        password.LoadCheck(value);

    ReadGeneralPrefs();
    version = ver.version;

    if (!readOnly) {
        RemoveStaleTemporaries();
        bool rewrite = ver.version < noterec::kWrittenVersion;
        // A help tree made for another version of the help goes, with the view state of the help
        // pages (ids 0 to 398). ReadTree then finds the application's own tree. The flag is
        // cleared before WriteVersion so that the file records help version 0.
        if (hasHelpTree && ver.helpVersion != gHelpVersion) {
            RemoveRecord(kTreeType, kHelpTreeID);
            for (short id = 0; id <= kLastHelpPageInfo; ++id)
                RemoveRecord(kPageInfoType, id);
            hasHelpTree = false;
            rewrite = true;
        }
        if (rewrite) {
            WriteVersion();
            GetUTCDateTime(&contentModDate, 0);
        }
        if (ver.version < 515) {
            std::vector<uint8_t> mark = noterec::CleanCloseMark();
            PutRecord(kCleanCloseType, kMainID, mark.data(), mark.size(), nullptr);
        }
    }

    // `ver` still holds the version the file came with, even when a newer one was just written. A
    // file from before 515 is thus not taken for badly closed for want of a mark.
    if (existed && !allowIncompatible && ver.version >= 515) {
        if (HasRecord(kCleanCloseType, kMainID)) {
            if (!readOnly) {
                // While the file is open its mark is absent on disk.
                RemoveRecord(kCleanCloseType, kMainID);
                dirty = true;
                // Saved at once: if the program ends without Close, the file on disk has no mark,
                // and the next opening sees that it needs recovery.
                Flush();
            }
        } else if (readOnly) {
            // Recovery has to write, so a read-only file without its mark is refused.
            RaiseException(kNoVersionOrTreeErr, MakeMessageCode(kNoteFileErrorsList, 1));
        } else {
            // Stays set until FindOrphanTexts has run. Close leaves the mark out while it is set,
            // so a recovery that never took place is due again at the next opening.
            needsRecovery = true;
        }
    }
}

void CNoteFile::RemoveStaleTemporaries()
{
    const std::string path = DatabasePath();
    RemoveTemporariesOf(Parent(path), Leaf(path));
    // In a package the parent is the Contents folder, where RepairPackage writes these two files
    // atomically as well.
    if (isPackage)
        for (const char* piece : { "PkgInfo", "Info.plist" })
            RemoveTemporariesOf(Parent(path), piece);
    if (objectDB)
        objectDB->RemoveStaleTemporaries();
}

void CNoteFile::Flush()
{
    if (!IsOpen() || !dirty || readOnly)
        return;
    UpdateResFile(refNum);
    OSErr err = ResError();
    if (err == writErr)
        RaiseException(kNoteFileFullErr, MakeMessageCode(kNoteFileErrorsList, kNoteFileFullErr - 999));
    RaiseOnOSErr(err);
    // Writing gave the file the present time; the date of the last content change is put back.
    SetModificationDates();
    // Reached only when the save succeeded. After an error the flag stays set and the next Flush
    // tries again.
    dirty = false;
    if (objectDB)
        objectDB->CommitSaved();
}

// With `reportErrors`, a failed save is thrown and the file stays open, so the caller can try
// again. Without it, the error is dropped and the file is closed with whatever reached the disk.
void CNoteFile::Close(bool reportErrors)
{
    if (!IsOpen())
        return;
    if (!readOnly) {
        bool marked = false;
        try {
            // Objects nothing refers to any more go with the index written next.
            if (objectDB)
                objectDB->PurgeAtClose();
            WriteGeneralPrefs();
            // The mark is the last record put before the flush, so it reaches the disk together
            // with everything it vouches for.
            if (!needsRecovery) {
                std::vector<uint8_t> mark = noterec::CleanCloseMark();
                PutRecord(kCleanCloseType, kMainID, mark.data(), mark.size(), nullptr);
                marked = true;
            }
            Flush();
        } catch (const CException&) {
            if (reportErrors) {
                // The file stays open with its changes; its mark must not reach the disk
                // while it is open.
                if (marked)
                    RemoveRecord(kCleanCloseType, kMainID);
                throw;
            }
        }
    }
    short n = refNum;
    refNum = 0;
    CloseResFile(n);
    // CloseResFile itself updates the file when changes are outstanding, so the date is set once
    // more after it.
    if (!readOnly)
        SetModificationDates();
}

// The file (and, in a package, its database file) carries the time of the last change.
void CNoteFile::SetModificationDates()
{
    SetModificationDate(DatabasePath(), contentModDate);
    if (isPackage)
        SetModificationDate(Ref().GetPath(), contentModDate);
}

// Marks the content as changed: the date in the preferences and the one put on the file move
// together. Plain record writes do not do this, so a caller that changes content has to.
void CNoteFile::TouchDates()
{
    UInt32 now = 0;
    GetDateTime(&now);
    prefs.modificationDate = now;
    GetUTCDateTime(&contentModDate, 0);
}

void CNoteFile::WriteVersion()
{
    noterec::DBVersion v;
    v.helpVersion = hasHelpTree ? gHelpVersion : 0;
    std::vector<uint8_t> bytes = noterec::WriteDBVersion(v);
    Str255 name;
    PString(name, "DB Version");
    PutRecord(kVersionType, kMainID, bytes.data(), bytes.size(), name);
    version = noterec::kWrittenVersion;
}

bool CNoteFile::IsEncrypted()
{
    // For an open file the stored preferences decide; a closed one is judged by its file type
    // alone, and one whose type cannot be read counts as not enciphered.
    if (IsOpen())
        return encrypted;
    try {
        return GetType() == kProtectedNoteFileType;
    } catch (const CException&) {
        return false;
    }
}

// ---- Records ---------------------------------------------------------------------------------

Handle CNoteFile::GetRecord(ResType type, short id, bool useChain)
{
    UseFile();
    // The chain search goes on through the files below this one, such as the application's; the
    // other call looks in this file only.
    Handle h = useChain ? GetResource(type, id) : Get1Resource(type, id);
    if (!h)
        return nullptr;
    Handle copy = h;
    // The caller gets a copy of its own, to change and dispose of without touching the file's
    // record. A missing record is null, not an error; only a failed copy raises.
    OSErr err = HandToHand(&copy);
    ReleaseResource(h);
    if (err)
        RaiseError(err);
    return copy;
}

bool CNoteFile::HasRecord(ResType type, short id)
{
    UseFile();
    Handle h = PeekRecord(type, id);
    if (h)
        ReleaseResource(h);
    return h != nullptr;
}

void CNoteFile::PutRecord(ResType type, short id, const void* data, size_t size, ConstStr255Param name)
{
    Holder h(HandleOf(data, size));
    PutRecord(type, id, h.h, name);
}

void CNoteFile::PutRecord(ResType type, short id, Handle data, ConstStr255Param name)
{
    if (readOnly)
        RaiseError(wrPermErr);
    UseFile();
    Str255 none = { 0 };
    // Measured before the record is replaced, as the old name is gone afterwards. While the total
    // is uncounted there is nothing to adjust.
    const size_t oldName = nameBytes >= 0 ? NameBytesOf(type, id) : 0;
    RaiseOnOSErr(qb::res::ReplaceResource(data, type, id, name ? name : none));
    dirty = true;
    // Replacing a record named "Tree backup" (11 characters) by an unnamed one changes the total
    // by 0 - 12. The data handle stays the caller's.
    if (nameBytes >= 0)
        nameBytes += long(name && name[0] ? name[0] + 1 : 0) - long(oldName);
}

size_t CNoteFile::NameBytesOf(ResType type, short id)
{
    Handle h = PeekRecord(type, id);
    if (!h)
        return 0;
    size_t bytes = NameBytesOfRecord(h);
    ReleaseResource(h);
    return bytes;
}

void CNoteFile::RemoveRecord(ResType type, short id)
{
    // Quietly does nothing for a read-only file, where PutRecord raises an error. A record that is
    // not there is no error either, so callers remove optional records without asking first.
    if (readOnly)
        return;
    UseFile();
    Handle h = PeekRecord(type, id);
    if (!h)
        return;
    // Taken off while the record still belongs to the file; its name cannot be asked for once it
    // is removed.
    if (nameBytes >= 0)
        nameBytes -= long(NameBytesOfRecord(h));
    RemoveResource(h);
    OSErr err = ResError();
    // A removed resource is an ordinary handle, which nobody else frees.
    DisposeHandle(h);
    RaiseOnOSErr(err);
    dirty = true;
}

size_t CNoteFile::NameBytesInFile()
{
    UseFile();
    if (nameBytes >= 0)
        return size_t(nameBytes);
    size_t total = 0;
    // Only names are wanted: with loading on, this walk would bring the data of each record into
    // memory.
    SetResLoad(false);
    for (ResourceIndex t = 1; t <= Count1Types(); ++t) {
        ResType type = 0;
        Get1IndType(&type, t);
        for (ResourceIndex i = 1; i <= Count1Resources(type); ++i) {
            Handle h = Get1IndResource(type, i);
            if (!h)
                continue;
            total += NameBytesOfRecord(h);
            ReleaseResource(h);
        }
    }
    SetResLoad(true);
    nameBytes = long(total);
    return total;
}

// ---- Window state ----------------------------------------------------------------------------

void CNoteFile::ReadGeneralPrefs()
{
    FormatLists lists { gGlobalFormats, 0 };
    {
        Holder layout(GetRecord(kPrefsType, kPageLayoutID, false));
        pageLayout.Read(layout.data(), layout.size(), true, lists, gLayoutDefaults);
    }
    prefs = noterec::GeneralPrefs();
    UInt32 now = 0;
    GetDateTime(&now);
    // Stands for a file without stored preferences; otherwise the record read below supplies the
    // dates.
    prefs.creationDate = prefs.modificationDate = now;
    Holder general(GetRecord(kPrefsType, kGeneralPrefsID, false));
    if (general.h)
        noterec::ReadGeneralPrefs(general.data(), general.size(), prefs);
    encrypted = prefs.encrypted != 0;

    Holder custom(GetRecord(kPrintType, kCustomPrefsID, false));
    // The fields read below take exactly 22 bytes: 4 for the head, 10 for the switches and scope,
    // 8 for the margins.
    if (custom.size() >= 22) {
        qb::ByteReader r(custom.data(), custom.size());
        r.s16();
        uint16_t flags = r.u16();
        // Bit 2 says the fields are there. WriteGeneralPrefs writes 30, which contains it. Read
        // after the layout record, these values take the place of that record's.
        if (flags & 2) {
            pageLayout.printTitle = r.u8();
            pageLayout.titleInHeader = r.u8();
            pageLayout.printPageNumbers = r.u8();
            pageLayout.pageNumbersInFooter = r.u8();
            pageLayout.marginsFlag = r.u8();
            r.skip(1);
            pageLayout.printScope = r.s16();
            pageLayout.printSelectionOnly = r.u8();
            r.skip(1);
            pageLayout.leftMargin = r.s16();
            pageLayout.rightMargin = r.s16();
            pageLayout.topMargin = r.s16();
            pageLayout.bottomMargin = r.s16();
        }
    }
    if (prefs.browserWidth > noterec::kMaxBrowserWidth)
        prefs.browserWidth = noterec::kMaxBrowserWidth;
    if (objectDB)
        objectDB->Read();
}

void CNoteFile::WriteGeneralPrefs()
{
    // A file without version information gets the records 101 and 102 found down the resource
    // chain as its own 1 and 2. They are read with `useChain` because they normally belong to the
    // application, and one that is not found is skipped.
    if (!HasRecord(kVersType, 1)) {
        for (short i = 0; i < 2; ++i) {
            UseFile();
            Holder vers(GetRecord(kVersType, short(101 + i), true));
            if (vers.h)
                PutRecord(kVersType, short(1 + i), vers.h, nullptr);
        }
    }
    prefs.encrypted = encrypted ? 1 : 0;
    std::vector<uint8_t> general = noterec::WriteGeneralPrefs(prefs);
    Str255 name;
    PString(name, "General Prefs");
    PutRecord(kPrefsType, kGeneralPrefsID, general.data(), general.size(), name);

    std::vector<uint8_t> custom;
    qb::ByteWriter w(custom);
    w.s16(1);
    w.s16(30);
    w.u8(pageLayout.printTitle);
    w.u8(pageLayout.titleInHeader);
    w.u8(pageLayout.printPageNumbers);
    w.u8(pageLayout.pageNumbersInFooter);
    w.u8(pageLayout.marginsFlag);
    w.u8(0);
    w.s16(pageLayout.printScope);
    w.u8(pageLayout.printSelectionOnly);
    w.u8(0);
    w.s16(pageLayout.leftMargin);
    w.s16(pageLayout.rightMargin);
    w.s16(pageLayout.topMargin);
    w.s16(pageLayout.bottomMargin);
    PString(name, "Custom prefs");
    PutRecord(kPrintType, kCustomPrefsID, custom.data(), custom.size(), name);

    FormatLists lists { gGlobalFormats, 0 };
    Holder layout(pageLayout.Serialize(lists));
    PString(name, "Prefs 2.1");
    PutRecord(kPrefsType, kPageLayoutID, layout.h, name);

    const OSType type = encrypted ? kProtectedNoteFileType : kNoteFileType;
    try {
        CFileRef database(*itsFileRef);
        if (isPackage) {
            UInt8 info[8];
            // In a package the type is the first four bytes of PkgInfo; the creator behind it is
            // written back as read. Nothing is written when the type already fits.
            if (database.ReadPkgInfo(info)
                && (OSType(info[0]) << 24 | OSType(info[1]) << 16 | OSType(info[2]) << 8 | info[3]) != type) {
                info[0] = UInt8(type >> 24);
                info[1] = UInt8(type >> 16);
                info[2] = UInt8(type >> 8);
                info[3] = UInt8(type);
                database.WritePkgInfo(info);
            }
        } else if (database.GetFileType() != type) {
            database.SetFileType(type);
        }
    } catch (const CException&) {
        // The type is a hint for the desktop; the records are what counts.
    }
    if (objectDB)
        objectDB->Write();
}

// ---- Trees -----------------------------------------------------------------------------------

namespace {
CNoteFile::RecoveryQuestion gRecoveryQuestion = nullptr;
}

void CNoteFile::SetRecoveryQuestion(RecoveryQuestion question) { gRecoveryQuestion = question; }

// The caller owns the handle. A missing note tree leads to the backup, which may ask the user,
// raise an error or give null; a missing help tree raises an error; a missing search tree is
// simply null.
Handle CNoteFile::ReadTree(short kind)
{
    if (kind == kNoteTree) {
        if (Handle tree = GetRecord(kTreeType, kMainID, false))
            return tree;
        return ReadTreeBackup();
    }
    if (kind == kHelpTree) {
        Handle own = GetRecord(kTreeType, kHelpTreeID, false);
        if (own) {
            qb::ByteReader r(*own, size_t(GetHandleSize(own)));
            int16_t treeVersion = r.s16();
            // An older help tree in the file is passed over in favour of the application's.
            if (r.ok() && treeVersion >= 519)
                return own;
            DisposeHandle(own);
        }
        // The application's own help tree, below the note file in the chain: in its help file
        // when it has one, else in its resource file.
        short saved = CurResFile();
        ::UseResFile(ApplicationHelpFile());
        // An error here means the help file could not be made current. Get1Resource would then
        // search some other file, so the tree counts as not found.
        Handle app = ResError() ? nullptr : Get1Resource(kTreeType, kHelpTreeID);
        Handle copy = app;
        if (app) {
            HandToHand(&copy);
            ReleaseResource(app);
        }
        ::UseResFile(saved);
        if (!copy)
            RaiseError(resNotFound);
        return copy;
    }
    return GetRecord(kTreeType, kSearchTreeID, true);
}

Handle CNoteFile::ReadTreeBackup()
{
    // Going on without the tree means recovery, which must write; a read-only file is refused
    // instead.
    if (readOnly)
        RaiseException(kNoVersionOrTreeErr, MakeMessageCode(kNoteFileErrorsList, 1));
    Holder backup(GetRecord(kTreeType, kTreeBackupID, false));
    Str255 fileName;
    GetName(fileName);
    // Without a question set, the backup is taken unasked. The question learns whether a backup
    // exists, and a refusal ends the opening with the silent error.
    if (gRecoveryQuestion && !gRecoveryQuestion(fileName, backup.h != nullptr))
        RaiseError(kSilentErr);
    // Set even when there is no backup. The caller then starts with an empty tree, and recovery
    // brings the texts back as pages.
    needsRecovery = true;
    return backup.release();
}

void CNoteFile::WriteTree(Handle tree, short kind)
{
    if (!FW_CHECK(tree, "CNoteFile"))
        return;
    Str255 name;
    if (kind == kNoteTree) {
        // With A as backup and B as current tree, writing C copies A to 601, removes 600, puts B
        // into 600, removes 601 and puts C into 500. Each tree is copied before its old place is
        // cleared, so a failure on the way leaves an earlier tree on record. Writing the same tree
        // twice makes the backup equal to it, which CNoteDataBase::ChangePassword relies on.
        if (Holder older { GetRecord(kTreeType, kTreeBackupID, false) }; older.h) {
            PString(name, "Old tree backup");
            RemoveRecord(kTreeType, kOldTreeBackupID);
            PutRecord(kTreeType, kOldTreeBackupID, older.h, name);
            RemoveRecord(kTreeType, kTreeBackupID);
        }
        if (Holder current { GetRecord(kTreeType, kMainID, false) }; current.h) {
            PString(name, "Tree backup");
            PutRecord(kTreeType, kTreeBackupID, current.h, name);
            RemoveRecord(kTreeType, kOldTreeBackupID);
        }
        PString(name, "Tree structure");
        PutRecord(kTreeType, kMainID, tree, name);
        return;
    }
    PString(name, "Tree structure");
    PutRecord(kTreeType, kind == kHelpTree ? kHelpTreeID : kSearchTreeID, tree, name);
    // The file's first help tree: the version record is rewritten to say which help version it was
    // made for, or the next opening could drop it.
    if (kind == kHelpTree && !hasHelpTree) {
        hasHelpTree = true;
        WriteVersion();
    }
}

void CNoteFile::CreateEmptyTree()
{
    // An index record without root entries and an empty trash topic made now: the 32-byte
    // header, the trash's 18-byte topic record and its empty name.
    UInt32 now = 0;
    GetDateTime(&now);
    std::vector<uint8_t> tree;
    qb::ByteWriter w(tree);
    w.s16(519); // version
    w.s16(32); // entriesOffset
    w.s16(18); // topicRecordSize
    w.s16(50); // pageRecordSize
    // The header's 32 bytes plus the trash topic's 18: the names start right behind that one
    // record.
    w.s32(50); // namesOffset
    w.s16(0); // rootCount
    w.s16(0); // rootCurrent
    w.u32(0); // browserScroll
    w.s16(2); // kindTagSize
    w.s16(16); // aliasRecordSize
    w.s16(50); // fileRecordSize
    w.s16(0); // rootFlags
    w.s16(0); // rootSortKey
    w.s16(16); // mediaRecordSize
    w.s32(0); // the trash topic: nameOffset
    w.s16(0); // entries
    w.s16(0); // currentIndex
    w.s16(0); // flags
    w.u32(now); // creation date
    w.s16(0); // label
    w.s16(0); // sortKey
    // A single length byte of 0 at offset 50, which makes the whole record 51 bytes long.
    w.u8(0); // its empty name
    Holder h(HandleOf(tree));
    WriteTree(h.h, kNoteTree);
    prefs.creationDate = prefs.modificationDate = now;
    GetUTCDateTime(&contentModDate, 0);
    WriteVersion();
    Flush();
}

// ---- Page identifiers ------------------------------------------------------------------------

uint32_t CNoteFile::NewUniqueID(CDBPage* page)
{
    for (;;) {
        for (int tries = 0; tries < 10; ++tries) {
            int32_t id = RandomLong();
            // Compared as a signed number, so identifiers run from 0x100000 to 0x7FFFFFFF.
            // Negative ones are refused, among them -1, which marks a freed slot.
            if (id > 0xFFFFF && !GetIDEntry(uint32_t(id))) {
                AddIDEntry(uint32_t(id), page, false);
                return uint32_t(id);
            }
        }
        // Ten misses in a row suggest numbers that have been used before, so the generator starts
        // from a new seed and the search goes on until it succeeds.
        ReseedFromClock();
    }
}

// Gives the index of the page's slot, or -1 when refused. With `checkUnique` off, a second page
// may register the same identifier; GetIDEntry goes on answering with the first.
long CNoteFile::AddIDEntry(uint32_t id, CDBPage* page, bool checkUnique)
{
    if (!FW_CHECK(page, "anEntry") || !FW_CHECK(id != uint32_t(-1), "id != -1"))
        return -1;
    if (checkUnique && !FW_CHECK(!GetIDEntry(id), "!GetIDEntry(id)"))
        return -1;
    if (idTable.size() == idTable.capacity())
        idTable.reserve(idTable.size() + kKeySlotsStep);
    idTable.push_back({ id, page });
    idIndex.emplace(id, page); // the first slot of an identifier answers
    return long(idTable.size() - 1);
}

void CNoteFile::RemoveIDEntry(uint32_t id)
{
    if (!idIndex.erase(id))
        return;
    // Slots are blanked, not erased, so the indexes AddIDEntry gave out for other pages stay
    // right. Pages that share the identifier lose their slots together.
    for (IDSlot& slot : idTable)
        if (slot.id == id)
            slot = { uint32_t(-1), nullptr };
}

CDBPage* CNoteFile::GetIDEntry(uint32_t id) const
{
    auto it = idIndex.find(id);
    return it == idIndex.end() ? nullptr : it->second;
}

// ---- Page texts ------------------------------------------------------------------------------

bool CNoteFile::IsKeyUsed(short k) const
{
    for (short used : keyList)
        if (used == k)
            return true;
    return false;
}

short CNoteFile::NewTextKey()
{
    for (;;) {
        for (int tries = 0; tries < 10; ++tries) {
            short k = short(Random());
            // Keys run from 401 to 32767. The records are asked as well as the list, because a
            // text no page refers to has a record but no entry in the list, and must not be
            // overwritten.
            if (k > kFirstTextKey && !IsKeyUsed(k) && !HasRecord(kTextType, k) && !HasRecord(kExtType, k))
                return UseTextKey(k, false);
        }
        ReseedFromClock();
    }
}

CObjectStoreRecords* CNoteFile::GetObjectStore() { return objectDB.get(); }

// Registers a page's key and returns the one the page must use from now on. With `copyIfUsed`, a
// key already taken by another page gets its text and flavours copied under a new key, so the two
// pages do not change each other's text. A key of 400 or below comes back unregistered.
short CNoteFile::UseTextKey(short k, bool copyIfUsed)
{
    if (!FW_CHECK(k > kFirstTextKey, "key > 400"))
        return k;
    if (copyIfUsed && IsKeyUsed(k)) {
        short copy = NewTextKey();
        for (ResType type : { kTextType, kExtType }) {
            UseFile();
            Handle h = PeekRecord(type, k); // only its name: GetRecord below reads the data
            if (!h)
                continue;
            ResID id;
            ResType kind;
            Str255 name;
            GetResInfo(h, &id, &kind, name);
            ReleaseResource(h);
            Holder data(GetRecord(type, k, false));
            PutRecord(type, copy, data.h, name);
        }
        // NewTextKey has already entered the copy's key in the list.
        return copy;
    }
    if (keyList.size() == keyList.capacity())
        keyList.reserve(keyList.size() + kKeySlotsStep);
    keyList.push_back(k);
    return k;
}

void CNoteFile::DeleteText(short k)
{
    // The key's styles, tabs and page information go too. The key itself stays in `keyList`, so
    // NewTextKey will not hand it out again.
    for (ResType type : { kTextType, kExtType, kStylesType, kPageInfoType, kTabsType })
        RemoveRecord(type, k);
}

Handle CNoteFile::ReadText(short k, bool useChain) { return GetRecord(kTextType, k, useChain); }

void CNoteFile::WriteText(short k, Handle text, ConstStr255Param name)
{
    if (!FW_CHECK(text, "CNoteFile"))
        return;
    const size_t size = size_t(GetHandleSize(text));
    const bool enciphered = dbcipher::IsEncryptedBlock(*text, size);
    Str255 recordName = { 0 };
    // The name would show in the clear, so an enciphered text is stored without one.
    if (!enciphered && name && name[0]) {
        size_t n = name[0] < kMaxTextName ? name[0] : kMaxTextName;
        // The names of the container share 32 KB; past them a text is stored without name.
        Str255 old = { 0 };
        GetTextName(k, old);
        // The record's present name is about to be replaced, so its bytes do not count against the
        // new one.
        size_t others = NameBytesInFile() - (old[0] ? old[0] + 1u : 0u);
        // A name of 31 needs 32 bytes. With 32200 taken by others, 32200 + 32 + 512 = 32744 fits;
        // with 32224 the sum is 32768, one too many, and the text is stored unnamed rather than
        // the save failing.
        if (others + n + 1 + kOwnRecordNames <= kMaxNameBytes) {
            recordName[0] = uint8_t(n);
            std::memcpy(recordName + 1, name + 1, n);
        }
    }
    PutRecord(kTextType, k, text, recordName);
    // Must follow each text write, so that the flavours never stay in the clear beside an
    // enciphered text when the key is at hand.
    ReencipherExtText(k, enciphered);
}

// Gives the length of the plain text, or -1 when there is no record, without loading the text or
// needing the key.
long CNoteFile::GetTextSize(short k, bool useChain)
{
    UseFile();
    SetResLoad(false);
    Handle h = useChain ? GetResource(kTextType, k) : Get1Resource(kTextType, k);
    SetResLoad(true);
    if (!h)
        return -1;
    long size = GetResourceSizeOnDisk(h);
    uint8_t header[dbcipher::kBlockHeaderSize];
    if (size >= long(sizeof header)) {
        ReadPartialResource(h, 0, header, long(sizeof header));
        // resourceInMemory is only a notice that the data was loaded already; the bytes have been
        // read all the same.
        if (ResError() == noErr || ResError() == resourceInMemory) {
            uint32_t plain = dbcipher::PlainLengthOf(header);
            qb::ByteReader r(header, sizeof header);
            // Both the mark and the size must fit: a plain text that merely begins with the same
            // bytes keeps its full size.
            if (r.u32() == dbcipher::kBlockMagic && dbcipher::BlockSizeFor(plain) == size_t(size))
                size = long(plain);
        }
    }
    ReleaseResource(h);
    return size < 0 ? -1 : size;
}

void CNoteFile::GetTextName(short k, Str255 name)
{
    name[0] = 0;
    UseFile();
    Handle h = PeekRecord(kTextType, k);
    if (!h)
        return;
    ResID id;
    ResType type;
    GetResInfo(h, &id, &type, name);
    ReleaseResource(h);
}

Handle CNoteFile::ReadStyles(short k, bool useChain) { return GetRecord(kStylesType, k, useChain); }

void CNoteFile::ReadPageInfo(short k, PageViewState& viewState, bool useChain)
{
    Holder info(GetRecord(kPageInfoType, k, useChain));
    if (info.h && noterec::ReadPageViewState(info.data(), info.size(), viewState))
        return;
    // Without a readable record the page shows from its top, with the title active and all of it
    // selected (0 to 32767).
    viewState = PageViewState();
    viewState.topOffset = viewState.bodySelStart = viewState.bodySelEnd = 0;
    viewState.titleSelStart = 0;
    viewState.titleSelEnd = 32767;
    viewState.titleActive = 1;
    viewState.caretShown = 1;
}

Handle CNoteFile::ReadTabs(short k, bool useChain)
{
    // The key's own tabs come first, then the default record (399 when searching the chain, else
    // 400), then the built-in tabs. The result is thus never null.
    for (short id : { k, useChain ? kChainDefaultTabsKey : kDefaultTabsKey }) {
        Holder stored(GetRecord(kTabsType, id, useChain));
        if (!stored.h)
            continue;
        return HandleOf(noterec::ReadTabRecord(stored.data(), stored.size()));
    }
    return HandleOf(noterec::DefaultTabRecord());
}

void CNoteFile::WriteTabs(short k, Handle tabs)
{
    if (!FW_CHECK(tabs, "CNoteFile"))
        return;
    std::vector<uint8_t> stored = noterec::WriteTabRecord(*tabs, size_t(GetHandleSize(tabs)));
    // No bytes means the tabs could not be turned into a record; the one stored before stays.
    if (stored.empty())
        RaiseError(paramErr);
    PutRecord(kTabsType, k, stored.data(), stored.size(), nullptr);
}

// Gives the caller a container of the readable entries only: those still closed without the key,
// or carrying none of the known flags, are left out. Writing the result back would therefore lose
// them. Null means there is nothing at all under this key.
Handle CNoteFile::ReadExtText(short k, bool useChain)
{
    Holder stored(GetRecord(kExtType, k, useChain));
    if (stored.h) {
        std::vector<Flavor> kept;
        for (Flavor& f : ParseContainer(stored.data(), stored.size())) {
            if (f.flags & kFlavorEnciphered) {
                // Deciphered when the key is loaded; without it the entry stays closed.
                if (password.IsKeyAvailable() && DecipherFlavor(password, f))
                    kept.push_back(std::move(f));
                continue;
            }
            if (!(f.flags & (kFlavorPlain | 16)))
                continue;
            kept.push_back(std::move(f));
        }
        return HandleOf(BuildContainer(kept));
    }
    Holder styles(GetRecord(kStylesType, k, useChain));
    // A help page's records lie in the application's help file, further down the chain.
    auto has = [&](ResType type) {
        UseFile();
        SetResLoad(false);
        Handle h = useChain ? GetResource(type, k) : Get1Resource(type, k);
        SetResLoad(true);
        if (h)
            ReleaseResource(h);
        return h != nullptr;
    };
    if (!styles.h && !has(kTextType) && !has(kTabsType))
        return nullptr;
    // OldPageContainer takes over both handles. ReadTabs always gives a tab record, so a page with
    // just a text still gets a container with tabs.
    return OldPageContainer(ReadTabs(k, useChain), styles.release());
}

// True with a null list means the page surely refers to no objects; false means its list could not
// be learned. The difference matters to recovery, which looks for unused objects only after a
// complete count. Errors are turned into false, not thrown.
bool CNoteFile::ReadObjectList(short k, Handle* list)
{
    *list = nullptr;
    try {
        Holder stored(GetRecord(kExtType, k, false));
        if (!stored.h) {
            // Older records hold tabs and styles only; a record that is there but cannot be
            // read is no list.
            const OSErr err = ResError();
            return err == noErr || err == resNotFound;
        }
        const size_t size = stored.size();
        qb::ByteReader r(stored.data(), size);
        const int16_t count = r.s16();
        r.skip(2);
        if (!r.ok() || count < 0)
            return false;
        for (int16_t i = 0; i < count; ++i) {
            if (!r.has(kFlavorEntry))
                return false; // the list may be among the entries cut off
            Flavor f;
            f.type = r.u32();
            const uint32_t offset = r.u32();
            const uint32_t length = r.u32();
            r.skip(2);
            f.flags = r.u16();
            if (f.type != kSoupFlavor)
                continue;
            // The object list itself lies outside the record: here that is a failure, where
            // ParseContainer would drop the entry in silence.
            if (offset > size || length > size - offset)
                return false;
            f.data.assign(stored.data() + offset, stored.data() + offset + length);
            if (f.flags & kFlavorEnciphered) {
                if (!password.IsKeyAvailable() || !DecipherFlavor(password, f))
                    return false;
            } else if (!(f.flags & (kFlavorPlain | 16))) {
                return false;
            }
            *list = HandleOf(f.data);
            return true;
        }
        return true;
    } catch (const CException&) {
        return false;
    }
}

Handle CNoteFile::OldPageContainer(Handle tabRecord, Handle styleRecord)
{
    // Both handles belong to this method from here on and are disposed of at its end; either may
    // be null.
    Holder tabs(tabRecord), styles(styleRecord);
    std::vector<Flavor> old;
    if (tabs.h)
        old.push_back(
            { kTabsFlavor, kFlavorOld, std::vector<uint8_t>(tabs.data(), tabs.data() + tabs.size()) });
    if (styles.h)
        old.push_back({ kStylesFlavor, kFlavorOld,
            std::vector<uint8_t>(styles.data(), styles.data() + styles.size()) });
    // Room for two entries in the header whatever the count.
    std::vector<uint8_t> bytes = BuildContainer(old, 2);
    return HandleOf(bytes);
}

void CNoteFile::WriteExtText(short k, Handle container)
{
    if (!FW_CHECK(container, "CNoteFile"))
        return;
    PutRecord(kExtType, k, container, nullptr);
    // The container replaces these older records. They go only after it is in place, so a failed
    // write does not lose them.
    for (ResType type : { kStylesType, kTabsType, kPageInfoType })
        RemoveRecord(type, k);
    Holder text(GetRecord(kTextType, k, false));
    // The container arrives in the clear, so beside an enciphered text it is enciphered right
    // after being stored.
    if (text.h && dbcipher::IsEncryptedBlock(text.data(), text.size()))
        ReencipherExtText(k, true);
}

// Brings the key's flavours into the state of its text: enciphered (all but 'SOUP', which
// keeps the retain counts without the key) or plain.
void CNoteFile::ReencipherExtText(short k, bool enciphered)
{
    Holder stored(GetRecord(kExtType, k, false));
    if (!stored.h)
        return;
    std::vector<Flavor> flavors = ParseContainer(stored.data(), stored.size());
    bool changed = false;
    if (enciphered) {
        // A raw copy of an enciphered text made without the key leaves its flavours as
        // they came.
        if (!password.IsKeyAvailable())
            return;
        for (Flavor& f : flavors) {
            // Entries already enciphered are passed over, so calling this again for the same key
            // does no harm.
            if (f.type == kSoupFlavor || (f.flags & kFlavorEnciphered))
                continue;
            size_t n = f.data.size();
            // Enciphering works in place, so the data first grows to the size of the whole block;
            // the plain length `n` is kept from before and passed along.
            f.data.resize(dbcipher::BlockSizeFor(n), 0);
            if (!password.EncryptBlock(reinterpret_cast<Ptr>(f.data.data()), long(n)))
                RaiseException(1007, MakeMessageCode(kNoteFileErrorsList, 8));
            f.flags = kFlavorEnciphered;
            changed = true;
        }
    } else {
        if (!HasEncipheredEntries(flavors))
            return;
        for (Flavor& f : flavors) {
            if (!(f.flags & kFlavorEnciphered))
                continue;
            // An entry that cannot be opened stops everything before the record is written, which
            // leaves the stored flavours as they were.
            if (!DecipherFlavor(password, f))
                RaiseException(1008, MakeMessageCode(kNoteFileErrorsList, 9));
            changed = true;
        }
    }
    if (!changed)
        return;
    std::vector<uint8_t> bytes = BuildContainer(flavors);
    PutRecord(kExtType, k, bytes.data(), bytes.size(), nullptr);
}

std::vector<short> CNoteFile::FindOrphanTexts()
{
    // One bit for each key from 0 to 32767: 4096 * 8 = 32768. Key 1003 is bit 3 of byte 125. The
    // pages of every tree must have registered their keys before this runs, or their texts would
    // count as lost.
    std::vector<uint8_t> used(4096, 0);
    for (short k : keyList)
        if (k >= kFirstTextKey)
            used[size_t(k) >> 3] |= uint8_t(1 << (k & 7));
    std::vector<short> orphans;
    UseFile();
    SetResLoad(false);
    for (ResourceIndex i = 1; i <= Count1Resources(kTextType); ++i) {
        Handle h = Get1IndResource(kTextType, i);
        if (!h)
            continue;
        ResID id;
        ResType type;
        Str255 name;
        GetResInfo(h, &id, &type, name);
        ReleaseResource(h);
        if (id > kFirstTextKey - 1 && !(used[size_t(id) >> 3] & (1 << (id & 7))))
            orphans.push_back(id);
    }
    SetResLoad(true);
    // Done when the lost texts have been listed: from now on Close may write the clean-close mark
    // again.
    needsRecovery = false;
    return orphans;
}

// ---- Other records ---------------------------------------------------------------------------

FormatList CNoteFile::ReadFormats(bool ignoreFile)
{
    if (!ignoreFile) {
        Holder stored(GetRecord(kFormatsType, kMainID, false));
        StoredFormats out;
        if (stored.h && ::ReadFormats(stored.data(), stored.size(), FormatStore::NoteFile, out))
            return out.list;
    }
    // A missing or unreadable record gives an empty list, not an error.
    return NewFormatList(0);
}

void CNoteFile::WriteFormats(FormatList list)
{
    StoredFormats formats;
    formats.list = list;
    Holder stored(::WriteFormats(formats, FormatStore::NoteFile));
    PutRecord(kFormatsType, kMainID, stored.h, nullptr);
}

Handle CNoteFile::ReadPrinterPrefs(bool& isOld)
{
    isOld = false;
    if (Handle h = GetRecord(kPrintType, kPrinterPrefsID, false))
        return h;
    Handle old = GetRecord(kPrintType, kOldPrinterPrefsID, false);
    // True only when the older record is the one returned; with neither record there, the result
    // is null and not old.
    isOld = old != nullptr;
    return old;
}

void CNoteFile::WritePrinterPrefs(Handle settings)
{
    Str255 name;
    PString(name, "Printer prefs (carbon)");
    PutRecord(kPrintType, kPrinterPrefsID, settings, name);
}

Handle CNoteFile::ReadOldPrinterPrefs() { return GetRecord(kPrintType, kOldPrinterPrefsID, false); }

void CNoteFile::WriteOldPrinterPrefs(Handle settings)
{
    Str255 name;
    PString(name, "Printer prefs");
    PutRecord(kPrintType, kOldPrinterPrefsID, settings, name);
}

// ---- Password --------------------------------------------------------------------------------

bool CNoteFile::CanEncrypt() const { return password.HasPassword() || passwordAllowed; }

bool CNoteFile::RequireKey()
{
    return password.RequireKey([this](uint32_t check) { SetPasswordCheck(check); });
}

bool CNoteFile::ChangePassword(
    const std::function<void()>& underOldKey, const std::function<void()>& underNewKey)
{
    // `underOldKey` is handed down to run while the old key still holds; `underNewKey` runs after
    // the change. The check is written without a flush, unlike in SetPasswordCheck, so the disk
    // keeps the old state until the caller flushes once.
    if (!password.ChangePassword([this](uint32_t check) { WritePasswordCheck(check); }, underOldKey))
        return false;
    if (underNewKey)
        underNewKey();
    return true;
}

void CNoteFile::SetPasswordCheck(uint32_t value)
{
    WritePasswordCheck(value);
    // The file has that password from now on, its key not yet given: entries copied in from a
    // file of the same password keep their enciphered data.
    password.LoadCheck(value);
    Flush();
}

void CNoteFile::RemovePasswordCheck()
{
    RemoveRecord(kPasswordType, kMainID);
    TouchDates();
    password.ForgetCheck();
    Flush();
}

void CNoteFile::WritePasswordCheck(uint32_t value)
{
    std::vector<uint8_t> bytes = noterec::WritePasswordCheck(value);
    Str255 name;
    PString(name, "Password");
    PutRecord(kPasswordType, kMainID, bytes.data(), bytes.size(), name);
    TouchDates();
}

// ---- Packages --------------------------------------------------------------------------------

namespace {

bool ReadSmallFile(const std::string& path, std::vector<uint8_t>& out, size_t limit)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    uint8_t buf[512];
    ssize_t n;
    // The limit is looked at between reads of up to 512 bytes, so more than `limit` bytes may come
    // back. A read error just ends the data, which is why callers also test the size.
    while (out.size() < limit && (n = ::read(fd, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    ::close(fd);
    return true;
}

// The folder above "Contents" holding this "Database", when its "PkgInfo" names our creator.
bool PackageOfDatabaseFile(const std::string& file, std::string& package)
{
    const std::string contents = Parent(file);
    if (Leaf(contents) != "Contents" || Leaf(file) != "Database")
        return false;
    std::vector<uint8_t> info;
    if (!ReadSmallFile(contents + "/PkgInfo", info, 8) || info.size() < 8)
        return false;
    // PkgInfo is the type in bytes 0 to 3 and the creator in 4 to 7.
    if ((OSType(info[4]) << 24 | OSType(info[5]) << 16 | OSType(info[6]) << 8 | info[7])
        != kApplicationCreator)
        return false;
    package = Parent(contents);
    return true;
}

// True when every piece of the package may be written.
bool CanRepair(const std::string& package)
{
    const std::string contents = package + "/Contents";
    // CanWrite also covers the Contents folder, being the database file's parent.
    return IsWritable(package) && CanWrite(contents + "/Database");
}

} // namespace

// Accepts a package folder or the database file inside one, and in both cases ends with the
// package as the file reference. Missing pieces are put back only when the whole package can be
// written; otherwise the file becomes read-only and is opened as it stands.
void CNoteFile::RepairPackage()
{
    isPackage = false;
    std::string path = Ref().GetPath();
    std::string package;
    if (IsDir(path)) {
        if (!IsRegular(path + "/Contents/Database"))
            return;
        package = path;
    } else if (!PackageOfDatabaseFile(path, package)) {
        return; // any other file is left alone
    }
    const std::string contents = package + "/Contents";
    const std::string database = contents + "/Database";

    if (!readOnly && !CanRepair(package))
        readOnly = true;
    if (!readOnly) {
        // "Database alias": a relative symbolic link to the database file.
        const std::string alias = package + "/Database alias";
        char target[PATH_MAX];
        ssize_t n = ::readlink(alias.c_str(), target, sizeof target - 1);
        bool good = false;
        if (n > 0) {
            // readlink adds no end to the text, which is why one byte of the buffer was kept free.
            target[n] = 0;
            struct stat a {
            }, d {};
            // The link must be relative, so that it still works after the package is moved, and
            // must lead to this very file (same device and inode), not to a copy.
            good = target[0] != '/' && ::stat(alias.c_str(), &a) == 0 && ::stat(database.c_str(), &d) == 0
                && a.st_dev == d.st_dev && a.st_ino == d.st_ino;
        }
        if (!good) {
            // A stale link or file is removed, but never a folder. If a folder has the name, the
            // second lstat finds it and no link is made.
            struct stat st { };
            if (::lstat(alias.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                ::unlink(alias.c_str());
            if (::lstat(alias.c_str(), &st) != 0 && ::symlink("Contents/Database", alias.c_str()) != 0)
                RaiseError(qb::files::ErrnoToOSErr(errno, true));
        }
        const bool isProtected = [&] {
            try {
                FSRef ref;
                if (qb::files::MakeFSRef(database, ref) != noErr)
                    return false;
                return CFileRef(ref).GetFileType() == kProtectedNoteFileType;
            } catch (const CException&) {
                return false;
            }
        }();
        std::vector<uint8_t> info;
        if (!ReadSmallFile(contents + "/PkgInfo", info, 8) || info.size() < 8) {
            const OSType type = isProtected ? kProtectedNoteFileType : kNoteFileType;
            std::vector<uint8_t> bytes;
            qb::ByteWriter w(bytes);
            w.u32(type);
            w.u32(kApplicationCreator);
            RaiseOnOSErr(qb::forks::WriteFileAtomically(contents + "/PkgInfo", bytes));
        }
        if (!IsRegular(contents + "/Info.plist")) {
            short saved = CurResFile();
            // The text comes from a template found along the resource chain, 1001 for protected
            // files and 1000 for others. Without a template the piece stays missing, and that is
            // no error.
            Handle plist = GetResource(FourCC("TEXT"), isProtected ? 1001 : 1000);
            ::UseResFile(saved);
            if (plist) {
                std::vector<uint8_t> bytes(*plist, *plist + GetHandleSize(plist));
                ReleaseResource(plist);
                RaiseOnOSErr(qb::forks::WriteFileAtomically(contents + "/Info.plist", bytes));
            }
        }
        FSRef ref;
        if (qb::files::MakeFSRef(database, ref) == noErr) {
            CFileRef file(ref);
            if (file.GetCreator() != kApplicationCreator)
                file.SetCreator(kApplicationCreator);
        }
    }
    FSRef ref;
    RaiseOnOSErr(qb::files::MakeFSRef(package, ref));
    SpecifyFileRef(CFileRef(ref));
    // Must come after SpecifyFileRef, which marks each new reference as a flat file.
    isPackage = true;
}
