// Screenshots of the program's dialogs on the gtk backend: the dialog is shown modeless, waited
// for until it reaches the screen, and its content saved under the screenshot folder.
#pragma once

#include "support/png_dump.h"
#include "views/PDLOGDirector.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gtk/gtk.h>

#include <string>

class GtkDialogShots : public qb::test::GtkAppTest {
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
    static GdkPixbuf* ShootRect(const Rect& c)
    {
        return gdk_pixbuf_get_from_window(
            gdk_get_default_root_window(), c.left, c.top, c.right - c.left, c.bottom - c.top);
    }
    // Shows the dialog, waits until at least darkPixels of its content are drawn and saves it
    // as NAME.png.
    void Shoot(CPDLOGDirector* director, const std::string& name, int darkPixels)
    {
        CWindow* window = director->GetWindow();
        ASSERT_NE(window, nullptr);
        window->MoveTo(80, 80);
        director->StartModeless();
        window->ProcessUpdate();
        GdkPixbuf* screen = nullptr;
        Rect content;
        ASSERT_TRUE(Pump(5000, [&] {
            if (screen)
                g_object_unref(screen);
            window->GetContentRectGlobal(content);
            screen = ShootRect(content);
            return screen && DarkPixels(screen) > darkPixels;
        }));
        // Once drawn, the window settles (the window manager maps it) before it is read back.
        Pump(800, [] { return false; });
        window->GetContentRectGlobal(content);
        g_object_unref(screen);
        screen = ShootRect(content);
        ASSERT_NE(screen, nullptr);
        std::string path = qb::test::ScreenshotPath(name);
        if (!path.empty()) {
            EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
        }
        g_object_unref(screen);
    }
};
