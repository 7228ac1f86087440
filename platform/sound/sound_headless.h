// Test API of sound on the headless backend, in the style of platform/backend/headless.h.
// (The beep count is qb::headless::BeepCount, in platform/backend/headless.h.)
#pragma once

#include <cstddef>
#include <vector>

namespace qb::headless {

// Every sound handed to a channel, in order (also those that play silently).
struct PlayedSound {
    int rate = 0;
    int channels = 0;
    size_t frames = 0;
    bool compressed = false;
};
std::vector<PlayedSound> PlayedSounds();
void ResetSounds();

} // namespace qb::headless
