// The tab ruler and the small panes of the document window: unsound tab lists repaired, drags
// that add, remove and snap stops and move the default interval, the scale of each unit and the
// preferred unit, the ruler making room above the text, the page indicator's arrows and its
// number area, the database buttons springing open under a resting drag or on Space, which
// drags the buttons take with which action, and the grow handle resizing the window.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "browser/Browser.h"
#include "database/DataBase.h"
#include "database/HelpDataBase.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "platform/backend/headless.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pstring.h"
#include "textpanes/SteText.h"
#include "views/DragDrop.h"

#include <cstring>
#include <string>
#include <vector>

namespace apptest {
namespace {

using Stops = std::vector<int16_t>;

// Builds a tab list as the ruler holds it: a 16-bit count, a 16-bit default interval, then one
// 16-bit value per stop. The count is written as given and not checked against `stops`, which is
// how the tests make unsound lists.
Handle MakeList(int16_t count, int16_t interval, const Stops& stops)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    w.s16(count);
    w.s16(interval);
    for (int16_t s : stops)
        w.s16(s);
    // The handle is sized by what was written, not by the count: a count of 5 with two stops still
    // gives 4 + 2 * 2 = 8 bytes.
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// The sound form, its count taken from the stops themselves.
Handle MakeList(int16_t interval, const Stops& stops)
{
    return MakeList(int16_t(stops.size()), interval, stops);
}

// A tab list in plain values, so that a whole list is compared at once; the order of the stops
// counts in the comparison.
struct List {
    int16_t interval;
    Stops stops;
    bool operator==(const List&) const = default;
};

// Decodes a list for comparison. A null handle gives interval 0 and no stops, which matches none
// of the lists the tests expect.
List Read(Handle h)
{
    List l { 0, {} };
    if (!h)
        return l;
    qb::ByteReader r(*h, size_t(GetHandleSize(h)));
    const int16_t count = r.s16();
    l.interval = r.s16();
    for (int16_t i = 0; i < count; ++i)
        l.stops.push_back(r.s16());
    // Bytes left behind the last stop count as an error too: two stops must leave a handle of
    // exactly 8 bytes. The expectation sits here so that every list read is held to it.
    EXPECT_EQ(GetHandleSize(h), 4 + 2 * count);
    return l;
}

// Lets GoogleTest print a list in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& o, const List& l)
{
    o << "interval " << l.interval << ", stops";
    for (int16_t s : l.stops)
        o << " " << s;
    return o;
}

// Put in gTarget's place, it notes the commands that panes send and passes none of them on, so the
// document does not act on them. It lives on the test's stack, so gTarget must be set back before
// the test ends.
class Recorder : public CBureaucrat {
public:
    void HandleCommand(long command) override { commands.push_back(command); }
    std::vector<long> commands;
};

class TabRulerTest : public AppTest {
protected:
    // Uses EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function returning a pointer cannot do.
    TestDoc* OpenWithPage()
    {
        StartApp();
        TestDoc* doc = NewNoteFile(Path("ruler.quillbox"));
        EXPECT_NE(doc->GetCurrentPage(), nullptr);
        EXPECT_TRUE(doc->IsRulerShown());
        return doc;
    }
    // The window point of a ruler position (from the working area's left edge) on a row of the
    // ruler, as a global point.
    static Point Global(CEditDoc* doc, int32_t position, int32_t row)
    {
        CTabRuler* ruler = doc->GetPanes().tabRuler;
        Point where;
        // Points are given vertical first. The working area starts 2 pixels inside the frame, so
        // position 36 is frame column 38; the window's interior corner then makes the point
        // global.
        ruler->FrameToWindowPoint16(Point32 { row, 2 + position }, where);
        const Rect interior = doc->GetPanes().window->GetGlobalInterior();
        return Point { short(where.v + interior.top), short(where.h + interior.left) };
    }
    struct Move {
        int32_t position, row;
    };
    // Queues the whole gesture, press, moves and release, before any of it is handled, because the
    // ruler's tracking takes the moves and the release from the queue itself while the press is
    // being handled.
    void Drag(CEditDoc* doc, Move press, const std::vector<Move>& moves)
    {
        qb::headless::MouseDown(Global(doc, press.position, press.row));
        // Starts at the press, so a gesture without moves is released where it was pressed, which
        // makes it a plain click.
        Point last = Global(doc, press.position, press.row);
        for (const Move& m : moves) {
            last = Global(doc, m.position, m.row);
            qb::headless::MouseMove(last, 0, 2);
        }
        qb::headless::MouseUp(last, 0, 1, 2);
        // The press is taken by the event loop; the ruler's tracking then sees each move in turn.
        for (int i = 0; i < 3 && qb::headless::PendingInput(); ++i) {
            gIdleSleepTicks = 1;
            app->RunOneEventCycle();
        }
        // Input left over would be taken as part of the next case's gesture.
        EXPECT_EQ(qb::headless::PendingInput(), 0u);
        RunSteps(1);
    }
};

// Runs the unsound lists one after another through the same ruler and checks the repaired list in
// two places, the ruler and the body text.
TEST_F(TabRulerTest, UnsoundListsAreRepairedAndTheTextGetsTheRepairedList)
{
    TestDoc* doc = OpenWithPage();
    CTabRuler* ruler = doc->GetPanes().tabRuler;
    struct Case {
        const char* what;
        Handle list;
        List want;
    };
    // Two bytes cannot hold even the 4-byte header, and MakeList writes a full header, so this
    // handle is made by hand.
    Handle tiny = NewHandle(2);
    std::memset(*tiny, 0, 2);
    // Stops are cut to what both the count and the handle allow: a count of 5 in an 8-byte handle
    // leaves (8 - 4) / 2 = 2 stops, and a count of -1 leaves none although one is stored. An
    // interval of 0 or less becomes 30. Stops come out ascending, above 0 and without repeats.
    const Case cases[] = {
        { "sound", MakeList(36, { 50, 100 }), { 36, { 50, 100 } } },
        { "count past the handle", MakeList(5, 36, { 50, 100 }), { 36, { 50, 100 } } },
        { "negative count", MakeList(-1, 36, { 50 }), { 36, {} } },
        { "bytes past the stops", MakeList(1, 36, { 50, 10, 20 }), { 36, { 50 } } },
        { "interval 0", MakeList(0, { 50 }), { 30, { 50 } } },
        { "negative interval", MakeList(-8, {}), { 30, {} } },
        { "unordered", MakeList(36, { 100, 50, 75 }), { 36, { 50, 75, 100 } } },
        { "zero and negative stops", MakeList(36, { -4, 0, 20 }), { 36, { 20 } } },
        { "the same stop twice", MakeList(36, { 40, 40, 80 }), { 36, { 40, 80 } } },
        { "shorter than its header", tiny, { 30, {} } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ruler->SetTabs(c.list, false);
        // The handles themselves are compared: the repair changes the contents of the list passed
        // in and does not swap it for another.
        EXPECT_EQ(ruler->GetTabs(), c.list); // the ruler keeps the list it was given
        EXPECT_EQ(Read(ruler->GetTabs()), c.want);
        EXPECT_EQ(Read(doc->GetBody()->GetTabStops()), c.want);
    }

    // No list at all fails the check and keeps the last one.
    ruler->SetTabs(nullptr, false);
    ASSERT_EQ(failedChecks, std::vector<std::string> { "aTabs" });
    failedChecks.clear();
    // This is the repaired form of the last case above, the two-byte handle. A case added after
    // that one changes what is expected here.
    EXPECT_EQ(Read(ruler->GetTabs()), (List { 30, {} }));
    EXPECT_TRUE(doc->Close(false));
}

// Each case starts from interval 36 with stops at 50 and 100, plays one gesture and compares the
// list left behind.
TEST_F(TabRulerTest, DragsAddRemoveAndSnapStopsAndMoveTheInterval)
{
    TestDoc* doc = OpenWithPage();
    CTabRuler* ruler = doc->GetPanes().tabRuler;
    // The row of the press decides what is taken hold of: kTop the default interval, kMiddle a
    // stop or an empty place. kBelow is row 38, 25 pixels past the ruler's 13 rows.
    constexpr int32_t kMiddle = 8, kTop = 3, kBelow = 13 + 25;
    struct Case {
        const char* what;
        Move press;
        std::vector<Move> moves;
        List want;
    };
    // The place of the release decides, not the path: a stop taken off the ruler and brought back
    // to 140 stays at 140. Released off the ruler, a stop is removed but the interval keeps its
    // old value. Snapping works within a pixel here: a stop dropped at 51 merges with the one at
    // 50, and an interval dropped at 49 becomes 50. An interval dragged to 5 is held at 20.
    const Case cases[] = {
        { "a press where there is no stop adds one", { 200, kMiddle }, {}, { 36, { 50, 100, 200 } } },
        { "a press near a stop leaves it", { 102, kMiddle }, {}, { 36, { 50, 100 } } },
        { "a stop dragged along", { 100, kMiddle }, { { 120, kMiddle }, { 130, kMiddle + 4 } },
            { 36, { 50, 130 } } },
        { "a stop dragged below the ruler goes", { 100, kMiddle }, { { 100, kBelow } }, { 36, { 50 } } },
        { "a stop dragged off and back stays", { 100, kMiddle }, { { 100, kBelow }, { 140, kMiddle } },
            { 36, { 50, 140 } } },
        { "a new stop dragged off adds nothing", { 200, kMiddle }, { { 200, -30 } }, { 36, { 50, 100 } } },
        { "a stop dropped a pixel from another lands on it", { 100, kMiddle }, { { 51, kMiddle } },
            { 36, { 50 } } },
        { "the interval dragged right", { 36, kTop }, { { 60, kTop } }, { 60, { 50, 100 } } },
        { "the interval stops 20 from the edge", { 36, kTop }, { { 5, kTop } }, { 20, { 50, 100 } } },
        { "the interval snaps onto a stop", { 36, kTop }, { { 49, kTop } }, { 50, { 50, 100 } } },
        { "the interval dragged off the ruler stays", { 36, kTop }, { { 80, -30 } }, { 36, { 50, 100 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, since the gesture changes the ruler's list.
        ruler->SetTabs(MakeList(36, { 50, 100 }), false);
        Drag(doc, c.press, c.moves);
        EXPECT_EQ(Read(ruler->GetTabs()), c.want);
        EXPECT_EQ(Read(doc->GetBody()->GetTabStops()), c.want);
    }

    // A dimmed ruler takes no clicks.
    ruler->SetTabs(MakeList(36, { 50 }), true);
    Drag(doc, { 200, kMiddle }, {});
    EXPECT_EQ(Read(ruler->GetTabs()), (List { 36, { 50 } }));
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(TabRulerTest, EachUnitGivesItsScale)
{
    TestDoc* doc = OpenWithPage();
    CTabRuler* ruler = doc->GetPanes().tabRuler;
    // A unit is the fraction first / second in points, so 7200 / 254 is a centimetre of about
    // 28.35 points. `spacing` is the distance between ticks and `perUnit` the number of ticks to a
    // long one.
    struct Case {
        const char* what;
        short first, second;
        float spacing;
        short perUnit;
        bool halved;
    };
    // The spacing is the unit divided by its ticks: 72 / 8 = 9 for an inch, 36 / 5 = 7.2 for half
    // of one. The unit of 1 / 2 point is below 15, so ten of them make a long tick: 5 / 5 = 1.
    // Plain points do not follow that rule but get the inch's scale.
    const Case cases[] = {
        { "points", 1, 1, 9, 8, true },
        { "inches", 72, 1, 9, 8, true },
        { "centimetres", 7200, 254, 7200.0f / 254 / 5, 5, false },
        { "half an inch", 36, 1, 7.2f, 5, false },
        { "a unit below 15 points counts ten times", 1, 2, 1, 5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ruler->SetUnits(c.first, c.second);
        EXPECT_FLOAT_EQ(ruler->GetTickSpacing(), c.spacing);
        EXPECT_EQ(ruler->GetTicksPerUnit(), c.perUnit);
        EXPECT_EQ(ruler->IsHalved(), c.halved);
    }

    // An inch: 8 ticks of 9 pixels, the 4th a middle tick, the 8th a long one.
    ruler->SetUnits(72, 1);
    const std::vector<std::pair<short, uint8_t>> inch = { { 9, kShortTick }, { 18, kShortTick },
        { 27, kShortTick }, { 36, kMiddleTick }, { 45, kShortTick }, { 54, kShortTick }, { 63, kShortTick },
        { 72, kLongTick }, { 81, kShortTick } };
    std::vector<std::pair<short, uint8_t>> got;
    for (const RulerTick& t : ruler->Ticks(2, 82))
        got.emplace_back(t.h, t.kind);
    EXPECT_EQ(got, inch);
    // Centimetres sum their spacing: 6, 11, 17, 23, then the long tick at 28.
    ruler->SetUnits(7200, 254);
    // The exact spacing of about 5.67 is summed and the sum rounded: 5.67, 11.34, 17.01, 22.68 and
    // 28.35 give 6, 11, 17, 23 and 28. Adding up a rounded step of 6 would put the long tick at
    // 30.
    got.clear();
    for (const RulerTick& t : ruler->Ticks(2, 30))
        got.emplace_back(t.h, t.kind);
    EXPECT_EQ(got,
        (std::vector<std::pair<short, uint8_t>> { { 6, kShortTick }, { 11, kShortTick }, { 17, kShortTick },
            { 23, kShortTick }, { 28, kLongTick } }));

    // As drawn: a long tick reaches 6 pixels above the working area's foot, a short one 3.
    ruler->SetUnits(72, 1);
    // The window has to be redrawn in the unit just set before its pixels are read.
    doc->GetPanes().window->ProcessUpdate();
    ruler->SetPreparedView();
    // Takes frame coordinates and returns the high byte of the pixel's 16-bit red component.
    // GetCPixel reads the current port, so the ruler must have been prepared as the view to draw
    // in.
    auto pixel = [&](int32_t h, int32_t v) {
        Point p;
        ruler->FrameToPortPoint(Point32 { v, h }, p);
        RGBColor c;
        GetCPixel(p.h, p.v, &c);
        return c.red >> 8;
    };
    const int32_t foot = 13 - 3; // the working area's bottom
    // The foot is row 10, so a long tick covers rows 4 to 9; its top and bottom rows are both
    // read. Long and middle ticks share the red value 0x53, and short ones have 0x94.
    EXPECT_EQ(pixel(72, foot - 6), 0x53);
    EXPECT_EQ(pixel(72, foot - 1), 0x53);
    EXPECT_EQ(pixel(9, foot - 1), 0x94);
    // Row 6 is just above the rows 7 to 9 of a short tick, so its colour must not be found there.
    EXPECT_NE(pixel(9, foot - 4), 0x94);
    EXPECT_EQ(pixel(36, foot - 5), 0x53);
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(TabRulerTest, TheRulerMakesRoomAboveTheText)
{
    TestDoc* doc = OpenWithPage();
    const DocWindowPanes& p = doc->GetPanes();
    // Measured while the ruler is shown, as OpenWithPage has checked; hiding it must move the body
    // up by exactly the ruler's height, and showing it again must bring this same place back.
    const int32_t shownTop = PlaceOf(p.body).top;
    EXPECT_EQ(PlaceOf(p.tabRuler).top, 1);
    EXPECT_TRUE(p.tabRuler->IsVisible());
    doc->ToggleRuler();
    EXPECT_FALSE(p.tabRuler->IsVisible());
    EXPECT_EQ(PlaceOf(p.body).top, shownTop - CTabRuler::kHeight);
    doc->ToggleRuler();
    EXPECT_TRUE(p.tabRuler->IsVisible());
    EXPECT_EQ(PlaceOf(p.body).top, shownTop);
    // The page's own tab stops reach the ruler, and a read-only page dims it.
    EXPECT_FALSE(p.tabRuler->IsDimmed());
    // No list is set in this test, so equal lists mean that opening the page gave the ruler and
    // the body the same stops.
    EXPECT_EQ(Read(p.tabRuler->GetTabs()), Read(doc->GetBody()->GetTabStops()));
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(TabRulerTest, ThePageIndicatorDisablesItsArrowsAtTheEndsAndAsksForAPage)
{
    TestDoc* doc = OpenWithPage();
    CSideNum* indicator = doc->GetPanes().pageIndicator;
    struct Case {
        int32_t page, count;
        bool left, right;
    };
    // The left arrow is on when a page comes before the current one, the right arrow when one
    // comes after it: page 1 of 3 has only the right, page 2 of 3 both. With no pages, 0 of 0,
    // both are off.
    for (const Case& c : { Case { 1, 1, false, false }, Case { 3, 3, true, false },
             Case { 1, 3, false, true }, Case { 2, 3, true, true }, Case { 0, 0, false, false } }) {
        indicator->SetPageNumbers(c.page, c.count, true);
        EXPECT_EQ(indicator->GetLeftArrow()->GetOptionFlag(), c.left) << c.page << " of " << c.count;
        EXPECT_EQ(indicator->GetRightArrow()->GetOptionFlag(), c.right) << c.page << " of " << c.count;
    }

    Recorder recorder;
    CBureaucrat* target = gTarget;
    gTarget = &recorder;
    const Rect32 area = indicator->NumberArea(); // presses come in frame coordinates
    // The first press falls in the middle of the number area and sends the command; the second, 2
    // pixels above the area, must send nothing. One recorded command in all shows both.
    indicator->OnPress(
        Point { short((area.top + area.bottom) / 2), short((area.left + area.right) / 2) }, 0, 0);
    indicator->OnPress(Point { short(area.top - 2), short(area.left) }, 0, 0);
    gTarget = target;
    EXPECT_EQ(recorder.commands, std::vector<long> { 4002 });
    EXPECT_TRUE(doc->Close(false));
}

// Drives the button's drag handlers directly, moving the clock by hand, and counts the commands
// that reach the recorder.
TEST_F(TabRulerTest, ADatabaseButtonSpringsOpenUnderARestingDragOrOnSpace)
{
    TestDoc* doc = OpenWithPage();
    CDocDBButton* trash = doc->GetPanes().dataBaseButtons[4];
    Recorder recorder;
    CBureaucrat* target = gTarget;
    gTarget = &recorder;

    trash->DragEntered(nullptr);
    trash->DragMoved(Point { 5, 5 }, nullptr);
    qb::headless::AdvanceTicks(CDocDBButton::kSpringTicks);
    trash->DragMoved(Point { 5, 5 }, nullptr); // not yet: 60 ticks exactly
    EXPECT_TRUE(recorder.commands.empty());
    qb::headless::AdvanceTicks(1);
    trash->DragMoved(Point { 5, 5 }, nullptr);
    trash->DragMoved(Point { 5, 5 }, nullptr); // again while it rests
    // The command is sent once more than kSpringTicks have passed at one point, and sent again on
    // the next call at that point, so there are two by now.
    EXPECT_EQ(recorder.commands, (std::vector<long> { trash->command, trash->command }));
    trash->DragMoved(Point { 6, 5 }, nullptr); // moved: the wait starts over
    qb::headless::AdvanceTicks(30);
    trash->DragMoved(Point { 6, 5 }, nullptr);
    // Only 30 ticks have passed since the drag moved to the new point, so the count is still 2,
    // although more than 60 have passed since it entered.
    EXPECT_EQ(recorder.commands.size(), 2u);

    // The key message has the key code in the high byte and the character in the low one, here key
    // 49 and a space.
    DragStatus space { kDragStatusKey, 49 * 256 + ' ', 0 };
    // The status travels through the event parameter by a cast, so a handler of cmdDragStatus has
    // to read it as a DragStatus and not as an event. It is a local, valid only during the call.
    trash->HandleCommandEvent(cmdDragStatus, reinterpret_cast<EventRecord*>(&space));
    DragStatus other { kDragStatusKey, 0 * 256 + 'a', 0 };
    trash->HandleCommandEvent(cmdDragStatus, reinterpret_cast<EventRecord*>(&other));
    trash->DragExited(nullptr);
    gTarget = target;
    // Two from resting and one from Space; the "a" key added none.
    EXPECT_EQ(recorder.commands.size(), 3u);
    EXPECT_EQ(trash->command, 3034);
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(TabRulerTest, TheButtonsTakeDropsFromTheirSourcesWithTheirActions)
{
    TestDoc* doc = OpenWithPage();
    const DocWindowPanes& p = doc->GetPanes();
    ASSERT_TRUE(doc->IsBrowserShown());
    ASSERT_NE(p.browser, nullptr);
    CDocDBButton* notes = p.dataBaseButtons[0];
    CDocDBButton* search = p.dataBaseButtons[1];
    CDataBase* results = search->GetDataBase();
    ASSERT_TRUE(results && results->IsSearchResults());
    // Gives the middle of a pane in window coordinates, the form in which CanAcceptDrag is given
    // its point.
    auto centre = [](CPane* pane) {
        Rect32 f;
        pane->GetFrameRect(f);
        Point where;
        pane->FrameToWindowPoint16(Point32 { (f.top + f.bottom) / 2, (f.left + f.right) / 2 }, where);
        return where;
    };
    CView* body = p.body;
    CView* browser = p.browser;
    struct Case {
        const char* what;
        CView* source;
        bool searchShown;
        bool searchAccepts;
        short notesAction, searchAction;
    };
    // The notes button moves entries that come from this window's browser and copies from other
    // sources. The search button makes aliases, except when the browser is showing the results
    // themselves, where it moves. Body text is refused by CanAcceptDrag, though GetDropAction,
    // asked on its own, still answers alias.
    const Case cases[] = {
        { "from another program", nullptr, false, true, kDropActionCopy, kDropActionAlias },
        { "from the body text", body, false, false, kDropActionCopy, kDropActionAlias },
        { "from this window's browser", browser, false, true, kDropActionMove, kDropActionAlias },
        { "from the browser showing the results", browser, true, true, kDropActionMove, kDropActionMove },
    };
    const uint16_t flags = results->GetFlags();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gDragSourceView = c.source;
        // The kTopicShown flag on the results database stands for the browser showing them. It is
        // set or cleared by hand, the other flags kept, so no case has to switch the browser over;
        // the saved flags go back after the loop.
        results->SetFlags(c.searchShown ? uint16_t(flags | kTopicShown) : uint16_t(flags & ~kTopicShown));
        EXPECT_TRUE(notes->CanAcceptDrag(centre(notes)));
        EXPECT_EQ(search->CanAcceptDrag(centre(search)), c.searchAccepts);
        EXPECT_EQ(notes->GetDropAction(nullptr), c.notesAction);
        EXPECT_EQ(search->GetDropAction(nullptr), c.searchAction);
    }
    results->SetFlags(flags);

    // The print button takes only drags from this window; the others copy a new page or hand
    // the dragged entries back to their source as a move (to the trash).
    gDragSourceView = nullptr;
    EXPECT_FALSE(p.printButton->CanAcceptDrag(centre(p.printButton)));
    gDragSourceView = browser;
    EXPECT_TRUE(p.printButton->CanAcceptDrag(centre(p.printButton)));
    EXPECT_TRUE(p.newPageButton->CanAcceptDrag(centre(p.newPageButton)));
    // The source stays null from here to the end, so the global does not point at the browser once
    // the document has closed.
    gDragSourceView = nullptr;
    EXPECT_EQ(p.newPageButton->GetDropAction(nullptr), kDropActionCopy);
    EXPECT_EQ(p.deletePageButton->GetDropAction(nullptr), kDropActionMove);
    EXPECT_EQ(p.deletePageButton->BeginDrop(nullptr), kDropMoveOntoSource);
    EXPECT_EQ(p.printButton->BeginDrop(nullptr), kDropDeliverItems);
    // The new-page and database buttons take the items; the help database's button takes no
    // drag, its database being locked.
    EXPECT_EQ(p.newPageButton->BeginDrop(nullptr), kDropDeliverItems);
    EXPECT_EQ(notes->BeginDrop(nullptr), kDropDeliverItems);
    // Ends the drop just begun on this button, so that the next question about taking a drag is
    // asked with no drop open.
    notes->EndDrop();
    EXPECT_EQ(p.dataBaseButtons[2]->GetDataBase(), static_cast<CDataBase*>(doc->GetHelpDataBase()));
    EXPECT_TRUE(notes->CanAcceptDrag(centre(notes)));
    EXPECT_FALSE(p.dataBaseButtons[2]->CanAcceptDrag(centre(p.dataBaseButtons[2])));
    // A button without a database (as the global scrap's may be) refuses.
    auto* without = new CDocDBButton; // the side panel deletes it
    without->InitDBButton(397, p.sidePanel, doc, nullptr);
    EXPECT_EQ(without->BeginDrop(nullptr), kDropRefused);
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(TabRulerTest, TheGrowHandleResizesTheWindow)
{
    TestDoc* doc = OpenWithPage();
    const DocWindowPanes& p = doc->GetPanes();
    // The window has two size boxes; the one at index 1 is in use while the browser is shown, the
    // one at index 0 otherwise.
    CSizePane* handle = p.sizeBox[doc->IsBrowserShown() ? 1 : 0];
    ASSERT_TRUE(handle->IsVisible());
    const Rect before = p.window->GetGlobalInterior();
    Rect32 f;
    handle->GetFrameRect(f);
    Point where;
    // A point 7 pixels inside the handle's top left corner, turned into a global one below by
    // adding the interior's corner as it was before the drag.
    handle->FrameToWindowPoint16(Point32 { f.top + 7, f.left + 7 }, where);
    const Point from { short(where.v + before.top), short(where.h + before.left) };
    const Point to { short(from.v + 30), short(from.h + 40) };
    qb::headless::MouseDown(from);
    qb::headless::MouseMove(to, 0, 2);
    qb::headless::MouseUp(to, 0, 1, 2);
    for (int i = 0; i < 3 && qb::headless::PendingInput(); ++i) {
        gIdleSleepTicks = 1;
        app->RunOneEventCycle();
    }
    RunSteps(1);
    const Rect after = p.window->GetGlobalInterior();
    // The drag went 40 pixels right and 30 down, so width and height grow by just these amounts,
    // while the unchanged top shows that the window was resized and not moved.
    EXPECT_EQ(after.right - after.left, before.right - before.left + 40);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 30);
    EXPECT_EQ(after.top, before.top);
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(TabRulerTest, TheRulerTakesThePreferredUnitOrTheFirstOutsideTheTable)
{
    StartApp();
    struct Case {
        int16_t preferred, kept;
        float spacing;
    };
    int n = 0;
    // Index 2 gives the centimetre spacing of about 5.67. Indexes 7 and -1 lie outside the table
    // on either side and fall back to index 0, whose spacing is 9.
    for (const Case& c : { Case { 2, 2, 7200.0f / 254 / 5 }, Case { 7, 0, 9 }, Case { -1, 0, 9 } }) {
        // Set before the document is made, because its ruler takes the unit while the window is
        // being built; hence a new document, under a new file name, for each case.
        gPrefFile->settings.rulerUnits = c.preferred;
        TestDoc* doc = NewNoteFile(Path("units" + std::to_string(++n) + ".quillbox"));
        // The fallback is also written back: after a preference of 7 the settings hold 0.
        EXPECT_EQ(gPrefFile->settings.rulerUnits, c.kept) << c.preferred;
        EXPECT_FLOAT_EQ(doc->GetPanes().tabRuler->GetTickSpacing(), c.spacing) << c.preferred;
        EXPECT_TRUE(doc->Close(false));
    }
}

} // namespace
} // namespace apptest
