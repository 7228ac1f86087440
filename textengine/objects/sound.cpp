// The shared sound channel of "snd " objects.
#include "textengine/objects/sound.h"

#include "textengine/objects/objects.h"

#include "platform/memory/memory.h"
#include "platform/sound/sound.h"

namespace {

// Plays one sound object at a time through a single channel, opened on first use and kept in a
// function-local static. Starting a sound first stops the previous one, then locks the new data
// and records the object; stopping quiets the channel, unlocks that data and clears the record.
// The channel stays open between sounds until an idle call finds nothing playing and disposes it.
struct Channel {
    SndChannelPtr channel = nullptr;
    SteObject* playing = nullptr;
};

Channel& TheChannel()
{
    static Channel c;
    return c;
}

} // namespace

bool StePlaySound(SteObject* object)
{
    Channel& c = TheChannel();
    if (!object || !object->data)
        return false;
    if (!c.channel && SndNewChannel(&c.channel, sampledSynth, 0, nullptr) != noErr) {
        c.channel = nullptr;
        return false;
    }
    SteStopSound(nullptr);
    HLock(object->data); // locked while it plays
    if (SndPlay(c.channel, reinterpret_cast<SndListHandle>(object->data), true) != noErr) {
        HUnlock(object->data);
        return false;
    }
    c.playing = object;
    return true;
}

void SteStopSound(SteObject* object)
{
    Channel& c = TheChannel();
    if (!c.playing || (object && object != c.playing))
        return;
    SndCommand quiet;
    quiet.cmd = quietCmd;
    if (c.channel)
        SndDoImmediate(c.channel, &quiet);
    if (c.playing->data)
        HUnlock(c.playing->data);
    c.playing = nullptr;
}

void SteStopSoundOf(const SteInstance* inst)
{
    Channel& c = TheChannel();
    if (c.playing && c.playing->owner == inst)
        SteStopSound(c.playing);
}

SteObject* StePlayingSound() { return TheChannel().playing; }

void SteSoundIdle()
{
    Channel& c = TheChannel();
    if (c.playing && c.channel) {
        SCStatus status;
        // A finished sound goes through the stop call too, since that is what unlocks its data. A
        // failed status query counts as finished.
        if (SndChannelStatus(c.channel, sizeof status, &status) != noErr || !status.scChannelBusy)
            SteStopSound(c.playing);
    }
    if (!c.playing && c.channel) {
        SndDisposeChannel(c.channel, true);
        c.channel = nullptr;
    }
}

bool SteSoundChannelOpen() { return TheChannel().channel != nullptr; }
