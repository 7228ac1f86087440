/*
 * Runs the title field: its box, its 200-character limit and the bar shown for an empty title. The
 * emptyHighlight flag ties the methods together: while it is set, drawing inverts the field and
 * clicks are swallowed, and keys, pastes and insertions clear it. ReserveTextMemory enforces the
 * limit by raising, so it has to run before text is inserted, as DropDone makes sure. Keys that
 * mean nothing in a one-line title go to the body pane or the supervisor.
 */
#include "app/HeadText.h"

#include "app/EditDoc.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/DeviceQueries.h"
#include "framework/Exceptions.h"
#include "framework/LongQD.h"
#include "framework/ToolboxCalls.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DialogLibrary.h"
#include "views/DragDropHandler.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr short kTitleTooLongMessage = 18;
constexpr long kFindStringCommand = 1008, kReplaceStringCommand = 1062;
constexpr long kBodyViewID = FourCC("ByTx");
constexpr RGBColor kLightGrey { 0xDDDD, 0xDDDD, 0xDDDD };
constexpr RGBColor kShadowGrey { 0xBBBB, 0xBBBB, 0xBBBB };

// Screens of more than 2 bits show the grey of a title that cannot be edited.
bool ShowsGrey() { return GetScreenDepth() > 2; }

bool IsPaste(long command) { return command == cmdPaste || command == cmdPlainPaste; }

// Returns and tabs become spaces; true when there were any.
bool SpacesForBreaks(char* text, long length)
{
    bool changed = false;
    for (long i = 0; i < length; ++i)
        if (text[i] == '\r' || text[i] == '\t') {
            // One byte replaces one byte, so lengths and selection offsets taken earlier stay
            // valid.
            text[i] = ' ';
            changed = true;
        }
    return changed;
}

} // namespace

// ---- The box ----

CHeadBorder::CHeadBorder(CHeadText* field)
    : CPaneBorder(kBorderBox)
    , itsField(field)
{
}

// Negative insets enlarge: a frame of 100 by 20 gets a box of 106 by 24.
void CHeadBorder::CalcBorderRect(Rect& r) { InsetRect(&r, -3, -2); }

void CHeadBorder::DrawBorder(const Rect& paneRect)
{
    CPaneBorder::DrawBorder(paneRect);
    Rect inside = paneRect;
    CalcBorderRect(inside);
    InsetRect(&inside, 1, 1);
    PenNormal();
    if (itsField->IsEditable() || !ShowsGrey()) {
        RGBForeColor(&kRGBWhite);
        PaintRect(&inside);
    } else {
        // The interior and the corner pixels at bottom left and top right stay light grey.
        RGBForeColor(&kLightGrey);
        PaintRect(&inside);
        RGBForeColor(&kRGBWhite);
        // QuickDraw's pen hangs below and right of its point, so the last inner row is bottom - 1.
        // Starting at bottom - 2 and stopping at right - 2 keeps the white line off the two
        // corners.
        MoveTo(inside.left, short(inside.bottom - 2));
        LineTo(inside.left, inside.top);
        LineTo(short(inside.right - 2), inside.top);
        RGBForeColor(&kShadowGrey);
        MoveTo(short(inside.left + 1), short(inside.bottom - 1));
        LineTo(short(inside.right - 1), short(inside.bottom - 1));
        LineTo(short(inside.right - 1), short(inside.top + 1));
    }
    ForeColor(blackColor);
}

// ---- The field ----

void CHeadText::Init(CEditDoc* document)
{
    itsDocument = document;
    emptyHighlight = true;
    SteFeatureFlag(kSteFeatureNoKeyScript, 1, itsEngine);
    SetRedrawAllOnResize(true);
    SetBorder(new CHeadBorder(this));
}

void CHeadText::GetTitle(CGeneralText* pane, Str255 title)
{
    // Set first, so a null pane or one without a text handle gives an empty title.
    title[0] = 0;
    Handle text = pane ? pane->GetTextHandle() : nullptr;
    if (!text)
        return;
    const long length = std::min<long>(pane->GetTextLength(), kMaxTitleLength);
    title[0] = uint8_t(length);
    std::memcpy(title + 1, *text, size_t(length));
}

