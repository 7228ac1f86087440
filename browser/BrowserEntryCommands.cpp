/*
 * Carries out menu commands on the entries selected in the outline. DoEntryCommand takes the
 * command with a summary of the selection, handles the label and sort ranges first, commits the
 * shown page where needed and then branches. Changes of attributes go through the top node,
 * commands for one entry use info.single, and trashing and duplicating first gather the marked
 * entries in a list, so that the tree isn't altered while it is being walked. Deleting runs
 * through DeleteMarked into TrashEntries, which asks about locked contents at most once per call.
 */
#include "browser/BrowserContextMenu.h"
#include "browser/BrowserDocument.h"
#include "browser/BrowserTools.h"
#include "database/DataBase.h"
#include "database/FilePage.h"
#include "database/NoteDataBase.h"
#include "database/PageAlias.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/carbon_events.h"
#include "platform/resources/resources.h"
#include "platform/sound/sound.h"
#include "views/Dialog.h"
#include "views/DialogLibrary.h"
#include "views/FileUtilities.h"
#include "views/Pane.h"
#include "views/Window.h"

namespace {

enum : short {
    kLockedTopicMessage = 21, // "STR#" 604: ^0 the topic's name
};

// The one error of TrashEntry that TrashEntries answers itself; others are passed on.
constexpr OSErr kTopicHoldsLocked = 1005;
constexpr long cmdDataBaseInfo = 1002; // the document's commands
constexpr long cmdPrintSelected = 6003;

} // namespace

// Climbs from the shown page to the top node and commits if the page or a topic around it is
// selected, since a command on that topic reaches the page too. The top node's own selection isn't
// looked at.
void CBrowserTools::CommitIfShownSelected()
{
    if (!topNode || !theDocument)
        return;
    CDBEntry* shown = topNode->GetCurrentPage();
    if (!shown || shown == topNode)
        return;
    for (CDBEntry* e = shown; e && e != topNode; e = e->GetParent())
        if (e->IsSelected()) {
            theDocument->CommitPage();
            return;
        }
}

void CBrowserTools::DeleteMarked()
{
    // The top node itself stays: the outline shows it.
    std::vector<CDBEntry*> entries;
    topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, false, true);
    // Holding Option sets force from the start, so the first attempt is already a forced one.
    TrashEntries(
        entries, (GetCurrentKeyModifiers() & optionKey) != 0, theOwner ? theOwner->GetWindow() : nullptr);
}

// Entries that are locked themselves, and those without a parent, are passed over without a word.
// The question concerns only topics that hold something locked, and force applies to all entries
// still to come.
void CBrowserTools::TrashEntries(const std::vector<CDBEntry*>& entries, bool force, CWindow* window)
{
    if (!theDataBase)
        return;
    bool mayAsk = true;
    DeferBracket bracket(theDataBase);
    for (CDBEntry* entry : entries) {
        CDBTopic* parent = entry->GetParent();
        if (entry->GetLocked() || !parent)
            continue;
        try {
            // The index is read at the moment of use, as it can change when earlier siblings go.
            parent->TrashEntry(entry->GetIndexInParent(), force);
        } catch (const CException& e) {
            if (e.error != kTopicHoldsLocked)
                throw;
            // After a refusal, later topics with locked contents are skipped quietly, while the
            // other entries are still trashed.
            if (!mayAsk)
                continue;
            mayAsk = false;
            // No alert is put up from the background. As mayAsk is already false, there is a
            // single beep however many topics are affected.
            if (gInBackground) {
                SysBeep(3);
                continue;
            }
            Str255 name;
            entry->GetName(name);
            ParamText(name, nullptr, nullptr, nullptr);
            if (StandardAlert(kAlertStopAlert, window, kLockedTopicMessage, 0, 1, 2, 0, 2, 2) == 1) {
                // Agreeing counts for the rest of the list as well. The second attempt runs inside
                // the handler, so an error from it leaves the loop.
                force = true;
                parent->TrashEntry(entry->GetIndexInParent(), true);
            }
        }
    }
}

