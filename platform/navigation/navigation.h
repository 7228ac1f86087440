// File dialogs (Navigation Services): open, save and choose-folder dialogs with a type list, a
// default location and name, and a custom area of dialog items; over GtkFileChooserDialog, or
// answered by the test on the headless backend (nav_headless.h).
//
// Replies: an open or folder reply holds "fss " items (a "furl" item for a name too long for
// an FSSpec); a save reply (version 2) holds one "fsrf" item, the folder, plus the file name
// in saveFileName. A cancelled dialog answers userCanceledErr and an invalid reply.
//
// The event procedure sees kNavCBCustomize (with the proposed custom area in customRect, to
// change), kNavCBStart, kNavCBEvent (clicks in the custom area, with the item in
// eventData.itemHit, and other events such as null events while the dialog is up),
// kNavCBAccept or kNavCBCancel, then kNavCBTerminate. The custom area's items are those of the
// "DITL" added with kNavCtlAddControlList; they are numbered from 1 (kNavCtlGetFirstControlID
// answers 0) and hosted by the dialog library (qb::nav::SetCustomAreaHost).
#pragma once

#include "platform/appleevents/aedesc.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/text/cfstring.h"

struct EventRecord;
struct WindowRecord;
using WindowRef = WindowRecord*;
using WindowModality = UInt32;
using CFArrayRef = const void*;
typedef struct _cairo cairo_t;

struct __NavDialog;
using NavDialogRef = __NavDialog*;
using NavContext = NavDialogRef;
using NavEventCallbackMessage = SInt32;
using NavCustomControlMessage = SInt32;
using NavDialogOptionFlags = UInt32;
using NavUserAction = UInt32;
using NavFilterModes = SInt16;
using NavMenuItemSpecArrayHandle = Handle;
using FileTranslationSpecArrayHandle = Handle;

// ---- Options ----
enum : NavDialogOptionFlags {
    kNavDefaultNavDlogOptions = 0x000000E4,
    kNavNoTypePopup = 0x00000001,
    kNavDontAutoTranslate = 0x00000002,
    kNavDontAddTranslateItems = 0x00000004,
    kNavAllFilesInPopup = 0x00000010,
    kNavAllowStationery = 0x00000020,
    kNavAllowPreviews = 0x00000040,
    kNavAllowMultipleFiles = 0x00000080,
    kNavAllowInvisibleFiles = 0x00000100,
    kNavDontResolveAliases = 0x00000200,
    kNavSelectDefaultLocation = 0x00000400,
    kNavSelectAllReadableItem = 0x00000800,
    kNavSupportPackages = 0x00001000,
    kNavAllowOpenPackages = 0x00002000,
    kNavDontAddRecents = 0x00004000,
    kNavDontUseCustomFrame = 0x00008000,
    kNavDontConfirmReplacement = 0x00010000,
    kNavPreserveSaveFileExtension = 0x00020000,
};

enum : UInt16 {
    kNavDialogOptionsVersion = 0,
    kNavDialogCreationOptionsVersion = 0,
    kNavReplyRecordVersion = 2
};

// The older options, for NavChooseFile and NavChooseFolder.
struct NavDialogOptions {
    UInt16 version = kNavDialogOptionsVersion;
    NavDialogOptionFlags dialogOptionFlags = kNavDefaultNavDlogOptions;
    Point location { -1, -1 };
    Str255 clientName = { 0 };
    Str255 windowTitle = { 0 };
    Str255 actionButtonLabel = { 0 };
    Str255 cancelButtonLabel = { 0 };
    Str255 savedFileName = { 0 };
    Str255 message = { 0 };
    UInt32 preferenceKey = 0;
    NavMenuItemSpecArrayHandle popupExtension = nullptr;
};

// The newer options (strings are not taken over: the dialog keeps references of its own).
struct NavDialogCreationOptions {
    UInt16 version = kNavDialogCreationOptionsVersion;
    NavDialogOptionFlags optionFlags = kNavDefaultNavDlogOptions;
    Point location { -1, -1 };
    CFStringRef clientName = nullptr;
    CFStringRef windowTitle = nullptr;
    CFStringRef actionButtonLabel = nullptr;
    CFStringRef cancelButtonLabel = nullptr;
    CFStringRef saveFileName = nullptr;
    CFStringRef message = nullptr;
    UInt32 preferenceKey = 0;
    CFArrayRef popupExtension = nullptr;
    WindowModality modality = 0;
    WindowRef parentWindow = nullptr;
};

// The type list of an open dialog, an in-memory record: a handle of 8 + count × 4 bytes.
struct NavTypeList {
    OSType componentSignature = 0;
    short reserved = 0;
    short osTypeCount = 0;
    OSType osType[1] = { 0 };
};
using NavTypeListPtr = NavTypeList*;
using NavTypeListHandle = NavTypeList**;

struct NavReplyRecord {
    UInt16 version = 0;
    Boolean validRecord = false;
    Boolean replacing = false;
    Boolean isStationery = false;
    Boolean translationNeeded = false;
    AEDescList selection;
    ScriptCode keyScript = 0;
    FileTranslationSpecArrayHandle fileTranslation = nullptr;
    UInt32 reserved1 = 0;
    CFStringRef saveFileName = nullptr; // owned by the reply
    Boolean saveFileExtensionHidden = false;
    UInt8 reserved2 = 0;
};

// ---- Callbacks ----
enum : NavEventCallbackMessage {
    kNavCBEvent = 0,
    kNavCBCustomize = 1,
    kNavCBStart = 2,
    kNavCBTerminate = 3,
    kNavCBAdjustRect = 4,
    kNavCBNewLocation = 5,
    kNavCBShowDesktop = 6,
    kNavCBSelectEntry = 7,
    kNavCBPopupMenuSelect = 8,
    kNavCBAccept = 9,
    kNavCBCancel = 10,
    kNavCBAdjustPreview = 11,
    kNavCBUserAction = 12,
};

