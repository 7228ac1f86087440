// Note files of the older format built record by record: the records of a resource fork, and
// the file as one single-file container (creator 'zMKT') or as an empty data file with a
// "._name" sidecar.
#pragma once

#include "platform/base/byteio.h"
#include "platform/base/types.h"
#include "platform/files/forks.h"
#include "platform/resources/resfork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace oldtest {

struct Res {
    ResType type;
    int16_t id;
    std::vector<uint8_t> data;
    const char* name = nullptr;
};

inline std::vector<uint8_t> S16s(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    for (int v : values)
        w.s16(int16_t(v));
    return out;
}

inline std::vector<uint8_t> Fork(const std::vector<Res>& list)
{
    std::vector<qb::res::ForkEntry> entries;
    for (const Res& r : list)
        entries.push_back({ r.type, r.id, 0, r.name != nullptr, r.name ? r.name : "", r.data });
    std::vector<uint8_t> fork;
    EXPECT_EQ(qb::res::WriteFork(0, entries, fork), noErr);
    return fork;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Writes the old file at `path` holding the records.
inline void WriteOldNoteFile(const std::string& path, const std::vector<Res>& records, bool sidecar = false)
{
    qb::forks::Image image;
    image.magic = sidecar ? qb::forks::kAppleDoubleMagic : qb::forks::kAppleSingleMagic;
    std::vector<uint8_t> info(32, 0);
    std::memcpy(info.data(), "zNDBzMKT", 8);
    image.set(qb::forks::kEntryFinderInfo, info);
    image.set(qb::forks::kEntryResource, Fork(records));
    WriteBytes(sidecar ? qb::forks::SidecarPath(path) : path, qb::forks::Build(image));
    if (sidecar)
        WriteBytes(path, {});
}

} // namespace oldtest
