// Windows coming and going when something fails: a window whose making fails half-way leaves
// nothing on the desktop, a sheet outlives the parent window it was shown on, a destructor
// that meets failures still takes the window away, and the screen refresh after a caught error
// redraws.
#include "views_fixture.h"

#include "platform/base/byteio.h"
#include "platform/events/events.h"
#include "platform/menus/menus.h"

#include <functional>

using namespace vtest;

namespace {

class WindowLifetime : public ViewsTest {
protected:
    size_t ToolkitWindows() { return qb::windows::AllWindows().size(); }
};

// A director whose window's activation fails, as when making the target runs out of memory.
class FailingDirector : public TestDirector {
public:
    using TestDirector::TestDirector;
    void OnWindowActivate(CWindow* w) override
    {
        if (fail)
            RaiseException(memFullErr, 0);
        TestDirector::OnWindowActivate(w);
    }
    bool fail = true;
};

// A window one of whose callback handlers someone else removed: its reference is stale.
class StaleHandlerWindow : public CWindow {
public:
    using CWindow::CWindow;
    void LoseWindowHandler() { RemoveEventHandler(windowHandler); }
};

std::vector<uint8_t> VisibleWind(Rect bounds)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    for (short v : { bounds.top, bounds.left, bounds.bottom, bounds.right })
        w.s16(v);
    w.s16(zoomDocProc);
    w.s16(1); // visible
    w.s16(1); // close box
    w.u32(0);
    w.u8(0);
    return out;
}

TEST_F(WindowLifetime, AWindowWhoseMakingFailsAfterItWasRegisteredLeavesNothingBehind)
{
    TestResources res;
    res.Add(FourCC("WIND"), 300, VisibleWind(R(150, 150, 450, 350)));
    CWindow* doc = NewDirector("doc")->OpenWindow(R(100, 100, 400, 300));
    size_t before = ToolkitWindows();
    auto* failing = new FailingDirector(app, "failing");
    const struct {
        const char* name;
        std::function<CWindow*()> make;
    } cases[] = {
        { "parameters",
            [&] { return new CWindow(R(150, 150, 450, 350), true, zoomDocProc, false, true, failing); } },
        { "resource", [&] { return new CWindow(300, false, failing); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.make(), CException);
        EXPECT_EQ(gDesktop->GetNumWindows(), 1);
        EXPECT_EQ(gDesktop->GetTopWindow(), doc);
        EXPECT_TRUE(doc->GetActiveFlag());
        EXPECT_EQ(ToolkitWindows(), before);
    }
    // The next window comes up as usual, in front of the one that was there.
    CWindow* next = NewDirector("next")->OpenWindow(R(200, 200, 500, 400));
    EXPECT_EQ(gDesktop->GetNumWindows(), 2);
    EXPECT_EQ(gDesktop->GetTopWindow(), next);
    EXPECT_TRUE(next->GetActiveFlag());
    EXPECT_FALSE(doc->GetActiveFlag());
}

TEST_F(WindowLifetime, ASheetForgetsTheParentThatGoesBeforeIt)
{
    // A parent window that is not its director's own, closed on its own.
    TestDirector* d = NewDirector("d");
    d->OpenWindow(R(600, 100, 900, 300));
    CWindow* parent = d->OpenWindow(R(100, 100, 400, 300));
    CWindow* sheet = NewDirector("sheet")->OpenWindow(R(120, 100, 380, 200), kWindowSheetProc, false, false);
    sheet->SetSheetParent(parent);
    sheet->Select();
    ASSERT_EQ(parent->GetShownSheet(), sheet->GetMacWindow());
    d->CloseWindow(parent);
    EXPECT_EQ(sheet->GetSheetParent(), nullptr);
    sheet->Hide();
    EXPECT_FALSE(sheet->IsVisible());
    sheet->Select(); // no parent to show on: an ordinary window now
    EXPECT_TRUE(sheet->IsVisible());

    // A sheet parked off screen (hidden from the views only) that goes is no longer the
    // parent's shown sheet.
    CWindow* other = NewDirector("other")->OpenWindow(R(100, 400, 400, 600));
    TestDirector* parkedDirector = NewDirector("parked");
    CWindow* parked = parkedDirector->OpenWindow(R(120, 400, 380, 500), kWindowSheetProc, false, false);
    parked->SetSheetParent(other);
    parked->Select();
    ASSERT_EQ(other->GetShownSheet(), parked->GetMacWindow());
    parked->HideRememberingPosition();
    parkedDirector->CloseWindow(parked);
    EXPECT_EQ(other->GetShownSheet(), nullptr);

    // A director deleted directly takes its window before the sub-director that owns the sheet.
    TestDirector* owner = NewDirector("owner");
    CWindow* ownerWindow = owner->OpenWindow(R(100, 100, 400, 300));
    auto* sheetDirector = new TestDirector(owner, "owned sheet");
    CWindow* ownedSheet = sheetDirector->OpenWindow(R(120, 100, 380, 200), kWindowSheetProc, false, false);
    ownedSheet->SetSheetParent(ownerWindow);
    ownedSheet->Select();
    ASSERT_EQ(ownerWindow->GetShownSheet(), ownedSheet->GetMacWindow());
    long windows = gDesktop->GetNumWindows();
    gDeletedDirectors.clear();
    delete owner;
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "owner", "owned sheet" }));
    EXPECT_EQ(gDesktop->GetNumWindows(), windows - 2);
}

