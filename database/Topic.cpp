/*
 * Implements the topic, a tree node holding an ordered list of pages and subtopics counted from 1,
 * with `currentIndex` 0 meaning the topic itself. New entries are initialised first and then pass
 * through InsertAt, while moves go through MoveEntry or MoveEntryWithin; these keep
 * `currentIndex`, the parent links and a sorted topic's remembered unsorted order in step with the
 * list. SetFlags applies the lock rules, sends notices and carries the shown state down to the
 * current entry. Lock and encryption are inherited, so those questions walk up the tree, while
 * counts and searches walk down.
 */
#include "database/Topic.h"

#include "database/DataBase.h"
#include "database/ExportFile.h"
#include "database/FilePage.h"
#include "database/MediaPage.h"
#include "database/NoteFileRecords.h"
#include "database/Page.h"
#include "database/PageAlias.h"
#include "framework/Exceptions.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "views/TextUtilities.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// Identifiers of topics, unique for the life of the process.
uint32_t gNextTopicID = 0;

constexpr int32_t kProgramErrorsList = 1025;
constexpr long kMaxPages = 1000;

// Keeps the current index on its entry when the entry at `from` moves to `to`.
void StepCurrentIndex(int16_t& index, int16_t from, int16_t to)
{
    // AdjustIndexForMove works on a long, so the 16-bit index goes through a local copy. If entry
    // 2 is current and entry 4 moves to 2, the current entry is pushed to 3 and the index must
    // follow.
    long i = index;
    AdjustIndexForMove(i, from, to);
    index = int16_t(i);
}

} // namespace

// What an entry adds to the count CheckPageLimit tests. A topic counts for the pages at any depth
// below it but not for itself, and an alias or null counts 0, so NewTopic can pass a null
// `copyFrom`.
long PagesAddedBy(const CDBEntry* entry)
{
    if (!entry)
        return 0;
    if (entry->IsTopic()) {
        long pages = 0;
        static_cast<const CDBTopic*>(entry)->CountEntries(&pages);
        return pages;
    }
    return entry->IsAlias() ? 0 : 1;
}

// Gathers `other` and its ancestors, then climbs from `entry` until it meets one of them, which
// gives the deepest common topic. Either argument can itself be the answer when it is a topic that
// contains the other. Without a common topic the result is the database of `entry`, or null when
// `entry` is null.
CDBTopic* FindCommonTopic(CDBEntry* entry, CDBEntry* other)
{
    std::unordered_set<const CDBEntry*> ancestors;
    for (CDBEntry* e = other; e; e = e->GetParent())
        ancestors.insert(e);
    for (CDBEntry* e = entry; e; e = e->GetParent())
        if (e->IsTopic() && ancestors.count(e))
            return static_cast<CDBTopic*>(e);
    CDataBase* db = entry ? entry->GetDataBase() : nullptr;
    return db;
}

CDBTopic::CDBTopic()
    : topicID(gNextTopicID++)
{
}

CDBTopic::~CDBTopic() { entryList.DeleteAllItems(); }

void CDBTopic::InitNew(ConstStr255Param newName)
{
    SetNameBytes(newName);
    flags = kTopicExpanded;
    label = 0;
    sortKey = kSortByName;
    creationDate = DBNow();
    currentIndex = 0;
    MarkChanged(kStructureChanged);
}

void CDBTopic::InitCopy(CDBTopic* source)
{
    // True here means the attributes were copied in raw form; the last step needs this to know
    // whether the encrypted flag may return without a key.
    bool rawCopied = CopyAttributesFrom(source);
    flags = uint16_t(
        (source->IsExpanded() ? kTopicExpanded : 0) | (source->flags & (kTopicSorted | kTopicEncrypted)));
    // An encrypted topic without its key counts as locked, and a locked topic takes no new
    // entries. The flag therefore goes away while the entries are copied and is put back at the
    // end.
    if (!IsKeyAvailable())
        flags &= ~kTopicEncrypted;
    sortKey = source->sortKey;
    // InsertCopyOf takes the index of the entry to follow, so `i - 1` keeps the source order: the
    // first copy goes in after 0, the front.
    for (int16_t i = 1; i <= source->GetNumEntries(); ++i)
        InsertCopyOf(int16_t(i - 1), source->GetEntry(i), false);
    // Capped because a copy can end up with fewer entries than its source.
    currentIndex = std::min<int16_t>(source->currentIndex, GetNumEntries());
    // The lock comes last: set any earlier, it would make NewPage and NewTopic refuse the copies.
    if (source->flags & kTopicLocked)
        flags |= kTopicLocked;
    if (rawCopied && (source->flags & kTopicEncrypted))
        flags |= kTopicEncrypted;
}

bool CDBTopic::CanEncrypt() const { return noteFile && noteFile->CanEncrypt(); }

// ---- Flags -----------------------------------------------------------------------------------

void CDBTopic::SetShown(bool on) { SetFlags(on ? flags | kTopicShown : flags & ~kTopicShown); }
void CDBTopic::SetSelected(bool on) { SetFlags(on ? flags | kTopicSelected : flags & ~kTopicSelected); }
void CDBTopic::SetLocked(bool on) { SetFlags(on ? flags | kTopicLocked : flags & ~kTopicLocked); }
void CDBTopic::SetEncrypted(bool on) { SetFlags(on ? flags | kTopicEncrypted : flags & ~kTopicEncrypted); }

// The effective lock, as opposed to the topic's own flag. Being encrypted without the key counts
// as locked, and a locked parent locks everything below it, so unlocking a topic here need not
// make this false.
bool CDBTopic::GetLocked() const
{
    if ((flags & kTopicEncrypted) && !IsKeyAvailable())
        return true;
    if (flags & kTopicLocked)
        return true;
    return parentTopic && parentTopic->GetLocked();
}

bool CDBTopic::IsEncrypted() const
{
    return (flags & kTopicEncrypted) || (parentTopic && parentTopic->IsEncrypted());
}

// A topic stores no modification date of its own: this is the newest date in its subtree, and the
// creation date for an empty topic.
uint32_t CDBTopic::GetModificationDate() const
{
    uint32_t newest = creationDate;
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        newest = std::max(newest, GetEntry(i)->GetModificationDate());
    return newest;
}

void CDBTopic::SendFlagNotice(uint32_t code, uint8_t state)
{
    DBChangeInfo info;
    info.newState = state;
    BroadcastEntryChange(this, code, &info);
}

