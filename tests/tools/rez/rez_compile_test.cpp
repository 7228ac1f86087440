// The resource compiler: each template and typed field against its bytes spelled out by hand,
// images from PNG, and errors with their places.
#include "platform/icons/icondata.h"
#include "platform/resources/forkbytes.h"
#include "support/temp_folder.h"
#include "tools/rez/compiler.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using qb::test::Bytes;

namespace {

// Runs the compiler in-process on source text. The sources are named test.r in messages and use
// dir_ as their folder, so whatever Write and WritePng put there can be named in file, png and
// include clauses. Compile expects success and Error expects failure.
class RezCompile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Made()); }

    // A failed compile is recorded without stopping the test, since the ASSERT macros cannot be
    // used in a function that returns a value. Callers therefore assert the number of resources
    // before they read the first one.
    std::vector<qb::rez::Resource> Compile(const std::string& text)
    {
        std::vector<qb::rez::Resource> out;
        std::string error;
        EXPECT_TRUE(qb::rez::CompileText(text, "test.r", dir_, {}, out, error)) << error;
        return out;
    }
    std::string Error(const std::string& text)
    {
        std::vector<qb::rez::Resource> out;
        std::string error;
        EXPECT_FALSE(qb::rez::CompileText(text, "test.r", dir_, {}, out, error)) << text;
        return error;
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // A PNG whose pixels are given as 0xRRGGBBAA, row by row.
    void WritePng(const std::string& name, int w, int h, const std::vector<uint32_t>& px)
    {
        GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
        guchar* p = gdk_pixbuf_get_pixels(pb);
        // Rows may be padded, so each one is found by the stride and not by w * 4.
        const int stride = gdk_pixbuf_get_rowstride(pb);
        // The shift picks the bytes from the top down: 0x2040C0FF gives 0x20, 0x40, 0xC0 and then
        // alpha 0xFF for c = 0 to 3.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    p[y * stride + x * 4 + c] = guchar(px[size_t(y * w + x)] >> (24 - 8 * c));
        // The first nullptr declines the error object, the second ends the variable list of save
        // options.
        ASSERT_TRUE(gdk_pixbuf_save(pb, (dir_ + "/" + name).c_str(), "png", nullptr, nullptr));
        g_object_unref(pb);
    }

    qb::test::TempFolder folder_ { "qb-rez" };
    std::string dir_ = folder_.Path();
};

