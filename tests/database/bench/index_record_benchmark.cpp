// Building a database tree from its index record and writing it back, for 1,000, 3,000 and
// 10,000 entries in 500 topics (one page in ten a note page, the others aliases of them), half
// of the entries in one topic sorted by name. The figures go to the test log; nothing here
// asserts a time.
#include "database/DataBase.h"
#include "database/IndexRecord.h"
#include "database/NoteFileRecords.h"
#include "platform/base/byteio.h"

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

constexpr int kTopics = 500;

// The record of `entries` entries: topic 0 (sorted by name) holds half of them, the other
// topics share the rest; every tenth entry is a note page, the others aliases of note pages.
std::vector<uint8_t> MakeRecord(int entries)
{
    std::vector<uint8_t> records, names;
    qb::ByteWriter r(records);
    auto name = [&](const std::string& n) {
        uint32_t at = uint32_t(names.size());
        names.push_back(uint8_t(n.size()));
        names.insert(names.end(), n.begin(), n.end());
        return at;
    };
    int pages = entries - kTopics;
    int inSorted = entries / 2;
    int made = 0, notes = 0;
    for (int t = 0; t < kTopics; ++t) {
        int count = t == 0
            ? inSorted
            : (pages - inSorted) / (kTopics - 1) + (t <= (pages - inSorted) % (kTopics - 1) ? 1 : 0);
        r.s16(1);
        r.u32(name("Topic " + std::to_string(t)));
        r.s16(int16_t(count));
        r.s16(0);
        r.s16(t == 0 ? 0x0009 : 0x0001);
        r.u32(3000000000u);
        r.s16(0);
        r.s16(0);
        for (int i = 0; i < count; ++i, ++made) {
            // Names in no order, so that the sorted topic has work to do.
            std::string n = "Entry " + std::to_string((made * 7919) % 100000);
            if (made % 10 == 0) {
                r.s16(0);
                r.u32(name(n));
                r.s32(401 + notes);
                r.s16(0);
                r.u32(3000000000u);
                r.u32(3000000000u + uint32_t(made));
                r.s16(0);
                r.s32(12000);
                r.u32(0x100000u + uint32_t(notes));
                r.zeros(20);
                r.u8(1);
                r.u8(1);
                ++notes;
            } else {
                r.s16(2);
                r.u32(name(n));
                r.s16(0);
                r.s16(0);
                r.u32(0x400000u + uint32_t(made));
                r.u32(0x100000u + uint32_t(made % std::max(notes, 1)));
            }
        }
    }
    // The trash root.
    r.u32(name(""));
    r.zeros(14);
    std::vector<uint8_t> out;
    qb::ByteWriter h(out);
    for (int v : { 519, 32, 18, 50 })
        h.s16(int16_t(v));
    h.u32(uint32_t(32 + records.size()));
    for (int v : { kTopics, 0 })
        h.s16(int16_t(v));
    h.u32(0);
    for (int v : { 2, 16, 50, 0, 0, 16 })
        h.s16(int16_t(v));
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), names.begin(), names.end());
    return out;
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
