// Pattern resources ("PAT ", "PAT#", "ppat"), the system pattern list and cairo over a port.
#include "qd_fixture.h"

#include <cairo.h>

#include <filesystem>

#include "platform/base/byteio.h"
#include "platform/resources/resources.h"

using namespace qdtest;

namespace {

// Tests how pattern resources turn into patterns that can be drawn, and how a cairo context
// follows a port's local coordinates and clip. The resource tests share a fixture that opens a
// fresh resource file; a test adds hand-built bytes to it, reads them back through the pattern
// calls and checks the fields or the pixels drawn. CheckerPpat supplies the bytes of a pixel
// pattern, which a test can damage through the arguments or by cutting the result short. The
// system list and cairo tests use no file.
class ResourceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from sharing one file.
        path_
            = (std::filesystem::temp_directory_path() / ("qb_qd_pats_" + std::to_string(getpid()))).string();
        qb::res::CreateResFileAtPath(path_);
        ref_ = qb::res::OpenResFileAtPath(path_, fsRdWrPerm);
        ASSERT_GT(ref_, 0);
    }
    void TearDown() override
    {
        CloseResFile(ref_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        // The sibling with the "._" prefix, the AppleDouble naming, goes too. Passing an error
        // code means a missing file does not throw.
        std::filesystem::remove(std::filesystem::path(path_).parent_path()
                / ("._" + std::filesystem::path(path_).filename().string()),
            ec);
    }
    // The type must be a literal of exactly four characters, since the cast reads it as an array
    // of five with the closing zero. Once added, the handle belongs to the resource file, so it is
    // not disposed here.
    void Add(const char* type, short id, const std::vector<uint8_t>& bytes)
    {
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        AddResource(
            h, FourCC(reinterpret_cast<const char(&)[5]>(*type)), id, reinterpret_cast<ConstStr255Param>(""));
        ASSERT_EQ(ResError(), noErr);
    }
    std::string path_;
    ResFileRefNum ref_ = -1;
};

// A 2 x 2 8-bit pixel pattern: red and blue in a checker, with its own two-entry table.
std::vector<uint8_t> CheckerPpat(uint16_t rowBytesField = 2, int16_t width = 2)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u16(1); // full colour
    // Offsets count from the start of the resource: 28 bytes of pattern record, a 50-byte pixel
    // map up to 78, then four one-byte pixels up to 82.
    w.u32(28); // pixel map
    w.u32(78); // pixel data
    w.u32(0);
    w.u16(0xFFFF);
    w.u32(0);
    w.bytes("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
    // Pixel map record.
    w.u32(0);
    w.u16(uint16_t(0x8000 | rowBytesField));
    w.s16(0);
    w.s16(0);
    w.s16(2);
    w.s16(width);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.u32(72 << 16);
    w.u32(72 << 16);
    w.u16(0);
    w.u16(8);
    w.u16(1);
    w.u16(8);
    w.u32(0);
    w.u32(82); // colour table
    w.u32(0);
    // Pixels.
    w.u8(0);
    w.u8(1);
    w.u8(1);
    w.u8(0);
    // Colour table.
    w.u32(0);
    w.u16(0);
    // The table stores its entry count less one, so 1 means two entries.
    w.u16(1);
    w.u16(0);
    w.u16(0xFFFF);
    w.u16(0);
    w.u16(0);
    w.u16(1);
    w.u16(0);
    w.u16(0);
    w.u16(0xFFFF);
    return out;
}

TEST_F(ResourceFile, PixelPatternFromResourceTilesOnThePixelGrid)
{
    Add("ppat", 128, CheckerPpat());
    World w(4, 2);
    PixPatHandle pp = GetPixPat(128);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ((*pp)->patType, kFullColorPattern);
    Rect r = R(0, 0, 4, 2);
    FillCRect(&r, pp);
    EXPECT_EQ(w.At(0, 0), 0xFF0000u);
    EXPECT_EQ(w.At(1, 0), 0x0000FFu);
    EXPECT_EQ(w.At(2, 0), 0xFF0000u);
    EXPECT_EQ(w.At(0, 1), 0x0000FFu);
    EXPECT_EQ(w.At(3, 1), 0xFF0000u);
    // As the background: EraseRect draws it.
    w.Clear();
    BackPixPat(pp);
    EraseRect(&r);
    EXPECT_EQ(w.At(1, 1), 0xFF0000u);
    // The port gets another background first, so pp is no longer in use there when it is disposed.
    BackPat(&qd.white);
    DisposePixPat(pp);
}

TEST_F(ResourceFile, DamagedPixelPatternFallsBackToItsOldStylePattern)
{
    // Row bytes too small for the width.
    Add("ppat", 129, CheckerPpat(1, 2));
    PixPatHandle pp = GetPixPat(129);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ((*pp)->patType, kOldPattern);
    EXPECT_EQ((*pp)->pat1Data.pat[0], 0xFF);
    DisposePixPat(pp);
    // Truncated record.
    auto cut = CheckerPpat();
    // Byte 40 falls inside the pixel map, after the 28 bytes that hold the old-style pattern, so
    // the fallback still has its data.
    cut.resize(40);
    Add("ppat", 130, cut);
    pp = GetPixPat(130);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ((*pp)->patType, kOldPattern);
    DisposePixPat(pp);
    EXPECT_EQ(GetPixPat(131), nullptr);
}

TEST_F(ResourceFile, PatternAndPatternListResources)
{
    Add("PAT ", 200, { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88 });
    // A two-byte count comes first, then eight bytes for each pattern. List indexes start at 1.
    Add("PAT#", 201, { 0x00, 0x02, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2 });
    PatHandle ph = GetPattern(200);
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ((*ph)->pat[7], 0x88);
    Pattern p = qd.white;
    GetIndPattern(&p, 201, 2);
    EXPECT_EQ(p.pat[0], 2);
    Pattern untouched = qd.gray;
    GetIndPattern(&untouched, 201, 3); // past the list: unchanged
    EXPECT_EQ(untouched.pat[0], 0xAA);
    EXPECT_EQ(GetPattern(999), nullptr);
}

TEST(Patterns, SystemListHasTheEntriesTheRulesUse)
{
    for (short i : { 6, 25, 27 }) {
        // Black has all 64 bits set, so a lookup that leaves p alone fails the upper check below.
        Pattern p = qd.black;
        GetIndPattern(&p, 0, i);
        int bits = 0;
        for (uint8_t b : p.pat)
            bits += __builtin_popcount(b);
        EXPECT_GT(bits, 0) << i;
        EXPECT_LT(bits, 64) << i;
    }
}

TEST(Cairo, ContextOverAPortIsLocalAndClipped)
{
    World w(8, 8);
    SetOrigin(10, 10);
    Rect clip = R(10, 10, 14, 18);
    ClipRect(&clip);
    CGContextRef cr = nullptr;
    ASSERT_EQ(QDBeginCGContext(w.port(), &cr), noErr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 10, 10, 8, 2); // local coordinates
    cairo_fill(cr);
    EXPECT_EQ(QDEndCGContext(w.port(), &cr), noErr);
    EXPECT_EQ(cr, nullptr);
    SetOrigin(0, 0);
    Rect b;
    // The fill is 8 wide, but the clip ends at 14, so 4 columns by 2 rows remain: 8 pixels.
    EXPECT_EQ(w.BlackCount(&b), 8);
    EXPECT_EQ(b, R(0, 0, 4, 2));
    World mono(8, 8, 1);
    EXPECT_EQ(CreateCGContextForPort(mono.port(), &cr), paramErr);
}

} // namespace
