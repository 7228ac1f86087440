// Selection with the least redrawing, the caret, arrow keys by character, word, line and
// paragraph, typing, backspace and forward delete, hidden text, and read-only instances.
#include "textengine/engine_fixture.h"

#include "platform/backend/headless.h"
#include "platform/events/events.h"

namespace ste_test {
namespace {

// Global because the hook is a plain function pointer with nowhere to carry a test's own data.
std::vector<SInt16> gErasedTops;
void RecordingErase(const Rect* r, SteInstance*)
{
    gErasedTops.push_back(r->top);
    // The hook replaces the engine's erasing, so it must still erase, or old pixels would stay
    // under the new drawing.
    EraseRect(r);
}

// The hook goes in through a pointer to an integer that holds its address. The list is cleared
// last, so only erasing from here on is recorded.
void UseRecordingErase(SteInstance* inst)
{
    uintptr_t hook = reinterpret_cast<uintptr_t>(&RecordingErase);
    ASSERT_EQ(SteSetInfo(FourCC("eras"), &hook, inst), noErr);
    gErasedTops.clear();
}

TEST_F(EngineTest, SelectionChangesRedrawOnlyWhatChanged)
{
    Make(70);
    Set("line0\rline1\rline2\rline3\rline4\rline5\r"); // lines of 6 bytes: 10..25 on lines 1 to 4
    SteActivate(inst);
    Select(10, 20);
    UseRecordingErase(inst);
    Select(10, 20);
    EXPECT_TRUE(gErasedTops.empty()); // the same selection draws nothing
    Select(10, 25);
    // Only the lines of 20..25 (lines 3 and 4, tops 55 and 70) are drawn again.
    EXPECT_EQ(gErasedTops, (std::vector<SInt16> { 55, 70 }));
    gErasedTops.clear();
    // The first argument becomes the anchor and the second the active end, even when it comes
    // first in the text. The selection is 4 to 25 with its anchor at 25.
    SteSetSelection(25, 4, inst); // a new anchor: both ends move
    EXPECT_FALSE(gErasedTops.empty());
    EXPECT_EQ(SteGetSelectionAnchor(inst), 25);
}

// One row of the arrow key table: the selection to start from, the key with its modifiers, and the
// selection it must leave.
struct Move {
    const char* what;
    SInt32 start, end;
    SInt16 key;
    UInt16 modifiers;
    SInt32 wantStart, wantEnd;
};

TEST_F(EngineTest, ArrowKeysMoveAndExtendTheSelection)
{
    Make(70);
    // "one  ..two " / "3rd word " / "xyyyy\r" / "zz"
    Set("one  ..two 3rd word xyyyy\rzz");
    // The offsets in the table hold only for this wrapping at a width of 70, so a different layout
    // stops the test here.
    ASSERT_EQ(LineStarts(), (std::vector<SInt32> { 0, 11, 20, 26 }));
    // Traced on the text: "two" is 7 to 10 and the blank at 10 ends the first line, so the line
    // end is 10 and not 11. Down from 2 keeps column 2 on the line that starts at 11, giving 13.
    // Word left from 7 passes the dots and blanks and stops at 0.
    const Move cases[] = {
        { "left at the start", 0, 0, kSteKeyLeft, 0, 0, 0 },
        { "right at the end", 28, 28, kSteKeyRight, 0, 28, 28 },
        { "left", 5, 5, kSteKeyLeft, 0, 4, 4 },
        { "left collapses to the start", 3, 8, kSteKeyLeft, 0, 3, 3 },
        { "right collapses to the end", 3, 8, kSteKeyRight, kSteOptionKey, 8, 8 },
        { "word left skips blanks and punctuation", 7, 7, kSteKeyLeft, kSteOptionKey, 0, 0 },
        { "word left stops at a digit", 13, 13, kSteKeyLeft, kSteOptionKey, 11, 11 },
        { "word right", 0, 0, kSteKeyRight, kSteOptionKey, 3, 3 },
        { "word right skips to the next word's end", 3, 3, kSteKeyRight, kSteOptionKey, 10, 10 },
        { "line end stops before the trailing blank", 2, 2, kSteKeyRight, kSteCmdKey, 10, 10 },
        { "line start", 15, 15, kSteKeyLeft, kSteCmdKey, 11, 11 },
        { "line end of the last line", 27, 27, kSteKeyRight, kSteCmdKey, 28, 28 },
        { "line end before a CR", 21, 21, kSteKeyRight, kSteCmdKey, 25, 25 },
        { "text start", 15, 15, kSteKeyUp, kSteCmdKey, 0, 0 },
        { "text end", 15, 15, kSteKeyDown, kSteCmdKey, 28, 28 },
        { "down keeps the column", 2, 2, kSteKeyDown, 0, 13, 13 },
        { "up from the first line", 2, 2, kSteKeyUp, 0, 0, 0 },
        { "shift extends from the anchor", 5, 5, kSteKeyRight, kSteShiftKey, 5, 6 },
        { "option and command together move nothing", 5, 5, kSteKeyLeft, kSteOptionKey | kSteCmdKey, 5, 5 },
    };
    for (const Move& c : cases) {
        // A fresh selection for each row also sets a fresh anchor, so the shift row does not
        // depend on the rows before it.
        Select(c.start, c.end);
        ASSERT_EQ(SteKey(c.key, c.modifiers, inst), noErr);
        EXPECT_EQ(Selection(), std::make_pair(c.wantStart, c.wantEnd)) << c.what;
    }
    // Shift keeps the anchor also when the active end passes it.
    Select(6, 6);
    SteKey(kSteKeyLeft, kSteShiftKey, inst);
    SteKey(kSteKeyLeft, kSteShiftKey, inst);
    EXPECT_EQ(Selection(), std::make_pair(4, 6));
    // The active end goes from 4 through 5 and 6 to 7. At 6 the selection is empty, and after that
    // the anchor becomes its start.
    SteKey(kSteKeyRight, kSteShiftKey, inst);
    SteKey(kSteKeyRight, kSteShiftKey, inst);
    SteKey(kSteKeyRight, kSteShiftKey, inst);
    EXPECT_EQ(Selection(), std::make_pair(6, 7));
    EXPECT_EQ(SteGetSelectionAnchor(inst), 6);
}

TEST_F(EngineTest, OptionUpAndDownGoToTheViewsEdgesThenAPageFurther)
{
    Make(100, 0, 60); // four lines of 15 in view
    std::string text;
    // The digit is taken modulo 10 so that all lines are 7 bytes long and line n starts at 7n.
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i % 10) + "\r"; // 7 bytes a line
    Set(text);
    Select(7, 7);
    SteKey(kSteKeyDown, kSteOptionKey, inst);
    EXPECT_EQ(Selection(), std::make_pair(21, 21)); // the view's last line
    SteKey(kSteKeyDown, kSteOptionKey, inst);
    EXPECT_EQ(Selection(), std::make_pair(42, 42)); // already there: a page lower
    SteKey(kSteKeyUp, kSteOptionKey, inst);
    EXPECT_EQ(Selection(), std::make_pair(0, 0)); // the view's first line
    SteKey(kSteKeyUp, kSteOptionKey, inst);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(EngineTest, TypingBackspaceAndForwardDeleteCoalesceIntoOneActionEach)
{
    Make(200, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMultiUndo));
    Set("head tail");
    Select(5, 5);
    for (char ch : std::string("new "))
        ASSERT_EQ(SteKey(ch, 0, inst), noErr);
    EXPECT_EQ(Text(), "head new tail");
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionTyping);
    EXPECT_EQ(SteGetUndoKindAt(2, inst), 0);
    // Four keys count as one modification, because they make up one action.
    EXPECT_EQ(SteGetModCount(inst), 1);
    // Backspacing over existing text makes one backspace action of the whole word.
    Select(4, 4);
    // The letters go from "d" back to "h", but the action must keep them in text order, as "head",
    // for undo to put them back.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(SteKey(kSteKeyBackspace, 0, inst), noErr);
    EXPECT_EQ(Text(), " new tail");
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionBackspace);
    SteAction* action = inst->undoStack;
    ASSERT_NE(action->text, nullptr);
    EXPECT_EQ(std::string(*action->text, size_t(GetHandleSize(action->text))), "head");
    // Forward delete at the same caret is another action.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SteKey(kSteKeyForwardDelete, 0, inst), noErr);
    EXPECT_EQ(Text(), "tail");
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionForwardDelete);
    EXPECT_EQ(std::string(*inst->undoStack->text, size_t(GetHandleSize(inst->undoStack->text))), " new ");
    // One each for typing, backspace and forward delete. The undos below take them back, newest
    // first, until the count is 0 again.
    EXPECT_EQ(SteGetModCount(inst), 3);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), " new tail");
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "head new tail");
    // Undoing the backspaces also returns the caret to 4, where the first of them began.
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "head tail");
    EXPECT_EQ(SteGetModCount(inst), 0);
    CheckInvariants();
}

