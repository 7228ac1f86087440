// Windows: made hidden and shown by Select, from "WIND" resources or parameters; size limits,
// growing, zooming, parking off screen, floating windows, modality and sheets; the title bar
// parts that a window manager keeps arrive as the events the desktop expects.
#include "views_fixture.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

using namespace vtest;

namespace {

class Windows : public ViewsTest {
protected:
    Point TopLeft(CWindow* w)
    {
        Rect c = Content(w);
        return P(c.left, c.top);
    }
    // A point in the title bar, above the menu bar strip.
    Point TitleBar(CWindow* w, short h)
    {
        Rect s;
        GetWindowBounds(w->GetMacWindow(), kWindowStructureRgn, &s);
        return P(short(s.left + h), short(s.top + 5));
    }
};

std::vector<uint8_t> Wind(Rect bounds, short procID, bool visible, const std::string& title)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    for (short v : { bounds.top, bounds.left, bounds.bottom, bounds.right, procID, short(visible), short(1) })
        w.s16(v);
    w.u32(0);
    w.u8(uint8_t(title.size()));
    w.bytes(title.data(), title.size());
    return out;
}

struct SizeCounting : CWindow {
    SizeCounting(const Rect& bounds, CBureaucrat* supervisor)
        : CWindow(bounds, true, zoomDocProc, false, true, supervisor)
    {
    }
    void SetSize(short w, short h, bool animate) override
    {
        ++sizes;
        CWindow::SetSize(w, h, animate);
    }
    int sizes = 0;
};

TEST_F(Windows, AVisibleResourceWindowIsMadeHiddenThenSelected)
{
    TestResources res;
    res.Add(FourCC("WIND"), 300, Wind(R(50, 80, 350, 280), zoomDocProc, true, "Notes"));
    TestDirector* d = NewDirector();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* w = new CWindow(300, false, d);
        EXPECT_TRUE(w->IsVisible());
        EXPECT_TRUE(IsWindowVisible(w->GetMacWindow()));
        EXPECT_EQ(gDesktop->GetTopWindow(), w);
        EXPECT_EQ(w->GetProcID(), zoomDocProc);
        EXPECT_EQ(GetWindowKind(w->GetMacWindow()), kFrameworkWindowKind);
        EXPECT_EQ(CWindow::FromMacWindow(w->GetMacWindow()), w);
        Str255 title;
        w->GetTitle(title);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Notes");
        // The loaded resource says visible again, for the next window made from it.
        Handle h = GetResource(FourCC("WIND"), 300);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(*h)[11], 1);
    }
    res.Add(FourCC("WIND"), 301, Wind(R(50, 80, 350, 280), zoomDocProc, false, "Hidden"));
    auto* hidden = new CWindow(301, false, d);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_THROW(new CWindow(399, false, d), CException);
    EXPECT_EQ(gDesktop->GetNumWindows(), 3);
}

TEST_F(Windows, SizeLimitsAndGrowing)
{
    TestDirector* d = NewDirector();
    auto* w = new SizeCounting(R(100, 100, 400, 300), d);
    struct Row {
        Rect limits; // top = min height, left = min width, bottom = max height, right = max width
        short width, height;
        short wantWidth, wantHeight;
    };
    const Row rows[] = {
        { { 100, 100, 600, 800 }, 50, 50, 100, 100 }, { { 100, 100, 600, 800 }, 900, 700, 800, 600 },
        { { 100, 100, 600, 800 }, 250, 150, 250, 150 },
        { { 300, 400, 200, 250 }, 320, 250, 400, 300 }, // a minimum above the maximum wins
    };
    for (const Row& r : rows) {
        w->SetSizeLimits(r.limits);
        w->SetSize(r.width, r.height, false);
        Rect c = Content(w);
        EXPECT_EQ(c.right - c.left, r.wantWidth);
        EXPECT_EQ(c.bottom - c.top, r.wantHeight);
    }
    // Growing from the size box to where it started changes nothing.
    w->SetSizeLimits(R(100, 100, 1000, 1000));
    w->sizes = 0;
    Rect c = Content(w);
    Point box = P(short(c.right - 3), short(c.bottom - 3));
    qb::headless::MouseDown(box);
    qb::headless::MouseUp(box, 0, 1, 3);
    RunSteps();
    EXPECT_EQ(w->sizes, 0);
    // Growing by (30, 20) does.
    qb::headless::MouseDown(box, 0, 1, 20);
    qb::headless::MouseMove(P(short(box.h + 30), short(box.v + 20)), 0, 2);
    qb::headless::MouseUp(P(short(box.h + 30), short(box.v + 20)), 0, 1, 2);
    RunSteps();
    EXPECT_EQ(w->sizes, 1);
    Rect after = Content(w);
    EXPECT_EQ(after.right - after.left, (c.right - c.left) + 30);
}

TEST_F(Windows, ParkingOffScreenAndComingBack)
{
    CWindow* w = NewDirector()->OpenWindow(R(120, 140, 420, 340));
    Point home = TopLeft(w);
    w->HideRememberingPosition();
    EXPECT_FALSE(w->IsVisible());
    EXPECT_TRUE(IsWindowVisible(w->GetMacWindow())); // still shown to the Window Manager
    Rect desk;
    gDesktop->GetDesktopBounds(desk);
    EXPECT_GT(TopLeft(w).h, desk.right);
    w->RestoreHiddenPosition();
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(TopLeft(w).h, home.h);
    EXPECT_EQ(TopLeft(w).v, home.v);
    w->MoveTo(200, 200);
    w->RestoreHiddenPosition(); // consumed: it stays where it is
    EXPECT_EQ(TopLeft(w).h, 200);
}

