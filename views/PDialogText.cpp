/*
 * Gives dialog text items their key filter, drawing and entry check, and builds a one-character
 * key field and a clickable link on top of them. The border decides how an item is treated:
 * without one it is a label, drawn without erasing and passed over by CheckEntry. The key filter
 * judges single keystrokes and CheckEntry the finished text, so a numeric field relies on both.
 * The key field reduces typing and pasting to one selected upper-case character. The link follows
 * the mouse over its characters and, on release, sends its text through LinkAddress to Internet
 * Config.
 */
#include "views/PDialogText.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Utilities.h"
#include "platform/backend/keycodes.h"
#include "platform/dialogs/dialogs.h"
#include "platform/fonts/script.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/process/bundles.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/scrap/scrap.h"
#include "platform/sound/sound.h"
#include "platform/text/case.h"
#include "platform/text/numbers.h"
#include "platform/text/pstring.h"
#include "platform/textedit/textedit.h"
#include "platform/url/url.h"
#include "views/BGColEnvironment.h"
#include "views/Clipboard.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/MouseTracking.h"
#include "views/TextUtilities.h"
#include "views/Window.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint8_t kReturn = 13, kBackspace = 8, kTab = 9, kEnter = 3, kEscape = 27;
constexpr short kEntryNotANumber = 3, kEntryOutOfRange = 4;

bool IsNavigationKey(uint8_t keyCode)
{
    switch (keyCode) {
    case kHomeKeyCode:
    case kPageUpKeyCode:
    case kForwardDeleteKeyCode:
    case kEndKeyCode:
    case kPageDownKeyCode:
    case kLeftArrowKeyCode:
    case kRightArrowKeyCode:
    case kDownArrowKeyCode:
    case kUpArrowKeyCode:
        return true;
    default:
        return false;
    }
}

// Blanks inside the text stay: " a b" followed by a return becomes "a b". Text of nothing but
// blanks gives an empty string.
std::string Trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The clipboard's "TEXT": through the clipboard director when there is one, else the scrap.
std::string ClipboardText()
{
    std::string text;
    if (gScrapDirector) {
        Handle h = nullptr;
        if (gScrapDirector->GetDataHandle(FourCC("TEXT"), &h) && h) {
            // The bytes are copied out first because the handle is disposed of here.
            text.assign(*h, size_t(GetHandleSize(h)));
            DisposeHandle(h);
        }
        return text;
    }
    ScrapRef scrap = nullptr;
    Size size = 0;
    if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, FourCC("TEXT"), &size) != noErr
        || size <= 0)
        return text;
    text.resize(size_t(size));
    if (GetScrapFlavorData(scrap, FourCC("TEXT"), &size, text.data()) != noErr)
        return {};
    // GetScrapFlavorData writes back the byte count it delivered, so the string is set to that
    // length.
    text.resize(size_t(size));
    return text;
}

} // namespace

// ---- Border ----

CPDialogTextPaneBorder::CPDialogTextPaneBorder()
    : CPaneBorder(kBorderBox)
{
    SetMargins(Rect { -2, -2, 2, 2 });
}

void CPDialogTextPaneBorder::DrawBorder(const Rect& field)
{
    Rect r = field;
    // For a field whose left edge is at 10, the three rings start at 7, 8 and 9, so they end just
    // short of the field itself.
    InsetRect(&r, -3, -3);
    PenNormal();
    if (GetMaxDepthForRect(r) <= 2) {
        ForeColor(blackColor);
        FrameRect(&r);
        ForeColor(whiteColor);
        InsetRect(&r, 1, 1);
        FrameRect(&r);
        InsetRect(&r, 1, 1);
        FrameRect(&r);
    } else {
        DrawBevelRect(r, false);
        ForeColor(blackColor);
        InsetRect(&r, 1, 1);
        FrameRect(&r);
        ForeColor(whiteColor);
        InsetRect(&r, 1, 1);
        FrameRect(&r);
    }
    ForeColor(blackColor);
}

