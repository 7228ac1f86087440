// Catalog information, folder iteration and the parameter-block calls.
#include "platform/files/catalog.h"

#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/files/posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace qb::files;
using namespace qb::files::detail;
using namespace qb::files::posix;

namespace qb::files::detail {

namespace {

// Going through uint64_t keeps the low 32 bits, so later dates wrap around and don't saturate.
UInt32 LocalSeconds(const struct timespec& t)
{
    return UInt32(uint64_t(qb::dates::UnixToLocal1904(t.tv_sec)));
}

// Sizes past the signed 32-bit range report 2147483647; a plain cast could turn them negative.
SInt32 Clamp32(uint64_t v) { return SInt32(std::min<uint64_t>(v, INT32_MAX)); }

} // namespace

// Shared by the FSRef calls, the bulk iterator and the parameter-block calls. Each output pointer
// may be null. The bits in `which` gate the lookups that need extra work, while volume, dates and
// permissions are filled in regardless. A failure in the name or parent step can return after
// *info has already been written.
OSErr CatalogInfoOf(const std::string& path, FSCatalogInfoBitmap which, FSCatalogInfo* info,
    HFSUniStr255* name, FSSpec* spec, FSRef* parentRef)
{
    struct stat lst;
    if (OSErr e = Lstat(path, lst))
        return e;
    // Sizes, lock and dates describe what a symbolic link leads to, when it leads somewhere.
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode))
        ::stat(path.c_str(), &st);
    // Taken from the link itself, so a symbolic link to a folder counts as a file here: it gets
    // sizes and no valence.
    bool isDir = S_ISDIR(lst.st_mode);
    const Volume& vol = VolumeOf(path, lst);
    bool isRoot = isDir && vol.root == path;
    OSErr result = noErr;

    if (info) {
        FSCatalogInfo ci;
        if (which & kFSCatInfoNodeFlags) {
            ci.nodeFlags = isDir ? kFSNodeIsDirectoryMask : 0;
            if (WriteProtected(path, st))
                ci.nodeFlags |= kFSNodeLockedMask;
        }
        ci.volume = vol.vRefNum;
        if (which & (kFSCatInfoParentDirID | kFSCatInfoNodeID)) {
            // A volume root has fixed IDs and needs no entry in the node table.
            if (isRoot) {
                ci.parentDirID = UInt32(fsRtParID);
                ci.nodeID = UInt32(fsRtDirID);
            } else {
                SInt32 parID = 0;
                SInt16 v = 0;
                if (OSErr e = DirIDOf(Dirname(path), parID, v))
                    return e;
                ci.parentDirID = UInt32(parID);
                // Asking for an ID enters the item in the node table, which is what lets the ID be
                // turned back into a path later.
                uint32_t index = 0;
                if (OSErr e = Intern(path, lst, index))
                    return e;
                ci.nodeID = NodeIDOf(index);
            }
        }
        if (which & kFSCatInfoCreateDate) {
            struct timespec t;
            CreationDateOf(path, st, t);
            ci.createDate = qb::dates::FromUnix(t);
        }
        ci.contentModDate = qb::dates::FromUnix(st.st_mtim);
        ci.attributeModDate = qb::dates::FromUnix(st.st_ctim);
        ci.accessDate = qb::dates::FromUnix(st.st_atim);
        ci.permissions[0] = UInt32(st.st_uid);
        ci.permissions[1] = UInt32(st.st_gid);
        ci.permissions[2] = UInt32(st.st_mode);
        if (which & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo)) {
            // One 32-byte block holds both halves: the first 16 bytes are the basic Finder
            // information, the last 16 the extended part.
            uint8_t fi[32];
            FinderInfoOf(path, lst, fi);
            std::memcpy(ci.finderInfo, fi, 16);
            std::memcpy(ci.extFinderInfo, fi + 16, 16);
        }
        if (!isDir && (which & kFSCatInfoDataSizes)) {
            uint64_t size = 0;
            // The fork layer's size wins, with st_size as the fallback. Anything that isn't a
            // regular file after following links reports 0.
            if (S_ISREG(st.st_mode) && forks::DataForkSize(path, size) != noErr)
                size = uint64_t(st.st_size);
            ci.dataLogicalSize = size;
            // st_blocks counts 512-byte units. The maximum keeps the physical size from falling
            // below the logical one: a sparse file of 1000000 bytes with 8 blocks reports 1000000,
            // not 4096.
            ci.dataPhysicalSize = std::max<uint64_t>(size, uint64_t(st.st_blocks) * 512);
        }
        if (!isDir && (which & kFSCatInfoRsrcSizes)) {
            uint64_t size = 0;
            if (forks::ResourceForkSize(path, size) != noErr)
                size = 0;
            ci.rsrcLogicalSize = size;
            // Rounds up to whole 512-byte blocks: 700 bytes give 1024, and an empty fork stays 0.
            ci.rsrcPhysicalSize = (size + 511) / 512 * 512;
        }
        if (isDir && (which & kFSCatInfoValence)) {
            std::vector<std::string> names;
            // Uses the same listing as the iterators, so the count leaves out sidecars too. A
            // folder that can't be listed doesn't fail the call.
            if (ListFolder(path, names) == noErr)
                ci.valence = UInt32(names.size());
        }
        if (which & kFSCatInfoUserPrivs)
            ci.userPrivileges = ::access(path.c_str(), W_OK) == 0 ? 0 : 0x04;
        ci.textEncodingHint = 0;
        *info = ci;
    }
    if (name) {
        // A root is named after its volume record, not after the last part of its mount path.
        if (OSErr e = DiskNameToUnicode(isRoot ? vol.name : Basename(path), *name))
            return e;
    }
    if (spec) {
        // The error is kept for the end so that the parent reference still gets filled in. Callers
        // can therefore see an error together with usable information, as FSGetCatalogInfoBulk
        // expects.
        OSErr e = PathSpec(path, *spec);
        if (e != noErr && e != fnfErr)
            result = e; // the name has no classic form
    }
    if (parentRef) {
        *parentRef = FSRef();
        // A volume root has no parent folder to refer to, so its parentRef stays blank.
        if (!isRoot)
            if (OSErr e = MakeRef(Dirname(path), *parentRef))
                return e;
    }
    return result;
}

} // namespace qb::files::detail

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
    HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef)
{
    std::string path;
    if (OSErr e = ResolveRef(ref, path))
        return e;
    return CatalogInfoOf(path, whichInfo, catalogInfo, outName, fsSpec, parentRef);
}

