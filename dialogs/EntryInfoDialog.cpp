/*
 * Runs the modeless information window of one topic or page. Its label and check box commands
 * change the entry directly, and database notices arriving in OnProviderChange refresh the items
 * they affect or close the window once the entry is gone. To receive them the dialog depends on
 * the entry, its database and its parent topic, and a moved page makes it switch to the new
 * parent. ShowEntryInfoDialog finds or builds the dialog through the document's list, which the
 * destructor leaves again.
 */
#include "dialogs/EntryInfoDialog.h"

#include "database/ChangeInfo.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "dialogs/DialogItemText.h"
#include "dialogs/TextStatistics.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/dates.h"
#include "views/Buttons.h"
#include "views/Dialog.h"
#include "views/PDialogText.h"
#include "views/PPopupPane.h"

#include <memory>
#include <string>

namespace {

constexpr short kStrings = 600;
constexpr short kTitlePrefix = 39;
constexpr short kTitleSuffix = 40;
constexpr short kSystemFont = 0;
constexpr short kTextSize = 10;
constexpr short kGeneralHeading = 2;
constexpr short kCountsHeading = 14;
constexpr short kTextFileKind = 2;
constexpr short kWebPageFileKind = 5;
constexpr short kDocumentMenus[] = { 1101, 1102 };

// Enables or dims an item; in an inactive window only its flag is set, for the window's next
// activation.
void SetPaneActive(CView* pane, bool on)
{
    if (!pane || pane->GetActiveFlag() == on)
        return;
    if (CView* enclosure = pane->GetEnclosure(); enclosure && enclosure->IsReallyActive()) {
        if (on)
            pane->MakeActive();
        else
            pane->MakeInactive();
    } else {
        pane->SetActiveFlag(on);
    }
}

TextStatistics CountHandle(Handle text)
{
    // The handle must not be null, as it is dereferenced at once; its size is the byte count of
    // the text.
    return CountTextStatistics(reinterpret_cast<const uint8_t*>(*text), size_t(GetHandleSize(text)));
}

void AppendPString(std::string& out, ConstStr255Param s)
{
    // A Pascal string has its length in byte 0 and its characters from byte 1.
    out.append(reinterpret_cast<const char*>(s + 1), s[0]);
}

} // namespace

CDlogInfo::~CDlogInfo()
{
    // Without this the list would keep a dangling pointer that FindEntryInfoDialog would follow.
    // The list must therefore outlive its dialogs.
    if (itsDialogs)
        itsDialogs->RemoveItem(this);
}

void CDlogInfo::Init(CBureaucrat* document, CDBEntry* entry, CList<CDlogInfo>* dialogs)
{
    itsEntry = entry;
    // The topic or page pointer set here steers the rest of the class: a set itsTopic means the
    // topic layout and commands. itsPage stays null for an entry that is neither, so code for
    // pages tests it separately.
    itsTopic = entry->IsTopic() ? static_cast<CDBTopic*>(entry) : nullptr;
    itsPage = itsTopic ? nullptr : dynamic_cast<CDBPage*>(entry);
    itsDataBase = entry->GetDataBase();
    InitWithTextFont(itsTopic ? kTopicInfoDialogID : kPageInfoDialogID, kSystemFont, kTextSize, document);
    itsDialogs = dialogs;

    itsCreatedItem = DialogTextItem(this, kInfoCreatedItem);
    itsModifiedItem = DialogTextItem(this, kInfoModifiedItem);
    itsLabelPopup = dynamic_cast<CPPopupPane*>(FindViewByID(kInfoLabelItem));
    itsLockedBox = dynamic_cast<CCheckBox*>(FindViewByID(kInfoLockedItem));
    itsEncryptedBox = dynamic_cast<CCheckBox*>(FindViewByID(kInfoEncryptedItem));
    if (itsTopic) {
        itsCountItem = DialogTextItem(this, kInfoCountItem);
    } else {
        itsParentItem = DialogTextItem(this, kInfoParentItem);
        // Relies on the paragraph, word and character items having consecutive IDs, 18 to 20.
        for (short i = 0; i < 3; ++i)
            itsCountItems[i] = DialogTextItem(this, kInfoParagraphsItem + i);
        StyleTextItem(this, kCountsHeading, kSystemFont, kTextSize, bold);
    }
    StyleTextItem(this, kGeneralHeading, kSystemFont, kTextSize, bold);
    // The label menu is the application's; without one the popup stays empty.
    if (itsLabelPopup) {
        itsLabelPopup->SetDrawFont(kSystemFont, kTextSize);
        if (gMenuBar && gMenuBar->GetMenuRef(kLabelMenuID))
            itsLabelPopup->UseAppMenu(kLabelMenuID);
    }
    // Comes before FillItems, because ShowParentName reads itsParent.
    FollowParent(entry->GetParent());
    DependUpon(entry);
    // The root topic is itself the database, so its dialog must not depend on the same object
    // twice.
    if (itsDataBase && itsDataBase != entry)
        DependUpon(itsDataBase);
    FillItems();
}

