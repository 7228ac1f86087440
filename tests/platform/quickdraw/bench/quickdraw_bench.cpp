// Window-sized drawing: erasing, patterned fills, XOR feedback, ovals, copies and scrolling.
#include <benchmark/benchmark.h>

#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

namespace {

// The world is built from r, so r must be declared before it. Rect starts with top and left, which
// makes this 800 high and 1200 wide.
struct Window {
    Rect r { 0, 0, 800, 1200 };
    qb::test::OffscreenWorld world { r };
};

void BM_EraseRect(benchmark::State& state)
{
    // Built before the loop, so making the pixels is not timed.
    Window w;
    for (auto _ : state)
        EraseRect(&w.r);
}
BENCHMARK(BM_EraseRect);

void BM_FillGray(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        FillRect(&w.r, &qd.gray);
}
BENCHMARK(BM_FillGray);

void BM_InvertRect(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        InvertRect(&w.r);
}
BENCHMARK(BM_InvertRect);

void BM_PaintOval(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        PaintOval(&w.r);
}
BENCHMARK(BM_PaintOval);

void BM_CopyBits(benchmark::State& state)
{
    // Two separate worlds, so source and destination never overlap.
    Window a, b;
    for (auto _ : state)
        CopyBits(GetPortBitMapForCopyBits(a.world.port()), GetPortBitMapForCopyBits(b.world.port()), &a.r,
            &b.r, srcCopy, nullptr);
}
BENCHMARK(BM_CopyBits);

void BM_ScrollRect(benchmark::State& state)
{
    Window w;
    // One region serves all iterations, which keeps its allocation out of the timing.
    RgnHandle upd = NewRgn();
    for (auto _ : state)
        ScrollRect(&w.r, 0, -16, upd);
    DisposeRgn(upd);
}
BENCHMARK(BM_ScrollRect);

} // namespace

BENCHMARK_MAIN();
