// The Drag Manager: drags of items, each with typed flavors, between our windows and to and
// from other programs.
//
// TrackDrag is synchronous: it follows the pointer until the drop (or a cancel), calling the
// tracking handlers of the windows the drag passes over and the receive handlers of the window
// it is dropped on, all inside the call. Drags between our own windows read the flavors in
// the process; other programs see the flavors under the MIME targets of
// platform/scrap/flavor_mime.h (files as text/uri-list), sender-only flavors excepted, and
// their drags arrive here as items with flavors made from their targets.
//
// With gtk the drag is a GTK drag (a nested main loop runs until it ends); headless a simulated
// drag follows the scripted mouse (platform/drag/headless_drag.h has the foreign peer).
#pragma once

#include "platform/appleevents/aedesc.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/events/events.h"
#include "platform/quickdraw/qdtypes.h"

#include <string>
#include <vector>

struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;
using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragAttributes = UInt32;
using DragTrackingMessage = SInt16;
using DragImageFlags = UInt32;
using ZoomAcceleration = SInt16;

struct WindowRecord;

enum : FlavorFlags {
    flavorSenderOnly = 0x0001, // seen only by the sending program
    flavorSenderTranslated = 0x0002,
    flavorNotSaved = 0x0004,
    flavorSystemTranslated = 0x0100, // made from another program's format
    flavorDataPromised = 0x0200, // the data comes from the send procedure when asked for
};

enum : DragAttributes {
    kDragHasLeftSenderWindow = 1u << 0,
    kDragInsideSenderApplication = 1u << 1,
    kDragInsideSenderWindow = 1u << 2,
};

enum : DragTrackingMessage {
    kDragTrackingEnterHandler = 1,
    kDragTrackingEnterWindow = 2,
    kDragTrackingInWindow = 3,
    kDragTrackingLeaveWindow = 4,
    kDragTrackingLeaveHandler = 5,
};

enum : DragImageFlags {
    kDragStandardTranslucency = 0,
    kDragDarkTranslucency = 1,
    kDragDarkerTranslucency = 2,
    kDragOpaqueTranslucency = 3,
    kDragRegionAndImage = 1u << 4, // show the outline with the image
};

enum : ZoomAcceleration { kZoomNoAcceleration = 0, kZoomAccelerate = 1, kZoomDecelerate = 2 };

// Flavor types with a meaning here.
enum : FlavorType {
    kDragFlavorTypeHFS = FourCC("hfs "), // HFSFlavor: a file
    kDragFlavorTypePromiseHFS = FourCC("phfs"), // PromiseHFSFlavor
    kDragPromisedFlavor = FourCC("fssP"), // the FSSpec of a promised file, once made
    kFlavorTypeClippingName = FourCC("clnm"),
    kFlavorTypeClippingFilename = FourCC("clfn"),
    kFlavorTypeDragToTrashOnly = FourCC("fdtt"),
    kFlavorTypeFinderNoTrackingBehavior = FourCC("fntb"),
};

using DragSendDataProcPtr
    = OSErr (*)(FlavorType theType, void* dragSendRefCon, DragItemRef theItemRef, DragRef theDrag);
using DragTrackingHandlerProcPtr
    = OSErr (*)(DragTrackingMessage message, WindowRecord* theWindow, void* handlerRefCon, DragRef theDrag);
using DragReceiveHandlerProcPtr = OSErr (*)(WindowRecord* theWindow, void* handlerRefCon, DragRef theDrag);
using DragSendDataUPP = DragSendDataProcPtr;
using DragTrackingHandlerUPP = DragTrackingHandlerProcPtr;
using DragReceiveHandlerUPP = DragReceiveHandlerProcPtr;
inline DragSendDataUPP NewDragSendDataUPP(DragSendDataProcPtr p) { return p; }
inline DragTrackingHandlerUPP NewDragTrackingHandlerUPP(DragTrackingHandlerProcPtr p) { return p; }
inline DragReceiveHandlerUPP NewDragReceiveHandlerUPP(DragReceiveHandlerProcPtr p) { return p; }
inline void DisposeDragSendDataUPP(DragSendDataUPP) { }
inline void DisposeDragTrackingHandlerUPP(DragTrackingHandlerUPP) { }
inline void DisposeDragReceiveHandlerUPP(DragReceiveHandlerUPP) { }

// ---- Handlers of windows (window null: every window without its own) ----
OSErr InstallTrackingHandler(
    DragTrackingHandlerUPP trackingHandler, WindowRecord* theWindow, void* handlerRefCon);
OSErr InstallReceiveHandler(
    DragReceiveHandlerUPP receiveHandler, WindowRecord* theWindow, void* handlerRefCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP trackingHandler, WindowRecord* theWindow);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP receiveHandler, WindowRecord* theWindow);