enum : NavUserAction {
    kNavUserActionNone = 0,
    kNavUserActionCancel = 1,
    kNavUserActionOpen = 2,
    kNavUserActionSaveAs = 3,
    kNavUserActionChoose = 4,
};

struct NavEventDataInfo {
    EventRecord* event = nullptr;
    void* param = nullptr;
};

struct NavEventData {
    NavEventDataInfo eventDataParms;
    SInt16 itemHit = 0;
};

struct NavCBRec {
    UInt16 version = 0;
    NavDialogRef context = nullptr;
    WindowRef window = nullptr; // the custom area's dialog window (see qb::nav::CustomAreaHost)
    Rect customRect; // local to the custom area
    Rect previewRect;
    NavEventData eventData;
    NavUserAction userAction = kNavUserActionNone;
};
using NavCBRecPtr = NavCBRec*;

using NavEventProcPtr
    = void (*)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms, void* callBackUD);
using NavPreviewProcPtr = Boolean (*)(NavCBRecPtr callBackParms, void* callBackUD);
using NavObjectFilterProcPtr
    = Boolean (*)(AEDesc* theItem, void* info, void* callBackUD, NavFilterModes filterMode);
using NavEventUPP = NavEventProcPtr;
using NavPreviewUPP = NavPreviewProcPtr;
using NavObjectFilterUPP = NavObjectFilterProcPtr;
inline NavEventUPP NewNavEventUPP(NavEventProcPtr p) { return p; }
inline void DisposeNavEventUPP(NavEventUPP) { }

// ---- Custom control messages ----
enum : NavCustomControlMessage {
    kNavCtlShowDesktop = 0,
    kNavCtlSortBy = 1,
    kNavCtlSortOrder = 2,
    kNavCtlScrollHome = 3,
    kNavCtlScrollEnd = 4,
    kNavCtlPageUp = 5,
    kNavCtlPageDown = 6,
    kNavCtlGetLocation = 7, // parms: AEDesc* out ("fss " of the folder)
    kNavCtlSetLocation = 8, // parms: AEDesc* of a folder (or of a file in it)
    kNavCtlGetSelection = 9,
    kNavCtlSetSelection = 10,
    kNavCtlShowSelection = 11,
    kNavCtlOpenSelection = 12,
    kNavCtlEjectVolume = 13,
    kNavCtlNewFolder = 14,
    kNavCtlCancel = 15, // ends the dialog as cancelled
    kNavCtlAccept = 16, // ends the dialog as confirmed
    kNavCtlIsPreviewShowing = 17,
    kNavCtlAddControl = 18,
    kNavCtlAddControlList = 19, // parms: a "DITL" handle (the caller keeps it)
    kNavCtlGetFirstControlID = 20, // parms: short* out
    kNavCtlSelectCustomType = 21,
    kNavCtlSelectAllType = 22,
    kNavCtlGetEditFileName = 23, // parms: StringPtr (Str255) out
    kNavCtlSetEditFileName = 24, // parms: ConstStringPtr
    kNavCtlSelectEditFileName = 25,
    kNavCtlBrowserSelectAll = 26,
    kNavCtlGotoParent = 27,
    kNavCtlSetActionState = 28,
    kNavCtlBrowserRedraw = 29,
    kNavCtlTerminate = 30,
};

// ---- Calls ----
Boolean NavServicesAvailable();
UInt32 NavLibraryVersion(); // 0x02008000

OSErr NavGetDefaultDialogOptions(NavDialogOptions* dialogOptions);
OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);

// The older calls run the whole dialog. defaultLocation: a file descriptor of a folder (or of
// a file, whose folder is shown), or null.
OSErr NavChooseFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
    NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
    NavTypeListHandle typeList, void* callBackUD);
OSErr NavChooseFolder(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
    NavEventUPP eventProc, NavObjectFilterUPP filterProc, void* callBackUD);

// The newer calls: create, run, get the reply, dispose.
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
    NavEventUPP inEventProc, NavPreviewUPP inPreviewProc, NavObjectFilterUPP inFilterProc, void* inClientData,
    NavDialogRef* outDialog);
OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* inOptions, NavEventUPP inEventProc,
    NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
    OSType inFileCreator, NavEventUPP inEventProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavDialogRun(NavDialogRef inDialog);
// userCanceledErr after a cancel; paramErr before the dialog ran.
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
NavUserAction NavDialogGetUserAction(NavDialogRef inDialog);
void NavDialogDispose(NavDialogRef inDialog);
OSErr NavDisposeReply(NavReplyRecord* reply);

// Only from the event procedure of a running dialog (paramErr otherwise).
OSErr NavCustomControl(NavContext context, NavCustomControlMessage selector, void* parms);

namespace qb::nav {

// The dialog library hosts the custom area: it makes a dialog of the item list, sized to the
// negotiated area, and gives back its window (NavCBRec::window). With gtk, the area is shown in
// the file chooser: `paint` draws it and `itemAt` tells which item a click hits (0: none).
struct CustomAreaHost {
    WindowRef (*open)(Handle itemList, const Rect& area) = nullptr;
    void (*close)(WindowRef window) = nullptr;
    SInt16 (*itemAt)(WindowRef window, Point local) = nullptr;
    void (*paint)(WindowRef window, cairo_t* cr) = nullptr;
};
void SetCustomAreaHost(const CustomAreaHost& host);

} // namespace qb::nav
