// Window layering, activation, modal windows, sheets, suspend, and how clicks reach windows.
#include "windows_fixture.h"

using namespace qb;
using Activation = std::pair<WindowPtr, bool>;

namespace {

TEST_F(WindowsTest, FloatersStayInFrontAndNewWindowsGoWhereAsked)
{
    WindowPtr a = Doc(R(10, 40, 210, 240));
    WindowPtr b = Doc(R(30, 60, 230, 260));
    WindowPtr back = Doc(R(50, 80, 250, 280), true, zoomDocProc, nullptr);
    const Rect paletteBounds = R(400, 40, 500, 140);
    WindowPtr palette = NewCWindow(nullptr, &paletteBounds, nullptr, true, floatProc, nullptr, true, 0);
    WindowPtr hidden = Doc(R(0, 40, 100, 140), false);

    EXPECT_EQ(Order(), (std::vector<WindowRef> { palette, hidden, b, a, back }));
    EXPECT_EQ(FrontWindow(), palette);
    EXPECT_EQ(FrontNonFloatingWindow(), b);
    EXPECT_EQ(GetFrontWindowOfClass(kFloatingWindowClass, true), palette);
    EXPECT_EQ(GetFrontWindowOfClass(kDocumentWindowClass, true), b);
    EXPECT_TRUE(IsWindowHilited(b));
    EXPECT_FALSE(IsWindowHilited(a));
    EXPECT_TRUE(IsWindowHilited(palette)); // floaters are hilited while shown

    SelectWindow(back);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { palette, back, hidden, b, a }));
    EXPECT_EQ(FrontNonFloatingWindow(), back);
    // The backend gets the order of what is on screen.
    EXPECT_EQ(headless::NativeStackingOrder(), (std::vector<const void*> { palette, back, b, a }));
    EXPECT_TRUE(headless::WindowFocused(back));

    SendBehind(back, a);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { palette, hidden, b, a, back }));
    SendBehind(palette, nullptr); // stays in its layer
    EXPECT_EQ(Order().front(), palette);
    EXPECT_EQ(FrontNonFloatingWindow(), b);

    // Changing a window's class moves it between the layers.
    ASSERT_EQ(HIWindowChangeClass(a, kUtilityWindowClass), noErr);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { a, palette, hidden, b, back }));
    EXPECT_EQ(FrontNonFloatingWindow(), b);
}

TEST_F(WindowsTest, ActivateEventsFollowTheFrontWindow)
{
    WindowPtr a = Doc(R(10, 40, 210, 240));
    EXPECT_EQ(Activations(), (std::vector<Activation> { { a, true } }));

    WindowPtr b = Doc(R(30, 60, 230, 260));
    EXPECT_EQ(Activations(), (std::vector<Activation> { { a, false }, { b, true } }));
    HideWindow(b);
    EXPECT_EQ(Activations(), (std::vector<Activation> { { b, false }, { a, true } }));
    ShowWindow(b); // shown in front again
    EXPECT_EQ(Activations(), (std::vector<Activation> { { a, false }, { b, true } }));

    // Back and forth before anyone looks: the events cancel.
    SelectWindow(a);
    SelectWindow(b);
    EXPECT_TRUE(Activations().empty());

    // Deactivates come before activates even when the mask takes activates only.
    EventRecord ev;
    SelectWindow(a);
    ASSERT_TRUE(WaitNextEvent(activMask, &ev, 0, nullptr));
    EXPECT_EQ(ev.message, uintptr_t(b));
    EXPECT_EQ(ev.modifiers & activeFlag, 0);

    // A window that goes takes its pending events with it.
    DisposeWindow(b);
    EXPECT_EQ(Activations(), (std::vector<Activation> { { a, true } }));
    WindowPtr c = Doc(R(0, 40, 100, 140));
    DisposeWindow(c);
    EXPECT_EQ(Activations(), (std::vector<Activation> {}));
    EXPECT_TRUE(IsWindowHilited(a));
}

