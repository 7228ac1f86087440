// Drawing: updates draw only the invalid area, subviews draw back to front inside their
// enclosure, disabled panes are dimmed, the prepared view is forgotten by every change that
// shapes drawing, environments apply and restore in order, printing clips by its mode, and mouse
// tracking reports pinned frame points.
#include "views_fixture.h"

#include "framework/Task.h"
#include "views/Environs.h"
#include "views/PaneBorder.h"

using namespace vtest;

namespace {

// Pixels as PixelAt gives them, 0xRRGGBB. A TestPane left at its own colour reads back as kGrey
// and bare window as kWhite, so a pixel's value tells what drew there last.
constexpr uint32_t kGrey = 0x808080, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// A window 300 by 200 with one pane of 100 by 60 at 10,10. In window coordinates the pane covers
// 10 to 110 across and 10 to 70 down; the pixel positions in the tests below follow from that.
class Drawing : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        window = NewDirector()->OpenWindow(R(100, 100, 400, 300));
        pane = new TestPane(window, 100, 60, 10, 10);
        RunSteps(2);
        // The steps above let the first updates through; clearing afterwards leaves only the draws
        // a test causes itself.
        pane->draws.clear();
    }
    CWindow* window = nullptr;
    TestPane* pane = nullptr;
};

TEST_F(Drawing, AnUpdateDrawsOnlyTheInvalidArea)
{
    EXPECT_EQ(PixelAt(window, 50, 30), kGrey);
    // Writing the field invalidates nothing. Pixels outside the area named next keep the old grey,
    // which is how the test tells drawn from untouched.
    pane->colour = RGBColor { 0xFFFF, 0, 0 };
    pane->InvalidateShortRect(R(5, 5, 15, 12)); // frame coordinates
    RunSteps(2);
    ASSERT_EQ(pane->draws.size(), 1u);
    Rect expected = R(5, 5, 15, 12); // port coordinates of the pane (short mode: frame)
    EXPECT_TRUE(EqualRect(&pane->draws[0], &expected));
    EXPECT_EQ(PixelAt(window, 15, 15), kRed);
    // The pane sits at 10,10, so the area ends at 15 + 10 = 25 across and 12 + 10 = 22 down. Right
    // and bottom edges are excluded, which makes 24,21 the last red pixel.
    EXPECT_EQ(PixelAt(window, 24, 21), kRed);
    EXPECT_EQ(PixelAt(window, 25, 21), kGrey);
    EXPECT_EQ(PixelAt(window, 50, 30), kGrey);
    // Outside the visible rectangle nothing is invalidated.
    pane->InvalidateShortRect(R(200, 200, 220, 220));
    // Read before any step runs, so an area added by mistake would still be waiting in the region.
    EXPECT_TRUE(EmptyRgn(window->GetMacWindow()->updateRgn));
}

TEST_F(Drawing, SubviewsDrawBackToFrontInsideTheirEnclosure)
{
    // The child starts at 10 + 50 = 60 in the window and would reach 260, but its enclosure ends
    // at 110. That leaves 50 of its 200 pixels of width, hence blue at 109 and white at 110.
    auto* child = new TestPane(pane, 200, 20, 50, 20, sizFIXEDLEFT, sizFIXEDTOP, RGBColor { 0, 0, 0xFFFF });
    window->ProcessUpdate();
    pane->InvalidateFrame();
    RunSteps(2);
    EXPECT_EQ(PixelAt(window, 70, 35), kBlue); // the child over its enclosure
    EXPECT_EQ(PixelAt(window, 109, 35), kBlue);
    EXPECT_EQ(PixelAt(window, 110, 35), kWhite); // cut by the enclosure's visible rectangle
    EXPECT_EQ(PixelAt(window, 20, 20), kGrey);
    ASSERT_FALSE(child->draws.empty());
    // The child may already have drawn during ProcessUpdate, so the last entry is the one that
    // belongs to the invalidated frame.
    Rect last = child->draws.back();
    Rect expected = R(0, 0, 50, 20); // only the part inside the enclosure is asked for
    EXPECT_TRUE(EqualRect(&last, &expected));
}

