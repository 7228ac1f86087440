// The abstract text pane: what every text pane does the same way, over its virtual operations.
#include "views/GeneralText.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/SystemFont.h"
#include "platform/events/events.h"
#include "platform/fonts/fonts.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/scrap/scrap.h"
#include "views/FontMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Static because the panes share one font menu, so the underlined item belongs to the menu and not
// to a pane.
short CGeneralText::cMarkedFontItem = 0;

namespace {

// These are virtual key codes, compared with keyCode and not with the character, which the control
// key alters.
constexpr uint8_t kCodeA = 0, kCodeE = 14, kCodeD = 2, kCodeV = 9, kCodeK = 40;

// A failed scrap call and an empty flavor both count as absent.
bool ScrapHolds(ScrapFlavorType type)
{
    ScrapRef scrap = nullptr;
    Size size = 0;
    return GetCurrentScrap(&scrap) == noErr && GetScrapFlavorSize(scrap, type, &size) == noErr && size > 0;
}

// The index is the bit number in a QuickDraw style, bold being bit 0 and extend bit 6.
// EnableMenuCommands depends on this order.
const long kFaceCommands[7]
    = { cmdBold, cmdItalic, cmdUnderline, cmdOutline, cmdShadow, cmdCondense, cmdExtend };

} // namespace

CGeneralText::CGeneralText() { InitTextFields(); }

CGeneralText::CGeneralText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap)
{
    InitTextFields();
    Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap);
}

void CGeneralText::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap)
{
    SetUpPanorama(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    wrapWidth = wrap;
}

void CGeneralText::InitTextFields()
{
    // A value meant to differ from any real font, so the first menu update looks the font up
    // instead of trusting the cache.
    markedFont = kMinSInt16;
    markedFontCommand = 0;
    itsLastTask = nullptr;
    textFlags = kTextEditable | kTextStylable | kTextUniformLines;
    SetWantsClicks(true);
    SetCanBecomeTarget(true);
}

// ---- Keys

void CGeneralText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    // Ordinary keys go straight to the panorama. This test also ends the recursion below, since
    // the copied event no longer has its control bit.
    if (!event || !(event->modifiers & controlKey)) {
        CPanorama::HandleKeyDown(character, keyCode, event);
        return;
    }
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    Handle text = GetTextHandle();
    long length = GetTextLength();
    const char* bytes = text ? *text : nullptr;
    EventRecord plain = *event;
    plain.modifiers = EventModifiers(plain.modifiers & ~controlKey);
    bool shift = (event->modifiers & shiftKey) != 0;
    switch (keyCode) {
    case kCodeA: {
        long s = start;
        // Scans back to just after the previous return: in "ab\rcd" a start of 5 becomes 3.
        // Without text the start stays where it is.
        while (s > 0 && bytes && bytes[s - 1] != '\r')
            --s;
        // With shift the old end is kept, so the selection grows backwards; without it the
        // selection collapses to an insertion point.
        SetSelection(s, shift ? end : s, true);
        BroadcastSelectionChanged();
        return;
    }
    case kCodeE: {
        long e = end;
        // Stops in front of the return, so the insertion point stays in the same paragraph.
        while (e < length && bytes && bytes[e] != '\r')
            ++e;
        SetSelection(shift ? start : e, e, true);
        BroadcastSelectionChanged();
        return;
    }
    case kCodeD:
        // The low word of a key message holds the character in bits 0 to 7 and the key code in
        // bits 8 to 15, here 0x757F. It is rewritten so that the event agrees with the arguments
        // passed along.
        plain.message = (plain.message & ~0xFFFF) | (kForwardDeleteKeyCode << 8) | 127;
        HandleKeyDown(127, kForwardDeleteKeyCode, &plain);
        return;
    case kCodeV:
        plain.message = (plain.message & ~0xFFFF) | (kPageDownKeyCode << 8) | 12;
        HandleKeyDown(12, kPageDownKeyCode, &plain);
        return;
    case kCodeK:
        // Replaces all modifiers with the command key, so this arrives as command and forward
        // delete, unlike the plain forward delete of the D key.
        plain.modifiers = cmdKey;
        plain.message = (plain.message & ~0xFFFF) | (kForwardDeleteKeyCode << 8) | 127;
        HandleKeyDown(127, kForwardDeleteKeyCode, &plain);
        return;
    // Arrows keep the original event, control bit included, and skip the virtual call to
    // HandleKeyDown.
    case kLeftArrowKeyCode:
    case kRightArrowKeyCode:
    case kUpArrowKeyCode:
    case kDownArrowKeyCode:
        CPanorama::HandleKeyDown(character, keyCode, event);
        return;
    // Any other control combination is handled as the same key without control.
    default:
        HandleKeyDown(character, keyCode, &plain);
        return;
    }
}