// In a menu's enable flags bit 0 is the title and bit n is item n. MENU 9 gives 0xFFFFFFEB, with
// bit 2 clear for the separator and bit 4 for the disabled Sub; MENU 10 disables its title and
// gives 0xFFFFFFFE. The four bytes after each item's text are icon, key, mark and style, so bold
// italic is 1 + 2 = 3, and a submenu puts 0x1B in the key byte and the menu's ID in the mark byte.
TEST_F(RezCompile, TemplatesWriteTheClassicLayouts)
{
    struct Case {
        const char* source;
        std::vector<uint8_t> bytes;
    };
    // Fields may come in any order but are written in the layout's order, as ALRT 4 shows. Omitted
    // ones get defaults: 0x5555 for alert stages, visible for a dialog. A position is an extra
    // last word, and in DLOG 5 the title ends at byte 23, so one zero byte brings the position to
    // an even offset. An index such as [3] fills the gap with empty strings and raises the count
    // to 3. DITL starts with the item count less one, pads each item to an even length, and marks
    // a disabled item by adding 0x80 to its kind: 8 becomes 0x88.
    const Case cases[] = {
        { "'STR ' 1 { \"Hi\" }", Bytes().pstr("Hi").b },
        { "STR# 2 { \"a\"; [3] \"c\"; }", Bytes().u16(3).pstr("a").pstr("").pstr("c").b },
        { "ALRT 3 { rect (1, 2, 3, 4); items 5; }",
            Bytes().u16(1).u16(2).u16(3).u16(4).u16(5).u16(0x5555).b },
        { "ALRT 4 { items 5; stages 0; rect (1, 2, 3, 4); position alertPositionMainScreen; }",
            Bytes().u16(1).u16(2).u16(3).u16(4).u16(5).u16(0).u16(0x300A).b },
        { "DLOG 5 { rect (0, 0, 10, 20); proc 1; items 6; title \"Ti\"; position 0x280A; }",
            Bytes()
                .u16(0)
                .u16(0)
                .u16(10)
                .u16(20)
                .u16(1)
                .raw({ 1, 0, 0, 0 })
                .u32(0)
                .u16(6)
                .pstr("Ti")
                .u8(0)
                .u16(0x280A)
                .b },
        { "WIND 6 { rect (1, 1, 2, 2); visible false; title \"W\"; refcon -1; }",
            Bytes().u16(1).u16(1).u16(2).u16(2).u16(0).raw({ 0, 0, 1, 0 }).u32(0xFFFFFFFF).pstr("W").b },
        { "CNTL 7 { rect (0, 0, 16, 100); value 1; max 10; min -1; proc 16; refcon 0x01020304; title \"Go\"; "
          "}",
            Bytes()
                .u16(0)
                .u16(0)
                .u16(16)
                .u16(100)
                .u16(1)
                .raw({ 1, 0 })
                .u16(10)
                .u16(0xFFFF)
                .u16(16)
                .u32(0x01020304)
                .pstr("Go")
                .b },
        { "DITL 8 { button (1, 2, 3, 4) \"OK\"; text (5, 6, 7, 8) disabled \"^0x\";\n"
          "  icon (0, 0, 32, 32) 128; user (1, 1, 2, 2); }",
            Bytes()
                .u16(3)
                .u32(0)
                .u16(1)
                .u16(2)
                .u16(3)
                .u16(4)
                .u8(4)
                .pstr("OK")
                .u32(0)
                .u16(5)
                .u16(6)
                .u16(7)
                .u16(8)
                .u8(0x88)
                .pstr("^0x")
                .u8(0)
                .u32(0)
                .u16(0)
                .u16(0)
                .u16(32)
                .u16(32)
                .u8(32)
                .u8(2)
                .u16(128)
                .u32(0)
                .u16(1)
                .u16(1)
                .u16(2)
                .u16(2)
                .u8(0)
                .u8(0)
                .b },
        { "MENU 9 { title \"Edit\"; item \"Undo#16\" key \"Z\"; separator; item \"Big\" style bold italic;\n"
          "  item \"Sub\" submenu 10 disabled; item \"\xE2\x80\xA2\" mark 0x12 icon 3; }",
            Bytes()
                .u16(9)
                .u16(0)
                .u16(0)
                .u16(0)
                .u16(0)
                .u32(0xFFFFFFEB)
                .pstr("Edit")
                .pstr("Undo#16")
                .raw({ 0, 'Z', 0, 0 })
                .pstr("-")
                .raw({ 0, 0, 0, 0 })
                .pstr("Big")
                .raw({ 0, 0, 0, 3 })
                .pstr("Sub")
                .raw({ 0, 0x1B, 10, 0 })
                .pstr("\xA5")
                .raw({ 3, 0, 0x12, 0 })
                .u8(0)
                .b },
        { "MENU 10 { id 77; title \"T\" disabled; proc 5; }",
            Bytes().u16(77).u16(0).u16(0).u16(5).u16(0).u32(0xFFFFFFFE).pstr("T").u8(0).b },
        { "MBAR 11 { 1, 3, -2 }", Bytes().u16(3).u16(1).u16(3).u16(0xFFFE).b },
        // A known type can be written with typed fields.
        { "MBAR 12 raw { int16 0; }", Bytes().u16(0).b },
    };
    for (const Case& c : cases) {
        auto res = Compile(c.source);
        // Stops here on a wrong count, because the next line reads the first element.
        ASSERT_EQ(res.size(), 1u) << c.source;
        EXPECT_EQ(res[0].data, c.bytes) << c.source;
    }
}

