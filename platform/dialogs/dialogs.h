// The Dialog Manager: dialogs and alerts as our own windows, drawn by us.
//
// A dialog is a window (DialogRecord derives from WindowRecord) with an item list made from a
// "DITL": buttons, check boxes and radio buttons, static and edit text (each edit item has
// its own TextEdit record; the one with the focus is active), icons, pictures and user items.
// Static texts show "^0" to "^3" replaced by the ParamText texts when they are drawn.
//
// Modal loops (ModalDialog, the alerts, RunStandardAlert) are nested event loops. Return and
// Enter press the default item, Escape and Command-period the cancel item. Headless, a modal
// loop that waits with no scripted input takes its answer from the responder below; without
// one the unexpected-dialog handler runs (by default it reports the dialog and aborts).
#pragma once

#include "platform/base/errors.h"
#include "platform/events/events.h"
#include "platform/text/cfstring.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/windows.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace qb::dialogs {
struct DialogState;
}

using DialogItemIndex = SInt16;
using DialogItemIndexZeroBased = SInt16;
using DialogItemType = SInt16;
using AlertType = SInt16;

struct DialogRecord : WindowRecord {
    Handle items = nullptr; // the item list the dialog was made from (owned)
    TEHandle textH = nullptr; // the edit item with the focus, or null
    SInt16 editField = -1; // its item number - 1, or -1
    SInt16 aDefItem = 1; // the default item
    qb::dialogs::DialogState* qbDialog = nullptr;
};
using DialogPtr = DialogRecord*;
using DialogRef = DialogRecord*;
using DialogPeek = DialogRecord*;

using ModalFilterProcPtr = Boolean (*)(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit);
using ModalFilterUPP = ModalFilterProcPtr;
using UserItemProcPtr = void (*)(DialogRef theDialog, DialogItemIndex itemNo);
using UserItemUPP = UserItemProcPtr;
inline ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr p) { return p; }
inline void DisposeModalFilterUPP(ModalFilterUPP) { }
inline UserItemUPP NewUserItemUPP(UserItemProcPtr p) { return p; }
inline void DisposeUserItemUPP(UserItemUPP) { }

// Item kinds (bit 7 marks a disabled item).
enum : DialogItemType {
    userItem = 0,
    ctrlItem = 4,
    btnCtrl = 0,
    chkCtrl = 1,
    radCtrl = 2,
    resCtrl = 3,
    statText = 8,
    editText = 16,
    iconItem = 32,
    picItem = 64,
    itemDisable = 128,
    kUserDialogItem = 0,
    kButtonDialogItem = ctrlItem + btnCtrl,
    kCheckBoxDialogItem = ctrlItem + chkCtrl,
    kRadioButtonDialogItem = ctrlItem + radCtrl,
    kResourceControlDialogItem = ctrlItem + resCtrl,
    kStaticTextDialogItem = statText,
    kEditTextDialogItem = editText,
    kIconDialogItem = iconItem,
    kPictureDialogItem = picItem,
    kItemDisableBit = itemDisable,
};

// Standard item numbers and alert kinds.
enum : DialogItemIndex { kStdOkItemIndex = 1, kStdCancelItemIndex = 2, ok = 1, cancel = 2 };
enum : AlertType { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2, kAlertPlainAlert = 3 };
enum : SInt16 { kStopIcon = 0, kNoteIcon = 1, kCautionIcon = 2 };

// Buttons of standard alerts (item numbers and results).
enum : SInt16 {
    kAlertStdAlertOKButton = 1,
    kAlertStdAlertCancelButton = 2,
    kAlertStdAlertOtherButton = 3,
    kAlertStdAlertHelpButton = 4,
};
enum : UInt16 {
    kWindowDefaultPosition = 0,
    kWindowAlertPositionMainScreen = 0x300A,
    kWindowAlertPositionParentWindow = 0xB00A,
    kWindowAlertPositionParentWindowScreen = 0x700A,
};
enum : UInt32 { kStdCFStringAlertVersionOne = 1 };
enum : OptionBits {
    kStdAlertDoNotDisposeSheet = 1 << 0,
    kStdAlertDoNotAnimateOnDefault = 1 << 1,
    kStdAlertDoNotAnimateOnCancel = 1 << 2,
    kStdAlertDoNotAnimateOnOther = 1 << 3
};

