// A typed character is drawn once: the key draws the changed line into the window's back buffer
// (damaged for the display), and leaves nothing for an update to draw again.
#include "textengine/textengine.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int gTextCalls = 0;
int gTextBytes = 0;

void CountingText(short byteCount, const void* text, Point numer, Point denom)
{
    ++gTextCalls;
    gTextBytes += byteCount;
    StdText(byteCount, text, numer, denom);
}

TEST(TypingIntoAWindow, ATypedCharacterIsDrawnOnce)
{
    Rect bounds { 40, 40, 340, 440 };
    WindowPtr window
        = NewCWindow(nullptr, &bounds, nullptr, true, 0, reinterpret_cast<WindowPtr>(-1), false, 0);
    ASSERT_NE(window, nullptr);
    CGrafPtr port = GetWindowPort(window);
    SetPort(port);
    CQDProcs procs;
    SetStdCProcs(&procs);
    procs.textProc = CountingText;
    port->grafProcs = &procs;
    TextFont(kFontMonaco);
    TextSize(12);
    Rect32 dest { 0, 0, 300, 400 };
    SteInstance* inst = nullptr;
    ASSERT_EQ(SteCreate(&dest, &dest, SteFeatureMask(kSteFeatureUndo), &inst), noErr);
    std::string text;
    for (int p = 0; p < 6; ++p)
        text += "A paragraph of a few words, long enough to wrap over two lines of the view.\r";
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    SteUseText(h, inst);
    SteRecalc(inst);
    SteActivate(inst);
    SteUpdate(nullptr, inst);
    Rect all = port->portRect;
    ValidWindowRect(window, &all);

    SInt32 at = SInt32(text.size() / 2);
    SteSetSelection(at, at, inst);
    SInt32 line = SteOffsetToLine(at, inst);
    const SteLine* lines = SteLinesOf(inst);
    int lineBytes = int(lines[line + 1].start - lines[line].start);
    SInt32 nextStart = lines[line + 1].start;
    gTextCalls = gTextBytes = 0;
    ASSERT_EQ(SteKey('x', 0, inst), noErr);
    // The line with the new character, drawn once (the line after it too when a word moved
    // onto it).
    lines = SteLinesOf(inst);
    int once = int(lines[line + 1].start - lines[line].start);
    if (lines[line + 1].start != nextStart + 1)
        once += int(lines[line + 2].start - lines[line + 1].start);
    EXPECT_GT(gTextCalls, 0);
    EXPECT_GE(gTextBytes, lineBytes);
    EXPECT_LE(gTextBytes, once);
    // Nothing is left for an update to draw.
    RgnHandle update = NewRgn();
    ASSERT_EQ(GetWindowRegion(window, kWindowUpdateRgn, update), noErr);
    EXPECT_TRUE(EmptyRgn(update));
    DisposeRgn(update);

    port->grafProcs = nullptr;
    SteDispose(inst);
    DisposeWindow(window);
}

} // namespace
