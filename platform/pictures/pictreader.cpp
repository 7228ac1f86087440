/*
 * Replays a stored QuickDraw picture as calls on a PictSink. ParseHeader settles the version,
 * frame and resolution, then Reader::run fetches opcodes one at a time and gives them to step,
 * which reads the operands and calls the sink, or passes what it does not handle to skip. The
 * origin, pen position, text position and last shapes persist between opcodes, because later
 * opcodes are stored relative to them. Bitmaps and pixel patterns are unpacked by readPixels,
 * while compressed images go to the JPEG decoder. The handlers share one ByteReader, so each must
 * consume exactly its own operands or the next opcode is read from the wrong place.
 */
#include "platform/pictures/pictreader.h"

#include "platform/base/intlimits.h"
#include "platform/pictures/packbits.h"
#include "platform/pictures/pictjpeg.h"
#include "platform/quickdraw/qdtypes.h"

#include <algorithm>

namespace qb::pict {

namespace {

// Turns the classic QuickDraw color numbers into RGB, so the sink receives old-style and RGB color
// opcodes through the same foreColor and backColor calls.
RGBColor OldStyleColor(int32_t c)
{
    switch (c) {
    case 30:
        return { 0xFFFF, 0xFFFF, 0xFFFF }; // white
    case 69:
        return { 0xFC00, 0xF37D, 0x052F }; // yellow
    case 137:
        return { 0xF2D7, 0x0856, 0x84EC }; // magenta
    case 205:
        return { 0xDD6B, 0x08C2, 0x06A2 }; // red
    case 273:
        return { 0x0241, 0xAB54, 0xEAFF }; // cyan
    case 341:
        return { 0x0000, 0x8000, 0x11B0 }; // green
    case 409:
        return { 0x0000, 0x0000, 0xD400 }; // blue
    default:
        return { 0, 0, 0 }; // black and anything unknown
    }
}

// Pixel-map fields after rowBytes and bounds.
struct PixMapFields {
    // The defaults describe a one-bit image. readBits passes them on unchanged for a plain bitmap,
    // where readPixels takes the depth from isPixMap instead.
    int16_t pmVersion = 0;
    int16_t packType = 0;
    int32_t packSize = 0;
    int16_t pixelType = 0;
    int16_t pixelSize = 1;
    int16_t cmpCount = 1;
    int16_t cmpSize = 1;
};

// Reads the stored form of a bits opcode's pixels, row by row.
class Reader {
public:
    // Holds the sink by reference and reads from the caller's buffer, so both must outlive the
    // Reader.
    Reader(const uint8_t* data, size_t size, PictSink& sink)
        : in_(data, size)
        , sink_(sink)
    {
    }

    PictStatus run();

private:
    // Handles one opcode whose number has already been consumed. On Ok the reader must stand just
    // past the operands; run adds the version 2 padding itself.
    PictStatus step(uint16_t op);
    bool readPixPat(PictPixPat& out);
    bool readColorTable(std::array<uint32_t, 256>& lut);
    PictStatus readBits(uint16_t op);
    PictStatus readCompressed(uint32_t length);
    bool readPixels(PictImage& img, int rowBytes, bool isPixMap, bool packed, const PixMapFields& pm,
        const std::array<uint32_t, 256>& lut);
    PictStatus skip(uint16_t op);
    PictStatus text(Point loc);

    // Converts a stored point to sink coordinates by subtracting the current origin. With
    // origin_.h at 10, a stored h of 25 reaches the sink as 15. The result is clamped, so extreme
    // values stick at the 16-bit limits instead of wrapping round.
    Point P(Point p) const { return { Clamp16(p.v - origin_.v), Clamp16(p.h - origin_.h) }; }
    Rect R(const Rect& r) const
    {
        return { Clamp16(r.top - origin_.v), Clamp16(r.left - origin_.h), Clamp16(r.bottom - origin_.v),
            Clamp16(r.right - origin_.h) };
    }
    // Moves a region in place, so it must run only once per shape that was read. The early return
    // spares the walk over the rectangles while the origin is still zero.
    void offset(RegionShape& s) const
    {
        if (!origin_.v && !origin_.h)
            return;
        s.bounds = R(s.bounds);
        for (Rect& r : s.rects)
            r = R(r);
    }
    void offset(PolygonShape& s) const
    {
        if (!origin_.v && !origin_.h)
            return;
        s.bounds = R(s.bounds);
        for (Point& p : s.points)
            p = P(p);
    }

