// The gtk backend under an X server: a document window with the menu bar in its strip, and a
// menu pulled down by a real press (X test extension) and chosen by the release. Both are read
// back from the screen and saved as screenshots. Skips without DISPLAY.
#include "platform/backend/backend.h"
#include "platform/controls/controls.h"
#include "platform/events/events.h"
#include "platform/menus/chrome.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/qdhooks.h"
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

// Drives the menu bar through a real display: two bar menus and a submenu are built, a window is
// shown, and a press on a title starts MenuSelect. Tracking keeps control inside that call, so the
// steps that follow the press run in an observer: it moves the pointer to an item, takes the
// screenshot and releases the button. The observer and the test body share one local context
// structure. Before and after tracking, Pump runs the event loop until a condition polled from the
// screen or from the menu layout holds.
const unsigned char* P(const char* text)
{
    // Eight buffers are used in turn, so several results can stand in one expression; the ninth
    // call overwrites the first. The text may have at most 255 characters, which is what the
    // length byte can hold and what fits behind it.
    static unsigned char buf[8][256];
    static int next = 0;
    unsigned char* b = buf[next++ % 8];
    b[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(b + 1, text, b[0]);
    return b;
}

class GtkMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-null result is the reason for skipping. The skip macro returns from SetUp, so Init
        // is not reached, but googletest still runs TearDown.
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        qb::menus::Init();
    }

    void TearDown() override
    {
        qb::menus::ResetForTesting();
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        // The condition stays false, so the loop gets its full 100 ms to work through what closing
        // the windows has caused.
        Pump(100, [] { return false; });
    }

    // Runs the event loop, drawing each window's controls, until `done`; the last mouse-down
    // goes to `down` when given.
    bool Pump(int millis, const std::function<bool()>& done, EventRecord* down = nullptr)
    {
        auto draw = [](WindowPtr w) {
            SetPort(w);
            EraseRect(&w->portRect);
            DrawControls(w);
        };
        // A later mouse-down overwrites an earlier one in `down`, so a caller that waits for the
        // first press should end its `done` as soon as the record is filled.
        return qb::test::PumpEvents(millis, done, draw, [down](const EventRecord& ev) {
            if (down && ev.what == mouseDown)
                *down = ev;
            return false;
        });
    }

    static void Save(GdkPixbuf* shot, const char* name)
    {
        // An empty path means that no picture is written, and the test goes on without a failure.
        std::string path = qb::test::ScreenshotPath(name);
        if (!path.empty()) {
            EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
        }
    }

    // Gives 0xRRGGBB and leaves out alpha, if there is any. Rows are found by the row stride,
    // which may be larger than width times channels; x and y must lie inside the pixbuf because
    // nothing checks them here.
    static uint32_t Pixel(GdkPixbuf* shot, int x, int y)
    {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot)
            + x * gdk_pixbuf_get_n_channels(shot);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

