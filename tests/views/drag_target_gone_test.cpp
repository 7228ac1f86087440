// Panes that go while a drag is over them: the drop site forgets them, so the drag's timer
// ticks, moves, the leave and the rest of a drop never reach a deleted pane; and the drag
// timer never outlives the drag that installed it.
#include "drag_status_window.h"
#include "views/DragDropHandler.h"
#include "views_fixture.h"

#include "platform/drag/headless_drag.h"

#include <functional>

namespace vtest {
namespace {

// What happened to a pane that may be gone by the time it is read.
struct PaneLog {
    bool vanishOnMove = false;
    bool vanishOnDrop = false;
    std::function<void()> afterVanish; // runs once the pane and its enclosure are gone
    CView* targetAfter = reinterpret_cast<CView*>(1);
    bool gone = false;
    int drops = 0, dropsDone = 0, endDrops = 0;
};

// A pane taking every drag inside a group of panes that is made again (deleted, as a page
// load rebuilds its panes) on its first move or its first dropped item.
class VanishingPane : public TestPane {
public:
    VanishingPane(CView* group, PaneLog& log)
        : TestPane(group, 100, 60, 0, 0)
        , log(log)
        , group(group)
    {
        acceptsDrags = true;
        static const OSType any[] = { kAnyFlavor, 0 };
        acceptedFlavors = any;
    }
    void DragMoved(Point, CDragDropHandler* handler) override
    {
        if (log.vanishOnMove)
            Vanish(handler);
    }
    void DropItem(CDragDropHandler* handler, DragItemRef) override
    {
        ++log.drops;
        if (log.vanishOnDrop)
            Vanish(handler);
    }
    void DropDone(CDragDropHandler*) override { ++log.dropsDone; }
    void EndDrop() override { ++log.endDrops; }

private:
    void Vanish(CDragDropHandler* handler)
    {
        PaneLog& l = log;
        delete group; // with this pane
        l.gone = true;
        l.targetAfter = handler->GetTarget();
        if (l.afterVanish)
            l.afterVanish();
    }
    PaneLog& log;
    CView* group;
};

class DragTargetGoneTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        window = new StatusWindow(R(50, 50, 450, 300), NewDirector());
        auto* group = new CPane(window, window, 160, 100, 20, 20, sizFIXEDLEFT, sizFIXEDTOP);
        new VanishingPane(group, log);
        handler = new CDragDropHandler;
        handler->SetWindow(window);
        RunSteps(2);
    }
    void TearDown() override
    {
        delete handler;
        ViewsTest::TearDown();
    }
    OSErr DragOverPane(bool drop)
    {
        return qb::drag::headless::DragFromOutside({ { "text/plain", { 'x' } } },
            { Global(window, 30, 30), Global(window, 40, 40), Global(window, 50, 50) }, 0, drop);
    }

    StatusWindow* window = nullptr;
    CDragDropHandler* handler = nullptr;
    PaneLog log;
};

TEST_F(DragTargetGoneTest, APaneDeletedUnderARestingDragIsForgotten)
{
    log.vanishOnMove = true;
    // The drag timer ticks while the drag rests where the pane was.
    log.afterVanish = [this] { RunTimedSteps(6); };
    EXPECT_EQ(DragOverPane(false), dragNotAcceptedErr);
    ASSERT_TRUE(log.gone);
    EXPECT_EQ(log.targetAfter, nullptr);
    EXPECT_GT(window->Count(kDragStatusInside), 0); // the ticks went to the window
    ASSERT_FALSE(window->statuses.empty());
    EXPECT_EQ(window->statuses.back().kind, kDragStatusLeft);
    EXPECT_FALSE(handler->IsHiliteShown());
}

TEST_F(DragTargetGoneTest, ADropThatDeletesItsTargetDeliversNothingMoreToIt)
{
    log.vanishOnDrop = true;
    // The drop waits for data while the event loop runs.
    log.afterVanish = [this] { RunTimedSteps(6); };
    EXPECT_EQ(DragOverPane(true), noErr); // the first item was taken
    ASSERT_TRUE(log.gone);
    EXPECT_EQ(log.targetAfter, nullptr);
    EXPECT_EQ(log.drops, 1);
    EXPECT_EQ(log.dropsDone, 0);
    EXPECT_EQ(log.endDrops, 0);
    EXPECT_EQ(gDropTarget, nullptr);
    ASSERT_FALSE(window->statuses.empty());
    EXPECT_EQ(window->statuses.back().kind, kDragStatusLeft);
}

TEST_F(DragTargetGoneTest, ASecondEnterReplacesTheDragTimerInsteadOfLeakingIt)
{
    // Two enters without a leave between them, then the leave: no tick comes after it.
    handler->Track(kDragTrackingEnterWindow);
    handler->Track(kDragTrackingEnterWindow);
    RunTimedSteps(6);
    EXPECT_GT(window->Count(kDragStatusInside), 0);
    handler->Track(kDragTrackingLeaveWindow);
    window->statuses.clear();
    RunTimedSteps(6);
    EXPECT_TRUE(window->statuses.empty());
}

} // namespace
} // namespace vtest
