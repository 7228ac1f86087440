// Panoramas in scroll panes: scroll positions in units with steps, overlap and the divisor for
// large extents; bounds that do not start at 0; scroll-bar tracking by part and by thumb, live
// and not; bars shown only when needed; a scroll pane with a size box that resizes.
#include "views_fixture.h"

#include "framework/Collaborator.h"
#include "platform/controls/controls.h"

#include "views/Control.h"
#include "views/Panorama.h"
#include "views/ScrollBar.h"
#include "views/ScrollPane.h"
#include "views/SizeBox.h"
#include "views/ViewPreferences.h"
#include <functional>

using namespace vtest;

namespace {

// A panorama that paints itself and records where it was drawn and how it scrolled.
class TestPanorama : public CPanorama {
public:
    using CPanorama::CPanorama;
    void DrawIfVisible(const Rect* area) override
    {
        draws.push_back(*area);
        RGBColor c { 0x2222, 0x8888, 0xDDDD };
        RGBForeColor(&c);
        PaintRect(area);
        ForeColor(blackColor);
    }
    void ScrollByUnits(int32_t h, int32_t v, bool redraw) override
    {
        scrolls.push_back({ v, h });
        CPanorama::ScrollByUnits(h, v, redraw);
    }
    Point32 Position()
    {
        Point32 p;
        GetPosition(p);
        return p;
    }
    short Width() const { return width; }
    short Height() const { return height; }
    std::vector<Rect> draws;
    std::vector<Point32> scrolls;
};

short BarLength(CScrollBar* bar)
{
    short w, h;
    bar->GetSize(w, h);
    return bar->IsVertical() ? h : w;
}

class Scrolling : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        director = NewDirector("doc");
        window = director->OpenWindow(R(100, 100, 500, 400));
        gPrefs->liveScrolling = 1;
    }
    void TearDown() override
    {
        UseStandInPreferences();
        ViewsTest::TearDown();
    }
    // A scroll pane at (10, 10) with a panorama filling its interior.
    void Build(
        short w, short h, bool hBar = true, bool vBar = true, bool sizeBox = true, bool autoHide = false)
    {
        pane = new CScrollPane(window, window, w, h, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, hBar, vBar, sizeBox);
        pane->SetScrollFlag(autoHide);
        Rect32 interior;
        pane->GetInteriorRect(interior);
        panorama = new TestPanorama(pane, pane, short(interior.right - interior.left),
            short(interior.bottom - interior.top), 1, 1, sizELASTIC, sizELASTIC);
    }
    void Attach(const Rect32& bounds)
    {
        panorama->SetBounds(bounds);
        panorama->SetPosition(Point32 { bounds.top, bounds.left });
        pane->AttachPanorama(panorama);
        RunSteps(2);
    }
    // The bar's thumb in window coordinates.
    static Rect ThumbRect(CScrollBar* bar)
    {
        RgnHandle rgn = NewRgn();
        GetControlRegion(bar->GetMacControl(), kControlIndicatorPart, rgn);
        Rect r;
        GetRegionBounds(rgn, &r);
        DisposeRgn(rgn);
        return r;
    }
    // Presses at (h, v) of the window, moves through the points and releases at the last.
    void Drag(Point from, const std::vector<Point>& path)
    {
        qb::headless::MouseDown(Global(window, from.h, from.v));
        for (Point p : path)
            qb::headless::MouseMove(Global(window, p.h, p.v), 0, 5);
        qb::headless::MouseUp(Global(window, path.back().h, path.back().v), 0, 1, 20);
        RunTimedSteps(12);
    }

    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    CScrollPane* pane = nullptr;
    TestPanorama* panorama = nullptr;
};

TEST_F(Scrolling, TheBarsAndTheSizeBoxShareTheFrame)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 2000));
    // The interior loses one pixel on each side and 15 beside each bar; the bars overlap the edge.
    EXPECT_EQ(panorama->Width(), 300 - 2 - 15);
    EXPECT_EQ(panorama->Height(), 200 - 2 - 15);
    EXPECT_EQ(BarLength(pane->GetHBar()), 300 - 2 - 15);
    EXPECT_EQ(BarLength(pane->GetVBar()), 200 - 2 - 15);
    Rect32 box;
    pane->GetSizeBox()->GetFrameRect(box);
    EXPECT_EQ(pane->GetSizeBox()->GetHEncl(), 300 - 16);
    EXPECT_EQ(pane->GetSizeBox()->GetVEncl(), 200 - 16);
    EXPECT_TRUE(pane->GetHBar()->IsVisible());
    EXPECT_TRUE(pane->GetVBar()->IsVisible());
}