void CDlogInfo::FillItems()
{
    ShowDates();
    ShowLabel(itsEntry->GetLabel());
    ShowLockState(itsEntry->GetLocked());
    ShowParentLock();
    ShowTitle();
    if (itsTopic)
        ShowEntryCount();
    else
        ShowParentName();
}

void CDlogInfo::ShowDates()
{
    auto show = [this](short item, uint32_t date) {
        // A date of 0 empties the item, so no earlier date is left standing after a refresh.
        SetItemTextUTF8(this, item, date ? qb::text::FormatDate(date, shortDate) : std::string());
    };
    show(kInfoCreatedItem, itsEntry->GetCreationDate());
    show(kInfoModifiedItem, itsEntry->GetModificationDate());
}

void CDlogInfo::ShowTitle()
{
    Str255 part;
    std::string title;
    GetIndString(part, kStrings, kTitlePrefix);
    AppendPString(title, part);
    itsEntry->GetName(part);
    AppendPString(title, part);
    GetIndString(part, kStrings, kTitleSuffix);
    AppendPString(title, part);
    // The length byte of a Pascal string holds at most 255, so a longer title loses its end: a
    // prefix of 10, a name of 250 and a suffix of 5 make 265 bytes, of which 255 stay.
    if (title.size() > 255)
        title.resize(255);
    Str255 pascal;
    pascal[0] = uint8_t(title.size());
    title.copy(reinterpret_cast<char*>(pascal + 1), title.size());
    if (CWindow* window = GetWindow())
        window->SetTitle(pascal);
}

void CDlogInfo::ShowLabel(short label)
{
    if (!itsLabelPopup || !gMenuBar || !itsLabelPopup->GetMenu())
        return;
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    // Label 3 is looked up as command 14003. The results start at zero, and an item found in a
    // menu other than the label menu is ignored, since its number would mean nothing in this
    // popup.
    gMenuBar->ItemForCommand(cmdFirstLabel + label, &menuID, &menu, &item);
    if (menuID == kLabelMenuID && item > 0) {
        itsLabelPopup->SelectItem(item);
        itsLabelPopup->Redraw();
    }
}

// The check boxes show the entry's state; the label and the encryption of a locked entry
// cannot change.
void CDlogInfo::ShowLockState(bool locked)
{
    if (itsLockedBox)
        itsLockedBox->SetValue(locked ? 1 : 0);
    if (itsEncryptedBox)
        itsEncryptedBox->SetValue(itsEntry->IsEncrypted() ? 1 : 0);
    SetPaneActive(itsLabelPopup, !locked);
    SetPaneActive(itsEncryptedBox, !locked);
}

// An entry's own lock is moot below a locked topic, and the root has none to give.
void CDlogInfo::ShowParentLock()
{
    CDBTopic* parent = itsEntry->GetParent();
    SetPaneActive(itsLockedBox, parent && !parent->GetLocked());
}

void CDlogInfo::ShowEntryCount()
{
    if (itsTopic)
        SetItemTextUTF8(this, kInfoCountItem, std::to_string(itsTopic->CountEntries(nullptr)));
}

void CDlogInfo::ShowParentName()
{
    if (!itsParentItem)
        return;
    Str255 name;
    // Starting from an empty name also clears the old one when a page moves directly below the
    // root.
    name[0] = 0;
    // The root topic is the database, which has no name to show.
    if (itsParent && itsParent->GetParent())
        itsParent->GetName(name);
    itsParentItem->SetTextFromStr255(name);
}

