/*
 * Keeps a note file's embedded objects as ordinary files in a folder beside it, with an index
 * giving their ids, names, retain counts and keys. Read must come first: it loads the index from
 * the note file's record or from the copy in the folder. Adding an object enters it in the index
 * and then writes its file, unless an object with the same bytes exists. A purge takes entries out
 * at once, but their files go in steps: DropUnused notes the names, Write moves them to the
 * pending list, and CommitSaved, called after the note file is saved, deletes them.
 */
#include "database/ObjectDB.h"

#include "database/NoteFile.h"
#include "framework/Exceptions.h"
#include "platform/aliases/aliases.h"
#include "platform/base/byteio.h"
#include "platform/files/dates.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/images/graphics.h"
#include "platform/memory/memory.h"
#include "platform/process/checksum.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/utf.h"
#include "views/FileUtilities.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr ResType kObjectsType = FourCC("ZOBJ");
constexpr ResType kFolderAliasType = FourCC("ZOBF");
constexpr short kObjectsID = 500;
// The leading dot keeps the index apart from the objects: ScanFolder skips such names and DiskName
// refuses them.
constexpr const char* kIndexFileName = ".KVT_Object_Index";
// Counted in characters, not bytes; see CutUTF8.
constexpr size_t kFolderStemLength = 26;
// Ids lie above this bound, so the lowest is 0x100000 (1048576) and negative numbers are ruled
// out.
constexpr int32_t kFirstObjectID = 0xFFFFF;
constexpr OSType kPictureType = FourCC("PICT");

std::string Parent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string Leaf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses lstat, so a symbolic link to a directory does not count as the objects folder.
bool IsRealDir(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ExistsNoFollow(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// The bytes of a regular file, never through a symbolic link.
bool ReadOwnFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st { };
    // Checks the open descriptor rather than the path, so the file tested is the one that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error returns false with the bytes read so far still in out, so callers must go
        // by the result.
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.insert(out.end(), buf, buf + n);
    }
}

// "name.tmp-XXXXXX": a temporary file of an interrupted atomic write.
bool IsTemporaryName(const std::string& name)
{
    // Five characters for ".tmp-" and six for the random part: "a.tmp-Ab12Cd" has the mark at 1
    // and a length of 1 + 5 + 6 = 12.
    size_t at = name.rfind(".tmp-");
    return at != std::string::npos && at > 0 && name.size() == at + 5 + 6;
}

// Joins two 16-bit random numbers. The low one is sign-extended, so a negative one borrows from
// the high half: low -1 and high 0x00200000 give 0x001FFFFF. Adding as unsigned keeps the
// wrap-around defined.
int32_t RandomID()
{
    int32_t low = int32_t(int16_t(Random()));
    int32_t high = int32_t(uint32_t(uint16_t(Random())) << 16);
    return int32_t(uint32_t(low) + uint32_t(high));
}

// The disk name of a stored (Mac Roman) object name; empty when it cannot be one.
std::string DiskName(const std::string& roman)
{
    if (!objindex::IsPlainObjectName(roman))
        return {};
    Str255 p;
    p[0] = uint8_t(roman.size());
    std::memcpy(p + 1, roman.data(), roman.size());
    std::string utf8;
    if (qb::files::RomanToDiskName(p, utf8) != noErr || utf8.empty() || utf8[0] == '.'
        || utf8.find('/') != std::string::npos)
        return {};
    return utf8;
}

// Cuts before the first byte of the character after the last one wanted, so no character is split.
// Continuation bytes (10xxxxxx) are not counted: "aéb" cut to 2 characters keeps 3 bytes, "aé".
std::string CutUTF8(const std::string& s, size_t characters)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((uint8_t(s[i]) & 0xC0) != 0x80 && count++ == characters)
            return s.substr(0, i);
    }
    return s;
}

} // namespace

CObjectDB::CObjectDB(CNoteFile* noteFile)
    : theNoteFile(noteFile)
{
}