TEST_F(Scrolling, LargeExtentsGetADivisorSoThatBarValuesFit)
{
    struct Case {
        int32_t extent;
        short divisor;
        short maximum;
    } cases[] = {
        { 100, 1, 0 }, // fits: nothing to scroll
        { 32766, 1, 32766 - 183 }, { 32767, 2, (32767 - 183) / 2 },
        { 100000, 4, (100000 - 183) / 4 }, // 100000 / 32767 + 1
    };
    Build(300, 200);
    Attach(R32(0, 0, 100, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extent);
        panorama->SetBounds(R32(0, 0, 1000, c.extent));
        short hd, vd, hs, vs;
        pane->GetDivisors(hd, vd);
        pane->GetSteps(hs, vs);
        EXPECT_EQ(vd, c.divisor);
        EXPECT_EQ(pane->GetVBar()->GetMaxValue(), c.maximum);
        EXPECT_GE(vs, c.divisor); // an arrow click always moves the thumb
    }
}

TEST_F(Scrolling, PartsScrollByStepsAndPagesLessTheOverlap)
{
    // A panorama 40 units high: the scroll pane is 40 + 2 + 15 pixels.
    Build(300, 57);
    Attach(R32(0, 0, 1000, 300));
    short hUnits, vUnits;
    pane->GetFrameUnits(hUnits, vUnits);
    ASSERT_EQ(vUnits, 40);
    pane->SetSteps(1, 5);
    struct Case {
        int32_t start;
        short part;
        short overlap;
        int32_t expected;
    } cases[] = {
        { 0, kControlPageDownPart, 1, 39 },
        { 0, kControlPageDownPart, 40, 40 + 1 - 40 }, // at least one unit
        { 0, kControlPageDownPart, 90, 1 },
        { 100, kControlPageUpPart, 1, 100 - 39 },
        { 10, kControlPageUpPart, 1, 0 }, // not above the start
        { 0, kControlUpButtonPart, 1, 0 },
        { 50, kControlDownButtonPart, 1, 55 },
        { 300 - 40 - 2, kControlDownButtonPart, 1, 300 - 40 }, // stops at the end
        { 300 - 40, kControlDownButtonPart, 1, 300 - 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " part " << c.part << " overlap " << c.overlap);
        panorama->ScrollToPosition(Point32 { c.start, 0 }, false);
        pane->SetOverlap(1, c.overlap);
        pane->DoVerticalScroll(c.part);
        EXPECT_EQ(panorama->Position().v, c.expected);
        EXPECT_EQ(pane->GetVBar()->GetValue(), c.expected);
    }
}

TEST_F(Scrolling, AClickOnTheArrowScrollsByTheStepThroughTheActionProcedure)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 2000));
    pane->SetSteps(1, 7);
    Rect bar;
    GetControlBounds(pane->GetVBar()->GetMacControl(), &bar);
    qb::headless::Click(Global(window, short(bar.left + 8), short(bar.bottom - 4)));
    RunSteps(4);
    EXPECT_EQ(panorama->Position().v, 7);
    EXPECT_EQ(pane->GetVBar()->GetValue(), 7);
}

TEST_F(Scrolling, HoldingThePagePartScrollsAtMostOnePagePerTenTicks)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 100000));
    Rect bar;
    GetControlBounds(pane->GetVBar()->GetMacControl(), &bar);
    Point where = Global(window, short(bar.left + 8), short(bar.bottom - 30));
    panorama->scrolls.clear();
    uint32_t start = TickCount();
    qb::headless::MouseDown(where);
    qb::headless::MouseUp(where, 0, 1, 35);
    RunTimedSteps(12);
    uint32_t held = TickCount() - start;
    ASSERT_GE(held, 35u);
    EXPECT_GE(panorama->scrolls.size(), 2u);
    EXPECT_LE(panorama->scrolls.size(), size_t(held / 10 + 1));
    for (const Point32& s : panorama->scrolls)
        EXPECT_EQ(s.v, 183 - 1); // a page less the overlap
}

