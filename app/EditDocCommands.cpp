// The document's commands: what each does, and when its menu item is enabled and marked, over
// the states of the current page, the current topic and the shown database. The Topics menu
// enters the menu bar while the document's window is active.
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "app/AppGlobals.h"
#include "app/DocCommands.h"
#include "app/PrintPages.h"
#include "database/DataBase.h"
#include "database/FilePage.h"
#include "database/HelpDataBase.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "textpanes/SteText.h"
#include "views/DialogLibrary.h"
#include "views/Window.h"

#include <cstring>

namespace {

// kTopicsMenu doubles as the ID of the 'MENU' resource that ActivateMenus looks for. The Format
// and Sort IDs are needed because EnableMenuCommands enables or disables those two menus as a
// whole.
constexpr short kTopicsMenu = 1102, kFormatMenu = 14, kSortMenu = 17;
constexpr short kDocStrings = 600;
constexpr short kHideWindowText = 13, kShowBrowserText = 24, kHideBrowserText = 25;
constexpr short kShowRulerText = 29, kHideRulerText = 30;
constexpr short kNewTopicName = 2, kNewPageName = 1;
constexpr short kDeletePageMessage = 19, kDeleteTopicMessage = 20, kLockedTopicMessage = 21;
constexpr short kOKTitle = 1, kCancelTitle = 2;
// The one error from TrashEntry that DeleteCurrentTopic answers with a second question; every
// other error is thrown on.
constexpr OSErr kTopicHoldsLockedErr = 1005;

// Takes the item's title from string list kDocStrings. The first byte of a Str255 is its length,
// so an empty result leaves the title the item already has.
void SetText(long command, short index)
{
    Str255 text;
    GetIndString(text, kDocStrings, index);
    if (text[0])
        gMenuBar->SetCommandText(command, text);
}

// Like SetText, this uses gMenuBar without a test, so it may only be called where the bar is known
// to exist. EnableMenuCommands returns early when there is none.
void Enable(long command, bool on)
{
    if (on)
        gMenuBar->EnableCommand(command);
    else
        gMenuBar->DisableCommand(command);
}

// The topic's name as the alert's ^0.
void NameAsParam(CDBEntry* entry)
{
    // Zeroed so that a null entry yields a zero-length name, and ^0 in the alert is then replaced
    // by nothing.
    Str255 name {};
    if (entry)
        entry->GetName(name);
    const unsigned char empty[1] = { 0 };
    ParamText(name, empty, empty, empty);
}

bool SameContents(Handle a, Handle b)
{
    // Two missing handles count as equal, and a missing one differs from any real one, even an
    // empty block. So a note file without default tabs and a body without tab stops do not differ.
    if (!a || !b)
        return a == b;
    Size n = GetHandleSize(a);
    // The sizes are compared first, which keeps memcmp from reading past the end of the shorter
    // block.
    return n == GetHandleSize(b) && std::memcmp(*a, *b, size_t(n)) == 0;
}

// The n-th page (from 1) of the topic counting pages only, or null.
CDBPage* NthPage(CDBTopic* topic, int16_t n)
{
    // The cast gives null both for a null entry and for one that is not a CDBPage, so a caller
    // needs a single test.
    return topic ? dynamic_cast<CDBPage*>(topic->GetNthPage(n)) : nullptr;
}

} // namespace

// ---- Helpers ----

bool CEditDoc::WindowIsLive()
{
    return itsWindow && itsWindow->IsReallyActive() && !itsWindow->IsBlockedByModal();
}

bool CEditDoc::TabStopsDifferFromDefault()
{
    if (!itsBody || !itsNoteFile)
        return false;
    // The handle returned by ReadTabs belongs to this method and is disposed below. The one from
    // GetTabStops stays with the body and must not be disposed here.
    Handle defaults = itsNoteFile->ReadTabs(kDefaultTabsID, false);
    bool differ = !SameContents(defaults, itsBody->GetTabStops());
    if (defaults)
        DisposeHandle(defaults);
    return differ;
}

