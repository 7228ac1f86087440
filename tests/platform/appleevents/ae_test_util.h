// Small helpers for the descriptor tests: owning descriptors, and big-endian values in and out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appleevents/appleevents.h"
#include "platform/base/byteio.h"

namespace aetest {

using Bytes = std::vector<uint8_t>;

// Disposes its descriptor at the end of the scope.
struct Desc {
    AEDesc d;
    Desc() = default;
    // Copying is disabled because two copies would dispose the same descriptor data twice.
    Desc(const Desc&) = delete;
    Desc& operator=(const Desc&) = delete;
    ~Desc() { AEDisposeDesc(&d); }
};

inline Bytes BE32(uint32_t v)
{
    Bytes b;
    qb::ByteWriter(b).u32(v);
    return b;
}
inline Bytes BE16(uint16_t v)
{
    Bytes b;
    qb::ByteWriter(b).u16(v);
    return b;
}

// Asks for the size first and then copies that many bytes, so the result is the stored form, with
// numbers still big-endian.
inline Bytes DataOf(const AEDesc* d)
{
    Bytes b(size_t(AEGetDescDataSize(d)));
    AEGetDescData(d, b.data(), Size(b.size()));
    return b;
}

inline std::string TextOf(const AEDesc* d)
{
    Bytes b = DataOf(d);
    return std::string(b.begin(), b.end());
}

// A size other than four bytes records a test failure and yields 0, so the calling test carries on
// without reading past the data.
inline int32_t LongOf(const AEDesc* d)
{
    Bytes b = DataOf(d);
    EXPECT_EQ(b.size(), 4u);
    return b.size() == 4 ? qb::ByteReader(b.data(), 4).s32() : 0;
}

// On success the caller owns the new descriptor; passing the d of a Desc gets it disposed.
inline OSErr MakeLong(int32_t v, AEDesc* out)
{
    Bytes b = BE32(uint32_t(v));
    return AECreateDesc(typeSInt32, b.data(), 4, out);
}

inline OSErr MakeCode(DescType type, uint32_t code, AEDesc* out)
{
    Bytes b = BE32(code);
    return AECreateDesc(type, b.data(), 4, out);
}

inline OSErr MakeText(const std::string& s, AEDesc* out)
{
    return AECreateDesc(typeChar, s.data(), Size(s.size()), out);
}

} // namespace aetest
