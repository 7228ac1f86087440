// Small POSIX helpers shared by the files service (not part of its public interface).
#pragma once

#include "platform/base/errors.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qb::files::posix {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept
        : fd_(o.release())
    {
    }
    Fd& operator=(Fd&& o) noexcept;
    ~Fd();
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release()
    {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

std::string Dirname(const std::string& path);
std::string Basename(const std::string& path);
std::string Join(const std::string& dir, const std::string& name);

// The path with a symbolic link in its last component followed (when it leads somewhere).
std::string FollowLink(const std::string& path);

// stat/lstat answering a File Manager status (fnfErr, dirNFErr, ...).
OSErr Stat(const std::string& path, struct stat& st);
OSErr Lstat(const std::string& path, struct stat& st);

// Whole-file and ranged reads with EINTR and short-read handling.
OSErr ReadAll(int fd, std::vector<uint8_t>& out, uint64_t size);
OSErr ReadAt(int fd, uint64_t offset, void* buffer, size_t count); // exact, else ioErr
OSErr ReadFile(const std::string& path, std::vector<uint8_t>& out);
OSErr WriteAll(int fd, const uint8_t* p, size_t n);

// Creation time (statx birth time when the file system keeps one, else the modification time).
struct timespec BirthTime(const std::string& path, const struct stat& st);

// The mode new files get (0666 less the umask).
mode_t DefaultFileMode();

// Write bits gone, no write access, or a read-only file system.
bool WriteProtected(const std::string& path, const struct stat& st, bool* readOnlyVolume = nullptr);

OSErr FsyncDir(const std::string& dir);

} // namespace qb::files::posix
