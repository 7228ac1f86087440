/*
 * Finds the CObjectDB behind the store or note file a page hands over and passes the call on to
 * the code that does the work. Where there is no store, or one of another class, the soup
 * functions get null in its place, while purging is skipped.
 */
#include "textpanes/ObjectSoupServices.h"

#include "database/NoteFileRecords.h"
#include "database/ObjectDB.h"
#include "textpanes/ObjectList.h"

namespace {

// The object store behind a page's store records (null: none, or not one that keeps files).
CObjectDB* StoreOf(CObjectStoreRecords* records) { return dynamic_cast<CObjectDB*>(records); }

CObjectDB* StoreOfFile(CNoteFileRecords* noteFile)
{
    return noteFile ? StoreOf(noteFile->GetObjectStore()) : nullptr;
}

} // namespace

// The leading :: matters here and below: without it the name would find this member again instead
// of the free function.
void CObjectSoupServices::RetainSoupObjects(Handle soup, CNoteFileRecords* noteFile)
{
    ::RetainSoupObjects(soup, StoreOfFile(noteFile), kRetainSoupObjects);
}

void CObjectSoupServices::ReleaseSoupObjects(Handle soup, CNoteFileRecords* noteFile)
{
    ::RetainSoupObjects(soup, StoreOfFile(noteFile), kReleaseSoupObjects);
}

void CObjectSoupServices::PurgeUnusedObjects(CNoteFileRecords* noteFile)
{
    if (CObjectDB* store = StoreOfFile(noteFile))
        store->PurgeUnused();
}

void CObjectSoupServices::MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to)
{
    ::MoveSoupObjects(soup, StoreOf(from), StoreOf(to));
}

void CObjectSoupServices::ClearSoupDatabaseAddresses(Handle soup) { ::ClearSoupDatabaseAddresses(soup); }

Handle CObjectSoupServices::ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store)
{
    return ::ExportObjectSoup(storedSoup, StoreOf(store));
}