    ByteReader in_;
    PictSink& sink_;
    int version_ = 0;
    // Running sum of the origin opcodes. It is subtracted when coordinates go to the sink.
    Point origin_;
    // Kept as stored, before the origin is subtracted, so that relative lines add their deltas in
    // the same coordinate space. The same holds for textLoc_.
    Point penLoc_;
    Point textLoc_;
    Point ovalSize_;
    // Kept as stored and converted on each draw, unlike lastPoly_ and lastRegion_, which are
    // already in sink coordinates.
    Rect lastRect_;
    PolygonShape lastPoly_;
    RegionShape lastRegion_;
    // Goes up each time a drawing opcode brings a new region. A "same region" opcode passes the
    // old number again, so an equal number means an unchanged lastRegion_.
    uint32_t regionSerial_ = 0;
};

// Leaves the reader at the first opcode to replay. A false result with the reader still ok means
// an unknown version; otherwise the data ran out. run relies on that difference to choose its
// status.
bool ParseHeader(ByteReader& in, PictHeader& h)
{
    // Clears what an earlier call left behind, since PictureDataOffset parses twice into the same
    // header.
    h = {};
    in.u16(); // picSize: only the low 16 bits of the size, not trusted
    h.frame = ReadRect(in);
    h.sourceRect = h.frame;
    uint8_t b0 = in.u8();
    uint8_t b1 = in.u8();
    if (!in.ok())
        return false;
    // Version 1 has one-byte opcodes, so its version opcode 0x11 and version number 0x01 fill just
    // two bytes.
    if (b0 == 0x11 && b1 == 0x01) {
        h.version = 1;
        return true;
    }
    // Version 2 stores the version opcode as the word 0x0011 followed by 0x02FF. The order of the
    // tests matters, as the second word is consumed only when the first two bytes match.
    if (b0 != 0x00 || b1 != 0x11 || in.u16() != 0x02FF || !in.ok())
        return false;
    h.version = 2;
    // The optional header opcode: version -1 (a fixed-point bounding box) or -2 (resolution
    // and the source rectangle the opcodes are drawn in).
    size_t at = in.pos();
    if (in.u16() != kOpHeader || !in.has(24)) {
        // Something other than a full header opcode follows, so go back and let run read these
        // bytes as an ordinary opcode.
        in.seek(at);
        return true;
    }
    int16_t headerVersion = in.s16();
    if (headerVersion == -2) {
        // This branch reads 2 + 4 + 4 + 8 + 4 = 22 bytes after the header version, the same amount
        // the other branch skips. Both therefore end at the 24 bytes checked above.
        in.skip(2);
        h.hRes = in.s32();
        h.vRes = in.s32();
        Rect src = ReadRect(in);
        in.skip(4);
        // An empty source rectangle is ignored, which leaves the frame as the source rectangle.
        if (src.bottom > src.top && src.right > src.left)
            h.sourceRect = src;
        // One bad resolution replaces both, so the pair stays consistent at 72 dpi.
        if (h.hRes <= 0 || h.vRes <= 0)
            h.hRes = h.vRes = IntToFixed(72);
    } else {
        in.skip(22);
    }
    return in.ok();
}

// Runs until the end opcode or the first failure. Sink calls made before a failure are not undone,
// so a caller that gets an error may already have received part of the picture.
PictStatus Reader::run()
{
    PictHeader header;
    // A reader that is still ok means the bytes were there but the version was not recognized.
    if (!ParseHeader(in_, header))
        return in_.ok() ? PictStatus::Unsupported : PictStatus::Truncated;
    version_ = header.version;
    sink_.header(header);
    for (;;) {
        // Version 2 opcodes start at even offsets, so operands of odd length are followed by a pad
        // byte. The offset counts from the start of the buffer, which must therefore be the start
        // of the picture.
        if (version_ == 2 && (in_.pos() & 1))
            in_.skip(1);
        size_t opSize = version_ == 2 ? 2 : 1;
        if (!in_.has(opSize))
            return PictStatus::Truncated;
        uint16_t op = version_ == 2 ? in_.u16() : in_.u8();
        if (op == kOpEndPic)
            return PictStatus::Ok;
        PictStatus st = step(op);
        if (st != PictStatus::Ok)
            return st;
        // Catches a handler that returned Ok although one of its reads ran past the end.
        if (!in_.ok())
            return PictStatus::Truncated;
    }
}

// Shared tail of the four text opcodes: a length byte, then the characters. loc is in stored
// coordinates and is converted only for the sink.
PictStatus Reader::text(Point loc)
{
    uint8_t count = in_.u8();
    const uint8_t* chars = in_.view(count);
    if (!chars || !in_.ok())
        return PictStatus::Truncated;
    // Remembers where this string starts, not where it ends, because the next relative text opcode
    // counts from the start.
    textLoc_ = loc;
    sink_.text(P(loc), chars, count);
    return PictStatus::Ok;
}

// Consumes the operands of an opcode that step does not draw, using the layout given by
// DescribeOpcode. Without this the position of the next opcode would be unknown, which is why a
// kind with no known layout ends the replay as Unsupported.
PictStatus Reader::skip(uint16_t op)
{
    OpcodeInfo info = DescribeOpcode(op);
    switch (info.kind) {
    case DataKind::Fixed:
        return in_.skip(info.length) ? PictStatus::Ok : PictStatus::Truncated;
    case DataKind::Word16Len: {
        uint16_t n = in_.u16();
        return in_.skip(n) ? PictStatus::Ok : PictStatus::Truncated;
    }
    case DataKind::Long32Len: {
        uint32_t n = in_.u32();
        return in_.skip(n) ? PictStatus::Ok : PictStatus::Truncated;
    }
    // Regions and polygons are parsed and thrown away, since reading them is what moves the reader
    // past them.
    case DataKind::Region: {
        RegionShape r;
        return ReadRegion(in_, r) ? PictStatus::Ok : PictStatus::BadData;
    }
    case DataKind::Polygon: {
        PolygonShape p;
        return ReadPolygon(in_, p) ? PictStatus::Ok : PictStatus::BadData;
    }
    case DataKind::Special:
    case DataKind::End:
        break;
    }
    return PictStatus::Unsupported;
}

PictStatus Reader::step(uint16_t op)
{
    // These helpers do not report failure themselves. Their callers test in_.ok() before using the
    // value, so the sink never sees a color or pattern that was cut short.
    auto rgb = [&] {
        RGBColor c;
        c.red = in_.u16();
        c.green = in_.u16();
        c.blue = in_.u16();
        return c;
    };
    auto pattern = [&] {
        Pattern8 p {};
        in_.bytes(p.data(), 8);
        return p;
    };
    // Gives the status after fixed operands have been read. The handlers below call the sink only
    // under the same in_.ok() test.
    auto good = [&] { return in_.ok() ? PictStatus::Ok : PictStatus::Truncated; };

    switch (op) {
    case kOpNOP:
        return PictStatus::Ok;
    case kOpClip: {
        RegionShape r;
        if (!ReadRegion(in_, r))
            return PictStatus::BadData;
        offset(r);
        sink_.clip(r);
        return PictStatus::Ok;
    }
    case kOpBkPat: {
        Pattern8 p = pattern();
        if (in_.ok())
            sink_.backPattern(p);
        return good();
    }
    case kOpPnPat: {
        Pattern8 p = pattern();
        if (in_.ok())
            sink_.penPattern(p);
        return good();
    }
    case kOpFillPat: {
        Pattern8 p = pattern();
        if (in_.ok())
            sink_.fillPattern(p);
        return good();
    }
    case kOpTxFont: {
        int16_t v = in_.s16();
        if (in_.ok())
            sink_.textFont(v);
        return good();
    }
    case kOpTxFace: {
        uint8_t v = in_.u8();
        if (in_.ok())
            sink_.textFace(v);
        return good();
    }
    case kOpTxMode: {
        int16_t v = in_.s16();
        if (in_.ok())
            sink_.textMode(v);
        return good();
    }
    case kOpSpExtra: {
        Fixed v = in_.s32();
        if (in_.ok())
            sink_.spaceExtra(v);
        return good();
    }
    case kOpPnSize: {
        Point v = ReadPoint(in_);
        if (in_.ok())
            sink_.penSize(v);
        return good();
    }
    case kOpPnMode: {
        int16_t v = in_.s16();
        if (in_.ok())
            sink_.penMode(v);
        return good();
    }
    case kOpOvSize:
        ovalSize_ = ReadPoint(in_);
        return good();
    // The horizontal delta comes first here, the reverse of a stored point. The deltas add to the
    // origin: 10 followed by 5 gives 15.
    case kOpOrigin: {
        int16_t dh = in_.s16();
        int16_t dv = in_.s16();
        origin_.h = Clamp16(origin_.h + dh);
        origin_.v = Clamp16(origin_.v + dv);
        return good();
    }
    case kOpTxSize: {
        int16_t v = in_.s16();
        if (in_.ok())
            sink_.textSize(v);
        return good();
    }
    case kOpFgColor: {
        int32_t v = in_.s32();
        if (in_.ok())
            sink_.foreColor(OldStyleColor(v));
        return good();
    }
    case kOpBkColor: {
        int32_t v = in_.s32();
        if (in_.ok())
            sink_.backColor(OldStyleColor(v));
        return good();
    }
    case kOpTxRatio: {
        Point n = ReadPoint(in_);
        Point d = ReadPoint(in_);
        if (in_.ok())
            sink_.textRatio(n, d);
        return good();
    }
    // A version opcode met again inside the stream. Only its operand is skipped, and version_
    // keeps the value from the header.
    case kOpVersion:
        return in_.skip(version_ == 2 ? 2 : 1) ? PictStatus::Ok : PictStatus::Truncated;
    case kOpBkPixPat:
    case kOpPnPixPat:
    case kOpFillPixPat: {
        PictPixPat pp;
        // A false result with the reader still ok means an unknown pattern type or unusable pixel
        // data rather than missing bytes.
        if (!readPixPat(pp))
            return in_.ok() ? PictStatus::BadData : PictStatus::Truncated;
        if (op == kOpBkPixPat)
            sink_.backPixPat(pp);
        else if (op == kOpPnPixPat)
            sink_.penPixPat(pp);
        else
            sink_.fillPixPat(pp);
        return PictStatus::Ok;
    }
    case kOpChExtra: {
        int16_t v = in_.s16();
        if (in_.ok())
            sink_.charExtra(v);
        return good();
    }
    case kOpRGBFgCol: {
        RGBColor c = rgb();
        if (in_.ok())
            sink_.foreColor(c);
        return good();
    }
    case kOpRGBBkCol: {
        RGBColor c = rgb();
        if (in_.ok())
            sink_.backColor(c);
        return good();
    }
    case kOpHiliteColor: {
        RGBColor c = rgb();
        if (in_.ok())
            sink_.hiliteColor(c);
        return good();
    }
    case kOpOpColor: {
        RGBColor c = rgb();
        if (in_.ok())
            sink_.opColor(c);
        return good();
    }
    case kOpHiliteMode:
        sink_.hiliteMode();
        return PictStatus::Ok;
    case kOpDefHilite:
        sink_.defaultHilite();
        return PictStatus::Ok;
    case kOpLine: {
        Point a = ReadPoint(in_);
        Point b = ReadPoint(in_);
        if (!in_.ok())
            return PictStatus::Truncated;
        sink_.line(P(a), P(b));
        // The pen moves to the unconverted end point, so a following line-from opcode is shifted
        // by the origin once, when drawn.
        penLoc_ = b;
        return PictStatus::Ok;
    }
    case kOpLineFrom: {
        Point b = ReadPoint(in_);
        if (!in_.ok())
            return PictStatus::Truncated;
        sink_.line(P(penLoc_), P(b));
        penLoc_ = b;
        return PictStatus::Ok;
    }
    case kOpShortLine:
    case kOpShortLineFrom: {
        // The full form stores its start point, while the "from" form continues at the pen. The
        // point has to be read before the deltas because it precedes them in the data.
        Point a = op == kOpShortLine ? ReadPoint(in_) : penLoc_;
        int8_t dh = in_.s8();
        int8_t dv = in_.s8();
        if (!in_.ok())
            return PictStatus::Truncated;
        Point b { Clamp16(a.v + dv), Clamp16(a.h + dh) };
        sink_.line(P(a), P(b));
        penLoc_ = b;
        return PictStatus::Ok;
    }
    case kOpLongText:
        return text(ReadPoint(in_));
    case kOpDHText: {
        // Text deltas are unsigned, so these opcodes move the text position only right or down, by
        // 0 to 255.
        uint8_t dh = in_.u8();
        return text({ textLoc_.v, Clamp16(textLoc_.h + dh) });
    }
    case kOpDVText: {
        uint8_t dv = in_.u8();
        return text({ Clamp16(textLoc_.v + dv), textLoc_.h });
    }
    case kOpDHDVText: {
        uint8_t dh = in_.u8();
        uint8_t dv = in_.u8();
        return text({ Clamp16(textLoc_.v + dv), Clamp16(textLoc_.h + dh) });
    }
    case kOpFontName: {
        uint16_t length = in_.u16();
        const uint8_t* data = in_.view(length);
        if (!data || !in_.ok())
            return PictStatus::Truncated;
        // The name is parsed inside its own reader, limited to the operand length. A malformed
        // name is dropped and the picture continues, because in_ is already past the operand.
        ByteReader r(data, length);
        int16_t id = r.s16();
        uint8_t n = r.u8();
        const uint8_t* name = r.view(n);
        if (name && r.ok())
            sink_.fontName(id, std::string(reinterpret_cast<const char*>(name), n));
        return PictStatus::Ok;
    }
    case kOpShortComment: {
        int16_t kind = in_.s16();
        if (!in_.ok())
            return PictStatus::Truncated;
        sink_.comment(kind, nullptr, 0);
        return PictStatus::Ok;
    }
    case kOpLongComment: {
        int16_t kind = in_.s16();
        uint16_t size = in_.u16();
        const uint8_t* data = in_.view(size);
        if (!data || !in_.ok())
            return PictStatus::Truncated;
        sink_.comment(kind, data, size);
        return PictStatus::Ok;
    }
    case kOpBitsRect:
    case kOpBitsRgn:
    case kOpPackBitsRect:
    case kOpPackBitsRgn:
    case kOpDirectBitsRect:
    case kOpDirectBitsRgn:
        return readBits(op);
    case kOpCompressedQT: {
        uint32_t length = in_.u32();
        if (!in_.ok())
            return PictStatus::Truncated;
        return readCompressed(length);
    }
    default:
        break;
    }

    // The shape opcodes are a grid: the high digit is the shape, bit 3 means "reuse the last
    // shape" and the low three bits are the verb. For example, 0x39 is rectangle, same, verb 1.
    // Low digits 5 to 7 and 0xD to 0xF are no verbs and go to skip.
    if (op >= 0x30 && op <= 0x8F && (op & 0x0F) <= 0x0C && (op & 0x07) <= 4) {
        Verb verb = Verb(op & 0x07);
        bool same = (op & 0x08) != 0;
        switch (op & 0xF0) {
        case 0x30:
        case 0x40:
        case 0x50: {
            // Rectangles, round rectangles, ovals and arcs share lastRect_, so a "same" opcode
            // reuses the latest rectangle of any of these.
            if (!same)
                lastRect_ = ReadRect(in_);
            if (!in_.ok())
                return PictStatus::Truncated;
            Rect r = R(lastRect_);
            if ((op & 0xF0) == 0x30)
                sink_.rect(verb, r);
            else if ((op & 0xF0) == 0x40)
                sink_.roundRect(verb, r, ovalSize_);
            else
                sink_.oval(verb, r);
            return PictStatus::Ok;
        }
        case 0x60: {
            if (!same)
                lastRect_ = ReadRect(in_);
            // The angles are stored even in the "same" form; only the rectangle is left out.
            int16_t start = in_.s16();
            int16_t angle = in_.s16();
            if (!in_.ok())
                return PictStatus::Truncated;
            sink_.arc(verb, R(lastRect_), start, angle);
            return PictStatus::Ok;
        }
        case 0x70: {
            if (!same) {
                if (!ReadPolygon(in_, lastPoly_))
                    return in_.ok() ? PictStatus::BadData : PictStatus::Truncated;
                // Converted once, as the polygon is read. Doing it at the draw call would shift it
                // again with each repeat.
                offset(lastPoly_);
            }
            sink_.polygon(verb, lastPoly_);
            return PictStatus::Ok;
        }
        case 0x80: {
            if (!same) {
                if (!ReadRegion(in_, lastRegion_))
                    return in_.ok() ? PictStatus::BadData : PictStatus::Truncated;
                offset(lastRegion_);
                ++regionSerial_;
            }
            sink_.region(verb, lastRegion_, regionSerial_);
            return PictStatus::Ok;
        }
        default:
            break;
        }
    }
    return skip(op);
}

// Builds a lookup from pixel value to opaque ARGB. Values without an entry stay black. A false
// result means the table was cut short.
bool Reader::readColorTable(std::array<uint32_t, 256>& lut)
{
    lut.fill(0xFF000000u);
    in_.u32(); // seed
    uint16_t flags = in_.u16();
    uint16_t last = in_.u16();
    if (!in_.ok())
        return false;
    // The table stores its last index, so 255 means 256 entries.
    size_t count = size_t(last) + 1;
    if (last == 0xFFFF)
        count = 0; // an empty table is stored as -1
    // An entry takes 8 bytes: the value and three color components. Skipping more than is left
    // returns the reader's own failure.
    if (!in_.has(count * 8))
        return in_.skip(count * 8);
    // Marks slots filled through an entry's value. If entry 0 has value 1 and entry 1 has value 0,
    // slot 1 is set by entry 0 and marked, so entry 1 does not overwrite it and sets slot 0
    // instead.
    std::array<bool, 256> byValue {};
    for (size_t i = 0; i < count; ++i) {
        uint16_t value = in_.u16();
        uint16_t r = in_.u16();
        uint16_t g = in_.u16();
        uint16_t b = in_.u16();
        // Components are 16 bits wide and only the high byte is kept, so 0xDD6B becomes 0xDD.
        uint32_t px = 0xFF000000u | (uint32_t(r >> 8) << 16) | (uint32_t(g >> 8) << 8) | (b >> 8);
        // Device tables (kDeviceColorTable) are indexed by position; others by each entry's value,
        // which takes precedence over a positional match.
        if (i < 256 && !byValue[i])
            lut[i] = px;
        if (!(flags & kDeviceColorTable) && value < 256) {
            lut[value] = px;
            byValue[value] = true;
        }
    }
    return in_.ok();
}

// Reads the 8-byte pattern stored with both types, then either a plain color (type 2) or a full
// pixel map (type 1). On false, out may be partly filled; step then returns without passing it on.
bool Reader::readPixPat(PictPixPat& out)
{
    uint16_t type = in_.u16();
    in_.bytes(out.pattern.data(), 8);
    if (!in_.ok())
        return false;
    if (type == 2) {
        out.hasColor = true;
        out.color.red = in_.u16();
        out.color.green = in_.u16();
        out.color.blue = in_.u16();
        return in_.ok();
    }
    if (type != 1)
        return false;
    // The top two bits of the word are not part of the row length.
    uint16_t rowBytes = in_.u16() & 0x3FFF;
    out.image.bounds = ReadRect(in_);
    PixMapFields pm;
    pm.pmVersion = in_.s16();
    pm.packType = in_.s16();
    pm.packSize = in_.s32();
    in_.skip(8); // resolution
    pm.pixelType = in_.s16();
    pm.pixelSize = in_.s16();
    pm.cmpCount = in_.s16();
    pm.cmpSize = in_.s16();
    in_.skip(12); // planeBytes, pmTable, pmReserved
    std::array<uint32_t, 256> lut;
    if (!readColorTable(lut))
        return false;
    // Indexed as stored by the classic format; 32-bit patterns are written by our recorder.
    if (pm.pixelSize != 1 && pm.pixelSize != 2 && pm.pixelSize != 4 && pm.pixelSize != 8
        && pm.pixelSize != 32)
        return false;
    out.hasImage = true;
    return readPixels(out.image, rowBytes, true, true, pm, lut);
}

// Reads the operands in stored order: pixel map fields, color table, rectangles, mode, mask
// region, then pixels. The order is fixed by the data, so the mask has to be parsed before the
// pixels can be found.
PictStatus Reader::readBits(uint16_t op)
{
    bool direct = op == kOpDirectBitsRect || op == kOpDirectBitsRgn;
    // The region forms are the odd opcodes.
    bool masked = (op & 1) != 0;
    bool packed = op != kOpBitsRect && op != kOpBitsRgn;
    if (direct)
        in_.u32(); // base address slot, always 0xFF
    uint16_t rawRowBytes = in_.u16();
    // The flag in the row length, not the opcode, tells a pixel map from a plain bitmap, except
    // that direct opcodes always carry a pixel map.
    bool isPixMap = direct || (rawRowBytes & uint16_t(kPixMapFlag));
    int rowBytes = rawRowBytes & 0x3FFF;
    PictImage img;
    img.bounds = ReadRect(in_);
    PixMapFields pm;
    std::array<uint32_t, 256> lut;
    lut.fill(0xFF000000u);
    if (isPixMap) {
        pm.pmVersion = in_.s16();
        pm.packType = in_.s16();
        pm.packSize = in_.s32();
        in_.skip(8);
        pm.pixelType = in_.s16();
        pm.pixelSize = in_.s16();
        pm.cmpCount = in_.s16();
        pm.cmpSize = in_.s16();
        in_.skip(12);
        if (!direct && !readColorTable(lut))
            return in_.ok() ? PictStatus::BadData : PictStatus::Truncated;
    }
    Rect src = ReadRect(in_);
    Rect dst = ReadRect(in_);
    int16_t mode = in_.s16();
    if (!in_.ok())
        return PictStatus::Truncated;
    RegionShape mask;
    if (masked && !ReadRegion(in_, mask))
        return in_.ok() ? PictStatus::BadData : PictStatus::Truncated;
    if (isPixMap) {
        // Direct opcodes have no color table, so they allow only depths that hold the color in the
        // pixel. The others allow only depths that fit the 256-entry lookup.
        bool okDepth = direct
            ? (pm.pixelSize == 16 || pm.pixelSize == 32)
            : (pm.pixelSize == 1 || pm.pixelSize == 2 || pm.pixelSize == 4 || pm.pixelSize == 8);
        if (!okDepth)
            return PictStatus::BadData;
    }
    if (!readPixels(img, rowBytes, isPixMap, packed, pm, lut))
        return in_.ok() ? PictStatus::BadData : PictStatus::Truncated;
    // readPixels also succeeds when no rows are stored and leaves the size unset. Nothing is drawn
    // then, but the replay goes on.
    if (img.width > 0 && img.height > 0) {
        if (masked)
            offset(mask);
        // Bit 64 is cleared from the mode, so 64 becomes 0 and 65 becomes 1. src stays in image
        // coordinates; only dst and the mask follow the origin.
        sink_.bits(img, src, R(dst), int16_t(mode & ~64), masked ? &mask : nullptr);
    }
    return PictStatus::Ok;
}

// Reads the rows of an image into img (bounds set). Indexed and direct pixels become opaque
// ARGB; a plain bitmap stays one bit deep.
bool Reader::readPixels(PictImage& img, int rowBytes, bool isPixMap, bool packed, const PixMapFields& pm,
    const std::array<uint32_t, 256>& lut)
{
    int32_t width = int32_t(img.bounds.right) - img.bounds.left;
    int32_t height = int32_t(img.bounds.bottom) - img.bounds.top;
    if (height <= 0)
        return true; // no rows stored
    if (width <= 0)
        return false;
    int depth = isPixMap ? pm.pixelSize : 1;
    // The row must cover the full width, since the loops below index it by x without further
    // checks. A width of 17 at depth 4 needs 68 bits, so 8 bytes are too few and 9 are enough.
    if (size_t(rowBytes) * 8 < size_t(width) * depth)
        return false;
    if (size_t(width) * height > kMaxImagePixels)
        return false;

    // How each row is stored: raw, PackBits of bytes or of 16-bit words, or 32-bit pixels as
    // PackBits of component planes or as raw RGB triples.
    enum class Form { Raw, Packed, Packed16, Planes, RawRgb };
    Form form = Form::Raw;
    // Number of bytes in a row once unpacked. The RGB and plane forms replace it below, as they do
    // not store the fourth byte of each pixel.
    size_t rowOut = size_t(rowBytes);
    int packType = pm.packType;
    bool direct = isPixMap && depth >= 16;
    int cmpCount = 3;
    // Rows shorter than 8 bytes are stored unpacked, whatever the pack type says.
    if (!packed || rowBytes < 8) {
        form = Form::Raw;
    } else if (!direct) {
        form = packType == 1 ? Form::Raw : Form::Packed;
    } else {
        // Pack type 0 means the default for the depth: planes for 32 bits, packed words for 16.
        if (packType == 0)
            packType = depth == 32 ? 4 : 3;
        if (packType == 1)
            form = Form::Raw;
        else if (packType == 2 && depth == 32) {
            form = Form::RawRgb;
            rowOut = size_t(width) * 3;
        } else if (packType == 3 && depth == 16)
            form = Form::Packed16;
        else if (packType == 4 && depth == 32) {
            form = Form::Planes;
            cmpCount = pm.cmpCount == 4 ? 4 : 3;
            rowOut = size_t(width) * cmpCount;
        } else
            return false;
    }
    if (form == Form::Packed16 && (rowOut & 1))
        return false;

    // Refuse sizes the remaining data cannot hold before allocating anything.
    size_t countSize = rowBytes > 250 ? 2 : 1;
    size_t minRow = rowOut;
    if (form == Form::Packed || form == Form::Planes)
        minRow = countSize + (rowOut + 127) / 128 * 2;
    else if (form == Form::Packed16)
        minRow = countSize + (rowOut + 255) / 256 * 3;
    // Skipping one byte more than remains fails on the reader, because the row sizes claim more
    // data than there is.
    if (minRow && size_t(height) > in_.remaining() / minRow)
        return in_.skip(in_.remaining() + 1);

    img.width = width;
    img.height = height;
    img.monochrome = !isPixMap;
    if (img.monochrome) {
        // Output rows are rounded up to whole 16-bit words, so a width of 17 gives 4 bytes. This
        // can be shorter than the stored row, whose extra bytes are dropped.
        img.rowBytes = ((width + 15) / 16) * 2;
        img.bits.assign(size_t(img.rowBytes) * height, 0);
    } else {
        img.argb.assign(size_t(width) * height, 0xFF000000u);
    }
    std::vector<uint8_t> row(rowOut);
    for (int32_t y = 0; y < height; ++y) {
        if (form == Form::Raw || form == Form::RawRgb) {
            if (!in_.bytes(row.data(), rowOut))
                return false;
        } else {
            size_t count = countSize == 2 ? in_.u16() : in_.u8();
            const uint8_t* data = in_.view(count);
            if (!data || !in_.ok())
                return false;
            // Packed16 expands in two-byte units, the others byte by byte. A negative result
            // rejects the whole image.
            if (UnpackBits(data, count, row.data(), rowOut, form == Form::Packed16 ? 2 : 1) < 0)
                return false;
        }
        if (img.monochrome) {
            std::copy_n(row.begin(), (width + 7) / 8, img.bits.begin() + size_t(y) * img.rowBytes);
            continue;
        }
        uint32_t* dst = img.argb.data() + size_t(y) * width;
        const uint8_t* r = row.data();
        switch (depth) {
        case 1:
        case 2:
        case 4:
        case 8: {
            int perByte = 8 / depth;
            unsigned maskBits = (1u << depth) - 1;
            for (int32_t x = 0; x < width; ++x) {
                // The leftmost pixel sits in the highest bits. At depth 2, x = 1 gives a shift of
                // 8 - 2 * 2 = 4.
                unsigned shift = unsigned(8 - depth * (x % perByte + 1));
                dst[x] = lut[(r[x / perByte] >> shift) & maskBits];
            }
            break;
        }
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                unsigned v = (unsigned(r[2 * x]) << 8) | r[2 * x + 1];
                // Pixels hold 5 bits per component below an ignored top bit. Repeating the upper
                // bits at the bottom spreads 0..31 over the full 0..255: 31 becomes 248 | 7 = 255
                // and 16 becomes 128 | 4 = 132.
                unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                dst[x] = 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8)
                    | ((b5 << 3) | (b5 >> 2));
            }
            break;
        case 32:
            for (int32_t x = 0; x < width; ++x) {
                uint32_t cr, cg, cb;
                if (form == Form::Planes) {
                    // A row holds one whole component after another. At width 10 with three
                    // components, reds are bytes 0 to 9, greens 10 to 19 and blues 20 to 29; with
                    // four, everything starts 10 bytes later.
                    size_t base = cmpCount == 4 ? size_t(width) : 0; // skip the alpha plane
                    cr = r[base + x];
                    cg = r[base + width + x];
                    cb = r[base + 2 * size_t(width) + x];
                } else if (form == Form::RawRgb) {
                    cr = r[3 * x];
                    cg = r[3 * x + 1];
                    cb = r[3 * x + 2];
                } else {
                    // Raw 32-bit pixels have an unused first byte, then red, green and blue.
                    cr = r[4 * x + 1];
                    cg = r[4 * x + 2];
                    cb = r[4 * x + 3];
                }
                dst[x] = 0xFF000000u | (cr << 16) | (cg << 8) | cb;
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

// A compressed image opcode: a transform, optional matte and mask, an image description and
// the compressed data. Only JPEG data is drawn; others are skipped.
PictStatus Reader::readCompressed(uint32_t length)
{
    // Takes the whole operand at once, so in_ already stands at the next opcode. The later returns
    // with Ok can thus abandon the image without losing the place.
    const uint8_t* data = in_.view(length);
    if (!data || !in_.ok())
        return PictStatus::Truncated;
    ByteReader r(data, length);
    r.skip(2); // version
    Fixed m[9];
    for (Fixed& v : m)
        v = r.s32();
    uint32_t matteSize = r.u32();
    ReadRect(r); // matte rectangle
    int16_t mode = r.s16();
    Rect src = ReadRect(r);
    r.skip(4); // accuracy
    uint32_t maskSize = r.u32();
    // The matte is not used and is only stepped over.
    if (!r.ok() || !r.skip(matteSize))
        return PictStatus::BadData;
    RegionShape mask;
    bool masked = false;
    if (maskSize) {
        size_t at = r.pos();
        if (!ReadRegion(r, mask))
            return PictStatus::BadData;
        masked = true;
        // Continues at the end given by maskSize, even if the region itself took fewer bytes.
        if (!r.seek(at + maskSize))
            return PictStatus::BadData;
    }
    size_t descStart = r.pos();
    uint32_t descSize = r.u32();
    uint32_t codec = r.u32();
    // The minimum size also keeps the data size field at offset 44 inside the description.
    if (!r.ok() || descSize < 86 || !r.seek(descStart + 44))
        return PictStatus::BadData;
    uint32_t dataSize = r.u32();
    // The image data starts after the full description, whose stated size may include extra
    // fields.
    if (!r.seek(descStart + descSize))
        return PictStatus::BadData;
    // A missing or too large size falls back to everything left in the operand.
    if (dataSize == 0 || dataSize > r.remaining())
        dataSize = uint32_t(r.remaining());
    if (codec != FourCC("jpeg"))
        return PictStatus::Ok;
    PictImage img;
    if (!DecodeJpeg(r.view(dataSize), dataSize, img))
        return PictStatus::Ok; // undecodable image data: draw nothing, go on
    // An empty source rectangle means the whole decoded image.
    if (src.bottom <= src.top || src.right <= src.left)
        src = img.bounds;
    // The matrix maps image coordinates to picture coordinates; scale and translation only.
    auto mapX = [&](int x) { return Clamp16(int32_t((int64_t(m[0]) * x + m[6]) >> 16)); };
    auto mapY = [&](int y) { return Clamp16(int32_t((int64_t(m[4]) * y + m[7]) >> 16)); };
    Rect dst { mapY(src.top), mapX(src.left), mapY(src.bottom), mapX(src.right) };
    if (masked)
        offset(mask);
    sink_.bits(img, src, R(dst), int16_t(mode & ~64), masked ? &mask : nullptr);
    return PictStatus::Ok;
}

} // namespace

bool ReadPictHeader(const uint8_t* data, size_t size, PictHeader& out)
{
    ByteReader in(data, size);
    return ParseHeader(in, out);
}

// Replays the picture into sink. data must point at the picture itself, past any file header;
// PictureDataOffset finds that place.
PictStatus ReadPicture(const uint8_t* data, size_t size, PictSink& sink)
{
    if (!data)
        return PictStatus::Truncated;
    Reader reader(data, size, sink);
    return reader.run();
}

// Tells whether the picture starts at once or after a 512-byte file header. The result is 512 when
// only the later position parses, or when both do but the frame at the start is empty. It is 0
// otherwise, also when neither parses, so the caller still has to check the header.
size_t PictureDataOffset(const uint8_t* data, size_t size)
{
    PictHeader h;
    if (size > 512 + 12 && ReadPictHeader(data + 512, size - 512, h)) {
        // This overwrites h, so the frame test below looks at the reading from the start of the
        // data.
        if (!ReadPictHeader(data, size, h))
            return 512;
        // Both parse: prefer the bare reading unless its frame is empty.
        if (h.frame.bottom <= h.frame.top || h.frame.right <= h.frame.left)
            return 512;
    }
    return 0;
}

} // namespace qb::pict