// Applies the chosen groups one after another and stops at the first failure, leaving the earlier
// groups changed. Of the node flags only the lock bit is acted on, and bits for other fields are
// ignored without an error.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo)
{
    if (!catalogInfo)
        return paramErr;
    std::string path;
    if (OSErr e = ResolveRef(ref, path))
        return e;
    struct stat lst;
    if (OSErr e = Lstat(path, lst))
        return e;
    const FSCatalogInfo& ci = *catalogInfo;

    if (whichInfo & (kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo)) {
        uint8_t fi[32];
        // Reads the stored 32 bytes first, because SetFinderInfo writes the whole block: the half
        // that wasn't asked for must survive.
        FinderInfoOf(path, lst, fi);
        if (whichInfo & kFSCatInfoFinderInfo)
            std::memcpy(fi, ci.finderInfo, 16);
        if (whichInfo & kFSCatInfoFinderXInfo)
            std::memcpy(fi + 16, ci.extFinderInfo, 16);
        if (OSErr e = SetFinderInfo(path, fi))
            return e;
    }
    if (whichInfo & kFSCatInfoCreateDate) {
        int64_t s = qb::dates::ToUnix(ci.createDate).tv_sec - 946684800;
        // The offset is written as 32 bits, so dates out of range stick at the nearest end.
        // INT32_MIN itself is kept out of the result.
        s = std::clamp<int64_t>(s, INT32_MIN + 1, INT32_MAX);
        if (OSErr e = qb::forks::WriteCreationDate(path, int32_t(s)))
            return e;
    }
    if (whichInfo & (kFSCatInfoContentMod | kFSCatInfoAccessDate)) {
        struct timespec times[2];
        // UTIME_OMIT leaves a timestamp as it is, so setting one of the two dates doesn't disturb
        // the other.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_nsec = UTIME_OMIT;
        if (whichInfo & kFSCatInfoAccessDate)
            times[0] = qb::dates::ToUnix(ci.accessDate);
        if (whichInfo & kFSCatInfoContentMod)
            times[1] = qb::dates::ToUnix(ci.contentModDate);
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            return ErrnoToOSErr(errno, true);
    }
    if (whichInfo & kFSCatInfoNodeFlags) {
        // Locking takes every write bit away; unlocking gives the owner's back.
        struct stat st;
        if (OSErr e = Stat(path, st))
            return e;
        bool lock = ci.nodeFlags & kFSNodeLockedMask;
        bool locked = (st.st_mode & 0222) == 0;
        // Changing the mode only when the state differs keeps group and other write bits on an
        // item that is already unlocked. A round trip does lose them: 0664 locks to 0444 and
        // unlocks to 0644.
        if (lock != locked) {
            mode_t mode = lock ? (st.st_mode & 07555) : (st.st_mode | S_IWUSR);
            // The mask drops the file type bits that st_mode carries beside the permissions.
            if (::chmod(path.c_str(), mode & 07777) != 0)
                return ErrnoToOSErr(errno, true);
        }
    }
    return noErr;
}