void CDBTopic::SendCurrentPageNotice(bool lockChange)
{
    CDBEntry* page = GetCurrentPage();
    // When the topic is its own current page, the caller has already sent the notice for it.
    if (!page || page == this)
        return;
    DBChangeInfo info;
    if (lockChange) {
        info.newState = page->GetLocked() ? 1 : 0;
        page->BroadcastEntryChange(
            page, page->IsTopic() ? dbnotice::kTopicLocked : dbnotice::kPageLocked, &info);
    } else {
        info.newState = page->IsEncrypted() ? 1 : 0;
        page->BroadcastEntryChange(
            page, page->IsTopic() ? dbnotice::kTopicEncrypted : dbnotice::kPageEncrypted, &info);
    }
}

// The one place where flag rules are applied. Bits that may not change are first put back to their
// old value, the rest is compared with the current flags, and only real changes are marked and
// announced. Callers can thus ask for a forbidden change without checking; it is dropped silently.
void CDBTopic::SetFlags(uint16_t newFlags)
{
    bool lockedParent = parentTopic && parentTopic->GetLocked();
    if (lockedParent)
        newFlags = uint16_t((newFlags & ~kTopicLocked) | (flags & kTopicLocked));
    // The old lock decides, not the requested one: a single call that clears the lock and sets
    // encryption only clears the lock. Two calls are needed, as ApplyAttributes makes them.
    if (lockedParent || (flags & kTopicLocked))
        newFlags = uint16_t((newFlags & ~kTopicEncrypted) | (flags & kTopicEncrypted));
    if (GetLocked())
        newFlags = uint16_t((newFlags & ~kTopicSorted) | (flags & kTopicSorted));
    // An empty topic cannot be expanded, except the one at the top, which has no parent.
    if (parentTopic && GetNumEntries() == 0)
        newFlags &= ~kTopicExpanded;

    uint16_t changed = newFlags ^ flags;
    if (!changed)
        return;
    // The key is asked for before `flags` is written, so if RequireKey raises, nothing has
    // changed.
    if ((changed & kTopicEncrypted)
        || ((flags & kTopicEncrypted) && (changed & (kTopicExpanded | kTopicShown))))
        RequireKey();
    flags = newFlags;
    // Expanding, selecting and showing count as view changes only; any other bit makes it a
    // content change.
    MarkChanged(
        (changed & ~(kTopicExpanded | kTopicSelected | kTopicShown)) ? kContentChanged : kViewChanged);

    if (changed & kTopicShown) {
        SendFlagNotice(dbnotice::kTopicShown, IsShown());
        if (IsShown()) {
            // A topic with entries but no current one starts at its first entry when it is shown.
            if (currentIndex == 0 && GetNumEntries() > 0)
                currentIndex = 1;
            CDBEntry* page = GetCurrentPage();
            // The page at the end of the current path may be encrypted with no key at hand. The
            // first readable entry is then taken instead; failing that, an encrypted topic asks
            // for its key and another one shows itself, with index 0.
            if (currentIndex > 0 && page && page != this && page->IsEncrypted() && !page->IsKeyAvailable()) {
                if (!SelectFirstReadableEntry()) {
                    if (flags & kTopicEncrypted)
                        RequireKey();
                    else
                        currentIndex = 0;
                }
            }
            // Shown state travels one level at a time: a subtopic passes it on to its own current
            // entry through its own SetFlags.
            if (currentIndex > 0)
                GetEntry(currentIndex)->SetShown(true);
        } else if (currentIndex > 0) {
            GetEntry(currentIndex)->SetShown(false);
        }
    }
    if (changed & kTopicSelected)
        SendFlagNotice(dbnotice::kTopicSelected, IsSelected());
    if (changed & kTopicExpanded)
        SendFlagNotice(dbnotice::kTopicExpanded, IsExpanded());
    if (changed & kTopicLocked) {
        SendFlagNotice(dbnotice::kTopicLocked, GetLocked());
        // The page on view inherits the lock, so its state may differ now although its own flag
        // did not change.
        if (IsShown())
            SendCurrentPageNotice(true);
    }
    if (changed & kTopicSorted)
        SetSorted((flags & kTopicSorted) != 0);
    if (changed & kTopicEncrypted) {
        SendFlagNotice(dbnotice::kTopicEncrypted, IsEncrypted());
        if (IsShown())
            SendCurrentPageNotice(false);
    }
}

// ---- Access ----------------------------------------------------------------------------------

CDBEntry* CDBTopic::GetEntry(int16_t index) const
{
    if (!FW_CHECK(index >= 1 && index <= entryList.GetNumItems(), "CDBTopic"))
        return nullptr;
    return entryList.ItemAt(index);
}

// Follows the current entries down to the end of the path. The result is a topic when that path
// ends in one whose index is 0 or past its entries, so callers must test before treating it as a
// page.
CDBEntry* CDBTopic::GetCurrentPage()
{
    if (currentIndex == 0 || currentIndex > GetNumEntries())
        return this;
    CDBEntry* e = GetEntry(currentIndex);
    return e->IsTopic() ? static_cast<CDBTopic*>(e)->GetCurrentPage() : e;
}

// Searches this topic first and then the subtopics depth first. Null means the id belongs to no
// topic in this subtree.
CDBTopic* CDBTopic::FindTopicByID(uint32_t id)
{
    if (topicID == id)
        return this;
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (e->IsTopic())
            if (CDBTopic* t = static_cast<CDBTopic*>(e)->FindTopicByID(id))
                return t;
    }
    return nullptr;
}

bool CDBTopic::IsCurrentTopic() const
{
    CDataBase* db = GetDataBase();
    return db && db->GetCurrentTopic() == this;
}

// Counts direct entries that are not topics, aliases included. It therefore differs from the page
// count of CountEntries, which goes deep and leaves aliases out.
int16_t CDBTopic::CountPages() const
{
    int16_t n = 0;
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        if (!GetEntry(i)->IsTopic())
            ++n;
    return n;
}

// Counts from 1 over non-topic entries only: in a list of page, topic, page, `n` 2 gives the third
// entry. GetPageNumberOf is the inverse, and both treat a miss as a failed check.
CDBEntry* CDBTopic::GetNthPage(int16_t n) const
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        if (!GetEntry(i)->IsTopic() && --n == 0)
            return GetEntry(i);
    FW_CHECK(0, "CDBTopic");
    return nullptr;
}