// ---- CPDialogText ----

void CPDialogText::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, long maxLength)
{
    // Until AppendEnvironment receives it, the environment belongs to this function, so an
    // exception from InitDialogText must delete it before going on to the caller.
    auto* white = new CBGColEnvironment(RGBColor { 0xFFFF, 0xFFFF, 0xFFFF }, nullptr);
    try {
        InitDialogText(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, 0, false, false);
    } catch (...) {
        delete white;
        throw;
    }
    this->maxLength = maxLength;
    AppendEnvironment(white);
}

void CPDialogText::AddFocusBorder() { SetBorder(new CPDialogTextPaneBorder); }

void CPDialogText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    auto c = uint8_t(character);
    bool digit = c >= '0' && c <= '9';
    // Editing, navigation and dialog keys pass in every mode, otherwise a numeric field could not
    // be corrected or left. Each key is judged alone: an integer field beeps at a point or a
    // letter but lets "1-2" be typed, which CheckEntry refuses later. A null event just skips the
    // command key test.
    bool passes = (event && (event->modifiers & cmdKey)) || IsNavigationKey(keyCode) || c == kReturn
        || c == kBackspace || c == kTab || c == kEnter || c == kEscape
        || (itsKeyMode == kKeysDecimal && (c == '.' || c == ',' || c == '-'))
        || ((itsKeyMode == kKeysInteger || itsKeyMode == kKeysDecimal) && (digit || c == '-'))
        || itsKeyMode == kKeysAny;
    if (passes)
        CDialogText::HandleKeyDown(character, keyCode, event);
    else
        SysBeep(1);
}

void CPDialogText::DrawIfVisible(const Rect* area)
{
    // A label draws over the dialog's background: the text object must not erase it.
    NullDrawingSave procs;
    bool label = itsBorder == nullptr;
    bool colour = gEnvFlags.HasColorQuickDraw();
    RGBColor savedBack { 0xFFFF, 0xFFFF, 0xFFFF };
    if (colour)
        GetBackColor(&savedBack);
    // The destructor puts back the drawing procs, colours and text face on every way out,
    // including the early returns and exceptions. It refers to procs, which must therefore be
    // declared before it.
    struct Restore {
        NullDrawingSave& procs;
        bool label, colour;
        RGBColor back;
        ~Restore()
        {
            if (label)
                SetNullDrawingProcs(procs, false);
            if (colour)
                RGBBackColor(&back);
            ForeColor(blackColor);
            TextFace(0);
        }
    } restore { procs, label, colour, savedBack };
    if (label)
        SetNullDrawingProcs(procs, true);
    ForeColor(blackColor);
    BackColor(whiteColor);
    if (!enabled)
        return;
    Rect port;
    FrameToPortRect(frame, port);
    // On screens deeper than two bits a label may be drawn by TETextBox instead of the text
    // object. With the fallback threshold of 9, a 9-point label goes this way and a 12-point one
    // goes on to CDialogText, unless the system version test admits every size.
    if (label && GetMaxDepthForRect(*area) > 2) {
        Boolean valid = false;
        CFIndex threshold = CFPreferencesGetAppIntegerValue(
            CFSTR("AppleAntiAliasingThreshold"), kCFPreferencesCurrentApplication, &valid);
        if (!valid)
            threshold = 9;
        short mode = 15;
        TextStyleRecord style;
        GetContinuousStyle(mode, style);
        if (style.tsSize <= threshold || gEnvFlags.systemVersion >= 0x1020) {
            Handle text = CopyTextRange(0, GetTextLength());
            short just = teFlushDefault;
            if (itsAlignCommand == cmdAlignRight)
                just = teFlushRight;
            else if (itsAlignCommand == cmdAlignCentre)
                just = teCenter;
            TextFont(style.tsFont);
            TextFace(style.tsFace);
            TextSize(style.tsSize);
            RGBForeColor(&style.tsColor);
            if (text) {
                // TETextBox takes a plain pointer, so the block must not move while it draws. The
                // text is a copy and is disposed of afterwards.
                HLock(text);
                TETextBox(*text, GetHandleSize(text), &port, just);
                DisposeHandle(text);
            }
            return;
        }
    }
    CDialogText::DrawIfVisible(area);
}

