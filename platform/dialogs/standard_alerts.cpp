// Standard alerts and sheets: our layout of icon, bold message, explanation and a row of
// buttons with the default button rightmost. Items 1-3 are the default, cancel and other
// buttons (hidden when absent), 4 the message, 5 the explanation.
#include "platform/dialogs/dialog_internal.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"

#include <algorithm>

namespace qb::dialogs {

namespace {

constexpr short kWidth = 420;
constexpr short kMargin = 20;
constexpr short kButtonHeight = 20;
constexpr short kMessageSize = 13;
constexpr short kExplanationSize = 11;

// What Build needs, filled alike by the Pascal string and CFString entry points. Left untouched it
// describes an alert with only an OK button. Index 0 to 2 of the arrays stands for item 1 to 3.
struct AlertSpec {
    AlertType type = kAlertNoteAlert;
    std::string message, explanation;
    bool hasButton[3] = { true, false, false };
    std::string titles[3] = { "OK", "Cancel", "Don't Save" };
    SInt16 defaultButton = kAlertStdAlertOKButton;
    SInt16 cancelButton = 0;
    bool sheet = false;
};

// Converts one character at a time, so that a character Mac Roman lacks costs only itself and
// becomes a question mark instead of failing the whole string. Null gives an empty string.
std::string RomanOf(CFStringRef s)
{
    std::string out;
    if (!s)
        return out;
    CFIndex n = CFStringGetLength(s);
    for (CFIndex i = 0; i < n; ++i) {
        UniChar c = CFStringGetCharacterAtIndex(s, i);
        UniChar one[1] = { c };
        CFStringRef single = CFStringCreateWithCharacters(nullptr, one, 1);
        char buf[4] = {};
        bool ok = CFStringGetCString(single, buf, sizeof buf, kCFStringEncodingMacRoman);
        CFRelease(single);
        out += ok && buf[0] ? buf[0] : (c == '\n' ? '\r' : '?');
    }
    return out;
}

// Height of text wrapped to `width` in the system font at `size` (bold when asked).
short TextHeight(const std::string& text, short width, short size, Style face)
{
    // Zero, not the height of one line, lets Build leave out the gap above a missing explanation.
    if (text.empty())
        return 0;
    GrafPtr port = nullptr;
    GetPort(&port);
    // Measuring in a scratch port keeps the font changes away from the current port, which is put
    // back before the scratch port is disposed.
    CGrafPtr scratch = CreateNewPort();
    SetPort(scratch);
    TextFont(0);
    TextSize(size);
    TextFace(face);
    // Only the width matters here, since the height comes from the number of wrapped lines: 3
    // lines of 16 give 48.
    Rect r { 0, 0, 1000, width };
    TEHandle te = TENew(&r, &r);
    TESetText(text.data(), long(text.size()), te);
    int lines = std::max<int>((**te).nLines, 1);
    short h = short(lines * (**te).lineHeight);
    TEDispose(te);
    SetPort(port);
    DisposePort(scratch);
    return h;
}

// The title's width plus 24, but at least 68: a title 30 wide gives 68, one 60 wide gives 84.
short TitleWidth(const std::string& title)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    CGrafPtr scratch = CreateNewPort();
    SetPort(scratch);
    TextFont(0);
    TextSize(12);
    short w = TextWidth(title.data(), 0, short(title.size()));
    SetPort(port);
    DisposePort(scratch);
    return std::max<short>(68, short(w + 24));
}

DITLItem Text(const Rect& r, const std::string& s)
{
    DITLItem item;
    item.rect = r;
    item.type = statText | itemDisable;
    item.data = s;
    return item;
}

// Lays the alert out from top to bottom, makes an invisible dialog of it and then sets what the
// item list does not carry: hidden buttons, text styles, icon, default and cancel items. All five
// items are made every time, so their numbers stay fixed. Null when the handle or the dialog
// cannot be made.
DialogRef Build(const AlertSpec& spec)
{
    bool icon = spec.type != kAlertPlainAlert;
    short textLeft = icon ? 72 : kMargin;
    short textWidth = short(kWidth - textLeft - kMargin);
    short top = 16;
    short messageH = TextHeight(spec.message, textWidth, kMessageSize, bold);
    short explanationH = TextHeight(spec.explanation, textWidth, kExplanationSize, 0);
    Rect message { top, textLeft, short(top + messageH), short(textLeft + textWidth) };
    // A message 32 high ends at 48; an explanation 28 high then runs from 56 to 84, the buttons
    // start at 104 and the alert is 140 high.
    short explTop = short(message.bottom + (explanationH ? 8 : 0));
    Rect explanation { explTop, textLeft, short(explTop + explanationH), short(textLeft + textWidth) };
    // Short text must not pull the buttons up over the icon, which ends at 16 + 32 = 48.
    short textBottom = std::max<short>(explanation.bottom, short(icon ? top + 32 : top));
    short buttonsTop = short(textBottom + 20);
    short height = short(buttonsTop + kButtonHeight + 16);

    // Default rightmost, cancel to its left, other at the left edge of the text.
    std::vector<DITLItem> items(3);
    short right = short(kWidth - kMargin);
    // The edge moves left only past a button that is shown. With two buttons 68 wide, the default
    // spans 332 to 400 and cancel 252 to 320.
    for (int i = 0; i < 2; ++i) {
        short w = TitleWidth(spec.titles[i]);
        items[size_t(i)].rect
            = Rect { buttonsTop, short(right - w), short(buttonsTop + kButtonHeight), right };
        if (spec.hasButton[i])
            right = short(right - w - 12);
    }
    short ow = TitleWidth(spec.titles[2]);
    items[2].rect = Rect { buttonsTop, textLeft, short(buttonsTop + kButtonHeight), short(textLeft + ow) };
    for (int i = 0; i < 3; ++i) {
        items[size_t(i)].type = ctrlItem + btnCtrl;
        items[size_t(i)].data = spec.titles[i];
    }
    items.push_back(Text(message, spec.message));
    items.push_back(Text(explanation, spec.explanation));

    Rect bounds { 0, 0, height, kWidth };
    Rect work;
    GetAvailableWindowPositioningBounds(nullptr, &work);
    short left = short(work.left + (work.right - work.left - kWidth) / 2);
    // A third of the spare height goes above the alert: in a work area 768 high, an alert of 140
    // starts 209 below its top.
    short wtop = short(work.top + (work.bottom - work.top - height) / 3);
    OffsetRect(&bounds, left, wtop);

    std::vector<uint8_t> bytes = WriteDITL(items);
    Handle h = nullptr;
    if (PtrToHand(bytes.data(), &h, long(bytes.size())) != noErr)
        return nullptr;
    DialogRef d = MakeDialog(nullptr, bounds, "", false, spec.sheet ? kWindowSheetProc : movableDBoxProc,
        kFirstWindowOfClass, false, 0, h, items);
    if (!d)
        return nullptr;
    // Hidden items are never found under the mouse, so an absent button keeps its number without
    // being clickable.
    for (int i = 0; i < 3; ++i)
        if (!spec.hasButton[i])
            HideDialogItem(d, DialogItemIndex(i + 1));
    Item* m = ItemAt(d, 4);
    // A "^0" in the caller's text is shown as it stands, not replaced from ParamText.
    m->expand = false;
    m->face = bold;
    m->size = kMessageSize;
    Item* e = ItemAt(d, 5);
    e->expand = false;
    e->size = kExplanationSize;
    if (icon) {
        D(d).alertIcon = spec.type == kAlertStopAlert ? kStopIcon
            : spec.type == kAlertCautionAlert         ? kCautionIcon
                                                      : kNoteIcon;
        D(d).iconRect = Rect { top, kMargin, short(top + 32), short(kMargin + 32) };
    }
    SetDialogDefaultItem(d, spec.defaultButton);
    SetDialogCancelItem(d, spec.cancelButton);
    return d;
}

void ApplyCFParams(AlertSpec& spec, const AlertStdCFStringAlertParamRec* p)
{
    if (!p) {
        spec.hasButton[0] = true;
        return;
    }
    CFStringRef texts[3] = { p->defaultText, p->cancelText, p->otherText };
    for (int i = 0; i < 3; ++i) {
        spec.hasButton[i] = texts[i] != nullptr;
        // -1 is a marker and not a string, so it must be ruled out before RomanOf reads it; the
        // standard title then stays.
        if (texts[i] && texts[i] != reinterpret_cast<CFStringRef>(-1))
            spec.titles[i] = RomanOf(texts[i]);
    }
    spec.hasButton[0] = true; // there is always a default button
    spec.defaultButton = p->defaultButton > 0 ? p->defaultButton : SInt16(kAlertStdAlertOKButton);
    spec.cancelButton = p->cancelButton;
}

// The command for a button item, or 0 for any other item, on which FinishSheet does nothing.
UInt32 CommandOf(DialogItemIndex item)
{
    switch (item) {
    case kAlertStdAlertOKButton:
        return kHICommandOK;
    case kAlertStdAlertCancelButton:
        return kHICommandCancel;
    case kAlertStdAlertOtherButton:
        return kHICommandOther;
    default:
        return 0;
    }
}

// Runs once from the event loop after a sheet's button. The sheet may have been disposed in the
// meantime, for instance by CloseStandardSheet, so it is looked up first.
void DisposeLater(EventLoopTimerRef timer, void* data)
{
    RemoveEventLoopTimer(timer);
    auto d = static_cast<DialogRef>(data);
    if (IsDialog(d))
        DisposeDialog(d);
}

// A sheet's button was pressed: tell the target and put the sheet away.
void FinishSheet(DialogRef d, DialogItemIndex item)
{
    UInt32 command = CommandOf(item);
    if (!command)
        return;
    EventTargetRef target = D(d).notifyTarget ? D(d).notifyTarget : GetWindowEventTarget(d);
    OptionBits flags = D(d).sheetFlags;
    HideSheetWindow(d);
    if (!(flags & kStdAlertDoNotDisposeSheet)) {
        // Not now: the window's own event dispatch is still running.
        EventLoopTimerRef t = nullptr;
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0, DisposeLater, d, &t);
    }
    // The command goes out after the sheet is hidden. Disposal waits for the timer, so the sheet's
    // own window can still be the target here.
    EventRef ev = nullptr;
    if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &ev)
        != noErr)
        return;
    HICommand cmd {};
    cmd.commandID = command;
    SetEventParameter(ev, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd);
    SendEventToEventTarget(ev, target);
    ReleaseEvent(ev);
}

