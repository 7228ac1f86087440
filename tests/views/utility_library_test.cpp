// The utility library and the drawing helpers: decimals, parameter texts, fitting with an
// ellipsis, prefixing, list indices after a move, text search, screen depth, shades of the
// background pattern, font-size steps, window constraints and press-and-hold; dialog-item
// shortcuts, the group-box frame, the default-button ring and the selection colour.
#include "views_fixture.h"

#include "framework/Switchboard.h"
#include "platform/appearance/appearance.h"
#include "platform/base/byteio.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialog_templates.h"
#include "platform/dialogs/dialogs.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/text/intl.h"
#include "platform/text/pstring.h"
#include "views/BGColEnvironment.h"
#include "views/Buttons.h"
#include "views/DialogItems.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/FontMenu.h"
#include "views/FontSizeSteps.h"
#include "views/MouseTracking.h"
#include "views/SystemFrameworks.h"
#include "views/TextSearch.h"
#include "views/TextUtilities.h"
#include "views/WindowConstraints.h"

#include "platform/files/files.h"
#include "support/offscreen_world.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace vtest;
using qb::text::PStr;

namespace {

// Turns a Pascal string into a std::string for comparison. The first byte is the length and the
// characters follow it without a terminator, so the length is passed explicitly.
std::string S(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(UtilityText, DecimalsAreReadWithAtMostTwoPlaces)
{
    // A comma works as the decimal separator as well as a point, and digits after the second place
    // are dropped. In "1.2.3" the digit after each point counts as tenths: 1 + 0.2 + 0.3 = 1.5.
    struct Case {
        const char* text;
        float expected;
    } cases[] = { { "1,25", 1.25f }, { "3.14159", 3.14f }, { "12", 12 }, { "1.2.3", 1.5f }, { "", 0 },
        { "0.05", 0.05f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1 shows that even the empty text writes a result, namely 0.
        float value = -1;
        ParseDecimal(PStr(c.text).s, value);
        EXPECT_NEAR(value, c.expected, 1e-5);
    }
}

TEST(UtilityText, DecimalsAreWrittenWithoutTrailingZeros)
{
    // Values are rounded to two places and then lose their trailing zeros: 2.999 becomes 3.00 and
    // so "3", and 0.001 becomes "0". A zero between digits stays, as in "1.05", and so do the
    // zeros of "100".
    struct Case {
        float value;
        char separator;
        const char* expected;
    } cases[] = { { 12, '.', "12" }, { 1.5f, '.', "1.5" }, { 1.05f, '.', "1.05" }, { 0.5f, '.', "0.5" },
        { 0.001f, '.', "0" }, { 0, '.', "0" }, { 2.999f, '.', "3" }, { 12.5f, '.', "12.5" },
        { 0.25f, '.', "0.25" }, { 1.5f, ',', "1,5" }, { 9999.99f, '.', "9999.99" }, { 100, '.', "100" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        qb::text::SetDecimalSeparator(c.separator);
        Str255 out;
        FormatDecimal(c.value, out);
        EXPECT_EQ(S(out), c.expected);
    }
    // The separator is a setting that outlives the loop, so it is put back to 0 for the tests that
    // follow.
    qb::text::SetDecimalSeparator(0);
}

TEST(UtilityText, ParameterTextsAreExpanded)
{
    ParamText(PStr("one").s, PStr("").s, PStr("three").s, PStr(std::string(250, 'x')).s);
    // Only ^0 to ^3 name parameters, so "^4" and a lone "^" are kept as they stand, and an empty
    // parameter just disappears. In the last case "ab" and 250 x's make 252 characters, which
    // leaves room for "cde" and drops "fgh".
    struct Case {
        std::string source, expected;
    } cases[] = { { "a ^0 b", "a one b" }, { "^1|", "|" }, { "^4 and ^", "^4 and ^" },
        { "^2^2", "threethree" }, { "ab^3cdefgh", "ab" + std::string(250, 'x') + "cde" } }; // cut at 255
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Str255 out;
        ExpandParamText(PStr(c.source).s, out);
        EXPECT_EQ(S(out), c.expected);
    }
    // The parameter texts are global state and would otherwise still be there for the next test
    // that expands a text.
    ParamText(PStr("").s, PStr("").s, PStr("").s, PStr("").s);
}

TEST(UtilityText, PrefixesAndIndicesAfterAMove)
{
    Str255 s;
    qb::text::PStrFromString(s, "name");
    EXPECT_TRUE(PrependStr255(s, PStr("my ").s));
    EXPECT_EQ(S(s), "my name");
    // The limit is 254: 250 + 5 = 255 is refused and the string keeps its length, while 250 + 4 =
    // 254 is accepted.
    qb::text::PStrFromString(s, std::string(250, 'a'));
    EXPECT_FALSE(PrependStr255(s, PStr("12345").s)); // 255 > 254
    EXPECT_EQ(s[0], 250);
    EXPECT_TRUE(PrependStr255(s, PStr("1234").s));
    EXPECT_EQ(s[0], 254);

    // The index follows its item through the move. Moving 2 to 7 takes an item out from before 5,
    // which becomes 4; moving 7 to 2 puts one in before it, which makes 6. The moved item itself
    // goes along, 5 to 9, and a move entirely behind the index leaves it alone. The ends of the
    // range count too: with 2 to 7, index 7 becomes 6.
    struct Case {
        long index, from, to, expected;
    } cases[]
        = { { 5, 2, 7, 4 }, { 5, 7, 2, 6 }, { 5, 5, 9, 9 }, { 5, 6, 8, 5 }, { 7, 2, 7, 6 }, { 2, 7, 2, 3 } };
    for (const Case& c : cases) {
        // The function changes its argument in place, so it works on a copy and the failure
        // message can still print the original index.
        long index = c.index;
        AdjustIndexForMove(index, c.from, c.to);
        EXPECT_EQ(index, c.expected) << c.index << " " << c.from << "->" << c.to;
    }
}

TEST(UtilityText, TextSearchFindsWordsForwardsAndBackwards)
{
    // Match ends are exclusive. Going backwards, start is the limit that a match may not pass: in
    // "cat cat", start 7 finds 4 to 7, but from 6 that match would end too late, so 0 to 3 is
    // found. With whole words, "concat cat" skips 3 to 6 because a letter stands before it. An
    // empty pattern matches with no length at the start, while a pattern of spaces holds no word
    // to look for when any word will do.
    struct Case {
        const char* what;
        std::string text, pattern;
        long start;
        bool caseSensitive, wholeWords, anyWord, backwards;
        bool found;
        long matchStart, matchEnd;
    } cases[] = {
        { "whole word forwards", "concat cat", "cat", 0, true, true, false, false, true, 7, 10 },
        { "not whole word", "concat cat", "cat", 0, true, false, false, false, true, 3, 6 },
        { "whole word backwards", "concat cat", "cat", 10, true, true, false, true, true, 7, 10 },
        { "a letter follows", "cats", "cat", 3, true, true, false, true, false, 0, 0 },
        { "a letter follows forwards", "cats", "cat", 0, true, true, false, false, false, 0, 0 },
        { "any word: earliest", "blue then red", "red blue", 0, true, false, true, false, true, 0, 4 },
        { "any word: pattern order at one place", "redblue", "blue red", 0, true, false, true, false, true, 0,
            3 },
        { "case-insensitive", "xxabcxx", "ABC", 0, false, false, false, false, true, 2, 5 },
        { "case-sensitive misses", "xxabcxx", "ABC", 0, true, false, false, false, false, 0, 0 },
        { "from the start offset", "cat cat", "cat", 1, true, false, false, false, true, 4, 7 },
        { "backwards from the end", "cat cat", "cat", 7, true, false, false, true, true, 4, 7 },
        { "backwards before the second", "cat cat", "cat", 6, true, false, false, true, true, 0, 3 },
        { "digits are word characters", "a1cat", "cat", 0, true, true, false, false, false, 0, 0 },
        { "punctuation is not", "(cat)", "cat", 0, true, true, false, false, true, 1, 4 },
        { "an empty pattern", "abc", "", 1, true, false, false, false, true, 1, 1 },
        { "spaces only with any word", "a b", "  ", 0, true, false, true, false, false, 0, 0 },
        { "past the end", "ab", "abc", 0, true, false, false, false, false, 0, 0 },
        { "skipping past near misses", "abcABdaaaab", "AAB", 0, false, false, false, false, true, 8, 11 },
        { "either case after a skip", "xxxxxxABD abd", "abd", 0, false, false, false, false, true, 6, 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long s = -1, e = -1;
        bool found = FindTextMatch(c.text.data(), long(c.text.size()), c.start, PStr(c.pattern).s,
            c.caseSensitive, c.wholeWords, c.anyWord, s, e, c.backwards);
        EXPECT_EQ(found, c.found);
        // Positions are compared only where a match was both expected and found; the zeros in the
        // rows without a match are just fillers.
        if (found && c.found) {
            EXPECT_EQ(s, c.matchStart);
            EXPECT_EQ(e, c.matchEnd);
        }
    }
}

TEST(UtilityText, WhiteSpaceTests)
{
    // The offsets used below are 1 for the tab, 3 for the line feed, 5 for the return and 7 for
    // the space. The two functions differ only at the line feed, which is white space but not
    // blank.
    const char text[] = "a\tb\nc\rd e";
    struct Case {
        long offset;
        bool blank, white;
    } cases[] = { { 0, false, false }, { 1, true, true }, { 3, false, true }, { 5, true, true },
        { 7, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // The cast keeps a byte above 127 from turning negative where char is signed.
        EXPECT_EQ(IsBlankChar(static_cast<unsigned char>(text[c.offset])), c.blank);
        EXPECT_EQ(IsWhiteSpaceAt(text, c.offset), c.white);
    }
}

TEST(DrawingHelpers, ShadesFollowTheBaseColour)
{
    // Light and dark are the base plus and minus 0x5555, clamped to the range: 0x8000 gives 0xD555
    // and 0x2AAB. The mid light lies halfway to the light shade, 0xAAAA. The mid dark goes a
    // quarter of the way to the dark one, 0x6AAA. The deep shade is a fifth of the dark one,
    // 0x0888. The clamped values are the ones used further: for 0x2000 the dark shade is 0, so the
    // mid dark is three quarters of the base, 0x1800.
    struct Case {
        uint16_t base, light, dark, midLight, midDark, deep;
    } cases[] = {
        { 0x8000, 0xD555, 0x2AAB, 0xAAAA, 0x6AAA, 0x0888 },
        { 0xF000, 0xFFFF, 0x9AAB, 0xF7FF, 0xDAAA, 0x1EEF }, // light is clamped
        { 0x2000, 0x7555, 0x0000, 0x4AAA, 0x1800, 0x0000 }, // dark is clamped
        { 0xDDDD, 0xFFFF, 0x8888, 0xEEEE, 0xC887, 0x1B4E },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        ComputeShades(RGBColor { c.base, c.base, c.base });
        // The base is a grey, so the three channels must agree; reading a different one from shade
        // to shade covers them all at no extra cost.
        EXPECT_EQ(gShadeLight.red, c.light);
        EXPECT_EQ(gShadeDark.green, c.dark);
        EXPECT_EQ(gShadeMidLight.blue, c.midLight);
        EXPECT_EQ(gShadeMidDark.red, c.midDark);
        EXPECT_EQ(gShadeDeep.red, c.deep);
    }
}

class BackgroundPattern : public ViewsTest {
protected:
    void TearDown() override
    {
        // The pattern and its shades are globals that outlast a test. They are reset while the
        // rest of the fixture is still up, before the base class takes it down.
        ResetBackgroundPattern();
        ViewsTest::TearDown();
    }
};

TEST_F(BackgroundPattern, ANewPatternReplacesTheOldOnlyOnceItHasLoaded)
{
    TestResources res;
    res.Add(FourCC("ppat"), 600, SolidPattern(0x8080));
    res.Add(FourCC("ppat"), 601, SolidPattern(0xF0F0));
    ASSERT_EQ(SetBackgroundPattern(600, nullptr), noErr);
    EXPECT_EQ(gShadeBase.red, 0x8080);
    EXPECT_EQ(gShadeLight.red, 0x8080 + 0x5555);
    ASSERT_NE(gBackgroundFillPat, nullptr);
    // Softened toward the base colour: for a solid pattern that is the colour itself.
    Rect r { 0, 0, 4, 4 };
    RGBColor pixel;
    {
        // The block limits the offscreen's life to the fill and the reading of one pixel, so the
        // calls after it no longer run with this world in place.
        qb::test::OffscreenWorld world(r);
        FillCRect(&r, gBackgroundFillPat);
        GetCPixel(1, 1, &pixel);
    }
    // Only the high byte is compared, as a pixel holds 8 bits for each channel and the low byte
    // need not survive.
    EXPECT_EQ(pixel.red >> 8, 0x80);

    // The handles in use are noted before the failing call. Finding the same ones afterwards shows
    // that nothing was replaced until the new pattern had loaded.
    PixPatHandle loaded = gBackgroundPixPat, fill = gBackgroundFillPat;
    OSErr error = noErr;
    // The failure arrives as an exception and not as a returned error. It is caught by hand so
    // that its code can be checked as well.
    try {
        SetBackgroundPattern(777, nullptr); // no such pattern
    } catch (const CException& e) {
        error = e.error;
    }
    EXPECT_NE(error, noErr);
    EXPECT_EQ(gBackgroundPixPat, loaded);
    EXPECT_EQ(gBackgroundFillPat, fill);
    EXPECT_EQ(gShadeBase.red, 0x8080);

    ASSERT_EQ(SetBackgroundPattern(601, nullptr), noErr);
    EXPECT_EQ(gShadeBase.red, 0xF0F0);
    // 0xF0F0 plus 0x5555 would overflow 16 bits, so the light shade stops at white.
    EXPECT_EQ(gShadeLight.red, 0xFFFF);
}

TEST_F(BackgroundPattern, ButtonsDrawOnTheDialogBackgroundColourAndPattern)
{
    TestResources res;
    res.Add(FourCC("ppat"), 600, SolidPattern(0x8080));
    res.Add(FourCC("ppat"), 601, SolidPattern(0xF0F0));
    TestDirector* director = NewDirector();
    CWindow* window = director->OpenWindow(R(50, 50, 250, 150));
    auto* button = new CButton(10, 10, 80, 20, PStr("OK").s, true, pushButProc, window, window);
    const RGBColor grey { 0x4444, 0x5555, 0x6666 };
    RGBColor back;
    // Prepares the window, sets a grey of its own, then prepares the button and notes the back
    // colour and pattern that the button brings. Preparing the window again must bring the grey
    // back, which shows that the button restores what it found. The colour goes out through the
    // captured variable and the pattern through the return value.
    auto backWhilePrepared = [&] {
        window->SetPreparedView();
        RGBBackColor(&grey);
        button->SetPreparedView();
        GetBackColor(&back);
        GrafPtr port = nullptr;
        GetPort(&port);
        // The pattern has to be read while the button is still the prepared view; the next line
        // already takes its settings away.
        PixPatHandle pattern = port->bkPixPat;
        window->SetPreparedView();
        RGBColor after;
        GetBackColor(&after);
        EXPECT_EQ(after.blue, grey.blue); // given back with the button
        return pattern;
    };
    backWhilePrepared();
    EXPECT_EQ(back.red, gDialogBackgroundColour.red);

    // A new colour reaches the buttons when they are refreshed; a new pattern at once, so
    // that none keeps the pattern that was replaced.
    const RGBColor saved = gDialogBackgroundColour;
    gDialogBackgroundColour = RGBColor { 0xAAAA, 0xBBBB, 0xCCCC };
    CButton::RefreshButtonBackgrounds();
    backWhilePrepared();
    EXPECT_EQ(back.green, 0xBBBB);
    // The colour global is put back before the patterns are set, so the check at the end also
    // shows that a new pattern brings the buttons the current colour without a separate refresh.
    gDialogBackgroundColour = saved;
    ASSERT_EQ(SetBackgroundPattern(600, nullptr), noErr);
    EXPECT_EQ(backWhilePrepared(), gBackgroundPixPat);
    ASSERT_EQ(SetBackgroundPattern(601, nullptr), noErr);
    EXPECT_EQ(backWhilePrepared(), gBackgroundPixPat);
    EXPECT_EQ(back.red, saved.red);
    EXPECT_TRUE(gFailedChecks.empty());
    delete director; // before the fixture disposes of the patterns
}

TEST_F(ViewsTest, FittingAStringToAWidthPutsInAnEllipsis)
{
    TestDirector* director = NewDirector();
    CWindow* window = director->OpenWindow(R(100, 100, 500, 400));
    // The string's width is measured with the font of the current port, so the window is prepared
    // and the font and size are set before anything is measured.
    window->SetPreparedView();
    TextFont(0);
    TextSize(12);
    Str255 s;
    qb::text::PStrFromString(s, "Short");
    EXPECT_FALSE(TruncateStr255ToWidth(s, 300, -1, -1));
    EXPECT_EQ(S(s), "Short");
    qb::text::PStrFromString(s, "A rather long name of a topic");
    // Half the string's own width always forces a cut, whichever font the port ends up with.
    short width = short(StringWidth(s) / 2);
    EXPECT_TRUE(TruncateStr255ToWidth(s, width, -1, -1));
    EXPECT_LE(StringWidth(s), width);
    EXPECT_EQ(S(s).substr(s[0] - 3), "...");
    EXPECT_EQ(S(s).substr(0, 4), "A ra");
    qb::text::PStrFromString(s, "Anything");
    // One pixel is too narrow even for the dots, and yet they are what remains; the result is not
    // an empty string.
    EXPECT_TRUE(TruncateStr255ToWidth(s, 1, -1, -1));
    EXPECT_EQ(S(s), "...");
    qb::text::PStrFromString(s, std::string(255, 'w'));
    // A string of 255 leaves no room for three dots, so it loses three characters before it is
    // measured. As it then fits, the result is false although the string did get shorter: false
    // means only that no ellipsis was put in.
    EXPECT_FALSE(TruncateStr255ToWidth(s, 20000, -1, -1)); // cut to 252 first, then it fits
    EXPECT_EQ(s[0], 252);
    EXPECT_EQ(GetPortTextSize(qd.thePort), 12);
}

TEST_F(ViewsTest, ARectangleOnNoScreenHasNoDepth)
{
    TestDirector* director = NewDirector();
    CWindow* window = director->OpenWindow(R(100, 100, 500, 400));
    window->SetPreparedView();
    // Rect takes top, left, bottom, right. The second one lies far outside the screens on purpose.
    Rect onScreen { 10, 10, 50, 50 }, offScreen { -20000, -20000, -19000, -19000 };
    EXPECT_EQ(GetMaxDepthForRect(offScreen), 32); // a buffered port answers its own depth
    // An offscreen is not buffered: the screens under the rectangle decide.
    {
        // The offscreen is 8 bits deep, so an answer of 32 must come from the screen under the
        // rectangle and not from the current port.
        qb::test::OffscreenWorld world(onScreen, 8);
        EXPECT_EQ(GetMaxDepthForRect(onScreen), 32);
        EXPECT_EQ(GetMaxDepthForRect(offScreen), -1);
    }
    window->SetPreparedView();
    // Null drawing: rectangles and regions draw nothing, lines still do.
    NullDrawingSave save;
    SetNullDrawingProcs(save, true);
    Rect r { 20, 20, 40, 40 };
    PaintRect(&r);
    MoveTo(20, 60);
    LineTo(40, 60);
    SetNullDrawingProcs(save, false);
    // The pixel in the middle of the painted square is still white, while the one on the line,
    // drawn under the same settings, is black.
    EXPECT_EQ(PixelAt(window, 30, 30), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(window, 30, 60), 0x000000u);
}

TEST(FontSizes, StepsByTheTableOfStandardSizes)
{
    // With the table, a size between two entries goes to the neighbour on the side asked for: 13
    // becomes 12 or 14. Above the table, 200 stays when stepping up and drops to its largest
    // entry, 118, when stepping down. Without the table the delta is simply added and held between
    // 6 and 500: 490 + 20 gives 500, and 7 - 3 gives 6.
    struct Case {
        short size, delta;
        bool table;
        short expected;
    } cases[] = { { 12, 1, true, 14 }, { 12, -1, true, 10 }, { 13, -1, true, 12 }, { 13, 1, true, 14 },
        { 200, 1, true, 200 }, { 200, -1, true, 118 }, { 5, -1, true, 6 }, { 118, 1, true, 118 },
        { 8, -1, true, 8 }, { 490, 20, false, 500 }, { 7, -3, false, 6 } };
    for (const Case& c : cases) {
        EXPECT_EQ(StepFontSize(c.size, c.delta, c.table), c.expected) << c.size << " " << c.delta;
    }
    // A size of 0 stands for the default font size.
    EXPECT_EQ(StepFontSize(0, 0, false), GetDefFontSize());
}

TEST_F(ViewsTest, WindowRectanglesStayOnTheScreens)
{
    Rect screen;
    // The gray region covers the desktop over all screens. Its bounds are read at run time, so the
    // checks do not depend on one screen size.
    GetRegionBounds(GetGrayRgn(), &screen);
    Rect r = R(200, 200, 100, 400); // right edge left of the left edge
    ConstrainWindowRect(r);
    // A rectangle turned inside out is not refused but given a width of 150.
    EXPECT_EQ(r.right - r.left, 150);
    r = R(5000, 5000, 5300, 5200); // on a screen no longer attached
    // A window that lies on no screen goes to the standard place, 30 from the left and 50 from the
    // top.
    ConstrainWindowRect(r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 50);
    r = R(100, short(screen.top + 5), 400, 300); // its title bar above the screen
    ConstrainWindowRect(r);
    EXPECT_EQ(r.left, 110);
    // A title bar is taken to be 22 high and must stay 2 below the top of the screen, so the
    // content can start no higher than 24 below it. The left edge moves as well, from 100 to 110.
    EXPECT_EQ(r.top, screen.top + 2 + 22);

    // Point takes the vertical value first. Two below the top of the screen is still accepted,
    // whereas the right bound is exclusive: a point exactly on it is outside and goes to 30, 50.
    Point onTop { short(screen.top + 2), 100 }, onRight { 200, screen.right }, inside { 200, 200 };
    ConstrainWindowPosition(onTop);
    EXPECT_EQ(onTop.v, screen.top + 2);
    ConstrainWindowPosition(onRight);
    EXPECT_EQ(onRight.h, 30);
    EXPECT_EQ(onRight.v, 50);
    ConstrainWindowPosition(inside);
    EXPECT_EQ(inside.h, 200);
}

TEST_F(ViewsTest, PressAndHold)
{
    gLastEvent.modifiers = controlKey;
    EXPECT_TRUE(WaitForMouseHold(true)); // at once, whatever the mouse does
    // The modifier is cleared, since with the control key the call would answer true before it
    // looked at the mouse at all.
    gLastEvent.modifiers = 0;
    gLastEvent.where = P(300, 300);
    qb::headless::MouseDown(P(300, 300));
    qb::headless::MouseUp(P(300, 300), 0, 1, 10);
    // Press and release are both delivered before the wait begins, so the button is already up and
    // the hold time cannot be reached.
    qb::headless::DeliverAll();
    EXPECT_FALSE(WaitForMouseHold(false)); // released before 30 ticks
}

} // namespace

namespace {

TEST_F(ViewsTest, TheFontMenuIsBuiltOnceAndFindsFamilies)
{
    // The menu is a global that is built once and then kept, so this test relies on nothing having
    // built it earlier in the run.
    ASSERT_EQ(gFontMenu, nullptr);
    BuildFontMenu();
    ASSERT_NE(gFontMenu, nullptr);
    MenuRef built = gFontMenu;
    BuildFontMenu();
    EXPECT_EQ(gFontMenu, built);
    ASSERT_GT(CountMenuItems(gFontMenu), 0);

    // The family of the fourth item (no sub-menu) and of the fifth (a sub-menu of styles).
    for (short index : { short(4), short(5) }) {
        SCOPED_TRACE(index);
        FMFontFamily family = 0;
        FMFontStyle style = 0;
        ASSERT_EQ(GetFontFamilyFromMenuSelection(gFontMenu, MenuItemIndex(index), &family, &style), noErr);
        short item = 0;
        // The result packs a menu ID into the high 16 bits and an item number into the low 16. The
        // item parameter is the position in the font menu itself. For a family with a sub-menu the
        // two differ: the result points into the sub-menu, while item is still the index of its
        // parent.
        long selection = FindFontInMenu(family, normal, false, &item);
        EXPECT_EQ(item, index);
        ASSERT_NE(selection, 0);
        MenuRef menu = GetMenuHandle(MenuID(selection >> 16));
        ASSERT_NE(menu, nullptr);
        FMFontFamily found = 0;
        ASSERT_EQ(
            GetFontFamilyFromMenuSelection(menu, MenuItemIndex(selection & 0xFFFF), &found, &style), noErr);
        EXPECT_EQ(found, family);
        // The parent item of a sub-menu stands for its plain entry.
        long parent = (long(kFontMenuID) << 16) | index;
        // The selection is changed in place. For an item without a sub-menu it already equals the
        // result of the search and has to stay as it is.
        FontFromMenuSelection(parent);
        EXPECT_EQ(parent, selection);
    }
    // A family that is not installed: nothing, or with fall back the application font's entry
    // (item 1 of the font menu when that has none).
    short item = 0;
    // Without fall back, a family that is not found gives 0 both as the result and through the
    // item parameter.
    EXPECT_EQ(FindFontInMenu(32000, normal, false, &item), 0);
    EXPECT_EQ(item, 0);
    long appFont = FindFontInMenu(GetAppFont(), normal, false, nullptr);
    EXPECT_EQ(FindFontInMenu(32000, normal, true, &item), appFont ? appFont : kFirstFontMenuSelection);
}

} // namespace

namespace {

TEST_F(BackgroundPattern, APictureFileGivesAPatternOfAtMost128Pixels)
{
    qb::test::TempFolder folder { "qb-pattern" };
    ASSERT_TRUE(folder.Made());
    const std::string& dir = folder.Path();
    std::string path = dir + "/big.png";
    // 200 wide and 150 high, so both sides exceed 128 and both have to be brought down.
    Rect big { 0, 0, 150, 200 };
    {
        qb::test::OffscreenWorld world(big);
        world.Fill(RGBColor { 0x2020, 0xA0A0, 0x2020 });
        ASSERT_TRUE(qb::test::WritePortPNG(world.port(), path));
    }
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(path, spec), noErr);

    PixPatHandle pattern = MakePixPatFromFile(spec);
    ASSERT_NE(pattern, nullptr);
    Rect bounds;
    GetPixBounds((*pattern)->patMap, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 128);
    EXPECT_EQ(bounds.bottom - bounds.top, 128);
    // The pattern made from the file belongs to the caller, who has to dispose of it; it was never
    // installed as the background.
    DisposePixPat(pattern);

    // With a file given, the pattern comes from the file and the resource ID is left at 0.
    ASSERT_EQ(SetBackgroundPattern(0, &spec), noErr);
    EXPECT_EQ(gShadeBase.green >> 8, 0xA0);
    // A file that is not a picture raises and keeps the pattern in use.
    PixPatHandle inUse = gBackgroundPixPat;
    std::string text = dir + "/notes.txt";
    FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    ASSERT_EQ(qb::files::MakeFSSpec(text, spec), noErr);
    EXPECT_THROW(SetBackgroundPattern(0, &spec), CException);
    EXPECT_EQ(gBackgroundPixPat, inUse);
    EXPECT_EQ(gShadeBase.green >> 8, 0xA0);
}

TEST_F(ViewsTest, BevelsFallBackToBlackAndWhiteBelowThreeBits)
{
    Rect r { 0, 0, 40, 40 };
    qb::test::OffscreenWorld world(r);
    // The world starts out white, so a pixel that no bevel has touched reads 0xFFFF.
    EraseRect(&r);
    // A reported depth of 1 takes the black-and-white path without needing a port that is really
    // that shallow. Passing 0 further down ends the override, so that it does not reach later
    // tests.
    qb::qd::SetReportedDepthForTesting(1);
    Rect box { 5, 5, 35, 35 };
    DrawBevelRect(box, true); // nothing at all
    RGBColor pixel;
    GetCPixel(5, 20, &pixel);
    EXPECT_EQ(pixel.red, 0xFFFF);
    DrawBevelBox(box, true, 2); // a black frame
    // The box's left edge is at 5 and the frame is 2 thick, so column 5 is frame and column 8 is
    // already inside.
    GetCPixel(5, 20, &pixel);
    EXPECT_EQ(pixel.red, 0);
    GetCPixel(8, 20, &pixel);
    EXPECT_EQ(pixel.red, 0xFFFF);
    qb::qd::SetReportedDepthForTesting(0);
    EraseRect(&r);
    DrawBevelRect(box, false); // deep enough: the sunken left edge is darkened
    GetCPixel(5, 20, &pixel);
    EXPECT_LT(pixel.red, 0xFFFF);
}

} // namespace

namespace {

TEST(SystemFrameworks, MissingFrameworksAreReportedAndNotFatal)
{
    // Without a place to put the bundle the call is refused as a parameter error.
    EXPECT_EQ(LoadSystemFramework(CFSTR("ApplicationServices.framework"), nullptr), paramErr);
    // A value that is neither null nor a real bundle, so finding null afterwards proves that the
    // failing call cleared it.
    CFBundleRef bundle = reinterpret_cast<CFBundleRef>(1);
    OSStatus status = LoadSystemFramework(CFSTR("ApplicationServices.framework"), &bundle);
    EXPECT_NE(status, noErr); // there are no system frameworks to load here
    EXPECT_EQ(bundle, nullptr);
    EXPECT_NE(EnableQuartzTextSmoothing(), noErr);
}

} // namespace

namespace {

// ---- Dialog items and the drawing around them ----

// A dialog of five items drawn into its own port: OK, a check box, a group box with its title,
// and a disabled button.
class DialogDrawing : public ViewsTest {
protected:
    // Item numbers count from 1 in the order of the list in SetUp, so the two must be changed
    // together.
    enum : DialogItemIndex { kOK = 1, kWrap = 2, kTitle = 3, kBox = 4, kOff = 5 };
    void SetUp() override
    {
        ViewsTest::SetUp();
        std::vector<qb::dialogs::DITLItem> items = {
            { Rect { 20, 20, 40, 90 }, kButtonDialogItem, "OK" },
            { Rect { 20, 120, 36, 220 }, kCheckBoxDialogItem, "Wrap" },
            { Rect { 60, 30, 76, 120 }, statText, "Margins" },
            { Rect { 68, 20, 160, 260 }, userItem | itemDisable, "" },
            { Rect { 170, 40, 190, 110 }, kButtonDialogItem | itemDisable, "Off" },
        };
        std::vector<uint8_t> bytes = qb::dialogs::WriteDITL(items);
        Handle list = nullptr;
        // The dialog takes its item list as a handle, so the bytes are first copied into one.
        ASSERT_EQ(PtrToHand(bytes.data(), &list, long(bytes.size())), noErr);
        // An empty Pascal string: a single length byte of 0.
        static const unsigned char noTitle[1] = { 0 };
        Rect bounds { 100, 100, 300, 400 };
        // A window reference of -1 places the dialog in front of all others.
        dialog = NewColorDialog(nullptr, &bounds, noTitle, true, dBoxProc, WindowRef(-1), false, 0, list);
        ASSERT_NE(dialog, nullptr);
        SetPort(GetDialogPort(dialog));
    }
    void TearDown() override
    {
        // SetUp can stop at a failed assertion before there is a dialog, so it may still be null
        // here.
        if (dialog)
            DisposeDialog(dialog);
        // A handle put back into an item stays the caller's: the dialog does not dispose of it.
        if (replacedText)
            DisposeHandle(replacedText);
        ViewsTest::TearDown();
    }
    // Fills the port with one grey, so that both lightening and darkening show.
    void Fill(uint16_t grey)
    {
        Rect all;
        GetPortBounds(GetDialogPort(dialog), &all);
        RGBColor c { grey, grey, grey };
        RGBForeColor(&c);
        PaintRect(&all);
        // Black is put back, as drawing code that does not set a colour of its own would otherwise
        // go on in the grey.
        ForeColor(blackColor);
    }
    uint32_t Pixel(int h, int v)
    {
        qb::qd::PixelBuffer buf;
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that has to return one. The mask on the next line drops the alpha byte, which
        // leaves a plain RGB value to compare.
        EXPECT_TRUE(qb::qd::GetPortPixels(GetDialogPort(dialog), &buf));
        return qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF;
    }
    DialogRef dialog = nullptr;
    // Set by a test that took an item's handle out and put it back; TearDown then disposes of it
    // once the dialog is gone.
    Handle replacedText = nullptr;
};

TEST_F(DialogDrawing, ItemShortcutsReadAndChangeOneFieldOfAnItem)
{
    DialogItemType type = 0;
    Handle check = nullptr;
    Rect r;
    GetDialogItem(dialog, kWrap, &type, &check, &r);
    // For a control item, the item's handle is the control itself, so both sets of calls can be
    // used on the same object.
    auto control = reinterpret_cast<ControlHandle>(check);

    Rect got;
    GetDialogItemRect(dialog, kWrap, got);
    EXPECT_TRUE(EqualRect(&got, &r));
    // Shifted by 2 both ways, so that it cannot be mistaken for the old rectangle. The checks
    // after it make sure that the type and the handle were carried over unchanged.
    Rect moved { 22, 122, 38, 222 };
    SetDialogItemRect(dialog, kWrap, moved);
    Handle h = nullptr;
    GetDialogItem(dialog, kWrap, &type, &h, &got);
    EXPECT_TRUE(EqualRect(&got, &moved));
    EXPECT_EQ(type, kCheckBoxDialogItem);
    EXPECT_EQ(h, check);
    EXPECT_EQ(GetDialogItemHandle(dialog, kWrap), check);

    Handle text = GetDialogItemHandle(dialog, kTitle);
    // Replacing the handle with null must leave the type and the rectangle as they were. The
    // original goes back in afterwards and is noted in replacedText, so that it is disposed of.
    SetDialogItemHandle(dialog, kTitle, nullptr);
    GetDialogItem(dialog, kTitle, &type, &h, &got);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(type, statText);
    EXPECT_EQ(got.left, 30);
    SetDialogItemHandle(dialog, kTitle, text);
    replacedText = text;

    // Enabling clears the itemDisable bit and disabling sets it, while the rest of the type is
    // kept. The box starts out disabled and the button enabled, so each row is a real change, and
    // both end as they began.
    struct Case {
        DialogItemIndex item;
        bool enable;
        DialogItemType expected;
    } cases[] = { { kBox, true, userItem }, { kBox, false, userItem | itemDisable },
        { kOK, false, kButtonDialogItem | itemDisable }, { kOK, true, kButtonDialogItem } };
    for (const Case& c : cases) {
        SetDialogItemEnabled(dialog, c.item, c.enable);
        GetDialogItem(dialog, c.item, &type, &h, &got);
        EXPECT_EQ(type, c.expected) << c.item << " " << c.enable;
    }

    SetDialogControlValue(dialog, kWrap, 1);
    EXPECT_EQ(GetControlValue(control), 1);
    EXPECT_EQ(GetDialogControlValue(dialog, kWrap), 1);
    HiliteDialogControl(dialog, kWrap, kControlInactivePart);
    EXPECT_EQ(GetControlHilite(control), kControlInactivePart);
    HiliteDialogControl(dialog, kWrap, kControlNoPart);
    EXPECT_EQ(GetControlHilite(control), kControlNoPart);

    SetDialogItemString(dialog, kTitle, PStr("Edges").s);
    Str255 s;
    GetDialogItemString(dialog, kTitle, s);
    EXPECT_EQ(S(s), "Edges");

    // Only the item's rectangle is left to redraw (the update region is global).
    WindowRef window = GetDialogWindow(dialog);
    Rect all;
    GetPortBounds(GetDialogPort(dialog), &all);
    // The whole port is marked as up to date first. What is pending after the next call is then
    // the work of InvalDialogItem alone.
    ValidWindowRect(window, &all);
    InvalDialogItem(dialog, kWrap);
    RgnHandle update = NewRgn();
    GetWindowRegion(window, kWindowUpdateRgn, update);
    Rect content, pending;
    GetWindowBounds(window, kWindowContentRgn, &content);
    GetRegionBounds(update, &pending);
    // Moves the global bounds into the dialog's own coordinates, in which the item's rectangle is
    // given.
    OffsetRect(&pending, short(-content.left), short(-content.top));
    EXPECT_TRUE(EqualRect(&pending, &moved));
    DisposeRgn(update);

    GetDialogItem(dialog, kOK, &type, &h, &got);
    UInt32 before = TickCount();
    FlashDialogButton(dialog, kOK);
    // The flash keeps the button highlighted for a while, at least 5 ticks in all, and must leave
    // it without highlight.
    EXPECT_GE(TickCount() - before, 5u);
    EXPECT_EQ(GetControlHilite(reinterpret_cast<ControlHandle>(h)), kControlNoPart);
    // A null control is accepted and answers 0.
    EXPECT_EQ(SendControlMessageSafe(nullptr, kControlMsgCalcBestRect, nullptr), 0);
}

TEST_F(DialogDrawing, TheGroupBoxFrameIsEtchedAroundTheBoxWithAGapForTheTitle)
{
    // 0x8080 - 0x5555 = 0x2B2B and 0x8080 + 0x5555 = 0xD5D5; a pixel keeps the high byte of each
    // channel.
    const uint32_t grey = 0x808080, dark = 0x2B2B2B, light = 0xD5D5D5; // 0x8080 less or plus 0x5555
    Str255 title;
    GetDialogItemString(dialog, kTitle, title);
    // The title starts at 30, so the top line resumes 2 pixels behind its last character. It is
    // computed from the measured width because that depends on the font.
    const int gap = 30 + StringWidth(title) + 2;
    // The box is (68, 20, 160, 260): top, left, bottom, right.
    struct Probe {
        int h, v;
        uint32_t colour;
    };
    // The etching is a dark and a light line one pixel apart, with the light one to the right of
    // or below the dark. The box's bottom is 160 and its right 260, both exclusive, so the outer
    // light lines at 160 and 260 lie just outside the rectangle.
    const Probe shared[] = {
        { 20, 120, dark }, // outer left
        { 21, 120, light }, // inner left
        { 140, 160, light }, // outer bottom
        { 140, 159, dark }, // inner bottom
        { 260, 120, light }, // outer right
        { 259, 120, dark }, // inner right
        { 200, 68, dark }, // outer top
        { 200, 69, light }, // inner top
        { 140, 120, grey }, // inside, untouched
    };
    // With a title, the left side begins only at 76, the bottom of the title's rectangle, and the
    // top line is left out before the title too, as at 25. A title item of 0 means no title: the
    // lines then run unbroken through the corner.
    struct Case {
        const char* what;
        DialogItemIndex titleItem;
        std::vector<Probe> probes;
    } cases[] = {
        { "with a title", kTitle,
            { { 20, 75, grey }, { 20, 76, dark }, { 21, 75, grey }, { 21, 76, light }, { gap, 68, dark },
                { gap - 1, 68, grey }, { gap, 69, light }, { gap - 1, 69, grey }, { 25, 68, grey } } },
        { "without", 0, { { 20, 70, dark }, { 21, 68, dark }, { 21, 70, light }, { 22, 69, light } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(0x8080);
        DrawGroupBoxFrame(dialog, kBox, c.titleItem);
        for (const Probe& p : shared)
            EXPECT_EQ(Pixel(p.h, p.v), p.colour) << p.h << "," << p.v;
        for (const Probe& p : c.probes)
            EXPECT_EQ(Pixel(p.h, p.v), p.colour) << p.h << "," << p.v;
    }
    // Below 3 bits (here: without colour QuickDraw, a depth of 1) the lines are plain: black
    // for the dark ones, white for the light ones.
    const auto savedFlags = gEnvFlags.flags0;
    gEnvFlags.flags0 &= ~0x40;
    Fill(0x8080);
    DrawGroupBoxFrame(dialog, kBox, kTitle);
    // Restored right after the drawing and before the checks, so the changed flag is in force for
    // this one call only.
    gEnvFlags.flags0 = savedFlags;
    EXPECT_EQ(Pixel(20, 120), 0x000000u);
    EXPECT_EQ(Pixel(21, 120), 0xFFFFFFu);
    EXPECT_EQ(Pixel(200, 68), 0x000000u);
    EXPECT_EQ(Pixel(200, 69), 0xFFFFFFu);
}

TEST_F(DialogDrawing, TheDefaultButtonRingIsThreePixelsOutsideTheButton)
{
    struct Case {
        DialogItemIndex item;
        uint32_t ink;
    } cases[] = { { kOK, 0x000000 }, { kOff, 0x808080 } }; // a disabled button's ring is grey
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Fill(0xFFFF);
        DrawDefaultButtonRing(dialog, c.item);
        Rect r;
        GetDialogItemRect(dialog, c.item, r);
        // The middle of each side is probed, because the ring's corners are round and would miss
        // the straight rows.
        const int midH = (r.left + r.right) / 2, midV = (r.top + r.bottom) / 2;
        // Outset by 4 with a 3-pixel pen: rows top - 4 to top - 2 are the ring, top - 1 is not.
        for (int d = 2; d <= 4; ++d) {
            EXPECT_EQ(Pixel(midH, r.top - d), c.ink) << d;
            EXPECT_EQ(Pixel(r.left - d, midV), c.ink) << d;
            // The bottom and right edges are exclusive, hence the - 1. For the button from 20 to
            // 40, the ring covers rows 16 to 18 above and 41 to 43 below, with one clear row on
            // either side at 19 and 40.
            EXPECT_EQ(Pixel(midH, r.bottom + d - 1), c.ink) << d;
            EXPECT_EQ(Pixel(r.right + d - 1, midV), c.ink) << d;
        }
        EXPECT_EQ(Pixel(midH, r.top - 1), 0xFFFFFFu);
        EXPECT_EQ(Pixel(midH, r.top - 5), 0xFFFFFFu);
        EXPECT_EQ(Pixel(r.left - 4, r.top - 4), 0xFFFFFFu); // the corners are round
        EXPECT_EQ(Pixel(midH, midV), 0xFFFFFFu);
        // The pen and the colour are left normal.
        Point pen;
        GetPortPenSize(GetDialogPort(dialog), &pen);
        EXPECT_EQ(pen.h, 1);
        EXPECT_EQ(pen.v, 1);
        RGBColor fore;
        GetForeColor(&fore);
        EXPECT_EQ(fore.red, 0);
        EXPECT_EQ(fore.green, 0);
    }
    OSErr error = noErr;
    // A null dialog raises an exception; it is caught by hand so that its error number can be
    // checked.
    try {
        DrawDefaultButtonRing(nullptr, kOK);
    } catch (const CException& e) {
        error = e.error;
    }
    EXPECT_EQ(error, 256);
}

TEST_F(DialogDrawing, TheSelectionColourComesFromTheThemeOrThePort)
{
    CGrafPtr port = GetDialogPort(dialog);
    RGBColor hilite { 0x2000, 0x4000, 0x6000 };
    HiliteColor(&hilite);
    const int16_t savedVersion = gEnvFlags.appearanceVersion;
    // From appearance version 0x0110 on the colour comes from a theme brush, and below that from
    // the port's highlight colour. The lighter variant of the port's colour is the mean with
    // white: (0x2000 + 0xFFFF) / 2 = 0x8FFF.
    struct Case {
        int16_t appearance;
        bool lighter;
        RGBColor expected;
    } cases[] = {
        { 0x0100, false, hilite },
        { 0x0100, true, RGBColor { 0x8FFF, 0x9FFF, 0xAFFF } }, // halfway to white
        { 0x0110, false, {} },
        { 0x0110, true, {} },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.appearance << " " << c.lighter);
        // What the theme answers is not fixed, so these rows are filled in from the theme itself;
        // that is why the loop variable is not const.
        if (c.appearance >= 0x0110) {
            ASSERT_EQ(GetThemeBrushAsColor(
                          c.lighter ? kThemeBrushSecondaryHighlightColor : kThemeBrushPrimaryHighlightColor,
                          32, true, &c.expected),
                noErr);
        }
        gEnvFlags.appearanceVersion = c.appearance;
        RGBColor colour {};
        EXPECT_EQ(GetHiliteOrThemeColour(port, c.lighter, colour), noErr);
        EXPECT_EQ(colour.red, c.expected.red);
        EXPECT_EQ(colour.green, c.expected.green);
        EXPECT_EQ(colour.blue, c.expected.blue);
    }
    // The version is a global, so the saved value is put back for the tests after this one.
    gEnvFlags.appearanceVersion = savedVersion;
}

TEST_F(DialogDrawing, ShadesRegionsAndTheForegroundColour)
{
    Fill(0xFFFF);
    Rect shaded { 10, 10, 30, 30 };
    PaintShadedRect(shaded); // darkened by the tint colour
    EXPECT_EQ(Pixel(20, 20), 0xEEEEEEu);
    EXPECT_EQ(Pixel(35, 20), 0xFFFFFFu);

    RGBColor colour { 0x2000, 0x4000, 0x6000 }, fore;
    // With true the colour is first brought halfway to white, by the same arithmetic as the
    // lighter highlight colour: 0x6000 becomes 0xAFFF. With false it is used as given.
    SetShadeForeColour(colour, true);
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0x8FFF);
    EXPECT_EQ(fore.blue, 0xAFFF);
    SetShadeForeColour(colour, false);
    GetForeColor(&fore);
    EXPECT_EQ(fore.green, 0x4000);
    ForeColor(blackColor);

    // Inset each way apart: an outset is a cross (no corners), an inset a smaller rectangle.
    struct Case {
        short amount;
        bool separately;
        Point inside, outside;
    } cases[] = {
        { -2, false, Point { 9, 9 }, Point { 7, 15 } },
        { -2, true, Point { 15, 9 }, Point { 9, 9 } },
        { 2, true, Point { 12, 12 }, Point { 11, 15 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.separately);
        RgnHandle rgn = NewRgn();
        Rect square { 10, 10, 20, 20 };
        RectRgn(rgn, &square);
        InsetRegionAxes(rgn, c.amount, c.separately);
        EXPECT_TRUE(PtInRgn(c.inside, rgn));
        EXPECT_FALSE(PtInRgn(c.outside, rgn));
        DisposeRgn(rgn);
    }
}

} // namespace
