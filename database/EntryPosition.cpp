/*
 * Turns a drop or import place into a concrete topic, index and entry. SetToEntry and
 * SetToDataBase fill the fields, and the getters work out the current-page and after-last modes at
 * each call, so those follow later changes in the tree.
 */
#include "database/EntryPosition.h"

#include "database/DataBase.h"
#include "database/NoteFileRecords.h"
#include "database/ObjectDB.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"

void DBEntryPosition::SetToEntry(uint8_t newMode, CDBEntry* entry)
{
    pTopic = entry->GetParent();
    entryIndex = entry->GetIndexInParent();
    mode = newMode;
}

void DBEntryPosition::SetToDataBase(uint8_t newMode, CDataBase* database)
{
    // The index -1 means none, so GetEntry has an answer here only in current-page mode.
    pTopic = database;
    entryIndex = -1;
    mode = newMode;
}

CDataBase* DBEntryPosition::GetDataBase() const
{
    if (!FW_CHECK(pTopic, "DBEntryPosition"))
        return nullptr;
    return pTopic->GetDataBase();
}

CDBTopic* DBEntryPosition::GetTopic() const
{
    if (mode != kPositionAtCurrentPage || !pTopic)
        return pTopic;
    CDBEntry* page = pTopic->GetCurrentPage();
    return page->IsTopic() ? static_cast<CDBTopic*>(page) : page->GetParent();
}

int16_t DBEntryPosition::GetIndex() const
{
    if (mode == kPositionAtCurrentPage && pTopic) {
        CDBEntry* page = pTopic->GetCurrentPage();
        // Index 0 is the front of the current topic; a page that is third in its topic gives 3, so
        // the new entry follows it.
        return page->IsTopic() ? int16_t(0) : page->GetIndexInParent();
    }
    if (mode == kPositionAfterLast && pTopic)
        return pTopic->GetNumEntries();
    FW_CHECK(entryIndex >= 0, "DBEntryPosition");
    return entryIndex < 0 ? int16_t(0) : entryIndex;
}

CDBEntry* DBEntryPosition::GetEntry() const
{
    if (!pTopic)
        return nullptr;
    if (mode == kPositionAtCurrentPage)
        return pTopic->GetCurrentPage();
    // Index 0 is a valid gap but names no entry.
    if (!FW_CHECK(entryIndex > 0, "DBEntryPosition"))
        return nullptr;
    return pTopic->GetEntry(entryIndex);
}

CObjectDB* DBEntryPosition::GetObjectDB() const
{
    return pTopic ? dynamic_cast<CObjectDB*>(pTopic->GetObjectDB()) : nullptr;
}

void DBEntryPosition::AdvancePast(CDBEntry* entry)
{
    if (mode == kPositionAfterLast || !entry)
        return;
    // Keeps a series of imports in order: each new entry becomes the one after which the next
    // goes.
    SetToEntry(kPositionAfterEntry, entry);
}
