// The File Manager over a Linux file system: references (FSSpec, FSRef), catalog information,
// forks, creation, deletion, renaming, moving, folder iteration, volumes and special folders.
//
// Volumes are the mounted file systems (the one holding "/" is -1, the start-up volume); a mount
// point is its volume's root, directory ID 2 with parent 1. Other folders get directory IDs from
// a process-wide table. An FSRef is an in-process handle {table index, generation, st_dev,
// st_ino}; the table keeps the item's path and follows our own renames and moves. Names are
// UTF-8 on disk; FSSpec names are Mac Roman, and a '/' in a catalog name is ':' on disk.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/files/dates.h"
#include "platform/text/encodings.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

using FSVolumeRefNum = SInt16;
using FSIORefNum = SInt16;
using FSCatalogInfoBitmap = UInt32;

// ---- References ---------------------------------------------------------------------------

struct FSSpec {
    SInt16 vRefNum = 0;
    SInt32 parID = 0;
    Str63 name = { 0 };
};
using FSSpecPtr = FSSpec*;

struct FSRef {
    UInt8 hidden[80] = { 0 };
};
using FSRefPtr = FSRef*;

struct HFSUniStr255 {
    UInt16 length = 0;
    UniChar unicode[255] = { 0 };
};

constexpr SInt32 fsRtParID = 1; // parent of a volume's root
constexpr SInt32 fsRtDirID = 2; // a volume's root directory
// kTextEncodingUnknown (0xFFFF, no hint) comes with the text encodings.

// ---- Finder information (16 bytes each; stored big-endian, see qb::files helpers) ------------

struct FInfo {
    OSType fdType = 0;
    OSType fdCreator = 0;
    UInt16 fdFlags = 0;
    Point fdLocation;
    SInt16 fdFldr = 0;
};

struct FXInfo {
    SInt16 fdIconID = 0;
    SInt16 fdReserved[3] = { 0, 0, 0 };
    SInt8 fdScript = 0;
    SInt8 fdXFlags = 0;
    SInt16 fdComment = 0;
    SInt32 fdPutAway = 0;
};

struct FolderInfo {
    Rect windowBounds;
    UInt16 finderFlags = 0;
    Point location;
    UInt16 reservedField = 0;
};

enum : UInt16 {
    kColor = 0x000E, // label, bits 1-3
    kIsShared = 0x0040,
    kHasBeenInited = 0x0100,
    kHasCustomIcon = 0x0400,
    kIsStationery = 0x0800,
    kNameLocked = 0x1000,
    kHasBundle = 0x2000, // packages
    kIsInvisible = 0x4000,
    kIsAlias = 0x8000,
};

// ---- Catalog information ---------------------------------------------------------------------

struct FSCatalogInfo {
    UInt16 nodeFlags = 0;
    FSVolumeRefNum volume = 0;
    UInt32 parentDirID = 0;
    UInt32 nodeID = 0;
    UInt8 sharingFlags = 0;
    UInt8 userPrivileges = 0;
    UInt8 reserved1 = 0;
    UInt8 reserved2 = 0;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    UTCDateTime attributeModDate;
    UTCDateTime accessDate;
    UTCDateTime backupDate;
    UInt32 permissions[4] = { 0, 0, 0, 0 }; // owner, group, mode, 0
    UInt8 finderInfo[16] = { 0 }; // FInfo / FolderInfo, big-endian bytes
    UInt8 extFinderInfo[16] = { 0 }; // FXInfo / ExtendedFolderInfo
    UInt64 dataLogicalSize = 0;
    UInt64 dataPhysicalSize = 0;
    UInt64 rsrcLogicalSize = 0;
    UInt64 rsrcPhysicalSize = 0;
    UInt32 valence = 0; // items in a folder
    TextEncoding textEncodingHint = 0;
};

enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoTextEncoding = 0x00000001,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoAttrMod = 0x00000080,
    kFSCatInfoAccessDate = 0x00000100,
    kFSCatInfoBackupDate = 0x00000200,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoFinderXInfo = 0x00001000,
    kFSCatInfoValence = 0x00002000,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoRsrcSizes = 0x00008000,
    kFSCatInfoSharingFlags = 0x00010000,
    kFSCatInfoUserPrivs = 0x00020000,
    kFSCatInfoAllDates = 0x000003E0,
    kFSCatInfoGettableInfo = 0x0003FFFF,
    kFSCatInfoSettableInfo = 0x00001FE3,
};

