// Clicks travel down the tree to the deepest view under them, in that view's frame (or port)
// coordinates; the mouse-up goes to the view that took the click; the wheel reaches the view
// under the pointer; click counting, target changes and the first click of a background window.
#include "views_fixture.h"

using namespace vtest;

namespace {

class Clicks : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        director = NewDirector("doc");
        window = director->OpenWindow(R(100, 100, 500, 400));
        outer = new TestPane(window, 300, 250, 10, 20);
        inner = new TestPane(outer, 100, 80, 30, 40);
    }
    void ClickAt(CWindow* w, short h, short v, UInt16 modifiers = 0)
    {
        qb::headless::Click(Global(w, h, v), modifiers);
        RunSteps();
    }
    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    TestPane* outer = nullptr;
    TestPane* inner = nullptr;
};

// A command target that will not give the target up.
struct Stubborn : CBureaucrat {
    explicit Stubborn(CBureaucrat* supervisor)
        : CBureaucrat(supervisor)
    {
    }
    bool BecomeTarget(bool become) override { return become ? CBureaucrat::BecomeTarget(true) : false; }
};

TEST_F(Clicks, TheDeepestViewGetsTheClickInItsFrameCoordinates)
{
    ClickAt(window, 45, 67);
    ASSERT_EQ(inner->presses.size(), 1u);
    EXPECT_EQ(inner->presses[0].h, 5);
    EXPECT_EQ(inner->presses[0].v, 7);
    EXPECT_TRUE(outer->presses.empty());
    ClickAt(window, 15, 25);
    ASSERT_EQ(outer->presses.size(), 1u);
    EXPECT_EQ(outer->presses[0].h, 5);
    EXPECT_EQ(outer->presses[0].v, 5);
}

TEST_F(Clicks, ALongCoordinateViewGetsPortCoordinates)
{
    inner->SetLongCoordinates(true);
    inner->SetFramePosition(100000, 200000);
    inner->hOrigin += 100000;
    inner->vOrigin += 200000;
    inner->CalcVisibleRect();
    ClickAt(window, 45, 67);
    ASSERT_EQ(inner->presses.size(), 1u);
    Point32 frame;
    inner->PortToFramePoint(inner->presses[0], frame);
    EXPECT_EQ(frame.h, 100005);
    EXPECT_EQ(frame.v, 200007);
}

TEST_F(Clicks, OverlapsHiddenViewsAndViewsThatTakeNoClicks)
{
    auto* below = new TestPane(outer, 60, 60, 150, 100);
    auto* above = new TestPane(outer, 60, 60, 170, 120); // added later: topmost
    ClickAt(window, 10 + 185, 20 + 135); // where both are
    EXPECT_EQ(above->presses.size(), 1u);
    EXPECT_TRUE(below->presses.empty());
    // The topmost one does not want clicks: nobody below it gets the click, the enclosure does.
    above->SetWantsClicks(false);
    ClickAt(window, 10 + 185, 20 + 135);
    EXPECT_TRUE(below->presses.empty());
    EXPECT_EQ(outer->presses.size(), 1u);
    // A hidden view's area belongs to its enclosure.
    above->SetWantsClicks(true);
    above->Hide();
    below->Hide();
    ClickAt(window, 10 + 185, 20 + 135);
    EXPECT_EQ(outer->presses.size(), 2u);
    EXPECT_EQ(above->presses.size(), 1u);
}

TEST_F(Clicks, TheMouseUpGoesToTheViewThatTookTheClick)
{
    qb::headless::MouseDown(Global(window, 45, 67));
    qb::headless::MouseUp(Global(window, 250, 200), 0, 1, 2); // released over the outer pane
    RunSteps();
    EXPECT_EQ(inner->presses.size(), 1u);
    EXPECT_EQ(inner->ups.size(), 1u);
    EXPECT_TRUE(outer->ups.empty());
    EXPECT_TRUE(gLastMouseUp.isUp);
    // Released outside the window: the queue's mouse-up still reaches it.
    qb::headless::MouseDown(Global(window, 45, 67), 0, 1, 100);
    qb::headless::MouseUp(P(5, 900), 0, 1, 2);
    RunSteps();
    EXPECT_EQ(inner->ups.size(), 2u);
}

TEST_F(Clicks, ClickCountsRestartOnAnotherView)
{
    ClickAt(window, 45, 67);
    ClickAt(window, 45, 67);
    ClickAt(window, 15, 25); // within the double-click time, but on another view
    ASSERT_EQ(inner->pressCounts.size(), 2u);
    EXPECT_EQ(inner->pressCounts[0], 1);
    EXPECT_EQ(inner->pressCounts[1], 2);
    ASSERT_EQ(outer->pressCounts.size(), 1u);
    EXPECT_EQ(outer->pressCounts[0], 1);
}

