// Drags between panes of one window and between windows: the source protocol, the drop site's
// tracking (target, hilite, status records, auto-scroll) and the drop into a system text pane.
#include "drag_status_window.h"
#include "views/DragDropHandler.h"
#include "views/MLText.h"
#include "views/ScrollPane.h"
#include "views_fixture.h"

#include "framework/Switchboard.h"
#include "platform/drag/headless_drag.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <stdexcept>

namespace vtest {
namespace {

// A pane that drags the text "dragged" as one item.
class SourcePane : public TestPane {
public:
    using TestPane::TestPane;
    // The pane's frame is converted to global coordinates before it fills the region. With
    // emptyOutline set, the region is left as it came, which leads StartDrag to answer true
    // without running a drag.
    void MakeDragOutline(RgnHandle region) override
    {
        if (emptyOutline)
            return;
        Rect global;
        FrameToGlobalRect(frame, global);
        RectRgn(region, &global);
    }
    // The throw comes before AddFlavor, so a failing source has added nothing of its own when
    // StartDrag is interrupted. The length 7 counts the letters of "dragged" without the closing
    // zero.
    void AddDragFlavors() override
    {
        if (failFlavors)
            throw CException(memFullErr, 0);
        AddFlavor(1, FourCC("TEXT"), "dragged", 7, 0);
    }
    void DragFinished() override { ++finished; }
    // A press starts a drag; what StartDrag answered or threw is kept.
    void HandleClickEvent(MouseInfo*) override
    {
        // Counted before StartDrag, so a press whose drag throws is counted too.
        ++starts;
        try {
            // A throw skips this assignment, and started then keeps the answer of the previous
            // press. A test of the failure has to look at thrown instead.
            started = StartDrag();
        } catch (const CException& e) {
            thrown = e.error;
        }
        // Both globals are read as soon as StartDrag has returned or thrown, so the tests see what
        // that call itself left behind.
        sourceAfter = gDragSourceView;
        dragAfter = theDrag;
    }
    int starts = 0;
    bool started = false;
    OSErr thrown = noErr;
    // These two start at 1, not null, so that a test expecting null fails if the click handler did
    // not run at all.
    CView* sourceAfter = reinterpret_cast<CView*>(1);
    DragRef dragAfter = reinterpret_cast<DragRef>(1);
    bool emptyOutline = false;
    bool failFlavors = false;
    int finished = 0;
};

// A source whose text is promised: a keeper supplies it when the receiver asks, or, without
// one, nobody does.
class PromisingSource : public SourcePane {
public:
    using SourcePane::SourcePane;
    struct Keeper : CDragPromiseKeeper {
        using CDragPromiseKeeper::CDragPromiseKeeper;
        bool KeepPromise() override
        {
            // The count goes to the source's own counter through a pointer that starts null and is
            // not checked here. AddDragFlavors has to set it before any receiver can ask for the
            // data.
            ++*kept;
            itsDragDrop->SetFlavorData(itemRef, flavorType, "promised", 8, 0);
            return true;
        }
        int* kept = nullptr;
    };
    // Without a keeper, the flavor is announced with null data, length 0 and the promised flag, so
    // nothing stands ready to fill it. With one, the keeper is tied to the same item 1 and type
    // TEXT that KeepPromise later fills.
    void AddDragFlavors() override
    {
        if (!withKeeper) {
            AddFlavor(1, FourCC("TEXT"), nullptr, 0, flavorDataPromised);
            return;
        }
        auto* keeper = new Keeper(this, 1, FourCC("TEXT"));
        keeper->kept = &kept;
        AddPromisedFlavor(keeper, 0);
    }
    bool withKeeper = true;
    int kept = 0;
};

// A text pane that records what the drop site tells it.
class TargetText : public CMLText {
public:
    TargetText(CView* enclosure, short h, short v)
        : CMLText(enclosure, enclosure, 200, 80, h, v, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false)
    {
        acceptsDrags = true;
    }
    void DragEntered(CDragDropHandler* handler) override
    {
        ++entered;
        CMLText::DragEntered(handler);
    }
    void DragMoved(Point local, CDragDropHandler* handler) override
    {
        // Sampled on every move and kept once true, because the hilite is gone again when the drag
        // has ended and a test could not see it then.
        hiliteSeen = hiliteSeen || handler->IsHiliteShown();
        CMLText::DragMoved(local, handler);
    }
    void DragExited(CDragDropHandler* handler) override
    {
        ++exited;
        CMLText::DragExited(handler);
    }
    // For cmdDragStatus the event pointer really carries a DragStatus, so the cast holds for that
    // command alone. The kind is copied out and the pointer is not kept.
    void HandleCommandEvent(long command, EventRecord* event) override
    {
        if (command == cmdDragStatus)
            kinds.push_back(reinterpret_cast<DragStatus*>(event)->kind);
    }
    int entered = 0, exited = 0;
    bool hiliteSeen = false;
    std::vector<int16_t> kinds;
};

// A panorama inside a scroll pane that accepts every drag and records its auto-scroll points.
class ScrollingTarget : public CPanorama {
public:
    ScrollingTarget(CView* enclosure)
        : CPanorama(enclosure, enclosure, 180, 100, 0, 0, sizELASTIC, sizELASTIC)
    {
        acceptsDrags = true;
        // Static storage keeps the list valid after the constructor returns; the zero entry closes
        // it.
        static const OSType any[] = { kAnyFlavor, 0 };
        acceptedFlavors = any;
    }
    bool AutoScrollToPoint(const Point32& p) override
    {
        // The point is stored before the base class scrolls, so it is in the coordinates from
        // before that scroll. Points and ticks grow together, and the same index in both describes
        // one call.
        points.push_back(p);
        ticks.push_back(TickCount());
        return CPanorama::AutoScrollToPoint(p);
    }
    std::vector<Point32> points;
    std::vector<uint32_t> ticks;
};

// Fixture for drags driven by queued mouse events. A test opens its window, adds panes, attaches a
// handler where it needs a drop site, and then calls Press or DragFromOutside. The handlers belong
// to the fixture; a test that leaves one null needs no cleanup of its own.
class DragDropTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        director = NewDirector();
    }
    void TearDown() override
    {
        // The handlers go first, while the windows they were attached to still exist. Deleting a
        // null handler does nothing.
        delete handlerA;
        delete handlerB;
        ViewsTest::TearDown(); // the windows, then the director with the application
    }
    StatusWindow* OpenStatusWindow(const Rect& bounds)
    {
        auto* w = new StatusWindow(bounds, director);
        RunSteps(2);
        return w;
    }
    // A press on the source, the moves and the release; the event loop runs the drag.
    void Press(Point from, const std::vector<Point>& moves, uint32_t stepTicks = 2)
    {
        // The whole gesture is queued before any step runs. StartDrag is called from inside the
        // click handler, so the moves and the release must already be waiting for it.
        qb::headless::MouseDown(from);
        for (Point p : moves)
            qb::headless::MouseMove(p, 0, stepTicks);
        // The release falls on the last move, which makes that point the drop point. With no moves
        // it falls on the press itself, as back() on an empty vector is undefined.
        qb::headless::MouseUp(moves.empty() ? from : moves.back(), 0, 1, 2);
        RunTimedSteps(12);
    }

