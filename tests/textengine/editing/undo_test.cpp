// Undo: single- and multi-level stacks, typing and deletion actions, groups with the undo hook,
// style and ruler changes undone and redone, the modification count, and what happens when an
// action cannot be recorded.
#include "textengine/engine_fixture.h"

namespace ste_test {
namespace {

// Tests pass one of these masks, or none, to Make, load a text with Set, which leaves nothing to
// undo, then change it and check what SteUndo and SteRedo give back. With kUndo alone one action
// is kept and a second SteUndo redoes it; the extra bit in kMulti gives a stack that SteUndo walks
// back through.
constexpr UInt32 kUndo = SteFeatureMask(kSteFeatureUndo);
constexpr UInt32 kMulti = SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMultiUndo);

TEST_F(EngineTest, WithoutUndoTheCountStillRisesAndUndoHasNothing)
{
    Make(200);
    Set("abc");
    Select(3, 3);
    ASSERT_EQ(Insert("d"), noErr);
    SteKey('e', 0, inst);
    SteKey('f', 0, inst);
    // The insert counts 1 and the two keys 1 apiece. With undo on, consecutive keys share one
    // typing action and count once, as TheModificationCountFollowsUndoAndRedo shows.
    EXPECT_EQ(SteGetModCount(inst), 3); // every keystroke is a change of its own
    EXPECT_EQ(SteUndo(inst), kSteNothingToUndoErr);
    EXPECT_EQ(SteRedo(inst), kSteNothingToUndoErr);
    EXPECT_EQ(Text(), "abcdef");
}

TEST_F(EngineTest, SingleLevelUndoAlternatesAndANewChangeDropsTheRedo)
{
    Make(200, kUndo);
    Set("abc");
    Select(3, 3);
    ASSERT_EQ(Insert("XY"), noErr);
    ASSERT_EQ(Insert("Z"), noErr); // the first action is gone
    // Index 1 is the newest undoable action and 2 the one before it; kind 0 means there is no
    // action at that depth, so "XY" can no longer be undone.
    EXPECT_EQ(SteGetUndoKindAt(2, inst), 0);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "abcXY");
    ASSERT_EQ(SteUndo(inst), noErr); // undo again redoes
    EXPECT_EQ(Text(), "abcXYZ");
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "abcXY");
    // After an odd number of undos the one action kept is waiting to be redone, and the flag
    // reports that state along with the action's kind.
    Boolean redo = false;
    EXPECT_EQ(SteGetUndoInfo(&redo, inst), kSteActionInsert);
    EXPECT_TRUE(redo);
    ASSERT_EQ(Insert("!"), noErr);
    EXPECT_EQ(SteRedo(inst), kSteNothingToUndoErr);
    CheckInvariants();
}

TEST_F(EngineTest, MultiLevelUndoGoesNewestFirstAndRedoesInOrder)
{
    Make(200, kMulti);
    Set("base");
    Select(4, 4);
    ASSERT_EQ(Insert("1"), noErr);
    Select(0, 2);
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyle(kSteModeFace, &bold, inst), noErr);
    SteRuler centred;
    centred.justification = 1;
    ASSERT_EQ(SteSetRuler(kSteRulerJustification, &centred, inst), noErr);
    // Positive indices count back from the newest undoable action. Negative ones look at the redo
    // side, where -1 is the action SteRedo would apply next.
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionRuler);
    EXPECT_EQ(SteGetUndoKindAt(2, inst), kSteActionStyle);
    EXPECT_EQ(SteGetUndoKindAt(3, inst), kSteActionInsert);
    EXPECT_EQ(SteGetModCount(inst), 3);

    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(SteRulerAt(0, inst).justification, 0);
    EXPECT_EQ(FaceAt(0), ::bold);
    EXPECT_EQ(SteGetUndoKindAt(-1, inst), kSteActionRuler);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(FaceAt(0), 0);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "base");
    EXPECT_EQ(SteUndo(inst), kSteNothingToUndoErr);
    // Three recorded changes raised the count to 3 and three undos took it back to 0; the refused
    // fourth undo leaves it there.
    EXPECT_EQ(SteGetModCount(inst), 0);
    // Bold and the centred ruler have come and gone by now, so this also checks that the style and
    // ruler reference counts still equal the runs that use them.
    CheckInvariants();

    ASSERT_EQ(SteRedo(inst), noErr);
    EXPECT_EQ(Text(), "base1");
    ASSERT_EQ(SteRedo(inst), noErr);
    EXPECT_EQ(FaceAt(0), ::bold);
    // Bold was set on offsets 0 and 1, so offset 2 must stay plain: redo has to reapply the style
    // to its recorded range and no further.
    EXPECT_EQ(FaceAt(2), 0);
    ASSERT_EQ(SteRedo(inst), noErr);
    EXPECT_EQ(SteRulerAt(0, inst).justification, 1);
    EXPECT_EQ(SteGetModCount(inst), 3);
    // Redo restores the selection the change left.
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    CheckInvariants();
}

