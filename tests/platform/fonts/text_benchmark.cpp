// Measuring and drawing 1 MB of mixed-style Roman text run by run. Allocations are counted
// through the C allocator while measuring: the figure printed must stay near zero per run, and
// at zero per character.
#include "platform/fonts/fonts.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/text_draw.h"
#include "platform/fonts/text_measure.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

size_t gAllocations = 0;
bool gCounting = false;

} // namespace

// Counting wrappers over the C library's allocator (GLib and C++ allocations pass through here).
extern "C" void* malloc(size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    if (gCounting)
        ++gAllocations;
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }

namespace {

struct Run {
    size_t start, length;
    qb::fonts::TextStyle style;
};

struct Corpus {
    std::string text;
    std::vector<Run> runs;
};

// 1 MiB of words (with accented and symbol bytes of the Roman set), spaces and returns, cut
// into runs of 1 to 120 bytes in eight styles.
const Corpus& TheCorpus()
{
    static Corpus c = [] {
        Corpus c;
        const char* words[] = { "note", "quill", "box", "caf\x8E", "na\x95ve", "\xA5", "r\x8Esum\x8E", "The",
            "and", "12,345", "\xC9", "(draft)", "\xD2quoted\xD3",
            "Stra\xA7"
            "e",
            "\xC4x", "x\xC5y", "done." };
        const qb::fonts::TextStyle styles[] = {
            { 21, normal, 12 },
            { 20, italic, 12 },
            { 22, normal, 10 },
            { 1, bold, 9 },
            { 3, underline, 12 },
            { 21, Style(bold | italic), 18 },
            { 4, normal, 9 },
            { 2, condense, 14 },
        };
        uint32_t seed = 12345;
        auto rnd = [&] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        const size_t kSize = 1 << 20;
        while (c.text.size() < kSize) {
            c.text += words[rnd() % (sizeof words / sizeof *words)];
            c.text += (rnd() % 11 == 0) ? '\r' : ' ';
        }
        c.text.resize(kSize);
        size_t at = 0, k = 0;
        while (at < kSize) {
            size_t len = std::min<size_t>(1 + rnd() % 120, kSize - at);
            c.runs.push_back(Run { at, len, styles[k++ % (sizeof styles / sizeof *styles)] });
            at += len;
        }
        return c;
    }();
    return c;
}

const uint8_t* Bytes(const Corpus& c, const Run& r)
{
    return reinterpret_cast<const uint8_t*>(c.text.data()) + r.start;
}

void BM_MeasureRunByRun(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    for (const Run& r : c.runs) // warm the width cache: one strike per style
        qb::fonts::TextWidthFixed(r.style, Bytes(c, r), r.length);
    size_t allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        int64_t total = 0;
        for (const Run& r : c.runs)
            total += qb::fonts::TextWidthFixed(r.style, Bytes(c, r), r.length);
        gCounting = false;
        allocations += gAllocations;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.text.size()));
    state.counters["runs"] = double(c.runs.size());
    state.counters["allocs_per_MB"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_MeasureRunByRun)->Unit(benchmark::kMillisecond);

// The same through the port: the text state is set per run and TextWidth goes through the
// bottleneck procedures.
void BM_TextWidthInPort(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    qb::test::OffscreenWorld world(Rect { 0, 0, 16, 16 });
    if (!world.port()) {
        state.SkipWithError("no offscreen world");
        return;
    }
    auto setStyle = [](const Run& r) {
        TextFont(r.style.font);
        TextFace(r.style.face);
        TextSize(r.style.size);
    };
    for (const Run& r : c.runs) {
        setStyle(r);
        TextWidth(Bytes(c, r), 0, SInt16(r.length));
    }
    size_t allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        int64_t total = 0;
        for (const Run& r : c.runs) {
            setStyle(r);
            total += TextWidth(Bytes(c, r), 0, SInt16(r.length));
        }
        gCounting = false;
        allocations += gAllocations;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.text.size()));
    state.counters["allocs_per_MB"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_TextWidthInPort)->Unit(benchmark::kMillisecond);

// Draws the megabyte line by line into a 1024 x 768 offscreen world (wrapping to the top). The
// first pass (fonts opened, glyphs rendered into the glyph cache) is timed apart; the figure is
// that of the passes after it. The cache's size is printed beside its bound.
void BM_DrawRunByRun(benchmark::State& state)
{
    const Corpus& c = TheCorpus();
    Rect bounds { 0, 0, 768, 1024 };
    qb::test::OffscreenWorld world(bounds);
    if (!world.port()) {
        state.SkipWithError("no offscreen world");
        return;
    }
    EraseRect(&bounds);
    auto drawAll = [&] {
        short v = 20;
        MoveTo(4, v);
        for (const Run& r : c.runs) {
            TextFont(r.style.font);
            TextFace(r.style.face);
            TextSize(r.style.size);
            Point pen;
            GetPen(&pen);
            if (pen.h > 1000) {
                v = short(v + 20);
                if (v > 760)
                    v = 20;
                MoveTo(4, v);
            }
            DrawText(Bytes(c, r), 0, SInt16(r.length));
        }
    };
    auto start = std::chrono::steady_clock::now();
    drawAll();
    double firstMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The fastest pass beside the mean, both in the thread's processor time (the benchmark
    // library's): on a shared machine other work only ever slows a pass.
    auto cpuSeconds = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    double fastest = HUGE_VAL;
    for (auto _ : state) {
        double passStart = cpuSeconds();
        drawAll();
        fastest = std::min(fastest, cpuSeconds() - passStart);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.text.size()));
    auto stats = qb::fonts::GetGlyphCacheStats();
    state.counters["fastest_pass_MiB_per_s"] = double(c.text.size()) / (1 << 20) / fastest;
    state.counters["first_pass_ms"] = firstMs;
    state.counters["cache_KB"] = double(stats.bytes) / 1024;
    state.counters["cache_bound_KB"] = double(qb::fonts::GlyphCacheBound()) / 1024;
    auto composed = qb::fonts::GetComposedStretchStats();
    state.counters["composed_KB"] = double(composed.bytes) / 1024;
    state.counters["composed_bound_KB"] = double(composed.bound) / 1024;
    state.counters["cached_glyphs"] = double(stats.glyphs);
}
BENCHMARK(BM_DrawRunByRun)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