int16_t CDBTopic::GetPageNumberOf(const CDBEntry* page) const
{
    int16_t n = 0;
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (!e->IsTopic()) {
            ++n;
            if (e == page)
                return n;
        }
    }
    FW_CHECK(0, "CDBTopic");
    return 0;
}

bool CDBTopic::HasSubtopics() const
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        if (GetEntry(i)->IsTopic())
            return true;
    return false;
}

// A subtopic's GetLocked also asks its parents, so in a locked topic an empty subtopic is already
// enough for true.
bool CDBTopic::ContainsLockedEntries() const
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (e->GetLocked())
            return true;
        if (e->IsTopic() && static_cast<CDBTopic*>(e)->ContainsLockedEntries())
            return true;
    }
    return false;
}

bool CDBTopic::ContainsEncrypted()
{
    if (IsEncrypted())
        return true;
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        if (GetEntry(i)->ContainsEncrypted())
            return true;
    return false;
}

// Topics count in neither number. For a topic holding a page, an alias and a subtopic with two
// pages, the result is 4 entries and `outPages` gets 3. `outPages` may be null.
long CDBTopic::CountEntries(long* outPages) const
{
    long entries = 0, pages = 0;
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (e->IsTopic()) {
            long sub = 0;
            entries += static_cast<CDBTopic*>(e)->CountEntries(&sub);
            pages += sub;
        } else {
            ++entries;
            if (!e->IsAlias())
                ++pages;
        }
    }
    if (outPages)
        *outPages = pages;
    return entries;
}

// ---- Iteration -------------------------------------------------------------------------------

void CDBTopic::ForEachEntry(const std::function<void(CDBEntry*)>& fn)
{
    // The list is copied first so that `fn` may add, move or take out entries without upsetting
    // the loop. It must not delete an entry whose turn is still to come, as the copy holds plain
    // pointers.
    std::vector<CDBEntry*> list;
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        list.push_back(GetEntry(i));
    for (CDBEntry* e : list)
        fn(e);
}

// Each topic is listed before its contents, so a visitor meets parents first.
void CDBTopic::CollectEntriesDeep(std::vector<CDBEntry*>& list)
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        list.push_back(e);
        if (e->IsTopic())
            static_cast<CDBTopic*>(e)->CollectEntriesDeep(list);
    }
}

void CDBTopic::ForEachEntryDeep(const std::function<void(CDBEntry*)>& fn)
{
    std::vector<CDBEntry*> list;
    CollectEntriesDeep(list);
    for (CDBEntry* e : list)
        fn(e);
}

// Looks only into expanded topics, so a selected entry inside a collapsed one is left out. Without
// `deep`, a selected topic stands for its contents and is not searched; with `deep`, selected
// entries inside it are listed as well.
void CDBTopic::CollectMarked(std::vector<CDBEntry*>& list, bool deep)
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (e->IsSelected())
            list.push_back(e);
        if (e->IsTopic() && static_cast<CDBTopic*>(e)->IsExpanded() && (deep || !e->IsSelected()))
            static_cast<CDBTopic*>(e)->CollectMarked(list, deep);
    }
}

void CDBTopic::ForEachMarked(const std::function<void(CDBEntry*)>& fn, bool includeSelf, bool deep)
{
    std::vector<CDBEntry*> list;
    if (includeSelf && IsSelected()) {
        // In a deep run this topic joins the list, so `fn` starts only when everything is
        // collected. Otherwise `fn` runs on it at once, and the collecting that follows sees what
        // it changed.
        if (deep)
            list.push_back(this);
        else
            fn(this);
    }
    CollectMarked(list, deep);
    for (CDBEntry* e : list)
        fn(e);
}

// ---- Current entry and selection -------------------------------------------------------------

CDBEntry* CDBTopic::SetCurrentEntry(int16_t index)
{
    MarkChanged(kViewChanged);
    // Out-of-range requests are pulled in rather than refused: with 4 entries, 9 becomes 4 and -1
    // becomes 0, the topic itself.
    index = std::clamp<int16_t>(index, 0, GetNumEntries());
    if (IsShown() && index != currentIndex) {
        CDBEntry* next = index > 0 ? GetEntry(index) : nullptr;
        // Asked for before anything changes, so a raise leaves the old entry current and shown.
        if (next && next->IsEncrypted())
            next->RequireKey();
        CDBEntry* old = currentIndex > 0 ? GetEntry(currentIndex) : nullptr;
        // The index changes before the old entry is hidden, so whoever hears of the hiding already
        // finds the new current page.
        currentIndex = index;
        if (old)
            old->SetShown(false);
        if (next)
            next->SetShown(true);
    } else {
        // A hidden topic just remembers its entry; SetFlags shows it when the topic is shown.
        currentIndex = index;
    }
    return GetCurrentPage();
}

void CDBTopic::MakeCurrent()
{
    if (IsShown())
        return;
    CDBEntry::MakeCurrent();
}

void CDBTopic::SelectCurrentEntry()
{
    CDBEntry* page = GetCurrentPage();
    if (!page || !page->IsWithinCurrentTopic())
        return;
    CDBEntry* e = page;
    // The page may lie inside a collapsed topic. Climbing to the nearest entry that can be seen
    // selects that topic instead.
    while (e && !e->IsVisibleFromCurrentTopic())
        e = e->GetParent();
    if (e)
        e->SetSelected(true);
}

// Prefers a page of this topic and only then looks into subtopics, so a readable page at the end
// of the list wins over a subtopic at the start. Success sets `currentIndex` on each level down to
// the page; failure changes nothing. Showing the entry is left to the caller.
bool CDBTopic::SelectFirstReadableEntry()
{
    if (IsEncrypted() && !IsKeyAvailable())
        return false;
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (!e->IsTopic() && !e->IsEncrypted() && !e->IsBroken()) {
            currentIndex = i;
            return true;
        }
    }
    for (int16_t i = 1; i <= GetNumEntries(); ++i) {
        CDBEntry* e = GetEntry(i);
        if (e->IsTopic() && !e->IsEncrypted() && static_cast<CDBTopic*>(e)->SelectFirstReadableEntry()) {
            currentIndex = i;
            return true;
        }
    }
    return false;
}

// Clears the whole subtree, collapsed topics included, not just what ForEachMarked would visit.
void CDBTopic::ClearSelected()
{
    if (flags & kTopicSelected)
        SetFlags(flags & ~kTopicSelected);
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        GetEntry(i)->ClearSelected();
}

