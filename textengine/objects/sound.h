// The sound of "snd " objects: one channel of the platform's Sound Manager shared by all
// instances, playing one sound at a time. The Sound Manager reads the data with every field
// checked and refuses anything else.
#pragma once

#include "textengine/instance/types.h"

// Plays the object's sound asynchronously (stopping one that plays); false, and nothing plays,
// when the data is not a sound that can be read.
bool StePlaySound(SteObject* object);
// Stops the sound when this object is playing it (null: whatever plays).
void SteStopSound(SteObject* object);
// Stops the sound when it is one of this instance's objects.
void SteStopSoundOf(const SteInstance* inst);
SteObject* StePlayingSound();
// Forgets a sound that has finished and disposes the channel once nothing plays.
void SteSoundIdle();
bool SteSoundChannelOpen();
