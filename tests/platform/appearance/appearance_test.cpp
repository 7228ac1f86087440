// The Appearance Manager on the headless backend: brushes from the fixed theme (and a replaced
// one), monochrome answers, theme backgrounds, drawing states and labels.
#include "platform/appearance/appearance.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Compares every 16-bit channel exactly, so expected colours must be written at full width:
// 0x3535, not 0x35.
bool Same(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Gives each test a fresh 8 by 8 offscreen port and the default theme. The theme is shared by the
// whole process, so it is reset both before and after a test; otherwise a theme set in one test
// would colour the next.
class Appearance : public ::testing::Test {
protected:
    void SetUp() override
    {
        qb::appearance::ResetThemeForTesting();
        Rect r { 0, 0, 8, 8 };
        offscreen_.emplace(r);
        world = offscreen_->port();
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        offscreen_.reset();
        qb::appearance::ResetThemeForTesting();
    }
    GWorldPtr world = nullptr;
    std::optional<qb::test::OffscreenWorld> offscreen_;
};

TEST_F(Appearance, BrushesComeFromTheThemeTable)
{
    // Only five entries are replaced; the others, such as the separator used in the last case,
    // keep the defaults of Theme. Selection and view background have three different channels, so
    // a swapped channel would show up.
    qb::appearance::Theme t;
    t.selection = { 0x1111, 0x2222, 0x3333 };
    t.selectionInactive = { 0x4444, 0x5555, 0x6666 };
    t.windowBackground = { 0x7777, 0x7777, 0x7777 };
    t.windowBackgroundInactive = { 0x8888, 0x8888, 0x8888 };
    t.viewBackground = { 0xFFFF, 0xFEFE, 0xFDFD };
    qb::appearance::SetThemeForTesting(t);
    struct Case {
        ThemeBrush brush;
        RGBColor expected;
    } cases[] = {
        { kThemeBrushPrimaryHighlightColor, t.selection },
        { kThemeBrushSecondaryHighlightColor, t.selectionInactive },
        { kThemeBrushDragHilite, t.selection },
        { kThemeBrushDialogBackgroundActive, t.windowBackground },
        { kThemeBrushUtilityWindowBackgroundInactive, t.windowBackgroundInactive },
        { kThemeBrushDocumentWindowBackground, t.viewBackground },
        { kThemeBrushListViewSeparator, t.separator },
    };
    for (auto& c : cases) {
        RGBColor got;
        ASSERT_EQ(GetThemeBrushAsColor(c.brush, 32, true, &got), noErr) << c.brush;
        EXPECT_TRUE(Same(got, c.expected)) << c.brush;
    }
    // The port highlight colour follows the selection.
    RGBColor hilite;
    LMGetHiliteRGB(&hilite);
    EXPECT_TRUE(Same(hilite, t.selection));

    RGBColor got;
    // Unknown brush numbers and a null result pointer must give an error code, not a colour.
    EXPECT_EQ(GetThemeBrushAsColor(0, 32, true, &got), paramErr);
    EXPECT_EQ(GetThemeBrushAsColor(-7, 32, true, &got), paramErr);
    EXPECT_EQ(GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, nullptr), paramErr);
}

TEST_F(Appearance, HeadlessThemeIsFixed)
{
    RGBColor a, b;
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &a), noErr);
    EXPECT_TRUE(Same(a, RGBColor { 0x3535, 0x8484, 0xE4E4 }));
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushSecondaryHighlightColor, 32, true, &b), noErr);
    EXPECT_FALSE(Same(a, b));
}

TEST_F(Appearance, ShallowOrMonochromeAnswersBlackOrWhite)
{
    RGBColor c;
    // Either condition alone forces a black or white answer: here a depth of 1 with colour on,
    // next a depth of 32 with colour off. The selection turns black and the document background
    // white, while a depth of 4 still gets the full colour.
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 1, true, &c), noErr);
    EXPECT_TRUE(Same(c, RGBColor { 0, 0, 0 }));
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushDocumentWindowBackground, 32, false, &c), noErr);
    EXPECT_TRUE(Same(c, RGBColor { 0xFFFF, 0xFFFF, 0xFFFF }));
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 4, true, &c), noErr);
    EXPECT_TRUE(Same(c, RGBColor { 0x3535, 0x8484, 0xE4E4 }));
}

