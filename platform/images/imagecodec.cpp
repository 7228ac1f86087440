/*
 * Turns encoded image bytes into Raster pixels and back, and maps picture kinds to and from file
 * type codes, extensions and leading bytes. Decoding sniffs the data first: TIFF goes to the
 * libtiff codec, and other data runs through a gdk-pixbuf loader whose pixbuf is copied into a
 * Raster. Encoding splits the same way, with alpha flattened first for JPEG. Decoders and encoders
 * empty their output on entry, so old contents do not outlive a failed call. The state kept
 * between calls is the decoding override and a cached answer about the PNG loader.
 */
#include "platform/images/imagecodec.h"

#include "platform/images/tiffcodec.h"
#include "platform/pictures/pictreader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qb::images {

namespace {

// Owns one GObject reference.
template <typename T> struct GRef {
    T* p = nullptr;
    GRef() = default;
    // Takes over the caller's reference without adding one, so it suits objects fresh from a _new
    // function.
    explicit GRef(T* q)
        : p(q)
    {
    }
    // A copy would drop the same reference twice.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
};

// Copies the pixels out; pb still belongs to the caller.
OSErr FromPixbuf(GdkPixbuf* pb, Raster& out)
{
    out = {};
    if (!pb || gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pb) != 8)
        return paramErr;
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    int channels = gdk_pixbuf_get_n_channels(pb);
    bool alpha = gdk_pixbuf_get_has_alpha(pb);
    // Guarantees that p[0] to p[2], and p[3] when there is alpha, exist for each pixel read below.
    if (w <= 0 || h <= 0 || channels < (alpha ? 4 : 3))
        return paramErr;
    // Widening w first keeps the product from overflowing int. The limit is inclusive: 8192 x 8192
    // is exactly 2^26 and passes.
    if (size_t(w) * h > kMaxRasterPixels)
        return memFullErr;
    int stride = gdk_pixbuf_get_rowstride(pb);
    const guint8* px = gdk_pixbuf_read_pixels(pb);
    out.width = w;
    out.height = h;
    out.hasAlpha = alpha;
    out.argb.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows may end in padding, so they are stepped by stride and not by w * channels. Five RGB
        // pixels fill 15 bytes, for instance, while the stride may be 16.
        const guint8* row = px + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const guint8* p = row + size_t(x) * channels;
            uint32_t a = alpha ? p[3] : 0xFF;
            // Bytes 10 20 30 with alpha 80 (hex) become 0x80102030.
            out.argb[size_t(y) * w + x] = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    return noErr;
}

} // namespace

OSType FileTypeOf(Kind kind)
{
    switch (kind) {
    case Kind::PICT:
        return FourCC("PICT");
    case Kind::PNG:
        return FourCC("PNGf");
    case Kind::JPEG:
        return FourCC("JPEG");
    case Kind::GIF:
        return FourCC("GIFf");
    case Kind::TIFF:
        return FourCC("TIFF");
    case Kind::BMP:
        return FourCC("BMPf");
    case Kind::TGA:
        return FourCC("TPIC");
    default:
        return 0;
    }
}

Kind KindOfFileType(OSType type)
{
    switch (type) {
    case FourCC("PICT"):
    // PICS shares a kind with PICT, so FileTypeOf turns it into PICT and not back into PICS.
    case FourCC("PICS"):
        return Kind::PICT;
    case FourCC("PNGf"):
        return Kind::PNG;
    case FourCC("JPEG"):
        return Kind::JPEG;
    case FourCC("GIFf"):
        return Kind::GIF;
    case FourCC("TIFF"):
        return Kind::TIFF;
    case FourCC("BMPf"):
        return Kind::BMP;
    case FourCC("TPIC"):
        return Kind::TGA;
    case FourCC("8BPS"):
    case FourCC(".SGI"):
    case FourCC("PNTG"):
    case FourCC("qtif"):
    case FourCC("qdgx"):
        return Kind::Refused;
    default:
        return Kind::Unknown;
    }
}

