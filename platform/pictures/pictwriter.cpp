/*
 * Builds picture data front to back in one growing buffer. The constructor writes the header, each
 * drawing method appends an opcode with its operands, and finish() closes the picture and moves
 * the buffer out, so a writer serves for one picture. The image methods check their sizes before
 * the first byte, so a refused image leaves the picture as it was. PictureFromPixels and
 * PictureFromJpeg run this whole sequence for a single image.
 */
#include "platform/pictures/pictwriter.h"

#include "platform/base/intlimits.h"
#include "platform/pictures/packbits.h"
#include "platform/quickdraw/qdtypes.h"

#include <algorithm>

namespace qb::pict {

// The writer works on bytes_, which is declared before w_ and therefore already exists when w_ is
// bound to it. Keep that member order.
PictWriter::PictWriter(const Rect& frame, Fixed hRes, Fixed vRes, const Rect* source)
    : w_(bytes_)
{
    w_.u16(0); // picSize, patched by finish()
    WriteRect(w_, frame);
    w_.u16(kOpVersion);
    w_.u16(kOpVersion2);
    w_.u16(kOpHeader);
    // This value marks the extended header, in which the resolutions and the source rectangle
    // follow.
    w_.s16(-2);
    w_.u16(0);
    w_.s32(hRes);
    w_.s32(vRes);
    WriteRect(w_, source ? *source : frame);
    w_.u32(0);
}

void PictWriter::opcode(uint16_t op)
{
    // Padding comes before the next opcode, so methods may leave an odd length behind. A long text
    // of 4 characters takes 2 + 4 + 1 + 4 = 11 bytes and gets one pad byte here.
    w_.padTo(2);
    w_.u16(op);
}

void PictWriter::clip(const RegionShape& r)
{
    opcode(kOpClip);
    WriteRegion(w_, r);
}

void PictWriter::rgb(uint16_t op, const RGBColor& c)
{
    opcode(op);
    w_.u16(c.red);
    w_.u16(c.green);
    w_.u16(c.blue);
}

void PictWriter::pattern(uint16_t op, const std::array<uint8_t, 8>& p)
{
    opcode(op);
    w_.bytes(p.data(), 8);
}

void PictWriter::point(uint16_t op, Point p)
{
    opcode(op);
    WritePoint(w_, p);
}

void PictWriter::word(uint16_t op, int16_t v)
{
    opcode(op);
    w_.s16(v);
}

void PictWriter::rect(uint16_t op, const Rect& r)
{
    opcode(op);
    WriteRect(w_, r);
}

void PictWriter::arc(uint16_t op, const Rect& r, int16_t start, int16_t angle)
{
    opcode(op);
    WriteRect(w_, r);
    w_.s16(start);
    w_.s16(angle);
}

void PictWriter::polygon(uint16_t op, const PolygonShape& p)
{
    opcode(op);
    WritePolygon(w_, p);
}

void PictWriter::region(uint16_t op, const RegionShape& r)
{
    opcode(op);
    WriteRegion(w_, r);
}

void PictWriter::line(Point from, Point to)
{
    opcode(kOpLine);
    WritePoint(w_, from);
    WritePoint(w_, to);
}

void PictWriter::longText(Point loc, const uint8_t* chars, size_t count)
{
    // The count is stored in one byte, so longer text is cut, not split over several opcodes; a
    // caller with more must divide it first.
    count = std::min<size_t>(count, 255);
    opcode(kOpLongText);
    WritePoint(w_, loc);
    w_.u8(uint8_t(count));
    w_.bytes(chars, count);
}

void PictWriter::fontName(int16_t id, const unsigned char* name, size_t length)
{
    length = std::min<size_t>(length, 255);
    opcode(kOpFontName);
    // The length covers the id (2), the name's length byte (1) and the name: 9 for a name of six
    // characters.
    w_.u16(uint16_t(3 + length));
    w_.s16(id);
    w_.u8(uint8_t(length));
    w_.bytes(name, length);
}

void PictWriter::comment(int16_t kind, const uint8_t* data, size_t size)
{
    // The short form has no size word, so it is used just when there is no data.
    if (!size) {
        opcode(kOpShortComment);
        w_.s16(kind);
        return;
    }
    // The size word has 16 bits; data beyond 65535 bytes is cut off.
    size = std::min<size_t>(size, kMaxUInt16);
    opcode(kOpLongComment);
    w_.s16(kind);
    w_.u16(uint16_t(size));
    w_.bytes(data, size);
}

namespace {

// The width of the count follows from rowBytes and not from the count, so a reader knows how many
// bytes to fetch before it has seen the value.
void WriteCount(ByteWriter& w, size_t n, int rowBytes)
{
    if (rowBytes > 250)
        w.u16(uint16_t(n));
    else
        w.u8(uint8_t(n));
}

} // namespace

bool PictWriter::directBits(const uint32_t* pixels, int width, int height, size_t stride, const Rect& src,
    const Rect& dst, int16_t mode, const RegionShape* mask)
{
    // At most 4095 pixels give 16380 row bytes, which stays below 0x4000 and clear of the flag
    // added to the same word.
    if (width <= 0 || height <= 0 || width > 0x3FFF / 4 || height > kMaxSInt16)
        return false;
    int rowBytes = width * 4;
    opcode(mask ? kOpDirectBitsRgn : kOpDirectBitsRect);
    w_.u32(0x000000FF);
    w_.u16(uint16_t(kPixMapFlag | rowBytes));
    // The bounds start at (0, 0), so `src` has to be given relative to the image's own corner.
    WriteRect(w_, { 0, 0, int16_t(height), int16_t(width) });
    w_.u16(0); // pmVersion
    w_.u16(rowBytes < 8 ? 1 : 4); // packType: by component, or raw for tiny rows
    w_.u32(0); // packSize
    w_.s32(IntToFixed(72));
    w_.s32(IntToFixed(72));
    w_.u16(16); // RGBDirect
    w_.u16(32);
    w_.u16(3);
    w_.u16(8);
    w_.u32(0);
    w_.u32(0);
    w_.u32(0);
    WriteRect(w_, src);
    WriteRect(w_, dst);
    w_.s16(mode);
    if (mask)
        WriteRegion(w_, *mask);
    // Holds one row split into components, all red, then all green, then all blue. The pixels
    // 0x112233 and 0x445566 become 11 44 22 55 33 66, and the top byte of a pixel is left out.
    std::vector<uint8_t> planes(size_t(width) * 3);
    std::vector<uint8_t> packed;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * stride;
        // Just an image one pixel wide comes here (4 row bytes). Its rows are stored raw and
        // without a count, in step with the packType written above.
        if (rowBytes < 8) {
            for (int x = 0; x < width; ++x)
                w_.u32(row[x] & 0x00FFFFFF);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            planes[x] = uint8_t(row[x] >> 16);
            planes[width + x] = uint8_t(row[x] >> 8);
            planes[2 * width + x] = uint8_t(row[x]);
        }
        // The buffer is reused but emptied for each row, because the count must cover that row
        // alone.
        packed.clear();
        PackBits(planes.data(), planes.size(), packed);
        WriteCount(w_, packed.size(), rowBytes);
        w_.bytes(packed.data(), packed.size());
    }
    return true;
}