// ---- iteration ----

struct OpaqueFSIterator {
    std::string dir;
    // Read once at open, so items added to the folder later don't show up in the walk.
    std::vector<std::string> names;
    // Index of the next name to try; it also moves past names that end up skipped.
    size_t next = 0;
    uint32_t magic = 0x69746572;
};

namespace {

// The iterators now open. FSOpenIterator allocates and adds them, FSCloseIterator takes them out
// and frees them.
std::vector<FSIterator> gIterators;

// Looks only at the pointer value, so a closed or null iterator is turned down without being
// dereferenced.
bool LiveIterator(FSIterator it)
{
    return std::find(gIterators.begin(), gIterators.end(), it) != gIterators.end();
}

} // namespace

OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags, FSIterator* iterator)
{
    if (!iterator)
        return paramErr;
    *iterator = nullptr;
    if (iteratorFlags != kFSIterateFlat)
        return errFSBadIteratorFlags;
    std::string dir;
    if (OSErr e = ResolveRef(container, dir))
        return e;
    struct stat st;
    if (OSErr e = Stat(dir, st))
        return e;
    if (!S_ISDIR(st.st_mode))
        return errFSNotAFolder;
    auto* it = new OpaqueFSIterator;
    it->dir = dir;
    // The iterator isn't registered until the listing succeeds, so deleting it is all the cleanup
    // a failure needs.
    if (OSErr e = ListFolder(dir, it->names)) {
        delete it;
        return e;
    }
    gIterators.push_back(it);
    *iterator = it;
    return noErr;
}

OSErr FSCloseIterator(FSIterator iterator)
{
    auto pos = std::find(gIterators.begin(), gIterators.end(), iterator);
    if (pos == gIterators.end())
        return errFSIteratorNotFound;
    // Taken off the list before it is freed, so closing the same iterator again gives
    // errFSIteratorNotFound.
    gIterators.erase(pos);
    delete iterator;
    return noErr;
}

