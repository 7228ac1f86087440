#include "database/MediaPage.h"

#include "database/NoteFileRecords.h"
#include "database/PageServices.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "views/FileUtilities.h"

#include <algorithm>

namespace {

// The leaf name of a path, cut to the longest entry name.
std::string LeafName(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    Str63 roman;
    if (qb::files::DiskNameToRoman(leaf, roman) == noErr)
        leaf.assign(reinterpret_cast<const char*>(roman + 1), roman[0]);
    leaf.resize(std::min<size_t>(leaf.size(), kMaxEntryNameLength));
    return leaf;
}

} // namespace

void CDBMediaPage::Init(CNoteFileRecords* file, CDBTopic* parent, int32_t object)
{
    CDBPageExternal::Init(file, parent);
    objectStore = file ? file->GetObjectStore() : nullptr;
    objectID = object;
    creationDate = modificationDate = DBNow();
    if (objectID == kNoObjectID || !objectStore)
        return;
    objectStore->Retain(objectID, false);
    std::string path;
    if (objectStore->GetObjectFilePath(objectID, path))
        SetStoredName(LeafName(path), false);
    MarkChanged(kStructureChanged);
}

void CDBMediaPage::InitCopy(CDBPageExternal* source)
{
    auto* media = dynamic_cast<CDBMediaPage*>(source);
    if (!FW_CHECK(objectStore, "CDBPage"))
        return;
    if (media && media->objectStore == objectStore) {
        objectID = media->objectID;
    } else if (source->HasFile()) {
        CFileRef ref;
        source->GetFileRef(ref, true);
        objectID = objectStore->AddFile(ref.GetPath());
        if (objectID == kNoObjectID)
            RaiseOnOSErr(ioErr);
    } else {
        // A page without file would bring a stored picture, which this store does not keep.
        FW_CHECK(source->StoredFileKind() == kFileKindPicture, "CDBPage");
        RaiseOnOSErr(resNotFound);
    }
    fileKind = source->StoredFileKind();
    objectStore->Retain(objectID, false);
    CopyAttributesFrom(source);
}

void CDBMediaPage::GetFileRef(CFileRef& ref, bool)
{
    broken = 1;
    std::string path;
    if (!objectStore || objectID == kNoObjectID || !objectStore->GetObjectFilePath(objectID, path))
        RaiseOnOSErr(fnfErr);
    FSSpec spec;
    RaiseOnOSErr(qb::files::MakeFSSpec(path, spec));
    ref = CFileRef(spec);
    broken = 0;
}

bool CDBMediaPage::HasFile()
{
    return objectStore && objectID != kNoObjectID && objectStore->HasFile(objectID);
}

void CDBMediaPage::DeleteData()
{
    if (objectStore && objectID != kNoObjectID) {
        objectStore->Release(objectID);
        // Objects are purged only where the page layer counts what pages' object lists refer
        // to: uncounted, the pictures in pages' text would look unused and go. A note file's
        // store leaves the purge to its close.
        CPageServices* services = GetPageServices();
        if (services && services->CountsSoupObjects())
            objectStore->PurgeUnused();
    }
    // Released once: the page holds no object any more.
    objectID = kNoObjectID;
}

bool CDBMediaPage::SetFlavors(Handle, long, const OSType*, const Handle*)
{
    FW_CHECK(0, "CDBPage.h");
    return false;
}
