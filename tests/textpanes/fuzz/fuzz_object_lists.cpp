// Arbitrary bytes as an object list ('SOUP' or 'KVSO') and as a 'KVTO' record: every walk stays
// inside the handle, changes nothing of its length, and the export copies whole records only.
#include "platform/memory/memory.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Handle list = nullptr;
    if (PtrToHand(data, &list, long(size)) != noErr)
        return 0;
    long whole = 0;
    WalkObjectList(list, [&](long at, long length) {
        if (at != whole || length < 0 || at + kObjectListHeader + length > long(size))
            std::abort();
        whole = at + kObjectListHeader + length;
    });
    ShiftSoupOffsets(list, 7);
    ClearSoupDatabaseAddresses(list);
    RetainSoupObjects(list, nullptr, kMarkSoupObjects);
    MoveSoupObjects(list, nullptr, nullptr);
    if (GetHandleSize(list) != long(size))
        std::abort();
    Handle exported = ExportObjectSoup(list, nullptr);
    if (!exported || GetHandleSize(exported) != whole) // no store: every record as it was
        std::abort();
    DisposeHandle(exported);
    DisposeHandle(list);

    ObjectReference ref;
    if (ReadObjectReference(data, long(size), ref) && size < size_t(kObjectReferenceLength))
        std::abort();
    Handle record = nullptr;
    if (PtrToHand(data, &record, long(size)) == noErr) {
        GetReferenceObjectID(record);
        if (GetReferenceDatabase(record))
            std::abort(); // no store of this process was ever named
        ClearReferenceDatabase(record);
        OSType kind = 0;
        if (Handle d = CopyReferencedObjectData(record, nullptr, &kind))
            DisposeHandle(d);
        DisposeHandle(record);
    }
    return 0;
}
