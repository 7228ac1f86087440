// Tab stops: the lists that are refused, the distance to the next stop, and hit tests, caret
// positions and line breaks at and past the stops of a pane that lays tabs out.
#include "textpanes_fixture.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "textengine/textengine.h"
#include "textpanes/TabStops.h"

#include <cstring>

namespace tptest {
namespace {

Handle TabList(int16_t count, int16_t interval, const std::vector<int16_t>& stops, long extra = 0)
{
    Bytes b;
    qb::ByteWriter w(b);
    w.s16(count);
    w.s16(interval);
    for (int16_t s : stops)
        w.s16(s);
    b.resize(size_t(long(b.size()) + extra));
    return HandleOf(b);
}

TEST(TabStopLists, DamagedListsAreRefused)
{
    struct Case {
        const char* name;
        int16_t count, interval;
        std::vector<int16_t> stops;
        long extra;
        bool valid;
    };
    const Case cases[] = {
        { "none", 0, 30, {}, 0, true },
        { "ascending", 3, 24, { 10, 50, 90 }, 0, true },
        { "room to spare", 1, 24, { 10 }, 6, true },
        { "interval 0", 1, 0, { 10 }, 0, false },
        { "negative interval", 1, -8, { 10 }, 0, false },
        { "count past the size", 3, 24, { 10, 50 }, 0, false },
        { "negative count", -1, 24, {}, 0, false },
        { "unordered stops", 3, 24, { 10, 90, 50 }, 0, false },
        { "header cut", 0, 0, {}, -2, false },
    };
    for (const Case& c : cases) {
        Handle h = TabList(c.count, c.interval, c.stops, c.extra);
        EXPECT_EQ(IsValidTabStopList(h), c.valid) << c.name;
        DisposeHandle(h);
    }
}

TEST(TabStopLists, DistanceToTheNextStop)
{
    Handle list = TabList(2, 40, { 50, 100 });
    struct Case {
        Handle list;
        long x, distance;
    };
    const Case cases[] = {
        { nullptr, 0, 30 },
        { nullptr, 29, 1 },
        { nullptr, 30, 30 }, // on a stop: the next one, never 0
        { nullptr, 31, 29 },
        { list, 10, 40 },
        { list, 50, 50 },
        { list, 99, 1 },
        { list, 100, 20 }, // past the last stop: the list's interval (120)
        { list, 130, 30 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistanceToNextTab(c.list, c.x), c.distance) << c.x << (c.list ? " with list" : "");
    DisposeHandle(list);
}

class TabLayoutTest : public TextPanesTest {
protected:
    CSteText* Pane(const std::string& text)
    {
        CSteText* pane = MakePane();
        pane->InstallMeasureHooks();
        pane->SetTextBytes(text.data(), long(text.size()), false);
        return pane;
    }
    // The hook's hit in a run of tabs only (no glyph widths involved).
    static std::pair<int, bool> Hit(CSteText* pane, const char* text, long x, long portionLeft = 0)
    {
        Fixed width = Fixed(x << 16);
        Boolean leading = false;
        SInt16 offset = TabPixelToCharHook(const_cast<char*>(text), SInt16(std::strlen(text)), 0, &width,
            &leading, onlyStyleRun, Fixed(portionLeft << 16), pane->GetEngine());
        return { offset, leading != 0 };
    }
};

TEST_F(TabLayoutTest, ClicksOnATabGoBeforeItUpToHalfItsWidthAndAfterItBeyond)
{
    CSteText* pane = Pane("\t\t\t");
    struct Case {
        long x;
        int offset;
        bool leading;
    };
    const Case cases[] = {
        { 10, 0, true }, // a third into the first tab (0-30)
        { 15, 0, true }, // exactly half: before it
        { 16, 1, false }, // more than half: after it
        { 30, 1, true }, // at the first stop: the start of the second tab
        { 46, 2, false }, { 80, 3, false }, // past the last tab's stop
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hit(pane, "\t\t\t", c.x), std::make_pair(c.offset, c.leading)) << c.x;

    // A portion that starts at 20 pixels: its first tab reaches only to the stop at 30.
    EXPECT_EQ(Hit(pane, "\t\t", 4, 20), std::make_pair(0, true));
    EXPECT_EQ(Hit(pane, "\t\t", 6, 20), std::make_pair(1, false));

    Handle list = TabList(2, 50, { 45, 50 });
    pane->SetTabStops(list);
    DisposeHandle(list);
    EXPECT_EQ(Hit(pane, "\t\t\t", 44), std::make_pair(1, false)); // first tab 0-45
    EXPECT_EQ(Hit(pane, "\t\t\t", 48), std::make_pair(2, false)); // second 45-50
    EXPECT_EQ(Hit(pane, "\t\t\t", 70), std::make_pair(2, true)); // third 50-100, past the stops
    EXPECT_EQ(Hit(pane, "\t\t\t", 76), std::make_pair(3, false));
}

TEST_F(TabLayoutTest, CaretPositionsAndLineBreaksFollowTheStops)
{
    CSteText* pane = Pane("\t\t\t");
    char tabs[] = "\t\t\t";
    for (auto [offset, x] : { std::pair { 0, 0 }, { 1, 30 }, { 2, 60 }, { 3, 90 } })
        EXPECT_EQ(TabCharToPixelHook(tabs, 3, 0, offset, 0, onlyStyleRun, 0, pane->GetEngine()), x) << offset;
    EXPECT_EQ(TabCharToPixelHook(tabs, 3, 0, 1, 0, onlyStyleRun, 10, pane->GetEngine()), 20); // from 10 to 30

    // A line whose next stop lies beyond the right edge breaks right after the tab: 30 pixels
    // of room before the edge, stops 10 and 40 pixels on.
    const SteView* view = pane->GetEngine()->currentView;
    const int16_t edge = int16_t(view->destRect.right - view->destRect.left);
    Handle stops = TabList(2, 30, { int16_t(edge - 20), int16_t(edge + 10) });
    pane->SetTabStops(stops);
    DisposeHandle(stops);
    Fixed width = Fixed(30 << 16);
    SInt32 offset = 1;
    EXPECT_EQ(TabLineBreakHook(tabs, 3, 0, 3, &width, &offset, pane->GetEngine()), smBreakWord);
    EXPECT_EQ(offset, 2);
    width = Fixed(300 << 16); // room for all three
    offset = 1;
    Handle none = nullptr;
    pane->SetTabStops(none);
    EXPECT_EQ(TabLineBreakHook(tabs, 3, 0, 3, &width, &offset, pane->GetEngine()), smBreakOverflow);
    EXPECT_EQ(offset, 3);

    Handle refused = TabList(1, 0, { 10 });
    EXPECT_THROW(pane->SetTabStops(refused), CException);
    DisposeHandle(refused);
    EXPECT_EQ(pane->GetTabStops(), nullptr); // the pane keeps what it had (none)
}

TEST_F(TabLayoutTest, TheEngineHitTestsThroughTheStops)
{
    CSteText* pane = Pane("\t\tX");
    Point32 origin;
    pane->PointAtOffset(0, origin);
    Point32 atFirstStop, atSecondStop;
    pane->PointAtOffset(1, atFirstStop);
    pane->PointAtOffset(2, atSecondStop);
    EXPECT_EQ(atSecondStop.h - atFirstStop.h, 30);
    const int32_t v = origin.v - 2;
    EXPECT_EQ(pane->OffsetAtPoint(Point32 { v, atFirstStop.h + 10 }), 1); // a third into the second tab
    EXPECT_EQ(pane->OffsetAtPoint(Point32 { v, atFirstStop.h + 20 }), 2); // two thirds: after it
}

TEST_F(TabLayoutTest, TextAfterATabIsDrawnAtTheStop)
{
    auto firstInk = [&](CSteText* pane) {
        pane->InvalidateFrame();
        RunSteps();
        const long line = pane->GetLinesHeight(0, 1);
        for (short h = 10; h < 310; ++h)
            for (short v = 10; v < short(10 + line); ++v)
                if (PixelAt(window, h, v) != 0xFFFFFF)
                    return long(h - 10); // from the pane's left edge
        return -1L;
    };
    CSteText* pane = Pane("\tX");
    Handle list = TabList(1, 30, { 100 });
    pane->SetTabStops(list);
    DisposeHandle(list);
    const long ink = firstInk(pane);
    Point32 stop;
    pane->PointAtOffset(1, stop);
    EXPECT_GE(stop.h, 100); // the caret after the tab is at the stop
    EXPECT_GE(ink, stop.h - 1); // and so is the X
    EXPECT_LT(ink, stop.h + 12);
}

} // namespace
} // namespace tptest