// ---- The command table ----

void CEditDoc::HandleCommand(long command)
{
    // The groups are tried in this order and the first that returns true ends the command. A
    // command claimed by one of them never reaches the ranges or the switch below.
    if (HandleMenusCommand(command) || QueuePrintCommand(this, command) || HandleFindCommand(command)
        || HandleWordServiceCommand(command))
        return;
    // Eight consecutive command numbers stand for labels 0 to 7, the label being the offset:
    // cmdFirstLabel + 3 sets label 3. EnableMenuCommands checks the items by the same offset, so
    // the numbers must stay consecutive.
    if (command >= cmdFirstLabel && command <= cmdFirstLabel + 7) {
        if (!FW_CHECK(curPage, "curPage"))
            return;
        curPage->SetLabel(short(command - cmdFirstLabel));
        return;
    }
    // Five consecutive commands carry sort keys 0 to 4 as their offset, which must agree with the
    // GetSortKey comparison in EnableMenuCommands.
    if (command >= cmdFirstSortKey && command <= cmdFirstSortKey + 4) {
        if (curTopic)
            curTopic->SortEntries(uint8_t(command - cmdFirstSortKey));
        return;
    }
    // Offsets 0 to 2 are stored in lineEnding as they are. Nothing is converted at this point; the
    // document is only marked dirty so that the choice can be saved.
    if (command >= cmdFirstLineEnding && command <= cmdFirstLineEnding + 2) {
        lineEnding = int8_t(command - cmdFirstLineEnding);
        SetDirty(true);
        return;
    }
    switch (command) {
    case cmdSaveNotes: {
        // The previous setting is remembered and put back on both the normal and the throwing
        // path, so a caller that had already turned critical allocation on keeps it.
        bool critical = gApplication && gApplication->CriticalAllocation();
        if (gApplication)
            gApplication->SetCriticalAllocation(true);
        try {
            auto* filePage = dynamic_cast<CDBPageFileAlias*>(curPage);
            // Reloading and committing are alternatives: when the file behind the current page is
            // reported newer, the page is reloaded and the pane's contents are not committed.
            if (filePage && filePage->IsFileNewer())
                ReloadExternalPage();
            else
                CommitPage(false);
            // The databases are flushed before the note file, so that what they pass on to the
            // file goes out in the same save. With a read-only file the page is still committed or
            // reloaded, but nothing is flushed.
            if (!IsNoteFileReadOnly()) {
                if (itsNoteDataBase)
                    itsNoteDataBase->Flush();
                if (helpDataBase)
                    helpDataBase->Flush();
                if (itsNoteFile)
                    itsNoteFile->Flush();
            }
        } catch (...) {
            if (gApplication)
                gApplication->SetCriticalAllocation(critical);
            throw;
        }
        if (gApplication)
            gApplication->SetCriticalAllocation(critical);
        return;
    }
    case cmdSortSubmenu:
    case cmdLabelSubmenu:
    case cmdCaseSubmenu:
    case cmdLineEndingSubmenu:
        return; // submenu parents: only enabled
    case cmdLockPage:
        if (!FW_CHECK(curPage, "curPage"))
            return;
        // Pending edits are committed under the old lock state, before the flag is flipped.
        CommitPage(false);
        curPage->SetLocked(!curPage->GetLocked());
        UpdateButtons();
        return;
    case cmdMakeDefaultTabs:
        if (!FW_CHECK(curPage, "curPage"))
            return;
        if (!IsNoteFileReadOnly() && itsBody && itsBody->GetTabStops())
            itsNoteFile->WriteTabs(kDefaultTabsID, itsBody->GetTabStops());
        return;
    case cmdUseDefaultTabs:
        if (!FW_CHECK(curPage, "curPage"))
            return;
        // This case owns the handle it reads, so it is disposed both after the tab stops are set
        // and before an exception is passed on. Without stored defaults the body is left as it is.
        if (Handle defaults = itsNoteFile ? itsNoteFile->ReadTabs(kDefaultTabsID, false) : nullptr) {
            try {
                itsBody->SetTabStops(defaults);
            } catch (...) {
                DisposeHandle(defaults);
                throw;
            }
            DisposeHandle(defaults);
            itsBody->InvalidateFrame();
        }
        return;
    case cmdNewTopic: {
        if (!curTopic || curTopic->GetLocked())
            return;
        Str255 name, defaultName;
        GetIndString(defaultName, kDocStrings, kNewTopicName);
        // The name is asked for before anything is committed or created, so a cancelled dialog
        // leaves the document untouched.
        if (!AskEntryName(name, defaultName, true))
            return;
        CommitPage(false);
        CDBTopic* parent = curTopic->GetParent();
        if (parent) {
            // The new topic becomes the next sibling of the current one: with the current topic at
            // index 3 it is inserted at 4.
            parent->NewTopic(int16_t(parent->IndexOfEntry(curTopic) + 1), nullptr, name, true);
        } else {
            // The root has no parent and so can have no sibling. The topic goes inside it instead,
            // just after the current page (page at 2, topic at 3), or first when there is no page.
            int16_t at = curPage ? int16_t(curTopic->IndexOfEntry(curPage) + 1) : int16_t(1);
            curTopic->NewTopic(at, nullptr, name, true);
        }
        return;
    }
    case cmdRenameTopic: {
        // A topic without a parent is the root, which can be neither renamed nor, below, deleted.
        if (!curTopic || curTopic->GetLocked() || !curTopic->GetParent())
            return;
        Str255 name, oldName;
        curTopic->GetName(oldName);
        if (AskEntryName(name, oldName, false))
            curTopic->SetName(name);
        return;
    }
    case cmdDeleteTopic:
        if (!curTopic || curTopic->GetLocked() || !curTopic->GetParent())
            return;
        // ParamText fills in the alerts shown after it, so the name has to be set before
        // StandardAlert is called.
        NameAsParam(curTopic);
        if (StandardAlert(kAlertStopAlert, nullptr, kDeleteTopicMessage, 0, kOKTitle, kCancelTitle, 0, 2, 0)
            == 1)
            DeleteCurrentTopic();
        return;
    case cmdToggleRuler:
        ToggleRuler();
        return;
    case cmdFormatDialog:
        FormatDialog();
        return;
    case cmdPageInfo:
        if (FW_CHECK(curPage, "curPage"))
            ShowInfoDialog(curPage);
        return;
    case cmdTopicInfo:
        if (curTopic && curTopic->GetParent())
            ShowInfoDialog(curTopic);
        return;
    case cmdGoToCurrentEntry:
        if (CDBPage* entry = shownDataBase ? shownDataBase->GetCurrentEntry() : nullptr)
            GoToEntry(entry, true, false, true);
        return;
    case cmdToggleHelp:
        // Goes to the help database unless it is already shown. When there is none, or it is on
        // screen, the command leads to the notes.
        if (helpDataBase && shownDataBase != helpDataBase)
            ShowDatabase(helpDataBase);
        else
            ShowDatabase(itsNoteDataBase);
        return;
    case cmdEncipherPage:
        if (!FW_CHECK(curPage, "curPage"))
            return;
        // Committed first, so the change of encryption applies to the page with its latest edits.
        CommitPage(false);
        curPage->SetEncrypted(!curPage->IsEncrypted());
        return;
    case cmdEncipherTopic:
        if (curTopic && curTopic->GetParent())
            curTopic->SetEncrypted(!curTopic->IsEncrypted());
        return;
    case cmdChangePassword:
        if (itsNoteDataBase)
            itsNoteDataBase->ChangePassword();
        return;
    case cmdLockTopic:
        if (curTopic && curTopic->GetParent()) {
            curTopic->SetLocked(!curTopic->GetLocked());
            UpdateButtons();
        }
        return;
    case cmdEncipherNotes:
        if (itsNoteDataBase) {
            CommitPage(false);
            itsNoteDataBase->SetEncrypted(!itsNoteDataBase->IsEncrypted());
        }
        return;
    case cmdDuplicatePage:
        if (!FW_CHECK(curPage, "curPage"))
            return;
        // The copy is taken from the page object, so what is still only in the pane has to be
        // committed before InsertCopyOf. The copy lands right behind its source: page at 4, copy
        // at 5.
        CommitPage(false);
        if (curTopic)
            curTopic->InsertCopyOf(int16_t(curTopic->IndexOfEntry(curPage) + 1), curPage, true);
        return;
    case cmdKeepSorted:
        // Exclusive-or flips the kTopicSorted bit alone and keeps the topic's other flags.
        if (curTopic && !curTopic->GetLocked())
            curTopic->SetFlags(uint16_t(curTopic->GetFlags() ^ kTopicSorted));
        return;
    case cmdDeletePage:
        if (!curPage || curPage->GetLocked())
            return;
        // Button 2 is Cancel and stops here; any other answer goes on to cmdDeletePageNow, which
        // deletes without asking. The lock is tested in this case and not in that one.
        if (StandardAlert(kAlertStopAlert, nullptr, kDeletePageMessage, 0, kOKTitle, kCancelTitle, 0, 1, 2)
            == 2)
            return;
        HandleCommand(cmdDeletePageNow);
        return;
    case cmdDeletePageNow: {
        if (!FW_CHECK(curPage, "curPage"))
            return;
        CommitPage(false);
        // The topic is asked of the page itself and not taken from curTopic, because the index
        // given to TrashEntry must be the one in the topic that holds the page.
        CDBTopic* topic = curPage->GetParent();
        if (topic)
            topic->TrashEntry(topic->IndexOfEntry(curPage), false);
        return;
    }
    case cmdNewPage:
    case cmdNewPageBefore: {
        if (!curTopic || curTopic->GetLocked())
            return;
        CommitPage(false);
        // With the current page at index 3, cmdNewPage inserts at 4 and cmdNewPageBefore at 3,
        // which pushes the current page back. Without a current page the new one is placed first.
        int16_t at = 1;
        if (curPage)
            at = int16_t(curTopic->IndexOfEntry(curPage) + (command == cmdNewPage ? 1 : 0));
        Str255 name;
        GetIndString(name, kDocStrings, kNewPageName);
        curTopic->NewPage(at, nullptr, nullptr, name, kMakeCurrent);
        return;
    }
    case cmdHideWindow:
        if (itsWindow) {
            // Visibility is read before SetWindowShown changes it, as the menu step below depends
            // on which way the toggle went.
            const bool hide = itsWindow->IsVisible();
            SetWindowShown(!hide);
            // The Topics menu leaves the bar with the window. The index test avoids removing a
            // menu that the bar does not have.
            if (hide && gMenuBar && gMenuBar->IndexOfMenu(kTopicsMenu) >= 0)
                gMenuBar->RemoveMenuFromBar(kTopicsMenu);
            else if (!hide)
                itsWindow->Select();
        }
        return;
    case cmdToggleBrowser:
    case cmdSlideBrowser:
        ToggleBrowser(command == cmdSlideBrowser);
        return;
    case cmdShowNotes:
        ShowDatabase(itsNoteDataBase);
        return;
    case cmdShowHelp:
        ShowDatabase(helpDataBase);
        return;
    case cmdShowSearchResults:
        ShowDatabase(theSearchDataBase);
        return;
    case cmdShowGlobalScrap:
        ShowDatabase(gGlobalScrapDB);
        return;
    case cmdShowTrash:
        ShowDatabase(theTrashDataBase);
        return;
    case cmdNextPage:
    case cmdPreviousPage:
    case cmdFirstPage:
    case cmdLastPage: {
        if (!FW_CHECK(curPage, "curPage"))
            return;
        // These numbers count pages only, unlike the IndexOfEntry positions used for inserting, so
        // the two must not be mixed.
        const int16_t number = curTopic ? curTopic->GetPageNumberOf(curPage) : 0;
        const int16_t count = curTopic ? curTopic->CountPages() : 0;
        // Zero means no move. On page 3 of 5, Next gives 4, Previous 2, First 1 and Last 5; on
        // page 5, Next and Last leave it at zero and nothing happens.
        int16_t to = 0;
        if (command == cmdNextPage && number < count)
            to = int16_t(number + 1);
        else if (command == cmdPreviousPage && number > 1)
            to = int16_t(number - 1);
        else if (command == cmdFirstPage && number > 1)
            to = 1;
        else if (command == cmdLastPage && number < count)
            to = count;
        if (CDBPage* page = to ? NthPage(curTopic, to) : nullptr)
            GoToEntry(page, true, false, false);
        return;
    }
    default:
        CDocument::HandleCommand(command);
    }
}

