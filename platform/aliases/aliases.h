// The Alias Manager: alias records that find a file or folder again after it moved or was
// renamed, and alias files.
//
// A record is a handle of bytes in our own format (see aliasrecord.h); the u16 at offset 4 is
// the record's size, as with the classic records. Resolution tries the recorded absolute path,
// then the path relative to the file the alias was made relative to, then searches for the
// recorded identity (device and inode, checked against the birth time or name so that a later
// item given the same numbers is not taken) near the old place and in the volume's Trash. Records
// made on the original platform are read for their target name and paths only. Nothing is ever
// mounted: mount flags are accepted and ignored.
//
// Alias files are symbolic links, or files carrying the alias flag with resource "alis" 0.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/files/files.h"

#include <string>

struct AliasRecord; // opaque: read records through the calls below, never through a struct
using AliasPtr = AliasRecord*;
using AliasHandle = AliasRecord**;

using AliasInfoType = short;
enum : AliasInfoType {
    asiZoneName = -3,
    asiServerName = -2,
    asiVolumeName = -1,
    asiAliasName = 0,
    asiParentName = 1, // 1 the parent folder, 2 its parent, ...
};

enum : unsigned long {
    kResolveAliasFileNoUI = 0x00000001,
    kResolveAliasTryFileIDFirst = 0x00000002,
};

// ---- Making records ----
// The target must exist (fnfErr). With fromFile, the path from fromFile's folder to the target
// is recorded too. *alias is null on failure.
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);
OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* inAlias);
// The record's own size (the u16 at offset 4), 0 for a null or too short handle.
Size GetAliasSize(AliasHandle alias);

// ---- Resolving ----
// fnfErr when the target cannot be found, nsvErr when its volume is not mounted, paramErr for
// a damaged record. When the target was found elsewhere than recorded, the record is brought
// up to date and *wasChanged set.
OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged);
OSErr ResolveAliasWithMountFlags(
    const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged, unsigned long mountFlags);
OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged);
OSErr FSResolveAliasWithMountFlags(
    const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged, unsigned long mountFlags);

// Parts of the recorded target: its name (0), volume (-1), server (-2), zone (-3), and the
// names of the folders above it (1, 2, ...). Empty when the record has none (no servers or
// zones here). As Mac Roman, cut to 63 bytes.
OSErr GetAliasInfo(AliasHandle alias, AliasInfoType index, Str63 theString);

// ---- Alias files ----
// A symbolic link, or an item with the alias Finder flag. folderFlag: the item is a folder.
OSErr FSIsAliasFile(const FSRef* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag);
// Replaces the reference by its target when it names an alias file; with resolveAliasChains,
// until the target is no alias file. Not an alias file: unchanged, *wasAliased false.
OSErr FSResolveAliasFile(
    FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);
OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder,
    Boolean* wasAliased, unsigned long mountFlags);
OSErr ResolveAliasFile(
    FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased);
OSErr ResolveAliasFileWithMountFlags(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder,
    Boolean* wasAliased, unsigned long mountFlags);

namespace qb::aliases {

// Makes an alias file as a symbolic link named `name` (UTF-8) in `folder`: relative when the
// target is on the same file system as the folder, else absolute. dupFNErr when the name is
// taken.
OSErr MakeSymlinkAliasFile(
    const FSRef& target, const FSRef& folder, const std::string& name, FSRef* aliasFile);

// Path-level forms for the rest of the layer. fromFile may be empty.
OSErr NewAliasForPath(const std::string& target, const std::string& fromFile, AliasHandle* alias);
OSErr ResolveAliasToPath(
    AliasHandle alias, const std::string& fromFile, std::string& target, bool* wasChanged);

// Whether the volume the target was recorded on is mounted now (records made elsewhere: false).
bool IsRecordedVolumeMounted(AliasHandle alias);

} // namespace qb::aliases
