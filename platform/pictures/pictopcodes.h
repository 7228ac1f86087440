// Opcodes of the classic picture format. Version 1 pictures use one-byte opcodes with
// unaligned data; version 2 uses two-byte opcodes and pads every opcode's data to an even length.
#pragma once

#include <cstdint>

namespace qb::pict {

enum Opcode : uint16_t {
    kOpNOP = 0x0000,
    kOpClip = 0x0001,
    kOpBkPat = 0x0002,
    kOpTxFont = 0x0003,
    kOpTxFace = 0x0004,
    kOpTxMode = 0x0005,
    kOpSpExtra = 0x0006,
    kOpPnSize = 0x0007,
    kOpPnMode = 0x0008,
    kOpPnPat = 0x0009,
    kOpFillPat = 0x000A,
    kOpOvSize = 0x000B,
    kOpOrigin = 0x000C,
    kOpTxSize = 0x000D,
    kOpFgColor = 0x000E,
    kOpBkColor = 0x000F,
    kOpTxRatio = 0x0010,
    kOpVersion = 0x0011,
    kOpBkPixPat = 0x0012,
    kOpPnPixPat = 0x0013,
    kOpFillPixPat = 0x0014,
    kOpPnLocHFrac = 0x0015,
    kOpChExtra = 0x0016,
    kOpRGBFgCol = 0x001A,
    kOpRGBBkCol = 0x001B,
    kOpHiliteMode = 0x001C,
    kOpHiliteColor = 0x001D,
    kOpDefHilite = 0x001E,
    kOpOpColor = 0x001F,
    kOpLine = 0x0020,
    kOpLineFrom = 0x0021,
    kOpShortLine = 0x0022,
    kOpShortLineFrom = 0x0023,
    kOpLongText = 0x0028,
    kOpDHText = 0x0029,
    kOpDVText = 0x002A,
    kOpDHDVText = 0x002B,
    kOpFontName = 0x002C,
    kOpLineJustify = 0x002D,
    kOpGlyphState = 0x002E,
    kOpFrameRect = 0x0030, // +1 paint, +2 erase, +3 invert, +4 fill; +8 the "same" forms
    kOpFrameRRect = 0x0040,
    kOpFrameOval = 0x0050,
    kOpFrameArc = 0x0060,
    kOpFramePoly = 0x0070,
    kOpFrameRgn = 0x0080,
    kOpBitsRect = 0x0090,
    kOpBitsRgn = 0x0091,
    kOpPackBitsRect = 0x0098,
    kOpPackBitsRgn = 0x0099,
    kOpDirectBitsRect = 0x009A,
    kOpDirectBitsRgn = 0x009B,
    kOpShortComment = 0x00A0,
    kOpLongComment = 0x00A1,
    kOpEndPic = 0x00FF,
    kOpVersion2 = 0x02FF,
    kOpHeader = 0x0C00,
    kOpCompressedQT = 0x8200,
    kOpUncompressedQT = 0x8201,
};

// The five shape verbs, in opcode order (the low three bits of a shape opcode).
enum class Verb : uint8_t { Frame = 0, Paint = 1, Erase = 2, Invert = 3, Fill = 4 };

// How the data of an opcode is laid out, for skipping opcodes we do not draw.
enum class DataKind : uint8_t {
    Fixed, // `length` bytes
    Word16Len, // a 16-bit length, then that many bytes
    Long32Len, // a 32-bit length, then that many bytes
    Region, // a region record (its own size word)
    Polygon, // a polygon record (its own size word)
    Special, // decoded by the reader (text, pixel data, comments, pixel patterns)
    End,
};

struct OpcodeInfo {
    DataKind kind;
    uint32_t length; // for Fixed
};

// The data layout of an opcode, by the tables of both versions (version 1 only has the
// opcodes below 0x100).
OpcodeInfo DescribeOpcode(uint16_t op);

} // namespace qb::pict
