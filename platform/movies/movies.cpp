// Movies over a GStreamer playbin, and our controller bar.
#include "platform/movies/movies.h"

#include "platform/backend/backend.h"
#include "platform/images/graphics.h"
#include "platform/process/gestalt.h"
#include "platform/windows/windows.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

// One open movie. The streaming thread writes the frame fields through KeepSample and the main
// thread reads them, so frame and frameIsNew are touched under the lock once the pipeline runs.
// While port is null, drawing goes to whatever port is current.
struct MovieRecord {
    GstElement* playbin = nullptr;
    GstElement* appsink = nullptr;
    std::mutex lock; // guards the frame, written on the streaming thread
    GstSample* frame = nullptr;
    bool frameIsNew = false;
    bool hasVideo = false;
    int width = 0, height = 0;
    CGrafPtr port = nullptr;
    Rect box {};
    uint64_t serial = 0; // names the movie to sources run later on the main thread
    std::atomic<bool> showPending { false }; // a source to show the new frame is queued
    MovieControllerRecord* controller = nullptr;
};

// The bar and its state for one movie. Movie and controller point at each other, and whichever is
// disposed first clears the other's pointer, so a controller can outlive its movie; the MC calls
// check for a null movie before doing anything.
struct MovieControllerRecord {
    Movie movie = nullptr;
    Rect bounds {}; // movie box and bar
    RgnHandle clip = nullptr;
    Point clipOrigin {}; // the port's origin when the clip was given
    bool active = false;
    guint ticker = 0; // redraws the bar while playing
    bool keysEnabled = false;
    bool playing = false;
    long flags = 0;
    WindowRef window = nullptr;
};

namespace {

// The last result of OpenMovieFile or NewMovieFromFile. Success resets it to noErr, and
// CloseMovieFile leaves it alone.
OSErr gMoviesError = noErr;
std::mutex gSerialLock;
uint64_t gNextSerial = 1;
std::map<uint64_t, Movie> gLiveMovies; // touched on the main thread only
// Reference number to path. No descriptor is held: NewMovieFromFile turns the path into a URI, so
// a movie plays on after its number is closed.
std::map<short, std::string> gOpenFiles;
short gNextRefNum = 1;

bool StartGStreamer()
{
    // The static initialiser runs once, so a failed start is remembered and not tried again.
    static bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

bool CanMakePlaybin()
{
    if (!StartGStreamer())
        return false;
    // Looking up the factories builds no element, which makes this cheap enough to ask before each
    // movie. A factory that is found comes with a reference to drop.
    GstElementFactory* pb = gst_element_factory_find("playbin");
    GstElementFactory* sink = gst_element_factory_find("appsink");
    bool ok = pb && sink;
    if (pb)
        gst_object_unref(pb);
    if (sink)
        gst_object_unref(sink);
    return ok;
}

// "qtim" answers whether movies can play.
const bool gGestaltInstalled = [] {
    // Installed during static initialisation, but GStreamer starts only when the probe is run.
    // When movies cannot play the selector is still answered, with 0.
    qb::process::SetGestaltProbe(FourCC("qtim"), [](SInt32* r) {
        *r = CanMakePlaybin() ? 0x07000000 : 0;
        return true;
    });
    return true;
}();

gboolean ShowNewFrame(gpointer serial);

// Runs on a streaming thread. The pulled sample belongs to us and replaces the one held, so the
// record keeps just the newest frame. A null sample means there was nothing to pull and is no
// error.
GstFlowReturn KeepSample(GstAppSink* sink, Movie movie, bool preroll)
{
    GstSample* s = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!s)
        return GST_FLOW_OK;
    {
        std::lock_guard<std::mutex> g(movie->lock);
        if (movie->frame)
            gst_sample_unref(movie->frame);
        movie->frame = s;
        movie->frameIsNew = true;
    }
    // The main thread draws it from an idle source (or at the next null event).
    if (!movie->showPending.exchange(true))
        g_idle_add(ShowNewFrame, reinterpret_cast<gpointer>(uintptr_t(movie->serial)));
    return GST_FLOW_OK;
}

GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data)
{
    return KeepSample(sink, static_cast<Movie>(data), true);
}
GstFlowReturn OnSample(GstAppSink* sink, gpointer data)
{
    return KeepSample(sink, static_cast<Movie>(data), false);
}

