// Image files to and from pixels, with small images made here.
#include "platform/images/imagecodec.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>

using namespace qb::images;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an image whose red follows x and green follows y, with an optional alpha ramp from 0 at
// the left to 255 at the right. At width 7 the alphas are 0, 42, 85, 127, 170, 212, 255.
Raster Sample(int w, int h, bool alpha)
{
    Raster r;
    r.width = w;
    r.height = h;
    r.hasAlpha = alpha;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The lower bound of 1 avoids a division by zero for an image one pixel wide.
            uint32_t a = alpha ? uint32_t((x * 255) / std::max(1, w - 1)) : 0xFF;
            // The masks keep each product in its own byte, so wide or tall images wrap and do not
            // spill into the next channel.
            r.argb.push_back(a << 24 | uint32_t(x * 40 & 0xFF) << 16 | uint32_t(y * 60 & 0xFF) << 8 | 0x80);
        }
    return r;
}

// All four bytes count here, alpha included.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s : { 0, 8, 16, 24 })
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST(ImageCodec, PngAndTiffRoundTripExactly)
{
    for (Kind kind : { Kind::PNG, Kind::TIFF }) {
        for (bool alpha : { false, true }) {
            Raster in = Sample(7, 5, alpha);
            Bytes file;
            ASSERT_EQ(EncodeImage(in, kind, file), noErr);
            // The kind is found from the bytes alone, with no file name or type to help.
            EXPECT_EQ(SniffKind(file.data(), file.size()), kind);
            Raster out;
            ASSERT_EQ(DecodeImage(file.data(), file.size(), out), noErr);
            ASSERT_EQ(out.width, 7);
            ASSERT_EQ(out.height, 5);
            if (!alpha)
                for (uint32_t& p : out.argb)
                    p |= 0xFF000000u; // an opaque file may still be read with an alpha channel
            // Exact equality covers the colour under partial and zero alpha too: column 0 has
            // alpha 0 but still carries green and blue. Colours multiplied by alpha on the way
            // would not survive that.
            EXPECT_EQ(out.argb, in.argb) << FileTypeOf(kind) << " alpha " << alpha;
        }
    }
}

// A 16-bit RGB TIFF written straight through libtiff.
Bytes SixteenBitTiff(const char* path)
{
    TIFF* tif = TIFFOpen(path, "w");
    EXPECT_NE(tif, nullptr);
    // TIFFSetField takes variable arguments, so nothing converts them: each value must already
    // have the type its tag expects, 32 bits for the sizes and 16 for the others.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // Six samples make two pixels, the first red and the second a light blue.
    uint16_t row[6] = { 0xFFFF, 0, 0, 0x8080, 0x8080, 0xFFFF };
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
    FILE* f = std::fopen(path, "rb");
    Bytes b(4096);
    // The buffer is an upper limit for this tiny file and is cut to the number of bytes actually
    // read.
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    return b;
}

TEST(ImageCodec, ReadsSixteenBitTiff)
{
    std::string path = std::string(std::getenv("HOME")) + "/deep.tif";
    Bytes file = SixteenBitTiff(path.c_str());
    Raster out;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), out), noErr);
    ASSERT_EQ(out.width, 2);
    EXPECT_EQ(out.at(0, 0), 0xFFFF0000u);
    // 16-bit samples come down to 8 bits: 0x8080 gives 0x80 and 0xFFFF gives 0xFF.
    EXPECT_EQ(out.at(1, 0), 0xFF8080FFu);
}

TEST(ImageCodec, JpegRoundTripsApproximately)
{
    Raster in;
    in.width = 16;
    in.height = 16;
    in.argb.assign(256, 0xFF3366CCu);
    Bytes file;
    ASSERT_EQ(EncodeImage(in, Kind::JPEG, file, 95), noErr);
    EXPECT_EQ(SniffKind(file.data(), file.size()), Kind::JPEG);
    Raster out;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), out), noErr);
    ASSERT_EQ(out.argb.size(), in.argb.size());
    // JPEG is lossy even at quality 95 on a flat colour, so each channel may be off by up to 6.
    for (size_t i = 0; i < in.argb.size(); ++i)
        ASSERT_TRUE(Near(out.argb[i], in.argb[i], 6)) << i;

    // Alpha is flattened on white.
    Raster half = in;
    half.hasAlpha = true;
    // Transparent black tells the two outcomes apart: blended on white it becomes white, while
    // simply dropping the alpha would leave it black.
    for (uint32_t& p : half.argb)
        p = 0x00000000u;
    ASSERT_EQ(EncodeImage(half, Kind::JPEG, file, 95), noErr);
    ASSERT_EQ(DecodeImage(file.data(), file.size(), out), noErr);
    EXPECT_TRUE(Near(out.argb[0], 0xFFFFFFFFu, 3));
}