TEST_F(EngineTest, OptionAndCommandBackspaceDeleteAWordOrTheLineStart)
{
    Make(200, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMultiUndo));
    Set("first second third");
    Select(12, 12);
    // The caret is right after "second", so 6 to 12 goes and the spaces on both sides stay, with
    // the caret between them at 6.
    ASSERT_EQ(SteKey(kSteKeyBackspace, kSteOptionKey, inst), noErr);
    EXPECT_EQ(Text(), "first  third");
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionBackspace);
    // Deletes to the end of the next word: the blank at the caret and "third" go together.
    ASSERT_EQ(SteKey(kSteKeyForwardDelete, kSteOptionKey, inst), noErr);
    EXPECT_EQ(Text(), "first ");
    // Deletes from the caret back to the start of the line, here the "first " that is left.
    ASSERT_EQ(SteKey(kSteKeyBackspace, kSteCmdKey, inst), noErr);
    EXPECT_EQ(Text(), "");
    // Three undos for three keys: the two backspaces do not merge, as a forward delete lies
    // between them.
    ASSERT_EQ(SteUndo(inst), noErr);
    ASSERT_EQ(SteUndo(inst), noErr);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "first second third");
    CheckInvariants();
}

TEST_F(EngineTest, BackspaceNextToHiddenTextAsksTheHook)
{
    Make(200);
    Set("visiblehidden");
    SteStyle hidden;
    // The mask names the bits to change and extBits gives their new values, so other extended bits
    // stay as they are.
    hidden.extBits = kSteExtHidden;
    hidden.extMask = kSteExtHidden;
    ASSERT_EQ(SteSetStyleRange(7, 13, kSteModeExtendedMask, &hidden, inst), noErr);
    Select(13, 13);
    // This test sets no "hidn" hook, and without one the key is refused with a beep and the text
    // is kept.
    EXPECT_EQ(SteKey(kSteKeyBackspace, 0, inst), kSteHiddenTextRefused);
    EXPECT_EQ(Text(), "visiblehidden");
    EXPECT_EQ(qb::textengine::BeepCount(), 1);
    // Once hidden text is shown, the same key deletes it like other text.
    SteFeatureFlag(kSteFeatureShowHidden, 1, inst);
    EXPECT_EQ(SteKey(kSteKeyBackspace, 0, inst), noErr);
    EXPECT_EQ(Text(), "visiblehidde");
    CheckInvariants();
}

