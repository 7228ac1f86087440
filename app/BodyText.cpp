// The body text pane: its commands and keys, live links, the search hit and printed pages.
#include "app/BodyText.h"

#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "app/TextElements.h"
#include "database/NoteFile.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "dialogs/MarginGeometry.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/events/carbon_events.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/script.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/case.h"
#include "platform/text/pstring.h"
#include "platform/url/url.h"
#include "textengine/attributes/continuous.h"
#include "textengine/display/hittest.h"
#include "textengine/display/redraw.h"
#include "textengine/display/selection.h"
#include "textengine/editing/editing.h"
#include "textengine/storage/lookups.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/TextMenus.h"
#include "views/DialogLibrary.h"
#include "views/FileUtilities.h"
#include "views/MouseTracking.h"
#include "views/Printer.h"
#include "views/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

enum : long {
    kFindStringCommand = 1008,
    kReplaceStringCommand = 1062,
    kFontDialogCommand = 1014,
    kOtherColourCommand = 1019,
    kLineFeedsCommand = 1046,
    kUpperCaseCommand = 1047,
    kLowerCaseCommand = 1048,
    kCapitaliseCommand = 1049,
    kSmallerSizeCommand = 1051,
    kLargerSizeCommand = 1052,
    kOnePointSmallerCommand = 1053,
    kOnePointLargerCommand = 1054,
    kFirstFormatCommand = 12000, // to 12199: format number command - 12000
    kFormatCommandsEnd = 12200,
};
// Enabled on an editable pane whatever the selection; the case commands need a range as well and
// are enabled apart from these.
constexpr long kEnabledWhenEditable[] = { 1012, 1014, 1015, 1016, 1017, 1018, 1051, 1052, 1053, 1054 };

constexpr short kDocStrings = 600;
constexpr short kPageNumberPrefix = 17;
constexpr short kClippingPrefix = 32;
constexpr OSType kClippingNameFlavor = FourCC("clfn");
constexpr short kHandCursor = 402;
// Escape and the keypad's Clear both arrive as character 27, so HandleKeyDown tells them apart by
// key code.
constexpr uint8_t kHelpChar = 5, kEnterChar = 3, kTabChar = 9, kEscapeChar = 27;
constexpr uint8_t kSKeyCode = 1;
// In ticks of a sixtieth of a second: how long the application may sleep between idles while links
// are live.
constexpr int32_t kLinkSleep = 2;

std::string IndString(short id, short index)
{
    // Zeroed first, so a string the resources do not have comes back empty. The first byte of a
    // Pascal string is its length, hence the copy from s + 1.
    Str255 s {};
    GetIndString(s, id, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Cut at 255 bytes just as BytesWidth is, so that centred and right-aligned text is placed by the
// width of what is really drawn.
void DrawBytes(const std::string& s) { DrawText(s.data(), 0, short(std::min<size_t>(s.size(), 255))); }

short BytesWidth(const std::string& s)
{
    return TextWidth(s.data(), 0, short(std::min<size_t>(s.size(), 255)));
}

// The page's bytes with every CR LF made CR and every lone LF made CR; `removed[i]` counts the
// bytes dropped before offset i of the old text.
std::string LineFeedsToReturns(const std::string& text, std::vector<long>& removed)
{
    std::string out;
    out.reserve(text.size());
    // One entry more than the text has bytes, because a style run may start at the very end of the
    // text.
    removed.assign(text.size() + 1, 0);
    long dropped = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        removed[i] = dropped;
        if (text[i] == '\n') {
            // The CR before it is in the output already, so this LF adds nothing. "a\r\nb\n"
            // becomes "a\rb\r", and removed holds 0, 0, 0, 1, 1, 1.
            if (i > 0 && text[i - 1] == '\r') {
                ++dropped;
                continue;
            }
            out.push_back('\r');
        } else {
            out.push_back(text[i]);
        }
    }
    removed[text.size()] = dropped;
    return out;
}

} // namespace

bool IsTextEditable(CGeneralText* pane) { return pane && pane->IsEditable(); }

void CBodyText::Init(CEditDoc* document)
{
    // The document is kept but not owned; the destructor deletes nothing but the whole-text
    // element.
    itsDocument = document;
    hitShown = false;
    hitStart = hitEnd = 0;
    ShowSelectionWhenInactive(true);
    InstallMeasureHooks();
}

// Null without a document or a note file. Each caller tests for that and then falls back to the
// plain pane's behaviour or does nothing.
const PageLayout* CBodyText::Layout() const
{
    if (!itsDocument || !itsDocument->GetNoteFile())
        return nullptr;
    return &itsDocument->GetNoteFile()->GetPageLayout();
}

// Read from the title pane at each call, so it is the title as it stands there now; empty when
// there is no document or title pane.
std::string CBodyText::PageTitle() const
{
    if (!itsDocument || !itsDocument->GetPanes().title)
        return {};
    return AllTextOf(itsDocument->GetPanes().title);
}

// A view straight into the engine's text, not a copy. An edit can move or change those bytes, so
// use the view at once and do not keep it across a change.
std::string_view CBodyText::EngineText() const
{
    if (!itsEngine || !itsEngine->text || itsEngine->textLength <= 0)
        return {};
    return std::string_view(
        reinterpret_cast<const char*>(SteTextOf(itsEngine)), size_t(itsEngine->textLength));
}

// ---- Commands and keys

void CBodyText::EnableMenuCommands()
{
    CSteText::EnableMenuCommands();
    if (!gMenuBar || !itsEngine)
        return;
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    if (IsEditable()) {
        for (long c : kEnabledWhenEditable)
            gMenuBar->EnableCommand(c);
        if (EngineText().find('\n') != std::string_view::npos)
            gMenuBar->EnableCommand(kLineFeedsCommand);
        if (start != end)
            for (long c : { kUpperCaseCommand, kLowerCaseCommand, kCapitaliseCommand })
                gMenuBar->EnableCommand(c);
    }
    // Taking the selection as find or replace string does not alter the text, so a read-only pane
    // offers it too.
    if (start != end) {
        gMenuBar->EnableCommand(kFindStringCommand);
        gMenuBar->EnableCommand(kReplaceStringCommand);
    }
    // The Format menu's formats (its separators and separator rows stay dimmed).
    const short formats = IsEditable() ? FormatTotal() : 0;
    // Menu numbers exist for 200 formats, so later ones get no command. A negative size marks a
    // separator row, which ApplyFormat refuses as well.
    for (short i = 0; i < formats && kFirstFormatCommand + i < kFormatCommandsEnd; ++i) {
        Format format;
        itsDocument->GetFormat(i, format);
        if (format.size >= 0)
            gMenuBar->EnableCommand(kFirstFormatCommand + i);
    }
}

