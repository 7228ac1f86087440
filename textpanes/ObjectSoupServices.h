// The page services the program installs: the export writers, and the objects that pages'
// object lists name, kept in their note files' object stores. A page copied into another note
// file brings copies of its objects into that file's store, and an object list handed to
// other programs ('SOUP') carries its objects' data.
//
// Objects are not counted here: the retain counts in the note files written so far do not
// hold the references of object lists, so purging on them would drop pictures still in use.
// Retains, releases and purges of object lists therefore do nothing.
#pragma once

#include "textpanes/PageExportWriters.h"

class CObjectSoupServices : public CPageExportServices {
public:
    CObjectSoupServices()
        : CPageExportServices(nullptr)
    {
    }

    bool CountsSoupObjects() const override { return false; }
    void MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to) override;
    void ClearSoupDatabaseAddresses(Handle soup) override;
    Handle ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store) override;
};
