// A standard alert on the gtk backend under an X server: the alert's window shows our drawing
// on the screen (read back and saved as a screenshot), and the modal loop keeps running until
// its filter answers. Skips without DISPLAY.
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/windows/windows.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

namespace {

class GtkAlert : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        qb::windows::Init();
    }
};

struct Shot {
    gint64 shownAt = 0;
    bool saved = false;
    int redPixels = 0;
    int darkPixels = 0;
    Rect bounds;
};
Shot gShot;

// Waits for the alert to be on the screen for a moment, reads it back, then presses OK.
Boolean ShootAndAnswer(DialogRef d, EventRecord* ev, DialogItemIndex* hit)
{
    if (ev->what != nullEvent)
        return StdFilterProc(d, ev, hit);
    gint64 now = g_get_monotonic_time();
    if (!gShot.shownAt)
        gShot.shownAt = now;
    if (now - gShot.shownAt < 800 * 1000)
        return false;
    GetWindowBounds(d, kWindowContentRgn, &gShot.bounds);
    const Rect& b = gShot.bounds;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(
        gdk_get_default_root_window(), b.left, b.top, b.right - b.left, b.bottom - b.top);
    if (shot) {
        int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
        const guchar* px = gdk_pixbuf_get_pixels(shot);
        for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
                const guchar* p = px + y * stride + x * channels;
                if (p[0] > 0xB0 && p[1] < 0x50 && p[2] < 0x50)
                    ++gShot.redPixels; // the stop icon
                if (p[0] < 0x40 && p[1] < 0x40 && p[2] < 0x40)
                    ++gShot.darkPixels; // the text
            }
        std::string path = qb::test::ScreenshotPath("gtk-standard-alert");
        if (!path.empty())
            gShot.saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
    *hit = 1;
    return true;
}

TEST_F(GtkAlert, StandardAlertIsShownOnTheScreen)
{
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    p.cancelText = reinterpret_cast<CFStringRef>(-1);
    p.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertStopAlert, CFSTR("The note file could not be opened."),
                  CFSTR("It is in use by another program. Close it there and try again."), &p, &alert),
        noErr);
    gShot = Shot {};
    DialogItemIndex hit = 0;
    ASSERT_EQ(RunStandardAlert(alert, ShootAndAnswer, &hit), noErr);
    EXPECT_EQ(hit, 1);
    EXPECT_GT(gShot.redPixels, 200);
    EXPECT_GT(gShot.darkPixels, 100);
    if (!qb::test::ScreenshotPath("gtk-standard-alert").empty()) {
        EXPECT_TRUE(gShot.saved);
    }
    EXPECT_TRUE(qb::windows::AllWindows().empty());
}

} // namespace