void CHeadText::ClearEmptyHighlight()
{
    if (!emptyHighlight)
        return;
    emptyHighlight = false;
    InvalidateFrame();
}

void CHeadText::SetTextBytes(const void* bytes, long length, bool redraw)
{
    CSteText::SetTextBytes(bytes, length, redraw);
    emptyHighlight = length == 0;
}

void CHeadText::ReplaceStyledRange(const void* bytes, long length, bool redraw)
{
    // A deletion has length 0 and leaves the flag alone, so erasing the last character does not
    // bring the bar back at once.
    if (length >= 1)
        emptyHighlight = false;
    CSteText::ReplaceStyledRange(bytes, length, redraw);
}

void CHeadText::ReserveTextMemory(long length, long styleLength, bool replacingSelection)
{
    CSteText::ReserveTextMemory(length, styleLength, replacingSelection);
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    // With 195 characters, 10 of them selected, inserting 15 over the selection gives 195 + 15 -
    // 10 = 200 and passes; inserting them beside it gives 210 and is refused.
    const long after = GetTextLength() + length - (replacingSelection ? end - start : 0);
    if (after <= kMaxTitleLength)
        return;
    fw::SetArrowCursor();
    if (!gInBackground)
        ShowMessageAlert(GetWindow(), kTitleTooLongMessage);
    // Raised in the background too, where no alert is shown; returning instead would let the
    // caller go on with the insertion.
    RaiseException(kSilentErr, 0);
}

void CHeadText::SetEditable(bool editable, bool selectable, bool stylable)
{
    const bool was = IsEditable();
    CSteText::SetEditable(editable, selectable, stylable);
    // The resulting state is compared, not the argument, and both parts are redrawn because box
    // and field each take their colour from it.
    if (was != IsEditable()) {
        InvalidateBorder();
        InvalidateFrame();
    }
}

void CHeadText::DrawIfVisible(const Rect* area)
{
    if (!IsReallyVisible())
        return;
    Rect r;
    FrameToPortRect(frame, r);
    RGBColor oldBack;
    GetBackColor(&oldBack);
    const RGBColor& back = !IsEditable() && ShowsGrey() ? kLightGrey : kRGBWhite;
    RGBBackColor(&back);
    EraseRect(&r);
    if (emptyHighlight) {
        if (active) {
            // With this bit clear, InvertRect swaps the background colour for the user's highlight
            // colour, which is why the field is erased first. QuickDraw sets the bit again after
            // the call, so every drawing of the bar must clear it.
            LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteBitMask));
            InvertRect(&r);
        }
    } else {
        CSteText::DrawIfVisible(area);
    }
    RGBBackColor(&oldBack);
}

void CHeadText::HandleClickEvent(MouseInfo* info)
{
    if (emptyHighlight)
        return;
    CSteText::HandleClickEvent(info);
}

void CHeadText::LowerIdleSleep(int32_t* ticks)
{
    if (emptyHighlight) {
        // No caret blinks over the bar.
        *ticks = int32_t(GetCaretTime());
        return;
    }
    CSteText::LowerIdleSleep(ticks);
}

void CHeadText::MakeActive()
{
    CSteText::MakeActive();
    // The bar is drawn only while the field is active, so gaining or losing that state needs a
    // redraw.
    if (emptyHighlight)
        InvalidateFrame();
}

void CHeadText::MakeInactive()
{
    CSteText::MakeInactive();
    if (emptyHighlight)
        InvalidateFrame();
}

bool CHeadText::BecomeTarget(bool become)
{
    if (become) {
        // The flag is worked out afresh only when focus or a drag arrives from elsewhere; a field
        // that is already the target keeps what typing left.
        if (gTarget != this && gDropTarget != this)
            emptyHighlight = GetTextLength() == 0;
    } else {
        // A title left scrolled would hide its beginning once the focus is gone.
        ScrollToPosition(Point32 {}, true);
    }
    return CSteText::BecomeTarget(become);
}

