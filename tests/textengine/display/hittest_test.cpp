// Offsets and points both ways at run and line ends, objects, the caret rectangle, the outline
// region, and the lines, paragraphs and words around an offset. The destination's top left is
// (10, 10); characters are 7 pixels wide and lines 15 high.
#include "textengine/engine_fixture.h"
#include "textengine/instance/hooks.h"

namespace ste_test {
namespace {

// Lets the tests write horizontal first; Point32 itself is filled vertical first.
Point32 P(SInt32 h, SInt32 v) { return Point32 { v, h }; }

// Outside the text vertically, the horizontal position does not matter: 40 and 20 lie in the
// middle of a line but still give offsets 0 and 14.
TEST_F(EngineTest, PointsAboveAndBelowTheTextAreItsEnds)
{
    Make(70);
    Set("aaaa bbbb cccc");
    // Starts at a value that is not expected, so an edge the engine failed to write would be
    // noticed.
    UInt8 edge = 7;
    EXPECT_EQ(StePointToOffset(P(40, 5), &edge, inst), 0);
    EXPECT_EQ(edge, kSteEdgeTrailing);
    EXPECT_EQ(StePointToOffset(P(20, 500), &edge, inst), 14);
    EXPECT_EQ(edge, kSteEdgeLeading);
}

// One point to test, with the offset and edge expected for it; what names the case in failure
// messages.
struct Hit {
    const char* what;
    SInt32 h, v;
    SInt32 offset;
    UInt8 edge;
};

// Past a line's end the offset stays before the CR or the space at the break. At 79, 27 the answer
// is 12 and not 13, because 13 is the start of the next line. The last line has no break byte and
// gives the end of the text, 17. Within a character the nearer side wins: 12 is 2 pixels into the
// first one and gives 3, 16 is 6 pixels in and gives 4.
TEST_F(EngineTest, PointsBeyondALineEndLandBeforeItsBreakByte)
{
    Make(70);
    Set("ab\rcccc dddd eeee"); // "ab\r" / "cccc dddd " / "eeee"
    ASSERT_EQ(LineStarts(), (std::vector<SInt32> { 0, 3, 13 }));
    const Hit cases[] = {
        { "right of a line ending in a CR", 60, 12, 2, kSteEdgeTrailing },
        { "right of a soft-wrapped line", 79, 27, 12, kSteEdgeTrailing },
        { "right of the last line", 70, 42, 17, kSteEdgeTrailing },
        { "left half of a character", 12, 27, 3, kSteEdgeLeading },
        { "right half of a character", 16, 27, 4, kSteEdgeTrailing },
        { "left of the line", 2, 27, 3, kSteEdgeLeading },
    };
    for (const Hit& c : cases) {
        UInt8 edge = 7;
        EXPECT_EQ(StePointToOffset(P(c.h, c.v), &edge, inst), c.offset) << c.what;
        EXPECT_EQ(edge, c.edge) << c.what;
    }
}

TEST_F(EngineTest, OffsetsAndPointsRoundTripOverMixedRuns)
{
    Make(140);
    Set("small BIG small\rnext line here");
    SteStyle big;
    big.size = 24;
    ASSERT_EQ(SteSetStyleRange(6, 9, kSteModeSize, &big, inst), noErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    for (SInt32 offset = 0; offset <= inst->textLength; ++offset) {
        if (offset == 15)
            continue; // the CR's own position is the end of its line
        Point32 p;
        SInt16 height = 0;
        SteOffsetToPoint(offset, 0, &p, &height, inst);
        UInt8 edge = 0;
        // Aims at half the height returned for this offset, so the point stays within the line
        // whether its run is small or big.
        SInt32 back = StePointToOffset(P(p.h, p.v + height / 2), &edge, inst);
        EXPECT_EQ(back, offset) << "offset " << offset;
    }
    // The big run raises its line: the second line starts lower than one small line.
    Point32 p;
    SteOffsetToPoint(16, 0, &p, nullptr, inst);
    // 10 is the top of the destination, so the difference is the height of the first line.
    EXPECT_GT(p.v - 10, 15);
}

// The object is 40 wide and starts after "a", at 17, so its quarters end at 27 and 47. The middle
// half has an edge value of its own, which tells a hit on the object from a place beside it. A
// point at 60 is already in the left half of "b".
TEST_F(EngineTest, ObjectsAreHitByQuarters)
{
    Make(200);
    Set("ab");
    Select(1, 1);
    ASSERT_EQ(SteInsertObject(FourCC("thng"), NewHandle(0), Point { 10, 40 }, inst), noErr); // 17..57
    const Hit cases[] = {
        { "left quarter", 20, 15, 1, kSteEdgeLeading },
        { "middle half", 37, 15, 1, kSteEdgeObjectMiddle },
        { "right quarter", 55, 15, 2, kSteEdgeTrailing },
        { "after it", 60, 15, 2, kSteEdgeLeading },
    };
    for (const Hit& c : cases) {
        UInt8 edge = 7;
        EXPECT_EQ(StePointToOffset(P(c.h, c.v), &edge, inst), c.offset) << c.what;
        EXPECT_EQ(edge, c.edge) << c.what;
    }
    Point32 p;
    SteOffsetToPoint(2, 0, &p, nullptr, inst);
    EXPECT_EQ(p.h, 10 + 7 + 40);
    // The outline of exactly the object is its frame.
    RgnHandle rgn = SteGetHiliteRegion(1, 2, inst);
    ASSERT_NE(rgn, nullptr);
    Rect bounds;
    GetRegionBounds(rgn, &bounds);
    Rect32 frame;
    SteObject* object = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &object, inst), noErr);
    ASSERT_EQ(SteObjGetFrame(object, &frame), noErr);
    EXPECT_EQ(bounds.left, frame.left);
    EXPECT_EQ(bounds.right, frame.right);
    // The height is the object's own 10, not the 15 of a text line.
    EXPECT_EQ(bounds.bottom - bounds.top, 10);
    DisposeRgn(rgn);
}

// At offset 0 the caret cannot move left without leaving the destination, so it covers 10..11.
// Elsewhere it lies one pixel before the boundary: offset 2 is at 24 and the caret's left side at
// 23.
TEST_F(EngineTest, TheCaretSitsOnTheLeftEdgeOrOnePixelLeftOfTheBoundary)
{
    Make(70);
    Set("abc def");
    Rect r;
    SteGetCaretRect(0, 0, &r, inst->currentView);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom - r.top, 15);
    SteGetCaretRect(2, 0, &r, inst->currentView);
    EXPECT_EQ(r.left, 10 + 14 - 1);
}