void CGeneralText::HandleAutoKey(char character, uint8_t keyCode, EventRecord* event)
{
    // Holding a command-key combination must not repeat it.
    if (event && (event->modifiers & cmdKey))
        return;
    HandleKeyDown(character, keyCode, event);
}

void CGeneralText::HandleCommand(long command)
{
    if (command == cmdSelectAll) {
        SetPreparedView();
        SelectAll(true);
        BroadcastSelectionChanged();
        return;
    }
    CPanorama::HandleCommand(command);
}

// ---- Menus

long CGeneralText::FindMenuCommandByText(short menuID, ConstStr255Param text)
{
    if (!gMenuBar)
        return 0;
    short item = gMenuBar->FindItemByText(menuID, text);
    return item < 1 ? 0 : gMenuBar->CommandForItem(menuID, item);
}

// Enables commands from the selection, the edit flags and the scrap, then marks the current style.
// The font and size found last are cached in the pane, so the menus are searched again only when
// needed.
void CGeneralText::EnableMenuCommands()
{
    CPanorama::EnableMenuCommands();
    if (!gMenuBar)
        return;
    if (wantsClicks)
        gMenuBar->EnableCommand(cmdSelectAll);
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    if (start != end) {
        gMenuBar->EnableCommand(cmdCopy);
        gMenuBar->EnableCommand(cmdPlainCopy);
        if (IsEditable()) {
            gMenuBar->EnableCommand(cmdCut);
            gMenuBar->EnableCommand(cmdPlainCut);
            gMenuBar->EnableCommand(cmdClear);
        }
    }
    if (IsEditable() && ScrapHolds(FourCC("TEXT"))) {
        gMenuBar->EnableCommand(cmdPaste);
        gMenuBar->EnableCommand(cmdPlainPaste);
    }
    if (!IsStylable())
        return;
    // The mode goes in as the four attributes asked about and comes back with the bits of those
    // uniform over the selection; the blocks below mark only these.
    short mode = kStyleFont | kStyleFace | kStyleSize | kStyleColour;
    TextStyleRecord style;
    GetContinuousStyle(mode, style);

    if (mode & kStyleFont) {
        // Clears every item's style first, since an underline from an earlier selection may be on
        // any of them.
        if (gFontMenu)
            for (short i = 1; i <= CountMItems(gFontMenu); ++i)
                SetItemStyle(gFontMenu, i, 0);
        // With a uniform face the search runs even for the same font, because bold and plain can
        // be different entries of one sub-menu.
        if (style.tsFont != markedFont || (mode & kStyleFace)) {
            markedFont = style.tsFont;
            if (gFontMenu) {
                short item = 0;
                long selection
                    = FindFontInMenu(style.tsFont, (mode & kStyleFace) ? style.tsFace : 0, false, &item);
                // A menu selection is passed as a negative command: menu 500, item 3 becomes
                // -0x01F40003. Zero means the font is not in the menu. The menu ID is recovered
                // below by negating and shifting.
                markedFontCommand = selection ? -selection : 0;
                cMarkedFontItem = item;
            }
        }
        if (markedFontCommand != 0) {
            gMenuBar->CheckCommand(markedFontCommand, true);
            short menu = short((-markedFontCommand) >> 16);
            // The check mark sits inside a sub-menu here, so the parent item is underlined to show
            // where it is.
            if (menu != kFontMenuID && gFontMenu && cMarkedFontItem > 0)
                SetItemStyle(gFontMenu, cMarkedFontItem, underline);
        }
    }
    if (mode & kStyleSize) {
        // Size 0 stands for the default size and is resolved before the comparison, so both forms
        // share one cache entry.
        short size = style.tsSize ? style.tsSize : GetDefFontSize();
        if (size != markedSize) {
            markedSize = size;
            Str255 text;
            char digits[16];
            int n = std::snprintf(digits, sizeof digits, "%d", size);
            // Builds a Pascal string, length byte first: 12 becomes 2, '1', '2'. The item text
            // must equal these digits to be found.
            text[0] = uint8_t(n);
            std::memcpy(text + 1, digits, size_t(n));
            markedSizeCommand = FindMenuCommandByText(kSizeMenuID, text);
            // A size without an item of its own is marked at the command for other sizes.
            if (markedSizeCommand == 0)
                markedSizeCommand = cmdOtherSize;
        }
        if (markedSizeCommand != 0)
            gMenuBar->CheckCommand(markedSizeCommand, true);
    }
    if (mode & kStyleFace) {
        if (style.tsFace == 0)
            gMenuBar->CheckCommand(cmdPlain, true);
        else
            for (int bit = 0; bit < 7; ++bit)
                if (style.tsFace & (1 << bit))
                    gMenuBar->CheckCommand(kFaceCommands[bit], true);
    }
    if ((mode & kStyleColour) && gMenuBar->GetMenuRef(kColourMenuID)) {
        MenuRef colours = gMenuBar->GetMenuRef(kColourMenuID);
        short count = CountMItems(colours), marked = 0;
        for (short i = 1; i <= count && !marked; ++i) {
            MCEntryPtr entry = GetMCEntry(kColourMenuID, i);
            if (entry && entry->mctRGB2.red == style.tsColor.red
                && entry->mctRGB2.green == style.tsColor.green && entry->mctRGB2.blue == style.tsColor.blue)
                marked = i;
        }
        // When no item has the colour, the last one takes it over and is marked, so that item's
        // colour changes with the selection.
        if (!marked && count > 0) {
            marked = count;
            if (MCEntryPtr entry = GetMCEntry(kColourMenuID, count))
                entry->mctRGB2 = style.tsColor;
        }
        if (marked)
            gMenuBar->CheckCommand(gMenuBar->CommandForItem(kColourMenuID, marked), true);
    }
    if (long spacing = GetLineSpacingCommand())
        gMenuBar->CheckCommand(spacing, true);
    if (long align = GetAlignmentCommand())
        gMenuBar->CheckCommand(align, true);
}

