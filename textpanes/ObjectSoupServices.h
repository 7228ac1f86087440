// The page services the program installs: the export writers, and the objects that pages'
// object lists name, kept in their note files' object stores. A page copied into another note
// file brings copies of its objects into that file's store, and an object list handed to
// other programs ('SOUP') carries its objects' data.
//
// Objects are counted: storing a page's list retains what it names in the note file's store,
// replacing or deleting it releases them. The counts of a note file are rebuilt when it opens
// (database/ObjectRecount.h), and the store drops what nothing retains only as the file closes.
#pragma once

#include "textpanes/PageExportWriters.h"

class CObjectSoupServices : public CPageExportServices {
public:
    CObjectSoupServices()
        : CPageExportServices(nullptr)
    {
    }

    bool CountsSoupObjects() const override { return true; }
    void RetainSoupObjects(Handle soup, CNoteFileRecords* noteFile) override;
    void ReleaseSoupObjects(Handle soup, CNoteFileRecords* noteFile) override;
    void PurgeUnusedObjects(CNoteFileRecords* noteFile) override;
    void MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to) override;
    void ClearSoupDatabaseAddresses(Handle soup) override;
    Handle ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store) override;
};
