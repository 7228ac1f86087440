#include "framework/MappedFile.h"

#include "framework/Exceptions.h"
#include "platform/base/errors.h"
#include "platform/base/intlimits.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const char* posixPath)
{
    int fd = ::open(posixPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseError(openErr);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        RaiseError(statusErr);
    }
    // Empty files, and files too long for a 32-bit length, are not mapped.
    if (st.st_size <= 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > uint64_t(kMaxSInt32)) {
        ::close(fd);
        RaiseError(openErr);
    }
    void* bytes = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED)
        RaiseError(readErr);
    itsBytes = static_cast<UInt8*>(bytes);
    itsLength = UInt32(st.st_size);
}

MappedFile::~MappedFile()
{
    if (!FW_CHECK(itsBytes, "MappedFile"))
        return;
    int result = ::munmap(itsBytes, itsLength);
    FW_CHECK(result == 0, "MappedFile");
}
