// The object store's index as stored: 'ZOBJ' 500 in the note file and the data of the index file
// ".KVT_Object_Index" in the objects folder. Entries name files inside the objects folder; a name
// that is not one plain file name there is dropped on reading, so that no entry can reach a file
// elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace objindex {

constexpr int16_t kWrittenVersion = 258;
constexpr int32_t kEntrySize = 52;
constexpr int32_t kOldEntrySize = 40; // version 256 and below: no keys
constexpr int32_t kHeaderSize = 24;
constexpr int32_t kMarkBit = 0x40000000;
constexpr size_t kMaxNameLength = 31;

struct Entry {
    int32_t id = 0;
    int32_t retainCount = 0;
    std::string name; // the file's name inside the objects folder
    int32_t keys[3] = { 0, 0, 0 };
};

struct Index {
    int16_t version = kWrittenVersion;
    uint8_t timeStamp[8] = { 0 }; // local date-time of the write
    std::vector<Entry> entries;
};

// One plain file name of at most 31 bytes: not empty, no "/" or NUL, not beginning with "."
// (which would also name the index file itself, "." or "..").
bool IsPlainObjectName(const std::string& name);

// False when the record is absent (no flag 16) or its header does not fit. Entries past the
// end of the data are not read; entries whose name is not plain are dropped (counted in
// `dropped` when given).
bool ReadIndex(const void* data, size_t length, Index& out, size_t* dropped = nullptr);
std::vector<uint8_t> WriteIndex(const Index& index);

} // namespace objindex
