// Drawing on the offscreen port, read back pixel by pixel: the selection's background in each
// view mode, the caret, paragraph borders, strike lines, colours and backgrounds, and the
// features that switch drawing or layout off.
#include "textengine/engine_fixture.h"

#include "platform/quickdraw/quickdraw.h"

namespace ste_test {
namespace {

// Takes the horizontal position first, as GetCPixel does, and reads from the current port.
RGBColor Pixel(SInt16 h, SInt16 v)
{
    RGBColor c;
    GetCPixel(h, v, &c);
    return c;
}

// Allows each channel to differ by 0x0101, which is one step of an 8-bit channel widened to 16
// bits. A colour that was rounded when stored in the port still matches.
bool Same(const RGBColor& a, const RGBColor& b)
{
    auto near = [](UInt16 x, UInt16 y) { return std::abs(int(x) - int(y)) <= 0x0101; };
    return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue);
}

// All three channels must pass. The limits here and in IsDark leave a wide gap, so a middle tone
// is neither white nor dark.
bool IsWhite(const RGBColor& c) { return c.red > 0xF000 && c.green > 0xF000 && c.blue > 0xF000; }
bool IsDark(const RGBColor& c) { return c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000; }

class DrawingTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A Rect lists top, left, bottom, right, so this clears 400 rows of 600 pixels. The tests
        // look for white where nothing was drawn, so they need a blank start.
        Rect all { 0, 0, 400, 600 };
        EraseRect(&all);
    }

    // Asks the engine for the colour it would use on this port, so the tests do not depend on a
    // particular highlight colour.
    RGBColor Hilite(bool inactive)
    {
        RGBColor c;
        SteGetHiliteColor(inst->currentView->port, inactive, &c, inst);
        return c;
    }
};

// Spaces draw nothing, so the selection's background is all there is to see.
TEST_F(DrawingTest, TheSelectionIsPaintedBeneathTheTextByViewMode)
{
    Make(200);
    Set("          ");
    Select(2, 8); // pixels 24..66 of the line 10..25
    SteActivate(inst);
    SteUpdate(nullptr, inst);
    EXPECT_TRUE(Same(Pixel(40, 15), Hilite(false)));
    // The line's ten spaces cover 10..80, so 20 and 70 lie on the line but just outside the
    // selection.
    EXPECT_TRUE(IsWhite(Pixel(20, 15)));
    EXPECT_TRUE(IsWhite(Pixel(70, 15)));

    // What each mode should show once the instance is inactive. The loop looks at none first, then
    // ring; a case with neither expects a filled background.
    struct Case {
        const char* what;
        SInt16 mode;
        bool ring;
        bool inactiveColor;
        bool none;
    } const cases[] = {
        { "automatic on this system: the lighter colour", 0, false, true, false },
        { "hilite", 1, false, true, false },
        { "outline", 2, true, false, false },
        { "none", 3, false, false, true },
    };
    SteDeactivate(inst);
    for (const Case& c : cases) {
        SteSetInactiveSelectionMode(c.mode, inst);
        // Nothing is erased by hand between the modes, so white inside the ring also shows that
        // the update cleared the fill left by the mode before.
        SteUpdate(nullptr, inst);
        if (c.none) {
            EXPECT_TRUE(IsWhite(Pixel(40, 15))) << c.what;
        } else if (c.ring) {
            EXPECT_TRUE(Same(Pixel(24, 15), Hilite(false))) << c.what; // the ring's left side
            EXPECT_TRUE(Same(Pixel(40, 10), Hilite(false))) << c.what; // its top
            EXPECT_TRUE(IsWhite(Pixel(40, 15))) << c.what; // inside it
        } else {
            EXPECT_TRUE(Same(Pixel(40, 15), Hilite(c.inactiveColor))) << c.what;
        }
    }
}

