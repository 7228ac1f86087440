// The run loop on the headless backend: idle sleeps, idle and urgent chores, exceptions that
// end an event cycle, start-up failures, and the run phases.
#include "framework_fixture.h"

#include "platform/backend/keycodes.h"
#include "platform/process/gestalt.h"

#include <functional>
#include <map>
#include <stdexcept>

using namespace fwtest;

namespace {

// An idle chore that runs one step of a script at each idle time, then quits the loop after
// a while so that no test can hang.
struct Script : CChore {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int idles = 0;
    // `next` moves on before the step runs, so a step that throws is not repeated. `idles` counts
    // from the first idle time, steps included; past 200 with no step left the test fails and the
    // loop is asked to quit. The sleep of one tick brings the next idle time quickly.
    void Perform(int32_t* sleep) override
    {
        ++idles;
        if (next < steps.size())
            steps[next++]();
        else if (idles > 200) {
            ADD_FAILURE() << "the loop did not end";
            gApplication->RequestQuit();
        }
        *sleep = 1;
    }
};

// Handles keys: each character runs the action given for it.
struct KeyTarget : CBureaucrat {
    explicit KeyTarget(CBureaucrat* sup)
        : CBureaucrat(sup)
    {
    }
    void HandleKeyDown(char c, uint8_t, EventRecord*) override
    {
        // Recorded before the action runs, so a key whose action throws still shows in `keys`.
        keys.push_back(c);
        auto it = actions.find(c);
        if (it != actions.end())
            it->second();
    }
    void LowerIdleSleep(int32_t* ticks) override
    {
        // Zero stands for no wish and leaves the ticks as the caller set them.
        if (wantedSleep)
            *ticks = wantedSleep;
    }
    std::map<char, std::function<void()>> actions;
    std::string keys;
    int32_t wantedSleep = 0;
};

// A chore that counts its runs through a pointer into the test, because the chore itself may be
// gone when the count is checked. `deleted` is static for the same reason, which is why the
// fixture's SetUp zeroes it. The count goes up before the throw, so a failing run is counted too.
struct Counter : CChore {
    explicit Counter(int* runs, int32_t wants = INT32_MAX, bool throws = false)
        : runs(runs)
        , wants(wants)
        , throws(throws)
    {
    }
    ~Counter() override { ++deleted; }
    void Perform(int32_t* sleep) override
    {
        ++*runs;
        *sleep = wants;
        if (throws)
            RaiseError(-43);
    }
    int* runs;
    int32_t wants;
    bool throws;
    static int deleted;
};
int Counter::deleted = 0;

class RunLoop : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        MakeApp();
        Counter::deleted = 0;
    }
    void Press(UInt16 keyCode, UInt16 modifiers = 0) { qb::headless::KeyDown(keyCode, modifiers); }
};

TEST_F(RunLoop, IdleTimeSetsTheSleepFromTheTargetChainAndTheChores)
{
    app->Idle();
    EXPECT_EQ(gIdleSleepTicks, 600);

    auto* target = new KeyTarget(app);
    target->BecomeTarget(true);
    target->wantedSleep = 30;
    app->Idle();
    EXPECT_EQ(gIdleSleepTicks, 30);

    gTestDesktop.contextMenuCursor = true; // the cursor follows the Control key
    app->Idle();
    EXPECT_EQ(gIdleSleepTicks, 5);
    gTestDesktop.contextMenuCursor = false;

    int runs = 0;
    Counter chore(&runs, 10);
    // The chore asks for 10 ticks against the target's 30, and the smaller wish wins. The chore is
    // a local, so it has to leave the list before the test returns.
    app->AddIdleChore(&chore);
    EXPECT_EQ(gIdleSleepTicks, 0); // the next wait returns at once
    app->Idle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(gIdleSleepTicks, 10);

    // The wait sleeps what idle time asked for.
    UInt32 before = TickCount();
    app->RunOneEventCycle();
    EXPECT_EQ(TickCount() - before, 10u);
    EXPECT_EQ(runs, 2);
    app->RemoveIdleChore(&chore);
    app->RemoveIdleChore(&chore); // absent: nothing
    delete target;
}

