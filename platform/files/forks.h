// Resource forks and Finder information on a one-fork file system. A file's resource fork and
// Finder information live in an AppleDouble sidecar "._name" when one exists, else in the file
// itself when it is an AppleSingle container; otherwise the file has an empty resource fork.
// Every update is written to a temporary file in the same folder, synced and renamed over the
// old one, so a crash leaves either the old or the new container. A symbolic link (an alias
// file) keeps its own resource fork and Finder information in its sidecar; its data fork is its
// target's.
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

// Errors: fnfErr for a missing file, ioErr for a damaged container (an offset or length outside
// the file, a bad header), writErr for a fork over kMaxForkSize, opWrErr when another writer
// holds the lock, and the mapped errno of a failed system call.

// Where the forks of the file at `path` live (the file need not exist: None).
Container Find(const std::string& path);

// The sidecar path of `path`: "dir/._name".
std::string SidecarPath(const std::string& path);

// The resource fork of `path` (empty when the file has none). fnfErr when the file is missing.
OSErr ReadResourceFork(const std::string& path, std::vector<uint8_t>& out);

// Replaces the resource fork of `path`, creating the container as needed: an existing sidecar
// or AppleSingle container is updated; a file with data gets a sidecar; an empty or missing file
// becomes AppleSingle (a sidecar instead while its data fork is open for writing here). An empty
// fork for an existing file without a container writes nothing. The old container stays whole
// when anything fails.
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

// Creation date (entry 8, seconds since 2000-01-01 UTC); `found` false when none is stored.
OSErr ReadCreationDate(const std::string& path, int32_t& seconds2000, bool& found);
OSErr WriteCreationDate(const std::string& path, int32_t seconds2000);

// Size of the resource fork without reading it (0 when there is none).
OSErr ResourceForkSize(const std::string& path, uint64_t& size);
// Size of the data fork (entry 1 of an AppleSingle file, else the file's size).
OSErr DataForkSize(const std::string& path, uint64_t& size);

enum class Fork { Data, Resource };

// Advisory write lock (an OFD lock on one byte range per fork) on the file at `path`, which for
// an AppleSingle file is the container. Returns an id to pass to Unlock, or -1 with `err` set
// (opWrErr when another writer, in this process or another, holds it). The lock follows the
// file across our atomic rewrites of it. While one is held, the container writers above use it;
// without one they take it for the duration of the write, so they too fail with opWrErr.
int LockForWriting(const std::string& path, OSErr& err, Fork fork = Fork::Resource);
void Unlock(int lockId);
// True when this process holds a write lock on the file at `path` (either fork).
bool HoldsLock(const std::string& path);

// The container codec, for tests and tools. Entry ids: 1 data, 2 resource fork, 8 file dates,
// 9 Finder information.
enum : uint32_t {
    kAppleSingleMagic = 0x00051600,
    kAppleDoubleMagic = 0x00051607,
    kContainerVersion = 0x00020000,
    kEntryData = 1,
    kEntryResource = 2,
    kEntryDates = 8,
    kEntryFinderInfo = 9,
};
struct Entry {
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
};
struct Image {
    uint32_t magic = kAppleDoubleMagic;
    std::vector<Entry> entries; // in file order
    const Entry* find(uint32_t id) const;
    Entry& set(uint32_t id, std::vector<uint8_t> bytes); // replaces or appends
};
// ioErr for anything malformed: short header, wrong magic or version, entries outside the
// bytes, a zero or repeated id.
OSErr Parse(const uint8_t* bytes, size_t size, Image& out);
std::vector<uint8_t> Build(const Image& image);

// Test hook: the next `count` atomic writes fail (ioErr) after writing part of the temporary
// file; the temporary file is removed and the old file left as it was.
void FailNextWrites(int count);

// Test hook: called at the numbered steps of every atomic write: 1 the temporary file made,
// 2 half of the bytes written, 3 all written and synced, 4 renamed over the old file.
using WriteStepHook = void (*)(int step);
void SetWriteStepHook(WriteStepHook hook);

} // namespace qb::forks
