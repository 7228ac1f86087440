// The application object: commands and their enabling, quitting through the directors,
// suspending and resuming, interaction, and the undo chain with the Undo and Redo texts.
#include "framework_fixture.h"

#include <memory>

using namespace fwtest;

namespace {

// Drives the application object directly, without its event loop, and checks what it leaves in
// globals, menus and logs. The fixture makes the application before a test starts. Menu checks
// depend on order: a test changes the state, has the menu bar update its menus, and only then
// reads the enabling and the texts. The undo tests record logging tasks, so that the order of
// undoing, committing and deleting shows in gTaskLog beside the position the application reports.
class Application : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        MakeApp();
    }
    // Runs the menu update and answers whether the command's item is enabled.
    bool Enabled(long command)
    {
        // The answer is the item's state as the last UpdateAllMenus left it, so callers run that
        // first. A menu that stays null counts as disabled.
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        return menu && IsMenuItemEnabled(menu, MenuItemIndex(item));
    }
    std::string CommandText(long command)
    {
        Str255 text;
        // Starts as an empty Pascal string, so that a lookup that writes nothing reads as "".
        text[0] = 0;
        gMenuBar->GetCommandText(command, text);
        return Text(text);
    }
};

std::vector<std::string> gTaskLog;

// A task that logs what the undo chain does to it. The name serves only the log; the menu texts
// come from the name index, as with 2 for "Typing" and 3 for "Cut".
struct Named : CTask {
    Named(std::string n, short nameIndex)
        : CTask(nameIndex)
        , name(std::move(n))
    {
    }
    ~Named() override { gTaskLog.push_back("delete " + name); }
    void ToggleUndone() override
    {
        // The base class goes first, because the log line reads the flag after the change: set
        // means the task was just undone, clear that it was redone.
        CTask::ToggleUndone();
        gTaskLog.push_back((undone ? "undo " : "redo ") + name);
    }
    void Commit() override { gTaskLog.push_back("commit " + name); }
    std::string name;
};

TEST_F(Application, SetUpFillsTheGlobals)
{
    EXPECT_EQ(gApplication, app);
    EXPECT_EQ(gTarget, app);
    EXPECT_NE(gMenuBar, nullptr);
    EXPECT_NE(gErrorReporter, nullptr);
    EXPECT_NE(app->GetSwitchboard(), nullptr);
    EXPECT_NE(gIBeamCursor, nullptr);
    EXPECT_NE(gWatchCursor, nullptr);
    EXPECT_NE(gScratchRgn, nullptr);
    EXPECT_EQ(gApplicationSignature, FourCC("????"));
    // Comparing under the mask requires bits 0, 5, 6 and 7 to be set and leaves the other bits
    // free.
    EXPECT_EQ(gEnvFlags.flags0 & 0xE1, 0xE1);
    EXPECT_TRUE(gEnvFlags.HasAppleEvents());
    EXPECT_EQ(gSelfAddress.descriptorType, typeProcessSerialNumber);
    EXPECT_EQ(app->GetRunPhase(), kRunPhaseStartUp);
    EXPECT_TRUE(app->IsRunning());
}

TEST_F(Application, CommandsOutsideZeroToTwentyTwoAreIgnored)
{
    for (long command : { -5L, 23L, 100L, long(INT32_MIN) })
        app->HandleCommand(command);
    app->HandleCommand(cmdNew);
    // A count of exactly one shows both that the numbers out of range made no document and that
    // the application still obeys a valid command after them.
    EXPECT_EQ(app->documentsCreated, 1);
    EXPECT_TRUE(app->IsRunning());
}

