// The margins page's arithmetic: the paper fitted to the pane, the smallest margins, typed and
// dragged margins kept inside the paper, and margins in a unit.
#include "dialogs/MarginGeometry.h"

#include <gtest/gtest.h>

using namespace margins;

TEST(MarginGeometry, FitPaperInPortraitLandscapeAndWithoutAPaper)
{
    struct Case {
        short w, h;
        float scale;
        short paneW, paneH, paperW, paperH;
    };
    // A 202 x 202 pane: portrait fits the height, landscape the width; no paper (0 or less)
    // takes the default letter page.
    const Case cases[] = {
        { 612, 792, 200.0f / 792, short(612 * 200.0f / 792 + 2), 202, 612, 792 },
        { 792, 612, 200.0f / 792, 202, short(612 * 200.0f / 792 + 2), 792, 612 },
        { 0, 792, 200.0f / 792, short(612 * 200.0f / 792 + 2), 202, 612, 792 },
        { -5, -1, 200.0f / 792, short(612 * 200.0f / 792 + 2), 202, 612, 792 },
    };
    for (const Case& c : cases) {
        PaneFit fit = FitPaper(202, 202, c.w, c.h);
        EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(fit.paneWidth, c.paneW) << c.w << "x" << c.h;
        EXPECT_EQ(fit.paneHeight, c.paneH) << c.w << "x" << c.h;
        EXPECT_EQ(fit.paperWidth, c.paperW);
        EXPECT_EQ(fit.paperHeight, c.paperH);
    }
}

TEST(MarginGeometry, MinimumMarginsAddTheHeaderAndFooterRoomScaled)
{
    Rect paper { -18, -18, 774, 594 }; // letter around a 576 x 720 page... in its own frame
    Rect page { 0, 0, 756, 576 };
    PageLayout layout; // title in the header, page numbers in the footer
    Margins m = ComputeMinimumMargins(paper, page, layout, 13, 11, 100, false);
    EXPECT_EQ(m, (Margins { 18, 18 + 13 + 21, 18, 18 + 11 + 21 }));
    // Scaled to 50 %, or unscaled.
    EXPECT_EQ(ComputeMinimumMargins(paper, page, layout, 13, 11, 50, false), (Margins { 9, 26, 9, 25 }));
    EXPECT_EQ(ComputeMinimumMargins(paper, page, layout, 13, 11, 50, true), m);
    // Without the title the page numbers still go below; without either, only the border.
    layout.printTitle = 0;
    EXPECT_EQ(ComputeMinimumMargins(paper, page, layout, 13, 11, 100, false), (Margins { 18, 18, 18, 50 }));
    layout.printPageNumbers = 0;
    EXPECT_EQ(ComputeMinimumMargins(paper, page, layout, 13, 11, 100, false), (Margins { 18, 18, 18, 18 }));
}

TEST(MarginGeometry, MinimumMarginsAlwaysLeaveSevenPanePixels)
{
    // A printer border and header room larger than the paper: the page keeps 7 pixels at the
    // pane's scale (0.25: 28 points) between opposite margins; sound margins stay as they are.
    const float scale = 0.25f;
    Margins huge = LimitMinimumMargins({ 400, 500, 400, 500 }, 612, 792, scale);
    EXPECT_LE(huge.left + huge.right, 612 - 28);
    EXPECT_LE(huge.top + huge.bottom, 792 - 28);
    EXPECT_GE(huge.left, 0);
    EXPECT_EQ(LimitMinimumMargins({ 18, 52, 18, 50 }, 612, 792, scale), (Margins { 18, 52, 18, 50 }));
    // A page larger than the paper gives no negative minimum.
    EXPECT_EQ(LimitMinimumMargins({ -3, -3, 10, 10 }, 612, 792, scale), (Margins { 0, 0, 10, 10 }));
}

TEST(MarginGeometry, TypedMarginsStayWithinTheirLimits)
{
    const float scale = 0.25f; // 7 pixels are 28 points
    struct Case {
        long typed;
        short expected;
    };
    // Left margin on a 612-point paper with a right margin of 72 and a minimum of 18.
    const Case cases[] = { { 100, 100 }, { 5, 18 }, { -40, 18 }, { 600, 612 - 72 - 28 }, { 99999, 512 } };
    for (const Case& c : cases)
        EXPECT_EQ(ClampMargin(c.typed, 18, 612, 72, scale), c.expected) << c.typed;
    // The page area and back; a dragged page stays inside the minimum margins.
    Margins m { 72, 60, 90, 80 };
    Rect area = PageArea(m, 612, 792);
    EXPECT_EQ(area.left, 72);
    EXPECT_EQ(area.right, 522);
    EXPECT_EQ(area.bottom, 712);
    EXPECT_EQ(MarginsOfArea(area, 612, 792), m);
    Rect dragged = LimitDraggedArea(Rect { 2, 1, 790, 611 }, { 18, 30, 18, 40 }, 612, 792);
    EXPECT_EQ(MarginsOfArea(dragged, 612, 792), (Margins { 18, 30, 18, 40 }));
}

TEST(MarginGeometry, MarginsInAUnitWithThreeDecimalsAndTheSeparator)
{
    const Unit points { 1, 1 }, inches { 72, 1 }, centimetres { 7200, 254 };
    struct Case {
        short margin;
        Unit unit;
        char separator;
        const char* shown;
    };
    const Case cases[] = {
        { 72, inches, '.', "1" },
        { 90, inches, ',', "1,25" },
        { 24, inches, '.', "0.333" },
        { 72, centimetres, ',', "2,54" },
        { 18, points, '.', "18" },
        { -36, inches, '.', "-0.5" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMargin(c.margin, c.unit, c.separator), c.shown);
        long back = 0;
        ASSERT_TRUE(ParseMargin(c.shown, c.unit, c.separator, back)) << c.shown;
        EXPECT_EQ(back, c.margin) << c.shown;
    }
    // A point is taken beside the locale's comma.
    long value = 0;
    EXPECT_TRUE(ParseMargin("1.5", inches, ',', value));
    EXPECT_EQ(value, 108);
}

TEST(MarginGeometry, UnparsableMarginTextIsRefused)
{
    for (const char* text : { "", "-", ",", "1.2.3", "1-2", "12a", "--1", "1e3", "99999999999" }) {
        long value = 42;
        EXPECT_FALSE(ParseMargin(text, { 72, 1 }, ',', value)) << text;
        EXPECT_EQ(value, 42) << text;
    }
}
