// The process-wide tables behind FSSpec and FSRef: volumes and nodes (not a public interface).
#pragma once

#include "platform/files/files.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qb::files::detail {

constexpr uint32_t kFirstNodeID = 100; // node IDs below this are reserved (2 = a volume root)

struct Volume {
    SInt16 vRefNum = 0;
    std::string root; // mount point
    dev_t dev = 0;
    std::string name; // UTF-8, catalog form
};

// The volume holding `path` (whose identity is `st`); registered on first sight.
const Volume& VolumeOf(const std::string& path, const struct stat& st);
const Volume* VolumeByRefNum(SInt16 vRefNum); // 0 and the domains answer the start-up volume
// Mounted file systems in mount order (the start-up volume first), as PBHGetVInfo walks them.
std::vector<const Volume*> ListedVolumes();

// An absolute path with its folder part canonical (symbolic links in the last component are
// kept). dirNFErr when the folder is missing.
OSErr Canonical(const std::string& path, std::string& out);

// The node table. A node is an item we have handed out a reference or ID for.
OSErr Intern(const std::string& path, const struct stat& st, uint32_t& index);
OSErr NodePath(uint32_t index, std::string& path); // fnfErr once deleted or gone
UInt32 NodeIDOf(uint32_t index); // 2 for a volume root
OSErr MakeRef(const std::string& canonicalPath, FSRef& ref, uint32_t* index = nullptr);
OSErr ResolveRef(const FSRef* ref, std::string& path, uint32_t* index = nullptr);
// The folder (vRefNum, dirID); dirID 0 and 2 are the root. dirNFErr / nsvErr.
OSErr DirPath(SInt16 vRefNum, SInt32 dirID, std::string& path, SInt16* realVRefNum = nullptr);
// The directory ID of an existing folder.
OSErr DirIDOf(const std::string& canonicalDir, SInt32& dirID, SInt16& vRefNum);
// Our own renames, moves and deletions re-point the table.
void NoteMoved(const std::string& from, const std::string& to);
void NoteDeleted(const std::string& path);

// Paths of specs, and specs of paths (fnfErr when the item does not exist).
OSErr SpecPath(const FSSpec& spec, std::string& path);
OSErr PathSpec(const std::string& canonicalPath, FSSpec& spec);

// Folder listing as items: "." and "..", and sidecars of existing items, are left out.
OSErr ListFolder(const std::string& dir, std::vector<std::string>& names);
bool IsSidecarOf(const std::string& dir, const std::string& name);

// Catalog information of an existing item.
OSErr CatalogInfoOf(const std::string& path, FSCatalogInfoBitmap which, FSCatalogInfo* info,
    HFSUniStr255* name, FSSpec* spec, FSRef* parentRef);

// Finder information (32 bytes) as stored, else inferred; SetFinderInfo stores it.
void FinderInfoOf(const std::string& path, const struct stat& lst, uint8_t out[32]);
OSErr SetFinderInfo(const std::string& path, const uint8_t info[32]);
OSErr CreationDateOf(const std::string& path, const struct stat& st, struct timespec& t);

// Forks open on this item (for deletion).
bool HasOpenForks(const std::string& path);
// Remember that a file or folder needs syncing at the next FlushVol.
void NoteWritten(const std::string& path);

// The NFC form of a UTF-8 name (the input unchanged when it is not valid UTF-8).
std::string NfcUtf8(const std::string& s);

// Desktop Trash.
bool IsTrashFilesFolder(const std::string& canonicalDir);

} // namespace qb::files::detail
