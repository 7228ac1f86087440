// The gtk backend under an X server: a document window shows what was drawn into its port
// (read back from the screen and saved as a screenshot), X input arrives as events, and moves
// reach the X window. Skips without DISPLAY.
#include "platform/backend/backend.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "platform/windows/windows.h"
#include "support/gtk/event_pump.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "support/pointer/xtest_pointer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

class GtkWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        qb::windows::Init();
    }

    void TearDown() override
    {
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        Pump(100, [] { return false; });
    }

    // Runs the event loop (drawing updates with `draw`) until `done` or `millis` pass.
    bool Pump(int millis, const std::function<bool()>& done,
        const std::function<void(WindowPtr)>& draw = nullptr, std::vector<EventRecord>* seen = nullptr)
    {
        return qb::test::PumpEvents(millis, done, draw, [seen](const EventRecord& ev) {
            if (seen)
                seen->push_back(ev);
            return false;
        });
    }

    // A window of `proc` titled `title`, once it shows on the screen (and, with `draw`, once
    // an update has drawn it); its GTK window in `native`. Null, with a failure, when it does
    // not show in time.
    WindowPtr OpenShown(const Rect& bounds, const char* title, short proc, GtkWindow** native,
        const std::function<void(WindowPtr)>& draw = nullptr)
    {
        std::string pascal(1, char(std::strlen(title)));
        pascal += title;
        WindowPtr w = NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>(pascal.c_str()),
            true, proc, reinterpret_cast<WindowPtr>(-1), true, 0);
        if (!w) {
            ADD_FAILURE() << "no window";
            return nullptr;
        }
        bool drawn = !draw;
        bool shown = Pump(
            5000,
            [&] {
                *native = Native(title);
                return Viewable(*native) && drawn;
            },
            [&](WindowPtr win) {
                if (draw)
                    draw(win);
                drawn = true;
            });
        if (!shown) {
            ADD_FAILURE() << "the window did not show";
            return nullptr;
        }
        return w;
    }

    static GtkWindow* Native(const char* title)
    {
        GtkWindow* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
            if (t && std::strcmp(t, title) == 0)
                found = GTK_WINDOW(l->data);
        }
        g_list_free(all);
        return found;
    }

    // The colour on the screen at global (x, y).
    static uint32_t ScreenPixel(int x, int y)
    {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
        if (!shot)
            return 0xFFFFFFFFu;
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        g_object_unref(shot);
        return rgb;
    }

    static bool Viewable(GtkWindow* w)
    {
        GdkWindow* g = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
        return g && gdk_window_is_viewable(g);
    }
};

void DrawStripes(WindowPtr w)
{
    SetPort(w);
    const Rect& r = w->portRect;
    EraseRect(&r);
    const RGBColor colors[] = { { 0xFFFF, 0, 0 }, { 0, 0x8000, 0 }, { 0, 0, 0xFFFF } };
    short band = short((r.right - r.left) / 3);
    for (int i = 0; i < 3; ++i) {
        Rect stripe { short(r.top + 20), short(r.left + i * band), short(r.bottom - 20),
            short(r.left + (i + 1) * band) };
        RGBForeColor(&colors[i]);
        PaintRect(&stripe);
    }
    ForeColor(blackColor);
    Rect frame = r;
    InsetRect(&frame, 4, 4);
    FrameRect(&frame);
    DrawGrowIcon(w);
}