TEST_F(Scrolling, BoundsThatDoNotStartAtZeroScrollExactlyToTheirEdges)
{
    Build(300, 200);
    Attach(R32(-50, -100, 450, 900));
    short hUnits, vUnits;
    pane->GetFrameUnits(hUnits, vUnits);
    const Point32 start { -100, -50 }, end { 900 - vUnits, 450 - hUnits };
    struct Case {
        const char* what;
        std::function<void()> act;
        Point32 expected;
    } cases[] = {
        { "end key", [&] { panorama->HandleKeyDown(0, 119, nullptr); }, end },
        { "home key", [&] { panorama->HandleKeyDown(0, 115, nullptr); }, start },
        { "wheel down past the end", [&] { panorama->ForwardToSubviewAtPoint(P(20, 20), true, -5000, 0); },
            { end.v, start.h } },
        { "wheel right past the end", [&] { panorama->ForwardToSubviewAtPoint(P(20, 20), false, -5000, 0); },
            end },
        { "wheel up past the start", [&] { panorama->ForwardToSubviewAtPoint(P(20, 20), true, 5000, 0); },
            { start.v, end.h } },
        { "wheel left past the start", [&] { panorama->ForwardToSubviewAtPoint(P(20, 20), false, 5000, 0); },
            start },
        { "vertical thumb at its maximum",
            [&] {
                CScrollBar* bar = pane->GetVBar();
                short before = bar->GetValue();
                bar->SetValue(bar->GetMaxValue());
                pane->ThumbMoved(0, short(bar->GetValue() - before));
            },
            { end.v, start.h } },
        { "vertical thumb at its minimum",
            [&] {
                CScrollBar* bar = pane->GetVBar();
                short before = bar->GetValue();
                bar->SetValue(bar->GetMinValue());
                pane->ThumbMoved(0, short(bar->GetValue() - before));
            },
            start },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(panorama->Position().v, c.expected.v);
        EXPECT_EQ(panorama->Position().h, c.expected.h);
    }
    // The thumbs show the position relative to the bounds.
    EXPECT_EQ(pane->GetVBar()->GetValue(), 0);
    EXPECT_EQ(pane->GetHBar()->GetValue(), 0);
}

TEST_F(Scrolling, WithoutLiveScrollingTheThumbScrollsOnceOnRelease)
{
    gPrefs->liveScrolling = 0;
    Build(300, 200);
    Attach(R32(0, 0, 1000, 100000)); // divisor 4
    Rect thumb = ThumbRect(pane->GetVBar());
    short h = short((thumb.left + thumb.right) / 2), v = short(thumb.top + 5);
    panorama->scrolls.clear();
    Drag(P(h, v), { P(h, short(v + 20)), P(h, short(v + 40)), P(h, short(v + 60)) });
    ASSERT_EQ(panorama->scrolls.size(), 1u);
    short value = pane->GetVBar()->GetValue();
    EXPECT_GT(value, 0);
    EXPECT_EQ(panorama->scrolls[0].v, value * 4);
    EXPECT_EQ(panorama->Position().v, value * 4);
}

TEST_F(Scrolling, LiveThumbTrackingFollowsTheMouseAndReachesBothEndsExactly)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 100000)); // many values share each pixel of the track
    short hUnits, vUnits;
    pane->GetFrameUnits(hUnits, vUnits);
    Rect thumb = ThumbRect(pane->GetVBar());
    short h = short((thumb.left + thumb.right) / 2), v = short(thumb.top + 5);
    panorama->scrolls.clear();
    Drag(P(h, v), { P(h, short(v + 10)), P(h, short(v + 30)), P(h, short(v + 500)) });
    EXPECT_GE(panorama->scrolls.size(), 3u); // it scrolled while the thumb moved
    EXPECT_EQ(panorama->Position().v, 100000 - vUnits);
    EXPECT_EQ(pane->GetVBar()->GetValue(), pane->GetVBar()->GetMaxValue());

    thumb = ThumbRect(pane->GetVBar());
    v = short(thumb.top + 5);
    Drag(P(h, v), { P(h, short(v - 40)), P(h, short(v - 1000)) });
    EXPECT_EQ(panorama->Position().v, 0);
    EXPECT_EQ(pane->GetVBar()->GetValue(), 0);
    EXPECT_EQ(gControlDrawHold, 0);
}

// A bar whose thumb stays on one pixel whatever its value.
class OnePixelBar : public CScrollBar {
public:
    using CScrollBar::CScrollBar;
    int ThumbEdgeFor(long value) override
    {
        CScrollBar::ThumbEdgeFor(value);
        return 40;
    }
};

