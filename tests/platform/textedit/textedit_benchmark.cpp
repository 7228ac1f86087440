// A full record: laying out 32 KB of wrapped paragraphs, and typing at its start (every key
// lays the whole text out again).
#include "platform/quickdraw/quickdraw.h"
#include "platform/textedit/textedit.h"
#include "support/offscreen_world.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct World : qb::test::OffscreenWorld {
    World()
        : OffscreenWorld(Rect { 0, 0, 400, 600 })
    {
    }
};

// Each pass needs room for the sentence and a possible return, so the result stays below 32767,
// the largest signed 16-bit value.
std::string FullText()
{
    std::string para = "The quick brown fox jumps over the lazy dog and keeps on running through the field. ";
    std::string text;
    while (text.size() + para.size() + 1 < 32767) {
        text += para;
        if (text.size() % 7 == 0)
            text += '\r';
    }
    return text;
}

void BM_LayoutFullRecord(benchmark::State& state)
{
    World w;
    std::string text = FullText();
    Rect r { 0, 0, 400, 560 };
    TEHandle te = TENew(&r, &r);
    for (auto _ : state) {
        // The record is made outside the loop, so the timing covers replacing the text and laying
        // it out, not TENew.
        TESetText(text.data(), long(text.size()), te);
        benchmark::DoNotOptimize((**te).nLines);
    }
    TEDispose(te);
}
BENCHMARK(BM_LayoutFullRecord)->Unit(benchmark::kMillisecond);

void BM_TypeAtStartOfLongText(benchmark::State& state)
{
    World w;
    std::string text = FullText().substr(0, 8000);
    Rect r { 0, 0, 400, 560 };
    TEHandle te = TENew(&r, &r);
    TESetText(text.data(), long(text.size()), te);
    // The backspace removes the typed character, so each pass starts from the same 8000
    // characters. Without it the text would grow and later passes would measure more work.
    for (auto _ : state) {
        TESetSelect(0, 0, te);
        TEKey('x', te);
        TEKey(8, te);
    }
    TEDispose(te);
}
BENCHMARK(BM_TypeAtStartOfLongText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