TEST_F(RezCompile, TypedFieldsHeadersAndText)
{
    Write("blob.bin", "XY");
    auto res = Compile(R"(
        // line comments and /* block
        /* comments, over
           several lines */
        'pref' 11 {
            int8 -1; uint8 255; int16 -2, 0xFFFF; uint32 'zMK7'; ostype 'TEXT';
            pstring[4] "ab"; cstring "c"; text "de"; rect (1, 2, 3, 4); point (5, 6);
            fixed 1.5; hex "0A0b 0C"; file "blob.bin"; align 4;
        }
        TEXT -12 "Café" purgeable preload { text "a\x80\r…\"\\"; }
        'PNG ' 1 locked protected sysheap { }
    )");
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[0].type, 0x70726566u);
    Bytes raw;
    raw.u8(0xFF).u8(255).u16(0xFFFE).u16(0xFFFF).str("zMK7").str("TEXT");
    // The size in pstring[4] counts the length byte and the padding: 1 + 2 + 1. The cstring adds
    // its closing zero, while text adds nothing.
    raw.pstr("ab").u8(0).str("c").u8(0).str("de");
    raw.u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
    // A fixed value has 16 fraction bits: 1.5 x 65536 = 0x18000.
    raw.u32(0x00018000).raw({ 0x0A, 0x0B, 0x0C }).str("XY").u8(0); // 43 bytes, aligned to 44
    EXPECT_EQ(res[0].data, raw.b);
    EXPECT_EQ(res[1].id, -12);
    EXPECT_TRUE(res[1].hasName);
    EXPECT_EQ(res[1].name, "Caf\x8E"); // names and texts in the Roman encoding
    // Purgeable 0x20 plus preload 0x04.
    EXPECT_EQ(res[1].attrs, 0x24);
    // The \x80 escape gives that very byte, while the typed ellipsis is converted from UTF-8 to
    // its single Roman byte 0xC9.
    EXPECT_EQ(res[1].data, Bytes().str("a\x80\x0D\xC9\"\\").b);
    EXPECT_EQ(res[2].attrs, 0x10 | 0x08 | 0x40);
    // An empty body is accepted for a type written with typed fields and gives a resource of no
    // bytes; a DITL without items is an error instead.
    EXPECT_TRUE(res[2].data.empty());
}

TEST_F(RezCompile, IncludesFindFilesBesideThemThenInIncludeFolders)
{
    std::filesystem::create_directories(dir_ + "/sub");
    std::filesystem::create_directories(dir_ + "/lib");
    // shared.r is neither in sub nor beside main.r, so it can be found only through the include
    // folder set below.
    Write("sub/part.r", "include \"shared.r\";\n'STR ' 2 { \"part\" }\n");
    Write("lib/shared.r", "'STR ' 3 { \"shared\" }\n");
    Write("main.r", "'STR ' 1 { \"main\" }\ninclude \"sub/part.r\";\n");
    std::vector<qb::rez::Resource> out;
    std::string error;
    qb::rez::Options options;
    options.includeDirs.push_back(dir_ + "/lib");
    ASSERT_TRUE(qb::rez::CompileFile(dir_ + "/main.r", options, out, error)) << error;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, 1);
    // part.r includes shared.r before it defines its own string, so 3 comes ahead of 2.
    EXPECT_EQ(out[1].id, 3); // in source order, includes in place
    EXPECT_EQ(out[2].id, 2);

    // A file that includes itself has to be detected, or the compiler would go on opening it
    // without end.
    Write("loop.r", "include \"loop.r\";\n");
    EXPECT_FALSE(qb::rez::CompileFile(dir_ + "/loop.r", {}, out, error));
    EXPECT_NE(error.find("included from itself"), std::string::npos) << error;
}

TEST_F(RezCompile, ErrorsNameTheirPlace)
{
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        { "\n\nFOOD 1 { bogus 1; }", "test.r:3: unknown field bogus" },
        { "'STR ' 1 { \"a\" }\n'STR ' 1 { \"b\" }", "test.r:2: 'STR ' 1 is already defined at test.r:1" },
        { "ALRT 1 { items 2; }", "missing field rect" },
        { "ALRT 1 { rect (0, 0, 1, 1); rect (0, 0, 1, 1); items 1; }", "rect given twice" },
        { "MBAR 1 { 70000 }", "out of range" },
        { "'STR ' 1 { \"\xE6\xBC\xA2\" }", "U+6F22 has no Roman form" },
        { "'STR ' 1 { \"abc }", "unterminated text" },
        { "ABC 1 { }", "exactly four characters" },
        { "TEXT 1 { file \"nope.bin\"; }", "cannot find nope.bin" },
        { "TEXT 1 { hex \"ABC\"; }", "even number" },
        { "TEXT 1 { pstring[3] \"abc\"; }", "longer than 2 bytes" },
        { "TEXT 1 { int16 1 }", "expected ';'" },
        { "TEXT 1 { int8 128, -129; }", "out of range" },
        { "TEXT 1 weird { }", "unknown attribute weird" },
        { "TEXT 1 {", "missing '}'" },
        { "DITL 1 { }", "at least one item" },
        { "DITL 1 { knob (0, 0, 1, 1) \"x\"; }", "unknown item kind knob" },
        { "MENU 1 { item \"x\"; }", "missing field title" },
        { "CURS 1 { png \"none.png\"; hotspot (0, 0); }", "cannot find none.png" },
        { "'STR ' 1 { \"\\q\" }", "unknown escape" },
    };
    for (const Case& c : cases) {
        const std::string error = Error(c.source);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << "\n -> " << error;
    }
}