TEST_F(Drawing, ADisabledPaneIsDimmedWithItsBorder)
{
    pane->SetBorder(new CPaneBorder(kBorderBox));
    pane->SetOptionFlag(false);
    window->ProcessUpdate();
    pane->InvalidateFrame();
    // The border lies outside the frame, so it is invalidated separately.
    pane->InvalidateBorder();
    RunSteps(2);
    // Every other pixel cleared to the background, in the content and on the border.
    uint32_t a = PixelAt(window, 40, 30), b = PixelAt(window, 41, 30);
    EXPECT_NE(a, b);
    // Which of two neighbours is cleared depends on the phase of the pattern, so either order
    // passes as long as one pixel keeps the pane's grey.
    EXPECT_TRUE((a == kGrey && b == kWhite) || (a == kWhite && b == kGrey));
    // Row 9 is just above the pane's top edge at 10, which puts it in the border ring.
    uint32_t ring1 = PixelAt(window, 40, 9), ring2 = PixelAt(window, 41, 9);
    EXPECT_NE(ring1, ring2);
    EXPECT_TRUE(ring1 == 0 || ring2 == 0);
}

TEST_F(Drawing, HidingAndBordersInvalidateTheRightAreas)
{
    // Empties the update region first, so that what is measured below comes from Hide alone.
    window->ProcessUpdate();
    pane->Hide();
    Rect u;
    GetRegionBounds(window->GetMacWindow()->updateRgn, &u);
    EXPECT_EQ(u.right - u.left, 100); // the area it covered is drawn again
    window->ProcessUpdate();
    EXPECT_EQ(PixelAt(window, 50, 30), kWhite);
    pane->Show();
    window->ProcessUpdate();
    // A border set on a pane that waits for nothing redraws only its ring.
    pane->colour = RGBColor { 0xFFFF, 0, 0 };
    // The colour was changed just before without invalidating anything. If setting the border
    // redrew the content as well, 50,30 would turn red instead of staying grey.
    pane->SetBorder(new CPaneBorder(kBorderBox));
    RgnHandle update = window->GetMacWindow()->updateRgn;
    // The update region is kept in global coordinates, so the window points are converted. Column
    // 9 is one pixel left of the pane's edge at 10.
    Point inside = Global(window, 50, 30), ring = Global(window, 9, 30);
    EXPECT_FALSE(PtInRgn(inside, update));
    EXPECT_TRUE(PtInRgn(ring, update));
    RunSteps(2);
    EXPECT_EQ(PixelAt(window, 9, 30), 0u); // black
    EXPECT_EQ(PixelAt(window, 50, 30), kGrey); // the content was not drawn again
}

