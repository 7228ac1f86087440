// The drag source and drop target protocol of views.
#include "views/DragDrop.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/appleevents/aecodes.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/icons/cursors.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/compare.h"
#include "views/View.h"

#include <cstring>

// Runs a drag for the view that starts it and helps targets read the items. StartDrag has the
// subclass describe an outline and flavors, gives them to the Drag Manager and waits in TrackDrag;
// afterwards the drop location tells it whether to call DragFinished. Receivers asking for
// promised data come back through DragSendDataProc while theDrag and the keepers still exist, so
// EndDragState must come last. The two variables here are program-wide, which lets drop code
// recognize a drag that began in this program.
CView* gDragSourceView = nullptr;
bool gDragSourceChanged = false;

namespace {

// Lists end with 0, so this one is empty: until a subclass sets its own lists, no flavor and no
// file type matches.
const OSType kNoTypes[] = { 0 };

bool HasProxyFlavor(DragRef drag, DragItemRef item)
{
    FlavorFlags flags = 0;
    return GetFlavorFlags(drag, item, FourCC("prxy"), &flags) == noErr;
}

// The stored FSSpec of a descriptor coerced to "fss ".
bool DescToFSSpec(const AEDesc& desc, FSSpec& spec)
{
    AEDesc coerced {};
    if (desc.descriptorType == typeNull || AECoerceDesc(&desc, typeFSS, &coerced) != noErr)
        return false;
    uint8_t bytes[qb::drag::kFSSpecBytes] = {};
    bool ok = AEGetDescDataSize(&coerced) >= Size(sizeof bytes)
        && AEGetDescData(&coerced, bytes, sizeof bytes) == noErr;
    AEDisposeDesc(&coerced);
    if (!ok)
        return false;
    // The record is put together byte by byte, high byte first, so the result doesn't depend on
    // the processor's byte order: 0xFF 0xFE in bytes 0 and 1 gives vRefNum -2.
    spec.vRefNum = SInt16((bytes[0] << 8) | bytes[1]);
    spec.parID = SInt32(
        (uint32_t(bytes[2]) << 24) | (uint32_t(bytes[3]) << 16) | (uint32_t(bytes[4]) << 8) | bytes[5]);
    size_t n = std::min<size_t>(bytes[6], 63);
    spec.name[0] = uint8_t(n);
    std::memcpy(spec.name + 1, bytes + 7, n);
    return true;
}

} // namespace

CDragDrop::CDragDrop()
    : acceptedFlavors(kNoTypes)
    , acceptedFileTypes(kNoTypes)
    , promiseKeepers(new CList<CDragPromiseKeeper>(3))
{
}

CDragDrop::~CDragDrop()
{
    if (dragOutline)
        DisposeRgn(dragOutline);
    if (dragImageRgn)
        DisposeRgn(dragImageRgn);
    if (dragImage)
        DisposeGWorld(dragImage);
    promiseKeepers->DeleteAllItemsAndSelf();
}

void CDragDrop::EndDragState()
{
    // Pointers are cleared as well as freed: MakeDragImage makes nothing while dragImage is set,
    // and the destructor would otherwise free them again.
    if (dragImage) {
        DisposeGWorld(dragImage);
        dragImage = nullptr;
    }
    if (dragImageRgn) {
        DisposeRgn(dragImageRgn);
        dragImageRgn = nullptr;
    }
    if (dragOutline) {
        DisposeRgn(dragOutline);
        dragOutline = nullptr;
    }
    promiseKeepers->DeleteAllItems();
    if (theDrag)
        DisposeDrag(theDrag);
    theDrag = nullptr;
    gDragSourceView = nullptr;
}

