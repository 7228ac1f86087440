// The tick clock: one time base for TickCount, event times, timers and time-outs.
// With the gtk backend it is the monotonic clock; headless it is virtual and moves only
// when a test advances it or an event wait sleeps.
#pragma once

#include <cstdint>

namespace qb::backend {

constexpr int64_t kMicrosPerTick = 1000000 / 60; // for rough conversions only

int64_t NowMicros();
uint32_t NowTicks(); // ticks = µs × 60 / 10⁶, wrapping at 32 bits

// Rounds up, so that advancing by n ticks always moves TickCount by n.
constexpr int64_t TicksToMicros(int64_t ticks) { return (ticks * 1000000 + 59) / 60; }
constexpr int64_t MicrosToTicks(int64_t micros) { return micros * 60 / 1000000; }

bool ClockIsVirtual();
// Virtual clock only (no effect on the monotonic one).
void AdvanceClock(int64_t micros);
void AdvanceClockTo(int64_t micros); // never moves backwards

// Test hook: a tick source replacing both clocks (null restores them).
using TickSource = int64_t (*)(); // returns microseconds
void SetTickSource(TickSource source);

} // namespace qb::backend
