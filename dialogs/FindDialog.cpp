/*
 * Copies the find state into the dialog's items, reads it back when the dialog ends, and closes
 * the sheet in two stages. Init fills the items from the target's state, and StoreItems is its
 * mirror image. FinishDialog does the storing and notifying once, guarded by the finished flag.
 * HandleCommand then hides the window and queues cmdClose.
 */
#include "dialogs/FindDialog.h"

#include "framework/Chore.h"
#include "framework/Switchboard.h"
#include "platform/events/events.h"
#include "views/Buttons.h"
#include "views/Dialog.h"
#include "views/DialogText.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kOptionItems = 4;
constexpr short kScopes = 4;
constexpr long kItemCommandBase = 5000; // the options and scopes carry 5000 + their item

CDialogText* TextItem(CDirector* director, short item)
{
    return dynamic_cast<CDialogText*>(director->FindViewByID(item));
}

CButton* ButtonItem(CDirector* director, short item)
{
    return dynamic_cast<CButton*>(director->FindViewByID(item));
}

} // namespace

void CDlogFind::Init(CBureaucrat* document, CWindow* parent, const FindDialogTarget& findTarget)
{
    target = findTarget;
    InitFromResource(kFindDialogID, document, parent);
    const FindSettings& s = *target.state;
    if (CDialogText* find = TextItem(this, kFindTextItem))
        find->SetTextFromStr255(s.findString);
    if (CDialogText* replace = TextItem(this, kReplaceTextItem))
        replace->SetTextFromStr255(s.replaceString);
    // The order must follow the item numbers 8 to 11 and match the array in StoreItems, since both
    // loops pair option i with item kMatchCaseItem + i.
    const uint8_t options[kOptionItems] = { s.matchCase, s.wholeWord, s.anyWord, s.collectHits };
    for (short i = 0; i < kOptionItems; ++i)
        if (CButton* box = ButtonItem(this, short(kMatchCaseItem + i)))
            box->SetValue(options[i] ? 1 : 0);
    // A stored scope outside 0 to 3 falls back to 0, so 7 turns on item 12 instead of addressing
    // an item past the radio buttons.
    const short scope = s.findScope >= 0 && s.findScope < kScopes ? s.findScope : 0;
    if (CButton* radio = ButtonItem(this, short(kFirstScopeItem + scope)))
        radio->SetValue(1);
    if (CDialog* dialog = GetDialog())
        dialog->SetDefaultButtonByID(cmdDialogOK);
}

void CDlogFind::StoreItems()
{
    FindSettings& s = *target.state;
    uint8_t* options[kOptionItems] = { &s.matchCase, &s.wholeWord, &s.anyWord, &s.collectHits };
    for (short i = 0; i < kOptionItems; ++i)
        if (CButton* box = ButtonItem(this, short(kMatchCaseItem + i)))
            *options[i] = box->GetValue() ? 1 : 0;
    // The first radio button that is on wins. If none is on, findScope keeps its old value.
    for (short scope = 0; scope < kScopes; ++scope) {
        CButton* radio = ButtonItem(this, short(kFirstScopeItem + scope));
        if (radio && radio->GetValue()) {
            s.findScope = scope;
            break;
        }
    }
    if (CDialogText* find = TextItem(this, kFindTextItem))
        find->GetTextString(s.findString);
    if (CDialogText* replace = TextItem(this, kReplaceTextItem))
        replace->GetTextString(s.replaceString);
}

bool CDlogFind::FinishDialog(long item, bool validate)
{
    if (finished)
        return true; // the queued close after Find, Done or Cancel
    // A refusal by the base class leaves finished false and stores nothing, so the user can
    // correct the entry and try again.
    if (!CPDLOGDirector::FinishDialog(item, validate))
        return false;
    finished = true;
    if (item == cmdDialogOK || item == cmdFindStoreOnly || item == kDismissByClose)
        StoreItems();
    if (target.prefs && itsWindow) {
        Rect content;
        itsWindow->GetContentRectGlobal(content);
        target.prefs->findDialogTop = content.top;
        target.prefs->findDialogLeft = content.left;
    }
    if (target.closed) {
        // The callback is moved out and cleared before it runs, so it cannot be called twice even
        // if it leads back here. It comes after StoreItems, so the document sees the new settings.
        auto closed = std::move(target.closed);
        target.closed = nullptr;
        closed(item == cmdDialogOK);
    }
    return true;
}

void CDlogFind::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    if (event && (event->modifiers & cmdKey)) {
        // Setting bit 0x20 lowers ASCII capitals, so 'D' (0x44) becomes 'd' (0x64) and Shift or
        // Caps Lock makes no difference.
        const char c = char(character | 0x20);
        const long command = c == 'd' ? cmdFindStoreOnly : c == 'f' ? long(cmdDialogOK) : 0;
        CDialog* dialog = GetDialog();
        if (CButton* button = command && dialog ? dialog->FindItemByID(command) : nullptr) {
            button->SimulateClick();
            return;
        }
    }
    CPDLOGDirector::HandleKeyDown(character, keyCode, event);
}

void CDlogFind::HandleCommand(long command)
{
    // Covers 5008 to 5016. Scope 3, for example, is item 15 and sends 5015.
    if (command >= kMatchCaseItem + kItemCommandBase && command <= kReplaceTextItem + kItemCommandBase)
        return; // a check box or radio button set itself
    if (command == cmdFindStoreOnly)
        FinishDialog(cmdFindStoreOnly, true);
    else
        CPDLOGDirector::HandleCommand(command);
    const bool ending = command == cmdDialogOK || command == cmdDialogCancel || command == cmdFindStoreOnly;
    // The command alone is not enough: validation may have refused it, and then the sheet must
    // stay visible.
    if (ending && finished) {
        if (itsWindow)
            itsWindow->Hide();
        // The sheet closes outside the handler that ended it.
        ScheduleTargetedChore(this, cmdClose);
    }
}
