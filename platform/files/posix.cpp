/*
 * Wraps the POSIX calls for paths, descriptors and whole-file transfers so that failures come back
 * as File Manager status codes. The path helpers work on text alone, except FollowLink, which asks
 * the file system. Reads go from ReadFile through ReadAll to ReadAt, which loops until the exact
 * count has arrived. Most functions translate errno through one table straight after the failing
 * call, before another call can overwrite it.
 */
#include "platform/files/posix.h"

#include "platform/files/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qb::files {

// The writing flag matters just for EACCES and EPERM, which become wrPermErr instead of permErr.
// Codes outside the table fall back to ioErr.
OSErr ErrnoToOSErr(int err, bool writing)
{
    switch (err) {
    case 0:
        return noErr;
    case EACCES:
    case EPERM:
        return writing ? wrPermErr : permErr;
    case EROFS:
        return wPrErr;
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EEXIST:
    case ENOTEMPTY:
        return err == EEXIST ? dupFNErr : fBsyErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return dskFulErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EBUSY:
    case ETXTBSY:
        return fBsyErr;
    case EISDIR:
        return notAFileErr;
    case EXDEV:
        return badMovErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    case ENOMEM:
        return memFullErr;
    case EAGAIN:
        return opWrErr;
    case EINVAL:
        return paramErr;
    case ELOOP:
        return dirNFErr;
    default:
        return ioErr;
    }
}

} // namespace qb::files

namespace qb::files::posix {

Fd& Fd::operator=(Fd&& o) noexcept
{
    // Without the self test, a move onto itself would close the descriptor and then keep its dead
    // number.
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string Dirname(const std::string& path)
{
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". A trailing slash is not stripped: "/a/"
    // gives "/a" here and an empty Basename, so callers remove it first.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string Basename(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

std::string FollowLink(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // With a null buffer realpath allocates the result, which has to be freed here. A dangling
    // link makes it fail, and the link's own path is returned.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string r(real);
    std::free(real);
    return r;
}

OSErr Stat(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
}

OSErr Lstat(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
}

OSErr ReadAll(int fd, std::vector<uint8_t>& out, uint64_t size)
{
    // The bound also keeps the cast to size_t below from cutting off high bits where size_t is 32
    // bits wide.
    if (size > SIZE_MAX / 2)
        return memFullErr;
    out.resize(size_t(size));
    return ReadAt(fd, 0, out.data(), out.size());
}

OSErr ReadAt(int fd, uint64_t offset, void* buffer, size_t count)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // pread takes an explicit offset, so the descriptor's own file position neither matters
        // nor moves. It may return fewer bytes than asked; the next round continues at offset +
        // done.
        ssize_t n = ::pread(fd, p + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoToOSErr(errno);
        }
        if (n == 0)
            return ioErr; // the file shrank under us
        done += size_t(n);
    }
    return noErr;
}

OSErr ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok())
        return ErrnoToOSErr(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return ErrnoToOSErr(errno);
    // Opening a directory read-only succeeds, so it has to be turned away here to get notAFileErr.
    if (S_ISDIR(st.st_mode))
        return notAFileErr;
    return ReadAll(fd.get(), out, uint64_t(st.st_size));
}

OSErr WriteAll(int fd, const uint8_t* p, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // A write can accept just part of the data; the loop sends the rest from p + done. It
        // starts at the descriptor's current position, unlike ReadAt.
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return ErrnoToOSErr(errno, true);
        }
        done += size_t(w);
    }
    return noErr;
}

struct timespec BirthTime(const std::string& path, const struct stat& st)
{
    struct statx sx;
    // statx can succeed without supplying a birth time, so the returned mask is checked before the
    // field is used.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec t;
        t.tv_sec = sx.stx_btime.tv_sec;
        t.tv_nsec = sx.stx_btime.tv_nsec;
        return t;
    }
    return st.st_mtim;
}

mode_t DefaultFileMode()
{
    static mode_t mode = [] {
        // The umask can be read just by setting it, so it is set to 0 and put back at once. The
        // result is computed on the first call and kept, so a later umask change is not seen. A
        // umask of 022 gives 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

bool WriteProtected(const std::string& path, const struct stat& st, bool* readOnlyVolume)
{
    struct statvfs vfs;
    bool ro = ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    if (readOnlyVolume)
        *readOnlyVolume = ro;
    if (ro)
        return true;
    // The mode bits are tested before access because root passes access(W_OK) even on a file with
    // no write bits.
    if ((st.st_mode & 0222) == 0)
        return true;
    // A path that has vanished is not reported as protected.
    return ::access(path.c_str(), W_OK) != 0 && errno != ENOENT;
}

OSErr FsyncDir(const std::string& dir)
{
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok())
        return ErrnoToOSErr(errno);
    // Some file systems answer EINVAL when asked to sync a directory; that counts as success,
    // since there is nothing more to do.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return ErrnoToOSErr(errno, true);
    return noErr;
}

} // namespace qb::files::posix