TEST_F(RunLoop, UrgentChoresRunOnceAtTheEndOfTheirCycleEvenWhenOneThrows)
{
    auto* target = new KeyTarget(app);
    target->BecomeTarget(true);
    int a = 0, b = 0, c = 0;
    // The three chores join during one key event and run in the order added when that cycle ends.
    // The second throws, so the third is not reached and has to stay queued for the next cycle.
    target->actions['a'] = [&] {
        app->AddUrgentChore(new Counter(&a));
        app->AddUrgentChore(new Counter(&b, INT32_MAX, true));
        app->AddUrgentChore(new Counter(&c));
    };
    Press(kVK_ANSI_A);
    EXPECT_THROW(app->RunOneEventCycle(), CException); // the run loop would report it
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(Counter::deleted, 2); // the one that threw is gone too

    gIdleSleepTicks = 0;
    app->RunOneEventCycle(); // the one left over runs now; the thrower never again
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(Counter::deleted, 3);
    EXPECT_TRUE(app->GetUrgentChores()->IsEmpty());
    app->RunOneEventCycle();
    EXPECT_EQ(c, 1);
    delete target;
}

// Takes the commands that reach it, with their events.
struct CommandTarget : CBureaucrat {
    explicit CommandTarget(CBureaucrat* sup)
        : CBureaucrat(sup)
    {
    }
    void HandleCommand(long command) override { commands.push_back(command); }
    void HandleCommandEvent(long command, EventRecord* event) override
    {
        events.emplace_back(command, event);
    }
    std::vector<long> commands;
    std::vector<std::pair<long, EventRecord*>> events;
};

TEST_F(RunLoop, DelayedCommandsReachTheirTargetOnceUnlessItGoesFirst)
{
    auto* target = new CommandTarget(app);
    auto* doomed = new CommandTarget(app);
    // The command arrives with the address of this very record, not of a copy, as the check
    // against &event shows. The record therefore has to live until the idle time that delivers it.
    EventRecord event {};
    event.what = keyDown;
    gIdleSleepTicks = 600;
    ScheduleTargetedChore(target, 77);
    EXPECT_EQ(gIdleSleepTicks, 0); // the next wait returns at once
    ScheduleTargetedCommandEvent(target, 78, &event);
    ScheduleTargetedChore(doomed, 79);
    ScheduleTargetedCommandEvent(doomed, 80, &event);
    EXPECT_EQ(app->GetIdleChores()->GetNumItems(), 4);
    delete doomed; // its chores go with it
    EXPECT_EQ(app->GetIdleChores()->GetNumItems(), 2);
    app->Idle();
    EXPECT_EQ(target->commands, std::vector<long> { 77 });
    ASSERT_EQ(target->events.size(), 1u);
    EXPECT_EQ(target->events[0].first, 78);
    EXPECT_EQ(target->events[0].second, &event);
    EXPECT_TRUE(app->GetIdleChores()->IsEmpty());
    app->Idle();
    EXPECT_EQ(target->commands.size(), 1u);
    delete target;
}

TEST_F(RunLoop, ExceptionsInEventsAreReportedOrSilentAndTheLoopGoesOn)
{
    auto* target = new KeyTarget(app);
    auto* script = new Script;
    // Both errors end their event cycle and refresh the screen, hence two refreshes. The silent
    // one shows nothing, so the single alert belongs to 'e'. That 'q' is still handled proves the
    // loop went on after each.
    target->actions['s'] = [] { RaiseException(kSilentErr, 0); };
    target->actions['e'] = [] { RaiseError(-43); };
    target->actions['q'] = [&] { app->RequestQuit(); };
    script->steps = {
        [&] {
            target->BecomeTarget(true);
            Press(kVK_ANSI_S);
        },
        [&] { Press(kVK_ANSI_E); },
        [&] { Press(kVK_ANSI_Q); },
    };
    app->AddIdleChore(script);
    app->RunUntilQuit();
    EXPECT_EQ(target->keys, "seq");
    EXPECT_EQ(app->refreshes, 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("The file could not be found."), std::string::npos) << alerts[0].text;
    EXPECT_EQ(app->GetRunPhase(), kRunPhaseEnded);
    EXPECT_EQ(gLastError, 0); // cleared after each cycle
    // The idle list does not own its chores: the test takes the script off and deletes it. Urgent
    // chores differ, being deleted by the application after their run.
    app->RemoveIdleChore(script);
    delete script;
    delete target;
}

