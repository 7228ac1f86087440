#include "database/EntryPosition.h"

#include "database/DataBase.h"
#include "database/NoteFile.h"
#include "framework/Exceptions.h"

void DBEntryPosition::SetToEntry(uint8_t newMode, CDBEntry* entry)
{
    pTopic = entry->GetParent();
    entryIndex = entry->GetIndexInParent();
    mode = newMode;
}

void DBEntryPosition::SetToDataBase(uint8_t newMode, CDataBase* database)
{
    pTopic = database;
    entryIndex = -1;
    mode = newMode;
}

CDataBase* DBEntryPosition::GetDataBase() const
{
    if (!FW_CHECK(pTopic, "pTopic"))
        return nullptr;
    return pTopic->GetDataBase();
}

CDBTopic* DBEntryPosition::GetTopic() const
{
    if (mode == kPositionCurrentPage && pTopic) {
        CDBEntry* page = pTopic->GetCurrentPage();
        if (page && page->IsTopic())
            return static_cast<CDBTopic*>(page);
        if (page)
            return page->GetParent();
    }
    return pTopic;
}

int16_t DBEntryPosition::GetIndex() const
{
    if (mode == kPositionCurrentPage) {
        CDBEntry* page = pTopic ? pTopic->GetCurrentPage() : nullptr;
        return !page || page->IsTopic() ? 0 : page->GetIndexInParent();
    }
    if (mode == kPositionInto)
        return pTopic ? pTopic->GetNumEntries() : 0;
    FW_CHECK(entryIndex >= 0, "entryIndex>=0");
    return entryIndex < 0 ? 0 : entryIndex;
}

CDBEntry* DBEntryPosition::GetEntry() const
{
    if (mode == kPositionCurrentPage)
        return pTopic ? pTopic->GetCurrentPage() : nullptr;
    if (!FW_CHECK(entryIndex > 0, "entryIndex>0") || !pTopic)
        return nullptr;
    return pTopic->GetEntry(entryIndex);
}

CObjectDB* DBEntryPosition::GetObjectDB() const
{
    auto* file = pTopic ? dynamic_cast<CNoteFile*>(pTopic->GetNoteFile()) : nullptr;
    return file ? file->GetObjectDB() : nullptr;
}

void DBEntryPosition::Advance(CDBTopic* topic, int16_t index)
{
    if (mode == kPositionInto)
        return;
    pTopic = topic;
    entryIndex = index;
    mode = kPositionAfter;
}
