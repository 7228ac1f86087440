// Graphics importers and exporters over files, handles, pictures and offscreen worlds.
#include "platform/images/graphics.h"

#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/qdhooks.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace qb;
using namespace qb::images;

namespace {

using Bytes = std::vector<uint8_t>;

// HOME has to be set and name a folder the tests can write to.
std::string TestPath(const std::string& name) { return std::string(std::getenv("HOME")) + "/" + name; }

// The stream closes when the function returns, so the file is complete before the next call opens
// it.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, so callers check the size before they
// look at the contents.
Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The result of MakeFSSpec is dropped on purpose to the test: some specs name files that do not
// exist yet or never will.
FSSpec SpecOf(const std::string& path)
{
    FSSpec spec;
    files::MakeFSSpec(path, spec);
    return spec;
}

// Red grows with x, green with y, and blue is fixed, so a shifted or flipped image gives different
// values. A byte holds x * 30 up to x = 8 and y * 40 up to y = 6. With alpha, the left w / 2
// columns get alpha 0 but keep their colours.
Raster Gradient(int w, int h, bool alpha = false)
{
    Raster r;
    r.width = w;
    r.height = h;
    r.hasAlpha = alpha;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.argb.push_back((alpha ? uint32_t(x < w / 2 ? 0 : 0xFF) : 0xFFu) << 24 | uint32_t(x * 30) << 16
                | uint32_t(y * 40) << 8 | 0x55);
    return r;
}

// A 32-bit world filled with green, current while it lives.
struct World : qb::test::OffscreenWorld {
    explicit World(Rect bounds = { 0, 0, 32, 32 })
        : OffscreenWorld(bounds)
    {
        Fill(RGBColor { 0, 0xFFFF, 0 });
    }
    uint32_t at(int h, int v) const { return OpaquePixel(h, v); }
    GWorldPtr get() const { return port(); }
};

// Compares red, green and blue only; the top byte is ignored, so alpha must be checked separately
// where it matters.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int s : { 0, 8, 16 })
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST(GraphicsImport, DrawsAFileExactlyAtItsNaturalSize)
{
    Raster image = Gradient(6, 5);
    Bytes png;
    ASSERT_EQ(EncodeImage(image, Kind::PNG, png), noErr);
    std::string path = TestPath("gradient.png");
    WriteFile(path, png);
    FSSpec spec = SpecOf(path);

    GraphicsImportComponent gi = nullptr;
    ASSERT_EQ(GetGraphicsImporterForFile(&spec, &gi), noErr);
    Rect natural;
    ASSERT_EQ(GraphicsImportGetNaturalBounds(gi, &natural), noErr);
    EXPECT_EQ(natural.right, 6);
    EXPECT_EQ(natural.bottom, 5);

    World world;
    // The rectangle is 5 high and 6 wide, the image's natural size, so nothing is resampled and
    // the pixels can be compared exactly.
    Rect at { 10, 10, 15, 16 };
    EXPECT_EQ(GraphicsImportSetGWorld(gi, world.get(), nullptr), noErr);
    EXPECT_EQ(GraphicsImportSetBoundsRect(gi, &at), noErr);
    EXPECT_EQ(GraphicsImportDraw(gi), noErr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(world.at(10 + x, 10 + y), image.at(x, y)) << x << "," << y;
    EXPECT_EQ(world.at(9, 10), 0xFF00FF00u);
    EXPECT_EQ(CloseComponent(gi), noErr);
    // A closed instance is recognised as such, and the second close returns an error.
    EXPECT_EQ(CloseComponent(gi), paramErr);
}

TEST(GraphicsImport, ScalesClipsAndCompositesAlpha)
{
    Raster image = Gradient(8, 8, true); // left half transparent
    Bytes png;
    ASSERT_EQ(EncodeImage(image, Kind::PNG, png), noErr);
    // The importer works from this handle, so it is disposed of only after the component has been
    // closed.
    Handle h = NewHandle(Size(png.size()));
    std::memcpy(*h, png.data(), png.size());

    GraphicsImportComponent gi = nullptr;
    ASSERT_EQ(OpenADefaultComponent(GraphicsImporterComponentType, FourCC("PNGf"), &gi), noErr);
    EXPECT_EQ(ComponentFunctionImplemented(gi, kGraphicsImportSetDataHandleSelect), 1);
    EXPECT_EQ(ComponentFunctionImplemented(gi, kGraphicsImportGetAsPictureSelect), 1);
    // A selector that the component does not implement is answered with 0, not with an error.
    EXPECT_EQ(ComponentFunctionImplemented(gi, 0x7777), 0);
    ASSERT_EQ(GraphicsImportSetDataHandle(gi, h), noErr);

    World world;
    Rect big { 0, 0, 16, 16 };
    RgnHandle clip = NewRgn();
    Rect top { 0, 0, 8, 32 };
    RectRgn(clip, &top);
    GraphicsImportSetBoundsRect(gi, &big);
    GraphicsImportSetClip(gi, clip);
    // The clip region is gone before the draw, yet the clipping below still holds, so the importer
    // does not depend on the caller's region.
    DisposeRgn(clip);
    EXPECT_EQ(GraphicsImportDraw(gi), noErr); // into the current port
    // At twice the size this is image pixel (1, 1), in the transparent half.
    EXPECT_EQ(world.at(2, 2), 0xFF00FF00u); // transparent: the green shows
    // World pixel (13, 2) falls on image pixel (6, 1). Neighbouring columns differ by 30 in red
    // and neighbouring rows by 40 in green, so the tolerance allows for one step of blending.
    EXPECT_TRUE(Near(world.at(13, 2), image.at(6, 1), 40));
    // The column is opaque, but row 12 lies below the clip, which ends at row 8.
    EXPECT_EQ(world.at(13, 12), 0xFF00FF00u); // clipped away
    CloseComponent(gi);
    DisposeHandle(h);
}

TEST(GraphicsImport, JpegPicturesCarryTheJpegData)
{
    Raster image;
    image.width = 16;
    image.height = 8;
    // One flat colour over 16 * 8 = 128 pixels keeps the JPEG loss small enough for a tight
    // tolerance.
    image.argb.assign(128, 0xFF2060A0u);
    Bytes jpeg;
    ASSERT_EQ(EncodeImage(image, Kind::JPEG, jpeg, 90), noErr);
    std::string path = TestPath("photo.jpg");
    WriteFile(path, jpeg);
    FSSpec spec = SpecOf(path);
    GraphicsImportComponent gi = nullptr;
    ASSERT_EQ(GetGraphicsImporterForFile(&spec, &gi), noErr);
    PicHandle pic = nullptr;
    ASSERT_EQ(GraphicsImportGetAsPicture(gi, &pic), noErr);
    Handle ph = reinterpret_cast<Handle>(pic);
    std::string bytes(*ph, size_t(GetHandleSize(ph)));
    // The whole JPEG file has to appear in the picture as one unbroken run of bytes, which it
    // would not if the pixels had been decoded and packed again.
    EXPECT_NE(
        bytes.find(std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())), std::string::npos);
    World world;
    Rect frame;
    QDGetPictureBounds(pic, &frame);
    EXPECT_EQ(frame.right, 16);
    DrawPicture(pic, &frame);
    EXPECT_TRUE(Near(world.at(5, 5), 0xFF2060A0u, 8));

    // A JPEG exporter fed by this importer copies the file as it is.
    GraphicsExportComponent ge = nullptr;
    ASSERT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, FourCC("JPEG"), &ge), noErr);
    Handle out = NewHandle(0);
    GraphicsExportSetInputGraphicsImporter(ge, gi);
    GraphicsExportSetOutputHandle(ge, out);
    unsigned long written = 0;
    EXPECT_EQ(GraphicsExportDoExport(ge, &written), noErr);
    EXPECT_EQ(written, jpeg.size());
    // Equal bytes prove that nothing was compressed a second time, so no quality is lost on the
    // way through.
    EXPECT_EQ(std::memcmp(*out, jpeg.data(), jpeg.size()), 0);
    // The exporter takes its input from the importer, so it is closed first.
    CloseComponent(ge);
    CloseComponent(gi);
    DisposeHandle(out);
    KillPicture(pic);
}

