// A find through the whole database that finds nothing: 1,000 pages of 12 KB in one note file,
// with and without case, and `grep -F` (and `-i`) timed on the same bytes in one LF file in the
// same run. The MB/s of both are printed; nothing here asserts a time.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/Topic.h"
#include "platform/text/pstring.h"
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

constexpr int kPages = 1000;
constexpr int kTopics = 10;
constexpr size_t kTextBytes = 12000;
constexpr const char* kAbsent = "zebra crossing";

std::string PageText(int seed)
{
    const std::string line
        = "Note text " + std::to_string(seed) + ": the quick brown fox jumps over the lazy dog.\r";
    std::string out;
    while (out.size() < kTextBytes)
        out += line;
    out.resize(kTextBytes);
    return out;
}

// The application with one document of kPages pages (the first one its current page).
class FindSetting : public apptest::AppTest {
public:
    void TestBody() override { }
    void Start()
    {
        SetUp();
        StartApp();
        doc = NewNoteFile(Path("Bench.quillbox"));
        CDataBase* db = doc->GetNoteDataBase();
        const std::string first = PageText(0);
        doc->GetBody()->SetTextBytes(first.data(), long(first.size()), false);
        allText = first;
        int made = 1;
        for (int t = 0; t < kTopics; ++t) {
            Str255 name;
            qb::text::PStrFromString(name, "Topic " + std::to_string(t));
            CDBTopic* topic = db->NewTopic(db->GetNumEntries(), nullptr, name, false);
            for (; made < (t + 1) * kPages / kTopics; ++made) {
                const std::string text = PageText(made);
                CFlavoredMemoryText source(text);
                qb::text::PStrFromString(name, "Page " + std::to_string(made));
                topic->NewPage(topic->GetNumEntries(), nullptr, &source, name, 0);
                allText += text;
            }
        }
        std::replace(allText.begin(), allText.end(), '\r', '\n');
        linesFile = Path("pages.txt");
        std::ofstream(linesFile, std::ios::binary) << allText;
    }
    void Stop() { TearDown(); }

    apptest::TestDoc* doc = nullptr;
    std::string allText;
    std::string linesFile;
};

FindSetting* gSetting = nullptr;

double MBPerSecond(double seconds) { return double(gSetting->allText.size()) / 1e6 / seconds; }

void BM_FindNothingInTheDatabase(benchmark::State& state)
{
    const bool matchCase = state.range(0) != 0;
    Str255 absent;
    qb::text::PStrFromString(absent, kAbsent);
    gFindSettings.findScope = kFindInDataBase;
    gFindSettings.matchCase = matchCase;
    double seconds = 0;
    long runs = 0;
    for (auto _ : state) {
        gSetting->doc->SetFindString(absent, false); // a new find: not wrapped yet
        auto start = std::chrono::steady_clock::now();
        const bool found = gSetting->doc->FindNext(true, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (found)
            state.SkipWithError("the absent string was found");
    }
    const double ours = MBPerSecond(seconds / double(runs));
    const double grep
        = MBPerSecond(qb::test::BestGrepSeconds(matchCase ? "-F" : "-F -i", kAbsent, gSetting->linesFile));
    state.counters["our MB/s"] = ours;
    state.counters["grep MB/s"] = grep;
    std::printf("find %s: %.0f MB/s, grep %s: %.0f MB/s (%.2f of grep's), over %zu bytes in %d pages\n",
        matchCase ? "with case" : "without case", ours, matchCase ? "-F" : "-F -i", grep, ours / grep,
        gSetting->allText.size(), kPages);
}

} // namespace

BENCHMARK(BM_FindNothingInTheDatabase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A private home, so that the preferences the application writes stay out of the user's.
    qb::test::TempFolder home("quillbox-bench");
    qb::test::UsePrivateHome(home.Path(), false);
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    FindSetting setting;
    setting.Start();
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    setting.Stop();
    return 0;
}
