// Shared fixture of the Window Manager tests on the headless backend.
#pragma once

#include "platform/backend/headless.h"
#include "platform/events/event_hooks.h"
#include "platform/windows/windows.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

inline Rect R(short left, short top, short right, short bottom) { return Rect { top, left, bottom, right }; }
inline Point P(short h, short v) { return Point { v, h }; }

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qb::backend::IsHeadless());
        qb::windows::Init();
        qb::windows::SetDefaultStripHeight(0);
        qb::events::ResetForTesting();
        Drain();
    }

    void TearDown() override
    {
        for (EventHandlerRef h : handlers_)
            RemoveEventHandler(h);
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        qb::windows::SetDefaultStripHeight(0);
        qb::events::ResetForTesting();
    }

    WindowPtr Doc(
        Rect content, bool visible = true, short procID = zoomDocProc, WindowPtr behind = kFirstWindowOfClass)
    {
        static const unsigned char title[] = "\x05Notes";
        WindowPtr w = NewCWindow(nullptr, &content, title, visible, procID, behind, true, 0);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Takes what is queued now. Update events are left out by default: nothing draws here, so
    // they would come back for ever.
    std::vector<EventRecord> Drain(EventMask mask = everyEvent & ~updateMask)
    {
        std::vector<EventRecord> out;
        EventRecord ev;
        while (WaitNextEvent(mask, &ev, 0, nullptr))
            out.push_back(ev);
        return out;
    }

    // The activate (true) and deactivate (false) events waiting, in order.
    std::vector<std::pair<WindowPtr, bool>> Activations()
    {
        std::vector<std::pair<WindowPtr, bool>> out;
        for (const EventRecord& ev : Drain(activMask))
            out.emplace_back(reinterpret_cast<WindowPtr>(ev.message), (ev.modifiers & activeFlag) != 0);
        return out;
    }

    EventHandlerRef Install(
        EventTargetRef target, EventHandlerUPP proc, std::vector<EventTypeSpec> types, void* data)
    {
        EventHandlerRef ref = nullptr;
        EXPECT_EQ(
            InstallEventHandler(target, proc, ItemCount(types.size()), types.data(), data, &ref), noErr);
        handlers_.push_back(ref);
        return ref;
    }

    // A mouse-down that code about to track the mouse has already taken from the queue.
    void Press(Point where, UInt16 modifiers = 0)
    {
        qb::headless::MouseDown(where, modifiers);
        qb::headless::DeliverAll();
        Drain(mDownMask);
    }

    static std::vector<WindowRef> Order() { return qb::windows::AllWindows(); }

    std::vector<EventHandlerRef> handlers_;
};
