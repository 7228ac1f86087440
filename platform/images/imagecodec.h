// Image files to and from 32-bit pixels: PNG, JPEG, GIF, TIFF, BMP and TGA are read through
// gdk-pixbuf; PNG, JPEG and TIFF are written through it. Pictures have their own codec
// (platform/pictures).
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb::images {

// Pixels 0xAARRGGBB, not premultiplied, rows packed (stride = width).
struct Raster {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> argb;
    bool empty() const { return argb.empty(); }
    uint32_t at(int x, int y) const { return argb[size_t(y) * width + x]; }
};

// The graphics file types, by their classic four-character codes.
enum class Kind { Unknown, PICT, PNG, JPEG, GIF, TIFF, BMP, TGA, Refused };

// The file type of a kind ("PNGf", "JPEG"...), 0 for Unknown and Refused.
OSType FileTypeOf(Kind kind);
// A kind from a file type; types we recognise but cannot read ("8BPS", ".SGI", "PNTG", "qtif",
// "qdgx") give Refused.
Kind KindOfFileType(OSType type);
// A kind from a file name extension (without the dot, any case).
Kind KindOfExtension(const std::string& extension);
// A kind from the first bytes of the data (PICT also after a 512-byte file header). TGA has no
// signature and is never found this way.
Kind SniffKind(const uint8_t* data, size_t size);

// Largest image we decode, in pixels.
constexpr size_t kMaxRasterPixels = size_t(1) << 26;

// Decodes image data (any kind gdk-pixbuf reads; the first frame of an animation).
// Errors: paramErr for data that is no image we read, memFullErr when it is too large.
OSErr DecodeImage(const uint8_t* data, size_t size, Raster& out);

// The dimensions of the image in a file without decoding it all (noErr), or fnfErr / paramErr.
OSErr ImageFileInfo(const std::string& path, int* width, int* height);

// Encodes as PNG (lossless, with alpha), JPEG (quality 0-100, alpha flattened on white) or TIFF.
OSErr EncodeImage(const Raster& image, Kind kind, std::vector<uint8_t>& out, int quality = 90);

// The pixels over white, opaque (for targets without alpha).
void FlattenOnWhite(Raster& image);

// Whether pictures and image files can be decoded here: gdk-pixbuf offers a PNG loader (our
// picture codec is always present). Tests may force the answer; -1 asks gdk-pixbuf again.
bool CanDecodePictures();
void SetPictureDecodingForTesting(int answer);

} // namespace qb::images