// After a final CR the end of the text belongs to a line with no characters. Its place must come
// from the line's top, 10 + 15, and from the alignment alone: the left edge at first, then half of
// the width of 70 when centred.
TEST_F(EngineTest, TheEndAfterAFinalCRIsOnTheEmptyLineAtItsAlignment)
{
    Make(70);
    Set("abc\r");
    Point32 p;
    SInt16 height = 0;
    SteOffsetToPoint(4, 0, &p, &height, inst);
    EXPECT_EQ(p.v, 10 + 15);
    EXPECT_EQ(p.h, 10);
    SteRuler centred;
    centred.justification = 1;
    ASSERT_EQ(SteSetRulerRange(0, 4, kSteRulerJustification, &centred, inst), noErr);
    SteOffsetToPoint(4, 0, &p, &height, inst);
    EXPECT_EQ(p.h, 10 + 35);
}

TEST_F(EngineTest, LinesAndParagraphsAroundAnOffset)
{
    Make(70);
    Set("zz\raaaa bbbb cccc dddd eeee\ryy"); // paragraph 3..28 over three lines
    ASSERT_EQ(LineStarts(), (std::vector<SInt32> { 0, 3, 13, 23, 28 }));
    SInt32 s = 0, e = 0;
    SteFindLine(13, kSteEdgeTrailing, &s, &e, inst);
    EXPECT_EQ(s, 3); // the trailing edge of a line's start belongs to the line before
    SteFindLine(13, kSteEdgeLeading, &s, &e, inst);
    EXPECT_EQ(s, 13);
    EXPECT_EQ(e, 23);
    SteFindParagraph(15, kSteEdgeLeading, &s, &e, inst);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 28); // the CR included
    // The word at 15 is "cccc", 13..17; the space after it is not included.
    SteFindWord(15, kSteEdgeLeading, &s, &e, inst);
    EXPECT_EQ(s, 13);
    EXPECT_EQ(e, 17);
    struct Case {
        SInt32 offset;
        UInt8 edge;
        SInt32 start, end;
        bool in;
    } const ranges[]
        = { { 5, 0, 5, 8, false }, { 5, 0xFF, 5, 8, true }, { 8, 0, 5, 8, true }, { 8, 0xFF, 5, 8, false } };
    // An offset lies between two characters and the edge says which of them is meant: 0 the one
    // before, 0xFF the one after. For the range 5..8, offset 5 with 0 means character 4 and is
    // outside, while offset 8 with 0 means character 7 and is inside.
    for (const Case& c : ranges)
        EXPECT_EQ(SteOffsetInRange(c.offset, c.edge, c.start, c.end), c.in) << c.offset << " " << int(c.edge);
}