CObjectDB::~CObjectDB()
{
    // NewObjectID does not hand out -1, so listeners can tell this notice, meaning the whole
    // store, from one about a single object.
    int32_t all = -1;
    BroadcastChange(kObjectDeletedNotice, &all);
}

// ---- The folder ------------------------------------------------------------------------------

std::string CObjectDB::FolderPath() const
{
    if (!theNoteFile)
        return {};
    const std::string database = theNoteFile->DatabasePath();
    std::string stem = Leaf(database);
    const std::string ext = kNoteFileExtension;
    // A name that is nothing but the extension is kept whole, as the stem would otherwise be
    // empty.
    if (stem.size() > ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
        stem.resize(stem.size() - ext.size());
    return Parent(database) + "/" + CutUTF8(stem, kFolderStemLength) + " data";
}

bool CObjectDB::HasFolder() const
{
    const std::string folder = FolderPath();
    return !folder.empty() && IsRealDir(folder);
}

bool CObjectDB::EnsureObjectsFolder()
{
    if (HasFolder())
        return true;
    const std::string folder = FolderPath();
    if (folder.empty() || ExistsNoFollow(folder))
        return false; // something else has that name: it is left alone
    return ::mkdir(folder.c_str(), 0777) == 0;
}

void CObjectDB::RemoveStaleTemporaries()
{
    if (!HasFolder())
        return;
    const std::string folder = FolderPath();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // The names are gathered first and deleted after the directory is closed, so it does not
    // change while it is being read.
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir))
        if (IsTemporaryName(e->d_name) && IsRegularFile(folder + "/" + e->d_name))
            stale.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : stale)
        ::unlink((folder + "/" + name).c_str());
}

// ---- The index -------------------------------------------------------------------------------

void CObjectDB::Read()
{
    entries.clear();
    std::memset(timeStamp, 0, sizeof timeStamp);
    // Set even when no index is found: a new note file then counts as loaded with no objects, and
    // objects can be added.
    loaded = true;
    if (!theNoteFile)
        return;
    Handle stored = theNoteFile->GetRecord(kObjectsType, kObjectsID, false);
    objindex::Index index;
    if (stored && objindex::ReadIndex(*stored, size_t(GetHandleSize(stored)), index)) {
        entries = std::move(index.entries);
        // Versions below 258 leave the stamp at zero, so a copy in the folder with a nonzero stamp
        // replaces these entries.
        if (index.version >= 258)
            std::memcpy(timeStamp, index.timeStamp, sizeof timeStamp);
    }
    if (stored)
        DisposeHandle(stored);
    if (!HasFolder())
        return;
    // The later-written copy wins (the stamp's big-endian bytes compare as its fields do).
    std::vector<uint8_t> bytes;
    objindex::Index inFolder;
    // The comparison is strict: with equal stamps the note file's own entries stay. An unreadable
    // or older copy in the folder is passed over.
    if (ReadOwnFile(FolderPath() + "/" + kIndexFileName, bytes)
        && objindex::ReadIndex(bytes.data(), bytes.size(), inFolder) && inFolder.version >= 258
        && std::memcmp(inFolder.timeStamp, timeStamp, sizeof timeStamp) > 0) {
        entries = std::move(inFolder.entries);
        std::memcpy(timeStamp, inFolder.timeStamp, sizeof timeStamp);
    }
}

