// The gtk backend: one GtkWindow per toolkit window on the X11 GDK backend, showing the
// toolkit's pixel buffer in a drawing area. GDK input is turned into InputEvents here; no
// callback lets an exception through.
#include "platform/backend/backend_impl.h"
#include "platform/backend/clock.h"
#include "platform/backend/keycodes.h"
#include "platform/backend/stamp.h"
#include "platform/base/intlimits.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace qb::backend {
namespace {

// Wraps GTK 3 for the toolkit. Requests come in through the backend's overrides, which look up the
// native record and change its GTK widgets, while GTK signals go to static handlers that receive
// the same record as user data and pass InputEvents to Deliver. The record's client rectangle is
// shared by both directions: requests write it, and the configure handler compares against it so
// that echoes of a request are not reported as changes. Drawing is deferred: a buffer is attached,
// damaged parts are queued, and the draw handler paints them when the main loop runs. GTK must be
// initialised before the backend is made, and the backend must be the current one while key and
// focus signals arrive.
struct GtkNativeWindow final : NativeWindow {
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    WindowSpec spec;
    // Holds a raw pointer to the pixels, which OnDraw reads later, so the memory has to stay valid
    // for as long as this buffer is set.
    PixelBuffer buffer;
    Rect client; // last requested or reported client area
    bool visible = false;
    bool maximized = false;
    bool damaged = false; // the toolkit has drawn into the buffer
    // After OnScroll has taken out the whole notches, both values lie strictly between -1 and 1.
    double scrollX = 0, scrollY = 0; // smooth-scroll remainders
};

// The cast is unchecked, so it is right only for windows made by this backend's CreateWindow. Null
// stays null.
GtkNativeWindow* GW(NativeWindow* w) { return static_cast<GtkNativeWindow*>(w); }

// Maps the PC modifiers to the toolkit's: Control gives cmdKey, Alt gives optionKey and Super
// gives controlKey. Control and Shift held while button 1 is down give cmdKey | shiftKey, with
// btnState clear.
UInt16 ModifiersFromGdk(guint state)
{
    UInt16 m = 0;
    if (state & GDK_CONTROL_MASK)
        m |= cmdKey;
    if (state & GDK_SHIFT_MASK)
        m |= shiftKey;
    if (state & GDK_MOD1_MASK)
        m |= optionKey;
    if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK))
        m |= controlKey;
    if (state & GDK_LOCK_MASK)
        m |= alphaLock;
    // btnState is inverted: the bit is set when the button is up. Callers for which the button
    // state means nothing must therefore mask it off, or they would report a released button.
    if (!(state & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK)))
        m |= btnState;
    return m;
}

Point GlobalPoint(double xRoot, double yRoot)
{
    return Point { Clamp16(std::lround(yRoot)), Clamp16(std::lround(xRoot)) };
}

// Fills in what window events share; the caller adds position, keys or bounds. The time is taken
// when the signal is handled, not from the GDK event, so it is on the same clock as the deadlines
// given to Pump.
InputEvent Base(GtkNativeWindow* w, InputEvent::Type type)
{
    InputEvent e;
    e.type = type;
    e.window = w;
    e.owner = w ? w->spec.owner : nullptr;
    e.micros = NowMicros();
    return e;
}

// Every GTK callback goes through here: nothing thrown may cross into C.
template <typename F> gboolean Guarded(F&& f)
{
    // After an exception the signal counts as handled, so GTK's default action is skipped. For
    // OnDelete this matters: the default would destroy the window.
    try {
        return f();
    } catch (...) {
        return TRUE;
    }
}

class GtkBackend final : public Backend {
public:
    std::set<guint> keysDown; // hardware codes held, to tell auto-repeat from a new press
    // Holds a window from the end of CreateWindow to the start of DestroyWindow; SetCursor walks
    // it to reach existing windows.
    std::set<GtkNativeWindow*> windows;
    GdkCursor* cursor = nullptr; // null: the default
    GdkWindow* zoomWindow = nullptr; // the zooming outlines, made on first use

    // Releases what belongs to the backend itself. Native windows are released one by one through
    // DestroyWindow.
    ~GtkBackend() override
    {
        if (cursor)
            g_object_unref(cursor);
        if (zoomWindow)
            gdk_window_destroy(zoomWindow);
    }

    // A drawing area has no GdkWindow until it is realized, so a window not yet shown is skipped
    // here. SetVisible calls this again after showing it.
    void ApplyCursor(GtkNativeWindow* w)
    {
        if (GdkWindow* g = gtk_widget_get_window(w->area))
            gdk_window_set_cursor(g, cursor);
    }

    // The handle is the GtkWidget of the toplevel, not a GdkWindow or an X11 window id.
    void* NativeHandle(NativeWindow* native) override { return native ? GW(native)->window : nullptr; }

