// Resource forks and Finder information on a one-fork file system. A file's resource fork and
// Finder information live in an AppleDouble sidecar "._name" when one exists, else in the file
// itself when it is an AppleSingle container; otherwise the file has an empty resource fork.
// Every update is written to a temporary file in the same folder, synced and renamed over the
// old one, so a crash leaves either the old or the new container.
#pragma once

#include "platform/base/errors.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::forks {

enum class Container { None, AppleDouble, AppleSingle };

// The largest fork the classic formats can hold; larger forks are refused (nothing written).
constexpr size_t kMaxForkSize = size_t(16) << 20;

// Where the forks of the file at `path` live (the file need not exist: None).
Container Find(const std::string& path);

// The resource fork of `path` (empty when the file has none). fnfErr when the file is missing.
OSErr ReadResourceFork(const std::string& path, std::vector<uint8_t>& out);

// Replaces the resource fork of `path`, creating the container as needed: an existing sidecar
// or AppleSingle container is updated; a file with data gets a sidecar; an empty or missing file
// becomes AppleSingle. The old container stays whole when anything fails.
OSErr WriteResourceFork(const std::string& path, const std::vector<uint8_t>& fork);

// The data fork: the file itself, or entry 1 of an AppleSingle container.
OSErr ReadDataFork(const std::string& path, std::vector<uint8_t>& out);
OSErr WriteDataFork(const std::string& path, const std::vector<uint8_t>& data);

// Finder information (FInfo + FXInfo, 32 bytes). `found` is false when none is stored.
OSErr ReadFinderInfo(const std::string& path, std::array<uint8_t, 32>& info, bool& found);
OSErr WriteFinderInfo(const std::string& path, const std::array<uint8_t, 32>& info);

// Writes bytes to `path` atomically: temporary file in the same folder, fsync, rename, fsync
// of the folder. Used for every container update.
OSErr WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Advisory write lock (an OFD lock) on the file that holds the forks of `path`: returns a
// descriptor to pass to Unlock, or -1 with `err` set (opWrErr when another writer holds it).
int LockForWriting(const std::string& path, OSErr& err);
void Unlock(int fd);

// Test hook: the next `count` atomic writes fail after writing part of the temporary file.
void FailNextWrites(int count);

} // namespace qb::forks
