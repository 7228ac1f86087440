/*
 * Tells how many bytes of data follow a picture opcode, or which kind of length field or record
 * announces them, so that a reader can step over opcodes it does not draw. The function is a plain
 * lookup without state: wide opcodes are settled by range, named ones by a switch, and the
 * remaining shape and reserved codes by their bits or range. The tests run in order, and later
 * ones rely on earlier ones having returned. A fixed length covers the data only, not the opcode
 * itself or any padding.
 */
#include "platform/pictures/pictopcodes.h"

namespace qb::pict {

OpcodeInfo DescribeOpcode(uint16_t op)
{
    auto fixed = [](uint32_t n) { return OpcodeInfo { DataKind::Fixed, n }; };
    if (op >= 0x8100)
        return { DataKind::Long32Len, 0 };
    if (op >= 0x8000)
        return fixed(0);
    if (op >= 0x0100)
        return fixed(uint32_t(op >> 8) * 2); // 0x02FF: 4 bytes; 0x0C00 header: 24; 0x7Fxx: 254
    switch (op) {
    case kOpNOP:
        return fixed(0);
    case kOpClip:
        return { DataKind::Region, 0 };
    case kOpBkPat:
    case kOpPnPat:
    case kOpFillPat:
        return fixed(8);
    case kOpTxFont:
    case kOpTxMode:
    case kOpPnMode:
    case kOpTxSize:
        return fixed(2);
    case kOpTxFace:
        return fixed(1);
    case kOpSpExtra:
    case kOpPnSize:
    case kOpOvSize:
    case kOpOrigin:
        return fixed(4);
    case kOpFgColor:
    case kOpBkColor:
        return fixed(4);
    case kOpTxRatio:
        return fixed(8);
    case kOpVersion:
        return fixed(1); // version 2 reads a second byte (0xFF) as its data
    case kOpBkPixPat:
    case kOpPnPixPat:
    case kOpFillPixPat:
        return { DataKind::Special, 0 };
    case kOpPnLocHFrac:
    case kOpChExtra:
        return fixed(2);
    case 0x17:
    case 0x18:
    case 0x19:
        return fixed(0);
    case kOpRGBFgCol:
    case kOpRGBBkCol:
    case kOpHiliteColor:
    case kOpOpColor:
        return fixed(6);
    case kOpHiliteMode:
    case kOpDefHilite:
        return fixed(0);
    case kOpLine:
        // Two points of four bytes each. The From forms leave out the start, and the short forms
        // store the end as two one-byte offsets, giving 4 + 2 = 6.
        return fixed(8);
    case kOpLineFrom:
        return fixed(4);
    case kOpShortLine:
        return fixed(6);
    case kOpShortLineFrom:
        return fixed(2);
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
        return { DataKind::Word16Len, 0 };
    case kOpLongText:
    case kOpDHText:
    case kOpDVText:
    case kOpDHDVText:
        return { DataKind::Special, 0 };
    case kOpFontName:
    case kOpLineJustify:
    case kOpGlyphState:
    case 0x2F:
        return { DataKind::Word16Len, 0 };
    case kOpShortComment:
        return fixed(2);
    case kOpLongComment:
        return { DataKind::Special, 0 };
    case kOpEndPic:
        return { DataKind::End, 0 };
    default:
        break;
    }
    // Bits 4 to 7 name the shape and bit 3 marks the form that reuses the last shape, so 0x31
    // carries an 8-byte rectangle and 0x39 nothing.
    if (op >= 0x30 && op <= 0x8F) {
        unsigned group = op & 0xF0;
        bool same = (op & 0x08) != 0;
        if (group == 0x70)
            return same ? fixed(0) : OpcodeInfo { DataKind::Polygon, 0 };
        if (group == 0x80)
            return same ? fixed(0) : OpcodeInfo { DataKind::Region, 0 };
        // An arc adds two 16-bit angles to the rectangle, 8 + 4 = 12, and its "same" form still
        // carries the angles.
        if (group == 0x60)
            return fixed(same ? 4 : 12);
        return fixed(same ? 0 : 8);
    }
    if (op >= 0x90 && op <= 0x9F) {
        if (op == kOpBitsRect || op == kOpBitsRgn || op == kOpPackBitsRect || op == kOpPackBitsRgn
            || op == kOpDirectBitsRect || op == kOpDirectBitsRgn)
            return { DataKind::Special, 0 };
        return { DataKind::Word16Len, 0 };
    }
    if (op >= 0xA2 && op <= 0xAF)
        return { DataKind::Word16Len, 0 };
    if (op >= 0xB0 && op <= 0xCF)
        return fixed(0);
    return { DataKind::Long32Len, 0 }; // 0xD0-0xFE
}

} // namespace qb::pict
