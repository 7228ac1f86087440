// The drag and drop protocol every view carries: as a source (start a drag, describe its outline
// and flavors, keep promises, learn that its data moved away) and as a drop target (accept a
// drag at a point, show a hilite, choose an action, receive the items). The base does nothing
// and accepts nothing. The window's drag handler (views/DragDropHandler.h) calls the target
// operations while a drag is over the window.
#pragma once

#include "framework/Collaborator.h"
#include "framework/PtrArray.h"
#include "platform/drag/drag.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/quickdraw/qdtypes.h"

#include <bit>
#include <cstddef>

class CDragDrop;
class CDragDropHandler;
class CView;

// The drop location that marks a drop onto our own drag source: a 4-byte long -1.
constexpr DescType kDropOnSourceType = FourCC("JWLO");
// The command-with-event that carries a DragStatus to the pane under a drag.
constexpr long cmdDragStatus = 20000;

// Answers of BeginDrop.
enum : short { kDropDeliverItems = 1, kDropTaken = 2, kDropMoveOntoSource = 3, kDropRefused = 4 };
// Drop actions (the cursor shown over the target).
enum : short { kDropActionMove = 1, kDropActionCopy = 2, kDropActionAlias = 3 };

// The status travels as the command's event record, and the chain of command reads it as one
// (the document takes a key during a drag for a key event), so it is laid out as an event
// record: the kind where the event's kind is (3 and 5 are the key-down and auto-key kinds), the
// value in the low half of the message, the modifiers where the event's are.
struct DragStatus {
    int16_t kind = 0; // 1 entered, 0 inside, 2 left, 3 key down, 5 key repeat
    alignas(uintptr_t) int32_t value = 0; // key code * 256 + character; for kind 2, 1 after a drop here
    int32_t unused = 0;
    uint32_t when = 0;
    Point where {};
    int16_t modifiers = 0;

    DragStatus() = default;
    DragStatus(int16_t statusKind, int32_t statusValue, int16_t statusModifiers)
        : kind(statusKind)
        , value(statusValue)
        , modifiers(statusModifiers)
    {
    }
};
static_assert(std::endian::native == std::endian::little, "the value is the message's low half");
static_assert(sizeof(DragStatus) == sizeof(EventRecord)
    && offsetof(DragStatus, kind) == offsetof(EventRecord, what)
    && offsetof(DragStatus, value) == offsetof(EventRecord, message)
    && offsetof(DragStatus, modifiers) == offsetof(EventRecord, modifiers));
enum : int16_t {
    kDragStatusInside = 0,
    kDragStatusEntered = 1,
    kDragStatusLeft = 2,
    kDragStatusKey = 3,
    kDragStatusKeyRepeat = 5
};

class CDragDropCommon {
public:
    virtual ~CDragDropCommon() = default;
    DragRef theDrag = nullptr; // only while a drag of ours is under way
};

// Supplies one promised flavor of one item when a receiver asks for it.
class CDragPromiseKeeper : public CCollaborator {
public:
    CDragPromiseKeeper(CDragDrop* dragDrop, DragItemRef item, FlavorType type)
        : itsDragDrop(dragDrop)
        , itemRef(item)
        , flavorType(type)
    {
    }
    // Puts the flavor's data into the drag; true when it did.
    virtual bool KeepPromise() { return false; }

    CDragDrop* itsDragDrop;
    DragItemRef itemRef;
    FlavorType flavorType;
};

class CDragDrop : public CDragDropCommon {
public:
    CDragDrop();
    ~CDragDrop() override;
    CDragDrop(const CDragDrop&) = delete;
    CDragDrop& operator=(const CDragDrop&) = delete;

    // ---- The source
    // True when the click was taken as a drag attempt.
    virtual bool StartDrag();
    virtual void MakeDragOutline(RgnHandle /*region*/) { } // global; empty: no drag
    virtual void AddDragFlavors() { }
    virtual bool SupplyFlavorData(FlavorType /*type*/, DragItemRef /*item*/) { return false; }
    virtual void DragFinished() { } // the dragged data moved away: delete it
    virtual void WillTrackDrag() { }
    virtual void DidTrackDrag() { }

    // ---- The target
    virtual bool CanAcceptDrag(Point windowPoint);
    virtual void GetDropHiliteRgn(RgnHandle /*region*/) { } // window coordinates
    virtual short GetDropAction(CDragDropHandler* handler);
    virtual void DragEntered(CDragDropHandler* /*handler*/) { }
    virtual void DragMoved(Point /*local*/, CDragDropHandler* /*handler*/) { }
    virtual void DragExited(CDragDropHandler* /*handler*/) { }
    virtual short BeginDrop(CDragDropHandler* handler);
    virtual void DropItem(CDragDropHandler* /*handler*/, DragItemRef /*item*/) { }
    virtual void DropDone(CDragDropHandler* /*handler*/) { }
    virtual void EndDrop() { }

    // ---- Helpers for sources and targets
    void AddFlavor(DragItemRef item, FlavorType type, const void* data, Size size, FlavorFlags flags);
    void AddPromisedFlavor(CDragPromiseKeeper* keeper, FlavorFlags flags);
    void SetFlavorData(DragItemRef item, FlavorType type, const void* data, Size size, UInt32 offset);
    // The translucent image over a region of the view (local); the world to draw into, or null.
    GWorldPtr MakeDragImage(RgnHandle region, DragImageFlags flags);
    // The image made for the drag being started and its region (local), or null.
    GWorldPtr GetDragImage() const { return dragImage; }
    RgnHandle GetDragImageRgn() const { return dragImageRgn; }
    bool GetDropFileSpec(FSSpec& spec);
    void ReadAllFlavorSizes();
    using ItemFunction = void (*)(CDragDrop* self, DragItemRef item, void* data);
    void ForEachNonProxyItem(ItemFunction function, void* data);
    void ZoomBackOnCancel();
    static bool IsDropOnTrash(const AEDesc& dropLocation);

    // The drag manager's send-data procedure (refcon: the source).
    static OSErr DragSendDataProc(FlavorType type, void* refCon, DragItemRef item, DragRef drag);

    bool acceptsDrags = false;
    const OSType* acceptedFlavors; // ends with 0; -1 accepts any
    const OSType* acceptedFileTypes; // ends with 0; -1 accepts any

protected:
    // Disposes of the drag's regions and image and the drag itself; clears the program-wide
    // source so a later drag from elsewhere is never taken as a move onto it.
    void EndDragState();

    RgnHandle dragOutline = nullptr;
    Point dragOrigin { 0, 0 };
    GWorldPtr dragImage = nullptr;
    RgnHandle dragImageRgn = nullptr;
    Point dragImageOffset { 0, 0 };
    DragImageFlags dragImageFlags = 0;
    CList<CDragPromiseKeeper>* promiseKeepers;
};

extern CView* gDragSourceView; // the view whose StartDrag is running
extern bool gDragSourceChanged; // the source's content changed during its drag

// Four-character codes as the lists hold them.
constexpr OSType kAnyFlavor = OSType(-1);
