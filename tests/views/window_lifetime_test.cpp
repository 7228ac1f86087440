// Windows coming and going when something fails: the screen refresh after a caught error
// redraws, and a new application object starts without the last clicks of an earlier one.
#include "views_fixture.h"

using namespace vtest;

namespace {

class WindowLifetime : public ViewsTest {
protected:
    size_t ToolkitWindows() { return qb::windows::AllWindows().size(); }
};

TEST_F(WindowLifetime, TheScreenRefreshAfterAnErrorRedraws)
{
    CWindow* back = NewDirector("back")->OpenWindow(R(500, 100, 800, 300));
    auto* backPane = new TestPane(back, 100, 100, 10, 10);
    CWindow* front = NewDirector("front")->OpenWindow(R(100, 100, 400, 300));
    auto* frontPane = new TestPane(front, 100, 100, 10, 10);
    RunSteps();
    size_t backDraws = backPane->draws.size(), frontDraws = frontPane->draws.size();
    // An error left the pen hidden in the front window.
    front->SetPreparedView();
    HidePen();
    HidePen();
    app->CApplication::RefreshScreen();
    EXPECT_GT(frontPane->draws.size(), frontDraws);   // drawn at once
    EXPECT_GE(front->GetMacPort()->pnVis, 0);
    RunSteps();
    EXPECT_GT(backPane->draws.size(), backDraws);   // drawn with the next updates
}

// Click records left from before the application object was made.
class FreshClicks : public ViewsTest {
protected:
    void SetUp() override
    {
        gLastMouseDown = gLastMouseUp = MouseInfo{P(5, 5), 2, 3, cmdKey, 99, true};
        ViewsTest::SetUp();
    }
};

TEST_F(FreshClicks, TheApplicationStartsWithNoLastClicks)
{
    for (const MouseInfo* info : {&gLastMouseDown, &gLastMouseUp}) {
        EXPECT_EQ(info->where.h, 0);
        EXPECT_EQ(info->where.v, 0);
        EXPECT_EQ(info->modifiers, 0);
        EXPECT_EQ(info->when, 0u);
        EXPECT_FALSE(info->isUp);
    }
}

} // namespace
