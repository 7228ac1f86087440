// Mouse tracking on the headless backend: clicks by character, word, line and paragraph,
// shift-clicks, clicks on objects, margin clicks and auto-scroll while the mouse is held.
#include "textengine/editing/mouse.h"
#include "textengine/engine_fixture.h"
#include "textengine/objects/objects.h"

#include "platform/backend/headless.h"
#include "platform/events/events.h"

using namespace ste_test;

namespace {

class Mouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        qb::headless::SetSettings(400, 1200);
        qb::headless::DiscardInput();
        Drain();
    }
    void TearDown() override
    {
        qb::headless::DiscardInput();
        Drain();
    }
    static void Drain()
    {
        EventRecord ev;
        while (WaitNextEvent(everyEvent, &ev, 0, nullptr)) { }
    }

    // The point on the leading half of the character at the offset.
    static Point At(SteInstance* inst, SInt32 offset)
    {
        Point32 p;
        SInt16 height = 0;
        SteOffsetToPoint(offset, 0, &p, &height, inst);
        return Point { SInt16(p.v + height / 2), SInt16(p.h + 1) };
    }

    // A press at `where`, the mouse moved through `path` (2 ticks a step), then released.
    static void Click(
        SteInstance* inst, Point where, UInt16 modifiers = 0, const std::vector<Point>& path = {})
    {
        qb::headless::MouseDown(where, modifiers);
        qb::headless::DeliverAll();
        Drain();
        Point last = where;
        for (Point p : path) {
            qb::headless::MouseMove(p, modifiers, 2);
            last = p;
        }
        qb::headless::MouseUp(last, modifiers, 1, 2);
        SteClick(where, modifiers, TickCount(), inst);
        qb::headless::DiscardInput();
        Drain();
    }

    static void Later(UInt32 ticks) { qb::headless::AdvanceTicks(ticks); }

    static std::pair<SInt32, SInt32> Sel(SteInstance* inst) { return { inst->selStart, inst->selEnd }; }
};

using Range = std::pair<SInt32, SInt32>;

} // namespace

TEST_F(Mouse, ClickAndDragByCharacters)
{
    Engine e;
    e.set("alpha beta gamma");
    SteActivate(e.get());
    Click(e.get(), At(e.get(), 3));
    EXPECT_EQ(Sel(e.get()), Range(3, 3));
    EXPECT_TRUE(e->state & kSteStateCaretShown);
    EXPECT_FALSE(e->state & kSteStateTracking);
    Later(60);
    Click(e.get(), At(e.get(), 8), 0, { At(e.get(), 10), At(e.get(), 2) });
    EXPECT_EQ(Sel(e.get()), Range(2, 8));
    EXPECT_TRUE(e->state & kSteStateAnchorIsEnd);
}

TEST_F(Mouse, DoubleClickSelectsWordsAndTripleTheParagraph)
{
    Engine e;
    e.set("alpha beta gamma\rsecond line");
    SteInstance* inst = e.get();
    Click(inst, At(inst, 7));
    Click(inst, At(inst, 7));
    EXPECT_EQ(Sel(inst), Range(6, 10));
    EXPECT_EQ(SteGetClickCount(inst), 1);
    Click(inst, At(inst, 7));
    EXPECT_EQ(Sel(inst), Range(0, 17));
    EXPECT_EQ(SteGetClickCount(inst), 2);

    // Dragging after a double click extends by whole words, either way from the first word.
    Later(60);
    Click(inst, At(inst, 7));
    Click(inst, At(inst, 7), 0, { At(inst, 13) });
    EXPECT_EQ(Sel(inst), Range(6, 16));
    Later(60);
    Click(inst, At(inst, 7));
    Click(inst, At(inst, 7), 0, { At(inst, 2) });
    EXPECT_EQ(Sel(inst), Range(0, 10));

    // Two quick clicks on different offsets are two single clicks.
    Later(60);
    Click(inst, At(inst, 2));
    Click(inst, At(inst, 12));
    EXPECT_EQ(Sel(inst), Range(12, 12));
    EXPECT_EQ(SteGetClickCount(inst), 0);
}

TEST_F(Mouse, ShiftClickExtendsFromTheAnchor)
{
    Engine e;
    e.set("alpha beta gamma delta");
    SteInstance* inst = e.get();
    Click(inst, At(inst, 8));
    Later(60);
    Click(inst, At(inst, 14), kSteShiftKey);
    EXPECT_EQ(Sel(inst), Range(8, 14));
    Later(60);
    Click(inst, At(inst, 3), kSteShiftKey);
    EXPECT_EQ(Sel(inst), Range(3, 8));

    // After a double click, a shift-click extends by words.
    Later(60);
    Click(inst, At(inst, 7));
    Click(inst, At(inst, 7));
    EXPECT_EQ(Sel(inst), Range(6, 10));
    Later(60);
    Click(inst, At(inst, 18), kSteShiftKey);
    EXPECT_EQ(Sel(inst), Range(6, 22));
}