// ---- Focus and clicks

bool CGeneralText::BecomeTarget(bool become)
{
    // If the panorama refuses the change, neither the active state nor the menus may be touched.
    if (!CPanorama::BecomeTarget(become))
        return false;
    if (become) {
        MakeActive();
        if (IsStylable() && gMenuBar)
            for (short id : { kFontMenuID, short(kSizeMenuID), short(kStyleMenuID) })
                gMenuBar->EnableMenu(id);
    } else {
        MakeInactive();
        if (IsStylable() && gMenuBar)
            for (short id : { kFontMenuID, short(kSizeMenuID), short(kStyleMenuID) })
                gMenuBar->DisableMenu(id);
    }
    return true;
}

void CGeneralText::RouteClick(MouseInfo* info)
{
    // A first-button click on a pane without the focus only moves the focus there, if
    // AskSubviewAtPoint agrees; it is not passed on, so it does not alter the selection. Later
    // clicks take the normal route.
    if (info->button == 1 && CanBecomeTarget() && gTarget != this) {
        if (AskSubviewAtPoint(info))
            BecomeTarget(true);
        return;
    }
    CPanorama::RouteClick(info);
}

bool CGeneralText::IsClickNear(Point previous, Point where)
{
    // Each axis is tested separately: 4 pixels away is still near, 5 is not.
    return std::abs(previous.h - where.h) < 5 && std::abs(previous.v - where.v) < 5;
}

void CGeneralText::SetDefaultCursor(Point, RgnHandle)
{
    if (wantsClicks && gIBeamCursor)
        SetCursor(*gIBeamCursor);
}

// ---- Text