TEST_F(Application, EnablingFollowsTheReserveTheModalWindowAndTheBackground)
{
    // The first three flags are the state to set up, the other six the enabling expected from it.
    // The values are positional, so a new field must be added to every row in the same place.
    struct Case {
        const char* what;
        bool reserveDrawn, modalInFront, background;
        bool quit, neu, open, clipboard, close, cut;
    };
    const Case cases[] = {
        { "normal", false, false, false, true, true, true, true, false, false },
        { "reserve drawn", true, false, false, true, false, false, true, false, false },
        { "modal window", false, true, false, true, false, false, false, false, false },
        { "background", false, false, true, true, true, true, false, true, true },
    };
    for (const Case& c : cases) {
        app->itsReserveDrawn = c.reserveDrawn;
        gInBackground = c.background;
        std::unique_ptr<TestDirector> modal;
        if (c.modalInFront) {
            modal = std::make_unique<TestDirector>(app, "modal");
            modal->OpenWindow(true);
        }
        gMenuBar->UpdateAllMenus();
        EXPECT_EQ(Enabled(cmdQuit), c.quit) << c.what;
        EXPECT_EQ(Enabled(cmdNew), c.neu) << c.what;
        EXPECT_EQ(Enabled(cmdOpen), c.open) << c.what;
        EXPECT_EQ(Enabled(cmdShowClipboard), c.clipboard) << c.what;
        EXPECT_EQ(Enabled(cmdClose), c.close) << c.what;
        EXPECT_EQ(Enabled(cmdCut), c.cut) << c.what;
        // No task has been recorded here, so the background is the only reason for Undo to be
        // enabled, and the expected value is the background flag itself.
        EXPECT_EQ(Enabled(cmdUndo), c.background) << c.what; // for a desk accessory in front
        modal.reset();
    }
    // The background flag is a global and would otherwise keep the last row's value.
    gInBackground = false;
    app->itsReserveDrawn = false;
}

// The windows open from back to front, so quitting asks "front" first. It closes and is deleted,
// "middle" refuses, and "back" is not reached. The second request finishes with the remaining two.
// Closing deletes a director, so the test deletes none itself and must not use a pointer after its
// director has closed.
TEST_F(Application, QuitAsksTheFrontWindowsDirectorsInTurn)
{
    auto* back = new TestDirector(app, "back");
    back->OpenWindow();
    auto* middle = new TestDirector(app, "middle");
    middle->OpenWindow();
    auto* front = new TestDirector(app, "front");
    front->OpenWindow();
    middle->refuseClose = true;

    EXPECT_FALSE(app->RequestQuit());
    EXPECT_TRUE(app->IsRunning());
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "front" })); // in front of the refusal: closed

    middle->refuseClose = false;
    app->HandleCommand(cmdQuit);
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "front", "middle", "back" }));
}

TEST_F(Application, SuspendingTwiceSuspendsOnceAndADeskAccessoryKeepsItSuspended)
{
    // Counts the calls without passing them to the base class, so the counters show only what the
    // application hands down to its directors.
    struct Counting : TestDirector {
        using TestDirector::TestDirector;
        void SuspendDirectors() override { ++suspends; }
        void ResumeDirectors() override { ++resumes; }
        int suspends = 0, resumes = 0;
    };
    auto* d = new Counting(app, "d");
    d->BecomeTarget(true);
    app->SuspendDirectors();
    app->SuspendDirectors();
    EXPECT_TRUE(gInBackground);
    EXPECT_EQ(d->suspends, 1);
    // Suspending moves the target from the director to the application.
    EXPECT_EQ(gTarget, app);

    gTestDesktop.deskAccessoryInFront = true;
    // With a desk accessory in front, resuming changes nothing: the background flag stays set and
    // the director hears nothing. The next call, with the accessory gone, does the one resume.
    app->ResumeDirectors();
    EXPECT_TRUE(gInBackground);
    EXPECT_EQ(d->resumes, 0);

    gTestDesktop.deskAccessoryInFront = false;
    app->ResumeDirectors();
    EXPECT_FALSE(gInBackground);
    EXPECT_EQ(d->resumes, 1);
    delete d;
}

// The mode decides before the recording flag does. In the mode the application starts with,
// routing follows recording; mode 0 turns it off even while recording, and mode 2 turns it on
// without recording.
TEST_F(Application, OutsideAnyAppleEventTheUserMayAlwaysBeAsked)
{
    EXPECT_TRUE(app->InteractWithUser(false));
    EXPECT_TRUE(app->InteractWithUser(true));
    EXPECT_FALSE(app->RoutesThroughAppleEvents());
    app->itsRecording = true;
    EXPECT_TRUE(app->RoutesThroughAppleEvents());
    app->itsAppleEventMode = 0;
    EXPECT_FALSE(app->RoutesThroughAppleEvents());
    app->itsAppleEventMode = 2;
    app->itsRecording = false;
    EXPECT_TRUE(app->RoutesThroughAppleEvents());
    app->itsAppleEventMode = 1;
}

