// Text drawn into an offscreen world: ink lands inside the text's box and the clip, the pen
// moves by the measured width, modes and faces act on the pixels, and the port calls measure
// with the port's text state.
#include "platform/fonts/fonts.h"
#include "platform/fonts/text_measure.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }
ConstStr255Param S(const std::string& p) { return reinterpret_cast<ConstStr255Param>(p.data()); }

class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rect bounds { 0, 0, 100, 300 };
        offscreen_.emplace(bounds);
        world_ = offscreen_->port();
        ASSERT_NE(world_, nullptr);
        EraseRect(&bounds);
        TextFont(kFontHelvetica);
        TextSize(24);
        TextFace(normal);
        TextMode(srcOr);
    }
    void TearDown() override { offscreen_.reset(); }
    uint32_t Pixel(int h, int v)
    {
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(world_, &buf));
        return qb::qd::ReadPixelARGB(buf, h, v);
    }
    // Pixels that are not white, inside and outside a rectangle.
    void Ink(const Rect& r, int* inside, int* outside)
    {
        *inside = *outside = 0;
        for (int v = 0; v < 100; ++v)
            for (int h = 0; h < 300; ++h) {
                bool in = v >= r.top && v < r.bottom && h >= r.left && h < r.right;
                if (Pixel(h, v) != kWhite)
                    ++(in ? *inside : *outside);
            }
    }
    // The box of every non-white pixel (empty when there is none).
    Rect InkBox()
    {
        Rect box { 0, 0, 0, 0 };
        for (int v = 0; v < 100; ++v)
            for (int h = 0; h < 300; ++h) {
                if (Pixel(h, v) == kWhite)
                    continue;
                Rect px { SInt16(v), SInt16(h), SInt16(v + 1), SInt16(h + 1) };
                if (EmptyRect(&box))
                    box = px;
                else
                    UnionRect(&box, &px, &box);
            }
        return box;
    }
    int InkCount()
    {
        int in, out;
        Ink(Rect { 0, 0, 0, 0 }, &in, &out);
        return out;
    }

    GWorldPtr world_ = nullptr;
    std::optional<qb::test::OffscreenWorld> offscreen_;
};

TEST_F(TextDrawing, InkStaysInTheTextBoxAndThePenMovesByTheWidth)
{
    std::string hello = P("Hello, \x8E\xC9");
    FontInfo fi;
    GetFontInfo(&fi);
    short width = StringWidth(S(hello));
    ASSERT_GT(width, 40);
    MoveTo(10, 50);
    DrawString(S(hello));
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 10 + width);
    EXPECT_EQ(pen.v, 50);
    int in, out;
    Ink(Rect { SInt16(50 - fi.ascent), 9, SInt16(50 + fi.descent), SInt16(10 + width + 1) }, &in, &out);
    EXPECT_GT(in, 100);
    EXPECT_EQ(out, 0);
}

TEST_F(TextDrawing, NothingIsDrawnOutsideTheClip)
{
    Rect clip { 30, 40, 60, 90 };
    ClipRect(&clip);
    MoveTo(10, 50);
    DrawString(S(P("WWWWWWWWWW")));
    int in, out;
    Ink(clip, &in, &out);
    EXPECT_GT(in, 200);
    EXPECT_EQ(out, 0);
    // An empty clip draws nothing and still moves the pen.
    Rect all { 0, 0, 100, 300 };
    ClipRect(&all);
    EraseRect(&all);
    Rect none { 0, 0, 0, 0 };
    ClipRect(&none);
    MoveTo(10, 50);
    DrawString(S(P("WWW")));
    Point pen;
    GetPen(&pen);
    EXPECT_GT(pen.h, 10);
    ClipRect(&all);
    EXPECT_EQ(InkCount(), 0);
}

TEST_F(TextDrawing, XorTwiceRestoresAndHiddenPenDrawsNothing)
{
    TextMode(srcXor);
    MoveTo(10, 50);
    DrawString(S(P("Xor me")));
    EXPECT_GT(InkCount(), 50);
    MoveTo(10, 50);
    DrawString(S(P("Xor me")));
    EXPECT_EQ(InkCount(), 0);

    TextMode(srcOr);
    HidePen();
    MoveTo(10, 50);
    DrawString(S(P("hidden")));
    ShowPen();
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 10 + StringWidth(S(P("hidden"))));
    EXPECT_EQ(InkCount(), 0);
}

