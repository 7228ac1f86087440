/*
 * Turns classic icon and cursor data into ARGB pixels whose alpha comes from a one-bit mask. The
 * decoders empty their output, check the sizes against the data and only then read pixels. Colour
 * icons and cursors bring their own table and go through IndexedToARGB, while 4-bit and 8-bit
 * icons have none and use the standard colours; for icons, ApplyMask then clears alpha once the
 * colours are in place. ParseCIcon only measures and checks a colour icon, and the code that
 * copies or decodes one works from its layout. Nothing is kept between calls.
 */
#include "platform/icons/icondata.h"

#include "platform/base/byteio.h"
#include "platform/quickdraw/qdtypes.h"

#include <algorithm>

namespace qb::icons {

namespace {

// Rectangle sides come from 16-bit coordinates and could reach 65535; this limit keeps one decoded
// icon to 1024 x 1024 pixels, or 4 MB.
constexpr int kMaxIconSide = 1024;

// Braces or call arguments would be easy to misorder here: the stored order is top, left, bottom,
// right. Running off the end is not reported here, so the caller has to test in.ok().
Rect ReadRect(ByteReader& in)
{
    Rect r;
    r.top = in.s16();
    r.left = in.s16();
    r.bottom = in.s16();
    r.right = in.s16();
    return r;
}

// Not clamped, so that an inverted rectangle gives a negative side which the parsers can refuse.
// Working in int keeps 32767 - (-32768) from overflowing.
int Width(const Rect& r) { return int(r.right) - r.left; }
int Height(const Rect& r) { return int(r.bottom) - r.top; }

// The highest bit is the leftmost pixel: x = 3 is bit 4 of the row's first byte. Nothing is
// checked here; the caller must keep x and y inside the data.
bool BitAt(const uint8_t* bits, int rowBytes, int x, int y)
{
    return (bits[size_t(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

} // namespace

RGBColor StandardColor4(unsigned index)
{
    static const RGBColor table[16] = {
        { 0xFFFF, 0xFFFF, 0xFFFF },
        { 0xFC00, 0xF37D, 0x052F },
        { 0xFFFF, 0x648A, 0x028C },
        { 0xDD6B, 0x08C2, 0x06A2 },
        { 0xF2D7, 0x0856, 0x84EC },
        { 0x46E3, 0x0000, 0xA53E },
        { 0x0000, 0x0000, 0xD400 },
        { 0x0241, 0xAB54, 0xEAFF },
        { 0x1F21, 0xB793, 0x1431 },
        { 0x0000, 0x64AF, 0x11B0 },
        { 0x5600, 0x2C9D, 0x0524 },
        { 0x90D7, 0x7160, 0x3A34 },
        { 0xC000, 0xC000, 0xC000 },
        { 0x8000, 0x8000, 0x8000 },
        { 0x4000, 0x4000, 0x4000 },
        { 0x0000, 0x0000, 0x0000 },
    };
    // Only the low four bits count, so 16 gives entry 0 and no index can leave the table.
    return table[index & 15];
}

RGBColor StandardColor8(unsigned index)
{
    index &= 255;
    if (index < 215) {
        // The 6 x 6 x 6 cube from white down, without black (which is entry 255).
        auto level = [](unsigned step) { return uint16_t((5 - step) * 0x3333); };
        // Red changes slowest and blue fastest: index 37 splits into steps 1, 0, 1 and gives
        // 0xCCCC, 0xFFFF, 0xCCCC. Index 215 would be the cube's black corner, which is why the
        // cube stops at 214.
        return { level(index / 36), level((index / 6) % 6), level(index % 6) };
    }
    if (index < 255) {
        // Ramps of red, green, blue and grey, skipping the cube's levels.
        static const uint16_t ramp[10]
            = { 0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888, 0x7777, 0x5555, 0x4444, 0x2222, 0x1111 };
        // The 40 entries from 215 to 254 form four ramps of ten: index 237 is 22 places in, so
        // ramp 2 (blue) at position 2, which is 0xBBBB.
        unsigned which = (index - 215) / 10;
        uint16_t v = ramp[(index - 215) % 10];
        switch (which) {
        case 0:
            return { v, 0, 0 };
        case 1:
            return { 0, v, 0 };
        case 2:
            return { 0, 0, v };
        default:
            return { v, v, v };
        }
    }
    return { 0, 0, 0 };
}

uint32_t ToARGB(const RGBColor& c)
{
    // Each 16-bit component keeps its high byte, so 0xFC00 becomes 0xFC. Alpha is full; masks take
    // it away later.
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

bool DecodeIconList(const uint8_t* data, size_t size, int dimension, IconPixels& out)
{
    out = {};
    if (!data || dimension <= 0 || dimension % 8)
        return false;
    int rowBytes = dimension / 8;
    // Image plane and mask plane have the same size: at 32 pixels a row is 4 bytes and a plane
    // 128, so 256 bytes are required. Anything after that is ignored.
    size_t plane = size_t(rowBytes) * dimension;
    if (size < 2 * plane)
        return false;
    out.width = out.height = dimension;
    out.argb.resize(size_t(dimension) * dimension);
    for (int y = 0; y < dimension; ++y)
        for (int x = 0; x < dimension; ++x) {
            uint32_t px = BitAt(data, rowBytes, x, y) ? kBlack : kWhite;
            // Off the mask only alpha is cleared and the colour bits stay: white becomes
            // 0x00FFFFFF.
            out.argb[size_t(y) * dimension + x]
                = BitAt(data + plane, rowBytes, x, y) ? px : (px & 0x00FFFFFF);
        }
    return true;
}

// The division drops an incomplete icon at the end of the data.
int CountSICN(size_t size) { return int(size / kSICNBytes); }

bool DecodeOneBitIcon(const uint8_t* data, size_t size, int dimension, int index, IconPixels& out)
{
    out = {};
    if (!data || dimension <= 0 || dimension % 8 || index < 0)
        return false;
    int rowBytes = dimension / 8;
    size_t plane = size_t(rowBytes) * dimension;
    // Only whole icons count: at 16 pixels a plane is 32 bytes, so 100 bytes hold icons 0 to 2 and
    // index 3 is refused.
    if (size_t(index) >= size / plane)
        return false;
    const uint8_t* bits = data + plane * index;
    out.width = out.height = dimension;
    out.argb.resize(size_t(dimension) * dimension);
    // There is no mask in this form, so the set bits serve as one: they are opaque black and the
    // clear bits fully transparent.
    for (int y = 0; y < dimension; ++y)
        for (int x = 0; x < dimension; ++x)
            out.argb[size_t(y) * dimension + x] = BitAt(bits, rowBytes, x, y) ? kBlack : 0x00FFFFFFu;
    return true;
}

bool DecodeDeepIcon(const uint8_t* data, size_t size, int dimension, int depth, const uint8_t* mask,
    size_t maskSize, IconPixels& out)
{
    out = {};
    if (!data || (depth != 4 && depth != 8) || dimension <= 0 || dimension % 8)
        return false;
    // A whole number of bytes, because dimension is a multiple of 8: 16 pixels at 4 bits take 8.
    int rowBytes = dimension * depth / 8;
    if (size < size_t(rowBytes) * dimension)
        return false;
    out.width = out.height = dimension;
    out.argb.resize(size_t(dimension) * dimension);
    for (int y = 0; y < dimension; ++y)
        for (int x = 0; x < dimension; ++x) {
            uint8_t b = data[size_t(y) * rowBytes + x * depth / 8];
            // At 4 bits the left pixel of a pair is the high half: byte 0xA3 gives 10 for even x
            // and 3 for odd x.
            unsigned index = depth == 8 ? b : (x % 2 ? b & 15 : b >> 4);
            out.argb[size_t(y) * dimension + x]
                = ToARGB(depth == 8 ? StandardColor8(index) : StandardColor4(index));
        }
    int maskRowBytes = dimension / 8;
    size_t plane = size_t(maskRowBytes) * dimension;
    // The mask argument is laid out as an icon list, image plane first, so the mask proper starts
    // at the second plane. If it is absent or too short, the icon stays opaque and the call still
    // succeeds.
    if (mask && maskSize >= 2 * plane)
        ApplyMask(out, mask + plane, maskRowBytes, dimension, dimension);
    return true;
}

// The caller guarantees that depth is 1, 2, 4 or 8, that the rows are long enough and that out
// holds width x height pixels. None of this is checked here.
void IndexedToARGB(const uint8_t* pixels, int rowBytes, int width, int height, int depth,
    const ColorEntry* table, int entries, bool byPosition, uint32_t* out)
{
    uint32_t lut[256];
    // Pixel values that no table entry covers come out black.
    std::fill(std::begin(lut), std::end(lut), kBlack);
    bool byValue[256] = {};
    for (int i = 0; i < entries; ++i) {
        uint32_t px = ToARGB(table[i].rgb);
        // An entry first serves its own position, unless an earlier entry has claimed that slot by
        // value; a claim by value overrides a position. With values 1 and 0 for entries A and B, A
        // fills slots 0 and 1, then B skips slot 1 and takes slot 0, so pixel 0 shows B and pixel
        // 1 shows A.
        if (i < 256 && !byValue[i])
            lut[i] = px;
        // Values above 255 cannot occur in a pixel and would fall outside lut, so such entries
        // count by position only.
        if (!byPosition && table[i].value < 256) {
            lut[table[i].value] = px;
            byValue[table[i].value] = true;
        }
    }
    int perByte = 8 / depth;
    unsigned maskBits = (1u << depth) - 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // Pixels are packed from the high end: at depth 2, x = 5 is the second pixel of byte
            // 1, so the shift is 8 - 2 * 2 = 4.
            unsigned shift = unsigned(8 - depth * (x % perByte + 1));
            out[size_t(y) * width + x] = lut[(row[x / perByte] >> shift) & maskBits];
        }
    }
}

void ApplyMask(IconPixels& img, const uint8_t* mask, int rowBytes, int maskWidth, int maskHeight)
{
    // With no mask the image is left as it is, not cleared.
    if (!mask || rowBytes <= 0)
        return;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Pixels beyond the mask's bounds or its stored rows count as masked out. The range
            // tests must stay ahead of BitAt, which does not check.
            bool on = y < maskHeight && x < maskWidth && x < rowBytes * 8 && BitAt(mask, rowBytes, x, y);
            // Alpha is only ever removed, so masking cannot make a transparent pixel opaque again.
            if (!on)
                img.argb[size_t(y) * img.width + x] &= 0x00FFFFFFu;
        }
}

bool ParseCIcon(const uint8_t* data, size_t size, CIconLayout& out)
{
    out = {};
    if (!data)
        return false;
    // The fixed part is 82 bytes: a 50-byte pixel map, two 14-byte bitmaps and a 4-byte handle.
    // Its fields are read straight through, and one in.ok() afterwards catches data that ends
    // early.
    ByteReader in(data, size);
    in.skip(4); // base address
    out.pixRowBytes = in.u16() & 0x3FFF;
    out.pixBounds = ReadRect(in);
    in.skip(2 + 2 + 4 + 4 + 4 + 2); // version, pack type and size, resolution, pixel type
    out.pixelSize = in.s16();
    in.skip(2 + 2 + 4 + 4 + 4); // components, plane bytes, table, reserved
    in.skip(4);
    out.maskRowBytes = in.u16() & 0x3FFF;
    out.maskBounds = ReadRect(in);
    in.skip(4);
    out.bmapRowBytes = in.u16() & 0x3FFF;
    out.bmapBounds = ReadRect(in);
    in.skip(4); // data handle
    if (!in.ok())
        return false;
    // Zero sides are allowed, since an icon may lack colour pixels; the decoder then turns to the
    // one-bit image.
    for (const Rect* r : { &out.pixBounds, &out.maskBounds, &out.bmapBounds })
        if (Width(*r) < 0 || Height(*r) < 0 || Width(*r) > kMaxIconSide || Height(*r) > kMaxIconSide)
            return false;
    if (out.pixelSize != 1 && out.pixelSize != 2 && out.pixelSize != 4 && out.pixelSize != 8)
        return false;
    // Each row must hold its width in bits. For the mask and the one-bit image, zero row bytes
    // mean the part is absent, and its width is then ignored.
    if (size_t(out.pixRowBytes) * 8 < size_t(Width(out.pixBounds)) * out.pixelSize
        || size_t(out.maskRowBytes) * 8 < size_t(Width(out.maskBounds)) * (out.maskRowBytes ? 1 : 0)
        || size_t(out.bmapRowBytes) * 8 < size_t(Width(out.bmapBounds)) * (out.bmapRowBytes ? 1 : 0))
        return false;
    // The variable parts follow in the order mask, one-bit image, colour table, pixels. With
    // 4-byte rows and 32 lines for each of the first two, they start at 82 and 210 and the table
    // at 338.
    out.maskOffset = in.pos();
    out.maskBytes = size_t(out.maskRowBytes) * Height(out.maskBounds);
    out.bmapOffset = out.maskOffset + out.maskBytes;
    out.bmapBytes = size_t(out.bmapRowBytes) * Height(out.bmapBounds);
    out.tableOffset = out.bmapOffset + out.bmapBytes;
    if (!in.seek(out.tableOffset))
        return false;
    in.skip(4); // seed
    out.tableFlags = in.u16();
    uint16_t last = in.u16();
    // The file stores the last index, not the count: 15 means 16 entries and 0xFFFF, or -1, means
    // none.
    out.tableEntries = last == 0xFFFF ? 0 : int(last) + 1;
    if (!in.ok() || !in.skip(size_t(out.tableEntries) * 8))
        return false;
    out.pixelOffset = in.pos();
    out.pixelBytes = size_t(out.pixRowBytes) * Height(out.pixBounds);
    // The pixels come last, so this check completes the proof that all parts lie within the data.
    // Extra bytes after them do no harm.
    return in.has(out.pixelBytes);
}

bool DecodeCIcon(const uint8_t* data, size_t size, IconPixels& out)
{
    out = {};
    CIconLayout l;
    if (!ParseCIcon(data, size, l))
        return false;
    int w = Width(l.pixBounds), h = Height(l.pixBounds);
    std::vector<ColorEntry> table(static_cast<size_t>(l.tableEntries));
    // The 8 bytes skipped are the seed, flags and last index; the entries follow at 8 bytes each.
    ByteReader in(data + l.tableOffset + 8, size_t(l.tableEntries) * 8);
    for (ColorEntry& e : table) {
        e.value = in.u16();
        e.rgb.red = in.u16();
        e.rgb.green = in.u16();
        e.rgb.blue = in.u16();
    }
    if (w > 0 && h > 0 && l.pixRowBytes) {
        out.width = w;
        out.height = h;
        out.argb.resize(size_t(w) * h);
        IndexedToARGB(data + l.pixelOffset, l.pixRowBytes, w, h, l.pixelSize, table.data(), l.tableEntries,
            (l.tableFlags & kDeviceColorTable) != 0, out.argb.data());
    } else {
        // No colour pixels: the one-bit image stands in.
        w = Width(l.bmapBounds);
        h = Height(l.bmapBounds);
        if (w <= 0 || h <= 0 || !l.bmapRowBytes)
            return false;
        out.width = w;
        out.height = h;
        out.argb.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.argb[size_t(y) * w + x]
                    = BitAt(data + l.bmapOffset, l.bmapRowBytes, x, y) ? kBlack : kWhite;
    }
    // With zero mask row bytes ApplyMask returns at once, and the icon stays opaque.
    ApplyMask(out, data + l.maskOffset, l.maskRowBytes, Width(l.maskBounds), Height(l.maskBounds));
    return true;
}

bool DecodeCursorBits(const uint16_t data[16], const uint16_t mask[16], Point hotSpot, CursorImage& out)
{
    out = {};
    out.hotSpot = hotSpot;
    out.pixels.width = out.pixels.height = 16;
    out.pixels.argb.resize(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool d = (data[y] >> (15 - x)) & 1;
            bool m = (mask[y] >> (15 - x)) & 1;
            // A set bit outside the mask inverts the screen in classic QuickDraw. A plain ARGB
            // image cannot do that, so such pixels become opaque black; clear bits outside the
            // mask are transparent.
            out.pixels.argb[size_t(y) * 16 + x] = m ? (d ? kBlack : kWhite) : (d ? kBlack : 0u);
        }
    return true;
}

bool DecodeCURS(const uint8_t* data, size_t size, CursorImage& out)
{
    out = {};
    if (!data || size < kCURSBytes)
        return false;
    ByteReader in(data, size);
    uint16_t bits[16], mask[16];
    for (uint16_t& b : bits)
        b = in.u16();
    for (uint16_t& m : mask)
        m = in.u16();
    Point hot;
    // The vertical coordinate is stored before the horizontal one.
    hot.v = in.s16();
    hot.h = in.s16();
    return DecodeCursorBits(bits, mask, hot, out);
}

bool DecodeCrsr(const uint8_t* data, size_t size, CursorImage& out)
{
    out = {};
    // The reads below run from offset 20 to the end of the hot spot at 88, so they stay within
    // these 96 bytes.
    if (!data || size < 96)
        return false;
    ByteReader in(data, size);
    uint16_t type = in.u16();
    uint32_t mapOffset = in.u32();
    uint32_t dataOffset = in.u32();
    in.seek(20);
    uint16_t bits[16], mask[16];
    for (uint16_t& b : bits)
        b = in.u16();
    for (uint16_t& m : mask)
        m = in.u16();
    Point hot;
    hot.v = in.s16();
    hot.h = in.s16();
    // The one-bit image fills all 256 pixels first; colours are laid over it at the end. If the
    // colour part then proves damaged, the result is false although out already holds this image,
    // so callers must go by the result.
    if (!in.ok() || !DecodeCursorBits(bits, mask, hot, out))
        return false;
    if (type != 0x8001)
        return true; // a one-bit cursor in colour clothing
    // The colour image: a pixel map header, its pixels and its colour table, at offsets.
    if (!in.seek(mapOffset) || !in.has(50))
        return false;
    in.skip(4);
    int rowBytes = in.u16() & 0x3FFF;
    Rect bounds = ReadRect(in);
    in.skip(2 + 2 + 4 + 4 + 4 + 2);
    int depth = in.s16();
    in.skip(2 + 2 + 4);
    uint32_t tableOffset = in.u32();
    int w = Width(bounds), h = Height(bounds);
    // Bounds up to 64 a side are accepted, though only the top left 16 x 16 pixels are used.
    if (!in.ok() || (depth != 1 && depth != 2 && depth != 4 && depth != 8) || w <= 0 || h <= 0 || w > 64
        || h > 64 || size_t(rowBytes) * 8 < size_t(w) * depth)
        return false;
    // Written as a subtraction after the offset test, so that a huge dataOffset cannot wrap a sum
    // around and pass.
    if (dataOffset > size || size - dataOffset < size_t(rowBytes) * h)
        return false;
    if (!in.seek(tableOffset))
        return false;
    in.skip(4);
    uint16_t flags = in.u16();
    uint16_t last = in.u16();
    int entries = last == 0xFFFF ? 0 : int(last) + 1;
    // The table must be present in full before its entries are allocated and read.
    if (!in.ok() || !in.has(size_t(entries) * 8))
        return false;
    std::vector<ColorEntry> table(static_cast<size_t>(entries));
    for (ColorEntry& e : table) {
        e.value = in.u16();
        e.rgb.red = in.u16();
        e.rgb.green = in.u16();
        e.rgb.blue = in.u16();
    }
    std::vector<uint32_t> colour(size_t(w) * h);
    IndexedToARGB(data + dataOffset, rowBytes, w, h, depth, table.data(), entries,
        (flags & kDeviceColorTable) != 0, colour.data());
    // Colour goes only where the mask is set. Elsewhere, and beyond the edge of a colour image
    // smaller than 16 x 16, the one-bit pixels remain. The source steps by w, which may be larger
    // than 16.
    for (int y = 0; y < 16 && y < h; ++y)
        for (int x = 0; x < 16 && x < w; ++x)
            if ((mask[y] >> (15 - x)) & 1)
                out.pixels.argb[size_t(y) * 16 + x] = colour[size_t(y) * w + x];
    return true;
}

} // namespace qb::icons