// Only the file itself is read: a source other than a file source is refused.
void OnSourceSetup(GstElement*, GstElement* source, gpointer)
{
    GstElementFactory* f = gst_element_get_factory(source);
    const char* name = f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : "";
    // A locked element does not follow the playbin's state changes, so it is not started along
    // with the rest of the pipeline.
    if (g_strcmp0(name, "filesrc") != 0)
        gst_element_set_locked_state(source, TRUE);
}

bool RegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The frame as pixels, or empty.
qb::images::Raster FrameRaster(Movie m)
{
    qb::images::Raster r;
    // Held during the whole copy, since KeepSample may otherwise release this sample while its
    // bytes are being read.
    std::lock_guard<std::mutex> g(m->lock);
    if (!m->frame)
        return r;
    GstCaps* caps = gst_sample_get_caps(m->frame);
    GstBuffer* buf = gst_sample_get_buffer(m->frame);
    GstStructure* st = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    int w = 0, h = 0;
    if (!st || !buf || !gst_structure_get_int(st, "width", &w) || !gst_structure_get_int(st, "height", &h)
        || w <= 0 || h <= 0 || size_t(w) * size_t(h) > qb::images::kMaxRasterPixels)
        return r;
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_READ))
        return r;
    size_t stride = (size_t(w) * 4 + 3) & ~size_t(3);
    // A buffer shorter than its caps promise yields the empty raster and is not read past its end.
    // At four bytes a pixel the rows need no padding: 5 pixels give a stride of 20.
    if (map.size >= stride * size_t(h)) {
        r.width = w;
        r.height = h;
        r.argb.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = map.data + stride * size_t(y);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + size_t(x) * 4; // B, G, R, x
                // The fourth byte carries no alpha, so the pixel is made opaque: bytes 0x10, 0x20,
                // 0x30 become 0xFF302010.
                r.argb[size_t(y) * w + x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    }
    gst_buffer_unmap(buf, &map);
    return r;
}

// Position or length in nanoseconds. A failed query and an unknown value both come back as 0, so
// callers must check for 0 before dividing by a length.
gint64 Query(GstElement* e, bool duration)
{
    gint64 v = 0;
    bool ok = duration ? gst_element_query_duration(e, GST_FORMAT_TIME, &v)
                       : gst_element_query_position(e, GST_FORMAT_TIME, &v);
    return ok && v > 0 ? v : 0;
}

// ---- The bar: [play] [track ........] [volume]
constexpr short kButton = qb::movies::kBarHeight;
constexpr short kVolumeWidth = 40;

// The bottom 16 pixels of the bounds: a controller from 0 to 256 has its bar from 240 to 256.
// Bounds lower than the bar or without width give an empty rectangle, which DrawBar skips and no
// click can hit.
Rect BarOf(MovieController mc)
{
    Rect b = mc->bounds;
    if (b.bottom - b.top < qb::movies::kBarHeight || b.right <= b.left)
        return Rect {};
    b.top = short(b.bottom - qb::movies::kBarHeight);
    return b;
}
Rect PlayRect(const Rect& bar) { return Rect { bar.top, bar.left, bar.bottom, short(bar.left + kButton) }; }
// The last 40 pixels, but starting no further left than the end of the play button. In a bar from
// 0 to 50 it starts at 16, not 10.
Rect VolumeRect(const Rect& bar)
{
    return Rect { bar.top, short(std::max<int>(bar.left + kButton, bar.right - kVolumeWidth)), bar.bottom,
        bar.right };
}
// What is left between button and volume, with 4 pixels of gap on each side: 20 to 276 in a bar
// from 0 to 320. In a narrow bar left and right meet, and DrawBar leaves the track out.
Rect TrackRect(const Rect& bar)
{
    return Rect { short(bar.top + 6), short(bar.left + kButton + 4), short(bar.bottom - 6),
        short(std::max<int>(bar.left + kButton + 4, VolumeRect(bar).left - 4)) };
}

