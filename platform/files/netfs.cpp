/*
 * Asks statfs for the type number of the file system holding a path and matches it against a fixed
 * list. The query goes through one replaceable function pointer, shared by the whole process. An
 * empty path or a failed query counts as not networked.
 */
#include "platform/files/netfs.h"

#include <sys/vfs.h>

namespace qb::files {

namespace {

bool KernelFileSystemType(const std::string& path, uint64_t& type)
{
    struct statfs info { };
    if (statfs(path.c_str(), &info) != 0)
        return false;
    // On platforms where f_type is a signed 32-bit value, 0xFF534D42 would widen to
    // 0xFFFFFFFFFF534D42 and miss its case; narrowing to 32 bits first prevents the sign
    // extension.
    type = uint64_t(uint32_t(info.f_type));
    return true;
}

FileSystemTypeSource gTypeSource = KernelFileSystemType;

} // namespace

bool IsNetworkFileSystemType(uint64_t type)
{
    switch (type) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
    case 0x01021997: // 9P
    case 0x564C: // NCP
        return true;
    default:
        return false;
    }
}

bool IsOnNetworkFileSystem(const std::string& path)
{
    uint64_t type = 0;
    return !path.empty() && gTypeSource(path, type) && IsNetworkFileSystemType(type);
}

void SetFileSystemTypeSource(FileSystemTypeSource source)
{
    gTypeSource = source ? source : KernelFileSystemType;
}

} // namespace qb::files
