// Update regions: invalidating and validating in local coordinates, update events, the update
// pass and what the window shows.
#include "windows_fixture.h"

using namespace qb;

namespace {

Rect UpdateBounds(WindowPtr w)
{
    Rect r {};
    GetWindowBounds(w, kWindowUpdateRgn, &r);
    return r;
}

bool Same(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

TEST_F(WindowsTest, ShowingAWindowAsksForItsWholeContent)
{
    WindowPtr back = Doc(R(10, 40, 110, 140));
    WindowPtr front = Doc(R(200, 40, 300, 140));
    WindowPtr hidden = Doc(R(400, 40, 500, 140), false);
    InvalWindowRect(hidden, &hidden->portRect);
    EXPECT_TRUE(Same(UpdateBounds(front), R(200, 40, 300, 140)));

    // Update events come after activates, front to back, and never for hidden windows; each
    // comes again until the window is drawn.
    auto next = [] {
        EventRecord ev;
        bool got = WaitNextEvent(everyEvent, &ev, 0, nullptr);
        return got ? std::make_pair(ev.what, ev.message) : std::make_pair(EventKind(nullEvent), uintptr_t(0));
    };
    EXPECT_EQ(next(), std::make_pair(EventKind(activateEvt), uintptr_t(front)));
    EXPECT_EQ(next(), std::make_pair(EventKind(updateEvt), uintptr_t(front)));
    EXPECT_EQ(next(), std::make_pair(EventKind(updateEvt), uintptr_t(front)));
    BeginUpdate(front);
    EndUpdate(front);
    EXPECT_EQ(next(), std::make_pair(EventKind(updateEvt), uintptr_t(back)));
    BeginUpdate(back);
    EndUpdate(back);
    EXPECT_EQ(next().first, nullEvent);
}

TEST_F(WindowsTest, BeginUpdateLimitsDrawingToTheUpdateRegion)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    BeginUpdate(w);
    EndUpdate(w);
    Rect part = R(10, 20, 50, 60); // local
    InvalWindowRect(w, &part);
    EXPECT_TRUE(Same(UpdateBounds(w), R(110, 120, 150, 160)));

    BeginUpdate(w);
    Rect vis;
    GetRegionBounds(w->visRgn, &vis);
    EXPECT_TRUE(Same(vis, part));
    EXPECT_TRUE(EmptyRgn(w->updateRgn));
    // Drawing now lands inside the update region only.
    SetPort(w);
    ForeColor(blackColor);
    PaintRect(&w->portRect);
    EndUpdate(w);
    GetRegionBounds(w->visRgn, &vis);
    EXPECT_TRUE(Same(vis, w->portRect));
    auto px = headless::WindowPixels(w);
    ASSERT_NE(px.pixels, nullptr);
    auto at = [&](int h, int v) { return px.pixels[v * (px.rowBytes / 4) + h] & 0xFFFFFF; };
    EXPECT_EQ(at(10, 20), 0u);
    EXPECT_EQ(at(49, 59), 0u);
    EXPECT_EQ(at(50, 60), 0xFFFFFFu);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(updateMask, &ev, 0, nullptr));
}

// Drawing between BeginUpdate and EndUpdate moves the port's origin (each pane draws at its
// own), and the update may begin at an origin a pane left behind: whatever the two origins,
// the window's visible region afterwards still covers the whole window, so the next update
// draws.
TEST_F(WindowsTest, TheVisibleRegionSurvivesAnOriginMovedDuringTheUpdate)
{
    const struct {
        Point atBegin, atEnd; // origins as (v, h)
    } rows[] = { { { 0, 0 }, { -27, -25 } }, { { -27, -25 }, { 0, 0 } }, { { 5, 8 }, { -40, 12 } } };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.atBegin.h) + "," + std::to_string(row.atBegin.v) + " -> "
            + std::to_string(row.atEnd.h) + "," + std::to_string(row.atEnd.v));
        WindowPtr w = Doc(R(100, 100, 300, 250));
        SetPort(w);
        SetOrigin(row.atBegin.h, row.atBegin.v);
        InvalWindowRect(w, &w->portRect);
        BeginUpdate(w);
        SetOrigin(row.atEnd.h, row.atEnd.v);
        EndUpdate(w);
        SetOrigin(0, 0);
        Rect vis;
        GetRegionBounds(w->visRgn, &vis);
        EXPECT_TRUE(Same(vis, w->portRect));
        // And the next update draws where it was asked for.
        Rect part = R(10, 20, 50, 60);
        InvalWindowRect(w, &part);
        BeginUpdate(w);
        ForeColor(blackColor);
        PaintRect(&w->portRect);
        EndUpdate(w);
        auto px = headless::WindowPixels(w);
        ASSERT_NE(px.pixels, nullptr);
        EXPECT_EQ(px.pixels[30 * (px.rowBytes / 4) + 20] & 0xFFFFFF, 0u);
    }
}

