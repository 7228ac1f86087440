// The four coordinate spaces (window, frame, enclosure, global) and the prepared port, with
// 32-bit frames far past the 16-bit range, long-coordinate mode and the drawing calls that take
// 32-bit rectangles.
#include "views_fixture.h"

#include "views/LongQDDraw.h"

using namespace vtest;

namespace {

class Coordinates : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        window = NewDirector()->OpenWindow(R(100, 100, 500, 400));
        outer = new TestPane(window, 300, 250, 10, 20);
        inner = new TestPane(outer, 100, 80, 30, 40);
    }
    CWindow* window = nullptr;
    TestPane* outer = nullptr;
    TestPane* inner = nullptr;
};

bool Same(const Point32& a, const Point32& b) { return a.v == b.v && a.h == b.h; }

void Red()
{
    RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
}

TEST_F(Coordinates, ShortModeConversionsBetweenTheSpaces)
{
    // The inner pane's frame (0,0) sits at window (40, 60), global content + (40, 60).
    Point32 f;
    inner->WindowToFramePoint(P(45, 67), f);
    EXPECT_TRUE(Same(f, Point32 { 7, 5 }));
    Point w;
    inner->FrameToWindowPoint16(Point32 { 7, 5 }, w);
    EXPECT_EQ(w.h, 45);
    EXPECT_EQ(w.v, 67);
    Point32 e;
    inner->FrameToEnclosurePoint(Point32 { 7, 5 }, e);
    EXPECT_TRUE(Same(e, Point32 { 47, 35 })); // the outer pane's frame
    inner->EnclosureToFramePoint(e, f);
    EXPECT_TRUE(Same(f, Point32 { 7, 5 }));
    Rect g;
    inner->FrameToGlobalRect(R32(0, 0, 100, 80), g);
    Rect c = Content(window);
    Rect expected = R(short(c.left + 40), short(c.top + 60), short(c.left + 140), short(c.top + 140));
    EXPECT_TRUE(EqualRect(&g, &expected));
    // Short mode: the port origin is the pane's origin and port coordinates are frame ones.
    inner->SetPreparedView();
    Rect bounds;
    GetPortBounds(window->GetMacPort(), &bounds);
    EXPECT_EQ(bounds.left, -40);
    EXPECT_EQ(bounds.top, -60);
    Point port;
    inner->FrameToPortPoint(Point32 { 7, 5 }, port);
    EXPECT_EQ(port.h, 5);
    EXPECT_EQ(port.v, 7);
    // Window coordinates are the window port's with origin (0, 0).
    Rect32 wf;
    window->GetFrameRect(wf);
    EXPECT_EQ(wf.left, -1);
    EXPECT_EQ(wf.right, 401);
}

TEST_F(Coordinates, LongModeReducesTheDrawingOriginBy8192)
{
    struct Row {
        int32_t origin;
        short reduced;
    };
    for (Row row : { Row { 100000, 1696 }, Row { -100000, -1696 }, Row { 8192, 0 }, Row { -10000, -1808 },
             Row { 5, 5 } }) {
        SCOPED_TRACE(row.origin);
        inner->SetLongCoordinates(true);
        // Scroll the frame as a panorama does: same place in the window, far-away coordinates.
        int32_t dh = row.origin - inner->hOrigin;
        inner->SetFramePosition(inner->frame.left + dh, inner->frame.top + dh);
        inner->hOrigin += dh;
        inner->vOrigin += dh;
        inner->CalcVisibleRect();
        short h, v;
        inner->GetPortOrigin(h, v);
        EXPECT_EQ(h, row.reduced);
        inner->SetPreparedView();
        Rect bounds;
        GetPortBounds(window->GetMacPort(), &bounds);
        EXPECT_EQ(bounds.left, row.reduced);
        // A frame point maps to the port and back; the window position is unchanged.
        Point32 frame { inner->frame.top + 7, inner->frame.left + 5 };
        Point port;
        inner->FrameToPortPoint(frame, port);
        EXPECT_EQ(port.h, short(45 + row.reduced));
        Point32 back;
        inner->PortToFramePoint(port, back);
        EXPECT_TRUE(Same(back, frame));
        Point w;
        inner->FrameToWindowPoint16(frame, w);
        EXPECT_EQ(w.h, 45);
        EXPECT_EQ(w.v, 67);
        EXPECT_TRUE(inner->IsReallyVisible());
    }
}

TEST_F(Coordinates, LongDrawingCallsLandWhereTheFrameSays)
{
    inner->SetLongCoordinates(true);
    int32_t far = 3000000;
    inner->SetFramePosition(far, far);
    inner->hOrigin += far;
    inner->vOrigin += far;
    inner->CalcVisibleRect();
    inner->SetPreparedView();
    Red();
    Rect32 r = R32(far + 10, far + 10, far + 20, far + 15);
    PaintRect32(&r);
    MoveTo32(far + 30, far + 2);
    LineTo32(far + 60, far + 2);
    ForeColor(blackColor);
    // Frame (far + 10, far + 10) is window (40 + 10, 60 + 10).
    EXPECT_EQ(PixelAt(window, 50, 70), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 59, 74), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 60, 75), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(window, 80, 62), 0xFF0000u);
    // The drawing clip is the visible rectangle: nothing lands outside the pane.
    inner->SetPreparedView();
    Red();
    Rect32 wide = R32(far - 1000, far - 1000, far + 5000, far + 5000);
    PaintRect32(&wide);
    ForeColor(blackColor);
    EXPECT_EQ(PixelAt(window, 39, 59), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(window, 140, 100), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(window, 139, 139), 0xFF0000u);
}

TEST_F(Coordinates, DrawingCallsNeedAPreparedPane)
{
    CView::ForgetPreparedView();
    Rect32 r = R32(0, 0, 10, 10);
    PaintRect32(&r);
    window->SetPreparedView();
    Rect port {};
    EXPECT_FALSE(PaneRect32ToPortRect(&r, &port));
    ASSERT_EQ(gFailedChecks.size(), 2u);
    EXPECT_EQ(gFailedChecks[0], "CView::cPreparedView != NULL");
    EXPECT_EQ(gFailedChecks[1], "member(CView::cPreparedView, CPane)");
    gFailedChecks.clear();
}

TEST_F(Coordinates, FramesBeyondSixteenBitsAreNotReallyVisible)
{
    auto* far = new TestPane(window, 50, 50, 40000, 10);
    EXPECT_FALSE(far->IsReallyVisible());
    Rect r;
    far->FrameToWindowRect(R32(0, 0, 50, 50), r);
    EXPECT_EQ(r.left, 32767); // clamped
    EXPECT_EQ(r.right, 32767);
    Point p;
    far->FrameToWindowPoint16(Point32 { 0, 0 }, p);
    EXPECT_EQ(p.h, short(int16_t(uint16_t(40000)))); // cut to 16 bits
    // Invalidating it does nothing.
    window->ProcessUpdate();
    far->InvalidateFrame();
    EXPECT_TRUE(EmptyRgn(window->GetMacWindow()->updateRgn));
    // Outside its enclosure's visible rectangle the visible rectangle is empty, and so no point
    // of the window is in it.
    auto* outside = new TestPane(outer, 20, 20, 500, 500);
    Rect32 vis;
    outside->GetVisibleRect(vis);
    EXPECT_TRUE(EmptyRect32(&vis));
    EXPECT_FALSE(outside->ContainsWindowPoint(P(10 + 500 + 5, 20 + 500 + 5)));
    EXPECT_FALSE(outside->ContainsWindowPoint(P(0, 0)));
}

} // namespace