// What the word break hook was given on its latest call; earlier calls are overwritten.
SInt16 gWordLength = 0;
SInt16 gWordOffset = 0;
// Notes the length and offset, then passes everything on to the default, so the words found are
// the same as without the hook.
void RecordingWordBreak(Ptr text, SInt16 length, SInt16 offset, Boolean leading, OffsetTable table,
    ScriptCode script, SteInstance* inst)
{
    gWordLength = length;
    gWordOffset = offset;
    SteDefaultWordBreak(text, length, offset, leading, table, script, inst);
}

// The hook takes its length as SInt16, which cannot express 40000 characters, so the engine hands
// over a piece reaching at most 16383 to each side, 32766 in all. Offset 20002 is thus 16383
// within a piece starting at 3619, and the result must be moved back to text offsets. A word
// starts every 11 characters, and 1818 * 11 = 19998.
TEST_F(EngineTest, WordsAreLookedForWithinReachOfTheOffset)
{
    Make(200);
    std::string text(40000, 'w');
    for (size_t i = 10; i < text.size(); i += 11)
        text[i] = ' ';
    Set(text);
    uintptr_t hook = reinterpret_cast<uintptr_t>(&RecordingWordBreak);
    ASSERT_EQ(SteSetInfo(FourCC("wbrk"), &hook, inst), noErr);
    SInt32 s = 0, e = 0;
    SteFindWord(20002, kSteEdgeLeading, &s, &e, inst);
    EXPECT_LE(gWordLength, 2 * 16383);
    EXPECT_EQ(gWordOffset, 16383);
    EXPECT_EQ(s, 19998);
    EXPECT_EQ(e, 20008);
}

TEST_F(EngineTest, OutlineRegionsOfRanges)
{
    Make(70);
    Set("aaaa bbbb cccc dddd"); // lines at 0 and 10
    RgnHandle empty = SteGetHiliteRegion(3, 3, inst);
    // An empty range gives a region that is empty but not null, and the caller must dispose of it
    // like the others.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(EmptyRgn(empty));
    DisposeRgn(empty);
    RgnHandle one = SteGetHiliteRegion(1, 3, inst);
    Rect b;
    GetRegionBounds(one, &b);
    // Offsets 1 and 3 on a line starting at 10: 10 + 7 = 17 and 10 + 21 = 31.
    EXPECT_EQ(b.left, 17);
    EXPECT_EQ(b.right, 31);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.bottom, 25);
    DisposeRgn(one);
    // Over two lines: from the start to the right edge, then from the left edge to the end.
    RgnHandle two = SteGetHiliteRegion(2, 12, inst);
    GetRegionBounds(two, &b);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.right, 80);
    // The bounds alone would fit a plain rectangle too, so points on both lines check the steps.
    // Offsets 2 and 12 both fall at 24: on the first line the region lies right of it, on the
    // second left of it. A Point is given vertical first.
    EXPECT_TRUE(PtInRgn(Point { 15, 70 }, two));
    EXPECT_FALSE(PtInRgn(Point { 15, 12 }, two));
    EXPECT_TRUE(PtInRgn(Point { 30, 12 }, two));
    EXPECT_FALSE(PtInRgn(Point { 30, 30 }, two));
    DisposeRgn(two);
}

} // namespace
} // namespace ste_test
