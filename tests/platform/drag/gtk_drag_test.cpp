// GTK drags under an X server, played with the X test extension: between two of our windows,
// from another drag source into ours, and from ours into another drop site. The other party is
// a plain GTK widget of this process that is none of our windows, so it goes through the same
// GTK data transfer another program would. Skips without DISPLAY or the test extension.
#include "platform/backend/backend.h"
#include "platform/drag/drag.h"
#include "platform/events/events.h"
#include "platform/windows/windows.h"
#include "support/gtk/event_pump.h"
#include "support/gtk/start_backend.h"
#include "support/pointer/xtest_pointer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Log {
    std::vector<int> messages;
    std::string text;
    bool received = false;
};

OSErr Track(DragTrackingMessage m, WindowRecord*, void* refCon, DragRef)
{
    auto* log = static_cast<Log*>(refCon);
    if (log->messages.empty() || log->messages.back() != m)
        log->messages.push_back(m);
    return noErr;
}

OSErr Receive(WindowRecord*, void* refCon, DragRef d)
{
    auto* log = static_cast<Log*>(refCon);
    log->received = true;
    Size size = 0;
    if (GetFlavorDataSize(d, 1, FourCC("TEXT"), &size) == noErr) {
        log->text.resize(size_t(size));
        GetFlavorData(d, 1, FourCC("TEXT"), log->text.data(), &size, 0);
    }
    return noErr;
}

// Plays pointer steps from the main loop, one every 40 ms. Its timer goes with it, so a test
// that stops waiting once the last step has run leaves no timer pointing at a gone script.
struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    guint source = 0;
    Script() = default;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    ~Script()
    {
        if (source)
            g_source_remove(source);
    }
    static gboolean Run(gpointer self)
    {
        auto* s = static_cast<Script*>(self);
        if (s->next >= s->steps.size()) {
            s->source = 0;
            return G_SOURCE_REMOVE;
        }
        s->steps[s->next++]();
        return G_SOURCE_CONTINUE;
    }
    void Start() { source = g_timeout_add(40, Run, this); }
    bool Done() const { return next >= steps.size(); }
};

// Moves from one point to another in a few steps.
void Glide(Script& s, int x0, int y0, int x1, int y1)
{
    for (int i = 1; i <= 6; ++i)
        s.steps.push_back([=] { PointerMove(x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6); });
}

class GtkDrags : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        if (!PointerTestAvailable())
            GTEST_SKIP() << "the X server has no test extension";
        qb::windows::Init();
        static const unsigned char title[] = "\x04"
                                             "Drag";
        Rect ra { 100, 100, 300, 300 }, rb { 100, 400, 300, 600 };
        a = NewCWindow(nullptr, &ra, title, true, documentProc, kFirstWindowOfClass, true, 0);
        b = NewCWindow(nullptr, &rb, title, true, documentProc, kFirstWindowOfClass, true, 0);
        ASSERT_EQ(InstallTrackingHandler(Track, b, &log), noErr);
        ASSERT_EQ(InstallReceiveHandler(Receive, b, &log), noErr);
        ASSERT_TRUE(Pump(10000, [] { return ShownAt("Drag", 100, 100) && ShownAt("Drag", 400, 100); }));
    }
    void TearDown() override
    {
        RemoveTrackingHandler(Track, b);
        RemoveReceiveHandler(Receive, b);
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        if (other)
            gtk_widget_destroy(other);
        Pump(100, [] { return false; });
    }

    // Runs the event loop until `done`, or until a mouse-down when `down` is given (kept there).
    bool Pump(int millis, const std::function<bool()>& done, EventRecord* down = nullptr)
    {
        return qb::test::PumpEvents(millis, done, nullptr, [down](const EventRecord& ev) {
            if (!down || ev.what != mouseDown)
                return false;
            *down = ev;
            return true;
        });
    }

    // Whether a window titled `title` is on screen with its content at (x, y).
    static bool ShownAt(const char* title, int x, int y)
    {
        bool shown = false;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
            GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(l->data));
            int gx = -1, gy = -1;
            if (g && gdk_window_is_viewable(g))
                gdk_window_get_origin(g, &gx, &gy);
            if (t && std::strcmp(t, title) == 0 && gx == x && gy == y)
                shown = true;
        }
        g_list_free(all);
        return shown;
    }

    // A plain GTK window at (x, y), none of ours, once it is on screen there.
    GtkWidget* OtherWindow(int x, int y)
    {
        other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(other), "Other");
        gtk_window_set_default_size(GTK_WINDOW(other), 150, 120);
        gtk_window_move(GTK_WINDOW(other), x, y);
        gtk_widget_show_all(other);
        EXPECT_TRUE(Pump(10000, [&] { return ShownAt("Other", x, y); }));
        return other;
    }

    WindowPtr a = nullptr, b = nullptr;
    GtkWidget* other = nullptr;
    Log log;
};