Kind KindOfExtension(const std::string& extension)
{
    std::string e = extension;
    // tolower is undefined for negative values, which a plain char above 0x7F can be, hence the
    // unsigned cast.
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e == "pict" || e == "pct" || e == "pic")
        return Kind::PICT;
    if (e == "png")
        return Kind::PNG;
    if (e == "jpg" || e == "jpeg" || e == "jpe")
        return Kind::JPEG;
    if (e == "gif")
        return Kind::GIF;
    if (e == "tif" || e == "tiff")
        return Kind::TIFF;
    if (e == "bmp")
        return Kind::BMP;
    if (e == "tga")
        return Kind::TGA;
    if (e == "psd" || e == "sgi" || e == "rgb" || e == "mac" || e == "pntg" || e == "qtif")
        return Kind::Refused;
    return Kind::Unknown;
}

Kind SniffKind(const uint8_t* data, size_t size)
{
    if (!data)
        return Kind::Unknown;
    // Checks the length before comparing. Lengths are passed explicitly because the TIFF
    // signatures contain a zero byte that would end a C string.
    auto starts = [&](const char* sig, size_t n) { return size >= n && std::memcmp(data, sig, n) == 0; };
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return Kind::PNG;
    if (starts("\xFF\xD8\xFF", 3))
        return Kind::JPEG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return Kind::GIF;
    // The two byte orders of TIFF, little-endian and big-endian.
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return Kind::TIFF;
    // Two letters match by chance easily, so a minimum length is asked for too; shorter data falls
    // through to the PICT test.
    if (starts("BM", 2) && size >= 26)
        return Kind::BMP;
    if (starts("8BPS", 4) || starts("\x01\xDA", 2))
        return Kind::Refused;
    pict::PictHeader h;
    // Tried last, after the fixed signatures. The size > 512 test also keeps size - 512 from
    // wrapping around.
    if (pict::ReadPictHeader(data, size, h)
        || (size > 512 && pict::ReadPictHeader(data + 512, size - 512, h)))
        return Kind::PICT;
    return Kind::Unknown;
}

OSErr DecodeImage(const uint8_t* data, size_t size, Raster& out)
{
    out = {};
    if (!data || !size)
        return paramErr;
    if (SniffKind(data, size) == Kind::TIFF)
        return DecodeTiff(data, size, out);
    GRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    GError* err = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader.p, data, size, &err);
    // GLib expects a null error pointer on the next call, so this one is cleared before closing;
    // ok remembers the failure.
    if (err)
        g_clear_error(&err);
    // Closing always, so the loader finishes (or gives up) before it goes.
    bool closed = gdk_pixbuf_loader_close(loader.p, &err);
    if (err)
        g_clear_error(&err);
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.p); // owned by the loader
    if (!ok || !closed || !pb)
        return paramErr;
    // The pixels are copied while the loader is still alive; its destructor then releases the
    // pixbuf.
    return FromPixbuf(pb, out);
}

// Either pointer may be null, and neither target is touched on failure. A directory counts as not
// found.
OSErr ImageFileInfo(const std::string& path, int* width, int* height)
{
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        return fnfErr;
    int w = 0, h = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &w, &h))
        return paramErr;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return noErr;
}

void FlattenOnWhite(Raster& image)
{
    for (uint32_t& p : image.argb) {
        uint32_t a = p >> 24;
        auto mix = [&](unsigned shift) {
            uint32_t c = (p >> shift) & 0xFF;
            // Blends c with white by alpha, and the 127 rounds to nearest. With c = 10 and a = 100
            // the sum is 1000 + 39525 + 127 = 40652, which gives 159 (158.9 unrounded). Alpha 255
            // leaves c unchanged and alpha 0 gives 255.
            return ((c * a + 255 * (255 - a) + 127) / 255) << shift;
        };
        // The three mixes read the old p, since the assignment happens after they are computed.
        p = 0xFF000000u | mix(16) | mix(8) | mix(0);
    }
    image.hasAlpha = false;
}