short CBodyText::FormatTotal() const
{
    if (!itsDocument)
        return 0;
    return short(
        FormatCount(gPrefFile ? gPrefFile->formats : nullptr) + FormatCount(itsDocument->GetCustomFormats()));
}

// Sets the selection to one of the formats that FormatTotal counts, those of the preferences and
// of the document together. The index is checked here because a command number may be anything
// from 0 to 199 above the first, whatever the number of formats.
void CBodyText::ApplyFormat(short index)
{
    if (!IsEditable() || index < 0 || index >= FormatTotal())
        return;
    Format format;
    itsDocument->GetFormat(index, format);
    if (format.size < 0)
        return; // a separator row
    TextStyleRecord style {};
    style.tsFont = format.font;
    style.tsFace = format.style;
    style.tsSize = format.size;
    style.tsColor = format.colour;
    // The low four bits of applies are the mask of attributes to set; InsertTitleHeading passes
    // its kStyle flags in the same place.
    SetTextAttributes(4, reinterpret_cast<intptr_t>(&style), short(format.applies & 0xF));
}

void CBodyText::HandleCommand(long command)
{
    // Negative commands, and every command while there is no engine, go to the inherited handler,
    // so the cases below can rely on itsEngine.
    if (command < 0 || !itsEngine) {
        CSteText::HandleCommand(command);
        return;
    }
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    if (command >= kFirstFormatCommand && command < kFormatCommandsEnd) {
        ApplyFormat(short(command - kFirstFormatCommand));
        return;
    }
    switch (command) {
    case kFindStringCommand:
    case kReplaceStringCommand: {
        if (start == end || !itsDocument)
            return;
        // A Pascal string holds 255 bytes at most: a selection from 10 to 400 gives the bytes from
        // 10 up to, but not including, 265.
        Handle h = CopyTextRange(start, std::min(end, start + 255));
        if (!h)
            return;
        Str255 s {};
        s[0] = uint8_t(std::min<Size>(GetHandleSize(h), 255));
        std::memcpy(s + 1, *h, s[0]);
        DisposeHandle(h);
        itsDocument->SetFindString(s, command == kReplaceStringCommand);
        return;
    }
    case kFontDialogCommand: {
        // Preset to the font at the selection's start; the font menu choice is the target's.
        TextStyleRecord style {};
        // The mode goes in as the attributes asked about and comes back with those that are the
        // same over the whole selection. With two fonts selected the font bit is cleared, and the
        // question is put again for a caret at the start, where there is one font. The full
        // selection is put back before the dialog opens.
        short mode = kStyleFont | kStyleFace;
        GetContinuousStyle(mode, style);
        if (!(mode & kStyleFont)) {
            SetSelection(start, start, false);
            mode = kStyleFont | kStyleFace;
            GetContinuousStyle(mode, style);
            SetSelection(start, end, false);
        }
        // The answer is a command number, 0 for no choice. It is sent on as a command rather than
        // applied here.
        const long choice = ChooseFontDialog(style.tsFont, style.tsFace, GetWindow());
        if (choice && gTarget)
            gTarget->HandleCommand(choice);
        return;
    }
    case cmdOtherSize: {
        TextStyleRecord style {};
        short mode = kStyleSize;
        // Asked at a caret, so a selection of mixed sizes still presets the dialog with one size,
        // that of its start.
        SetSelection(start, start, false);
        GetContinuousStyle(mode, style);
        SetSelection(start, end, false);
        long size = AskFontSize(style.tsSize, GetWindow());
        if (size <= 0)
            return;
        // An entry of 3 becomes 6 and one of 900 becomes 500; zero or less has already returned
        // without a change.
        size = std::clamp<long>(size, 6, 500);
        SetTextAttributes(1, intptr_t(size), 0);
        return;
    }
    case kOtherColourCommand: {
        MenuRef menu = GetMenuRef(kColourMenuID);
        // The last item of the colour menu stores the other colour. It presets the picker here and
        // takes the new choice once the text has it.
        const short last = menu ? short(CountMenuItems(menu)) : 0;
        RGBColor colour { 0, 0, 0 };
        if (last < 1 || !MenuItemColour(kColourMenuID, last, colour))
            return;
        // With Option held the picker is skipped and the stored colour is applied again as it is.
        if (!(gLastEvent.modifiers & optionKey) && !AskColor(colour))
            return;
        SetTextAttributes(3, reinterpret_cast<intptr_t>(&colour), 0);
        SetMenuItemColour(kColourMenuID, last, colour);
        if (auto* app = dynamic_cast<CEditApp*>(gApplication)) {
            try {
                app->PatchIconColor(colour, false);
            } catch (const CException&) {
                // A colour menu without its icon keeps the colour all the same.
            }
        }
        return;
    }
    case kLineFeedsCommand: {
        if (!IsEditable())
            return;
        const std::string text = AllTextOf(this);
        // Without a line feed there is nothing to replace, and the text and its style runs are
        // left alone.
        if (text.find('\n') == std::string::npos)
            return;
        std::vector<long> removed;
        const std::string fixed = LineFeedsToReturns(text, removed);
        // The style runs move with the text: each run starts where its first byte went.
        CFlavoredSteText* flavoured = MakeFlavoredText();
        // Set by GetOtherFlavor when the handle is the caller's to dispose of. Otherwise the
        // handle stays with the flavoured text and must not be used once that is deleted.
        bool isCopy = false;
        Handle styl = flavoured ? flavoured->GetOtherFlavor(FourCC("styl"), &isCopy) : nullptr;
        Handle moved = nullptr;
        // The offsets are rewritten in a duplicate, since styl may belong to the flavoured text;
        // HandToHand replaces the handle it is given with the copy. Data too short for a count, or
        // a failed copy, leaves moved null, and the text is then replaced without styles.
        if (styl && GetHandleSize(styl) >= 2 && HandToHand(&(moved = styl)) == noErr) {
            auto* b = reinterpret_cast<uint8_t*>(*moved);
            // The data is big-endian: a two-byte count, then 20 bytes for each run, the first four
            // being its start offset. The numbers are put together byte by byte, so the machine's
            // own byte order does not matter. The loop also stops at the handle's end, in case the
            // count promises more runs than there are.
            const long count = (b[0] << 8) | b[1];
            for (long i = 0; i < count && 2 + (i + 1) * 20 <= GetHandleSize(moved); ++i) {
                uint8_t* p = b + 2 + i * 20;
                long at
                    = long((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
                // Keeps the index inside removed, whose last entry is the one for the text's
                // length.
                at = std::clamp<long>(at, 0, long(text.size()));
                // In "a\r\nb" a run that starts at the b has offset 3; removed[3] is 1, so it
                // moves to 2.
                const uint32_t now = uint32_t(at - removed[size_t(at)]);
                p[0] = uint8_t(now >> 24);
                p[1] = uint8_t(now >> 16);
                p[2] = uint8_t(now >> 8);
                p[3] = uint8_t(now);
            }
        } else {
            moved = nullptr;
        }
        // From here on only the duplicate is needed, so the source handle and the flavoured text
        // go before the replacement, which can throw.
        if (styl && isCopy)
            DisposeHandle(styl);
        delete flavoured;
        try {
            ReplaceRange(0, long(text.size()), fixed.data(), long(fixed.size()), moved, false);
        } catch (...) {
            // The duplicate stays with this method through ReplaceRange, so it is disposed of on
            // this way out as on the normal one.
            if (moved)
                DisposeHandle(moved);
            throw;
        }
        if (moved)
            DisposeHandle(moved);
        return;
    }
    case kUpperCaseCommand:
    case kLowerCaseCommand:
    case kCapitaliseCommand:
        ChangeCase(command);
        return;
    case kSmallerSizeCommand:
    case kLargerSizeCommand:
        // The last argument, 1 here and 0 in the one-point commands, is all that separates the two
        // kinds of step.
        SetTextAttributes(5, command == kLargerSizeCommand ? 1 : -1, 1);
        return;
    case kOnePointSmallerCommand:
    case kOnePointLargerCommand:
        SetTextAttributes(5, command == kOnePointLargerCommand ? 1 : -1, 0);
        return;
    default:
        CSteText::HandleCommand(command);
    }
}

// Case changes map byte for byte through the page encoding's case tables, so that the style
// runs keep their offsets: a character whose other case is not one character of the encoding
// (or is longer) stays as it is.
void CBodyText::ChangeCase(long command)
{
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    if (start == end || !IsEditable())
        return;
    Handle h = CopyTextRange(start, end);
    if (!h)
        return;
    std::string s(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    const std::string before = s;
    const TextEncoding encoding = qb::text::ScriptEncoding(smSystemScript);
    const uint8_t* upperTable = qb::text::UpperTable(encoding);
    const uint8_t* lowerTable = qb::text::LowerTable(encoding);
    // Capitalise raises the first byte after white space and lowers the rest: "hELLO wORLD"
    // becomes "Hello World". Nothing but white space starts a word, so "WELL-KNOWN" becomes
    // "Well-known".
    bool wordStart = true;
    for (char& ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool white = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xCA;
        if (!white) {
            const bool upper = command == kUpperCaseCommand || (command == kCapitaliseCommand && wordStart);
            ch = char((upper ? upperTable : lowerTable)[c]);
        }
        wordStart = white;
    }
    // Text that already has the wanted case is not replaced at all.
    if (s == before)
        return;
    // The styles of the range go back over the changed bytes, which sit at the same offsets.
    CFlavoredSteText* range = MakeFlavoredRange(start, end);
    bool isCopy = false;
    Handle styl = range ? range->GetOtherFlavor(FourCC("styl"), &isCopy) : nullptr;
    try {
        ReplaceRange(start, end, s.data(), long(s.size()), styl, false);
    } catch (...) {
        // A styl handle that is not a copy goes with the range object, so it is disposed of here
        // only when isCopy says so. The normal way out below keeps the same rule.
        if (styl && isCopy)
            DisposeHandle(styl);
        delete range;
        throw;
    }
    if (styl && isCopy)
        DisposeHandle(styl);
    delete range;
    // The length has not changed, so the old offsets still bound the same words and another case
    // command can follow at once.
    SetSelection(start, end, true);
}

void CBodyText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    // The event may be null, for a key that did not come from one; no modifier then counts as
    // held.
    const int32_t modifiers = event ? event->modifiers : 0;
    const auto c = static_cast<uint8_t>(character);
    CBureaucrat* supervisor = GetSupervisor();
    // Shift-Tab belongs to the supervisor. A plain Tab, or one without a supervisor, runs on
    // through the tests below.
    if (c == kTabChar && (modifiers & shiftKey) && supervisor) {
        supervisor->HandleKeyDown(character, keyCode, event);
        return;
    }
    // Tested before the special characters, because Control with a letter gives the same codes:
    // Control-C arrives as 3, like Enter, and Control-E as 5, like Help. Later in the order, they
    // would be taken for those keys.
    if (modifiers & controlKey) {
        // Compared by key code, as the character is a control code while Control is down.
        if (keyCode == kSKeyCode && itsDocument && itsDocument->GetPanes().search) {
            itsDocument->GetPanes().search->BecomeTarget(true);
            return;
        }
        CSteText::HandleKeyDown(character, keyCode, event);
        return;
    }
    if (c == kEnterChar) {
        // Enter types a return, so the keypad's key breaks the line like the main one.
        CSteText::HandleKeyDown(char(13), keyCode, event);
        return;
    }
    // The key code must agree for Escape to reach the supervisor. The other key that sends 27
    // falls to the next test, which drops it, so that no control character gets into the text.
    if (c == kHelpChar || (c == kEscapeChar && keyCode == kEscapeKeyCode)) {
        if (supervisor)
            supervisor->HandleKeyDown(character, keyCode, event);
        return;
    }
    if (c == kEscapeChar)
        return; // the keypad's Clear key
    // A read-only pane lets these two fall through to the inherited handling.
    if ((modifiers & cmdKey) && IsEditable() && (c == '+' || c == '-')) {
        HandleCommand(c == '+' ? kLargerSizeCommand : kSmallerSizeCommand);
        return;
    }
    CSteText::HandleKeyDown(character, keyCode, event);
}

// ---- Links

bool CBodyText::LinksLive(int32_t modifiers) const
{
    const bool command = (modifiers & cmdKey) != 0;
    // In editable text a plain click has to place the caret, so links need Command there.
    // Read-only text is the other way round: a plain click follows the link and Command turns that
    // off.
    return IsEditable() ? command : !command;
}

void CBodyText::LowerIdleSleep(int32_t* ticks)
{
    CSteText::LowerIdleSleep(ticks);
    // Reads the keyboard as it is now, since Command may have gone down after the last event. The
    // sleep is only ever shortened: 60 becomes 2, and 1 stays 1.
    if (LinksLive(int32_t(GetCurrentKeyModifiers())) && IsReallyVisible())
        *ticks = std::min(*ticks, kLinkSleep);
}

// Looks for a link under a point in port coordinates and, unless parseOnly is set, opens it too.
// The cursor and the press of the mouse ask with parseOnly; the release asks without. When no link
// is found, start and end are left as they were. A launch that fails raises its error instead of
// returning false.
bool CBodyText::FindLinkAt(Point where, bool parseOnly, long& start, long& end)
{
    if (!itsEngine)
        return false;
    // The point must lie on the text: below its end no offset is under it.
    Point32 frame;
    PortToFramePoint(where, frame);
    Rect32 interior;
    GetInteriorRect(interior);
    // The distance below the interior's top plus the pixels scrolled away gives the height within
    // the text. With ten lines of 12 pixels, scrolled by 3 units of 12, a point 90 pixels down is
    // at 126, which is past the text's 120. Without this test a click in the blank space could
    // count for a link at the end of the text.
    if (frame.v - interior.top + position.v * vScale >= GetLinesHeight(0, GetLineCount()))
        return false;
    const long offset = OffsetAtPoint(frame);
    links::Link link;
    if (!links::FindLink(EngineText(), offset, link))
        return false;
    start = link.start;
    end = link.end;
    if (parseOnly)
        return true;
    ICInstance config = nullptr;
    if (ICStart(&config, FourCC("zMK7")) != noErr || !config)
        return false;
    // The range handed over is the whole of the URL, from 0 to its length.
    long s = 0, e = long(link.url.size());
    OSStatus err = ICLaunchURL(config, nullptr, link.url.data(), e, &s, &e);
    // Closed before the error is looked at, because RaiseException does not come back here.
    ICStop(config);
    if (err != noErr)
        RaiseException(OSErr(err), 0);
    return true;
}

void CBodyText::SetDefaultCursor(Point where, RgnHandle region)
{
    // The point comes in window coordinates.
    Point32 frameWhere;
    WindowToFramePoint(where, frameWhere);
    // FindLinkAt takes port coordinates, so the point goes from the window to the frame and from
    // there to the port.
    Point local;
    FrameToPortPoint(frameWhere, local);
    long start = 0, end = 0;
    if (!LinksLive(gLastEvent.modifiers) || !FindLinkAt(local, true, start, end)) {
        CSteText::SetDefaultCursor(where, region);
        return;
    }
    // The resource is looked for first, so that GetCCursor is called only when there is one.
    // Failing that, the system's own pointing hand is used.
    CCrsrHandle hand = GetResource(FourCC("crsr"), kHandCursor) ? GetCCursor(kHandCursor) : nullptr;
    if (hand) {
        SetCCursor(hand);
        DisposeCCursor(hand);
    } else {
        SetThemeCursor(kThemePointingHandCursor);
    }
    GrafPtr port = GetMacPort();
    if (!region || !port)
        return;
    // The region is cut down to the link's outline, so that the hand holds only while the pointer
    // is over the link.
    if (RgnHandle outline = RangeRegion(start, end)) {
        // From the pane's local coordinates to global ones.
        Point32 frameZero;
        // The mapping is a plain shift, so where the point 0, 0 ends up is the offset for the
        // whole outline.
        PortToFramePoint(Point { 0, 0 }, frameZero);
        Point origin;
        FrameToWindowPoint16(frameZero, origin);
        origin = PortPointToGlobal(port, origin);
        OffsetRgn(outline, origin.h, origin.v);
        SectRgn(region, outline, region);
        DisposeRgn(outline);
    }
}

// Follows a link when the button is released, not when it is pressed, so that the user can slide
// off it and let go without opening it. Clicks with another button, away from a link or while
// links are not live are ordinary text clicks.
void CBodyText::HandleClickEvent(MouseInfo* info)
{
    long start = 0, end = 0;
    if (info->button != 1 || !LinksLive(info->modifiers) || !FindLinkAt(info->where, true, start, end)) {
        CSteText::HandleClickEvent(info);
        return;
    }
    // The link shows pressed (inverted) while the pointer is over it; the text is not touched.
    SetPreparedView();
    RgnHandle outline = RangeRegion(start, end);
    if (!outline)
        return;
    Point where = info->where;
    bool inside = PtInRgn(where, outline);
    if (inside)
        InvertRgn(outline);
    // Runs until the button is up. The view is prepared anew on each turn, because tracking ran in
    // between. The outline is inverted only when the pointer crosses its edge, as a second
    // inversion cancels the first.
    while (TrackMouseOnce(where, 3600)) {
        SetPreparedView();
        const bool now = PtInRgn(where, outline) != 0;
        if (now != inside) {
            InvertRgn(outline);
            inside = now;
        }
    }
    SetPreparedView();
    // Still inside means that the link is drawn inverted; once more brings the plain text back.
    if (inside)
        InvertRgn(outline);
    DisposeRgn(outline);
    // Looks up the original click point again, this time to open the link. The outline has been
    // disposed of by now, so an error raised by the launch leaves nothing behind.
    if (inside)
        FindLinkAt(info->where, false, start, end);
}

// ---- Clipboard and drags

void CBodyText::GetClippingName(Str255 name) const
{
    const std::string text = IndString(kDocStrings, kClippingPrefix) + PageTitle();
    // Cut first to what a Pascal string can hold; MakeLegalFileName then works on the name in
    // place.
    name[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(name + 1, text.data(), name[0]);
    MakeLegalFileName(name);
}

CBodyText::~CBodyText() { delete wholeText; }

// Made on the first call and kept. Callers share this one element and must not delete it, since
// the pane's destructor does.
CTextElement* CBodyText::GetWholeTextElement()
{
    if (!wholeText)
        wholeText = new CTextElement(this, itsDocument);
    return wholeText;
}

CTextElement* CBodyText::GetSelectionElement()
{
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    // A bare caret stands for the whole text and gives the shared element, while a range gets an
    // element from MakeSelection. The caller thus receives two kinds with different owners.
    if (start == end)
        return GetWholeTextElement();
    return CTextElement::MakeSelection(this, itsDocument);
}

void CBodyText::GetElementTitle(Str255 title) const
{
    const std::string text = PageTitle();
    title[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(title + 1, text.data(), title[0]);
}

void CBodyText::DoClipboardCommand(long command)
{
    // The inherited command puts the text on the clipboard first; the tab stops and the clipping's
    // name are then added beside it. The name comes from the title pane, so a cut that has already
    // emptied the body does not affect it.
    CSteText::DoClipboardCommand(command);
    auto* clipboard = dynamic_cast<CExtClipboard*>(gScrapDirector);
    if ((command != cmdCut && command != cmdCopy) || !clipboard)
        return;
    if (itsTabStops)
        clipboard->PutData(kTabStopsFlavor, itsTabStops, false);
    Str255 name {};
    GetClippingName(name);
    Handle h = nullptr;
    // The length byte goes along with the name: a name of 12 bytes makes a handle of 13.
    if (PtrToHand(name, &h, name[0] + 1) == noErr) {
        clipboard->PutData(kClippingNameFlavor, h, false);
        DisposeHandle(h);
    }
    // Told last, when the added data is in place.
    clipboard->NoteDataChanged();
}

void CBodyText::AddDragFlavors()
{
    if (itsTabStops) {
        // AddFlavor is given a bare pointer into the handle, so the block is locked for the length
        // of the call.
        HLock(itsTabStops);
        AddFlavor(1, kTabStopsFlavor, *itsTabStops, GetHandleSize(itsTabStops), 0);
        HUnlock(itsTabStops);
    }
    Str255 name {};
    GetClippingName(name);
    AddFlavor(1, kClippingNameFlavor, name, name[0] + 1, 0);
    CSteText::AddDragFlavors();
}

// ---- The search hit

RgnHandle CBodyText::RangeRegion(long start, long end)
{
    // Null for an empty range or without an engine. Otherwise the region is in the pane's local
    // coordinates and the caller must dispose of it.
    if (!itsEngine || start >= end)
        return nullptr;
    // The engine's coordinates are set up for the region; the clip of the drawing under way (the
    // pane's visible part, or the update's) stays as it was.
    RgnHandle clip = NewRgn();
    GetClip(clip);
    PrepareToDraw();
    RgnHandle region = SteGetHiliteRegion(SInt32(start), SInt32(end), itsEngine);
    SetClip(clip);
    DisposeRgn(clip);
    return region;
}

// Inverting the same range twice restores it. ShowSearchHit relies on this: it removes a hit with
// the very call that drew it, so the offsets passed must be those last shown.
void CBodyText::InvertRange(long start, long end)
{
    if (start >= end || !IsReallyVisible())
        return;
    SetPreparedView();
    if (RgnHandle r = RangeRegion(start, end)) {
        InvertRgn(r);
        DisposeRgn(r);
    }
}

// Shows a found range in a pane that is not the target, such as while the user types in the search
// field. The pane is made inactive, its own display of the selection is switched off, and the hit
// is drawn as an inversion on top. The selection is set to the hit as well, so it is still there
// when the hit is taken down and the pane becomes the target.
void CBodyText::ShowSearchHit(bool show, long start, long end)
{
    if (!itsEngine)
        return;
    if (!show) {
        if (!hitShown)
            return;
        // The inversion goes before the pane is made active. The flag is cleared next, so that a
        // redraw from then on does not put the inversion back.
        InvertRange(hitStart, hitEnd);
        hitShown = false;
        MakeActive();
        ShowSelectionWhenInactive(hitSavedShowInactive);
        if (gTarget != this)
            MakeInactive();
        return;
    }
    const long length = GetTextLength();
    // The start is held within the text and the end between the start and the text's length. In
    // 100 bytes, 90 to 130 becomes 90 to 100, and 50 to 20 becomes the empty range 50 to 50.
    start = std::clamp<long>(start, 0, length);
    end = std::clamp<long>(end, start, length);
    const bool was = hitShown;
    const long oldStart = hitStart, oldEnd = hitEnd;
    // Saved only when the first hit is shown. A second one would save the false set by the first,
    // and the pane would not show its selection when inactive after the hit is gone.
    if (!was) {
        if (!active)
            MakeActive();
        hitSavedShowInactive = ShowSelectionWhenInactive(false);
    }
    MakeInactive();
    // Kept to find out below whether the scroll moved the text, which decides how the old
    // inversion is removed.
    const Point32 before = position;
    SetSelection(start, end, false);
    active = true; // the scroll treats the pane as active
    ScrollRangeIntoView(start, end);
    active = false;
    BroadcastSelectionChanged();
    hitStart = start;
    hitEnd = end;
    hitShown = true;
    const bool scrolled = before.h != position.h || before.v != position.v;
    if (!was || scrolled) {
        // The scroll moved the old inversion with the text; it is undone where it now is.
        if (was)
            InvertRange(oldStart, oldEnd);
        InvertRange(start, end);
    } else if (end <= oldStart || start >= oldEnd) {
        // The ranges do not overlap, so the old one is restored as a whole and the new one
        // inverted.
        InvertRange(oldStart, oldEnd);
        InvertRange(start, end);
    } else {
        // Overlapping ranges change only where they differ. From 10-20 to 12-25, the first call
        // inverts 10-12 and the second 20-25; 12-20 stays inverted without a flicker.
        InvertRange(std::min(oldStart, start), std::max(oldStart, start));
        InvertRange(std::min(oldEnd, end), std::max(oldEnd, end));
    }
}

bool CBodyText::BecomeTarget(bool becoming)
{
    // Taken down before the inherited call, so that the inversion and the pane's normal selection
    // are not drawn over each other.
    if (becoming && hitShown)
        ShowSearchHit(false, 0, 0);
    return CSteText::BecomeTarget(becoming);
}

void CBodyText::DrawIfVisible(const Rect* area)
{
    if (printing) {
        if (!itsEngine)
            return;
        // The printing port draws the text: the engine's view covers the area, and the text
        // moves by the page's shift (the recorded page keeps small coordinates).
        SteView* view = itsEngine->currentView;
        GrafPtr printPort = nullptr;
        GetPort(&printPort);
        // The same view serves the screen, so its port and both rectangles are saved here and put
        // back after the update.
        GrafPtr savedPort = view->port;
        const Rect32 savedView = view->viewRect, savedDest = view->destRect;
        const Rect32 page { area->top, area->left, area->bottom, area->right };
        view->port = printPort;
        view->destRect.top += printShiftV;
        view->destRect.bottom += printShiftV;
        view->destRect.left += printShiftH;
        view->destRect.right += printShiftH;
        SteViewSetViewRect(&page, view);
        RgnHandle rgn = NewRgn();
        RectRgn(rgn, area);
        SteUpdate(rgn, itsEngine);
        DisposeRgn(rgn);
        view->port = savedPort;
        view->destRect = savedDest;
        SteViewSetViewRect(&savedView, view);
        // Drawn after the view has its screen values back. It needs none of the shifted ones, as
        // it draws straight into the current printing port.
        DrawPrintedDecorations(*area);
        return;
    }
    CSteText::DrawIfVisible(area);
    // Drawing the text has wiped the inversion in the redrawn area, so it is applied again. The
    // clip confines it to that area; elsewhere it would cancel what is still on the screen.
    if (hitShown && hitStart < hitEnd)
        if (RgnHandle r = RangeRegion(hitStart, hitEnd)) {
            InvertRgn(r);
            DisposeRgn(r);
        }
}

// ---- Scrolling

long CBodyText::GetTopVisibleOffset() { return OffsetAtPoint(Point32 { visibleRect.top, visibleRect.left }); }

bool CBodyText::IsCaretVisible()
{
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    Point32 p;
    PointAtOffset(start, p);
    // Up one pixel, because the frame's bottom edge counts as outside: a caret point exactly on
    // that edge passes, and one exactly on the top edge does not.
    p.v -= 1;
    return p.v >= frame.top && p.v < frame.bottom && p.h >= frame.left && p.h <= frame.right;
}

void CBodyText::LineSpan(long offset, long& top, long& bottom)
{
    const long line = LineOfOffset(offset);
    top = GetLinesHeight(0, line);
    bottom = GetLinesHeight(0, line + 1);
}

// Positions count in units of vScale pixels, so the division rounds towards the top: pixel 50 at a
// scale of 12 becomes unit 4, which is pixel 48. Negative pixels become 0, so callers may pass a
// difference without checking it, and a scale of 0 is taken as 1.
void CBodyText::ScrollToPixel(long v, bool redraw)
{
    const short scale = std::max<short>(vScale, 1);
    ScrollToPosition(Point32 { int32_t(std::max<long>(v, 0) / scale), position.h }, redraw);
}

void CBodyText::ScrollSelectionIntoView(bool redraw)
{
    long start = 0, end = 0, top = 0, bottom = 0;
    GetSelectionRange(start, end);
    LineSpan(start, top, bottom);
    Rect32 interior;
    GetInteriorRect(interior);
    const long height = interior.bottom - interior.top, at = long(position.v) * vScale;
    // A line past the lower edge is brought to the bottom and one above the upper edge to the top;
    // a line in view does not scroll. In an interior 240 high, scrolled to 0, a line from 300 to
    // 312 scrolls to 72. Only the line of the selection's start is considered.
    if (bottom >= at + height)
        ScrollToPixel(bottom - height, redraw);
    else if (top < at)
        ScrollToPixel(top, redraw);
}

void CBodyText::ScrollLineToTop(long offset, bool redraw)
{
    long top = 0, bottom = 0;
    LineSpan(offset, top, bottom);
    ScrollToPixel(top, redraw);
}

void CBodyText::ResizeFrame(const Rect& delta)
{
    // Taken before the resize, since a new width can wrap the lines differently. The text offset
    // is remembered rather than the scroll position, so the same words return to the top
    // afterwards.
    const long topOffset = itsEngine ? GetTopVisibleOffset() : 0;
    const bool caretWasVisible = itsEngine && IsCaretVisible();
    CSteText::ResizeFrame(delta);
    CWindow* window = GetWindow();
    if (!itsEngine || !window || !window->IsVisible() || printing)
        return;
    ScrollLineToTop(topOffset, false);
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    // A caret that was in view stays in view. One that the user had scrolled away from, or a
    // selected range, does not pull the text along.
    if (start == end && caretWasVisible && !IsCaretVisible())
        ScrollSelectionIntoView(false);
    CloseGapBelowText();
    // The scrolls above were made without drawing, so the whole frame is redrawn once at the end.
    InvalidateFrame();
}

void CBodyText::CloseGapBelowText()
{
    // No gap below the text's end while the view is scrolled down.
    Rect32 interior;
    GetInteriorRect(interior);
    const long height = interior.bottom - interior.top, textHeight = GetLinesHeight(0, GetLineCount());
    const long at = long(position.v) * vScale;
    // With text 500 high in an interior of 200, scrolled to 360, the view would end at 560; it
    // goes back to 300. For text shorter than the interior the difference is negative, which
    // ScrollToPixel takes as 0.
    if (at > 0 && textHeight < at + height)
        ScrollToPixel(textHeight - height, false);
}

void CBodyText::RecalcScrollUnits()
{
    CWindow* window = GetWindow();
    // Before the new bounds: the position must lie inside them.
    if (itsEngine && !printing && window && window->IsVisible())
        CloseGapBelowText();
    CSteText::RecalcScrollUnits();
}

void CBodyText::ScrollByUnits(int32_t h, int32_t v, bool redraw)
{
    CWindow* window = GetWindow();
    GrafPtr port = GetMacPort();
    // Only a scroll that moves and draws: the page loads, resizes and gap corrections scroll with
    // drawing off and leave the focus where it is.
    if (redraw && (h || v) && window && port && !IsReallyActive() && GetPortPenVisibility(port) >= 0) {
        if (window->GetActiveFlag()) {
            // In the active window a scroll gives this pane the focus, which also takes down a
            // search hit before the text moves.
            BecomeTarget(true);
        } else if (window->IsVisible() && IsReallyVisible()) {
            const int32_t dh = h * hScale, dv = v * vScale;
            Rect r;
            // A scroll by a full pane or more keeps no text in view, so there is nothing to work
            // out. Otherwise r shrinks to where the kept text lands: for rows 0 to 100, a dv of 12
            // gives 0 to 88 and a dv of -12 gives 12 to 100.
            if (std::abs(dh) < width && std::abs(dv) < height && VisiblePortRect(visibleRect, r)) {
                // Where the text that stays in view lands (the update region does not move with it).
                if (dv > 0)
                    r.bottom = short(r.bottom - dv);
                else
                    r.top = short(r.top - dv);
                if (dh > 0)
                    r.right = short(r.right - dh);
                else
                    r.left = short(r.left - dh);
                if (r.top < r.bottom && r.left < r.right) {
                    WindowRef mac = window->GetMacWindow();
                    const Rect top { r.top, r.left, short(r.top + 1), r.right };
                    const Rect bottom { short(r.bottom - 1), r.left, r.bottom, r.right };
                    // Just the first and last pixel rows of that place are marked for redrawing.
                    // This happens before the inherited scroll but with the positions that hold
                    // after it.
                    InvalWindowRect(mac, &top);
                    InvalWindowRect(mac, &bottom);
                }
            }
        }
    }
    CSteText::ScrollByUnits(h, v, redraw);
}

// ---- Printing

void CBodyText::SetUpPageStrips(CPrinter* printer, short pageWidth, short pageHeight)
{
    const PageLayout* layout = Layout();
    if (!layout || !printer) {
        CPane::SetUpPageStrips(printer, pageWidth, pageHeight);
        return;
    }
    Rect paper {}, page {};
    short hRes = 72, vRes = 72;
    printer->GetPageRects(&paper, &page, &hRes, &vRes);
    // The layout's margins are divided by the printing scale to get the page's own pixels: at a
    // scale of 0.5, a margin of 72 becomes 144. A scale of zero or less counts as 1.
    const double scale = printer->GetScale() > 0 ? printer->GetScale() : 1.0;
    qb::fonts::TextStyle header { layout->headerFont, Style(layout->headerFace), layout->headerSize };
    qb::fonts::TextStyle numbers { layout->pageNumberFont, 0, layout->pageNumberSize };
    const FontInfo hi = qb::fonts::GetFontInfo(header), ni = qb::fonts::GetFontInfo(numbers);
    // The heights of a header line and a page number go in, so that the minimum can leave room for
    // them. The scale is passed as a percentage, 0.5 as 50.
    const margins::Margins minimum = margins::ComputeMinimumMargins(paper, page, *layout,
        short(hi.ascent + hi.descent + hi.leading), short(ni.ascent + ni.descent), scale * 100, false);
    const short left = short(layout->leftMargin / scale), right = short(layout->rightMargin / scale);
    // Top and bottom are raised to the minimum where they fall short; left and right are used as
    // they are set.
    const short top = std::max(short(layout->topMargin / scale), minimum.top);
    const short bottom = std::max(short(layout->bottomMargin / scale), minimum.bottom);
    const short paperWidth = short(paper.right - paper.left), paperHeight = short(paper.bottom - paper.top);
    // The top and bottom margins each take one pixel more: paper 792 high with margins of 72
    // leaves 792 - 73 - 73 = 646 for the text.
    short width = short(paperWidth - left - right), height = short(paperHeight - (top + 1) - (bottom + 1));
    if (width <= 0 || height <= 0) {
        // Margins the paper cannot hold: the whole printable page takes the text.
        width = short(page.right - page.left);
        height = short(page.bottom - page.top);
        printLeft = 0;
        printTop = 0;
    } else {
        // The margins count from the paper's edge, but drawing starts at the printable page's
        // corner. With the paper's left at -18 and the page's at 0, a margin of 72 puts the text
        // at 54.
        printLeft = short(left - (page.left - paper.left));
        printTop = short(top + 1 - (page.top - paper.top));
    }
    printTextWidth = width;
    printTextHeight = height;
    // The page can be set up more than once before printing ends. Saving only the first time keeps
    // the screen's wrap width from being overwritten by the printed one.
    if (!printLayout) {
        savedWrapWidth = wrapWidth;
        printLayout = true;
    }
    // With marginsFlag set the text keeps its wrap width, and so its line breaks. Otherwise it is
    // wrapped to the page's width, which must happen before the page breaks are worked out from
    // the lines.
    if (!layout->marginsFlag) {
        wrapWidth = width;
        AdjustEngineRects();
    }
    Rect32 interior;
    GetInteriorRect(interior);
    const short lineWidth = short(wrapWidth > 0 ? wrapWidth : interior.right - interior.left);
    PageStrips strips;
    CGeneralText::SetUpPageStrips(strips, lineWidth, height);
    printer->ClearPagination();
    printer->SetStripWidth(1, std::max<short>(lineWidth, 1));
    // A text that yields no breaks still gets one strip, a full page high.
    if (strips.vBreaks.empty())
        strips.vBreaks.push_back(height);
    // The printer counts strips from 1, so the break at index 0 goes to strip 1.
    for (size_t i = 0; i < strips.vBreaks.size(); ++i)
        printer->SetStripHeightToPosition(long(i + 1), strips.vBreaks[i]);
}

void CBodyText::BeginPrinting(short* firstPage, short* lastPage)
{
    CSteText::BeginPrinting(firstPage, lastPage);
    // While the number is held, counting goes on from the last page drawn instead of starting
    // again at the first page.
    if (!printNumberHeld)
        printedPageNumber = firstPage ? *firstPage : 1;
}

void CBodyText::InsertTitleHeading()
{
    const PageLayout* layout = Layout();
    if (!layout || !itsEngine)
        return;
    // The two returns end the title's line and leave an empty line below it.
    const std::string heading = PageTitle() + "\r\r";
    const long length = long(heading.size());
    ReplaceRange(0, 0, heading.data(), length, nullptr, false);
    ChangeWithDrawingOff(false, true, [&] { return ApplyDefaultTextAttributes(0, length, itsEngine); });
    // SetTextAttributes works on the selection, so the heading is selected for it and the caret is
    // then put at the start.
    SetSelection(0, length, false);
    TextStyleRecord style {};
    style.tsFont = layout->headerFont;
    style.tsFace = Style(layout->headerFace);
    style.tsSize = layout->headerSize;
    style.tsColor = RGBColor { 0, 0, 0 };
    SetTextAttributes(4, intptr_t(&style), kStyleFont | kStyleFace | kStyleSize | kStyleColour);
    SetSelection(0, 0, false);
    // The heading has moved all the offsets in the text by its length, so what undo had recorded
    // no longer fits and is dropped.
    PurgeUndo();
}

void CBodyText::DrawPrintedPage(short page, short, short, CPrinter* printer)
{
    if (!itsEngine || !itsEngine->currentView)
        return;
    const PageLayout* layout = Layout();
    // Unless numbers go in the footer or are held, the printer's page number is shown. Otherwise
    // the count begun in BeginPrinting and raised after each page is used.
    if (layout && !layout->pageNumbersInFooter && !printNumberHeld)
        printedPageNumber = page;
    Rect32 pageRect;
    printer->GetPageRect(page, &pageRect);
    // Drawn at the port's own origin, so that the recorded page keeps small coordinates: the
    // text moves so that the strip's top lands on the text area of the printer's page.
    const Rect32 dest = itsEngine->currentView->destRect;
    const int32_t stripHeight = pageRect.bottom - pageRect.top;
    // The prepared view no longer matches the port once the origin changes, so it is forgotten
    // here and again after the page.
    ForgetPreparedView();
    SetOrigin(0, 0);
    // No higher than the strip itself, so that a strip shorter than the text area does not show
    // the first lines of the next page below it.
    Rect area { printTop, printLeft, short(printTop + std::min<int32_t>(stripHeight, printTextHeight)),
        short(printLeft + printTextWidth) };
    // With the text's top at 0, a strip that starts at 1200 and a printTop of 55, the shift is 55
    // - 1200 = -1145, which brings row 1200 of the text to row 55 of the page.
    printShiftV = printTop - (dest.top + pageRect.top);
    printShiftH = printLeft - dest.left;
    ClipRect(&area);
    DrawIfVisible(&area);
    printShiftV = printShiftH = 0;
    ForgetPreparedView();
    ++printedPageNumber;
}

void CBodyText::DrawPrintedDecorations(const Rect& r)
{
    const PageLayout* layout = Layout();
    if (!layout)
        return;
    // With marginsFlag the text keeps its own width, so its right edge comes from the frame and
    // not from the printed area.
    const short l = layout->marginsFlag ? short(r.left + (frame.right - frame.left)) : r.right;
    // The clip set for the text would cut off the header above it and the number below. This one
    // starts at the top of the printable page and reaches far beyond the footer.
    Rect clip { short(r.top - printTop), r.left, short(r.top - printTop + 16000), l };
    ClipRect(&clip);
    PenNormal();
    TextMode(srcOr);
    TextFace(0);
    ForeColor(blackColor);
    const bool header = layout->printTitle && layout->titleInHeader;
    short titleBaseline = 0;
    if (header) {
        TextFont(layout->headerFont);
        TextSize(layout->headerSize);
        TextFace(Style(layout->headerFace));
        FontInfo info;
        GetFontInfo(&info);
        // Leaves 20 pixels between the title and the text: with the area's top at 55, a descent of
        // 3 and a leading of 1, the baseline is at 31.
        titleBaseline = short(r.top - 20 - (info.descent + info.leading));
        MoveTo(r.left, titleBaseline);
        DrawBytes(PageTitle());
    }
    if (layout->printPageNumbers) {
        TextFont(layout->pageNumberFont);
        TextSize(layout->pageNumberSize);
        const std::string number = std::to_string(printedPageNumber);
        // The number shares the title's line only when a title is drawn there. Without one it goes
        // below the text, even if the layout does not ask for a footer.
        if (header && !layout->pageNumbersInFooter) {
            TextFace(bold);
            const std::string text = IndString(kDocStrings, kPageNumberPrefix) + number;
            // Measured after the bold face is set, so that the wider letters still end 5 pixels
            // short of the right edge.
            MoveTo(short(l - 5 - BytesWidth(text)), titleBaseline);
            DrawBytes(text);
        } else {
            TextFace(0);
            FontInfo info;
            GetFontInfo(&info);
            const std::string text = "- " + number + " -";
            // Centred between the edges: from 54 to 522, a text 40 wide starts at (576 - 40) / 2 =
            // 268. The height comes from printTextHeight and not from the area's bottom, so the
            // number stands at the same place on a short last page.
            MoveTo(short((r.left + l - BytesWidth(text)) / 2),
                short(r.top + printTextHeight + 20 + info.ascent));
            DrawBytes(text);
        }
    }
    TextFace(0);
}

void CBodyText::ResetPrintLayout()
{
    // Does nothing unless a page set-up is in force, so a second call does no harm to a wrap width
    // changed since.
    if (!printLayout)
        return;
    printLayout = false;
    if (wrapWidth != savedWrapWidth) {
        wrapWidth = savedWrapWidth;
        AdjustEngineRects();
    }
}

void CBodyText::EndPrinting()
{
    ResetPrintLayout();
    CSteText::EndPrinting();
}

// ---- A page shown

void CBodyText::FillOverStyle(CFlavoredData* getter, Handle baseStyle)
{
    // The space carries the base style in an otherwise empty text while the page is filled, so
    // that the style can be read back even if nothing is inserted.
    if (baseStyle) {
        SetTextWithStyles(" ", 1, baseStyle, false);
        SetSelection(0, 1, false);
    }
    if (getter)
        InsertFlavoredText(getter, false);
    if (!baseStyle)
        return;
    // The space goes; an empty text keeps its style for typing.
    UInt16 mode = kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor;
    SteStyle style;
    // The space is now the last byte, behind whatever was inserted: after 40 bytes it is at offset
    // 40 of 41.
    const SInt32 at = itsEngine->textLength - 1;
    // Read before the deletion, since an emptied text has no character left to take the style
    // from.
    SteContinuousStyleRange(at, at + 1, &mode, &style, itsEngine);
    ChangeWithDrawingOff(false, true, [&] {
        SteSetSelection(at, at + 1, itsEngine);
        OSErr err = SteDeleteSelection(0, itsEngine);
        if (err == noErr && itsEngine->textLength == 0)
            err = SteSetTypingStyle(mode | kSteModeReplaceFace, &style, itsEngine);
        return err;
    });
    TextReplacedWholesale();
}