namespace {
int gObjectClicks = 0;
UInt16 gObjectModifiers = 0;
Boolean CountClick(Point, UInt16 modifiers, UInt32, SteObject*, const SteObjectHandlerEntry*, uintptr_t)
{
    ++gObjectClicks;
    gObjectModifiers = modifiers;
    return true;
}
} // namespace

TEST_F(Mouse, ClicksOnObjects)
{
    Engine e;
    e.set("ab");
    SteInstance* inst = e.get();
    ASSERT_EQ(
        SteInstallObjectHandler(FourCC("blob"), kSteObjClickSelector, SteHandlerValue(CountClick), inst),
        noErr);
    SteSetSelection(1, 1, inst);
    ASSERT_EQ(SteInsertObject(FourCC("blob"), ToHandle({ 1 }), Point { 20, 40 }, inst), noErr);
    Rect32 frame;
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, inst), noErr);
    ASSERT_EQ(SteObjGetFrame(o, &frame), noErr);
    SInt16 v = SInt16((frame.top + frame.bottom) / 2);

    // The left quarter places the caret before it; the middle half selects it.
    Click(inst, Point { v, SInt16(frame.left + 3) });
    EXPECT_EQ(Sel(inst), Range(1, 1));
    Later(60);
    Click(inst, Point { v, SInt16(frame.left + 20) });
    EXPECT_EQ(Sel(inst), Range(1, 2));
    EXPECT_EQ(gObjectClicks, 0);

    // A click inside the selected object is its handler's; a second one says double.
    Later(60);
    Click(inst, Point { v, SInt16(frame.left + 20) });
    EXPECT_EQ(gObjectClicks, 1);
    EXPECT_EQ(gObjectModifiers, 0);
    Click(inst, Point { v, SInt16(frame.left + 20) });
    EXPECT_EQ(gObjectClicks, 2);
    EXPECT_EQ(gObjectModifiers, 1);
    EXPECT_EQ(Sel(inst), Range(1, 2));
}

TEST_F(Mouse, MarginClicksSelectLinesAndParagraphs)
{
    Engine e(SteFeatureMask(kSteFeatureMarginSelect));
    SteInstance* inst = e.get();
    Rect32 dest { 0, 30, 300, 120 }; // narrow, so the paragraph wraps; a 30-pixel margin
    SteSetDestRect(&dest, inst);
    e.set("one two three four five six seven\rnext");
    ASSERT_GT(SteCountLines(inst), 3);
    SInt32 s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    SteGetLineRange(1, &s1, &e1, inst);
    SteGetLineRange(2, &s2, &e2, inst);
    Point line1 = At(inst, s1), line2 = At(inst, s2);
    line1.h = line2.h = 10;

    Click(inst, line1);
    EXPECT_EQ(Sel(inst), Range(s1, e1));
    Click(inst, line1);
    EXPECT_EQ(Sel(inst), Range(0, 34)); // a double click: the paragraph
    Later(60);
    Click(inst, line1, 0, { line2 });
    EXPECT_EQ(Sel(inst), Range(s1, e2));
}

TEST_F(Mouse, HoldingBelowTheViewScrollsInStepsUntilRelease)
{
    Engine e(SteFeatureMask(kSteFeatureAutoScroll));
    SteInstance* inst = e.get();
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "line " + std::to_string(i) + "\r";
    e.set(text);
    Rect32 view { 0, 0, 100, 400 };
    SteSetViewRect(&view, inst);
    Rect32 dest0;
    SteGetDestRect(&dest0, inst);

    Point below { 150, 50 };
    qb::headless::MouseDown(At(inst, 2));
    qb::headless::DeliverAll();
    Drain();
    qb::headless::MouseMove(below, 0, 1);
    qb::headless::MouseUp(below, 0, 1, 30); // held still for 30 ticks
    UInt32 start = TickCount();
    SteClick(At(inst, 2), 0, start, inst);
    UInt32 held = TickCount() - start;
    Rect32 dest1;
    SteGetDestRect(&dest1, inst);
    SInt32 scrolled = dest0.top - dest1.top;
    EXPECT_GT(scrolled, 30); // it went on while the mouse stood still
    EXPECT_LE(scrolled, 30 * SInt32(held / 3 + 1)); // at most 30 pixels every 3 ticks
    EXPECT_GT(inst->selEnd, 2);
    EXPECT_FALSE(inst->state & kSteStateTracking);
    EXPECT_EQ(SteDragEntryC(), dragNotAcceptedErr);
}
