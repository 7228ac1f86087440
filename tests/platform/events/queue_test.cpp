// The event queue on the headless backend: order, masks, waiting on the tick clock, the mouse
// region, posting and flushing, suspend and resume, the user-cancel test.
#include "events_fixture.h"

#include "platform/events/event_hooks.h"

#include "platform/quickdraw/quickdraw.h"

using namespace qb;

namespace {

constexpr Point P(short h, short v) { return Point { v, h }; }

TEST_F(EventsTest, QueuedEventsComeOutOldestFirstAndMasksLeaveTheRestQueued)
{
    headless::MouseDown(P(10, 10));
    headless::KeyDown(kVK_ANSI_K);
    headless::MouseUp(P(12, 11));
    headless::KeyUp(kVK_ANSI_K);
    headless::DeliverAll();

    EventRecord ev;
    ASSERT_TRUE(EventAvail(keyDownMask | keyUpMask, &ev)); // looks, takes nothing
    EXPECT_EQ(ev.what, keyDown);
    ASSERT_TRUE(WaitNextEvent(keyDownMask, &ev, 0, nullptr));
    EXPECT_EQ(ev.what, keyDown);
    EXPECT_EQ(ev.message & charCodeMask, UInt32('k'));
    EXPECT_EQ((ev.message & keyCodeMask) >> 8, UInt32(kVK_ANSI_K));
    EXPECT_FALSE(WaitNextEvent(keyDownMask, &ev, 0, nullptr));

    auto rest = Drain();
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].what, mouseDown);
    EXPECT_EQ(rest[0].where.h, 10);
    EXPECT_EQ(rest[0].modifiers & btnState, 0); // the button is down
    EXPECT_EQ(rest[1].what, mouseUp);
    EXPECT_EQ(rest[1].where.h, 12);
    EXPECT_NE(rest[1].modifiers & btnState, 0);
    EXPECT_EQ(rest[2].what, keyUp);
}

TEST_F(EventsTest, ScriptedStepsHeldUntilNothingIsLeftToHandleRunInThatLook)
{
    // A key, then a step held until the program finds nothing to handle: a look that only
    // covers keys does not count, and the step runs within the look that returns no event.
    int ran = 0;
    headless::KeyDown(kVK_ANSI_K);
    headless::AwaitNothingToHandle();
    headless::Call([&] { ++ran; });
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 0, nullptr));
    EXPECT_EQ(ev.what, keyDown);
    EXPECT_FALSE(WaitNextEvent(keyDownMask, &ev, 0, nullptr));
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 0, nullptr));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(headless::PendingInput(), 0u);
}

TEST_F(EventsTest, WaitingWithNothingPendingSleepsOnTheTickClock)
{
    UInt32 start = TickCount();
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 30, nullptr));
    EXPECT_EQ(ev.what, nullEvent);
    EXPECT_EQ(TickCount() - start, 30u);
    EXPECT_EQ(ev.when, TickCount());
    EXPECT_NE(ev.modifiers & btnState, 0);

    // Input due within the sleep ends it when it arrives; input due later waits for the next call.
    headless::KeyDown(kVK_ANSI_A, 0, 10);
    start = TickCount();
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 30, nullptr));
    EXPECT_EQ(ev.what, keyDown);
    EXPECT_EQ(ev.when - start, 10u);
    EXPECT_EQ(TickCount() - start, 10u);

    headless::KeyDown(kVK_ANSI_A, 0, 50);
    start = TickCount();
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 20, nullptr));
    EXPECT_EQ(TickCount() - start, 20u);
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 100, nullptr));
    EXPECT_EQ(TickCount() - start, 50u);

    // Delay waits without taking events.
    headless::KeyDown(kVK_ANSI_S);
    UInt32 final = 0;
    start = TickCount();
    Delay(7, &final);
    EXPECT_EQ(final - start, 7u);
    EXPECT_TRUE(EventAvail(keyDownMask, &ev));
}