// After each change, preparing the pane gives the origin and clip of its new geometry.
TEST_F(Drawing, EveryChangeForgetsThePreparedView)
{
    // Counts restores. An environment is restored when its view stops being the prepared one, so a
    // rising count shows that a change really dropped the prepared state.
    struct Recorder : CEnvirons {
        int* restores;
        explicit Recorder(int* r)
            : restores(r)
        {
        }
        void RestoreSettings() override { ++*restores; }
    };
    int restores = 0;
    pane->AppendEnvironment(new Recorder(&restores));
    // Prepares the pane and compares the port with the pane's own geometry: the port's top left
    // with GetPortOrigin, and the clip with the visible rectangle in port coordinates.
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        pane->SetPreparedView();
        Rect bounds;
        GetPortBounds(window->GetMacPort(), &bounds);
        short h, v;
        pane->GetPortOrigin(h, v);
        EXPECT_EQ(bounds.left, h);
        EXPECT_EQ(bounds.top, v);
        RgnHandle clip = NewRgn();
        GetClip(clip);
        // Stays empty for a pane that is not really visible, so a hidden pane must end up with an
        // empty clip.
        Rect c, expected { 0, 0, 0, 0 };
        GetRegionBounds(clip, &c);
        DisposeRgn(clip);
        if (pane->IsReallyVisible() && !pane->IsPrinting())
            pane->VisiblePortRect(pane->visibleRect, expected);
        // While printing, the clip follows the print clip mode instead of the visible rectangle,
        // so only the origin is compared.
        if (!pane->IsPrinting()) {
            // Two empty rectangles can differ in their coordinates, and EqualRect would then call
            // them different.
            EXPECT_TRUE(EqualRect(&c, &expected) || (EmptyRect(&c) && EmptyRect(&expected)));
        }
    };
    // The order matters, since each change works on the state the one before left: the window is
    // made large again, the pane is shown after being hidden, and printing ends after it began.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "offset", [&] { pane->OffsetBy(5, 3, false); } },
        { "resize", [&] { pane->ChangeSizeBy(R(-4, -2, 6, 8), false); } },
        { "enclosing window resized", [&] { window->SetSize(80, 50, false); } },
        { "window back", [&] { window->SetSize(300, 200, false); } },
        { "hide", [&] { pane->Hide(); } },
        { "show", [&] { pane->Show(); } },
        { "inactive", [&] { pane->MakeInactive(); } },
        { "active", [&] { pane->MakeActive(); } },
        { "far origin",
            [&] {
                // 100000 is beyond the 32,767 a 16-bit coordinate can hold. The origin moves by
                // the same amount, and since that field is written directly, the visible rectangle
                // is computed again by hand.
                pane->SetFramePosition(100000, 0);
                pane->hOrigin += 100000;
                pane->CalcVisibleRect();
            } },
        { "long mode", [&] { pane->SetLongCoordinates(true); } },
        { "frame", [&] { pane->CalcFrame(); } },
        { "printing", [&] { pane->BeginPrinting(nullptr, nullptr); } },
        { "printing ends", [&] { pane->EndPrinting(); } },
    };
    for (const auto& [what, change] : changes) {
        pane->SetPreparedView();
        ASSERT_EQ(CView::cPreparedView, pane);
        // Taken after preparing, because preparing may itself restore something. Only restores
        // made by the change count, and more than one is allowed.
        int before = restores;
        change();
        EXPECT_GT(restores, before) << what << ": the environment was not restored";
        check(what);
    }
    // A destroyed view is no longer prepared or last clicked.
    auto* doomed = new TestPane(pane, 10, 10, 0, 0);
    doomed->SetPreparedView();
    gLastClickedView = doomed;
    delete doomed;
    // Both are plain static pointers, so they would point at freed memory if destroying the view
    // did not clear them.
    EXPECT_EQ(CView::cPreparedView, nullptr);
    EXPECT_EQ(gLastClickedView, nullptr);
}

