// Callback events: handler chains and the two roads (handled, or on to an event record),
// text input, parameters, timers and the event loop.
#include "events_fixture.h"

#include <string>

using namespace qb;

namespace {

struct Log {
    std::vector<std::string> calls;
    OSStatus answer = eventNotHandledErr;
};

OSStatus Named(const char* name, EventHandlerCallRef call, EventRef e, void* data, bool callNext)
{
    auto* log = static_cast<Log*>(data);
    log->calls.push_back(name);
    if (callNext) {
        OSStatus next = CallNextEventHandler(call, e);
        log->calls.push_back(std::string(name) + " after next: " + std::to_string(next));
    }
    return log->answer;
}

TEST_F(EventsTest, HandlersRunNewestFirstAndCallNextRunsTheRestOnce)
{
    Log log;
    EventTypeSpec keyDownSpec { kEventClassKeyboard, kEventRawKeyDown };
    Install(
        GetApplicationEventTarget(),
        [](EventHandlerCallRef c, EventRef e, void* d) { return Named("first", c, e, d, false); },
        { keyDownSpec }, &log);
    EventHandlerRef second = Install(
        GetApplicationEventTarget(),
        [](EventHandlerCallRef c, EventRef e, void* d) { return Named("second", c, e, d, true); },
        { keyDownSpec }, &log);

    // Nobody handles it: the standard handling at the end of the chain turns it into a key-down
    // record (and answers for the rest of the chain).
    headless::KeyDown(kVK_ANSI_A, cmdKey);
    auto evs = Drain();
    EXPECT_EQ(log.calls, (std::vector<std::string> { "second", "first", "second after next: 0" }));
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].what, keyDown);

    // Handled: no record.
    log.calls.clear();
    log.answer = noErr;
    headless::KeyDown(kVK_ANSI_A, cmdKey);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(log.calls, (std::vector<std::string> { "second", "first", "second after next: 0" }));

    // Removed handlers are not called; a removed reference is refused the second time.
    EXPECT_EQ(RemoveEventHandler(second), noErr);
    handlers_.erase(std::find(handlers_.begin(), handlers_.end(), second));
    EXPECT_EQ(RemoveEventHandler(second), paramErr);
    log.calls.clear();
    headless::KeyDown(kVK_ANSI_A, cmdKey);
    Drain();
    EXPECT_EQ(log.calls, (std::vector<std::string> { "first" }));
}

TEST_F(EventsTest, TypedTextGoesThroughTextInputUnlessCommandIsDown)
{
    static std::vector<UniChar> seen;
    seen.clear();
    // Handles Return only, like a window that turns Return into its own key event.
    auto onText = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        UniChar text[4] = {};
        UInt32 size = 0;
        GetEventParameter(
            e, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof text, &size, text);
        EventRef raw = nullptr;
        EXPECT_EQ(GetEventParameter(e, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr,
                      sizeof raw, nullptr, &raw),
            noErr);
        EXPECT_EQ(GetEventKind(raw), kEventRawKeyDown);
        seen.push_back(text[0]);
        return text[0] == u'\r' ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
    };
    Install(GetUserFocusEventTarget(), onText,
        { { kEventClassTextInput, kEventTextInputUnicodeForKeyEvent } }, nullptr);

    headless::KeyDown(kVK_Return);
    headless::KeyDown(kVK_ANSI_X);
    headless::KeyDown(kVK_ANSI_X, cmdKey);
    auto evs = Drain();
    EXPECT_EQ(seen, (std::vector<UniChar> { '\r', 'x' }));
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0].message & charCodeMask, UInt32('x'));
    EXPECT_EQ(evs[0].modifiers & cmdKey, 0);
    EXPECT_NE(evs[1].modifiers & cmdKey, 0);
}