TEST(ImageCodec, ReadsGifAndBmp)
{
    // One red pixel.
    const Bytes gif = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x2C, 0, 0,
        0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B };
    EXPECT_EQ(SniffKind(gif.data(), gif.size()), Kind::GIF);
    Raster out;
    ASSERT_EQ(DecodeImage(gif.data(), gif.size(), out), noErr);
    ASSERT_EQ(out.width, 1);
    EXPECT_EQ(out.argb[0] | 0xFF000000u, 0xFFFF0000u);

    // A 2 x 2, 24-bit bitmap, stored bottom row first in BGR: top row blue, green; bottom red, white.
    Bytes bmp = { 'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0,
        24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // Two pixels of 3 bytes make 6, and rows are padded to a multiple of 4, so each ends in two
    // zero bytes.
    const Bytes rows = { 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0 };
    bmp.insert(bmp.end(), rows.begin(), rows.end());
    EXPECT_EQ(SniffKind(bmp.data(), bmp.size()), Kind::BMP);
    ASSERT_EQ(DecodeImage(bmp.data(), bmp.size(), out), noErr);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    // Blue at the top left shows that the rows were turned the right way up and BGR was reordered.
    EXPECT_EQ(out.at(0, 0) | 0xFF000000u, 0xFF0000FFu);
    EXPECT_EQ(out.at(1, 0) | 0xFF000000u, 0xFF00FF00u);
    EXPECT_EQ(out.at(0, 1) | 0xFF000000u, 0xFFFF0000u);
    EXPECT_EQ(out.at(1, 1) | 0xFF000000u, 0xFFFFFFFFu);
}

TEST(ImageCodec, RefusesWhatItCannotRead)
{
    Raster out;
    const Bytes junk = { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ(DecodeImage(junk.data(), junk.size(), out), paramErr);
    EXPECT_EQ(DecodeImage(nullptr, 0, out), paramErr);
    Bytes png;
    ASSERT_EQ(EncodeImage(Sample(4, 4, false), Kind::PNG, png), noErr);
    // The front half still looks like a PNG, so this tests the decoder and not the recognition.
    // The exact error is left open.
    png.resize(png.size() / 2);
    EXPECT_NE(DecodeImage(png.data(), png.size(), out), noErr);
    Bytes file;
    EXPECT_EQ(EncodeImage(Raster {}, Kind::PNG, file), paramErr);
    // GIF files can be read but not written.
    EXPECT_EQ(EncodeImage(Sample(2, 2, false), Kind::GIF, file), paramErr);
}

TEST(ImageCodec, KindsByTypeExtensionAndContent)
{
    // Refused marks formats that are recognised but not handled, while Unknown means that the type
    // or extension is not known at all. The first row's upper-case extension is matched like the
    // lower-case ones.
    struct Case {
        OSType type;
        const char* ext;
        Kind kind;
    } cases[] = {
        { FourCC("PNGf"), "PNG", Kind::PNG },
        { FourCC("JPEG"), "jpeg", Kind::JPEG },
        { FourCC("GIFf"), "gif", Kind::GIF },
        { FourCC("TIFF"), "tif", Kind::TIFF },
        { FourCC("BMPf"), "bmp", Kind::BMP },
        { FourCC("TPIC"), "tga", Kind::TGA },
        { FourCC("PICT"), "pct", Kind::PICT },
        { FourCC("8BPS"), "psd", Kind::Refused },
        { FourCC(".SGI"), "sgi", Kind::Refused },
        { FourCC("PNTG"), "pntg", Kind::Refused },
        { FourCC("qtif"), "qtif", Kind::Refused },
        { FourCC("TEXT"), "txt", Kind::Unknown },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindOfFileType(c.type), c.kind) << c.ext;
        EXPECT_EQ(KindOfExtension(c.ext), c.kind) << c.ext;
    }
    EXPECT_EQ(KindOfFileType(FourCC("qdgx")), Kind::Refused);
    const Bytes psd = { '8', 'B', 'P', 'S', 0, 1 };
    // The refusal also works from the leading bytes, for files whose type and extension say
    // nothing.
    EXPECT_EQ(SniffKind(psd.data(), psd.size()), Kind::Refused);
}

} // namespace

TEST(ImageCodec, AnswersWhetherPicturesCanBeDecoded)
{
    EXPECT_TRUE(CanDecodePictures()); // the PNG round trip above needs the loader
    // 0 forces the answer to no. The setting is not tied to any object, so it must be undone
    // before other tests decode.
    SetPictureDecodingForTesting(0);
    EXPECT_FALSE(CanDecodePictures());
    // -1 drops the forced answer, and the real check decides again.
    SetPictureDecodingForTesting(-1);
    EXPECT_TRUE(CanDecodePictures());
}
