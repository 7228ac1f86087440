// Dialog text fields.
#include "views/DialogText.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Utilities.h"
#include "platform/dialogs/dialogs.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "views/Dialog.h"
#include "views/PaneBorder.h"
#include "views/Panorama.h"
#include "views/TextUtilities.h"
#include "views/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Text fields that check their own contents and share the keyboard with their dialog. Keys that
// belong to the dialog go up to the supervisor, and others edit the text and are broadcast. Losing
// the focus runs CheckEntry, which can refuse and show an alert. The enabled, read-only and
// editable states all pass through SetReadOnly, which uses wantsClicks as its record of the
// current state.
constexpr uint8_t kEnterChar = 3, kTabChar = 9, kReturnChar = 13, kEscapeChar = 27;

} // namespace

CDialogText::CDialogText() { SetTextFlag(kTextStylable, false); }

CDialogText::CDialogText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap, bool styled, bool drawInactive, bool req,
    long maxLen, bool check)
    : CMLText(
        enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap, styled, drawInactive)
{
    // Follows the base constructor, so it overrides the styled argument: the field ends up
    // unstylable either way.
    SetTextFlag(kTextStylable, false);
    required = req;
    maxLength = maxLen;
    checkOnExit = check;
    AddFocusBorder();
}

// Unlike the full constructor, this sets the validation itself: an empty field is accepted, the
// length limit is 2147483647, and leaving the field is checked.
void CDialogText::InitDialogText(CView* enclosure, CBureaucrat* supervisor, short width, short height,
    long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap, bool styled, bool drawInactive)
{
    CMLText::Init(
        enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap, styled, drawInactive);
    required = false;
    maxLength = kMaxSInt32;
    checkOnExit = true;
    SetTextFlag(kTextStylable, false);
    AddFocusBorder();
}

void CDialogText::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    CMLText::InitFromTemplate(enclosure, supervisor, data);
    // This class's part of the template is 8 bytes: required at 46, checkOnExit at 48 and
    // maxLength at 50. One check after the reads covers all three, and a template that is too
    // short raises eofErr.
    data.seek(46);
    required = data.s16() != 0;
    checkOnExit = data.s16() != 0;
    maxLength = data.s32();
    if (!data.ok())
        RaiseException(eofErr, 0);
    SetTextFlag(kTextStylable, false);
    AddFocusBorder();
}

// ---- Keys and focus

void CDialogText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    uint8_t c = uint8_t(character);
    // Character 27 also comes from the Clear key, so Escape is recognised by its key code as well.
    // These keys are not broadcast as edits, and without a supervisor they are dropped.
    if (c == kEnterChar || c == kTabChar || c == kReturnChar
        || (c == kEscapeChar && keyCode == kEscapeKeyCode)) {
        if (itsSupervisor)
            itsSupervisor->HandleKeyDown(character, keyCode, event);
        return;
    }
    CMLText::HandleKeyDown(character, keyCode, event);
    long id = GetViewID();
    // The id is a local, so receivers may use the pointer only during the broadcast.
    BroadcastChange(kDialogTextEdited, &id);
}

bool CDialogText::BecomeTarget(bool become)
{
    CWindow* window = GetWindow();
    bool windowVisible = window && window->IsVisible();
    // CheckEntry comes last because it can put up an alert; a hidden window or an inactive field
    // gives up the focus unchecked.
    if (!become && windowVisible && checkOnExit && IsReallyActive() && !CheckEntry())
        return false;
    if (!CMLText::BecomeTarget(become))
        return false;
    // A modal run disables the menus, so menu 3 is enabled only while a field has the focus.
    if (windowVisible && window->IsModal() && gMenuBar) {
        if (become)
            gMenuBar->EnableMenu(3);
        else
            gMenuBar->DisableMenu(3);
    }
    return true;
}

bool CDialogText::CanBecomeTarget()
{
    if (!(canBeTarget && IsReallyVisible()))
        return false;
    Rect32 r;
    GetVisibleRect(r);
    bool empty = r.right <= r.left || r.bottom <= r.top;
    // A field scrolled out of sight can still take the focus if it lies directly in a panorama,
    // which can bring it into view.
    return !empty || dynamic_cast<CPanorama*>(itsEnclosure) != nullptr;
}