// ---- Creating entries ------------------------------------------------------------------------

void CDBTopic::CheckPageLimit(long adding) const
{
    CDataBase* db = GetDataBase();
    if (!db || db->IsUnlimited())
        return;
    // The limit holds for the whole database, not for this topic. With 998 pages, an operation
    // that adds 2 passes and one that adds 3 raises.
    long pages = 0;
    db->CountEntries(&pages);
    // What is there already plus what this operation brings: an alias brings nothing.
    if (pages + adding > kMaxPages)
        RaiseException(1012, MakeMessageCode(kProgramErrorsList, 13));
}

// Only a strictly greater entry stops the search, so equal ones keep their order of arrival: among
// names A, C, C a new C gets place 4. `entry` itself is passed over if it is in the list. The
// result is from 1 up to one past the end.
int16_t CDBTopic::SortedPlaceFor(CDBEntry* entry) const
{
    for (int16_t k = 1; k <= GetNumEntries(); ++k) {
        CDBEntry* other = GetEntry(k);
        if (other != entry && entry->Compare(other, sortKey) < 0)
            return k;
    }
    return int16_t(GetNumEntries() + 1);
}

// Changes the lists only: marking, notices and showing are the caller's work. `position` counts
// from 1 and must be valid.
void CDBTopic::InsertAt(CDBEntry* entry, int16_t position, bool makeCurrent)
{
    entryList.InsertItemAt(entry, position);
    // The unsorted order treats an entry added while sorting is on as the last one.
    if (IsSorted())
        unsortedList.AppendItem(entry);
    entry->SetParent(this);
    // Keeps the index on the same entry: with entry 3 current, an insertion at 2 makes it 4. An
    // index of 0 stays 0, as positions start at 1.
    if (currentIndex >= position)
        ++currentIndex;
    if (makeCurrent)
        currentIndex = position;
}

// Makes the kind of page that `orgPage` and the flags call for: an alias when asked, a copy of the
// same kind for file and media pages, otherwise a note page that is copied, filled from `source`
// or empty. It returns null in a locked topic. Any failure on the way is raised again after the
// unfinished page has been cleaned up.
CDBPage* CDBTopic::NewPage(
    int16_t index, CDBPage* orgPage, CFlavoredText* source, ConstStr255Param pageName, uint16_t addFlags)
{
    if (GetLocked())
        return nullptr;
    bool makeCurrent = (addFlags & kMakeCurrent) != 0;
    if (orgPage && !(addFlags & kCreateAlias)) {
        if (orgPage->GetKindTag() == kKindFilePage)
            return NewFileAliasPage(index, nullptr, orgPage, makeCurrent);
        if (orgPage->GetKindTag() == kKindMediaPage)
            return NewMediaPage(index, kNoObjectID, orgPage, makeCurrent);
        // A copy of an alias is another alias of its target.
        CDataBase* scrap = GetGlobalScrapDataBase();
        // This holds within one note file or from the global scrap. An alias from elsewhere goes
        // on to the note page branch and becomes a real page.
        if (orgPage->GetKindTag() == kKindPageAlias
            && (orgPage->GetNoteFile() == noteFile || (scrap && orgPage->GetDataBase() == scrap)))
            addFlags |= kCreateAlias | kAliasNameSuffix;
    }
    CDataBase* db = GetDataBase();
    // A search results database takes aliases only.
    if (db && db->IsSearchResults() && !FW_CHECK(addFlags & kCreateAlias, "CDBTopic"))
        return nullptr;
    if (addFlags & kCreateAlias) {
        if (!FW_CHECK(orgPage, "CDBTopic"))
            return nullptr;
        auto* alias = new CDBPageAlias;
        try {
            alias->Init(noteFile, this, orgPage, (addFlags & kAliasNameSuffix) != 0);
            AddEntry(index, alias, makeCurrent);
        } catch (...) {
            // The index tells who owns the alias. If AddEntry raised after inserting it, the topic
            // holds it and deleting it would leave a dangling pointer; if not, its page id is
            // given back and it is deleted here.
            if (IndexOfEntry(alias) == 0) {
                if (alias->GetPageID() != kNoPageID)
                    noteFile->RemoveID(alias->GetPageID());
                delete alias;
            }
            throw;
        }
        return alias;
    }
    auto* page = new CDBNotePage;
    try {
        page->Init(noteFile, this);
        if (orgPage) {
            page->InitCopy(orgPage);
        } else {
            page->InitNew(pageName);
            if (source)
                page->SetContentFromFlavors(source);
        }
        AddEntry(index, page, (addFlags & kMakeCurrent) != 0);
    } catch (...) {
        // A page that was made but not added gives up its records with it.
        if (IndexOfEntry(page) == 0) {
            try {
                page->DiscardRecords();
            } catch (...) {
            }
            delete page;
        }
        throw;
    }
    return page;
}

CDBPage* CDBTopic::NewMediaPage(int16_t index, int32_t objectID, CDBPage* orgPage, bool makeCurrent)
{
    if (GetLocked())
        return nullptr;
    auto* page = new CDBMediaPage;
    try {
        // A null `orgPage` or one of another kind fails the cast, and the page is then made from
        // `objectID`.
        if (auto* external = dynamic_cast<CDBPageExternal*>(orgPage)) {
            page->Init(noteFile, this, kNoObjectID);
            page->InitCopy(external);
        } else {
            page->Init(noteFile, this, objectID);
        }
        AddEntry(index, page, makeCurrent);
    } catch (...) {
        // A page that was not added gives its object back.
        if (IndexOfEntry(page) == 0) {
            if (page->GetObjectStore() && page->GetObjectID() != kNoObjectID)
                page->GetObjectStore()->Release(page->GetObjectID());
            delete page;
        }
        throw;
    }
    return page;
}

CDBPage* CDBTopic::NewFileAliasPage(int16_t index, const FSSpec* file, CDBPage* orgPage, bool makeCurrent)
{
    if (GetLocked())
        return nullptr;
    auto* source = dynamic_cast<CDBPageFileAlias*>(orgPage);
    // One of the two is needed; when both are given, the source page wins and `file` is ignored.
    if (!FW_CHECK(file || source, "CDBTopic"))
        return nullptr;
    auto* page = new CDBPageFileAlias;
    try {
        if (source) {
            // Calls the base class Init by name because the page's own one wants a file, which a
            // copy takes from its source instead.
            page->CDBPageExternal::Init(noteFile, this);
            page->InitCopy(source);
        } else {
            page->Init(noteFile, this, *file);
        }
        AddEntry(index, page, makeCurrent);
    } catch (...) {
        if (IndexOfEntry(page) == 0)
            delete page;
        throw;
    }
    return page;
}

