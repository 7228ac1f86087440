// Alias files: symbolic links, and files with the alias Finder flag holding resource "alis" 0
// (as alias files made through the File and Resource Managers are).
#include "platform/aliases/aliases.h"

#include "platform/aliases/resolve.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb::aliases::detail;

namespace {

constexpr int kMaxHops = 16; // a longer chain is taken for a loop

// A path directly under the root and a path without a slash both give "/", so the result is never
// empty.
std::string Dirname(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

bool HasAliasFlag(const std::string& path)
{
    FSRef ref;
    if (qb::files::MakeFSRef(path, ref) != noErr)
        return false;
    FSCatalogInfo info;
    if (FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)
        != noErr)
        return false;
    // The flag is taken into account for files only; a folder is never an alias, whatever its
    // Finder information holds.
    if (info.nodeFlags & kFSNodeIsDirectoryMask)
        return false;
    FInfo finfo;
    qb::files::ReadFInfo(info.finderInfo, finfo);
    return (finfo.fdFlags & kIsAlias) != 0;
}

// The target of a flagged alias file, through its "alis" 0 resource.
OSErr ResolveFlaggedFile(const std::string& path, std::string& target)
{
    std::vector<uint8_t> fork;
    if (OSErr err = qb::forks::ReadResourceFork(path, fork))
        return err;
    qb::res::ForkMap map;
    // A flagged file without a usable resource map leads nowhere, so it counts as a missing
    // target, not as a damaged file.
    if (fork.empty() || qb::res::ReadForkMap(fork, map) != noErr)
        return fnfErr;
    for (const qb::res::MapEntry& e : map.entries) {
        if (e.type != FourCC("alis") || e.id != 0)
            continue;
        // Offset and size come from the file's own bytes, so the range is checked against the fork
        // before anything is copied from it.
        if (size_t(e.dataOffset) + e.dataSize > fork.size())
            return fnfErr;
        Handle h = NewHandle(Size(e.dataSize));
        if (!h)
            return memFullErr;
        std::memcpy(*h, fork.data() + e.dataOffset, e.dataSize);
        // The alias file's own path serves as fromFile, so the record's relative path starts at
        // the folder the file is in now. The handle is a temporary copy: if resolving updates the
        // record, the change is dropped with it and the file on disk keeps its old record. For the
        // same reason no change flag is asked for.
        OSErr err = qb::aliases::ResolveAliasToPath(reinterpret_cast<AliasHandle>(h), path, target, nullptr);
        DisposeHandle(h);
        return err;
    }
    return fnfErr;
}

// One step from an alias file to what it names.
OSErr Step(const std::string& path, bool followAllLinks, std::string& next)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    if (S_ISLNK(st.st_mode)) {
        // realpath follows a whole run of links in one step, including links among the folders on
        // the way, and fails when the end does not exist. What it returns can still be a flagged
        // alias file, which the caller's loop then takes as the next step.
        if (followAllLinks) {
            char real[PATH_MAX];
            if (!::realpath(path.c_str(), real))
                return fnfErr;
            next = real;
            return noErr;
        }
        char link[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0)
            return fnfErr;
        // readlink does not terminate its result with a zero, so the string is built from the
        // returned length.
        std::string to(link, size_t(n));
        // A relative link counts from the folder that holds it: "../x" in "/home/u/link" is joined
        // to "/home/u/../x" before normalizing.
        next = Normalize(to[0] == '/' ? to : Dirname(path) + "/" + to);
        // lstat accepts a target that is itself a link, even a dangling one, since a single step
        // does not look past it.
        return ::lstat(next.c_str(), &st) == 0 ? noErr : fnfErr;
    }
    return ResolveFlaggedFile(path, next);
}

// Uses lstat, because stat would follow a link and so hide it. The Finder flag is looked up only
// for regular files, which spares links and folders the catalog call.
bool IsAliasPath(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && HasAliasFlag(path));
}

} // namespace

OSErr FSIsAliasFile(const FSRef* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag)
{
    if (!fileRef)
        return paramErr;
    std::string path;
    if (OSErr err = qb::files::PathOf(*fileRef, path))
        return err;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    if (aliasFileFlag)
        *aliasFileFlag = IsAliasPath(path);
    // Describes the item itself, so a symbolic link to a folder gives false here.
    // FSResolveAliasFile reports on the target instead.
    if (folderFlag)
        *folderFlag = S_ISDIR(st.st_mode);
    return noErr;
}

