/*
 * Reads and writes TIFF in memory by giving libtiff callbacks that work on a Stream instead of a
 * file. DecodeTiff copies plain 8-bit RGB or unassociated RGBA scanlines directly and leaves other
 * layouts to libtiff's RGBA reader, whose premultiplied result it converts back. EncodeTiff sends
 * LZW scanlines into the caller's vector. Both hold a Silence guard while they run, because
 * libtiff's message handlers are shared by the whole process.
 */
#include "platform/images/tiffcodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace qb::images {

namespace {

// Memory streams for TIFFClientOpen. Reading views the caller's bytes; writing grows a vector.
struct Stream {
    // Set when decoding, while out stays null; encoding does the reverse. The callbacks tell the
    // two modes apart by these pointers.
    const uint8_t* data = nullptr;
    std::vector<uint8_t>* out = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

// Gives a short count near the end and 0 at the end, as a file read would.
tsize_t Read(thandle_t h, tdata_t buf, tsize_t n)
{
    Stream* s = static_cast<Stream*>(h);
    if (n < 0 || s->pos >= s->size)
        return 0;
    size_t count = std::min(size_t(n), s->size - s->pos);
    // When encoding, libtiff may read back what it has already written.
    const uint8_t* src = s->data ? s->data : s->out->data();
    std::memcpy(buf, src + s->pos, count);
    s->pos += count;
    return tsize_t(count);
}

tsize_t Write(thandle_t h, tdata_t buf, tsize_t n)
{
    Stream* s = static_cast<Stream*>(h);
    if (!s->out || n < 0)
        return 0;
    // An allocation failure must not unwind through libtiff's C code; returning 0 reports it as a
    // failed write.
    try {
        // Writes behind the end overwrite in place and grow the vector only by the overhang: 20
        // bytes at position 90 of 100 make it 110 long. libtiff relies on this to go back and fill
        // in offsets.
        if (s->pos + size_t(n) > s->out->size())
            s->out->resize(s->pos + size_t(n));
    } catch (...) {
        return 0;
    }
    std::memcpy(s->out->data() + s->pos, buf, size_t(n));
    s->pos += size_t(n);
    s->size = std::max(s->size, s->pos);
    return n;
}

toff_t Seek(thandle_t h, toff_t off, int whence)
{
    Stream* s = static_cast<Stream*>(h);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->pos) : int64_t(s->size);
    // The signed type lets a negative relative offset show up as a target below 0.
    int64_t target = base + int64_t(off);
    if (target < 0)
        return toff_t(-1);
    // A reader may go up to the end but not past it. A writer may go beyond; the next Write fills
    // the gap with zeros.
    if (!s->out && size_t(target) > s->size)
        return toff_t(-1);
    s->pos = size_t(target);
    return toff_t(s->pos);
}

// Nothing to release: the Stream is a local of the codec function and the bytes belong to its
// caller.
int Close(thandle_t) { return 0; }
toff_t SizeOf(thandle_t h) { return toff_t(static_cast<Stream*>(h)->size); }
// Answers that mapping is unavailable, so libtiff goes through Read.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) { }

void Quiet(const char*, const char*, va_list) { }

// Swaps in silent handlers and puts the previous ones back on scope exit, which covers the early
// returns as well.
struct Silence {
    TIFFErrorHandler err, warn;
    Silence()
        : err(TIFFSetErrorHandler(Quiet))
        , warn(TIFFSetWarningHandler(Quiet))
    {
    }
    ~Silence()
    {
        TIFFSetErrorHandler(err);
        TIFFSetWarningHandler(warn);
    }
};

} // namespace

