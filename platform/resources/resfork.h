// The classic resource-fork layout, read and written as bytes (no file access here).
//
//   header (16 bytes at 0): data offset, map offset, data length, map length (u32 each),
//                           then zeros up to the data (normally at 256)
//   data:  per resource a u32 length, then its bytes
//   map:   header copy (16), next-map handle (4), file ref (2), map attributes (2),
//          type-list offset (2), name-list offset (2) — offsets from the map's start;
//          type list: (count - 1) u16, then {type, (count - 1) u16, reference-list offset u16
//          from the type list's start}; reference entries: {ID s16, name offset s16 from the
//          name list's start (-1 = none), attributes u8, data offset u24 from the data's start,
//          handle u32}; names are length-prefixed strings.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qb::res {

// One resource as listed in a fork's map. The data is located, not copied: it starts at
// dataOffset (from the fork's first byte, after the length word) and is dataSize bytes long.
struct MapEntry {
    ResType type = 0;
    int16_t id = 0;
    uint8_t attrs = 0;
    bool hasName = false;
    std::string name; // raw bytes (classic Roman encoding)
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
};

// A decoded map: its attributes and its entries, grouped by type in map order.
struct ForkMap {
    uint16_t attrs = 0;
    std::vector<MapEntry> entries;
};

// Decodes the map of `fork`. Every offset, count and length is checked against the fork:
// anything truncated or inconsistent gives mapReadErr and leaves `out` empty.
OSErr ReadForkMap(std::span<const uint8_t> fork, ForkMap& out);

// One resource to write.
struct ForkEntry {
    ResType type = 0;
    int16_t id = 0;
    uint8_t attrs = 0;
    bool hasName = false;
    std::string name;
    std::span<const uint8_t> data;
};

// Encodes a fork: types in the order they first appear in `entries`, resources of a type in
// their order. The changed attribute is not stored. A fork the format cannot hold (data past
// 16 MiB, a map whose offsets overflow, a name over 255 bytes) gives writErr and no output.
OSErr WriteFork(uint16_t mapAttrs, const std::vector<ForkEntry>& entries, std::vector<uint8_t>& out);

// An empty fork (no resources), as a new resource file holds.
std::vector<uint8_t> EmptyFork();

} // namespace qb::res