// Steps along path until it names no alias file, or just once when chains are not wanted. The
// caller's reference is replaced only after the final item has been found and its FSRef made, so
// an error leaves *theRef as it was.
OSErr FSResolveAliasFileWithMountFlags(
    FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased, unsigned long)
{
    if (!theRef)
        return paramErr;
    if (wasAliased)
        *wasAliased = false;
    std::string path;
    if (OSErr err = qb::files::PathOf(*theRef, path))
        return err;
    bool aliased = false;
    int hops = 0;
    while (IsAliasPath(path)) {
        // Sixteen steps are allowed and the seventeenth fails, which ends chains of flagged files
        // that point at each other.
        if (++hops > kMaxHops)
            return fnfErr;
        std::string next;
        if (OSErr err = Step(path, resolveAliasChains, next))
            return err;
        path = next;
        aliased = true;
        if (!resolveAliasChains)
            break;
    }
    struct stat st;
    // stat comes first so that a link to a folder counts as a folder. The lstat fallback covers a
    // single step that ended on a dangling link, which is accepted and is not a folder.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    if (aliased) {
        FSRef target;
        if (OSErr err = qb::files::MakeFSRef(path, target))
            return err;
        *theRef = target;
    }
    if (targetIsFolder)
        *targetIsFolder = S_ISDIR(st.st_mode);
    if (wasAliased)
        *wasAliased = aliased;
    return noErr;
}

OSErr FSResolveAliasFile(
    FSRef* theRef, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased)
{
    return FSResolveAliasFileWithMountFlags(theRef, resolveAliasChains, targetIsFolder, wasAliased, 0);
}

OSErr ResolveAliasFileWithMountFlags(FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder,
    Boolean* wasAliased, unsigned long mountFlags)
{
    if (!theSpec)
        return paramErr;
    FSRef ref;
    if (OSErr err = FSpMakeFSRef(theSpec, &ref))
        return err;
    // A local flag is needed because the caller may pass null for wasAliased, yet the result
    // decides whether *theSpec is rewritten.
    Boolean aliased = false;
    if (OSErr err
        = FSResolveAliasFileWithMountFlags(&ref, resolveAliasChains, targetIsFolder, &aliased, mountFlags))
        return err;
    if (wasAliased)
        *wasAliased = aliased;
    if (!aliased)
        return noErr;
    std::string path;
    if (OSErr err = qb::files::PathOf(ref, path))
        return err;
    return qb::files::MakeFSSpec(path, *theSpec);
}

OSErr ResolveAliasFile(
    FSSpec* theSpec, Boolean resolveAliasChains, Boolean* targetIsFolder, Boolean* wasAliased)
{
    return ResolveAliasFileWithMountFlags(theSpec, resolveAliasChains, targetIsFolder, wasAliased, 0);
}

namespace qb::aliases {

OSErr MakeSymlinkAliasFile(
    const FSRef& target, const FSRef& folder, const std::string& name, FSRef* aliasFile)
{
    // The name must be a single component; a slash or ".." would put the link outside the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return bdNamErr;
    std::string to, dir;
    if (OSErr err = qb::files::PathOf(target, to))
        return err;
    if (OSErr err = qb::files::PathOf(folder, dir))
        return err;
    struct stat ts, ds;
    // The target is examined without following it, so an alias can be made to another link. The
    // folder is followed, since a link to a folder is a valid place to create an item in.
    if (::lstat(to.c_str(), &ts) != 0)
        return fnfErr;
    if (::stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode))
        return dirNFErr;
    // The root is a special case, as joining would otherwise give "//name".
    std::string link = dir == "/" ? "/" + name : dir + "/" + name;
    std::string contents
        = ts.st_dev == ds.st_dev ? RelativePath(Normalize(dir), Normalize(to)) : Normalize(to);
    // No separate test for an existing name is needed: symlink never replaces an item and fails
    // with EEXIST, so nothing can take the name between a test and the creation.
    if (::symlink(contents.c_str(), link.c_str()) != 0)
        return errno == EEXIST ? OSErr(dupFNErr) : qb::files::ErrnoToOSErr(errno, true);
    if (aliasFile)
        return qb::files::MakeFSRef(link, *aliasFile);
    return noErr;
}

} // namespace qb::aliases
