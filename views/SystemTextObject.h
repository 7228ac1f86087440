// The system text object: the text of the system text pane and of the dialog text fields (and
// the scratch object the file dialogs' default style is set on), kept by the styled text
// engine, so that the program has one editor. The object owns one engine instance with one
// view in its window's port (or in a port of its own when it has no window), and draws
// through that port. Offsets are in characters of the engine's text (Mac Roman, CR between
// paragraphs).
//
// Changes are undoable on the engine's history; typing runs merge into one step. The change
// count goes up with each change (every typed character counts) and with redo, and down by a
// step's changes with undo, so it names a point in that history. Styles are kept per run
// unless the object is told its text is plain (kTXNPlainTextTag), which keeps one style for
// all of it and lets only text reach the clipboard or come in from it. Inline input goes to
// the engine through the platform's input method while the object has focus. An echo
// character makes a password object: it draws bullets, never reaches the clipboard or a drag,
// takes no inline input, and its text and history are wiped when it is emptied or deleted.
#pragma once

#include "platform/base/errors.h"
#include "platform/events/events.h"
#include "platform/windows/windows.h"

struct SteInstance;

namespace qb::systext {
struct Object;
}

using TXNObject = qb::systext::Object*;
using TXNFrameID = UInt32;
using TXNOffset = UInt32;
using TXNFrameOptions = UInt32;
using TXNFrameType = UInt32;
using TXNFileType = OSType;
using TXNDataType = OSType;
using TXNControlTag = FourCharCode;
using TXNTypeRunAttributes = FourCharCode;
using TXNTypeRunAttributeSizes = ByteCount;
using TXNActionKey = UInt32;
using TXNContinuousFlags = UInt32;
using TXNBackgroundType = UInt32;
using TXNPermanentTextEncodingType = UInt32;
using TXNDrawItems = UInt32;
using TXNOSStatus = OSStatus;

enum : TXNOffset { kTXNUseCurrentSelection = 0xFFFFFFFF, kTXNStartOffset = 0, kTXNEndOffset = 0x7FFFFFFF };
enum : TXNFrameType { kTXNTextEditStyleFrameType = 1 };
enum : TXNPermanentTextEncodingType {
    kTXNSystemDefaultEncoding = 0,
    kTXNMacOSEncoding = 1,
    kTXNUnicodeEncoding = 2
};
enum : TXNFrameOptions {
    kTXNDrawGrowIconMask = 1u << 20,
    kTXNShowWindowMask = 1u << 19,
    kTXNWantHScrollBarMask = 1u << 2,
    kTXNWantVScrollBarMask = 1u << 3,
    kTXNNoKeyboardSyncMask = 1u << 5,
    kTXNDoNotInstallDragProcsMask = 1u << 8,
    kTXNAlwaysWrapAtViewEdgeMask = 1u << 11,
    kTXNSaveStylesAsSTYLResourceMask = 1u << 10,
    kTXNSingleLineOnlyMask = 1u << 15,
};
enum : TXNDataType { kTXNTextData = FourCC("TEXT"), kTXNUnicodeTextData = FourCC("utxt") };
enum : TXNActionKey {
    kTXNTypingAction = 0,
    kTXNCutAction = 1,
    kTXNPasteAction = 2,
    kTXNClearAction = 3,
    kTXNChangeFontAction = 4,
    kTXNChangeFontColorAction = 5,
    kTXNChangeFontSizeAction = 6,
    kTXNChangeStyleAction = 7,
    kTXNAlignLeftAction = 8,
    kTXNAlignCenterAction = 9,
    kTXNAlignRightAction = 10,
    kTXNDropAction = 11,
    kTXNMoveAction = 12,
    kTXNFontFeatureAction = 13,
    kTXNFontVariationAction = 14,
    kTXNUndoLastAction = 1024,
};

// Object controls.
enum : TXNControlTag {
    kTXNDrawCaretWhenInactiveTag = FourCC("dcrt"),
    kTXNDrawSelectionWhenInactiveTag = FourCC("dsln"),
    kTXNJustificationTag = FourCC("just"),
    kTXNSingleLineOnlyTag = FourCC("clin"),
    kTXNWordWrapStateTag = FourCC("wwrs"),
    kTXNIOPrivilegesTag = FourCC("iopv"),
    kTXNDrawingContextTag = 0x7FFF, // the window's drawing context: accepted, not needed here
    // Ours: 1 keeps one style for the whole text; the clipboard and drops carry plain text.
    kTXNPlainTextTag = FourCC("qbpl"),
};
enum : SInt32 {
    kTXNFlushDefault = 0,
    kTXNFlushLeft = 1,
    kTXNFlushRight = 2,
    kTXNCenter = 4,
    kTXNFullJust = 8
};
enum : UInt32 { kTXNReadWrite = 0, kTXNReadOnly = 1, kTXNAutoWrap = 0, kTXNNoAutoWrap = 1 };

