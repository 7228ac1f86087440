// The read-only help database of a document, built from the help tree (the note file's cached
// copy, else the application's own) with its own kinds of topic and page. Its tree cannot be
// changed; only its view state (expanded and selected topics, current entries, page view
// states) is written back into the note file's copy of the help tree.
#pragma once

#include "database/DataBase.h"
#include "database/Page.h"

#include <memory>

class CHelpObjectDB;
class CNoteFile;

// A topic of the help tree: always locked, it makes, takes, moves and trashes nothing.
class CDBHelpTopic : public CDBTopic {
public:
    CDBPage* NewPage(int16_t, CDBPage*, CFlavoredText*, ConstStr255Param, uint16_t) override
    {
        return nullptr;
    }
    CDBTopic* NewTopic(int16_t, CDBTopic*, ConstStr255Param, bool) override { return nullptr; }
    void AddEntry(int16_t index, CDBEntry* entry, bool makeCurrent) override; // a calling error
    void DeleteData() override { }
    void TrashEntry(int16_t, bool) override { }
    void MoveEntry(int16_t, int16_t, CDBTopic*) override { }
};

// A page of the help tree: its records are read through the resource chain, so that the
// application's own help texts are found; it is never encrypted and never written.
class CDBHelpPage : public CDBNotePage {
public:
    Handle GetTextRecord() override;
    Handle GetFlavorIndex() override;
    uint32_t GetTextSize() override;
    bool IsEncrypted() const override { return false; }
    bool IsReadOnly() const override { return true; }
    bool CanEncrypt() const override { return false; }
    void UpdateNameEncryption(bool) override { }
    void Revalidate() override { }
    void DeleteData() override { }
    bool SetFlavors(Handle, long, const OSType*, const Handle*) override { return false; }
};

class CHelpDataBase : public CDataBase {
public:
    CHelpDataBase();
    ~CHelpDataBase() override;

    // Reads the help tree (tree record 1 through the resource chain); a missing or damaged
    // tree raises the resource error and no database is made.
    void Init(CNoteFile* file);
    // Writes the view state back into the note file's help tree record, in place.
    void Save();
    void Flush(); // saves when the view state changed

    void GetName(Str255 out) override; // "STR#" 600 index 28
    bool GetLocked() const override { return true; }
    bool IsEncrypted() const override { return false; }
    CDataBase* GetTrashDataBase() const override; // a calling error: none
    CHelpObjectDB* GetObjectStore() const { return objectStore.get(); }
    // The help tree's objects are the application's, not the note file's.
    CObjectStoreRecords* GetObjectDB() const override;

    // The root is a help topic too.
    CDBPage* NewPage(int16_t, CDBPage*, CFlavoredText*, ConstStr255Param, uint16_t) override
    {
        return nullptr;
    }
    CDBTopic* NewTopic(int16_t, CDBTopic*, ConstStr255Param, bool) override { return nullptr; }
    void AddEntry(int16_t index, CDBEntry* entry, bool makeCurrent) override;
    void DeleteData() override { }
    void TrashEntry(int16_t, bool) override { }
    void MoveEntry(int16_t, int16_t, CDBTopic*) override { }

private:
    CNoteFile* file = nullptr; // not owned
    std::unique_ptr<CHelpObjectDB> objectStore;
};