TEST_F(Scrolling, LiveTrackingWhenEveryValueSharesOnePixelTakesTheLowEnd)
{
    auto* bar = new OnePixelBar(window, window, true, 200, 350, 20);
    bar->SetMaxValue(5);
    bar->SetValue(3);
    std::vector<short> changes;
    static std::vector<short>* sink = nullptr;
    sink = &changes;
    bar->SetThumbFunc([](CScrollBar*, short change) { sink->push_back(change); });
    Rect bounds;
    GetControlBounds(bar->GetMacControl(), &bounds);
    qb::headless::MouseUp(Global(window, short(bounds.left + 8), 60));
    qb::headless::DeliverAll();
    bar->TrackThumbLive(P(short(bounds.left + 8), 60));
    EXPECT_EQ(bar->GetValue(), 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], -3);
    EXPECT_EQ(gControlDrawHold, 0);
}

TEST_F(Scrolling, TheTemplatesVisibleFieldDecidesAndSurvivesAFailedCreation)
{
    auto templ = [](uint8_t visible, size_t size) {
        std::vector<uint8_t> b
            = { 0, 0, 0, 0, 0, 100, 0, 16, 0, 0, visible, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0 };
        b.resize(size);
        return b;
    };
    {
        TestResources res;
        res.Add(FourCC("CNTL"), kScrollBarControlID, templ(1, 23));
        auto* shown = new CScrollBar(window, window, false, 100, 10, 10);
        EXPECT_TRUE(shown->IsVisible());
        EXPECT_TRUE(IsControlVisible(shown->GetMacControl()));
        delete shown;
    }
    {
        TestResources res;
        res.Add(FourCC("CNTL"), kScrollBarControlID, templ(0, 23));
        auto* hidden = new CScrollBar(window, window, false, 100, 10, 10);
        EXPECT_FALSE(hidden->IsVisible());
        EXPECT_FALSE(IsControlVisible(hidden->GetMacControl()));
        delete hidden;
    }
    {
        TestResources res;
        res.Add(FourCC("CNTL"), kScrollBarControlID, templ(1, 12)); // too short to make a control
        long subviews = window->CountSubviews();
        OSErr error = noErr;
        try {
            new CScrollBar(window, window, false, 100, 10, 10);
        } catch (const CException& e) {
            error = e.error;
        }
        EXPECT_EQ(error, memFullErr);
        EXPECT_EQ(window->CountSubviews(), subviews);
        Handle h = GetResource(FourCC("CNTL"), kScrollBarControlID);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(*h)[10], 1); // still marked visible for the next bar
    }
}

TEST_F(Scrolling, BarsAreShownOnlyWhenTheContentDoesNotFit)
{
    Build(300, 200, true, true, false, true);
    struct Case {
        const char* what;
        int32_t right, bottom;
        bool hShown, vShown;
        short panoramaWidth, panoramaHeight;
        short hLength, vLength;
    } cases[] = {
        { "fits both ways", 200, 150, false, false, 298, 198, 283, 183 },
        { "wider: the bar alone takes the corner", 1000, 150, true, false, 298, 183, 298, 183 },
        { "wider and taller: the corner is left free", 1000, 1000, true, true, 283, 183, 283, 183 },
        { "taller only", 200, 1000, false, true, 283, 198, 283, 198 },
        { "wider, and the shorter view no longer fits its height", 1000, 190, true, true, 283, 183, 283,
            183 },
        { "taller, and the narrower view no longer fits its width", 290, 1000, true, true, 283, 183, 283,
            183 },
        { "fits again", 100, 100, false, false, 298, 198, 283, 183 },
    };
    panorama->SetBounds(R32(0, 0, 100, 100));
    pane->AttachPanorama(panorama);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panorama->SetBounds(R32(0, 0, c.right, c.bottom));
        for (int again = 0; again < 3; ++again) { // nothing grows on further adjustments
            pane->AdjustScrollBars();
            EXPECT_EQ(pane->GetHBar()->IsVisible(), c.hShown);
            EXPECT_EQ(pane->GetVBar()->IsVisible(), c.vShown);
            EXPECT_EQ(panorama->Width(), c.panoramaWidth);
            EXPECT_EQ(panorama->Height(), c.panoramaHeight);
            EXPECT_EQ(BarLength(pane->GetHBar()), c.hLength);
            EXPECT_EQ(BarLength(pane->GetVBar()), c.vLength);
        }
    }
}

