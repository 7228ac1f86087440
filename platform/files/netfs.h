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

// Where the file system type of a path comes from: the kernel, or a test's stand-in (false
// when the path cannot be asked). Null puts the kernel back.
using FileSystemTypeSource = bool (*)(const std::string& path, uint64_t& type);
void SetFileSystemTypeSource(FileSystemTypeSource source);

} // namespace qb::files