void CDlogInfo::FollowParent(CDBTopic* parent)
{
    // An unchanged parent returns early, so the dependency on it is not added a second time.
    // Otherwise the old parent is released before the new one is taken, and a null parent simply
    // leaves none.
    if (parent == itsParent)
        return;
    // The database is listened to for itself.
    if (itsParent && itsParent != itsDataBase)
        CancelDependency(itsParent);
    itsParent = parent;
    if (itsParent && itsParent != itsDataBase)
        DependUpon(itsParent);
}

void CDlogInfo::ShowTextCounts(Handle text)
{
    if (!itsPage)
        return;
    TextStatistics counts;
    short kind = itsPage->GetFileKind();
    if (kind == kTextFileKind || kind == kWebPageFileKind) {
        // Live text is counted as given and stays the caller's; only without it is the stored text
        // fetched.
        if (text) {
            counts = CountHandle(text);
        } else {
            std::unique_ptr<CFlavoredText> getter(itsPage->NewTextGetter());
            // Without a getter or stored text the items keep what they showed before.
            if (!getter)
                return;
            bool isCopy = false;
            Handle stored = getter->GetFlavorHandle(FourCC("TEXT"), &isCopy);
            if (!stored)
                return;
            counts = CountHandle(stored);
            // Only a copy is ours to dispose of. The getter stays alive until the counting is
            // done, as the handle may belong to it.
            if (isCopy)
                DisposeHandle(stored);
        }
    }
    // The order must match the item IDs, paragraphs first.
    const long values[3] = { counts.paragraphs, counts.words, counts.characters };
    for (short i = 0; i < 3; ++i)
        SetItemTextUTF8(this, kInfoParagraphsItem + i, std::to_string(values[i]));
}

void CDlogInfo::HandleCommand(long command)
{
    if (command >= cmdFirstLabel && command <= cmdLastLabel) {
        // Command 14003 sets label 3.
        itsEntry->SetLabel(short(command - cmdFirstLabel));
        ShowLabel(itsEntry->GetLabel()); // a refused change shows the label kept
        return;
    }
    // Topics and pages have separate commands, so a page's dialog passes a topic's lock command on
    // to the base class.
    bool lockCommand = command == (itsTopic ? cmdTopicLocked : cmdPageLocked);
    bool encryptCommand = command == (itsTopic ? cmdTopicEncrypted : cmdPageEncrypted);
    if (lockCommand || encryptCommand) {
        // Toggles the entry's own state, not the value of the check box, which may differ from it.
        if (lockCommand)
            itsEntry->SetLocked(!itsEntry->GetLocked());
        else
            itsEntry->SetEncrypted(!itsEntry->IsEncrypted());
        ShowLockState(itsEntry->GetLocked()); // the box clicked shows what the entry kept
        return;
    }
    CPDLOGDirector::HandleCommand(command);
}

void CDlogInfo::WindowActivated()
{
    if (gMenuBar)
        for (short menu : kDocumentMenus)
            gMenuBar->DisableMenu(menu);
    CPDLOGDirector::WindowActivated();
}

bool CDlogInfo::LeftDataBase() const { return itsEntry->GetDataBase() != itsDataBase; }

// The notice names this entry or one of its topics.
bool CDlogInfo::Concerns(const void* info) const
{
    // Walks from the entry up to the root: for a page in topic T, a notice naming T matches at the
    // second step. A notice without an entry matches nothing.
    const CDBEntry* named = static_cast<const DBChangeInfo*>(info)->entry1;
    for (const CDBEntry* e = itsEntry; e && named; e = e->GetParent())
        if (e == named)
            return true;
    return false;
}

void CDlogInfo::CloseSelf() { Close(false); }