    TestDirector* director = nullptr;
    CDragDropHandler* handlerA = nullptr;
    CDragDropHandler* handlerB = nullptr;
};

// The source spans 10 to 90 across and the target starts at 150. The pointer therefore moves
// inside the source to 60, crosses the gap at 100 and enters the target at 160; the last move to
// 161 stays inside, so one entry and one exit are expected.
TEST_F(DragDropTest, BetweenTwoPanesOfOneWindow)
{
    StatusWindow* w = OpenStatusWindow(R(50, 50, 500, 300));
    auto* source = new SourcePane(w, 80, 40, 10, 10);
    auto* target = new TargetText(w, 150, 10);
    target->SetTextBytes("<>", 2, false);
    target->SetSelection(1, 1, false);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(w);
    RunSteps(2);

    Press(
        Global(w, 30, 30), { Global(w, 60, 30), Global(w, 100, 30), Global(w, 160, 20), Global(w, 161, 21) });
    EXPECT_TRUE(source->started);
    EXPECT_EQ(target->entered, 1);
    EXPECT_EQ(target->exited, 1);
    EXPECT_TRUE(target->hiliteSeen); // another view than the source: hilited
    EXPECT_FALSE(handlerA->IsHiliteShown());
    // The position of the insertion depends on the drop point, so the test asks only that the text
    // is somewhere in the field.
    EXPECT_NE(AllTextOf(target).find("dragged"), std::string::npos);
    ASSERT_FALSE(target->kinds.empty());
    EXPECT_EQ(target->kinds.front(), kDragStatusInside);
    ASSERT_GE(w->statuses.size(), 2u);
    EXPECT_EQ(w->statuses.front().kind, kDragStatusEntered);
    EXPECT_EQ(w->statuses.back().kind, kDragStatusLeft);
    EXPECT_EQ(w->statuses.back().value, 1); // left after a drop here
    EXPECT_EQ(source->sourceAfter, nullptr);
    EXPECT_EQ(source->dragAfter, nullptr);
    EXPECT_EQ(source->finished, 0); // a copy: the source keeps its data

    // The drop is undoable.
    target->HandleCommand(cmdUndo);
    // Getting "<>" back shows that undo removes the inserted text and leaves what stood there
    // before.
    EXPECT_EQ(AllTextOf(target), "<>");
}

