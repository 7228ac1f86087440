// The package and Finder information members of CFileRef: type, creator, label, lock and
// visibility of files and packages alike, "PkgInfo", the database file inside a package, and
// the catalog dates.
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/files/files.h"

#include <cstring>

namespace {

// What GetFileType returns for a folder that is not a package.
constexpr OSType kFolderType = FourCC("fold");

// The first byte is the most significant on any processor: the bytes 'z' 'N' 'D' 'B' give
// FourCC("zNDB"). WriteOSType stores in the same order, so a code read and written back leaves its
// four bytes unchanged.
OSType ReadOSType(const UInt8* p)
{
    return OSType(p[0]) << 24 | OSType(p[1]) << 16 | OSType(p[2]) << 8 | p[3];
}

void WriteOSType(UInt8* p, OSType v)
{
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

// Bytes 8 and 9 hold the Finder flags, high byte first, in the information of files and folders
// alike, so the label and visibility members need not tell the two apart.
UInt16 FinderFlagsOf(const UInt8 info[16]) { return UInt16(info[8] << 8 | info[9]); }

void SetFinderFlags(UInt8 info[16], UInt16 flags)
{
    info[8] = UInt8(flags >> 8);
    info[9] = UInt8(flags);
}

CString NameFromUTF8(const char* utf8)
{
    CString s;
    s.AssignUTF8(utf8);
    return s;
}

// "Contents" of a package and an item inside it; false when either is missing.
bool ContentsItem(const CFileRef& package, const char* name, CFileRef& out)
{
    CFileRef contents(package, NameFromUTF8("Contents"));
    if (!contents.Exists())
        return false;
    out = CFileRef(contents, NameFromUTF8(name));
    return out.Exists();
}

// A note file of this program: a file (not a folder) with its creator and a note file type.
bool IsNoteFile(const CFileRef& file)
{
    if (!file.Exists() || file.IsFolder())
        return false;
    UInt8 info[16];
    file.GetRawFinderInfo(info);
    OSType type = ReadOSType(info), creator = ReadOSType(info + 4);
    return creator == kApplicationCreator && (type == kNoteFileType || type == kProtectedNoteFileType);
}

} // namespace

// The bundle bit alone makes a folder a package. Without it, the folder "Contents" must hold both
// PkgInfo and Info.plist; one of the two is not enough.
bool CFileRef::IsPackage() const
{
    if (!IsFolder())
        return false;
    UInt8 info[16];
    GetRawFinderInfo(info);
    if (FinderFlagsOf(info) & kHasBundle)
        return true;
    CFileRef contents(*this, NameFromUTF8("Contents"));
    if (!contents.Exists() || !contents.IsFolder())
        return false;
    return CFileRef(contents, NameFromUTF8("PkgInfo")).Exists()
        && CFileRef(contents, NameFromUTF8("Info.plist")).Exists();
}

// Looks first for "Database" inside "Contents", but only when bytes 4 to 7 of PkgInfo carry this
// program's creator. Raises fnfErr when no database is found by either way; GetFinderInfo and
// SetFinderInfo count on exactly that error to tell a package without a database from a real
// failure.
void CFileRef::ResolveDatabasePackage(CFileRef& out, const CFileRef& package)
{
    UInt8 pkgInfo[8];
    if (package.ReadPkgInfo(pkgInfo) && ReadOSType(pkgInfo + 4) == kApplicationCreator) {
        CFileRef database;
        if (ContentsItem(package, "Database", database)) {
            out = database;
            return;
        }
    }
    // Otherwise the first alias file at the package's top level that leads to a note file.
    // An alias that leads elsewhere is passed over: a package is never taken for a database
    // through an alias to some other file.
    CFileRefIterator items(package);
    items.Reset();
    while (items.Next()) {
        if (items.IsFolder())
            continue;
        // The target is a copy because ResolveAliasFile changes the object it is called on;
        // resolving the iterator itself would replace its current item. The argument true keeps
        // the search from asking the user anything.
        CFileRef target(items);
        if (target.ResolveAliasFile(true) && IsNoteFile(target)) {
            out = target;
            return;
        }
    }
    RaiseError(fnfErr);
}

// False when the file is missing or shorter than 8 bytes. On success bytes 0 to 3 are the type and
// 4 to 7 the creator. After a false result info may be partly filled and must not be used.
bool CFileRef::ReadPkgInfo(UInt8 info[8]) const
{
    CFileRef pkgInfo;
    if (!ContentsItem(*this, "PkgInfo", pkgInfo))
        return false;
    short fork = pkgInfo.OpenDataFork(fsRdPerm);
    long count = 8;
    OSErr err = FSRead(fork, &count, info);
    FSClose(fork);
    return err == noErr && count == 8;
}

// Overwrites the first 8 bytes of an existing PkgInfo; a missing one is not created but raises
// fnfErr. The fork is closed before anything is raised, and a seek or write error takes precedence
// over the error of closing.
void CFileRef::WritePkgInfo(const UInt8 info[8]) const
{
    CFileRef pkgInfo;
    if (!ContentsItem(*this, "PkgInfo", pkgInfo))
        RaiseError(fnfErr);
    short fork = pkgInfo.OpenDataFork(fsWrPerm);
    long count = 8;
    OSErr err = SetFPos(fork, fsFromStart, 0);
    if (err == noErr)
        err = FSWrite(fork, &count, info);
    OSErr closeErr = FSClose(fork);
    RaiseOnOSErr(err);
    RaiseOnOSErr(closeErr);
}

// The 16 bytes of the item itself, with no look inside a package. The package members build on
// this and on SetRawFinderInfo.
void CFileRef::GetRawFinderInfo(UInt8 info[16]) const
{
    FSRef ref;
    GetFSRef(&ref);
    FSCatalogInfo catalog;
    RaiseOnOSErr(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &catalog, nullptr, nullptr, nullptr));
    std::memcpy(info, catalog.finderInfo, 16);
}