// Does for a sheet what a modal loop does for an alert, one click or key down at a time. Returning
// noErr ends the event's handling, even for a click that hit no button. An exception becomes
// eventNotHandledErr instead of passing into the event dispatcher.
OSStatus SheetEvents(EventHandlerCallRef, EventRef event, void* data)
{
    try {
        auto d = static_cast<DialogRef>(data);
        // A sheet kept with kStdAlertDoNotDisposeSheet is still a dialog after it is hidden, and
        // must not react then.
        if (!IsDialog(d) || !IsWindowVisible(d))
            return eventNotHandledErr;
        if (GetEventClass(event) == kEventClassMouse) {
            Point where;
            GetEventParameter(
                event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
            GrafPtr old = nullptr;
            GetPort(&old);
            // GlobalToLocal works in the current port, so the sheet's port must be set first; the
            // old one is back before FinishSheet runs other handlers.
            SetPort(GetWindowPort(d));
            GlobalToLocal(&where);
            DialogItemIndexZeroBased idx = FindDialogItem(d, where);
            bool hit = idx >= 0 && idx < 3 && D(d).items[size_t(idx)].handle
                && TrackButton(D(d).items[size_t(idx)].handle, where);
            SetPort(old);
            if (hit)
                FinishSheet(d, DialogItemIndex(idx + 1));
            return noErr;
        }
        char ch = 0;
        UInt32 code = 0, modifiers = 0;
        GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
        GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
        GetEventParameter(
            event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
        // StdFilterProc takes a classic event, with the key code in bits 8 to 15 of the message
        // and the character below: Return, code 0x24 and character 0x0D, gives 0x240D.
        EventRecord rec;
        rec.what = keyDown;
        rec.message = (uintptr_t(code & 0xFF) << 8) | uint8_t(ch);
        rec.modifiers = EventModifiers(modifiers);
        DialogItemIndex item = 0;
        if (StdFilterProc(d, &rec, &item))
            FinishSheet(d, item);
        return noErr; // a sheet takes every key while it is up
    } catch (...) {
        return eventNotHandledErr;
    }
}

} // namespace

} // namespace qb::dialogs

