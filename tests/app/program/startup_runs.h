// The start-up benchmarks' runs: one start to fill the home's caches, then the measured ones,
// whose median, best and peak resident size go to the test log.
#pragma once

#include "program_fixture.h"

#include "support/private_home.h"
#include "support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace progtest {

// A start-up benchmark's folder: this process's own home in it (making note files reads the
// preferences), the program's home, and an empty note file (a new document's tree: one topic,
// one empty page).
struct StartUpFolder {
    explicit StartUpFolder(const char* name)
        : folder(name)
    {
        qb::test::UsePrivateHome(folder.Path() + "/maker", false);
        home = folder.Path() + "/home";
        empty = folder.Path() + "/Empty.quillbox";
        MakeNoteFile(empty, 1);
    }
    qb::test::TempFolder folder;
    std::string home, empty;
};

// One start: exec to the program's stamp in milliseconds (-1 when it made none), and the peak
// resident size there.
struct Start {
    double millis = -1;
    long peakKB = -1;
};

// One start made by `launch` (false when the program could not be started), timed from just
// before it to the program's stamp in `stamp`; the program is killed there.
template <typename Launch> Start TimeStart(const std::string& stamp, Launch launch)
{
    Program program;
    const long long t0 = MonotonicMicros();
    if (!launch(program))
        return {};
    long long t1 = 0;
    Start s;
    if (WaitStamp(program, stamp, t1, s.peakKB))
        s.millis = double(t1 - t0) / 1000;
    program.Kill();
    program.Wait(60);
    return s;
}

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
