/*
 * Carries one embedded object out of a pane by drag and takes one dropped object in.
 * AddObjectDragFlavors puts the object's reference record and size on drag item 1 and promises the
 * data itself, which CKVTObjDragPromise later fetches through the record already on the drag. The
 * keeper also watches the object's store, so that the data is delivered before a deletion takes it
 * away. ReceiveObjectDrop runs the other way: it offers the item's flavours to the engine one at a
 * time and stops at the first that can be inserted.
 */
#include "textpanes/ObjectDrag.h"

#include "database/ObjectDB.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "textengine/textengine.h"
#include "textpanes/DragFlavors.h"
#include "textpanes/EmbeddedObject.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/ObjectReference.h"
#include "textpanes/SteText.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr OSType kTrashableFlavor = FourCC("JWTR");
constexpr OSType kFileFlavor = FourCC("hfs ");
constexpr FlavorFlags kPrivateFlags = flavorSenderOnly | flavorNotSaved;
// The kinds a dropped object is looked for under, in this order.
constexpr OSType kDropKinds[]
    = { kObjectReferenceKind, kFileFlavor, FourCC("furl"), FourCC("PICT"), FourCC("TIFF") };

// Disposes the handle on every way out of a scope, an exception included.
struct HandleOwner {
    Handle h;
    ~HandleOwner()
    {
        if (h)
            DisposeHandle(h);
    }
};

// The file a dropped item stands for as an 80-byte file flavour with no Finder flags: from its
// "hfs " flavour, else from a promised file (whose promise gives the type and creator).
Handle DroppedFileFlavor(DragRef drag, DragItemRef item)
{
    qb::drag::HFSFlavorData file;
    // An 'hfs ' flavour that is present but unreadable ends the search; the promise is tried only
    // when there is no 'hfs ' flavour at all.
    if (Handle hfs = DragGetFlavorHandle(drag, item, kFileFlavor)) {
        const bool ok = qb::drag::ReadHFSFlavor(
            reinterpret_cast<const uint8_t*>(*hfs), size_t(GetHandleSize(hfs)), file);
        DisposeHandle(hfs);
        if (!ok)
            return nullptr;
    } else if (Handle promise = DragGetFlavorHandle(drag, item, kDragFlavorTypePromiseHFS)) {
        FSSpec spec {};
        const bool ok = GetHandleSize(promise) >= long(qb::drag::kPromiseHFSFlavorBytes)
            && DragGetFSSpec(drag, item, &spec);
        if (ok) {
            const auto* b = reinterpret_cast<const uint8_t*>(*promise);
            // Both codes are stored high byte first: the type in bytes 0 to 3, the creator in
            // bytes 4 to 7.
            file.fileType = OSType((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
            file.fileCreator = OSType((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]);
            file.vRefNum = spec.vRefNum;
            file.parID = spec.parID;
            // The length byte is copied too, hence the + 1: a 5-letter name copies 6 bytes, and
            // the limit is 64.
            BlockMoveData(spec.name, file.name, std::min<long>(spec.name[0], 63) + 1);
        }
        DisposeHandle(promise);
        if (!ok)
            return nullptr;
    } else {
        return nullptr;
    }
    file.fdFlags = 0;
    const std::vector<uint8_t> bytes = qb::drag::WriteHFSFlavor(file);
    Handle h = nullptr;
    if (PtrToHand(bytes.data(), &h, long(bytes.size())) != noErr)
        RaiseError(memFullErr);
    return h;
}

} // namespace

bool AddObjectDragFlavors(CSteText* pane)
{
    SteInstance* inst = pane ? pane->GetEngine() : nullptr;
    SteObject* object = nullptr;
    if (!inst || SteGetSelectedObject(&object, inst) != noErr || !object)
        return false;
    CEmbeddedObject* made = PaneObjectOf(object);
    if (!made)
        return false;
    HandleOwner record { NewHandleOrThrow(0) };
    made->WriteReference(record.h, false);
    // AddFlavor gets a pointer into the handle, so the block must not move during the call.
    HLock(record.h);
    pane->AddFlavor(1, kObjectReferenceKind, *record.h, GetHandleSize(record.h), kPrivateFlags);
    HUnlock(record.h);
    const Point size = SteObjGetSize(object);
    // Height comes before width, high byte first: 300 high and 200 wide gives 1, 44, 0, 200.
    // ReceiveObjectDrop reads the same order.
    const uint8_t bytes[4] = { uint8_t(size.v >> 8), uint8_t(size.v), uint8_t(size.h >> 8), uint8_t(size.h) };
    pane->AddFlavor(1, kObjectSizeFlavor, bytes, 4, kPrivateFlags);
    auto keeper = std::make_unique<CKVTObjDragPromise>(
        pane, 1, made->GetKind(), made->GetStore(), made->GetObjectID());
    // The unique_ptr still owns the keeper during this call, so an exception from it does not leak
    // the keeper.
    pane->AddPromisedFlavor(keeper.get(), 0);
    keeper.release(); // the drag keeps it
    if (pane->IsEditable())
        pane->AddFlavor(1, kTrashableFlavor, nullptr, 0, flavorNotSaved);
    return true;
}

// ---- The promise

CKVTObjDragPromise::CKVTObjDragPromise(
    CDragDrop* dragDrop, DragItemRef item, FlavorType type, CObjectDB* store, int32_t id)
    : CDragPromiseKeeper(dragDrop, item, type)
    , itsStore(store)
    , itsObjectID(id)
{
    // Brings the store's notices to OnProviderChange; the destructor cancels this if the store is
    // still there.
    if (itsStore)
        DependUpon(itsStore);
}

CKVTObjDragPromise::~CKVTObjDragPromise()
{
    if (itsStore)
        CancelDependency(itsStore);
}

// Reads the 'KVTO' record back from the drag, so that flavour must already be on the item. False
// without a drag, a record, data or a matching kind; once kept, a repeated call answers true
// without setting the data again.
bool CKVTObjDragPromise::KeepPromise()
{
    DragRef drag = itsDragDrop ? itsDragDrop->theDrag : nullptr;
    if (!drag)
        return false;
    if (kept)
        return true;
    Handle record = DragGetFlavorHandle(drag, itemRef, kObjectReferenceKind);
    if (!record)
        return false;
    OSType kind = 0;
    HandleOwner data { CopyReferencedObjectData(record, itsStore, &kind) };
    DisposeHandle(record);
    if (!data.h || kind != flavorType)
        return false;
    HLock(data.h);
    itsDragDrop->SetFlavorData(itemRef, flavorType, *data.h, GetHandleSize(data.h), 0);
    // Set only after the data is on the drag, so a call that throws can be tried again.
    kept = true;
    return true;
}

// A notice without an object number counts as -1, the whole store. With itsObjectID 7, a notice
// for 7 or -1 keeps the promise and one for 8 does nothing.
void CKVTObjDragPromise::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    if (provider == itsStore && reason == kObjectDeletedNotice) {
        const int32_t id = info ? *static_cast<int32_t*>(info) : -1;
        if (itsObjectID != -1 && (id == itsObjectID || id == -1)) {
            try {
                KeepPromise();
            } catch (...) {
                // The receiver finds no data, as for a promise that cannot be kept.
            }
        }
        // The pointer is dropped only after KeepPromise has read through it; the destructor then
        // has no dependency left to cancel.
        if (id == -1) {
            CancelDependency(itsStore);
            itsStore = nullptr; // the store goes
        }
        return;
    }
    CDragPromiseKeeper::OnProviderChange(provider, reason, info);
}

