// Arbitrary bytes through the index record reader: a record is either refused whole or built
// into a tree whose record, written again, reads back with the same shape.
#include "database/DataBase.h"
#include "database/IndexRecord.h"
#include "database/NoteFileRecords.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// A note file that keeps only identifiers and keys.
class FuzzNoteFile : public CNoteFileRecords {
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

    std::map<uint32_t, CDBPage*> ids;
    std::set<short> keys;
    short next = 20000;
    uint32_t nextID = 0x100000;
};

long CountDeep(CDBTopic* topic)
{
    long n = topic->GetNumEntries();
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i)
        if (topic->GetEntry(i)->IsTopic())
            n += CountDeep(static_cast<CDBTopic*>(topic->GetEntry(i)));
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzNoteFile file;
    const unsigned char empty[1] = { 0 };
    CDataBase db, trash;
    db.InitDataBase(&file, empty);
    trash.InitDataBase(&file, empty);
    bool trashRead = false;
    if (!dbindex::ReadIndex(data, size, dbindex::IndexKind::kNote, &db, &trash, &trashRead)) {
        if (db.GetNumEntries() != 0 || trash.GetNumEntries() != 0 || !file.ids.empty())
            std::abort();
        return 0;
    }
    std::vector<uint8_t> written = dbindex::WriteIndex(&db, &trash);
    dbindex::ParsedIndex again;
    if (!dbindex::ParseIndex(written.data(), written.size(), true, again) || !again.hasTrash
        || again.entries.size() != size_t(db.GetNumEntries()))
        std::abort();
    FuzzNoteFile other;
    CDataBase back, backTrash;
    back.InitDataBase(&other, empty);
    backTrash.InitDataBase(&other, empty);
    if (!dbindex::ReadIndex(written.data(), written.size(), dbindex::IndexKind::kNote, &back, &backTrash)
        || CountDeep(&back) != CountDeep(&db) || CountDeep(&backTrash) != CountDeep(&trash))
        std::abort();
    return 0;
}
