// The fixture of the view tests on the gtk backend: an application on the real switchboard,
// with the application's resources open and every modal alert answered with its first button,
// and what a window's content looks like on the screen. Skips without an X display.
#pragma once

#include "framework/Application.h"
#include "framework/Switchboard.h"
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "views/Desktop.h"
#include "views/ViewLayer.h"
#include "views/Window.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace qb::test {

class GtkAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = StartGtkBackend())
            GTEST_SKIP() << why;
        ResFileRefNum ref = -1;
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
        qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
        InstallViewLayer();
        app = new CApplication;
        app->SetUpApplication(7, 75000, 40000, 20000);
        ASSERT_NE(gDesktop, nullptr);
    }

    // Runs the switchboard until `done` or the time is up.
    bool Pump(int millis, const std::function<bool()>& done)
    {
        gint64 end = g_get_monotonic_time() + gint64(millis) * 1000;
        while (g_get_monotonic_time() < end) {
            gIdleSleepTicks = 1;
            app->GetSwitchboard()->RunEventStep();
            if (done())
                return true;
        }
        return done();
    }

    // The window's content as the screen shows it, once `shows` holds for it (the last one read
    // when the time is up); the caller unrefs it.
    GdkPixbuf* ScreenOnceItShows(CWindow* window, const std::function<bool(GdkPixbuf*)>& shows)
    {
        GdkPixbuf* screen = nullptr;
        Pump(5000, [&] {
            if (screen)
                g_object_unref(screen);
            Rect c;
            window->GetContentRectGlobal(c);
            screen = gdk_pixbuf_get_from_window(
                gdk_get_default_root_window(), c.left, c.top, c.right - c.left, c.bottom - c.top);
            return screen && shows(screen);
        });
        return screen;
    }

    // A pixel of what the screen showed, as 0xRRGGBB.
    static uint32_t Pixel(GdkPixbuf* p, int x, int y)
    {
        const guchar* px
            = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
        return (uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | px[2];
    }

    // Keeps what the screen showed as the screenshot `name` (where screenshots are kept).
    static void Save(GdkPixbuf* screen, const std::string& name)
    {
        std::string path = ScreenshotPath(name);
        if (!path.empty()) {
            EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
        }
    }

    CApplication* app = nullptr;
};

} // namespace qb::test