TEST_F(Appearance, ThemeBackgroundErasesInTheBrushColour)
{
    ASSERT_EQ(SetThemeBackground(kThemeBrushPrimaryHighlightColor, 32, true), noErr);
    Rect r { 0, 0, 8, 8 };
    // EraseRect fills with the port's background colour, so reading back a pixel shows what
    // SetThemeBackground stored there.
    EraseRect(&r);
    RGBColor px;
    GetCPixel(3, 3, &px);
    // Only the high byte is compared, which holds even if the pixel keeps just eight bits per
    // channel: 0x3535 >> 8 is 0x35.
    EXPECT_EQ(px.red >> 8, 0x35);
    EXPECT_EQ(px.green >> 8, 0x84);
    EXPECT_EQ(px.blue >> 8, 0xE4);
    EXPECT_EQ(SetThemeBackground(99, 32, true), paramErr);
}

TEST_F(Appearance, DrawingStateIsSavedNormalisedAndRestored)
{
    // The colours, pen size and pen mode differ from their normalised values, so both the reset
    // and the later restore are visible.
    RGBColor red { 0xFFFF, 0, 0 }, green { 0, 0xFFFF, 0 };
    RGBForeColor(&red);
    RGBBackColor(&green);
    PenSize(3, 4);
    PenMode(patXor);
    TextFont(4);
    TextSize(18);
    TextFace(bold);
    TextMode(srcCopy);
    ThemeDrawingState state = nullptr;
    ASSERT_EQ(GetThemeDrawingState(&state), noErr);
    ASSERT_NE(state, nullptr);

    ASSERT_EQ(NormalizeThemeDrawingState(), noErr);
    RGBColor c;
    GetForeColor(&c);
    EXPECT_TRUE(Same(c, RGBColor { 0, 0, 0 }));
    GetBackColor(&c);
    EXPECT_TRUE(Same(c, RGBColor { 0xFFFF, 0xFFFF, 0xFFFF }));
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnSize.h, 1);
    EXPECT_EQ(pen.pnMode, patCopy);
    EXPECT_EQ(world->txSize, 18); // text is left alone

    // Normalising left the size at 18, so it is changed here; finding 18 again below then proves
    // that the saved state brought it back.
    TextSize(9);
    // Passing true also disposes the saved state, so it must not be used again after this call.
    ASSERT_EQ(SetThemeDrawingState(state, true), noErr);
    GetForeColor(&c);
    EXPECT_TRUE(Same(c, red));
    GetBackColor(&c);
    EXPECT_TRUE(Same(c, green));
    GetPenState(&pen);
    EXPECT_EQ(pen.pnSize.h, 3);
    EXPECT_EQ(pen.pnSize.v, 4);
    EXPECT_EQ(pen.pnMode, patXor);
    EXPECT_EQ(world->txFont, 4);
    EXPECT_EQ(world->txSize, 18);
    EXPECT_EQ(world->txFace, bold);
    EXPECT_EQ(world->txMode, srcCopy);
    EXPECT_EQ(SetThemeDrawingState(nullptr, false), paramErr);
}

TEST_F(Appearance, EightLabelsHaveNamesAndDistinctColours)
{
    const char* names[] = { "None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey" };
    RGBColor seen[8];
    for (short i = 0; i < 8; ++i) {
        Str255 name;
        ASSERT_EQ(GetLabel(i, &seen[i], name), noErr);
        // A Str255 holds its length in byte 0 and its characters from byte 1, with no terminating
        // zero to rely on.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), names[i]);
        // Comparing with the earlier labels only is enough to cover each pair once.
        for (short j = 0; j < i; ++j)
            EXPECT_FALSE(Same(seen[i], seen[j])) << i << " " << j;
    }
    RGBColor c;
    Str255 n;
    EXPECT_EQ(GetLabel(8, &c, n), paramErr);
    EXPECT_EQ(GetLabel(-1, &c, n), paramErr);
}

struct Heard {
    int calls = 0;
    RGBColor selection;
};

// The data pointer is the one given at registration, so it must be the address of a Heard that is
// still alive.
void Listen(const qb::appearance::Theme& t, void* data)
{
    auto* h = static_cast<Heard*>(data);
    ++h->calls;
    h->selection = t.selection;
}

TEST_F(Appearance, ListenersHearThemeChanges)
{
    Heard heard;
    qb::appearance::AddThemeListener(Listen, &heard);
    qb::appearance::Theme t;
    t.selection = { 1, 2, 3 };
    qb::appearance::SetThemeForTesting(t);
    // The count is checked straight after the change, so listeners have to be called before
    // SetThemeForTesting returns.
    EXPECT_EQ(heard.calls, 1);
    EXPECT_TRUE(Same(heard.selection, t.selection));
    // Removal names the same function and data pointer as registration. It must happen before
    // heard leaves scope, because TearDown resets the theme after that.
    qb::appearance::RemoveThemeListener(Listen, &heard);
    qb::appearance::SetThemeForTesting(qb::appearance::Theme {});
    EXPECT_EQ(heard.calls, 1);
}

} // namespace
