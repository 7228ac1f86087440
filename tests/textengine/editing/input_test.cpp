// Inline input through the platform's scripted input method: composing and confirming in the
// text, undo of confirmed input, points and offsets for the input method, and reports that do
// not fit the text.
#include "textengine/editing/input.h"
#include "textengine/engine_fixture.h"

#include "platform/inputmethod/headless_input.h"

using namespace ste_test;
namespace im = qb::inputmethod::headless;
using qb::inputmethod::InputRange;

namespace {

// The headless input method is global state. Resetting it on both sides keeps the focus, a pending
// composition and the reset count of one test out of the next.
class Input : public ::testing::Test {
protected:
    void SetUp() override { qb::inputmethod::ResetForTesting(); }
    void TearDown() override { qb::inputmethod::ResetForTesting(); }
};

// The mark is part of the character's style. 0 means unmarked, which is how the tests tell
// confirmed text from composed text.
SInt16 MarkAt(Engine& e, SInt32 offset) { return e.styleAt(offset).markKind; }

} // namespace

TEST_F(Input, ComposingShowsMarkedTextAndConfirmingKeepsIt)
{
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("ab");
    SteSetSelection(1, 1, e.get());
    // Clears the history before composing, so the undo at the end can only reach what the input
    // method put in.
    SteClearUndo(e.get());
    SteActivate(e.get());
    ASSERT_TRUE(im::Focused());

    // The second argument is the caret within the composed text and the ranges are relative to it
    // too. The text starts at 1, so the area is 1 to 4; the range covers "xy" and leaves "z" at
    // offset 3 unmarked.
    ASSERT_EQ(im::Compose("xyz", 3, { { 0, 2, false } }), noErr);
    EXPECT_EQ(e.text(), "axyzb");
    EXPECT_EQ(e->inputStart, 1);
    EXPECT_EQ(e->inputEnd, 4);
    EXPECT_EQ(MarkAt(e, 1), kRawText);
    EXPECT_EQ(MarkAt(e, 3), 0);
    EXPECT_EQ(e->selStart, 4); // the caret after the composed text

    // Successive updates replace the area in place.
    ASSERT_EQ(im::Compose("XY", 1, { { 0, 2, true } }), noErr);
    EXPECT_EQ(e.text(), "aXYb");
    EXPECT_EQ(MarkAt(e, 1), kSelectedConvertedText);
    // The area starts at 1 and the caret was given as 1, so it stands between "X" and "Y".
    EXPECT_EQ(e->selStart, 2);

    // Confirming replaces the composed "XY", closes the area, which -1 stands for, and clears the
    // marks.
    ASSERT_EQ(im::Confirm("Q"), noErr);
    EXPECT_EQ(e.text(), "aQb");
    EXPECT_EQ(e->inputStart, -1);
    EXPECT_EQ(MarkAt(e, 1), 0);
    EXPECT_EQ(e->selStart, 2);

    // Confirmed input accumulates in one typing action.
    ASSERT_EQ(im::Compose("r", 1), noErr);
    ASSERT_EQ(im::Confirm("R"), noErr);
    EXPECT_EQ(e.text(), "aQRb");
    EXPECT_EQ(SteGetUndoInfo(nullptr, e.get()), kSteActionTyping);
    // One undo removes both "Q" and "R", although they were confirmed in two separate
    // compositions.
    ASSERT_EQ(SteUndo(e.get()), noErr);
    EXPECT_EQ(e.text(), "ab");
    ExpectStorageInvariants(e.get());
}

TEST_F(Input, EditingConfirmsPendingInputFirst)
{
    Engine e;
    e.set("12");
    SteSetSelection(2, 2, e.get());
    SteActivate(e.get());
    ASSERT_EQ(im::Compose("ab", 2, { { 0, 2, false } }), noErr);
    // Taken before the edit: the count has to rise, which shows that the input method was told to
    // drop its composition as well.
    int resets = im::ResetCount();
    // The order shows in the result. "ab" is confirmed at 2 to 4 first, and "!" then goes in after
    // it.
    ASSERT_EQ(Insert(e.get(), "!", {}), noErr);
    EXPECT_EQ(e.text(), "12ab!");
    EXPECT_EQ(e->inputStart, -1);
    EXPECT_EQ(MarkAt(e, 2), 0);
    EXPECT_GT(im::ResetCount(), resets);

    // Without an active document the engine confirms the area itself.
    ASSERT_EQ(im::Compose("cd", 2, { { 0, 2, false } }), noErr);
    SteDeactivateTSMDocument(e.get()); // confirms through the input method
    EXPECT_EQ(e->inputStart, -1);
    // Opens an area directly, without the input method, as the document is no longer active. The 0
    // is the confirmed length, so all of "zz" is still pending.
    ASSERT_EQ(SteUpdateInputArea("zz", 0, { { 0, 2, kRawText } }, nullptr, e.get()), noErr);
    ASSERT_EQ(SteFixInlineInput(e.get()), noErr);
    EXPECT_EQ(e->inputStart, -1);
    EXPECT_EQ(MarkAt(e, e->textLength - 1), 0);
    ExpectStorageInvariants(e.get());
}

