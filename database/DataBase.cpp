/*
 * Sends the tree's change notices to listeners, at once or merged while a deferral bracket is
 * open, and keeps track of the current page and topic. The setters store the new value first and
 * then go through PropagateChange, so a listener that asks back already sees it.
 */
#include "database/DataBase.h"

#include "database/NoteFileRecords.h"
#include "database/Page.h"
#include "framework/Exceptions.h"

CDataBase::CDataBase() = default;

CDataBase::~CDataBase() = default;

void CDataBase::InitDataBase(CNoteFileRecords* file, ConstStr255Param rootName)
{
    Init(file, nullptr);
    InitNew(rootName);
    deferDepth = 0;
    deferredCount = 0;
}

void CDataBase::PropagateChange(uint32_t code, DBChangeInfo* info)
{
    if (deferDepth <= 0) {
        BroadcastChange(long(code), info);
        return;
    }
    if (deferredCount == 0) {
        // The record is copied because the caller's is often a local that is gone before the
        // bracket closes.
        deferredCode = code;
        deferredInfo = *info;
        deferredCount = 1;
        return;
    }
    dbnotice::MergeNotice(deferredCode, deferredInfo, code, *info, this);
}

void CDataBase::DeferChanges(bool open)
{
    if (open) {
        ++deferDepth;
        return;
    }
    // Brackets nest, and only the outermost close sends: after two opens and a rename, the first
    // close leaves depth 1 and the second sends the notice. A close without an open leaves the
    // depth at 0.
    if (deferDepth > 0)
        --deferDepth;
    if (deferDepth == 0 && deferredCount == 1) {
        // The held notice is taken out before it is sent, so a listener that throws cannot
        // have it sent a second time by a later bracket.
        uint32_t code = deferredCode;
        DBChangeInfo info = deferredInfo;
        deferredCount = 0;
        deferredCode = 0;
        deferredInfo = DBChangeInfo {};
        PropagateChange(code, &info);
    }
}

void CDataBase::RequireKey()
{
    if (!noteFile || noteFile->IsKeyAvailable())
        return;
    if (!noteFile->RequireKey())
        RaiseException(kSilentErr, 0);
    DBChangeInfo info;
    info.entry1 = this;
    // Broadcast directly, so listeners learn of the key even while a bracket is holding other
    // notices.
    BroadcastChange(long(dbnotice::kKeyLoaded), &info);
}

CDBPage* CDataBase::GetCurrentEntry() const
{
    // This reads the stored page's flags, so the page object must still exist even when it is
    // marked deleted.
    if (!currentEntry || (currentEntry->GetFlags() & kPageDeleted) || currentEntry->GetDataBase() != this)
        return nullptr;
    return currentEntry;
}

void CDataBase::SetCurrentEntry(CDBPage* page, bool quiet)
{
    // A quiet request may replace a page set by a normal one, but further quiet ones are ignored
    // until a normal request comes.
    if (!page || page == currentEntry || (quiet && currentEntryQuiet))
        return;
    // Read before the overwrite; an old page that was deleted or has left this database is
    // reported as none.
    CDBPage* old = GetCurrentEntry();
    currentEntry = page;
    currentEntryQuiet = quiet;
    DBChangeInfo info;
    info.entry1 = old;
    info.entry2 = (page->GetFlags() & kPageDeleted) ? nullptr : page;
    PropagateChange(dbnotice::kCurrentPage, &info);
}

void CDataBase::SetCurrentTopic(CDBTopic* topic)
{
    // None is the root; the notice goes out also when the topic stays the same.
    if (!topic)
        topic = this;
    CDBTopic* old = GetCurrentTopic();
    // The root is stored as null, which GetCurrentTopic turns back into this database, so old is
    // never null.
    currentTopic = topic == this ? nullptr : topic;
    DBChangeInfo info;
    info.entry1 = old;
    info.topic1 = old->GetParent();
    info.index1 = old->GetParent() ? old->GetIndexInParent() : 0;
    info.entry2 = topic;
    info.topic2 = topic->GetParent();
    info.index2 = topic->GetParent() ? topic->GetIndexInParent() : 0;
    PropagateChange(dbnotice::kCurrentTopic, &info);
}