// Each window has its own handler, and both report leaving at the end. The value in the record
// tells them apart: 0 for the window the drag merely passed out of, 1 for the one that took the
// drop.
TEST_F(DragDropTest, BetweenTwoWindows)
{
    StatusWindow* a = OpenStatusWindow(R(20, 50, 220, 250));
    StatusWindow* b = OpenStatusWindow(R(300, 50, 600, 250));
    auto* source = new SourcePane(a, 80, 40, 10, 10);
    auto* target = new TargetText(b, 10, 10);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(a);
    handlerB = new CDragDropHandler;
    handlerB->SetWindow(b);
    a->Select(); // the drag starts in the front window
    RunSteps(2);

    Press(Global(a, 30, 30), { Global(a, 60, 30), Global(b, 30, 30), Global(b, 40, 40) });
    EXPECT_TRUE(source->started);
    EXPECT_EQ(AllTextOf(target), "dragged");
    EXPECT_TRUE(target->hiliteSeen);
    ASSERT_FALSE(a->statuses.empty());
    EXPECT_EQ(a->statuses.back().kind, kDragStatusLeft);
    EXPECT_EQ(a->statuses.back().value, 0); // left without a drop
    EXPECT_EQ(b->statuses.back().value, 1);
    EXPECT_EQ(source->sourceAfter, nullptr);
}

TEST_F(DragDropTest, ADragRestingBelowAScrollingPanoramaScrollsIt)
{
    StatusWindow* w = OpenStatusWindow(R(50, 50, 450, 400));
    auto* scroll = new CScrollPane(w, w, 200, 120, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, false, true, false);
    auto* pano = new ScrollingTarget(scroll);
    pano->FitToEnclosureInterior(true, true);
    scroll->AttachPanorama(pano);
    // The content is 2000 high in a scroll pane of 120, so there is room to scroll down.
    pano->SetBounds(Rect32 { 0, 0, 2000, 180 });
    auto* source = new SourcePane(w, 60, 30, 250, 10);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(w);
    RunSteps(2);

    Rect32 frame;
    // Taken before the drag, and still valid for the first recorded point, since that one is
    // stored before any scrolling.
    pano->GetFrameRect(frame);
    Rect global;
    pano->FrameToGlobalRect(frame, global);
    // A Point lists the vertical coordinate first, so this lies 20 below the bottom edge and 20 in
    // from the left.
    Point below { short(global.bottom + 20), short(global.left + 20) };
    // The path starts inside the source, enters the panorama 10 below its top and then leaves
    // through the bottom edge, so the panorama has been under the drag before the pointer rests
    // outside it.
    std::vector<Point> path { Global(w, 270, 20), Point { short(global.top + 10), short(global.left + 20) },
        below };
    for (int i = 0; i < 40; ++i)
        path.push_back(below); // resting: the timer ticks meanwhile
    Press(Global(w, 260, 20), path, 1);
    EXPECT_EQ(source->starts, 1);
    // Two points are required, as the checks below read the first point and the first two ticks.
    ASSERT_GE(pano->points.size(), 2u);
    // 20 pixels below the frame: 30 more, in the frame coordinates the scroll had then.
    Point32 first = pano->points.front();
    EXPECT_EQ(first.h, frame.left + 20);
    EXPECT_EQ(first.v, frame.bottom + 20 + 30);
    // The moves come one tick apart, yet two scrolls must be at least two ticks apart: scrolling
    // keeps its own pace, not that of the mouse events.
    EXPECT_GE(pano->ticks[1] - pano->ticks[0], 2u);
    Point32 position;
    pano->GetPosition(position);
    EXPECT_GT(position.v, 0);
}

