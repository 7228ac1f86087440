// File probes: gdk-pixbuf for pictures, GStreamer's discoverer for movies and sounds.
#include "platform/sound/probes.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <sys/stat.h>

namespace qb::media {

namespace {

// Tells whether a file is a picture, or a movie or sound, by letting the media libraries inspect
// it. Both probes first turn away whatever is not a regular file. The timeout limits how long the
// discoverer may spend on one file.
constexpr GstClockTime kProbeTimeout = 5 * GST_SECOND;

// Follows symbolic links, so a link to a regular file passes, while folders, pipes and devices do
// not.
bool RegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool IsPictureFile(const std::string& path)
{
    if (!RegularFile(path))
        return false;
    gint w = 0, h = 0;
    // The returned format belongs to gdk-pixbuf and is not freed.
    return gdk_pixbuf_get_file_info(path.c_str(), &w, &h) != nullptr && w > 0 && h > 0;
}

bool ProbeMovie(const std::string& path, MovieInfo* info)
{
    if (!RegularFile(path))
        return false;
    // Initialisation runs once per process and its result is kept, so after a failure later calls
    // return false at once.
    static bool started = gst_init_check(nullptr, nullptr, nullptr);
    if (!started)
        return false;
    GstDiscoverer* discoverer = gst_discoverer_new(kProbeTimeout, nullptr);
    if (!discoverer)
        return false;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    GstDiscovererInfo* found = uri ? gst_discoverer_discover_uri(discoverer, uri, nullptr) : nullptr;
    g_free(uri);
    MovieInfo m;
    bool ok = false;
    if (found && gst_discoverer_info_get_result(found) == GST_DISCOVERER_OK) {
        GList* videos = gst_discoverer_info_get_video_streams(found);
        for (GList* l = videos; l; l = l->next) {
            auto* v = static_cast<GstDiscovererVideoInfo*>(l->data);
            // Skips stills such as cover art, and every video stream after the first real one. A
            // song with a cover therefore counts as sound only.
            if (gst_discoverer_video_info_is_image(v) || m.hasVideo)
                continue;
            m.hasVideo = true;
            m.width = int(gst_discoverer_video_info_get_width(v));
            m.height = int(gst_discoverer_video_info_get_height(v));
        }
        gst_discoverer_stream_info_list_free(videos);
        GList* audios = gst_discoverer_info_get_audio_streams(found);
        m.hasAudio = audios != nullptr;
        gst_discoverer_stream_info_list_free(audios);
        // Durations are in nanoseconds: 2500000000 becomes 2.5 seconds.
        m.seconds = double(gst_discoverer_info_get_duration(found)) / double(GST_SECOND);
        ok = m.hasVideo || m.hasAudio;
    }
    if (found)
        g_object_unref(found);
    g_object_unref(discoverer);
    // The caller's structure is written only on success.
    if (ok && info)
        *info = m;
    return ok;
}

} // namespace qb::media
