// Creating, deleting, renaming and moving items. Sidecars travel with their items.
#include "platform/files/catalog.h"

#include "platform/files/forks.h"
#include "platform/files/posix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb::files;
using namespace qb::files::detail;
using namespace qb::files::posix;

namespace {

// rename(2) that never replaces: renameat2 where the file system has it, else link + unlink for
// files and a checked rename for folders.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the existence check and the rename one step in the kernel, so an item
    // that appears at `to` at the last moment gives EEXIST instead of being overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS can mean that the flag is not supported, so they lead to the emulation
    // below. Any other errno, such as EEXIST or EXDEV, is the final answer. EINVAL also comes from
    // moving a folder beneath itself; the plain rename at the end then reports it again.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        // link fails with EEXIST when the new name is taken, which keeps the no-replace rule. The
        // new name is made before the old one is removed, so the file is never left without a
        // name.
        if (::link(from.c_str(), to.c_str()) != 0)
            return errno;
        ::unlink(from.c_str());
        return 0;
    }
    // Folders cannot be hard-linked, so the target is looked up first; rename alone would replace
    // an empty folder.
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Uses lstat, so a symbolic link whose target is gone still counts as existing. Any lstat failure
// reads as absent.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A sidecar left behind by an item deleted elsewhere would otherwise be adopted by a new item
// of the same name.
void DropOrphanSidecar(const std::string& path)
{
    std::string side = qb::forks::SidecarPath(path);
    if (Exists(path) || !Exists(side))
        return;
    qb::forks::Image image;
    std::vector<uint8_t> bytes;
    // Only a file that parses as AppleDouble is removed. Some other file that merely has the "._"
    // name stays, and MoveItem then answers dupFNErr if the moving item has a sidecar of its own.
    if (ReadFile(side, bytes) == noErr && qb::forks::Parse(bytes.data(), bytes.size(), image) == noErr
        && image.magic == qb::forks::kAppleDoubleMagic)
        ::unlink(side.c_str());
}

// Moves an item and its sidecar from `from` to `to`; on failure nothing has moved.
OSErr MoveItem(const std::string& from, const std::string& to, OSErr crossDevice)
{
    std::string sideFrom = qb::forks::SidecarPath(from), sideTo = qb::forks::SidecarPath(to);
    bool hasSidecar = Exists(sideFrom);
    if (!Exists(to))
        DropOrphanSidecar(to);
    // The sidecar's destination is checked before the first rename, so a clash there is found
    // while there is nothing to undo.
    if (Exists(to) || (hasSidecar && Exists(sideTo)))
        return dupFNErr;
    // The caller chooses the error for a move between file systems: FSRenameUnicode passes
    // badMovErr, FSMoveObject diffVolErr.
    if (int e = RenameNoReplace(from, to))
        return e == EXDEV ? crossDevice : e == EINVAL ? OSErr(badMovErr) : ErrnoToOSErr(e, true);
    if (hasSidecar) {
        if (int e = RenameNoReplace(sideFrom, sideTo)) {
            // Moves the item back to its old name, so it is not parted from the sidecar that
            // stayed behind.
            RenameNoReplace(to, from);
            return e == EXDEV ? crossDevice : ErrnoToOSErr(e, true);
        }
    }
    // The notes come after both renames, so a move that was undone is not announced.
    NoteMoved(from, to);
    NoteWritten(Dirname(from));
    NoteWritten(Dirname(to));
    return noErr;
}

OSErr ParentAndLeaf(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, std::string& path)
{
    std::string dir;
    if (OSErr e = ResolveRef(parentRef, dir))
        return e;
    struct stat st;
    // stat follows links, so a symbolic link to a folder is accepted as the parent.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dirNFErr;
    std::string leaf;
    if (OSErr e = UnicodeToDiskName(name, nameLength, leaf))
        return e;
    path = Join(dir, leaf);
    return noErr;
}

OSErr CreateFileAt(const std::string& path)
{
    DropOrphanSidecar(path);
    // O_EXCL makes a taken name an error instead of opening the existing file, so no earlier check
    // is needed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // With O_CREAT, ENOENT points to the folder part of the path, not to the new file, hence
    // dirNFErr.
    if (fd < 0)
        return errno == ENOENT ? OSErr(dirNFErr) : ErrnoToOSErr(errno, true);
    ::close(fd);
    NoteWritten(Dirname(path));
    return noErr;
}

OSErr CreateDirAt(const std::string& path)
{
    DropOrphanSidecar(path);
    if (::mkdir(path.c_str(), 0777) != 0)
        return errno == ENOENT ? OSErr(dirNFErr) : ErrnoToOSErr(errno, true);
    NoteWritten(Dirname(path));
    return noErr;
}

// Common tail of the two Unicode create calls. The item is already on disk here and stays there
// when a step fails.
OSErr Finish(const std::string& path, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo,
    FSRef* newRef, FSSpec* newSpec)
{
    FSRef ref;
    if (OSErr e = MakeRef(path, ref))
        return e;
    if (catalogInfo && (whichInfo & kFSCatInfoSettableInfo))
        if (OSErr e = FSSetCatalogInfo(&ref, whichInfo, catalogInfo))
            return e;
    if (newRef)
        *newRef = ref;
    if (newSpec) {
        OSErr e = PathSpec(path, *newSpec);
        if (e != noErr && e != fnfErr)
            return e;
    }
    return noErr;
}