union TXNControlData {
    UInt32 uValue;
    SInt32 sValue;
    void* pointer;
};

// Attributes: "font" (2 bytes), "face" (1), "size" (4, 16.16), "klor" (6, through dataPtr).
enum : TXNTypeRunAttributes {
    kTXNQDFontFamilyIDAttribute = FourCC("font"),
    kTXNQDFontStyleAttribute = FourCC("face"),
    kTXNQDFontSizeAttribute = FourCC("size"),
    kTXNQDFontColorAttribute = FourCC("klor"),
};
enum : TXNTypeRunAttributeSizes {
    kTXNQDFontFamilyIDAttributeSize = 2,
    kTXNQDFontStyleAttributeSize = 1,
    kTXNFontSizeAttributeSize = 4,
    kTXNQDFontColorAttributeSize = 6,
};
union TXNAttributeData {
    void* dataPtr;
    UInt32 dataValue;
};
struct TXNTypeAttributes {
    TXNTypeRunAttributes tag = 0;
    TXNTypeRunAttributeSizes size = 0;
    TXNAttributeData data {};
};
enum : TXNContinuousFlags {
    kTXNFontContinuousMask = 1,
    kTXNSizeContinuousMask = 2,
    kTXNStyleContinuousMask = 4,
    kTXNColorContinuousMask = 8,
};

enum : OSStatus {
    kTXNEndIterationErr = -22000,
    kTXNCannotAddFrameErr = -22001,
    kTXNInvalidFrameIDErr = -22002,
    kTXNIllegalToCrossDataBoundariesErr = -22003,
    kTXNUserCanceledOperationErr = -22004,
    kTXNBadDefaultFileTypeWarning = -22005,
    kTXNCannotSetAutoIndentErr = -22006,
    kTXNRunIndexOutofBoundsErr = -22007,
    kTXNNoMatchErr = -22008,
    kTXNAttributeTagInvalidForRunErr = -22009,
    kTXNSomeOrAllTagsInvalidForRunErr = -22010,
    kTXNInvalidRunIndex = -22011,
    kTXNAlreadyInitializedErr = -22012,
    kTXNCannotTurnTSMOffWhenUsingUnicodeErr = -22013,
    kTXNCopyNotAllowedInEchoModeErr = -22014,
    kTXNDataTypeNotAllowedErr = -22015,
    kTXNATSUIIsNotInstalledErr = -22016,
    kTXNOutsideOfLineErr = -22017,
    kTXNOutsideOfFrameErr = -22018,
};

using TXNObjectRefcon = void*;

OSStatus TXNInitTextension(const void* iDefaultFonts, ItemCount iCountDefaultFonts, UInt32 iUsageFlags);
void TXNTerminateTextension();

// `iWindow` null: a scratch object with no drawing. `iFrame` null: the window's port rectangle.
OSStatus TXNNewObject(const void* iFileSpec, WindowRef iWindow, const Rect* iFrame,
    TXNFrameOptions iFrameOptions, TXNFrameType iFrameType, TXNFileType iFileType,
    TXNPermanentTextEncodingType iPermanentEncoding, TXNObject* oTXNObject, TXNFrameID* oTXNFrameID,
    TXNObjectRefcon iRefCon);
void TXNDeleteObject(TXNObject iTXNObject);

OSStatus TXNSetTXNObjectControls(TXNObject iTXNObject, Boolean iClearAll, ItemCount iControlCount,
    const TXNControlTag iControlTags[], const TXNControlData iControlData[]);
OSStatus TXNGetTXNObjectControls(TXNObject iTXNObject, ItemCount iControlCount,
    const TXNControlTag iControlTags[], TXNControlData oControlData[]);

// ---- Text and selection (offsets in characters) ----
// "TEXT": Roman bytes; "utxt": UTF-16 in host order. Replaces start..end.
OSStatus TXNSetData(TXNObject iTXNObject, TXNDataType iDataType, const void* iDataPtr, ByteCount iDataSize,
    TXNOffset iStartOffset, TXNOffset iEndOffset);
// The text of start..end as "TEXT" (a new handle, the caller's).
OSStatus TXNGetData(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset, Handle* oDataHandle);
OSStatus TXNGetDataEncoded(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset,
    Handle* oDataHandle, TXNDataType iEncoding);
ByteCount TXNDataSize(TXNObject iTXNObject); // UTF-16 bytes: two per character
OSStatus TXNSetSelection(TXNObject iTXNObject, TXNOffset iStartOffset, TXNOffset iEndOffset);
void TXNGetSelection(TXNObject iTXNObject, TXNOffset* oStartOffset, TXNOffset* oEndOffset);
void TXNShowSelection(TXNObject iTXNObject, Boolean iShowEnd);
void TXNSelectAll(TXNObject iTXNObject);