// Records a black rectangle covering h 2 to 11 and v 2 to 7 in a frame 20 wide and 10 high. The
// world only gives the recording a port and is gone on return; the caller must kill the picture.
PicHandle SmallPicture()
{
    World recording;
    Rect frame { 0, 0, 10, 20 };
    PicHandle pic = OpenPicture(&frame);
    Rect r { 2, 2, 8, 12 };
    PaintRect(&r);
    ClosePicture();
    return pic;
}

TEST(GraphicsExport, PicturesGoOutAsTheyAreAndAsImages)
{
    PicHandle pic = SmallPicture();
    Handle ph = reinterpret_cast<Handle>(pic);
    // This copy is the reference for both the exported file and the picture that is imported
    // again.
    Bytes original(*ph, *ph + GetHandleSize(ph));

    // As a picture file: the 512-byte header, then the picture unchanged.
    GraphicsExportComponent ge = nullptr;
    ASSERT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, FourCC("PICT"), &ge), noErr);
    std::string path = TestPath("out.pict");
    FSSpec spec = SpecOf(path);
    GraphicsExportSetInputPicture(ge, pic);
    Rect dims;
    EXPECT_EQ(GraphicsExportGetInputImageDimensions(ge, &dims), noErr);
    EXPECT_EQ(dims.right, 20);
    GraphicsExportSetOutputFile(ge, &spec);
    unsigned long written = 0;
    ASSERT_EQ(GraphicsExportDoExport(ge, &written), noErr);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 512 + original.size());
    // The reported count includes the 512-byte header.
    EXPECT_EQ(written, file.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), file.begin() + 512));
    CloseComponent(ge);

    // The picture file imports again: same frame, same bytes as a picture.
    GraphicsImportComponent gi = nullptr;
    ASSERT_EQ(GetGraphicsImporterForFile(&spec, &gi), noErr);
    Rect natural;
    GraphicsImportGetNaturalBounds(gi, &natural);
    EXPECT_EQ(natural.right, 20);
    PicHandle again = nullptr;
    ASSERT_EQ(GraphicsImportGetAsPicture(gi, &again), noErr);
    Handle ah = reinterpret_cast<Handle>(again);
    // The importer has to leave out the file header, as the picture in memory starts directly with
    // its own data.
    EXPECT_EQ(Bytes(*ah, *ah + GetHandleSize(ah)), original);
    KillPicture(again);

    // As PNG: the picture drawn on white.
    ASSERT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, FourCC("PNGf"), &ge), noErr);
    Handle out = NewHandle(0);
    // The importer holds a picture, which has no PNG data to pass on, so this export has to draw
    // it.
    GraphicsExportSetInputGraphicsImporter(ge, gi);
    GraphicsExportSetOutputHandle(ge, out);
    ASSERT_EQ(GraphicsExportDoExport(ge, nullptr), noErr);
    Raster png;
    ASSERT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(*out), size_t(GetHandleSize(out)), png), noErr);
    EXPECT_EQ(png.width, 20);
    // Forcing the alpha bits makes the check independent of whether the PNG was read with an alpha
    // channel. (0, 0) lies outside the painted rectangle and (5, 5) inside.
    EXPECT_EQ(png.at(0, 0) | 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(png.at(5, 5) | 0xFF000000u, 0xFF000000u);
    CloseComponent(ge);
    CloseComponent(gi);
    DisposeHandle(out);
    KillPicture(pic);
}