// Three ways out are tried on one source: a false answer, a true answer without a drag, and an
// exception. The recorded fields carry over from press to press, so the rising count in starts
// proves that each press reached the handler.
TEST_F(DragDropTest, EveryWayOutOfStartDragClearsTheSource)
{
    StatusWindow* w = OpenStatusWindow(R(50, 50, 450, 300));
    auto* source = new SourcePane(w, 80, 40, 10, 10);
    RunSteps(2);

    Press(Global(w, 30, 30), {}); // no move: an ordinary click
    EXPECT_EQ(source->starts, 1);
    EXPECT_FALSE(source->started);
    EXPECT_EQ(source->sourceAfter, nullptr);

    source->emptyOutline = true; // no outline: taken, no drag
    Press(Global(w, 30, 30), { Global(w, 60, 60) });
    EXPECT_EQ(source->starts, 2);
    EXPECT_TRUE(source->started);
    EXPECT_EQ(source->sourceAfter, nullptr);
    EXPECT_EQ(source->dragAfter, nullptr);

    source->emptyOutline = false; // a failure on the way
    source->failFlavors = true;
    Press(Global(w, 30, 30), { Global(w, 60, 60) });
    EXPECT_EQ(source->starts, 3);
    EXPECT_EQ(source->thrown, memFullErr);
    EXPECT_EQ(source->sourceAfter, nullptr);
    EXPECT_EQ(source->dragAfter, nullptr);
}

// A pane that answers a drop as a move onto its own source.
class MoveTarget : public TestPane {
public:
    MoveTarget(CView* enclosure)
        : TestPane(enclosure, 150, 100, 200, 10)
    {
        acceptsDrags = true;
        static const OSType any[] = { kAnyFlavor, 0 };
        acceptedFlavors = any;
    }
    // The answer is the same for every drag, whatever its origin. It is left to the handler to
    // tell whether there is a source in this program to finish.
    short BeginDrop(CDragDropHandler*) override { return kDropMoveOntoSource; }
};

TEST_F(DragDropTest, AMoveOntoOurOwnSourceFinishesItAndOneFromElsewhereIsRefused)
{
    StatusWindow* w = OpenStatusWindow(R(50, 50, 450, 300));
    auto* source = new SourcePane(w, 80, 40, 10, 10);
    new MoveTarget(w);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(w);
    RunSteps(2);

    Press(Global(w, 30, 30), { Global(w, 60, 30), Global(w, 220, 30), Global(w, 230, 40) });
    EXPECT_TRUE(source->started);
    // The move calls DragFinished once, where the copy in the two-pane test leaves the count at 0.
    EXPECT_EQ(source->finished, 1);

    // Another program's drag after ours: no source of ours is left to take it for a move.
    OSErr err = qb::drag::headless::DragFromOutside(
        { { "text/plain;charset=utf-8", { 'x' } } }, { Global(w, 220, 30), Global(w, 230, 40) });
    EXPECT_EQ(err, dragNotAcceptedErr);
}

