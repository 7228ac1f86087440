// GTK drags. Our drags are GTK drags from the sender window (TrackDrag runs a nested main loop
// until drag-end); our windows are GTK drop sites whose drag-motion, drag-leave and drag-drop
// signals drive the tracker. A drag of our own is read in the process; another program's is
// read through drag-data-received in a nested wait.
#include "platform/drag/drag_internal.h"

#include "platform/backend/backend.h"
#include "platform/backend/clock.h"
#include "platform/base/intlimits.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace qb::drag {
namespace {

// Connects drags to GTK in both directions, with at most one outgoing drag in gOut and one
// incoming drag in gIn. TrackGtk starts a drag, runs the main loop until OnEnd, and works out its
// result from flags the callbacks left in Outgoing. Motion and drop signals go through Follow,
// which finds or creates the Incoming, then NoteMouse, then the tracker, which calls the window
// handlers; EndIncoming closes it. A wait for data runs the main loop inside a handler, so gIn may
// change meanwhile, and code compares it with a saved pointer before going on.
constexpr char kOwnTarget[] = "application/x-quillbox-drag";
constexpr gint64 kDataWaitMicros = 3 * G_USEC_PER_SEC;
constexpr guint kLeaveDelayMillis = 50; // a leave followed by motion over another of our windows is a move

// Registered drop widgets and their windows. An entry goes when its widget is destroyed, but the
// window may become invalid earlier, so lookups go through SiteOwner.
std::map<GtkWidget*, WindowRecord*> gSites;

// Our drag while TrackDrag runs.
struct Outgoing {
    DragRef drag = nullptr;
    GtkWidget* source = nullptr;
    GdkDragContext* context = nullptr;
    bool ended = false;
    bool failed = false;
    bool takenByUs = false; // one of our windows took the drop
};
// Points at a local of TrackGtk, so it must be null again before that function returns.
Outgoing* gOut = nullptr;

// A drag over our windows.
struct Incoming {
    GdkDragContext* context = nullptr;
    DragRef drag = nullptr;
    bool ours = false;
    Tracker tracker;
    // Widget and time of the latest motion or drop signal; RequestData needs both to ask GTK for
    // data. The widget becomes null if it is destroyed during the drag.
    GtkWidget* widget = nullptr;
    guint32 time = 0;
    guint leaveTimer = 0;
    // A data request in progress.
    bool waiting = false;
    bool arrived = false;
    bool ok = false;
    std::vector<uint8_t> data;
};
Incoming* gIn = nullptr;

SInt16 Modifiers() { return SInt16(qb::backend::Current().ModifierState()); }

// Point holds the vertical coordinate first, hence oy + y before ox + x. The sums are clamped
// because they must fit 16 bits.
Point GlobalOf(GtkWidget* widget, gint x, gint y)
{
    gint ox = 0, oy = 0;
    if (GdkWindow* w = gtk_widget_get_window(widget))
        gdk_window_get_origin(w, &ox, &oy);
    return Point { Clamp16(oy + y), Clamp16(ox + x) };
}

// Copy for a modifier-free drag between our windows and from others (what they suggest), move
// within our own; option copies, command-option makes an alias.
GdkDragAction ActionFor(GdkDragContext* context, bool ours, SInt16 mods)
{
    GdkDragAction allowed = gdk_drag_context_get_actions(context);
    GdkDragAction want = ours ? GDK_ACTION_MOVE : gdk_drag_context_get_suggested_action(context);
    if ((mods & optionKey) && (mods & cmdKey))
        want = GDK_ACTION_LINK;
    else if (mods & optionKey)
        want = GDK_ACTION_COPY;
    // An action the source does not allow falls back to copy, or to GTK's suggestion when copy is
    // not allowed either. Command-option over a source offering copy and move wants a link and
    // gets a copy.
    if (!(allowed & want))
        want = (allowed & GDK_ACTION_COPY) ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(context);
    return want;
}

// Closes the incoming drag, if there is one. Our own drag belongs to the caller of the tracking
// code and is left alone; one made by Follow for another program is disposed here.
void EndIncoming()
{
    Incoming* in = gIn;
    if (!in)
        return;
    // Cleared before the tracker sends its leave messages: a handler that asks for data now is
    // refused by RequestData, and a wait further up the stack sees that its drag is gone.
    gIn = nullptr;
    if (in->leaveTimer)
        g_source_remove(in->leaveTimer);
    in->tracker.Leave(in->drag);
    if (!in->ours && Valid(in->drag)) {
        in->drag->tracking = false;
        DisposeDrag(in->drag);
    }
    g_object_unref(in->context);
    delete in;
}

gboolean OnLeaveTimer(gpointer)
{
    try {
        // This source ends through its return value, so its id is forgotten first and EndIncoming
        // does not remove it too.
        if (gIn)
            gIn->leaveTimer = 0;
        EndIncoming();
    } catch (...) {
    }
    return G_SOURCE_REMOVE;
}

gboolean OnWaitTimeout(gpointer fired)
{
    *static_cast<bool*>(fired) = true;
    return G_SOURCE_REMOVE;
}

// Another program's data for a target, through drag-data-received.
bool RequestData(GdkDragContext* context, const std::string& target, std::vector<uint8_t>& out)
{
    Incoming* in = gIn;
    // Refuses when the context is no longer the current drag, when another request is still
    // waiting, or when the widget has been destroyed.
    if (!in || in->context != context || in->waiting || !in->widget)
        return false;
    in->waiting = true;
    in->arrived = false;
    in->ok = false;
    in->data.clear();
    gtk_drag_get_data(in->widget, context, gdk_atom_intern(target.c_str(), FALSE), in->time);
    gint64 end = g_get_monotonic_time() + kDataWaitMicros;
    // Each pass blocks for about 50 ms at most, so the three-second limit is checked even when no
    // other event arrives.
    while (gIn == in && !in->arrived && g_get_monotonic_time() < end) {
        bool fired = false;
        guint id = g_timeout_add(50, OnWaitTimeout, &fired);
        g_main_context_iteration(nullptr, TRUE);
        // A timeout that has not fired still holds the address of this pass's local flag, so it
        // must be removed before the flag goes out of scope.
        if (!fired)
            g_source_remove(id);
    }
    // The drag ended during the wait and EndIncoming has deleted the record, so in must not be
    // dereferenced here.
    if (gIn != in)
        return false;
    // Reset on a timeout as well: OnDataReceived then ignores a late answer, and a new request can
    // start.
    in->waiting = false;
    if (!in->arrived || !in->ok)
        return false;
    out = std::move(in->data);
    return true;
}

// Returns the Incoming for this context, ending a drag left over from another context first. Null
// means no drag could be made, and the signal handlers then decline.
Incoming* Follow(GtkWidget* widget, GdkDragContext* context, guint time)
{
    if (gIn && gIn->context != context)
        EndIncoming();
    if (!gIn) {
        auto* in = new Incoming;
        // The reference keeps the context alive for the data callback below, which captures the
        // bare pointer; EndIncoming releases it after disposing of the drag.
        in->context = GDK_DRAG_CONTEXT(g_object_ref(context));
        // Our own drag, seen through the context of its destination (on X a context apart
        // from the source's): it offers our own target, which only this program sees.
        bool ownTarget = false;
        for (GList* l = gdk_drag_context_list_targets(context); l && !ownTarget; l = l->next) {
            gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
            ownTarget = name && std::strcmp(name, kOwnTarget) == 0;
            g_free(name);
        }
        in->ours = gOut && (gOut->context == context || ownTarget);
        if (in->ours) {
            in->drag = gOut->drag;
        } else {
            std::vector<std::string> targets;
            for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
                gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
                // Our private target carries no data for a foreign drag, so it is not listed among
                // the flavors.
                if (name && std::strcmp(name, kOwnTarget) != 0)
                    targets.emplace_back(name);
                g_free(name);
            }
            in->drag = NewIncomingDrag(targets, [context](const std::string& t, std::vector<uint8_t>& out) {
                return RequestData(context, t, out);
            });
            if (!in->drag) {
                g_object_unref(in->context);
                delete in;
                return nullptr;
            }
            in->drag->tracking = true;
        }
        gIn = in;
    }
    // A signal within the leave delay cancels the pending end, so the tracker survives a move
    // between our windows. It also survives the drag-leave that GTK sends just before drag-drop.
    if (gIn->leaveTimer) {
        g_source_remove(gIn->leaveTimer);
        gIn->leaveTimer = 0;
    }
    gIn->widget = widget;
    gIn->time = time;
    return gIn;
}