TEST_F(Scrolling, BesideASizeBoxABarNeverGrowsIntoTheCorner)
{
    Build(300, 200, true, true, true, true);
    panorama->SetBounds(R32(0, 0, 1000, 100));
    pane->AttachPanorama(panorama);
    for (int again = 0; again < 3; ++again) {
        pane->AdjustScrollBars();
        EXPECT_TRUE(pane->GetHBar()->IsVisible());
        EXPECT_FALSE(pane->GetVBar()->IsVisible());
        EXPECT_EQ(BarLength(pane->GetHBar()), 283);
        EXPECT_EQ(BarLength(pane->GetVBar()), 183);
    }
    panorama->SetBounds(R32(0, 0, 100, 1000));
    pane->AdjustScrollBars();
    EXPECT_FALSE(pane->GetHBar()->IsVisible());
    EXPECT_TRUE(pane->GetVBar()->IsVisible());
    EXPECT_EQ(BarLength(pane->GetVBar()), 183);
}

TEST_F(Scrolling, AScrollPaneWithASizeBoxResizes)
{
    pane = new CScrollPane(window, window, 300, 200, 10, 10, sizELASTIC, sizELASTIC, true, true, true);
    panorama = new TestPanorama(pane, pane, 283, 183, 1, 1, sizELASTIC, sizELASTIC);
    Attach(R32(0, 0, 1000, 2000));
    short maxBefore = pane->GetVBar()->GetMaxValue();
    struct Step {
        short dw, dh;
    } steps[] = { { 60, 40 }, { -100, -80 }, { 0, 30 } };
    short w = 300, h = 200;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dw << "," << s.dh);
        pane->ChangeSizeBy(Rect { 0, 0, s.dh, s.dw }, true);
        w = short(w + s.dw);
        h = short(h + s.dh);
        EXPECT_EQ(pane->GetSizeBox()->GetHEncl(), w - 16);
        EXPECT_EQ(pane->GetSizeBox()->GetVEncl(), h - 16);
        EXPECT_EQ(panorama->Width(), w - 17);
        EXPECT_EQ(panorama->Height(), h - 17);
        EXPECT_EQ(BarLength(pane->GetHBar()), w - 17);
        EXPECT_EQ(BarLength(pane->GetVBar()), h - 17);
        EXPECT_EQ(pane->GetVBar()->GetMaxValue(), 2000 - (h - 17));
        Rect bar;
        GetControlBounds(pane->GetVBar()->GetMacControl(), &bar);
        EXPECT_EQ(bar.right, 10 + w); // the bar overlaps the pane's right edge
        EXPECT_EQ(bar.bottom - bar.top, h - 17);
    }
    EXPECT_NE(maxBefore, pane->GetVBar()->GetMaxValue());
    RunSteps(2);
}

TEST_F(Scrolling, ScrollingLessThanTheFrameDrawsOnlyTheUncoveredStrip)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 2000));
    panorama->draws.clear();
    panorama->ScrollByUnits(0, 10, true);
    ASSERT_FALSE(panorama->draws.empty());
    int drawnRows = 0;
    for (const Rect& r : panorama->draws)
        drawnRows += r.bottom - r.top;
    EXPECT_EQ(drawnRows, 10);
    panorama->draws.clear();
    panorama->ScrollByUnits(0, 500, true);
    ASSERT_EQ(panorama->draws.size(), 1u);
    EXPECT_EQ(panorama->draws[0].bottom - panorama->draws[0].top, 183);
}

TEST_F(Scrolling, StickySubviewsMoveWithTheContent)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 2000));
    auto* sticky = new TestPane(panorama, 20, 20, 30, 30, sizFIXEDSTICKY, sizFIXEDSTICKY);
    auto* fixed = new TestPane(panorama, 20, 20, 60, 30, sizFIXEDLEFT, sizFIXEDTOP);
    int32_t sh, sv, fh, fv, wh, wv;
    sticky->FrameToWindowPoint(0, 0, sh, sv);
    fixed->FrameToWindowPoint(0, 0, fh, fv);
    panorama->ScrollByUnits(5, 12, false);
    sticky->FrameToWindowPoint(0, 0, wh, wv);
    EXPECT_EQ(wh, sh - 5);
    EXPECT_EQ(wv, sv - 12);
    fixed->FrameToWindowPoint(0, 0, wh, wv);
    EXPECT_EQ(wh, fh);
    EXPECT_EQ(wv, fv);
}