void CBrowserTools::DoEntryCommand(long command, const EntryMenuInfo& info)
{
    if (!topNode)
        return;
    // The offset is the value itself: cmdLabel + 3 sets label 3. The -1 arguments stand for
    // attributes that the command doesn't set.
    if (command >= cmdLabel && command <= cmdLabel + 7) {
        topNode->ApplyAttributes(int16_t(command - cmdLabel), -1, -1, -1, -1);
        return;
    }
    if (command >= cmdSortBy && command <= cmdSortBy + 4) {
        topNode->ApplyAttributes(-1, -1, int16_t(command - cmdSortBy), -1, -1);
        return;
    }
    // This must come before the second switch, so that locking, trashing, copying and exporting
    // work on the committed page.
    switch (command) {
    case cmdLockEntries:
    case cmdTrashEntries:
    case cmdDuplicateEntries:
    case cmdExportPages:
    case cmdExportNoteFile:
        CommitIfShownSelected();
        break;
    default:
        break;
    }
    CDBEntry* one = info.single;
    switch (command) {
    case cmdLockEntries:
    case cmdUnlockEntries:
        topNode->ApplyAttributes(-1, command == cmdLockEntries ? 1 : 0, -1, -1, -1);
        break;
    case cmdKeepSorted:
        // On when some unlocked topic of the selection is not sorted yet.
        topNode->ApplyAttributes(-1, -1, -1, info.topics[7] > info.topics[8] ? 1 : 0, -1);
        break;
    case cmdEncryptEntries:
    case cmdDecryptEntries:
        topNode->ApplyAttributes(-1, -1, -1, -1, command == cmdEncryptEntries ? 1 : 0);
        break;
    case cmdTrashEntries:
        DeleteMarked();
        break;
    case cmdRenameTopic: {
        if (!one)
            break;
        Str255 oldName, name;
        one->GetName(oldName);
        // The name is used only after a true answer; the buffer isn't filled beforehand.
        if (theDocument && theDocument->AskEntryName(name, oldName, false))
            one->SetName(name);
        break;
    }
    case cmdNewPageIn:
        if (one && one->IsTopic()) {
            auto* topic = static_cast<CDBTopic*>(one);
            // The current number of entries is passed as the position, as it is for a new topic
            // below.
            CDBPage* page = topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, nullptr, 0);
            if (page && theDocument)
                theDocument->GoToEntry(page, true, false, true);
        }
        break;
    case cmdNewTopicIn:
        if (one && one->IsTopic()) {
            const Str255 empty = { 0 };
            Str255 name;
            if (!theDocument || !theDocument->AskEntryName(name, empty, true))
                break;
            auto* topic = static_cast<CDBTopic*>(one);
            CDBTopic* made = topic->NewTopic(topic->GetNumEntries(), nullptr, name, false);
            if (made && theDocument)
                theDocument->GoToEntry(made, true, false, true);
        }
        break;
    case cmdOpenEntry:
        // Opening a topic expands it and makes it the database's current topic. Anything else
        // falls through, where an ordinary page matches neither branch and nothing happens.
        if (one && one->IsTopic()) {
            auto* topic = static_cast<CDBTopic*>(one);
            DeferBracket bracket(theDataBase);
            topic->SetFlags(uint16_t(topic->GetFlags() | kTopicExpanded));
            theDataBase->SetCurrentTopic(topic);
            break;
        }
        [[fallthrough]]; // a page alias goes to its target
    case cmdShowOriginal:
        if (one && one->GetKindTag() == kKindPageAlias) {
            // Without a target the command ends quietly.
            CDBPage* target = static_cast<CDBPageAlias*>(one)->ResolveTarget(true);
            if (target && theDocument)
                theDocument->GoToEntry(target, true, false, true);
        } else if (one && one->GetKindTag() == kKindFilePage && command == cmdShowOriginal) {
            CFileRef file;
            static_cast<CDBPageFileAlias*>(one)->GetFileRef(file, false);
            RevealFileInFinder(file);
        }
        break;
    case cmdDuplicateEntries: {
        const bool asNew = info.attributes[12] == 1 && (info.kinds[1] == 1 || info.kinds[2] == 1);
        std::vector<CDBEntry*> entries;
        topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, false, false);
        // The copies aren't in the list, so they are not duplicated in turn. Each goes in by the
        // position its source has at that moment.
        for (CDBEntry* e : entries)
            if (CDBTopic* parent = e->GetParent())
                parent->InsertCopyOf(e->GetIndexInParent(), e, asNew);
        break;
    }
    case cmdExportPages:
        ExportPages(info);
        break;
    case cmdExportNoteFile:
        ExportIntoNoteFile(info);
        break;
    case cmdExportText:
        ExportIntoOneFile(info);
        break;
    case cmdPrintEntries:
        if (theDocument)
            theDocument->DoDocumentCommand(cmdPrintSelected);
        break;
    case cmdEntryInfo:
        ShowInfoDialogs(info);
        break;
    case cmdEmptyTrash:
        // The cast makes this do nothing when the open database isn't the trash.
        if (auto* trash = dynamic_cast<CTrashDataBase*>(theDataBase))
            trash->EmptyTrash();
        break;
    default:
        break;
    }
}

void CBrowserTools::ShowInfoDialogs(const EntryMenuInfo& info)
{
    if (!theDocument || !topNode)
        return;
    // A menu opened for the database gets the document's own dialog instead of one for each entry.
    if (info.title == kTitleDataBase) {
        theDocument->DoDocumentCommand(cmdDataBaseInfo);
        return;
    }
    // Every selected entry, deep, the top node too when the menu was its own; a note
    // database's root has no dialog of its own.
    std::vector<CDBEntry*> entries;
    topNode->ForEachMarked([&](CDBEntry* e) { entries.push_back(e); }, true, true);
    for (CDBEntry* e : entries)
        if (e->GetParent() || !dynamic_cast<CNoteDataBase*>(e))
            theDocument->ShowInfoDialog(e);
}
