// The instance: creation, views, feature bits, replacing the text, hooks by selector, the
// default line breaker and the auto-scroll while tracking.
#include "textengine/engine_fixture.h"
#include "textengine/instance/hooks.h"

#include "platform/backend/headless.h"
#include "platform/events/events.h"
#include "platform/fonts/fonts.h"

#include <cstring>

namespace ste_test {
namespace {

TEST_F(EngineTest, NewInstanceHoldsOneOfEverythingWithSentinels)
{
    Make();
    EXPECT_EQ(SteGetTextLength(inst), 0);
    EXPECT_EQ(SteCountLines(inst), 1);
    EXPECT_EQ(SteCountRuns(inst), 1);
    EXPECT_EQ(SteCountParaRuns(inst), 1);
    EXPECT_EQ(SteStyleRunsOf(inst)[1].start, 1);
    EXPECT_EQ(SteParaRunsOf(inst)[1].start, 1);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    EXPECT_EQ(SteGetVersion(), 0x02106001u);
    EXPECT_TRUE(SteIsValidInstance(inst));
    EXPECT_EQ(SteGetDefaultTabWidth(inst), 36 << 16);
    // The first style comes from the port; the first ruler is the default one.
    const SteStyle& s = SteStyleTableOf(inst)[0].m.style;
    EXPECT_EQ(s.font, kMono);
    EXPECT_EQ(s.size, 12);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.background.red, 0xFFFF);
    EXPECT_EQ(SteRulerTableOf(inst)[0].ruler.direction, 1);
    EXPECT_EQ(SteRulerTableOf(inst)[0].ruler.justification, 0);
    // The empty text has one line of the style's height, starting a paragraph.
    EXPECT_EQ(SteGetHeight(0, 1, inst), SteStyleTableOf(inst)[0].m.lineHeight);
    EXPECT_TRUE(SteLinesOf(inst)[1].ascent & kSteLineParaStart);
    CheckInvariants();
}

TEST_F(EngineTest, WithoutRectanglesThereIsNoViewAndTheApplicationFont)
{
    ASSERT_EQ(SteCreate(nullptr, nullptr, 0, &inst), noErr);
    EXPECT_EQ(SteGetCurrentView(inst), nullptr);
    const SteStyle& s = SteStyleTableOf(inst)[0].m.style;
    EXPECT_EQ(s.font, applFont);
    EXPECT_EQ(s.size, 12);
    EXPECT_EQ(s.face, 0);
    uintptr_t value = 1;
    EXPECT_EQ(SteGetInfo(FourCC("port"), &value, inst), kSteNoViewErr);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(SteGetInfo(FourCC("zzzz"), &value, inst), paramErr);
    // Layout needs a view: nothing breaks, nothing crashes.
    EXPECT_EQ(SteRecalc(inst), noErr);
    EXPECT_EQ(SteCountLines(inst), 1);
}

TEST_F(EngineTest, FeatureFlagSetsClearsTogglesAndReportsThePreviousState)
{
    Make();
    struct Case {
        SInt16 action;
        SInt16 previous;
        bool after;
    } const cases[] = { { 1, 0, true }, { 1, 1, true }, { -2, 1, false }, { -2, 0, true }, { 7, 1, true },
        { 0, 1, false } };
    for (const Case& c : cases) {
        EXPECT_EQ(SteFeatureFlag(kSteFeatureReadOnly, c.action, inst), c.previous) << "action " << c.action;
        EXPECT_EQ(SteHasFeature(inst, kSteFeatureReadOnly), c.after) << "action " << c.action;
    }
    EXPECT_EQ(SteFeatureFlag(40, 1, inst), 0); // no such bit
}

TEST_F(EngineTest, UseTextTakesTheHandleAndForgetsHistory)
{
    Make(70, SteFeatureMask(kSteFeatureUndo));
    ASSERT_EQ(Insert("abc"), noErr);
    ASSERT_EQ(SteGetModCount(inst), 1);
    ASSERT_NE(SteGetUndoInfo(nullptr, inst), 0);
    Handle h = NewHandle(10);
    std::memcpy(*h, "abcd\refg\rh", 10);
    ASSERT_EQ(SteUseText(h, inst), noErr);
    EXPECT_EQ(SteGetTextHandle(inst), h);
    EXPECT_EQ(SteGetTextLength(inst), 10);
    EXPECT_EQ(SteGetCRCount(inst), 2);
    EXPECT_EQ(SteStyleRunsOf(inst)[1].start, 11);
    EXPECT_EQ(SteParaRunsOf(inst)[1].start, 11);
    EXPECT_EQ(SteCountLines(inst), 1);
    EXPECT_EQ(SteGetModCount(inst), 0);
    EXPECT_EQ(SteGetUndoInfo(nullptr, inst), 0);
    EXPECT_EQ(SteUndo(inst), kSteNothingToUndoErr);
    ASSERT_EQ(SteRecalc(inst), noErr);
    EXPECT_EQ(LineStarts(), (std::vector<SInt32> { 0, 5, 9 }));
    CheckInvariants();
}

TEST_F(EngineTest, DisposingTheCurrentViewMakesAnotherCurrent)
{
    Make();
    SteView* first = SteGetCurrentView(inst);
    Rect32 r { 0, 0, 100, 100 };
    SteView* second = nullptr;
    ASSERT_EQ(SteNewView(nullptr, &r, &r, inst, &second), noErr);
    EXPECT_EQ(SteGetCurrentView(inst), first); // a new view is not made current
    SteSetCurrentView(second);
    EXPECT_EQ(SteGetCurrentView(inst), second);
    SteDisposeView(second);
    EXPECT_EQ(SteGetCurrentView(inst), first);
    SteDisposeView(first);
    EXPECT_EQ(SteGetCurrentView(inst), nullptr);
    uintptr_t port = 0;
    EXPECT_EQ(SteGetInfo(FourCC("port"), &port, inst), kSteNoViewErr);
}

int gHookCalls = 0;
void CountingDraw(Ptr, SInt16, Fixed, JustStyleCode, SteInstance*) { ++gHookCalls; }

TEST_F(EngineTest, HooksBySelectorFallBackToTheirDefaults)
{
    Make();
    uintptr_t value = 0;
    ASSERT_EQ(SteGetInfo(FourCC("draw"), &value, inst), noErr);
    EXPECT_EQ(value, reinterpret_cast<uintptr_t>(&SteDefaultDrawText));

    uintptr_t custom = reinterpret_cast<uintptr_t>(&CountingDraw);
    ASSERT_EQ(SteSetInfo(FourCC("draw"), &custom, inst), noErr);
    gHookCalls = 0;
    Set("abc");
    SteUpdate(nullptr, inst);
    EXPECT_GT(gHookCalls, 0);

    uintptr_t none = 0;
    ASSERT_EQ(SteSetInfo(FourCC("draw"), &none, inst), noErr);
    ASSERT_EQ(SteGetInfo(FourCC("draw"), &value, inst), noErr);
    EXPECT_EQ(value, reinterpret_cast<uintptr_t>(&SteDefaultDrawText));
    // A hook without a default stays empty.
    ASSERT_EQ(SteSetInfo(FourCC("flux"), &none, inst), noErr);
    ASSERT_EQ(SteGetInfo(FourCC("flux"), &value, inst), noErr);
    EXPECT_EQ(value, 0u);

    // Plain fields: the reference value and the tracking time-out (32 bits, sign kept).
    uintptr_t refc = 0x1234567890ull;
    ASSERT_EQ(SteSetInfo(FourCC("refc"), &refc, inst), noErr);
    ASSERT_EQ(SteGetInfo(FourCC("refc"), &value, inst), noErr);
    EXPECT_EQ(value, refc);
    uintptr_t timeout = uintptr_t(intptr_t(-3));
    ASSERT_EQ(SteSetInfo(FourCC("ausd"), &timeout, inst), noErr);
    EXPECT_EQ(inst->trackingTimeout, -3);
}

TEST_F(EngineTest, TheTextHandleIsReplacedOnlyByOneOfTheSameLength)
{
    Make();
    Set("abcdef");
    Handle shorter = NewHandle(3);
    uintptr_t value = reinterpret_cast<uintptr_t>(shorter);
    EXPECT_EQ(SteSetInfo(FourCC("text"), &value, inst), paramErr);
    EXPECT_EQ(Text(), "abcdef");
    value = 0;
    EXPECT_EQ(SteSetInfo(FourCC("text"), &value, inst), paramErr);

    Handle same = NewHandle(6);
    std::memcpy(*same, "ABCDEF", 6);
    value = reinterpret_cast<uintptr_t>(same);
    Handle old = SteGetTextHandle(inst);
    ASSERT_EQ(SteSetInfo(FourCC("text"), &value, inst), noErr);
    EXPECT_EQ(Text(), "ABCDEF");
    DisposeHandle(old); // the caller keeps the old handle
    DisposeHandle(shorter);
    CheckInvariants();
}

// The simple line breaker over text in the port's font (7 pixels a character).
struct BreakCase {
    const char* text;
    SInt32 runStart, runEnd;
    SInt32 width;
    StyledLineBreakCode result;
    SInt32 offset;
};

TEST_F(EngineTest, SimpleLineBreakerBreaksAtBlanksCRsAndInsideLongWords)
{
    Make();
    const BreakCase cases[] = {
        { "", 0, 0, 100, smBreakOverflow, 0 },
        { "abc", 0, 3, 100, smBreakOverflow, 3 }, // fits: the run ended first
        { "ab\rcd", 0, 5, 100, smBreakWord, 3 }, // a CR inside the run ends the line after it
        { "abc def", 0, 7, 35, smBreakWord, 4 }, // breaks after the blank
        { "abc   def", 0, 9, 35, smBreakWord, 6 }, // keeps all trailing blanks on the line
        { "abcdefghij", 0, 10, 35, smBreakChar, 5 }, // an over-long word breaks inside
        { "ab cdefghij", 3, 11, 14, smBreakWord, 3 }, // the blank may lie before the run
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = c.text;
        Fixed width = c.width << 16;
        SInt32 offset = 1;
        StyledLineBreakCode r
            = SteSimpleLineBreak(t.data(), SInt32(t.size()), c.runStart, c.runEnd, &width, &offset, inst);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(EngineTest, AutoScrollMovesAtMost30PixelsAndNeverPastTheText)
{
    Make(70, SteFeatureMask(kSteFeatureAutoScroll), 60);
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line\r";
    Set(text);
    Rect32 dest;
    SteGetDestRect(&dest, inst);
    ASSERT_GT(dest.bottom - dest.top, 200);

    // The mouse far below the view: 30 pixels a call, and the time-out set so scrolling goes on.
    qb::headless::MouseMove(Point { 500, 40 });
    qb::headless::DeliverAll();
    inst->trackingTimeout = 0;
    EXPECT_TRUE(SteDefaultClickLoop(inst));
    SteGetDestRect(&dest, inst);
    EXPECT_EQ(dest.top, 10 - 30);
    EXPECT_EQ(inst->trackingTimeout, 3);
    for (int i = 0; i < 20; ++i)
        SteDefaultClickLoop(inst);
    SteGetDestRect(&dest, inst);
    EXPECT_EQ(dest.bottom, 70); // the text's end stops at the view's bottom

    // Inside the view nothing scrolls and the time-out stays.
    qb::headless::MouseMove(Point { 40, 40 });
    qb::headless::DeliverAll();
    inst->trackingTimeout = 0;
    Rect32 before = dest;
    SteDefaultClickLoop(inst);
    SteGetDestRect(&dest, inst);
    EXPECT_TRUE(EqualRect32(&before, &dest));
    EXPECT_EQ(inst->trackingTimeout, 0);

    // Above: back up by at most 30, never past the text's top.
    qb::headless::MouseMove(Point { -200, 40 });
    qb::headless::DeliverAll();
    SteDefaultClickLoop(inst);
    SteGetDestRect(&dest, inst);
    EXPECT_EQ(dest.top, before.top + 30);
    for (int i = 0; i < 20; ++i)
        SteDefaultClickLoop(inst);
    SteGetDestRect(&dest, inst);
    EXPECT_EQ(dest.top, 10);
}

} // namespace
} // namespace ste_test
