#include "database/NoteDataBase.h"

#include "database/ChangeInfo.h"
#include "database/EncryptedBlock.h"
#include "database/IndexRecord.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/ObjectRecount.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

namespace {

const unsigned char kEmptyName[] = { 0 };
constexpr short kDatabaseStrings = 600;
constexpr short kRecoveryTopicIndex = 41;
constexpr short kGlobalScrapNameIndex = 51;
constexpr short kNoteAlert = 1;
constexpr short kRecoveredMessage = 11;
constexpr short kOKTitle = 1;

bool LooksEnciphered(const std::string& name)
{
    return dbcipher::IsEncryptedBlock(name.data(), name.size())
        && (name.size() - dbcipher::kBlockHeaderSize) % 8 == 0;
}

// The first line of a page's text, for a recovered page that has no name of its own; empty
// when the text is enciphered and cannot be deciphered now.
std::string FirstLineOf(CNoteFile* file, short key)
{
    Handle text = file->ReadText(key, false);
    if (!text)
        return {};
    std::string bytes(*text, size_t(GetHandleSize(text)));
    DisposeHandle(text);
    if (dbcipher::IsEncryptedBlock(bytes.data(), bytes.size())) {
        uint32_t plain = dbcipher::PlainLengthOf(bytes.data());
        if (plain > bytes.size() - dbcipher::kBlockHeaderSize
            || !file->DecryptBlock(bytes.data(), long(bytes.size())))
            return {};
        bytes.resize(plain);
    }
    size_t end = bytes.find_first_of("\r\n");
    std::string line = bytes.substr(0, end);
    line.resize(std::min<size_t>(line.size(), kMaxEntryNameLength));
    return line;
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

CTrashDataBase::~CTrashDataBase()
{
    for (CDBEntry* e : junk)
        delete e;
}

void CTrashDataBase::EmptyTrash()
{
    // The trash of a read-only file keeps what it holds: nothing of that file may change.
    if (GetLocked())
        return;
    while (GetNumEntries() > 0) {
        CDBEntry* entry = GetEntry(1);
        entry->DeleteData();
        entryList.RemoveItem(entry);
        unsortedList.RemoveItem(entry);
        entry->SetParent(nullptr);
        junk.push_back(entry);
    }
    currentIndex = 0;
    MarkChanged(kStructureChanged);
    // Whatever the trash showed is gone: it shows its root again.
    if (GetCurrentTopic() != this)
        SetCurrentTopic(this);
    DBChangeInfo info;
    PropagateChange(dbnotice::kDataBaseChanged, &info);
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

    std::vector<uint8_t> tree = dbindex::TakeRecordBytes(file->ReadTree(kNoteTree));
    if (!tree.empty() && !ReadInto(tree, dbindex::IndexKind::kNote, this, trash)) {
        // A tree that cannot be read is as good as missing: the backup is offered.
        std::vector<uint8_t> backup = dbindex::TakeRecordBytes(file->ReadTreeBackup());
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
    std::vector<uint8_t> search = dbindex::TakeRecordBytes(file->ReadTree(kSearchTree));
    if (!search.empty())
        ReadInto(search, dbindex::IndexKind::kSearchResults, searchResults, nullptr);

    CDBEntry* shown = GetCurrentPage();
    if (shown && shown != this && shown->IsEncrypted())
        RequireKey();
    // What reading changed (texts copied under new keys) is saved at once; a read-only file
    // keeps it in memory.
    if (file->NeedsRecovery() && !file->IsReadOnly()) {
        locked = false;
        flags &= ~kTopicLocked;
        Revalidate(); // counts the objects' retains too
    } else {
        RecountObjectRetains(*file, { this, trash, searchResults });
    }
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

void CNoteDataBase::UpdateAllNames(bool decryptOnly)
{
    CDBTopic::UpdateNameEncryption(decryptOnly);
    trash->UpdateNameEncryption(decryptOnly);
    searchResults->UpdateNameEncryption(decryptOnly);
}

void CNoteDataBase::WriteTrees()
{
    WriteRecord(file, this, trash, kNoteTree);
    WriteRecord(file, searchResults, nullptr, kSearchTree);
}

void CNoteDataBase::Save()
{
    UpdateAllNames(false);
    WriteTrees();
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

void CNoteDataBase::ChangePassword()
{
    if (locked)
        return;
    RequireKey();
    // Nothing reaches the disk before the one flush at the end: the records change in the
    // note file's memory only.
    auto underOldKey = [this] {
        try {
            UpdateAllNames(true);
        } catch (...) {
            UpdateAllNames(false);
            throw;
        }
    };
    auto underNewKey = [this] {
        UpdateAllNames(false);
        // Written twice, the backup becomes the same tree: no backup keeps names under the
        // old key (or in the clear), and the older backup goes.
        WriteTrees();
        WriteRecord(file, this, trash, kNoteTree);
    };
    if (!file->ChangePassword(underOldKey, underNewKey))
        return;
    changeLevel = kUnchanged;
    trash->MarkChanged(kUnchanged);
    searchResults->MarkChanged(kUnchanged);
    file->Flush();
}

void CNoteDataBase::SetEncrypted(bool on)
{
    RequireKey();
    file->SetEncrypted(on);
    flags = uint16_t(file->IsEncrypted() ? flags | kTopicEncrypted : flags & ~kTopicEncrypted);
    SetEncryptedRoot(file->IsEncrypted());
    MarkChanged(kStructureChanged);
    DBChangeInfo info;
    info.entry1 = this;
    info.newState = on ? 1 : 0;
    PropagateChange(dbnotice::kTopicEncrypted, &info);
    trash->SetEncrypted(on);
    searchResults->SetEncrypted(on);
}

void CNoteDataBase::Revalidate()
{
    if (!FW_CHECK(!locked, "CDataBase"))
        return;
    CDBTopic* recovery = nullptr;
    auto makeRecoveryTopic = [&] {
        Str255 topicName;
        GetIndString(topicName, kDatabaseStrings, kRecoveryTopicIndex);
        recovery = NewTopic(GetNumEntries(), nullptr, topicName, false);
    };
    std::vector<short> lost = file->FindOrphanTexts();
    if (!lost.empty()) {
        makeRecoveryTopic();
        for (short key : lost) {
            Str255 recordName;
            file->GetTextName(key, recordName);
            std::string name(reinterpret_cast<const char*>(recordName + 1), recordName[0]);
            bool enciphered = LooksEnciphered(name);
            if (name.empty())
                name = FirstLineOf(file, key);
            auto* page = new CDBNotePage;
            try {
                page->Init(file, recovery);
                page->InitFromRecord(key, name, enciphered);
            } catch (...) {
                delete page;
                throw;
            }
            recovery->entryList.AppendItem(page);
        }
        if (recovery->GetNumEntries() == 0) {
            TrashEntry(IndexOfEntry(recovery), true);
            recovery = nullptr;
        }
    }
    // Objects are looked for only where every page's object list was counted: otherwise the
    // objects of a page whose list could not be read would come back as lost pages too.
    CObjectDB* store = file->GetObjectDB();
    if (store)
        store->ScanFolder();
    if (!RecountObjectRetains(*file, { this, trash, searchResults }))
        store = nullptr;
    // Until the objects nothing refers to are pages of their own, a close must not purge them:
    // a recovery that fails here leaves them for the next one.
    if (store)
        store->SetPurgeTiming(CObjectDB::PurgeTiming::kNever);
    CDBTopic::Revalidate();
    trash->Revalidate();
    searchResults->Revalidate();
    if (store) {
        std::vector<int32_t> objects = store->GetOrphans();
        if (!objects.empty() && !recovery)
            makeRecoveryTopic();
        for (size_t i = 0; i < objects.size(); ++i)
            recovery->NewMediaPage(int16_t(i), objects[i], nullptr, false);
        store->SetPurgeTiming(CObjectDB::PurgeTiming::kAtClose);
    }
    MarkChanged(kStructureChanged);
    if (recovery) {
        fw::SetArrowCursor();
        Str255 fileName, topicName;
        file->GetName(fileName);
        recovery->GetName(topicName);
        fw::SetAlertParams(fileName, topicName, nullptr, nullptr);
        fw::StandardAlertFromLists(kNoteAlert, kRecoveredMessage, 0, kOKTitle, 0, 0, 1, 0);
    }
    Flush();
}

void CNoteDataBase::GetName(Str255 out) { file->GetName(out); }

CDataBase* CNoteDataBase::GetTrashDataBase() const { return trash; }

bool CNoteDataBase::IsEncrypted() const { return file && file->IsEncrypted(); }

void CGSNoteDataBase::GetName(Str255 out) { GetIndString(out, kDatabaseStrings, kGlobalScrapNameIndex); }
