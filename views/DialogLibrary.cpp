/*
 * Puts up alerts and small ask dialogs and hands back the user's answer. StandardAlert shows a
 * modal alert or, given a parent window, a sheet whose wait in RunSheetAlert keeps the program's
 * event cycle going. The dialogs for text, number, size and font build an AskDirector, fill the
 * item kAskItem, run modally and read the item back before the director is deleted.
 * StandardAlert's messages pass through ExpandParamText, so parameters must be set with ParamText
 * before the call.
 */
#include "views/DialogLibrary.h"

#include "framework/Application.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/FileSel.h"
#include "framework/Switchboard.h"
#include "platform/dialogs/color_picker.h"
#include "platform/events/carbon_events.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/process/gestalt.h"
#include "platform/resources/resources.h"
#include "platform/text/cfstring.h"
#include "platform/text/numbers.h"
#include "platform/text/pstring.h"
#include "views/Desktop.h"
#include "views/Dialog.h"
#include "views/FontMenu.h"
#include "views/PDLOGDirector.h"
#include "views/PDialogText.h"
#include "views/PPopupPane.h"
#include "views/TextUtilities.h"
#include "views/Window.h"

#include <memory>
#include <string>

namespace {

constexpr short kColourPromptList = 600, kColourPromptIndex = 15;

// Brings the windows up to date before the alert covers them, and puts the arrow back in case a
// busy cursor was showing.
void PrepareForAlert()
{
    if (gDesktop) {
        gDesktop->UpdateRegularWindows();
        gDesktop->UpdateFloatingWindows();
    }
    InitCursor();
}

// The director of an ask dialog, deleted on every way out.
struct AskDirector {
    CPDLOGDirector* director = nullptr;
    AskDirector(short dlogID, CWindow* parent)
    {
        director = new CPDLOGDirector;
        // A constructor that throws never gets its destructor run, so the director has to be
        // deleted by hand here.
        try {
            director->InitFromResource(dlogID, gApplication, parent);
        } catch (...) {
            delete director;
            throw;
        }
    }
    ~AskDirector() { delete director; }
    AskDirector(const AskDirector&) = delete;
    AskDirector& operator=(const AskDirector&) = delete;
    // Null when the view is missing or of another class, so callers check the result before using
    // it.
    template <class T> T* Item(short id) const { return dynamic_cast<T*>(director->FindViewByID(id)); }
};

// The command a sheet's button sends, caught on the sheet itself so that no other command
// (another sheet's, a control's) ends the wait.
OSStatus SheetCommand(EventHandlerCallRef, EventRef event, void* data)
{
    HICommand command {};
    if (GetEventParameter(
            event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command)
        != noErr)
        return eventNotHandledErr;
    *static_cast<UInt32*>(data) = command.commandID;
    // Returning noErr ends the handling here, so the sheet's command does not travel on to the
    // program's own command handlers.
    return noErr;
}

// The parent may have been deleted during the wait, so its pointer is only compared, never
// followed. The Mac window is checked for validity before it is looked up, and the comparison also
// catches a window reference that now belongs to another CWindow.
bool ParentStands(CWindow* parent, WindowRef parentMac)
{
    return parentMac && IsValidWindowPtr(parentMac) && CWindow::FromMacWindow(parentMac) == parent;
}

// Shows the sheet and cycles events until a button's command arrives in answer, or the parent or
// the sheet goes away. Exceptions raised by an event are reported without ending the wait.
short RunSheetAlert(short kind, CWindow* parent, CFStringRef message, CFStringRef explanation,
    const AlertStdCFStringAlertParamRec& params)
{
    DialogRef sheet = nullptr;
    RaiseOnOSErr(OSErr(CreateStandardSheet(kind, message, explanation, &params, nullptr, &sheet)));
    // The handler writes to this local through its data pointer, so it must not outlive this call;
    // it is removed below if the sheet still exists.
    UInt32 answer = 0;
    EventHandlerRef handler = nullptr;
    EventTypeSpec spec { kEventClassCommand, kEventCommandProcess };
    InstallEventHandler(GetWindowEventTarget(sheet), SheetCommand, 1, &spec, &answer, &handler);
    // Fetched before the loop, since the parent may no longer exist to be asked afterwards.
    WindowRef parentMac = parent->GetMacWindow();
    parent->ShowSheet(sheet);
    gLastCommandID = 0;
    while (answer == 0 && ParentStands(parent, parentMac) && qb::dialogs::IsDialog(sheet)) {
        try {
            gApplication->RunOneEventCycle();
        } catch (const CException& e) {
            HiliteMenu(0);
            if (e.error != 1)
                ShowErrorAlert(e.error, e.message);
        }
    }
    // Tested again because any of the three conditions can have ended the loop; ForgetSheet may
    // only be called on a parent that still exists.
    bool parentStands = ParentStands(parent, parentMac);
    if (qb::dialogs::IsDialog(sheet)) {
        if (handler)
            RemoveEventHandler(handler);
        if (answer == 0)
            CloseStandardSheet(sheet, 0); // the parent went first: the sheet goes with it
    }
    if (parentStands)
        parent->ForgetSheet();
    switch (answer) {
    case kHICommandOK:
        return 1;
    case kHICommandCancel:
        return 2;
    case kHICommandOther:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// Gathers the texts first, then chooses by parent: a sheet takes CFStrings, the modal alert takes
// the Pascal strings directly. Unused buttons and a missing explanation are passed as null, not as
// empty strings.
short StandardAlert(short kind, CWindow* parent, short messageIndex, short explanationIndex,
    short defaultTitle, short cancelTitle, short otherTitle, short defaultButton, short cancelButton)
{
    Str255 raw, message, explanation = { 0 }, defaultText, cancelText = { 0 }, otherText = { 0 };
    GetIndString(raw, kAlertMessages, messageIndex);
    ExpandParamText(raw, message);
    if (explanationIndex > 0) {
        GetIndString(raw, kAlertMessages, explanationIndex);
        ExpandParamText(raw, explanation);
    }
    GetIndString(defaultText, kAlertButtonTitles, defaultTitle);
    if (cancelTitle > 0)
        GetIndString(cancelText, kAlertButtonTitles, cancelTitle);
    if (otherTitle > 0)
        GetIndString(otherText, kAlertButtonTitles, otherTitle);
    PrepareForAlert();

    if (parent) {
        auto cf = [](ConstStr255Param s) {
            return CFStringCreateWithPascalString(nullptr, s, kCFStringEncodingMacRoman);
        };
        // Owns the converted strings, and params only borrows them. The destructor runs after
        // RunSheetAlert has returned, so they last for the whole wait, and they are released on an
        // exception too.
        struct Strings {
            CFStringRef s[5] = {};
            ~Strings()
            {
                for (CFStringRef r : s)
                    if (r)
                        CFRelease(r);
            }
        } strings;
        strings.s[0] = cf(message);
        strings.s[1] = explanationIndex > 0 ? cf(explanation) : nullptr;
        strings.s[2] = cf(defaultText);
        strings.s[3] = cancelTitle > 0 ? cf(cancelText) : nullptr;
        strings.s[4] = otherTitle > 0 ? cf(otherText) : nullptr;
        AlertStdCFStringAlertParamRec params;
        params.version = kStdCFStringAlertVersionOne;
        params.movable = false;
        params.helpButton = false;
        params.defaultText = strings.s[2];
        params.cancelText = strings.s[3];
        params.otherText = strings.s[4];
        params.defaultButton = defaultButton;
        params.cancelButton = cancelButton;
        params.position = kWindowDefaultPosition;
        params.flags = 0;
        return RunSheetAlert(kind, parent, strings.s[0], strings.s[1], params);
    }

    AlertStdAlertParamRec params;
    params.movable = false;
    params.helpButton = false;
    params.defaultText = defaultText;
    params.cancelText = cancelTitle > 0 ? cancelText : nullptr;
    params.otherText = otherTitle > 0 ? otherText : nullptr;
    params.defaultButton = defaultButton;
    params.cancelButton = cancelButton;
    params.position = kWindowDefaultPosition;
    SInt16 hit = 0;
    RaiseOnOSErr(::StandardAlert(kind, message, explanationIndex > 0 ? explanation : nullptr, &params, &hit));
    return hit;
}

// Uses button title 1 for the single button and has no cancel button.
void ShowMessageAlert(CWindow* window, short messageIndex)
{
    StandardAlert(kAlertNoteAlert, window, messageIndex, 0, 1, 0, 0, 1, 0);
}

Boolean AlertModalFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* item)
{
    // Mouse and key events, 1 to 5, skip this branch; an update event, 6, takes it. The sleep time
    // and region only satisfy the call and are dropped. Every event still reaches StdFilterProc
    // afterwards.
    if (event->what < mouseDown || event->what > autoKey) {
        // Updates, activation and idle events go round the program first, so that the windows
        // behind the alert go on drawing.
        if (gApplication)
            if (CSwitchboard* switchboard = gApplication->GetSwitchboard()) {
                long sleep = 0;
                RgnHandle region = nullptr;
                switchboard->DispatchExternalEvent(event, &sleep, &region);
            }
    }
    return StdFilterProc(dialog, event, item);
}

short ClassicAlert(short kind, short alertID)
{
    // Made once and kept for the life of the program, so repeated alerts do not allocate a new
    // callback each time.
    static const ModalFilterUPP filter = NewModalFilterUPP(AlertModalFilter);
    if (kind < kAlertStopAlert || kind > kAlertPlainAlert)
        return 0;
    PrepareForAlert();
    switch (kind) {
    case kAlertStopAlert:
        return StopAlert(alertID, filter);
    case kAlertNoteAlert:
        return NoteAlert(alertID, filter);
    case kAlertCautionAlert:
        return CautionAlert(alertID, filter);
    default:
        return Alert(alertID, filter);
    }
}

// The field starts with the caller's text, all selected, so typing replaces it. The buffer is both
// input and output and must hold a full Str255.
long AskText(short dlogID, Str255 fieldText)
{
    if (!FW_CHECK(fieldText, "DialogLibrary"))
        return 0;
    AskDirector ask(dlogID, nullptr);
    auto* text = ask.Item<CDialogText>(kAskItem);
    if (!FW_CHECK(text, "DialogLibrary"))
        return 0;
    text->SetTextFromStr255(fieldText);
    text->SelectAll(false);
    long command = ask.director->RunModalDefault(cmdDialogOK);
    if (command == cmdDialogOK)
        qb::text::PStrFromString(fieldText, AllTextOf(text));
    return command;
}

// Handles a whole number or a decimal; if both pointers are given, the whole number is used and
// the decimal is left untouched.
long AskNumber(short dlogID, int32_t* number, float* floatNr)
{
    if (!FW_CHECK(number || floatNr, "DialogLibrary"))
        return 0;
    AskDirector ask(dlogID, nullptr);
    auto* text = ask.Item<CDialogText>(kAskItem);
    if (!FW_CHECK(text, "DialogLibrary"))
        return 0;
    Str255 shown;
    if (number)
        NumToString(*number, shown);
    else
        FormatDecimal(*floatNr, shown);
    text->SetTextFromStr255(shown);
    auto* field = dynamic_cast<CPDialogText*>(text);
    // The item may be a plain CDialogText, which has no key mode; the reading below then falls
    // back on StringToNum.
    if (field)
        field->SetKeyMode(number ? kKeysInteger : kKeysDecimal);
    text->SelectAll(false);
    long command = ask.director->RunModalDefault(cmdDialogOK);
    if (command != cmdDialogOK)
        return command;
    Str255 typed;
    qb::text::PStrFromString(typed, AllTextOf(text));
    if (number) {
        long long value = 0;
        if (field ? field->ReadInteger(value) : false)
            *number = int32_t(value); // the field's range check keeps it in 32 bits
        else if (!field) {
            long plain = 0;
            StringToNum(typed, &plain);
            *number = int32_t(plain);
        }
    } else {
        ParseDecimal(typed, *floatNr);
    }
    return command;
}

// Limits the size in place: 700 becomes 500 and gives false, 12 stays and gives true. The size is
// corrected whether or not the change is reported.
bool ClampFontSize(long& size, CWindow* window, bool report)
{
    long was = size;
    if (size < kMinFontSize)
        size = kMinFontSize;
    else if (size > kMaxFontSize)
        size = kMaxFontSize;
    if (size != was && report) {
        Str255 empty = { 0 }, low, high;
        NumToString(kMinFontSize, low);
        NumToString(kMaxFontSize, high);
        // Set before the alert, because StandardAlert expands the message with the parameters in
        // force at that moment: 6 is parameter 1 and 500 parameter 2.
        ParamText(empty, low, high, empty);
        ShowMessageAlert(window, kFontSizeMessage);
    }
    return size == was;
}

// Asks again until the size is in range or the user cancels. A rejected size is clamped only in
// the local number; the field keeps what was typed, selected for retyping.
short AskFontSize(short size, CWindow* parent)
{
    AskDirector ask(kFontSizeDialogID, parent);
    auto* text = ask.Item<CDialogText>(kAskItem);
    if (!FW_CHECK(text, "DialogLibrary"))
        return 0;
    Str255 shown;
    NumToString(size, shown);
    text->SetTextFromStr255(shown);
    auto* field = dynamic_cast<CPDialogText*>(text);
    if (field)
        field->SetKeyMode(kKeysInteger);
    text->SelectAll(false);
    for (;;) {
        if (ask.director->RunModalDefault(cmdDialogOK) != cmdDialogOK)
            return 0;
        long long typed = 0;
        if (field)
            field->ReadInteger(typed);
        // Cut to 16 bits, 65548 would turn into 12 and pass as valid; kept whole, it is over 500
        // and is refused.
        long number = long(typed); // the whole number, never cut to 16 bits
        if (ClampFontSize(number, ask.director->GetDialog(), true))
            return short(number);
        text->SelectAll(true);
    }
}

// The selection is negated so that a choice can be told from the 0 of a cancel. The font menu is
// built before the dialog, since the popup is switched over to it.
long ChooseFontDialog(short family, short style, CWindow* parent)
{
    BuildFontMenu();
    AskDirector ask(kFontDialogID, parent);
    auto* popup = ask.Item<CPPopupPane>(kAskItem);
    if (!FW_CHECK(popup, "DialogLibrary"))
        return 0;
    popup->UseFontMenu();
    popup->SelectFont(family, style);
    long command = ask.director->RunModalDefault(cmdDialogOK);
    long result = command == cmdDialogOK ? -long(popup->GetSelection()) : 0;
    // gFontMenu is shared, so the mark on the popup's current item is cleared after OK and Cancel
    // alike.
    if (gFontMenu)
        SetItemMark(gFontMenu, popup->GetCurrentItem(), 0);
    return result;
}

bool AskColor(RGBColor& colour)
{
    CanFailScope canFail;
    Str255 prompt;
    GetIndString(prompt, kColourPromptList, kColourPromptIndex);
    // The picker writes to a copy, so cancelling leaves the caller's colour as it was. The point
    // (-1, -1) lets the system choose where the dialog goes.
    RGBColor chosen = colour;
    if (!GetColor(Point { -1, -1 }, prompt, &colour, &chosen))
        return false;
    colour = chosen;
    return true;
}

bool ChoosePictureFile(const FSSpec* start, FSSpec& file)
{
    SInt32 version = 0;
    // The high 16 bits hold the version in binary-coded decimal: 0x02508000 gives 0x0250, version
    // 2.5, which passes, while 0x02108000 gives 0x0210 and is refused. Without QuickTime no file
    // dialog appears.
    if (Gestalt(gestaltQuickTimeVersion, &version) != noErr || ((version >> 16) & 0xFFFF) < 0x250)
        return false;
    static const OSType kTypes[] = { FourCC("qtif"), FourCC("PICT"), FourCC("GIFf"), FourCC("JPEG"),
        FourCC("8BPS"), FourCC(".SGI"), FourCC("BMPf"), FourCC("PNTG"), FourCC("TPIC"), FourCC("qdgx") };
    std::unique_ptr<CFileSel> selection
        = start ? std::make_unique<CFileSel>(*start) : std::make_unique<CFileSel>();
    selection->ChooseFile(kTypes, short(sizeof kTypes / sizeof kTypes[0]), true);
    if (!selection->IsValid())
        return false;
    // The caller's file is valid only when this returns true; a failed conversion counts as no
    // choice.
    return selection->GetFileRef().GetFSSpec(&file) == noErr;
}
