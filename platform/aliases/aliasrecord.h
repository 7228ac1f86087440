// The bytes of alias records.
//
// Ours, big-endian: u32 0, u16 record size, u16 version 0x4B56, then items {u16 tag, u16 length,
// data, a pad byte to even length} ending with tag 0xFFFF (length 0):
//   1 absolute path (UTF-8)            5 mount path of the volume (UTF-8)
//   2 path relative to the from-file's folder ("../x/y")
//   3 st_dev (u64)                     6 leaf name (UTF-8)
//   4 st_ino (u64)                     7 leaf name (Mac Roman, when it has one)
//   8 kind (u16: 0 file, 1 folder)
//   9 birth time (s64 seconds, u32 nanoseconds), when the file system gives one
//  10 size (u64)                      11 change time (s64 seconds, u32 nanoseconds)
// Unknown tags are skipped; records without 9-11 (made before they were written) still read.
//
// Records made on the original platform (version 2) are read for what finds the target by
// path: the 150-byte header's volume name, target name and kind, and the extra items for the
// parent folder's name (0), the colon-separated absolute path (2), zone (3), server (4), the
// Unicode target name (14) and the POSIX path (18).
#pragma once

#include "platform/base/errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb::aliases {

constexpr uint16_t kOurVersion = 0x4B56;
constexpr uint16_t kClassicVersion = 2;
constexpr size_t kClassicHeaderSize = 150;

enum class Kind : uint16_t { File = 0, Folder = 1 };

struct Timestamp {
    int64_t sec = 0;
    uint32_t nsec = 0;
    bool operator==(const Timestamp&) const = default;
};

struct AliasData {
    bool foreign = false; // read from a record of the original platform

    // Ours.
    std::string absolutePath;
    std::string relativePath;
    bool hasIdentity = false;
    uint64_t dev = 0;
    uint64_t ino = 0;
    std::string volumePath;
    std::string leaf; // UTF-8
    std::string romanLeaf; // Mac Roman bytes, may be empty
    Kind kind = Kind::File;
    // What tells the item from a later one that gets the same device and inode.
    std::optional<Timestamp> birthTime;
    std::optional<uint64_t> size;
    std::optional<Timestamp> changeTime;

    // Records made elsewhere (Mac Roman text is kept as bytes).
    std::string volumeName; // Roman
    std::string parentName; // Roman
    std::vector<std::string> hfsPath; // components after the volume name, Roman
    std::string posixPath; // UTF-8
    std::string server, zone; // Roman
};

// paramErr for a damaged record or an unknown version.
OSErr DecodeAlias(const uint8_t* bytes, size_t size, AliasData& out);
// paramErr when the record would not fit its 16-bit size.
OSErr EncodeAlias(const AliasData& data, std::vector<uint8_t>& out);

} // namespace qb::aliases
