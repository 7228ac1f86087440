// Black-and-white cursors and icons, colour icons and colour cursors from PNG files. A pixel is in the mask
// when its alpha is at least half; it is black in the one-bit image when it is in the mask and
// dark (luminance below half). Colour icons keep every colour of the PNG in their colour table.
#include "tools/rez/parser.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <map>

namespace qb::rez {

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba; // 0xRRGGBBAA per pixel, rows top to bottom

    uint32_t At(int x, int y) const { return rgba[size_t(y) * size_t(width) + size_t(x)]; }
    bool Opaque(int x, int y) const { return (At(x, y) & 0xFF) >= 128; }
    bool Dark(int x, int y) const
    {
        const uint32_t p = At(x, y);
        const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
        return Opaque(x, y) && (r * 299 + g * 587 + b * 114) < 128 * 1000;
    }
};

Image LoadPng(Parser& p, const std::string& path)
{
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        std::string msg = error ? error->message : "unreadable";
        if (error)
            g_error_free(error);
        p.Fail("cannot read image " + path + ": " + msg);
    }
    Image img;
    img.width = gdk_pixbuf_get_width(pixbuf);
    img.height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) {
        g_object_unref(pixbuf);
        p.Fail("unsupported image layout in " + path);
    }
    img.rgba.reserve(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const guchar* row = px + size_t(y) * size_t(stride);
        for (int x = 0; x < img.width; ++x) {
            const guchar* q = row + size_t(x) * size_t(channels);
            img.rgba.push_back((uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8)
                | (alpha ? q[3] : 0xFF));
        }
    }
    g_object_unref(pixbuf);
    return img;
}

Image ReadImage(Parser& p, int width, int height)
{
    if (!p.AcceptWord("png"))
        p.Fail("expected png \"file\"");
    const std::string path = p.FilePath();
    Image img = LoadPng(p, path);
    if (width && (img.width != width || img.height != height))
        p.Fail(path + " must be " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    if (img.width < 1 || img.height < 1 || img.width > 1024 || img.height > 1024)
        p.Fail(path + ": images are 1 to 1024 pixels wide and high");
    return img;
}

int RowBytes(int width, int depth) { return ((width * depth + 15) / 16) * 2; }

// A one-bit plane: `bit` says which pixels are set.
template <class Bit> void Plane(ByteWriter& w, const Image& img, Bit bit)
{
    const int rb = RowBytes(img.width, 1);
    for (int y = 0; y < img.height; ++y) {
        std::vector<uint8_t> row(size_t(rb), 0);
        for (int x = 0; x < img.width; ++x)
            if (bit(x, y))
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        w.bytes(row.data(), row.size());
    }
}

struct HotSpotVH {
    int16_t v = 0, h = 0;
};

// The hot spot clause: hotspot (v, h);
HotSpotVH HotSpot(Parser& p)
{
    if (!p.AcceptWord("hotspot"))
        p.Fail("expected hotspot (v, h)");
    p.Expect('(');
    HotSpotVH hot;
    hot.v = int16_t(p.Integer(0, 15));
    p.Expect(',');
    hot.h = int16_t(p.Integer(0, 15));
    p.Expect(')');
    p.Expect(';');
    return hot;
}

// Every opaque colour of an image, in the order first met, and the depth that indexes them.
struct Palette {
    std::map<uint32_t, int> index; // opaque colour (0xRRGGBB) -> colour table entry
    std::vector<uint32_t> colors;
    int depth = 1;
};

Palette PaletteOf(Parser& p, const Image& img, const std::string& what)
{
    Palette palette;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.Opaque(x, y)) {
                const uint32_t c = img.At(x, y) >> 8;
                if (palette.index.emplace(c, int(palette.colors.size())).second)
                    palette.colors.push_back(c);
            }
    if (palette.colors.empty())
        palette.colors.push_back(0xFFFFFF);
    if (palette.colors.size() > 256)
        p.Fail(what + " holds at most 256 colours");
    const size_t n = palette.colors.size();
    palette.depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    return palette;
}

// A pixel map record of the image at `depth`; `table` goes in its colour table field.
void PixMapRecord(ByteWriter& w, const Image& img, int depth, uint32_t table)
{
    w.u32(0);
    w.u16(uint16_t(0x8000 | RowBytes(img.width, depth)));
    w.s16(0), w.s16(0), w.s16(int16_t(img.height)), w.s16(int16_t(img.width));
    w.s16(0); // version
    w.s16(0); // pack type
    w.s32(0); // pack size
    w.u32(0x00480000); // 72 dpi
    w.u32(0x00480000);
    w.s16(0); // chunky pixels
    w.s16(int16_t(depth));
    w.s16(1);
    w.s16(int16_t(depth));
    w.s32(0);
    w.u32(table);
    w.u32(0);
}

// Colour table: seed, flags, entries - 1, {value, r, g, b} with 16-bit components; `exact`
// gives the components of some colours in place of c x 257.
void ColourTable(
    ByteWriter& w, const Palette& palette, const std::map<uint32_t, std::array<uint16_t, 3>>& exact)
{
    w.u32(0);
    w.u16(0);
    w.u16(uint16_t(palette.colors.size() - 1));
    for (size_t i = 0; i < palette.colors.size(); ++i) {
        w.u16(uint16_t(i));
        if (auto given = exact.find(palette.colors[i]); given != exact.end()) {
            for (uint16_t c : given->second)
                w.u16(c);
            continue;
        }
        for (int shift : { 16, 8, 0 })
            w.u16(uint16_t(((palette.colors[i] >> shift) & 0xFF) * 0x101));
    }
}

