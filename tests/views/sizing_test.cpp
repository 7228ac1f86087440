// Panes follow their enclosure by their sizing rules; moving and sizing keep the frame, the
// visible rectangle and the origin consistent, and redraw what they must.
#include "views_fixture.h"

using namespace vtest;

namespace {

class Sizing : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        window = NewDirector()->OpenWindow(R(100, 100, 600, 500));
        enclosure = new TestPane(window, 200, 100, 10, 10);
    }
    // The update region of the window, in window coordinates.
    Rect UpdateBounds()
    {
        Rect r;
        GetRegionBounds(window->GetMacWindow()->updateRgn, &r);
        Rect c = Content(window);
        OffsetRect(&r, short(-c.left), short(-c.top));
        return r;
    }
    CWindow* window = nullptr;
    TestPane* enclosure = nullptr;
};

struct Placement {
    int32_t h, v;
    short width, height;
};

Placement Of(TestPane* p)
{
    short w, h;
    p->GetSize(w, h);
    return { p->GetHEncl(), p->GetVEncl(), w, h };
}

TEST_F(Sizing, TheSixRulesWhenTheEnclosureGrows)
{
    struct Row {
        uint8_t h, v;
        Placement after; // the pane starts at (20, 30), 40 by 20
    };
    const Row rows[] = {
        { sizFIXEDLEFT, sizFIXEDTOP, { 20, 30, 40, 20 } }, { sizFIXEDRIGHT, sizFIXEDTOP, { 40, 30, 40, 20 } },
        { sizFIXEDLEFT, sizFIXEDBOTTOM, { 20, 60, 40, 20 } },
        { sizFIXEDSTICKY, sizFIXEDSTICKY, { 20, 30, 40, 20 } },
        { sizELASTIC, sizFIXEDTOP, { 20, 30, 60, 20 } }, { sizFIXEDLEFT, sizELASTIC, { 20, 30, 40, 50 } },
        { sizFIXEDRIGHT, sizELASTIC, { 40, 30, 40, 50 } }, { sizELASTIC, sizFIXEDBOTTOM, { 20, 60, 60, 20 } },
        { 9, 9, { 20, 30, 40, 20 } }, // unknown rules act as sticky
    };
    std::vector<TestPane*> panes;
    for (const Row& r : rows)
        panes.push_back(new TestPane(enclosure, 40, 20, 20, 30, r.h, r.v));
    enclosure->ChangeSizeBy(R(0, 0, 20, 30), true); // right edge +20, bottom +30
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        Placement p = Of(panes[i]);
        EXPECT_EQ(p.h, rows[i].after.h);
        EXPECT_EQ(p.v, rows[i].after.v);
        EXPECT_EQ(p.width, rows[i].after.width);
        EXPECT_EQ(p.height, rows[i].after.height);
        // The window position follows the enclosure position (the frame stays at (0, 0)).
        Point w;
        panes[i]->FrameToWindowPoint16(Point32 { 0, 0 }, w);
        EXPECT_EQ(w.h, 10 + rows[i].after.h);
        EXPECT_EQ(w.v, 10 + rows[i].after.v);
    }
}

TEST_F(Sizing, MovingTheLeftEdgePlacesThePaneAndWidensIt)
{
    auto* pane = new TestPane(enclosure, 50, 20, 30, 5);
    auto* child = new TestPane(pane, 10, 10, 5, 5, sizFIXEDRIGHT, sizFIXEDTOP);
    pane->ChangeSizeBy(R(-10, 0, 0, 0), false);
    Placement p = Of(pane);
    EXPECT_EQ(p.h, 20);
    EXPECT_EQ(p.width, 60);
    // The right edge did not move: the right-fixed child keeps its place in the window, 10
    // pixels further from the pane's new left edge.
    EXPECT_EQ(child->GetHEncl(), 15);
    Point w;
    child->FrameToWindowPoint16(Point32 { 0, 0 }, w);
    EXPECT_EQ(w.h, 10 + 30 + 5);
}

TEST_F(Sizing, CentringAndFitting)
{
    auto* box = new TestPane(window, 200, 100, 0, 0);
    auto* pane = new TestPane(box, 101, 11, 0, 0);
    pane->CentreInEnclosure(true, true);
    EXPECT_EQ(pane->GetHEncl(), 49); // (200 - 101) / 2, truncated
    EXPECT_EQ(pane->GetVEncl(), 44);
    pane->FitToEnclosureInterior(true, false);
    Placement p = Of(pane);
    EXPECT_EQ(p.h, 0);
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.v, 44);
    EXPECT_EQ(p.height, 11);
    pane->FitToEnclosureFrame(false, true);
    p = Of(pane);
    EXPECT_EQ(p.v, 0);
    EXPECT_EQ(p.height, 100);
}