TEST_F(WindowsTest, ModalWindowsKeepTheFrontAndTheActivation)
{
    WindowPtr d1 = Doc(R(10, 40, 210, 240));
    WindowPtr d2 = Doc(R(30, 60, 230, 260));
    const Rect box = R(100, 100, 300, 200);
    WindowPtr m = NewCWindow(nullptr, &box, nullptr, true, movableDBoxProc, kFirstWindowOfClass, false, 0);
    Drain();

    SelectWindow(d1);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { m, d1, d2 }));
    EXPECT_EQ(FrontNonFloatingWindow(), m);
    EXPECT_TRUE(Activations().empty());

    // Two stacked modal windows: a selected document goes behind both.
    WindowPtr m2 = NewCWindow(nullptr, &box, nullptr, true, dBoxProc, nullptr, false, 0);
    SelectWindow(m2);
    SelectWindow(d2);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { m2, m, d2, d1 }));
    EXPECT_EQ(Activations(), (std::vector<Activation> { { m, false }, { m2, true } }));

    // A hidden modal window blocks nothing; a window made modal does.
    HideWindow(m2);
    HideWindow(m);
    SelectWindow(d1);
    EXPECT_EQ(FrontNonFloatingWindow(), d1);
    ASSERT_EQ(SetWindowModality(d2, kWindowModalityAppModal, nullptr), noErr);
    SelectWindow(d2);
    SelectWindow(d1);
    EXPECT_EQ(FrontNonFloatingWindow(), d2);
    WindowModality modality = 0;
    GetWindowModality(d2, &modality, nullptr);
    EXPECT_EQ(modality, kWindowModalityAppModal);
}

TEST_F(WindowsTest, SheetsSitInFrontOfTheirParent)
{
    WindowPtr parent = Doc(R(100, 100, 500, 400));
    WindowPtr other = Doc(R(50, 50, 250, 250), true, zoomDocProc, nullptr);
    const Rect sheetBounds = R(0, 0, 200, 100);
    WindowRef sheet = nullptr;
    ASSERT_EQ(CreateNewWindow(kSheetWindowClass, 0, &sheetBounds, &sheet), noErr);
    Drain();

    ASSERT_EQ(ShowSheetWindow(sheet, parent), noErr);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { sheet, parent, other }));
    EXPECT_EQ(Activations(), (std::vector<Activation> { { parent, false }, { sheet, true } }));
    Rect c;
    GetWindowBounds(sheet, kWindowContentRgn, &c);
    EXPECT_EQ(c.top, 100); // right under the parent's strip (none here)
    EXPECT_EQ(c.left, 200); // centred
    WindowRef p = nullptr;
    GetSheetWindowParent(sheet, &p);
    EXPECT_EQ(p, parent);

    SelectWindow(other);
    EXPECT_EQ(Order(), (std::vector<WindowRef> { other, sheet, parent }));
    SelectWindow(parent); // the sheet comes along, in front
    EXPECT_EQ(Order(), (std::vector<WindowRef> { sheet, parent, other }));
    EXPECT_EQ(FrontNonFloatingWindow(), sheet);

    Drain();
    ASSERT_EQ(HideSheetWindow(sheet), noErr);
    EXPECT_EQ(Activations(), (std::vector<Activation> { { sheet, false }, { parent, true } }));
    EXPECT_EQ(FrontNonFloatingWindow(), parent);
}

TEST_F(WindowsTest, FloatersThatHideOnSuspendComeBackOnResume)
{
    WindowPtr doc = Doc(R(10, 40, 210, 240));
    const Rect paletteBounds = R(400, 40, 500, 140);
    WindowPtr palette = NewCWindow(nullptr, &paletteBounds, nullptr, true, floatProc, nullptr, true, 0);
    ChangeWindowAttributes(palette, kWindowHideOnSuspendAttribute, 0);
    Drain();

    headless::SetApplicationActive(false);
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].what, osEvt);
    EXPECT_FALSE(headless::WindowShown(palette));
    EXPECT_TRUE(IsWindowVisible(palette)); // still visible to the application
    EXPECT_EQ(FrontWindow(), doc);

    // Activation changes while suspended make no activate events.
    WindowPtr doc2 = Doc(R(30, 60, 230, 260));
    EXPECT_TRUE(Activations().empty());
    EXPECT_EQ(FrontNonFloatingWindow(), doc2);

    headless::SetApplicationActive(true);
    Drain();
    EXPECT_TRUE(headless::WindowShown(palette));
    EXPECT_EQ(FrontWindow(), palette);
}