// Titles: null for no button; (ConstStringPtr)-1 for the standard title of that button.
struct AlertStdAlertParamRec {
    Boolean movable = false;
    Boolean helpButton = false;
    ModalFilterUPP filterProc = nullptr;
    ConstStringPtr defaultText = nullptr;
    ConstStringPtr cancelText = nullptr;
    ConstStringPtr otherText = nullptr;
    SInt16 defaultButton = kAlertStdAlertOKButton;
    SInt16 cancelButton = 0;
    UInt16 position = kWindowDefaultPosition;
};
inline ConstStringPtr const kAlertDefaultOKText = reinterpret_cast<ConstStringPtr>(-1);
inline ConstStringPtr const kAlertDefaultCancelText = reinterpret_cast<ConstStringPtr>(-1);
inline ConstStringPtr const kAlertDefaultOtherText = reinterpret_cast<ConstStringPtr>(-1);

struct AlertStdCFStringAlertParamRec {
    UInt32 version = kStdCFStringAlertVersionOne;
    Boolean movable = false;
    Boolean helpButton = false;
    CFStringRef defaultText = nullptr;
    CFStringRef cancelText = nullptr;
    CFStringRef otherText = nullptr;
    SInt16 defaultButton = kAlertStdAlertOKButton;
    SInt16 cancelButton = 0;
    UInt16 position = kWindowDefaultPosition;
    OptionBits flags = 0;
};

enum : OSErr { dialogNoTemplateErr = resNotFound };

// ---- Making and disposing ----
// `items`: a "DITL" item list in a handle; the dialog takes it and disposes it with itself.
// `storage`: null, or a DialogRecord the caller keeps (then CloseDialog, not DisposeDialog).
DialogRef NewDialog(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
    short procID, WindowRef behind, Boolean goAwayFlag, SRefCon refCon, Handle items);
DialogRef NewColorDialog(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
    short procID, WindowRef behind, Boolean goAwayFlag, SRefCon refCon, Handle items);
// From a "DLOG" (its "dctb" of the same ID gives the content colour); null when the template
// or its item list is missing or damaged.
DialogRef GetNewDialog(short dialogID, void* storage, WindowRef behind);
void DisposeDialog(DialogRef theDialog);
void CloseDialog(DialogRef theDialog);

// ---- Identity ----
WindowRef GetDialogWindow(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window); // null when the window is no dialog
CGrafPtr GetDialogPort(DialogRef dialog);
TEHandle GetDialogTextEditHandle(DialogRef dialog);
SInt16 GetDialogKeyboardFocusItem(DialogRef dialog); // item number, -1 when none
DialogItemIndex GetDialogDefaultItem(DialogRef dialog);
DialogItemIndex GetDialogCancelItem(DialogRef dialog);
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem); // drawn with the default ring
OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem);
OSErr SetDialogTracksCursor(DialogRef theDialog, Boolean tracks);

// ---- Drawing ----
void DrawDialog(DialogRef theDialog);
void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn); // region in local coordinates
void DrawDialogItem(DialogRef theDialog, DialogItemIndex itemNo); // one item now

// ---- Items (numbers from 1) ----
// For controls the handle is the item's control; for text items a handle holding the text; for
// user items the drawing procedure; for icons and pictures the resource handle (or null).
void GetDialogItem(
    DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item, Rect* box);
void SetDialogItem(
    DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item, const Rect* box);