TEST_F(Windows, FloatersSaveTheirPositionOnce)
{
    TestDirector* d = NewDirector();
    CWindow* doc = d->OpenWindow(R(100, 100, 500, 400));
    CWindow* floater = d->OpenWindow(R(600, 100, 700, 300), floatProc, true);
    EXPECT_EQ(gDesktop->GetFloaters()->FrontItem(), floater);
    // A new floater has (40, 40) saved and goes there the first time.
    floater->ShowFloaterAtSavedPosition();
    EXPECT_TRUE(floater->IsVisible());
    EXPECT_EQ(TopLeft(floater).h, 40);
    EXPECT_EQ(TopLeft(floater).v, 40);
    floater->ShowFloaterAtSavedPosition(); // nothing saved now
    EXPECT_EQ(TopLeft(floater).h, 40);
    floater->MoveTo(300, 250);
    floater->HideFloaterSavingPosition();
    EXPECT_FALSE(floater->IsVisible());
    EXPECT_EQ(gDesktop->GetTopFloater(), nullptr);
    floater->MoveTo(310, 260);
    floater->HideFloaterSavingPosition(); // the first position stays saved
    EXPECT_EQ(floater->GetFloaterPosition().h, 300);
    floater->ShowFloaterAtSavedPosition();
    EXPECT_EQ(TopLeft(floater).h, 300);
    EXPECT_EQ(TopLeft(floater).v, 250);
    // Floaters stay above regular windows, also after a zoom.
    floater->Select();
    doc->Select();
    EXPECT_EQ(FrontWindow(), floater->GetMacWindow());
    EXPECT_EQ(FrontNonFloatingWindow(), doc->GetMacWindow());
    floater->Zoom(inZoomOut);
    EXPECT_EQ(FrontWindow(), floater->GetMacWindow());
    // A floater is never modal.
    floater->SetModal(true);
    EXPECT_FALSE(floater->IsModal());
    ASSERT_EQ(gFailedChecks.size(), 1u);
    EXPECT_EQ(gFailedChecks[0], "!fModal || !floating");
    gFailedChecks.clear();
}

TEST_F(Windows, TheWindowManagersTitleBarButtons)
{
    CWindow* w = NewDirector("zoomed")->OpenWindow(R(100, 100, 400, 300));
    Rect before = Content(w);
    qb::headless::UserZoom(w->GetMacWindow());
    RunSteps();
    Rect zoomed = Content(w);
    EXPECT_FALSE(EqualRect(&before, &zoomed));
    qb::headless::UserZoom(w->GetMacWindow());
    RunSteps();
    Rect back = Content(w);
    EXPECT_TRUE(EqualRect(&before, &back));
    qb::headless::UserClose(w->GetMacWindow());
    RunSteps();
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "zoomed" }));
    EXPECT_EQ(gDesktop->GetNumWindows(), 0); // the director closed, with its window
}

TEST_F(Windows, TitleBarDragsStayInsideTheDesktop)
{
    TestDirector* d = NewDirector();
    CWindow* back = d->OpenWindow(R(100, 100, 400, 300));
    CWindow* front = NewDirector()->OpenWindow(R(500, 100, 800, 300));
    ASSERT_EQ(gDesktop->GetTopWindow(), front);
    // A command-drag moves a background window without bringing it forward.
    Point start = TitleBar(back, 150);
    Point before = TopLeft(back);
    qb::headless::MouseDown(start, cmdKey);
    qb::headless::MouseMove(P(short(start.h + 40), short(start.v + 30)), cmdKey, 2);
    qb::headless::MouseUp(P(short(start.h + 40), short(start.v + 30)), cmdKey, 1, 2);
    RunTimedSteps();
    EXPECT_EQ(TopLeft(back).h, before.h + 40);
    EXPECT_EQ(TopLeft(back).v, before.v + 30);
    EXPECT_EQ(gDesktop->GetTopWindow(), front);
    // A plain drag brings it forward; the pointer stops 4 pixels inside the desktop.
    start = TitleBar(back, 150);
    before = TopLeft(back);
    Rect desk;
    gDesktop->GetDesktopBounds(desk);
    qb::headless::MouseDown(start);
    qb::headless::MouseMove(P(-200, -200), 0, 2);
    qb::headless::MouseUp(P(-200, -200), 0, 1, 2);
    RunTimedSteps();
    EXPECT_EQ(gDesktop->GetTopWindow(), back);
    EXPECT_EQ(TopLeft(back).h, before.h + (desk.left + 4 - start.h));
    EXPECT_EQ(TopLeft(back).v, before.v + (desk.top + 4 - start.v));
}

TEST_F(Windows, DestroyingAWindowTakesItOffTheDesktop)
{
    TestDirector* d = NewDirector();
    CWindow* a = d->OpenWindow(R(100, 100, 400, 300));
    auto* b = new CWindow(R(150, 150, 450, 350), true, zoomDocProc, false, true, d);
    WindowRef mac = b->GetMacWindow();
    EXPECT_EQ(gDesktop->GetTopWindow(), b);
    delete b;
    EXPECT_FALSE(IsValidWindowPtr(mac));
    EXPECT_EQ(gDesktop->GetNumWindows(), 1);
    EXPECT_EQ(gDesktop->GetTopWindow(), a);
    EXPECT_TRUE(a->GetActiveFlag());
}

} // namespace