void CObjectDB::Write()
{
    // Without the loaded test, a store that was not yet read would replace the stored index with
    // an empty one.
    if (!loaded || !theNoteFile || theNoteFile->IsReadOnly())
        return;
    objindex::Index index;
    LocalDateTime now;
    GetLocalDateTime(&now, 0);
    // The stamp is eight bytes, highest first: two of high seconds, four of low seconds, two of
    // fraction. Read relies on this order to compare stamps with memcmp.
    index.timeStamp[0] = uint8_t(now.highSeconds >> 8);
    index.timeStamp[1] = uint8_t(now.highSeconds);
    for (int i = 0; i < 4; ++i)
        index.timeStamp[2 + i] = uint8_t(now.lowSeconds >> (24 - 8 * i));
    index.timeStamp[6] = uint8_t(now.fraction >> 8);
    index.timeStamp[7] = uint8_t(now.fraction);
    std::memcpy(timeStamp, index.timeStamp, sizeof timeStamp);
    index.entries = entries;
    std::vector<uint8_t> bytes = objindex::WriteIndex(index);
    Str255 name = { 7, 'O', 'b', 'j', 'e', 'c', 't', 's' };
    theNoteFile->PutRecord(kObjectsType, kObjectsID, bytes.data(), bytes.size(), name);
    // The same bytes are kept for the folder's copy, which CommitSaved writes once the note file
    // is saved. This comes after PutRecord, so when that raises, the purged names stay in
    // purgedUnwritten for the next Write.
    savedIndex = std::move(bytes);
    indexFileStale = true;
    // The next save stores an index without the purged objects: their files may go after it.
    pendingRemovals.insert(pendingRemovals.end(), purgedUnwritten.begin(), purgedUnwritten.end());
    purgedUnwritten.clear();

    // The folder's alias, for readers that look there; this store never follows it.
    FSRef folder, database;
    if (HasFolder() && qb::files::MakeFSRef(FolderPath(), folder) == noErr
        && qb::files::MakeFSRef(theNoteFile->DatabasePath(), database) == noErr) {
        AliasHandle alias = nullptr;
        // The alias is made relative to the note file. Its handle is disposed of here whether
        // PutRecord succeeds or raises.
        if (FSNewAlias(&database, &folder, &alias) == noErr && alias) {
            Str255 aliasName = { 14, 'O', 'b', 'j', 'e', 'c', 't', 's', ' ', 'f', 'o', 'l', 'd', 'e', 'r' };
            try {
                theNoteFile->PutRecord(
                    kFolderAliasType, kObjectsID, reinterpret_cast<Handle>(alias), aliasName);
            } catch (const CException&) {
                DisposeHandle(reinterpret_cast<Handle>(alias));
                throw;
            }
            DisposeHandle(reinterpret_cast<Handle>(alias));
        }
    }
}

// Call this after the note file has been saved: it brings the folder in line with the index last
// passed to Write, first the copy of the index, then the files no longer needed.
void CObjectDB::CommitSaved()
{
    if (!HasFolder()) {
        pendingRemovals.clear();
        purgedUnwritten.clear();
        return;
    }
    const std::string folder = FolderPath();
    // When writing fails the flag stays set, so the next call tries again.
    if (indexFileStale && qb::forks::WriteFileAtomically(folder + "/" + kIndexFileName, savedIndex) == noErr)
        indexFileStale = false;
    for (const std::string& name : pendingRemovals) {
        std::string disk = DiskName(name);
        // A name that is back in the index belongs to a live object, so its file stays.
        if (!disk.empty() && IndexOfName(name) < 0) {
            struct stat st { };
            std::string path = folder + "/" + disk;
            // lstat and unlink act on a symbolic link itself, not on its target, and directories
            // are left alone.
            if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                ::unlink(path.c_str());
        }
    }
    pendingRemovals.clear();
}

// ---- Entries ---------------------------------------------------------------------------------

int CObjectDB::IndexOf(int32_t id) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id)
            return int(i);
    return -1;
}

// Names match without regard to case, so "Map.pict" and "map.PICT" are the same object. The
// lengths are compared first because strncasecmp looks at just name.size() characters, and "Map"
// would otherwise match "Map 2".
int CObjectDB::IndexOfName(const std::string& name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name.size() == name.size()
            && ::strncasecmp(entries[i].name.c_str(), name.c_str(), name.size()) == 0)
            return int(i);
    return -1;
}