TEST_F(WindowLifetime, DestroyingAWindowRaisesNothingAndTakesItAway)
{
    auto* d = new FailingDirector(app, "d");
    d->fail = false;
    CWindow* keep = d->OpenWindow(R(100, 100, 400, 300));

    // A callback handler whose removal fails.
    auto* stale = new StaleHandlerWindow(R(150, 150, 450, 350), true, zoomDocProc, false, true, d);
    WindowRef staleMac = stale->GetMacWindow();
    stale->LoseWindowHandler();
    delete stale;
    EXPECT_FALSE(IsValidWindowPtr(staleMac));
    EXPECT_EQ(gDesktop->GetNumWindows(), 1);
    EXPECT_EQ(gDesktop->GetTopWindow(), keep);

    // The window behind fails to become active in place of the one going.
    auto* front = new CWindow(R(150, 150, 450, 350), true, zoomDocProc, false, true, d);
    WindowRef frontMac = front->GetMacWindow();
    d->fail = true;
    delete front;
    EXPECT_FALSE(IsValidWindowPtr(frontMac));
    EXPECT_EQ(gDesktop->GetNumWindows(), 1);
    EXPECT_EQ(gDesktop->GetTopWindow(), keep);
    d->fail = false;
}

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
    HiliteMenu(2);
    app->CApplication::RefreshScreen();
    EXPECT_GT(frontPane->draws.size(), frontDraws); // drawn at once
    EXPECT_GE(front->GetMacPort()->pnVis, 0);
    EXPECT_EQ(GetHilitedMenu(), 0);
    RunSteps();
    EXPECT_GT(backPane->draws.size(), backDraws); // drawn with the next updates
}

// Click records left from before the application object was made.
class FreshClicks : public ViewsTest {
protected:
    void SetUp() override
    {
        gLastMouseDown = gLastMouseUp = MouseInfo { P(5, 5), 2, 3, cmdKey, 99, true };
        ViewsTest::SetUp();
    }
};

TEST_F(FreshClicks, TheApplicationStartsWithNoLastClicks)
{
    for (const MouseInfo* info : { &gLastMouseDown, &gLastMouseUp }) {
        EXPECT_EQ(info->where.h, 0);
        EXPECT_EQ(info->where.v, 0);
        EXPECT_EQ(info->modifiers, 0);
        EXPECT_EQ(info->when, 0u);
        EXPECT_FALSE(info->isUp);
    }
}

} // namespace