TEST_F(GtkWindows, DocumentWindowShowsWhatWasDrawn)
{
    const Rect bounds { 120, 100, 360, 420 }; // 320 x 240 at (100, 120)
    GtkWindow* native = nullptr;
    WindowPtr w = OpenShown(bounds, "Quillbox GTK", zoomDocProc, &native, DrawStripes);
    ASSERT_NE(w, nullptr);

    // Read the screen back where the content is, once the window shows the buffer there.
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = nullptr;
    auto pixel = [&](int x, int y) {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot)
            + x * gdk_pixbuf_get_n_channels(shot);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    ASSERT_TRUE(Pump(10000, [&] {
        if (shot)
            g_object_unref(shot);
        shot = gdk_pixbuf_get_from_window(root, 100, 120, 320, 240);
        return shot && pixel(50, 120) == 0xFF0000u && pixel(270, 120) == 0x0000FFu;
    }));
    EXPECT_EQ(pixel(50, 120), 0xFF0000u);
    EXPECT_EQ(pixel(160, 120), 0x008000u);
    EXPECT_EQ(pixel(270, 120), 0x0000FFu);
    EXPECT_EQ(pixel(50, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(4, 120), 0x000000u); // the frame
    std::string path = qb::test::ScreenshotPath("gtk-document-window");
    if (!path.empty()) {
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
    }
    g_object_unref(shot);
    EXPECT_TRUE(qb::test::SaveScreenshot(w, "gtk-document-window-buffer"));
}

// What a flush sends to the screen is the part of the back buffer drawing damaged: a small
// rectangle painted and flushed repaints that rectangle of the window, not all of it.
TEST_F(GtkWindows, AFlushShowsOnlyWhatChanged)
{
    const Rect bounds { 120, 100, 360, 420 };
    GtkWindow* native = nullptr;
    WindowPtr w = OpenShown(bounds, "Quillbox damage", documentProc, &native, DrawStripes);
    ASSERT_NE(w, nullptr);
    Pump(300, [] { return false; });

    struct Painted {
        int draws = 0;
        GdkRectangle area { 0, 0, 0, 0 };
    } painted;
    // The window's own handler runs before it draws its content (whose handler ends the signal).
    GtkWidget* area = GTK_WIDGET(native);
    auto onDraw = +[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
        auto* p = static_cast<Painted*>(data);
        GdkRectangle clip;
        if (gdk_cairo_get_clip_rectangle(cr, &clip)) {
            if (p->draws++ == 0)
                p->area = clip;
            else
                gdk_rectangle_union(&p->area, &clip, &p->area);
        }
        return FALSE;
    };
    gulong handler = g_signal_connect(area, "draw", G_CALLBACK(onDraw), &painted);

    SetPort(w);
    Rect spot { 50, 60, 60, 70 };
    ForeColor(redColor);
    PaintRect(&spot);
    ForeColor(blackColor);
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    Pump(500, [&] { return painted.draws > 0; });
    Pump(200, [] { return false; });
    g_signal_handler_disconnect(area, handler);

    ASSERT_GT(painted.draws, 0);
    EXPECT_LE(painted.area.width, 16);
    EXPECT_LE(painted.area.height, 16);
    EXPECT_GE(painted.area.x + painted.area.width, 70);
    EXPECT_LE(painted.area.x, 60);
}

// A floating palette stays in front of the document windows on the screen when another document
// comes to the front, also with no window manager, where giving a window the focus raises it over
// every other.
TEST_F(GtkWindows, APaletteStaysInFrontOfADocumentBroughtForward)
{
    // Each window filled with a colour of its own, told apart by its title's first letter.
    auto fill = [](WindowPtr w) {
        Str255 title;
        GetWTitle(w, title);
        const RGBColor color = title[1] == 'A' ? RGBColor { 0xFFFF, 0, 0 }
            : title[1] == 'B'                  ? RGBColor { 0, 0x8000, 0 }
                                               : RGBColor { 0, 0, 0xFFFF };
        SetPort(w);
        RGBForeColor(&color);
        PaintRect(&w->portRect);
        ForeColor(blackColor);
    };
    GtkWindow* native = nullptr;
    WindowPtr a = OpenShown(Rect { 100, 100, 300, 400 }, "A document", documentProc, &native, fill);
    ASSERT_NE(a, nullptr);
    WindowPtr b = OpenShown(Rect { 140, 140, 340, 440 }, "B document", documentProc, &native, fill);
    ASSERT_NE(b, nullptr);
    WindowPtr palette = OpenShown(Rect { 120, 200, 220, 300 }, "Palette", floatProc, &native, fill);
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(Pump(5000, [] { return ScreenPixel(210, 130) == 0x0000FFu; }));

    SelectWindow(a);
    // Until the screen shows A drawn over B and the palette over A (a deadline, not a delay).
    Pump(
        5000,
        [] {
            return ScreenPixel(210, 130) == 0x0000FFu && ScreenPixel(150, 250) == 0xFF0000u
                && ScreenPixel(420, 320) == 0x008000u;
        },
        fill);
    EXPECT_EQ(FrontNonFloatingWindow(), a);
    EXPECT_EQ(ScreenPixel(210, 130), 0x0000FFu); // the palette, over A
    EXPECT_EQ(ScreenPixel(150, 250), 0xFF0000u); // A, over B
    EXPECT_EQ(ScreenPixel(420, 320), 0x008000u); // B where nothing lies over it
}

TEST_F(GtkWindows, XInputArrivesAsEventsAndMovesReachTheXWindow)
{
    const Rect bounds { 200, 300, 400, 600 };
    GtkWindow* native = nullptr;
    WindowPtr w = OpenShown(bounds, "Quillbox In", documentProc, &native);
    ASSERT_NE(w, nullptr);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(native));
    // Placed where the input goes: the X server puts it under the pointer.
    ASSERT_TRUE(Pump(10000, [&] {
        int x = 0, y = 0;
        gdk_window_get_origin(gw, &x, &y);
        return x <= 330 && y <= 240 && x + gdk_window_get_width(gw) > 330
            && y + gdk_window_get_height(gw) > 240;
    }));

#if QB_HAVE_XTEST
    // The X server's test extension plays the input as a user would make it.
    if (!PlayClickAndKey(330, 240))
        GTEST_SKIP() << "the X server has no test extension";
    std::vector<EventRecord> seen;
    auto has = [&](EventKind k) {
        for (auto& e : seen)
            if (e.what == k)
                return true;
        return false;
    };
    ASSERT_TRUE(Pump(
        3000, [&] { return has(mouseDown) && has(mouseUp) && has(keyDown); }, nullptr, &seen));
    for (auto& e : seen) {
        if (e.what == mouseDown) {
            EXPECT_EQ(e.where.h, 330); // global
            EXPECT_EQ(e.where.v, 240);
            WindowPtr hit = nullptr;
            EXPECT_EQ(FindWindow(e.where, &hit), inContent);
            EXPECT_EQ(hit, w);
        }
        if (e.what == keyDown) {
            EXPECT_EQ(e.message & charCodeMask, UInt32('a'));
            EXPECT_EQ((e.message & keyCodeMask) >> 8, UInt32(kVK_ANSI_A));
        }
    }
#endif

    // The cursor state reaches the X window.
    SetThemeCursor(kThemeIBeamCursor);
    GdkWindow* area = gtk_widget_get_window(gtk_bin_get_child(GTK_BIN(native)));
    EXPECT_NE(gdk_window_get_cursor(area), nullptr);
    InitCursor();
    EXPECT_EQ(gdk_window_get_cursor(area), nullptr);

    MoveWindow(w, 350, 260, false);
    ASSERT_TRUE(Pump(3000, [&] {
        int x = 0, y = 0;
        gdk_window_get_origin(gw, &x, &y);
        return x == 350 && y == 260;
    }));
    Rect content;
    GetWindowBounds(w, kWindowContentRgn, &content);
    EXPECT_EQ(content.left, 350);
    EXPECT_EQ(content.top, 260);
}

} // namespace
