/*
 * Rebuilds a store's retain counts by a walk over the given trees. The counts are reset once, then
 * the walk adds to them: a media page retains its object directly, while a note page's stored list
 * goes to the page services. Whether the walk was complete then decides when the store may purge.
 */
#include "database/ObjectRecount.h"

#include "database/MediaPage.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database/PageServices.h"
#include "database/Topic.h"
#include "platform/memory/memory.h"

namespace {

// Counts the topic's pages, depth first; false when a page's list could not be read.
bool CountUnder(CDBTopic* topic, CNoteFile& file, CObjectDB& store, CPageServices& services)
{
    bool complete = true;
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        CDBEntry* entry = topic->GetEntry(i);
        if (entry->IsTopic()) {
            // The recursive call stands before the && so that an earlier failure does not keep
            // this topic from being counted.
            complete = CountUnder(static_cast<CDBTopic*>(entry), file, store, services) && complete;
        } else if (auto* media = dynamic_cast<CDBMediaPage*>(entry)) {
            if (media->GetObjectID() != kNoObjectID)
                store.Retain(media->GetObjectID(), false);
        } else if (auto* page = dynamic_cast<CDBNotePage*>(entry)) {
            // A page with key -1 is passed over and does not make the count incomplete.
            if (page->GetKey() == -1)
                continue;
            Handle list = nullptr;
            if (!file.ReadObjectList(page->GetKey(), &list)) {
                complete = false;
                continue;
            }
            if (list) {
                services.RetainSoupObjects(list, &file);
                DisposeHandle(list);
            }
        }
    }
    return complete;
}

} // namespace

bool RecountObjectRetains(CNoteFile& file, std::initializer_list<CDBTopic*> roots)
{
    CObjectDB* store = file.GetObjectDB();
    if (!store)
        return false;
    CPageServices* services = GetPageServices();
    // Tested before the reset, so that counts which cannot be rebuilt here keep their values.
    if (file.IsReadOnly() || !services || !services->CountsSoupObjects()) {
        store->SetPurgeTiming(CObjectDB::PurgeTiming::kNever);
        return false;
    }
    store->ResetRetainCounts();
    bool complete = true;
    // Null roots are skipped; one incomplete tree does not stop the others from being counted.
    for (CDBTopic* root : roots)
        if (root)
            complete = CountUnder(root, file, *store, *services) && complete;
    store->SetPurgeTiming(complete ? CObjectDB::PurgeTiming::kAtClose : CObjectDB::PurgeTiming::kNever);
    return complete;
}
