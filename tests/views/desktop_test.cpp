// The desktop: the regular and floating layers kept in the Window Manager's order, modal
// windows kept in front (clicks to others refused with a beep), sheets, layer positions,
// window placement and the cursor region outside windows.
#include "views_fixture.h"

#include "platform/menus/menus.h"

using namespace vtest;

namespace {

// Each reordering is checked twice: Layer() asks gDesktop and ManagerLayer() asks the Window
// Manager, and the two lists must match. A change that moves a window in only one of them fails
// here even when the front window is right.
class Desktop : public ViewsTest {
protected:
    CWindow* Doc(const std::string& name, Rect bounds = R(100, 100, 400, 300))
    {
        return NewDirector(name)->OpenWindow(bounds);
    }
    // The window is made modal before it is selected, so it comes to the front already as a modal
    // window.
    CWindow* Dialog(const std::string& name, Rect bounds = R(300, 300, 600, 450))
    {
        CWindow* w = NewDirector(name)->OpenWindow(bounds, movableDBoxProc, false, false);
        w->SetModal(true);
        w->Select();
        return w;
    }
    // Our regular layer and the Window Manager's, front to back.
    std::vector<CWindow*> Layer()
    {
        std::vector<CWindow*> out;
        // Window indexes run from 1, the front window, up to and including the count.
        for (long i = 1; i <= gDesktop->GetNumWindows(); ++i)
            out.push_back(gDesktop->GetNthWindow(i));
        return out;
    }
    std::vector<CWindow*> ManagerLayer()
    {
        std::vector<CWindow*> out;
        for (WindowRef w : qb::windows::AllWindows()) {
            // Windows without a CWindow object and floaters are left out, since gDesktop's regular
            // list does not hold them and the two lists could not be compared otherwise.
            CWindow* object = CWindow::FromMacWindow(w);
            if (object && !object->IsFloating())
                out.push_back(object);
        }
        return out;
    }
    // Takes a point in the window's own coordinates. The steps run afterwards so that the click
    // has been handled before the caller looks at its effects.
    void ClickAt(CWindow* w, short h, short v)
    {
        qb::headless::Click(Global(w, h, v));
        RunSteps();
    }
};

TEST_F(Desktop, AModalWindowStaysInFrontAndRefusesClicksElsewhere)
{
    CWindow* doc = Doc("doc");
    auto* pane = new TestPane(doc, 100, 100, 10, 10);
    CWindow* dialog = Dialog("dialog");
    EXPECT_EQ(gDesktop->GetTopWindow(), dialog);
    // Selecting the document moves it no further forward than right behind the dialog, and
    // activation stays with the dialog.
    doc->Select();
    EXPECT_EQ(Layer(), (std::vector<CWindow*> { dialog, doc }));
    EXPECT_EQ(ManagerLayer(), Layer());
    EXPECT_EQ(gDesktop->GetTopWindow(), dialog);
    EXPECT_TRUE(dialog->GetActiveFlag());
    EXPECT_FALSE(doc->GetActiveFlag());
    EXPECT_TRUE(doc->IsBlockedByModal());
    // Window point (50, 50) is inside the pane, which covers 10 to 110 both ways, and clear of the
    // dialog on screen. An empty press list therefore means that the click was refused, not that
    // it missed.
    ClickAt(doc, 50, 50);
    EXPECT_TRUE(pane->presses.empty());
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(gDesktop->GetTopWindow(), dialog);
    // The desktop refuses clicks as well.
    qb::headless::Click(P(1250, 1000));
    RunSteps();
    // Beeps() counts from the start of the test, so the refusal by the desktop adds one to the
    // earlier one.
    EXPECT_EQ(Beeps(), 2);
    // A second modal window: a selected document goes behind both.
    CWindow* second = Dialog("second", R(350, 350, 650, 500));
    doc->Select();
    EXPECT_EQ(Layer(), (std::vector<CWindow*> { second, dialog, doc }));
    EXPECT_EQ(ManagerLayer(), Layer());
    bool visible = false;
    // With both dialogs shown the answer is the rear one, not the front one. It marks the place
    // right behind which a selected document may go.
    EXPECT_EQ(gDesktop->FindTopModalWindow(visible), dialog);
    EXPECT_TRUE(visible);
    // Once the dialogs are gone, the document takes clicks again.
    second->Hide();
    dialog->Hide();
    EXPECT_EQ(gDesktop->GetTopWindow(), doc);
    ClickAt(doc, 50, 50);
    // Exactly one press: the click refused earlier was dropped, not kept for later.
    EXPECT_EQ(pane->presses.size(), 1u);
}

// A sheet and its parent move as a pair. The parent is blocked like a window behind a modal one,
// but a click on it leads to the sheet instead of a beep.
TEST_F(Desktop, ASheetKeepsItsParentRightBehindIt)
{
    CWindow* parent = Doc("parent");
    auto* pane = new TestPane(parent, 100, 100, 10, 10);
    CWindow* other = Doc("other", R(500, 100, 800, 300));
    CWindow* sheet = NewDirector("sheet")->OpenWindow(R(120, 100, 380, 200), kWindowSheetProc, false, false);
    // The parent has to be set before the sheet is selected, because selecting is what brings the
    // parent along: "other" was opened later and was in front until then.
    sheet->SetSheetParent(parent);
    sheet->Select();
    EXPECT_EQ(parent->GetShownSheet(), sheet->GetMacWindow());
    EXPECT_EQ(Layer(), (std::vector<CWindow*> { sheet, parent, other }));
    EXPECT_TRUE(parent->IsBlockedByModal());
    // A click on the parent brings its sheet forward instead.
    other->Select();
    ClickAt(parent, 50, 50);
    EXPECT_TRUE(pane->presses.empty());
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(gDesktop->GetTopWindow(), sheet);
    // Hiding the sheet is enough to free the parent; the sheet's window need not be destroyed.
    sheet->Hide();
    EXPECT_EQ(parent->GetShownSheet(), nullptr);
    EXPECT_FALSE(parent->IsBlockedByModal());
}

TEST_F(Desktop, SetWindowIndexMovesWindowsInTheLayer)
{
    CWindow* a = Doc("a");
    CWindow* b = Doc("b");
    CWindow* c = Doc("c");
    // New windows open in front, so the layer lists them in reverse order of opening.
    EXPECT_EQ(Layer(), (std::vector<CWindow*> { c, b, a }));
    EXPECT_TRUE(gDesktop->SetWindowIndex(c, 10)); // beyond the count: last
    EXPECT_EQ(Layer(), (std::vector<CWindow*> { b, a, c }));
    EXPECT_EQ(gDesktop->GetWindowIndex(c), 3);
    EXPECT_EQ(ManagerLayer(), Layer());
    // The index is the place the window ends up in: from b, a, c, moving c to 2 gives b, c, a.
    EXPECT_TRUE(gDesktop->SetWindowIndex(c, 2));
    EXPECT_EQ(Layer(), (std::vector<CWindow*> { b, c, a }));
    EXPECT_EQ(ManagerLayer(), Layer());
    EXPECT_TRUE(gDesktop->SetWindowIndex(a, 1));
    EXPECT_EQ(gDesktop->GetTopWindow(), a);
    CWindow* dialog = Dialog("dialog");
    EXPECT_FALSE(gDesktop->SetWindowIndex(b, 1)); // never in front of a modal window
    EXPECT_EQ(gDesktop->GetWindowIndex(dialog), 1);
}

// Floaters have a list and a front item of their own. Selecting in one layer never changes which
// window is on top in the other.
TEST_F(Desktop, FloatersLiveAboveTheRegularLayer)
{
    CWindow* doc = Doc("doc");
    CWindow* f1 = NewDirector("f1")->OpenWindow(R(700, 100, 800, 200), floatProc, true);
    CWindow* f2 = NewDirector("f2")->OpenWindow(R(700, 300, 800, 400), floatProc, true);
    EXPECT_EQ(gDesktop->GetFloaters()->FrontItem(), f2);
    EXPECT_EQ(gDesktop->GetTopFloater(), f2);
    EXPECT_EQ(gDesktop->GetTopWindow(), doc);
    EXPECT_TRUE(f1->GetActiveFlag()); // shown floaters are active
    doc->Select();
    std::vector<WindowRef> order = qb::windows::AllWindows();
    // Gives the place in the front-to-back list, so a smaller number is nearer the front.
    auto pos = [&](CWindow* w) {
        return std::find(order.begin(), order.end(), w->GetMacWindow()) - order.begin();
    };
    EXPECT_LT(pos(f2), pos(doc));
    EXPECT_LT(pos(f1), pos(doc));
    f1->Select();
    EXPECT_EQ(gDesktop->GetTopFloater(), f1);
    EXPECT_EQ(gDesktop->GetFloaters()->FrontItem(), f1);
    EXPECT_EQ(gDesktop->GetTopWindow(), doc);
    f1->Hide();
    f2->Hide();
    // Both floaters still exist here, but hidden ones do not count as the top floater.
    EXPECT_EQ(gDesktop->GetTopFloater(), nullptr);
}

TEST_F(Desktop, StaggeringStepsAndWraps)
{
    // Three windows are needed, because with two or fewer every call would start again at the
    // first position.
    Doc("one");
    Doc("two");
    CWindow* w = Doc("three");
    short top = short(GetMBarHeight() + 22);
    std::vector<Point> seen;
    for (int i = 0; i < 7; ++i) {
        // Each call moves the content 8 to the right and 16 down, and after five positions it
        // wraps. Call 5 lands at left 4 + 4 * 8 = 36 and top + 64, call 6 is back at 4 and top.
        gWindowPlacer->StaggerWindow(w);
        Rect c = Content(w);
        seen.push_back(P(c.left, c.top));
    }
    const Point expected[] = { P(4, top), P(12, short(top + 16)), P(20, short(top + 32)),
        P(28, short(top + 48)), P(36, short(top + 64)), P(4, top), P(12, short(top + 16)) };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].h, expected[i].h);
        EXPECT_EQ(seen[i].v, expected[i].v);
    }
    // The count goes on past the wrap; only the position repeats.
    EXPECT_EQ(gWindowPlacer->GetPlacedCount(), 7);
    // With two windows or fewer the sequence starts again each time.
    delete gDesktop->GetNthWindow(3)->GetSupervisor(); // "one" goes with its director
    // Two calls in a row tell a restart from a plain continuation: without the restart the second
    // one would land a step further on, not at the first position again.
    gWindowPlacer->StaggerWindow(w);
    gWindowPlacer->StaggerWindow(w);
    Rect c = Content(w);
    EXPECT_EQ(c.left, 4);
    EXPECT_EQ(c.top, top);
}

