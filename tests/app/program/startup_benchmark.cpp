// Start-up of the whole program (headless backend, a private home): from exec to the first
// document window drawn, for an empty note file and for one of 1,000 pages, and the peak
// resident memory once the 1,000-page file is open. The program's input script stamps the
// moment it first finds nothing to handle with its document window open and focused, that is
// with every window drawn and before its first idle time, and the program is killed then; each
// start opens a fresh copy of the file, one start before the measured ones fills the home's
// caches, and the median of the runs goes to the test log. Nothing here asserts a time.
#include "startup_runs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;

struct Setting : progtest::StartUpFolder {
    Setting()
        : StartUpFolder("quillbox-startup")
    {
    }
    std::string thousand;
};
Setting* gSetting = nullptr;

// One start on a fresh copy of `file`: exec to the stamp, and the peak resident size there; the
// program is killed then (its copy goes).
progtest::Start StartOnce(const std::string& file)
{
    const std::string stamp = gSetting->folder.Path() + "/stamp";
    const std::string script = gSetting->folder.Path() + "/script";
    const std::string copy = gSetting->folder.Path() + "/Run.quillbox";
    fs::remove(stamp);
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    std::ofstream(script) << "window\nsettled\nstamp " << stamp << "\n";
    return progtest::TimeStart(
        stamp, [&](progtest::Program& program) { return program.Start(gSetting->home, script, { copy }); });
}

void StartUp(benchmark::State& state, bool thousand)
{
    const std::string& file = thousand ? gSetting->thousand : gSetting->empty;
    progtest::RunStarts(
        state, kRuns, [&] { return StartOnce(file); }, "the program did not reach its first wait for input");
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
    setting.thousand = setting.folder.Path() + "/Thousand.quillbox";
    // 1,000 pages of 1 KB each.
    progtest::MakeNoteFile(setting.thousand, 1000, 1024);
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    return 0;
}