TEST_F(Drawing, EnvironmentsApplyInOrderAndRestoreBackwards)
{
    std::vector<std::string> log;
    int deleted = 0;
    // Logs every call by name: + and - for applying and restoring the settings, d+ and d- for the
    // draw settings. The destructor counts through a pointer, so the total survives the object.
    struct Env : CEnvirons {
        Env(std::string n, std::vector<std::string>* l, int* d)
            : name(std::move(n))
            , log(l)
            , deleted(d)
        {
        }
        ~Env() override { ++*deleted; }
        void ApplySettings() override { log->push_back("+" + name); }
        void RestoreSettings() override { log->push_back("-" + name); }
        void ApplyDrawSettings(CPane*, const Rect*) override { log->push_back("d+" + name); }
        void RestoreDrawSettings(CPane*, const Rect*) override { log->push_back("d-" + name); }
        std::string name;
        std::vector<std::string>* log;
        int* deleted;
    };
    auto* p = new TestPane(window, 20, 20, 150, 100);
    p->AppendEnvironment(new Env("2", &log, &deleted)); // the chain itself
    p->AppendEnvironment(new Env("3", &log, &deleted));
    p->InsertEnvironment(new Env("1", &log, &deleted)); // before the old head
    // Starts from no prepared view, so the log shows one whole application of the chain.
    CView::ForgetPreparedView();
    p->SetPreparedView();
    EXPECT_EQ(log, (std::vector<std::string> { "+1", "+2", "+3" }));
    log.clear();
    // Preparing another view first restores the environments of the one prepared before, from the
    // tail to the head.
    window->SetPreparedView();
    EXPECT_EQ(log, (std::vector<std::string> { "-3", "-2", "-1" }));
    log.clear();
    Rect area = R(150, 100, 170, 120);
    // The window is the prepared view here, so p is prepared first, then the draw settings go on
    // around the drawing. Both are undone in reverse before the call returns, as the closing -3,
    // -2, -1 show.
    p->DrawWithSubviews(&area);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "+1", "+2", "+3", "d+1", "d+2", "d+3", "d-3", "d-2", "d-1", "-3", "-2", "-1" }));
    CView::ForgetPreparedView();
    delete p;
    // The pane owns its chain: deleting it deletes all three environments.
    EXPECT_EQ(deleted, 3);
    // A duplicate copies the rest of the chain up to a plain environment, which comes alone.
    CEnvirons head;
    head.AppendEnvironment(new CEnvironment);
    head.AppendEnvironment(new CEnvironment);
    CEnvirons* copy = head.Duplicate();
    int links = 0;
    for (CEnvirons* e = copy; e; e = e->GetNext())
        ++links;
    // The chain has three links, head and two plain environments. The copy holds head and the
    // first plain one, which is duplicated without its successor, so 2 remain.
    EXPECT_EQ(links, 2);
    delete copy;
}

TEST_F(Drawing, ANestedDeviceLoopDrawsOnce)
{
    struct Nested : TestPane {
        using TestPane::TestPane;
        void DrawIfVisible(const Rect* area) override
        {
            TestPane::DrawIfVisible(area);
            // Starts the inner loop after the first draw only. The outer loop is still running at
            // that moment, which is the nesting under test.
            if (draws.size() == 1) {
                Rect inner = R(0, 0, 5, 5);
                DrawOnEachDevice(static_cast<DrawMethod>(&Nested::Mark), &inner);
            }
        }
        void Mark(const Rect* area) { marks.push_back(*area); }
        std::vector<Rect> marks;
    };
    auto* p = new Nested(window, 30, 30, 150, 100);
    window->ProcessUpdate();
    Rect area = R(150, 100, 180, 130);
    p->draws.clear();
    p->DrawAreaNow(&area);
    EXPECT_EQ(p->draws.size(), 1u);
    ASSERT_EQ(p->marks.size(), 1u);
    Rect expected = R(0, 0, 5, 5);
    EXPECT_TRUE(EqualRect(&p->marks[0], &expected));
    // Drawing needs a prepared view.
    CView::ForgetPreparedView();
    // With no view prepared the call is reported as a failed check, recorded as the text of its
    // condition.
    p->DrawOnEachDevice(static_cast<CView::DrawMethod>(&Nested::Mark), nullptr);
    ASSERT_EQ(gFailedChecks.size(), 1u);
    EXPECT_EQ(gFailedChecks[0], "CView::cPreparedView != NULL");
    gFailedChecks.clear();
}

