// The shown database's notices: the document keeps its current topic and page, the window's
// title, page number and buttons, and the Topics menu's names in step with them. The title
// field's changes rename the page as they are typed.
#include "app/EditDoc.h"

#include "database/ChangeInfo.h"
#include "database/DataBase.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "textpanes/SteText.h"
#include "views/GeneralText.h"

// Splits the shown database's current entry into topic and page: a page brings its parent topic, a
// topic entry means no page, and no entry at all means the database itself is the topic.
// UpdateButtons runs last because it reads textShown, which LoadPage sets.
void CEditDoc::FollowShownEntry()
{
    CDBEntry* shown = shownDataBase->GetCurrentPage();
    CDBPage* page = nullptr;
    CDBTopic* topic = shownDataBase;
    if (shown && !shown->IsTopic()) {
        page = static_cast<CDBPage*>(shown);
        topic = page->GetParent();
    } else if (shown) {
        topic = static_cast<CDBTopic*>(shown);
    }
    // With this topic already displayed without a page, a broken current page is not tried again.
    // LoadPage leaves just that state after a failed load, so the notices that follow do not load
    // it, and report it, once more.
    if (topic == curTopic && !curPage && page && page->IsBroken())
        page = nullptr;
    // Compared before curPage is overwritten; an unchanged page is not reloaded, since LoadPage
    // would replace the body's text and clear the dirty mark.
    const bool pageChanged = page != curPage;
    curTopic = topic;
    curPage = page;
    UpdateTitle();
    UpdatePageNumber(true);
    if (pageChanged)
        LoadPage();
    UpdateButtons();
}

// Shows a page the database has announced. The title names just the topic and database, so it is
// rewritten only when the page lies in another topic.
void CEditDoc::ShowNoticedPage(CDBPage* page)
{
    if (CDBTopic* topic = page->GetParent(); topic != curTopic) {
        curTopic = topic;
        UpdateTitle();
    }
    curPage = page;
    LoadPage();
    UpdatePageNumber(true);
    UpdateButtons();
}

void CEditDoc::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // Typing in the title renames the page at once.
    if (provider && provider == itsPanes.title && reason == kTextChanged && curPage && !closing
        && !IsNoteFileReadOnly()) {
        StoreTitle();
        CDocument::OnProviderChange(provider, reason, info);
        return;
    }
    if (provider && provider == shownDataBase && !closing && dbnotice::IsDataBaseNotice(uint32_t(reason))) {
        auto* change = static_cast<DBChangeInfo*>(info);
        TopicsMenuNotice(uint32_t(reason), change);
        switch (uint32_t(reason)) {
        case dbnotice::kDataBaseChanged:
        case dbnotice::kTopicContentsChanged:
            FollowShownEntry();
            break;
        case dbnotice::kTopicRenamed:
            if (change && change->entry1 == curTopic)
                UpdateTitle();
            break;
        case dbnotice::kTopicShown:
            if (auto* topic
                = change && change->newState ? dynamic_cast<CDBTopic*>(change->entry1) : nullptr) {
                // Acts only when the topic itself is its own current entry, meaning no page in it
                // is chosen, and skips a topic already displayed that way.
                if (topic->GetCurrentPage() == topic && !(topic == curTopic && !curPage)) {
                    curTopic = topic;
                    curPage = nullptr;
                    UpdateTitle();
                    LoadPage();
                    UpdatePageNumber(true);
                    UpdateButtons();
                }
            }
            break;
        case dbnotice::kTopicLocked:
            if (change && change->entry1 == curTopic)
                UpdateButtons();
            break;
        case dbnotice::kTopicEncrypted:
            if (change && itsNoteDataBase && change->entry1 == static_cast<CDBEntry*>(itsNoteDataBase)) {
                uint8_t state = change->newState;
                BroadcastChange(kDocumentEncrypted, &state);
            }
            break;
        case dbnotice::kPageRemoved:
        case dbnotice::kPageAdded:
            // An added page always counts, a removed one only if it is not the current page;
            // either way it must lie in the current topic.
            if (change && (reason == long(dbnotice::kPageAdded) || change->entry1 != curPage)
                && change->topic1 == curTopic)
                UpdatePageNumber(true);
            break;
        case dbnotice::kPageMoved:
            // A move names two topics, and the page count can change in either of them.
            if (change && (change->topic1 == curTopic || change->topic2 == curTopic)) {
                UpdatePageNumber(true);
                UpdateTitle();
            }
            break;
        case dbnotice::kPageShown:
            // A page that is already current is passed over, so the notice cannot reload it over
            // text being edited.
            if (change && change->newState && change->entry1 && change->entry1 != curPage)
                if (auto* page = dynamic_cast<CDBPage*>(change->entry1))
                    ShowNoticedPage(page);
            break;
        case dbnotice::kPageLocked:
            if (change && change->entry1 == curPage)
                UpdateButtons();
            break;
        default:
            break;
        }
    }
    // Database notices go on to the base class too, after the switch; only the title's rename
    // above returns early, with its own call.
    CDocument::OnProviderChange(provider, reason, info);
}
