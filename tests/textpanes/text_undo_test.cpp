// Undo and redo of a styled text pane's changes through its task on the application's chain:
// the Undo texts by action kind, replacement runs undone as one step, typing and composed text
// in one task, and a new task for typing resumed after another pane's change.
#include "textpanes_fixture.h"

#include "framework/Bartender.h"
#include "platform/events/events.h"
#include "platform/inputmethod/inputmethod.h"
#include "textengine/textengine.h"
#include "textpanes/SteTextTask.h"

namespace tptest {
namespace {

class ChangeLog : public CCollaborator {
public:
    void OnProviderChange(CCollaborator*, long reason, void* info) override
    {
        if (reason == kTextChanged)
            done.push_back(static_cast<TextChangeInfo*>(info)->inEffect);
    }
    std::vector<int> done;
};

class TextUndoTest : public TextPanesTest {
protected:
    void Type(CSteText* pane, const std::string& keys)
    {
        EventRecord event {};
        for (char c : keys)
            pane->HandleKeyDown(c, 0, &event);
    }
    std::string Text(CSteText* pane) { return AllTextOf(pane); }
    void Undo() { app->HandleCommand(cmdUndo); }
    void Redo() { app->HandleCommand(cmdRedo); }
    std::string UndoItemText()
    {
        gMenuBar->UpdateAllMenus();
        Str255 text;
        text[0] = 0;
        gMenuBar->GetCommandText(cmdUndo, text);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
};

TEST_F(TextUndoTest, UndoTextsFollowTheActionKind)
{
    struct Case {
        SInt16 kind;
        short index;
    };
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 4, 4 }, { kSteActionDrop, 6 }, { 7, 7 }, { 12, 12 },
        { kSteActionInsertDate, 13 }, { kSteActionInsertTime, 14 }, { kSteActionReplace, 15 },
        { kSteActionReplaceContinued, 15 }, { 13, 1 }, { 0x500, 1 }, { 3000, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(CSteTextTask::UndoTextIndexOfKind(c.kind), c.index) << c.kind;

    // Through the menu: the text names what the top of the engine's stack did.
    CSteText* pane = MakePane();
    window->Select();
    RunSteps(2);
    pane->BecomeTarget(true);
    Type(pane, "abc");
    EXPECT_EQ(UndoItemText(), "Undo Typing");
    pane->ReplaceRange(0, 1, "X", 1, nullptr, false);
    EXPECT_EQ(UndoItemText(), "Undo Replace");
    pane->SetSelection(0, 3, false);
    pane->DoClipboardCommand(cmdCut);
    EXPECT_EQ(UndoItemText(), "Undo Cut");
    Undo();
    gMenuBar->UpdateAllMenus();
    Str255 redo;
    gMenuBar->GetCommandText(cmdRedo, redo);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(redo + 1), redo[0]), "Redo Cut");
}

TEST_F(TextUndoTest, AReplacementRunIsUndoneAndRedoneAsOneStep)
{
    CSteText* pane = MakePane();
    pane->SetTextBytes("a a a a a a", 11, false);
    pane->MakeActive();
    ChangeLog log;
    log.DependUpon(pane);
    pane->ReplaceRange(0, 1, "b", 1, nullptr, false); // a 1026
    for (long at = 2; at <= 10; at += 2)
        pane->ReplaceRange(at, at + 1, "b", 1, nullptr, true); // five 2050s
    ASSERT_EQ(Text(pane), "b b b b b b");
    auto* task = dynamic_cast<CSteTextTask*>(app->GetLastTask());
    ASSERT_NE(task, nullptr); // one task for the whole run
    EXPECT_EQ(task->GetCountAfter() - task->GetCountBefore(), 6u);

    Undo();
    EXPECT_EQ(Text(pane), "a a a a a a");
    EXPECT_FALSE(task->CanUndo());
    EXPECT_EQ(log.done.back(), 0);
    Redo();
    EXPECT_EQ(Text(pane), "b b b b b b");
    EXPECT_EQ(log.done.back(), 1);
    EXPECT_FALSE(task->CanRedo());
}

TEST_F(TextUndoTest, AFailedUndoRunShowsThePenAndDrawsAgain)
{
    CSteText* pane = MakePane();
    pane->SetTextBytes("a a", 3, false);
    pane->ReplaceRange(0, 1, "b", 1, nullptr, false);
    pane->ReplaceRange(2, 3, "b", 1, nullptr, true);
    SteFeatureFlag(kSteFeatureReadOnly, 1, pane->GetEngine()); // the engine refuses to undo
    pane->PrepareToDraw();
    GrafPtr port = nullptr;
    GetPort(&port);
    const int16_t penBefore = port->pnVis;
    EXPECT_THROW(Undo(), CException);
    EXPECT_EQ(port->pnVis, penBefore);
    EXPECT_EQ(SteFeatureFlag(kSteFeatureNoDraw, -1, pane->GetEngine()), 0);
}

TEST_F(TextUndoTest, TypingResumedAfterATitleEditIsUndoneAlone)
{
    CSteText* body = MakePane();
    CSteText* title = MakePane();
    body->MakeActive();
    Type(body, "abc");
    body->MakeInactive();
    title->MakeActive();
    Type(title, "T");
    title->MakeInactive();
    body->MakeActive(); // the caret still stands at the end of the typing
    Type(body, "def");

    Undo();
    EXPECT_EQ(Text(body), "abc");
    EXPECT_EQ(Text(title), "T");
    Undo();
    EXPECT_EQ(Text(title), "");
    Undo();
    EXPECT_EQ(Text(body), "");
}

TEST_F(TextUndoTest, InputMethodTextIsAChangeAndGoesWithTheTypingBeforeIt)
{
    CSteText* pane = MakePane();
    pane->MakeActive();
    ChangeLog log;
    log.DependUpon(pane);
    Type(pane, "ab");
    SteUpdateInputArea("ka", 0, { { 0, 2, kRawText } }, nullptr, pane->GetEngine());
    SteUpdateInputArea("KA", 2, {}, nullptr, pane->GetEngine()); // confirmed: the count stays
    ASSERT_EQ(Text(pane), "abKA");
    EXPECT_EQ(log.done.size(), 4u); // every key and both updates
    auto* task = dynamic_cast<CSteTextTask*>(app->GetLastTask());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetPane(), pane);
    Undo();
    EXPECT_EQ(Text(pane), "");

