// The Resource Manager: resource files in the classic fork layout (resfork.h), the chain of
// open files and the current file, and resource handles from the memory manager.
//
// Files opened later sit above earlier ones; GetResource and friends search the current file,
// then every file opened before it. Get1... calls search the current file only. The
// application's resource file is opened first, as reference number 2. Every change is kept in
// memory until UpdateResFile or CloseResFile writes the whole fork: to a temporary file that is
// synced and renamed over the old one, so a failure leaves the old file whole.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/files/files.h"

#include <string>

using ResID = SInt16;
using ResAttributes = SInt16;
using ResFileAttributes = SInt16;
using ResFileRefNum = SInt16;
using ResourceCount = SInt16;
using ResourceIndex = SInt16;

// Resource attributes (GetResAttrs, SetResAttrs).
enum : ResAttributes {
    resSysHeap = 64, // kept for the format; no separate heap here
    resPurgeable = 32, // the loaded handle is purgeable
    resLocked = 16, // the loaded handle is locked
    resProtected = 8, // may not be changed or removed
    resPreload = 4, // loaded when the file is opened
    resChanged = 2, // to be written at the next update
};

// Resource map attributes (GetResFileAttrs, SetResFileAttrs).
enum : ResFileAttributes {
    mapReadOnly = 128, // never written back
    mapCompact = 64,
    mapChanged = 32, // the map has changes that are not written yet
};

// ---- Errors and loading
OSErr ResError();
void SetResLoad(Boolean load);

// ---- Resource files and the chain
// Opening returns the reference number (the file becomes current and the top of the chain), or
// -1 with ResError: fnfErr, eofErr for an empty fork, mapReadErr for a damaged one, opWrErr
// when another writer holds the file. A file already open gives its number again.
ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission);
ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission);
// An empty fork name opens resources kept in the data fork; "RESOURCE_FORK" the resource fork.
OSErr FSOpenResourceFile(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
    SInt8 permissions, ResFileRefNum* refNum);
// Creating gives a file an empty resource map (making the file when missing); dupFNErr when
// it already has one.
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
void FSCreateResFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec);
OSErr FSCreateResourceFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, UniCharCount forkNameLength,
    const UniChar* forkName, FSRef* newRef, FSSpec* newSpec);
// Adds an empty resource fork to an existing file; dupFNErr when it has one. Fork names other
// than the data fork's ("") and "RESOURCE_FORK" are paramErr.
OSErr FSCreateResourceFork(
    const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, UInt32 flags);
void CloseResFile(ResFileRefNum refNum);
void UpdateResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile();
void UseResFile(ResFileRefNum refNum); // 0 (the empty system file) is accepted
ResFileAttributes GetResFileAttrs(ResFileRefNum refNum);
void SetResFileAttrs(ResFileRefNum refNum, ResFileAttributes attrs);

// ---- Getting resources
Handle GetResource(ResType theType, ResID theID);
Handle Get1Resource(ResType theType, ResID theID);
Handle GetNamedResource(ResType theType, ConstStr255Param name);
Handle Get1NamedResource(ResType theType, ConstStr255Param name);
Handle GetIndResource(ResType theType, ResourceIndex index);
Handle Get1IndResource(ResType theType, ResourceIndex index);
ResourceCount CountResources(ResType theType);
ResourceCount Count1Resources(ResType theType);
ResourceCount CountTypes();
ResourceCount Count1Types();
void GetIndType(ResType* theType, ResourceIndex index);
void Get1IndType(ResType* theType, ResourceIndex index);
ResID UniqueID(ResType theType);
ResID Unique1ID(ResType theType);

// ---- Loaded handles
// While a resource is loaded, the same handle comes back; changes made to it in memory are
// written only once marked changed. A changed resource that is released, detached or purged
// keeps its change for the next update.
void LoadResource(Handle theResource);
void ReleaseResource(Handle theResource);
void DetachResource(Handle theResource); // the handle becomes the caller's
ResFileRefNum HomeResFile(Handle theResource); // -1 when not a resource

// ---- Information
void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name);
void SetResInfo(Handle theResource, ResID theID, ConstStr255Param name); // null name: kept
ResAttributes GetResAttrs(Handle theResource);
void SetResAttrs(Handle theResource, ResAttributes attrs);
long GetResourceSizeOnDisk(Handle theResource);
long GetMaxResourceSize(Handle theResource);

// ---- Changing resources (in the current file for AddResource)
void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name);
void RemoveResource(Handle theResource); // the handle becomes the caller's
void ChangedResource(Handle theResource);
void WriteResource(Handle theResource);

// ---- Partial resources: the data as the file holds it, without loading it.
// In-memory resources give resourceInMemory (the call still acts on the file's copy); a write
// past the end grows the resource and gives writingPastEnd; a read past the end reads nothing
// and gives inputOutOfBounds.
void SetResourceSize(Handle theResource, long newSize);
void ReadPartialResource(Handle theResource, long offset, void* buffer, long count);
void WritePartialResource(Handle theResource, long offset, const void* buffer, long count);

// ---- Strings ("STR#" lists and "STR " resources, through the chain)
void GetIndString(Str255 theString, SInt16 strListID, SInt16 index); // empty when missing
StringHandle GetString(SInt16 stringID);

namespace qb::res {

// Opens the resource fork of the file at `path` (its AppleDouble sidecar or AppleSingle
// container) with a permission fsCurPerm...fsRdWrShPerm, as FSpOpenResFile does.
ResFileRefNum OpenResFileAtPath(const std::string& path, SInt8 permission);

// The same for resources kept in the data fork (such as the application's resource file).
ResFileRefNum OpenBareResFileAtPath(const std::string& path, SInt8 permission);

// Gives the file at `path` an empty resource fork, creating the file when missing. ResError:
// dupFNErr when it already has a resource map.
void CreateResFileAtPath(const std::string& path);

// The application's resource file: $QUILLBOX_SHARE_DIR/Quillbox.rsrc, else share/quillbox/
// beside or above the executable's folder. Opening it read-only gives reference number 2 (and
// the same number again while it is open); it sits at the bottom of the chain.
std::string ApplicationResFilePath();
OSErr OpenApplicationResFile(ResFileRefNum* refNum);

// The path a reference number was opened from (empty when it is not open).
std::string PathOfResFile(ResFileRefNum refNum);

// Removes the resource of the same type and ID from the current file, adds `h` under it,
// writes it and detaches it: the caller keeps the handle.
OSErr ReplaceResource(Handle h, ResType type, ResID id, ConstStr255Param name);

// Closes every open resource file (writing pending changes), for tests and shutdown.
void CloseAllResFiles();

// A plain counter for checks and benchmarks: how often the data of the resource of this type
// and ID were copied out of a file into a handle since the process started (or the last reset).
long LoadCount(ResType type, ResID id);
void ResetLoadCounts();

// Makes a resource file current for a scope; the file current before is made current again
// when the scope ends.
class UseResFileScope {
public:
    explicit UseResFileScope(ResFileRefNum ref)
        : previous_(CurResFile())
    {
        UseResFile(ref);
    }
    ~UseResFileScope() { UseResFile(previous_); }
    UseResFileScope(const UseResFileScope&) = delete;
    UseResFileScope& operator=(const UseResFileScope&) = delete;

private:
    ResFileRefNum previous_;
};

} // namespace qb::res
