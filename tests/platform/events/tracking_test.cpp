// Mouse tracking (StillDown, WaitMouseUp, TrackMouseLocation) and the keyboard mapping.
#include "events_fixture.h"

#include "platform/backend/keycodes.h"

using namespace qb;

namespace {

// The same kind of scripted click is polled with both calls. WaitMouseUp removes the mouse-up that
// ends its loop, while StillDown only looks at it. The last argument of a scripted input is its
// delay in ticks after the input before it.
TEST_F(EventsTest, StillDownSeesItsOwnMouseUpAndWaitMouseUpTakesIt)
{
    headless::MouseDown(Point { 10, 10 });
    headless::MouseMove(Point { 10, 20 }, 0, 3);
    headless::MouseUp(Point { 10, 30 }, 0, 1, 3);
    EventRecord ev;
    // The press must leave the queue first, so that the start tick is read with the button held
    // and only the move and the release still to come.
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    std::vector<short> seen;
    UInt32 start = TickCount();
    while (WaitMouseUp()) {
        Point p;
        GetGlobalMouse(&p);
        // Repeated polls at one position add nothing. Point is { v, h }, so h is 10 at the press
        // and 20 after the move; 30 is not seen, because the release makes WaitMouseUp false
        // before the body runs again.
        if (seen.empty() || seen.back() != p.h)
            seen.push_back(p.h);
    }
    EXPECT_EQ(seen, (std::vector<short> { 10, 20 }));
    // 3 ticks to the move plus 3 to the release.
    EXPECT_EQ(TickCount() - start, 6u); // polling lets the clock run to each input
    EXPECT_FALSE(Button());
    EXPECT_FALSE(EventAvail(mUpMask, &ev)); // WaitMouseUp took the mouse-up

    // StillDown leaves it for the event loop.
    headless::MouseDown(Point { 1, 1 });
    headless::MouseUp(Point { 1, 2 }, 0, 1, 2);
    WaitNextEvent(mDownMask, &ev, 0, nullptr);
    while (StillDown()) { }
    ASSERT_TRUE(WaitNextEvent(mUpMask, &ev, 0, nullptr));
    EXPECT_EQ(ev.where.h, 2);
}

TEST_F(EventsTest, TrackMouseLocationReportsDragsReleaseCancelAndTimeOut)
{
    // The press is taken out of the queue before the table runs. Left there, it would end the
    // first tracking with kMouseTrackingMouseDown.
    headless::MouseDown(Point { 50, 50 });
    headless::DeliverAll();
    Drain();
    struct Case {
        const char* what;
        void (*script)();
        OptionBits options;
        EventTimeout timeout;
        MouseTrackingResult expected;
        short h;
    };
    // The rows depend on their order, since pointer, button and modifiers carry over. The drag
    // leaves h at 60, which the next three rows expect. Shift stays down after "modifiers", so the
    // later inputs pass shiftKey too; without it they would count as another modifier change. The
    // release comes last because the others need the button held.
    const Case cases[] = {
        { "drag",
            [] {
                headless::MouseMove(Point { 50, 60 }, 0, 2);
            },
            0, 0, kMouseTrackingMouseDragged, 60 },
        { "modifiers", [] { headless::KeyDown(kVK_Shift, shiftKey, 2); }, 0, 0,
            kMouseTrackingKeyModifiersChanged, 60 },
        { "escape", [] { headless::KeyDown(kVK_Escape, shiftKey, 2); }, 0, 0, kMouseTrackingUserCancelled,
            60 },
        { "time-out", [] {}, 0, 0.5, kMouseTrackingTimedOut, 60 },
        { "release, left queued",
            [] {
                headless::MouseUp(Point { 50, 70 }, shiftKey, 1, 2);
            },
            kTrackMouseLocationOptionDontConsumeMouseUp, 0, kMouseTrackingMouseUp, 70 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.script();
        Point where {};
        UInt32 mods = 0;
        MouseTrackingResult result = 0;
        UInt32 start = TickCount();
        // A time-out of 0 does not return at once: the scripted inputs arrive 2 ticks later and
        // are still reported.
        ASSERT_EQ(
            TrackMouseLocationWithOptions(nullptr, c.options, c.timeout, &where, &mods, &result), noErr);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(where.h, c.h);
        // Half a second is 30 ticks at 60 a second. Nothing is scripted in that row, so the clock
        // has to advance by polling alone.
        if (c.timeout > 0) {
            EXPECT_EQ(TickCount() - start, 30u);
        }
    }
    EventRecord ev;
    EXPECT_TRUE(WaitNextEvent(mUpMask, &ev, 0, nullptr)); // the release stayed in the queue

    // With the button up, a press ends the tracking.
    headless::MouseDown(Point { 50, 70 }, 0, 1, 4);
    // The release was taken just above, so this call starts with the button up and meets the press
    // 4 ticks later.
    MouseTrackingResult result = 0;
    ASSERT_EQ(TrackMouseLocation(nullptr, nullptr, &result), noErr);
    EXPECT_EQ(result, kMouseTrackingMouseDown);
}

// A quick click arrives whole before the tracking looks (a menu left open by a click, then
// chosen from): the press comes first and then the release, and neither stays queued.
TEST_F(EventsTest, TrackMouseLocationReportsAQueuedClickPressFirst)
{
    headless::MouseDown(Point { 40, 40 });
    headless::MouseUp(Point { 40, 40 }, 0, 1, 0);
    // Both halves of the click are queued before the first call, so the button is already up when
    // tracking starts. The result must come from the queued events in order, not from the current
    // button state.
    headless::DeliverAll();
    MouseTrackingResult result = 0;
    ASSERT_EQ(TrackMouseLocation(nullptr, nullptr, &result), noErr);
    EXPECT_EQ(result, kMouseTrackingMouseDown);
    ASSERT_EQ(TrackMouseLocation(nullptr, nullptr, &result), noErr);
    EXPECT_EQ(result, kMouseTrackingMouseUp);
    EventRecord ev;
    EXPECT_FALSE(EventAvail(mDownMask | mUpMask, &ev));
}

TEST_F(EventsTest, WaitMouseMovedNeedsMoreThanTheThreshold)
{
    // Both moves are in before the call, and the last one is 5 away from the start in h.
    headless::MouseDown(Point { 100, 100 });
    headless::MouseMove(Point { 103, 104 }, 0, 1);
    headless::MouseMove(Point { 100, 105 }, 0, 1);
    headless::DeliverAll();
    EXPECT_TRUE(WaitMouseMoved(Point { 100, 100 }));

    // Here the pointer is 2 off on both axes when the button goes up a tick later, so the wait
    // ends with false.
    headless::MouseMove(Point { 102, 102 }, 0, 1);
    headless::MouseUp(Point { 102, 102 }, 0, 1, 1);
    EXPECT_FALSE(WaitMouseMoved(Point { 100, 100 }));
}

TEST(KeyMapping, HardwareCodesMapToVirtualCodesByUsPosition)
{
    struct Row {
        unsigned evdev;
        int vk;
    };
    // evdev codes; X11 codes are 8 more.
    const Row rows[] = {
        { 30, kVK_ANSI_A },
        { 32, kVK_ANSI_D },
        { 47, kVK_ANSI_V },
        { 18, kVK_ANSI_E },
        { 37, kVK_ANSI_K },
        { 1, kVK_Escape },
        { 29, kVK_Command },
        { 42, kVK_Shift },
        { 56, kVK_Option },
        { 125, kVK_Control },
        { 102, kVK_Home },
        { 104, kVK_PageUp },
        { 111, kVK_ForwardDelete },
        { 107, kVK_End },
        { 109, kVK_PageDown },
        { 59, kVK_F1 },
        { 60, kVK_F2 },
        { 61, kVK_F3 },
        { 62, kVK_F4 },
        { 105, kVK_LeftArrow },
        { 106, kVK_RightArrow },
        { 108, kVK_DownArrow },
        { 103, kVK_UpArrow },
        { 28, kVK_Return },
        { 96, kVK_ANSI_KeypadEnter },
        { 14, kVK_Delete },
        { 52, kVK_ANSI_Period },
    };
    // Both directions are checked with the X11 code: evdev 30 is 38, which gives kVK_ANSI_A, and
    // that key must give 38 again.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.evdev);
        EXPECT_EQ(backend::VirtualKeyForHardwareCode(r.evdev + 8), r.vk);
        EXPECT_EQ(backend::HardwareCodeForVirtualKey(unsigned(r.vk)), int(r.evdev + 8));
    }
    // 0 lies below the offset of 8, where an unchecked unsigned subtraction would wrap; the other
    // two values lie far past any key.
    EXPECT_EQ(backend::VirtualKeyForHardwareCode(0), backend::kNoKey);
    EXPECT_EQ(backend::VirtualKeyForHardwareCode(100000), backend::kNoKey);
    EXPECT_EQ(backend::HardwareCodeForVirtualKey(500), backend::kNoKey);
}

TEST(KeyMapping, CharactersOfKeys)
{
    struct Row {
        UInt16 vk;
        UInt16 mods;
        UInt8 ch;
    };
    // Control turns a letter into its place in the alphabet, A into 1 and E into 5, while Command
    // leaves the character alone. Escape and keypad Clear share 27, and a modifier key by itself
    // gives 0.
    const Row rows[] = {
        { kVK_ANSI_A, 0, 'a' },
        { kVK_ANSI_A, shiftKey, 'A' },
        { kVK_ANSI_A, alphaLock, 'A' },
        { kVK_ANSI_A, controlKey, 1 },
        { kVK_ANSI_E, controlKey, 5 },
        { kVK_ANSI_2, shiftKey, '@' },
        { kVK_ANSI_Period, cmdKey, '.' },
        { kVK_Return, 0, kReturnCharCode },
        { kVK_ANSI_KeypadEnter, 0, kEnterCharCode },
        { kVK_Escape, 0, 27 },
        { kVK_ANSI_KeypadClear, 0, 27 },
        { kVK_Home, 0, 1 },
        { kVK_End, 0, 4 },
        { kVK_Help, 0, 5 },
        { kVK_Delete, 0, 8 },
        { kVK_Tab, 0, 9 },
        { kVK_PageUp, 0, 11 },
        { kVK_PageDown, 0, 12 },
        { kVK_LeftArrow, 0, 28 },
        { kVK_RightArrow, 0, 29 },
        { kVK_UpArrow, 0, 30 },
        { kVK_DownArrow, 0, 31 },
        { kVK_ForwardDelete, 0, 127 },
        { kVK_F1, 0, kFunctionKeyCharCode },
        { kVK_Shift, 0, 0 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.vk);
        EXPECT_EQ(backend::UsLayoutChar(r.vk, r.mods), r.ch);
        // A fresh state for each row keeps one translation from affecting the next. The key code
        // sits in the low byte and the modifiers in the high byte, and the whole result must equal
        // the single character.
        UInt32 state = 0;
        EXPECT_EQ(
            KeyTranslate(qb::events::CurrentKeyLayout(), UInt16(r.vk | (r.mods & 0xFF00)), &state), r.ch);
    }
}

TEST(KeyMapping, MacRomanRoundTripsAndRefusesWhatItLacks)
{
    // A round trip over the 256 codes also proves that no two of them share a Unicode value.
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(backend::UnicodeToMacRoman(backend::MacRomanToUnicode(UInt8(c))), c) << c;
    EXPECT_EQ(backend::MacRomanToUnicode(0x8E), 0xE9u); // é
    EXPECT_EQ(backend::MacRomanToUnicode(0xDB), 0x20ACu); // €
    // 0 is also the right answer for U+0000, so a caller cannot tell the two apart by the result
    // alone.
    EXPECT_EQ(backend::UnicodeToMacRoman(0x4E2D), 0); // not in the encoding
    EXPECT_EQ(backend::UnicodeToMacRoman(0x00E4), 0x8A); // ä
}

} // namespace