TEST_F(Scrolling, PanoramaEdgeCases)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 2000));
    panorama->SetScales(0, -3);
    short hs, vs;
    panorama->GetScales(hs, vs);
    EXPECT_EQ(hs, 1);
    EXPECT_EQ(vs, 1);

    // Auto-scroll toward a point 40 pixels above the frame with a step of 5: 20 units, but
    // never above the bounds' top.
    pane->SetSteps(1, 5);
    Rect32 f;
    panorama->GetFrameRect(f);
    struct Case {
        int32_t start;
        int32_t expected;
        bool scrolled;
    } cases[] = { { 50, 30, true }, { 10, 0, true }, { 0, 0, false } };
    for (const Case& c : cases) {
        panorama->ScrollToPosition(Point32 { c.start, 0 }, false);
        panorama->GetFrameRect(f);
        EXPECT_EQ(panorama->AutoScrollToPoint(Point32 { f.top - 40, f.left + 10 }), c.scrolled);
        EXPECT_EQ(panorama->Position().v, c.expected);
    }

    // Printing remembers the position and goes back to it.
    panorama->ScrollToPosition(Point32 { 70, 20 }, false);
    short first = 1, last = 1;
    panorama->BeginPrinting(&first, &last);
    panorama->DrawPrintedPageAt(R32(0, 400, 283, 583), 283, 183);
    EXPECT_EQ(panorama->Position().v, 400);
    panorama->EndPrinting();
    EXPECT_EQ(panorama->Position().v, 70);
    EXPECT_EQ(panorama->Position().h, 20);
}

TEST_F(Scrolling, ScrollPanesAndPanoramasAreReadFromTheirTemplates)
{
    auto words = [](std::initializer_list<int> values) {
        std::vector<uint8_t> out;
        for (int v : values) {
            out.push_back(uint8_t(uint16_t(v) >> 8));
            out.push_back(uint8_t(v));
        }
        return out;
    };
    TestResources res;
    // View (visible, active, wants clicks), pane (size, place, sizing, redraw all, print clip),
    // then the scroll pane's steps, overlaps and parts: no horizontal bar.
    res.Add(FourCC("ScPn"), 300, words({ 1, 1, 1, 240, 160, 20, 30, 0, 2, 1, 1, 8, 12, 2, 3, 0, 1, 1 }));
    // The panorama's bounds (top, left, bottom, right), scales and position (v, h).
    res.Add(FourCC("Pano"), 301,
        words({ 1, 1, 1, 223, 143, 1, 1, 5, 5, 1, 2, -10, -20, 990, 480, 2, 3, -10, -20 }));
    pane = new CScrollPane;
    pane->InitFromResource(FourCC("ScPn"), 300, window, window);
    EXPECT_EQ(pane->GetHBar(), nullptr);
    ASSERT_NE(pane->GetVBar(), nullptr);
    ASSERT_NE(pane->GetSizeBox(), nullptr);
    EXPECT_EQ(BarLength(pane->GetVBar()), 160 - 2 - 15);
    short hs, vs;
    pane->GetSteps(hs, vs);
    EXPECT_EQ(hs, 8);
    EXPECT_EQ(vs, 12);
    panorama = new TestPanorama;
    panorama->InitFromResource(FourCC("Pano"), 301, pane, pane);
    Rect32 b;
    panorama->GetBounds(b);
    EXPECT_EQ(b.top, -10);
    EXPECT_EQ(b.left, -20);
    EXPECT_EQ(b.bottom, 990);
    EXPECT_EQ(b.right, 480);
    panorama->GetScales(hs, vs);
    EXPECT_EQ(hs, 2);
    EXPECT_EQ(vs, 3);
    pane->AttachPanorama(panorama);
    short hUnits, vUnits;
    pane->GetFrameUnits(hUnits, vUnits);
    EXPECT_EQ(vUnits, 143 / 3);
    EXPECT_EQ(pane->GetVBar()->GetMaxValue(), 1000 - 143 / 3);
    EXPECT_EQ(pane->GetVBar()->GetValue(), 0); // at the bounds' top
    // Too short a template raises and makes nothing.
    res.Add(FourCC("ScPn"), 302, words({ 1, 1, 1, 240, 160, 20, 30, 0, 2, 1, 1, 8, 12 }));
    auto* broken = new CScrollPane;
    EXPECT_THROW(broken->InitFromResource(FourCC("ScPn"), 302, window, window), CException);
    delete broken;
}

