// Start-up of the whole program (headless backend, a private home): from exec to the first
// document window drawn, for an empty note file and for one of 1,000 pages, and the peak
// resident memory once the 1,000-page file is open. The program's input script stamps the
// moment it first finds nothing to handle with its document window open and focused, that is
// with every window drawn and before its first idle time, and the program is killed then; each
// start opens a fresh copy of the file, one start before the measured ones fills the home's
// caches, and the median of the runs goes to the test log. Nothing here asserts a time.
#include "program_fixture.h"

#include "support/private_home.h"
#include "support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;

struct Setting {
    qb::test::TempFolder folder { "quillbox-startup" };
    std::string home, empty, thousand;
};
Setting* gSetting = nullptr;

struct Start {
    double millis = -1;
    long peakKB = -1;
};

// The stamp's line once the program has written all of it: the file exists before its line
// does, and a kill at that moment would leave it empty.
bool ReadStamp(const std::string& path, long long& micros, long& peakKB)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || in.eof()) // no line, or one not ended yet
        return false;
    std::istringstream fields(line);
    return bool(fields >> micros >> peakKB);
}

// One start on a fresh copy of `file`: exec to the stamp, and the peak resident size there; the
// program is killed then (its copy goes).
Start StartOnce(const std::string& file)
{
    const std::string stamp = gSetting->folder.Path() + "/stamp";
    const std::string script = gSetting->folder.Path() + "/script";
    const std::string copy = gSetting->folder.Path() + "/Run.quillbox";
    fs::remove(stamp);
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    std::ofstream(script) << "window\nsettled\nstamp " << stamp << "\n";
    progtest::Program program;
    const long long t0 = progtest::MonotonicMicros();
    if (!program.Start(gSetting->home, script, { copy }))
        return {};
    long long t1 = 0;
    Start s;
    bool stamped = false;
    // A deadline against a hung program, not a delay.
    for (int i = 0; i < 12000 && !(stamped = ReadStamp(stamp, t1, s.peakKB)) && !program.Wait(0); ++i)
        usleep(10000);
    program.Kill();
    program.Wait(60);
    if (stamped || ReadStamp(stamp, t1, s.peakKB))
        s.millis = double(t1 - t0) / 1000;
    return s;
}

void StartUp(benchmark::State& state, bool thousand)
{
    const std::string& file = thousand ? gSetting->thousand : gSetting->empty;
    std::vector<Start> starts;
    for (auto _ : state) {
        StartOnce(file); // the home's caches
        for (int i = 0; i < kRuns; ++i)
            starts.push_back(StartOnce(file));
    }
    for (const Start& s : starts)
        if (s.millis < 0) {
            state.SkipWithError("the program did not reach its first wait for input");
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

void BM_ExecToWindowEmptyFile(benchmark::State& state) { StartUp(state, false); }
void BM_ExecToWindow1000Pages(benchmark::State& state) { StartUp(state, true); }
BENCHMARK(BM_ExecToWindowEmptyFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExecToWindow1000Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Setting setting;
    // This process's own home too: making the note files reads the preferences.
    qb::test::UsePrivateHome(setting.folder.Path() + "/maker", false);
    setting.home = setting.folder.Path() + "/home";
    setting.empty = setting.folder.Path() + "/Empty.quillbox";
    setting.thousand = setting.folder.Path() + "/Thousand.quillbox";
    // A new document's tree (one topic, one empty page) and 1,000 pages of 1 KB each.
    progtest::MakeNoteFile(setting.empty, 1);
    progtest::MakeNoteFile(setting.thousand, 1000, 1024);
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    return 0;
}
