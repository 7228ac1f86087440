// Whether a path lies on a network file system (NFS, SMB/CIFS, AFS, Coda, 9P), asked of the
// kernel without touching the file itself.
#pragma once

#include <cstdint>
#include <string>

namespace qb::files {

// The kernel's file system type numbers of the network file systems.
bool IsNetworkFileSystemType(uint64_t type);
// False for a path that cannot be asked (missing, no access).
bool IsOnNetworkFileSystem(const std::string& path);

} // namespace qb::files
