// The GApplication bridge: uniqueness on the session bus, the second start handing its request
// over, and outside requests turned into posted Apple events. GLib callbacks never let an
// exception through.
#include "platform/session/session.h"

#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/backend/backend.h"
#include "platform/base/byteio.h"
#include "platform/events/event_hooks.h"
#include "platform/events/events.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <unistd.h>

namespace qb::session {

namespace {

// Turns requests arriving through GApplication, SIGTERM and screen changes into Apple events in
// this process's own queue. Start registers the application and then either posts its own start
// event or passes the request to the running instance. The GLib callbacks all go through
// PostOutsideEvent, which queues the event and records an Announcement. HighLevelSource later
// offers that record to the event loop as an event record. The one State object ties these steps
// together, and Stop releases what Start kept in it.
struct Announcement {
    AEEventClass eventClass;
    AEEventID eventID;
};

struct State {
    GApplication* app = nullptr;
    // Zero means no SIGTERM source is attached, so there is nothing for Stop to remove.
    guint terminateSource = 0;
    std::deque<Announcement> waiting; // posted by us, not yet taken from the event queue
    size_t outstanding = 0; // posted by us, not yet handled
    bool foreignAnnounced = false; // a pending event of someone else's was announced
    bool sourceInstalled = false;
};

// The callbacks are registered with null user data, so they reach the state through this function.
// It is built on first use.
State& S()
{
    static State s;
    return s;
}

// GLib calls the handlers from C code, which an exception must not unwind through. Work that
// throws is abandoned and its request is dropped.
template <typename F> void Guarded(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
    }
}

// Local paths of outside file names; anything that is not a local file is left out.
std::vector<std::string> LocalPaths(GFile** files, gint count)
{
    std::vector<std::string> paths;
    for (gint i = 0; i < count; ++i) {
        // A file with no local path is skipped here, so the result may be shorter than the input
        // or empty.
        if (!files[i] || !g_file_is_native(files[i]))
            continue;
        if (gchar* path = g_file_get_path(files[i])) {
            paths.push_back(path);
            g_free(path);
        }
    }
    return paths;
}

// Goes through GFile so that URIs meet the same local-only filter as opened files. The GFile
// references are ours and are released once the paths have been copied out.
std::vector<std::string> PathsOfUris(GVariant* uris)
{
    std::vector<GFile*> files;
    gsize n = 0;
    const gchar** strv = g_variant_get_strv(uris, &n);
    for (gsize i = 0; i < n; ++i)
        files.push_back(g_file_new_for_uri(strv[i]));
    // Only the array is freed, because the strings in it still belong to the variant.
    g_free(strv);
    std::vector<std::string> paths = LocalPaths(files.data(), gint(files.size()));
    for (GFile* f : files)
        g_object_unref(f);
    return paths;
}

void OnActivate(GApplication*, gpointer) noexcept
{
    Guarded([] { PostOutsideEvent(kAEMiscStandards, kAEActivate, {}); });
}

void OnOpen(GApplication*, GFile** files, gint count, gchar*, gpointer) noexcept
{
    Guarded([&] {
        std::vector<std::string> paths = LocalPaths(files, count);
        // A request that names no local file posts nothing at all, since an open event without
        // files would have no direct object.
        if (!paths.empty())
            PostOutsideEvent(kCoreEventClass, kAEOpenDocuments, paths);
    });
}

void OnPrint(GSimpleAction*, GVariant* parameter, gpointer) noexcept
{
    Guarded([&] {
        // The type is checked first because PathsOfUris reads the variant as a string array.
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING_ARRAY))
            return;
        std::vector<std::string> paths = PathsOfUris(parameter);
        if (!paths.empty())
            PostOutsideEvent(kCoreEventClass, kAEPrintDocuments, paths);
    });
}

void OnQuit(GSimpleAction*, GVariant*, gpointer) noexcept
{
    Guarded([] { PostOutsideEvent(kCoreEventClass, kAEQuitApplication, {}); });
}

// The session ends us with SIGTERM: ask the application to quit. The source goes with the
// first signal, so a second one ends the process the default way.
gboolean OnTerminate(gpointer) noexcept
{
    Guarded([] { PostOutsideEvent(kCoreEventClass, kAEQuitApplication, {}); });
    // Returning G_SOURCE_REMOVE destroys the source, so the ID is cleared to keep Stop from
    // removing it a second time.
    S().terminateSource = 0;
    return G_SOURCE_REMOVE;
}

// A relative name is resolved against the working folder: "a.txt" started in /tmp gives
// "/tmp/a.txt". An argument without a local path gives an empty string, which Start leaves out.
std::string AbsolutePath(const std::string& path)
{
    GFile* f = g_file_new_for_commandline_arg(path.c_str());
    gchar* p = g_file_get_path(f);
    std::string out = p ? p : "";
    g_free(p);
    g_object_unref(f);
    return out;
}