void CDialogText::SetOptionFlag(bool on)
{
    if (!itsBorder)
        SetEditableField(true);
    SetEnabled(on);
}

void CDialogText::DrawIfVisible(const Rect* area)
{
    if (enabled)
        CMLText::DrawIfVisible(area);
}

// ---- Validation

void CDialogText::SetValidation(bool req, long maxLen)
{
    required = req;
    maxLength = maxLen;
}

void CDialogText::MakeEditable(bool editable)
{
    // Enabling comes first, because SetEnabled clears the read-only state and would undo an
    // editable value of false set before it.
    if (!enabled)
        SetEnabled(true);
    SetEditableField(editable);
}

void CDialogText::GetTextString(Str255 buffer)
{
    long n = std::min<long>(GetTextLength(), 255);
    Handle text = CopyTextRange(0, n);
    // A Str255 holds 255 characters at most, so longer text is cut. The count is also held to the
    // size of the copied handle, so the copy cannot read past its end.
    n = std::min<long>(n, GetHandleSize(text));
    std::memcpy(buffer + 1, *text, size_t(n));
    buffer[0] = uint8_t(n);
    DisposeHandle(text);
}

bool CDialogText::CheckEntry()
{
    long length = GetTextLength();
    if (required && length == 0) {
        ShowValidationAlert(1);
        return false;
    }
    if (length <= maxLength)
        return true;
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%ld", maxLength);
    Str255 number;
    // Builds a Pascal string: a limit of 40 gives the length byte 2, then the characters 4 and 0.
    // It becomes parameter 1, with the other three put back as read.
    number[0] = uint8_t(n);
    std::memcpy(number + 1, digits, size_t(n));
    Str255 p0, p1, p2, p3;
    GetParamText(p0, p1, p2, p3);
    ParamText(p0, number, p2, p3);
    ShowValidationAlert(2);
    return false;
}

// Selects the text so that typing replaces the rejected entry. The message is expanded before
// ParamText stores the result as parameter 0, since it may use the old parameters itself.
void CDialogText::ShowValidationAlert(short index)
{
    SelectAll(true);
    // The message shows with its own parameters filled in ("at most 40 characters").
    Str255 message, expanded;
    GetIndString(message, kValidationStrings, index);
    ExpandParamText(message, expanded);
    Str255 p0, p1, p2, p3;
    GetParamText(p0, p1, p2, p3);
    ParamText(expanded, p1, p2, p3);
    CentreResourceRect(FourCC("ALRT"), kValidationAlertID);
    InitCursor();
    Alert(kValidationAlertID, nullptr);
}

// ---- Borders and editing

void CDialogText::AddFocusBorder()
{
    auto* border = new CPaneBorder(kBorderBox);
    border->SetMargins(Rect { -2, -2, 2, 2 });
    SetBorder(border);
}

void CDialogText::SetReadOnly(bool readOnly)
{
    if (readOnly) {
        if (!wantsClicks)
            return;
        SetWantsClicks(false);
        SetCanBecomeTarget(false);
        // The field stops accepting the focus before it gives it up, then tabs onward. If it still
        // holds the focus after that, the supervisor is asked to take it.
        if (gTarget == this) {
            if (auto* dialog = dynamic_cast<CDialog*>(GetWindow()))
                dialog->TabToNextField(true);
            if (gTarget == this && itsSupervisor)
                itsSupervisor->BecomeTarget(true);
        }
        InvalidateBorder();
        return;
    }
    if (wantsClicks)
        return;
    bool editable = false, selectable = false, stylable = false;
    GetEditFlags(editable, selectable, stylable);
    // Only selectable is forced on; the other two flags go back as they were read.
    SetEditable(editable, true, stylable);
    InvalidateBorder();
}

void CDialogText::SetEnabled(bool on)
{
    if (enabled == on)
        return;
    SetReadOnly(!on);
    // Names the base version because this class's own SetOptionFlag calls SetEnabled and would
    // come straight back here.
    CMLText::SetOptionFlag(on);
}

void CDialogText::SetEditableField(bool editable)
{
    SetReadOnly(!editable);
    if (editable) {
        if (!itsBorder)
            AddFocusBorder();
        InvalidateBorder();
    } else {
        // The border's area has to be invalidated while the border still exists; after its removal
        // the old frame could stay on screen.
        InvalidateBorder();
        SetBorder(nullptr);
    }
}
