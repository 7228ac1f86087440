// A dialog with text fields, push buttons, check boxes and radio buttons on the gtk backend
// under an X server, drawn through the update handler and saved as a screenshot. Skips without
// DISPLAY.
#include "framework/Application.h"
#include "framework/Switchboard.h"
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/pstring.h"
#include "support/png_dump.h"
#include "views/Buttons.h"
#include "views/Desktop.h"
#include "views/Dialog.h"
#include "views/DialogDirector.h"
#include "views/DialogText.h"
#include "views/ViewLayer.h"
#include "views/gtk_app_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using qb::text::PStr;

class GtkDialogs : public qb::test::GtkAppTest { };

TEST_F(GtkDialogs, ADialogWithFieldsButtonsAndBoxesReachesTheScreen)
{
    auto* director = new CDialogDirector(app);
    // The Rect is top, left, bottom, right in global coordinates, giving a content area 400 wide
    // and 270 high. The items below are placed relative to its top left corner.
    auto* dialog = new CDialog(Rect { 150, 160, 420, 560 }, true, movableDBoxProc, false, director);
    director->SetDialog(dialog);
    dialog->SetTitle(PStr("Page Info").s);

    // Text fields take width and height before the position: 250 by 18 at (120, 20). The check
    // boxes, radio buttons and push buttons below take the position first.
    auto* name = new CDialogText(
        dialog, dialog, 250, 18, 120, 20, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false, true, 40, true);
    name->SetTextFromStr255(PStr("Meeting notes").s);
    auto* password = new CDialogText(
        dialog, dialog, 250, 18, 120, 54, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false, false, 32, true);
    password->SetPasswordMode(true);
    password->SetTextFromStr255(PStr("secret").s);

    auto* locked = new CCheckBox(20, 90, 160, 18, PStr("Locked").s, true, dialog, dialog);
    locked->SetValue(1);
    new CCheckBox(20, 114, 160, 18, PStr("Encrypted").s, true, dialog, dialog);
    auto* plain = new CRadioControl(200, 90, 160, 18, PStr("Plain text").s, true, dialog, dialog);
    new CRadioControl(200, 114, 160, 18, PStr("Styled text").s, true, dialog, dialog);
    new CRadioControl(200, 138, 160, 18, PStr("Picture").s, true, dialog, dialog);
    plain->SetValue(1);

    auto* cancel = new CButton(210, 220, 80, 20, PStr("Cancel").s, true, pushButProc, dialog, dialog);
    cancel->SetClickCommand(cmdDialogCancel);
    auto* ok = new CButton(305, 220, 80, 20, PStr("OK").s, true, pushButProc, dialog, dialog);
    // SetDefaultButtonByID below finds the button by this same constant, so the two have to change
    // together.
    ok->SetClickCommand(cmdDialogOK);
    director->StartModeless();
    dialog->SetDefaultButtonByID(cmdDialogOK);
    // Draws the dialog at once, after the default button is chosen, rather than leaving it to the
    // first turn of the event loop.
    dialog->ProcessUpdate();

    GdkWindow* root = gdk_get_default_root_window();
    Rect c;
    // Reads c by reference, so c has to be filled in before each call; the wait below does that
    // every round, which also follows the window if it is moved.
    auto shot = [&]() {
        return gdk_pixbuf_get_from_window(root, c.left, c.top, c.right - c.left, c.bottom - c.top);
    };
    // Counts dark pixels in a box of content coordinates, leaving out x1 and y1 themselves. Dark
    // means the three channels add up to less than 288: a grey of 90 (270) counts, a grey of 100
    // (300) does not.
    auto dark = [](GdkPixbuf* p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const guchar* px = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p)
                    + x * gdk_pixbuf_get_n_channels(p);
                n += px[0] + px[1] + px[2] < 3 * 0x60;
            }
        return n;
    };
    GdkPixbuf* screen = nullptr;
    // Shown once the field's text and the OK button's title are on screen.
    ASSERT_TRUE(Pump(5000, [&] {
        // Each round drops the picture of the round before, so only the last one is left for the
        // checks after the wait, and it is released once they are done.
        if (screen)
            g_object_unref(screen);
        dialog->GetContentRectGlobal(c);
        screen = shot();
        // Both boxes lie inside their controls: the first within the name field, the second 15
        // pixels in from the sides of the OK button and 2 from its top and bottom, so that the
        // title is counted and not the button's outline. A failed capture gives null and simply
        // means another round.
        return screen && dark(screen, 122, 20, 300, 38) > 20 && dark(screen, 320, 222, 370, 238) > 5;
    }));
    EXPECT_EQ(gTarget, name); // the first field has the focus
    EXPECT_GT(dark(screen, 20, 90, 40, 108), 10); // the checked box
    std::string path = qb::test::ScreenshotPath("views-dialog");
    // The path is empty where screenshots are not kept, and then nothing is written.
    if (!path.empty()) {
        EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
    }
    g_object_unref(screen);
    dialog->SetPreparedView();
    // This picture comes from the dialog's own port, the one above from the root window. Comparing
    // them tells a mistake in drawing from one in bringing the drawing to the screen.
    EXPECT_TRUE(qb::test::SaveScreenshot(dialog->GetMacPort(), "views-dialog-buffer"));
}

} // namespace