TEST_F(GtkMenus, DocumentWindowWithMenuBarAndPulledDownMenu)
{
    MenuRef file = NewMenu(2, P("File"));
    // Semicolons separate the items, a slash gives the command key, a lone hyphen is a divider and
    // an opening parenthesis disables the item. Dividers count in the numbering, so Close is item
    // 4 here.
    AppendMenu(file, P("New/N;Open\xC9/O;-;Close/W;Save/S;(Revert"));
    InsertMenu(file, 0);
    MenuRef edit = NewMenu(3, P("Edit"));
    AppendMenu(edit, P("Undo/Z;Redo/Z;-;Cut/X;Copy/C;Paste/V;Styles"));
    SetMenuItemModifiers(edit, 2, kMenuShiftModifier);
    CheckMenuItem(edit, 4, true);
    InsertMenu(edit, 0);
    MenuRef styles = NewMenu(60, P("Styles"));
    AppendMenu(styles, P("Plain;Bold<B;Italic<I"));
    InsertMenu(styles, hierMenu);
    // Item 7 is "Styles", counting the divider. Menu 60 was inserted with hierMenu, so it hangs
    // from this item and has no title in the bar.
    SetMenuItemHierarchicalID(edit, 7, 60);

    const Rect bounds { 150, 100, 450, 520 };
    WindowPtr w
        = NewCWindow(nullptr, &bounds, P("Quillbox menus"), true, zoomDocProc, kFirstWindowOfClass, true, 0);
    ASSERT_NE(w, nullptr);
    Rect box { 40, 20, 60, 110 };
    NewControl(w, &box, P("Button"), true, 0, 0, 1, kControlPushButtonProc, 0);
    Rect check { 70, 20, 88, 200 };
    NewControl(w, &check, P("Check box"), true, 1, 0, 1, kControlCheckBoxProc, 0);
    Rect bar { 0, 404, 300, 420 };
    NewControl(w, &bar, P(""), true, 20, 0, 100, kControlScrollBarProc, 0);
    GdkWindow* root = gdk_get_default_root_window();

    // The strip sits above the content: titles on the bar's background, once it is on screen.
    Rect strip { short(bounds.top - qb::chrome::kMenuBarHeight), bounds.left, bounds.top, bounds.right };
    const auto& pal = qb::chrome::CurrentPalette();
    // Alpha is masked off so that the value can be compared with what Pixel returns.
    uint32_t barColour = qb::qd::RGBToARGB(pal.barBackground) & 0xFFFFFF;
    GdkPixbuf* window = nullptr;
    // The window appears some time after it is created, so the screen is grabbed again on each
    // round and the former grab released. The last one is kept for the screenshot. The probe is 5
    // pixels in from the right end of the strip, at x 415 of 420, away from the titles.
    EXPECT_TRUE(Pump(10000, [&] {
        if (window)
            g_object_unref(window);
        window = gdk_pixbuf_get_from_window(
            root, strip.left, strip.top, bounds.right - bounds.left, bounds.bottom - strip.top);
        return window && Pixel(window, bounds.right - bounds.left - 5, 5) == barColour;
    }));
    ASSERT_NE(window, nullptr);
    Save(window, "menus-document-window");
    g_object_unref(window);

    Rect title = qb::menus::TitleRect(w, 3);
    // Item 5 of menu 3 is "Copy". Both centres are worked out before tracking starts, because the
    // observer needs the item's place while MenuSelect is still running.
    Rect item = qb::menus::PulledDownItemRect(w, 3, 5);
    Point titleCentre { short((title.top + title.bottom) / 2), short((title.left + title.right) / 2) };
    Point itemCentre { short((item.top + item.bottom) / 2), short((item.left + item.right) / 2) };

    struct Ctx {
        GdkWindow* root = nullptr;
        Rect menuBounds {};
        bool saved = false;
        bool released = false;
        gint64 start = 0;
        Point item;
        bool xtest = false;
    } ctx;
    ctx.root = root;
    ctx.item = itemCentre;
    ctx.xtest = PointerTestAvailable();
    // The observer takes no captures and reaches the test's state through the data pointer. Times
    // are microseconds since its first call: the pointer goes to the item after 0.3 s, and the
    // picture is taken after 0.8 s, when the pointer has had half a second on the item.
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* c = static_cast<Ctx*>(data);
            gint64 now = g_get_monotonic_time();
            if (!c->start)
                c->start = now;
            auto open = qb::menus::OpenMenus();
            if (open.empty())
                return;
            if (c->xtest && now - c->start > 300000 && !c->released)
                PointerMove(c->item.h, c->item.v);
            if (!c->saved && now - c->start > 800000) {
                c->menuBounds = open[0].bounds;
                Rect b = open[0].bounds;
                // The grab takes in 80 pixels on either side, 60 above and 20 below the menu, so
                // the title it hangs from is in the picture too.
                GdkPixbuf* shot = gdk_pixbuf_get_from_window(
                    c->root, b.left - 80, b.top - 60, b.right - b.left + 160, b.bottom - b.top + 80);
                if (shot) {
                    Save(shot, "menus-pulled-down");
                    g_object_unref(shot);
                }
                // Set even when the grab failed, since the release below waits for this flag and
                // tracking would otherwise go on until the time limit.
                c->saved = true;
            }
            if (c->saved && !c->released) {
                c->released = true;
                if (c->xtest)
                    PointerButton(false);
                else
                    qb::menus::EndTracking(long(3) << 16 | 5);
            }
            // Ending with choice 0 makes the comparison after MenuSelect fail, so a release that
            // went unnoticed while a menu is open does not hang the test.
            if (now - c->start > 5000000)
                qb::menus::EndTracking(0); // give up
        },
        &ctx);

    long choice = 0;
    if (ctx.xtest) {
        PointerMove(titleCentre.h, titleCentre.v);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        // The pointer move is carried out by the X server in its own time; pressing before the
        // pointer has arrived would miss the title.
        ASSERT_TRUE(Pump(10000, [&] {
            int x = -1, y = -1;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            return x == titleCentre.h && y == titleCentre.v;
        }));
        PointerButton(true);
        EventRecord down {};
        ASSERT_TRUE(Pump(
            3000, [&] { return down.what == mouseDown; }, &down));
        WindowPtr hit = nullptr;
        ASSERT_EQ(FindWindow(down.where, &hit), inMenuBar);
        EXPECT_EQ(hit, w);
        choice = MenuSelect(down.where);
    } else {
        choice = MenuSelect(titleCentre);
    }
    // The context is a local variable, so the observer that points to it is taken away once
    // tracking is over.
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_TRUE(ctx.saved);
    // The menu ID is in the high word and the item in the low word: 3 * 65536 + 5 = 196613.
    EXPECT_EQ(choice, long(3) << 16 | 5);
    EXPECT_EQ(ctx.menuBounds.top, strip.bottom); // pulled down right under the strip
    EXPECT_TRUE(qb::menus::OpenMenus().empty());
    HiliteMenu(0);

    // With no window open the bar moves into the application's own small window.
    HideWindow(w);
    Rect appBar {};
    // A null window asks for the application's own bar. Its title rectangle is empty until that
    // bar exists, so this waits for the layout, and the next loop waits for the drawing.
    ASSERT_TRUE(Pump(3000, [&] {
        appBar = qb::menus::TitleRect(nullptr, 2);
        return !EmptyRect(&appBar);
    }));
    GdkPixbuf* barShot = nullptr;
    EXPECT_TRUE(Pump(10000, [&] { // past the titles, inside the window
        if (barShot)
            g_object_unref(barShot);
        barShot
            = gdk_pixbuf_get_from_window(root, appBar.left - 6, appBar.top, 200, qb::chrome::kMenuBarHeight);
        return barShot && Pixel(barShot, 150, 3) == barColour;
    }));
    ASSERT_NE(barShot, nullptr);
    Save(barShot, "menus-application-bar");
    g_object_unref(barShot);
    // Starts out as a real window, so the null check below shows that FindWindow wrote to it.
    WindowPtr none = w;
    EXPECT_EQ(FindWindow(Point { short(appBar.top + 5), short(appBar.left + 5) }, &none), inMenuBar);
    EXPECT_EQ(none, nullptr);
}

} // namespace