void CHeadText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    const int32_t modifiers = event ? event->modifiers : 0;
    const bool command = modifiers & cmdKey;
    const bool control = modifiers & controlKey;
    if (!command) {
        // These keys scroll nothing here; the body gets them, and they are swallowed when there is
        // no body.
        switch (keyCode) {
        case kHomeKeyCode:
        case kPageUpKeyCode:
        case kEndKeyCode:
        case kPageDownKeyCode:
            if (CWindow* window = GetWindow())
                if (CView* body = window->FindSubviewByID(kBodyViewID))
                    body->HandleKeyDown(character, keyCode, event);
            return;
        default:
            break;
        }
    }
    if (!command && !control) {
        switch (uint8_t(character)) {
        case 3:
        case 9:
        case 13: {
            // Enter and Return move the focus on as Tab does.
            EventRecord tab {};
            if (event)
                tab = *event;
            // Only the character byte changes, in a copy of the event: Return's 0x240D becomes
            // 0x2409, with the key code kept.
            tab.message = (tab.message & ~0xFF) | 9;
            if (itsSupervisor)
                itsSupervisor->HandleKeyDown(9, keyCode, &tab);
            return;
        }
        case 5:
            if (itsSupervisor)
                itsSupervisor->HandleKeyDown(character, keyCode, event);
            return;
        case 27:
            // Escape and Clear both send character 27, so only the key code tells them apart.
            if (keyCode == kEscapeKeyCode && itsSupervisor)
                itsSupervisor->HandleKeyDown(character, keyCode, event);
            return; // the keypad's Clear key
        default:
            break;
        }
    }
    // Command keys need not insert anything, so they leave the bar in place.
    if (!command)
        ClearEmptyHighlight();
    CSteText::HandleKeyDown(character, keyCode, event);
}

void CHeadText::DoClipboardCommand(long command)
{
    const bool paste = IsPaste(command);
    if (paste)
        ClearEmptyHighlight();
    CSteText::DoClipboardCommand(command);
    if (!paste)
        return;
    const long length = std::min<long>(GetTextLength(), kMaxTitleLength);
    Handle text = GetTextHandle();
    if (!text || length == 0)
        return;
    // Cleaned in a copy, since ReplaceRange changes the very text the handle holds.
    std::string cleaned(*text, size_t(length));
    if (!SpacesForBreaks(cleaned.data(), length))
        return;
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    ReplaceRange(0, length, cleaned.data(), length, nullptr, false);
    // The replacement covers the whole title, so the selection the paste left has to be put back.
    SetSelection(start, end, true);
    ScrollToSelection();
}

void CHeadText::DropDone(CDragDropHandler* handler)
{
    // Both steps come before the base inserts the scratch text: a refused drop leaves the title
    // untouched, and no second pass is needed as after a paste. Moving 20 selected characters
    // within a title of 190 counts as 190 + 20 - 20.
    if (itsDropScratch) {
        // A drop is held to the title's length as typing is; a move within the title keeps it.
        ReserveTextMemory(itsDropScratch->textLength, 0, handler && handler->IsMoveWithinSource());
        SpacesForBreaks(reinterpret_cast<char*>(SteTextOf(itsDropScratch)), itsDropScratch->textLength);
    }
    CSteText::DropDone(handler);
    if (emptyHighlight && GetTextLength() > 0) {
        emptyHighlight = false;
        InvalidateFrame();
    }
}

void CHeadText::HandleCommand(long command)
{
    if (command == kFindStringCommand || command == kReplaceStringCommand) {
        long start = 0, end = 0;
        GetSelectionRange(start, end);
        if (start == end || !itsDocument)
            return;
        Str255 text;
        // A Pascal string's length byte holds at most 255.
        const long length = std::min<long>(end - start, 255);
        text[0] = uint8_t(length);
        std::memcpy(text + 1, *GetTextHandle() + start, size_t(length));
        itsDocument->SetFindString(text, command == kReplaceStringCommand);
        return;
    }
    CSteText::HandleCommand(command);
}

void CHeadText::EnableMenuCommands()
{
    CSteText::EnableMenuCommands();
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    // The same selection test as in HandleCommand, which ignores both commands when nothing is
    // selected.
    if (start != end && gMenuBar) {
        gMenuBar->EnableCommand(kFindStringCommand);
        gMenuBar->EnableCommand(kReplaceStringCommand);
    }
}