TEST_F(EventsTest, LeavingTheMouseRegionGivesMouseMoved)
{
    RgnHandle rgn = NewRgn();
    SetRectRgn(rgn, 0, 0, 100, 100);
    headless::MouseMove(P(50, 50));
    headless::DeliverAll();
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 5, rgn)); // inside: nothing

    headless::MouseMove(P(150, 50), 0, 3);
    UInt32 start = TickCount();
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 60, rgn));
    EXPECT_EQ(ev.what, osEvt);
    EXPECT_EQ(ev.message >> 24, UInt32(mouseMovedMessage));
    EXPECT_EQ(ev.where.h, 150);
    EXPECT_EQ(TickCount() - start, 3u);

    // Still outside: every wait answers at once until the region follows the mouse.
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 60, rgn));
    EXPECT_EQ(ev.what, osEvt);
    EXPECT_FALSE(WaitNextEvent(everyEvent & ~osMask, &ev, 0, rgn));
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 0, nullptr)); // no region, no mouse-moved
    DisposeRgn(rgn);
}

TEST_F(EventsTest, PostAndFlush)
{
    EXPECT_EQ(PostEvent(updateEvt, 0), evtNotEnb);
    EXPECT_EQ(PostEvent(activateEvt, 0), evtNotEnb);
    ASSERT_EQ(PostEvent(keyDown, 0x0C71), noErr); // 'q', key code 12
    ASSERT_EQ(PostEvent(mouseDown, 0), noErr);
    ASSERT_EQ(PostEvent(keyUp, 0x0C71), noErr);
    ASSERT_EQ(PostEvent(mouseDown, 0), noErr);
    ASSERT_EQ(PostEvent(app1Evt, 77), noErr);

    // Mouse and key-down events go, up to the first key-up; the rest stays in order.
    FlushEvents(mDownMask | keyDownMask, keyUpMask);
    auto rest = Drain();
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].what, keyUp);
    EXPECT_EQ(rest[1].what, mouseDown);
    EXPECT_EQ(rest[2].what, app1Evt);
    EXPECT_EQ(rest[2].message, 77u);

    // Start-up flushes everything but disk events.
    PostEvent(diskEvt, 5);
    headless::KeyDown(kVK_ANSI_A);
    headless::DeliverAll();
    FlushEvents(everyEvent - diskMask, 0);
    rest = Drain();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].what, diskEvt);
}

TEST_F(EventsTest, DoubleClickAndCaretTimes)
{
    EXPECT_EQ(GetDblTime(), 24u); // 400 ms
    EXPECT_EQ(GetCaretTime(), 36u); // half of a 1200 ms cycle
    headless::SetSettings(500, 1000);
    EXPECT_EQ(GetDblTime(), 30u);
    EXPECT_EQ(GetCaretTime(), 30u);
}

TEST_F(EventsTest, SuspendAndResumeFollowTheFocus)
{
    static std::vector<UInt32> appKinds;
    appKinds.clear();
    auto onApp = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        appKinds.push_back(GetEventKind(e));
        return eventNotHandledErr;
    };
    Install(GetApplicationEventTarget(), onApp,
        { { kEventClassApplication, kEventAppActivated }, { kEventClassApplication, kEventAppDeactivated } },
        nullptr);

    headless::SetApplicationActive(false);
    EventRecord ev;
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 10, nullptr));
    EXPECT_EQ(ev.what, osEvt);
    EXPECT_EQ(ev.message, UInt32(suspendResumeMessage) << 24);

    headless::SetApplicationActive(true);
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 10, nullptr));
    EXPECT_EQ(ev.what, osEvt);
    EXPECT_EQ(ev.message, (UInt32(suspendResumeMessage) << 24) | resumeFlag);
    EXPECT_EQ(appKinds, (std::vector<UInt32> { kEventAppDeactivated, kEventAppActivated }));

    // The focus moving from one of our windows to another is no suspend.
    headless::SetApplicationActive(false);
    headless::SetApplicationActive(true);
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 10, nullptr));
    EXPECT_EQ(appKinds.size(), 2u);
}

