// Typing in the middle of a 1 MB page of the program's own document window (headless backend):
// paragraphs of words and tabs with a style range every hundred bytes or so and a ruler of tab
// stops, the caret in the middle of the view. Each of 200 keys goes through the event queue and
// the application's event cycles until the window is redrawn and flushed; the mean, the worst
// key (and which) and the worst after the first go to the test log, the worst also in the
// thread's processor time. Nothing here asserts a time.
#include "app_fixture.h"

#include "platform/backend/headless.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "support/private_home.h"
#include "support/temp_folder.h"
#include "textengine/textengine.h"
#include "textpanes/SteText.h"
#include "views/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <random>
#include <time.h>

namespace {

constexpr long kTextBytes = 1 << 20;
constexpr int kKeys = 200;

class TypingSetting : public apptest::AppTest {
public:
    void TestBody() override { }
    void Start()
    {
        SetUp();
        StartApp();
        doc = NewNoteFile(Path("Typing.quillbox"));
        body = doc->GetBody();
        Fill();
    }
    void Stop() { TearDown(); }
    void Cycle(int steps) { RunSteps(steps); }

    apptest::TestDoc* doc = nullptr;
    CSteText* body = nullptr;
    int ranges = 0;

private:
    void Fill()
    {
        std::mt19937 rng(17);
        std::string text;
        text.reserve(kTextBytes);
        while (long(text.size()) < kTextBytes) {
            const size_t paragraph = 300 + rng() % 901, start = text.size();
            for (int word = 0; text.size() - start < paragraph; ++word) {
                for (size_t k = 0, n = 1 + rng() % 9; k < n; ++k)
                    text += char('a' + rng() % 26);
                text += word % 8 == 7 ? '\t' : ' ';
            }
            text.back() = '\r';
        }
        text.resize(kTextBytes);
        body->SetTextBytes(text.data(), kTextBytes, false);
        SteInstance* inst = body->GetEngine();
        SteFeatureFlag(kSteFeatureNoRecalc, 1, inst);
        const SInt16 fonts[] = { kFontTimes, kFontHelvetica, kFontCourier, kFontGeneva };
        for (SInt32 at = 0; at < kTextBytes; at += 50 + SInt32(rng() % 100), ++ranges) {
            SteStyle s;
            s.font = fonts[rng() % 4];
            s.size = SInt16(10 + rng() % 8);
            s.face = Style(rng() % 4);
            SteSetStyleRange(at, std::min<SInt32>(at + 20 + SInt32(rng() % 60), kTextBytes),
                kSteModeFont | kSteModeSize | kSteModeFace, &s, inst);
        }
        SteTabsValue tabs {};
        for (int i = 0; i < 6; ++i)
            tabs.stops[tabs.count++] = { Fixed(72 * (i + 1)) << 16, FourCC("left"), FourCC("NONE") };
        SteSetAttribute(0, kTextBytes, FourCC("tabs"), &tabs, sizeof tabs, inst);
        SteFeatureFlag(kSteFeatureNoRecalc, 0, inst);
        SteRecalc(inst);
        body->SetSelection(kTextBytes / 2, kTextBytes / 2, false);
        body->ScrollToSelection();
        // The styles went straight to the engine: the page is drawn whole before the keys.
        body->InvalidateFrame();
        RunSteps(4);
    }
};

TypingSetting* gSetting = nullptr;

double ThreadCpuMillis()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void BM_KeyToRedrawnWindow(benchmark::State& state)
{
    CSteText* body = gSetting->body;
    CGrafPtr port = GetWindowPort(gSetting->doc->GetWindow()->GetMacWindow());
    const long before = body->GetTextLength();
    using Clock = std::chrono::steady_clock;
    std::vector<double> keys, cpu;
    for (auto _ : state) {
        keys.clear();
        cpu.clear();
        for (int k = 0; k < kKeys; ++k) {
            const UInt8 ch = k % 12 == 11 ? ' ' : UInt8('a' + k % 26);
            const auto t0 = Clock::now();
            const double c0 = ThreadCpuMillis();
            qb::headless::KeyDownChar(0, ch);
            gSetting->Cycle(2); // the key, then the window's update
            QDFlushPortBuffer(port, nullptr);
            keys.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            cpu.push_back(ThreadCpuMillis() - c0);
        }
    }
    if (body->GetTextLength() != before + long(keys.size()) * long(state.iterations())) {
        state.SkipWithError("the keys did not all reach the page");
        return;
    }
    state.counters["key_mean_ms"] = std::accumulate(keys.begin(), keys.end(), 0.0) / double(keys.size());
    const auto worst = std::max_element(keys.begin(), keys.end());
    state.counters["key_worst_ms"] = *worst;
    state.counters["worst_key"] = double(worst - keys.begin()); // which key, from 0
    state.counters["key_worst_after_first_ms"] = *std::max_element(keys.begin() + 1, keys.end());
    // The same keys in this thread's processor time: a busy machine delays a key without the
    // program doing more for it.
    const auto worstCpu = std::max_element(cpu.begin(), cpu.end());
    state.counters["key_worst_cpu_ms"] = *worstCpu;
    state.counters["worst_cpu_key"] = double(worstCpu - cpu.begin());
    state.counters["key_worst_cpu_after_first_ms"] = *std::max_element(cpu.begin() + 1, cpu.end());
    state.counters["style_ranges"] = gSetting->ranges;
    state.counters["text_KB"] = double(before) / 1024;
}
BENCHMARK(BM_KeyToRedrawnWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // A private home: the fixture empties the program's preferences folder.
    qb::test::TempFolder home("quillbox-bench");
    qb::test::UsePrivateHome(home.Path(), false);
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    TypingSetting setting;
    setting.Start();
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    setting.Stop();
    return 0;
}
