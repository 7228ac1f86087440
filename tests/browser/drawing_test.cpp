// The outline's geometry and drawing: rows and their heights, the dotted lead-in of the shown
// path while scrolled, tree lines at any depth, and trees taller than 16-bit coordinates.
#include "browser_fixture.h"

using namespace btest;

namespace {

constexpr uint32_t kShownPath = 0x9C0063;
constexpr uint32_t kTreeLine = 0xBBBBBB;
constexpr uint32_t kWhite = 0xFFFFFF;

using BrowserDrawing = BrowserTest;

TEST_F(BrowserDrawing, AnEmptyTopNodeDrawsAnErasedPaneWithOnePixelBounds)
{
    document.fontSize = 9;
    MakeBrowser(200, 120);
    Rect32 bounds;
    browser->GetBounds(bounds);
    EXPECT_EQ(bounds.bottom - bounds.top, 1);
    FullRedraw();
    for (uint32_t p : Pixels())
        ASSERT_EQ(p, kWhite);
    EXPECT_EQ(browser->GetPageRowHeight(), 16) << browser->theLineHeight; // below 12
    EXPECT_EQ(browser->GetTopicRowHeight(), 18);
}

// The shown path's first-level line runs one pixel left of the frame.
TEST_F(BrowserDrawing, TheShownPathLeadInIsDottedOnlyWhileScrolled)
{
    CDBTopic* first = AddTopic(db, "Long topic");
    for (int i = 0; i < 30; ++i)
        AddPage(first, "Page " + std::to_string(i));
    Expand(first);
    CDBNotePage* shown = AddPage(db, "Shown page");
    shown->MakeCurrent();
    ASSERT_TRUE(shown->IsShown());
    MakeBrowser(220, 200);
    struct Case {
        int32_t scroll;
        bool dotted;
    };
    for (const Case& c : { Case { 0, false }, Case { 40, true }, Case { 63, true } }) {
        SCOPED_TRACE(c.scroll);
        browser->ScrollToPosition(Point32 { c.scroll, 0 }, true);
        InvalWindowRect(window->GetMacWindow(), &window->GetMacPort()->portRect);
        window->ProcessUpdate();
        Rect32 f;
        browser->GetFrameRect(f);
        for (int32_t y = f.top; y < f.top + 20; ++y) {
            uint32_t expected = kShownPath;
            if (c.dotted && y < f.top + 11 && (y - f.top + 1) % 5 < 2)
                expected = kWhite;
            if (!c.dotted && y < f.top + 1)
                continue; // the topic row's own top
            EXPECT_EQ(FramePixel(-1, y), expected) << "y " << y - f.top;
        }
    }
}

TEST_F(BrowserDrawing, TreeLinesAreDrawnBelowLevelThirtyTwo)
{
    CDBTopic* t = db;
    std::vector<CDBTopic*> chain;
    for (int level = 0; level < 40; ++level) {
        t = AddTopic(t, "L" + std::to_string(level));
        chain.push_back(t);
    }
    for (int i = 0; i < 3; ++i)
        AddPage(t, "Deep " + std::to_string(i));
    for (CDBTopic* c : chain)
        AddPage(c->GetParent(), "After"); // every topic of the chain has a sibling below it
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        Expand(*it);
    MakeBrowser(760, 380, 800, 420);
    // Scroll the deepest pages into view.
    const Point32 deep = browser->GetEntryOrigin(t->GetEntry(1));
    browser->ScrollToPosition(Point32 { deep.v - 20, 0 }, true);
    FullRedraw();
    for (int level : { 1, 20, 31, 32, 33, 38 }) {
        SCOPED_TRACE(level);
        EXPECT_EQ(FramePixel(-1 + 16 * level, deep.v + 4), kTreeLine);
    }
}

TEST_F(BrowserDrawing, ATallTreeScrollsToItsBottomWithOriginsAndPixelsRight)
{
    db->MarkUnlimited(true);
    constexpr int kPages = 2200; // 16 pixels or more each
    for (int i = 0; i < kPages; ++i)
        AddPage(db, "Page " + std::to_string(i));
    CDataBase* tail = NewDataBase("Tail");
    for (int i = kPages - 20; i < kPages; ++i)
        AddPage(tail, "Page " + std::to_string(i));

    MakeBrowser(220, 200);
    CDBEntry* last = db->GetEntry(kPages);
    const int32_t row = browser->GetPageRowHeight();
    EXPECT_EQ(browser->GetEntryOrigin(last).v, int32_t(kPages - 1) * row);
    EXPECT_EQ(browser->GetEntryHeight(db), int32_t(kPages) * row);
    Rect32 bounds;
    browser->GetBounds(bounds);
    EXPECT_EQ(bounds.bottom, kPages * row + 1);
    ASSERT_GT(bounds.bottom, 32767);
    Rect32 f;
    browser->GetFrameRect(f);
    const int32_t height = f.bottom - f.top;
    browser->ScrollToPosition(Point32 { bounds.bottom - height, 0 }, true);
    browser->UpdateScrollBounds(true);
    Point32 position;
    browser->GetPosition(position);
    EXPECT_EQ(position.v, bounds.bottom - height);
    FullRedraw();
    const std::vector<uint32_t> tall = Pixels();

    // The same last rows in a short tree, scrolled to its bottom, look the same.
    browser->SetDatabase(tail);
    browser->UpdateScrollBounds(true);
    Rect32 tailBounds;
    browser->GetBounds(tailBounds);
    browser->ScrollToPosition(Point32 { tailBounds.bottom - height, 0 }, true);
    FullRedraw();
    EXPECT_TRUE(tall == Pixels());
    EXPECT_EQ(db->GetBrowserScroll(), uint32_t(bounds.bottom - height));
}

} // namespace
