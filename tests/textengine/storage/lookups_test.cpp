// Lookups by offset, index and pixel, and their clamping; run and ruler information.
#include "textengine/engine_fixture.h"

namespace ste_test {
namespace {

TEST_F(EngineTest, LineLookupsClampAndFindLineStarts)
{
    Make();
    Set("aaaa bbbb cccc dddd eeee"); // 10 characters a line: 0, 10, 20
    // The table below rests on this layout, so a different wrap stops the test here.
    ASSERT_EQ(LineStarts(), (std::vector<SInt32> { 0, 10, 20 }));
    struct Case {
        SInt32 offset, line;
    } const cases[]
        = { { -5, 0 }, { 0, 0 }, { 9, 0 }, { 10, 1 }, { 19, 1 }, { 20, 2 }, { 24, 2 }, { 999, 2 } };
    for (const Case& c : cases)
        EXPECT_EQ(SteOffsetToLine(c.offset, inst), c.line) << c.offset;
    EXPECT_EQ(StePixelToLine(-1, inst), 0);
    EXPECT_EQ(StePixelToLine(15, inst), 1);
    EXPECT_EQ(StePixelToLine(10000, inst), 2);
    // The two line numbers may come in either order.
    EXPECT_EQ(SteGetHeight(2, 0, inst), SteGetHeight(0, 2, inst));
    EXPECT_EQ(SteGetHeight(0, 99, inst), 45); // clamped to the sentinel: the whole text
    EXPECT_EQ(SteGetLineAscent(1, inst), 12);
    SInt32 start = 0, end = 0;
    SteGetLineRange(7, &start, &end, inst);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(end, 24);
}

TEST_F(EngineTest, RunLookupsReportEndsAndCheckIndexes)
{
    Make();
    Set("plain bold");
    Select(6, 10);
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyle(kSteModeFace, &bold, inst), noErr);
    ASSERT_EQ(SteCountRuns(inst), 2);
    SInt32 start = 0, end = 0;
    SteGetRunRange(1, &start, &end, inst);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 10); // the range stops at the text's end
    SteRunInfo info;
    ASSERT_EQ(SteGetRunInfoByIndex(1, &info, inst), noErr);
    // The text is 10 long and the sentinel run starts one past it, at 11, so the end given here is
    // one more than the one from SteGetRunRange.
    EXPECT_EQ(info.end, 11); // the record reports the sentinel's start
    EXPECT_EQ(info.style.face, ::bold);
    // Outside the runs the record is refused and left alone.
    info.start = -77;
    EXPECT_EQ(SteGetRunInfoByIndex(2, &info, inst), paramErr);
    EXPECT_EQ(SteGetRunInfoByIndex(-1, &info, inst), paramErr);
    // The -77 put in beforehand is still there, so a refused index writes nothing to the record.
    EXPECT_EQ(info.start, -77);
    SteShortRunInfo s;
    SteGetIndexedRunInfo(99, &s, inst); // clamped to the last run
    EXPECT_EQ(s.start, 6);
    SteGetRunInfo(-1, &s, inst); // the selection start
    EXPECT_EQ(s.face, ::bold);
    EXPECT_EQ(SteGetDirectionAt(10, inst), 0); // at the text's end: the system direction
    EXPECT_EQ(SteGetChar(10, inst), 0);
    EXPECT_EQ(SteGetChar(6, inst), 'b');
}

// The same ruler is read in two ways: SteGetRuler gives an absolute leading as 0, while the lookup
// by index gives the stored 10 points.
TEST_F(EngineTest, RulerLookupsHideAbsoluteLeadingAndCheckIndexes)
{
    Make();
    Set("one\rtwo");
    SteRuler r;
    r.leading = 10 << 16;
    r.flags = kSteLeadingAbsolute;
    r.leftIndent = 3 << 16;
    ASSERT_EQ(SteSetRulerRange(4, 7, kSteRulerLeading | kSteRulerLeftIndent, &r, inst), noErr);
    SteParagraphInfo p;
    SteGetRuler(5, &p, inst);
    EXPECT_EQ(p.start, 4);
    EXPECT_EQ(p.leading, 0);
    EXPECT_EQ(p.leftIndent, 3 << 16);
    for (UInt8 b : p.reserved)
        ASSERT_EQ(b, 0);
    SteRulerInfo info;
    ASSERT_EQ(SteGetRulerInfoByIndex(1, &info, inst), noErr);
    EXPECT_EQ(info.ruler.leading, 10 << 16);
    // There are two paragraph runs, so index 2 is refused here, while SteGetIndexedRuler below
    // clamps -4 to run 0.
    EXPECT_EQ(SteGetRulerInfoByIndex(2, &info, inst), paramErr);
    SteGetIndexedRuler(-4, &p, inst);
    EXPECT_EQ(p.start, 0);
    CheckInvariants();
}

TEST_F(EngineTest, DefaultTabWidthHasAFloorOfOnePoint)
{
    Make();
    struct Case {
        // Zero asks for the standard 36 points; other widths under one point, such as 0x8000 (half
        // a point) or a negative one, are raised to 0x10000.
        Fixed given, kept;
    } const cases[] = { { 0, 36 << 16 }, { 0x8000, 0x10000 }, { -5 << 16, 0x10000 }, { 0x10000, 0x10000 },
        { 50 << 16, 50 << 16 } };
    for (const Case& c : cases) {
        SteSetDefaultTabWidth(c.given, inst);
        EXPECT_EQ(SteGetDefaultTabWidth(inst), c.kept) << c.given;
    }
}

TEST_F(EngineTest, TheAnchorOfABackwardSelectionIsItsEnd)
{
    Make();
    Set("abcdefghijk");
    // The selection is stored in order as 4 to 9, so only the anchor remembers that it was made
    // from 9 backwards.
    SteSetSelection(9, 4, inst);
    EXPECT_EQ(Selection(), std::make_pair(4, 9));
    EXPECT_EQ(SteGetSelectionAnchor(inst), 9);
    SteSetSelection(2, 5, inst);
    EXPECT_EQ(SteGetSelectionAnchor(inst), 2);
}

} // namespace
} // namespace ste_test