TEST_F(Sizing, WindowResizesReachEveryPaneOnce)
{
    auto* elastic = new TestPane(window, 100, 100, 0, 0, sizELASTIC, sizELASTIC);
    auto* corner = new TestPane(window, 20, 20, 480, 380, sizFIXEDRIGHT, sizFIXEDBOTTOM);
    window->SetSize(550, 450, false);
    EXPECT_EQ(Of(elastic).width, 150);
    EXPECT_EQ(Of(elastic).height, 150);
    EXPECT_EQ(Of(corner).h, 530);
    EXPECT_EQ(Of(corner).v, 430);
    // The user's resize through the window manager does the same.
    Rect c = Content(window);
    Rect client = R(c.left, short(c.top - qb::windows::StripHeight(window->GetMacWindow())),
        short(c.left + 500), short(c.top + 400));
    qb::headless::UserSetBounds(window->GetMacWindow(), client);
    RunSteps(3);
    EXPECT_EQ(Of(elastic).width, 100);
    EXPECT_EQ(Of(corner).h, 480);
    EXPECT_EQ(Of(corner).v, 380);
    // A pure move leaves the layout alone.
    OffsetRect(&client, 30, 20);
    qb::headless::UserSetBounds(window->GetMacWindow(), client);
    RunSteps(3);
    EXPECT_EQ(Of(corner).h, 480);
    EXPECT_EQ(Of(elastic).width, 100);
}

TEST_F(Sizing, StickyPanesMoveWithScrolledContent)
{
    auto* sticky = new TestPane(enclosure, 10, 10, 50, 50, sizFIXEDSTICKY, sizFIXEDSTICKY);
    auto* fixed = new TestPane(enclosure, 10, 10, 50, 50, sizFIXEDLEFT, sizFIXEDTOP);
    sticky->KeepStickyPosition(15, 5);
    fixed->KeepStickyPosition(15, 5);
    EXPECT_EQ(sticky->GetHEncl(), 35);
    EXPECT_EQ(sticky->GetVEncl(), 45);
    EXPECT_EQ(fixed->GetHEncl(), 50);
}

TEST_F(Sizing, GrowingVerticallyPushesLaterPanesDown)
{
    auto* above = new TestPane(enclosure, 10, 10, 0, 10);
    auto* below = new TestPane(enclosure, 10, 10, 0, 60);
    enclosure->GrowVerticallyAt(40, 25);
    EXPECT_EQ(above->GetVEncl(), 10);
    EXPECT_EQ(below->GetVEncl(), 85);
    Rect32 frame;
    enclosure->GetFrameRect(frame);
    EXPECT_EQ(frame.bottom, 125);
}

TEST_F(Sizing, PanesFromTemplates)
{
    TestResources res;
    const std::vector<uint8_t> full = { 0, 1, 0, 0, 0, 1, // visible, inactive, wants clicks
        0, 50, 0, 40, 0, 10, 0, 20, // 50 by 40 at (10, 20)
        0, 1, 0, 3, 0, 0, 0, 2 }; // right, bottom; redraw part; page clip
    res.Add(FourCC("TPan"), 128, full);
    res.Add(FourCC("TPan"), 129, std::vector<uint8_t>(full.begin(), full.begin() + 12));
    struct Plain : CPane { };
    auto* pane = new Plain;
    pane->SetCanBecomeTarget(true);
    pane->InitFromResource(FourCC("TPan"), 128, enclosure, enclosure);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_FALSE(pane->GetActiveFlag());
    EXPECT_TRUE(pane->WantsClicks());
    EXPECT_FALSE(pane->CanBecomeTarget()); // cleared by the resource path
    short w, h;
    pane->GetSize(w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(pane->GetHEncl(), 10);
    EXPECT_EQ(pane->GetVEncl(), 20);
    EXPECT_EQ(pane->GetHSizing(), sizFIXEDRIGHT);
    EXPECT_EQ(pane->GetVSizing(), sizFIXEDBOTTOM);
    EXPECT_EQ(pane->GetPrintClipMode(), kPrintClipPage);
    EXPECT_EQ(pane->GetEnclosure(), enclosure);
    EXPECT_EQ(enclosure->GetSubviews()->LastItem(), pane);
    // A short template or a missing one raises; the pane is not linked.
    auto* other = new Plain;
    struct Bad {
        short id;
        OSErr error;
    };
    for (Bad bad : { Bad { 129, eofErr }, Bad { 130, resNotFound } }) {
        SCOPED_TRACE(bad.id);
        try {
            other->InitFromResource(FourCC("TPan"), bad.id, enclosure, enclosure);
            ADD_FAILURE() << "no exception";
        } catch (const CException& e) {
            EXPECT_EQ(e.error, bad.error);
        }
    }
    EXPECT_EQ(other->GetEnclosure(), enclosure);
    EXPECT_FALSE(enclosure->GetSubviews()->Contains(other));
    delete other;
}

TEST_F(Sizing, OnlyTheNewlyExposedPartIsRedrawnWhenAsked)
{
    auto* pane = new TestPane(enclosure, 50, 40, 20, 20);
    pane->SetRedrawAllOnResize(false);
    window->ProcessUpdate();
    ASSERT_TRUE(EmptyRgn(window->GetMacWindow()->updateRgn));
    pane->ChangeSizeBy(R(0, 0, 30, 0), true);
    Rect u = UpdateBounds();
    // The pane sits at window (30, 30); only the 30 new columns wait for an update.
    Rect expected = R(80, 30, 110, 70);
    EXPECT_TRUE(EqualRect(&u, &expected)) << u.left << "," << u.top << "," << u.right << "," << u.bottom;
    window->ProcessUpdate();
    pane->SetRedrawAllOnResize(true);
    pane->ChangeSizeBy(R(0, 0, -30, 0), true);
    u = UpdateBounds();
    expected = R(30, 30, 110, 70); // the old frame, which covered more
    EXPECT_TRUE(EqualRect(&u, &expected));
}

} // namespace