// ---- Dropping

bool ReceiveObjectDrop(CSteText* pane, DragRef drag, DragItemRef item)
{
    SteInstance* scratch = pane ? pane->GetDropScratch() : nullptr;
    if (!scratch || !drag)
        return false;
    Point size { 0, 0 };
    if (Handle s = DragGetFlavorHandle(drag, item, kObjectSizeFlavor)) {
        if (GetHandleSize(s) >= 4) {
            const auto* b = reinterpret_cast<const uint8_t*>(*s);
            size = Point { short((b[0] << 8) | b[1]), short((b[2] << 8) | b[3]) };
        }
        DisposeHandle(s);
    }
    bool found = false;
    OSErr last = noErr;
    // A kind that cannot be inserted does not end the search: the next one is tried, and only the
    // last error is remembered.
    for (OSType kind : kDropKinds) {
        Handle data
            = kind == kFileFlavor ? DroppedFileFlavor(drag, item) : DragGetFlavorHandle(drag, item, kind);
        if (!data)
            continue;
        found = true;
        const SInt32 end = scratch->textLength;
        SteSetSelection(end, end, scratch);
        const OSErr err = SteInsertObject(kind, data, size, scratch);
        if (err == noErr) {
            pane->NoteDropObject();
            return true;
        }
        // After a failed insertion the handle is still this function's to dispose; after a
        // successful one it is left to the engine object.
        DisposeHandle(data);
        last = err;
    }
    if (found)
        RaiseOnOSErr(last);
    return false;
}
