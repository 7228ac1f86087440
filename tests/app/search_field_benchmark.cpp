// The search field over a 20 MB body: the one keystroke that completes a 12-character pattern,
// for a pattern found nowhere (the whole text searched) and for one found near the end, with and
// without case; `grep -F -c` (and `-i`) timed on the same bytes, as one LF file, in the same run.
// The MB/s of both are printed; nothing here asserts a time.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/SearchText.h"
#include "support/grep_timing.h"
#include "support/private_home.h"
#include "support/temp_folder.h"
#include "textpanes/SteText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr size_t kBodyBytes = 20'000'000;
constexpr const char* kAbsent = "quartz zebra"; // 12 characters found nowhere
constexpr const char* kNearEnd = "needle found"; // 12 characters, once, near the end

std::string TwentyMegabytes()
{
    std::string out;
    out.reserve(kBodyBytes + 100);
    for (long n = 0; out.size() < kBodyBytes; ++n)
        out += "Note text " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog.\r";
    out.resize(kBodyBytes);
    out.replace(kBodyBytes - 200, 12, kNearEnd);
    return out;
}

// The application with one document whose body holds the text, the search field focused.
class SearchSetting : public apptest::AppTest {
public:
    void TestBody() override { }
    void Start()
    {
        SetUp();
        StartApp();
        doc = NewNoteFile(Path("Bench.quillbox"));
        text = TwentyMegabytes();
        CSteText* body = doc->GetBody();
        body->SetTextBytes(text.data(), long(text.size()), false);
        body->SetSelection(0, 0, false);
        search = dynamic_cast<CSearchText*>(doc->GetPanes().search);
        search->BecomeTarget(true);
        std::string lines = text;
        std::replace(lines.begin(), lines.end(), '\r', '\n');
        linesFile = Path("body.txt");
        std::ofstream(linesFile, std::ios::binary) << lines;
    }
    void Stop() { TearDown(); }

    apptest::TestDoc* doc = nullptr;
    CSearchText* search = nullptr;
    std::string text;
    std::string linesFile;
};

SearchSetting* gSetting = nullptr;

double MBPerSecond(double seconds) { return double(kBodyBytes) / 1e6 / seconds; }

// Arg 0: 1 the pattern is found near the end, 0 nowhere. Arg 1: 1 with case.
void BM_SearchFieldKeystroke(benchmark::State& state)
{
    const bool hit = state.range(0) != 0;
    const bool matchCase = state.range(1) != 0;
    const std::string pattern = hit ? kNearEnd : kAbsent;
    gFindSettings.matchCase = matchCase;
    CSearchText* search = gSetting->search;
    CSteText* body = gSetting->doc->GetBody();
    // The field holds the first 11 characters; each run types the 12th and takes it back.
    search->SetTextBytes(pattern.data(), long(pattern.size() - 1), false);
    search->SetSelection(long(pattern.size() - 1), long(pattern.size() - 1), false);
    double seconds = 0;
    long runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        search->HandleTypedKey(pattern.back(), 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        long s = 0, e = 0;
        body->GetSelectionRange(s, e);
        const bool found = s == long(kBodyBytes - 200) && e == s + 12;
        if (found != hit)
            state.SkipWithError("the search field found the wrong thing");
        search->HandleTypedKey(8, 0);
    }
    const double ours = MBPerSecond(seconds / double(runs));
    const char* options = matchCase ? "-F" : "-F -i";
    const double grep = MBPerSecond(qb::test::BestGrepSeconds(options, pattern, gSetting->linesFile));
    state.counters["our MB/s"] = ours;
    state.counters["grep MB/s"] = grep;
    std::printf("search field, %s %s: %.0f MB/s (%.2f ms a key), grep %s -c: %.0f MB/s (%.2f of grep's), "
                "over %zu bytes\n",
        hit ? "a hit near the end" : "a miss", matchCase ? "with case" : "without case", ours,
        seconds / double(runs) * 1e3, options, grep, ours / grep, kBodyBytes);
}

} // namespace

BENCHMARK(BM_SearchFieldKeystroke)
    ->Args({ 0, 1 })
    ->Args({ 0, 0 })
    ->Args({ 1, 1 })
    ->Args({ 1, 0 })
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A private home, so that the preferences the application writes stay out of the user's.
    qb::test::TempFolder home("quillbox-bench");
    qb::test::UsePrivateHome(home.Path(), false);
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    SearchSetting setting;
    setting.Start();
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    setting.Stop();
    return 0;
}
