// Shared fixture of the event-layer tests: a clean queue, no scripted input, default settings.
#pragma once

#include "platform/backend/clock.h"
#include "platform/backend/headless.h"
#include "platform/events/carbon_events.h"
#include "platform/events/events.h"

#include <gtest/gtest.h>

#include <vector>

// Resets the event layer around each test and gives it helpers that install callbacks and collect
// event records. Install and Timer remember each reference, and TearDown removes them even when a
// test stops early.
class EventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qb::backend::IsHeadless());
        // Milliseconds: at 60 ticks a second, 400 gives a double-click time of 24 ticks, and half
        // of 1200 a caret time of 36.
        qb::headless::SetSettings(400, 1200);
        qb::events::ResetForTesting();
        EventRecord ev;
        while (WaitNextEvent(everyEvent, &ev, 0, nullptr)) { }
    }

    void TearDown() override
    {
        // A test's locals passed as data are already gone, so no event may be dispatched before
        // both loops finish.
        for (EventHandlerRef h : handlers_)
            RemoveEventHandler(h);
        for (EventLoopTimerRef t : timers_)
            RemoveEventLoopTimer(t);
        qb::events::ResetForTesting();
    }

    EventHandlerRef Install(
        EventTargetRef target, EventHandlerUPP proc, std::vector<EventTypeSpec> types, void* data)
    {
        EventHandlerRef ref = nullptr;
        // EXPECT, because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(
            InstallEventHandler(target, proc, ItemCount(types.size()), types.data(), data, &ref), noErr);
        handlers_.push_back(ref);
        return ref;
    }

    // Times are in seconds: delay 0.5 with interval 0.1 fires at ticks 30, 36, 42.
    EventLoopTimerRef Timer(
        EventTimerInterval delay, EventTimerInterval interval, EventLoopTimerUPP proc, void* data)
    {
        EventLoopTimerRef t = nullptr;
        EXPECT_EQ(InstallEventLoopTimer(GetMainEventLoop(), delay, interval, proc, data, &t), noErr);
        timers_.push_back(t);
        return t;
    }

    // Takes every event the queue holds now (no sleep).
    std::vector<EventRecord> Drain(EventMask mask = everyEvent)
    {
        // Handlers run inside these waits, so a key press they handle leaves no record here.
        std::vector<EventRecord> out;
        EventRecord ev;
        while (WaitNextEvent(mask, &ev, 0, nullptr))
            out.push_back(ev);
        return out;
    }

    std::vector<EventHandlerRef> handlers_;
    std::vector<EventLoopTimerRef> timers_;
};