// With remove false this is only a peek, and the same announcement is offered again next time.
// Returning false means there is nothing to announce and leaves the record untouched.
bool HighLevelSource(EventRecord* ev, bool remove)
{
    State& s = S();
    // The turns never block, stop as soon as nothing is ready, and are capped at 32 so that a busy
    // loop cannot hold up the caller.
    if (qb::backend::WantsHeadless() && s.app) {
        // Nothing else turns the GLib loop without windows: let outside requests in.
        for (int i = 0; i < 32 && g_main_context_iteration(nullptr, FALSE); ++i) { }
    }
    // With no Apple event pending, any leftover bookkeeping is stale, for example when an event
    // was handled before its announcement was taken. Resetting it here keeps the counts from
    // drifting.
    if (!qb::ae::HasPendingAppleEvents()) {
        s.waiting.clear();
        s.outstanding = 0;
        s.foreignAnnounced = false;
        return false;
    }
    // These codes stand in for an event posted elsewhere, whose real class and ID are not known
    // here.
    Announcement a { kCoreEventClass, kAEAnswer };
    if (!s.waiting.empty()) {
        a = s.waiting.front();
        if (remove)
            s.waiting.pop_front();
    } else if (s.outstanding == 0 && !s.foreignAnnounced) {
        // An event posted by other code (a queued reply): announce it once.
        if (remove)
            s.foreignAnnounced = true;
    } else {
        // Our events have been announced but not all handled yet. Without the outstanding count
        // they would look like someone else's and be announced again.
        return false;
    }
    ev->what = kHighLevelEvent;
    ev->message = a.eventClass;
    ev->when = TickCount();
    // The four-byte ID is split over the point: "odoc" is 0x6F646F63, so v becomes 0x6F64 and h
    // becomes 0x6F63.
    ev->where.v = int16_t(a.eventID >> 16);
    ev->where.h = int16_t(a.eventID & 0xFFFF);
    ev->modifiers = 0;
    return true;
}

// Handlers and actions are attached before Start registers the application, so no request can
// arrive without a handler. The caller owns the returned reference.
GApplication* MakeApplication(const std::string& id)
{
    GApplication* app = g_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(app, "activate", G_CALLBACK(OnActivate), nullptr);
    g_signal_connect(app, "open", G_CALLBACK(OnOpen), nullptr);
    GSimpleAction* print = g_simple_action_new("print", G_VARIANT_TYPE_STRING_ARRAY);
    g_signal_connect(print, "activate", G_CALLBACK(OnPrint), nullptr);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(print));
    // The action map holds its own reference, so ours is dropped.
    g_object_unref(print);
    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    g_signal_connect(quit, "activate", G_CALLBACK(OnQuit), nullptr);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit));
    g_object_unref(quit);
    return app;
}

// The request of a second start, sent to the running instance.
void HandOver(GApplication* app, const std::vector<std::string>& paths, bool print)
{
    // A start without files becomes a plain activation, even when printing was asked for.
    if (paths.empty()) {
        g_application_activate(app);
    } else if (print) {
        std::vector<gchar*> uris;
        for (const std::string& p : paths)
            uris.push_back(g_filename_to_uri(p.c_str(), nullptr, nullptr));
        // The length of -1 passed below makes GLib count up to this null entry.
        uris.push_back(nullptr);
        g_action_group_activate_action(G_ACTION_GROUP(app), "print", g_variant_new_strv(uris.data(), -1));
        for (gchar* u : uris)
            g_free(u);
    } else {
        std::vector<GFile*> files;
        for (const std::string& p : paths)
            files.push_back(g_file_new_for_path(p.c_str()));
        g_application_open(app, files.data(), gint(files.size()), "");
        for (GFile* f : files)
            g_object_unref(f);
    }
    // The calls above only queue messages, and this process is about to end, so they are pushed
    // out before returning.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

} // namespace