bool CDragDrop::StartDrag()
{
    gDragSourceView = dynamic_cast<CView*>(this);
    gDragSourceChanged = false;
    InitCursor();
    // Every way out below ends the drag state, so the source never outlives its drag.
    try {
        if (!WaitMouseMoved(gLastEvent.where)) {
            EndDragState();
            return false;
        }
        RaiseOnOSErr(NewDrag(&theDrag));
        if (!dragOutline)
            dragOutline = NewRgn();
        SetEmptyRgn(dragOutline);
        MakeDragOutline(dragOutline);
        // Nothing to drag, but the mouse did move, so the click still counts as used.
        if (EmptyRgn(dragOutline)) {
            EndDragState();
            return true;
        }
        AddDragFlavors();
        // The procedure casts the refcon back to CDragDrop, so it must be this pointer and not one
        // to a derived class, whose address may differ.
        RaiseOnOSErr(SetDragSendProc(theDrag, NewDragSendDataUPP(DragSendDataProc), this));
        Rect bounds;
        GetRegionBounds(dragOutline, &bounds);
        // Item reference 1 must have been added by AddDragFlavors, or this raises and the drag
        // never starts.
        RaiseOnOSErr(SetDragItemBounds(theDrag, 1, &bounds));
        // Subtracting a copy shrunk by one pixel on each side leaves a thin frame: a 100 by 20
        // outline loses its inner 98 by 18.
        RgnHandle inner = NewRgn();
        CopyRgn(dragOutline, inner);
        InsetRgn(inner, 1, 1);
        DiffRgn(dragOutline, inner, dragOutline);
        DisposeRgn(inner);
        if (dragImage && dragImageRgn) {
            RaiseOnOSErr(SetDragImage(
                theDrag, GetGWorldPixMap(dragImage), dragImageRgn, dragImageOffset, dragImageFlags));
            // The image's region is local; the offset brings it to the screen, where the frame is
            // cut away wherever the image covers it.
            RgnHandle placed = NewRgn();
            CopyRgn(dragImageRgn, placed);
            OffsetRgn(placed, dragImageOffset.h, dragImageOffset.v);
            DiffRgn(dragOutline, placed, dragOutline);
            DisposeRgn(placed);
        }
        // Where the outline was grabbed, from its top left: a click at v 120, h 210 with bounds
        // starting at v 100, h 200 gives v 20, h 10.
        dragOrigin
            = Point { short(gLastEvent.where.v - bounds.top), short(gLastEvent.where.h - bounds.left) };
        WillTrackDrag();
        OSErr tracked = TrackDrag(theDrag, &gLastEvent, dragOutline);
        DidTrackDrag();
        // A canceled drag deletes nothing, and neither does one whose source changed meanwhile, as
        // what was dragged may no longer be there.
        if (tracked == noErr && !gDragSourceChanged) {
            DragAttributes attributes = 0;
            GetDragAttributes(theDrag, &attributes);
            AEDesc location {};
            GetDropLocation(theDrag, &location);
            // Inside the program the receiver has to ask for the deletion by leaving the -1 marker
            // that CDragDropHandler::Receive sets.
            if (attributes & kDragInsideSenderApplication) {
                SInt32 marker = 0;
                if (location.descriptorType == kDropOnSourceType && AEGetDescDataSize(&location) == 4
                    && AEGetDescData(&location, &marker, 4) == noErr && marker == -1)
                    DragFinished();
            } else {
                // Elsewhere only the Trash counts as a move, and Option held at either the press
                // or the release keeps the data.
                SInt16 down = 0, up = 0;
                GetDragModifiers(theDrag, nullptr, &down, &up);
                if (!((down | up) & optionKey) && IsDropOnTrash(location))
                    DragFinished();
            }
            AEDisposeDesc(&location);
        }
        EndDragState();
        return true;
    } catch (...) {
        EndDragState();
        throw;
    }
}

bool CDragDrop::CanAcceptDrag(Point windowPoint)
{
    auto* view = dynamic_cast<CView*>(this);
    return acceptsDrags && view && view->ContainsWindowPoint(windowPoint) && view->IsReallyVisible();
}

short CDragDrop::GetDropAction(CDragDropHandler*) { return kDropActionMove; }

short CDragDrop::BeginDrop(CDragDropHandler*) { return kDropDeliverItems; }

void CDragDrop::AddFlavor(DragItemRef item, FlavorType type, const void* data, Size size, FlavorFlags flags)
{
    RaiseOnOSErr(AddDragItemFlavor(theDrag, item, type, data, size, flags));
}

void CDragDrop::AddPromisedFlavor(CDragPromiseKeeper* keeper, FlavorFlags flags)
{
    if (!FW_CHECK(keeper, "CDragDrop"))
        return;
    // Null data makes this a promise, which the Drag Manager redeems through DragSendDataProc. The
    // list then owns the keeper and EndDragState deletes it.
    RaiseOnOSErr(AddDragItemFlavor(theDrag, keeper->itemRef, keeper->flavorType, nullptr, 0, flags));
    promiseKeepers->AppendItem(keeper);
}

void CDragDrop::SetFlavorData(DragItemRef item, FlavorType type, const void* data, Size size, UInt32 offset)
{
    RaiseOnOSErr(SetDragItemFlavorData(theDrag, item, type, data, size, offset));
}