// An undone task stays the position until the next undo steps past it. The first undo therefore
// leaves T3 as the position, the second moves to T2 and undoes it, and the redo applies to T2
// again. Recording T4 then deletes T3, the tail after T2, and commits T2 a second time, its first
// commit having come when T3 was recorded.
TEST_F(Application, UndoChainRecordsUndoesRedoesAndDropsTheTail)
{
    gTaskLog.clear();
    auto* t1 = new Named("T1", 1);
    auto* t2 = new Named("T2", 2);
    auto* t3 = new Named("T3", 3);
    app->RecordTask(t1);
    app->RecordTask(t2);
    app->RecordTask(t3);
    app->HandleCommand(cmdUndo);
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(app->GetLastTask(), t2);
    app->HandleCommand(cmdRedo);
    EXPECT_EQ(app->GetLastTask(), t2);
    auto* t4 = new Named("T4", 4);
    app->RecordTask(t4);
    EXPECT_EQ(gTaskLog,
        (std::vector<std::string> {
            "commit T1", "commit T2", "undo T3", "undo T2", "redo T2", "delete T3", "commit T2" }));
    EXPECT_EQ(t4->PrevTask(), t2);
    EXPECT_EQ(t2->NextTask(), t4);

    // Recording the position again only drops the redo tail.
    app->HandleCommand(cmdUndo); // T4 undone, still the position
    gTaskLog.clear();
    app->RecordTask(t4);
    EXPECT_TRUE(gTaskLog.empty());
    EXPECT_EQ(app->GetLastTask(), t4);

    // Recording null empties the whole chain and deletes its tasks, so t1, t2 and t4 are dangling
    // from here on.
    app->RecordTask(nullptr);
    EXPECT_EQ(app->GetLastTask(), nullptr);
    EXPECT_EQ(gTaskLog.size(), 3u); // T4, T2 and T1 deleted
}

// When the position itself is undone, a new task replaces it instead of following it: T1 is
// deleted without a commit, and T2 starts the chain with no predecessor.
TEST_F(Application, RecordingAfterUndoDeletesTheUndoneTask)
{
    gTaskLog.clear();
    auto* t1 = new Named("T1", 1);
    app->RecordTask(t1);
    app->HandleCommand(cmdUndo);
    auto* t2 = new Named("T2", 2);
    app->RecordTask(t2);
    EXPECT_EQ(gTaskLog, (std::vector<std::string> { "undo T1", "delete T1" }));
    EXPECT_EQ(app->GetLastTask(), t2);
    EXPECT_EQ(t2->PrevTask(), nullptr);
}

TEST_F(Application, UndoAndRedoTextsNameTheTasks)
{
    auto* d = new TestDirector(app, "doc");
    d->OpenWindow();
    d->WindowActivated();

    // Nothing to undo: the base text alone.
    gMenuBar->UpdateAllMenus();
    EXPECT_EQ(CommandText(cmdUndo), "Undo ");
    EXPECT_FALSE(Enabled(cmdUndo));

    d->NotifyTaskDone(new Named("typing", 2));
    gMenuBar->UpdateAllMenus();
    EXPECT_TRUE(Enabled(cmdUndo));
    EXPECT_FALSE(Enabled(cmdRedo));
    EXPECT_EQ(CommandText(cmdUndo), "Undo Typing");

    // The undone task is still in the chain, but nothing applied lies before it, so Undo falls
    // back to its bare text while Redo takes the name.
    app->HandleCommand(cmdUndo);
    gMenuBar->UpdateAllMenus();
    EXPECT_FALSE(Enabled(cmdUndo));
    EXPECT_TRUE(Enabled(cmdRedo));
    EXPECT_EQ(CommandText(cmdUndo), "Undo ");
    EXPECT_EQ(CommandText(cmdRedo), "Redo Typing");

    // Clears the chain, and the task in it, before the director that reported the task is deleted.
    app->RecordTask(nullptr);
    gMenuBar->UpdateAllMenus();
    EXPECT_FALSE(Enabled(cmdUndo));
    delete d;
}

