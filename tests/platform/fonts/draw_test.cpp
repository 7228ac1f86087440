// Text drawn into an offscreen world: ink lands inside the text's box and the clip, the pen
// moves by the measured width, modes and faces act on the pixels, and the port calls measure
// with the port's text state.
#include "platform/fonts/fonts.h"
#include "platform/fonts/text_measure.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }
ConstStr255Param S(const std::string& p) { return reinterpret_cast<ConstStr255Param>(p.data()); }

class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rect bounds{0, 0, 100, 300};
        ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
        GetGWorld(&savedPort_, &savedDevice_);
        SetGWorld(world_, nullptr);
        EraseRect(&bounds);
        TextFont(kFontHelvetica);
        TextSize(24);
        TextFace(normal);
        TextMode(srcOr);
    }
    void TearDown() override
    {
        SetGWorld(savedPort_, savedDevice_);
        DisposeGWorld(world_);
    }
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
    int InkCount()
    {
        int in, out;
        Ink(Rect{0, 0, 0, 0}, &in, &out);
        return out;
    }

    GWorldPtr world_ = nullptr;
    CGrafPtr savedPort_ = nullptr;
    GDHandle savedDevice_ = nullptr;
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
    Ink(Rect{SInt16(50 - fi.ascent), 9, SInt16(50 + fi.descent), SInt16(10 + width + 1)}, &in, &out);
    EXPECT_GT(in, 100);
    EXPECT_EQ(out, 0);
}

TEST_F(TextDrawing, NothingIsDrawnOutsideTheClip)
{
    Rect clip{30, 40, 60, 90};
    ClipRect(&clip);
    MoveTo(10, 50);
    DrawString(S(P("WWWWWWWWWW")));
    int in, out;
    Ink(clip, &in, &out);
    EXPECT_GT(in, 200);
    EXPECT_EQ(out, 0);
    // An empty clip draws nothing and still moves the pen.
    Rect all{0, 0, 100, 300};
    ClipRect(&all);
    EraseRect(&all);
    Rect none{0, 0, 0, 0};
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
    RGBColor blue{0, 0, 0xFFFF};
    RGBBackColor(&blue);
    TextMode(srcCopy);
    MoveTo(20, 50);
    DrawString(S(P("a b")));
    FontInfo fi;
    GetFontInfo(&fi);
    Rect cells{SInt16(50 - fi.ascent), 20, SInt16(50 + fi.descent), SInt16(20 + StringWidth(S(P("a b"))))};
    int in, out;
    Ink(cells, &in, &out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(in, (cells.bottom - cells.top) * (cells.right - cells.left));
    EXPECT_EQ(Pixel(cells.left, cells.top), 0xFF0000FFu);   // background where no glyph is
}

TEST_F(TextDrawing, ForeColourAndFaces)
{
    RGBColor red{0xFFFF, 0, 0};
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

    Rect all{0, 0, 100, 300};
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
    qb::fonts::TextStyle st{kFontTimes, bold, 13};
    short w = TextWidth(text.data(), 0, SInt16(text.size()));
    EXPECT_EQ(w, FixedRound(qb::fonts::TextWidthFixed(st, reinterpret_cast<const uint8_t*>(text.data()), text.size())));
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
    EXPECT_EQ(CharToPixel(text.data(), SInt32(text.size()), 0, 4, 0, onlyStyleRun, Point{1, 1}, Point{1, 1}),
              TextWidth(text.data(), 0, 4));
    Boolean leading;
    Fixed remaining;
    EXPECT_EQ(PixelToChar(text.data(), SInt32(text.size()), 0, IntToFixed(TextWidth(text.data(), 0, 4)), &leading,
                          &remaining, onlyStyleRun, Point{1, 1}, Point{1, 1}),
              4);
    FontInfo fi;
    GetFontInfo(&fi);
    FontInfo direct = qb::fonts::GetFontInfo(st);
    EXPECT_EQ(fi.ascent, direct.ascent);
    EXPECT_EQ(fi.widMax, direct.widMax);

    // DrawJustified moves the pen by the width and the slop.
    MoveTo(5, 40);
    DrawJustified(text.data(), SInt32(text.size()), IntToFixed(9), onlyStyleRun, Point{1, 1}, Point{1, 1});
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 5 + w + 9);
    EXPECT_EQ(GetPortSpExtra(world_), 0);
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

} // namespace