// Null for an unknown widget or an invalid window; the tracker treats that as being over no
// window.
WindowRecord* SiteOwner(GtkWidget* widget)
{
    auto it = gSites.find(widget);
    return it != gSites.end() && IsValidWindowPtr(it->second) ? it->second : nullptr;
}

gboolean OnMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer)
{
    try {
        Incoming* in = Follow(widget, context, time);
        if (!in)
            return FALSE;
        WindowRecord* w = SiteOwner(widget);
        SInt16 mods = Modifiers();
        NoteMouse(in->drag, w, GlobalOf(widget, x, y), mods);
        in->tracker.Move(in->drag, w);
        // Tracking handlers have run by now, so the status is sent only if this drag is still the
        // current one.
        if (gIn == in)
            gdk_drag_status(context, ActionFor(context, in->ours, mods), time);
        return TRUE;
    } catch (...) {
        // Exceptions stop in each callback because they must not unwind through GTK's C code.
        return FALSE;
    }
}

void OnLeave(GtkWidget*, GdkDragContext* context, guint, gpointer)
{
    try {
        // Ending is put off by the delay, since a drop or a motion over another window may follow
        // at once. During a data request no timer is started, as the handler is still using the
        // drag.
        if (gIn && gIn->context == context && !gIn->leaveTimer && !gIn->waiting)
            gIn->leaveTimer = g_timeout_add(kLeaveDelayMillis, OnLeaveTimer, nullptr);
    } catch (...) {
    }
}