TEST_F(GtkDrags, BetweenOurWindows)
{
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "hi", 2, 0);
    PointerMove(150, 150);
    PointerButton(true);
    EventRecord down;
    ASSERT_TRUE(Pump(
        10000, [] { return false; }, &down));
    Script s;
    Glide(s, 150, 150, 450, 150);
    s.steps.push_back([] { PointerButton(false); });
    s.Start();
    RgnHandle outline = NewRgn();
    Rect box { 140, 140, 160, 160 };
    RectRgn(outline, &box);
    OSErr st = TrackDrag(drag, &down, outline);
    DisposeRgn(outline);
    EXPECT_EQ(st, noErr);
    EXPECT_TRUE(log.received);
    EXPECT_EQ(log.text, "hi");
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.front(), kDragTrackingEnterHandler);
    EXPECT_EQ(log.messages.back(), kDragTrackingLeaveHandler);
    DisposeDrag(drag);
    Pump(10000, [&] { return s.Done(); });
}

void SupplyText(GtkWidget*, GdkDragContext*, GtkSelectionData* sd, guint, guint, gpointer)
{
    gtk_selection_data_set_text(sd, "from outside\n", -1);
}

TEST_F(GtkDrags, FromAnotherDragSource)
{
    GtkWidget* w = OtherWindow(700, 100);
    GtkTargetEntry targets[] = { { const_cast<gchar*>("UTF8_STRING"), 0, 0 },
        { const_cast<gchar*>("text/plain;charset=utf-8"), 0, 1 } };
    gtk_drag_source_set(w, GDK_BUTTON1_MASK, targets, 2, GDK_ACTION_COPY);
    g_signal_connect(w, "drag-data-get", G_CALLBACK(SupplyText), nullptr);
    Script s;
    s.steps.push_back([] { PointerMove(760, 150); });
    s.steps.push_back([] { PointerButton(true); });
    Glide(s, 760, 150, 480, 150);
    s.steps.push_back([] { PointerMove(470, 160); });
    s.steps.push_back([] { PointerButton(false); });
    s.Start();
    EXPECT_TRUE(Pump(10000, [&] { return log.received; }));
    EXPECT_EQ(log.text, "from outside\r");
    Pump(10000, [&] {
        return s.Done() && !log.messages.empty() && log.messages.back() == kDragTrackingLeaveHandler;
    });
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), kDragTrackingLeaveHandler);
}

void TakeText(
    GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* sd, guint, guint time, gpointer got)
{
    guchar* text = gtk_selection_data_get_text(sd);
    *static_cast<std::string*>(got) = text ? reinterpret_cast<char*>(text) : "<none>";
    g_free(text);
    gtk_drag_finish(context, TRUE, FALSE, time);
}

TEST_F(GtkDrags, IntoAnotherDropSite)
{
    GtkWidget* w = OtherWindow(700, 100);
    GtkTargetEntry targets[] = { { const_cast<gchar*>("UTF8_STRING"), 0, 0 } };
    gtk_drag_dest_set(w, GTK_DEST_DEFAULT_ALL, targets, 1, GDK_ACTION_COPY);
    std::string got;
    g_signal_connect(w, "drag-data-received", G_CALLBACK(TakeText), &got);

    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "one\rtwo", 7, 0);
    AddDragItemFlavor(drag, 1, FourCC("KVSO"), "x", 1, flavorSenderOnly);
    PointerMove(150, 150);
    PointerButton(true);
    EventRecord down;
    ASSERT_TRUE(Pump(
        10000, [] { return false; }, &down));
    Script s;
    Glide(s, 150, 150, 760, 150);
    s.steps.push_back([] { PointerMove(765, 155); });
    s.steps.push_back([] { PointerButton(false); });
    s.Start();
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), noErr);
    Pump(10000, [&] { return !got.empty(); });
    EXPECT_EQ(got, "one\ntwo");
    EXPECT_FALSE(log.received);
    EXPECT_FALSE(Button()); // the event layer saw the button go up
    DisposeDrag(drag);
}

// Zooming outlines come on a window of their own (made on first use) and are gone when the
// call returns; what was on the screen stays.
TEST_F(GtkDrags, ZoomOutlinesComeAndGo)
{
    auto popups = [] {
        std::vector<std::pair<GdkWindow*, bool>> out;
        GList* all = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
        for (GList* l = all; l; l = l->next) {
            auto* window = static_cast<GdkWindow*>(l->data);
            if (gdk_window_get_window_type(window) == GDK_WINDOW_TEMP)
                out.emplace_back(window, gdk_window_is_visible(window));
        }
        g_list_free(all);
        return out;
    };
    const auto before = popups();
    const Rect from { 110, 110, 130, 140 }, to { 100, 400, 300, 700 };
    EXPECT_EQ(ZoomRects(&from, &to, 8, kZoomDecelerate), noErr);
    const auto after = popups();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const auto& [window, visible] : after) {
        auto was
            = std::find_if(before.begin(), before.end(), [&](const auto& b) { return b.first == window; });
        EXPECT_EQ(visible, was != before.end() && was->second); // the outlines' own window is hidden
    }
    EXPECT_TRUE(ShownAt("Drag", 100, 100));
}

} // namespace