void CEditDoc::DeleteCurrentTopic()
{
    CommitPage(false);
    // Topic and parent are kept in locals, so the second attempt below works on the same topic
    // even if curTopic has changed by then.
    CDBTopic* topic = curTopic;
    CDBTopic* parent = topic ? topic->GetParent() : nullptr;
    if (!parent)
        return;
    try {
        // The first attempt passes false and may be refused with kTopicHoldsLockedErr. Only after
        // the user confirms a second alert is the call repeated with true. An exception from that
        // repeat goes straight to the caller.
        parent->TrashEntry(parent->IndexOfEntry(topic), false);
    } catch (const CException& e) {
        if (e.error != kTopicHoldsLockedErr)
            throw;
        NameAsParam(topic);
        if (StandardAlert(kAlertStopAlert, nullptr, kLockedTopicMessage, 0, kOKTitle, kCancelTitle, 0, 2, 0)
            == 1)
            parent->TrashEntry(parent->IndexOfEntry(topic), true);
    }
}

// ---- Enabling and marks ----

void CEditDoc::EnableMenuCommands()
{
    CBartender* bar = gMenuBar;
    if (!bar) {
        CDocument::EnableMenuCommands();
        return;
    }
    // Behind a modal window (a sheet among them) the document enables nothing of its own, so
    // the keys of its items reach the modal window; the Topics menu's items are not dimmed
    // by the menu bar and are dimmed here.
    EnableMenusCommands();
    // The inherited method runs before the two print commands are disabled; in the other order it
    // could enable them again.
    if (!WindowIsLive()) {
        for (long c : { long(cmdNewTopic), long(cmdRenameTopic), long(cmdDeleteTopic), long(cmdTopicInfo),
                 long(cmdEncipherTopic), long(cmdLockTopic) })
            bar->DisableCommand(c);
        CDocument::EnableMenuCommands();
        bar->DisableCommand(cmdPageSetup);
        bar->DisableCommand(cmdPrint);
        return;
    }
    const bool readOnly = IsNoteFileReadOnly();
    const bool inTrash = shownDataBase && shownDataBase->IsTrash();
    const bool inSearch = shownDataBase && shownDataBase->IsSearchResults();
    const bool topicLocked = curTopic && curTopic->GetLocked();
    // False when there is no current topic at all, so the tests below ask for curTopic as well as
    // for !isRoot.
    const bool isRoot = curTopic && !curTopic->GetParent();
    const bool pageLocked = curPage && curPage->GetLocked();
    // Without a page this is true, and notesLocked is likewise true without a note database, so a
    // missing object disables its commands just as a locked one does.
    const bool pageReadOnly = !curPage || curPage->IsReadOnly();
    const bool notesLocked = !itsNoteDataBase || itsNoteDataBase->IsLockedDataBase();

    EnableFindCommands();
    EnableWordServiceCommands();
    // Saving writes the note file: a read-only one has nothing to save.
    Enable(cmdSaveNotes,
        !readOnly
            && (IsDirty() || (itsNoteFile && itsNoteFile->HasUnsavedRecords())
                || (itsNoteDataBase && itsNoteDataBase->IsChanged()) || (curPage && TabStopsChanged())));
    Enable(cmdSortSubmenu, true);
    Enable(cmdLabelSubmenu, true);
    // Depends on the topic's lock and not on the page's own; otherwise a locked page could never
    // be unlocked from the menu.
    Enable(cmdLockPage, curPage && !topicLocked);
    bar->CheckCommand(cmdLockPage, pageLocked);
    // Storing defaults needs a writable note file, while using them, further down, needs a
    // writable page. Both are off when the body's tab stops already equal the defaults, since
    // neither would change anything.
    Enable(cmdMakeDefaultTabs, !readOnly && curPage && textShown && TabStopsDifferFromDefault());
    Enable(cmdNewTopic, curTopic && !topicLocked && !inTrash);
    Enable(cmdRenameTopic, curTopic && !topicLocked && !isRoot);
    Enable(cmdDeleteTopic, curTopic && !topicLocked && !isRoot && !inTrash);
    Enable(cmdFormatDialog, true);
    Enable(cmdPageInfo, curPage != nullptr);
    Enable(cmdTopicInfo, curTopic && !isRoot);
    Enable(cmdToggleRuler, gTextEditAbove4 != 0);
    // The title names what the command will do next, so a visible ruler gives the hide text. The
    // browser item works the same way.
    SetText(cmdToggleRuler, rulerShown ? kHideRulerText : kShowRulerText);
    Enable(cmdUseDefaultTabs, curPage && !pageReadOnly && textShown && TabStopsDifferFromDefault());
    Enable(cmdGoToCurrentEntry, shownDataBase && shownDataBase->GetCurrentEntry());
    Enable(cmdEncipherPage, curPage && !pageLocked);
    bar->CheckCommand(cmdEncipherPage, curPage && curPage->IsEncrypted());
    Enable(cmdEncipherTopic, curTopic && !topicLocked && !isRoot);
    bar->CheckCommand(cmdEncipherTopic, curTopic && !isRoot && curTopic->IsEncrypted());
    Enable(cmdChangePassword, !notesLocked && itsNoteFile && itsNoteFile->CanEncrypt());
    // A locked topic can be unlocked as long as its parent is not locked. The !isRoot test must
    // come first, because it guarantees that GetParent is not null.
    Enable(cmdLockTopic, curTopic && !isRoot && !curTopic->GetParent()->GetLocked());
    bar->CheckCommand(cmdLockTopic, topicLocked && !isRoot);
    Enable(cmdEncipherNotes, !notesLocked);
    bar->CheckCommand(cmdEncipherNotes, itsNoteDataBase && itsNoteDataBase->IsEncrypted());
    Enable(cmdDuplicatePage, curPage && !topicLocked && !inTrash && !inSearch);
    Enable(cmdLineEndingSubmenu, textShown && curPage);
    for (int8_t e = 0; e < 3; ++e) {
        Enable(cmdFirstLineEnding + e, textShown && curPage && !pageLocked);
        bar->CheckCommand(cmdFirstLineEnding + e, textShown && curPage && lineEnding == e);
    }
    // One key at most is checked, and none while the topic is not kept sorted, although it may
    // still have a sort key.
    for (uint8_t key = 0; key < 5; ++key)
        bar->CheckCommand(
            cmdFirstSortKey + key, curTopic && curTopic->IsSorted() && curTopic->GetSortKey() == key);
    Enable(cmdKeepSorted, curTopic && !topicLocked);
    bar->CheckCommand(cmdKeepSorted, curTopic && curTopic->IsSorted());
    Enable(cmdDeletePage, curPage && !pageLocked && !inTrash);
    Enable(cmdNewPage, curTopic && !topicLocked && !inTrash && !inSearch);
    // The page moves, which the window's buttons also send, are enabled where they lead.
    const int16_t pageNumber = curPage && curTopic ? curTopic->GetPageNumberOf(curPage) : 0;
    const int16_t pageCount = curTopic ? curTopic->CountPages() : 0;
    Enable(cmdNextPage, curPage && pageNumber < pageCount);
    Enable(cmdLastPage, curPage && pageNumber < pageCount);
    Enable(cmdPreviousPage, curPage && pageNumber > 1);
    Enable(cmdFirstPage, curPage && pageNumber > 1);
    Enable(cmdHideWindow, true);
    SetText(cmdHideWindow, kHideWindowText);
    Enable(cmdToggleBrowser, true);
    SetText(cmdToggleBrowser, browserShown ? kHideBrowserText : kShowBrowserText);
    for (short label = 0; label < 8; ++label) {
        Enable(cmdFirstLabel + label, curPage && !pageLocked);
        bar->CheckCommand(cmdFirstLabel + label, curPage && curPage->GetLabel() == label);
    }
    // The case submenu (the body enables its commands) with a selection in an editable body.
    long selStart = 0, selEnd = 0;
    if (itsBody)
        itsBody->GetSelectionRange(selStart, selEnd);
    Enable(cmdCaseSubmenu, itsBody && textShown && itsBody->IsEditable() && selStart < selEnd);

    // The whole Format menu follows the page's read-only state, and the Sort menu below follows
    // the topic's lock, over and above the state of their single items.
    if (curPage && !pageReadOnly)
        bar->EnableMenu(kFormatMenu);
    else
        bar->DisableMenu(kFormatMenu);
    if (topicLocked)
        bar->DisableMenu(kSortMenu);
    else
        bar->EnableMenu(kSortMenu);

    // Called ahead of the last adjustments, so that the print and save states set after it are the
    // ones that stand.
    CDocument::EnableMenuCommands();
    // The printer is made on first use: a note file is enough. A read-only one saves nothing.
    if (itsNoteFile) {
        bar->EnableCommand(cmdPageSetup);
        bar->EnableCommand(cmdPrint);
    }
    if (readOnly)
        bar->DisableCommand(cmdSaveNotes);
}