TEST_F(EventsTest, KeysHandledAsTextKeepTheirPlaceAmongKeysWaitingAsRecords)
{
    // A burst of typing, all queued before the program looks: the handler takes Return and
    // Tab (as a window does), the other keys become records. Everything must be seen in the
    // order typed, whether the program waits for the next event or peeks first.
    static std::string order;
    order.clear();
    auto onText = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        UniChar c = 0;
        GetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof c, nullptr, &c);
        if (c != u'\r' && c != u'\t')
            return eventNotHandledErr;
        order += char(c);
        return noErr;
    };
    Install(GetUserFocusEventTarget(), onText,
        { { kEventClassTextInput, kEventTextInputUnicodeForKeyEvent } }, nullptr);

    for (bool peekFirst : { false, true }) {
        SCOPED_TRACE(peekFirst ? "peeking first" : "waiting");
        order.clear();
        for (UInt16 key : { kVK_ANSI_A, kVK_ANSI_B, kVK_Return, kVK_ANSI_C, kVK_Tab, kVK_ANSI_D })
            headless::KeyDown(key);
        EventRecord ev;
        for (;;) {
            if (peekFirst && !EventAvail(keyDownMask, &ev))
                break;
            if (!WaitNextEvent(keyDownMask, &ev, 0, nullptr))
                break;
            order += char(ev.message & charCodeMask);
        }
        EXPECT_EQ(order, "ab\rc\td");
    }
}

TEST_F(EventsTest, KeyReleasesBehindAWaitingKeyRecordAreSeenBeforeItIsTaken)
{
    // A command key typed in a burst: the command key's press and release are offered as they
    // come, before the program takes the key's record, whether it waits or peeks first.
    static std::string order;
    auto onModifiers = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        UInt32 mods = 0;
        GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof mods, nullptr, &mods);
        order += (mods & cmdKey) ? "cmd " : "nocmd ";
        return noErr;
    };
    Install(GetApplicationEventTarget(), onModifiers,
        { { kEventClassKeyboard, kEventRawKeyModifiersChanged } }, nullptr);

    for (bool peekFirst : { false, true }) {
        SCOPED_TRACE(peekFirst ? "peeking first" : "waiting");
        order.clear();
        headless::KeyDown(kVK_Command, cmdKey);
        headless::KeyDown(kVK_ANSI_Z, cmdKey);
        headless::KeyUp(kVK_ANSI_Z, cmdKey);
        headless::KeyUp(kVK_Command, 0);
        EventRecord ev;
        if (peekFirst)
            EventAvail(keyDownMask | autoKeyMask, &ev);
        while (WaitNextEvent(keyDownMask | keyUpMask, &ev, 0, nullptr))
            order += ev.what == keyDown ? "down " : ev.what == keyUp ? "up " : "other ";
        EXPECT_EQ(order, "cmd nocmd down up ");
    }
}