// ---- Style (start..end, or the selection for kTXNUseCurrentSelection; all of a plain text) ----
OSStatus TXNSetTypeAttributes(TXNObject iTXNObject, ItemCount iAttrCount,
    const TXNTypeAttributes iAttributes[], TXNOffset iStartOffset, TXNOffset iEndOffset);
OSStatus TXNGetContinuousTypeAttributes(TXNObject iTxnObject, TXNContinuousFlags* oContinuousFlags,
    ItemCount iCount, TXNTypeAttributes ioTypeAttributes[]);

// ---- Metrics (local coordinates of the window) ----
OSStatus TXNGetLineMetrics(TXNObject iTXNObject, UInt32 iLineNumber, Fixed* oLineWidth, Fixed* oLineHeight);
OSStatus TXNGetLineCount(TXNObject iTXNObject, ItemCount* oLineTotal);
OSStatus TXNPointToOffset(TXNObject iTXNObject, Point iPoint, TXNOffset* oOffset);
OSStatus TXNOffsetToPoint(
    TXNObject iTXNObject, TXNOffset iOffset, Point* oPoint); // top-left of the character
void TXNSetViewRect(TXNObject iTXNObject, const Rect* iViewRect);
void TXNResizeFrame(TXNObject iTXNObject, UInt32 iWidth, UInt32 iHeight, TXNFrameID iTXNFrameID);
void TXNSetFrameBounds(
    TXNObject iTXNObject, SInt32 iTop, SInt32 iLeft, SInt32 iBottom, SInt32 iRight, TXNFrameID iTXNFrameID);

// ---- Input and display ----
void TXNKeyDown(TXNObject iTXNObject, const EventRecord* iEvent);
void TXNClick(TXNObject iTXNObject, const EventRecord* iEvent);
void TXNIdle(TXNObject iTXNObject);
UInt32 TXNGetSleepTicks(TXNObject iTXNObject);
void TXNFocus(TXNObject iTXNObject, Boolean iBecomingFocused);
void TXNAdjustCursor(TXNObject iTXNObject, RgnHandle ioCursorRgn);
void TXNDraw(TXNObject iTXNObject, GWorldPtr iDrawPort); // null: the object's window
void TXNUpdate(TXNObject iTXNObject);
void TXNForceUpdate(TXNObject iTXNObject);
// `iEchoCharacter` U+2022 (or the Roman bullet 0xA5) draws bullets.
OSStatus TXNEchoMode(TXNObject iTXNObject, UniChar iEchoCharacter, TextEncoding iEncoding, Boolean iOn);

// ---- Clipboard (every flavor the engine writes; plain objects: text only) ----
OSStatus TXNCut(TXNObject iTXNObject);
OSStatus TXNCopy(TXNObject iTXNObject);
OSStatus TXNPaste(TXNObject iTXNObject);
OSStatus TXNClear(TXNObject iTXNObject);
OSStatus TXNConvertToPublicScrap();
OSStatus TXNConvertFromPublicScrap();
Boolean TXNIsScrapPastable();

// ---- Undo ----
void TXNUndo(TXNObject iTXNObject);
void TXNRedo(TXNObject iTXNObject);
Boolean TXNCanUndo(TXNObject iTXNObject, TXNActionKey* oTXNActionKey);
Boolean TXNCanRedo(TXNObject iTXNObject, TXNActionKey* oTXNActionKey);
ItemCount TXNGetChangeCount(TXNObject iTXNObject);
void TXNClearActionChangeCount(TXNObject iTXNObject, UInt32 iTypeOfCount);

// ---- Drags ----
// Tracking answers dragNotAcceptedErr for a drag it would not take (read-only, a password, no
// text); the receiver inserts the items' text (with its "styl" runs unless the object is plain)
// at the pointer (the selection when the pointer is outside the view) and selects it.
using DragTrackingMessage = SInt16;
using DragReference = struct OpaqueDragRef*;
OSErr TXNDragTracker(TXNObject iTXNObject, TXNFrameID iTXNFrameID, DragTrackingMessage iMessage,
    WindowRef iWindow, DragReference iDragReference, Boolean iDifferentObjectSameWindow);
OSErr TXNDragReceiver(TXNObject iTXNObject, TXNFrameID iTXNFrameID, WindowRef iWindow,
    DragReference iDragReference, Boolean iDifferentObjectSameWindow);

namespace qb::systext {

// Called after the input method confirmed text into the object, with the change count from
// before it, so that the owner can make the input undoable.
using InputConfirmedProc = void (*)(TXNObjectRefcon refCon, ItemCount countBefore);
void SetInputConfirmedProc(TXNObject object, InputConfirmedProc proc);

// The engine instance that holds the text (for tests and adapters).
SteInstance* EngineOf(TXNObject object);
// The echo character of a password object (0xA5, the Roman bullet), else 0.
UInt8 EchoCharacter(TXNObject object);
// Zeroes a password object's text and every copy its history keeps (before they are freed).
void WipeSecrets(TXNObject object);

} // namespace qb::systext