TEST_F(Application, UndoRedoCommandsWalkTheChainAndANewTaskCutsItAfterUndos)
{
    auto* d = new TestDirector(app, "doc");
    d->OpenWindow();
    d->WindowActivated();
    auto* typing = new Named("typing", 2);
    auto* cut = new Named("cut", 3);
    auto* paste = new Named("paste", 4);
    for (CTask* t : { static_cast<CTask*>(typing), static_cast<CTask*>(cut), static_cast<CTask*>(paste) })
        d->NotifyTaskDone(t);
    // Each row gives a command and the menu state after it. From typing, cut, paste, the first
    // undo takes back paste, leaving cut to undo and paste to redo. By the fourth row cut and
    // paste are both undone, so recording "style" deletes them and links it after typing, which
    // the last undo then offers next.
    struct Step {
        long command; // 0: record "style" (STR# 130 entry 7)
        const char *undoText, *redoText;
        bool undo, redo;
    } steps[] = {
        { cmdUndo, "Undo Cut", "Redo Paste", true, true },
        { cmdUndo, "Undo Typing", "Redo Cut", true, true },
        { cmdRedo, "Undo Cut", "Redo Paste", true, true },
        { cmdUndo, "Undo Typing", "Redo Cut", true, true },
        { 0, "Undo Style", "Redo ", true, false }, // the redo tail (cut, paste) is cut off
        { cmdUndo, "Undo Typing", "Redo Style", true, true },
    };
    // Recording cut already committed typing once. Clearing the log here makes the later count of
    // one stand for the commit caused by "style" alone.
    gTaskLog.clear();
    for (const Step& s : steps) {
        if (s.command)
            app->HandleCommand(s.command);
        else
            d->NotifyTaskDone(new Named("style", 7));
        gMenuBar->UpdateAllMenus();
        EXPECT_EQ(CommandText(cmdUndo), s.undoText) << s.command;
        EXPECT_EQ(CommandText(cmdRedo), s.redoText) << s.command;
        EXPECT_EQ(Enabled(cmdUndo), s.undo) << s.undoText;
        EXPECT_EQ(Enabled(cmdRedo), s.redo) << s.redoText;
    }
    // The cut deleted exactly the undone tasks after the position; typing stayed and was
    // committed when "style" was linked after it.
    EXPECT_EQ(std::count(gTaskLog.begin(), gTaskLog.end(), "delete paste"), 1);
    EXPECT_EQ(std::count(gTaskLog.begin(), gTaskLog.end(), "delete cut"), 1);
    EXPECT_EQ(std::count(gTaskLog.begin(), gTaskLog.end(), "delete typing"), 0);
    EXPECT_EQ(std::count(gTaskLog.begin(), gTaskLog.end(), "commit typing"), 1);
    // The last step undid "style" without unlinking it, so it still follows typing and is found by
    // its name index 7.
    EXPECT_EQ(typing->NextTask()->GetNameIndex(), 7);
    app->RecordTask(nullptr);
    delete d;
}

// Makes no application in its setup, so that a test can prepare globals before the constructor
// runs.
class FreshApplication : public FrameworkTest { };

TEST_F(FreshApplication, TheConstructorClearsTheLastEvent)
{
    // Every field gets a value other than the expected one, so that a field the constructor leaves
    // alone shows up.
    gLastEvent.what = keyDown;
    gLastEvent.message = 0x1234;
    gLastEvent.when = 99;
    gLastEvent.where = Point { 5, 5 };
    gLastEvent.modifiers = controlKey;
    MakeApp(false);
    EXPECT_EQ(gLastEvent.what, nullEvent);
    EXPECT_EQ(gLastEvent.message, 0u);
    EXPECT_EQ(gLastEvent.when, 0u);
    EXPECT_EQ(gLastEvent.where.h, 0);
    EXPECT_EQ(gLastEvent.where.v, 0);
    EXPECT_EQ(gLastEvent.modifiers, 0);
}

// Each component moves halfway to 0xFFFF, rounded down. For 0x8000 the sum with 0xFFFF is 0x17FFF,
// and half of that is 0xBFFF; cut to 16 bits the sum would be 0x7FFF and the result 0x3FFF, darker
// than the input. White stays white, and 0xFFFE stays put because half of the remaining 1 rounds
// to 0.
TEST_F(Application, LighterToneIsComputedWithoutOverflow)
{
    const struct {
        RGBColor in, out;
    } cases[] = {
        { { 0, 0, 0 }, { 0x7FFF, 0x7FFF, 0x7FFF } },
        { { 0xFFFF, 0xFFFF, 0xFFFF }, { 0xFFFF, 0xFFFF, 0xFFFF } },
        { { 0x8000, 0x0001, 0xFFFE }, { 0xBFFF, 0x8000, 0xFFFE } },
    };
    for (const auto& c : cases) {
        RGBColor got = LighterTone(c.in);
        EXPECT_EQ(got.red, c.out.red);
        EXPECT_EQ(got.green, c.out.green);
        EXPECT_EQ(got.blue, c.out.blue);
    }
}

} // namespace