// A key during composition confirms the composed text before it edits, as a click does: the
// next composition starts at the caret and leaves the confirmed text alone.
TEST_F(Input, KeysDuringCompositionConfirmItFirst)
{
    // All cases start from "12ab3" with "ab" pending and the caret at 4. Backspace then takes the
    // "b", forward delete takes the "3" and the left arrow stops at 3, inside the text just
    // confirmed.
    struct Case {
        const char* what;
        SInt16 key;
        const char* after;
        SInt32 caret;
    } const cases[] = {
        { "a typed character", 'x', "12abx3", 5 },
        { "backspace", kSteKeyBackspace, "12a3", 3 },
        { "forward delete", kSteKeyForwardDelete, "12ab", 4 },
        { "left arrow", kSteKeyLeft, "12ab3", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so the loop itself clears what the previous case
        // left in the input method.
        qb::inputmethod::ResetForTesting();
        Engine e;
        e.set("123");
        SteSetSelection(2, 2, e.get());
        SteActivate(e.get());
        ASSERT_EQ(im::Compose("ab", 2, { { 0, 2, false } }), noErr);
        ASSERT_EQ(e->inputStart, 2);
        ASSERT_EQ(SteKey(c.key, 0, e.get()), noErr);
        EXPECT_EQ(e->inputStart, -1);
        EXPECT_EQ(e.text(), c.after);
        EXPECT_EQ(e->selStart, c.caret);
        EXPECT_EQ(MarkAt(e, 2), 0);
        // Composes again at the caret. After the left arrow this gives "12aqb3": had the old area
        // survived, "q" would have replaced "ab".
        ASSERT_EQ(im::Compose("q", 1, { { 0, 1, false } }), noErr);
        std::string want = c.after;
        want.insert(size_t(c.caret), "q");
        EXPECT_EQ(e.text(), want);
        ExpectStorageInvariants(e.get());
    }
}

// An area whose instance lost its last view is still confirmed.
TEST_F(Input, AnAreaWithoutACurrentViewIsConfirmed)
{
    Engine e;
    e.set("12");
    SteSetSelection(2, 2, e.get());
    SteActivate(e.get());
    ASSERT_EQ(im::Compose("ab", 2, { { 0, 2, false } }), noErr);
    // Confirms "ab" through the input method, so the next area starts at 4 and holds only "cd".
    SteDeactivateTSMDocument(e.get());
    ASSERT_EQ(SteUpdateInputArea("cd", 0, { { 0, 2, kRawText } }, nullptr, e.get()), noErr);
    ASSERT_GE(e->inputStart, 0);
    SteDisposeView(e->currentView);
    // The area is still open here but no view is left, so the confirmation below has to work
    // without one.
    ASSERT_EQ(e->currentView, nullptr);
    EXPECT_EQ(SteFixInlineInput(e.get()), noErr);
    EXPECT_EQ(e->inputStart, -1);
    EXPECT_EQ(e.text(), "12abcd");
    EXPECT_EQ(MarkAt(e, 4), 0);
    ExpectStorageInvariants(e.get());
}

TEST_F(Input, PointsAndOffsetsForTheInputMethod)
{
    Engine e;
    e.set("hello world");
    SteSetSelection(6, 6, e.get());
    Point global;
    SteInputFontInfo info {};
    // No input area is open yet, so even offset 0 is refused.
    EXPECT_EQ(SteInputOffsetToPoint(0, &global, &info, e.get()), kSteInputOffsetErr);
    ASSERT_EQ(
        SteUpdateInputArea("new", 0, { { 0, 3, kRawText }, { 3, 3, kCaretPosition } }, nullptr, e.get()),
        noErr);
    // "new" fills 6 to 9. The caret range at 3 is relative to the area and puts the caret at 6 + 3
    // = 9.
    ASSERT_EQ(e->inputStart, 6);
    EXPECT_EQ(e->selStart, 9);
    ASSERT_EQ(SteInputOffsetToPoint(3, &global, &info, e.get()), noErr); // the area's end too
    EXPECT_GT(info.lineHeight, 0);
    // Offsets count from the start of the area and run from 0 to its length, 3 here; 4 and -1 are
    // just outside.
    EXPECT_EQ(SteInputOffsetToPoint(4, &global, &info, e.get()), kSteInputOffsetErr);
    EXPECT_EQ(SteInputOffsetToPoint(-1, &global, &info, e.get()), kSteInputOffsetErr);

    // Makes a global point from a text offset and sends it back through SteInputPointToOffset.
    // Half the line height down and one pixel to the right puts the point inside the character and
    // not on the edge between two.
    auto classify = [&](SInt32 offset, SInt16* region, SInt32* at) {
        Point32 p;
        SInt16 h = 0;
        SteOffsetToPoint(offset, 0, &p, &h, e.get());
        Point pt { SInt16(p.v + h / 2), SInt16(p.h + 1) };
        LocalToGlobal(&pt);
        Boolean leading = false;
        ASSERT_EQ(SteInputPointToOffset(pt, region, at, &leading, e.get()), noErr);
    };
    SInt16 region = 0;
    SInt32 at = 0;
    classify(7, &region, &at);
    EXPECT_EQ(region, kSteRegionInputArea);
    // Inside the area the answer is relative to it, 7 - 6 = 1. Outside it, as for 2 below, it is
    // the offset in the text.
    EXPECT_EQ(at, 1);
    classify(2, &region, &at);
    EXPECT_EQ(region, kSteRegionText);
    EXPECT_EQ(at, 2);
    Boolean leading = false;
    // A point outside is no error: the call returns noErr and says so through the region.
    ASSERT_EQ(SteInputPointToOffset(Point { -50, -50 }, &region, &at, &leading, e.get()), noErr);
    EXPECT_EQ(region, kSteRegionOutside);

    // Starts as "x" to show that an empty selection clears the string instead of leaving it alone.
    std::string text = "x";
    SteSetSelection(3, 3, e.get());
    ASSERT_EQ(SteInputGetText(&text, e.get()), noErr);
    EXPECT_EQ(text, "");
    SteSetSelection(0, 5, e.get());
    ASSERT_EQ(SteInputGetText(&text, e.get()), noErr);
    EXPECT_EQ(text, "hello");
}

TEST_F(Input, ReportsThatDoNotFitAreClamped)
{
    Engine e;
    e.set("abc");
    SteSetSelection(3, 3, e.get());
    // A confirmed length past the text, ranges past the area and backwards.
    ASSERT_EQ(SteUpdateInputArea("de", 0, { { -5, 99, kRawText }, { 7, 2, kCaretPosition }, { 1, 1, -3 } },
                  nullptr, e.get()),
        noErr);
    EXPECT_EQ(e.text(), "abcde");
    EXPECT_EQ(MarkAt(e, 3), kRawText);
    // The caret range 7 to 2 is past the area and backwards, yet the caret ends up at 5, the end
    // of the area.
    EXPECT_EQ(e->selStart, 5);
    SteInputPin pin { -40, 400 };
    // The confirmed length 1000 is cut to the three bytes there are. All of "fgh" is thus
    // confirmed, it replaces the pending "de", and the area closes without marks.
    ASSERT_EQ(SteUpdateInputArea("fgh", 1000, { { 0, 5, kRawText } }, &pin, e.get()), noErr);
    EXPECT_EQ(e.text(), "abcfgh");
    EXPECT_EQ(e->inputStart, -1);
    EXPECT_EQ(MarkAt(e, 4), 0);
    ExpectStorageInvariants(e.get());

    SteFeatureFlag(kSteFeatureReadOnly, 1, e.get());
    EXPECT_EQ(SteUpdateInputArea("x", -1, {}, nullptr, e.get()), kSteReadOnlyErr);
    Engine noView(0, false);
    EXPECT_EQ(SteUpdateInputArea("x", -1, {}, nullptr, noView.get()), paramErr);

    // With nothing installed the removal reports an error. Installing and removing once more then
    // succeeds and leaves no handlers behind for later tests.
    EXPECT_EQ(SteRemoveTSMHandlers(), errAEHandlerNotFound);
    EXPECT_EQ(SteInstallTSMHandlers(), noErr);
    EXPECT_EQ(SteRemoveTSMHandlers(), noErr);
}