// Success means that the object has an entry and a usable disk name and that the folder exists.
// The file itself may still be missing.
bool CObjectDB::GetObjectFilePath(int32_t id, std::string& path) const
{
    int i = IndexOf(id);
    if (i < 0 || !HasFolder())
        return false;
    std::string disk = DiskName(entries[size_t(i)].name);
    if (disk.empty())
        return false;
    path = FolderPath() + "/" + disk;
    return true;
}

int32_t CObjectDB::NewObjectID() const
{
    for (;;) {
        for (int tries = 0; tries < 10; ++tries) {
            int32_t id = RandomID();
            if (id > kFirstObjectID && id != -1 && IndexOf(id) < 0)
                return id;
        }
        // After ten unusable numbers the generator gets a new seed from the date and the processor
        // time, then the search goes on until an id is free.
        UInt32 now = 0;
        GetDateTime(&now);
        SetQDGlobalsRandomSeed(long(now ^ uint32_t(clock())));
    }
}

bool CObjectDB::NameIsFree(const std::string& roman) const
{
    if (!NameIsFreeInIndex(roman))
        return false;
    std::string disk = DiskName(roman);
    // Looks at the disk as well as the index, so a file that has no entry is not overwritten. A
    // symbolic link counts as taken even when its target is gone.
    return !disk.empty() && !IsTemporaryName(disk) && !ExistsNoFollow(FolderPath() + "/" + disk);
}

// Takes UTF-8 and returns the Mac Roman form kept in the index, or an empty string when nothing
// usable is left or the numbers up to 99 are taken.
std::string CObjectDB::UniqueName(const std::string& utf8) const
{
    std::string roman = qb::text::UTF8ToRoman(utf8);
    Str255 legal;
    size_t n = roman.size() > 255 ? 255 : roman.size();
    legal[0] = uint8_t(n);
    std::memcpy(legal + 1, roman.data(), n);
    MakeLegalFileName(legal);
    std::string name(reinterpret_cast<const char*>(legal + 1), legal[0]);
    while (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    if (name.empty())
        return {};
    if (NameIsFree(name))
        return name;
    size_t dot = name.rfind('.');
    // The number goes before the extension: when "map.pict" is taken, "map 2.pict" is tried next,
    // then "map 3.pict".
    std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int number = 2; number <= 99; ++number) {
        std::string suffix = " " + std::to_string(number) + ext;
        if (suffix.size() >= objindex::kMaxNameLength)
            return {};
        // The base is shortened, not the suffix, so the number and extension survive within
        // kMaxNameLength.
        std::string candidate = base.substr(0, objindex::kMaxNameLength - suffix.size()) + suffix;
        if (NameIsFree(candidate))
            return candidate;
    }
    return {};
}