gboolean OnDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer)
{
    try {
        Incoming* in = Follow(widget, context, time);
        if (!in) {
            // GTK expects every accepted drop to be finished, even a failed one; otherwise the
            // source would keep waiting.
            gtk_drag_finish(context, FALSE, FALSE, time);
            return TRUE;
        }
        WindowRecord* w = SiteOwner(widget);
        SInt16 mods = Modifiers();
        NoteMouse(in->drag, w, GlobalOf(widget, x, y), mods);
        in->tracker.Move(in->drag, w);
        // Stored before Drop so that receive handlers can read the modifiers held at the release.
        in->drag->upModifiers = mods;
        OSErr st = in->tracker.Drop(in->drag);
        if (in->ours && gOut)
            gOut->takenByUs = st == noErr;
        // The third argument is FALSE even for a move, so GTK never asks the source to delete its
        // data.
        gtk_drag_finish(context, st == noErr, FALSE, time);
        if (gIn == in)
            EndIncoming();
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void OnDataReceived(
    GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* sd, guint, guint, gpointer)
{
    try {
        if (!gIn || gIn->context != context || !gIn->waiting)
            return;
        gint length = gtk_selection_data_get_length(sd);
        const guchar* bytes = gtk_selection_data_get_data(sd);
        // GTK reports a failed transfer with a negative length. Length 0 is a valid empty flavor
        // even with a null pointer; length 5 with a null pointer is a failure.
        gIn->ok = length >= 0 && (bytes || length == 0);
        if (gIn->ok && length > 0)
            gIn->data.assign(bytes, bytes + length);
        // Set for failures too, so that RequestData stops waiting at once instead of running into
        // its time limit.
        gIn->arrived = true;
    } catch (...) {
    }
}

void OnSiteGone(GtkWidget* widget, gpointer)
{
    try {
        // Removing the entry lets a later widget at the same address be registered afresh.
        gSites.erase(widget);
        if (gIn && gIn->widget == widget)
            gIn->widget = nullptr;
    } catch (...) {
    }
}

GtkWidget* WidgetOf(WindowRecord* w)
{
    if (!w || !IsValidWindowPtr(w))
        return nullptr;
    return static_cast<GtkWidget*>(qb::backend::Current().NativeHandle(qb::windows::NativeWindowOf(w)));
}

// ---- our drags ----

// The drag image: the image's pixels inside its region, or the outline drawn as a grey rim.
cairo_surface_t* IconFor(const Outgoing& out, int* hotX, int* hotY)
{
    DragRef d = out.drag;
    RgnHandle mask = d->imagePixMap ? d->imageRgn : d->outline;
    if (!mask || EmptyRgn(mask))
        return nullptr;
    Rect b;
    GetRegionBounds(mask, &b);
    int w = b.right - b.left, h = b.bottom - b.top;
    if (w <= 0 || h <= 0 || w > 2048 || h > 2048)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    auto* px = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    const PixMap* pm = d->imagePixMap ? *d->imagePixMap : nullptr;
    const auto* base = pm ? reinterpret_cast<const uint8_t*>(pm->baseAddr) : nullptr;
    // The top two bits of the 16-bit rowBytes are flags in a PixMap, so they are masked off when
    // no long row size is set.
    long rowBytes = pm ? (pm->longRowBytes ? pm->longRowBytes : (pm->rowBytes & 0x3FFF)) : 0;
    bool direct = pm && pm->pixelSize == 32 && base;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(px + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            Point p { SInt16(b.top + y), SInt16(b.left + x) };
            uint32_t v = 0;
            if (PtInRgn(p, mask)) {
                if (direct) {
                    // Region coordinates become pixel indexes by subtracting the map's own origin:
                    // with bounds.left at 10, h = 12 reads column 2. Points outside the map stay
                    // transparent.
                    int sx = p.h - pm->bounds.left, sy = p.v - pm->bounds.top;
                    if (sx >= 0 && sy >= 0 && sx < pm->bounds.right - pm->bounds.left
                        && sy < pm->bounds.bottom - pm->bounds.top) {
                        uint32_t c
                            = reinterpret_cast<const uint32_t*>(base + size_t(sy) * size_t(rowBytes))[sx];
                        // Translucent, premultiplied.
                        uint32_t r = ((c >> 16) & 0xFF) * 3 / 4, g = ((c >> 8) & 0xFF) * 3 / 4,
                                 bl = (c & 0xFF) * 3 / 4;
                        // Alpha 0xBF is 191, the same three quarters of 255 that scaled the
                        // colours. White gives 191 in each channel, so no channel exceeds alpha,
                        // as premultiplied ARGB requires.
                        v = 0xBF000000u | (r << 16) | (g << 8) | bl;
                    }
                } else {
                    v = 0xA0303030u;
                }
            }
            row[x] = v;
        }
    }
    cairo_surface_mark_dirty(s);
    // The hot spot: where the mouse went down, relative to the icon.
    Point at = d->imagePixMap ? Point { SInt16(d->imageOffset.v + b.top), SInt16(d->imageOffset.h + b.left) }
                              : Point { b.top, b.left };
    *hotX = d->origin.h - at.h;
    *hotY = d->origin.v - at.v;
    return s;
}

void OnDragBegin(GtkWidget*, GdkDragContext* context, gpointer)
{
    try {
        if (!gOut)
            return;
        int hx = 0, hy = 0;
        if (cairo_surface_t* s = IconFor(*gOut, &hx, &hy)) {
            // The negative offset puts the hot spot at the surface's origin, which GTK places at
            // the pointer. GTK takes its own reference, so ours is dropped.
            cairo_surface_set_device_offset(s, -hx, -hy);
            gtk_drag_set_icon_surface(context, s);
            cairo_surface_destroy(s);
        }
    } catch (...) {
    }
}

// Supplies the bytes when a target program asks for a flavor. If ExportTarget fails, nothing is
// set and the requester sees a failed transfer.
void OnDataGet(GtkWidget*, GdkDragContext* context, GtkSelectionData* sd, guint, guint, gpointer)
{
    try {
        if (!gOut || gOut->context != context)
            return;
        gchar* name = gdk_atom_name(gtk_selection_data_get_target(sd));
        std::string target = name ? name : "";
        g_free(name);
        std::vector<uint8_t> bytes;
        if (ExportTarget(gOut->drag, target, bytes))
            gtk_selection_data_set(
                sd, gtk_selection_data_get_target(sd), 8, bytes.data(), gint(bytes.size()));
    } catch (...) {
    }
}

gboolean OnFailed(GtkWidget*, GdkDragContext* context, GtkDragResult, gpointer)
{
    try {
        if (gOut && gOut->context == context)
            gOut->failed = true;
    } catch (...) {
    }
    // FALSE leaves the usual failure animation to GTK; the flag alone tells TrackGtk.
    return FALSE;
}

void OnEnd(GtkWidget*, GdkDragContext* context, gpointer)
{
    try {
        if (gOut && gOut->context == context)
            gOut->ended = true;
    } catch (...) {
    }
}

void AttachAll()
{
    for (WindowRecord* w : qb::windows::AllWindows())
        AttachWindow(w);
}

} // namespace