TEST_F(EventsTest, AToolkitDialogTakingTheFocusIsNoSuspend)
{
    qb::events::BeginToolkitModal();
    headless::SetApplicationActive(false); // the dialog has the focus
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 10, nullptr));
    qb::events::EndToolkitModal(); // gone: the focus is given back, nothing is left to suspend
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 10, nullptr));
    EXPECT_TRUE(qb::events::ApplicationIsActive());

    // Out of the dialog, the focus leaving is a suspend again.
    headless::SetApplicationActive(false);
    ASSERT_TRUE(WaitNextEvent(everyEvent, &ev, 10, nullptr));
    EXPECT_EQ(ev.message, UInt32(suspendResumeMessage) << 24);
}

TEST_F(EventsTest, UserCancelIsCommandPeriodOrEscape)
{
    EXPECT_FALSE(CheckEventQueueForUserCancel());
    headless::KeyDown(kVK_ANSI_Period); // a plain period is no cancel
    headless::KeyDown(kVK_Escape);
    EXPECT_TRUE(CheckEventQueueForUserCancel());
    EXPECT_FALSE(CheckEventQueueForUserCancel()); // it was taken out

    headless::KeyDown(kVK_ANSI_Period, cmdKey);
    auto isCancel = [](EventRef e, void*) -> Boolean { return IsUserCancelEventRef(e); };
    EventRef found = FindSpecificEventInQueue(GetMainEventQueue(), isCancel, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetEventClass(found), kEventClassKeyboard);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 2u); // finding leaves it queued
    EXPECT_EQ(RemoveEventFromQueue(GetMainEventQueue(), found), noErr);
    auto rest = Drain();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].message & charCodeMask, UInt32('.'));
    EXPECT_EQ(rest[0].modifiers & cmdKey, 0);

    // A posted record is seen the same way.
    PostEvent(keyDown, (kVK_Escape << 8) | kEscapeCharCode);
    EXPECT_TRUE(CheckEventQueueForUserCancel());
}

TEST_F(EventsTest, KeysHeldAndModifiers)
{
    headless::KeyDown(kVK_Shift, shiftKey);
    headless::KeyDown(kVK_ANSI_A, shiftKey);
    headless::DeliverAll();
    KeyMap keys;
    GetKeys(keys);
    auto down = [&](unsigned k) { return (keys[k / 8] >> (k % 8)) & 1; };
    EXPECT_TRUE(down(kVK_Shift));
    EXPECT_TRUE(down(kVK_ANSI_A));
    EXPECT_FALSE(down(kVK_ANSI_S));
    EXPECT_EQ(GetCurrentKeyModifiers(), UInt32(shiftKey));
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 1u); // a modifier key alone makes no key event
    EXPECT_EQ(evs[0].message & charCodeMask, UInt32('A'));
    EXPECT_NE(evs[0].modifiers & shiftKey, 0);

    headless::KeyUp(kVK_ANSI_A, shiftKey);
    headless::KeyUp(kVK_Shift, 0);
    headless::DeliverAll();
    GetKeys(keys);
    EXPECT_FALSE(down(kVK_Shift));
    EXPECT_FALSE(down(kVK_ANSI_A));
}

TEST_F(EventsTest, RepeatedKeysAreAutoKey)
{
    headless::KeyDown(kVK_RightArrow);
    headless::KeyRepeat(kVK_RightArrow);
    headless::KeyUp(kVK_RightArrow);
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 3u);
    EXPECT_EQ(evs[0].what, keyDown);
    EXPECT_EQ(evs[1].what, autoKey);
    EXPECT_EQ(evs[1].message & charCodeMask, UInt32(kRightArrowCharCode));
    EXPECT_EQ(evs[2].what, keyUp);
}

TEST_F(EventsTest, SecondaryButtonIsAControlClick)
{
    headless::Click(P(5, 5), 0, 2);
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0].what, mouseDown);
    EXPECT_NE(evs[0].modifiers & controlKey, 0);
}

} // namespace