// Enters a new object in the index and returns its id, or -1 on failure. It creates no file, so
// the caller must write one at GetObjectFilePath or take the entry out again, as StoreBytes does.
int32_t CObjectDB::AddObject(const std::string& givenName, const std::string& extension)
{
    if (!FW_CHECK(loaded, "objectsHandle") || !theNoteFile
        || !FW_CHECK(!theNoteFile->IsReadOnly(), "!theNoteFile->IsReadOnly()"))
        return -1;
    std::string name = givenName;
    if (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    std::string ext = extension;
    size_t dot = name.rfind('.');
    std::string own = dot == std::string::npos ? std::string() : name.substr(dot);
    // The extension is added unless the name ends with it in any case: "map" with ".pict" becomes
    // "map.pict", while "map.PICT" stays. When no extension is given, the name's own is kept for
    // the fallback name below.
    if (!name.empty() && !ext.empty()) {
        if (own.size() != ext.size() || ::strncasecmp(own.c_str(), ext.c_str(), ext.size()) != 0) {
            if (name.size() + ext.size() > 255)
                name.resize(255 - ext.size());
            name += ext;
        }
    } else if (ext.empty()) {
        ext = own;
    }
    if (!EnsureObjectsFolder())
        return -1;
    const int32_t id = NewObjectID();
    std::string fileName = name.empty() ? std::string() : UniqueName(name);
    // A missing or unusable name falls back to the id, such as "1048600.pict".
    if (fileName.empty())
        fileName = UniqueName(std::to_string(id) + ext);
    if (fileName.empty())
        return -1;
    objindex::Entry e;
    e.id = id;
    e.name = fileName;
    entries.push_back(e);
    Write();
    return id;
}

// A mark sets one bit and can be repeated without effect, while a plain retain adds one each time.
// Either makes the count positive, which keeps the object through a purge. The index is not
// written here.
void CObjectDB::Retain(int32_t id, bool mark)
{
    int i = IndexOf(id);
    if (i < 0)
        return;
    int32_t& count = entries[size_t(i)].retainCount;
    count = mark ? (count | objindex::kMarkBit) : count + 1;
}

// Returns the count from before the call with the mark bit still in it, or 0 for an unknown id.
int32_t CObjectDB::Release(int32_t id)
{
    int i = IndexOf(id);
    if (i < 0)
        return 0;
    int32_t& count = entries[size_t(i)].retainCount;
    const int32_t previous = count;
    // The mark bit is left out of the test, so a marked object without retains is not counted
    // down: the subtraction would borrow from the mark. With two retains and a mark, 0x40000002
    // becomes 0x40000001.
    if (FW_CHECK((count & ~objindex::kMarkBit) > 0, "((*objectsHandle)[i].retainCount & ~0x40000000) > 0"))
        --count;
    return previous;
}

// An object held by its mark alone drops to 0 here and goes with the next purge.
void CObjectDB::ClearMarks()
{
    for (objindex::Entry& e : entries)
        e.retainCount &= ~objindex::kMarkBit;
}

void CObjectDB::ResetRetainCounts()
{
    for (objindex::Entry& e : entries)
        e.retainCount = 0;
}

// Takes files that were put into the folder by other means into the index, each with a new id.
// Hidden names, temporary files and links are skipped.
void CObjectDB::ScanFolder()
{
    if (!FW_CHECK(loaded, "objectsHandle") || !HasFolder())
        return;
    const std::string folder = FolderPath();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        std::string disk = e->d_name;
        if (disk.empty() || disk[0] == '.' || IsTemporaryName(disk) || !IsRegularFile(folder + "/" + disk))
            continue;
        found.push_back(disk);
    }
    ::closedir(dir);
    bool added = false;
    for (const std::string& disk : found) {
        Str63 roman;
        if (qb::files::DiskNameToRoman(disk, roman) != noErr)
            continue;
        std::string name(reinterpret_cast<const char*>(roman + 1), roman[0]);
        // The name must convert back to the same disk name, or GetObjectFilePath would lead to a
        // different file. The index test sees entries added earlier in this loop, so of two names
        // differing only in case the first is taken.
        if (DiskName(name) != disk || !NameIsFreeInIndex(name))
            continue;
        std::vector<uint8_t> bytes;
        if (!ReadOwnFile(folder + "/" + disk, bytes))
            continue;
        objindex::Entry entry;
        entry.id = NewObjectID();
        entry.name = name;
        // With the checksum as a key, FindSameBytes can share this file when the same content is
        // added later.
        entry.keys[1] = int32_t(qb::Adler32(qb::kAdler32Start, bytes.data(), bytes.size()));
        entries.push_back(entry);
        added = true;
    }
    if (added && theNoteFile && !theNoteFile->IsReadOnly())
        Write();
}

// Also counts names of purged objects whose files await deletion. Otherwise ScanFolder could take
// such a file back, or a new object could get a name still listed for removal.
bool CObjectDB::NameIsFreeInIndex(const std::string& roman) const
{
    if (IndexOfName(roman) >= 0)
        return false;
    for (const auto* list : { &purgedUnwritten, &pendingRemovals })
        for (const std::string& pending : *list)
            if (pending.size() == roman.size()
                && ::strncasecmp(pending.c_str(), roman.c_str(), roman.size()) == 0)
                return false;
    return true;
}