void CFileRef::SetRawFinderInfo(const UInt8 info[16]) const
{
    FSRef ref;
    GetFSRef(&ref);
    // The rest of the catalog record stays unset; the kFSCatInfoFinderInfo mask keeps the call
    // from reading those fields.
    FSCatalogInfo catalog;
    std::memcpy(catalog.finderInfo, info, 16);
    RaiseOnOSErr(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &catalog));
}

// For a package the result is mixed: type and creator (bytes 0 to 7) come from its database, flags
// and the rest from the package folder. Without a database the folder's own 16 bytes stand.
void CFileRef::GetFinderInfo(UInt8 info[16]) const
{
    GetRawFinderInfo(info);
    if (!IsPackage())
        return;
    try {
        CFileRef database;
        ResolveDatabasePackage(database, *this);
        UInt8 own[16];
        database.GetRawFinderInfo(own);
        std::memcpy(info, own, 8);
    } catch (const CException& e) {
        if (e.error != fnfErr)
            throw;
    }
}

void CFileRef::SetFinderInfo(UInt8 info[16]) const
{
    if (IsPackage()) {
        try {
            CFileRef database;
            ResolveDatabasePackage(database, *this);
            // The database's own bytes 8 to 15 are read first and written back, so it takes over
            // the new type and creator but keeps its flags.
            UInt8 own[16];
            database.GetRawFinderInfo(own);
            std::memcpy(own, info, 8);
            database.SetRawFinderInfo(own);
            UInt8 now[16];
            GetFinderInfo(now);
            std::memcpy(info, now, 8);
        } catch (const CException& e) {
            if (e.error != fnfErr)
                throw;
        }
    }
    SetRawFinderInfo(info);
}

// The label is a number from 0 to 7 in bits 1 to 3 of the flags: flags 0x000C shifted right by one
// give 6.
short CFileRef::GetLabel() const
{
    UInt8 info[16];
    GetRawFinderInfo(info);
    return short((FinderFlagsOf(info) >> 1) & 7);
}

// The mask 0xFFF1 clears bits 1 to 3 and keeps the other flags. Label 5 on flags 0x2002 gives
// 0x2000 | 0x000A = 0x200A. Labels above 7 lose their upper bits, so 9 is stored as 1. For a
// package the folder gets the label, not the database.
void CFileRef::SetLabel(short label) const
{
    UInt8 info[16];
    GetRawFinderInfo(info);
    SetFinderFlags(info, UInt16((FinderFlagsOf(info) & 0xFFF1) | ((label & 7) << 1)));
    SetRawFinderInfo(info);
}

bool CFileRef::IsInvisible() const
{
    UInt8 info[16];
    GetFinderInfo(info);
    return (FinderFlagsOf(info) & kIsInvisible) != 0;
}

// An item counts as locked through its own lock bit, a hardware or software lock of its volume,
// or, for a package, a lock on the database inside. If the volume cannot be queried, that test is
// passed over.
bool CFileRef::IsLocked() const
{
    FSRef ref;
    GetFSRef(&ref);
    FSCatalogInfo catalog;
    RaiseOnOSErr(
        FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoVolume, &catalog, nullptr, nullptr, nullptr));
    if (catalog.nodeFlags & kFSNodeLockedMask)
        return true;
    HParamBlockRec pb;
    pb.volumeParam.ioVRefNum = catalog.volume;
    pb.volumeParam.ioVolIndex = 0;
    if (PBHGetVInfoSync(&pb) == noErr
        && (pb.volumeParam.ioVAtrb & (kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask)))
        return true;
    if (IsPackage()) {
        CFileRef database;
        ResolveDatabasePackage(database, *this);
        return database.IsLocked();
    }
    return false;
}