    // Picks the cursor in order: blank when invisible, then a named theme cursor, then the pixel
    // image. Where none of these yields a cursor, fresh stays null, which makes the windows use
    // the default pointer.
    void SetCursor(const CursorSpec& c) override
    {
        GdkDisplay* d = gdk_display_get_default();
        GdkCursor* fresh = nullptr;
        if (!c.visible) {
            fresh = gdk_cursor_new_for_display(d, GDK_BLANK_CURSOR);
        } else if (!c.themeName.empty() && c.themeName != "default") {
            fresh = gdk_cursor_new_from_name(d, c.themeName.c_str());
        }
        // The image is used only when no theme name was given. A name that the theme lacks thus
        // ends in the default pointer, not in the image.
        if (!fresh && c.visible && c.themeName.empty() && c.argb && c.width > 0 && c.height > 0) {
            GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, c.width, c.height);
            guchar* px = gdk_pixbuf_get_pixels(pb);
            // A pixbuf row may be padded, so rows are stepped by the stride and not by width * 4.
            int stride = gdk_pixbuf_get_rowstride(pb);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    // Source pixels are packed as 0xAARRGGBB and the pixbuf wants the bytes R, G,
                    // B, A. 0x80FF4020 is stored as FF 40 20 80. Shifting the value keeps this
                    // independent of byte order.
                    uint32_t v = c.argb[size_t(y) * size_t(c.width) + size_t(x)];
                    guchar* p = px + y * stride + x * 4;
                    p[0] = guchar(v >> 16);
                    p[1] = guchar(v >> 8);
                    p[2] = guchar(v);
                    p[3] = guchar(v >> 24);
                }
            fresh = gdk_cursor_new_from_pixbuf(d, pb, c.hotSpot.h, c.hotSpot.v);
            // The cursor keeps what it needs of the image, so our reference to the pixbuf can go.
            g_object_unref(pb);
        }
        // Dropping our reference before the windows get the new cursor is fine, as a GdkWindow
        // holds its own reference to the cursor set on it.
        if (cursor)
            g_object_unref(cursor);
        cursor = fresh;
        for (GtkNativeWindow* w : windows)
            ApplyCursor(w);
    }

    const char* Name() const override { return "gtk"; }
    bool HasWindowManager() const override { return true; }

    // Builds the widgets, hints and signal connections but leaves the toplevel hidden; SetVisible
    // shows it. The caller must give the window back through DestroyWindow.
    NativeWindow* CreateWindow(const WindowSpec& spec) override
    {
        auto* w = new GtkNativeWindow;
        w->spec = spec;
        w->client = spec.client;
        // A plain window that cannot be closed becomes a GTK popup, which the window manager
        // neither decorates nor places. A closable plain window remains a managed toplevel without
        // decorations.
        bool popup = spec.role == WindowRole::Plain && !spec.closable;
        w->window = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        GtkWindow* gw = GTK_WINDOW(w->window);
        gtk_window_set_gravity(gw, GDK_GRAVITY_STATIC); // positions name the client area
        switch (spec.role) {
        case WindowRole::Document:
            gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_NORMAL);
            break;
        case WindowRole::Dialog:
            gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_DIALOG);
            break;
        case WindowRole::Utility:
            gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_UTILITY);
            gtk_window_set_keep_above(gw, TRUE);
            gtk_window_set_skip_taskbar_hint(gw, TRUE);
            break;
        case WindowRole::Sheet:
            gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_DIALOG);
            gtk_window_set_decorated(gw, FALSE);
            gtk_window_set_skip_taskbar_hint(gw, TRUE);
            break;
        case WindowRole::Plain:
            gtk_window_set_decorated(gw, FALSE);
            break;
        }
        if (spec.transientFor)
            gtk_window_set_transient_for(gw, GTK_WINDOW(GW(spec.transientFor)->window));
        gtk_window_set_deletable(gw, spec.closable);
        gtk_window_set_resizable(gw, spec.resizable);
        w->area = gtk_drawing_area_new();
        gtk_widget_set_can_focus(w->area, TRUE);
        gtk_container_add(GTK_CONTAINER(w->window), w->area);
        // Input is selected and handled on the toplevel, while drawing belongs to the area inside
        // it. GDK_SMOOTH_SCROLL_MASK is what makes GDK report fractional scroll deltas, which
        // OnScroll sums.
        gtk_widget_add_events(w->window,
            GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK
                | GDK_KEY_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_FOCUS_CHANGE_MASK
                | GDK_STRUCTURE_MASK);
        // The record is the user data of all these connections. DestroyWindow finds the handlers
        // by that pointer, so a handler connected with other data would not be removed there.
        g_signal_connect(w->area, "draw", G_CALLBACK(OnDraw), w);
        g_signal_connect(w->window, "button-press-event", G_CALLBACK(OnButton), w);
        g_signal_connect(w->window, "button-release-event", G_CALLBACK(OnButton), w);
        g_signal_connect(w->window, "motion-notify-event", G_CALLBACK(OnMotion), w);
        g_signal_connect(w->window, "key-press-event", G_CALLBACK(OnKey), w);
        g_signal_connect(w->window, "key-release-event", G_CALLBACK(OnKey), w);
        g_signal_connect(w->window, "scroll-event", G_CALLBACK(OnScroll), w);
        g_signal_connect(w->window, "focus-in-event", G_CALLBACK(OnFocus), w);
        g_signal_connect(w->window, "focus-out-event", G_CALLBACK(OnFocus), w);
        g_signal_connect(w->window, "configure-event", G_CALLBACK(OnConfigure), w);
        g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), w);
        g_signal_connect(w->window, "window-state-event", G_CALLBACK(OnWindowState), w);
        // Comes after the resizable flag is set on the window, because the size is requested
        // differently for fixed and resizable windows.
        ApplyBounds(w);
        gtk_widget_show(w->area);
        windows.insert(w);
        return w;
    }

    // The order matters. Destroying a widget can itself emit signals, so the handlers are
    // disconnected first and the record they point to is deleted last. The pointer must not be
    // used afterwards.
    void DestroyWindow(NativeWindow* native) override
    {
        GtkNativeWindow* w = GW(native);
        windows.erase(w);
        g_signal_handlers_disconnect_matched(w->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, w);
        g_signal_handlers_disconnect_matched(w->area, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, w);
        gtk_widget_destroy(w->window);
        delete w;
    }

    void SetTitle(NativeWindow* native, const std::string& utf8) override
    {
        GtkNativeWindow* w = GW(native);
        gtk_window_set_title(GTK_WINDOW(w->window), utf8.c_str());
    }

    // Queues a repaint of the whole area, but does not count as damage: the damaged flag is left
    // as it was.
    void SetBuffer(NativeWindow* native, const PixelBuffer& b) override
    {
        GtkNativeWindow* w = GW(native);
        w->buffer = b;
        gtk_widget_queue_draw(w->area);
    }

    // Pushes w->client to GTK. Empty or inverted rectangles become 1 pixel wide or high, since GTK
    // does not accept a size of zero.
    void ApplyBounds(GtkNativeWindow* w)
    {
        int width = std::max(1, w->client.right - w->client.left);
        int height = std::max(1, w->client.bottom - w->client.top);
        if (w->spec.resizable) {
            // The size request is also the smallest size GTK allows, so it is kept at 1 by 1 to
            // let the user shrink the window.
            gtk_widget_set_size_request(w->area, 1, 1);
            gtk_window_resize(GTK_WINDOW(w->window), width, height);
        } else {
            // GTK sizes a non-resizable window from its size request and ignores
            // gtk_window_resize, so the wanted size has to be requested on the area.
            gtk_widget_set_size_request(w->area, width, height);
        }
        gtk_window_move(GTK_WINDOW(w->window), w->client.left, w->client.top);
    }

    void SetClientBounds(NativeWindow* native, const Rect& r) override
    {
        GtkNativeWindow* w = GW(native);
        // Stored before the request goes out, so that the configure event confirming these bounds
        // matches and OnConfigure reports nothing.
        w->client = r;
        ApplyBounds(w);
    }

    // Keeps 1 <= minimum <= maximum. With minW = 200 and maxW = 100, both width limits become 200.
    void SetSizeLimits(NativeWindow* native, int minW, int minH, int maxW, int maxH) override
    {
        GtkNativeWindow* w = GW(native);
        GdkGeometry g {};
        g.min_width = std::max(1, minW);
        g.min_height = std::max(1, minH);
        g.max_width = std::max(g.min_width, maxW);
        g.max_height = std::max(g.min_height, maxH);
        gtk_window_set_geometry_hints(
            GTK_WINDOW(w->window), nullptr, &g, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }

    void SetVisible(NativeWindow* native, bool visible) override
    {
        GtkNativeWindow* w = GW(native);
        // A repeated call does nothing, so showing a visible window does not move it back to its
        // stored bounds.
        if (visible == w->visible)
            return;
        w->visible = visible;
        if (visible) {
            ApplyBounds(w);
            gtk_widget_show(w->window);
            // Has to follow the show, which realizes the area and so gives it the GdkWindow that
            // carries the cursor.
            ApplyCursor(w);
            // The position is asked for again once the window is mapped, because a window manager
            // may choose its own place for a newly shown window.
            gtk_window_move(GTK_WINDOW(w->window), w->client.left, w->client.top);
        } else {
            gtk_widget_hide(w->window);
        }
    }

    void SetTransientFor(NativeWindow* native, NativeWindow* parent) override
    {
        GtkNativeWindow* w = GW(native);
        gtk_window_set_transient_for(
            GTK_WINDOW(w->window), parent ? GTK_WINDOW(GW(parent)->window) : nullptr);
    }

    // The order runs front to back. For { A, B, C } the loop puts B above C and then A above B.
    // With fewer than two windows the body does not run. A pair is restacked only if both windows
    // are realized and visible.
    void Restack(NativeWindow* const* order, size_t n) override
    {
        // Place each window right above the one behind it, from the back forwards.
        for (size_t i = n; i-- > 1;) {
            GtkNativeWindow* f = GW(order[i - 1]);
            GtkNativeWindow* b = GW(order[i]);
            GdkWindow* front = gtk_widget_get_window(f->window);
            GdkWindow* back = gtk_widget_get_window(b->window);
            if (front && back && f->visible && b->visible)
                gdk_window_restack(front, back, TRUE);
        }
    }

    // The time of the event being handled is passed on because window managers compare it with the
    // latest user action before letting a window take the focus. Outside an event it is
    // GDK_CURRENT_TIME.
    void Focus(NativeWindow* native, uint32_t) override
    {
        GtkNativeWindow* w = GW(native);
        if (!w->visible)
            return;
        guint32 t = gtk_get_current_event_time();
        gtk_window_present_with_time(GTK_WINDOW(w->window), t ? t : GDK_CURRENT_TIME);
    }

    // Marks the window as drawn into, which OnDraw needs before it writes its stamp, and queues
    // just this rectangle. The pixels are read when the draw signal comes, not here.
    void Damage(NativeWindow* native, const Rect& r) override
    {
        GtkNativeWindow* w = GW(native);
        w->damaged = true;
        gtk_widget_queue_draw_area(w->area, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    // What changed was queued as it was damaged: only that goes to the display, not the window.
    void Flush(NativeWindow*) override { gdk_display_flush(gdk_display_get_default()); }

    // Derives the decoration widths by comparing the outer frame with the client area. A frame at
    // (100, 100) of 410 by 330 around a 400 by 300 client at (105, 125) gives left 5, top 25,
    // right 5 and bottom 5. A hidden or unrealized window returns the default extents.
    FrameExtents Frame(NativeWindow* native) override
    {
        GtkNativeWindow* w = GW(native);
        FrameExtents f;
        GdkWindow* gw = gtk_widget_get_window(w->window);
        if (!gw || !w->visible)
            return f;
        GdkRectangle frame;
        gdk_window_get_frame_extents(gw, &frame);
        int x = 0, y = 0;
        gdk_window_get_origin(gw, &x, &y);
        // A window manager may report a frame that does not enclose the client area; the widths
        // are held at zero or more.
        f.left = std::max(0, x - frame.x);
        f.top = std::max(0, y - frame.y);
        f.right = std::max(0, frame.x + frame.width - (x + gdk_window_get_width(gw)));
        f.bottom = std::max(0, frame.y + frame.height - (y + gdk_window_get_height(gw)));
        return f;
    }

    // Hands the move to the window manager, starting at root position p with button 1. The new
    // positions come back through OnConfigure.
    void BeginMoveDrag(NativeWindow* native, Point p, uint32_t) override
    {
        GtkNativeWindow* w = GW(native);
        gtk_window_begin_move_drag(GTK_WINDOW(w->window), 1, p.h, p.v, gtk_get_current_event_time());
    }

    // Works like BeginMoveDrag, with the bottom right corner as the edge that follows the pointer.
    void BeginResizeDrag(NativeWindow* native, Point p, uint32_t) override
    {
        GtkNativeWindow* w = GW(native);
        gtk_window_begin_resize_drag(
            GTK_WINDOW(w->window), GDK_WINDOW_EDGE_SOUTH_EAST, 1, p.h, p.v, gtk_get_current_event_time());
    }

    // Defines the screen numbering: the primary monitor, if there is one, is number 0 and the
    // others follow in GDK's order. ScreenBounds and WorkArea both index this list, so a number
    // means the same monitor in both. It is built afresh at each call, so numbers may shift when
    // monitors change.
    std::vector<GdkMonitor*> Monitors()
    {
        GdkDisplay* d = gdk_display_get_default();
        std::vector<GdkMonitor*> list;
        GdkMonitor* primary = gdk_display_get_primary_monitor(d);
        if (primary)
            list.push_back(primary);
        for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i)
            if (GdkMonitor* m = gdk_display_get_monitor(d, i); m != primary)
                list.push_back(m);
        return list;
    }

    // Rect is filled as top, left, bottom, right. A 1920 by 1080 monitor at x = 1920, y = 0
    // becomes { 0, 1920, 1080, 3840 }.
    static Rect ToRect(const GdkRectangle& g)
    {
        return Rect { int16_t(g.y), int16_t(g.x), int16_t(g.y + g.height), int16_t(g.x + g.width) };
    }

    int ScreenCount() override { return int(Monitors().size()); }
    Rect ScreenBounds(int i) override
    {
        auto m = Monitors();
        // An index out of range gives an empty rectangle, as it does in WorkArea; a monitor may
        // have gone since the caller asked for the count.
        if (i < 0 || i >= int(m.size()))
            return {};
        GdkRectangle g;
        gdk_monitor_get_geometry(m[i], &g);
        return ToRect(g);
    }
    Rect WorkArea(int i) override
    {
        auto m = Monitors();
        if (i < 0 || i >= int(m.size()))
            return {};
        GdkRectangle g;
        gdk_monitor_get_workarea(m[i], &g);
        return ToRect(g);
    }

    static gboolean OnTimeout(gpointer fired)
    {
        *static_cast<bool*>(fired) = true;
        return G_SOURCE_REMOVE;
    }

    // When blocking, waits for one round of main loop work or for the deadline, whichever comes
    // first, and then handles what else is ready. A deadline already past skips the wait. The
    // deadline is in microseconds on the NowMicros clock.
    void Pump(bool block, int64_t deadline) override
    {
        if (block) {
            int64_t remaining = deadline - NowMicros();
            if (remaining > 0) {
                bool fired = false;
                // Rounds up to whole milliseconds so that the timer does not fire before the
                // deadline: 1500 microseconds left become 2 ms, and 1 becomes 1 ms.
                guint ms = guint(std::min<int64_t>((remaining + 999) / 1000, INT_MAX));
                guint id = g_timeout_add(ms, OnTimeout, &fired);
                g_main_context_iteration(nullptr, TRUE);
                // If something else ended the wait, the timer is still pending and holds the
                // address of the local flag, so it must be removed before that goes out of scope.
                // If it fired, OnTimeout has already removed it by its return value.
                if (!fired)
                    g_source_remove(id);
            }
        }
        // The limit of 1000 rounds lets the caller go on even if some source is ready again each
        // time.
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) { }
    }

    void Poll() override { Pump(false, 0); }

    // Fails for a null window or one not yet realized. With owner events on, pointer events over
    // our other windows are still reported to those windows; the rest go to the grabbing one.
    bool GrabPointer(NativeWindow* native) override
    {
        GtkNativeWindow* w = GW(native);
        GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
        if (!gw)
            return false;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        return gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr)
            == GDK_GRAB_SUCCESS;
    }

    void UngrabPointer() override
    {
        gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
    }

    UInt16 ModifierState() override
    {
        GdkKeymap* km = gdk_keymap_get_for_display(gdk_display_get_default());
        // The keymap describes the keyboard, not the mouse, so the button bit derived from it
        // would have no meaning.
        return UInt16(ModifiersFromGdk(gdk_keymap_get_modifier_state(km)) & ~btnState);
    }

    Point PointerPosition() override
    {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        int x = 0, y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
        return GlobalPoint(x, y);
    }

    // Reads an integer GTK setting by name. Zero and negative values count as unset: a
    // double-click time of 0 yields the fallback of 400.
    static int IntSetting(const char* name, int fallback)
    {
        GtkSettings* s = gtk_settings_get_default();
        // Checking the property first avoids the warning that g_object_get prints for a name this
        // GTK does not know.
        if (!s || !g_object_class_find_property(G_OBJECT_GET_CLASS(s), name))
            return fallback;
        int v = fallback;
        g_object_get(s, name, &v, nullptr);
        return v > 0 ? v : fallback;
    }

    int DoubleClickMillis() override { return IntSetting("gtk-double-click-time", 400); }
    int DoubleClickDistance() override { return IntSetting("gtk-double-click-distance", 5); }
    int CursorBlinkMillis() override { return IntSetting("gtk-cursor-blink-time", 1200); }
    int DragThreshold() override { return IntSetting("gtk-dnd-drag-threshold", 8); }

    // Turns a virtual key and modifiers into Mac Roman characters through the current keyboard
    // layout. Special keys and keys without a hardware code clear the dead-key state and skip the
    // layout. The state carries a pending combining mark from one call to the next; a null state
    // means that dead keys are not remembered.
    UInt32 TranslateKey(UInt16 keyCode, UInt16 mods, bool keyUp, UInt32* state) override
    {
        unsigned vk = keyCode & 0x7F;
        int special = SpecialKeyChar(vk);
        int hw = HardwareCodeForVirtualKey(vk);
        if (special >= 0 || hw == kNoKey) {
            if (state)
                *state = 0;
            return special >= 0 ? UInt32(special) : UsLayoutChar(vk, mods);
        }
        // The command key is ignored, as the classic layouts did.
        guint gstate = 0;
        if (mods & shiftKey)
            gstate |= GDK_SHIFT_MASK;
        if (mods & alphaLock)
            gstate |= GDK_LOCK_MASK;
        if (mods & optionKey)
            gstate |= GDK_MOD1_MASK;
        guint keyval = 0;
        GdkKeymap* km = gdk_keymap_get_for_display(gdk_display_get_default());
        // Translation always uses layout group 0. A key that the keymap cannot translate falls
        // back to the US layout.
        if (!gdk_keymap_translate_keyboard_state(
                km, guint(hw), GdkModifierType(gstate), 0, &keyval, nullptr, nullptr, nullptr))
            return UsLayoutChar(vk, mods);
        // A release yields no character here and leaves a pending dead key in place for the next
        // press.
        if (keyUp)
            return 0;
        uint32_t dead = DeadKeyMark(keyval);
        UInt32 pending = state ? *state : 0;
        // A dead key gives no character yet. Its mark is stored for the next key and replaces a
        // mark already pending.
        if (dead) {
            if (state)
                *state = dead;
            return 0;
        }
        gunichar u = gdk_keyval_to_unicode(keyval);
        // Folds letters to control codes by keeping the low five bits: 'c' (0x63) and 'C' (0x43)
        // both become 3.
        if (mods & controlKey)
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
                u &= 0x1F;
        if (pending) {
            if (state)
                *state = 0;
            gunichar composed = 0;
            // Composes the letter with the stored mark: 'e' with 0x301 gives U+00E9. If no such
            // character exists, two are returned, the accent in the high half and the letter in
            // the low half: 'x' after a dead grave gives 0x00600078.
            if (g_unichar_compose(u, gunichar(pending), &composed))
                return UnicodeToMacRoman(composed);
            return (UInt32(UnicodeToMacRoman(SpacingAccent(pending))) << 16) | UnicodeToMacRoman(u);
        }
        return UnicodeToMacRoman(u);
    }

    // The combining mark of a dead key, 0 for other keys.
    static uint32_t DeadKeyMark(guint keyval)
    {
        switch (keyval) {
        case GDK_KEY_dead_grave:
            return 0x300;
        case GDK_KEY_dead_acute:
            return 0x301;
        case GDK_KEY_dead_circumflex:
            return 0x302;
        case GDK_KEY_dead_tilde:
            return 0x303;
        case GDK_KEY_dead_diaeresis:
            return 0x308;
        default:
            return 0;
        }
    }

    // Gives the standalone form of an accent, for when it cannot be combined. The default covers
    // 0x308, the remaining mark that DeadKeyMark can produce.
    static uint32_t SpacingAccent(uint32_t mark)
    {
        switch (mark) {
        case 0x300:
            return '`';
        case 0x301:
            return 0xB4;
        case 0x302:
            return '^';
        case 0x303:
            return '~';
        default:
            return 0xA8;
        }
    }

    void Beep() override { gdk_display_beep(gdk_display_get_default()); }

    // The outlines go on one window kept out of the window manager's hands (override-redirect),
    // shaped to a two-pixel frame, with an empty input shape so that clicks pass through.
    void ShowZoomFrames(const Rect* frames, size_t count) override
    {
        if (!frames || count == 0)
            return;
        // The window is made once, reused by later calls and destroyed with the backend. Having no
        // parent, it is a child of the root, so the frames are in global coordinates.
        if (!zoomWindow) {
            GdkWindowAttr attributes {};
            attributes.window_type = GDK_WINDOW_TEMP;
            attributes.wclass = GDK_INPUT_OUTPUT;
            attributes.override_redirect = TRUE;
            attributes.width = attributes.height = 1;
            zoomWindow = gdk_window_new(nullptr, &attributes, GDK_WA_NOREDIR);
            if (!zoomWindow)
                return;
            cairo_region_t* none = cairo_region_create();
            gdk_window_input_shape_combine_region(zoomWindow, none, 0, 0);
            cairo_region_destroy(none);
        }
        GdkDisplay* display = gdk_window_get_display(zoomWindow);
        for (size_t i = 0; i < count; ++i) {
            const Rect& r = frames[i];
            const int width = std::max(1, r.right - r.left), height = std::max(1, r.bottom - r.top);
            // For a frame of 100 by 60 the hole is 96 by 56, placed at (2, 2). When a side is 4
            // pixels or less no hole is left, and the outline is a filled rectangle.
            cairo_rectangle_int_t outer { 0, 0, width, height }, inner { 2, 2, width - 4, height - 4 };
            cairo_region_t* outline = cairo_region_create_rectangle(&outer);
            if (inner.width > 0 && inner.height > 0)
                cairo_region_subtract_rectangle(outline, &inner);
            gdk_window_move_resize(zoomWindow, r.left, r.top, width, height);
            // The shape is set before the window is shown, so that the full rectangle does not
            // flash up.
            gdk_window_shape_combine_region(zoomWindow, outline, 0, 0);
            gdk_window_show_unraised(zoomWindow);
            gdk_window_raise(zoomWindow);
            GdkDrawingContext* context = gdk_window_begin_draw_frame(zoomWindow, outline);
            cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
            cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
            cairo_paint(cr);
            gdk_window_end_draw_frame(zoomWindow, context);
            cairo_region_destroy(outline);
            // The main loop does not run during this animation, so the requests must be flushed by
            // hand before each pause. The call blocks for about count / 60 seconds: 12 frames take
            // 0.2 s.
            gdk_display_flush(display);
            g_usleep(1000000 / 60);
        }
        gdk_window_hide(zoomWindow);
        gdk_display_flush(display);
    }

    // Has its own try block because this signal returns nothing, while Guarded returns a gboolean.
    // The event names no monitor, so a receiver has to ask for the screens again. One change may
    // raise several of the connected signals and so several events.
    static void OnMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer)
    {
        try {
            InputEvent e;
            e.type = InputEvent::Type::ScreensChanged;
            e.micros = NowMicros();
            Deliver(e);
        } catch (...) {
        }
    }

    // Needs an open display, so MakeGtkBackend calls it after GTK is initialised.
    void WatchMonitors()
    {
        GdkDisplay* d = gdk_display_get_default();
        g_signal_connect(d, "monitor-added", G_CALLBACK(OnMonitorsChanged), nullptr);
        g_signal_connect(d, "monitor-removed", G_CALLBACK(OnMonitorsChanged), nullptr);
        // Geometry and work-area changes of existing monitors.
        g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(OnScreenChanged), nullptr);
    }

    static void OnScreenChanged(GdkScreen*, gpointer) { OnMonitorsChanged(nullptr, nullptr, nullptr); }

    // ---- GDK signals ----

    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            auto* w = static_cast<GtkNativeWindow*>(data);
            // White shows wherever the buffer does not reach, for example while the window has
            // grown and the toolkit has not yet supplied a larger buffer.
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            const PixelBuffer& b = w->buffer;
            if (b.pixels && b.width > 0 && b.height > 0) {
                // The surface wraps the toolkit's memory without copying it, with rowBytes as the
                // stride. RGB24 uses 32 bits per pixel and ignores the top byte, so the buffer's
                // alpha has no effect.
                cairo_surface_t* s
                    = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.pixels),
                        CAIRO_FORMAT_RGB24, b.width, b.height, b.rowBytes);
                cairo_set_source_surface(cr, s, 0, 0);
                cairo_paint(cr);
                cairo_surface_destroy(s);
            }
            // Shared by all windows: the stamp is written at most once per process, at the first
            // draw of a closable document window that has been damaged.
            static bool stamped = false;
            // A document window is closable; the menu bar's own window is not.
            if (!stamped && w->damaged && w->spec.role == WindowRole::Document && w->spec.closable
                && !DrawnStampPath().empty()) {
                // Set before writing, so that a write that throws is not tried again at the next
                // draw.
                stamped = true;
                WriteStamp(DrawnStampPath());
            }
            (void)widget;
            return TRUE;
        });
    }

    static gboolean OnButton(GtkWidget*, GdkEventButton* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            // GDK sends its double and triple click events in addition to the plain presses, so no
            // press is lost by dropping them.
            if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE)
                return TRUE; // we count multiple clicks ourselves
            // GDK numbers the right button 3; the toolkit knows it as 2.
            int button = ev->button == 1 ? 1 : ev->button == 3 ? 2 : 0;
            if (!button)
                return TRUE; // the middle button and the rest are not used
            auto* w = static_cast<GtkNativeWindow*>(data);
            InputEvent e = Base(
                w, ev->type == GDK_BUTTON_PRESS ? InputEvent::Type::ButtonDown : InputEvent::Type::ButtonUp);
            e.where = GlobalPoint(ev->x_root, ev->y_root);
            e.button = button;
            // The GDK state describes the moment before this event, so its button bit would be out
            // of date. The event type already tells down from up.
            e.modifiers = UInt16(ModifiersFromGdk(ev->state) & ~btnState);
            // A right click also looks like a control-click, so code that knows just the modifier
            // treats it the same way.
            if (button == 2)
                e.modifiers |= controlKey;
            Deliver(e);
            return TRUE;
        });
    }

    static gboolean OnMotion(GtkWidget*, GdkEventMotion* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            InputEvent e = Base(static_cast<GtkNativeWindow*>(data), InputEvent::Type::Motion);
            e.where = GlobalPoint(ev->x_root, ev->y_root);
            // Here btnState is kept, so a receiver can tell a drag from a plain move.
            e.modifiers = ModifiersFromGdk(ev->state);
            Deliver(e);
            return TRUE;
        });
    }

    // The native filter sees the raw event first, and if it takes the event nothing else here
    // runs, keysDown included. A key without a virtual code returns FALSE, which leaves it to GTK.
    static gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            // Relies on the current backend being this GtkBackend, since the signal's user data is
            // the window.
            auto* self = static_cast<GtkBackend*>(&Current());
            auto* nw = static_cast<GtkNativeWindow*>(data);
            if (NativeKeyFilter filter = GetNativeKeyFilter())
                if (filter(ev, nw->spec.owner))
                    return TRUE;
            int vk = VirtualKeyForHardwareCode(ev->hardware_keycode);
            if (vk == kNoKey)
                return FALSE;
            bool press = ev->type == GDK_KEY_PRESS;
            InputEvent e = Base(static_cast<GtkNativeWindow*>(data),
                press ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp);
            e.keyCode = UInt16(vk);
            e.modifiers = UInt16(ModifiersFromGdk(ev->state) & ~btnState);
            // A modifier key's own event carries the state before it; give the state after.
            if (UInt16 bit = ModifierBitForKey(unsigned(vk)))
                e.modifiers = press ? UInt16(e.modifiers | bit) : UInt16(e.modifiers & ~bit);
            if (vk == kVK_CapsLock)
                e.modifiers ^= alphaLock;
            if (press) {
                // insert reports false when the code is already in the set, which means the key
                // has not been released since its last press: that is auto-repeat.
                e.repeat = !self->keysDown.insert(ev->hardware_keycode).second;
            } else {
                self->keysDown.erase(ev->hardware_keycode);
            }
            // Special keys have a fixed character whatever the layout says; the others take theirs
            // from the keyval GDK worked out. Control folds letters just as in TranslateKey.
            int special = SpecialKeyChar(unsigned(vk));
            if (special >= 0) {
                e.charCode = UInt8(special);
                e.unicode = UInt32(special);
            } else {
                gunichar u = gdk_keyval_to_unicode(ev->keyval);
                if ((e.modifiers & controlKey) && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
                    u &= 0x1F;
                e.unicode = u;
                e.charCode = UnicodeToMacRoman(u);
            }
            Deliver(e);
            return TRUE;
        });
    }

    // Axis 1 is vertical and 0 horizontal, with up and left positive. One smooth event can send
    // two wheel events, one for each axis.
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            auto* w = static_cast<GtkNativeWindow*>(data);
            auto send = [&](int axis, int delta) {
                InputEvent e = Base(w, InputEvent::Type::Wheel);
                e.where = GlobalPoint(ev->x_root, ev->y_root);
                e.modifiers = ModifiersFromGdk(ev->state);
                e.wheelAxis = axis;
                e.wheelDelta = delta;
                Deliver(e);
            };
            switch (ev->direction) {
            case GDK_SCROLL_UP:
                send(1, 1);
                break;
            case GDK_SCROLL_DOWN:
                send(1, -1);
                break;
            case GDK_SCROLL_LEFT:
                send(0, 1);
                break;
            case GDK_SCROLL_RIGHT:
                send(0, -1);
                break;
            case GDK_SCROLL_SMOOTH: {
                // Smooth deltas are summed into whole notches.
                w->scrollY += ev->delta_y;
                w->scrollX += ev->delta_x;
                // Three events with delta_y 0.4 add up to 1.2: the third sends one notch and
                // leaves 0.2. Truncating toward zero treats both directions alike. GDK counts
                // downward and rightward as positive, hence the minus signs when sending.
                int ny = int(std::trunc(w->scrollY));
                int nx = int(std::trunc(w->scrollX));
                w->scrollY -= ny;
                w->scrollX -= nx;
                if (ny)
                    send(1, -ny);
                if (nx)
                    send(0, -nx);
                break;
            }
            }
            return TRUE;
        });
    }

    static gboolean OnFocus(GtkWidget*, GdkEventFocus* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            InputEvent e = Base(static_cast<GtkNativeWindow*>(data),
                ev->in ? InputEvent::Type::FocusIn : InputEvent::Type::FocusOut);
            // Keys released while another window has the focus are not reported here. If they
            // stayed in the set, their next press would be taken for a repeat.
            if (!ev->in)
                static_cast<GtkBackend*>(&Current())->keysDown.clear();
            Deliver(e);
            // FALSE lets GTK do its own focus handling as well.
            return FALSE;
        });
    }

    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            auto* w = static_cast<GtkNativeWindow*>(data);
            int x = ev->x, y = ev->y;
            // Coordinates in a configure event may be relative to the window manager's frame, so
            // the client area's position on the root window is asked for. The event's own values
            // serve if there is no GdkWindow.
            if (GdkWindow* gw = gtk_widget_get_window(widget))
                gdk_window_get_origin(gw, &x, &y);
            Rect now { int16_t(y), int16_t(x), int16_t(y + ev->height), int16_t(x + ev->width) };
            if (now.top != w->client.top || now.left != w->client.left || now.bottom != w->client.bottom
                || now.right != w->client.right) {
                // Stored before delivery, so that another configure event with the same bounds is
                // not reported again.
                w->client = now;
                InputEvent e = Base(w, InputEvent::Type::BoundsChanged);
                e.bounds = now;
                Deliver(e);
            }
            // GTK's own handler must still see the event, as it lays out the window's contents for
            // the new size.
            return FALSE;
        });
    }

    // Turns the close button into a request. GTK's default would destroy the widgets while the
    // toolkit still holds the record; they go when DestroyWindow is called.
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            Deliver(Base(static_cast<GtkNativeWindow*>(data), InputEvent::Type::CloseRequest));
            return TRUE; // the toolkit decides whether the window goes
        });
    }

    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer data)
    {
        return Guarded([&]() -> gboolean {
            auto* w = static_cast<GtkNativeWindow*>(data);
            // Both tests are needed to react just to the change into the maximized state. The
            // unmaximize below raises a further state event with the bit cleared, which fails the
            // second test, so there is no loop.
            if ((ev->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
                && (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)) {
                // Zooming is ours: undo the maximize and let the toolkit zoom.
                gtk_window_unmaximize(GTK_WINDOW(w->window));
                Deliver(Base(w, InputEvent::Type::ZoomRequest));
            }
            if ((ev->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
                && (ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
                Deliver(Base(w, InputEvent::Type::Iconify));
            return FALSE;
        });
    }
};

} // namespace

// Returns null when no X11 display can be opened, so the caller must check the result.
std::unique_ptr<Backend> MakeGtkBackend()
{
    // Has to come before GTK is initialised, because that is when GDK chooses its backend and
    // opens the display.
    gdk_set_allowed_backends("x11");
    // Our windows show pixel buffers through cairo, and nothing of ours draws with GL. Yet, as
    // the display opens, GDK loads the system's GL to pick GL-capable visuals, and where the X
    // server has no such visual of its own to remember (a virtual or remote display) it does so
    // at every start: with a software renderer, hundreds of milliseconds before the first window.
    // GDK_GL=disable, unless the user has set GDK_GL, leaves GL out; it is taken back once the
    // display is open, so that the programs we start see the user's environment.
    const bool glChosen = g_getenv("GDK_GL") != nullptr;
    if (!glChosen)
        g_setenv("GDK_GL", "disable", TRUE);
    const bool opened = gtk_init_check(nullptr, nullptr);
    // Runs before the result is tested, so the environment is restored when opening fails too.
    if (!glChosen)
        g_unsetenv("GDK_GL");
    if (!opened)
        return nullptr;
    auto b = std::make_unique<GtkBackend>();
    b->WatchMonitors();
    return b;
}

} // namespace qb::backend