// Fills the parallel output arrays from where the last call stopped. Slot n is kept only once
// everything asked for has succeeded; otherwise the next item overwrites it. A batch cut short by
// the end of the folder still returns noErr, and the call after it returns errFSNoMoreItems.
// containerChanged is always false.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
    Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos, FSRef* refs,
    FSSpec* specs, HFSUniStr255* names)
{
    if (containerChanged)
        *containerChanged = false;
    if (actualObjects)
        *actualObjects = 0;
    if (!LiveIterator(iterator))
        return errFSIteratorNotFound;
    if (maximumObjects == 0)
        return errFSBadItemCount;
    ItemCount n = 0;
    while (n < maximumObjects && iterator->next < iterator->names.size()) {
        // Advances before any check, so an item that fails is passed over and can't hold up the
        // walk.
        std::string path = Join(iterator->dir, iterator->names[iterator->next++]);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue; // gone since the walk began
        FSSpec spec;
        OSErr e = CatalogInfoOf(path, whichInfo, catalogInfos ? &catalogInfos[n] : nullptr,
            names ? &names[n] : nullptr, specs ? &spec : nullptr, nullptr);
        // bdNamErr is let through: an item whose name has no classic form is still listed, with a
        // blank FSSpec.
        if (e != noErr && e != bdNamErr)
            continue;
        if (specs)
            specs[n] = e == noErr ? spec : FSSpec();
        if (refs && MakeRef(path, refs[n]) != noErr)
            continue;
        ++n;
    }
    if (actualObjects)
        *actualObjects = n;
    return n == 0 ? OSErr(errFSNoMoreItems) : OSErr(noErr);
}

// ---- parameter blocks ----

namespace {

// The item a catalog parameter block names: by index in a folder, the folder itself, or by name.
OSErr BlockPath(
    StringPtr namePtr, SInt16 vRefNum, SInt32 dirID, SInt16 index, bool allowSelf, std::string& path)
{
    std::string dir;
    if (OSErr e = DirPath(vRefNum, dirID, dir))
        return e;
    // A positive index wins over any name passed in and counts from 1, so index 3 picks names[2].
    // The folder is listed afresh on each call, so changes between calls can shift the numbering.
    // An index past the end gives fnfErr, which ends an indexed walk.
    if (index > 0) {
        std::vector<std::string> names;
        if (OSErr e = ListFolder(dir, names))
            return e;
        if (size_t(index) > names.size())
            return fnfErr;
        path = Join(dir, names[size_t(index) - 1]);
        return noErr;
    }
    // A negative index, or index 0 without a name, means the folder itself. Only PBGetCatInfoSync
    // allows that.
    if (index < 0 || !namePtr || namePtr[0] == 0) {
        if (!allowSelf)
            return fnfErr;
        path = dir;
        return noErr;
    }
    FSSpec spec;
    OSErr e = FSMakeFSSpec(vRefNum, dirID, namePtr, &spec);
    if (e != noErr)
        return e;
    return SpecPath(spec, path);
}

// Writes the length byte and the text, up to 64 bytes, so the caller's buffer needs that much
// room. A name that can't be converted comes out as an empty string.
void PutName(StringPtr out, const std::string& utf8)
{
    if (!out)
        return;
    Str63 roman;
    if (DiskNameToRoman(utf8, roman) != noErr)
        roman[0] = 0;
    std::memcpy(out, roman, size_t(roman[0]) + 1);
}

} // namespace