void GetDialogItemText(Handle item, Str255 text);
void SetDialogItemText(Handle item, ConstStr255Param text); // redraws the item
void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel);
void HideDialogItem(DialogRef theDialog, DialogItemIndex itemNo);
void ShowDialogItem(DialogRef theDialog, DialogItemIndex itemNo);
// The item under a local point, 0-based (-1 when none): hidden items are never found.
DialogItemIndexZeroBased FindDialogItem(DialogRef theDialog, Point thePt);
DialogItemIndex CountDITL(DialogRef theDialog);
// Appends the items of a "DITL" handle below the existing ones (kept as they are).
void AppendDITL(DialogRef theDialog, Handle theHandle);
void ShortenDITL(DialogRef theDialog, DialogItemIndex numberItems);

// Controls of control items.
void HiliteDialogItem(DialogRef theDialog, DialogItemIndex itemNo, SInt16 part);
SInt16 GetDialogItemValue(DialogRef theDialog, DialogItemIndex itemNo);
void SetDialogItemValue(DialogRef theDialog, DialogItemIndex itemNo, SInt16 value);

// Editing commands on the focused edit item.
void DialogCut(DialogRef theDialog);
void DialogCopy(DialogRef theDialog);
void DialogPaste(DialogRef theDialog);
void DialogDelete(DialogRef theDialog);

// ---- Events ----
void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit);
Boolean IsDialogEvent(const EventRecord* theEvent);
// Handles an event for a modeless dialog; true with the dialog and item when an enabled item
// was hit.
Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit);
// Return/Enter press the default item, Escape/Command-period the cancel item (each flashes).
Boolean StdFilterProc(DialogRef theDialog, EventRecord* event, DialogItemIndex* itemHit);
OSErr GetStdFilterProc(ModalFilterUPP* theProc);

// ---- Parameters ----
void ParamText(
    ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2, ConstStr255Param param3);
void GetParamText(StringPtr param0, StringPtr param1, StringPtr param2, StringPtr param3);

// ---- Classic alerts: "ALRT" + "DITL" (+ "actb") ----
// Returns the item hit, or -1 when the alert's stage draws no box (it only beeps).
DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP modalFilter);
void ResetAlertStage();
SInt16 GetAlertStage();

// ---- Standard alerts (our layout: icon, bold message, explanation, buttons at the right) ----
OSErr StandardAlert(AlertType inAlertType, ConstStr255Param inError, ConstStr255Param inExplanation,
    const AlertStdAlertParamRec* inAlertParam, SInt16* outItemHit);
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version);
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
    const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// Runs and disposes the alert; the result is the button (1 default, 2 cancel, 3 other).
OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit);
// A sheet: its buttons send "ok  ", "not!" or "othr" commands to `inEventTarget` (null: the
// sheet's window) and hide the sheet (disposing it unless kStdAlertDoNotDisposeSheet).
OSStatus CreateStandardSheet(AlertType alertType, CFStringRef error, CFStringRef explanation,
    const AlertStdCFStringAlertParamRec* param, EventTargetRef notifyTarget, DialogRef* outSheet);
OSStatus CloseStandardSheet(DialogRef inSheet, UInt32 inResultCommand);

namespace qb::dialogs {

// The kind of modal loop waiting (for responders and messages).
enum class ModalKind { Dialog, Alert, StandardAlert };

// Headless answers. A responder gets the dialog and returns the item to hit (0: no answer).
using Responder = std::function<DialogItemIndex(DialogRef dialog, ModalKind kind)>;
void SetResponder(Responder responder);
// Item numbers to answer the next waits with, in order (taken before the responder).
void QueueAnswers(std::initializer_list<DialogItemIndex> items);
size_t PendingAnswers();
// Called when a modal loop waits with nothing to answer it; returns the item to end it with.
using UnexpectedHandler
    = std::function<DialogItemIndex(DialogRef dialog, ModalKind kind, const std::string& text)>;
void SetUnexpectedHandler(UnexpectedHandler handler); // null: report and abort
// The texts of a dialog's static text items (parameters expanded), joined by newlines.
std::string DialogText(DialogRef dialog);

// "^0".."^3" replaced by the ParamText texts; at most 255 bytes.
std::string ExpandParams(const std::string& text);

// The open dialogs (for the event layer's and tests' look-ups).
bool IsDialog(WindowRef window);

} // namespace qb::dialogs