// The limits are inclusive and are applied by CheckEntry to integer fields only; a decimal field
// ignores them. Text already in the field is not checked here.
void CPDialogText::SetNumberRange(long minimum, long maximum)
{
    this->minimum = minimum;
    this->maximum = maximum;
}

// Copies the length byte and that many characters. A name of length zero brings back the lookup of
// the label in GetFieldName.
void CPDialogText::SetFieldName(ConstStr255Param name) { std::memcpy(fieldName, name, size_t(name[0]) + 1); }

void CPDialogText::GetFieldName(Str255 name)
{
    if (fieldName[0]) {
        std::memcpy(name, fieldName, size_t(fieldName[0]) + 1);
        return;
    }
    // The label item just before the field names it.
    std::string label;
    // Relies on the item order of the dialog: the label's ID must be one less than the field's. An
    // item with a border is an entry field, not a label, and leaves the name empty.
    if (CWindow* window = GetWindow())
        if (auto* text = dynamic_cast<CPDialogText*>(window->FindSubviewByID(GetViewID() - 1));
            text && text != this && !text->GetBorder())
            label = Trimmed(AllTextOf(text));
    // Cuts the label's punctuation for use inside an alert: "Width :" becomes "Width".
    while (!label.empty() && (label.back() == ':' || label.back() == ' '))
        label.pop_back();
    qb::text::PStrFromString(name, label);
}

