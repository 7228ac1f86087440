#include "database/NoteDataBase.h"

#include "database/IndexRecord.h"
#include "database/NoteFile.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

namespace {

const unsigned char kEmptyName[] = { 0 };

// A tree record as bytes; the handle is disposed of.
std::vector<uint8_t> TakeBytes(Handle h)
{
    std::vector<uint8_t> bytes;
    if (h) {
        if (*h)
            bytes.assign(*h, *h + GetHandleSize(h));
        DisposeHandle(h);
    }
    return bytes;
}

bool ReadInto(
    const std::vector<uint8_t>& bytes, dbindex::IndexKind kind, CDataBase* root, CDBTopic* trashRoot)
{
    return dbindex::ReadIndex(bytes.data(), bytes.size(), kind, root, trashRoot);
}

void WriteRecord(CNoteFile* file, CDataBase* root, CDBTopic* trashRoot, short kind)
{
    Handle h = dbindex::WriteIndexHandle(root, trashRoot);
    try {
        file->WriteTree(h, kind);
    } catch (...) {
        DisposeHandle(h);
        throw;
    }
    DisposeHandle(h);
}

} // namespace

CNoteDataBase::~CNoteDataBase()
{
    delete trash;
    delete searchResults;
}

void CNoteDataBase::Init(CNoteFile* noteFileObject)
{
    file = noteFileObject;
    // New roots are no change of their own.
    InitDataBase(file, kEmptyName);
    MarkChanged(kUnchanged);
    locked = true;
    flags |= kTopicLocked;
    trash = new CTrashDataBase(this);
    trash->InitDataBase(file, kEmptyName);
    trash->MarkChanged(kUnchanged);
    SetTrashDataBase(trash);

    std::vector<uint8_t> tree = TakeBytes(file->ReadTree(kNoteTree));
    if (!tree.empty() && !ReadInto(tree, dbindex::IndexKind::kNote, this, trash)) {
        // A tree that cannot be read is as good as missing: the backup is offered.
        std::vector<uint8_t> backup = TakeBytes(file->ReadTreeBackup());
        if (!backup.empty())
            ReadInto(backup, dbindex::IndexKind::kNote, this, trash);
    }
    SetEncryptedRoot(file->IsEncrypted());
    try {
        label = short(file->GetLabel() & 7);
    } catch (const CException&) {
    }

    searchResults = new CSearchDataBase(this);
    searchResults->InitDataBase(file, kEmptyName);
    searchResults->MarkChanged(kUnchanged);
    std::vector<uint8_t> search = TakeBytes(file->ReadTree(kSearchTree));
    if (!search.empty())
        ReadInto(search, dbindex::IndexKind::kSearchResults, searchResults, nullptr);

    CDBEntry* shown = GetCurrentPage();
    if (shown && shown != this && shown->IsEncrypted())
        RequireKey();
    // What reading changed (texts copied under new keys) is saved at once; a read-only file
    // keeps it in memory.
    if (IsChanged() && !file->IsReadOnly())
        Flush();
    SetLockedState(file->IsReadOnly());
    SetShown(true);
}

void CNoteDataBase::SetLockedState(bool on)
{
    locked = on;
    flags = uint16_t(on ? flags | kTopicLocked : flags & ~kTopicLocked);
    trash->SetLocked(on);
}

bool CNoteDataBase::IsChanged() const
{
    return changeLevel == kStructureChanged || (trash && trash->GetChangeLevel() == kStructureChanged)
        || (searchResults && searchResults->GetChangeLevel() == kStructureChanged);
}

void CNoteDataBase::Save()
{
    UpdateNameEncryption(false);
    trash->UpdateNameEncryption(false);
    searchResults->UpdateNameEncryption(false);
    WriteRecord(file, this, trash, kNoteTree);
    WriteRecord(file, searchResults, nullptr, kSearchTree);
    try {
        file->SetLabel(label);
    } catch (const CException&) {
    }
}

void CNoteDataBase::Flush()
{
    if (changeLevel == kUnchanged && trash->GetChangeLevel() == kUnchanged
        && searchResults->GetChangeLevel() == kUnchanged)
        return;
    Save();
    changeLevel = kUnchanged;
    trash->MarkChanged(kUnchanged);
    searchResults->MarkChanged(kUnchanged);
}

void CNoteDataBase::Lock()
{
    if (locked)
        return;
    SetLockedState(true);
    DBChangeInfo info;
    info.entry1 = this;
    info.newState = 1;
    PropagateChange(dbnotice::kTopicLocked, &info);
}

void CNoteDataBase::Unlock()
{
    if (file->IsReadOnly() || !locked)
        return;
    SetLockedState(false);
    DBChangeInfo info;
    info.entry1 = this;
    info.newState = 0;
    PropagateChange(dbnotice::kTopicLocked, &info);
}

void CNoteDataBase::GetName(Str255 out) { file->GetName(out); }

CDataBase* CNoteDataBase::GetTrashDataBase() const { return trash; }
