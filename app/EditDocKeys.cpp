// The document's keys: Control-arrows through the tree, Command-Delete, Command-N, the help key
// and Tab between the title and the page's pane. Other keys, Escape among them, go on to the
// application.
#include "app/EditDoc.h"

#include "app/DocCommands.h"
#include "app/EditApp.h"
#include "browser/Browser.h"
#include "database/DataBase.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "platform/events/events.h"
#include "textpanes/MediaPane.h"
#include "textpanes/SteText.h"
#include "views/Desktop.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <optional>
#include <vector>

namespace {

enum : char { kLeftArrow = 28, kRightArrow = 29, kUpArrow = 30, kDownArrow = 31 };
enum : char { kHelpKey = 5, kDeleteKey = 8, kTabKey = 9 };
constexpr long cmdKeyEvent = 20000;
constexpr short kTitleSelectionEnd = 100;

bool IsArrow(char c) { return c >= kLeftArrow && c <= kDownArrow; }

bool IsNewPageKey(char c)
{
    const auto u = uint8_t(c);
    return u == 78 || u == 110 || u == 210 || u == 212;
}

void SendToTarget(long command)
{
    if (gTarget)
        gTarget->HandleCommand(command);
}

// The entry after (or before) `from` in the order the outline shows, as the arrows walk it:
// climbing out of finished topics, then into expanded ones (every one with `deep`).
CDBEntry* WalkFrom(CDBEntry* from, bool down, bool deep)
{
    CDBEntry* e = from;
    for (;;) {
        CDBTopic* parent = e->GetParent();
        if (!parent)
            return nullptr; // the root: nowhere further
        const int16_t index = parent->IndexOfEntry(e);
        if (down ? index < parent->GetNumEntries() : index > 1) {
            e = parent->GetEntry(int16_t(index + (down ? 1 : -1)));
            break;
        }
        e = parent;
        if (!e->GetParent())
            return nullptr;
    }
    while (e && e->IsTopic()) {
        auto* topic = static_cast<CDBTopic*>(e);
        if (topic->GetNumEntries() == 0 || !(deep || topic->IsExpanded()))
            break;
        e = topic->GetEntry(down ? int16_t(1) : topic->GetNumEntries());
    }
    return e;
}

} // namespace

void CEditDoc::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    const uint16_t modifiers = event ? event->modifiers : 0;
    if (!itsWindow || !itsWindow->IsReallyActive()) {
        CDocument::HandleKeyDown(character, keyCode, event);
        return;
    }
    if ((modifiers & controlKey) && IsArrow(character)) {
        NavigateByKey(character, modifiers, false);
        return;
    }
    if ((modifiers & cmdKey) && character == kDeleteKey) {
        if (!curPage || curPage->GetLocked() || (shownDataBase && shownDataBase->IsTrash()))
            return;
        SendToTarget((modifiers & optionKey) ? cmdDeletePageNow : cmdDeletePage);
        return;
    }
    if ((modifiers & cmdKey) && IsNewPageKey(character)) {
        if (itsBody && itsBody->IsEditable())
            SendToTarget(cmdNewPage);
        return;
    }
    if (character == kHelpKey) {
        SendToTarget(cmdToggleHelp);
        return;
    }
    if (character == kTabKey && !(modifiers & cmdKey)) {
        CSteText* title = itsPanes.title;
        if (title && gTarget == title) {
            if (textShown && itsBody) {
                itsBody->BecomeTarget(true);
            } else {
                // The movie, the picture and then the web page: the first one shown.
                for (int i : { 1, 0, 2 })
                    if (CMediaPane* pane = itsPanes.mediaPanes[i];
                        pane && itsPanes.mediaScrollPanes[i]->IsVisible()) {
                        pane->BecomeTarget(true);
                        break;
                    }
            }
            return;
        }
        bool editable = false, selectable = false, stylable = false;
        if (title)
            title->GetEditFlags(editable, selectable, stylable);
        if (title && selectable) {
            title->SetSelection(0, kTitleSelectionEnd, true);
            title->BecomeTarget(true);
            return;
        }
    }
    CDocument::HandleKeyDown(character, keyCode, event);
}

bool CEditDoc::BecomeTarget(bool become)
{
    if (!become)
        return CDocument::BecomeTarget(false);
    // Behind a modal window, or hidden, the document hands the focus to its supervisor; else
    // the view that had it in the window takes it back when it can.
    if (!itsWindow || !itsWindow->IsVisible() || itsWindow->IsBlockedByModal())
        return itsSupervisor ? itsSupervisor->BecomeTarget(true) : false;
    if (auto* view = dynamic_cast<CView*>(itsTargetView); view && view->BecomeTarget(true))
        return true;
    return CDocument::BecomeTarget(true);
}