enum : UInt16 {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010,
};

// Name, parent, node flags, Finder information, dates and sizes of an item. Finder information
// comes from the item's AppleDouble/AppleSingle container, or is inferred from the name and
// content when none is stored. "Locked" = no write access, no write bits, or a read-only volume.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
    HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
// Sets the node flags (lock), Finder information, creation date (kept in the container),
// content modification and access dates (the file's times). Other fields are ignored.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);

// ---- Making references -----------------------------------------------------------------------

// fnfErr means the name is free (the FSSpec is filled). (v, dirID, "") names the folder itself;
// dirID 0 is the volume's root; vRefNum 0 is the start-up volume. A name too long for the
// classic form, or holding ':', is bdNamErr.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    TextEncoding textEncodingHint, FSRef* newRef);
// noErr when both name the same item, errFSRefsDifferent otherwise.
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);

// ---- Creating, deleting, renaming, moving ----------------------------------------------------

// dupFNErr when the name is taken.
OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec);
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec,
    UInt32* newDirID);
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
OSErr FSpDirCreate(const FSSpec* spec, ScriptCode scriptTag, SInt32* createdDirID);
// Deletes a file (with its sidecar) or an empty folder. fBsyErr for an open file or a folder
// that still holds items.
OSErr FSDeleteObject(const FSRef* ref);
OSErr FSpDelete(const FSSpec* spec);
// Never replaces an existing item (dupFNErr). The reference follows the item.
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
    TextEncoding textEncodingHint, FSRef* newRef);
// Moves into another folder of the same volume (badMovErr across volumes or into itself).
// A move into a Trash folder goes through the desktop Trash (its name may change there).
OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef);

// ---- Forks -----------------------------------------------------------------------------------

enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3,
    fsRdWrShPerm = 4,
};

enum : UInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3,
};

OSErr FSGetDataForkName(HFSUniStr255* dataForkName); // ""
OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName); // "RESOURCE_FORK"

// An open for writing takes an advisory lock: a second writer (in any process) gets opWrErr.
// The data fork of a plain file is the file itself; the data fork of an AppleSingle file and
// every resource fork are read into memory and written back (atomically) on flush and close.
OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
    FSIORefNum* forkRefNum);
// Reads exactly requestCount bytes; fewer is eofErr with actualCount set.
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
    void* buffer, ByteCount* actualCount);
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
    const void* buffer, ByteCount* actualCount);
OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSFlushFork(FSIORefNum forkRefNum);
OSErr FSCloseFork(FSIORefNum forkRefNum);

// The older calls over the same fork table.
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
OSErr FSRead(SInt16 refNum, long* count, void* buffPtr);
OSErr FSWrite(SInt16 refNum, long* count, const void* buffPtr);
OSErr SetFPos(SInt16 refNum, short posMode, long posOff);
OSErr GetFPos(SInt16 refNum, long* filePos);
OSErr SetEOF(SInt16 refNum, long logEOF);
OSErr GetEOF(SInt16 refNum, long* logEOF);
OSErr FSClose(SInt16 refNum);

// Syncs what was written on the volume since the last flush (files and their folders).
OSErr FlushVol(ConstStr63Param volName, SInt16 vRefNum);
OSErr FSFlushVolume(FSVolumeRefNum vRefNum);

// ---- Iteration -------------------------------------------------------------------------------

struct OpaqueFSIterator;
using FSIterator = OpaqueFSIterator*;
enum : UInt32 { kFSIterateFlat = 0, kFSIterateSubtree = 1 };

// A flat walk in file-system order. Sidecars ("._name" beside "name") are not items.
// errFSNoMoreItems is answered only with no items in the batch.
OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
    Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos, FSRef* refs,
    FSSpec* specs, HFSUniStr255* names);

// ---- Parameter-block calls -------------------------------------------------------------------

