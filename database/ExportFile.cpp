/*
 * Writes an export to a hidden temporary file beside the destination and puts it in place by
 * renaming. Open makes the temporary file, Write appends to it, and Commit or Abandon ends the
 * export. The temporary path and descriptor are the shared state: clearing them marks what no
 * longer needs cleaning up, so Abandon can be called repeatedly.
 */
#include "database/ExportFile.h"

#include "database/FileErrors.h"
#include "framework/Exceptions.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A write may take only part of the data, so the loop goes on with the rest: of 65536 bytes with
// 40000 taken, 25536 remain. On failure errno is left for the caller.
bool WriteFully(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ExportSettings& CurrentExportSettings()
{
    static ExportSettings settings;
    return settings;
}

mode_t CurrentUmask()
{
    // The mask can be read only by setting another, so the old one is put back at once.
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

CExportFile::~CExportFile() { Abandon(); }

void CExportFile::Open(bool keepContents)
{
    // An entry that finds the export open adds to it instead of starting over.
    if (IsOpen())
        return;
    std::string pattern = FolderOf(path_) + "/.export-" + LeafOf(path_) + ".XXXXXX";
    // Fills in the Xs within pattern and creates the file with mode 0600. The mode is then widened
    // to that of an ordinary new file, 0644 under a mask of 022.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        RaiseErrno(errno);
    temp_ = pattern;
    fd_ = fd;
    ::fchmod(fd_, 0666 & ~CurrentUmask());
    // Writers that append to the working file by its path and this file's writes interleave.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_APPEND);
    if (!keepContents)
        return;
    int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        // No destination yet means there is nothing to keep, so the export starts empty.
        if (errno == ENOENT)
            return;
        // Saved first, because the calls in Abandon may overwrite errno.
        int err = errno;
        Abandon();
        RaiseErrno(err);
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // At end of file or on a read error the write is skipped by the short circuit.
        if (n <= 0 || !WriteFully(fd_, buffer, size_t(n))) {
            int err = n < 0 ? errno : (n == 0 ? 0 : errno);
            ::close(in);
            if (n == 0)
                return;
            Abandon();
            RaiseErrno(err);
        }
    }
}

void CExportFile::Write(const void* data, size_t length)
{
    if (!FW_CHECK(IsOpen(), "CExportFile"))
        return;
    if (!WriteFully(fd_, static_cast<const char*>(data), length))
        RaiseErrno(errno);
}

// The data is synced before the rename, so the destination's name does not come to point at
// unwritten contents. Both sidecar paths are worked out while temp_ is still set.
void CExportFile::Commit()
{
    if (!FW_CHECK(IsOpen(), "CExportFile"))
        return;
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        int err = errno;
        fd_ = -1;
        Abandon();
        RaiseErrno(err);
    }
    fd_ = -1;
    std::string tempSidecar = qb::forks::SidecarPath(temp_);
    std::string sidecar = qb::forks::SidecarPath(path_);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        Abandon();
        RaiseErrno(err);
    }
    // The temporary name no longer exists, so a later Abandon must not try to remove it.
    temp_.clear();
    // The old file's Finder information goes with it; the new one's comes along.
    struct stat st;
    if (::stat(tempSidecar.c_str(), &st) == 0)
        ::rename(tempSidecar.c_str(), sidecar.c_str());
    else
        ::unlink(sidecar.c_str());
    // Syncing the folder makes the rename itself lasting; a folder that cannot be opened is passed
    // over.
    int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    // The label is set by path, so the new file must already stand there.
    RaiseOnOSErr(SetFinderLabel(path_, label));
}

void CExportFile::Abandon()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(qb::forks::SidecarPath(temp_).c_str());
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

OSErr SetFinderLabel(const std::string& path, short label)
{
    if (label < 1 || label > 7)
        return noErr;
    FSRef ref;
    OSErr err = qb::files::MakeFSRef(path, ref);
    if (err != noErr)
        return err;
    FSCatalogInfo info;
    err = FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
    if (err != noErr)
        return err;
    FInfo finder;
    qb::files::ReadFInfo(info.finderInfo, finder);
    // The label sits in bits 1 to 3 of the flags, so label 5 becomes 0x000A; the other flags are
    // kept.
    finder.fdFlags = UInt16((finder.fdFlags & ~kColor) | (UInt16(label) << 1));
    qb::files::WriteFInfo(finder, info.finderInfo);
    return FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
}