// The caret is drawn by inverting pixels, so a second inversion wipes it out. A dark pixel after
// the update means the caret was put back once and not twice.
TEST_F(DrawingTest, TheCaretIsInvertedOnceAlsoAfterAnUpdate)
{
    Make(200);
    Set("          ");
    SteActivate(inst);
    Select(3, 3); // the caret at 10 + 21 - 1
    ASSERT_TRUE(inst->state & kSteStateCaretShown);
    EXPECT_TRUE(IsDark(Pixel(30, 15)));
    SteUpdate(nullptr, inst); // the window was covered and is drawn again
    EXPECT_TRUE(IsDark(Pixel(30, 15)));
    EXPECT_TRUE(inst->state & kSteStateCaretShown);
    SteToggleCaret(inst);
    EXPECT_TRUE(IsWhite(Pixel(30, 15)));
    // A read-only instance never shows a caret.
    SteFeatureFlag(kSteFeatureReadOnly, 1, inst);
    // Set while the caret is hidden, when the next toggle would otherwise show it.
    SteToggleCaret(inst);
    EXPECT_FALSE(inst->state & kSteStateCaretShown);
    EXPECT_TRUE(IsWhite(Pixel(30, 15)));
}

// Row 23 is the line's bottom, 25, less 2. The same place in the second paragraph, whose line is
// 25..40, is row 38.
TEST_F(DrawingTest, ADottedBottomBorderLiesTwoPixelsAboveTheLastLinesBottom)
{
    Make(100);
    Set("     \r     ");
    SteRuler border;
    border.border = 2;
    ASSERT_EQ(SteSetRulerRange(0, 1, kSteRulerBorder, &border, inst), noErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    SteUpdate(nullptr, inst);
    // The first paragraph's line is 10..25: dots on row 23, alternate pixels.
    int dark = 0;
    for (SInt16 h = 20; h < 60; ++h)
        dark += IsDark(Pixel(h, 23));
    // Columns 20 to 59 are 40 pixels, and every other one is dark.
    EXPECT_EQ(dark, 20);
    for (SInt16 h = 20; h < 60; ++h)
        EXPECT_TRUE(IsWhite(Pixel(h, 22)) && IsWhite(Pixel(h, 24))) << h;
    // The second paragraph has no border.
    for (SInt16 h = 20; h < 60; ++h)
        EXPECT_TRUE(IsWhite(Pixel(h, 38))) << h;
}

// Counts the dark rows in column 20 after giving the whole text one size with strike. The caller's
// text must be spaces, so that no glyph adds dark pixels. The port is erased first, so rows from
// an earlier size are not counted.
int StrikeRows(SteInstance* inst, SInt16 size)
{
    Rect all { 0, 0, 400, 600 };
    EraseRect(&all);
    SteStyle s;
    s.size = size;
    s.extBits = kSteExtStrike;
    s.extMask = kSteExtStrike;
    SteSetStyleRange(0, inst->textLength, kSteModeSize | kSteModeExtendedMask, &s, inst);
    SteRecalc(inst);
    SteUpdate(nullptr, inst);
    int rows = 0;
    for (SInt16 v = 0; v < 100; ++v)
        rows += IsDark(Pixel(20, v));
    return rows;
}

TEST_F(DrawingTest, StrikeLinesGrowWithTheSize)
{
    Make(300);
    Set("     ");
    EXPECT_EQ(StrikeRows(inst, 24), 4);
    EXPECT_EQ(StrikeRows(inst, 10), 1);
}

// The four letters cover columns 10..38 and the four spaces 38..66, so glyph colour and background
// can be checked apart.
TEST_F(DrawingTest, StyleColoursAndBackgroundsUnlessFeature31)
{
    Make(300);
    Set("MMMM    ");
    SteStyle red;
    red.color = { 0xFFFF, 0, 0 };
    red.background = { 0, 0, 0xFFFF };
    ASSERT_EQ(SteSetStyleRange(0, 8, kSteModeColor | kSteModeBackground, &red, inst), noErr);
    SteUpdate(nullptr, inst);
    auto countRed = [] {
        int n = 0;
        for (SInt16 v = 10; v < 25; ++v)
            for (SInt16 h = 10; h < 38; ++h) {
                RGBColor c = Pixel(h, v);
                // Neither the blue background, which has no red, nor white, which has full green,
                // passes this test; only the red strokes count.
                n += c.red > 0x8000 && c.green < 0x4000;
            }
        return n;
    };
    // A loose limit, since the exact number of pixels depends on the shapes of the font.
    EXPECT_GT(countRed(), 10);
    EXPECT_TRUE(Same(Pixel(50, 12), RGBColor { 0, 0, 0xFFFF })); // the background behind the spaces
    EXPECT_TRUE(IsWhite(Pixel(80, 12))); // and only up to the run's end
    SteFeatureFlag(kSteFeatureNoColors, 1, inst);
    Rect all { 0, 0, 400, 600 };
    // Without this the red and blue pixels of the first update could remain and be counted again.
    EraseRect(&all);
    SteUpdate(nullptr, inst);
    EXPECT_EQ(countRed(), 0);
    EXPECT_TRUE(IsWhite(Pixel(50, 12)));
}

// Counts the calls of the draw hook. The hook is a plain function that cannot carry its own state,
// so the count is global and the test resets it.
int gDraws = 0;
// Counts, then draws the text at a scale of 1 to 1, so installing the hook does not remove the
// output.
void CountingDraw(Ptr text, SInt16 length, Fixed slop, JustStyleCode pos, SteInstance*)
{
    ++gDraws;
    DrawJustified(text, length, slop, pos, Point { 1, 1 }, Point { 1, 1 });
}

// The width of 70 holds ten characters, so the added text must wrap. The line count shows whether
// layout ran and gDraws whether drawing did; the final update, with both features off, proves that
// the hook was in place all along.
TEST_F(DrawingTest, Feature12LaysOutWithoutDrawingAndFeature9DoesNeither)
{
    Make(70);
    Set("short");
    uintptr_t hook = reinterpret_cast<uintptr_t>(&CountingDraw);
    ASSERT_EQ(SteSetInfo(FourCC("draw"), &hook, inst), noErr);
    SteFeatureFlag(kSteFeatureNoDraw, 1, inst);
    gDraws = 0;
    Select(5, 5);
    ASSERT_EQ(Insert(" text that wraps"), noErr);
    EXPECT_EQ(gDraws, 0);
    EXPECT_GT(SteCountLines(inst), 1);
    // Drawing is allowed again before layout is switched off, so the count that stays 0 below is
    // owed to the second feature alone.
    SteFeatureFlag(kSteFeatureNoDraw, 0, inst);
    SteFeatureFlag(kSteFeatureNoRecalc, 1, inst);
    SInt32 lines = SteCountLines(inst);
    ASSERT_EQ(Insert(" and more words to wrap"), noErr);
    EXPECT_EQ(gDraws, 0);
    EXPECT_EQ(SteCountLines(inst), lines);
    SteFeatureFlag(kSteFeatureNoRecalc, 0, inst);
    ASSERT_EQ(SteRecalc(inst), noErr);
    EXPECT_GT(SteCountLines(inst), lines);
    SteUpdate(nullptr, inst);
    EXPECT_GT(gDraws, 0);
}

// A single set pixel makes the shift visible: moving it 3 right and 2 down takes 0x80 in row 0 to
// 0x10 in row 2.
TEST_F(DrawingTest, PatternsAlignToAPoint)
{
    Pattern p;
    for (int i = 0; i < 8; ++i)
        p.pat[i] = UInt8(i == 0 ? 0x80 : 0);
    SteAlignPattern(&p, 3, 2);
    EXPECT_EQ(p.pat[2], 0x10);
    for (int i = 0; i < 8; ++i) {
        if (i != 2) {
            EXPECT_EQ(p.pat[i], 0) << i;
        }
    }
    // The pattern is changed in place, so this starts from the result above: row 2 + 6 wraps to 0,
    // and bit position 3 + 5 wraps to the leftmost.
    SteAlignPattern(&p, 13, -2); // modulo 8 both ways: 5 right (wrapping), 6 down
    EXPECT_EQ(p.pat[0], 0x80);
}

} // namespace
} // namespace ste_test