TEST_F(RezCompile, CursorsAndIconsFromPng)
{
    // A cursor: (0,0) black, (0,1) white, (15,15) dark grey, the rest transparent.
    std::vector<uint32_t> px(256, 0x00000000);
    px[0] = 0x000000FF;
    px[1] = 0xFFFFFFFF;
    px[255] = 0x404040FF;
    WritePng("c.png", 16, 16, px);
    auto res = Compile("CURS 1 { png \"c.png\"; hotspot (3, 4); }");
    ASSERT_EQ(res.size(), 1u);
    Bytes expected;
    // Each row is 16 bits with the leftmost pixel in the top bit. Row 0 has only the black pixel,
    // 28 zero bytes stand for rows 1 to 14, and the dark grey corner is the lowest bit of row 15.
    expected.u16(0x8000).zeros(28).u16(0x0001); // data: black and dark pixels
    // White is opaque, so it counts here though not in the data: 0x8000 + 0x4000 = 0xC000.
    expected.u16(0xC000).zeros(28).u16(0x0001); // mask: every opaque pixel
    // Vertical comes first, then horizontal. The whole resource is 32 + 32 + 4 = 68 bytes.
    expected.u16(3).u16(4);
    EXPECT_EQ(res[0].data, expected.b);

    // The same 16 x 16 picture serves as one of the wrong size for an icon.
    EXPECT_NE(Error("ICN# 1 { png \"c.png\"; }").find("must be 32 x 32"), std::string::npos);

    // A colour icon of 3 x 2: red, green, transparent / green, green, red: two colours, one bit.
    WritePng("i.png", 3, 2, { 0xFF0000FF, 0x00FF00FF, 0x00000000, 0x00FF00FF, 0x00FF00FF, 0xFF0000FF });
    res = Compile("cicn 2 { png \"i.png\"; }");
    ASSERT_EQ(res.size(), 1u);
    Bytes icon;
    // Pixel map: base, row bytes | 0x8000, bounds, version, pack type and size, resolutions,
    // pixel type, size, components, component size, plane bytes, table, reserved.
    icon.u32(0).u16(0x8002).u16(0).u16(0).u16(2).u16(3).u16(0).u16(0).u32(0).u32(0x00480000).u32(0x00480000);
    // Two colours need one bit per pixel, and three such pixels round up to a row of 2 bytes; the
    // same row size is used for the mask and the bitmap.
    icon.u16(0).u16(1).u16(1).u16(1).u32(0).u32(0).u32(0);
    icon.u32(0).u16(2).u16(0).u16(0).u16(2).u16(3); // mask record
    icon.u32(0).u16(2).u16(0).u16(0).u16(2).u16(3); // bitmap record
    icon.u32(0); // data placeholder
    // One word per row: 1 1 0 leaves out the transparent pixel, 1 1 1 is fully opaque.
    icon.u16(0xC000).u16(0xE000); // mask
    // Green counts as light, so only the red pixels are set: the first of row 0 and the third of
    // row 1.
    icon.u16(0x8000).u16(0x2000); // one-bit image: red is dark
    // The last word is the number of entries less one.
    icon.u32(0).u16(0).u16(1); // colour table: 2 entries
    // Each entry is its index, then red, green and blue widened to 16 bits as c x 257, so 0xFF
    // becomes 0xFFFF. Colours are numbered in the order they first appear, red before green.
    icon.u16(0).u16(0xFFFF).u16(0).u16(0);
    icon.u16(1).u16(0).u16(0xFFFF).u16(0);
    // The transparent pixel is stored as index 0, the same as red; only the mask tells them apart.
    icon.u16(0x4000).u16(0xC000); // pixels: 0 1 0 / 1 1 0
    EXPECT_EQ(res[0].data, icon.b);

    // A colour clause stores the entry of that image colour exactly; the others stay c x 257.
    res = Compile("cicn 3 { png \"i.png\"; colour 0x00FF00 = (0xDEAD, 0xDEAD, 0x1234); }");
    ASSERT_EQ(res.size(), 1u);
    Bytes marked;
    marked.u16(0).u16(0xFFFF).u16(0).u16(0);
    marked.u16(1).u16(0xDEAD).u16(0xDEAD).u16(0x1234);
    // Counted back from the end: the pixels take the last 4 bytes and the two entries the 16
    // before them. For this icon of 118 bytes the entries start at 98.
    const size_t table = icon.b.size() - 4 - marked.b.size();
    // Must hold before the slice below is taken, since the offset comes from the other icon's
    // size.
    ASSERT_EQ(res[0].data.size(), icon.b.size());
    EXPECT_EQ(std::vector<uint8_t>(res[0].data.begin() + long(table), res[0].data.end() - 4), marked.b);
    EXPECT_NE(Error("cicn 4 { png \"i.png\"; colour 1 = (1, 2, 3); colour 1 = (1, 2, 3); }").find("once"),
        std::string::npos);
}

