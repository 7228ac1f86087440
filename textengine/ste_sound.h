// The sound of "snd " objects: the sound resource read with every field checked, and the one
// channel all instances share, which plays one sound at a time. The channel keeps what it
// plays as state (the platform layer has no sound output yet); a sound plays for as long as
// its frames last at its rate.
#pragma once

#include "textengine/ste_types.h"

#include <cstddef>

// The sampled sound of a "snd " resource (format 1 or 2; standard or extended header,
// 8-bit unsigned or 16-bit signed samples).
struct SteSampledSound {
    UInt32 sampleRate = 0;   // Fixed, samples per second
    SInt32 channels = 1;
    SInt32 sampleBits = 8;
    SInt32 frames = 0;
    size_t dataOffset = 0;   // of the first sample, from the resource's start
};

// False for anything but a sound whose samples lie wholly inside the resource (compressed
// sounds are not read).
bool SteParseSound(const UInt8* data, size_t size, SteSampledSound* out);

// ---- The shared channel ----
// Plays the object's sound; false (and silence) when the data is not a readable sound.
bool StePlaySound(SteObject* object);
// Stops the sound when this object is playing it (null: whatever plays).
void SteStopSound(SteObject* object);
SteObject* StePlayingSound();
// Forgets a sound that has finished and disposes the channel once nothing plays.
void SteSoundIdle();
bool SteSoundChannelOpen();