// All refusals come before anything is removed, and the sidecar goes only after the item itself,
// so a refused delete leaves the item with its forks.
OSErr DeletePath(const std::string& path)
{
    struct stat st;
    if (OSErr e = Lstat(path, st))
        return e;
    // unlink would succeed on an open file, so this check is what makes a file in use refuse
    // deletion.
    if (HasOpenForks(path) || qb::forks::HoldsLock(path))
        return fBsyErr;
    if (S_ISDIR(st.st_mode)) {
        if (VolumeOf(path, st).root == path)
            return fBsyErr;
        // rmdir removes only an empty folder, so contents are not deleted along with it.
        if (::rmdir(path.c_str()) != 0)
            return ErrnoToOSErr(errno, true);
    } else {
        // unlink looks at the folder's permissions, not the file's, so a read-only file would go
        // without this test. A file counts as locked when nobody may write it: 0444 & 0222 is 0,
        // refused; 0644 & 0222 is 0200, deleted.
        if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
            return fLckdErr;
        if (::unlink(path.c_str()) != 0)
            return ErrnoToOSErr(errno, true);
    }
    ::unlink(qb::forks::SidecarPath(path).c_str());
    NoteDeleted(path);
    NoteWritten(Dirname(path));
    return noErr;
}

} // namespace

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec)
{
    std::string path;
    if (OSErr e = ParentAndLeaf(parentRef, nameLength, name, path))
        return e;
    if (OSErr e = CreateFileAt(path))
        return e;
    return Finish(path, whichInfo, catalogInfo, newRef, newSpec);
}

OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec,
    UInt32* newDirID)
{
    std::string path;
    if (OSErr e = ParentAndLeaf(parentRef, nameLength, name, path))
        return e;
    if (OSErr e = CreateDirAt(path))
        return e;
    if (OSErr e = Finish(path, whichInfo, catalogInfo, newRef, newSpec))
        return e;
    if (newDirID) {
        SInt32 id = 0;
        SInt16 v = 0;
        if (OSErr e = DirIDOf(path, id, v))
            return e;
        *newDirID = UInt32(id);
    }
    return noErr;
}

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode)
{
    if (!spec)
        return paramErr;
    if (spec->name[0] == 0)
        return bdNamErr;
    std::string path;
    if (OSErr e = SpecPath(*spec, path))
        return e;
    if (OSErr e = CreateFileAt(path))
        return e;
    // With both codes zero there is nothing to record, so no Finder information is written.
    if (creator == 0 && fileType == 0)
        return noErr;
    FSRef ref;
    if (OSErr e = MakeRef(path, ref))
        return e;
    FSCatalogInfo ci;
    // The stored information is read first and written back whole, so only the type and creator
    // change.
    if (OSErr e = FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &ci, nullptr, nullptr, nullptr))
        return e;
    FInfo fi;
    ReadFInfo(ci.finderInfo, fi);
    fi.fdType = fileType;
    fi.fdCreator = creator;
    WriteFInfo(fi, ci.finderInfo);
    return FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &ci);
}

OSErr FSpDirCreate(const FSSpec* spec, ScriptCode, SInt32* createdDirID)
{
    if (!spec)
        return paramErr;
    if (spec->name[0] == 0)
        return bdNamErr;
    std::string path;
    if (OSErr e = SpecPath(*spec, path))
        return e;
    if (OSErr e = CreateDirAt(path))
        return e;
    if (createdDirID) {
        SInt16 v = 0;
        return DirIDOf(path, *createdDirID, v);
    }
    return noErr;
}

OSErr FSDeleteObject(const FSRef* ref)
{
    std::string path;
    if (OSErr e = ResolveRef(ref, path))
        return e;
    return DeletePath(path);
}

OSErr FSpDelete(const FSSpec* spec)
{
    if (!spec)
        return paramErr;
    std::string path;
    if (OSErr e = SpecPath(*spec, path))
        return e;
    return DeletePath(path);
}

OSErr FSRenameUnicode(
    const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding, FSRef* newRef)
{
    std::string path;
    if (OSErr e = ResolveRef(ref, path))
        return e;
    std::string leaf;
    if (OSErr e = UnicodeToDiskName(name, nameLength, leaf))
        return e;
    struct stat st;
    if (OSErr e = Lstat(path, st))
        return e;
    if (S_ISDIR(st.st_mode) && VolumeOf(path, st).root == path)
        return paramErr; // volumes are not renamed here
    std::string to = Join(Dirname(path), leaf);
    // An unchanged name must skip MoveItem, which would find the item itself at `to` and return
    // dupFNErr.
    if (to != path)
        if (OSErr e = MoveItem(path, to, badMovErr))
            return e;
    return newRef ? MakeRef(to, *newRef) : OSErr(noErr);
}

OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef)
{
    std::string path, dest;
    if (OSErr e = ResolveRef(ref, path))
        return e;
    if (OSErr e = ResolveRef(destDirectory, dest))
        return e;
    struct stat ds;
    if (OSErr e = Stat(dest, ds))
        return e;
    if (!S_ISDIR(ds.st_mode))
        return errFSNotAFolder;
    // Tested before the destination path is built, because the trash has its own routine and none
    // of the steps below apply to it.
    if (IsTrashFilesFolder(dest))
        return qb::files::MoveToTrash(*ref, newRef);
    std::string to = Join(dest, Basename(path));
    if (to != path) {
        // Moving "/a/b" into itself gives "/a/b/b", whose first five characters are "/a/b/", so it
        // is refused. The added slash lets "/a/bc/b" pass, as "/a/bc" is only a sibling with a
        // longer name.
        if (to.size() > path.size() && to.compare(0, path.size() + 1, path + "/") == 0)
            return badMovErr; // into itself
        if (OSErr e = MoveItem(path, to, diffVolErr))
            return e;
    }
    return newRef ? MakeRef(to, *newRef) : OSErr(noErr);
}
