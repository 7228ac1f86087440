// A window of nested panes with borders on the gtk backend under an X server: it draws through
// the update handler, and what the screen shows is saved as a screenshot. Skips without DISPLAY.
#include "framework/Application.h"
#include "framework/Director.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"
#include "support/png_dump.h"
#include "views/Desktop.h"
#include "views/Pane.h"
#include "views/PaneBorder.h"
#include "views/ViewLayer.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

class Filled : public CPane {
public:
    Filled(CView* enclosure, short w, short h, long x, long y, RGBColor colour,
        uint8_t hSizing = sizFIXEDLEFT, uint8_t vSizing = sizFIXEDTOP)
        : CPane(enclosure, enclosure, w, h, x, y, hSizing, vSizing)
        , colour(colour)
    {
    }
    void DrawIfVisible(const Rect* area) override
    {
        RGBForeColor(&colour);
        PaintRect(area);
        ForeColor(blackColor);
        ++draws;
    }
    RGBColor colour;
    int draws = 0;
};

class GtkViews : public qb::test::GtkAppTest { };

TEST_F(GtkViews, NestedPanesWithBordersReachTheScreen)
{
    auto* director = new CDirector(app);
    auto* window = new CWindow(Rect { 140, 120, 440, 520 }, true, zoomDocProc, false, true, director);
    const unsigned char title[] = "\x0DQuillbox Views";
    window->SetTitle(title);
    auto* outer
        = new Filled(window, 360, 250, 20, 20, RGBColor { 0xC000, 0xC000, 0xC000 }, sizELASTIC, sizELASTIC);
    outer->SetBorder(new CPaneBorder(kBorderBox));
    auto* left = new Filled(outer, 150, 200, 15, 25, RGBColor { 0xFFFF, 0, 0 });
    auto* shadowed = new CPaneBorder;
    shadowed->SetPenSize(2, 2);
    shadowed->SetShadow(3, 3, 3, 3);
    left->SetBorder(shadowed);
    auto* right = new Filled(outer, 150, 200, 195, 25, RGBColor { 0, 0, 0xFFFF }, sizFIXEDRIGHT);
    right->SetBorder(new CPaneBorder(kBorderRoundRect));
    auto* inner = new Filled(right, 80, 60, 35, 70, RGBColor { 0, 0x8000, 0 });
    inner->SetBorder(new CPaneBorder(kBorderOval));
    window->ProcessUpdate();

    // The window shows once the window system has mapped it and the buffer is on screen.
    auto shows = [](GdkPixbuf* s) {
        return Pixel(s, 20 + 15 + 50, 20 + 25 + 50) == 0xFF0000u
            && Pixel(s, 20 + 195 + 10, 20 + 25 + 100) == 0x0000FFu;
    };
    GdkPixbuf* screen = ScreenOnceItShows(window, shows);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shows(screen));
    EXPECT_EQ(Pixel(screen, 5, 5), 0xFFFFFFu); // the window's own background
    EXPECT_EQ(Pixel(screen, 19, 100), 0x000000u); // the outer box border
    EXPECT_EQ(Pixel(screen, 30, 30), 0xC0C0C0u); // the outer pane
    EXPECT_EQ(Pixel(screen, 20 + 195 + 35 + 40, 20 + 25 + 70 + 30), 0x008000u); // the innermost pane
    Save(screen, "views-nested-panes");
    g_object_unref(screen);
    window->SetPreparedView();
    EXPECT_TRUE(qb::test::SaveScreenshot(window->GetMacPort(), "views-nested-panes-buffer"));
    EXPECT_GT(inner->draws, 0);
}

} // namespace