TEST(GraphicsExport, WorldsGoOutExactlyAsPngAndTiff)
{
    World world;
    // Three different channel values would reveal swapped channels, which a grey would hide.
    const RGBColor c { 0x1200, 0x3400, 0x5600 };
    RGBForeColor(&c);
    Rect r { 4, 4, 20, 20 };
    PaintOval(&r);
    for (OSType type : { FourCC("PNGf"), FourCC("TIFF") }) {
        GraphicsExportComponent ge = nullptr;
        ASSERT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, type, &ge), noErr);
        Handle out = NewHandle(0);
        GraphicsExportSetInputGWorld(ge, world.get());
        GraphicsExportSetOutputHandle(ge, out);
        ASSERT_EQ(GraphicsExportDoExport(ge, nullptr), noErr);
        Raster back;
        ASSERT_EQ(
            DecodeImage(reinterpret_cast<const uint8_t*>(*out), size_t(GetHandleSize(out)), back), noErr);
        ASSERT_EQ(back.width, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(back.at(x, y) | 0xFF000000u, world.at(x, y)) << x << "," << y;
        CloseComponent(ge);
        DisposeHandle(out);
    }
}

TEST(GraphicsExchange, PicturesAndPixelsConvertBothWays)
{
    Raster image = Gradient(9, 4, true);
    std::vector<uint8_t> pict = RasterToPicture(image);
    ASSERT_FALSE(pict.empty());
    Raster back;
    ASSERT_EQ(PictureToRaster(pict.data(), pict.size(), back), noErr);
    ASSERT_EQ(back.width, 9);
    // Columns 0 to 3 are transparent, since 9 / 2 is 4. The picture does not bring the alpha back:
    // it gives white and not the gradient's hidden colour.
    EXPECT_EQ(back.at(0, 0), 0xFFFFFFFFu); // transparent: white
    EXPECT_EQ(back.at(8, 3), image.at(8, 3)); // opaque: exact
    // The same picture behind 512 zero bytes, as in a picture file, must be accepted by the same
    // call.
    std::vector<uint8_t> file(512 + pict.size(), 0);
    std::copy(pict.begin(), pict.end(), file.begin() + 512);
    ASSERT_EQ(PictureToRaster(file.data(), file.size(), back), noErr);
    EXPECT_EQ(back.at(8, 3), image.at(8, 3));
    const Bytes junk(20, 7);
    EXPECT_EQ(PictureToRaster(junk.data(), junk.size(), back), codecBadDataErr);
}