// Input a handler takes there and then must not overtake input typed or clicked before it that
// waits as records, whatever the loop that looks first waits for; a run loop, which takes no
// records, holds nothing back. The script: 'a' to 'c' and Return are typed (pressed and
// released), 'A' is command-A; '*' is a click the handler takes, 'x' one it passes on as
// records, 'v' and '^' the press and release of a click it takes. Seen: the handler's Returns
// and clicks ('*'), and the key and mouse records as they are taken (the character, 'v', '^').
TEST_F(EventsTest, InputHandledInPlaceKeepsItsPlaceBehindInputWaitingAsRecords)
{
    static std::string order;
    constexpr Point kTaken { 40, 40 }, kPassed { 200, 40 };
    auto onText = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        UniChar c = 0;
        GetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof c, nullptr, &c);
        if (c != u'\r')
            return eventNotHandledErr;
        order += '\r';
        return noErr;
    };
    auto onPress = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        Point where {};
        GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
        if (where.v != kTaken.v)
            return eventNotHandledErr;
        order += '*';
        return noErr;
    };
    Install(GetUserFocusEventTarget(), onText,
        { { kEventClassTextInput, kEventTextInputUnicodeForKeyEvent } }, nullptr);
    Install(GetApplicationEventTarget(), onPress, { { kEventClassMouse, kEventMouseDown } }, nullptr);

    enum class Look { Wait, Peek, RunLoop }; // how the loop that runs first looks
    struct Case {
        const char* what;
        const char* script;
        Look look;
        EventMask mask;
        const char* seen;
    };
    const Case cases[] = {
        { "a click behind typed text", "ab*c\r", Look::Wait, everyEvent, "ab*^c\r" },
        { "a click passed on as records", "x\r", Look::Wait, everyEvent, "v^\r" },
        { "a tracking loop waiting for the release", "vab\r^c", Look::Wait, mUpMask, "*^ab\rc" },
        { "a tracking loop peeking at the release", "vab\r^c", Look::Peek, mUpMask, "*ab\r^c" },
        { "a loop taking clicks but no keys", "ab\r*c", Look::Wait, mDownMask | mUpMask, "*^ab\rc" },
        { "a command key typed while a loop takes no keys", "vA\r^", Look::Peek, mUpMask, "*a\r^" },
        { "a run loop", "a\r*b", Look::RunLoop, 0, "\r*a^b" },
    };
    auto note = [](const EventRecord& ev) {
        if (ev.what == keyDown)
            order += char(ev.message & charCodeMask);
        else if (ev.what == mouseDown || ev.what == mouseUp)
            order += ev.what == mouseDown ? 'v' : '^';
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        order.clear();
        for (const char* step = c.script; *step; ++step) {
            switch (*step) {
            case '*':
            case 'x':
                headless::Click(*step == '*' ? kTaken : kPassed);
                break;
            case 'v':
                headless::MouseDown(kTaken);
                break;
            case '^':
                headless::MouseUp(kTaken);
                break;
            default: {
                const UInt16 key = *step == '\r' ? kVK_Return
                    : *step == 'b'               ? kVK_ANSI_B
                    : *step == 'c'               ? kVK_ANSI_C
                                                 : kVK_ANSI_A;
                const UInt16 modifiers = *step == 'A' ? cmdKey : 0;
                headless::KeyDown(key, modifiers);
                headless::KeyUp(key, modifiers);
            }
            }
        }
        EventRecord ev;
        if (c.look == Look::RunLoop) {
            RunCurrentEventLoop(kEventDurationNoWait);
        } else if (c.look == Look::Peek) {
            ASSERT_TRUE(EventAvail(c.mask, &ev));
            EXPECT_NE(c.mask & (1 << ev.what), 0) << ev.what;
        } else {
            ASSERT_TRUE(WaitNextEvent(c.mask, &ev, 0, nullptr));
            EXPECT_NE(c.mask & (1 << ev.what), 0) << ev.what;
            note(ev);
        }
        while (WaitNextEvent(everyEvent, &ev, 0, nullptr))
            note(ev);
        EXPECT_EQ(order, c.seen);
    }
}

TEST_F(EventsTest, MouseEventsCarryClickCounts)
{
    static std::vector<UInt32> counts;
    counts.clear();
    auto onDown = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        UInt32 n = 0;
        EXPECT_EQ(
            GetEventParameter(e, kEventParamClickCount, typeUInt32, nullptr, sizeof n, nullptr, &n), noErr);
        counts.push_back(n);
        return eventNotHandledErr;
    };
    Install(GetApplicationEventTarget(), onDown, { { kEventClassMouse, kEventMouseDown } }, nullptr);
    Point p { 40, 40 }, near { 43, 44 }, far { 40, 46 }, farther { 40, 52 };
    headless::Click(p);
    headless::Click(near); // at once, 4 px away: a double click
    headless::MouseDown(near, 0, 1, 10);
    headless::MouseUp(near);
    headless::MouseDown(far, 0, 1, 30); // later than the double-click time
    headless::MouseUp(far);
    headless::MouseDown(farther, 0, 1, 5); // soon, but 6 px away
    headless::MouseUp(farther);
    headless::MouseDown(farther, 0, 1, 5);
    headless::MouseUp(farther);
    for (int i = 0; i < 20 && headless::PendingInput(); ++i)
        WaitNextEvent(everyEvent, nullptr, 60, nullptr);
    Drain();
    EXPECT_EQ(counts, (std::vector<UInt32> { 1, 2, 3, 1, 1, 2 }));
}

