// Start-up of the whole program on the GTK backend, under an X server of the benchmark's own
// (Xvfb) and in a private home: from exec to the moment its first document window is drawn
// (the program's drawn stamp), for an empty note file and for the sample note file, and the
// peak resident memory then. Each start opens a fresh copy of the file and is killed at the
// stamp; one start before the measured ones fills the home's caches, and the median of the runs
// goes to the test log. Nothing here asserts a time.
#include "startup_runs.h"

#include "../gtk/x_server.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 10;

struct Setting : progtest::StartUpFolder {
    Setting()
        : StartUpFolder("quillbox-gtk-startup")
    {
    }
    std::string display, sample;
};
Setting* gSetting = nullptr;

// One start on a fresh copy of `file` (and of its objects folder, when it has one).
progtest::Start StartOnce(const std::string& file)
{
    const std::string stamp = gSetting->folder.Path() + "/stamp";
    const fs::path copy = gSetting->folder.Path() + "/Run.quillbox";
    const fs::path objects = fs::path(file).replace_extension().string() + " data";
    fs::remove(stamp);
    fs::remove_all(gSetting->folder.Path() + "/Run data");
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    if (fs::exists(objects))
        fs::copy(objects, gSetting->folder.Path() + "/Run data", fs::copy_options::recursive);
    return progtest::TimeStart(stamp, [&](progtest::Program& program) {
        return program.StartOnDisplay(gSetting->home, gSetting->display, { copy.string() }, stamp);
    });
}

void StartUp(benchmark::State& state, const std::string& file)
{
    progtest::RunStarts(
        state, kRuns, [&] { return StartOnce(file); }, "the program did not draw its document window");
}

void BM_GtkExecToWindowEmptyFile(benchmark::State& state) { StartUp(state, gSetting->empty); }
void BM_GtkExecToWindowSampleFile(benchmark::State& state) { StartUp(state, gSetting->sample); }
BENCHMARK(BM_GtkExecToWindowEmptyFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GtkExecToWindowSampleFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Setting setting;
    const char* share = std::getenv("QUILLBOX_SHARE_DIR"); // set by the test run
    if (!share || !fs::exists(std::string(share) + "/Sample.quillbox")) {
        std::fprintf(stderr, "no sample note file in QUILLBOX_SHARE_DIR\n");
        return 1;
    }
    setting.sample = std::string(share) + "/Sample.quillbox";
    // Xvfb is installed with the rest: without it the benchmark fails rather than print nothing.
    std::string why;
    const pid_t server = xserver::Start(setting.display, why);
    if (server < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    xserver::Stop(server);
    return 0;
}
