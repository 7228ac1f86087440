// Scrolling: keeping the caret visible, the margin limit, the scroll keys, the "scrl" hook and
// the cursor over text, objects and the margin.
#include "textengine/engine_fixture.h"
#include "textengine/instance/platformglue.h"

#include "platform/icons/cursors.h"

namespace ste_test {
namespace {

constexpr UInt32 kAuto = SteFeatureMask(kSteFeatureAutoScroll);

std::string Lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "line " + std::to_string(i) + "\r";
    return s;
}

Rect32 Dest(SteInstance* inst)
{
    Rect32 d;
    SteGetDestRect(&d, inst);
    return d;
}

int gScrolls = 0;
void CountingScroll(SteInstance*) { ++gScrolls; }
int gDraws = 0;
void CountingDraw(Ptr text, SInt16 length, Fixed slop, JustStyleCode pos, SteInstance*)
{
    ++gDraws;
    DrawJustified(text, length, slop, pos, Point { 1, 1 }, Point { 1, 1 });
}

TEST_F(EngineTest, ScrollingByNothingDrawsNothing)
{
    Make(100, kAuto, 60);
    Set(Lines(10));
    uintptr_t hook = reinterpret_cast<uintptr_t>(&CountingDraw);
    ASSERT_EQ(SteSetInfo(FourCC("draw"), &hook, inst), noErr);
    gDraws = 0;
    SteScrollBy(0, 0, inst);
    EXPECT_EQ(gDraws, 0);
    SteScrollBy(0, -15, inst);
    EXPECT_EQ(gDraws, 1); // only the line that came into view
    EXPECT_EQ(Dest(inst).top, 10 - 15);
    SteScrollByPinned(0, 100, inst); // the text's top stops at the view's top
    EXPECT_EQ(Dest(inst).top, 10);
}

TEST_F(EngineTest, TypingPastTheBottomScrollsOnlyWithAutoScroll)
{
    for (UInt32 features : { UInt32(0), kAuto }) {
        Make(100, features, 60);
        Set(Lines(3));
        uintptr_t hook = reinterpret_cast<uintptr_t>(&CountingScroll);
        ASSERT_EQ(SteSetInfo(FourCC("scrl"), &hook, inst), noErr);
        gScrolls = 0;
        Select(inst->textLength, inst->textLength);
        for (int i = 0; i < 4; ++i)
            SteKey('\r', 0, inst);
        Rect32 d = Dest(inst);
        if (features) {
            // The caret's line ends at the view's bottom.
            Point32 p;
            SInt16 h = 0;
            SteOffsetToPoint(inst->selStart, 1, &p, &h, inst);
            EXPECT_EQ(p.v + h, 70);
            EXPECT_LT(d.top, 10);
        } else {
            EXPECT_EQ(d.top, 10);
        }
        EXPECT_GT(gScrolls, 0); // the text's height changed: the owner hears of it either way
    }
}

TEST_F(EngineTest, AVisibleOffsetDoesNotScrollButADueHookIsCalled)
{
    Make(100, kAuto, 60);
    Set(Lines(10));
    uintptr_t hook = reinterpret_cast<uintptr_t>(&CountingScroll);
    ASSERT_EQ(SteSetInfo(FourCC("scrl"), &hook, inst), noErr);
    SteScrollToOffset(0, inst); // delivers what the layout made due
    gScrolls = 0;
    EXPECT_FALSE(SteScrollToOffset(0, inst));
    EXPECT_EQ(gScrolls, 0);
    inst->state |= kSteStateScrollDue;
    EXPECT_FALSE(SteScrollToOffset(0, inst));
    EXPECT_EQ(gScrolls, 1);
    EXPECT_TRUE(SteScrollToOffset(inst->textLength - 1, inst));
    EXPECT_EQ(gScrolls, 2);
}

TEST_F(EngineTest, ACaretLeftOfTheViewComesToItsCentreButNotPastTheMargin)
{
    Make(100, kAuto, 60);
    Rect32 wide { 10, 10, 70, 510 }; // the text is 500 wide, the view 100
    SteSetDestRect(&wide, inst);
    Set(std::string(60, 'w'));
    ASSERT_EQ(SteCountLines(inst), 1);
    Select(60, 60);
    EXPECT_LT(Dest(inst).left, 10); // brought into view
    Point32 p;
    SteOffsetToPoint(60, 1, &p, nullptr, inst);
    EXPECT_GE(p.h, 10);
    EXPECT_LT(p.h, 110);
    Select(0, 0);
    EXPECT_EQ(Dest(inst).left, 10); // the text's left edge no further right than its margin
}

TEST_F(EngineTest, ScrollKeysMoveByPagesAndToTheEnds)
{
    Make(100, 0, 60); // four lines of 15 a page
    Set(Lines(20));
    SteScrollKey(kSteKeyPageDown, inst);
    EXPECT_EQ(Dest(inst).top, 10 - 45); // the last whole line becomes the first
    SteScrollKey(kSteKeyPageDown, inst);
    EXPECT_EQ(Dest(inst).top, 10 - 90);
    SteScrollKey(kSteKeyPageUp, inst);
    EXPECT_EQ(Dest(inst).top, 10 - 60); // back until the old first line is the second last
    SteScrollKey(kSteKeyEnd, inst);
    EXPECT_EQ(Dest(inst).bottom, 70);
    SteScrollKey(kSteKeyPageDown, inst);
    EXPECT_EQ(Dest(inst).bottom, 70);
    SteScrollKey(kSteKeyHome, inst);
    EXPECT_EQ(Dest(inst).top, 10);
    SteScrollKey(kSteKeyPageUp, inst);
    EXPECT_EQ(Dest(inst).top, 10);

    // A text shorter than the view: page down does nothing, End moves its bottom down.
    Set("short");
    SteScrollKey(kSteKeyPageDown, inst);
    EXPECT_EQ(Dest(inst).top, 10);
    SteScrollKey(kSteKeyEnd, inst);
    EXPECT_EQ(Dest(inst).bottom, 70);
}

TEST_F(EngineTest, TheCursorIsAnIBeamOverTextAndTheArrowInTheMargin)
{
    Make(100, SteFeatureMask(kSteFeatureMarginSelect), 60);
    Rect32 view { 10, 10, 70, 110 };
    Rect32 dest { 10, 30, 70, 110 }; // a 20-pixel margin left of the text
    SteSetViewRect(&view, inst);
    SteSetDestRect(&dest, inst);
    Set("text");
    RgnHandle rgn = NewRgn();
    SetRectRgn(rgn, -1000, -1000, 1000, 1000);
    EXPECT_TRUE(SteAdjustCursor(Point { 20, 50 }, rgn, inst));
    EXPECT_EQ(qb::textengine::LastCursor(), kSteCursorIBeam);
    Rect b;
    GetRegionBounds(rgn, &b);
    EXPECT_EQ(b.left, 30); // the mouse region is the text area now
    SetRectRgn(rgn, -1000, -1000, 1000, 1000);
    EXPECT_TRUE(SteAdjustCursor(Point { 20, 15 }, rgn, inst));
    EXPECT_EQ(qb::textengine::LastCursor(), kSteCursorMargin);
    // The margin cursor is the engine's own arrow pointing right, hot spot at its tip.
    const Bits16 image = { 0x0000, 0x0002, 0x0006, 0x000E, 0x001E, 0x003E, 0x007E, 0x00FE, 0x01FE, 0x003E,
        0x0036, 0x0062, 0x0060, 0x00C0, 0x00C0, 0x0000 };
    const Bits16 mask = { 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
        0x007F, 0x00F7, 0x00F3, 0x01E1, 0x01E0, 0x01C0 };
    qb::icons::CursorImage want;
    ASSERT_TRUE(qb::icons::DecodeCursorBits(reinterpret_cast<const uint16_t*>(image),
        reinterpret_cast<const uint16_t*>(mask), Point { 1, 14 }, want));
    const qb::cursors::Shown& shown = qb::cursors::Current();
    EXPECT_EQ(shown.themeName, "");
    EXPECT_EQ(shown.image.hotSpot.v, 1);
    EXPECT_EQ(shown.image.hotSpot.h, 14);
    EXPECT_EQ(shown.image.pixels.argb, want.pixels.argb);
    GetRegionBounds(rgn, &b);
    EXPECT_EQ(b.right, 30);
    SetRectRgn(rgn, -1000, -1000, 1000, 1000);
    EXPECT_FALSE(SteAdjustCursor(Point { 200, 50 }, rgn, inst)); // below the view
    EXPECT_FALSE(PtInRgn(Point { 20, 50 }, rgn));
    EXPECT_TRUE(PtInRgn(Point { 200, 50 }, rgn));
    DisposeRgn(rgn);
    SteKey('x', 0, inst);
    EXPECT_TRUE(qb::textengine::CursorObscured()); // hidden while typing
}

} // namespace
} // namespace ste_test