TEST_F(Desktop, CentringUsesAThirdForDialogs)
{
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    const Rect& s = screen.bounds;
    short bar = GetMBarHeight();
    for (short proc : { short(zoomDocProc), short(dBoxProc) }) {
        SCOPED_TRACE(proc);
        CWindow* w = NewDirector()->OpenWindow(R(10, 60, 310, 260), proc, false, false);
        gWindowPlacer->CentreWindow(w);
        Rect st;
        GetWindowBounds(w->GetMacWindow(), kWindowStructureRgn, &st);
        // Across, the free space is always halved. Down, a dBoxProc window gets a third of the
        // free height above it: with 600 free below the menu bar it starts 200 down, a document
        // window 300 down. The structure bounds are used, so the window's frame counts as part of
        // its size.
        int divisor = proc == dBoxProc ? 3 : 2;
        EXPECT_EQ(st.left, s.left + (s.right - s.left - (st.right - st.left)) / 2);
        EXPECT_EQ(st.top, s.top + bar + (s.bottom - s.top - bar - (st.bottom - st.top)) / divisor);
    }
}

TEST_F(Desktop, TheCursorRegionFollowsTheViewUnderTheMouse)
{
    CWindow* doc = Doc("doc");
    auto* pane = new TestPane(doc, 100, 50, 20, 30);
    // The test owns the region. TrackCursorRegion refills it on each call, so one region serves
    // both calls and is disposed of at the end.
    RgnHandle rgn = NewRgn();
    // Over the pane: its visible rectangle in global coordinates.
    Point over = Global(doc, 40, 40);
    gDesktop->TrackCursorRegion(over, rgn);
    Rect r;
    GetRegionBounds(rgn, &r);
    Rect expected;
    pane->FrameToGlobalRect(R32(0, 0, 100, 50), expected);
    EXPECT_TRUE(EqualRect(&r, &expected));
    EXPECT_EQ(gCursorView, pane);
    // Over the desktop: the gray region less the top window's content.
    Point outside = P(1200, 1000);
    gDesktop->TrackCursorRegion(outside, rgn);
    EXPECT_TRUE(PtInRgn(outside, rgn));
    // The earlier point lies in the top window's content, which is cut out of the region for the
    // desktop.
    EXPECT_FALSE(PtInRgn(over, rgn));
    EXPECT_EQ(gCursorView, pane); // only views compute it
    DisposeRgn(rgn);
}

} // namespace