TEST_F(EngineTest, BackspaceAfterTypingIsAnActionOfItsOwn)
{
    for (UInt32 features : { kMulti, kUndo }) {
        SCOPED_TRACE(features == kMulti ? "multi-level" : "single-level");
        Make(200, features);
        Set("");
        for (char ch : std::string("abc"))
            SteKey(ch, 0, inst);
        // Consecutive backspaces join into one action, so the single undo below brings back both
        // "b" and "c".
        SteKey(kSteKeyBackspace, 0, inst);
        SteKey(kSteKeyBackspace, 0, inst);
        EXPECT_EQ(Text(), "a");
        ASSERT_EQ(SteUndo(inst), noErr);
        EXPECT_EQ(Text(), "abc");
        if (features == kMulti) {
            ASSERT_EQ(SteUndo(inst), noErr);
            EXPECT_EQ(Text(), "");
        } else {
            // The typing action went when the backspace action came: undo redoes.
            ASSERT_EQ(SteUndo(inst), noErr);
            EXPECT_EQ(Text(), "a");
        }
        CheckInvariants();
    }
}

TEST_F(EngineTest, ForwardDeletingACRKeepsBothParagraphFormatsForUndo)
{
    Make(200, kMulti);
    Set("one\rtwo");
    SteRuler right;
    right.justification = -1;
    // The CR is at offset 3, so 4 to 7 is the whole second paragraph. Deleting the CR merges it
    // into the first, whose justification 0 wins; undo must therefore bring back the -1 as well as
    // the character.
    ASSERT_EQ(SteSetRulerRange(4, 7, kSteRulerJustification, &right, inst), noErr);
    Select(3, 3);
    ASSERT_EQ(SteKey(kSteKeyForwardDelete, 0, inst), noErr);
    EXPECT_EQ(Text(), "onetwo");
    EXPECT_EQ(SteRulerAt(5, inst).justification, 0);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "one\rtwo");
    EXPECT_EQ(SteRulerAt(0, inst).justification, 0);
    EXPECT_EQ(SteRulerAt(5, inst).justification, -1);
    CheckInvariants();
}

// The action pointers are kept for comparing with the instance's stacks, not for reading through:
// an action may be gone by the time the calls are examined.
struct HookCall {
    SInt16 event;
    SteAction* action;
    SteAction* previous;
    SteInstance* inst;
};
// The hook is a plain function, so it records into this global. The test clears it before each
// phase it examines, so that index 0 is that phase's first call.
std::vector<HookCall> gHookCalls;
OSErr RecordingUndoHook(SInt16 event, SteAction* action, SteAction* previous, SteInstance* inst)
{
    gHookCalls.push_back({ event, action, previous, inst });
    return noErr;
}

