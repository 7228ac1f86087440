// The outline follows each notice by drawing only the rows it touches, and what it shows then
// is what a full redraw of the same state shows.
#include "browser_fixture.h"

#include <functional>

using namespace btest;

namespace {

// Builds the Pascal string in the caller's buffer: length byte first, then the characters with no
// terminator, so "Added" gives s[0] = 5. The result points into s, so a later call with the same
// buffer overwrites it. The length is cut to one byte; text must stay within 255 characters.
Str255* Name(const char* text, Str255& s)
{
    s[0] = uint8_t(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
    return &s;
}

// The tests share one tree: t1 holds pages and the nested t2, both open, while t3 starts closed,
// so its two pages have no rows until a test expands it.
class BrowserNotices : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        t1 = AddTopic(db, "Topic one");
        CDBNotePage* alpha = AddPage(t1, "Alpha");
        AddPage(t1, "Beta");
        t2 = AddTopic(t1, "Topic two");
        AddPage(t2, "Gamma");
        AddPage(t2, "Delta");
        AddPage(t1, "Epsilon");
        t3 = AddTopic(db, "Topic three");
        AddPage(t3, "Zeta");
        AddPage(t3, "Eta");
        Expand(t2);
        Expand(t1);
        Expand(t3, false);
        AddAlias(db, alpha);
        // These make the list longer than the pane, which the scrolling tests need: the last page
        // starts out below the visible part.
        for (int i = 0; i < 20; ++i)
            AddPage(db, "Page " + std::to_string(i));
        MakeBrowser(240, 300);
    }
    CDBTopic* t1 = nullptr;
    CDBTopic* t2 = nullptr;
    CDBTopic* t3 = nullptr;
};

