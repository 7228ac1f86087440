// A place in a tree for new or dropped entries: a topic, an index in it and a mode. The index
// is the one after which a new entry goes (0: at the front).
#pragma once

#include <cstdint>

class CDataBase;
class CDBEntry;
class CDBTopic;
class CObjectDB;

enum : uint8_t {
    kPositionAtIndex = 0, // at entryIndex of pTopic
    kPositionCurrentPage = 1, // the current page pTopic shows
    kPositionInto = 2, // after the last entry of pTopic; never advanced
    kPositionAfter = 3, // the gap after entryIndex (0: before the first entry)
    kPositionOnto = 4, // onto the entry at entryIndex
};

struct DBEntryPosition {
    CDBTopic* pTopic = nullptr;
    int16_t entryIndex = -1;
    uint8_t mode = kPositionAtIndex;

    void SetToEntry(uint8_t newMode, CDBEntry* entry);
    void SetToDataBase(uint8_t newMode, CDataBase* database);
    CDataBase* GetDataBase() const;
    CDBTopic* GetTopic() const;
    int16_t GetIndex() const;
    CDBEntry* GetEntry() const;
    // The object store of pTopic's note file, or null.
    CObjectDB* GetObjectDB() const;
    // After an entry made at `index` of the position's topic: the next one follows it, unless
    // the position is fixed (mode 2).
    void Advance(CDBTopic* topic, int16_t index);

    bool operator==(const DBEntryPosition& o) const
    {
        return mode == o.mode && (mode <= 1 || pTopic == o.pTopic)
            && (mode < 3 || entryIndex == o.entryIndex);
    }
};