using namespace qb::dialogs;

// Builds, runs and disposes the alert in one call. The message is required, the explanation may be
// null, and without parameters there is just an OK button.
OSErr StandardAlert(AlertType inAlertType, ConstStr255Param inError, ConstStr255Param inExplanation,
    const AlertStdAlertParamRec* inAlertParam, SInt16* outItemHit)
{
    if (!inError)
        return paramErr;
    AlertSpec spec;
    spec.type = inAlertType;
    spec.message.assign(reinterpret_cast<const char*>(inError) + 1, inError[0]);
    if (inExplanation)
        spec.explanation.assign(reinterpret_cast<const char*>(inExplanation) + 1, inExplanation[0]);
    ModalFilterUPP filter = nullptr;
    if (inAlertParam) {
        ConstStringPtr texts[3]
            = { inAlertParam->defaultText, inAlertParam->cancelText, inAlertParam->otherText };
        for (int i = 0; i < 3; ++i) {
            spec.hasButton[i] = texts[i] != nullptr;
            if (texts[i] && texts[i] != reinterpret_cast<ConstStringPtr>(-1))
                spec.titles[i].assign(reinterpret_cast<const char*>(texts[i]) + 1, texts[i][0]);
        }
        spec.hasButton[0] = true;
        spec.defaultButton
            = inAlertParam->defaultButton > 0 ? inAlertParam->defaultButton : SInt16(kAlertStdAlertOKButton);
        spec.cancelButton = inAlertParam->cancelButton;
        filter = inAlertParam->filterProc;
    }
    DialogRef d = Build(spec);
    if (!d)
        return memFullErr;
    ShowWindow(d);
    DialogItemIndex hit = RunModal(d, filter, ModalKind::StandardAlert);
    DisposeDialog(d);
    if (outItemHit)
        *outItemHit = hit;
    return noErr;
}

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version)
{
    if (!param || version != kStdCFStringAlertVersionOne)
        return paramErr;
    *param = AlertStdCFStringAlertParamRec {};
    // Only the default button is asked for, with its standard title; the null cancel and other
    // texts mean no such buttons.
    param->defaultText = reinterpret_cast<CFStringRef>(-1);
    return noErr;
}