bool CPDialogText::ReadInteger(long long& value)
{
    std::string s = Trimmed(AllTextOf(this));
    size_t i = 0;
    bool negative = !s.empty() && s[0] == '-';
    if (negative)
        i = 1;
    // Blank text and a lone minus sign are no number. On this and the other failure, value is left
    // as the caller set it.
    if (i >= s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // Keeps long input from overflowing: at most 100000000000 is multiplied by ten, so v peaks
        // at 1000000000009. Once past the cap it stays at or above it, however many digits follow.
        if (v > 100000000000LL)
            v = 100000000000LL; // far beyond any range; the range check refuses it
        else
            v = v * 10 + (s[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

// Takes one point or comma anywhere among the digits, so "-1,5", ".5" and "5." pass, while
// "1.2.3", "-" and "." do not. It tells the form only and yields no value.
bool CPDialogText::HoldsDecimal()
{
    std::string s = Trimmed(AllTextOf(this));
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    bool digits = false, separator = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if ((s[i] == '.' || s[i] == ',') && !separator)
            separator = true;
        else
            return false;
    }
    return digits;
}

bool CPDialogText::CheckEntry()
{
    if (!itsBorder)
        return true; // read-only text
    if (!CDialogText::CheckEntry())
        return false;
    // An empty field passes unless it is required. A field holding just spaces is not empty by
    // this test and fails as not being a number.
    if (itsKeyMode == kKeysAny || (GetTextLength() == 0 && !required))
        return true;
    long long value = 0;
    bool number = itsKeyMode == kKeysInteger ? ReadInteger(value) : HoldsDecimal();
    // When ReadInteger fails, value is still 0 and this result means nothing; the alert below
    // therefore looks at number first.
    bool inRange = itsKeyMode != kKeysInteger || (value >= minimum && value <= maximum);
    if (number && inRange)
        return true;
    Str255 name, low, high, p0, p1, p2, p3;
    GetFieldName(name);
    NumToString(minimum, low);
    NumToString(maximum, high);
    // ParamText sets all four strings at once, so the current first one is fetched and handed back
    // unchanged. The name and the two limits take the other three places.
    GetParamText(p0, p1, p2, p3);
    ParamText(p0, name, low, high);
    ShowValidationAlert(number ? kEntryOutOfRange : kEntryNotANumber);
    return false;
}

// ---- CPCmdKeyText ----

bool CPCmdKeyText::AcceptKeyChar(char& character, int32_t modifiers)
{
    // The caller's character is changed to upper case even when the key is then refused.
    char lower = character, upper = character;
    LowercaseText(&lower, 1, smSystemScript);
    UppercaseText(&upper, 1, smSystemScript);
    character = upper;
    if (modifiers & (optionKey | controlKey))
        return false;
    // Shift is harmless on a letter, where the two cases differ, but on a key without case it
    // gives another character, such as "!" for "1".
    if ((modifiers & shiftKey) && lower == upper)
        return false;
    return true;
}

// Replaces the whole text, so the field holds one character, and selects it so that the next key
// replaces it in turn.
void CPCmdKeyText::SetCharacter(char character)
{
    SetSelection(0, GetTextLength(), false);
    SetTextBytes(&character, 1, true);
    SetSelection(0, 1, true);
}

void CPCmdKeyText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    if ((event && (event->modifiers & cmdKey)) || keyCode == kHomeKeyCode || keyCode == kPageUpKeyCode
        || keyCode == kEndKeyCode || keyCode == kPageDownKeyCode) {
        CPDialogText::HandleKeyDown(character, keyCode, event);
        return;
    }
    // The range test stands for the four arrow keys, whose codes are adjacent. They have nowhere
    // to move in a single character, so it is just selected again.
    if (keyCode >= kLeftArrowKeyCode && keyCode <= kUpArrowKeyCode) {
        SetSelection(0, 1, true);
        return;
    }
    auto c = uint8_t(character);
    // The keypad's Clear key also sends character 27, so Escape is recognised by its key code as
    // well.
    if (c == kReturn || c == kTab || c == kEnter || (c == kEscape && keyCode == kEscapeKeyCode)) {
        CPDialogText::HandleKeyDown(character, keyCode, event);
        return;
    }
    int32_t modifiers = event ? event->modifiers : 0;
    if (!AcceptKeyChar(character, modifiers)) {
        SysBeep(1);
        return;
    }
    // The low byte of the message holds the character. It is changed too, so that code reading the
    // event sees the same upper-case letter as the argument.
    if (event)
        event->message = (event->message & ~uintptr_t(0xFF)) | uint8_t(character);
    // Selecting the old character first makes the new one replace it instead of joining it.
    SetSelection(0, 1, false);
    CPDialogText::HandleKeyDown(character, keyCode, event);
    SetSelection(0, 1, true);
}

// True means the event is used up. Command keys are left to the caller, while key-up and
// auto-repeat events are swallowed without effect, so holding a key down enters it once.
bool CPCmdKeyText::FilterKeyEvent(char character, uint8_t keyCode, EventRecord* event)
{
    if (event && (event->modifiers & cmdKey))
        return false;
    if (event && (event->what == keyUp || event->what == autoKey))
        return true;
    HandleKeyDown(character, keyCode, event);
    return true;
}

bool CPCmdKeyText::BecomeTarget(bool become)
{
    if (become)
        SetSelection(0, GetTextLength(), true);
    return CPDialogText::BecomeTarget(become);
}

void CPCmdKeyText::DoClipboardCommand(long command)
{
    if (command != cmdPaste) {
        CPDialogText::DoClipboardCommand(command);
        return;
    }
    std::string text = ClipboardText();
    // One character or more: the first one, when it may be a command key.
    char c = text.empty() ? 0 : text[0];
    // Pasting "save" enters "S". An empty clipboard leaves the field as it was.
    if (!text.empty() && AcceptKeyChar(c, 0))
        SetCharacter(c);
}

// ---- CPURLText ----

std::string CPURLText::LinkAddress(const std::string& raw)
{
    std::string text = Trimmed(raw);
    if (text.empty())
        return {};
    size_t colon = text.find(':');
    // A colon marks a scheme only if the text starts with a letter and everything before the colon
    // is a letter, digit, plus, point or hyphen.
    bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(uint8_t(text[0]));
    for (size_t i = 0; hasScheme && i < colon; ++i)
        hasScheme = std::isalnum(uint8_t(text[i])) || text[i] == '+' || text[i] == '.' || text[i] == '-';
    if (hasScheme) {
        std::string scheme = text.substr(0, colon);
        for (char& ch : scheme)
            ch = char(std::tolower(uint8_t(ch)));
        // The web schemes also need "://" after the name, so "http:" followed by a bare word is
        // refused. The comparison uses a lower-case copy; the returned text keeps its own case.
        bool allowed = (scheme == "http" || scheme == "https") ? text.compare(colon, 3, "://") == 0
                                                               : scheme == "mailto";
        return allowed ? text : std::string();
    }
    // An @ makes a mail address only when there is no blank or slash, since a web path may contain
    // an @ too.
    if (text.find_first_of(" \t/\\") == std::string::npos && text.find('@') != std::string::npos)
        return "mailto:" + text;
    return "http://" + text;
}

bool CPURLText::ContainsWindowPoint(Point where)
{
    if (!CPDialogText::ContainsWindowPoint(where))
        return false;
    Point32 local;
    WindowToFramePoint(where, local);
    long offset = OffsetAtPoint(local);
    // Both ends are shut out, so blank space before or after the text is not part of the link.
    // With ten characters, offsets 1 to 9 count.
    return offset > 0 && offset < GetTextLength();
}

void CPURLText::SetDefaultCursor(Point, RgnHandle)
{
    if (CCrsrHandle cursor = GetCCursor(kLinkCursorID))
        SetCCursor(cursor);
    else
        InitCursor();
}

void CPURLText::HandleClickEvent(MouseInfo* info)
{
    if (info->button != 1) {
        CPDialogText::HandleClickEvent(info);
        return;
    }
    static const RGBColor normal { 0x0000, 0x0000, 0xCCCC }, pressed { 0xAAAA, 0x2222, 0xAAAA };
    if (CWindow* window = GetWindow())
        window->SetPreparedView();
    Point where;
    FrameToWindowPoint16(Point32 { info->where.v, info->where.h }, where);
    SetDefaultCursor(where, nullptr);
    bool inside = ContainsWindowPoint(where);
    // The colour applies to the selection, so all the text is selected, coloured and then
    // deselected to leave no highlight. Drawing at once gives feedback while the button is still
    // down.
    auto show = [this](const RGBColor& colour) {
        SetSelection(0, GetTextLength(), false);
        SetTextColor(colour);
        SetSelection(0, 0, false);
        DrawAreaNow(nullptr);
    };
    if (inside)
        show(pressed);
    while (TrackMouseOnce(where, 3600)) {
        if (CWindow* window = GetWindow())
            window->SetPreparedView();
        bool now = ContainsWindowPoint(where);
        // Repaints only when the mouse crosses the edge of the text, not on every pass.
        if (now != inside) {
            inside = now;
            show(inside ? pressed : normal);
        }
    }
    inside = ContainsWindowPoint(where);
    // Releasing the button away from the text cancels the click.
    if (!inside)
        return;
    show(normal);
    std::string address = LinkAddress(AllTextOf(this));
    if (address.empty()) {
        SysBeep(1);
        return;
    }
    Str255 hint;
    qb::text::PStrFromString(hint, "mailto");
    ICInstance config = nullptr;
    if (ICStart(&config, gApplicationSignature) != noErr || !config)
        return; // no Internet Config: nothing opens
    long start = 0, end = long(address.size());
    OSStatus error = ICLaunchURL(config, hint, address.data(), end, &start, &end);
    // The session is closed before the error is raised, since RaiseOnOSErr may not return.
    ICStop(config);
    RaiseOnOSErr(OSErr(error));
}