// Lists unretained objects whose file is still there. It also changes the index: an unretained
// entry whose file is gone is erased, without a notice or a Write.
std::vector<int32_t> CObjectDB::GetOrphans()
{
    std::vector<int32_t> orphans;
    if (!FW_CHECK(loaded, "objectsHandle"))
        return orphans;
    for (size_t i = 0; i < entries.size();) {
        std::string path;
        // An entry whose path cannot be made, for instance because the folder is missing, is kept,
        // as nothing shows that its file is gone.
        if (entries[i].retainCount != 0 || !GetObjectFilePath(entries[i].id, path)) {
            ++i;
            continue;
        }
        if (!ExistsNoFollow(path)) {
            // The next entry moves into position i, so i does not advance.
            entries.erase(entries.begin() + long(i));
            continue;
        }
        orphans.push_back(entries[i].id);
        ++i;
    }
    return orphans;
}

void CObjectDB::PurgeUnused()
{
    if (purgeTiming == PurgeTiming::kAtOnce)
        DropUnused();
}

void CObjectDB::PurgeAtClose()
{
    // The loaded test comes first so that closing a store that was not read does not trip the
    // check in DropUnused.
    if (purgeTiming == PurgeTiming::kAtClose && loaded)
        DropUnused();
}

// Removes entries from memory only. Write must follow to store the shorter index and release the
// names, then CommitSaved to delete the files.
void CObjectDB::DropUnused()
{
    if (!FW_CHECK(loaded, "objectsHandle"))
        return;
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].retainCount > 0) {
            ++i;
            continue;
        }
        int32_t id = entries[i].id;
        // The notice goes out while the entry is still present, so listeners can look the object
        // up. They must not add or remove entries, since i is used again afterwards.
        BroadcastChange(kObjectDeletedNotice, &id);
        // The file goes once the save that no longer refers to it is on disk.
        purgedUnwritten.push_back(entries[i].name);
        entries.erase(entries.begin() + long(i));
    }
}

// Changes the entry in memory; the callers here follow it with Write.
void CObjectDB::SetKey(int32_t id, int index, int32_t value)
{
    int i = IndexOf(id);
    if (!FW_CHECK(i >= 0, "i >= 0") || index < 0 || index > 2)
        return;
    entries[size_t(i)].keys[index] = value;
}

bool CObjectDB::GetKeys(int32_t id, int32_t keys[3]) const
{
    int i = IndexOf(id);
    if (i < 0)
        return false;
    for (int k = 0; k < 3; ++k)
        keys[k] = entries[size_t(i)].keys[k];
    return true;
}

// Compares keys only, without looking at the file, and returns the first match in index order.
// FindSameBytes is the one that also compares content.
int32_t CObjectDB::FindByKey(int32_t value) const
{
    for (const objindex::Entry& e : entries)
        for (int32_t key : e.keys)
            if (key == value)
                return e.id;
    return -1;
}

// ---- Storing files ---------------------------------------------------------------------------

bool CObjectDB::SameBytes(int32_t id, const std::vector<uint8_t>& bytes) const
{
    std::string path;
    std::vector<uint8_t> stored;
    return GetObjectFilePath(id, path) && ReadOwnFile(path, stored) && stored == bytes;
}

// An object whose keys hold the checksum and whose file holds these very bytes; a checksum
// alone is no proof of equal content.
int32_t CObjectDB::FindSameBytes(int32_t checksum, const std::vector<uint8_t>& bytes) const
{
    // CopyObjectFrom passes on another store's keys as they are, and a key of 0 holds no checksum
    // to look for.
    if (checksum == 0)
        return -1;
    for (const objindex::Entry& e : entries)
        for (int32_t key : e.keys)
            if (key == checksum && SameBytes(e.id, bytes))
                return e.id;
    return -1;
}

