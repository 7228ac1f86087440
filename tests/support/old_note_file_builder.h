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

// A 'WSiz' 400 of the version and length: window 20, 30, 400 x 300; spare values 7 and 8,
// flag 1; zoom 11, 12, 13, 14; two formats, head format 0, body format -1; the valid bit when
// `valid`; dates 0x12345678 and 0x9ABCDEF0.
inline std::vector<uint8_t> OldWindowRecord(int version, size_t size, bool valid)
{
    std::vector<uint8_t> r(size, 0);
    auto put = [&](size_t at, int v) {
        if (at + 2 <= size)
            r[at] = uint8_t(v >> 8), r[at + 1] = uint8_t(v);
    };
    put(0, 20), put(2, 30), put(4, 400), put(6, 300); // left, top, width, height
    put(14, version);
    put(16, 7), put(18, 8);
    if (size > 20)
        r[20] = 1;
    put(22, 11), put(24, 12), put(26, 13), put(28, 14);
    put(34, 2), put(36, 0), put(38, -1);
    put(44, valid ? 1 : 0);
    put(46, 0x1234), put(48, 0x5678), put(50, 0x9ABC), put(52, 0xDEF0);
    return r;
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