// A package answers with the type in its PkgInfo and falls back to its database when PkgInfo
// cannot be read. The database is an item of its own, so the call is repeated on it.
OSType CFileRef::GetFileType() const
{
    if (IsFolder()) {
        if (!IsPackage())
            return kFolderType;
        UInt8 pkgInfo[8];
        if (ReadPkgInfo(pkgInfo))
            return ReadOSType(pkgInfo);
        CFileRef database;
        ResolveDatabasePackage(database, *this);
        return database.GetFileType();
    }
    UInt8 info[16];
    GetRawFinderInfo(info);
    return ReadOSType(info);
}

OSType CFileRef::GetCreator() const
{
    if (IsFolder() && IsPackage()) {
        UInt8 pkgInfo[8];
        if (ReadPkgInfo(pkgInfo))
            return ReadOSType(pkgInfo + 4);
        CFileRef database;
        ResolveDatabasePackage(database, *this);
        return database.GetCreator();
    }
    UInt8 info[16];
    GetRawFinderInfo(info);
    return ReadOSType(info + 4);
}

// Since GetFileType prefers PkgInfo while GetFinderInfo reads the database, a package's type has
// to be changed in both places or the two would disagree. A package without a readable PkgInfo
// gets the change in its database alone.
void CFileRef::SetFileType(OSType type) const
{
    if (IsFolder() && IsPackage()) {
        UInt8 pkgInfo[8];
        if (ReadPkgInfo(pkgInfo)) {
            WriteOSType(pkgInfo, type);
            WritePkgInfo(pkgInfo);
        }
        CFileRef database;
        ResolveDatabasePackage(database, *this);
        database.SetFileType(type);
        return;
    }
    UInt8 info[16];
    GetRawFinderInfo(info);
    WriteOSType(info, type);
    SetRawFinderInfo(info);
}

void CFileRef::SetCreator(OSType creator) const
{
    if (IsFolder() && IsPackage()) {
        UInt8 pkgInfo[8];
        if (ReadPkgInfo(pkgInfo)) {
            WriteOSType(pkgInfo + 4, creator);
            WritePkgInfo(pkgInfo);
        }
        CFileRef database;
        ResolveDatabasePackage(database, *this);
        database.SetCreator(creator);
        return;
    }
    UInt8 info[16];
    // No package gets this far, so GetFinderInfo and SetFinderInfo act on the item's own 16 bytes,
    // and all but bytes 4 to 7 go back as they were.
    GetFinderInfo(info);
    WriteOSType(info + 4, creator);
    SetFinderInfo(info);
}

// Goes by the logical size, so an empty resource fork counts as none.
bool CFileRef::HasResourceFork() const
{
    FSRef ref;
    GetFSRef(&ref);
    FSCatalogInfo catalog;
    RaiseOnOSErr(FSGetCatalogInfo(&ref, kFSCatInfoRsrcSizes, &catalog, nullptr, nullptr, nullptr));
    return catalog.rsrcLogicalSize != 0;
}

// Either pointer may be null when that date is not wanted.
void CFileRef::GetDates(UTCDateTime* modified, UTCDateTime* created) const
{
    FSRef ref;
    GetFSRef(&ref);
    FSCatalogInfo catalog;
    RaiseOnOSErr(FSGetCatalogInfo(
        &ref, kFSCatInfoContentMod | kFSCatInfoCreateDate, &catalog, nullptr, nullptr, nullptr));
    if (modified)
        *modified = catalog.contentModDate;
    if (created)
        *created = catalog.createDate;
}

void CFileRef::GetModificationDate(UTCDateTime* out) const { GetDates(out, nullptr); }

void CFileRef::SetModificationDate(const UTCDateTime& date) const
{
    FSRef ref;
    GetFSRef(&ref);
    // The date is the one field set here, and the mask names no other, so the creation date stays
    // as it is.
    FSCatalogInfo catalog;
    catalog.contentModDate = date;
    RaiseOnOSErr(FSSetCatalogInfo(&ref, kFSCatInfoContentMod, &catalog));
}

// Stamps the item itself with the current UTC time; for a package that is the folder, not the
// database.
void CFileRef::Touch() const
{
    UTCDateTime now;
    GetUTCDateTime(&now, 0);
    SetModificationDate(now);
}