// Start-up steps that fail in the ways a start-up can.
struct StartingApp : TestApp {
    int prepared = 0;
    int failWith = 0; // 0 nothing, 1 a CException, 2 another exception (once), 3 another, every time
    void PrepareToRun() override
    {
        // Counted before a failure, so `prepared` tells whether start-up was tried again. Mode 2
        // clears itself before throwing and would let a second try succeed; mode 3 goes on
        // throwing.
        ++prepared;
        if (failWith == 1)
            RaiseError(-108);
        if (failWith >= 2) {
            if (failWith == 2)
                failWith = 0;
            throw std::runtime_error("start-up broke");
        }
    }
};

TEST_F(RunLoop, AStartUpFailureOfAnotherKindIsReportedOnceAndEndsTheProgram)
{
    DeleteApp(app);
    auto* starting = new StartingApp;
    app = starting;
    // Just the toolbox part of the set-up runs here, so that the loop finds no services and has to
    // make them; the switchboard check below depends on it.
    starting->SetUpToolbox(7, 75000, 40000, 20000);
    starting->failWith = 3;
    starting->RunUntilQuit(); // creates the services itself
    EXPECT_NE(app->GetSwitchboard(), nullptr);
    EXPECT_EQ(starting->prepared, 1);
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(app->GetRunPhase(), kRunPhaseEnded);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("An unexpected internal error occurred."), std::string::npos)
        << alerts[0].text;
    // The exception carries no error number of its own, so it is reported as -50, the general
    // paramErr.
    EXPECT_NE(alerts[0].text.find("-50"), std::string::npos) << alerts[0].text;
}

TEST_F(RunLoop, AFrameworkExceptionAtStartUpIsReportedAndTheLoopRuns)
{
    DeleteApp(app);
    auto* starting = new StartingApp;
    app = starting;
    starting->SetUp();
    starting->failWith = 1;
    auto* script = new Script;
    // One idle time is enough to show that the loop ran after the start-up error had been
    // reported.
    script->steps = { [] { gApplication->RequestQuit(); } };
    app->AddIdleChore(script);
    app->RunUntilQuit();
    EXPECT_EQ(starting->prepared, 1);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(script->idles, 1);
    app->RemoveIdleChore(script);
    delete script;
}

TEST_F(RunLoop, AnotherExceptionInTheLoopIsReportedAndTheLoopResumesWithoutStartingAgain)
{
    auto* target = new KeyTarget(app);
    auto* script = new Script;
    target->actions['x'] = [] { throw std::runtime_error("broke"); };
    target->actions['q'] = [&] { app->RequestQuit(); };
    script->steps = {
        [&] {
            target->BecomeTarget(true);
            Press(kVK_ANSI_X);
        },
        [&] { Press(kVK_ANSI_Q); },
    };
    app->AddIdleChore(script);
    app->RunUntilQuit();
    EXPECT_EQ(target->keys, "xq");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("-50"), std::string::npos);
    EXPECT_EQ(app->GetRunPhase(), kRunPhaseEnded);
    app->RemoveIdleChore(script);
    delete script;
    delete target;
}

TEST_F(RunLoop, WithoutAppleEventsStartUpOpensAnUntitledDocumentWhenAsked)
{
    for (bool openUntitled : { true, false }) {
        DeleteApp(app);
        // gEnvFlags keeps what was found under the override: it still denies Apple events after
        // the overrides are cleared. The override therefore goes in before the application is
        // made.
        qb::process::SetGestaltUndefined(gestaltAppleEventsAttr);
        MakeApp();
        app->itsOpenUntitledAtStart = openUntitled;
        Script script;
        script.steps = { [] { gApplication->RequestQuit(); } };
        app->AddIdleChore(&script);
        app->RunUntilQuit();
        qb::process::ClearGestaltOverrides();
        EXPECT_FALSE(gEnvFlags.HasAppleEvents());
        EXPECT_EQ(app->documentsCreated, openUntitled ? 1 : 0);
        app->RemoveIdleChore(&script);
    }
}

TEST_F(RunLoop, InTheBackgroundAnErrorOnlyBeeps)
{
    gInBackground = true;
    int beeps = qb::headless::BeepCount();
    app->ReportError(-43, 0);
    EXPECT_EQ(qb::headless::BeepCount(), beeps + 1);
    EXPECT_TRUE(alerts.empty());
    // The flag is global and would otherwise keep later tests in the background. The checks above
    // are EXPECTs, which do not return, so this line is reached even when one fails.
    gInBackground = false;
}

} // namespace