void CDlogInfo::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    uint32_t code = uint32_t(reason);
    // Other notices, and database notices without a change record, go to the base class, so the
    // code below can rely on `change`.
    if (!dbnotice::IsDataBaseNotice(code) || !info) {
        CPDLOGDirector::OnProviderChange(provider, reason, info);
        return;
    }
    auto* change = static_cast<DBChangeInfo*>(info);
    using namespace dbnotice;
    // The entry goes with any of its topics, and the notices of a deferral bracket may arrive
    // merged: whatever the notice, a dialog whose entry left the database closes.
    bool leaving = (code == kTopicLeaving || code == kPageLeaving) && Concerns(info);
    bool deleted = (code == kTopicDataDeleted || code == kPageDataDeleted) && Concerns(info);
    // Tested before any item is refreshed, and nothing more is done with the dialog after closing.
    if (leaving || deleted || LeftDataBase()) {
        CloseSelf();
        return;
    }
    bool mine = change->entry1 == itsEntry;
    switch (code) {
    case kDataBaseChanged:
    case kTopicContentsChanged:
        // A merged notice: anything may have changed.
        if (itsPage && itsEntry->GetParent() != itsParent)
            FollowParent(itsEntry->GetParent());
        // The new parent must be in place before this. The text counts are not part of it; they
        // are taken only by ShowTextCounts.
        FillItems();
        break;
    case dbnotice::kTopicLocked:
    case dbnotice::kTopicEncrypted:
    case dbnotice::kPageLocked:
    case dbnotice::kPageEncrypted:
    case kKeyLoaded:
        // A lock anywhere above the entry decides both its own lock and its parent's.
        if (code == kKeyLoaded || Concerns(info)) {
            ShowLockState(itsEntry->GetLocked());
            ShowParentLock();
        }
        break;
    case kTopicLabel:
    case kPageLabel:
        if (mine)
            ShowLabel(change->newLabel);
        break;
    case kTopicRenamed:
        if (mine)
            ShowTitle();
        else if (itsPage && change->entry1 == itsParent)
            ShowParentName();
        break;
    case kPageRenamed:
        if (mine)
            ShowTitle();
        break;
    case kPageTouched:
        // Not limited to this entry: whichever page was touched, the dates are simply read again.
        ShowDates();
        break;
    case kPageMoved:
        // The parent is switched first, since the name and lock shown next come from it.
        if (mine && itsEntry->GetParent() != itsParent) {
            FollowParent(itsEntry->GetParent());
            ShowParentName();
            ShowParentLock();
            ShowLockState(itsEntry->GetLocked());
        }
        // A moved page can change a topic's count, so topic dialogs go on to the recount; for a
        // page dialog nothing further happens there.
        [[fallthrough]];
    case kTopicRemoved:
    case kTopicAdded:
    case kTopicMoved:
    case kPageRemoved:
    case kPageAdded:
        // The count covers all levels, so it is taken afresh without checking where the change
        // happened.
        if (itsTopic) {
            ShowEntryCount();
            ShowDates();
        }
        break;
    default:
        break;
    }
}

CDlogInfo* FindEntryInfoDialog(CList<CDlogInfo>* dialogs, CDBEntry* entry)
{
    if (!dialogs)
        return nullptr;
    // The list counts from 1, so the last item is at GetNumItems().
    for (long i = 1; i <= dialogs->GetNumItems(); ++i)
        if (CDlogInfo* dialog = dialogs->ItemAt(i); dialog->GetEntry() == entry)
            return dialog;
    return nullptr;
}

CDlogInfo* ShowEntryInfoDialog(
    CBureaucrat* document, CList<CDlogInfo>* dialogs, CDBEntry* entry, Handle liveText)
{
    CDlogInfo* dialog = FindEntryInfoDialog(dialogs, entry);
    if (!dialog) {
        dialog = new CDlogInfo;
        try {
            // The dialog joins the list only after this succeeds, so a failed one is deleted here
            // without ever being offered for reuse.
            dialog->Init(document, entry, dialogs);
        } catch (...) {
            delete dialog;
            throw;
        }
        if (dialogs)
            dialogs->AppendItem(dialog);
    }
    // Runs for a reused dialog as well, so asking for the information again brings the counts up
    // to date with the text passed in.
    if (!entry->IsTopic())
        dialog->ShowTextCounts(liveText);
    if (CWindow* window = dialog->GetWindow())
        window->Show();
    dialog->StartModeless();
    return dialog;
}