TEST_F(EngineTest, AGroupUndoesAsOneAndItsHookSeesTheGroup)
{
    Make(200, kMulti);
    Set("hello world");
    uintptr_t hook = reinterpret_cast<uintptr_t>(&RecordingUndoHook);
    ASSERT_EQ(SteSetInfo(FourCC("undo"), &hook, inst), noErr);
    gHookCalls.clear();
    ASSERT_EQ(SteBeginActionGroup(inst), noErr);
    EXPECT_EQ(SteBeginActionGroup(inst), kSteGroupOpenErr);
    Select(0, 5);
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyle(kSteModeFace, &bold, inst), noErr);
    Select(11, 11);
    ASSERT_EQ(
        SteInsertFlavors(-1, -1, "!", 1, kSteEncodingMultiRun, kSteInsertPaste, 0, nullptr, nullptr, inst),
        noErr);
    // While the group is open undo is refused. A closing kind of 0 is refused too and leaves the
    // group open, which is why the next call can still close it with 20.
    EXPECT_EQ(SteUndo(inst), kSteGroupOpenErr);
    EXPECT_EQ(SteEndActionGroup(0, inst), paramErr);
    ASSERT_EQ(SteEndActionGroup(20, inst), noErr);
    EXPECT_EQ(SteEndActionGroup(20, inst), kSteGroupOpenErr);
    EXPECT_EQ(SteGetUndoKindAt(1, inst), 20);
    // The group was announced (2), its members joined it (1), its closing came with the group,
    // no previous action and the instance.
    ASSERT_EQ(gHookCalls.size(), 4u);
    // The style change and the paste are the two members. The size is asserted first because
    // indexing past the end of the vector would be undefined.
    EXPECT_EQ(gHookCalls[0].event, 2);
    EXPECT_EQ(gHookCalls[1].event, 1);
    EXPECT_EQ(gHookCalls[2].event, 1);
    EXPECT_EQ(gHookCalls[3].event, 0);
    EXPECT_EQ(gHookCalls[3].action, inst->undoStack);
    EXPECT_EQ(gHookCalls[3].previous, nullptr);
    EXPECT_EQ(gHookCalls[3].inst, inst);

    gHookCalls.clear();
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "hello world");
    EXPECT_EQ(FaceAt(0), 0);
    ASSERT_FALSE(gHookCalls.empty());
    EXPECT_EQ(gHookCalls.back().event, 0);
    // Once undone, the group is the top of the redo stack, and the last call must have named that
    // same action.
    EXPECT_EQ(gHookCalls.back().action, inst->redoStack);
    EXPECT_EQ(gHookCalls.back().previous, nullptr);
    EXPECT_EQ(gHookCalls.back().inst, inst);
    EXPECT_EQ(SteGetUndoKindAt(-1, inst), 20);
    ASSERT_EQ(SteRedo(inst), noErr);
    EXPECT_EQ(Text(), "hello world!");
    EXPECT_EQ(FaceAt(0), ::bold);
    CheckInvariants();
}

TEST_F(EngineTest, AnEmptyGroupLeavesNoTrace)
{
    Make(200, kMulti);
    Set("abc");
    Select(3, 3);
    ASSERT_EQ(Insert("d"), noErr);
    ASSERT_EQ(SteBeginActionGroup(inst), noErr);
    ASSERT_EQ(SteEndActionGroup(5, inst), noErr);
    // The earlier insert is still the newest action and nothing lies under it, so closing the
    // empty group succeeded without pushing an entry.
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionInsert);
    EXPECT_EQ(SteGetUndoKindAt(2, inst), 0);
}

TEST_F(EngineTest, UndoRestoresTheSelectionBeforeTheChange)
{
    Make(200, kMulti);
    Set("select some words");
    Select(7, 11);
    ASSERT_EQ(Insert("many"), noErr);
    EXPECT_EQ(Selection(), std::make_pair(11, 11));
    // The replacement left a caret at 11; undo must bring back the selected range 7 to 11, not
    // just a caret.
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Selection(), std::make_pair(7, 11));
    EXPECT_EQ(Text(), "select some words");
}

