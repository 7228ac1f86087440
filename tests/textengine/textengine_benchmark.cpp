// The engine on a 1 MB text of mixed styles and rulers in a headless offscreen port: a full
// layout, typing one character in the middle (laid out and drawn), deleting a 10 KB selection
// and scrolling by a page. The figures go to the test log; nothing here asserts a time.
#include "textengine/textengine.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr SInt32 kTextBytes = 1 << 20;

struct Corpus {
    qb::test::OffscreenWorld world { Rect { 0, 0, 600, 800 } };
    SteInstance* inst = nullptr;

    Corpus()
    {
        TextFont(kFontTimes);
        TextSize(12);
        Rect32 dest { 0, 20, 600, 620 };
        Rect32 view { 0, 20, 600, 620 };
        SteCreate(
            &dest, &view, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureAutoScroll), &inst);

        // Words of varying length in paragraphs of a few hundred bytes.
        std::mt19937 rng(7);
        std::string text;
        text.reserve(kTextBytes);
        while (SInt32(text.size()) < kTextBytes) {
            size_t words = 20 + rng() % 80;
            for (size_t w = 0; w < words; ++w) {
                size_t n = 1 + rng() % 9;
                for (size_t k = 0; k < n; ++k)
                    text += char('a' + rng() % 26);
                text += w + 1 < words ? ' ' : '\r';
            }
        }
        text.resize(kTextBytes);
        Handle h = NewHandle(kTextBytes);
        std::memcpy(*h, text.data(), text.size());
        SteUseText(h, inst);

        // A style change every few hundred bytes, a ruler change every few paragraphs.
        SteFeatureFlag(kSteFeatureNoRecalc, 1, inst);
        const SInt16 fonts[] = { kFontTimes, kFontHelvetica, kFontCourier };
        for (SInt32 at = 0; at < kTextBytes; at += 150 + SInt32(rng() % 300)) {
            SteStyle s;
            s.font = fonts[rng() % 3];
            s.size = SInt16(10 + rng() % 8);
            s.face = Style(rng() % 4);
            SteSetStyleRange(at, std::min(at + 40 + SInt32(rng() % 80), kTextBytes),
                kSteModeFont | kSteModeSize | kSteModeFace, &s, inst);
        }
        for (SInt32 at = 0; at < kTextBytes; at += 1000 + SInt32(rng() % 3000)) {
            SteRuler r;
            r.leftIndent = Fixed((rng() % 4) * 12) << 16;
            r.firstIndent = Fixed((rng() % 3) * 10) << 16;
            r.justification = SInt8(SInt32(rng() % 5) - 2);
            r.spaceAfter = Fixed(rng() % 2 * 4) << 16;
            SteSetRulerRange(at, at + 1,
                kSteRulerLeftIndent | kSteRulerFirstIndent | kSteRulerJustification | kSteRulerSpaceAfter, &r,
                inst);
        }
        SteFeatureFlag(kSteFeatureNoRecalc, 0, inst);
        SteRecalc(inst);
        SteActivate(inst);
    }

    ~Corpus() { SteDispose(inst); }
};

Corpus& Shared()
{
    static Corpus* c = new Corpus;
    return *c;
}

void BM_FullLayout(benchmark::State& state)
{
    Corpus& c = Shared();
    for (auto _ : state)
        SteRecalc(c.inst);
    state.counters["lines"] = double(SteCountLines(c.inst));
    state.counters["style runs"] = double(SteCountRuns(c.inst));
    state.counters["paragraph runs"] = double(SteCountParaRuns(c.inst));
    state.SetBytesProcessed(int64_t(state.iterations()) * kTextBytes);
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

// One typed character in the middle: inserted, its lines re-broken and drawn, the caret placed.
void BM_TypeCharacterInTheMiddle(benchmark::State& state)
{
    Corpus& c = Shared();
    SInt32 middle = kTextBytes / 2;
    SteSetSelection(middle, middle, c.inst);
    SteScrollToSelection(c.inst);
    for (auto _ : state) {
        SteKey('x', 0, c.inst);
        state.PauseTiming();
        SteKey(8, 0, c.inst); // backspace: the text stays 1 MB
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeCharacterInTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_DeleteTenKilobyteSelection(benchmark::State& state)
{
    Corpus& c = Shared();
    SInt32 start = kTextBytes / 3;
    for (auto _ : state) {
        SteSetSelection(start, start + 10240, c.inst);
        SteClear(c.inst);
        state.PauseTiming();
        SteUndo(c.inst);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteTenKilobyteSelection)->Unit(benchmark::kMicrosecond);

void BM_ScrollByAPage(benchmark::State& state)
{
    Corpus& c = Shared();
    SteScrollKey(1, c.inst); // home
    for (auto _ : state) {
        SteScrollKey(12, c.inst); // page down
        Rect32 d;
        SteGetDestRect(&d, c.inst);
        if (d.bottom <= 600) {
            state.PauseTiming();
            SteScrollKey(1, c.inst);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ScrollByAPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