TEST_F(TextDrawing, CopyModePaintsTheCharacterCellsOnly)
{
    RGBColor blue { 0, 0, 0xFFFF };
    RGBBackColor(&blue);
    TextMode(srcCopy);
    MoveTo(20, 50);
    DrawString(S(P("a b")));
    FontInfo fi;
    GetFontInfo(&fi);
    Rect cells { SInt16(50 - fi.ascent), 20, SInt16(50 + fi.descent), SInt16(20 + StringWidth(S(P("a b")))) };
    int in, out;
    Ink(cells, &in, &out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(in, (cells.bottom - cells.top) * (cells.right - cells.left));
    EXPECT_EQ(Pixel(cells.left, cells.top), 0xFF0000FFu); // background where no glyph is
}

TEST_F(TextDrawing, ForeColourAndFaces)
{
    RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    MoveTo(10, 50);
    DrawString(S(P("l")));
    // Ink is the foreground blended over white by coverage: red stays full, green and blue
    // fall together.
    bool sawRed = false, sawOther = false;
    for (int v = 20; v < 60; ++v)
        for (int h = 8; h < 20; ++h) {
            uint32_t p = Pixel(h, v);
            if (p == kWhite)
                continue;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            sawRed |= r == 0xFF && g == b && g < 0x40;
            sawOther |= r != 0xFF || g != b;
        }
    EXPECT_TRUE(sawRed);
    EXPECT_FALSE(sawOther);
    ForeColor(blackColor);

    Rect all { 0, 0, 100, 300 };
    auto inkOf = [&](Style face) {
        EraseRect(&all);
        TextFace(face);
        MoveTo(10, 50);
        DrawString(S(P("Ink")));
        return InkCount();
    };
    int plain = inkOf(normal);
    EXPECT_GT(inkOf(bold), plain);
    EXPECT_GT(inkOf(shadow), inkOf(outline));
    // Underline: a solid row below the baseline across the text.
    inkOf(underline);
    short width = StringWidth(S(P("Ink")));
    int best = 0;
    for (int v = 51; v < 56; ++v) {
        int row = 0;
        for (int h = 10; h < 10 + width; ++h)
            row += Pixel(h, v) != kWhite;
        best = std::max(best, row);
    }
    EXPECT_GE(best, width - 1);
}

TEST_F(TextDrawing, PortCallsMeasureWithThePortState)
{
    std::string text = "Tab and space extras";
    TextFont(kFontTimes);
    TextSize(13);
    TextFace(bold);
    qb::fonts::TextStyle st { kFontTimes, bold, 13 };
    short w = TextWidth(text.data(), 0, SInt16(text.size()));
    EXPECT_EQ(w,
        FixedRound(
            qb::fonts::TextWidthFixed(st, reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    EXPECT_EQ(TextWidth(text.data(), 4, 3), CharWidth('a') + CharWidth('n') + CharWidth('d'));
    SpaceExtra(IntToFixed(2));
    EXPECT_EQ(TextWidth(text.data(), 0, SInt16(text.size())), w + 3 * 2);
    SpaceExtra(0);
    CharExtra(IntToFixed(1));
    EXPECT_EQ(TextWidth(text.data(), 0, SInt16(text.size())), w + SInt16(text.size()));
    CharExtra(0);
    std::vector<SInt16> locs(text.size() + 1);
    MeasureText(SInt16(text.size()), text.data(), locs.data());
    EXPECT_EQ(locs.back(), w);
    EXPECT_EQ(
        CharToPixel(text.data(), SInt32(text.size()), 0, 4, 0, onlyStyleRun, Point { 1, 1 }, Point { 1, 1 }),
        TextWidth(text.data(), 0, 4));
    Boolean leading;
    Fixed remaining;
    EXPECT_EQ(PixelToChar(text.data(), SInt32(text.size()), 0, IntToFixed(TextWidth(text.data(), 0, 4)),
                  &leading, &remaining, onlyStyleRun, Point { 1, 1 }, Point { 1, 1 }),
        4);
    FontInfo fi;
    GetFontInfo(&fi);
    FontInfo direct = qb::fonts::GetFontInfo(st);
    EXPECT_EQ(fi.ascent, direct.ascent);
    EXPECT_EQ(fi.widMax, direct.widMax);

    // DrawJustified moves the pen by the width and the slop.
    MoveTo(5, 40);
    DrawJustified(
        text.data(), SInt32(text.size()), IntToFixed(9), onlyStyleRun, Point { 1, 1 }, Point { 1, 1 });
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 5 + w + 9);
    EXPECT_EQ(GetPortSpExtra(world_), 0);
}

// StdText's scaling: the glyphs grow by numer/denom on each axis and the pen moves by the
// width StdTxMeas gives for the same scaling; an equal ratio draws exactly as 1:1 does.
TEST_F(TextDrawing, ScaledTextGrowsOnEachAxisAndAdvancesByTheScaledWidth)
{
    InitFonts(); // StdText is called directly, before any other text call
    std::string text = "Hxg";
    TextSize(12);
    Rect all { 0, 0, 100, 300 };
    struct Drawn {
        Rect box;
        short advance;
        std::vector<uint32_t> pixels;
    };
    auto draw = [&](Point numer, Point denom) {
        EraseRect(&all);
        MoveTo(10, 60);
        StdText(SInt16(text.size()), text.data(), numer, denom);
        Point pen;
        GetPen(&pen);
        Drawn d { InkBox(), SInt16(pen.h - 10), {} };
        for (int v = 0; v < 100; ++v)
            for (int h = 0; h < 300; ++h)
                d.pixels.push_back(Pixel(h, v));
        return d;
    };
    auto measure = [&](Point numer, Point denom) {
        FontInfo fi;
        return StdTxMeas(SInt16(text.size()), text.data(), &numer, &denom, &fi);
    };
    Drawn one = draw(Point { 1, 1 }, Point { 1, 1 });
    int w1 = one.box.right - one.box.left, h1 = one.box.bottom - one.box.top;
    ASSERT_GT(w1, 10);
    ASSERT_GT(h1, 8);
    EXPECT_EQ(draw(Point { 3, 3 }, Point { 3, 3 }).pixels, one.pixels);

    struct Case {
        Point numer, denom; // {v, h}
        double sx, sy;
    } cases[] = {
        { { 2, 2 }, { 1, 1 }, 2, 2 },
        { { 1, 2 }, { 1, 1 }, 2, 1 },
        { { 5, 1 }, { 2, 1 }, 1, 2.5 },
        { { 1, 1 }, { 2, 2 }, 0.5, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sx " << c.sx << " sy " << c.sy);
        Drawn d = draw(c.numer, c.denom);
        EXPECT_EQ(d.advance, measure(c.numer, c.denom));
        EXPECT_NEAR(d.advance, one.advance * c.sx, 1);
        EXPECT_NEAR(d.box.right - d.box.left, w1 * c.sx, 2 + w1 * c.sx * 0.1);
        EXPECT_NEAR(d.box.bottom - d.box.top, h1 * c.sy, 2 + h1 * c.sy * 0.1);
        // The baseline stays where the pen is: the ink straddles it as the 1:1 ink does.
        EXPECT_NEAR(60 - d.box.top, (60 - one.box.top) * c.sy, 2 + (60 - one.box.top) * c.sy * 0.1);
        EXPECT_GE(d.box.left, 9);
    }

    // Copy mode paints the scaled cells.
    TextMode(srcCopy);
    RGBColor blue { 0, 0, 0xFFFF };
    EraseRect(&all);
    RGBBackColor(&blue);
    MoveTo(10, 60);
    Point two { 2, 2 }, one1 { 1, 1 };
    StdText(SInt16(text.size()), text.data(), two, one1);
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBBackColor(&white);
    TextMode(srcOr);
    FontInfo fi;
    GetFontInfo(&fi);
    Rect cells = InkBox();
    EXPECT_EQ(cells.left, 10);
    EXPECT_EQ(cells.right, 10 + measure(two, one1));
    EXPECT_EQ(cells.top, 60 - 2 * fi.ascent);
    EXPECT_EQ(cells.bottom, 60 + 2 * fi.descent);

    // Glyphs too large for glyph images are filled as outlines (the H's stems at 40 times);
    // a vast scale draws clipped to the port and the pen stops at the coordinate range.
    Drawn large = draw(Point { 40, 40 }, Point { 1, 1 });
    EXPECT_GT(InkCount(), 1000);
    EXPECT_EQ(large.advance, measure(Point { 40, 40 }, Point { 1, 1 }));
    Drawn vast = draw(Point { 3000, 3000 }, Point { 1, 1 });
    EXPECT_EQ(vast.advance, 32767 - 10);

    // The font engine scales an em to 65,535 pixels at most: the H's stems cross the port at
    // that height, and past it nothing is drawn. Either way the font draws as before
    // afterwards: glyphs not drawn yet are rendered and inked.
    struct Edge {
        Point numer, denom;
        bool inked;
        std::string after;
    } edges[] = {
        { { 21845, 1 }, { 4, 1 }, true, "Qbk" }, // an em of 65,535 pixels
        { { 10923, 1 }, { 2, 1 }, false, "Wdf" }, // 65,538
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.after);
        text = "Hxg";
        draw(e.numer, e.denom);
        EXPECT_EQ(InkCount() > 0, e.inked);
        text = e.after;
        draw(Point { 1, 1 }, Point { 1, 1 });
        EXPECT_GT(InkCount(), 30);
    }
}

TEST_F(TextDrawing, TruncStringUsesThePortFont)
{
    TextFont(kFontMonaco);
    TextSize(10);
    Str255 s;
    std::string p = P("a rather long file name.txt");
    memcpy(s, p.data(), p.size());
    short limit = short(StringWidth(S(P("a rather"))));
    EXPECT_EQ(TruncString(limit, s, truncEnd), Truncated);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "a rathe\xC9");
    EXPECT_LE(StringWidth(s), limit);
    EXPECT_EQ(TruncString(500, s, truncMiddle), NotTruncated);
}

TEST(TextDamage, TextInABufferPortReportsItsInkInBufferCoordinates)
{
    static std::vector<Rect> damage;
    damage.clear();
    constexpr short kWidth = 200, kHeight = 60;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kWhite);
    GrafPort port;
    port.damageProc = [](GrafPtr, const Rect* r) { damage.push_back(*r); };
    GrafPtr save;
    GetPort(&save);
    qb::qd::OpenPortOverBuffer(&port, pixels.data(), kWidth * 4, kWidth, kHeight);
    SetOrigin(10, 20); // local = buffer + (10, 20)
    TextFont(kFontHelvetica);
    TextSize(24);
    TextMode(srcOr);
    MoveTo(20, 60);
    DrawString(S(P("Hello")));
    Rect ink { 0, 0, 0, 0 };
    for (short v = 0; v < kHeight; ++v)
        for (short h = 0; h < kWidth; ++h)
            if (pixels[size_t(v) * kWidth + h] != kWhite) {
                Rect px { v, h, SInt16(v + 1), SInt16(h + 1) };
                if (EmptyRect(&ink))
                    ink = px;
                else
                    UnionRect(&ink, &px, &ink);
            }
    ClosePort(&port);
    SetPort(save);
    ASSERT_FALSE(EmptyRect(&ink));
    ASSERT_EQ(damage.size(), 1u);
    Rect both;
    SectRect(&damage[0], &ink, &both);
    // (All of the ink lies in what was reported, and what was reported lies within a few pixels
    // of the ink.)
    EXPECT_TRUE(EqualRect(&both, &ink)) << "damage at " << damage[0].left << "," << damage[0].top
                                        << ", ink at " << ink.left << "," << ink.top;
    Rect nearInk = ink;
    InsetRect(&nearInk, -3, -3);
    SectRect(&damage[0], &nearInk, &both);
    EXPECT_TRUE(EqualRect(&both, &damage[0]))
        << "damage " << damage[0].left << "," << damage[0].top << " to " << damage[0].right << ","
        << damage[0].bottom << ", ink " << ink.left << "," << ink.top << " to " << ink.right << ","
        << ink.bottom;
}

} // namespace
