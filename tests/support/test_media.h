// Tiny media files made at test time with GStreamer's own elements: a short tone as WAV (sound
// only) and a few frames of the test pattern as a small AVI movie. Header only; the test links
// GStreamer through the movie layer.
#pragma once

#include <gst/gst.h>

#include <string>

namespace qb::test {

// Runs a pipeline description to its end; true when it ended without an error.
inline bool RunPipeline(const std::string& description)
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false;
    GstElement* p = gst_parse_launch(description.c_str(), nullptr);
    if (!p)
        return false;
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    GstMessage* m = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    return ok;
}

// Half a second of a tone.
inline bool MakeSoundFile(const std::string& path)
{
    return RunPipeline("audiotestsrc num-buffers=22 samplesperbuffer=1000 ! audio/x-raw,rate=44100 ! "
                       "wavenc ! filesink location=\""
        + path + "\"");
}

// Ten frames of width x height of the colour-bar pattern.
inline bool MakeMovieFile(const std::string& path, int width = 64, int height = 48)
{
    return RunPipeline("videotestsrc num-buffers=10 ! video/x-raw,width=" + std::to_string(width) + ",height="
        + std::to_string(height) + ",framerate=10/1 ! jpegenc ! avimux ! filesink location=\"" + path + "\"");
}

} // namespace qb::test