// An answer of 2 makes the engine show the hidden text instead of deleting it.
SInt16 RevealHook(SInt32, SInt16, SteInstance*) { return 2; }

TEST_F(EngineTest, AHookMayRevealHiddenTextInsteadOfDeletingIt)
{
    Make(200);
    Set("abcHIDDEN");
    SteStyle hidden;
    hidden.extBits = kSteExtHidden;
    hidden.extMask = kSteExtHidden;
    ASSERT_EQ(SteSetStyleRange(3, 9, kSteModeExtendedMask, &hidden, inst), noErr);
    uintptr_t hook = reinterpret_cast<uintptr_t>(&RevealHook);
    ASSERT_EQ(SteSetInfo(FourCC("hidn"), &hook, inst), noErr);
    Select(9, 9);
    // The key still returns the refusal, as nothing was deleted. What changed is the style: the
    // hidden bit is gone at offset 5, inside the range.
    EXPECT_EQ(SteKey(kSteKeyBackspace, 0, inst), kSteHiddenTextRefused);
    EXPECT_EQ(Text(), "abcHIDDEN");
    EXPECT_EQ(SteStyleEntryAt(5, inst).m.style.extBits & kSteExtHidden, 0);
    CheckInvariants();
}

TEST_F(EngineTest, AReadOnlyInstanceMovesTheCaretButDoesNotEdit)
{
    Make(70, SteFeatureMask(kSteFeatureReadOnly) | SteFeatureMask(kSteFeatureUndo));
    Set("fixed text");
    Select(3, 3);
    // Editing keys are swallowed with noErr and leave the text, the count and the caret alone,
    // while the direct insertion at the end of the test returns an error.
    EXPECT_EQ(SteKey('x', 0, inst), noErr);
    EXPECT_EQ(SteKey(kSteKeyBackspace, 0, inst), noErr);
    EXPECT_EQ(SteKey(kSteKeyForwardDelete, 0, inst), noErr);
    EXPECT_EQ(Text(), "fixed text");
    EXPECT_EQ(SteGetModCount(inst), 0);
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    EXPECT_EQ(SteKey(kSteKeyRight, 0, inst), noErr);
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    EXPECT_EQ(SteInsertWithFormats("x", 1, nullptr, nullptr, nullptr, nullptr, inst), kSteReadOnlyErr);
}