// Adds an initialised entry and announces it. `index` names the entry to follow, 0 for the front,
// and a sorted topic ignores it. The page limit is tested before anything changes, so that raise
// leaves the topic as it was.
void CDBTopic::AddEntry(int16_t index, CDBEntry* entry, bool makeCurrent)
{
    if (!FW_CHECK(!GetLocked(), "CDBTopic"))
        return;
    CheckPageLimit(PagesAddedBy(entry));
    // The old current entry is hidden before the insertion, because InsertAt changes
    // `currentIndex`.
    if (makeCurrent && IsShown()) {
        if (currentIndex > 0)
            GetEntry(currentIndex)->SetShown(false);
        ClearSelected();
    }
    // With 5 entries, index 0 gives position 1 and anything from 5 up gives 6.
    int16_t position
        = IsSorted() ? SortedPlaceFor(entry) : int16_t(std::clamp<int>(index, 0, GetNumEntries()) + 1);
    InsertAt(entry, position, makeCurrent);
    MarkChanged(kStructureChanged);
    DBChangeInfo info;
    BroadcastEntryChange(entry, entry->IsTopic() ? dbnotice::kTopicAdded : dbnotice::kPageAdded, &info);
    if (makeCurrent && IsShown()) {
        // Shown only after the notice that it was added, so listeners know the entry before they
        // hear it is on view.
        entry->SetShown(true);
        // Expanding makes the new entry visible in the list, so that SelectCurrentEntry can select
        // it and not a collapsed parent.
        if (IsVisibleFromCurrentTopic())
            SetFlags(flags | kTopicExpanded);
        SelectCurrentEntry();
    }
}

// Makes an empty topic, or a copy of `copyFrom` with all that can be copied below it. The topic is
// filled before it enters the list, so a failure in between needs no removal from it. InitCopy
// comes back here for each subtopic.
CDBTopic* CDBTopic::NewTopic(int16_t index, CDBTopic* copyFrom, ConstStr255Param topicName, bool makeCurrent)
{
    if (GetLocked())
        return nullptr;
    // Tested for the whole copy at once: until InsertAt runs, pages copied into the new topic
    // cannot be reached from this one, so later tests could not add them up.
    CheckPageLimit(PagesAddedBy(copyFrom));
    bool hid = false;
    if (makeCurrent && IsShown()) {
        if (currentIndex > 0) {
            GetEntry(currentIndex)->SetShown(false);
            hid = true;
        }
        ClearSelected();
    }
    DeferBracket bracket(this);
    auto* topic = new CDBTopic;
    try {
        topic->Init(noteFile, this);
        if (copyFrom)
            topic->InitCopy(copyFrom);
        else
            topic->InitNew(topicName);
    } catch (...) {
        // The pages already copied into it give up their records with it.
        std::vector<CDBEntry*> copied;
        topic->CollectEntriesDeep(copied);
        for (CDBEntry* e : copied)
            if (auto* page = dynamic_cast<CDBNotePage*>(e)) {
                // A failure while discarding is swallowed so that the remaining pages are still
                // handled and the first error is the one raised.
                try {
                    page->DiscardRecords();
                } catch (...) {
                }
            }
        delete topic;
        // InsertAt has not run, so `currentIndex` still names the entry hidden above.
        if (hid && currentIndex > 0)
            GetEntry(currentIndex)->SetShown(true);
        DBChangeInfo info;
        BroadcastEntryChange(this, dbnotice::kTopicContentsChanged, &info);
        throw;
    }
    int16_t position
        = IsSorted() ? SortedPlaceFor(topic) : int16_t(std::clamp<int>(index, 0, GetNumEntries()) + 1);
    InsertAt(topic, position, makeCurrent);
    MarkChanged(kStructureChanged);
    DBChangeInfo info;
    BroadcastEntryChange(topic, dbnotice::kTopicAdded, &info);
    if (makeCurrent && IsShown()) {
        topic->SetShown(true);
        SelectCurrentEntry();
    }
    return topic;
}

// `index` is the entry to follow, as in AddEntry, and the result is null when this topic is
// locked. A copied topic brings its contents through InitCopy.
CDBEntry* CDBTopic::InsertCopyOf(int16_t index, CDBEntry* entry, bool makeCurrent)
{
    if (entry->IsTopic())
        return NewTopic(index, static_cast<CDBTopic*>(entry), nullptr, makeCurrent);
    return NewPage(index, static_cast<CDBPage*>(entry), nullptr, nullptr, makeCurrent ? kMakeCurrent : 0);
}

// ---- Moving and removing ---------------------------------------------------------------------

void CDBTopic::MoveEntryWithin(int16_t from, int16_t to)
{
    if (from == to)
        return;
    // Neither lock nor sorting is tested here, as the sorting methods themselves move entries this
    // way; MoveEntry is the one that tests. `to` is the place the entry has afterwards.
    MarkChanged(kContentChanged);
    CDBEntry* entry = GetEntry(from);
    entryList.MoveItemToIndex(entry, to);
    if (currentIndex > 0)
        StepCurrentIndex(currentIndex, from, to);
    DBChangeInfo info;
    info.entry1 = info.entry2 = entry;
    info.topic1 = info.topic2 = this;
    info.index1 = from;
    info.index2 = to;
    entry->PropagateChange(entry->IsTopic() ? dbnotice::kTopicMoved : dbnotice::kPageMoved, &info);
}