OSErr EncodeImage(const Raster& image, Kind kind, std::vector<uint8_t>& out, int quality)
{
    out.clear();
    // The size match is what keeps at() inside argb in the loops below.
    if (image.width <= 0 || image.height <= 0 || image.argb.size() != size_t(image.width) * image.height)
        return paramErr;
    if (kind == Kind::TIFF)
        return EncodeTiff(image, out);
    // Kinds other than PNG and JPEG, with TIFF already handled, cannot be written.
    const char* type = kind == Kind::PNG ? "png" : kind == Kind::JPEG ? "jpeg" : nullptr;
    if (!type)
        return paramErr;
    // Declared out here because src may point to it until the pixels are copied. The caller's
    // image is const, so flattening needs its own copy.
    Raster flat;
    const Raster* src = &image;
    if (kind == Kind::JPEG && image.hasAlpha) {
        flat = image;
        FlattenOnWhite(flat);
        src = &flat;
    }
    bool alpha = src->hasAlpha;
    GRef<GdkPixbuf> pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, src->width, src->height));
    if (!pb.p)
        return memFullErr;
    int stride = gdk_pixbuf_get_rowstride(pb.p);
    int channels = gdk_pixbuf_get_n_channels(pb.p);
    guint8* px = gdk_pixbuf_get_pixels(pb.p);
    for (int y = 0; y < src->height; ++y)
        for (int x = 0; x < src->width; ++x) {
            uint32_t v = src->at(x, y);
            guint8* p = px + size_t(y) * stride + size_t(x) * channels;
            p[0] = guint8(v >> 16);
            p[1] = guint8(v >> 8);
            p[2] = guint8(v);
            if (alpha)
                p[3] = guint8(v >> 24);
        }
    gchar* buffer = nullptr;
    gsize length = 0;
    GError* err = nullptr;
    // Must live until the save call, as values[0] points into it. A quality of 150 becomes "100".
    std::string q = std::to_string(std::clamp(quality, 0, 100));
    // Both arrays end at the first null, so PNG passes no options and JPEG exactly one.
    char* keys[2] = { nullptr, nullptr };
    char* values[2] = { nullptr, nullptr };
    char qualityKey[] = "quality";
    if (kind == Kind::JPEG) {
        keys[0] = qualityKey;
        values[0] = q.data();
    }
    bool ok = gdk_pixbuf_save_to_bufferv(pb.p, &buffer, &length, type, keys, values, &err);
    if (err)
        g_clear_error(&err);
    if (!ok || !buffer) {
        g_free(buffer);
        return ioErr;
    }
    // The buffer belongs to GLib's allocator, so the bytes are copied and it is released with
    // g_free.
    out.assign(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + length);
    g_free(buffer);
    return noErr;
}

namespace {
// 0 forces no, a positive value forces yes, and a negative one leaves the answer to gdk-pixbuf.
int gDecodingOverride = -1;
}

bool CanDecodePictures()
{
    if (gDecodingOverride >= 0)
        return gDecodingOverride != 0;
    // The format list is walked once, on the first call without an override, and the answer is
    // kept for the life of the process.
    static const bool hasPNG = [] {
        bool found = false;
        GSList* formats = gdk_pixbuf_get_formats();
        for (GSList* f = formats; f && !found; f = f->next) {
            gchar* name = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(f->data));
            found = name && std::string(name) == "png";
            g_free(name);
        }
        // Frees only the list; the formats in it belong to gdk-pixbuf, unlike the names, which are
        // copies.
        g_slist_free(formats);
        return found;
    }();
    return hasPNG;
}

void SetPictureDecodingForTesting(int answer) { gDecodingOverride = answer; }

} // namespace qb::images