// Catalog information by name (ioFDirIndex 0), of the directory ioDirID itself (-1), or of the
// n-th item of a directory (n > 0). The file and directory views share their leading fields.
struct HFileInfo {
    ProcPtr ioCompletion = nullptr;
    OSErr ioResult = 0;
    StringPtr ioNamePtr = nullptr;
    SInt16 ioVRefNum = 0;
    SInt16 ioFRefNum = 0;
    SInt16 ioFDirIndex = 0;
    SInt8 ioFlAttrib = 0; // 0x10 folder, 0x01 locked
    FInfo ioFlFndrInfo;
    SInt32 ioDirID = 0; // in: folder; out: the item's own ID
    SInt32 ioFlLgLen = 0;
    SInt32 ioFlRLgLen = 0;
    UInt32 ioFlCrDat = 0; // local seconds since 1904
    UInt32 ioFlMdDat = 0;
    UInt32 ioFlBkDat = 0;
    FXInfo ioFlXFndrInfo;
    SInt32 ioFlParID = 0;
};
struct DirInfo {
    ProcPtr ioCompletion = nullptr;
    OSErr ioResult = 0;
    StringPtr ioNamePtr = nullptr;
    SInt16 ioVRefNum = 0;
    SInt16 ioFRefNum = 0;
    SInt16 ioFDirIndex = 0;
    SInt8 ioFlAttrib = 0;
    FInfo ioDrUsrWds; // the folder's FolderInfo bytes, read as FInfo fields
    SInt32 ioDrDirID = 0;
    SInt32 ioDrNmFls = 0; // items in the folder
    SInt32 ioDrFiller = 0;
    UInt32 ioDrCrDat = 0;
    UInt32 ioDrMdDat = 0;
    UInt32 ioDrBkDat = 0;
    FXInfo ioDrFndrInfo;
    SInt32 ioDrParID = 0;
};
union CInfoPBRec {
    HFileInfo hFileInfo;
    DirInfo dirInfo;
    CInfoPBRec()
        : hFileInfo()
    {
    }
};
using CInfoPBPtr = CInfoPBRec*;

struct HFileParam {
    ProcPtr ioCompletion = nullptr;
    OSErr ioResult = 0;
    StringPtr ioNamePtr = nullptr;
    SInt16 ioVRefNum = 0;
    SInt16 ioFRefNum = 0;
    SInt16 ioFDirIndex = 0;
    SInt8 ioFlAttrib = 0;
    FInfo ioFlFndrInfo;
    SInt32 ioDirID = 0;
    SInt32 ioFlLgLen = 0;
    SInt32 ioFlRLgLen = 0;
    UInt32 ioFlCrDat = 0;
    UInt32 ioFlMdDat = 0;
};
struct HVolumeParam {
    ProcPtr ioCompletion = nullptr;
    OSErr ioResult = 0;
    StringPtr ioNamePtr = nullptr; // out: the volume's name
    SInt16 ioVRefNum = 0;
    SInt16 ioFRefNum = 0;
    SInt16 ioVolIndex = 0; // > 0 by index, 0 by ioVRefNum
    UInt32 ioVCrDate = 0;
    UInt32 ioVLsMod = 0;
    SInt16 ioVAtrb = 0; // 0x0080 hardware lock, 0x8000 software lock
    UInt16 ioVNmFls = 0;
    UInt16 ioVNmAlBlks = 0;
    UInt32 ioVAlBlkSiz = 0;
    UInt32 ioVClpSiz = 0;
    UInt32 ioVNxtCNID = 0;
    UInt16 ioVFrBlk = 0;
    UInt16 ioVSigWord = 0;
    SInt16 ioVDrvInfo = 0;
    SInt16 ioVDRefNum = 0;
    SInt16 ioVFSID = 0;
    UInt32 ioVBkUp = 0;
    UInt32 ioVFilCnt = 0;
    UInt32 ioVDirCnt = 0;
};
union HParamBlockRec {
    HFileParam fileParam;
    HVolumeParam volumeParam;
    HParamBlockRec()
        : fileParam()
    {
    }
};
using HParmBlkPtr = HParamBlockRec*;

enum : SInt8 { kioFlAttribLockedMask = 0x01, kioFlAttribDirMask = 0x10 };
enum : SInt16 { kHFSVolumeHardwareLockMask = 0x0080, kHFSVolumeSoftwareLockMask = SInt16(0x8000) };

OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock);
OSErr PBGetCatInfo(CInfoPBPtr paramBlock, Boolean async);
// Files only (fnfErr for a folder): attributes (bit 0 locked), Finder information, lengths, dates.
OSErr PBHGetFInfoSync(HParmBlkPtr paramBlock);
OSErr PBHGetFInfo(HParmBlkPtr paramBlock, Boolean async);
// Volumes by index 1..n in mount order; nsvErr past the last.
OSErr PBHGetVInfoSync(HParmBlkPtr paramBlock);
OSErr PBHGetVInfo(HParmBlkPtr paramBlock, Boolean async);