// ---- The Topics menu in the bar ----

void CEditDoc::ActivateMenus()
{
    CBartender* bar = gMenuBar;
    // Without the menu's resource nothing below is done, the Format menu and the New Topic
    // shortcut included.
    if (!bar || !GetResource(FourCC("MENU"), kTopicsMenu))
        return;
    // A menu the bar does not know yet is added and given its settings once; on later activations
    // it is only put back in its place.
    if (bar->IndexOfMenu(kTopicsMenu) < 0) {
        bar->AddMenu(kTopicsMenu, true, kWindowMenuID, true);
        // With this mode the bar does not dim the menu's items, which is why EnableMenuCommands
        // disables the topic commands itself when the window is not live.
        bar->SetDimmingMode(kTopicsMenu, kDimNone);
        bar->SetUncheckFlag(kTopicsMenu, true);
    } else {
        bar->InsertMenuInBar(kTopicsMenu, kWindowMenuID);
    }
    RebuildFormatMenu();
    bar->EnableMenu(3);
    bar->EnableMenu(1101);
    // menuID starts at zero so that a command found in no menu can be told apart below, and the
    // item's style and shortcut are then left alone.
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    bar->ItemForCommand(cmdNewTopic, &menuID, &menu, &item);
    if (FW_CHECK(menuID != 0, "menuID != 0") && menu) {
        SetItemStyle(menu, item, 0);
        // Adds Shift to the item's Command-key shortcut. The item is looked up by its command, so
        // its position in the menu may change freely.
        SetMenuItemModifiers(menu, MenuItemIndex(item), kMenuShiftModifier);
    }
}
