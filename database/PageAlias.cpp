/*
 * Keeps a page that stands in for another by pairing a lasting identifier, targetID, with a cached
 * pointer, target. ResolveTarget fills or drops that pointer. Content calls go through Target(),
 * which raises when nothing resolves, while queries such as IsEncrypted resolve quietly and fall
 * back on the alias's own fields. Once linked, the alias depends on its target, so
 * OnProviderChange and RemoveProvider hear of changes and can clear the pointer, leaving the
 * identifier for a later lookup. Aliases flagged for the scrap look only in the scrap database set
 * here.
 */
#include "database/PageAlias.h"

#include "database/DataBase.h"
#include "database/NoteFileRecords.h"
#include "framework/Exceptions.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kProgramErrorsList = 1025;
constexpr short kDatabaseStrings = 600;
constexpr short kAliasSuffixIndex = 48;
constexpr short kPageKindName = 4;

CDataBase* gGlobalScrapDataBase = nullptr;

// Either condition is enough: the page's own deleted flag, or a place in a trash without that
// flag.
bool IsDroppedTarget(const CDBPage* page) { return (page->GetFlags() & kPageDeleted) || page->IsInTrash(); }

} // namespace

CDataBase* GetGlobalScrapDataBase() { return gGlobalScrapDataBase; }
void SetGlobalScrapDataBase(CDataBase* db) { gGlobalScrapDataBase = db; }

void CDBPageAlias::Init(CNoteFileRecords* file, CDBTopic* parent, CDBPage* targetPage, bool addSuffix)
{
    CDBPage::Init(file, parent);
    target = nullptr;
    targetID = kNoPageID;
    creationDate = modificationDate = DBNow();
    // A file page answers IsAlias too, but is a target of its own.
    if (auto* alias = dynamic_cast<CDBPageAlias*>(targetPage))
        targetPage = alias->ResolveTarget(true);
    // With no target the identifier stays kNoPageID, so later lookups are skipped and the alias
    // remains broken; it gets no page identifier or name here either.
    if (!targetPage)
        return;
    target = targetPage;
    targetID = targetPage->GetPageID();
    pageID = noteFile->NewUniqueID(this);
    CDataBase* scrap = GetGlobalScrapDataBase();
    if (scrap && targetPage->GetDataBase() == scrap)
        flags |= kAliasInGlobalScrap;
    else
        FW_CHECK(targetPage->GetNoteFile() == noteFile, "CDBPage");

    Str255 targetName;
    targetPage->GetName(targetName);
    std::string newName(reinterpret_cast<const char*>(targetName + 1), targetName[0]);
    if (addSuffix) {
        Str255 suffix;
        GetIndString(suffix, kDatabaseStrings, kAliasSuffixIndex);
        newName.append(reinterpret_cast<const char*>(suffix + 1), suffix[0]);
    }
    // Cutting after the suffix is added means a long target name costs the suffix its last
    // characters, or all of it once the name alone fills the limit.
    newName.resize(std::min<size_t>(newName.size(), kMaxEntryNameLength));
    SetStoredName(newName, false);
    if (targetPage->IsEncrypted())
        flags |= kPageEncrypted;
    DependUpon(targetPage);
}

// An empty pointer is looked up by identifier; then whatever pointer is held is checked again,
// since a page can be deleted or moved to a trash after it was cached. Const callers need a
// const_cast because resolving can change the pointer, the encrypted bit and the dependency.
CDBPage* CDBPageAlias::ResolveTarget(bool required)
{
    bool dropped = false;
    if (!target && targetID != kNoPageID) {
        CNoteFileRecords* where = noteFile;
        if (flags & kAliasInGlobalScrap) {
            // Only the scrap's own file may answer: while it is closed the alias is broken,
            // never resolved to a page of this file that happens to carry the identifier.
            CDataBase* scrap = GetGlobalScrapDataBase();
            where = scrap ? scrap->GetNoteFile() : nullptr;
        }
        CDBPage* found = where ? where->GetIDEntry(targetID) : nullptr;
        // An identifier that leads back to this alias is refused, as following it would make
        // forwarded calls recurse without end.
        if (found && found != this) {
            if (IsDroppedTarget(found)) {
                dropped = true;
            } else {
                target = found;
                FollowTarget();
            }
        }
    }
    if (target && IsDroppedTarget(target)) {
        // The dependency goes with the pointer, but targetID stays, so the alias can resolve again
        // if the page leaves the trash.
        CancelDependency(target);
        target = nullptr;
        dropped = true;
    }
    if (!target && required) {
        if (dropped)
            RaiseException(1014, MakeMessageCode(kProgramErrorsList, 15));
        RaiseException(1013, MakeMessageCode(kProgramErrorsList, 14));
    }
    return target;
}

// Needs target already set, since both calls use it. The encrypted bit may have gone stale while
// the target was unresolved.
void CDBPageAlias::FollowTarget()
{
    TakeEncryptedBit(true);
    DependUpon(target);
}