// ---- Special folders -------------------------------------------------------------------------

enum : SInt16 {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763,
};
constexpr Boolean kCreateFolder = true;
constexpr Boolean kDontCreateFolder = false;

constexpr OSType kPreferencesFolderType = FourCC("pref");
constexpr OSType kTrashFolderType = FourCC("trsh");
constexpr OSType kTemporaryFolderType = FourCC("temp");
constexpr OSType kDocumentsFolderType = FourCC("docs");
constexpr OSType kDesktopFolderType = FourCC("desk");
constexpr OSType kSystemFolderType = FourCC("macs");
constexpr OSType kFrameworksFolderType = FourCC("fram");

// Preferences = $XDG_CONFIG_HOME/quillbox; temporary items = $XDG_CACHE_HOME/quillbox/tmp;
// Trash = the freedesktop Trash "files" folder of the volume; documents and desktop = the XDG
// user folders. Folders are made only with createFolder. The System folder, frameworks and
// every other type answer fnfErr.
OSErr FindFolder(
    SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum, SInt32* foundDirID);
OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);

// ---- Helpers for the rest of the layer -------------------------------------------------------

namespace qb::files {

// Paths are absolute UTF-8 paths. PathOf of a spec naming a missing item gives the path it
// would have (its folder must exist).
OSErr PathOf(const FSRef& ref, std::string& path);
OSErr PathOf(const FSSpec& spec, std::string& path);
// fnfErr when the item is missing (makeFSRef) or noErr/fnfErr like FSMakeFSSpec (makeFSSpec).
OSErr MakeFSRef(const std::string& path, FSRef& ref);
OSErr MakeFSSpec(const std::string& path, FSSpec& spec);

// The identity of the item a reference names, kept for alias records.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
};
OSErr IdentityOf(const FSRef& ref, Identity& id);

// Maps an errno value to a File Manager status (EACCES is permErr when reading, wrPermErr when
// writing; EROFS wPrErr; ENOENT fnfErr; ENOTDIR dirNFErr; ENOSPC dskFulErr; ...).
OSErr ErrnoToOSErr(int err, bool writing = false);

// Names: Mac Roman (length-prefixed) and UTF-8 on disk, with '/' <-> ':' between the catalog
// and disk forms. RomanToDiskName fails (bdNamErr) for names holding ':' or '\0'.
OSErr RomanToDiskName(ConstStr255Param roman, std::string& utf8);
OSErr DiskNameToRoman(const std::string& utf8, Str63 roman); // bdNamErr: too long or unmappable
OSErr UnicodeToDiskName(const UniChar* name, UniCharCount length, std::string& utf8);
OSErr DiskNameToUnicode(const std::string& utf8, HFSUniStr255& name);
// Equal ignoring case and diacritics (collation at primary strength).
bool NamesEqualIgnoringCaseAndMarks(const std::string& utf8a, const std::string& utf8b);

// Finder information as stored (big-endian bytes).
void ReadFInfo(const UInt8 bytes[16], FInfo& info);
void WriteFInfo(const FInfo& info, UInt8 bytes[16]);
void ReadFXInfo(const UInt8 bytes[16], FXInfo& info);
void WriteFXInfo(const FXInfo& info, UInt8 bytes[16]);

// Type and creator guessed from the name and content of a file without stored information:
// the extension table first, then the content (UTF-16 mark, a note file in AppleSingle form,
// RTF), then the shared MIME database. Inferred text gets creator "ttxt". Unknown: 0, 0.
void InferTypeAndCreator(const std::string& path, OSType& type, OSType& creator);

// A folder with the bundle bit, or holding Contents/PkgInfo and Contents/Info.plist.
bool IsPackage(const std::string& path);
// No write access, no write bits at all, or a read-only file system.
bool IsLocked(const std::string& path);

// The in-Trash test: the item lies inside a freedesktop Trash "files" folder (the folder itself
// is not in the Trash). Never creates anything.
bool IsInTrash(const std::string& path);
// The Trash "files" folder that would receive items of this path's volume ("" when none).
std::string TrashFolderFor(const std::string& path, bool create, OSErr& err);
// Moves the item (and its sidecar) to the desktop Trash; newRef names it there.
OSErr MoveToTrash(const FSRef& ref, FSRef* newRef);

} // namespace qb::files
