// The paragraph commands on the gtk backend under an X server: backgrounds from the paragraph
// colour menu, the three borders and shifted text, as the screen shows them, saved as a
// screenshot. Skips without DISPLAY.
#include "paragraph_showcase.h"

#include "framework/Director.h"
#include "support/png_dump.h"
#include "textpanes/SteText.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gtest/gtest.h>

namespace {

class GtkTextPane : public qb::test::GtkAppTest { };

TEST_F(GtkTextPane, ParagraphColoursAndBordersReachTheScreen)
{
    auto* director = new CDirector(app);
    auto* window = new CWindow(Rect { 140, 120, 330, 520 }, true, zoomDocProc, false, true, director);
    const unsigned char title[] = "\x0DQuillbox Page";
    window->SetTitle(title);
    auto* pane
        = new CSteText(window, director, 380, 170, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, false, true, false);
    tptest::ShowParagraphCommands(pane);
    window->ProcessUpdate();

    int width = 0, height = 0;
    auto counts = [&](GdkPixbuf* s, uint32_t colour) {
        width = gdk_pixbuf_get_width(s);
        height = gdk_pixbuf_get_height(s);
        return tptest::CountColour([&](int x, int y) { return Pixel(s, x, y); }, width, height, colour);
    };
    GdkPixbuf* screen = ScreenOnceItShows(window, [&](GdkPixbuf* s) {
        for (uint32_t colour : tptest::kShownBackgrounds)
            if (counts(s, colour) < 300)
                return false;
        return true;
    });
    ASSERT_NE(screen, nullptr);
    Save(screen, "textpane-paragraph-colours");
    for (uint32_t colour : tptest::kShownBackgrounds)
        EXPECT_GT(counts(screen, colour), 300) << std::hex << colour;
    // The solid and the thick border run across the pane, the dotted one does not.
    const int rows
        = tptest::RowsWithDarkRun([&](int x, int y) { return Pixel(screen, x, y); }, width, height, 250);
    EXPECT_GE(rows, 3);
    EXPECT_LE(rows, 6);
    g_object_unref(screen);
    delete director;
}

} // namespace
