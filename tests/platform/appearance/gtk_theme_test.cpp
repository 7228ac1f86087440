// The theme table read from GTK's style under an X server: it is a usable theme (text stands
// out from the background, selections are coloured). Skips without DISPLAY.
#include "platform/appearance/appearance.h"
#include "platform/backend/backend.h"
#include "support/gtk/start_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

int Distance(const RGBColor& a, const RGBColor& b)
{
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

TEST(GtkTheme, ReadsAUsableTheme)
{
    if (const char* why = qb::test::StartGtkBackend())
        GTEST_SKIP() << why;
    const auto& t = qb::appearance::CurrentTheme();
    EXPECT_GT(Distance(t.text, t.windowBackground), 0x8000);
    EXPECT_GT(Distance(t.menuText, t.menuBackground), 0x8000);
    EXPECT_GT(Distance(t.selection, t.viewBackground), 0x2000);
    RGBColor c;
    ASSERT_EQ(GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &c), noErr);
    EXPECT_EQ(Distance(c, t.selection), 0);
}

} // namespace