TEST_F(EventsTest, ParametersCoerceBetweenIntegerTypes)
{
    EventRef e = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kEventClassMouse, kEventMouseWheelMoved, 0, 0, &e), noErr);
    SInt32 delta = -3;
    SetEventParameter(e, kEventParamMouseWheelDelta, typeSInt32, sizeof delta, &delta);
    SInt16 small = 0;
    EXPECT_EQ(
        GetEventParameter(e, kEventParamMouseWheelDelta, typeSInt16, nullptr, sizeof small, nullptr, &small),
        noErr);
    EXPECT_EQ(small, -3);
    UInt32 unsignedValue = 0; // negative does not fit
    EXPECT_EQ(
        GetEventParameter(e, kEventParamMouseWheelDelta, typeUInt32, nullptr, 4, nullptr, &unsignedValue),
        errAECoercionFail);
    Point pt {};
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseWheelDelta, typeQDPoint, nullptr, sizeof pt, nullptr, &pt),
        errAECoercionFail);
    EXPECT_EQ(GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof pt, nullptr, &pt),
        eventParameterNotFoundErr);
    // A short buffer gets what fits and learns the full size.
    UInt8 first = 0;
    UInt32 actual = 0;
    EventParamType type = 0;
    EXPECT_EQ(
        GetEventParameter(e, kEventParamMouseWheelDelta, typeWildCard, &type, 1, &actual, &first), noErr);
    EXPECT_EQ(actual, 4u);
    EXPECT_EQ(type, typeSInt32);
    EXPECT_NEAR(GetEventTime(e), GetCurrentEventTime(), 1e-6);
    ReleaseEvent(e);
}

TEST_F(EventsTest, TimersFireInsideWaitsOnTheTickClock)
{
    struct Fires {
        std::vector<UInt32> at;
        UInt32 start;
    } fires { {}, TickCount() };
    auto proc = [](EventLoopTimerRef, void* d) {
        auto* f = static_cast<Fires*>(d);
        f->at.push_back(TickCount() - f->start);
    };
    EventLoopTimerRef t = Timer(0.5, 0.1, proc, &fires);
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 60, nullptr));
    EXPECT_EQ(TickCount() - fires.start, 60u);
    EXPECT_EQ(fires.at, (std::vector<UInt32> { 30, 36, 42, 48, 54, 60 }));

    // Moved far away: no more firing until set again.
    ASSERT_EQ(SetEventLoopTimerNextFireTime(t, kEventDurationForever), noErr);
    fires.at.clear();
    WaitNextEvent(everyEvent, &ev, 60, nullptr);
    EXPECT_TRUE(fires.at.empty());
    fires.start = TickCount();
    SetEventLoopTimerNextFireTime(t, 0.05);
    Delay(4, nullptr);
    EXPECT_EQ(fires.at, (std::vector<UInt32> { 3 }));

    // A one-shot timer that removes itself.
    static int once = 0;
    once = 0;
    EventLoopTimerRef self = nullptr;
    auto oneShot = [](EventLoopTimerRef me, void*) {
        ++once;
        RemoveEventLoopTimer(me);
    };
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0, 0, oneShot, nullptr, &self), noErr);
    WaitNextEvent(everyEvent, &ev, 10, nullptr);
    WaitNextEvent(everyEvent, &ev, 10, nullptr);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(RemoveEventLoopTimer(self), paramErr);
}

TEST_F(EventsTest, QuitApplicationEventLoopEndsTheWaitInProgress)
{
    auto onKey = [](EventHandlerCallRef, EventRef, void*) -> OSStatus {
        QuitApplicationEventLoop();
        return noErr;
    };
    Install(GetApplicationEventTarget(), onKey, { { kEventClassKeyboard, kEventRawKeyDown } }, nullptr);
    headless::KeyDown(kVK_ANSI_Q, 0, 5);
    UInt32 start = TickCount();
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(everyEvent, &ev, 600, nullptr));
    EXPECT_EQ(TickCount() - start, 5u);

    // Inside RunApplicationEventLoop it ends that loop instead.
    headless::KeyDown(kVK_ANSI_Q, 0, 8);
    start = TickCount();
    RunApplicationEventLoop();
    EXPECT_EQ(TickCount() - start, 8u);
}

TEST_F(EventsTest, ExceptionsInHandlersStayInside)
{
    auto thrower = [](EventHandlerCallRef, EventRef, void*) -> OSStatus { throw 42; };
    Install(GetApplicationEventTarget(), thrower, { { kEventClassKeyboard, kEventRawKeyDown } }, nullptr);
    headless::KeyDown(kVK_ANSI_A);
    EXPECT_TRUE(Drain().empty()); // the handler's failure ends the event: nothing queued, no crash

    EventLoopTimerRef t = Timer(
        0, 0, [](EventLoopTimerRef, void*) { throw 1; }, nullptr);
    (void)t;
    EXPECT_FALSE(WaitNextEvent(everyEvent, nullptr, 2, nullptr));
}

} // namespace