// The block is both input and output. ioDirID goes in as the folder to search and comes back as
// the item's own ID, so a caller walking by index must set it again before each call. On failure
// only ioResult is written.
OSErr PBGetCatInfoSync(CInfoPBPtr pb)
{
    if (!pb)
        return paramErr;
    HFileInfo& f = pb->hFileInfo;
    std::string path;
    OSErr e = BlockPath(f.ioNamePtr, f.ioVRefNum, f.ioDirID, f.ioFDirIndex, true, path);
    if (e == noErr) {
        FSCatalogInfo ci;
        e = CatalogInfoOf(path, kFSCatInfoGettableInfo, &ci, nullptr, nullptr, nullptr);
        if (e == noErr) {
            // With index 0 the name was input and is left alone; with any other index it is an
            // output.
            if (f.ioFDirIndex != 0) {
                struct stat st { };
                ::lstat(path.c_str(), &st);
                const Volume& vol = VolumeOf(path, st);
                PutName(f.ioNamePtr, vol.root == path ? vol.name : Basename(path));
            }
            bool dir = ci.nodeFlags & kFSNodeIsDirectoryMask;
            f.ioVRefNum = ci.volume;
            f.ioFlAttrib = SInt8((dir ? kioFlAttribDirMask : 0)
                | ((ci.nodeFlags & kFSNodeLockedMask) ? kioFlAttribLockedMask : 0));
            ReadFInfo(ci.finderInfo, f.ioFlFndrInfo);
            ReadFXInfo(ci.extFinderInfo, f.ioFlXFndrInfo);
            f.ioDirID = SInt32(ci.nodeID);
            f.ioFlParID = SInt32(ci.parentDirID);
            f.ioFlCrDat
                = UInt32(uint64_t(qb::dates::UnixToLocal1904(qb::dates::ToUnix(ci.createDate).tv_sec)));
            f.ioFlMdDat
                = UInt32(uint64_t(qb::dates::UnixToLocal1904(qb::dates::ToUnix(ci.contentModDate).tv_sec)));
            f.ioFlBkDat = 0;
            // Folders and files share these fields: for a folder the length field carries the item
            // count.
            if (dir) {
                f.ioFlLgLen = SInt32(ci.valence); // ioDrNmFls
                f.ioFlRLgLen = 0;
            } else {
                f.ioFlLgLen = Clamp32(ci.dataLogicalSize);
                f.ioFlRLgLen = Clamp32(ci.rsrcLogicalSize);
            }
        }
    }
    f.ioResult = e;
    return e;
}

// The flag is ignored; the work is done before the call returns.
OSErr PBGetCatInfo(CInfoPBPtr paramBlock, Boolean) { return PBGetCatInfoSync(paramBlock); }

// Like PBGetCatInfoSync but for files only: a folder gives fnfErr, whether named, indexed or meant
// by a missing name. ioDirID is likewise overwritten with the item's ID.
OSErr PBHGetFInfoSync(HParmBlkPtr pb)
{
    if (!pb)
        return paramErr;
    HFileParam& f = pb->fileParam;
    std::string path;
    OSErr e = BlockPath(f.ioNamePtr, f.ioVRefNum, f.ioDirID, f.ioFDirIndex, false, path);
    if (e == noErr) {
        FSCatalogInfo ci;
        e = CatalogInfoOf(path, kFSCatInfoGettableInfo, &ci, nullptr, nullptr, nullptr);
        if (e == noErr && (ci.nodeFlags & kFSNodeIsDirectoryMask))
            e = fnfErr;
        if (e == noErr) {
            // BlockPath has already refused negative indexes here, so a positive one is the only
            // case where the name is an output.
            if (f.ioFDirIndex > 0)
                PutName(f.ioNamePtr, Basename(path));
            f.ioVRefNum = ci.volume;
            f.ioFlAttrib = SInt8((ci.nodeFlags & kFSNodeLockedMask) ? kioFlAttribLockedMask : 0);
            ReadFInfo(ci.finderInfo, f.ioFlFndrInfo);
            f.ioDirID = SInt32(ci.nodeID);
            f.ioFlLgLen = Clamp32(ci.dataLogicalSize);
            f.ioFlRLgLen = Clamp32(ci.rsrcLogicalSize);
            f.ioFlCrDat
                = UInt32(uint64_t(qb::dates::UnixToLocal1904(qb::dates::ToUnix(ci.createDate).tv_sec)));
            f.ioFlMdDat
                = UInt32(uint64_t(qb::dates::UnixToLocal1904(qb::dates::ToUnix(ci.contentModDate).tv_sec)));
        }
    }
    f.ioResult = e;
    return e;
}

OSErr PBHGetFInfo(HParmBlkPtr paramBlock, Boolean) { return PBHGetFInfoSync(paramBlock); }

