// Typing into a window: 1 MB of text in paragraphs of 300 to 1,200 characters with about 10,000
// style ranges, shown in a 1000 x 800 view of a window (headless backend), the caret in the
// middle of the view. 200 keys are typed; each is timed from the key to its pixels in the
// window's back buffer (flushed). Full redraws of the view are timed the same way. The medians
// and 95th percentiles go to the test log with the glyph cache's size beside its bound; nothing
// here asserts a time.
#include "textengine/textengine.h"

#include "platform/fonts/fonts.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/text_draw.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr SInt32 kTextBytes = 1 << 20;
constexpr int kKeys = 200;

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_KeyToPixels(benchmark::State& state)
{
    Rect bounds { 40, 40, 840, 1040 };
    WindowPtr window
        = NewCWindow(nullptr, &bounds, nullptr, true, 0, reinterpret_cast<WindowPtr>(-1), false, 0);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    CGrafPtr port = GetWindowPort(window);
    SetPort(port);
    TextFont(kFontTimes);
    TextSize(12);
    Rect32 dest { 0, 0, 800, 1000 };
    Rect32 view { 0, 0, 800, 1000 };
    SteInstance* inst = nullptr;
    SteCreate(&dest, &view, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureAutoScroll), &inst);

    std::mt19937 rng(11);
    std::string text;
    text.reserve(kTextBytes);
    while (SInt32(text.size()) < kTextBytes) {
        size_t paragraph = 300 + rng() % 901;
        size_t start = text.size();
        while (text.size() - start < paragraph) {
            size_t n = 1 + rng() % 9;
            for (size_t k = 0; k < n; ++k)
                text += char('a' + rng() % 26);
            text += ' ';
        }
        text.back() = '\r';
    }
    text.resize(kTextBytes);
    Handle h = NewHandle(kTextBytes);
    std::memcpy(*h, text.data(), text.size());
    SteUseText(h, inst);

    // A style range every hundred bytes or so: about 10,000 of them.
    SteFeatureFlag(kSteFeatureNoRecalc, 1, inst);
    const SInt16 fonts[] = { kFontTimes, kFontHelvetica, kFontCourier, kFontGeneva };
    int ranges = 0;
    for (SInt32 at = 0; at < kTextBytes; at += 50 + SInt32(rng() % 100), ++ranges) {
        SteStyle s;
        s.font = fonts[rng() % 4];
        s.size = SInt16(10 + rng() % 8);
        s.face = Style(rng() % 4);
        SteSetStyleRange(at, std::min(at + 20 + SInt32(rng() % 60), kTextBytes),
            kSteModeFont | kSteModeSize | kSteModeFace, &s, inst);
    }
    SteFeatureFlag(kSteFeatureNoRecalc, 0, inst);
    SteRecalc(inst);
    SteActivate(inst);

    // The view in the middle of the text, the caret on the line in the middle of the view.
    SteSetSelection(kTextBytes / 2, kTextBytes / 2, inst);
    SteScrollToSelection(inst);
    Rect32 scrolled;
    SteGetDestRect(&scrolled, inst);
    SInt32 line = StePixelToLine(view.top + (view.bottom - view.top) / 2 - scrolled.top, inst);
    SInt32 caret = SteLinesOf(inst)[line].start + 5;
    SteSetSelection(caret, caret, inst);
    SteUpdate(nullptr, inst);
    QDFlushPortBuffer(port, nullptr);

    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::vector<double> keys, redraws;
    for (auto _ : state) {
        keys.clear();
        redraws.clear();
        for (int k = 0; k < kKeys; ++k) {
            SInt16 ch = k % 12 == 11 ? ' ' : SInt16('a' + k % 26);
            auto t0 = Clock::now();
            SteKey(ch, 0, inst);
            QDFlushPortBuffer(port, nullptr);
            keys.push_back(ms(t0, Clock::now()));
        }
        for (int k = 0; k < 50; ++k) {
            auto t0 = Clock::now();
            SteUpdate(nullptr, inst);
            QDFlushPortBuffer(port, nullptr);
            redraws.push_back(ms(t0, Clock::now()));
        }
    }
    auto stats = qb::fonts::GetGlyphCacheStats();
    state.counters["key_median_ms"] = Percentile(keys, 0.5);
    state.counters["key_p95_ms"] = Percentile(keys, 0.95);
    state.counters["redraw_median_ms"] = Percentile(redraws, 0.5);
    state.counters["redraw_p95_ms"] = Percentile(redraws, 0.95);
    state.counters["style_ranges"] = ranges;
    state.counters["cache_KB"] = double(stats.bytes) / 1024;
    state.counters["cache_bound_KB"] = double(qb::fonts::GlyphCacheBound()) / 1024;
    auto composed = qb::fonts::GetComposedStretchStats();
    state.counters["composed_KB"] = double(composed.bytes) / 1024;
    state.counters["composed_bound_KB"] = double(composed.bound) / 1024;
    SteDispose(inst);
    DisposeWindow(window);
}
BENCHMARK(BM_KeyToPixels)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
