// The outline over a tree of 30,000 rows (1,000 pages, the rest topics and aliases): a full redraw, a
// scroll by a page, and expanding and collapsing a topic of 1,000 entries (one iteration
// expands and collapses it once).
#include "browser_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A googletest fixture used as a plain object outside the test runner. TestBody is pure virtual in
// the base, so it needs an empty body here, and Start and Stop stand in for the SetUp and TearDown
// calls the runner would make.
class BenchSetting : public btest::BrowserTest {
public:
    void TestBody() override { }
    void Start()
    {
        SetUp();
        big = AddTopic(db, "Big topic");
        for (int i = 0; i < 900; ++i)
            AddPage(big, "Page " + std::to_string(i));
        for (int i = 0; i < 100; ++i)
            AddTopic(big, "Topic " + std::to_string(i));
        // Closed after filling, so the outline starts without the 1,000 entries; the row count
        // below still includes them.
        Expand(big, false);
        std::vector<CDBPage*> loose;
        for (int i = 0; i < 100; ++i)
            loose.push_back(AddPage(db, "Loose page " + std::to_string(i)));
        // The rest: expanded groups of topics, 30,000 rows in all with the big topic open.
        int rows = 1 + 1000 + 100;
        // Each full group adds 100 rows: itself, 50 topics and 49 aliases. From 1,101 rows, 288
        // full groups reach 29,901 and a last one with 98 entries ends at exactly 30,000. Odd
        // indexes stop at 97, inside the 100 loose pages.
        for (int group = 0; rows < 30000; ++group) {
            CDBTopic* g = AddTopic(db, "Group " + std::to_string(group));
            ++rows;
            for (int i = 0; i < 99 && rows < 30000; ++i, ++rows)
                if (i % 2)
                    AddAlias(g, loose[size_t(i)]);
                else
                    AddTopic(g, "Topic " + std::to_string(i));
            Expand(g);
        }
        MakeBrowser(240, 600, 300, 640);
    }
    void Stop() { TearDown(); }
    CDBTopic* big = nullptr;
    using btest::BrowserTest::browser;
    using btest::BrowserTest::db;
    using btest::BrowserTest::FullRedraw;
};

BenchSetting* gSetting = nullptr;

void BM_FullRedraw(benchmark::State& state)
{
    for (auto _ : state)
        gSetting->FullRedraw();
}

void BM_ScrollByAPage(benchmark::State& state)
{
    CBrowser* b = gSetting->browser;
    const int32_t page = 600 - 16;
    int32_t step = page;
    for (auto _ : state) {
        Point32 p;
        b->GetPosition(p);
        Rect32 bounds;
        b->GetBounds(bounds);
        // The direction flips when the next step would leave the bounds. At position 0 with a step
        // of -584 the target is negative, so the step becomes +584 and the scrolling goes back
        // down.
        if (p.v + step + 600 > bounds.bottom || p.v + step < 0)
            step = -step;
        b->ScrollToPosition(Point32 { p.v + step, 0 }, true);
    }
}

void BM_ExpandAndCollapse(benchmark::State& state)
{
    CDBTopic* big = gSetting->big;
    gSetting->browser->ScrollToPosition(Point32 { 0, 0 }, true);
    for (auto _ : state) {
        // Ends collapsed, so each iteration starts from the same state.
        big->SetFlags(uint16_t(big->GetFlags() | kTopicExpanded));
        big->SetFlags(uint16_t(big->GetFlags() & ~kTopicExpanded));
    }
}

} // namespace

BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollByAPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandAndCollapse)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchSetting setting;
    setting.Start();
    // Counts rows below a topic, entering open topics and also the big one although it is closed.
    // Entries are numbered from 1, and the topic passed in is not counted.
    std::function<long(CDBTopic*)> rows = [&](CDBTopic* t) {
        long n = 0;
        for (int16_t i = 1; i <= t->GetNumEntries(); ++i) {
            CDBEntry* e = t->GetEntry(i);
            ++n;
            if (e->IsTopic() && (static_cast<CDBTopic*>(e)->IsExpanded() || e == setting.big))
                n += rows(static_cast<CDBTopic*>(e));
        }
        return n;
    };
    long pages = 0;
    const long leaves = setting.db->CountEntries(&pages);
    std::printf("tree: %ld rows with the big topic open, %ld pages, %ld aliases\n", rows(setting.db), pages,
        leaves - pages);
    // The benchmark functions receive just a State, so they reach the tree through this pointer,
    // which must be set before they run.
    gSetting = &setting;
    benchmark::RunSpecifiedBenchmarks();
    gSetting = nullptr;
    setting.Stop();
    return 0;
}