struct ClickLog {
    int activations = 0;
    int contentClicks = 0;
    ClickActivationResult answer = kActivateAndHandleClick;
    bool swallow = false;
};

TEST_F(WindowsTest, AClickOnAnInactiveWindowAsksHowItActivates)
{
    WindowPtr back = Doc(R(10, 40, 210, 240));
    WindowPtr front = Doc(R(300, 40, 500, 240));
    Drain();
    ClickLog log;
    auto onActivation = [](EventHandlerCallRef, EventRef e, void* d) -> OSStatus {
        auto* log = static_cast<ClickLog*>(d);
        ++log->activations;
        if (log->answer == kActivateAndHandleClick)
            return eventNotHandledErr;
        SetEventParameter(
            e, kEventParamClickActivation, typeClickActivationResult, sizeof log->answer, &log->answer);
        return noErr;
    };
    auto onContent = [](EventHandlerCallRef, EventRef, void* d) -> OSStatus {
        auto* log = static_cast<ClickLog*>(d);
        ++log->contentClicks;
        if (log->swallow) {
            log->swallow = false;
            return noErr;
        }
        return eventNotHandledErr;
    };
    for (WindowPtr w : { back, front }) {
        Install(GetWindowEventTarget(w), onActivation,
            { { kEventClassWindow, kEventWindowGetClickActivation } }, &log);
        Install(
            GetWindowEventTarget(w), onContent, { { kEventClassWindow, kEventWindowClickContentRgn } }, &log);
    }

    // Passed on: the press becomes a mouse-down record; the application selects the window.
    headless::Click(P(100, 100));
    auto evs = Drain(mDownMask);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(log.activations, 1);
    EXPECT_EQ(log.contentClicks, 1);

    // "Do not activate, handle the click", and the content click consumed once.
    log.answer = kDoNotActivateAndHandleClick;
    log.swallow = true;
    headless::Click(P(100, 100));
    EXPECT_TRUE(Drain(mDownMask).empty());
    EXPECT_EQ(log.activations, 2);
    EXPECT_EQ(FrontNonFloatingWindow(), front);

    // Ignored clicks end there.
    log.answer = kDoNotActivateAndIgnoreClick;
    headless::Click(P(100, 100));
    EXPECT_TRUE(Drain(mDownMask).empty());
    EXPECT_EQ(log.contentClicks, 2);

    // The active window is not asked.
    headless::Click(P(400, 100));
    EXPECT_EQ(Drain(mDownMask).size(), 1u);
    EXPECT_EQ(log.activations, 3);
    EXPECT_EQ(log.contentClicks, 3);
}

TEST_F(WindowsTest, MouseEventsGoToTheWindowUnderThePointerFirst)
{
    WindowPtr left = Doc(R(10, 40, 210, 240));
    WindowPtr right = Doc(R(300, 40, 500, 240));
    static std::vector<void*> seen;
    seen.clear();
    auto onDown = [](EventHandlerCallRef, EventRef, void* d) -> OSStatus {
        seen.push_back(d);
        return eventNotHandledErr;
    };
    Install(GetWindowEventTarget(left), onDown, { { kEventClassMouse, kEventMouseDown } }, left);
    Install(GetWindowEventTarget(right), onDown, { { kEventClassMouse, kEventMouseDown } }, right);
    Install(GetApplicationEventTarget(), onDown, { { kEventClassMouse, kEventMouseDown } }, nullptr);
    headless::Click(P(400, 100));
    headless::Click(P(100, 100));
    headless::Click(P(700, 700)); // the desktop
    Drain();
    EXPECT_EQ(seen, (std::vector<void*> { right, nullptr, left, nullptr, nullptr }));
}

TEST_F(WindowsTest, AClickOnAWindowTheWindowManagerFocusedKeepsTheFocusThereUntilItIsHandled)
{
    WindowPtr a = Doc(R(10, 40, 210, 240));
    WindowPtr b = Doc(R(300, 40, 500, 240));
    SelectWindow(a);
    Drain();
    ASSERT_TRUE(headless::WindowFocused(a));
    // The window manager focuses b and the user clicks in it while the application is busy:
    // the loop turns a few times before the click is taken.
    headless::UserFocus(b);
    headless::MouseDown(P(400, 140));
    EventRecord ev;
    for (int turn = 0; turn < 4; ++turn)
        EventAvail(keyDownMask, &ev);
    EXPECT_TRUE(headless::WindowFocused(b));
    // Taken, and b selected by its handling: b keeps the focus.
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    SelectWindow(b);
    Drain();
    EXPECT_EQ(FrontNonFloatingWindow(), b);
    EXPECT_TRUE(headless::WindowFocused(b));
}