TEST(GraphicsImport, RefusesWhatItCannotRead)
{
    GraphicsImportComponent gi = nullptr;
    EXPECT_EQ(OpenADefaultComponent(GraphicsImporterComponentType, FourCC("8BPS"), &gi), cantFindHandler);
    EXPECT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, FourCC("GIFf"), &gi), cantFindHandler);
    // Failed opens leave the pointer null.
    EXPECT_EQ(gi, nullptr);

    std::string text = TestPath("notes.txt");
    WriteFile(text, Bytes { 'h', 'e', 'l', 'l', 'o' });
    FSSpec spec = SpecOf(text);
    EXPECT_EQ(GetGraphicsImporterForFile(&spec, &gi), cantFindHandler);
    FSSpec missing = SpecOf(TestPath("missing.png"));
    // A missing file gives its own error, distinct from a file that exists but has no importer.
    EXPECT_EQ(GetGraphicsImporterForFile(&missing, &gi), fnfErr);
    EXPECT_EQ(gi, nullptr);

    ASSERT_EQ(OpenADefaultComponent(GraphicsImporterComponentType, FourCC("PNGf"), &gi), noErr);
    Handle junk = NewHandle(40);
    std::memset(*junk, 0x33, 40);
    // Opening by type looks at no data, so the junk is found only when bounds or a picture are
    // asked for.
    GraphicsImportSetDataHandle(gi, junk);
    Rect natural;
    EXPECT_EQ(GraphicsImportGetNaturalBounds(gi, &natural), codecBadDataErr);
    PicHandle pic = nullptr;
    EXPECT_EQ(GraphicsImportGetAsPicture(gi, &pic), codecBadDataErr);
    EXPECT_EQ(pic, nullptr);
    CloseComponent(gi);
    DisposeHandle(junk);
    // Drawing through the closed instance returns an error and does not reach the handle disposed
    // of above.
    EXPECT_EQ(GraphicsImportDraw(gi), badComponentInstance);
}

} // namespace
