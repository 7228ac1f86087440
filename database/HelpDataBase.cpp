/*
 * Builds the help database from its stored tree and writes back only view state. Init must come
 * first, since it sets the note file that Save and the object store that GetObjectDB use. Pages
 * fetch their text and flavors by key through their note file, and Flush calls Save once something
 * is marked changed.
 */
#include "database/HelpDataBase.h"

#include "database/FlavorContainer.h"
#include "database/HelpObjectDB.h"
#include "database/IndexRecord.h"
#include "database/NoteFile.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace {

const unsigned char kEmptyName[] = { 0 };
constexpr short kDatabaseStrings = 600;
constexpr short kHelpNameIndex = 28;

} // namespace

void CDBHelpTopic::AddEntry(int16_t, CDBEntry*, bool) { FW_CHECK(false, "CDBTopic.h"); }

Handle CDBHelpPage::GetTextRecord() { return GetKey() == -1 ? nullptr : noteFile->ReadText(GetKey(), true); }

// Returns the flavor container and, on the way, refreshes flavorMask from the types in it. A page
// with key -1 has no record, and its mask is left as it was.
Handle CDBHelpPage::GetFlavorIndex()
{
    if (GetKey() == -1)
        return nullptr;
    Handle container = noteFile->ReadExtText(GetKey(), true);
    uint32_t mask = 0;
    for (const FlavorEntry& e : ReadFlavorContainer(container))
        mask |= FlavorMaskOf(e.type);
    flavorMask = mask;
    return container;
}

uint32_t CDBHelpPage::GetTextSize()
{
    // The size is looked up once and kept; a negative textSize means not known yet, and callers
    // see 0 for it.
    if (textSize < 0 && GetKey() != -1)
        textSize = int32_t(noteFile->GetTextSize(GetKey(), true));
    return textSize < 0 ? 0 : uint32_t(textSize);
}

CHelpDataBase::CHelpDataBase() = default;

CHelpDataBase::~CHelpDataBase() = default;

void CHelpDataBase::Init(CNoteFile* noteFile)
{
    file = noteFile;
    InitDataBase(file, kEmptyName);
    MarkChanged(kUnchanged);
    flags |= kTopicLocked;
    objectStore = std::make_unique<CHelpObjectDB>();
    std::vector<uint8_t> tree = dbindex::TakeRecordBytes(file->ReadTree(kHelpTree));
    if (tree.empty()
        || !dbindex::ReadIndex(tree.data(), tree.size(), dbindex::IndexKind::kHelp, this, nullptr))
        RaiseError(resNotFound);
    // Building the tree must not count as a change, or the next Flush would save it.
    MarkChanged(kUnchanged);
    SetShown(true);
}

void CHelpDataBase::Save()
{
    std::vector<uint8_t> record = dbindex::TakeRecordBytes(file->ReadTree(kHelpTree));
    // The view state is put into a fresh copy of the stored record. If that fails, nothing is
    // written and the database stays marked as changed.
    if (!dbindex::WriteHelpState(record, this))
        return;
    Handle h = NewHandleOrThrow(Size(record.size()));
    std::memcpy(*h, record.data(), record.size());
    try {
        file->WriteTree(h, kHelpTree);
    } catch (...) {
        // The handle is ours whether or not writing succeeds, so both paths dispose of it.
        DisposeHandle(h);
        throw;
    }
    DisposeHandle(h);
    changeLevel = kUnchanged;
}

void CHelpDataBase::Flush()
{
    if (changeLevel != kUnchanged)
        Save();
}

CObjectStoreRecords* CHelpDataBase::GetObjectDB() const { return objectStore.get(); }

void CHelpDataBase::GetName(Str255 out) { GetIndString(out, kDatabaseStrings, kHelpNameIndex); }

CDataBase* CHelpDataBase::GetTrashDataBase() const
{
    FW_CHECK(false, "CDataBase.h");
    return nullptr;
}

void CHelpDataBase::AddEntry(int16_t, CDBEntry*, bool) { FW_CHECK(false, "CDBTopic.h"); }
