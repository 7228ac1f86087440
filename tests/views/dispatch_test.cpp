// Event dispatch through the switchboard on the headless backend: keys to the command target,
// command keys and function keys to commands, Return and Tab through the text handler,
// suspend and resume to every director, the application's activation, commands from sheets,
// events dispatched from elsewhere and the media panes' first look.
#include "views_fixture.h"

#include "framework/Bartender.h"
#include "platform/backend/keycodes.h"
#include "platform/menus/menus.h"

using namespace vtest;

namespace {

struct KeyPane : TestPane {
    using TestPane::TestPane;
    void HandleAutoKey(char c, uint8_t, EventRecord*) override { repeats.push_back(c); }
    void HandleKeyUp(char c, uint8_t, EventRecord*) override { releases.push_back(c); }
    void EnableMenuCommands() override
    {
        TestPane::EnableMenuCommands();
        for (long c : enable)
            gMenuBar->EnableCommand(c);
    }
    std::string repeats, releases;
    std::vector<long> enable;
};

class Dispatch : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        director = NewDirector("doc");
        window = director->OpenWindow(R(100, 100, 500, 400));
        pane = new KeyPane(window, 100, 100, 10, 10);
        ASSERT_TRUE(pane->BecomeTarget(true));
        RunSteps(2);
    }
    void Key(UInt16 code, UInt16 modifiers = 0)
    {
        qb::headless::KeyDown(code, modifiers);
        qb::headless::KeyUp(code, modifiers);
        RunSteps();
    }
    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    KeyPane* pane = nullptr;
};

TEST_F(Dispatch, KeysReachTheCommandTarget)
{
    Key(kVK_ANSI_A);
    EXPECT_EQ(pane->keys, "a");
    EXPECT_EQ(pane->releases, "a");
    qb::headless::KeyDown(kVK_ANSI_B);
    qb::headless::KeyRepeat(kVK_ANSI_B, 0, 5);
    qb::headless::KeyUp(kVK_ANSI_B, 0, 5);
    RunSteps();
    EXPECT_EQ(pane->keys, "ab");
    EXPECT_EQ(pane->repeats, "b");
    // Return and Tab come through the window's text handler as key-downs.
    Key(kVK_Return);
    Key(kVK_Tab);
    EXPECT_EQ(pane->keys, "ab\r\t");
}

TEST_F(Dispatch, CommandKeysBecomeMenuCommands)
{
    Key(kVK_ANSI_N, cmdKey); // File > New
    EXPECT_EQ(pane->commands, (std::vector<long> { cmdNew }));
    Key(kVK_ANSI_J, cmdKey); // no item has it: an ordinary key
    EXPECT_EQ(pane->keys, "j");
    EXPECT_EQ(GetHilitedMenu(), 0);
}

TEST_F(Dispatch, FunctionKeysActOnlyThroughEnabledItems)
{
    pane->enable = { cmdCopy, cmdPaste };
    Key(kVK_F1); // Undo is disabled: no command, no key
    Key(kVK_F2); // Cut as well
    Key(kVK_F3);
    Key(kVK_F4);
    EXPECT_EQ(pane->commands, (std::vector<long> { cmdCopy, cmdPaste }));
    EXPECT_TRUE(pane->keys.empty());
    EXPECT_EQ(GetHilitedMenu(), 0);
}

TEST_F(Dispatch, SuspendAndResumeReachEveryDirector)
{
    TestDirector* other = NewDirector("other");
    other->OpenWindow(R(500, 100, 800, 300));
    RunSteps(); // the activations of the new window are taken first
    qb::headless::SetApplicationActive(false);
    RunSteps();
    EXPECT_TRUE(gInBackground);
    EXPECT_EQ(director->suspends, 1);
    EXPECT_EQ(other->suspends, 1);
    // While in the background an activate event resumes the application.
    EventRecord activate;
    activate.what = activateEvt;
    activate.message = reinterpret_cast<uintptr_t>(window->GetMacWindow());
    activate.modifiers = activeFlag;
    Switchboard()->DispatchEvent(&activate);
    EXPECT_FALSE(gInBackground);
    EXPECT_EQ(director->resumes, 1);
    EXPECT_EQ(other->resumes, 1);
    qb::headless::SetApplicationActive(false);
    RunSteps();
    qb::headless::SetApplicationActive(true);
    RunSteps();
    EXPECT_FALSE(gInBackground);
    EXPECT_EQ(director->suspends, 2);
    EXPECT_EQ(other->resumes, 2);
    // The top regular window comes forward active.
    CWindow* top = gDesktop->GetTopWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->GetActiveFlag());
}