// The alert comes back invisible and stays until RunStandardAlert shows and disposes it. When
// Build fails, *outAlert is null.
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
    const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert)
{
    if (!outAlert || !error || (param && param->version != kStdCFStringAlertVersionOne))
        return paramErr;
    AlertSpec spec;
    spec.type = alertType;
    spec.message = RomanOf(error);
    spec.explanation = RomanOf(explanation);
    ApplyCFParams(spec, param);
    *outAlert = Build(spec);
    return *outAlert ? noErr : memFullErr;
}

OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit)
{
    if (!IsDialog(inAlert))
        return paramErr;
    ShowWindow(inAlert);
    DialogItemIndex hit = RunModal(inAlert, filterProc, ModalKind::StandardAlert);
    DisposeDialog(inAlert);
    if (outItemHit)
        *outItemHit = hit;
    return noErr;
}

// Returns with the sheet still invisible; from then on SheetEvents does the work as events reach
// its window.
OSStatus CreateStandardSheet(AlertType alertType, CFStringRef error, CFStringRef explanation,
    const AlertStdCFStringAlertParamRec* param, EventTargetRef notifyTarget, DialogRef* outSheet)
{
    if (!outSheet || !error || (param && param->version != kStdCFStringAlertVersionOne))
        return paramErr;
    AlertSpec spec;
    spec.type = alertType;
    spec.message = RomanOf(error);
    spec.explanation = RomanOf(explanation);
    spec.sheet = true;
    ApplyCFParams(spec, param);
    DialogRef d = Build(spec);
    if (!d)
        return memFullErr;
    // FinishSheet reads the target and flags when a button is pressed. Without parameters the
    // flags are 0, so a button also disposes the sheet.
    D(d).isSheet = true;
    D(d).notifyTarget = notifyTarget;
    D(d).sheetFlags = param ? param->flags : 0;
    static const EventTypeSpec kTypes[]
        = { { kEventClassMouse, kEventMouseDown }, { kEventClassKeyboard, kEventRawKeyDown } };
    InstallEventHandler(GetWindowEventTarget(d), SheetEvents, 2, kTypes, d, &D(d).sheetHandler);
    *outSheet = d;
    return noErr;
}

// Puts a sheet away without a button press; a result command of 0 sends nothing. Unlike
// FinishSheet it disposes the sheet at once, whatever its flags say.
OSStatus CloseStandardSheet(DialogRef inSheet, UInt32 inResultCommand)
{
    if (!IsDialog(inSheet))
        return paramErr;
    HideSheetWindow(inSheet);
    if (inResultCommand) {
        EventRef ev = nullptr;
        if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &ev)
            == noErr) {
            HICommand cmd {};
            cmd.commandID = inResultCommand;
            SetEventParameter(ev, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd);
            // Sent before the sheet is disposed, because the target may be the sheet's own window.
            SendEventToEventTarget(
                ev, D(inSheet).notifyTarget ? D(inSheet).notifyTarget : GetWindowEventTarget(inSheet));
            ReleaseEvent(ev);
        }
    }
    DisposeDialog(inSheet);
    return noErr;
}
