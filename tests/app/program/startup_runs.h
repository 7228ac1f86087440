// The start-up benchmarks' runs: one start to fill the home's caches, then the measured ones,
// whose median, best and peak resident size go to the test log.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace progtest {

// One start: exec to the program's stamp in milliseconds (-1 when it made none), and the peak
// resident size there.
struct Start {
    double millis = -1;
    long peakKB = -1;
};

// Starts `runs` times with `once` after one start that is not counted; `missing` is the error
// when a start made no stamp.
template <typename StartOnce>
void RunStarts(benchmark::State& state, int runs, StartOnce once, const char* missing)
{
    std::vector<Start> starts;
    for (auto _ : state) {
        once(); // the home's caches
        for (int i = 0; i < runs; ++i)
            starts.push_back(once());
    }
    for (const Start& s : starts)
        if (s.millis < 0) {
            state.SkipWithError(missing);
            return;
        }
    std::sort(
        starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.millis < b.millis; });
    state.counters["window_drawn_ms_median"] = starts[starts.size() / 2].millis;
    state.counters["window_drawn_ms_best"] = starts.front().millis;
    long peak = 0;
    for (const Start& s : starts)
        peak = std::max(peak, s.peakKB);
    state.counters["peak_resident_MB"] = double(peak) / 1024;
}

} // namespace progtest