TEST_F(WindowsTest, InvalidatingFollowsTheOriginAndStaysInTheContent)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    BeginUpdate(w);
    EndUpdate(w);
    SetPort(w);
    SetOrigin(1000, -50);
    Rect local = R(1000, -50, 1010, -40); // the port's top-left corner
    InvalWindowRect(w, &local);
    EXPECT_TRUE(Same(UpdateBounds(w), R(100, 100, 110, 110)));
    Rect part = R(1002, -48, 1004, -46);
    ValidWindowRect(w, &part);
    RgnHandle rgn = NewRgn();
    GetWindowRegion(w, kWindowUpdateRgn, rgn);
    EXPECT_FALSE(PtInRgn(P(102, 102), rgn));
    EXPECT_TRUE(PtInRgn(P(101, 101), rgn));
    SetOrigin(0, 0);

    // Outside the content nothing is kept; regions work the same as rectangles.
    Rect outside = R(-50, -50, 500, 20);
    RectRgn(rgn, &outside);
    InvalWindowRgn(w, rgn);
    EXPECT_TRUE(Same(UpdateBounds(w), R(100, 100, 300, 120)));
    ValidWindowRgn(w, rgn);
    EXPECT_TRUE(EmptyRgn(w->updateRgn));
    DisposeRgn(rgn);
}

TEST_F(WindowsTest, AnUpdateHandlerReplacesTheUpdateEvent)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    static int calls = 0;
    calls = 0;
    auto draw = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        WindowRef win = nullptr;
        GetEventParameter(e, kEventParamDirectObject, typeWindowRef, nullptr, sizeof win, nullptr, &win);
        ++calls;
        BeginUpdate(win);
        EndUpdate(win);
        return noErr;
    };
    Install(GetWindowEventTarget(w), draw, { { kEventClassWindow, kEventWindowUpdate } }, nullptr);
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(updateMask, &ev, 0, nullptr));
    EXPECT_EQ(calls, 1);

    // A handler that claims the event without drawing is asked once per wait, not in a loop.
    auto lazy = [](EventHandlerCallRef, EventRef, void*) -> OSStatus {
        ++calls;
        return noErr;
    };
    Install(GetWindowEventTarget(w), lazy, { { kEventClassWindow, kEventWindowUpdate } }, nullptr);
    InvalWindowRect(w, &w->portRect);
    calls = 0;
    EXPECT_FALSE(WaitNextEvent(updateMask, &ev, 20, nullptr));
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowsTest, AWindowDrawnAndInvalidatedAgainWhileTheWaitSleepsIsDrawnAgainAtOnce)
{
    // As a drop from another program does: it arrives while the program sleeps in its wait, after
    // the window was drawn in that same wait, and changes the window's content.
    WindowPtr w = Doc(R(100, 100, 300, 250));
    static int draws = 0;
    draws = 0;
    auto draw = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        WindowRef win = nullptr;
        GetEventParameter(e, kEventParamDirectObject, typeWindowRef, nullptr, sizeof win, nullptr, &win);
        ++draws;
        BeginUpdate(win);
        EndUpdate(win);
        return noErr;
    };
    Install(GetWindowEventTarget(w), draw, { { kEventClassWindow, kEventWindowUpdate } }, nullptr);
    auto change = [](EventLoopTimerRef, void* window) {
        WindowPtr win = static_cast<WindowPtr>(window);
        InvalWindowRect(win, &win->portRect);
    };
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0, change, w, &timer), noErr);
    EventRecord ev;
    EXPECT_FALSE(WaitNextEvent(updateMask, &ev, 60, nullptr));
    EXPECT_EQ(draws, 2);
    EXPECT_TRUE(EmptyRgn(w->updateRgn));
    RemoveEventLoopTimer(timer);
}

TEST_F(WindowsTest, ContentSitsBelowTheStripInTheWindowBuffer)
{
    qb::windows::SetDefaultStripHeight(20);
    WindowPtr w = Doc(R(100, 100, 300, 250));
    EXPECT_EQ(qb::windows::StripHeight(w), 20);
    Rect structure;
    GetWindowBounds(w, kWindowStructureRgn, &structure);
    EXPECT_TRUE(Same(structure, R(99, 100 - 20 - 22, 301, 251)));
    EXPECT_TRUE(Same(headless::WindowClientBounds(w), R(100, 80, 300, 250)));
    WindowPtr found = nullptr;
    EXPECT_EQ(FindWindow(P(150, 90), &found), inMenuBar);
    EXPECT_EQ(found, w);

    SetPort(w);
    RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    Rect dot = R(0, 0, 1, 1);
    PaintRect(&dot);
    auto px = headless::WindowPixels(w);
    ASSERT_EQ(px.height, 170);
    EXPECT_EQ(px.pixels[20 * (px.rowBytes / 4)] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px.pixels[0] & 0xFFFFFF, 0xFFFFFFu); // the strip is the menu code's
    auto strip = qb::windows::StripPixels(w);
    EXPECT_EQ(strip.height, 20);
    EXPECT_EQ(strip.pixels, px.pixels);

    // A dialog has no strip.
    const Rect box = R(400, 100, 500, 200);
    WindowPtr dialog = NewCWindow(nullptr, &box, nullptr, true, movableDBoxProc, nullptr, false, 0);
    EXPECT_EQ(qb::windows::StripHeight(dialog), 0);
}

TEST_F(WindowsTest, PaintOneErasesAndInvalidatesTheClobberedPart)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    BeginUpdate(w);
    SetPort(w);
    ForeColor(blackColor);
    PaintRect(&w->portRect);
    EndUpdate(w);
    RgnHandle clobbered = NewRgn();
    SetRectRgn(clobbered, 50, 50, 110, 110); // global, overlaps the corner
    PaintOne(w, clobbered);
    EXPECT_TRUE(Same(UpdateBounds(w), R(100, 100, 110, 110)));
    auto px = headless::WindowPixels(w);
    EXPECT_EQ(px.pixels[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px.pixels[11] & 0xFFFFFF, 0u);
    DisposeRgn(clobbered);
}

} // namespace