// Moves an entry to its final place `toIndex`, counted from 1, in this topic or another. Three
// cases differ: a topic of another note file gets a copy, a move between databases of one note
// file counts as leaving one and joining the other, and a move inside a database keeps the entry
// shown if it was.
void CDBTopic::MoveEntry(int16_t fromIndex, int16_t toIndex, CDBTopic* toTopic)
{
    if (!toTopic)
        toTopic = this;
    if (GetLocked())
        return;
    // Inside a sorted topic the sort key decides the order, so a move by hand does nothing.
    if (toTopic == this && (IsSorted() || fromIndex == toIndex))
        return;
    CDBEntry* entry = GetEntry(fromIndex);
    if (!entry)
        return;
    if (toTopic->noteFile != noteFile) {
        // The copy is made first, so if it raises, the original is still in place. InsertCopyOf
        // wants the entry to follow, hence `toIndex - 1`.
        toTopic->InsertCopyOf(int16_t(toIndex - 1), entry, entry->IsShown());
        TrashEntry(fromIndex, true);
        return;
    }
    // Another topic grows by the move, so one place past its end is allowed there but not within
    // this topic.
    if (!FW_CHECK(
            toIndex >= 1 && toIndex <= (toTopic->GetNumEntries() + (toTopic != this ? 1 : 0)), "CDBTopic"))
        return;
    CDataBase* fromDB = GetDataBase();
    CDataBase* toDB = toTopic->GetDataBase();
    bool betweenDBs = fromDB != toDB;
    MarkChanged(betweenDBs ? kStructureChanged : kContentChanged);
    toTopic->MarkChanged(betweenDBs ? kStructureChanged : kContentChanged);

    bool isTopic = entry->IsTopic();
    // These are taken before the lists change, because afterwards `currentIndex` no longer speaks
    // of this entry.
    bool wasShownCurrent = currentIndex == fromIndex && entry->IsShown();
    bool wasCurrentTopic = isTopic && fromDB && fromDB->GetCurrentTopic() == entry;

    if (betweenDBs) {
        DBChangeInfo info;
        // Sent while the entry is still in its old place, so listeners can look it up there.
        BroadcastEntryChange(entry, isTopic ? dbnotice::kTopicLeaving : dbnotice::kPageLeaving, &info);
    }

    if (toTopic == this) {
        entryList.MoveItemToIndex(entry, toIndex);
        if (currentIndex > 0)
            StepCurrentIndex(currentIndex, fromIndex, toIndex);
    } else {
        entryList.RemoveItem(entry);
        unsortedList.RemoveItem(entry);
        if (toTopic->IsSorted()) {
            entry->SetParent(toTopic);
            // A sorted target overrides the requested place.
            toIndex = toTopic->SortedPlaceFor(entry);
        }
        // Between databases the entry before takes over: moving current entry 3 away leaves 2, and
        // moving entry 1 leaves 0, the topic itself. Inside one database the page stays on view
        // elsewhere, so this topic has no current entry.
        if (currentIndex == fromIndex)
            currentIndex = betweenDBs ? int16_t(std::max(0, fromIndex - 1)) : 0;
        else if (currentIndex > fromIndex)
            --currentIndex;
        toTopic->entryList.InsertItemAt(entry, toIndex);
        if (toTopic->IsSorted())
            toTopic->unsortedList.AppendItem(entry);
        entry->SetParent(toTopic);
        if (toTopic->currentIndex >= toIndex)
            ++toTopic->currentIndex;
    }

    if (betweenDBs) {
        DBChangeInfo info;
        info.entry1 = entry;
        info.topic1 = this;
        info.index1 = fromIndex;
        PropagateChange(isTopic ? dbnotice::kTopicRemoved : dbnotice::kPageRemoved, &info);
        entry->ClearSelected();
        if (wasShownCurrent) {
            entry->SetShown(false);
            CDBEntry* now = GetCurrentPage();
            // The entry that takes over may lead to a page without a key; the first readable one
            // is then used, or the topic itself.
            if (currentIndex > 0 && now && now->IsEncrypted() && !now->IsKeyAvailable()
                && !SelectFirstReadableEntry())
                currentIndex = 0;
            if (currentIndex > 0) {
                GetEntry(currentIndex)->SetShown(true);
                SelectCurrentEntry();
            } else {
                // Index 0 puts the topic itself on view. It was shown all along, so SetFlags would
                // see no change and the notice is sent directly.
                SendFlagNotice(dbnotice::kTopicShown, 1);
                flags &= ~kTopicExpanded;
            }
        }
        DBChangeInfo added;
        toTopic->BroadcastEntryChange(entry, isTopic ? dbnotice::kTopicAdded : dbnotice::kPageAdded, &added);
    } else {
        // Sets the hidden target's current entry now, so that MakeCurrent at the end leads to the
        // moved entry.
        if (toTopic != this && entry->IsShown() && !toTopic->IsShown())
            toTopic->currentIndex = toTopic->IndexOfEntry(entry);
        DBChangeInfo info;
        info.entry1 = entry;
        info.topic1 = this;
        info.index1 = fromIndex;
        info.topic2 = toTopic;
        info.index2 = toIndex;
        PropagateChange(isTopic ? dbnotice::kTopicMoved : dbnotice::kPageMoved, &info);
    }

    if (parentTopic && GetNumEntries() == 0 && (flags & kTopicExpanded))
        flags &= ~kTopicExpanded;
    // The entry that left was the database's current topic, so the topic it came from takes that
    // role.
    if (wasCurrentTopic && fromDB)
        fromDB->SetCurrentTopic(this);
    if (toTopic != this && entry->IsShown()) {
        if (toTopic->IsShown())
            toTopic->SetCurrentEntry(toTopic->IndexOfEntry(entry));
        else
            toTopic->MakeCurrent();
    }
}

// Moves an entry to the front of the trash database; nothing happens in a locked topic or inside
// the trash. Locked entries within a subtopic raise an error unless `force` is set, which
// MoveEntry does once it has copied the entry.
void CDBTopic::TrashEntry(int16_t index, bool force)
{
    if (GetLocked() || IsInTrash())
        return;
    CDBEntry* entry = GetEntry(index);
    if (!entry)
        return;
    if (!force && entry->IsTopic() && static_cast<CDBTopic*>(entry)->ContainsLockedEntries())
        RaiseException(1005, MakeMessageCode(kProgramErrorsList, 6));
    CDataBase* db = GetDataBase();
    CDataBase* trash = db ? db->GetTrashDataBase() : nullptr;
    if (trash)
        MoveEntry(index, 1, trash);
}

void CDBTopic::DeleteData()
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        GetEntry(i)->DeleteData();
    // Cleared before the shown flag, as SetFlags would otherwise pass the hiding on to an entry
    // whose data is gone.
    currentIndex = 0;
    SetFlags(flags | kTopicDeleted);
    SetFlags(flags & ~kTopicSelected);
    SetFlags(flags & ~kTopicShown);
    DBChangeInfo info;
    info.entry1 = this;
    BroadcastChange(long(dbnotice::kTopicDataDeleted), &info);
    MarkChanged(kStructureChanged);
}