std::string AllTextOf(CGeneralText* text)
{
    // CopyTextRange hands over a new handle, which is disposed of here once its bytes are in the
    // string.
    Handle h = text->CopyTextRange(0, text->GetTextLength());
    if (!h)
        return {};
    std::string s(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return s;
}

void CGeneralText::SetTextFromStr255(ConstStr255Param text) { SetTextBytes(text + 1, text[0], true); }

void CGeneralText::SetTextFromHandle(Handle text)
{
    // SetTextBytes gets a raw pointer into the handle, which must not move meanwhile. Restoring
    // the saved state, instead of simply unlocking, keeps a lock the caller already had. The
    // handle must not be null.
    SInt8 state = HGetState(text);
    HLock(text);
    SetTextBytes(*text, GetHandleSize(text), true);
    HSetState(text, state);
}

void CGeneralText::InsertTextHandle(Handle text, bool redraw)
{
    SInt8 state = HGetState(text);
    // Moving the block to the top of the heap before locking keeps it from splitting free space
    // while it is locked.
    MoveHHi(text);
    HLock(text);
    ReplaceStyledRange(*text, GetHandleSize(text), redraw);
    HSetState(text, state);
}

void CGeneralText::SetEditable(bool editable, bool selectable, bool stylable)
{
    // Editing and styling both require selectable: asking for editable without it gives a pane
    // that is neither editable nor clickable.
    SetTextFlag(kTextEditable, editable && selectable);
    SetWantsClicks(selectable);
    SetTextFlag(kTextStylable, selectable && stylable);
    SetCanBecomeTarget(selectable);
}

void CGeneralText::GetEditFlags(bool& editable, bool& selectable, bool& stylable)
{
    editable = IsEditable();
    selectable = wantsClicks;
    stylable = IsStylable();
}

void CGeneralText::SetFontByName(ConstStr255Param name)
{
    // An unknown name leaves -1 in place, and the text keeps its font.
    short family = -1;
    FindFontFamilyByName(name, family);
    if (family >= 0)
        SetFontNumber(family);
}

long CGeneralText::GetLineHeight(long line) { return GetLinesHeight(line, line + 1); }

// Steps offset back over the character it returns, so repeated calls walk towards the start. At
// offset 0 the string is empty and offset stays.
void CGeneralText::GetCharBefore(long& offset, Str255 text)
{
    text[0] = 0;
    Handle h = GetTextHandle();
    if (!h || GetTextLength() == 0 || offset <= 0)
        return;
    // Single-byte text of the system script: one byte per character.
    --offset;
    text[0] = 1;
    text[1] = uint8_t((*h)[offset]);
}

void CGeneralText::GetCharAfter(long& offset, Str255 text)
{
    text[0] = 0;
    Handle h = GetTextHandle();
    if (!h || GetTextLength() == 0 || offset >= GetTextLength())
        return;
    text[0] = 1;
    text[1] = uint8_t((*h)[offset]);
}

void CGeneralText::BroadcastSelectionChanged() { BroadcastChange(kTextSelectionChanged, nullptr); }

void CGeneralText::SelectAll(bool redraw) { SetSelection(0, GetTextLength(), redraw); }

// ---- Printing

void CGeneralText::SetUpPageStrips(PageStrips& strips, short pageWidth, short pageHeight)
{
    strips.Clear();
    strips.hBreaks.push_back(pageWidth);
    long lines = GetLineCount();
    // Without a usable page height only the horizontal strip is set.
    if (pageHeight <= 0)
        return;
    if (HasUniformLines()) {
        // Whole lines per page; a text whose lines have no height keeps the page height.
        long lineHeight = GetLineHeight(0);
        // Rounds the page down to whole lines: 700 with lines of 12 gives 58 lines, or 696. A line
        // taller than the page still gets one line per page.
        long perPage = lineHeight > 0 ? std::max<long>(1, pageHeight / lineHeight) * lineHeight : pageHeight;
        long total = GetLinesHeight(0, kMaxSInt32);
        // Adds a page while its top lies above the end of the text: a total of 1400 gives 696,
        // 1392 and 2088. Empty text gives no page.
        for (long bottom = perPage; bottom - perPage < total; bottom += perPage)
            strips.vBreaks.push_back(int32_t(bottom));
        return;
    }
    long pageBreak = 0, limit = pageHeight, top = 0;
    for (long line = 0; line < lines; ++line) {
        long h = GetLineHeight(line);
        long bottom = top + h;
        // With a page of 100 and two lines of 60, the second would end at 120, so the page breaks
        // at 60 and the next limit is 160.
        if (bottom > limit) {
            pageBreak = top == pageBreak ? bottom : top; // a line taller than a page ends its own page
            strips.vBreaks.push_back(int32_t(pageBreak));
            limit = pageBreak + pageHeight;
        }
        top = bottom;
    }
    if (top > pageBreak)
        strips.vBreaks.push_back(int32_t(limit));
}
