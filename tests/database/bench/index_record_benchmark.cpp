// Building a database tree from its index record and writing it back, for 1,000, 3,000 and
// 10,000 entries in 500 topics (one page in ten a note page, the others aliases of them), half
// of the entries in one topic sorted by name. The figures go to the test log; nothing here
// asserts a time.
#include "database/DataBase.h"
#include "database/IndexRecord.h"
#include "database/NoteFileRecords.h"
#include "generated_tree.h"

#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A note file that keeps only identifiers and keys, in hash tables.
class BenchNoteFile : public CNoteFileRecords {
public:
    short NewTextKey() override { return next++; }
    Handle ReadText(short, bool) override { return nullptr; }
    void WriteText(short, Handle, ConstStr255Param) override { }
    Handle ReadExtText(short, bool) override { return nullptr; }
    void WriteExtText(short, Handle) override { }
    void DeleteText(short) override { }
    long GetTextSize(short, bool) override { return -1; }
    Handle ReadTabs(short, bool) override { return nullptr; }
    short UseTextKey(short key, bool) override { return keys.insert(key).second ? key : next++; }
    void ReadPageInfo(short, PageViewState&, bool) override { }
    uint32_t NewUniqueID(CDBPage* page) override
    {
        while (ids.count(nextID))
            ++nextID;
        ids[nextID] = page;
        return nextID++;
    }
    bool KnowsID(uint32_t id) const override { return ids.count(id) != 0; }
    void RegisterID(uint32_t id, CDBPage* page) override { ids[id] = page; }
    void RemoveID(uint32_t id) override { ids.erase(id); }
    CDBPage* GetIDEntry(uint32_t id) const override
    {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    CObjectStoreRecords* GetObjectStore() override { return nullptr; }
    void TouchDates() override { }
    bool CanEncrypt() const override { return false; }
    bool IsKeyAvailable() const override { return false; }
    uint32_t GetKeyID() const override { return 0; }
    bool RequireKey() override { return false; }
    bool EncryptBlock(Ptr, long) override { return false; }
    bool DecryptBlock(Ptr, long) override { return false; }

    std::unordered_map<uint32_t, CDBPage*> ids;
    std::unordered_set<short> keys;
    short next = 30000;
    uint32_t nextID = 0x800000;
};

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
        BenchNoteFile file;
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
    BenchNoteFile file;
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
