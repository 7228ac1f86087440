// A note file that keeps only page identifiers and text keys, in hash tables: enough for building
// a database tree from its index record and writing it back. Header-only and free of the test
// framework, so that fuzz targets can use it as well.
#pragma once

#include "database/NoteFileRecords.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

class IdsOnlyNoteFile : public CNoteFileRecords {
public:
    IdsOnlyNoteFile(short firstKey, uint32_t firstID)
        : next(firstKey)
        , nextID(firstID)
    {
    }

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
    short next;
    uint32_t nextID;
};