int32_t CObjectDB::StoreBytes(const std::string& name, const std::string& extension,
    const std::vector<uint8_t>& data, const std::vector<uint8_t>& resourceFork)
{
    int32_t id = AddObject(name, extension);
    if (id == -1)
        return -1;
    std::string path;
    // The entry already exists at this point, because the path is derived from the name AddObject
    // chose.
    if (!GetObjectFilePath(id, path) || qb::forks::WriteFileAtomically(path, data) != noErr
        || (!resourceFork.empty() && qb::forks::WriteResourceFork(path, resourceFork) != noErr)) {
        // Undoes AddObject: the entry goes, the index is written again without it, and a partly
        // stored file is deleted before the error is raised.
        entries.erase(entries.begin() + IndexOf(id));
        Write();
        if (!path.empty())
            ::unlink(path.c_str());
        RaiseError(kSilentErr);
    }
    return id;
}

// Returns the id of an object with the same data fork if there is one, otherwise stores a copy. An
// unreadable source raises. The object is not retained here, so a caller who wants it to outlast a
// purge must call Retain.
int32_t CObjectDB::AddFile(const std::string& source)
{
    if (!FW_CHECK(loaded, "objectsHandle"))
        return -1;
    std::vector<uint8_t> data;
    RaiseOnOSErr(qb::forks::ReadDataFork(source, data));
    const int32_t checksum = int32_t(qb::Adler32(qb::kAdler32Start, data.data(), data.size()));
    int32_t found = FindSameBytes(checksum, data);
    if (found != -1)
        return found;
    std::vector<uint8_t> fork;
    qb::forks::ReadResourceFork(source, fork);
    int32_t id = StoreBytes(Leaf(source), std::string(), data, fork);
    if (id != -1) {
        // AddObject wrote the index before the key was known, hence the second Write.
        SetKey(id, 0, checksum);
        Write();
    }
    return id;
}

// Gives the object an id of this store, which differs from otherID as a rule; callers must use the
// returned one. Returns -1 when the other store has no readable file for it.
int32_t CObjectDB::CopyObjectFrom(const CObjectDB& other, int32_t otherID)
{
    if (!FW_CHECK(loaded, "objectsHandle"))
        return -1;
    std::string path;
    std::vector<uint8_t> data;
    if (!other.GetObjectFilePath(otherID, path) || !ReadOwnFile(path, data))
        return -1;
    int32_t keys[3] = { 0, 0, 0 };
    other.GetKeys(otherID, keys);
    // The other store's keys are tried before the file's own checksum, since a picture can carry
    // the checksum of its source data. The bytes must match in either case.
    for (int32_t key : keys) {
        int32_t found = FindSameBytes(key, data);
        if (found != -1)
            return found;
    }
    const int32_t checksum = int32_t(qb::Adler32(qb::kAdler32Start, data.data(), data.size()));
    int32_t found = FindSameBytes(checksum, data);
    if (found != -1)
        return found;
    std::vector<uint8_t> fork;
    qb::forks::ReadResourceFork(path, fork);
    Str255 roman;
    // The entry exists, as GetObjectFilePath succeeded above. Its name is Mac Roman and goes back
    // to UTF-8 because UniqueName converts from that.
    std::string name = other.entries[size_t(other.IndexOf(otherID))].name;
    roman[0] = uint8_t(name.size());
    std::memcpy(roman + 1, name.data(), name.size());
    std::string utf8 = qb::text::RomanToUTF8(roman + 1, roman[0]);
    int32_t id = StoreBytes(utf8, std::string(), data, fork);
    if (id != -1) {
        // Keys 0 and 2 carry over, while key 1 becomes the checksum of the bytes actually copied.
        SetKey(id, 0, keys[0]);
        SetKey(id, 1, checksum);
        SetKey(id, 2, keys[2]);
        Write();
    }
    return id;
}