// ---- Making a drag ----
OSErr NewDrag(DragRef* theDrag);
OSErr DisposeDrag(DragRef theDrag);
// Data null: a promise, kept by the send procedure when a receiver asks for it. An item is made
// by its first flavor; items keep the order they were made in.
OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
    Size dataSize, FlavorFlags theFlags);
// Writes data into a flavor added before (keeping a promise), at the offset.
OSErr SetDragItemFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
    Size dataSize, UInt32 dataOffset);
OSErr SetDragSendProc(DragRef theDrag, DragSendDataUPP sendProc, void* dragSendRefCon);
OSErr SetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, const Rect* itemBounds);
OSErr GetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, Rect* itemBounds);
// The image shown under the pointer: the pixel map's pixels where imageRgn is (local to the
// pixel map, placed at imageOffsetPt global). The drag keeps a copy of the region; the pixel
// map must live until TrackDrag returns.
OSErr SetDragImage(DragRef theDrag, PixMapHandle imagePixMap, RgnHandle imageRgn, Point imageOffsetPt,
    DragImageFlags theImageFlags);
// Follows the drag from the mouse-down in theEvent; the region (global) is its outline.
// noErr after a drop a receiver took, userCanceledErr when cancelled or nobody took it.
OSErr TrackDrag(DragRef theDrag, const EventRecord* theEvent, RgnHandle theRegion);

// ---- Reading a drag ----
OSErr CountDragItems(DragRef theDrag, UInt16* numItems);
OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 theIndex, DragItemRef* theItemRef); // 1-based
OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors);
OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 theIndex, FlavorType* theType);
OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags);
// Size and data keep a promise first; a promise not kept is cantGetFlavorErr.
OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize);
// Copies at most *dataSize bytes from dataOffset; *dataSize becomes the number copied.
OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr,
    Size* dataSize, UInt32 dataOffset);

OSErr GetDragAttributes(DragRef theDrag, DragAttributes* flags);
// Now, at the mouse-down that started the drag, and at the mouse-up that dropped it (any out
// pointer may be null).
OSErr GetDragModifiers(
    DragRef theDrag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers);
OSErr GetDragMouse(DragRef theDrag, Point* mouse, Point* globalPinnedMouse);
OSErr GetDragOrigin(DragRef theDrag, Point* globalInitialMouse);
// Where the drop went, as a descriptor (a copy; typeNull when the place is not known, as for
// drops into other programs). A receiver may set it for the sender to read.
OSErr GetDropLocation(DragRef theDrag, AEDesc* dropLocation);
OSErr SetDropLocation(DragRef theDrag, const AEDesc* dropLocation);

// ---- Feedback ----
// A frame two pixels wide just inside the region (local to the current port), in the theme's
// highlight colour (outside it with `inside` false). Hiding puts the pixels back.
OSErr ShowDragHilite(DragRef theDrag, RgnHandle hiliteFrame, Boolean inside);
OSErr HideDragHilite(DragRef theDrag);
// Zooming outlines: the outlines of `zoomSteps` rectangles (1 to 25) from one rectangle to the
// other (global), each shown in turn for about a tick over every window; a bad argument gives
// paramErr. Without a screen (headless) nothing shows. ZoomRegion is not animated here.
constexpr SInt16 kMaxZoomSteps = 25;
OSErr ZoomRects(const Rect* fromRect, const Rect* toRect, SInt16 zoomSteps, ZoomAcceleration acceleration);
OSErr ZoomRegion(RgnHandle region, Point zoomDistance, SInt16 zoomSteps, ZoomAcceleration acceleration);

namespace qb::drag {

// The rectangles ZoomRects shows: step i of n at the fraction i / n of the way (squared while
// accelerating, eased out while decelerating), the last one `to`.
std::vector<Rect> ZoomFrames(const Rect& from, const Rect& to, int steps, ZoomAcceleration acceleration);

// The stored forms of file flavors, big-endian: FSSpec (70 bytes: vRefNum, parID, Str63),
// HFSFlavor (80: type, creator, Finder flags, FSSpec) and PromiseHFSFlavor (14: type, creator,
// Finder flags, promised flavor type).
struct HFSFlavorData {
    OSType fileType = 0;
    OSType fileCreator = 0;
    UInt16 fdFlags = 0;
    SInt16 vRefNum = 0;
    SInt32 parID = 0;
    Str63 name = { 0 };
};
constexpr size_t kFSSpecBytes = 70;
constexpr size_t kHFSFlavorBytes = 80;
constexpr size_t kPromiseHFSFlavorBytes = 14;
std::vector<uint8_t> WriteHFSFlavor(const HFSFlavorData& f);
bool ReadHFSFlavor(const uint8_t* data, size_t size, HFSFlavorData& f);
// The HFSFlavor of a file on disk (its Finder information, or inferred type and creator).
bool HFSFlavorForPath(const std::string& path, HFSFlavorData& f);

// Drops every drag and handler (for tests).
void ResetForTesting();

} // namespace qb::drag
