// Building the seven strikes the program's first document window draws with (the system font
// at 12, the application font at 9, 10 and 12, plain and bold): first in a fresh process, with
// the font map's and fontconfig's caches cold, then again and again with only the strikes gone.
#include "platform/fonts/font_strike.h"
#include "platform/fonts/fonts.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct StartUpStyle {
    SInt16 family, size;
    Style face;
};
constexpr StartUpStyle kStartUp[] = {
    { 0, 12, normal },
    { 1, 10, normal },
    { 1, 12, normal },
    { 1, 9, normal },
    { 1, 9, bold },
    { 1, 12, bold },
    { 1, 10, bold },
};

double BuildAllMillis()
{
    const auto t0 = std::chrono::steady_clock::now();
    for (const StartUpStyle& s : kStartUp)
        benchmark::DoNotOptimize(&qb::fonts::GetStrike(s.family, s.size, s.face));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double gColdMillis = -1;

void BM_StartUpStrikes(benchmark::State& state)
{
    for (auto _ : state) {
        qb::fonts::ClearStrikes();
        BuildAllMillis();
    }
    state.counters["first_in_process_ms"] = gColdMillis;
}
BENCHMARK(BM_StartUpStrikes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    gColdMillis = BuildAllMillis();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