// ---- Sorting and attributes ------------------------------------------------------------------

void CDBTopic::SyncUnsortedList()
{
    // Sets of both lists keep this linear for large sorted topics (it runs on every save).
    std::unordered_set<const CDBEntry*> inEntries;
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        inEntries.insert(GetEntry(i));
    // Runs from the end because a deletion shifts the places after it, which would make an upward
    // loop miss entries.
    for (long i = unsortedList.GetNumItems(); i >= 1; --i) {
        CDBEntry* e = unsortedList.ItemAt(i);
        if (!inEntries.count(e))
            unsortedList.DeleteItem(i);
    }
    std::unordered_set<const CDBEntry*> inUnsorted;
    // Built after the removals, so what is missing from it is new; those entries go to the end in
    // their present order.
    for (long i = 1; i <= unsortedList.GetNumItems(); ++i)
        inUnsorted.insert(unsortedList.ItemAt(i));
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        if (!inUnsorted.count(GetEntry(i)))
            unsortedList.AppendItem(GetEntry(i));
}

// An insertion sort: entries before `i` are in order, and entry `i` goes in front of the first
// greater one. Keys 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. Equal entries keep their order. In a
// topic without the sorted flag this is a one-time sort, and the key is not kept.
void CDBTopic::SortEntries(uint8_t key)
{
    if (GetLocked())
        return;
    MarkChanged(kContentChanged);
    {
        DeferBracket bracket(this);
        for (int16_t i = 2; i <= GetNumEntries(); ++i) {
            CDBEntry* entry = GetEntry(i);
            for (int16_t j = 1; j < i; ++j) {
                if (entry->Compare(GetEntry(j), key) < 0) {
                    MoveEntryWithin(i, j);
                    break;
                }
            }
        }
    }
    if (IsSorted())
        sortKey = key;
}

// Puts one entry back in order after its sort value changed, assuming the others are in order
// already.
void CDBTopic::ResortEntry(int16_t index)
{
    if (!IsSorted() || index < 1 || index > GetNumEntries())
        return;
    CDBEntry* entry = GetEntry(index);
    int16_t target = int16_t(GetNumEntries() + 1);
    for (int16_t k = 1; k <= GetNumEntries(); ++k) {
        if (k == index)
            continue;
        if (entry->Compare(GetEntry(k), sortKey) < 0) {
            target = k;
            break;
        }
    }
    // The target was counted with the entry still in its old place. If entry 2 of 4 now sorts
    // last, the search gives 5, and taking the entry out makes that 4.
    if (target > index)
        --target;
    if (target != index)
        MoveEntryWithin(index, target);
}

void CDBTopic::SetSorted(bool on)
{
    if (on) {
        // Drops the old record so that SyncUnsortedList takes down the present order, which must
        // happen before sorting changes it.
        while (unsortedList.GetNumItems() > 0)
            unsortedList.DeleteItem(unsortedList.GetNumItems());
        SyncUnsortedList();
        SortEntries(sortKey);
        return;
    }
    SyncUnsortedList();
    DeferBracket bracket(this);
    // Places up to `i - 1` are settled, so each move only takes an entry from further down. With a
    // remembered order C, A, B and the list A, B, C, moving C from 3 to 1 is enough. Entries added
    // while sorted come last.
    for (int16_t i = 1; i <= int16_t(unsortedList.GetNumItems()); ++i) {
        int16_t from = IndexOfEntry(unsortedList.ItemAt(i));
        if (from > 0)
            MoveEntryWithin(from, i);
    }
}

// Applies the given values to this topic if selected and to the selected entries below it; -1
// leaves an attribute alone. The lock is changed before encryption and sorting, so where no parent
// is locked, one call can unlock a topic and change those too.
void CDBTopic::ApplyAttributes(
    int16_t newLabel, int16_t locked, int16_t newSortKey, int16_t sorted, int16_t encrypted)
{
    bool bracketOpen = false;
    CDataBase* db = GetDataBase();
    // Ends the deferral at most once and only if it was begun, on the normal path as well as after
    // an error.
    auto close = [&] {
        if (bracketOpen) {
            bracketOpen = false;
            DeferChanges(false);
        }
    };
    if (newSortKey != -1 || sorted != -1) {
        DeferChanges(true);
        bracketOpen = true;
    }
    try {
        ForEachMarked(
            [&](CDBEntry* e) {
                if (newLabel != -1) {
                    CDBTopic* parent = e->GetParent();
                    // A new label can change the order in a parent sorted by label, so the
                    // deferral starts at the first such entry rather than for every label change.
                    if (!bracketOpen && parent && parent->IsSorted() && parent->sortKey == kSortByLabel
                        && !(db && db->GetCurrentTopic() == e)) {
                        DeferChanges(true);
                        bracketOpen = true;
                    }
                    e->SetLabel(newLabel);
                }
                if (locked != -1)
                    e->SetLocked(locked != 0);
                if (encrypted != -1)
                    e->SetEncrypted(encrypted != 0);
                if (e->IsTopic()) {
                    auto* t = static_cast<CDBTopic*>(e);
                    if (newSortKey != -1)
                        t->SortEntries(uint8_t(newSortKey));
                    if (sorted != -1)
                        t->SetFlags(sorted ? t->flags | kTopicSorted : t->flags & ~kTopicSorted);
                }
            },
            true, true);
    } catch (...) {
        close();
        throw;
    }
    close();
}