// Picks the volume in one of three ways: a positive index counts through ListedVolumes from 1, a
// negative index with a name searches by name, and anything else goes by ioVRefNum.
OSErr PBHGetVInfoSync(HParmBlkPtr pb)
{
    if (!pb)
        return paramErr;
    HVolumeParam& v = pb->volumeParam;
    const Volume* vol = nullptr;
    if (v.ioVolIndex > 0) {
        std::vector<const Volume*> list = ListedVolumes();
        if (size_t(v.ioVolIndex) <= list.size())
            vol = list[size_t(v.ioVolIndex) - 1];
    } else if (v.ioVolIndex < 0 && v.ioNamePtr && v.ioNamePtr[0] > 0) {
        for (const Volume* c : ListedVolumes()) {
            Str63 roman;
            // Comparing from the length byte on makes this an exact match, including upper and
            // lower case.
            if (DiskNameToRoman(c->name, roman) == noErr
                && std::memcmp(roman, v.ioNamePtr, size_t(roman[0]) + 1) == 0)
                vol = c;
        }
    } else {
        vol = VolumeByRefNum(v.ioVRefNum);
    }
    if (!vol) {
        v.ioResult = nsvErr;
        return nsvErr;
    }
    struct statvfs vfs { };
    struct stat st { };
    // A volume whose root can no longer be read is reported as not found.
    if (::statvfs(vol->root.c_str(), &vfs) != 0 || ::stat(vol->root.c_str(), &st) != 0) {
        v.ioResult = nsvErr;
        return nsvErr;
    }
    if (v.ioNamePtr) {
        // Volume names are at most 27 characters in this record.
        Str63 roman;
        if (DiskNameToRoman(vol->name, roman) != noErr)
            roman[0] = 0;
        // Shortening the length byte is enough, since the copy below takes only that many
        // characters.
        roman[0] = std::min<uint8_t>(roman[0], 27);
        std::memcpy(v.ioNamePtr, roman, size_t(roman[0]) + 1);
    }
    v.ioVRefNum = vol->vRefNum;
    v.ioVCrDate = LocalSeconds(BirthTime(vol->root, st));
    v.ioVLsMod = LocalSeconds(st.st_mtim);
    v.ioVAtrb
        = (vfs.f_flag & ST_RDONLY) ? SInt16(kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask) : 0;
    // Allocation blocks sized so that the counts fit the record's 16-bit fields.
    uint64_t frsize = vfs.f_frsize ? vfs.f_frsize : 512;
    // f_bavail is the space open to ordinary users, which can be less than all the free blocks.
    uint64_t total = uint64_t(vfs.f_blocks) * frsize, avail = uint64_t(vfs.f_bavail) * frsize;
    constexpr uint64_t kMaxBlocks = kMaxUInt16;
    // Divides the volume into at most 65535 blocks and rounds the size up to a multiple of 512.
    // For 64 GiB with 4096-byte fragments, 68719476736 / 65535 is 1048592, which rounds up to
    // 1049088 and gives 65504 blocks.
    uint64_t block = std::max<uint64_t>(frsize, (total / kMaxBlocks + 511) / 512 * 512);
    // Block sizes must fit 32 bits. On a volume too large even for that, the counts below stop at
    // their maximum.
    block = std::min<uint64_t>(block, UINT32_MAX);
    v.ioVAlBlkSiz = UInt32(block);
    v.ioVNmAlBlks = UInt16(std::min<uint64_t>(total / block, kMaxBlocks));
    v.ioVFrBlk = UInt16(std::min<uint64_t>(avail / block, kMaxBlocks));
    v.ioVClpSiz = UInt32(block);
    v.ioVSigWord = 0x482B;
    v.ioVDrvInfo = 1;
    v.ioVDRefNum = -1;
    v.ioVFSID = 0;
    v.ioResult = noErr;
    return noErr;
}

OSErr PBHGetVInfo(HParmBlkPtr paramBlock, Boolean) { return PBHGetVInfoSync(paramBlock); }