TEST_F(Scrolling, ATemplateScaleBelowOneReadsAsOne)
{
    auto words = [](std::initializer_list<int> values) {
        std::vector<uint8_t> out;
        for (int v : values) {
            out.push_back(uint8_t(uint16_t(v) >> 8));
            out.push_back(uint8_t(v));
        }
        return out;
    };
    TestResources res;
    // Scales 0 and -2: units are divided by them when the bars hide and when the frame moves.
    res.Add(
        FourCC("Pano"), 303, words({ 1, 1, 1, 283, 183, 1, 1, 5, 5, 1, 2, 0, 0, 1000, 2000, 0, -2, 0, 0 }));
    Build(300, 200, true, true, false, true);
    delete panorama;
    panorama = new TestPanorama;
    panorama->InitFromResource(FourCC("Pano"), 303, pane, pane);
    short hs, vs;
    panorama->GetScales(hs, vs);
    EXPECT_EQ(hs, 1);
    EXPECT_EQ(vs, 1);
    pane->AttachPanorama(panorama);
    pane->ChangeSizeBy(Rect { 0, 0, 20, 30 }, false);
    panorama->GrowVerticallyAt(0, 10);
    short hUnits, vUnits;
    pane->GetFrameUnits(hUnits, vUnits);
    EXPECT_EQ(hUnits, panorama->Width());
    EXPECT_EQ(vUnits, panorama->Height());
}

TEST_F(Scrolling, BarValuesStayWithinSixteenBits)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 1000));
    struct Case {
        const char* what;
        Rect32 bounds;
        int32_t scrollTo; // horizontal position before the bounds change, or -1
        short hDivisor, vDivisor;
        short hMaximum, vMaximum;
        short hValue;
    } cases[] = {
        { "an extent beyond what a 16-bit divisor covers", R32(0, 0, 1000, 2000000000), -1, 1, 32767,
            1000 - 283, 32767, 0 },
        { "the position far beyond bounds that shrank", R32(0, 0, 1000, 1000), 50000, 1, 1, 32767, 1000 - 183,
            32767 },
        { "bounds whose right lies left of their left: the bar's minimum holds", R32(40000, 0, 0, 1000), -1,
            1, 1, 0, 1000 - 183, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.scrollTo >= 0) {
            panorama->SetBounds(R32(0, 0, 100000, 1000));
            panorama->ScrollToPosition(Point32 { 0, c.scrollTo }, false);
        } else {
            panorama->SetPosition(Point32 { 0, 0 });
        }
        panorama->SetBounds(c.bounds);
        pane->UpdateThumbs();
        short hd, vd;
        pane->GetDivisors(hd, vd);
        EXPECT_EQ(hd, c.hDivisor);
        EXPECT_EQ(vd, c.vDivisor);
        EXPECT_EQ(pane->GetHBar()->GetMaxValue(), c.hMaximum);
        EXPECT_EQ(pane->GetVBar()->GetMaxValue(), c.vMaximum);
        EXPECT_EQ(pane->GetHBar()->GetValue(), c.hValue);
    }
}

TEST_F(Scrolling, AGrowingSubviewGrowsThePanoramasBounds)
{
    Build(300, 200);
    Attach(R32(0, 0, 283, 183));
    auto* above = new TestPane(panorama, 50, 40, 10, 10);
    auto* below = new TestPane(panorama, 50, 100, 10, 120);
    panorama->SetScales(1, 3);
    panorama->GrowVerticallyAt(100, 60);
    EXPECT_EQ(above->GetVEncl(), 10);
    EXPECT_EQ(below->GetVEncl(), 180);
    Rect32 b;
    panorama->GetBounds(b);
    EXPECT_EQ(b.bottom, (180 + 100 + 2) / 3); // pixels to units, rounding up
    EXPECT_EQ(pane->GetVBar()->GetMaxValue(), b.bottom - 183 / 3);
}

struct ValueListener : CCollaborator {
    void OnProviderChange(CCollaborator*, long reason, void* info) override
    {
        if (reason == kControlValueChanged)
            values.push_back(*static_cast<int16_t*>(info));
    }
    std::vector<int16_t> values;
};