// The steps build on one another: each entry index refers to the tree as the earlier steps left
// it, so reordering or dropping one changes what the later ones touch.
TEST_F(BrowserNotices, EachNoticeDrawsOnlyItsRowsAndMatchesAFullRedraw)
{
    long before = browser->GetRowsDrawn();
    FullRedraw();
    const long fullRows = browser->GetRowsDrawn() - before;
    // Keeps the limits below meaningful: the largest is 8, so a notice that redrew the whole pane,
    // more than 15 rows, would exceed every one of them.
    ASSERT_GT(fullRows, 15);

    Str255 s;
    struct Step {
        const char* name;
        std::function<void()> act;
        // An upper bound, not an exact count; 0 means the step may not draw a single row.
        long maxRows;
    };
    const std::vector<Step> steps = {
        { "add", [&] { t1->NewPage(1, nullptr, nullptr, *Name("Added", s), 0); }, 1 },
        { "remove", [&] { t1->TrashEntry(2, false); }, 2 },
        { "move", [&] { t1->MoveEntryWithin(1, 3); }, 5 },
        { "move to another topic", [&] { t1->MoveEntry(1, 2, t2); }, 8 },
        { "rename", [&] { t2->GetEntry(1)->SetName(*Name("Renamed", s)); }, 1 },
        { "label", [&] { t2->GetEntry(2)->SetLabel(3); }, 1 },
        { "select", [&] { t1->GetEntry(1)->SetSelected(true); }, 1 },
        { "expand", [&] { t3->SetFlags(uint16_t(t3->GetFlags() | kTopicExpanded)); }, 3 },
        { "collapse", [&] { t2->SetFlags(uint16_t(t2->GetFlags() & ~kTopicExpanded)); }, 5 },
        { "expand again", [&] { t2->SetFlags(uint16_t(t2->GetFlags() | kTopicExpanded)); }, 4 },
        { "shown path", [&] { t2->GetEntry(2)->MakeCurrent(); }, 6 },
        { "shown path elsewhere", [&] { t3->GetEntry(1)->MakeCurrent(); }, 8 },
        { "current entry", [&] { db->SetCurrentEntry(static_cast<CDBPage*>(t3->GetEntry(2)), false); }, 0 },
        { "lock", [&] { t3->GetEntry(1)->SetLocked(true); }, 1 },
        { "rename a topic", [&] { t3->SetName(*Name("Third", s)); }, 1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read afresh for each step, so rows drawn by the previous step's comparison are not
        // counted against this one.
        const long start = browser->GetRowsDrawn();
        step.act();
        RunSteps(2);
        const long drawn = browser->GetRowsDrawn() - start;
        EXPECT_LE(drawn, step.maxRows);
        EXPECT_TRUE(SameAsFullRedraw());
    }
}

TEST_F(BrowserNotices, NoticesAboutHiddenRowsDrawNothing)
{
    Str255 s;
    FullRedraw();
    // Taken after a full redraw, so earlier changes cannot show up as a difference. The pixels are
    // compared as well as the counter, which only tells of rows.
    const std::vector<uint32_t> before = Pixels();
    const long start = browser->GetRowsDrawn();
    t3->GetEntry(1)->SetName(*Name("Hidden rename", s)); // inside a collapsed topic
    t3->GetEntry(2)->SetSelected(true);
    t3->GetEntry(2)->SetLabel(2);
    t3->MoveEntryWithin(1, 2);
    RunSteps(2);
    EXPECT_EQ(browser->GetRowsDrawn(), start);
    EXPECT_TRUE(before == Pixels());
}

// Changes the list while it is scrolled down by 37, including an insertion and a removal at its
// very start. Only the picture is checked here; there is no limit on rows drawn.
TEST_F(BrowserNotices, ScrolledNoticesStillMatchAFullRedraw)
{
    browser->ScrollToPosition(Point32 { 37, 0 }, true);
    Str255 s;
    const std::vector<std::function<void()>> steps = {
        [&] { db->NewPage(0, nullptr, nullptr, *Name("First", s), 0); },
        [&] { t1->SetFlags(uint16_t(t1->GetFlags() & ~kTopicExpanded)); },
        [&] { t1->SetFlags(uint16_t(t1->GetFlags() | kTopicExpanded)); },
        [&] { db->GetEntry(5)->MakeCurrent(); },
        [&] { db->TrashEntry(1, false); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        RunSteps(2);
        EXPECT_TRUE(SameAsFullRedraw());
    }
}

} // namespace

namespace {

TEST_F(BrowserNotices, ShowingAPageBelowThePaneScrollsItIntoView)
{
    // Entries are numbered from 1, so the count is also the last index.
    CDBEntry* last = db->GetEntry(db->GetNumEntries());
    last->MakeCurrent();
    RunSteps(2);
    const Point32 origin = browser->GetEntryOrigin(last);
    Rect32 visible;
    browser->GetVisibleRect(visible);
    EXPECT_GE(origin.v, visible.top);
    EXPECT_LE(origin.v + browser->GetPageRowHeight(), visible.bottom);
    // Stricter than the two checks above, which would accept the row anywhere in view: scrolling
    // has to stop as soon as the whole row shows.
    EXPECT_EQ(origin.v + browser->GetPageRowHeight(), visible.bottom); // its row at the bottom
    EXPECT_TRUE(SameAsFullRedraw());
}

TEST_F(BrowserNotices, NoticesWhileHiddenLeaveTheFirstDrawingRight)
{
    Str255 s;
    scrollPane->Hide();
    const long start = browser->GetRowsDrawn();
    t1->NewPage(0, nullptr, nullptr, *Name("While hidden", s), 0);
    Expand(t3);
    db->SetCurrentTopic(t1);
    EXPECT_EQ(browser->GetRowsDrawn(), start);
    Rect32 bounds;
    browser->GetBounds(bounds);
    // The bounds already follow the new top topic while the pane is hidden, before anything has
    // been drawn.
    EXPECT_EQ(bounds.bottom, browser->GetEntryHeight(t1) + 1);
    scrollPane->Show();
    // Carries out the drawing that Show calls for, so that the comparison judges this first
    // picture.
    window->ProcessUpdate();
    EXPECT_TRUE(SameAsFullRedraw());
}

} // namespace