TEST_F(WindowsTest, AClickInTheActiveWindowAfterAFocusOnAnotherOneDecides)
{
    WindowPtr a = Doc(R(10, 40, 210, 240));
    WindowPtr b = Doc(R(300, 40, 500, 240));
    SelectWindow(a);
    Drain();
    // b's focus comes late, and the user clicks in a before it is taken: a stays in front.
    headless::UserFocus(b);
    headless::UserFocus(a);
    headless::MouseDown(P(100, 140));
    EventRecord ev;
    for (int turn = 0; turn < 4; ++turn)
        EventAvail(keyDownMask, &ev);
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    Drain();
    EXPECT_EQ(FrontNonFloatingWindow(), a);
    EXPECT_TRUE(headless::WindowFocused(a));
    // Without a click, b's focus is the window manager's choice and is taken, though a focus on
    // a follows it: as when the application comes back, and the palette shown again pushes our
    // order (focusing a) before b's focus is taken.
    const Rect paletteBounds = R(600, 40, 700, 140);
    WindowPtr palette = NewCWindow(nullptr, &paletteBounds, nullptr, true, floatProc, nullptr, true, 0);
    ChangeWindowAttributes(palette, kWindowHideOnSuspendAttribute, 0);
    for (bool suspend : { false, true }) {
        SelectWindow(a);
        Drain();
        if (suspend) {
            headless::SetApplicationActive(false);
            Drain();
        }
        headless::UserFocus(b);
        EventAvail(keyDownMask, &ev);
        headless::UserFocus(a);
        for (int turn = 0; turn < 4; ++turn)
            EventAvail(keyDownMask, &ev);
        Drain();
        EXPECT_EQ(FrontNonFloatingWindow(), b) << (suspend ? "on resume" : "");
    }
}

TEST_F(WindowsTest, WindowManagerButtonsArriveAsClicksInTheirBoxes)
{
    WindowPtr w = Doc(R(100, 100, 400, 300));
    const Rect plainBounds = R(500, 100, 600, 200);
    WindowPtr noClose = NewCWindow(nullptr, &plainBounds, nullptr, true, noGrowDocProc, nullptr, false, 0);
    Drain();

    headless::UserClose(w);
    headless::UserClose(noClose); // has no close box: nothing
    auto evs = Drain();
    ASSERT_EQ(evs.size(), 1u);
    ASSERT_EQ(evs[0].what, mouseDown);
    WindowPtr found = nullptr;
    EXPECT_EQ(FindWindow(evs[0].where, &found), inGoAway);
    EXPECT_EQ(found, w);
    EXPECT_TRUE(TrackGoAway(w, evs[0].where));

    headless::UserZoom(w);
    evs = Drain();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(FindWindow(evs[0].where, &found), inZoomOut);
    EXPECT_TRUE(TrackBox(w, evs[0].where, inZoomOut));
    Point ideal { 32767, 32767 };
    ZoomWindowIdeal(w, inZoomOut, &ideal);
    headless::UserZoom(w);
    evs = Drain();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(FindWindow(evs[0].where, &found), inZoomIn);
}

} // namespace

#include "platform/icons/cursors.h"

namespace {

TEST_F(WindowsTest, TheBackendShowsTheCursorState)
{
    InitCursor();
    SetThemeCursor(kThemeIBeamCursor);
    EXPECT_TRUE(headless::CursorShown());
    EXPECT_EQ(headless::CursorThemeName(), qb::cursors::Current().themeName);
    EXPECT_FALSE(headless::CursorThemeName().empty());
    HideCursor();
    EXPECT_FALSE(headless::CursorShown());
    ShowCursor();
    ObscureCursor();
    EXPECT_FALSE(headless::CursorShown());
    headless::MouseMove(P(3, 4)); // moving brings it back
    headless::DeliverAll();
    EXPECT_TRUE(headless::CursorShown());
    InitCursor();
}

} // namespace
