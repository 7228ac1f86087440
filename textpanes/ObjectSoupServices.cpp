#include "textpanes/ObjectSoupServices.h"

#include "database/ObjectDB.h"
#include "textpanes/ObjectList.h"

namespace {

// The object store behind a page's store records (null: none, or not one that keeps files).
CObjectDB* StoreOf(CObjectStoreRecords* records) { return dynamic_cast<CObjectDB*>(records); }

} // namespace

void CObjectSoupServices::MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to)
{
    ::MoveSoupObjects(soup, StoreOf(from), StoreOf(to));
}

void CObjectSoupServices::ClearSoupDatabaseAddresses(Handle soup) { ::ClearSoupDatabaseAddresses(soup); }

Handle CObjectSoupServices::ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store)
{
    return ::ExportObjectSoup(storedSoup, StoreOf(store));
}