TEST_F(Dispatch, OperatingSystemEventsSuspendAndResume)
{
    EventRecord os;
    os.what = osEvt;
    os.message = uintptr_t(UInt32(suspendResumeMessage) << 24); // bit 0 clear: suspend
    Switchboard()->DispatchEvent(&os);
    EXPECT_TRUE(gInBackground);
    EXPECT_EQ(director->suspends, 1);
    os.message |= resumeFlag;
    Switchboard()->DispatchEvent(&os);
    EXPECT_FALSE(gInBackground);
    EXPECT_EQ(director->resumes, 1);
}

TEST_F(Dispatch, MouseMovesAndNullEventsSpendIdleTime)
{
    struct Count : CChore {
        int runs = 0;
        void Perform(int32_t*) override { ++runs; }
    };
    auto* chore = new Count;
    app->AddIdleChore(chore);
    EventRecord moved;
    moved.what = osEvt;
    moved.message = uintptr_t(UInt32(mouseMovedMessage) << 24);
    Switchboard()->DispatchEvent(&moved);
    EXPECT_EQ(chore->runs, 1);
    EventRecord idle;
    idle.what = nullEvent;
    long sleep = 0;
    RgnHandle region = nullptr;
    Switchboard()->DispatchExternalEvent(&idle, &sleep, &region);
    EXPECT_EQ(chore->runs, 2);
    EXPECT_FALSE(gInBackground); // neither is a suspend
    app->RemoveIdleChore(chore);
    delete chore;
}

TEST_F(Dispatch, CommandsFromSheetButtonsAreNoted)
{
    for (bool fromMenu : { false, true }) {
        SCOPED_TRACE(fromMenu);
        gLastCommandID = 0;
        EventRef e = nullptr;
        ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e), noErr);
        HICommand command {};
        command.attributes = fromMenu ? UInt32(kHICommandFromMenu) : UInt32(0);
        command.commandID = kHICommandOK;
        SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof command, &command);
        OSStatus status = SendEventToEventTarget(e, GetApplicationEventTarget());
        ReleaseEvent(e);
        EXPECT_EQ(gLastCommandID, fromMenu ? UInt32(0) : UInt32(kHICommandOK));
        EXPECT_EQ(status, fromMenu ? OSStatus(eventNotHandledErr) : OSStatus(noErr));
    }
}

TEST_F(Dispatch, ModifierChangesRefreshTheLastEvent)
{
    qb::headless::KeyDown(kVK_Control, controlKey);
    RunSteps(2);
    EXPECT_EQ(gLastEvent.what, nullEvent);
    EXPECT_TRUE(gLastEvent.modifiers & controlKey);
    qb::headless::KeyUp(kVK_Control, 0);
    RunSteps(2);
}

TEST_F(Dispatch, EventsFromElsewhere)
{
    EventRecord idle;
    idle.what = nullEvent;
    idle.where = Global(window, 50, 50);
    long sleep = -1;
    RgnHandle region = nullptr;
    gIdleSleepTicks = 17;
    EXPECT_FALSE(Switchboard()->DispatchExternalEvent(&idle, &sleep, &region));
    EXPECT_EQ(region, Switchboard()->GetMouseRgn());
    EXPECT_TRUE(PtInRgn(idle.where, region));
    EXPECT_GE(sleep, 0);
    // A key event goes to the target; a pending escape asks the caller to stop.
    EventRecord key;
    key.what = keyDown;
    key.message = (UInt32(kVK_ANSI_Z) << 8) | 'z';
    EXPECT_FALSE(Switchboard()->DispatchExternalEvent(&key, &sleep, &region));
    EXPECT_EQ(pane->keys, "z");
    qb::headless::KeyDown(kVK_Escape);
    qb::headless::DeliverAll();
    EXPECT_TRUE(AppleEventIdleProc(&idle, &sleep, &region));
    qb::headless::DiscardInput();
    qb::events::ResetForTesting();
}

TEST_F(Dispatch, MediaPanesSeeEventsFirst)
{
    static int seen = 0;
    seen = 0;
    SwitchboardHooks hooks = GetSwitchboardHooks();
    SwitchboardHooks taking = hooks;
    taking.mediaPanesWant = [](EventRecord* e) {
        ++seen;
        return e->what == keyDown;
    };
    SetSwitchboardHooks(taking);
    Key(kVK_ANSI_Q);
    SetSwitchboardHooks(hooks);
    EXPECT_GT(seen, 0);
    EXPECT_TRUE(pane->keys.empty());
    EXPECT_EQ(pane->releases, "q"); // only the key-down was taken
}

} // namespace
