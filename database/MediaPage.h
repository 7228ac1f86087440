// A media page: a page whose content is an object of the note file's object store, such as a
// picture or a movie, kept as a file in the store's folder.
#pragma once

#include "database/ExternalPage.h"
#include "database/ObjectStoreRecords.h"

class CDBMediaPage : public CDBPageExternal {
public:
    CDBMediaPage() = default;
    ~CDBMediaPage() override = default;

    // With an object: it is retained, and the page is named after its file when it has one.
    void Init(CNoteFileRecords* noteFile, CDBTopic* parent, int32_t objectID);
    // From a media or file page: the object is shared within one store, else copied in.
    void InitCopy(CDBPageExternal* source);

    void GetFileRef(CFileRef& ref, bool quiet) override; // -43 when the object has no file
    bool HasFile() override;
    Handle GetPicture() override { return nullptr; } // every object is a file
    int16_t GetKindTag() const override { return kKindMediaPage; }
    void DeleteData() override;
    bool SetFlavors(Handle text, long count, const OSType* types, const Handle* handles) override;

    int32_t GetObjectID() const { return objectID; }
    CObjectStoreRecords* GetObjectStore() const { return objectStore; }

private:
    friend class IndexRecordAccess;

    CObjectStoreRecords* objectStore = nullptr;
    int32_t objectID = kNoObjectID;
};