OSErr DecodeTiff(const uint8_t* data, size_t size, Raster& out)
{
    out = {};
    if (!data || !size)
        return paramErr;
    Silence quiet;
    Stream s;
    s.data = data;
    s.size = size;
    // The m in the mode turns off memory mapping. s must outlive tif, which keeps its address.
    TIFF* tif = TIFFClientOpen("memory", "rm", &s, Read, Write, Seek, Close, SizeOf, Map, Unmap);
    if (!tif)
        return paramErr;
    // A missing tag leaves 0 here, which is rejected below.
    uint32_t w = 0, h = 0;
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    bool alpha = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0;
    // Errors are carried in result instead of returned at once, so that tif still gets closed.
    OSErr result = noErr;
    if (w == 0 || h == 0)
        result = paramErr;
    else if (size_t(w) * h > kMaxRasterPixels)
        result = memFullErr;
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    // The defaulted getter fills in the standard value for an absent tag, such as 1 bit per
    // sample, which then fails the 8-bit test below.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    bool unassociated = alpha && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    // 8-bit RGB(A) strips are read as stored, so unassociated alpha keeps every colour exactly.
    if (result == noErr && bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG
        && (samples == 3 || (samples == 4 && unassociated)) && !TIFFIsTiled(tif)
        && size_t(TIFFScanlineSize(tif)) >= size_t(w) * samples) {
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
        out.width = int(w);
        out.height = int(h);
        out.hasAlpha = samples == 4;
        out.argb.resize(size_t(w) * h);
        bool ok = true;
        for (uint32_t y = 0; y < h && ok; ++y) {
            ok = TIFFReadScanline(tif, row.data(), y, 0) >= 0;
            for (uint32_t x = 0; x < w && ok; ++x) {
                const uint8_t* p = row.data() + size_t(x) * samples;
                uint32_t a = samples == 4 ? p[3] : 255;
                out.argb[size_t(y) * w + x]
                    = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        }
        TIFFClose(tif);
        // Drops the rows read before the failure, so no partial image gets out.
        if (!ok)
            out = {};
        return ok ? noErr : paramErr;
    }
    std::vector<uint32_t> rgba;
    if (result == noErr) {
        rgba.resize(size_t(w) * h);
        // Asks for the top row first, since the plain reader starts at the bottom. The final 0
        // lets libtiff carry on past errors in the data.
        if (!TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0))
            result = paramErr;
    }
    TIFFClose(tif);
    if (result != noErr)
        return result;
    out.width = int(w);
    out.height = int(h);
    out.hasAlpha = alpha;
    out.argb.resize(rgba.size());
    // The RGBA reader gives premultiplied colour in ABGR byte order: undo both.
    for (size_t i = 0; i < rgba.size(); ++i) {
        uint32_t p = rgba[i];
        uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = alpha ? TIFFGetA(p) : 255;
        // Alpha 0 would divide by zero and alpha 255 needs no change. Otherwise, r = 64 with a =
        // 128 gives (16320 + 64) / 128 = 128. The cap handles colour larger than its alpha: 200
        // with a = 100 would give 510.
        if (a && a < 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        out.argb[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return noErr;
}

OSErr EncodeTiff(const Raster& image, std::vector<uint8_t>& out)
{
    out.clear();
    if (image.width <= 0 || image.height <= 0 || image.argb.size() != size_t(image.width) * image.height)
        return paramErr;
    Silence quiet;
    Stream s;
    s.out = &out;
    TIFF* tif = TIFFClientOpen("memory", "w", &s, Read, Write, Seek, Close, SizeOf, Map, Unmap);
    if (!tif)
        return ioErr;
    uint16_t channels = image.hasAlpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    // Asked for after the width, samples and depth are set, because libtiff works out the strip
    // size from them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (image.hasAlpha) {
        // Declares the colours as not multiplied by alpha, matching Raster; DecodeTiff then takes
        // its direct path and gets the same pixels back.
        uint16_t type = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &type);
    }
    std::vector<uint8_t> row(size_t(image.width) * channels);
    bool ok = true;
    for (int y = 0; y < image.height && ok; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            uint8_t* d = row.data() + size_t(x) * channels;
            d[0] = uint8_t(p >> 16);
            d[1] = uint8_t(p >> 8);
            d[2] = uint8_t(p);
            if (channels == 4)
                d[3] = uint8_t(p >> 24);
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing flushes pending data and the directory through Write, so s.size and out are final
    // only after this.
    TIFFClose(tif);
    if (!ok) {
        out.clear();
        return ioErr;
    }
    out.resize(s.size);
    return noErr;
}

} // namespace qb::images