TEST_F(EngineTest, AnActionThatCannotBeRecordedClearsBothStacksButTheEditHappens)
{
    Make(200, kMulti);
    Set(std::string(3000000, 'x'));
    Select(0, 0);
    ASSERT_EQ(Insert("ab"), noErr);
    ASSERT_EQ(SteUndo(inst), noErr); // something on the redo stack
    ASSERT_EQ(Insert("cd"), noErr); // and on the undo stack
    ASSERT_EQ(SteGetUndoKindAt(1, inst), kSteActionInsert);
    size_t budget = qb::memory::Budget();
    // The 100,000 bytes of headroom are far less than the 3,000,000 characters to be saved. No
    // ASSERT may stand between here and the restoring call: it would return from the test and
    // leave the low budget to later tests.
    qb::memory::SetBudget(qb::memory::BytesInUse() + 100000);
    Select(0, inst->textLength);
    OSErr err = SteClear(inst); // saving 3 MB for undo cannot succeed
    qb::memory::SetBudget(budget);
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(SteGetUndoKindAt(1, inst), 0);
    EXPECT_EQ(SteGetUndoKindAt(-1, inst), 0);
    EXPECT_EQ(SteUndo(inst), kSteNothingToUndoErr);
    CheckInvariants();
}

// An object insert that runs out of memory part way leaves an undo that gives back exactly the
// text before it (or nothing to undo), at every point where memory can run out.
TEST_F(EngineTest, AnObjectInsertThatRunsOutOfMemoryLeavesAnHonestUndo)
{
    size_t budget = qb::memory::Budget();
    // Counts the failures that left something to undo. The check after the loops needs at least
    // one, or the promise about undo would pass without having been tried.
    int undoneAfterFailure = 0;
    // With 2 the selection is a caret and nothing is deleted. With 7 the insert first removes "llo
    // w", so a failure after that step leaves "heorld".
    for (SInt32 selEnd : { 2, 7 }) {
        const std::string deleted = selEnd == 2 ? "hello world" : "heorld";
        // The headroom grows a byte at a time on a fresh instance, so the failure moves through
        // the allocations in turn until the insert succeeds with its action recorded.
        for (size_t slack = 0; slack < 20000; ++slack) {
            Make(200, kMulti);
            Set("hello world");
            Select(2, selEnd);
            // Allocated before the budget is lowered, so that the failures fall inside
            // SteInsertObject and not here.
            Handle data = NewHandle(4);
            qb::memory::SetBudget(qb::memory::BytesInUse() + slack);
            OSErr err = SteInsertObject(FourCC("blob"), data, Point { 0, 0 }, inst);
            qb::memory::SetBudget(budget);
            if (err == noErr && SteGetUndoKindAt(1, inst) != 0)
                break; // enough for the action and the object
            if (err == noErr)
                continue; // the action could not be recorded, the object went in
            DisposeHandle(data); // refused: the data is still ours
            CheckInvariants();
            std::string after = Text();
            // A refused insert may stop before or after deleting the selection, but no other text
            // is acceptable.
            EXPECT_TRUE(after == "hello world" || after == deleted) << after;
            OSErr undo = SteUndo(inst);
            if (undo == noErr) {
                ++undoneAfterFailure;
                EXPECT_EQ(Text(), "hello world") << "slack " << slack;
            } else {
                EXPECT_EQ(undo, kSteNothingToUndoErr);
            }
            CheckInvariants();
        }
    }
    EXPECT_GT(undoneAfterFailure, 0);
}