GWorldPtr CDragDrop::MakeDragImage(RgnHandle region, DragImageFlags flags)
{
    auto* view = dynamic_cast<CView*>(this);
    if (dragImage || !view || !region)
        return nullptr;
    view->SetPreparedView();
    // The world takes the view's local coordinates, so the view draws into it as on screen;
    // the offset is where local (0, 0) lies on the screen.
    Point origin { 0, 0 };
    LocalToGlobal(&origin);
    dragImageOffset = origin;
    dragImageRgn = NewRgn();
    CopyRgn(region, dragImageRgn);
    dragImageFlags = flags;
    Rect world;
    GetRegionBounds(region, &world);
    if (NewGWorld(&dragImage, 32, &world, nullptr, nullptr, 0) != noErr || !dragImage) {
        // Without a world StartDrag goes on with the outline alone, so no half-made image may
        // remain.
        DisposeRgn(dragImageRgn);
        dragImageRgn = nullptr;
        dragImage = nullptr;
        return nullptr;
    }
    LockPixels(GetGWorldPixMap(dragImage));
    return dragImage;
}

bool CDragDrop::GetDropFileSpec(FSSpec& spec)
{
    if (!theDrag)
        return false;
    AEDesc location {};
    if (GetDropLocation(theDrag, &location) != noErr)
        return false;
    bool ok = DescToFSSpec(location, spec);
    AEDisposeDesc(&location);
    return ok;
}

void CDragDrop::ReadAllFlavorSizes()
{
    if (!FW_CHECK(theDrag, "CDragDrop"))
        return;
    UInt16 items = 0;
    CountDragItems(theDrag, &items);
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef item = 0;
        if (GetDragItemReferenceNumber(theDrag, i, &item) != noErr)
            continue;
        UInt16 flavors = 0;
        CountDragItemFlavors(theDrag, item, &flavors);
        for (UInt16 f = 1; f <= flavors; ++f) {
            FlavorType type = 0;
            Size size = 0;
            // The sizes are not kept: asking for one makes the source deliver a flavor it only
            // promised.
            if (GetFlavorType(theDrag, item, f, &type) == noErr && type != kDragPromisedFlavor)
                GetFlavorDataSize(theDrag, item, type, &size);
        }
    }
}

void CDragDrop::ForEachNonProxyItem(ItemFunction function, void* data)
{
    UInt16 items = 0;
    if (!theDrag || CountDragItems(theDrag, &items) != noErr)
        return;
    for (UInt16 i = 1; i <= items; ++i) {
        DragItemRef item = 0;
        if (GetDragItemReferenceNumber(theDrag, i, &item) == noErr && !HasProxyFlavor(theDrag, item))
            function(this, item, data);
    }
}

void CDragDrop::ZoomBackOnCancel()
{
    Point mouse { 0, 0 }, origin { 0, 0 };
    // Both are gone after EndDragState, so DidTrackDrag is the place to call this from. A mouse at
    // v 130, h 90 and an origin of v 100, h 50 zoom the outline by v -30, h -40.
    if (!theDrag || !dragOutline || GetDragMouse(theDrag, &mouse, nullptr) != noErr
        || GetDragOrigin(theDrag, &origin) != noErr)
        return;
    ZoomRegion(
        dragOutline, Point { short(origin.v - mouse.v), short(origin.h - mouse.h) }, 12, kZoomDecelerate);
}

bool CDragDrop::IsDropOnTrash(const AEDesc& dropLocation)
{
    FSSpec spec;
    if (!DescToFSSpec(dropLocation, spec))
        return false;
    SInt16 vRef = 0;
    SInt32 dirID = 0;
    // Looked up on the drop's own volume; false means the folder is not created.
    if (FindFolder(spec.vRefNum, kTrashFolderType, false, &vRef, &dirID) != noErr)
        return false;
    FSSpec trash;
    if (FSMakeFSSpec(vRef, dirID, nullptr, &trash) != noErr)
        return false;
    return trash.vRefNum == spec.vRefNum && trash.parID == spec.parID
        && EqualString(trash.name, spec.name, false, true);
}

OSErr CDragDrop::DragSendDataProc(FlavorType type, void* refCon, DragItemRef item, DragRef drag)
{
    auto* self = static_cast<CDragDrop*>(refCon);
    if (!self || drag != self->theDrag)
        return badDragRefErr;
    CanFailScope mustSucceed(false);
    try {
        bool kept = false;
        CDragPromiseKeeper* keeper = nullptr;
        for (long i = 1; i <= self->promiseKeepers->GetNumItems(); ++i) {
            CDragPromiseKeeper* k = self->promiseKeepers->ItemAt(i);
            if (k && k->flavorType == type && k->itemRef == item) {
                keeper = k;
                break;
            }
        }
        kept = keeper ? keeper->KeepPromise() : self->SupplyFlavorData(type, item);
        return kept ? noErr : badDragFlavorErr;
    } catch (const CException& e) {
        // Error 1 fails without a message. No exception may pass into the Drag Manager, so each
        // becomes an error code.
        if (e.error != 1 && gApplication) {
            gApplication->ReportError(e.error, e.message);
            gApplication->RefreshScreen();
        }
        return badDragFlavorErr;
    } catch (...) {
        return badDragFlavorErr;
    }
}