// The same drag is made twice at the same points, and only the first argument of SetEditable
// differs, so the change from refusal to acceptance comes from that argument.
TEST_F(DragDropTest, DropsOntoReadOnlyFieldsAreRefused)
{
    StatusWindow* w = OpenStatusWindow(R(50, 50, 450, 300));
    auto* target = new TargetText(w, 10, 10);
    target->SetEditable(false, true, false);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(w);
    RunSteps(2);
    OSErr err = qb::drag::headless::DragFromOutside(
        { { "text/plain;charset=utf-8", { 'x' } } }, { Global(w, 30, 30), Global(w, 40, 40) });
    EXPECT_EQ(err, dragNotAcceptedErr);
    EXPECT_EQ(target->GetTextLength(), 0);

    target->SetEditable(true, true, false);
    err = qb::drag::headless::DragFromOutside(
        { { "text/plain;charset=utf-8", { 'y' } } }, { Global(w, 30, 30), Global(w, 40, 40) });
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(AllTextOf(target), "y");
}

TEST_F(DragDropTest, PromisedTextIsSuppliedByItsKeeperOrTheDropFails)
{
    StatusWindow* w = OpenStatusWindow(R(50, 50, 500, 300));
    auto* source = new PromisingSource(w, 80, 40, 10, 10);
    auto* target = new TargetText(w, 150, 10);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(w);
    RunSteps(2);
    Press(Global(w, 30, 30), { Global(w, 60, 30), Global(w, 160, 20), Global(w, 161, 21) });
    EXPECT_EQ(source->kept, 1);
    EXPECT_EQ(AllTextOf(target), "promised");

    source->withKeeper = false; // nobody keeps the promise: the field gets nothing
    // The field still holds "promised" from the first drop. A second insertion would lengthen it,
    // so unchanged text shows that nothing arrived.
    Press(Global(w, 30, 30), { Global(w, 60, 30), Global(w, 160, 20), Global(w, 161, 21) });
    // StartDrag answers true even though the drop failed: the answer says that the press became a
    // drag, not that the data was taken.
    EXPECT_TRUE(source->started);
    EXPECT_EQ(AllTextOf(target), "promised");
    EXPECT_EQ(source->sourceAfter, nullptr);
}

TEST_F(DragDropTest, ATextFileDroppedOnAFieldInsertsItsTextAndUndoes)
{
    qb::test::TempFolder folder { "qb-dragfile" };
    ASSERT_TRUE(folder.Made());
    const std::string& dir = folder.Path();
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Line feeds become carriage returns, the marks are dropped, and C3 A9 becomes the single byte
    // 8E. The second literal is split because c, a and f are hex digits and would be read as part
    // of the \xBF escape. The third needs its length of 6 spelled out, since its zero bytes would
    // otherwise end the string early.
    const Case cases[] = {
        { "a.txt", "one\ntwo", "one\rtwo" }, // UTF-8 with LF
        { "b.txt",
            "\xEF\xBB\xBF"
            "caf\xC3\xA9",
            "caf\x8E" }, // a byte-order mark, Roman e-acute
        { "c.txt", std::string("\xFE\xFF\x00h\x00i", 6), "hi" }, // UTF-16 with its mark
    };
    StatusWindow* w = OpenStatusWindow(R(50, 50, 450, 300));
    auto* target = new TargetText(w, 10, 10);
    handlerA = new CDragDropHandler;
    handlerA->SetWindow(w);
    RunSteps(2);
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the drag names it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // GLib allocates the URI and wants an absolute path. The text is copied into the list
        // before g_free releases it.
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        // In text/uri-list each line ends with a carriage return and a line feed.
        std::string list = std::string(uri) + "\r\n";
        g_free(uri);
        // Emptied for each case, so both the inserted text and the result of the undo can be
        // compared exactly.
        target->SetTextBytes("", 0, false);
        OSErr err = qb::drag::headless::DragFromOutside(
            { { "text/uri-list", std::vector<uint8_t>(list.begin(), list.end()) } },
            { Global(w, 30, 30), Global(w, 40, 40) });
        EXPECT_EQ(err, noErr) << c.name;
        EXPECT_EQ(AllTextOf(target), c.text) << c.name;
        target->HandleCommand(cmdUndo);
        EXPECT_EQ(AllTextOf(target), "") << c.name;
    }
}

} // namespace
} // namespace vtest