// Loading a text while a group is open ends the group with the old text's undo.
TEST_F(EngineTest, LoadingATextClosesAnOpenGroup)
{
    Make(200, kMulti);
    Set("abc");
    Select(3, 3);
    ASSERT_EQ(SteBeginActionGroup(inst), noErr);
    ASSERT_EQ(Insert("d"), noErr);
    Set("new text");
    // The answer is "nothing to undo" rather than kSteGroupOpenErr, which shows that the group is
    // closed as well as its actions dropped.
    EXPECT_EQ(SteUndo(inst), kSteNothingToUndoErr);
    EXPECT_EQ(SteRedo(inst), kSteNothingToUndoErr);
    Select(8, 8);
    ASSERT_EQ(Insert("!"), noErr);
    EXPECT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "new text");
    // Beginning a group succeeds only if none is open, so this confirms that the load left no
    // group behind.
    EXPECT_EQ(SteBeginActionGroup(inst), noErr);
    EXPECT_EQ(SteEndActionGroup(5, inst), noErr);
}

TEST_F(EngineTest, OnlyATypingActionAtTheCaretTakesFurtherKeys)
{
    Make(200, kMulti);
    Set("abc");
    Select(3, 3);
    ASSERT_EQ(
        SteInsertFlavors(-1, -1, "XY", 2, kSteEncodingMultiRun, kSteInsertPaste, 0, nullptr, nullptr, inst),
        noErr);
    EXPECT_EQ(SteGetTypingActionKind(inst), 0); // a paste is no typing action
    ASSERT_EQ(SteKey(kSteKeyBackspace, 0, inst), noErr);
    // The backspace turned "abcXY" into "abcX" as an action of its own. This key starts a typing
    // action instead of joining it, as the kinds at 2 and 3 show below.
    ASSERT_EQ(SteKey('z', 0, inst), noErr);
    EXPECT_EQ(Text(), "abcXz");
    // Typing moved away from where an action ends is a new action.
    Select(0, 0);
    ASSERT_EQ(SteKey('0', 0, inst), noErr);
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionTyping);
    EXPECT_EQ(SteGetUndoKindAt(2, inst), kSteActionTyping);
    EXPECT_EQ(SteGetUndoKindAt(3, inst), kSteActionBackspace);
    EXPECT_EQ(SteGetUndoKindAt(4, inst), kSteActionPaste);
    // A closed typing action takes no further keys, even at its end.
    SteCloseTypingAction(inst);
    EXPECT_FALSE(SteIsTypingActionOpen(inst));
    // The caret is right after the "0", where an open action would have taken this key. The text
    // becomes "01abcXz", and one undo removes just the "1".
    ASSERT_EQ(SteKey('1', 0, inst), noErr);
    EXPECT_EQ(SteGetUndoKindAt(2, inst), kSteActionTyping);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "0abcXz");
    // From the newest: the "0" goes, the "z" goes, the backspaced "Y" returns, and the whole paste
    // goes.
    for (const char* expected : { "abcXz", "abcX", "abcXY", "abc" }) {
        ASSERT_EQ(SteUndo(inst), noErr);
        EXPECT_EQ(Text(), expected);
    }
    CheckInvariants();
}

TEST_F(EngineTest, TheModificationCountFollowsUndoAndRedo)
{
    Make(200, kMulti);
    Set("");
    SteKey('a', 0, inst);
    SteKey('b', 0, inst);
    // Both keys belong to one typing action, so the count is 1; undo and redo then move it by that
    // one action.
    EXPECT_EQ(SteGetModCount(inst), 1);
    SteUndo(inst);
    EXPECT_EQ(SteGetModCount(inst), 0);
    SteRedo(inst);
    EXPECT_EQ(SteGetModCount(inst), 1);
    SteResetModCount(inst);
    EXPECT_EQ(SteGetModCount(inst), 0);
    // Resetting the count also discards what could be undone: the typing redone above is no longer
    // available.
    EXPECT_EQ(SteUndo(inst), kSteNothingToUndoErr);
}

} // namespace
} // namespace ste_test