namespace {

// The picture as a PICT file (its 512-byte application header, then the picture), through the
// graphics exporter; false when the data cannot be read as a picture of its type.
bool ExportAsPictureFile(Handle data, OSType type, std::vector<uint8_t>& file, Rect& dimensions)
{
    GraphicsExportComponent exporter = nullptr;
    if (OpenADefaultComponent(GraphicsExporterComponentType, kPictureType, &exporter) != noErr)
        return false;
    GraphicsImportComponent importer = nullptr;
    bool ok = true;
    // PICT data goes to the exporter directly; other types need an importer in between to decode
    // them.
    if (type == kPictureType) {
        ok = GraphicsExportSetInputPicture(exporter, reinterpret_cast<PicHandle>(data)) == noErr;
    } else {
        ok = OpenADefaultComponent(GraphicsImporterComponentType, type, &importer) == noErr
            && GraphicsImportSetDataHandle(importer, data) == noErr
            && GraphicsExportSetInputGraphicsImporter(exporter, importer) == noErr;
    }
    Handle out = ok ? NewHandle(0) : nullptr;
    ok = ok && out && GraphicsExportGetInputImageDimensions(exporter, &dimensions) == noErr
        && GraphicsExportSetOutputHandle(exporter, out) == noErr
        && GraphicsExportDoExport(exporter, nullptr) == noErr;
    if (ok) {
        file.assign(512, 0);
        file.insert(file.end(), *out, *out + GetHandleSize(out));
    }
    if (out)
        DisposeHandle(out);
    // The importer feeds the exporter, so both stay open until the export is done.
    if (importer)
        CloseComponent(importer);
    CloseComponent(exporter);
    return ok;
}

} // namespace

// Stores a picture of the given type as a PICT file, or returns the id of an object that already
// holds the same file. Returns -1 when the data is missing or cannot be read as a picture.
int32_t CObjectDB::AddPicture(Handle data, OSType type, Rect* bounds, const std::string& name)
{
    if (!FW_CHECK(loaded, "objectsHandle") || !data || !*data)
        return -1;
    const int32_t checksum = int32_t(qb::Adler32(qb::kAdler32Start, *data, size_t(GetHandleSize(data))));
    std::vector<uint8_t> file;
    Rect dimensions = { 0, 0, 0, 0 };
    if (!ExportAsPictureFile(data, type, file, dimensions))
        return -1;
    // PICT data starts with a 2-byte size followed by the frame as four 16-bit numbers. That frame
    // replaces the exporter's dimensions; shorter data has no complete frame to read.
    if (type == kPictureType && GetHandleSize(data) >= 10) {
        qb::ByteReader r(*data + 2, 8);
        dimensions.top = r.s16();
        dimensions.left = r.s16();
        dimensions.bottom = r.s16();
        dimensions.right = r.s16();
    }
    if (bounds) {
        *bounds = dimensions;
        // Moves the rectangle to the origin: a frame with top 10, left 20, bottom 110, right 220
        // becomes 0, 0, 100, 200. This happens before the search, so bounds is filled for a shared
        // object too.
        OffsetRect(bounds, short(-dimensions.left), short(-dimensions.top));
    }
    // Shared only with an object whose file holds this very picture file.
    const int32_t stored = int32_t(qb::Adler32(qb::kAdler32Start, file.data(), file.size()));
    // The source checksum finds a picture added before from the same data. The checksum of the
    // exported file then finds one whose source differed but gave the same PICT.
    int32_t found = FindSameBytes(checksum, file);
    if (found == -1)
        found = FindSameBytes(stored, file);
    if (found != -1)
        return found;
    int32_t id = StoreBytes(name, ".pict", file, {});
    if (id != -1) {
        SetKey(id, 0, checksum);
        SetKey(id, 1, stored);
        Write();
    }
    return id;
}