bool GtkAvailable() { return !qb::backend::IsHeadless(); }

// Makes one window a drop site, or all current windows when w is null. Calling it again for a
// registered widget does nothing, so signals are not connected twice.
void AttachWindow(WindowRecord* w)
{
    if (!GtkAvailable())
        return;
    if (!w) {
        AttachAll();
        return;
    }
    GtkWidget* widget = WidgetOf(w);
    if (!widget || gSites.count(widget))
        return;
    gSites[widget] = w;
    // With no default behaviour and no target list, GTK neither filters nor answers by itself:
    // OnMotion must send the status and OnDrop must finish the drop.
    gtk_drag_dest_set(widget, GtkDestDefaults(0), nullptr, 0,
        GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    g_signal_connect(widget, "drag-motion", G_CALLBACK(OnMotion), nullptr);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(OnLeave), nullptr);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(OnDrop), nullptr);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(OnDataReceived), nullptr);
    g_signal_connect(widget, "destroy", G_CALLBACK(OnSiteGone), nullptr);
}

// Runs the drag to its end and returns noErr if the drop was taken, userCanceledErr otherwise.
// Without a sender widget, or while another drag is running, it hands over to the simulated drag.
OSErr TrackGtk(DragRef d)
{
    GtkWidget* source = WidgetOf(d->senderWindow);
    if (!source || gOut)
        return TrackHeadless(d);
    AttachAll();

    Outgoing out;
    out.drag = d;
    out.source = source;
    std::vector<std::string> targets = OfferedTargets(d);
    std::vector<GtkTargetEntry> entries;
    entries.push_back({ const_cast<gchar*>(kOwnTarget), GTK_TARGET_SAME_APP, 0 });
    // The entries point into the strings of targets, which must stay unchanged until the list is
    // built. The flags show our private target to this program alone and the real flavors to other
    // programs alone.
    for (size_t i = 0; i < targets.size(); ++i)
        entries.push_back({ const_cast<gchar*>(targets[i].c_str()), GTK_TARGET_OTHER_APP, guint(i + 1) });
    GtkTargetList* list = gtk_target_list_new(entries.data(), guint(entries.size()));
    gulong ids[] = {
        g_signal_connect(source, "drag-begin", G_CALLBACK(OnDragBegin), nullptr),
        g_signal_connect(source, "drag-data-get", G_CALLBACK(OnDataGet), nullptr),
        g_signal_connect(source, "drag-failed", G_CALLBACK(OnFailed), nullptr),
        g_signal_connect(source, "drag-end", G_CALLBACK(OnEnd), nullptr),
    };
    // Set before the drag starts because GTK emits drag-begin from inside the call, and
    // OnDragBegin needs it.
    gOut = &out;
    out.context = gtk_drag_begin_with_coordinates(
        source, list, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK), 1, nullptr, -1, -1);
    if (out.context) {
        // Our own reference keeps the context usable after drag-end, when it is still asked
        // whether the drop succeeded.
        g_object_ref(out.context);
        while (!out.ended)
            Delay(1, nullptr); // the main loop runs, timers fire
    }
    // The Incoming borrows d and may still be waiting for its leave timer, so it is closed while d
    // and gOut are in place.
    if (gIn && gIn->ours)
        EndIncoming();
    bool droppedOutside
        = out.context && !out.failed && !out.takenByUs && gdk_drag_drop_succeeded(out.context);
    // Set for every outcome, since OnDrop does not run when the drag ends outside our windows.
    d->upModifiers = Modifiers();
    gOut = nullptr;
    for (gulong id : ids)
        g_signal_handler_disconnect(source, id);
    gtk_target_list_unref(list);
    if (out.context)
        g_object_unref(out.context);

    // GTK took the button's release: let the event layer see the button up, without an event.
    qb::backend::InputEvent up;
    up.type = qb::backend::InputEvent::Type::ButtonUp;
    GetGlobalMouse(&up.where);
    up.button = 1;
    up.modifiers = UInt16(d->upModifiers);
    up.micros = qb::backend::NowMicros();
    qb::backend::Deliver(up);
    FlushEvents(mUpMask, 0);

    return out.takenByUs || droppedOutside ? noErr : userCanceledErr;
}

} // namespace qb::drag
