// A scroll pane with both bars and a size box on the gtk backend under an X server: a tiled
// panorama scrolled into its middle, as the screen shows it, saved as a screenshot. Skips
// without DISPLAY.
#include "framework/Application.h"
#include "framework/Director.h"
#include "framework/Switchboard.h"
#include "platform/backend/backend.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "support/png_dump.h"
#include "views/Desktop.h"
#include "views/Panorama.h"
#include "views/ScrollBar.h"
#include "views/ScrollPane.h"
#include "views/ViewLayer.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Content of 40-pixel tiles whose colour follows the content coordinates.
class Tiles : public CPanorama {
public:
    using CPanorama::CPanorama;
    void DrawIfVisible(const Rect* area) override
    {
        for (int y = area->top - area->top % 40 - 40; y < area->bottom; y += 40)
            for (int x = area->left - area->left % 40 - 40; x < area->right; x += 40) {
                int i = ((x / 40) + (y / 40)) & 3;
                static const RGBColor colours[4] = { { 0xF000, 0xD000, 0x9000 }, { 0x9000, 0xC000, 0xF000 },
                    { 0xA000, 0xE000, 0xA000 }, { 0xF000, 0xF000, 0xF000 } };
                RGBForeColor(&colours[i]);
                Rect tile { short(y), short(x), short(y + 40), short(x + 40) };
                PaintRect(&tile);
            }
        ForeColor(blackColor);
    }
};

class GtkScrolling : public qb::test::GtkAppTest { };

TEST_F(GtkScrolling, AScrollPaneWithBothBarsAndASizeBoxReachesTheScreen)
{
    auto* director = new CDirector(app);
    auto* window = new CWindow(Rect { 140, 120, 440, 520 }, true, zoomDocProc, false, true, director);
    const unsigned char title[] = "\x0FQuillbox Scroll";
    window->SetTitle(title);
    auto* pane = new CScrollPane(window, window, 400, 300, 0, 0, sizELASTIC, sizELASTIC, true, true, true);
    auto* tiles = new Tiles(pane, pane, 383, 283, 1, 1, sizELASTIC, sizELASTIC);
    tiles->SetBounds(Rect32 { 0, 0, 1200, 1600 });
    pane->AttachPanorama(tiles);
    pane->SetSteps(10, 10);
    tiles->ScrollToPosition(Point32 { 460, 620 }, false);
    window->ProcessUpdate();

    // Content point (620 + 9, 460 + 9) lies in tile (15, 11): colour index (15 + 11) & 3 = 2.
    GdkPixbuf* screen = ScreenOnceItShows(window, [](GdkPixbuf* s) { return Pixel(s, 10, 10) == 0xA0E0A0u; });
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Pixel(screen, 10, 10), 0xA0E0A0u);
    EXPECT_EQ(Pixel(screen, 0, 150), 0xFFFFFFu); // the pane's edge is left to its border
    EXPECT_EQ(Pixel(screen, 384, 292), 0x000000u); // the size box's frame in the corner
    EXPECT_NE(Pixel(screen, 392, 150), 0xA0E0A0u); // the vertical bar covers the right side
    EXPECT_NE(Pixel(screen, 150, 292), 0xA0E0A0u); // the horizontal bar the bottom
    // The thumbs stand where the position is.
    EXPECT_EQ(pane->GetVBar()->GetValue(), 460);
    EXPECT_EQ(pane->GetHBar()->GetValue(), 620);
    Save(screen, "views-scroll-pane");
    g_object_unref(screen);
}

} // namespace
