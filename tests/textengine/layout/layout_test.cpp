// Line layout: breaks at widths with indents, heights with leading and paragraph spacing,
// justification, objects and hidden text, continuous styles and rulers, tab stops, and the
// re-breaking that touches only the lines that changed. Characters are 7 pixels wide.
#include "textengine/engine_fixture.h"
#include "textengine/instance/hooks.h"

#include <algorithm>
#include <cstring>

namespace ste_test {
namespace {

struct BreakCase {
    const char* what;
    const char* text;
    SInt32 width;
    Fixed leftIndent, rightIndent, firstIndent;
    std::vector<SInt32> starts;
};

TEST_F(EngineTest, LinesBreakAtWidthsAndIndents)
{
    const BreakCase cases[] = {
        { "fits exactly", "aaaa bbbb cccc", 70, 0, 0, 0, { 0, 10 } },
        { "after the blank", "aaaa bbbbbb cc", 70, 0, 0, 0, { 0, 5 } },
        { "blanks stay on the line", "ab        cd", 35, 0, 0, 0, { 0, 10 } },
        { "an over-long word breaks inside", "abcdefghijklmno", 35, 0, 0, 0, { 0, 5, 10 } },
        { "a CR ends the line", "ab\rcd\r\rx", 70, 0, 0, 0, { 0, 3, 6, 7 } },
        { "left and right indents", "aaa bbb ccc ddd", 70, 7 << 16, 7 << 16, 0, { 0, 8 } },
        { "first-line indent", "aaa bbb ccc ddd eee", 70, 0, 0, 28 << 16, { 0, 4, 12 } },
        { "a blank that overflows stays", "aaa bbb ccc", 49, 0, 0, 0, { 0, 8 } },
        { "hanging indent", "aaaaa bbb ccc ddd eee", 70, 14 << 16, 0, -14 << 16, { 0, 10, 18 } },
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.width);
        Set(c.text);
        SteRuler r;
        r.leftIndent = c.leftIndent;
        r.rightIndent = c.rightIndent;
        r.firstIndent = c.firstIndent;
        ASSERT_EQ(SteSetRulerRange(0, inst->textLength,
                      kSteRulerLeftIndent | kSteRulerRightIndent | kSteRulerFirstIndent, &r, inst),
            noErr);
        ASSERT_EQ(SteRecalc(inst), noErr);
        EXPECT_EQ(LineStarts(), c.starts);
        CheckInvariants();
    }
}

TEST_F(EngineTest, AFinalCRAddsAnEmptyLineAsHighAsTheLastOne)
{
    Make();
    Set("abc");
    Rect32 d;
    SteGetDestRect(&d, inst);
    SInt32 without = d.bottom - d.top;
    Set("abc\r");
    SteGetDestRect(&d, inst);
    EXPECT_EQ(d.bottom - d.top, 2 * without);
    EXPECT_EQ(SteCountLines(inst), 1);
    Set("");
    EXPECT_EQ(SteCountLines(inst), 1);
    SteGetDestRect(&d, inst);
    EXPECT_EQ(d.bottom - d.top, without);
}

TEST_F(EngineTest, LeadingModesChangeLineHeights)
{
    Make();
    Set("a");
    SInt16 ascent = SteGetLineAscent(0, inst);
    SInt32 natural = SteGetHeight(0, 1, inst);
    ASSERT_EQ(natural, 15);
    ASSERT_EQ(ascent, 12);
    struct Case {
        const char* what;
        Fixed leading;
        UInt16 mode;
        SInt32 height;
        SInt16 ascent;
    } const cases[] = {
        { "absolute smaller", 10 << 16, kSteLeadingAbsolute, 10, 7 },
        { "absolute larger", 21 << 16, kSteLeadingAbsolute, 21, 17 },
        { "at least smaller", 10 << 16, kSteLeadingAtLeast, 15, 12 },
        { "at least larger", 20 << 16, kSteLeadingAtLeast, 20, 16 },
        { "relative half", 0x8000, 0, 23, 18 }, // 8 more: 2 below and 6 above the baseline
        { "none", 0, 0, 15, 12 },
    };
    for (const Case& c : cases) {
        SteRuler r;
        r.leading = c.leading;
        r.flags = c.mode;
        ASSERT_EQ(SteSetRulerRange(0, 1, kSteRulerLeading, &r, inst), noErr);
        ASSERT_EQ(SteRecalc(inst), noErr);
        EXPECT_EQ(SteGetHeight(0, 1, inst), c.height) << c.what;
        EXPECT_EQ(SteGetLineAscent(0, inst), c.ascent) << c.what;
    }
}

// Destinations 32768 pixels wide or more and lines 32768 pixels tall stay inside the layout's
// arithmetic: the line is as wide as the text, leading applies to the line's real height.
TEST_F(EngineTest, WideDestinationsAndTallLinesKeepTheirLayout)
{
    for (SInt32 width : { 32768, 40000, 70000 }) {
        Make(width);
        Set("hello world and more");
        EXPECT_EQ(LineStarts(), (std::vector<SInt32> { 0 })) << width;
        UInt8 edge = 0;
        EXPECT_EQ(StePointToOffset(Point32 { 15, 10 + 7 * 3 + 1 }, &edge, inst), 3) << width;
        EXPECT_EQ(StePointToOffset(Point32 { 15, 10 + 40000 }, &edge, inst), 20) << width; // far right
        CheckInvariants();
    }
    // Behind the largest left indent the text passes 32767 pixels: carets and hits still agree.
    Make(70000);
    Set("hello world and more");
    SteRuler indented;
    indented.leftIndent = Fixed(0x7FFF) << 16;
    ASSERT_EQ(SteSetRulerRange(0, 20, kSteRulerLeftIndent, &indented, inst), noErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    Point32 caret;
    SteOffsetToPoint(3, 0, &caret, nullptr, inst);
    EXPECT_EQ(caret.h, 10 + 32767 + 7 * 3);
    UInt8 edge = 0;
    EXPECT_EQ(StePointToOffset(Point32 { 15, 10 + 32767 + 7 * 3 + 1 }, &edge, inst), 3);

    Make(200);
    Set("a");
    Select(0, 0);
    ASSERT_EQ(SteInsertObject(FourCC("tall"), NewHandle(0), Point { 32767, 10 }, inst), noErr);
    SteObject* tall = nullptr;
    ASSERT_EQ(SteFindObjectAt(0, &tall, inst), noErr);
    ASSERT_EQ(SteObjSetBaseline(tall, 100), noErr); // 32867 above the baseline
    struct Case {
        const char* what;
        Fixed leading;
        UInt16 mode;
        SInt32 height;
    } const cases[] = {
        { "absolute", 20 << 16, kSteLeadingAbsolute, 20 },
        { "relative, one line more", 0x10000, 0, 0x7FFF }, // as high as a line can be
        { "at least", 20 << 16, kSteLeadingAtLeast, 0x7FFF },
    };
    for (const Case& c : cases) {
        SteRuler r;
        r.leading = c.leading;
        r.flags = c.mode;
        ASSERT_EQ(SteSetRulerRange(0, 2, kSteRulerLeading, &r, inst), noErr);
        ASSERT_EQ(SteRecalc(inst), noErr);
        EXPECT_EQ(SteGetHeight(0, 1, inst), c.height) << c.what;
    }
    CheckInvariants();
}

// However tall the lines, origins and the text's height stay in order inside 32 bits (33,000
// paragraphs with the largest spacing would be 2.2 billion pixels tall): the height is held to
// 2^30 - 1, also after an edit above the lines that reach it.
TEST_F(EngineTest, ManyTallLinesKeepTheirOriginsInRange)
{
    Make(200);
    const SInt32 n = 17000; // enough to pass the limit
    Handle text = NewHandle(n);
    std::memset(*text, kSteCR, size_t(n));
    ASSERT_EQ(SteUseText(text, inst), noErr);
    SteRuler r;
    r.spaceBefore = r.spaceAfter = Fixed(0x7FFF) << 16;
    ASSERT_EQ(SteSetRulerRange(0, n, kSteRulerSpaceBefore | kSteRulerSpaceAfter, &r, inst), noErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        std::vector<SInt32> origins;
        for (SInt32 i = 0; i <= inst->lineCount; ++i)
            origins.push_back(SteLinesOf(inst)[i].origin);
        EXPECT_TRUE(std::is_sorted(origins.begin(), origins.end()));
        EXPECT_EQ(SteGetHeight(0, 1, inst), 65534);
        EXPECT_EQ(SteGetHeight(0, inst->lineCount, inst), 0x3FFFFFFF);
        EXPECT_EQ(inst->currentView->destRect.bottom - inst->currentView->destRect.top, 0x3FFFFFFF);
    };
    check("laid out");
    Select(0, 1);
    ASSERT_EQ(SteClear(inst), noErr); // one line fewer above all the others
    check("after an edit");
}

TEST_F(EngineTest, ParagraphSpacingGoesAboveTheFirstAndBelowTheLastLine)
{
    Make();
    Set("aaaa bbbb cccc dddd eeee ffff\rx"); // three lines, then one
    SteRuler r;
    r.spaceBefore = 4 << 16;
    r.spaceAfter = 6 << 16;
    ASSERT_EQ(SteSetRulerRange(0, 5, kSteRulerSpaceBefore | kSteRulerSpaceAfter, &r, inst), noErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    ASSERT_EQ(SteCountLines(inst), 4);
    EXPECT_EQ(SteGetHeight(0, 1, inst), 15 + 4);
    EXPECT_EQ(SteGetLineAscent(0, inst), 12 + 4);
    EXPECT_EQ(SteGetHeight(1, 2, inst), 15);
    EXPECT_EQ(SteGetHeight(2, 3, inst), 15 + 6);
    EXPECT_EQ(SteGetHeight(3, 4, inst), 15);
}

TEST_F(EngineTest, JustificationPlacesLinesAndStretchesAllButTheLast)
{
    Make(70);
    Set("aa bb cc dd ee ff gg"); // "aa bb cc " / "dd ee ff " / "gg"
    ASSERT_EQ(LineStarts(), (std::vector<SInt32> { 0, 9, 18 }));
    struct Case {
        SInt8 justification;
        SInt32 start0; // where line 0 starts (its slop is 70 - 8 * 7 = 14)
        SInt32 end0; // where its last character ends
    } const cases[] = { { -2, 0, 56 }, { -1, 14, 70 }, { 1, 7, 63 }, { 0, 0, 56 }, { 2, 0, 70 } };
    for (const Case& c : cases) {
        SteRuler r;
        r.justification = c.justification;
        ASSERT_EQ(SteSetRulerRange(0, inst->textLength, kSteRulerJustification, &r, inst), noErr);
        ASSERT_EQ(SteRecalc(inst), noErr);
        const SteLine* lines = SteLinesOf(inst);
        EXPECT_EQ(lines[0].slop, 14);
        EXPECT_EQ(SteRunStartPixel(lines[0], SteRulerAt(0, inst), inst->currentView), c.start0)
            << int(c.justification);
        EXPECT_EQ(lines[2].stretch, 0); // the paragraph's last line is never stretched
        // A fully justified line reaches the right edge with its last character.
        Point32 p;
        SteOffsetToPoint(8, 0, &p, nullptr, inst);
        EXPECT_EQ(p.h, 10 + c.end0) << int(c.justification);
    }
    EXPECT_EQ(SteGetMaxLineWidth(inst), 70 - 14);
}

TEST_F(EngineTest, AnObjectWiderThanTheLineStandsAlone)
{
    Make(70);
    Set("abc def");
    Select(4, 4);
    ASSERT_EQ(SteInsertObject(FourCC("wide"), NewHandle(0), Point { 20, 100 }, inst), noErr);
    EXPECT_EQ(LineStarts(), (std::vector<SInt32> { 0, 4, 5 }));
    // Its height raises its own line only.
    EXPECT_EQ(SteGetHeight(1, 2, inst), 20);
    EXPECT_EQ(SteGetHeight(0, 1, inst), 15);
    CheckInvariants();
}

TEST_F(EngineTest, HiddenTextTakesNoWidthUnlessShown)
{
    Make(70);
    Set("aaaa hidden bbbb");
    SteStyle hidden;
    hidden.extBits = kSteExtHidden;
    hidden.extMask = kSteExtHidden;
    ASSERT_EQ(SteSetStyleRange(5, 12, kSteModeExtendedMask, &hidden, inst), noErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    EXPECT_EQ(LineStarts(), (std::vector<SInt32> { 0 }));
    SteFeatureFlag(kSteFeatureShowHidden, 1, inst);
    ASSERT_EQ(SteRecalc(inst), noErr);
    EXPECT_EQ(LineStarts(), (std::vector<SInt32> { 0, 5, 12 }));
}

TEST_F(EngineTest, ContinuousStyleKeepsWhatTheRunsShare)
{
    Make(200);
    Set("aaaabbbbcccc");
    SteStyle bi = Face(Style(::bold | ::italic)), b = Face(::bold), i = Face(::italic);
    ASSERT_EQ(SteSetStyleRange(0, 4, kSteModeFace, &bi, inst), noErr);
    ASSERT_EQ(SteSetStyleRange(4, 8, kSteModeFace, &b, inst), noErr);
    ASSERT_EQ(SteSetStyleRange(8, 12, kSteModeFace, &i, inst), noErr);
    SteTextStyle ts;
    Select(0, 8);
    UInt16 mode = kSteModeFace | kSteModeFont | kSteModeSize;
    EXPECT_TRUE(SteContinuousStyle(&mode, &ts, inst));
    EXPECT_EQ(ts.face, ::bold);
    Select(4, 12);
    mode = kSteModeFace | kSteModeFont;
    EXPECT_FALSE(SteContinuousStyle(&mode, &ts, inst));
    EXPECT_EQ(mode, kSteModeFont);
    // With an empty selection the typing style answers, all asked bits continuous.
    Select(6, 6);
    mode = kSteModeFace | kSteModeColor;
    EXPECT_TRUE(SteContinuousStyle(&mode, &ts, inst));
    EXPECT_EQ(ts.face, ::bold);
    EXPECT_TRUE(inst->state & kSteStateTypingValid);
}

TEST_F(EngineTest, ContinuousRulerClearsFieldsThatDiffer)
{
    Make(200);
    Set("one\rtwo\rthree");
    SteRuler r;
    r.leftIndent = 5 << 16;
    r.justification = 1;
    ASSERT_EQ(SteSetRulerRange(0, 13, kSteRulerJustification, &r, inst), noErr);
    ASSERT_EQ(SteSetRulerRange(4, 5, kSteRulerLeftIndent, &r, inst), noErr);
    Select(1, 9);
    SInt32 mask = kSteRulerJustification | kSteRulerLeftIndent;
    SteRuler out;
    EXPECT_FALSE(SteContinuousRuler(&mask, &out, inst));
    EXPECT_EQ(mask, SInt32(kSteRulerJustification));
    EXPECT_EQ(out.justification, 1);
    Select(0, 4); // ends just after the first paragraph's CR
    mask = kSteRulerJustification | kSteRulerLeftIndent;
    EXPECT_TRUE(SteContinuousRuler(&mask, &out, inst));
}

TEST_F(EngineTest, NextTabStopUsesTheRulerThenTheDefaultWidth)
{
    Make();
    SteRuler r;
    r.tabCount = 2;
    r.tabs[0] = SteTab { 50 << 16, -2, 0 };
    r.tabs[1] = SteTab { 100 << 16, 1, '.' };
    SteTab tab;
    struct Case {
        const char* what;
        Fixed leftIndent, firstIndent;
        Fixed position;
        Fixed expected;
        SInt8 kind;
    } const cases[] = {
        { "first stop", 0, 0, 10 << 16, 50 << 16, -2 },
        { "skips stops at the position", 0, 0, 50 << 16, 100 << 16, 1 },
        { "past the stops: default width", 0, 0, 100 << 16, 108 << 16, -2 },
        { "hanging indent stop", 20 << 16, -20 << 16, 5 << 16, 20 << 16, -2 },
        { "hanging indent stop after a ruler stop", 70 << 16, -20 << 16, 60 << 16, 70 << 16, -2 },
    };
    for (const Case& c : cases) {
        r.leftIndent = c.leftIndent;
        r.firstIndent = c.firstIndent;
        SteNextTabStop(0, c.position, &r, inst, &tab);
        EXPECT_EQ(tab.position, c.expected) << c.what;
        EXPECT_EQ(tab.kind, c.kind) << c.what;
    }
    SteRuler none;
    EXPECT_EQ((SteNextTabStop(0, 40 << 16, &none, inst, &tab), tab.position), 72 << 16);
    // Past the last default stop a 16.16 value holds (a pen 32767 pixels in), the largest one.
    EXPECT_EQ((SteNextTabStop(0, 0x7FFF0000, &none, inst, &tab), tab.position), INT32_MAX);
    // Feature 28 drops the implicit stop at a hanging indent.
    SteFeatureFlag(kSteFeatureNoHangingTab, 1, inst);
    r.leftIndent = 20 << 16;
    r.firstIndent = -20 << 16;
    SteNextTabStop(0, 5 << 16, &r, inst, &tab);
    EXPECT_EQ(tab.position, 50 << 16);
}

int gBreaks = 0;
StyledLineBreakCode CountingBreak(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst)
{
    ++gBreaks;
    return SteSimpleLineBreak(text, length, runStart, runEnd, width, offset, inst);
}

TEST_F(EngineTest, TypingReBreaksOnlyTheLinesAroundTheChange)
{
    Make(70);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "aaa bbb ccc ddd\r"; // two lines a paragraph
    Set(text);
    SInt32 lines = SteCountLines(inst);
    ASSERT_EQ(lines, 400);
    uintptr_t hook = reinterpret_cast<uintptr_t>(&CountingBreak);
    ASSERT_EQ(SteSetInfo(FourCC("lbrk"), &hook, inst), noErr);
    gBreaks = 0;
    Select(1605, 1605);
    ASSERT_EQ(SteKey('x', 0, inst), noErr);
    EXPECT_LE(gBreaks, 4);
    EXPECT_EQ(SteCountLines(inst), lines);
    gBreaks = 0;
    ASSERT_EQ(SteKey(kSteKeyBackspace, 0, inst), noErr);
    EXPECT_LE(gBreaks, 4);
    // A CR in the middle adds one line and shifts the rest without re-breaking them.
    gBreaks = 0;
    Select(1601, 1601);
    ASSERT_EQ(SteKey('\r', 0, inst), noErr);
    EXPECT_LE(gBreaks, 6);
    EXPECT_EQ(SteCountLines(inst), lines + 1);
    std::vector<SInt32> incremental = LineStarts();
    ASSERT_EQ(SteRecalc(inst), noErr);
    EXPECT_EQ(LineStarts(), incremental);
    CheckInvariants();
}

} // namespace
} // namespace ste_test