bool PictWriter::bitmap(const uint8_t* bits, int rowBytes, const Rect& bounds, const Rect& src,
    const Rect& dst, int16_t mode, const RegionShape* mask)
{
    int height = bounds.bottom - bounds.top;
    if (rowBytes <= 0 || rowBytes > 0x3FFF || height <= 0)
        return false;
    opcode(mask ? kOpPackBitsRgn : kOpPackBitsRect);
    // Written without kPixMapFlag, which is how a reader tells a bitmap from a pixel map.
    w_.u16(uint16_t(rowBytes));
    WriteRect(w_, bounds);
    WriteRect(w_, src);
    WriteRect(w_, dst);
    w_.s16(mode);
    if (mask)
        WriteRegion(w_, *mask);
    std::vector<uint8_t> packed;
    // `bits` points to the row at bounds.top, so the bounds may start at any coordinate.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + size_t(y) * rowBytes;
        // Narrow rows go out unpacked and without a count, the same rule as for direct pixels.
        if (rowBytes < 8) {
            w_.bytes(row, rowBytes);
            continue;
        }
        packed.clear();
        PackBits(row, rowBytes, packed);
        WriteCount(w_, packed.size(), rowBytes);
        w_.bytes(packed.data(), packed.size());
    }
    return true;
}