    // Composed text alone, in a new pane, is undoable too.
    CSteText* other = MakePane();
    other->MakeActive();
    SteUpdateInputArea("ok", 2, {}, nullptr, other->GetEngine());
    ASSERT_EQ(Text(other), "ok");
    Undo();
    EXPECT_EQ(Text(other), "");
}

TEST_F(TextUndoTest, APaneWithoutUndoOnlyBroadcastsAndAPageChangeEndsTheTask)
{
    CSteText* pane = MakePane();
    pane->SetUndoEnabled(false);
    pane->MakeActive();
    ChangeLog log;
    log.DependUpon(pane);
    director->SetDirty(false);
    Type(pane, "ab");
    EXPECT_EQ(log.done, (std::vector<int> { 1, 1 }));
    EXPECT_TRUE(director->IsDirty());
    EXPECT_EQ(app->GetLastTask(), nullptr);

    pane->SetUndoEnabled(true);
    Type(pane, "c");
    ASSERT_NE(app->GetLastTask(), nullptr);
    pane->ClearText(); // another page: the chain goes and the count restarts
    EXPECT_EQ(app->GetLastTask(), nullptr);
    EXPECT_EQ(pane->CountLiveTasks(), 0);
    EXPECT_EQ(SteGetModCount(pane->GetEngine()), 0);
}

TEST_F(TextUndoTest, ATaskOutlivingItsPaneDoesNothing)
{
    CSteText* pane = MakePane();
    pane->MakeActive();
    Type(pane, "ab");
    auto* task = dynamic_cast<CSteTextTask*>(app->GetLastTask());
    ASSERT_NE(task, nullptr);
    delete pane; // the chain goes with the pane that owns its last task
    EXPECT_EQ(app->GetLastTask(), nullptr);
}

} // namespace
} // namespace tptest
