// The databases of an open note file: the note database with the file's tree, which owns the
// file's trash and its search results, each a database of its own. The tree is read from the
// note file's index records when the file opens and written back when it is saved.
#pragma once

#include "database/DataBase.h"

#include <vector>

class CNoteFile;
class CSearchDataBase;
class CTrashDataBase;

class CNoteDataBase : public CDataBase {
public:
    CNoteDataBase() = default;
    ~CNoteDataBase() override; // deletes the trash and the search results

    // Builds the tree from index record 0 (with the trash tree) and the search results from
    // record 2. A tree record that cannot be read counts as missing: the note file offers its
    // backup. The database ends locked when the file is read-only.
    void Init(CNoteFile* file);
    // Writes the tree as index record 0 and the search results as record 2.
    void Save();
    // Saves when anything changed since the last save.
    void Flush();
    // Names or structure changed here, in the trash or in the search results.
    bool IsChanged() const;
    void Lock();
    void Unlock(); // nothing for a read-only file
    // Asks for the new password first (nothing changes when cancelled), then re-enciphers
    // every name and text in memory, from the old key to the new, and writes the tree with
    // backups that hold it under the new key only; one flush makes the change on disk. When
    // deciphering under the old key fails, everything stays under the old key.
    void ChangePassword();
    // Protects the database's names and texts by the note file's password (asked for when
    // the file has none yet); the trash and the search results follow.
    void SetEncrypted(bool on) override;
    // Lost-page recovery: text records and objects that nothing refers to become pages of a
    // recovery topic at the end of the root; one alert names it; the tree is saved.
    void Revalidate() override;

    void GetName(Str255 out) override; // the note file's name
    bool IsEncrypted() const override; // the note file has a password
    CDataBase* GetTrashDataBase() const override;
    CTrashDataBase* GetTrash() const { return trash; }
    CSearchDataBase* GetSearchResults() const { return searchResults; }
    CNoteFile* GetFile() const { return file; }
    bool IsLockedDataBase() const { return locked; }

private:
    void SetLockedState(bool on);
    void UpdateAllNames(bool decryptOnly); // the tree, the trash and the search results
    void WriteTrees(); // index records 0 and 2

    CNoteFile* file = nullptr; // not owned
    CTrashDataBase* trash = nullptr;
    CSearchDataBase* searchResults = nullptr;
    bool locked = true;
};

class CTrashDataBase : public CDataBase {
public:
    explicit CTrashDataBase(CNoteDataBase* owner)
        : owner(owner)
    {
    }
    bool IsTrash() const override { return true; }
    bool IsEncrypted() const override { return owner->IsEncrypted(); }
    void SetEncrypted(bool on) override // as the owner's
    {
        if (on != owner->IsEncrypted())
            owner->SetEncrypted(on);
    }
    CDataBase* GetTrashDataBase() const override { return const_cast<CTrashDataBase*>(this); }
    CNoteDataBase* GetOwner() const { return owner; }
    // Deletes the data of every entry in the trash and takes them out of it; the entry objects
    // live on, unlisted, until the trash is destroyed, so nothing holding one is left dangling.
    // A locked trash (a read-only file's) stays as it is.
    void EmptyTrash();
    ~CTrashDataBase() override; // deletes the emptied entries

private:
    CNoteDataBase* owner;
    std::vector<CDBEntry*> junk; // the emptied entries, owned
};

class CSearchDataBase : public CDataBase {
public:
    explicit CSearchDataBase(CNoteDataBase* owner)
        : owner(owner)
    {
    }
    bool IsSearchResults() const override { return true; }
    bool IsEncrypted() const override { return owner->IsEncrypted(); }
    void SetEncrypted(bool on) override // as the owner's
    {
        if (on != owner->IsEncrypted())
            owner->SetEncrypted(on);
    }
    CDataBase* GetTrashDataBase() const override { return owner->GetTrashDataBase(); }
    CNoteDataBase* GetOwner() const { return owner; }

private:
    CNoteDataBase* owner;
};

// The application's global scrap database, in a note file of its own that takes no password.
class CGSNoteDataBase : public CNoteDataBase {
public:
    void GetName(Str255 out) override; // "STR#" 600 index 51
};
