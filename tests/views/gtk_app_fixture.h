// The fixture of the view tests on the gtk backend: an application on the real switchboard,
// with the application's resources open and every modal alert answered with its first button,
// and what a window's content looks like on the screen. Skips without an X display.
#pragma once

#include "framework/Application.h"
#include "framework/Switchboard.h"
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "views/Desktop.h"
#include "views/PDLOGDirector.h"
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
            screen = ShootRect(c);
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

public:
    // How many pixels of the picture are dark (text and frames): darker than `level` on average
    // over their three channels.
    static int DarkPixels(GdkPixbuf* p, int level = 0x60)
    {
        int n = 0, channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
        for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
                const guchar* px = gdk_pixbuf_get_pixels(p) + y * stride + x * channels;
                n += px[0] + px[1] + px[2] < 3 * level;
            }
        return n;
    }

    // What the screen shows in the global rectangle; the caller unrefs it.
    static GdkPixbuf* ShootRect(const Rect& c)
    {
        return gdk_pixbuf_get_from_window(
            gdk_get_default_root_window(), c.left, c.top, c.right - c.left, c.bottom - c.top);
    }

protected:
    // Moves the dialog to (h, v), shows it modeless, waits until more than darkPixels of its
    // content are drawn and saves it as the screenshot `name`.
    void ShootDialog(CPDLOGDirector* director, short h, short v, const std::string& name, int darkPixels)
    {
        CWindow* window = director->GetWindow();
        ASSERT_NE(window, nullptr);
        window->MoveTo(h, v);
        director->StartModeless();
        window->ProcessUpdate();
        GdkPixbuf* screen
            = ScreenOnceItShows(window, [&](GdkPixbuf* s) { return DarkPixels(s) > darkPixels; });
        ASSERT_TRUE(screen && DarkPixels(screen) > darkPixels);
        g_object_unref(screen);
        // Once drawn, the window settles (the window manager maps it) before it is read back.
        Pump(800, [] { return false; });
        Rect content;
        window->GetContentRectGlobal(content);
        screen = ShootRect(content);
        ASSERT_NE(screen, nullptr);
        Save(screen, name);
        g_object_unref(screen);
    }

    CApplication* app = nullptr;
};

// What a modal alert showed on the screen, read by ShootAlert.
struct AlertShot {
    std::string name; // of the screenshot
    gint64 firstSeen = 0;
    bool saved = false;
    int dark = 0;
};

// An event loop timer's action, with the AlertShot as its data: once the alert has been on the
// screen for a moment, reads it back and saves it, then Return presses OK.
inline void ShootAlert(EventLoopTimerRef timer, void* data)
{
    auto* shot = static_cast<AlertShot*>(data);
    WindowRef front = FrontWindow();
    if (!front || !qb::dialogs::IsDialog(front))
        return;
    gint64 now = g_get_monotonic_time();
    if (!shot->firstSeen)
        shot->firstSeen = now;
    if (now - shot->firstSeen < 800 * 1000)
        return;
    Rect b;
    GetWindowBounds(front, kWindowContentRgn, &b);
    if (GdkPixbuf* screen = GtkAppTest::ShootRect(b)) {
        shot->dark += GtkAppTest::DarkPixels(screen, 0x40);
        std::string path = ScreenshotPath(shot->name);
        if (!path.empty())
            shot->saved = gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(screen);
    }
    RemoveEventLoopTimer(timer);
    PostEvent(keyDown, (UInt32(kVK_Return) << 8) | 13);
}

} // namespace qb::test