bool PictWriter::jpeg(const uint8_t* data, size_t size, int width, int height, const Rect& dst)
{
    // The size limit leaves room for the 154 bytes of fixed fields written between the length and
    // the JPEG data.
    if (!data || !size || width <= 0 || height <= 0 || width > kMaxSInt16 || height > kMaxSInt16
        || size > 0x7FFFFFF0u - 200)
        return false;
    opcode(kOpCompressedQT);
    // The length is known only at the end, so its place is remembered and filled in later.
    // Counting starts behind the length field, which is therefore not included.
    size_t lengthAt = w_.pos();
    w_.u32(0);
    size_t start = w_.pos();
    w_.u16(0); // version
    // The matrix maps the image onto dst: scale, then translate (16.16; the last column 2.30).
    int64_t sx = (int64_t(dst.right - dst.left) << 16) / width;
    // The 64-bit shift cannot overflow for 16-bit coordinates. An image 300 high drawn into 150
    // gives 0.5, or 0x8000.
    int64_t sy = (int64_t(dst.bottom - dst.top) << 16) / height;
    const int32_t m[9] = { int32_t(sx), 0, 0, 0, int32_t(sy), 0, int32_t(int64_t(dst.left) << 16),
        int32_t(int64_t(dst.top) << 16), 0x40000000 };
    for (int32_t v : m)
        w_.s32(v);
    w_.u32(0); // matte size
    WriteRect(w_, {});
    w_.u16(0); // srcCopy
    WriteRect(w_, { 0, 0, int16_t(height), int16_t(width) });
    w_.u32(0); // accuracy
    w_.u32(0); // mask size
    // The image description.
    w_.u32(86);
    // The description is exactly 86 bytes long, including the size word just written; adding or
    // removing a field means changing that number.
    w_.u32(FourCC("jpeg"));
    w_.u32(0);
    w_.u16(0);
    w_.u16(0);
    w_.u16(0);
    w_.u16(0);
    w_.u32(0);
    w_.u32(0);
    w_.u32(0x200); // spatial quality: normal
    w_.u16(uint16_t(width));
    w_.u16(uint16_t(height));
    w_.s32(IntToFixed(72));
    w_.s32(IntToFixed(72));
    w_.u32(uint32_t(size));
    w_.u16(1);
    w_.zeros(32); // name
    // The depth in bits, then -1 for no colour table.
    w_.u16(24);
    w_.s16(-1);
    w_.bytes(data, size);
    w_.patch32(lengthAt, uint32_t(w_.pos() - start));
    return true;
}

std::vector<uint8_t> PictWriter::finish()
{
    opcode(kOpEndPic);
    // Taken after the end opcode so that it is counted too. A picture of 70000 bytes stores 4464.
    w_.patch16(0, uint16_t(bytes_.size() & 0xFFFF));
    return std::move(bytes_);
}

std::vector<uint8_t> PictureFromPixels(const uint32_t* pixels, int width, int height, size_t stride)
{
    // Sizes outside 0 to 32767 are clamped, since a frame holds 16-bit coordinates. With a width
    // or height of zero the picture ends up with a frame and clip but no image.
    Rect frame { 0, 0, int16_t(std::clamp<int>(height, 0, kMaxSInt16)),
        int16_t(std::clamp<int>(width, 0, kMaxSInt16)) };
    PictWriter w(frame);
    w.clip(RegionFromRects({ frame }));
    // Rows of a pixel map hold at most 0x3FFF bytes: wide images go in strips of columns.
    constexpr int kStrip = 2048;
    // A width of 5000 gives strips of 2048, 2048 and 904 columns.
    for (int x = 0; x < frame.right; x += kStrip) {
        int w16 = std::min(kStrip, frame.right - x);
        Rect part { 0, int16_t(x), frame.bottom, int16_t(x + w16) };
        Rect src { 0, 0, frame.bottom, int16_t(w16) };
        // The start moves by x while the stride stays that of the full image, so each row of the
        // strip is found in its place. `src` starts at zero because every strip is an image of its
        // own; `part` puts it back at column x.
        w.directBits(pixels + x, w16, frame.bottom, stride, src, part, 0);
    }
    return w.finish();
}

std::vector<uint8_t> PictureFromJpeg(const uint8_t* data, size_t size, int width, int height)
{
    Rect frame { 0, 0, int16_t(std::clamp<int>(height, 0, kMaxSInt16)),
        int16_t(std::clamp<int>(width, 0, kMaxSInt16)) };
    PictWriter w(frame);
    w.clip(RegionFromRects({ frame }));
    // If the image is refused, the result is still a complete picture, with just the frame and
    // clip.
    w.jpeg(data, size, width, height, frame);
    return w.finish();
}

} // namespace qb::pict
