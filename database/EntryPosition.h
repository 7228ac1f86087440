// A place in a tree for new or dropped entries: a topic, an index in it and a mode. The index
// is the one after which a new entry goes (0: at the front).
#pragma once

#include <cstdint>

class CDBTopic;
class CDBEntry;
class CDataBase;
class CObjectDB;

enum : uint8_t {
    kPositionAtIndex = 0, // at entryIndex of pTopic
    kPositionAtCurrentPage = 1, // the current page that pTopic shows (a database's root)
    kPositionAfterLast = 2, // after the last entry of pTopic; imports never advance it
    kPositionAfterEntry = 3, // the gap after entryIndex (0: before the first)
    kPositionOntoEntry = 4, // onto the entry at entryIndex
};

struct DBEntryPosition {
    CDBTopic* pTopic = nullptr;
    int16_t entryIndex = -1;
    uint8_t mode = kPositionAtIndex;

    void SetToEntry(uint8_t newMode, CDBEntry* entry);
    void SetToDataBase(uint8_t newMode, CDataBase* database);
    CDataBase* GetDataBase() const;
    // Mode 1: the current page when it is a topic, else its parent; otherwise pTopic.
    CDBTopic* GetTopic() const;
    // Mode 1: 0 when the current page is a topic, else its index; mode 2: the number of
    // entries; otherwise entryIndex.
    int16_t GetIndex() const;
    // Mode 1: the current page; otherwise the entry at entryIndex.
    CDBEntry* GetEntry() const;
    // The object store of pTopic's note file; null when it has none.
    CObjectDB* GetObjectDB() const;
    // After an import made `entry`: unless the mode is 2, the position follows it (mode 3).
    void AdvancePast(CDBEntry* entry);
};