TEST_F(EngineTest, TheCaretBlinksFromIdleCallsOrTheTimer)
{
    qb::headless::SetSettings(400, 1000); // 30 ticks a phase
    Make(70);
    Set("abc");
    SteActivate(inst);
    Select(1, 1);
    EXPECT_TRUE(inst->state & kSteStateCaretShown);
    UInt32 next = 0;
    // The phase has not run out yet, so the caret stays and the call returns the ticks that are
    // left, at most one whole phase.
    SteIdle(&next, inst);
    EXPECT_TRUE(inst->state & kSteStateCaretShown);
    EXPECT_GT(next, 0u);
    EXPECT_LE(next, GetCaretTime());
    qb::headless::AdvanceTicks(GetCaretTime());
    SteIdle(&next, inst);
    EXPECT_FALSE(inst->state & kSteStateCaretShown);
    // The caret has just been hidden, so a full phase remains until the next change.
    EXPECT_EQ(next, GetCaretTime());
    // A selection has no caret: nothing blinks.
    Select(0, 2);
    SteIdle(&next, inst);
    // The largest wait there is, so a caller that sleeps for this long is not woken for a caret
    // that is not there.
    EXPECT_EQ(next, UInt32(INT32_MAX));

    // With feature 1 a timer blinks it while the event loop waits.
    Select(1, 1);
    // The timer belongs to the active state: it is there after SteActivate and gone after
    // SteDeactivate. The feature is therefore switched on while the instance is inactive.
    SteDeactivate(inst);
    SteFeatureFlag(kSteFeatureCaretTimer, 1, inst);
    SteActivate(inst);
    ASSERT_NE(inst->caretTimer, nullptr);
    // Read before waiting, since the test only asks that the caret changes, whichever phase it is
    // in.
    bool shown = inst->state & kSteStateCaretShown;
    EventRecord ev;
    // The event mask is 0, so no event ends the wait early. Two ticks more than a phase let the
    // timer run once but not twice, which would bring the caret back to where it was.
    WaitNextEvent(0, &ev, GetCaretTime() + 2, nullptr);
    EXPECT_NE(bool(inst->state & kSteStateCaretShown), shown);
    SteDeactivate(inst);
    EXPECT_EQ(inst->caretTimer, nullptr);
    EXPECT_FALSE(inst->state & kSteStateCaretShown);
}

} // namespace
} // namespace ste_test