// Builds an event addressed to this process, attaches the files as a list in the direct object,
// and queues it. Any error on the way disposes of the event and leaves the state unchanged, so
// nothing is announced.
OSErr PostOutsideEvent(AEEventClass eventClass, AEEventID eventID, const std::vector<std::string>& files)
{
    ProcessSerialNumber self { 0, kCurrentProcess };
    uint8_t psn[8];
    {
        std::vector<uint8_t> b;
        ByteWriter w(b);
        w.u32(self.highLongOfPSN);
        w.u32(self.lowLongOfPSN);
        std::copy(b.begin(), b.end(), psn);
    }
    AEAddressDesc address;
    OSErr err = AECreateDesc(typeProcessSerialNumber, psn, 8, &address);
    if (err != noErr)
        return err;
    AppleEvent event;
    err = AECreateAppleEvent(eventClass, eventID, &address, kAutoGenerateReturnID, kAnyTransactionID, &event);
    AEDisposeDesc(&address);
    if (err != noErr)
        return err;
    // The 16-bit value is laid out by hand, high byte first.
    uint8_t source[2] = { 0, uint8_t(kAELocalProcess) };
    AEPutAttributePtr(&event, keyEventSourceAttr, typeSInt16, source, 2);
    if (!files.empty()) {
        AEDescList list;
        err = AECreateList(nullptr, 0, false, &list);
        // The first file that cannot be described ends the loop, and the whole event is then given
        // up rather than sent with part of its files.
        for (size_t i = 0; err == noErr && i < files.size(); ++i) {
            AEDesc item;
            err = qb::aliases::MakeFileDesc(files[i], typeFileURL, &item);
            if (err == noErr) {
                // Index 0 appends, so the list keeps the order of the files.
                err = AEPutDesc(&list, 0, &item);
                AEDisposeDesc(&item);
            }
        }
        if (err == noErr)
            err = AEPutParamDesc(&event, keyDirectObject, &list);
        AEDisposeDesc(&list);
    }
    if (err != noErr) {
        AEDisposeDesc(&event);
        return err;
    }
    State& s = S();
    // The callback runs once the event has been handled. HighLevelSource may have reset the count
    // by then, so it is tested first; an unsigned zero would wrap round.
    err = qb::ae::PostAppleEvent(&event, [](const AppleEvent*, OSErr) {
        if (S().outstanding > 0)
            --S().outstanding;
    });
    if (err != noErr) {
        AEDisposeDesc(&event);
        return err;
    }
    // Count and announcement are added together, and only after the post succeeded, so each
    // announcement has an event behind it.
    ++s.outstanding;
    s.waiting.push_back({ eventClass, eventID });
    return noErr;
}

namespace {

// Screens that came, went or changed are announced to the application as the display
// configuration event; it is handled from the queue, after the window layer read them.
void OnScreensChanged(const qb::backend::InputEvent& event, void*) noexcept
{
    if (event.type == qb::backend::InputEvent::Type::ScreensChanged)
        Guarded([] { PostOutsideEvent(kCoreEventClass, kAEDisplayConfigChanged, {}); });
}

} // namespace

void InstallHighLevelEventSource()
{
    qb::events::SetHighLevelEventSource(HighLevelSource);
    qb::backend::AddInputSink(OnScreensChanged, nullptr);
    S().sourceInstalled = true;
}

// A second call while started returns Primary without posting anything. Primary may also come with
// an error set, when registration worked but the start event could not be posted.
Role Start(const StartOptions& options, OSErr* error)
{
    if (error)
        *error = noErr;
    State& s = S();
    if (s.app)
        return Role::Primary;
    if (!g_application_id_is_valid(options.applicationId.c_str())) {
        if (error)
            *error = paramErr;
        return Role::Failed;
    }
    // The coercions and the event source are in place before registration, ahead of any request or
    // start event.
    qb::aliases::InstallFileDescriptorCoercions();
    InstallHighLevelEventSource();

    std::vector<std::string> paths;
    for (const std::string& f : options.files)
        if (std::string p = AbsolutePath(f); !p.empty())
            paths.push_back(p);

    GApplication* app = MakeApplication(options.applicationId);
    GError* err = nullptr;
    if (!g_application_register(app, nullptr, &err)) {
        std::fprintf(stderr, "quillbox: cannot register on the session bus: %s\n", err ? err->message : "?");
        g_clear_error(&err);
        g_object_unref(app);
        if (error)
            *error = paramErr;
        return Role::Failed;
    }
    if (g_application_get_is_remote(app)) {
        HandOver(app, paths, options.print);
        g_object_unref(app);
        return Role::HandedOver;
    }
    // Only the primary instance keeps the application object; the other outcomes have already
    // released it.
    s.app = app;
    if (options.quitOnTerminate)
        s.terminateSource = g_unix_signal_add(SIGTERM, OnTerminate, nullptr);
    OSErr posted;
    if (paths.empty())
        posted = PostOutsideEvent(kCoreEventClass, kAEOpenApplication, {});
    else
        posted
            = PostOutsideEvent(kCoreEventClass, options.print ? kAEPrintDocuments : kAEOpenDocuments, paths);
    if (error)
        *error = posted;
    return Role::Primary;
}

// May be called when nothing was started, or twice, because each resource is tested and then
// cleared.
void Stop()
{
    State& s = S();
    if (s.terminateSource)
        g_source_remove(s.terminateSource);
    s.terminateSource = 0;
    if (s.app) {
        // Replies to the last requests (a quit) still have to leave.
        if (GDBusConnection* bus = g_application_get_dbus_connection(s.app))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(s.app);
        s.app = nullptr;
    }
}

bool IsStarted() { return S().app != nullptr; }

} // namespace qb::session