// Sends a notice only for a real change and only under a parent topic. With the bit clear and the
// target encrypted, the bit is set and newState is 1; a second call finds both equal and stays
// silent.
void CDBPageAlias::TakeEncryptedBit(bool notify)
{
    bool on = target->IsEncrypted();
    bool was = (flags & kPageEncrypted) != 0;
    flags = uint16_t(on ? flags | kPageEncrypted : flags & ~kPageEncrypted);
    if (notify && was != on && parentTopic) {
        DBChangeInfo info;
        info.newState = on ? 1 : 0;
        BroadcastEntryChange(this, dbnotice::kPageEncrypted, &info);
    }
}

CDBPage* CDBPageAlias::Target() const { return const_cast<CDBPageAlias*>(this)->ResolveTarget(true); }

void CDBPageAlias::GetViewState(PageViewState& out) const { Target()->GetViewState(out); }
void CDBPageAlias::SetViewState(const PageViewState& in) { Target()->SetViewState(in); }
void CDBPageAlias::SetViewStatePart(int32_t start, int32_t end, bool inTitle)
{
    Target()->SetViewStatePart(start, end, inTitle);
}
Handle CDBPageAlias::GetTextRecord() { return Target()->GetTextRecord(); }
Handle CDBPageAlias::GetFlavorIndex() { return Target()->GetFlavorIndex(); }
bool CDBPageAlias::SetFlavors(Handle text, long count, const OSType* types, const Handle* handles)
{
    return Target()->SetFlavors(text, count, types, handles);
}
bool CDBPageAlias::SetContentFromFlavors(CFlavoredText* source)
{
    return Target()->SetContentFromFlavors(source);
}
CFlavoredText* CDBPageAlias::NewTextGetter() { return Target()->NewTextGetter(); }
bool CDBPageAlias::HasFlavor(OSType type) { return Target()->HasFlavor(type); }
void CDBPageAlias::Touch() { Target()->Touch(); }
bool CDBPageAlias::ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName)
{
    return Target()->ExportToFile(file, answer, append, includeName);
}
void CDBPageAlias::SetEncrypted(bool on) { Target()->SetEncrypted(on); }

bool CDBPageAlias::IsBroken() const
{
    return const_cast<CDBPageAlias*>(this)->ResolveTarget(false) == nullptr;
}

bool CDBPageAlias::IsReadOnly() const
{
    // Either lock is enough: a locked alias is read-only even over an unlocked target. The quiet
    // resolve lets a broken alias answer with its own lock instead of raising.
    if (CDBPage* t = const_cast<CDBPageAlias*>(this)->ResolveTarget(false))
        return t->IsReadOnly() || GetLocked();
    return GetLocked();
}

bool CDBPageAlias::IsEncrypted() const
{
    if (CDBPage* t = const_cast<CDBPageAlias*>(this)->ResolveTarget(false))
        return t->IsEncrypted();
    // The bit last copied from the target, so a broken alias still reports the state it last saw.
    return (flags & kPageEncrypted) != 0;
}

uint32_t CDBPageAlias::GetModificationDate() const
{
    if (CDBPage* t = const_cast<CDBPageAlias*>(this)->ResolveTarget(false))
        return t->GetModificationDate();
    return modificationDate;
}

uint32_t CDBPageAlias::GetCreationDate() const
{
    if (CDBPage* t = const_cast<CDBPageAlias*>(this)->ResolveTarget(false))
        return t->GetCreationDate();
    return creationDate;
}

CObjectStoreRecords* CDBPageAlias::GetObjectDB() const
{
    if (CDBPage* t = const_cast<CDBPageAlias*>(this)->ResolveTarget(false))
        return t->GetObjectDB();
    return CDBPage::GetObjectDB();
}

uint32_t CDBPageAlias::GetTextSize()
{
    CDBPage* t = ResolveTarget(false);
    return t ? t->GetTextSize() : 0;
}

short CDBPageAlias::GetKindName() const
{
    if (CDBPage* t = const_cast<CDBPageAlias*>(this)->ResolveTarget(false))
        return t->GetKindName();
    return kPageKindName;
}

void CDBPageAlias::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    if (provider == target && target) {
        if (uint32_t(reason) == dbnotice::kPageEncrypted) {
            // Updated without a notice of its own because the one below is sent whether or not the
            // bit changed; asking for both could announce one change twice.
            TakeEncryptedBit(false);
            if (parentTopic) {
                DBChangeInfo mine;
                mine.newState = target->IsEncrypted() ? 1 : 0;
                BroadcastEntryChange(this, dbnotice::kPageEncrypted, &mine);
            }
        } else if (uint32_t(reason) == dbnotice::kPageDataDeleted) {
            CancelDependency(target);
            target = nullptr;
        }
    }
    CDBPage::OnProviderChange(provider, reason, info);
}

void CDBPageAlias::RemoveProvider(CCollaborator* provider)
{
    // A target that goes away (its database closed) is forgotten, found again later by its
    // identifier.
    if (provider == target)
        target = nullptr;
    CDBPage::RemoveProvider(provider);
}
