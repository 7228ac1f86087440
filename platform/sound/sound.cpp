// The beep, and sound channels playing decoded "snd " data through a GStreamer pipeline:
// appsrc (16-bit little-endian) -> audioconvert -> audioresample -> the audio sink (headless: a
// sink that discards, without waiting on a clock). The bus is polled; no GLib loop is needed.
#include "platform/sound/sound.h"
#include "platform/sound/sndformat.h"
#include "platform/sound/sound_headless.h"

#include "platform/backend/backend.h"
#include "platform/memory/memory.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <vector>

// A channel's playback state. The pipeline is owned here and null while nothing is loaded; playing
// turns true only after the pipeline has accepted the change to PLAYING, and Stop resets both
// together.
struct Player {
    GstElement* pipeline = nullptr;
    bool playing = false;
};

namespace {

// Filled by Play before it decides whether the sound can be heard, and kept until ResetSounds.
std::vector<qb::headless::PlayedSound> gPlayed;

bool StartGStreamer()
{
    // The static makes GStreamer start on the first sound only; a failure is remembered too, so
    // later sounds do not try again.
    static bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

// An element must be in the NULL state before its last reference goes, hence the order here. A
// second call finds a null pipeline and returns.
void Stop(Player* p)
{
    if (!p || !p->pipeline)
        return;
    gst_element_set_state(p->pipeline, GST_STATE_NULL);
    gst_object_unref(p->pipeline);
    p->pipeline = nullptr;
    p->playing = false;
}

// Whether the sound still plays (end of stream and errors end it).
bool StillPlaying(Player* p)
{
    if (!p || !p->pipeline || !p->playing)
        return false;
    GstBus* bus = gst_element_get_bus(p->pipeline);
    // Takes what is already queued without waiting. Messages of other types in front of a match
    // are dropped.
    while (GstMessage* m = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        p->playing = false;
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    // A finished sound is torn down here, so polling is also what releases the pipeline of an
    // asynchronous sound that ended on its own.
    if (!p->playing)
        Stop(p);
    return p->playing;
}

// Loads the whole sound into appsrc before anything runs, so no callback has to feed it later.
// Returns null when an element is not installed or the elements do not link.
GstElement* MakePipeline(const qb::sound::Decoded& sound)
{
    bool headless = qb::backend::IsHeadless();
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = gst_element_factory_make(headless ? "fakesink" : "autoaudiosink", nullptr);
    // Nothing is in the pipeline yet, so each element that was made has to be released by itself.
    if (!pipeline || !src || !convert || !resample || !sink) {
        for (GstElement* e : { pipeline, src, convert, resample, sink })
            if (e)
                gst_object_unref(e);
        return nullptr;
    }
    if (headless)
        g_object_set(sink, "sync", FALSE, nullptr);
    // Raw samples carry no header: these caps are all the later elements know about the layout of
    // the bytes.
    GstCaps* caps
        = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
            "interleaved", "rate", G_TYPE_INT, sound.rate, "channels", G_TYPE_INT, sound.channels, nullptr);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    // The bin now owns the elements; from here on, releasing the pipeline releases them too.
    gst_bin_add_many(GST_BIN(pipeline), src, convert, resample, sink, nullptr);
    if (!gst_element_link_many(src, convert, resample, sink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    size_t bytes = sound.samples.size() * 2;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        for (size_t i = 0; i < sound.samples.size(); ++i) {
            // Writes the low byte first whatever the host's byte order: -2 is 0xFFFE and is stored
            // as FE FF.
            uint16_t v = uint16_t(sound.samples[i]);
            map.data[2 * i] = uint8_t(v);
            map.data[2 * i + 1] = uint8_t(v >> 8);
        }
        gst_buffer_unmap(buffer, &map);
    }
    GST_BUFFER_PTS(buffer) = 0;
    // Nanoseconds: 11025 frames at 22050 Hz give 500000000. The helper keeps the product of frames
    // and GST_SECOND from overflowing 64 bits.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(sound.Frames(), GST_SECOND, guint64(sound.rate));
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer); // takes the buffer
    // Queued behind the buffer, this leads to the end-of-stream message that StillPlaying looks
    // for.
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    return pipeline;
}

OSErr Play(Player* p, const qb::sound::Decoded& sound)
{
    // A player holds one pipeline; without this the old one would be overwritten below and never
    // released.
    Stop(p);
    gPlayed.push_back({ sound.rate, sound.channels, sound.Frames(), sound.compressed });
    if (sound.compressed || sound.samples.empty() || !StartGStreamer())
        return noErr; // nothing we can play: silence
    p->pipeline = MakePipeline(sound);
    if (!p->pipeline)
        return noErr;
    // The change may also finish later; that counts as playing, and an error after this point
    // arrives on the bus.
    if (gst_element_set_state(p->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        Stop(p); // no audio output here: silence
        return noErr;
    }
    p->playing = true;
    return noErr;
}

} // namespace

void SysBeep(short) { qb::backend::Current().Beep(); }

OSErr SndNewChannel(SndChannelPtr* chan, short synth, long, SndCallBackUPP userRoutine)
{
    if (!chan)
        return paramErr;
    if (synth != 0 && synth != sampledSynth)
        return badChannel;
    if (!*chan)
        *chan = new SndChannel;
    (*chan)->callBack = userRoutine;
    (*chan)->player = new Player;
    return noErr;
}

OSErr SndDisposeChannel(SndChannelPtr chan, Boolean)
{
    if (!chan || !chan->player)
        return badChannel;
    // Player has no destructor that would release the pipeline, so it must be stopped before the
    // delete.
    Stop(chan->player);
    delete chan->player;
    chan->player = nullptr;
    delete chan;
    return noErr;
}

OSErr SndPlay(SndChannelPtr chan, SndListHandle sndHandle, Boolean async)
{
    Handle h = reinterpret_cast<Handle>(sndHandle);
    if (!h || !*h)
        return nilHandleErr;
    if (chan && !chan->player)
        return badChannel;
    // Decoding comes before Play, so unreadable data returns its error and leaves the channel's
    // current sound running.
    qb::sound::Decoded sound;
    if (OSErr err
        = qb::sound::DecodeSnd(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), sound))
        return err;
    // The samples were copied into the pipeline's buffer, so the decoded sound may go out of scope
    // while the channel plays on.
    if (chan && async)
        return Play(chan->player, sound);
    // Synchronously, on the given channel or a temporary one; bounded by the sound's length.
    Player temporary;
    Player* p = chan ? chan->player : &temporary;
    if (OSErr err = Play(p, sound))
        return err;
    // The sound's length plus two seconds, in microseconds: 44100 frames at 22050 Hz give a
    // deadline 4 seconds away.
    gint64 end
        = g_get_monotonic_time() + gint64(sound.Frames()) * G_USEC_PER_SEC / sound.rate + 2 * G_USEC_PER_SEC;
    // Normally ends at the end of the stream; the deadline covers a sink that never reports one. A
    // silent sound leaves at the first test.
    while (StillPlaying(p) && g_get_monotonic_time() < end)
        g_usleep(2000);
    // Needed when the deadline came first: a temporary player would otherwise go away with its
    // pipeline still running.
    Stop(p);
    return noErr;
}

OSErr SndDoImmediate(SndChannelPtr chan, const SndCommand* cmd)
{
    if (!chan || !chan->player)
        return badChannel;
    if (!cmd)
        return paramErr;
    if (cmd->cmd == quietCmd || cmd->cmd == flushCmd)
        Stop(chan->player);
    return noErr;
}

// There is no command queue: the command acts at once, so the last argument has nothing to decide.
OSErr SndDoCommand(SndChannelPtr chan, const SndCommand* cmd, Boolean) { return SndDoImmediate(chan, cmd); }

OSErr SndChannelStatus(SndChannelPtr chan, short, SCStatusPtr theStatus)
{
    if (!chan || !chan->player)
        return badChannel;
    if (!theStatus)
        return paramErr;
    *theStatus = SCStatus {};
    // The query has a side effect: if the sound has ended, its pipeline is released here.
    theStatus->scChannelBusy = StillPlaying(chan->player);
    return noErr;
}

namespace qb::headless {

std::vector<PlayedSound> PlayedSounds() { return gPlayed; }
void ResetSounds() { gPlayed.clear(); }

} // namespace qb::headless