void CEditDoc::HandleCommandEvent(long command, EventRecord* event)
{
    // An arrow key sent as an event command (from the outline) moves as with Command held.
    if (command == cmdKeyEvent && event && event->what == keyDown) {
        const char character = char(event->message & charCodeMask);
        if (IsArrow(character)) {
            NavigateByKey(character, uint16_t(event->modifiers | cmdKey), true);
            return;
        }
    }
    // The mouse let go over the palette row that showed the hidden window at the mouse: the
    // palette's turn, and the window goes away again.
    if (command == cmdKeyEvent && event && event->what == mouseUp && shownAtMouse) {
        if (itsSupervisor)
            itsSupervisor->HandleCommand(cmdTogglePalette);
        SetWindowShown(false);
        shownAtMouse = false;
        if (gDesktop) {
            gDesktop->UpdateRegularWindows();
            gDesktop->UpdateFloatingWindows();
        }
        return;
    }
    CDocument::HandleCommandEvent(command, event);
}

void CEditDoc::NavigateByKey(char character, uint16_t modifiers, bool silent)
{
    const bool command = modifiers & cmdKey, option = modifiers & optionKey;
    const bool vertical = character == kUpArrow || character == kDownArrow;
    const bool down = character == kDownArrow, forward = character == kRightArrow;
    if (vertical && browserShown && !option) {
        CDBEntry* start = curPage ? static_cast<CDBEntry*>(curPage) : curTopic;
        if (!start)
            return;
        if (!command)
            while (start->GetParent() && !start->IsVisibleFromCurrentTopic())
                start = start->GetParent();
        if (CDBEntry* target = WalkFrom(start, down, command))
            GoToEntry(target, true, silent, !command);
        return;
    }
    if (vertical) {
        // The next or previous topic among the current topic's siblings.
        CDBTopic* parent = curTopic ? curTopic->GetParent() : nullptr;
        if (!parent)
            return;
        for (int16_t i = int16_t(parent->IndexOfEntry(curTopic) + (down ? 1 : -1));
             i >= 1 && i <= parent->GetNumEntries(); i = int16_t(i + (down ? 1 : -1)))
            if (CDBEntry* e = parent->GetEntry(i); e && e->IsTopic()) {
                GoToEntry(e, true, silent, true);
                return;
            }
        return;
    }
    if (browserShown && !command) {
        ExpandOrCollapseByKey(forward, option);
        return;
    }
    if (!curPage || !curTopic)
        return;
    const int16_t number = curTopic->GetPageNumberOf(curPage);
    const int16_t to = int16_t(number + (forward ? 1 : -1));
    if (to < 1 || to > curTopic->CountPages())
        return;
    if (auto* page = dynamic_cast<CDBPage*>(curTopic->GetNthPage(to)))
        GoToEntry(page, true, silent, false);
}

void CEditDoc::ExpandOrCollapseByKey(bool expand, bool deep)
{
    CDataBase* db = shownDataBase;
    if (!db || !curTopic)
        return;
    CDBTopic* top = db->GetCurrentTopic();
    if (!top)
        return;
    // The selected entries below the top node.
    std::vector<CDBEntry*> selected;
    top->ForEachEntryDeep([&](CDBEntry* e) {
        if (e->IsSelected())
            selected.push_back(e);
    });
    long count = long(selected.size());
    CDBTopic* topic = curTopic;
    while (topic->GetParent() && !topic->IsVisibleFromCurrentTopic())
        topic = topic->GetParent();
    if (!FW_CHECK(topic->IsVisibleFromCurrentTopic(), "topic->IsInBrowser()"))
        return;
    if (topic->IsSelected() && topic->GetParent())
        --count;
    if (count == 1 && top->IsSelected() && !deep) {
        count = 0;
        topic = top;
    }
    if (!expand && !topic->IsExpanded() && topic->GetParent())
        topic = topic->GetParent();
    std::optional<DeferBracket> defer;
    if (deep || count > 0)
        defer.emplace(db);
    if (count >= 1) {
        for (CDBEntry* e : selected)
            SetFlagsRecursive(e, expand, deep);
        return;
    }
    if (CDBTopic* parent = topic->GetParent()) {
        if (!expand && topic == db->GetCurrentTopic())
            db->SetCurrentTopic(parent);
        SetFlagsRecursive(topic, expand, deep);
        db->ClearSelected();
        db->SelectCurrentEntry();
    } else {
        db->ClearSelected();
        if (expand)
            db->SelectCurrentEntry();
        else
            db->SetSelected(true);
    }
    defer.reset(); // the outline hears the held notices before it scrolls
    if (itsPanes.browser)
        itsPanes.browser->ScrollToSelection();
}

void CEditDoc::SetFlagsRecursive(CDBEntry* entry, bool expand, bool deep)
{
    if (!entry || !entry->IsTopic())
        return;
    auto* topic = static_cast<CDBTopic*>(entry);
    CDataBase* db = topic->GetDataBase();
    if (!db || topic != db->GetCurrentTopic()) {
        const uint16_t flags = expand ? uint16_t(topic->GetFlags() | kTopicExpanded)
                                      : uint16_t(topic->GetFlags() & ~kTopicExpanded);
        if (flags != topic->GetFlags())
            topic->SetFlags(flags);
    }
    if (!deep)
        return;
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i)
        SetFlagsRecursive(topic->GetEntry(i), expand, true);
}
