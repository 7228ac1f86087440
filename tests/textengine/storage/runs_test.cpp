// Run maintenance and raw text changes: splitting and joining runs, reference counts, objects
// going with their placeholders, paragraph runs, smart cut and paste; and a randomised run of
// edits checked against a plain model after every step.
#include "textengine/engine_fixture.h"

#include <random>

namespace ste_test {
namespace {

// Styling 3 to 6 cuts one run into three: 0 to 3, 3 to 6 and 6 to 10. Giving the middle its old
// style back makes all three equal, and equal neighbours must not stay apart, so one run is left.
TEST_F(EngineTest, StylingTheMiddleOfARunSplitsItAndUnstylingJoinsIt)
{
    Make();
    Set("aaaaaaaaaa");
    SteStyle bold = Face(::bold), plain = Face(0);
    ASSERT_EQ(SteSetStyleRange(3, 6, kSteModeFace, &bold, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 3);
    EXPECT_EQ(FaceAt(2), 0);
    EXPECT_EQ(FaceAt(3), ::bold);
    EXPECT_EQ(FaceAt(6), 0);
    CheckInvariants();
    ASSERT_EQ(SteSetStyleRange(3, 6, kSteModeFace, &plain, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 1);
    CheckInvariants();
    // Styling the end of one run with its neighbour's style extends the neighbour.
    ASSERT_EQ(SteSetStyleRange(5, 10, kSteModeFace, &bold, inst), noErr);
    // The bold run starts at 5 here. Styling 3 to 5 makes a piece that meets it with the same
    // style, so the bold run now starts at 3 and no third run appears.
    ASSERT_EQ(SteSetStyleRange(3, 5, kSteModeFace, &bold, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 2);
    EXPECT_EQ(SteStyleRunsOf(inst)[1].start, 3);
    CheckInvariants();
}

TEST_F(EngineTest, ARangeEndingInsideARunOfTheNewStyleJoinsIt)
{
    Make();
    Set("aaaabbbbbbbb");
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyleRange(4, 12, kSteModeFace, &bold, inst), noErr);
    // The range ends at 7, inside the bold run from 4 to 12. A split there would leave bold from 7
    // to 12 as a run of its own, so it has to be joined again: plain 0 to 1, then bold 1 to 12.
    ASSERT_EQ(SteSetStyleRange(1, 7, kSteModeFace, &bold, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 2);
    EXPECT_EQ(SteStyleRunsOf(inst)[1].start, 1);
    CheckInvariants();
}

TEST_F(EngineTest, TogglingAFaceOverAMixedRangeSetsItThenClearsIt)
{
    Make();
    Set("abcdefgh");
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyleRange(2, 4, kSteModeFace, &bold, inst), noErr);
    // Bold covers only 2 to 4 of the range, so it is not continuous and the toggle sets it
    // everywhere. The second call finds it continuous and clears it, which also brings the text
    // back to one run.
    ASSERT_EQ(SteSetStyleRange(0, 8, kSteModeFace | kSteModeToggleFace, &bold, inst), noErr);
    for (SInt32 i = 0; i < 8; ++i)
        EXPECT_EQ(FaceAt(i), ::bold) << i;
    ASSERT_EQ(SteSetStyleRange(0, 8, kSteModeFace | kSteModeToggleFace, &bold, inst), noErr);
    for (SInt32 i = 0; i < 8; ++i)
        EXPECT_EQ(FaceAt(i), 0) << i;
    EXPECT_EQ(SteCountRuns(inst), 1);
    CheckInvariants();
}

TEST_F(EngineTest, RawInsertionJoinsThePrecedingRunOrTakesTheTypingStyle)
{
    Make();
    Set("abcdef");
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyleRange(0, 3, kSteModeFace, &bold, inst), noErr);
    // With a valid typing style the insertion would take that style, so the flag is cleared to let
    // the neighbouring runs decide.
    inst->state &= ~kSteStateTypingValid;
    ASSERT_EQ(SteInsertRaw(0, "xy", 2, inst), noErr); // at 0: the first run's style
    EXPECT_EQ(FaceAt(0), ::bold);
    // Offset 5 is the border between the bold run and the plain "def"; the new text goes with the
    // run that ends there, not the one that starts there.
    ASSERT_EQ(SteInsertRaw(5, "z", 1, inst), noErr); // after "xyabc": joins the bold run
    EXPECT_EQ(FaceAt(5), ::bold);
    EXPECT_EQ(Text(), "xyabczdef");
    // Copying a whole table entry gives the typing style its metrics as well; only the face is
    // then changed.
    inst->typingStyle = SteStyleTableOf(inst)[0].m;
    inst->typingStyle.style.face = ::italic;
    inst->state |= kSteStateTypingValid;
    // The text is 9 long by now, so this appends: the CR lands at 9 and the mark at 10, and the CR
    // count must follow.
    ASSERT_EQ(SteInsertRaw(9, "\r!", 2, inst), noErr);
    EXPECT_EQ(FaceAt(10), ::italic);
    EXPECT_EQ(SteGetCRCount(inst), 1);
    CheckInvariants();
}

TEST_F(EngineTest, DeletingEverythingKeepsOneRunOfEachKind)
{
    Make();
    Set("one\rtwo\rthree");
    SteStyle bold = Face(::bold);
    SteRuler indented;
    indented.leftIndent = 4 << 16;
    ASSERT_EQ(SteSetStyleRange(4, 7, kSteModeFace, &bold, inst), noErr);
    ASSERT_EQ(SteSetRulerRange(4, 7, kSteRulerLeftIndent, &indented, inst), noErr);
    // The indent on the middle paragraph gives three paragraph runs, so the deletion has several
    // runs of both kinds to drop. Empty text still needs one of each to hold its style and ruler.
    ASSERT_EQ(SteCountParaRuns(inst), 3);
    ASSERT_EQ(SteDeleteRaw(0, inst->textLength, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 1);
    EXPECT_EQ(SteCountParaRuns(inst), 1);
    EXPECT_EQ(SteGetCRCount(inst), 0);
    CheckInvariants();
}

TEST_F(EngineTest, DeletingTheCRBetweenParagraphsKeepsTheFirstOnesRuler)
{
    Make();
    Set("one\rtwo\rthree");
    SteRuler indented;
    indented.leftIndent = 4 << 16;
    // The range covers one character of "two", but a ruler applies to the whole paragraph, 4 to 8,
    // which gives three paragraph runs.
    ASSERT_EQ(SteSetRulerRange(4, 5, kSteRulerLeftIndent, &indented, inst), noErr);
    ASSERT_EQ(SteCountParaRuns(inst), 3);
    ASSERT_EQ(SteDeleteRaw(3, 4, inst), noErr); // "onetwo\rthree"
    EXPECT_EQ(SteRulerAt(4, inst).leftIndent, 0);
    // The joined paragraph has the first one's plain ruler, which equals that of "three", so the
    // runs on both sides merge into one.
    EXPECT_EQ(SteCountParaRuns(inst), 1);
    CheckInvariants();
    // In "onetwo\rthree" the last paragraph starts at 7, so the empty range at 8 lies inside it
    // and indents it. The deletion of 2 to 9 then takes the CR at 6 and the "th", and the indent
    // goes too.
    ASSERT_EQ(SteSetRulerRange(8, 8, kSteRulerLeftIndent, &indented, inst), noErr); // "three"
    ASSERT_EQ(SteDeleteRaw(2, 9, inst), noErr); // "on" + "ree": joins into the first paragraph
    EXPECT_EQ(Text(), "onree");
    EXPECT_EQ(SteCountParaRuns(inst), 1);
    CheckInvariants();
}

// When two paragraphs join, the ruler changes for lines far from the edit, so laying out only the
// edited line would leave the later ones at double height. The test keeps the line origins that
// the edit produced and compares them with those of a full SteRecalc.
TEST_F(EngineTest, JoiningParagraphsLaysTheJoinedOneOutAgain)
{
    Make(60, SteFeatureMask(kSteFeatureUndo));
    Set("aaaa\rbbbb cccc dddd eeee ffff"); // the second paragraph over several lines
    SteRuler spaced;
    spaced.leading = 1 << 16; // double height
    ASSERT_EQ(SteSetRulerRange(5, 6, kSteRulerLeading, &spaced, inst), noErr);
    ASSERT_EQ(SteRedrawRange(5, 6, true, nullptr, inst), noErr);
    // The selection is just the CR at 4, so clearing it joins the paragraphs without removing a
    // letter.
    Select(4, 5);
    ASSERT_EQ(SteClear(inst), noErr); // the joined paragraph takes the first one's ruler
    std::vector<SInt32> origins;
    // The loop runs to lineCount inclusive, so the sentinel line, whose origin is the total
    // height, is compared as well.
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        origins.push_back(SteLinesOf(inst)[i].origin);
    ASSERT_EQ(SteRecalc(inst), noErr);
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        EXPECT_EQ(SteLinesOf(inst)[i].origin, origins[size_t(i)]) << "line " << i;
    // And back: undo restores the second paragraph's ruler over all its lines.
    ASSERT_EQ(SteUndo(inst), noErr);
    origins.clear();
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        origins.push_back(SteLinesOf(inst)[i].origin);
    ASSERT_EQ(SteRecalc(inst), noErr);
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        EXPECT_EQ(SteLinesOf(inst)[i].origin, origins[size_t(i)]) << "line " << i;
    CheckInvariants();
}

TEST_F(EngineTest, ARulerChangeOnAnEmptyRangeAtAParagraphStartTouchesOnlyThatParagraph)
{
    Make();
    Set("one\rtwo\rthree");
    SteRuler centred;
    centred.justification = 1;
    // Offset 4 is both the end of "one\r" and the start of "two\r"; an empty range there belongs
    // to the paragraph that starts.
    ASSERT_EQ(SteSetRulerRange(4, 4, kSteRulerJustification, &centred, inst), noErr);
    EXPECT_EQ(SteRulerAt(0, inst).justification, 0);
    EXPECT_EQ(SteRulerAt(5, inst).justification, 1);
    EXPECT_EQ(SteRulerAt(9, inst).justification, 0);
    CheckInvariants();
}

// CountingFree gets nothing from the test that it could count in, so the count lives here and the
// test sets it to 0 before use.
int gFreed = 0;
OSErr CountingFree(SteObject* object, SteInstance*)
{
    ++gFreed;
    // The data is the handle that the test passed to SteInsertObject, and this procedure is where
    // it is disposed.
    DisposeHandle(object->data);
    return noErr;
}

TEST_F(EngineTest, ObjectsMoveWithTheTextAndGoWithTheirPlaceholder)
{
    Make(200);
    SteObjectHandlerEntry entry;
    entry.kind = FourCC("test");
    entry.disposeProc = CountingFree;
    // The handler table is a handle holding an array of entries; it is built by hand here with a
    // single entry.
    inst->objectHandlers = NewHandle(sizeof entry);
    BlockMove(&entry, *inst->objectHandlers, sizeof entry);
    gFreed = 0;
    Set("abcdef");
    Select(3, 3);
    // A Point lists the vertical part first, so this is a height of 10 and a width of 20.
    ASSERT_EQ(SteInsertObject(FourCC("test"), NewHandle(4), Point { 10, 20 }, inst), noErr);
    // The literal is split because a hex escape takes in as many hex digits as follow, and d, e
    // and f are hex digits.
    EXPECT_EQ(Text(),
        "abc\x01"
        "def");
    SteObject* object = nullptr;
    ASSERT_EQ(SteFindObjectAt(3, &object, inst), noErr);
    EXPECT_EQ(object->width, 20);
    CheckInvariants();
    // Two characters go from in front of the object, so its offset falls from 3 to 1, and the
    // pointer found earlier still reaches it.
    ASSERT_EQ(SteDeleteRaw(0, 2, inst), noErr);
    EXPECT_EQ(object->offset, 1);
    EXPECT_EQ(SteNextObject(0, nullptr, inst), 1);
    // The search starts after the given offset, so from 1 the object at 1 is not found again.
    EXPECT_EQ(SteNextObject(1, nullptr, inst), -1); // never the sentinel
    EXPECT_EQ(StePreviousObject(-1, nullptr, inst), 1);
    CheckInvariants();
    // The text is now "c", the placeholder and "def"; the range 0 to 3 has the placeholder inside
    // it, so the object must be freed exactly once.
    ASSERT_EQ(SteDeleteRaw(0, 3, inst), noErr);
    EXPECT_EQ(gFreed, 1);
    // First and last are equal when only the sentinel is left in the list.
    EXPECT_EQ(inst->firstObject, inst->lastObject);
    CheckInvariants();
    // An object at the very end of the text goes too.
    Select(inst->textLength, inst->textLength);
    ASSERT_EQ(SteInsertObject(FourCC("test"), NewHandle(4), Point { 0, 0 }, inst), noErr);
    ASSERT_EQ(SteDeleteRaw(inst->textLength - 1, inst->textLength, inst), noErr);
    EXPECT_EQ(gFreed, 2);
    CheckInvariants();
}

// At offset 0 there is no run before the insertion point, and the run that starts there is the
// object's own. The typed letter must not become part of it: the object moves to 1 and a lookup at
// 0 finds none.
TEST_F(EngineTest, TypingJustBeforeAnObjectLeavesTheObjectItsRun)
{
    Make(200);
    Set("");
    ASSERT_EQ(SteInsertObject(FourCC("thng"), NewHandle(0), Point { 0, 0 }, inst), noErr);
    Select(0, 0);
    ASSERT_EQ(SteKey('a', 0, inst), noErr);
    EXPECT_EQ(Text(), "a\x01");
    SteObject* object = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &object, inst), noErr);
    EXPECT_EQ(object->offset, 1);
    EXPECT_EQ(SteFindObjectAt(0, &object, inst), kSteNoObjectErr);
    CheckInvariants();
}

// A paragraph includes the CR that ends it. The text has CRs at 3, 7 and 8, so the paragraphs are
// 0 to 4, 4 to 8, 8 to 9 and 9 to 13.
TEST_F(EngineTest, ParagraphBoundsTakeWholeParagraphs)
{
    Make();
    Set("one\rtwo\r\rfour");
    struct Case {
        SInt32 start, end, wantStart, wantEnd;
    } const cases[] = {
        { 5, 5, 4, 8 }, // inside a paragraph
        { 4, 4, 4, 8 }, // an empty range at a paragraph start takes that paragraph
        { 8, 8, 8, 9 }, // an empty paragraph is its CR
        { 2, 6, 0, 8 }, // over two paragraphs
        { 0, 4, 0, 4 }, // ending just after a CR
        { 13, 13, 9, 13 }, // at the end
    };
    for (const Case& c : cases) {
        // The call writes the widened range back through its pointers, so it works on copies and
        // the case stays whole for the messages.
        SInt32 s = c.start, e = c.end;
        SteParagraphBounds(&s, &e, inst);
        EXPECT_EQ(s, c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(e, c.wantEnd) << c.start << ".." << c.end;
    }
}

// Taking one space along keeps the rest evenly spaced. Cutting 5 to 10 leaves "alpha gamma, delta"
// with one space between the words, where 6 to 10 would leave two.
TEST_F(EngineTest, SmartCutTakesInOneSpaceAroundWholeWords)
{
    Make(200, SteFeatureMask(kSteFeatureSmartCutPaste));
    Set("alpha beta gamma, delta");
    struct Case {
        SInt32 start, end, wantStart, wantEnd;
    } const cases[] = {
        { 6, 10, 5, 10 }, // a middle word: the space before it
        { 0, 5, 0, 6 }, // the first word: the space after it
        { 11, 16, 10, 16 }, // a word before a comma: the space before it
        { 7, 9, 7, 9 }, // not whole words
        { 5, 6, 5, 6 }, // a separator
    };
    for (const Case& c : cases) {
        SInt32 s = c.start, e = c.end;
        SteSmartCutRange(&s, &e, inst);
        EXPECT_EQ(s, c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(e, c.wantEnd) << c.start << ".." << c.end;
    }
}

// The range is text already pasted. The result is -1 for a space before it, 1 for a space after it
// and 0 for none; a paste inside a word gets none, so the word is not broken up.
TEST_F(EngineTest, SmartPasteSaysWhereASpaceBelongs)
{
    Make(200);
    struct Case {
        const char* text;
        SInt32 start, end;
        SInt16 side;
    } const cases[] = {
        { "endword", 3, 7, -1 }, // pasted at the end after a letter
        { "wordstart", 0, 4, 1 }, // pasted at the start before a letter
        { "abXYcd", 2, 4, 0 }, // between two letters
        { "ab, cd", 2, 4, 0 }, // begins with punctuation
        { "a word b", 2, 6, 0 }, // spaces on both sides already
    };
    for (const Case& c : cases) {
        Set(c.text);
        EXPECT_EQ(SteSmartPasteSide(c.start, c.end, inst), c.side) << c.text;
    }
}

// Random inserts, deletions, styles and rulers against a plain string model.
TEST_F(EngineTest, RandomEditsKeepTheStorageConsistent)
{
    Make(60);
    // The fixed seed makes each run of the test take the same steps, so a failing step can be
    // repeated.
    std::mt19937 rng(1234);
    std::string model;
    const char alphabet[] = "ab c\rde fg";
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        // The result runs from 0 to n inclusive, so the very end of the text can be picked, and a
        // and b may be equal.
        auto pick = [&](SInt32 n) { return SInt32(rng() % UInt32(n + 1)); };
        SInt32 a = pick(SInt32(model.size())), b = pick(SInt32(model.size()));
        if (a > b)
            std::swap(a, b);
        switch (rng() % 5) {
        case 0:
        case 1: {
            std::string ins;
            // This adds one to six characters. The size of the alphabet is taken less one to keep
            // its closing zero byte out of the text.
            for (int k = int(rng() % 6); k >= 0; --k)
                ins += alphabet[rng() % (sizeof alphabet - 1)];
            ASSERT_EQ(Insert(ins, a, b), noErr);
            model.replace(size_t(a), size_t(b - a), ins);
            break;
        }
        case 2:
            ASSERT_EQ(SteDeleteRaw(a, b, inst), noErr);
            model.erase(size_t(a), size_t(b - a));
            // The raw deletion is followed by a redraw at the point of the edit, so that the line
            // layout compared at the end has followed the change.
            ASSERT_EQ(SteRedrawRange(a, a, true, nullptr, inst), noErr);
            break;
        case 3: {
            SteStyle s = Face(Style(rng() % 2)); // few styles: runs often meet their equals
            s.size = SInt16(10 + rng() % 2);
            // Half of the calls set face and size; the others toggle the face and leave the size
            // alone.
            UInt32 mode = (rng() % 2) ? kSteModeFace | kSteModeSize : kSteModeFace | kSteModeToggleFace;
            ASSERT_EQ(SteSetStyleRange(a, b, mode, &s, inst), noErr);
            ASSERT_EQ(SteRedrawRange(a, b, true, nullptr, inst), noErr);
            break;
        }
        default: {
            SteRuler r;
            r.leftIndent = Fixed((rng() % 3) << 16);
            ASSERT_EQ(SteSetRulerRange(a, b, kSteRulerLeftIndent, &r, inst), noErr);
            // The ruler reaches past the picked range to whole paragraphs, so the range is widened
            // before the redraw; otherwise lines outside it would keep their old indent.
            SteParagraphBounds(&a, &b, inst);
            ASSERT_EQ(SteRedrawRange(a, b, true, nullptr, inst), noErr);
            break;
        }
        }
        ASSERT_EQ(Text(), model);
        CheckInvariants();
        // A fatal failure inside CheckInvariants returns only from that helper, so the test stops
        // itself here, at the first step that broke something.
        if (HasFatalFailure() || HasFailure())
            return;
    }
    // The incremental layout agrees with a full one.
    std::vector<SInt32> incremental = LineStarts();
    std::vector<SInt32> origins;
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        origins.push_back(SteLinesOf(inst)[i].origin);
    ASSERT_EQ(SteRecalc(inst), noErr);
    EXPECT_EQ(LineStarts(), incremental);
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        EXPECT_EQ(SteLinesOf(inst)[i].origin, origins[size_t(i)]) << "line " << i;
}

} // namespace
} // namespace ste_test