TEST_F(Drawing, PrintingClipsByItsMode)
{
    // The child spans 80 to 120 and 40 to 70 in a pane of 100 by 60, so 20 by 20 of it is visible.
    auto* child = new TestPane(pane, 40, 30, 80, 40); // reaches beyond the pane
    pane->BeginPrinting(nullptr, nullptr);
    EXPECT_TRUE(child->IsPrinting());
    struct Row {
        uint8_t mode;
        Rect clip; // in the child's port coordinates (its frame)
    };
    // The page row is gPrintClipRect seen from the child, whose corner is at 10 + 80 = 90 and 10 +
    // 40 = 50 in the window: 10 - 90 = -80, 10 - 50 = -40, 120 - 90 = 30 and 60 - 50 = 10.
    for (Row row : { Row { kPrintClipVisible, R(0, 0, 20, 20) }, Row { kPrintClipFrame, R(0, 0, 40, 30) },
             Row { kPrintClipPage, R(-80, -40, 30, 10) } }) {
        SCOPED_TRACE(int(row.mode));
        child->SetPrintClipMode(row.mode);
        // The clip is set when a view is prepared, so the view of the previous row must be
        // forgotten before the new mode and rectangle can show.
        CView::ForgetPreparedView();
        gPrintClipRect = R(10, 10, 120, 60); // window coordinates
        child->SetPreparedView();
        RgnHandle clip = NewRgn();
        GetClip(clip);
        Rect c;
        GetRegionBounds(clip, &c);
        DisposeRgn(clip);
        EXPECT_TRUE(EqualRect(&c, &row.clip)) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
    pane->DrawPrintedPageRect(R32(0, 0, 100, 60), 100, 60);
    // Drawing the page leaves the global clip rectangle empty, although the loop above had filled
    // it.
    EXPECT_TRUE(EmptyRect(&gPrintClipRect));
    pane->EndPrinting();
    EXPECT_FALSE(child->IsPrinting());
}

TEST_F(Drawing, TrackingReportsPinnedFramePoints)
{
    struct Track : CMouseTask {
        std::vector<Point32> points;
        Point32 start, end;
        void MouseTaskHookA(const Point32& s) override { start = s; }
        void MouseTaskHookB(const Point32& c, const Point32&, const Point32&) override
        {
            points.push_back(c);
        }
        void MouseTaskHookC(const Point32& c, const Point32&, const Point32&) override { end = c; }
    } task;
    Point down = Global(window, 20, 20);
    qb::headless::MouseDown(down);
    qb::headless::DeliverAll();
    EventRecord taken;
    // Takes the mouse-down out of the queue, as the caller of a tracking loop would have done, so
    // tracking begins with the button down and no press waiting.
    while (GetNextEvent(mDownMask, &taken)) { }
    qb::headless::MouseMove(Global(window, 30, 25), 0, 2);
    // The movements and the release are scripted beforehand because TrackMouse returns only once
    // tracking is over. This point is 290,-5 in the pane's frame, which pins to 50,0.
    qb::headless::MouseMove(Global(window, 300, 5), 0, 2);
    qb::headless::MouseUp(Global(window, 200, 200), 0, 1, 2);
    Rect32 pin = R32(0, 0, 50, 40);
    pane->TrackMouse(&task, Point32 { 10, 10 }, pin);
    EXPECT_EQ(task.start.h, 10);
    ASSERT_FALSE(task.points.empty());
    for (const Point32& p : task.points) {
        // Pinned points may lie on the right and bottom edges, so 50 and 40 themselves are
        // allowed.
        EXPECT_TRUE(p.h >= 0 && p.h <= 50 && p.v >= 0 && p.v <= 40) << p.h << "," << p.v;
    }
    EXPECT_EQ(task.end.h, 50); // the release, pinned
    EXPECT_EQ(task.end.v, 40);
}

TEST_F(Drawing, ADestroyedPaneTakesItsPendingUndoWithIt)
{
    auto* task = new CTask(1);
    app->RecordTask(task);
    ASSERT_EQ(app->GetLastTask(), task);
    // Ties the recorded task to the pane, so that deleting the pane clears it from the application
    // as well. The task is not touched after that.
    pane->SetLastTask(task);
    delete pane;
    pane = nullptr;
    EXPECT_EQ(app->GetLastTask(), nullptr);
}

} // namespace
