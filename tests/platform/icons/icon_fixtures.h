// Icon and cursor data built byte by byte, shared by the icon tests.
#pragma once

#include "platform/base/byteio.h"
#include "support/colour_icon_bytes.h"

#include <cstdint>
#include <vector>

namespace fixtures {

// An 8 x 4 "cicn" with 2-bit pixels: rows repeat the values 0 1 2 3 0 1 2 3, the table maps
// 0 white, 1 red, 2 blue (3 missing); the mask clears column 7; the one-bit image is all set.
inline std::vector<uint8_t> SampleCIcon()
{
    using qb::test::RepeatRows;
    return qb::test::ColourIconBytes(
        8, 4, RepeatRows(4, { 0xFE, 0 }), RepeatRows(4, { 0xFF, 0 }), RepeatRows(4, { 0x1B, 0x1B }));
}

// A "crsr" whose colour image is 16 x 16 at 2 bits: row 0 starts with values 1 (green) and
// 2 (blue); the mask sets row 0 only; hot spot (v 2, h 1).
inline std::vector<uint8_t> SampleCrsr()
{
    std::vector<uint8_t> b;
    qb::ByteWriter w(b);
    w.u16(0x8001);
    w.u32(96); // pixel map
    w.u32(96 + 50); // pixel data
    w.u32(0);
    w.u16(0);
    w.u32(0);
    w.zeros(32); // one-bit data
    w.u16(0xFFFF); // mask row 0
    w.zeros(30);
    w.s16(2);
    w.s16(1);
    w.u32(0);
    w.u32(0);
    // Pixel map at 96.
    w.u32(0);
    w.u16(0x8000 | 4);
    w.s16(0);
    w.s16(0);
    w.s16(16);
    w.s16(16);
    w.zeros(2 + 2 + 4 + 4 + 4 + 2);
    w.u16(2);
    w.u16(1);
    w.u16(2);
    w.u32(0);
    w.u32(96 + 50 + 64); // colour table after the pixels
    w.u32(0);
    // Pixels at 146: 16 rows of 4 bytes.
    w.u8(0x60); // 01 10 00 00
    w.zeros(63);
    qb::test::PutColourTable(w, { { 0, 0xFFFF, 0xFFFF, 0xFFFF }, { 1, 0, 0xFFFF, 0 }, { 2, 0, 0, 0xFFFF } });
    return b;
}

} // namespace fixtures
