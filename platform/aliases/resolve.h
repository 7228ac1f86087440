// Making and resolving alias data at the level of paths (inside platform/aliases).
#pragma once

#include "platform/aliases/aliasrecord.h"

#include <string>

namespace qb::aliases::detail {

// What the file system tells of an item, as far as telling items apart goes.
struct ItemFacts {
    uint64_t dev = 0, ino = 0;
    bool folder = false;
    std::optional<Timestamp> birthTime; // when the file system keeps one
    uint64_t size = 0;
    Timestamp changeTime;
};

// Whether `item`, named `leaf`, is the item `d` was made for and not a later one that got the
// same device and inode: kind and birth time must match; without a birth time, the name (or,
// failing that, both size and change time).
bool IsRecordedItem(const AliasData& d, const ItemFacts& item, const std::string& leaf);

// The data of an existing item; fnfErr when it is missing.
OSErr DataForPath(const std::string& target, const std::string& fromFile, AliasData& out);

// Finds the target: the absolute path, then the path relative to fromFile's folder, then the
// recorded identity around the old place and in the Trash (records made elsewhere: their POSIX
// path, then their path's tail and name beside fromFile). `changed` is set when the item was
// found elsewhere than recorded or is no longer the recorded item, and `d` then describes it.
OSErr ResolveData(AliasData& d, const std::string& fromFile, std::string& found, bool& changed);

// "a/b/../c" to "a/c" without touching the file system.
std::string Normalize(const std::string& path);
// The path from folder `from` to `to`, both absolute and normalised.
std::string RelativePath(const std::string& fromFolder, const std::string& to);
// The mount point of the file system holding `path` (empty when unknown).
std::string MountPathOf(const std::string& path);
bool IsMounted(const std::string& mountPath);

} // namespace qb::aliases::detail
