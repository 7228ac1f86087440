// Colour icons ("cicn") built byte by byte for the tests, from their rows of mask, one-bit image
// and pixels.
#pragma once

#include "platform/base/byteio.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qb::test {

// `rows` copies of `row`, one after another.
inline std::vector<uint8_t> RepeatRows(int rows, std::initializer_list<uint8_t> row)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < rows; ++y)
        out.insert(out.end(), row);
    return out;
}

// A colour table (seed 0, flags 0) of entries {value, red, green, blue}.
inline void PutColourTable(qb::ByteWriter& w, std::initializer_list<std::array<uint16_t, 4>> entries)
{
    w.u32(0);
    w.u16(0);
    w.u16(uint16_t(entries.size() - 1));
    for (const auto& e : entries)
        for (uint16_t v : e)
            w.u16(v);
}

// The bytes a row of a one-bit image `width` pixels wide takes (whole 16-bit words).
constexpr int BitRowBytes(int width) { return (width + 15) / 16 * 2; }

// A width x height "cicn" of 2-bit pixels (width a multiple of 4) whose colour table maps
// 0 white, 1 red, 2 blue (3 missing). `mask` and `bits` hold `height` one-bit rows of
// BitRowBytes(width) bytes, `pixels` `height` rows of width / 4 bytes.
inline std::vector<uint8_t> ColourIconBytes(int16_t width, int16_t height, const std::vector<uint8_t>& mask,
    const std::vector<uint8_t>& bits, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> b;
    qb::ByteWriter w(b);
    auto bounds = [&] {
        w.s16(0);
        w.s16(0);
        w.s16(height);
        w.s16(width);
    };
    // Pixel map.
    w.u32(0);
    w.u16(uint16_t(0x8000 | (width / 4)));
    bounds();
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.u32(0x00480000);
    w.u32(0x00480000);
    w.u16(0);
    w.u16(2); // pixel size
    w.u16(1);
    w.u16(2);
    w.u32(0);
    w.u32(0);
    w.u32(0);
    // Mask and one-bit image headers, the data handle, then their rows.
    w.u32(0);
    w.u16(uint16_t(BitRowBytes(width)));
    bounds();
    w.u32(0);
    w.u16(uint16_t(BitRowBytes(width)));
    bounds();
    w.u32(0);
    w.bytes(mask.data(), mask.size());
    w.bytes(bits.data(), bits.size());
    PutColourTable(w, { { 0, 0xFFFF, 0xFFFF, 0xFFFF }, { 1, 0xFFFF, 0, 0 }, { 2, 0, 0, 0xFFFF } });
    w.bytes(pixels.data(), pixels.size());
    return b;
}

} // namespace qb::test