// Counts the selected entries, this topic included, into arrays of 5, 16 and 9 slots, each of
// which may be null and is cleared first. The own flags and the inherited state are counted apart:
// an unlocked page in a locked topic adds to slot 9 and to slot 13 of `attributes`.
void CDBTopic::GatherStatistics(int16_t* kinds, int16_t* attributes, int16_t* topics)
{
    if (kinds)
        std::fill(kinds, kinds + 5, 0);
    if (attributes)
        std::fill(attributes, attributes + 16, 0);
    if (topics)
        std::fill(topics, topics + 9, 0);
    ForEachMarked(
        [&](CDBEntry* e) {
            bool ownLocked, ownEncrypted;
            if (e->IsTopic()) {
                auto* t = static_cast<CDBTopic*>(e);
                ownLocked = t->flags & kTopicLocked;
                ownEncrypted = t->flags & kTopicEncrypted;
            } else {
                auto* p = static_cast<CDBPage*>(e);
                ownLocked = p->GetFlags() & kPageLocked;
                ownEncrypted = p->GetFlags() & kPageEncrypted;
            }
            if (kinds) {
                switch (e->GetKindTag()) {
                case kKindTopic:
                    ++kinds[0];
                    break;
                case kKindFilePage:
                    ++kinds[3];
                    break;
                case kKindPageAlias:
                    ++kinds[2];
                    break;
                case kKindMediaPage:
                    ++kinds[4];
                    break;
                default:
                    ++kinds[1];
                    break;
                }
            }
            bool lockedParent = e->GetParent() && e->GetParent()->GetLocked();
            if (attributes) {
                // Labels use slots 0 to 7 and must stay below 8, where the lock counts begin.
                ++attributes[e->GetLabel()];
                ++attributes[ownLocked ? 8 : 9];
                ++attributes[ownEncrypted ? 10 : 11];
                // Slot 12 is the total the other slots can be compared with.
                ++attributes[12];
                if (e->GetLocked())
                    ++attributes[13];
                // Slot 14 counts entries whose encryption cannot be changed, in line with the lock
                // rule in SetFlags; slot 15 does the same for the lock itself.
                if (ownLocked || lockedParent || !e->CanEncrypt())
                    ++attributes[14];
                if (!e->GetParent() || lockedParent)
                    ++attributes[15];
            }
            if (topics && e->IsTopic()) {
                auto* t = static_cast<CDBTopic*>(e);
                bool locked = t->GetLocked();
                if (t->IsSorted()) {
                    // Sort keys above 4 share slot 4. Slots 5 and 8 count the sorted topics and
                    // the unlocked ones among them, slots 6 and 7 the same for all topics.
                    ++topics[std::min<int>(t->sortKey, 4)];
                    ++topics[5];
                    if (!locked)
                        ++topics[8];
                }
                if (!locked)
                    ++topics[7];
                ++topics[6];
            }
        },
        true, true);
}

void CDBTopic::UpdateNameEncryption(bool decryptOnly)
{
    CDBEntry::UpdateNameEncryption(decryptOnly);
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        GetEntry(i)->UpdateNameEncryption(decryptOnly);
}

void CDBTopic::Revalidate()
{
    for (int16_t i = 1; i <= GetNumEntries(); ++i)
        GetEntry(i)->Revalidate();
}

bool CDBTopic::ExportToNewFolder(const std::string& path, uint8_t& answer)
{
    // The folder is made under a temporary name and replaces an item of its name only when
    // every entry is in it.
    size_t slash = path.rfind('/');
    // For `a/b` this gives parent `a`, leaf `b` and a temporary folder beside the target. Being in
    // the same directory matters, since a rename cannot cross file systems. A path directly under
    // the root gives an empty parent, which still works once the slash is added.
    std::string parent = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = parent + "/.export-" + leaf + ".XXXXXX";
    // mkdtemp fills in the X characters within `temp` itself and makes a folder only its owner can
    // use, so the mode is widened afterwards to what the umask allows.
    if (!::mkdtemp(temp.data()))
        RaiseOnOSErr(qb::files::ErrnoToOSErr(errno, true));
    ::chmod(temp.c_str(), 0777 & ~CurrentUmask());
    try {
        ForEachEntry([&](CDBEntry* e) { e->ExportToFolder(temp, answer, nullptr); });
        // The new folder and an old item of its name trade places in one step, so a failure
        // leaves the old one where it was; only then is the old one (now under the temporary
        // name) removed.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno == EINVAL) {
                // A file system that cannot exchange: the old item steps aside first and comes
                // back when the new folder cannot take its name.
                std::string aside = temp + ".old";
                bool stepped = ::rename(path.c_str(), aside.c_str()) == 0;
                // A missing old item is no error: there was nothing to step aside.
                if (!stepped && errno != ENOENT)
                    RaiseOnOSErr(qb::files::ErrnoToOSErr(errno, true));
                if (::rename(temp.c_str(), path.c_str()) != 0) {
                    // Saved first, because renaming the old item back may overwrite errno.
                    int err = errno;
                    if (stepped)
                        ::rename(aside.c_str(), path.c_str());
                    RaiseOnOSErr(qb::files::ErrnoToOSErr(err, true));
                }
                std::error_code ec;
                std::filesystem::remove_all(aside, ec);
            } else if (errno != ENOENT || ::rename(temp.c_str(), path.c_str()) != 0) {
                // Reached when the exchange failed for a reason other than a missing target, or
                // when the plain rename that serves a missing target failed as well.
                RaiseOnOSErr(qb::files::ErrnoToOSErr(errno, true));
            }
        }
        std::error_code ec;
        // After an exchange the temporary name holds the old item. After a plain rename nothing is
        // there, and the error code keeps that from raising.
        std::filesystem::remove_all(temp, ec);
        std::filesystem::remove(qb::forks::SidecarPath(path), ec);
    } catch (...) {
        std::error_code ec;
        // Up to the exchange the temporary name still holds the unfinished new folder, which is
        // what gets removed here.
        std::filesystem::remove_all(temp, ec);
        throw;
    }
    // Comes after the clean-up block, so a failure to set the label raises but leaves the exported
    // folder in place.
    RaiseOnOSErr(SetFinderLabel(path, label));
    return true;
}

// Without appending, the topic becomes a folder of its own; otherwise its entries are written one
// after the other into a single file. The result says whether any entry wrote something.
bool CDBTopic::ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName)
{
    if (!ConfirmExportOfEncrypted(answer))
        return false;
    if (append == kAppendNone)
        return ExportToNewFolder(file.Path(), answer);
    bool opened = false;
    // Only the call that opens the file commits or abandons it. A nested topic finds it open and
    // leaves that to the outer call.
    if (!file.IsOpen()) {
        file.Open(append == kAppendToFile);
        opened = true;
    }
    bool wrote = false;
    try {
        ForEachEntry([&](CDBEntry* e) {
            // The export stands first in the condition, so it runs for each entry and not just
            // until one has written. After the first success `append` changes, and the entries
            // that follow add to the file.
            if (e->ExportToFile(file, answer, append, includeName) && !wrote) {
                wrote = true;
                append = kAppendToFile;
            }
        });
        if (opened)
            file.Commit();
    } catch (...) {
        if (opened)
            file.Abandon();
        throw;
    }
    return wrote;
}