bool In(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

void DrawBar(MovieController mc)
{
    Rect bar = BarOf(mc);
    if (bar.right <= bar.left)
        return;
    RGBColor face { 0xDDDD, 0xDDDD, 0xDDDD }, dark { 0x4444, 0x4444, 0x4444 },
        fill { 0x3333, 0x6666, 0xCCCC };
    RGBForeColor(&face);
    PaintRect(&bar);
    RGBForeColor(&dark);
    FrameRect(&bar);
    // Play: a triangle; playing: two bars.
    Rect p = PlayRect(bar);
    short cx = short(p.left + 5), cy = short((p.top + p.bottom) / 2);
    if (mc->playing) {
        Rect a { short(cy - 4), cx, short(cy + 5), short(cx + 2) };
        Rect b { short(cy - 4), short(cx + 4), short(cy + 5), short(cx + 6) };
        PaintRect(&a);
        PaintRect(&b);
    } else {
        // Five columns, each two pixels shorter than the one before: the first runs from cy - 4 to
        // cy + 4, the last is the single point at cy.
        for (short i = 0; i < 5; ++i) {
            MoveTo(short(cx + i), short(cy - 4 + i));
            LineTo(short(cx + i), short(cy + 4 - i));
        }
    }
    MoveTo(short(p.right - 1), short(bar.top + 1));
    LineTo(short(p.right - 1), short(bar.bottom - 2));
    // Track and thumb.
    Rect t = TrackRect(bar);
    if (t.right > t.left) {
        FrameRect(&t);
        gint64 len = Query(mc->movie->playbin, true), pos = Query(mc->movie->playbin, false);
        // The thumb's centre. On a track from 20 to 276, half way through gives 20 + 255 * 0.5,
        // cut to 147, and the thumb covers 145 to 150. With no known length it rests at the left
        // end.
        short x = short(t.left + (len > 0 ? (t.right - t.left - 1) * double(pos) / double(len) : 0));
        Rect thumb { short(bar.top + 3), short(x - 2), short(bar.bottom - 3), short(x + 3) };
        RGBForeColor(&fill);
        PaintRect(&thumb);
        RGBForeColor(&dark);
    }
    // Volume: a wedge filled up to the level.
    Rect v = VolumeRect(bar);
    double level = qb::movies::Volume(mc);
    short w = short(v.right - v.left - 8);
    for (short i = 0; i < w; ++i) {
        // The column's height grows from 2 at the left. With w at 32, column 16 is 2 + 10 * 16 /
        // 32 = 7 high and column 31 is 11. A level of 0.5 fills columns 0 to 16; the others are
        // drawn in the face colour and vanish into the bar.
        short hgt = short(2 + (qb::movies::kBarHeight - 6) * i / std::max<short>(w, 1));
        if (i <= short(level * w))
            RGBForeColor(&fill);
        else
            RGBForeColor(&face);
        MoveTo(short(v.left + 4 + i), short(bar.bottom - 3));
        LineTo(short(v.left + 4 + i), short(bar.bottom - 3 - hgt));
    }
    ForeColor(blackColor);
}

// Draws frame and bar in the movie's port, within the controller's clip if one was set, then puts
// back the clip and the current port. It leaves the origin alone, so the caller must have it
// right; DrawFromSource sets it for draws started by the main loop.
void DrawController(MovieController mc)
{
    Movie m = mc->movie;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (m->port)
        SetPort(GrafPtr(m->port));
    RgnHandle oldClip = nullptr;
    if (mc->clip) {
        oldClip = NewRgn();
        GetClip(oldClip);
        SetClip(mc->clip);
    }
    Rect area = qb::movies::MovieArea(mc);
    if (area.right > area.left && area.bottom > area.top) {
        qb::images::Raster r = FrameRaster(m);
        if (!r.empty())
            qb::images::DrawRaster(r, area);
        else {
            ForeColor(blackColor);
            PaintRect(&area);
        }
    }
    DrawBar(mc);
    if (oldClip) {
        SetClip(oldClip);
        DisposeRgn(oldClip);
    }
    SetPort(saved);
}

// Draws outside the pane's own drawing: with the origin and clip the pane last gave.
void DrawFromSource(MovieController mc)
{
    Movie m = mc->movie;
    // Without a port or a clip there is no known place to draw, so nothing happens until MCSetClip
    // has been given a region.
    if (!m->port || !mc->clip)
        return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(GrafPtr(m->port));
    Rect b;
    // The port's bounds carry its present origin in left and top; they are kept so that SetOrigin
    // can restore it after the draw.
    GetPortBounds(m->port, &b);
    SetOrigin(mc->clipOrigin.h, mc->clipOrigin.v);
    DrawController(mc);
    SetOrigin(b.left, b.top);
    SetPort(saved);
}

Movie LiveMovie(gpointer serial)
{
    auto it = gLiveMovies.find(uint64_t(reinterpret_cast<uintptr_t>(serial)));
    return it == gLiveMovies.end() ? nullptr : it->second;
}

gboolean ShowNewFrame(gpointer serial)
{
    Movie m = LiveMovie(serial);
    // Cleared before the frame flag is read. A frame that lands in between queues another source,
    // which at worst finds nothing new; clearing it afterwards could leave that frame with no
    // source to show it.
    if (m)
        m->showPending = false;
    if (!m || !m->controller)
        return G_SOURCE_REMOVE;
    bool isNew = false;
    {
        std::lock_guard<std::mutex> g(m->lock);
        isNew = m->frameIsNew;
        m->frameIsNew = false;
    }
    if (isNew)
        DrawFromSource(m->controller);
    return G_SOURCE_REMOVE;
}

void PollBus(MovieController mc);

// Runs every 250 ms during play. PollBus may stop the movie, in which case one last draw shows the
// stopped bar. The ticker id is zeroed before the source ends, so StopTicker does not remove a
// source that is gone and SetPlaying can start a new one.
gboolean TickPlaying(gpointer serial)
{
    Movie m = LiveMovie(serial);
    if (!m || !m->controller)
        return G_SOURCE_REMOVE;
    PollBus(m->controller);
    if (!m->controller->playing) {
        m->controller->ticker = 0;
        DrawFromSource(m->controller);
        return G_SOURCE_REMOVE;
    }
    DrawFromSource(m->controller);
    return G_SOURCE_CONTINUE;
}

void StopTicker(MovieController mc)
{
    if (mc->ticker)
        g_source_remove(mc->ticker);
    mc->ticker = 0;
}

// Pausing leaves the ticker to end itself at its next tick. If play resumes before that, the
// ticker is still set and no second one is started.
void SetPlaying(MovieController mc, bool play)
{
    mc->playing = play;
    gst_element_set_state(mc->movie->playbin, play ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    if (play && !mc->ticker)
        mc->ticker
            = g_timeout_add(250, TickPlaying, reinterpret_cast<gpointer>(uintptr_t(mc->movie->serial)));
}

// The target is held between 0 and the length, so stepping back a second from 0.4 s lands on the
// start. With an unknown length the upper limit is 0 and every seek goes to the start.
void SeekTo(MovieController mc, gint64 pos)
{
    gint64 len = Query(mc->movie->playbin, true);
    pos = std::clamp<gint64>(pos, 0, std::max<gint64>(len, 0));
    gst_element_seek_simple(
        mc->movie->playbin, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), pos);
    // A flushing seek finishes later on other threads. Waiting up to two seconds lets the pipeline
    // settle before the caller redraws from its position.
    gst_element_get_state(mc->movie->playbin, nullptr, nullptr, 2 * GST_SECOND);
}

void SetVolume(MovieController mc, double v)
{
    g_object_set(mc->movie->playbin, "volume", std::clamp(v, 0.0, 1.0), nullptr);
}

// The end of the movie stops it at its start; errors stop it.
void PollBus(MovieController mc)
{
    GstBus* bus = gst_element_get_bus(mc->movie->playbin);
    // The filtered pop discards the messages of other kinds that it passes, so the bus is drained
    // as well.
    while (GstMessage* msg = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        SetPlaying(mc, false);
        SeekTo(mc, 0);
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
}

} // namespace

OSErr EnterMovies() { return CanMakePlaybin() ? OSErr(noErr) : OSErr(movieToolboxUninitialized); }
void ExitMovies() { }
OSErr GetMoviesError() { return gMoviesError; }

OSErr OpenMovieFile(const FSSpec* file, short* resRefNum, SInt8 permission)
{
    if (!file || !resRefNum || permission != fsRdPermMovie)
        return gMoviesError = paramErr;
    std::string path;
    if (qb::files::PathOf(*file, path) != noErr)
        return gMoviesError = fnfErr;
    struct stat st;
    // Checked apart from RegularFile to tell the errors apart: a missing path answers fnfErr,
    // while a directory gets past here and answers paramErr.
    if (::stat(path.c_str(), &st) != 0)
        return gMoviesError = fnfErr;
    if (!RegularFile(path))
        return gMoviesError = paramErr;
    *resRefNum = gNextRefNum++;
    // Keeps the numbers positive: after 32767 the next one is 1.
    if (gNextRefNum <= 0)
        gNextRefNum = 1;
    gOpenFiles[*resRefNum] = path;
    return gMoviesError = noErr;
}

OSErr CloseMovieFile(short resRefNum) { return gOpenFiles.erase(resRefNum) ? noErr : paramErr; }

// Builds the pipeline, pauses it and waits for the first frame, whose size becomes the movie's
// natural size. This blocks the caller for up to ten seconds. After the first checks *movie is
// null, and it is set only on success.
OSErr NewMovieFromFile(Movie* movie, short resRefNum, short* resID, StringPtr, short, Boolean* changed)
{
    if (changed)
        *changed = false;
    if (!movie)
        return gMoviesError = paramErr;
    *movie = nullptr;
    auto it = gOpenFiles.find(resRefNum);
    if (it == gOpenFiles.end())
        return gMoviesError = paramErr;
    if (!CanMakePlaybin())
        return gMoviesError = movieToolboxUninitialized;
    gchar* uri = g_filename_to_uri(it->second.c_str(), nullptr, nullptr);
    if (!uri)
        return gMoviesError = fnfErr;
    auto* m = new MovieRecord;
    {
        std::lock_guard<std::mutex> g(gSerialLock);
        m->serial = gNextSerial++;
    }
    gLiveMovies[m->serial] = m;
    m->playbin = gst_element_factory_make("playbin", nullptr);
    m->appsink = gst_element_factory_make("appsink", nullptr);
    GstElement* audio
        = gst_element_factory_make(qb::backend::IsHeadless() ? "fakesink" : "autoaudiosink", nullptr);
    // At this point no element has been handed to the playbin, so each one that was made must be
    // released here by itself.
    if (!m->playbin || !m->appsink || !audio) {
        g_free(uri);
        if (audio)
            gst_object_unref(audio);
        if (m->appsink)
            gst_object_unref(m->appsink);
        if (m->playbin)
            gst_object_unref(m->playbin);
        gLiveMovies.erase(m->serial);
        delete m;
        return gMoviesError = movieToolboxUninitialized;
    }
    // A fakesink does not wait for the clock by default; without sync the sound would run through
    // as fast as it decodes.
    if (qb::backend::IsHeadless())
        g_object_set(audio, "sync", TRUE, nullptr);
    // FrameRaster reads four bytes a pixel in this order, so the two must change together.
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
    g_object_set(m->appsink, "caps", caps, "max-buffers", 2, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks cb {};
    cb.new_preroll = OnPreroll;
    cb.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(m->appsink), &cb, m, nullptr);
    // The factory's reference is floating and passes to the playbin. This one is the record's own,
    // and DisposeMovie drops it.
    gst_object_ref(m->appsink);
    g_object_set(m->playbin, "uri", uri, "video-sink", m->appsink, "audio-sink", audio, nullptr);
    g_free(uri);
    g_signal_connect(m->playbin, "source-setup", G_CALLBACK(OnSourceSetup), nullptr);
    gst_element_set_state(m->playbin, GST_STATE_PAUSED);
    GstState state = GST_STATE_NULL;
    GstStateChangeReturn ret = gst_element_get_state(m->playbin, &state, nullptr, 10 * GST_SECOND);
    // Preroll may fail outright or just not finish in time; in the second case the state is not
    // yet PAUSED. The record is complete by now, so DisposeMovie can take it down.
    if (ret == GST_STATE_CHANGE_FAILURE || state != GST_STATE_PAUSED) {
        DisposeMovie(m);
        return gMoviesError = invalidMovie;
    }
    gint nVideo = 0;
    g_object_get(m->playbin, "n-video", &nVideo, nullptr);
    m->hasVideo = nVideo > 0;
    if (m->hasVideo) {
        // The size is that of the prerolled frame. If the frame cannot be turned into pixels the
        // size is 0 by 0, and the movie then counts as having no video.
        qb::images::Raster first = FrameRaster(m);
        m->width = first.width;
        m->height = first.height;
        m->hasVideo = m->width > 0 && m->height > 0;
    }
    m->box = Rect { 0, 0, short(m->height), short(m->width) };
    if (resID)
        *resID = 1;
    *movie = m;
    return gMoviesError = noErr;
}

void DisposeMovie(Movie m)
{
    if (!m)
        return;
    // Taken out of the map first, so that idle and timer sources still queued find no movie under
    // the serial and end.
    gLiveMovies.erase(m->serial);
    if (m->controller)
        m->controller->movie = nullptr;
    // Stops the streaming threads. The sink callbacks hold the bare record pointer, so this must
    // come before the frame is released and the record deleted.
    gst_element_set_state(m->playbin, GST_STATE_NULL);
    gst_object_unref(m->playbin);
    gst_object_unref(m->appsink);
    if (m->frame)
        gst_sample_unref(m->frame);
    delete m;
}

void SetMovieProgressProc(Movie, long, long) { }
void SetMovieGWorld(Movie m, CGrafPtr port, GDHandle)
{
    if (m)
        m->port = port;
}
void GetMovieBox(Movie m, Rect* box)
{
    if (m && box)
        *box = m->box;
}
void SetMovieBox(Movie m, const Rect* box)
{
    if (m && box)
        m->box = *box;
}
void GetMovieNaturalBoundsRect(Movie m, Rect* r)
{
    if (!r)
        return;
    *r = Rect {};
    if (m && m->hasVideo)
        *r = Rect { 0, 0, short(std::min(m->height, 32767)), short(std::min(m->width, 32767)) };
}
Boolean PtInMovie(Movie m, Point pt) { return m && In(m->box, pt); }

// movieRect is the movie box alone and the bar is added below it: a box from 0 to 240 gives bounds
// from 0 to 256. The caller owns the controller; disposing of the movie does not free it.
MovieController NewMovieController(Movie movie, const Rect* movieRect, long)
{
    if (!movie || !movieRect)
        return nullptr;
    auto* mc = new MovieControllerRecord;
    mc->movie = movie;
    mc->bounds = *movieRect;
    mc->bounds.bottom = short(mc->bounds.bottom + qb::movies::kBarHeight);
    movie->box = *movieRect;
    movie->controller = mc;
    return mc;
}

void DisposeMovieController(MovieController mc)
{
    if (!mc)
        return;
    StopTicker(mc);
    if (mc->movie)
        mc->movie->controller = nullptr;
    if (mc->clip)
        DisposeRgn(mc->clip);
    delete mc;
}

MovieComponentResult MCDoAction(MovieController mc, short action, void* params)
{
    if (!mc || !mc->movie)
        return badComponentInstance;
    switch (action) {
    case mcActionDraw:
        DrawController(mc);
        return noErr;
    case mcActionSetKeysEnabled:
        // For the two set actions params is the value itself, not a pointer to it: here anything
        // but null turns keys on.
        mc->keysEnabled = params != nullptr;
        return noErr;
    case mcActionSetFlags:
        mc->flags = long(reinterpret_cast<intptr_t>(params));
        return noErr;
    case mcActionGetFlags:
        if (params)
            *static_cast<long*>(params) = mc->flags;
        return noErr;
    case mcActionGetCursorSettingEnabled:
        if (params)
            *static_cast<Boolean*>(params) = false; // our bar leaves the cursor to the pane
        return noErr;
    case mcActionSetUseBadge:
    case mcActionSetDragEnabled:
        return noErr;
    default:
        return badComponentSelector;
    }
}

// Copies the region, so the caller keeps its own. A null clip removes ours, which also stops the
// draws made from main loop sources.
MovieComponentResult MCSetClip(MovieController mc, RgnHandle clip, RgnHandle)
{
    if (!mc || !mc->movie)
        return badComponentInstance;
    if (!clip) {
        if (mc->clip)
            DisposeRgn(mc->clip);
        mc->clip = nullptr;
        return noErr;
    }
    if (!mc->clip)
        mc->clip = NewRgn();
    CopyRgn(clip, mc->clip);
    if (mc->movie->port) {
        Rect b;
        GetPortBounds(mc->movie->port, &b);
        // The clip is in the port's coordinates of this moment, so the origin is noted with it;
        // DrawFromSource sets both together.
        mc->clipOrigin = Point { b.top, b.left };
    }
    return noErr;
}

MovieComponentResult MCSetControllerBoundsRect(MovieController mc, const Rect* bounds)
{
    if (!mc || !mc->movie || !bounds)
        return mc && mc->movie ? MovieComponentResult(paramErr) : badComponentInstance;
    mc->bounds = *bounds;
    // The box follows the bounds, so PtInMovie and GetMovieBox agree with where frames are drawn.
    // It becomes empty when the bounds are no taller than the bar.
    mc->movie->box = qb::movies::MovieArea(mc);
    return noErr;
}

MovieComponentResult MCGetControllerBoundsRect(MovieController mc, Rect* bounds)
{
    if (!mc || !mc->movie || !bounds)
        return mc && mc->movie ? MovieComponentResult(paramErr) : badComponentInstance;
    *bounds = mc->bounds;
    return noErr;
}

// The window noted here is the one MCIsPlayerEvent compares clicks and activations with; until it
// is set, neither is acted on.
MovieComponentResult MCActivate(MovieController mc, WindowRef window, Boolean activate)
{
    if (!mc || !mc->movie)
        return badComponentInstance;
    mc->window = window;
    mc->active = activate;
    return noErr;
}

MovieComponentResult MCClick(MovieController mc, WindowRef, Point where, long, long)
{
    if (!mc || !mc->movie)
        return badComponentInstance;
    Rect bar = BarOf(mc);
    if (!In(bar, where))
        return 0;
    if (In(PlayRect(bar), where)) {
        SetPlaying(mc, !mc->playing);
    } else if (In(VolumeRect(bar), where)) {
        Rect v = VolumeRect(bar);
        // The inverse of the wedge in DrawBar: with the slider from 280 to 320, a click at 300
        // gives (300 - 280 - 4) / 32 = 0.5. Clicks in the 4 pixel margins fall outside 0 to 1 and
        // SetVolume clamps them.
        SetVolume(mc, double(where.h - v.left - 4) / std::max(1, v.right - v.left - 8));
    } else {
        Rect t = TrackRect(bar);
        // Matches the thumb's formula in DrawBar: on a track from 20 to 276, pixel 20 is the start
        // and 275 the end. Any bar click outside button and volume comes here, so those in the
        // gaps clamp to an end.
        double f = std::clamp(double(where.h - t.left) / std::max(1, t.right - t.left - 1), 0.0, 1.0);
        SeekTo(mc, gint64(f * double(Query(mc->movie->playbin, true))));
    }
    DrawController(mc);
    return 1;
}

MovieComponentResult MCKey(MovieController mc, SInt8 key, long modifiers)
{
    if (!mc || !mc->movie)
        return badComponentInstance;
    gint64 step = (modifiers & optionKey) ? 10 * GST_SECOND : GST_SECOND;
    switch (uint8_t(key)) {
    case ' ':
    case '\r':
        SetPlaying(mc, !mc->playing);
        break;
    case 28:
        SeekTo(mc, Query(mc->movie->playbin, false) - step);
        break;
    case 29:
        SeekTo(mc, Query(mc->movie->playbin, false) + step);
        break;
    case 30:
        SetVolume(mc, qb::movies::Volume(mc) + 0.1);
        break;
    case 31:
        SetVolume(mc, qb::movies::Volume(mc) - 0.1);
        break;
    default:
        return 0;
    }
    DrawController(mc);
    return 1;
}

MovieComponentResult MCIsPlayerEvent(MovieController mc, const EventRecord* e)
{
    if (!mc || !mc->movie || !e)
        return 0;
    switch (e->what) {
    case nullEvent:
    case osEvt: {
        PollBus(mc);
        bool redraw = false;
        {
            // The flag is shared with ShowNewFrame: whichever comes first clears it, and the other
            // does not draw the frame a second time for it.
            std::lock_guard<std::mutex> g(mc->movie->lock);
            redraw = mc->movie->frameIsNew;
            mc->movie->frameIsNew = false;
        }
        // While playing it draws even without a new frame, to keep the thumb moving. The answer is
        // still 0, so the application handles the event too.
        if (redraw || mc->playing)
            DrawController(mc);
        return 0;
    }
    case activateEvt:
        // Noted, and left for the window to handle too.
        if (mc->window && reinterpret_cast<WindowRef>(e->message) == mc->window)
            mc->active = (e->modifiers & activeFlag) != 0;
        return 0;
    case mouseDown: {
        WindowRef w = nullptr;
        if (FindWindow(e->where, &w) != inContent || w != mc->window || !mc->window)
            return 0;
        GrafPtr saved = nullptr;
        GetPort(&saved);
        // GlobalToLocal converts for the current port, so the window's port is made current for
        // the conversion and the old one put back before the click is handled.
        SetPort(GetWindowPort(w));
        Point local = e->where;
        GlobalToLocal(&local);
        SetPort(saved);
        return MCClick(mc, w, local, long(e->when), e->modifiers);
    }
    case keyDown:
    case autoKey:
        if (!mc->active || !mc->keysEnabled)
            return 0;
        return MCKey(mc, SInt8(e->message & 0xFF), e->modifiers);
    default:
        return 0;
    }
}

namespace qb::movies {

bool CanPlayMovies() { return CanMakePlaybin(); }
bool HasVideo(Movie m) { return m && m->hasVideo; }
bool IsPlaying(MovieController mc) { return mc && mc->playing; }
double Volume(MovieController mc)
{
    double v = 0;
    if (mc && mc->movie)
        g_object_get(mc->movie->playbin, "volume", &v, nullptr);
    return v;
}
double Seconds(Movie m) { return m ? double(Query(m->playbin, true)) / double(GST_SECOND) : 0; }
Rect BarRect(MovieController mc) { return mc ? BarOf(mc) : Rect {}; }
// Bounds from 0 to 256 give 0 to 240. At exactly 16 high this is empty while BarOf still returns a
// bar, which is the controller of a sound-only movie.
Rect MovieArea(MovieController mc)
{
    if (!mc || mc->bounds.bottom - mc->bounds.top <= kBarHeight)
        return Rect {};
    Rect r = mc->bounds;
    r.bottom = short(r.bottom - kBarHeight);
    return r;
}

} // namespace qb::movies