TEST_F(RezCompile, AColourCursorKeepsItsColoursAndItsOneBitForm)
{
    // Blue, black and white at the top left, a red pixel at the bottom right, the rest clear.
    std::vector<uint32_t> px(256, 0x00000000);
    // Four different opaque colours, so a mixed-up colour index shows when the cursor is read
    // back.
    px[0] = 0x2040C0FF;
    px[1] = 0x000000FF;
    px[2] = 0xFFFFFFFF;
    px[255] = 0xE01010FF;
    WritePng("c.png", 16, 16, px);
    auto res = Compile("crsr 500 { png \"c.png\"; hotspot (8, 7); }");
    ASSERT_EQ(res.size(), 1u);
    const std::vector<uint8_t>& b = res[0].data;
    // The fixed part of the record is 96 bytes; this guards the direct reads below, which go up to
    // byte 87.
    ASSERT_GE(b.size(), 96u);
    EXPECT_EQ((b[0] << 8) | b[1], 0x8001) << "a colour cursor";
    // The one-bit form for screens without colour: dark pixels set, every opaque one masked.
    EXPECT_EQ((b[20] << 8) | b[21], 0xC000);
    // The mask starts 32 bytes after the data, 16 rows of 2 bytes, and has all three opaque pixels
    // of row 0.
    EXPECT_EQ((b[52] << 8) | b[53], 0xE000);
    EXPECT_EQ((b[84] << 8) | b[85], 8);
    EXPECT_EQ((b[86] << 8) | b[87], 7);
    // Read back as the platform shows it: every colour and the clear pixels.
    qb::icons::CursorImage img;
    ASSERT_TRUE(qb::icons::DecodeCrsr(b.data(), b.size(), img));
    EXPECT_EQ(img.hotSpot.v, 8);
    EXPECT_EQ(img.hotSpot.h, 7);
    ASSERT_EQ(img.pixels.argb.size(), 256u);
    // The decoder puts alpha first, so 0x2040C0FF in the picture comes back as 0xFF2040C0.
    EXPECT_EQ(img.pixels.argb[0], 0xFF2040C0u);
    EXPECT_EQ(img.pixels.argb[1], 0xFF000000u);
    EXPECT_EQ(img.pixels.argb[2], 0xFFFFFFFFu);
    EXPECT_EQ(img.pixels.argb[255], 0xFFE01010u);
    // For a clear pixel only the alpha is checked, not the colour beneath it.
    EXPECT_EQ(img.pixels.argb[3] >> 24, 0u);

    WritePng("small.png", 2, 1, { 0x000000FF, 0xFFFFFFFF });
    EXPECT_NE(
        Error("crsr 1 { png \"small.png\"; hotspot (0, 0); }").find("must be 16 x 16"), std::string::npos);
    // c.png has the right size, so the absent hotspot is the only thing to report.
    EXPECT_NE(Error("crsr 1 { png \"c.png\"; }").find("hotspot"), std::string::npos);
}

} // namespace
