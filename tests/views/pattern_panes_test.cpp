// Group, pattern and white-border panes: clicks through the background, the pattern and white
// regions of registered views, and drawing with and without a pattern.
#include "views/DrawingHelpers.h"
#include "views/PatternPanes.h"
#include "views_fixture.h"

namespace vtest {
namespace {

class PatternPanes : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        director = NewDirector();
        window = director->OpenWindow(R(40, 40, 440, 340));
        pane = new CPatternPane;
        pane->InitPatternPane(window, window, 300, 200, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
        RunSteps(2);
    }
    void TearDown() override
    {
        if (gBackgroundPixPat) {
            DisposePixPat(gBackgroundPixPat);
            gBackgroundPixPat = nullptr;
        }
        delete director;
        ViewsTest::TearDown();
    }
    // Whether a window point is in the pattern or white region, after a recalculation.
    bool InPattern(short h, short v) { return PtInRgn(P(h, v), pane->GetPatternRgn()); }
    bool InWhite(short h, short v) { return PtInRgn(P(h, v), pane->GetWhiteRgn()); }
    void Draw()
    {
        Rect all = R(0, 0, 300, 200);
        pane->DrawAreaNow(&all);
    }
    void Calc()
    {
        pane->SetPreparedView();
        pane->CalcRegions();
    }

    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    CPatternPane* pane = nullptr;
};

TEST_F(PatternPanes, KindsCutPatternAndWhiten)
{
    auto* cut = new TestPane(pane, 60, 60, 10, 10); // kind 0
    auto* white = new TestPane(pane, 60, 60, 40, 40); // kind 2, overlapping the cut-out
    auto* filled = new TestPane(pane, 20, 20, 15, 15); // kind 1 inside the cut-out
    auto* hidden = new TestPane(pane, 30, 30, 200, 100);
    hidden->Hide();
    pane->AddView(cut, kPatternCutOut);
    pane->AddView(white, kPatternWhite);
    pane->AddView(filled, kPatternFilled);
    pane->AddView(hidden, kPatternCutOut);
    Calc();
    EXPECT_TRUE(InPattern(5, 5)); // the bare background
    EXPECT_FALSE(InPattern(12, 60)); // cut out
    EXPECT_FALSE(InWhite(12, 60));
    EXPECT_TRUE(InPattern(20, 20)); // kind 1 inside kind 0
    EXPECT_TRUE(InWhite(90, 90)); // white alone
    EXPECT_FALSE(InPattern(90, 90));
    EXPECT_FALSE(InWhite(50, 50)); // white over a cut-out: neither
    EXPECT_FALSE(InPattern(50, 50));
    EXPECT_TRUE(InPattern(210, 110)); // a hidden view cuts nothing
}

TEST_F(PatternPanes, ReRegisteringKeepsOneEntryOfTheLastKind)
{
    auto* a = new TestPane(pane, 20, 20, 10, 10);
    auto* b = new TestPane(pane, 20, 20, 50, 10);
    pane->AddView(a, kPatternCutOut);
    pane->AddView(b, kPatternCutOut);
    pane->AddView(a, kPatternWhite);
    ASSERT_EQ(pane->GetViews()->GetNumItems(), 2);
    EXPECT_EQ(pane->GetViews()->ItemAt(2)->view, a);
    EXPECT_EQ(pane->GetViews()->ItemAt(2)->kind, kPatternWhite);
    pane->RemoveView(b);
    pane->RemoveView(b); // not registered: nothing
    EXPECT_EQ(pane->GetViews()->GetNumItems(), 1);
}

TEST_F(PatternPanes, AWhiteBorderBoxIsWhiteInsideItsRingAndTakesNoClicks)
{
    auto* box = new CWhiteBorderBox;
    box->InitWhiteBorderBox(pane, pane, 100, 50, 20, 20, sizFIXEDLEFT, sizFIXEDTOP);
    pane->AddView(box, kPatternWhite);
    Calc();
    EXPECT_TRUE(InPattern(20, 20)); // the outer ring shows the pattern
    EXPECT_TRUE(InWhite(21, 21));
    EXPECT_FALSE(box->ContainsWindowPoint(P(50, 40)));
}

TEST_F(PatternPanes, GroupPanesTakeClicksOnlyOverTheirSubviews)
{
    auto* group = new CGroupPane;
    group->InitGroupPane(window, window, 200, 100, 10, 220, sizFIXEDLEFT, sizFIXEDTOP);
    auto* item = new TestPane(group, 40, 20, 20, 10); // window (30, 230)
    RunSteps(2);
    EXPECT_TRUE(group->ContainsWindowPoint(P(30, 235)));
    EXPECT_FALSE(group->ContainsWindowPoint(P(150, 300)));
    item->SetWantsClicks(false);
    EXPECT_FALSE(group->ContainsWindowPoint(P(30, 235)));
}

TEST_F(PatternPanes, DrawsThePatternOrWhiteWithoutOne)
{
    auto* field = new TestPane(pane, 40, 20, 100, 100);
    field->Hide(); // only the pattern pane paints
    auto* whiteArea = new CWhiteBorderBox;
    whiteArea->InitWhiteBorderBox(pane, pane, 40, 40, 200, 20, sizFIXEDLEFT, sizFIXEDTOP);
    pane->AddView(whiteArea, kPatternWhite);
    // No pattern loaded: the pattern area is white too.
    Draw();
    EXPECT_EQ(PixelAt(window, 5, 5), 0xFFFFFFu);
    gBackgroundPixPat = NewPixPat();
    RGBColor green { 0, 0x8000, 0 };
    MakeRGBPat(gBackgroundPixPat, &green);
    pane->InvalidateFrame();
    Draw();
    EXPECT_EQ(PixelAt(window, 5, 5), 0x008000u);
    EXPECT_EQ(PixelAt(window, 220, 40), 0xFFFFFFu); // the box's white well
    pane->useFillPattern = true; // no fill pattern loaded: white
    Draw();
    EXPECT_EQ(PixelAt(window, 5, 5), 0xFFFFFFu);
}

} // namespace
} // namespace vtest
