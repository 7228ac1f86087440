#include "platform/backend/clock.h"

#include "platform/backend/backend.h"

#include <glib.h>

namespace qb::backend {
namespace {

enum class Mode { Undecided, Monotonic, Virtual };
Mode gMode = Mode::Undecided;
int64_t gVirtual = 0;
TickSource gSource = nullptr;

// The virtual clock starts at ten seconds, so that "no time yet" (0) never looks like a time.
constexpr int64_t kVirtualStart = 10 * 1000000;

Mode CurrentMode()
{
    if (gMode == Mode::Undecided) {
        gMode = WantsHeadless() ? Mode::Virtual : Mode::Monotonic;
        gVirtual = kVirtualStart;
    }
    return gMode;
}

} // namespace

// Called by the backend selection when a gtk choice falls back to headless.
void SwitchClockToVirtual()
{
    if (CurrentMode() == Mode::Virtual)
        return;
    gVirtual = g_get_monotonic_time();
    gMode = Mode::Virtual;
}

int64_t NowMicros()
{
    if (gSource)
        return gSource();
    if (CurrentMode() == Mode::Virtual)
        return gVirtual;
    return g_get_monotonic_time();
}

uint32_t NowTicks() { return uint32_t(uint64_t(MicrosToTicks(NowMicros()))); }

bool ClockIsVirtual() { return CurrentMode() == Mode::Virtual; }

void AdvanceClock(int64_t micros)
{
    if (CurrentMode() == Mode::Virtual && micros > 0)
        gVirtual += micros;
}

void AdvanceClockTo(int64_t micros)
{
    if (CurrentMode() == Mode::Virtual && micros > gVirtual)
        gVirtual = micros;
}

void SetTickSource(TickSource source) { gSource = source; }

} // namespace qb::backend