TEST_F(Clicks, AClickMakesATargetUnlessTheOldOneRefuses)
{
    inner->SetCanBecomeTarget(true);
    ClickAt(window, 45, 67);
    EXPECT_EQ(gTarget, inner);
    EXPECT_EQ(inner->presses.size(), 1u);
    // The target is handed up when it is hidden.
    inner->Hide();
    EXPECT_EQ(gTarget, outer);
    inner->Show();
    auto* stubborn = new Stubborn(director);
    ASSERT_TRUE(stubborn->BecomeTarget(true));
    ClickAt(window, 45, 67);
    EXPECT_EQ(gTarget, stubborn);
    EXPECT_EQ(inner->presses.size(), 1u); // the click was dropped
    gTarget = director;
    delete stubborn;
}

TEST_F(Clicks, TheTreeKeepsEachViewsOwnActivityAndFindsByID)
{
    auto* sleeper = new TestPane(outer, 10, 10, 0, 0);
    sleeper->MakeInactive(); // inactive on its own
    inner->SetCanBecomeTarget(true);
    ASSERT_TRUE(inner->BecomeTarget(true));
    outer->MakeInactive(); // the target goes up past the deactivated views
    EXPECT_FALSE(inner->IsReallyActive());
    EXPECT_EQ(gTarget, window);
    outer->MakeActive();
    EXPECT_TRUE(inner->IsReallyActive());
    EXPECT_FALSE(sleeper->IsReallyActive()); // it stays as it was
    window->MakeInactive();
    window->MakeActive();
    EXPECT_TRUE(inner->IsReallyActive());
    EXPECT_FALSE(sleeper->IsReallyActive());
    // Look-ups by ID, the view itself first.
    outer->SetViewID(7);
    inner->SetViewID(7);
    EXPECT_EQ(outer->FindSubviewByID(7), outer);
    EXPECT_EQ(window->FindSubviewByID(7), outer);
    EXPECT_EQ(inner->FindSubviewByID(7), inner);
    EXPECT_EQ(window->FindSubviewByID(8), nullptr);
    // Deleting a view deletes its subtree and forgets what pointed into it.
    ClickAt(window, 45, 67);
    ASSERT_EQ(gLastClickedView, inner);
    inner->SetPreparedView();
    gCursorView = sleeper;
    delete outer;
    EXPECT_EQ(window->CountSubviews(), 0);
    EXPECT_EQ(gLastClickedView, nullptr);
    EXPECT_EQ(CView::cPreparedView, nullptr);
    EXPECT_EQ(gCursorView, nullptr);
    outer = inner = nullptr;
}

TEST_F(Clicks, TheWheelReachesTheViewUnderThePointer)
{
    qb::headless::Wheel(Global(window, 45, 67), 1, 3);
    qb::headless::Wheel(Global(window, 45, 67), 1, -2, optionKey);
    qb::headless::Wheel(Global(window, 15, 25), 0, 1);
    RunSteps();
    EXPECT_EQ(inner->wheel, (std::vector<long> { 120, -800 }));
    EXPECT_TRUE(inner->wheelVertical);
    EXPECT_EQ(outer->wheel, (std::vector<long> { 40 }));
    EXPECT_FALSE(outer->wheelVertical);
}

TEST_F(Clicks, TheFirstClickOfABackgroundWindowOnlyBringsItForward)
{
    TestDirector* other = NewDirector("other");
    CWindow* front = other->OpenWindow(R(150, 150, 450, 350));
    ASSERT_EQ(gDesktop->GetTopWindow(), front);
    ClickAt(window, 15, 25);
    EXPECT_EQ(gDesktop->GetTopWindow(), window);
    EXPECT_TRUE(outer->presses.empty());
    // With first-click-acts the same click also reaches the content.
    window->SetFirstClickActs(true);
    front->Select();
    ClickAt(window, 15, 25);
    EXPECT_EQ(gDesktop->GetTopWindow(), window);
    EXPECT_EQ(outer->presses.size(), 1u);
}

TEST_F(Clicks, ClicksOnTheDesktopAreCountedThere)
{
    qb::headless::Click(P(1200, 1000));
    RunSteps();
    EXPECT_EQ(gLastClickedView, gDesktop);
    EXPECT_TRUE(gDesktop->IsClickNear(P(10, 10), P(14, 6)));
    EXPECT_FALSE(gDesktop->IsClickNear(P(10, 10), P(15, 10)));
}

} // namespace
