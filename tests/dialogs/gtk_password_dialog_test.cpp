// The password dialog on the gtk backend under an X server, for entering a password and for
// setting a new one, read back from the screen and saved as screenshots. Skips without DISPLAY.
#include "dialogs/PasswordDialog.h"
#include "support/png_dump.h"
#include "views/DialogText.h"
#include "views/PDLOGDialog.h"
#include "views/gtk_app_fixture.h"

#include <gtk/gtk.h>

namespace {

class GtkPasswordDialog : public qb::test::GtkAppTest {
protected:
    static int DarkPixels(GdkPixbuf* p)
    {
        int n = 0, channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
        for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
                const guchar* px = gdk_pixbuf_get_pixels(p) + y * stride + x * channels;
                n += px[0] + px[1] + px[2] < 3 * 0x60;
            }
        return n;
    }
    static GdkPixbuf* Shoot(const Rect& c)
    {
        return gdk_pixbuf_get_from_window(
            gdk_get_default_root_window(), c.left, c.top, c.right - c.left, c.bottom - c.top);
    }
};

TEST_F(GtkPasswordDialog, BothFormsReachTheScreen)
{
    for (bool confirm : { false, true }) {
        auto* director = new CDlogPassword;
        director->Init(app, confirm);
        CWindow* dialog = director->GetWindow();
        ASSERT_NE(dialog, nullptr);
        for (short item : { kPasswordItem, kConfirmItem })
            if (auto* field = dynamic_cast<CDialogText*>(director->FindViewByID(item)))
                field->SetTextFromStr255(reinterpret_cast<const unsigned char*>("\x06secret"));
        // Clear of the windows other tests of this program leave open.
        dialog->MoveTo(700, 520);
        director->StartModeless();
        dialog->ProcessUpdate();

        GdkPixbuf* screen = nullptr;
        Rect c;
        ASSERT_TRUE(Pump(5000, [&] {
            if (screen)
                g_object_unref(screen);
            dialog->GetContentRectGlobal(c);
            screen = Shoot(c);
            return screen && DarkPixels(screen) > 300;
        }));
        // Once drawn, the window settles (the window manager maps it) before it is read back.
        Pump(800, [] { return false; });
        dialog->GetContentRectGlobal(c);
        g_object_unref(screen);
        screen = Shoot(c);
        ASSERT_NE(screen, nullptr);
        std::string path = qb::test::ScreenshotPath(confirm ? "password-new" : "password-enter");
        if (!path.empty()) {
            EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
        }
        g_object_unref(screen);
        delete director;
    }
}

} // namespace
