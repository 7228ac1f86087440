// Building a database tree from its index record and writing it back, for 1,000, 3,000 and
// 10,000 entries in 500 topics (one page in ten a note page, the others aliases of them), half
// of the entries in one topic sorted by name. The figures go to the test log; nothing here
// asserts a time.
#include "database/DataBase.h"
#include "database/IndexRecord.h"
#include "database/NoteFileRecords.h"
#include "generated_tree.h"
#include "tests/database/ids_only_note_file.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// `entries` entries counting the 500 topics, half of them in the sorted topic.
std::vector<uint8_t> MakeRecord(int entries)
{
    return dbbench::MakeIndexRecord(entries - dbbench::kTopics, entries / 2);
}

void TreeBuilt(benchmark::State& state)
{
    std::vector<uint8_t> record = MakeRecord(int(state.range(0)));
    const unsigned char empty[1] = { 0 };
    for (auto _ : state) {
        IdsOnlyNoteFile file(30000, 0x800000);
        CDataBase db, trash;
        db.InitDataBase(&file, empty);
        trash.InitDataBase(&file, empty);
        bool ok = dbindex::ReadIndex(record.data(), record.size(), dbindex::IndexKind::kNote, &db, &trash);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("record refused");
    }
    state.counters["entries"] = double(state.range(0));
    state.counters["record bytes"] = double(record.size());
}

void TreeWritten(benchmark::State& state)
{
    std::vector<uint8_t> record = MakeRecord(int(state.range(0)));
    const unsigned char empty[1] = { 0 };
    IdsOnlyNoteFile file(30000, 0x800000);
    CDataBase db, trash;
    db.InitDataBase(&file, empty);
    trash.InitDataBase(&file, empty);
    dbindex::ReadIndex(record.data(), record.size(), dbindex::IndexKind::kNote, &db, &trash);
    for (auto _ : state) {
        std::vector<uint8_t> written = dbindex::WriteIndex(&db, &trash);
        benchmark::DoNotOptimize(written.data());
        if (written.size() != record.size())
            state.SkipWithError("the written record differs in size");
    }
    state.counters["entries"] = double(state.range(0));
}

BENCHMARK(TreeBuilt)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeWritten)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