TEST_F(Scrolling, ValuesChangeWithoutDrawingWhileTheHoldIsUp)
{
    auto* bar = new CScrollBar(window, window, true, 200, 350, 20);
    bar->SetMaxValue(100);
    RunSteps(2);
    ValueListener listener;
    listener.DependUpon(bar);
    gControlDrawHold = 2;
    bar->SetValue(60);
    gControlDrawHold = 0;
    EXPECT_EQ(bar->GetValue(), 60);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.values[0], 60);
    RgnHandle update = NewRgn();
    GetWindowRegion(window->GetMacWindow(), kWindowUpdateRgn, update);
    EXPECT_TRUE(EmptyRgn(update)); // nothing was drawn or left to draw
    DisposeRgn(update);
    listener.CancelDependency(bar);
}

TEST_F(Scrolling, MovingAControlWithoutRedrawLeavesTheUpdateRegionAsItWas)
{
    auto* bar = new CScrollBar(window, window, true, 200, 350, 20);
    RunSteps(2);
    Rect pending { 5, 5, 25, 25 };
    window->SetPreparedView();
    InvalWindowRect(window->GetMacWindow(), &pending);
    RgnHandle before = NewRgn(), after = NewRgn();
    GetWindowRegion(window->GetMacWindow(), kWindowUpdateRgn, before);
    bar->OffsetBy(-30, 10, false);
    GetWindowRegion(window->GetMacWindow(), kWindowUpdateRgn, after);
    EXPECT_TRUE(EqualRgn(before, after));
    Rect moved;
    GetControlBounds(bar->GetMacControl(), &moved);
    EXPECT_EQ(moved.left, 320);
    EXPECT_EQ(moved.top, 30);
    DisposeRgn(before);
    DisposeRgn(after);
}

TEST_F(Scrolling, ControlsActivateAtOnceAndAreNotPrinted)
{
    auto* bar = new CScrollBar(window, window, true, 200, 350, 20);
    bar->SetMaxValue(100);
    bar->Show();
    RunSteps(2);
    ControlHandle control = bar->GetMacControl();
    Rect thumb = ThumbRect(bar); // an inactive bar shows no thumb
    const short h = short((thumb.left + thumb.right) / 2), v = short((thumb.top + thumb.bottom) / 2);
    bar->MakeInactive();
    EXPECT_EQ(GetControlHilite(control), kControlInactivePart);
    window->SetPreparedView();
    Rect all { 0, 0, 400, 300 };
    ValidWindowRect(window->GetMacWindow(), &all);
    const uint32_t inactive = PixelAt(window, h, v);
    bar->MakeActive();
    EXPECT_EQ(GetControlHilite(control), kControlNoPart);
    RgnHandle update = NewRgn();
    GetWindowRegion(window->GetMacWindow(), kWindowUpdateRgn, update);
    EXPECT_TRUE(EmptyRgn(update)); // drawn at once, nothing left pending
    EXPECT_NE(PixelAt(window, h, v), inactive);
    const uint32_t active = PixelAt(window, h, v);
    bar->MakeActive(); // already active: nothing
    GetWindowRegion(window->GetMacWindow(), kWindowUpdateRgn, update);
    EXPECT_TRUE(EmptyRgn(update));
    DisposeRgn(update);

    // While printing, a control draws nothing.
    window->SetPreparedView();
    Rect track { 20, 350, 220, 366 };
    EraseRect(&track);
    bar->BeginPrinting(nullptr, nullptr);
    bar->DrawWithSubviews(&track);
    bar->EndPrinting();
    EXPECT_EQ(PixelAt(window, h, v), 0xFFFFFFu);
    bar->DrawWithSubviews(&track);
    EXPECT_EQ(PixelAt(window, h, v), active);
}

TEST_F(Scrolling, AnInactiveSizeBoxIsDrawnAsAnEmptySquareAtOnce)
{
    Build(300, 200);
    Attach(R32(0, 0, 1000, 2000));
    CSizeBox* box = pane->GetSizeBox();
    box->MakeInactive();
    short left = 10 + 300 - 16, top = 10 + 200 - 16;
    EXPECT_EQ(PixelAt(window, left, top), 0x000000u); // the frame
    EXPECT_EQ(PixelAt(window, short(left + 8), short(top + 8)), 0xFFFFFFu); // erased inside
    RgnHandle update = NewRgn();
    GetWindowRegion(window->GetMacWindow(), kWindowUpdateRgn, update);
    EXPECT_TRUE(EmptyRgn(update));
    DisposeRgn(update);
}

} // namespace