void IndexedPixels(ByteWriter& w, const Image& img, const Palette& palette, int pmRow)
{
    const int depth = palette.depth;
    for (int y = 0; y < img.height; ++y) {
        std::vector<uint8_t> row(size_t(pmRow), 0);
        for (int x = 0; x < img.width; ++x) {
            const uint32_t v = img.Opaque(x, y) ? uint32_t(palette.index.at(img.At(x, y) >> 8)) : 0;
            const int bit = x * depth;
            row[size_t(bit / 8)] |= uint8_t(v << (8 - depth - bit % 8));
        }
        w.bytes(row.data(), row.size());
    }
}

} // namespace

// 'CURS': 16 x 16 image, mask, hot spot (v, h).
void CursorBody(Parser& p, ByteWriter& w)
{
    Image img = ReadImage(p, 16, 16);
    p.Expect(';');
    const HotSpotVH hot = HotSpot(p);
    Plane(w, img, [&](int x, int y) { return img.Dark(x, y); });
    Plane(w, img, [&](int x, int y) { return img.Opaque(x, y); });
    w.s16(hot.v);
    w.s16(hot.h);
}

// 'ICN#': 32 x 32 icon and its mask.
void IconListBody(Parser& p, ByteWriter& w)
{
    Image img = ReadImage(p, 32, 32);
    p.Expect(';');
    Plane(w, img, [&](int x, int y) { return img.Dark(x, y); });
    Plane(w, img, [&](int x, int y) { return img.Opaque(x, y); });
}

// 'cicn': pixel map record, mask and bitmap records, a handle placeholder, then the mask, the
// one-bit image, the colour table and the indexed pixels (1, 2, 4 or 8 bits as the colours need).
// A `colour 0xRRGGBB = (r, g, b);` clause stores that image colour's table entry with the
// three 16-bit components given, in place of c x 257 (marker values a program looks for).
void ColorIconBody(Parser& p, ByteWriter& w)
{
    Image img = ReadImage(p, 0, 0);
    p.Expect(';');
    std::map<uint32_t, std::array<uint16_t, 3>> exact;
    while (p.AcceptWord("colour")) {
        const uint32_t key = uint32_t(p.Integer(0, 0xFFFFFF));
        p.Expect('=');
        p.Expect('(');
        std::array<uint16_t, 3> c {};
        for (size_t i = 0; i < 3; ++i) {
            if (i)
                p.Expect(',');
            c[i] = uint16_t(p.Integer(0, 0xFFFF));
        }
        p.Expect(')');
        p.Expect(';');
        if (!exact.emplace(key, c).second)
            p.Fail("a colour is given once");
    }

    const Palette palette = PaletteOf(p, img, "a colour icon");
    const int depth = palette.depth;
    const int pmRow = RowBytes(img.width, depth), bmRow = RowBytes(img.width, 1);
    const int16_t h = int16_t(img.height), wd = int16_t(img.width);

    PixMapRecord(w, img, depth, 0); // the colour table handle: a placeholder
    // Mask and bitmap records, and the data handle placeholder.
    for (int i = 0; i < 2; ++i) {
        w.u32(0);
        w.u16(uint16_t(bmRow));
        w.s16(0), w.s16(0), w.s16(h), w.s16(wd);
    }
    w.u32(0);
    Plane(w, img, [&](int x, int y) { return img.Opaque(x, y); });
    Plane(w, img, [&](int x, int y) { return img.Dark(x, y); });
    ColourTable(w, palette, exact);
    IndexedPixels(w, img, palette, pmRow);
}

// 'crsr': a colour cursor of 16 x 16 pixels: its header (offsets of the pixel map and the
// pixels), the one-bit image and mask for screens without colour, the hot spot, then the pixel
// map, the indexed pixels and the colour table.
void ColorCursorBody(Parser& p, ByteWriter& w)
{
    Image img = ReadImage(p, 16, 16);
    p.Expect(';');
    const HotSpotVH hot = HotSpot(p);
    const Palette palette = PaletteOf(p, img, "a colour cursor");
    const int pmRow = RowBytes(img.width, palette.depth);
    constexpr uint32_t kMapAt = 96, kPixelsAt = kMapAt + 50;
    const uint32_t tableAt = kPixelsAt + uint32_t(pmRow) * 16;
    w.u16(0x8001); // a colour cursor
    w.u32(kMapAt);
    w.u32(kPixelsAt);
    w.u32(0); // expanded data, made when shown
    w.s16(0);
    w.u32(0);
    Plane(w, img, [&](int x, int y) { return img.Dark(x, y); });
    Plane(w, img, [&](int x, int y) { return img.Opaque(x, y); });
    w.s16(hot.v);
    w.s16(hot.h);
    w.u32(0); // the expanded data's table
    w.u32(0); // id
    PixMapRecord(w, img, palette.depth, tableAt);
    IndexedPixels(w, img, palette, pmRow);
    ColourTable(w, palette, {});
}

} // namespace qb::rez
