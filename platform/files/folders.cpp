// Special folders and the freedesktop Trash.
#include "platform/files/catalog.h"

#include "platform/files/forks.h"
#include "platform/files/posix.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb::files;
using namespace qb::files::detail;
using namespace qb::files::posix;

namespace {

// Turns folder types into real directories and moves items to the freedesktop Trash through GIO.
// FindFolder gets a path from FolderPath, creates it on request and hands back a volume number and
// directory ID; FSFindFolder runs through it and turns that pair into a reference. g_file_trash()
// does not report where an item ends up, so MoveToTrash works out the Trash folder beforehand,
// notes the item's device and inode, and searches that folder for them afterwards. The outcome
// goes to the catalog through NoteMoved or NoteDeleted.
const char kAppFolder[] = "quillbox";

std::string Uid() { return std::to_string(::getuid()); }

std::string HomeTrash() { return Join(g_get_user_data_dir(), "Trash"); }

// True for paths strictly inside `dir`. With `dir` = "/t/files", "/t/files/a" passes (10
// characters, more than the 9 required), "/t/files" itself fails on length and "/t/filesystem"
// fails because the character after the prefix is no slash.
bool Under(const std::string& path, const std::string& dir)
{
    return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

std::string RealOr(const std::string& path)
{
    std::string c;
    if (Canonical(path, c) != noErr)
        return path;
    return c;
}

// An administrator-made "$topdir/.Trash": a real folder with the sticky bit.
bool SharedTrashUsable(const std::string& topdir)
{
    struct stat st;
    std::string t = Join(topdir, ".Trash");
    // lstat() does not follow links, so a symbolic link named .Trash fails the S_ISDIR test.
    return ::lstat(t.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

// The "files" folders a path's volume may keep trashed items in.
std::vector<std::string> TrashCandidates(const std::string& topdir)
{
    std::vector<std::string> out;
    out.push_back(RealOr(Join(HomeTrash(), "files")));
    out.push_back(Join(Join(Join(topdir, ".Trash"), Uid()), "files"));
    out.push_back(Join(Join(topdir, ".Trash-" + Uid()), "files"));
    return out;
}

// Climbs to the nearest ancestor that exists, so a path whose last parts are gone still finds its
// volume.
std::string TopdirOf(const std::string& path)
{
    struct stat st;
    std::string p = path;
    while (::lstat(p.c_str(), &st) != 0 && p != "/")
        p = Dirname(p);
    return VolumeOf(p, st).root;
}

// The Trash "files" folder of the volume of an item with identity `st`, as GIO chooses it.
std::string TrashFilesFor(const std::string& path, const struct stat& st)
{
    // An item on the home folder's device goes to the home Trash. For others, with user ID 1000
    // and topdir /mnt/usb, the result is /mnt/usb/.Trash/1000/files when the shared folder
    // qualifies and /mnt/usb/.Trash-1000/files otherwise.
    struct stat home;
    if (::stat(g_get_home_dir(), &home) == 0 && home.st_dev == st.st_dev)
        return Join(HomeTrash(), "files");
    std::string topdir = VolumeOf(path, st).root;
    if (SharedTrashUsable(topdir))
        return Join(Join(Join(topdir, ".Trash"), Uid()), "files");
    return Join(Join(topdir, ".Trash-" + Uid()), "files");
}

OSErr MakeDirs(const std::string& path, int mode)
{
    if (g_mkdir_with_parents(path.c_str(), mode) != 0)
        return ErrnoToOSErr(errno, true);
    return noErr;
}

OSErr EnsureTrash(const std::string& files)
{
    // The Trash layout needs an info folder beside files for the .trashinfo records. Mode 0700
    // keeps both, and a parent made on the way, private to the user.
    std::string trash = Dirname(files);
    if (OSErr e = MakeDirs(files, 0700))
        return e;
    return MakeDirs(Join(trash, "info"), 0700);
}

// Takes ownership of `error` and frees it, so callers must not touch it afterwards. Codes without
// a case and errors of other domains become ioErr.
OSErr GErrorToOSErr(GError* error)
{
    if (!error)
        return ioErr;
    OSErr e = ioErr;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NOT_FOUND:
            e = fnfErr;
            break;
        case G_IO_ERROR_PERMISSION_DENIED:
            e = wrPermErr;
            break;
        case G_IO_ERROR_READ_ONLY:
            e = wPrErr;
            break;
        case G_IO_ERROR_NO_SPACE:
            e = dskFulErr;
            break;
        case G_IO_ERROR_BUSY:
            e = fBsyErr;
            break;
        default:
            break;
        }
    }
    g_error_free(error);
    return e;
}

OSErr Trash(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    gboolean ok = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    return ok ? OSErr(noErr) : GErrorToOSErr(error);
}

// Where an item with identity `st` went in a Trash "files" folder.
std::string FindByIdentity(const std::string& dir, const struct stat& st)
{
    // A rename within one filesystem keeps device and inode, so the pair finds the item even if
    // GIO gave it a new name because the old one was taken. The result stays empty when the folder
    // cannot be opened or nothing matches.
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            struct stat s;
            if (n != "." && n != ".." && ::lstat(Join(dir, n).c_str(), &s) == 0 && s.st_dev == st.st_dev
                && s.st_ino == st.st_ino) {
                found = Join(dir, n);
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

std::string FolderPath(OSType type, SInt16 vRefNum, OSErr& err)
{
    err = noErr;
    switch (type) {
    case kPreferencesFolderType:
        return Join(g_get_user_config_dir(), kAppFolder);
    case kTemporaryFolderType:
        return Join(Join(g_get_user_cache_dir(), kAppFolder), "tmp");
    case kDocumentsFolderType: {
        const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        return d ? std::string(d) : Join(g_get_home_dir(), "Documents");
    }
    case kDesktopFolderType: {
        const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
        return d ? std::string(d) : Join(g_get_home_dir(), "Desktop");
    }
    case kTrashFolderType: {
        // Numbers between kUserDomain and zero are looked up as volumes; the others, zero
        // included, mean the home Trash.
        if (vRefNum < 0 && vRefNum > kUserDomain) {
            const Volume* v = VolumeByRefNum(vRefNum);
            if (!v) {
                err = nsvErr;
                return {};
            }
            struct stat st;
            if (::stat(v->root.c_str(), &st) != 0) {
                err = nsvErr;
                return {};
            }
            // The volume's root stands in for an item there, so the choice matches the one
            // MoveToTrash makes.
            return TrashFilesFor(v->root, st);
        }
        return Join(HomeTrash(), "files");
    }
    default:
        // The System folder, frameworks and the rest do not exist here.
        err = fnfErr;
        return {};
    }
}

} // namespace

namespace qb::files::detail {

bool IsTrashFilesFolder(const std::string& canonicalDir)
{
    // Matches the "files" folder itself and not what lies in it, which is IsInTrash's job. The
    // argument must be canonical because the candidates are resolved and compared for equality.
    for (const std::string& c : TrashCandidates(TopdirOf(canonicalDir)))
        if (RealOr(c) == canonicalDir)
            return true;
    return false;
}

} // namespace qb::files::detail

namespace qb::files {

bool IsInTrash(const std::string& path)
{
    std::string c;
    if (Canonical(path, c) != noErr)
        return false;
    for (const std::string& t : TrashCandidates(TopdirOf(c)))
        if (Under(c, t))
            return true;
    return false;
}

std::string TrashFolderFor(const std::string& path, bool create, OSErr& err)
{
    err = noErr;
    std::string c;
    if ((err = Canonical(path, c)) != noErr)
        return {};
    struct stat st;
    if ((err = Lstat(c, st)) != noErr)
        return {};
    std::string files = TrashFilesFor(c, st);
    if (create && (err = EnsureTrash(files)) != noErr)
        return {};
    return files;
}

OSErr MoveToTrash(const FSRef& ref, FSRef* newRef)
{
    if (newRef)
        *newRef = FSRef();
    std::string path;
    if (OSErr e = ResolveRef(&ref, path))
        return e;
    // Must be read before the move: afterwards `path` no longer leads to the item, and these
    // numbers are how it is found again.
    struct stat st;
    if (OSErr e = Lstat(path, st))
        return e;
    if (HasOpenForks(path) || qb::forks::HoldsLock(path))
        return fBsyErr;
    std::string files = TrashFilesFor(path, st);
    std::string side = qb::forks::SidecarPath(path);
    struct stat sst;
    bool hasSide = ::lstat(side.c_str(), &sst) == 0;

    // The item goes before its sidecar, so a failure here leaves both in place.
    if (OSErr e = Trash(path))
        return e;
    std::string trashed = FindByIdentity(files, st);
    if (hasSide && Trash(side) == noErr && !trashed.empty()) {
        // Keep the sidecar beside its item under the item's name in the Trash.
        std::string sideNow = FindByIdentity(files, sst);
        // An item a.txt trashed as a.2.txt needs its sidecar named ._a.2.txt, since sidecars are
        // found by name.
        std::string want = Join(files, "._" + Basename(trashed));
        // RENAME_NOREPLACE leaves another trashed item of that name alone.
        if (!sideNow.empty() && sideNow != want
            && ::renameat2(AT_FDCWD, sideNow.c_str(), AT_FDCWD, want.c_str(), RENAME_NOREPLACE) == 0) {
            // The Trash pairs files/X with info/X.trashinfo by name, so the record has to follow
            // the rename.
            std::string info = Join(Dirname(files), "info");
            std::string from = Join(info, Basename(sideNow) + ".trashinfo");
            std::string to = Join(info, Basename(want) + ".trashinfo");
            ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        }
    }
    // The move succeeded but the new place is unknown, so the catalog is told the item is gone and
    // `newRef` stays empty.
    if (trashed.empty()) {
        NoteDeleted(path);
        return noErr;
    }
    NoteMoved(path, trashed);
    return newRef ? MakeRef(trashed, *newRef) : OSErr(noErr);
}

} // namespace qb::files

OSErr FindFolder(
    SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum, SInt32* foundDirID)
{
    OSErr err = noErr;
    std::string path = FolderPath(folderType, vRefNum, err);
    if (err)
        return err;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (!createFolder)
            return fnfErr;
        // The Trash also needs its info folder. Preferences and temporary files get a folder
        // private to the user; others take 0777 less the umask.
        if (folderType == kTrashFolderType)
            err = EnsureTrash(path);
        else
            err = MakeDirs(path,
                folderType == kPreferencesFolderType || folderType == kTemporaryFolderType ? 0700 : 0777);
        if (err)
            return err;
    } else if (!S_ISDIR(st.st_mode)) {
        return dirNFErr;
    }
    std::string c;
    if (OSErr e = Canonical(path, c))
        return e;
    SInt32 dirID = 0;
    SInt16 v = 0;
    if (OSErr e = DirIDOf(c, dirID, v))
        return e;
    if (foundVRefNum)
        *foundVRefNum = v;
    if (foundDirID)
        *foundDirID = dirID;
    return noErr;
}

OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef)
{
    if (!foundRef)
        return paramErr;
    SInt16 v = 0;
    SInt32 dirID = 0;
    if (OSErr e = FindFolder(vRefNum, folderType, createFolder, &v, &dirID))
        return e;
    std::string path;
    if (OSErr e = DirPath(v, dirID, path))
        return e;
    return MakeRef(path, *foundRef);
}
