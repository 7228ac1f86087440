// The document's menus kept in step with its database and the pop-ups and small dialogs of its
// window: the Topics menu with its submenus, its copy at the title bar, the pages, label, sort
// and print pop-ups, the go-to-page and entry name dialogs, and the database information and
// document preferences dialogs.
//
// Topic items carry the commands 10000 + k, where k is the item's place in the item table the
// last rebuild filled (in the order of the tree walk). The table keeps the topic's run-time
// identifier, so a command finds its topic only while the topic is still in the shown database,
// and no topic item can reach a command outside 10000 to 11999 however many topics a run makes.
#include "app/EditDoc.h"

#include "app/AppGlobals.h"
#include "app/DocCommands.h"
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "browser/BrowserHead.h"
#include "database/ChangeInfo.h"
#include "database/DataBase.h"
#include "database/HelpDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "dialogs/DBInfoDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/icons/cursors.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "platform/sound/sound.h"
#include "textpanes/SteText.h"
#include "views/Dialog.h"
#include "views/DialogLibrary.h"
#include "views/Printer.h"
#include "views/Window.h"

#include <algorithm>

namespace {

constexpr short kDocStrings = 600;
constexpr short kNewTopicPrompt = 3, kRenamePrompt = 4, kShowHelpText = 26, kShowNotesText = 27;
// The first 11 items of the Topics menu survive a rebuild; topic items begin at item 12.
// RebuildTopicsMenu and MarkTopicsMenu both count on this, so a change to the fixed part of the
// menu has to be matched here.
constexpr short kFixedTopicItems = 11;
// The copy needs an id of its own because it sits in the menu list together with the menu it was
// made from. WindowMenuPopup turns the id back before it looks up a command.
constexpr short kPagesMenuID = 2000, kTopicsCopyID = 1110;
constexpr short kLabelPopupID = 5001, kSortPopupID = 5002, kPrintPopupID = 5003;
constexpr short kGoToPageDialog = 613, kEntryNameDialog = 614;
// The scope commands are consecutive: 1150 is the selection only, 1151 is scope 0 without that
// limit, and 1152 to 1154 give scopes 1 to 3 (see ApplyPrintChoice).
constexpr long cmdScopeSelection = 1150, cmdScopeLast = 1154;
constexpr short kMarginsPage = 3; // of the preferences dialog
constexpr int32_t kPagesView = FourCC("PopP"), kLabelView = FourCC("PopL"), kSortView = FourCC("PopS"),
                  kPrintView = FourCC("PoPr");
constexpr long cmdPagesPopUp = 3002, cmdLabelPopUp = 3011, cmdSortPopUp = 3012, cmdPrintPopUp = 3040;
constexpr long cmdGoToPage = 4002, cmdDataBaseInfo = 1002, cmdDocumentPreferences = 1005;

// The submenu ids every document shares: reset at each rebuild, the parent of each recorded.
short gNextSubmenuID = CEditDoc::kFirstTopicSubmenu;
// Indexed by the submenu id itself, so the places below kFirstTopicSubmenu stay unused. An entry
// holds the parent's menu id in the high 16 bits and the item number in the low 16; 0 means no
// parent.
int32_t gSubmenuParents[CEditDoc::kLastTopicSubmenu + 1] = {};

// SetMenuItemText takes the text as it stands, where inserting an item would interpret
// metacharacters. An empty name becomes one space.
void SetLiteralItemText(MenuRef menu, short item, ConstStr255Param name)
{
    const unsigned char space[] = { 1, ' ' };
    SetMenuItemText(menu, item, name[0] ? name : space);
}

// Turns a count into a mark for a mixed state: 0 of 5 gives no mark, 3 of 5 a dash and 5 of 5 a
// check. A count of 0 is tested first, so 0 of 0 gives no mark and not a check.
CharParameter StateMark(int count, int of)
{
    if (count <= 0)
        return noMark;
    return count >= of ? CharParameter(checkMark) : CharParameter(kMenuDashMark);
}

// Where a pop-up of the window opens: one pixel below the view's top, centred on its left edge
// plus 6 (global coordinates).
Point PopUpPoint(CPane* view)
{
    Point p { 0, 0 };
    // Without a view the menu opens at the global origin (0, 0).
    if (!view)
        return p;
    Rect32 frame;
    view->GetFrameRect(frame);
    Rect global;
    view->FrameToGlobalRect(frame, global);
    p.v = short(global.top + 1);
    p.h = short(global.left + 6);
    return p;
}

// Centres the menu on at.h: with a width of 120 and at.h 300 its left edge goes to 240. The size
// is calculated first because the width depends on the current item texts. The result has the menu
// id in the high word and the item in the low word, and is 0 when nothing was chosen.
long PopUp(MenuRef menu, Point at, short item)
{
    CalcMenuSize(menu);
    return PopUpMenuSelect(menu, at.v, short(at.h - GetMenuWidth(menu) / 2), item);
}

} // namespace

// When the last rebuild made no submenu this is kFirstTopicSubmenu - 1, so a loop from the first
// to the last id runs zero times.
short CEditDoc::LastTopicSubmenu() { return short(gNextSubmenuID - 1); }

int32_t CEditDoc::TopicSubmenuParent(short submenuID)
{
    // The range test guards the array index; an id outside the range answers 0, just as an unused
    // one does.
    return submenuID >= kFirstTopicSubmenu && submenuID <= kLastTopicSubmenu ? gSubmenuParents[submenuID] : 0;
}

bool CEditDoc::IsActiveDocument() const
{
    CEditApp* app = EditApp();
    return app && app->GetCurrentDocument() == this;
}

// ---- The Topics menu ----

void CEditDoc::RebuildTopicsMenu()
{
    // Only the active document owns the menu; another one's table must not answer its items.
    if (!IsActiveDocument() || closing) {
        // With the table empty, TopicMenuCommand answers 0 and TopicForMenuCommand nullptr, so
        // this document neither marks nor follows topic items until its next full rebuild.
        topicItems.clear();
        return;
    }
    if (!gMenuBar || !gMenuBar->GetMenuRef(kTopicsMenuID))
        return;
    MenuRef topicsMenu = gMenuBar->GetMenuRef(kTopicsMenuID);
    // Runs from the last item back, so that a removal does not shift the numbers of the items
    // still to be looked at.
    for (short item = short(CountMenuItems(topicsMenu)); item > kFixedTopicItems; --item) {
        const long command = gMenuBar->CommandForItem(kTopicsMenuID, item);
        if (command < kFirstTopicCommand || command >= kFirstTopicCommand + kTopicItemLimit)
            break; // not one of ours: removing by its command could take another menu's item
        gMenuBar->RemoveCommandItem(command);
    }
    // Submenus left from a rebuild with more of them go too.
    for (short id = kFirstTopicSubmenu; id <= kLastTopicSubmenu; ++id)
        if (gMenuBar->IndexOfMenu(id) >= 0)
            gMenuBar->RemoveMenu(id);
    // Parents, item table and submenu counter start over together: AddTopicMenuItems derives
    // commands from the table's size and submenu ids from the counter, and both must match the
    // menu that is now empty of topics.
    std::fill(std::begin(gSubmenuParents), std::end(gSubmenuParents), 0);
    topicItems.clear();
    gNextSubmenuID = kFirstTopicSubmenu;
    // The database is itself the root topic of the walk. It gets no item; its direct subtopics
    // land in the Topics menu.
    if (shownDataBase)
        AddTopicMenuItems(kTopicsMenuID, shownDataBase);
    Str255 text;
    // The toggle's text names what it would switch to: notes while the help database is shown,
    // help otherwise. An empty string resource leaves the old text in place.
    const bool helpShown = shownDataBase && shownDataBase == static_cast<CDataBase*>(helpDataBase);
    GetIndString(text, kDocStrings, helpShown ? kShowNotesText : kShowHelpText);
    if (text[0])
        gMenuBar->SetCommandText(cmdToggleHelp, text);
}

// Fills one menu with the subtopics of a topic and calls itself for each that gets a submenu. A
// topic takes its place in the table before its subtopics do. With A holding B, followed by C, the
// commands are A 10000, B 10001 and C 10002.
void CEditDoc::AddTopicMenuItems(short menuID, CDBTopic* topic)
{
    if (menuID != kTopicsMenuID) {
        Str255 title;
        topic->GetName(title);
        if (!title[0]) {
            title[0] = 1;
            title[1] = ' ';
        }
        if (gMenuBar->IndexOfMenu(menuID) >= 0)
            gMenuBar->RemoveMenu(menuID);
        // The title goes in after the menu is made: its parent item is inserted with it, and
        // no character of the name may be read as a menu metacharacter there.
        const unsigned char space[] = { 1, ' ' };
        gMenuBar->NewMenu(menuID, space, true);
        SetMenuTitle(gMenuBar->GetMenuRef(menuID), title);
        gMenuBar->SetDimmingMode(menuID, kDimNone);
        gMenuBar->SetUncheckFlag(menuID, true);
    }
    MenuRef menu = gMenuBar->GetMenuRef(menuID);
    // The number of items already in the menu, which is also the item to insert after: 0 in a new
    // submenu. The new item's own number is therefore position + 1.
    short position = short(CountMenuItems(menu));
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        CDBEntry* entry = topic->GetEntry(i);
        // Pages get no item and do not advance position, so item numbers can differ from the entry
        // index i.
        if (!entry->IsTopic())
            continue;
        // The limit holds for the whole tree, not for one menu. Once the table is full, the loops
        // of the outer calls end at their next topic too.
        if (topicItems.size() >= size_t(kTopicItemLimit))
            break; // no room for more commands: the rest is not listed
        auto* child = static_cast<CDBTopic*>(entry);
        const long command = kFirstTopicCommand + long(topicItems.size());
        // The identifier goes in right after the command is computed and before the recursion,
        // which appends more. Otherwise the command would no longer match the place in the table.
        topicItems.push_back(child->GetTopicID());
        Str255 name;
        child->GetName(name);
        // An encrypted topic whose key is not available gets a plain item, so the menu does not
        // show its subtopics' names. The same plain item is used when the submenu ids have run
        // out; the topic can still be chosen, but its subtopics are not listed.
        if (child->HasSubtopics() && (!child->IsEncrypted() || child->IsKeyAvailable())
            && gNextSubmenuID <= kLastTopicSubmenu) {
            const short submenu = gNextSubmenuID++;
            // Packs parent menu and item into one number: menu 300 with position 4 gives 300 ×
            // 65536 + 5 = 19660805. The id was taken from the counter before the recursion, so
            // nested submenus get higher ones.
            gSubmenuParents[submenu] = int32_t(menuID) * 65536 + position + 1;
            // The submenu has to exist before the lines below can read its title and hang it under
            // the parent item.
            AddTopicMenuItems(submenu, child);
            // The parent item is inserted under a plain title, then takes the name.
            Str255 title;
            GetMenuTitle(gMenuBar->GetMenuRef(submenu), title);
            const unsigned char space[] = { 1, ' ' };
            SetMenuTitle(gMenuBar->GetMenuRef(submenu), space);
            gMenuBar->AddSubmenu(submenu, command, menuID, position);
            SetMenuTitle(gMenuBar->GetMenuRef(submenu), title);
            // Lets the parent item itself be chosen, not just the items of its submenu; without
            // this a topic with subtopics could not be gone to from the menu.
            ChangeMenuItemAttributes(
                menu, MenuItemIndex(position + 1), kMenuItemAttrSubmenuParentChoosable, 0);
        } else {
            const unsigned char space[] = { 1, ' ' };
            gMenuBar->InsertCommandItem(command, space, menuID, position);
        }
        // The text goes in after the item, so that no character of the name is read as a
        // menu metacharacter.
        SetLiteralItemText(menu, short(position + 1), name);
        ++position;
    }
    // The texts were changed after the items went in, so the size is worked out anew.
    CalcMenuSize(menu);
}

// Shows the way to the current topic. It first sets the topic items of the Topics menu and its
// submenus back to normal style, then climbs from curTopic and marks each topic that has an item.
void CEditDoc::MarkTopicsMenu()
{
    if (!gMenuBar || !IsActiveDocument() || !gMenuBar->GetMenuRef(kTopicsMenuID))
        return;
    // The first turn, with the id just below the first submenu, handles the Topics menu itself;
    // the others go through the submenus of the last rebuild.
    for (short id = kFirstTopicSubmenu - 1; id < gNextSubmenuID; ++id) {
        const short menuID = id < kFirstTopicSubmenu ? kTopicsMenuID : id;
        MenuRef menu = gMenuBar->GetMenuRef(menuID);
        if (!FW_CHECK(menu, "menu"))
            return;
        const short first = menuID == kTopicsMenuID ? short(kFixedTopicItems + 1) : 1;
        for (short item = first; item <= CountMenuItems(menu); ++item)
            SetItemStyle(menu, item, normal);
    }
    // Stops below the shown database, which has no item. A topic not in the table is passed over,
    // but the climb goes on, so its listed ancestors are still marked.
    for (CDBTopic* t = curTopic; t && t != shownDataBase && t->GetParent(); t = t->GetParent()) {
        const long command = TopicMenuCommand(t);
        if (!command)
            continue;
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        if (!menu || item <= 0)
            continue;
        // A topic with a submenu is set in bold, one with a plain item gets a bullet.
        short submenu = 0;
        if (GetMenuItemHierarchicalID(menu, MenuItemIndex(item), &submenu) == noErr && submenu)
            SetItemStyle(menu, item, bold);
        else
            SetItemMark(menu, item, kMenuBulletMark);
    }
}

// The reverse of TopicForMenuCommand: a topic at place 3 of the table gives 10003. The answer is 0
// for a null topic or one that is not listed, and callers take 0 as no item.
long CEditDoc::TopicMenuCommand(const CDBTopic* topic) const
{
    if (!topic)
        return 0;
    auto it = std::find(topicItems.begin(), topicItems.end(), topic->GetTopicID());
    return it == topicItems.end() ? 0 : kFirstTopicCommand + long(it - topicItems.begin());
}

CDBTopic* CEditDoc::TopicForMenuCommand(long command) const
{
    const long index = command - kFirstTopicCommand;
    if (index < 0 || size_t(index) >= topicItems.size() || !shownDataBase)
        return nullptr;
    return shownDataBase->FindTopicByID(topicItems[size_t(index)]);
}

// Changes the texts in place, so commands and submenu ids stay as they are and no rebuild is
// needed. A topic with a submenu carries its name twice, in the parent item and in the submenu's
// title, and both have to change.
void CEditDoc::RenameTopicMenuItem(CDBTopic* topic)
{
    const long command = TopicMenuCommand(topic);
    if (!command || !gMenuBar)
        return;
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    if (!menu || item <= 0)
        return;
    Str255 name;
    topic->GetName(name);
    SetLiteralItemText(menu, item, name);
    short submenu = 0;
    if (GetMenuItemHierarchicalID(menu, MenuItemIndex(item), &submenu) == noErr && submenu)
        if (MenuRef sub = gMenuBar->GetMenuRef(submenu)) {
            const unsigned char space[] = { 1, ' ' };
            SetMenuTitle(sub, name[0] ? name : space);
        }
}

void CEditDoc::TopicsMenuNotice(uint32_t code, DBChangeInfo* change)
{
    switch (code) {
    case dbnotice::kDataBaseChanged:
    case dbnotice::kTopicContentsChanged:
    case dbnotice::kTopicRemoved:
    case dbnotice::kTopicAdded:
    case dbnotice::kTopicMoved:
    // A loaded key can make an encrypted topic's subtopics available, and these then need a
    // submenu.
    case dbnotice::kKeyLoaded:
        RebuildTopicsMenu();
        break;
    case dbnotice::kTopicRenamed:
        if (change && change->entry1 && change->entry1->IsTopic())
            RenameTopicMenuItem(static_cast<CDBTopic*>(change->entry1));
        break;
    default:
        break;
    }
}

void CEditDoc::WindowActivated()
{
    CDocument::WindowActivated();
    if (closing || !gMenuBar)
        return;
    ActivateMenus();
    // The Topics menu and its submenu ids are shared by the documents, so another document may
    // have filled them since. Notices that reached this one while it was not active only cleared
    // its table.
    RebuildTopicsMenu();
    gMenuBar->EnableMenu(kTopicsMenuID);
}

void CEditDoc::WindowDeactivated()
{
    if (!closing && gMenuBar && gMenuBar->IndexOfMenu(kTopicsMenuID) >= 0)
        gMenuBar->DisableMenu(kTopicsMenuID);
    CDocument::WindowDeactivated();
}

// ---- Pop-ups ----

CPane* CEditDoc::PopUpView(int32_t viewID) const
{
    if (itsWindow)
        if (auto* pane = dynamic_cast<CPane*>(itsWindow->FindSubviewByID(viewID)))
            return pane;
    // The window's buttons made in code carry no ids yet.
    switch (viewID) {
    case kPagesView:
        return itsPanes.button599;
    case kPrintView:
        return itsPanes.printButton;
    // The label and sort pop-ups open at the browser's head while the browser is shown, otherwise
    // at the header strip. The result can be null; PopUpPoint allows for that.
    default:
        if (itsPanes.browserHead && browserShown)
            return itsPanes.browserHead;
        return itsPanes.headerStrip;
    }
}

// Builds a menu for a single use with one item per page. Item n is page n, so the chosen number
// goes straight to GetNthPage.
void CEditDoc::PagesPopup()
{
    CommitPage(false);
    if (!curTopic)
        return;
    const unsigned char title[] = { 5, 'P', 'o', 'p', 'u', 'p' };
    MenuRef menu = NewMenu(kPagesMenuID, title);
    RaiseOnNilResource(reinterpret_cast<Handle>(menu));
    long chosen = 0;
    try {
        const int16_t count = curTopic->CountPages();
        for (int16_t n = 1; n <= count; ++n) {
            CDBEntry* page = curTopic->GetNthPage(n);
            const unsigned char space[] = { 1, ' ' };
            InsertMenuItem(menu, space, short(n - 1));
            Str255 name;
            page->GetName(name);
            SetLiteralItemText(menu, n, name);
            if (page == curPage)
                SetItemMark(menu, n, kMenuBulletMark);
        }
        // PopUpMenuSelect needs the menu in the menu list; hierMenu puts it there without a title
        // in the menu bar.
        InsertMenu(menu, hierMenu);
        chosen = PopUp(menu, PopUpPoint(PopUpView(kPagesView)), 1);
    } catch (...) {
        DeleteMenu(kPagesMenuID);
        DisposeMenu(menu);
        throw;
    }
    // Taken out of the list before it is disposed of, here and in the handler above, so that the
    // list is not left with a menu that is gone.
    DeleteMenu(kPagesMenuID);
    DisposeMenu(menu);
    const short item = short(chosen & 0xFFFF);
    // When nothing was chosen the high word is 0 and the test fails.
    if ((chosen >> 16) == kPagesMenuID && item >= 1 && item <= curTopic->CountPages())
        GoToEntry(curTopic->GetNthPage(item), true, false, false);
}

// Pops up a copy of the Topics menu at the top of the window, centred on the mouse. The copy's
// items refer to the same submenus as the original's, so a choice in a submenu comes back with
// that submenu's own id.
void CEditDoc::WindowMenuPopup()
{
    if (!gMenuBar || !gMenuBar->GetMenuRef(kTopicsMenuID) || !itsPanes.window)
        return;
    // Comes before the copy is made, because the copy keeps the state the items have at that
    // moment.
    gMenuBar->UpdateAllMenus();
    MenuRef copy = nullptr;
    if (DuplicateMenu(gMenuBar->GetMenuRef(kTopicsMenuID), &copy) != noErr || !copy)
        RaiseException(memFullErr, 0);
    SetMenuID(copy, kTopicsCopyID);
    long chosen = 0;
    try {
        InsertMenu(copy, hierMenu);
        Point mouse;
        GetGlobalMouse(&mouse);
        const Rect window = itsPanes.window->GetGlobalInterior();
        CalcMenuSize(copy);
        chosen = PopUpMenuSelect(copy, window.top, short(mouse.h - GetMenuWidth(copy) / 2), 4);
        if ((chosen & 0xFFFF) == 0)
            chosen = MenuChoice(); // a chosen submenu parent
    } catch (...) {
        DeleteMenu(kTopicsCopyID);
        DisposeMenu(copy);
        throw;
    }
    DeleteMenu(kTopicsCopyID);
    DisposeMenu(copy);
    short menuID = short(chosen >> 16);
    const short item = short(chosen & 0xFFFF);
    if (!menuID || !item)
        return;
    // The menu bar knows the commands only under the original id. Item 14 of the copy is looked up
    // as item 14 of the Topics menu, the third topic item after the 11 fixed ones.
    if (menuID == kTopicsCopyID)
        menuID = kTopicsMenuID;
    const long command = gMenuBar->CommandForItem(menuID, item);
    // The command goes to the current target like one from the menu bar, not straight to this
    // document.
    if (command > 0 && gTarget)
        gTarget->HandleCommand(command);
}

void CEditDoc::LabelPopup()
{
    if (curPage)
        CommitPage(false);
    MenuRef menu = GetMenuHandle(kLabelPopupID);
    if (!menu || !shownDataBase)
        return;
    // Places 0 to 7 count the entries by label, 8 and 9 the two lock states, 10 and 11 the two
    // cipher states, and 12 is the total. Places 13 to 15 are compared with the total to decide
    // whether a group of items is enabled.
    int16_t attributes[16];
    shownDataBase->GatherStatistics(nullptr, attributes, nullptr);
    const int total = attributes[12];
    auto setItem = [&](short item, int count, bool enabled) {
        // Skips items the menu does not have.
        if (item > CountMenuItems(menu))
            return;
        SetItemMark(menu, item, StateMark(count, total));
        if (enabled)
            EnableItem(menu, item);
        else
            DisableItem(menu, item);
    };
    // The group is enabled while its count stays below the total; when the total is 0 it is
    // disabled.
    const bool labelsOpen = attributes[13] < total;
    setItem(1, attributes[0], labelsOpen);
    // The labels run backwards through the menu: item 3 shows the count of label 7, item 9 that of
    // label 1. ApplyLabelChoice uses the same 10 - item, and the two must stay in step.
    for (short item = 3; item <= 9; ++item)
        setItem(item, attributes[10 - item], labelsOpen);
    // The places are crossed here: the lock items go by place 15, the cipher items by place 14.
    const bool lockOpen = attributes[15] < total;
    setItem(11, attributes[8], lockOpen);
    setItem(12, attributes[9], lockOpen);
    const bool cipherOpen = attributes[14] < total;
    setItem(14, attributes[10], cipherOpen);
    setItem(15, attributes[11], cipherOpen);
    const long chosen = PopUp(menu, PopUpPoint(PopUpView(kLabelView)), 12);
    if ((chosen >> 16) != kLabelPopupID)
        return;
    ApplyLabelChoice(short(chosen & 0xFFFF));
}

// Each call sets one attribute and passes -1 for the other four. Item 4, for example, sets label
// 6, and item 1 sets label 0. Items outside the three groups, such as 2, 10 and 13, do nothing.
void CEditDoc::ApplyLabelChoice(short item)
{
    if (!shownDataBase)
        return;
    if (item == 1 || (item >= 3 && item <= 9))
        shownDataBase->ApplyAttributes(item == 1 ? 0 : int16_t(10 - item), -1, -1, -1, -1);
    else if (item == 11 || item == 12)
        shownDataBase->ApplyAttributes(-1, item == 11 ? 1 : 0, -1, -1, -1);
    else if (item == 14 || item == 15)
        shownDataBase->ApplyAttributes(-1, -1, -1, -1, item == 14 ? 1 : 0);
}

long CEditDoc::SortPopup()
{
    if (!gMenuBar || !shownDataBase)
        return 0;
    // The menu is added on first use, and only if its resource exists; from then on it is found by
    // its id.
    if (gMenuBar->IndexOfMenu(kSortPopupID) < 0 && GetResource(FourCC("MENU"), kSortPopupID))
        gMenuBar->AddMenu(kSortPopupID, false, 0, true);
    MenuRef menu = gMenuBar->GetMenuRef(kSortPopupID);
    if (!menu)
        return 0;
    int16_t topics[9];
    shownDataBase->GatherStatistics(nullptr, nullptr, topics);
    const bool open = topics[7] > 0;
    for (short item = 1; item <= CountMenuItems(menu); ++item) {
        const long command = gMenuBar->CommandForItem(kSortPopupID, item);
        // Sort keys are measured against topics[5], the same count that is measured against
        // topics[6] for the keep-sorted item. With topics[5] at 2 and topics[6] at 6, a key
        // counted 2 times gets a check and the keep-sorted item a dash.
        if (command >= cmdFirstSortKey && command < cmdKeepSorted)
            SetItemMark(menu, item, StateMark(topics[command - cmdFirstSortKey], topics[5]));
        else if (command == cmdKeepSorted)
            SetItemMark(menu, item, StateMark(topics[5], topics[6]));
        else
            continue;
        if (open)
            EnableItem(menu, item);
        else
            DisableItem(menu, item);
    }
    const long chosen = PopUp(menu, PopUpPoint(PopUpView(kSortView)), 7);
    if ((chosen >> 16) != kSortPopupID)
        return 0;
    return ApplySortChoice(gMenuBar->CommandForItem(kSortPopupID, short(chosen & 0xFFFF)));
}

// Returns the command it was given, whether or not it changed anything, and SortPopup passes that
// on; 0 from SortPopup means no choice was made.
long CEditDoc::ApplySortChoice(long command)
{
    if (!shownDataBase)
        return command;
    if (command >= cmdFirstSortKey && command < cmdKeepSorted) {
        shownDataBase->ApplyAttributes(-1, -1, int16_t(command - cmdFirstSortKey), -1, -1);
    } else if (command == cmdKeepSorted) {
        int16_t topics[9];
        shownDataBase->GatherStatistics(nullptr, nullptr, topics);
        // A mixed state is switched on first and off only when complete: with topics[7] at 3, a
        // topics[8] of 1 passes 1 and a topics[8] of 3 passes 0.
        shownDataBase->ApplyAttributes(-1, -1, -1, topics[8] < topics[7] ? 1 : 0, -1);
    }
    return command;
}

void CEditDoc::PrintPopup()
{
    if (!gMenuBar || !itsNoteFile)
        return;
    InitCursor();
    if (gMenuBar->IndexOfMenu(kPrintPopupID) < 0 && GetResource(FourCC("MENU"), kPrintPopupID))
        gMenuBar->AddMenu(kPrintPopupID, false, 0, true);
    MenuRef menu = gMenuBar->GetMenuRef(kPrintPopupID);
    if (!menu)
        return;
    PageLayout& layout = itsNoteFile->GetPageLayout();
    // The menu stays in the menu bar object between uses, so the bullet of the last time has to go
    // before the new one is set.
    for (short item = 1; item <= CountMenuItems(menu); ++item)
        SetItemMark(menu, item, noMark);
    // Item 1 is the selection only; otherwise scope 0 marks item 3, scope 1 item 4, and so on.
    // printSelectionOnly counts only together with scope 0.
    const short marked
        = layout.printScope == 0 && layout.printSelectionOnly ? 1 : short(layout.printScope + 3);
    SetItemMark(menu, marked, kMenuBulletMark);
    const long chosen = PopUp(menu, PopUpPoint(PopUpView(kPrintView)), 3);
    // Done before the choice is tested, so the button is redrawn even when nothing was chosen.
    if (itsPanes.printButton)
        itsPanes.printButton->InvalidateFrame();
    if ((chosen >> 16) != kPrintPopupID)
        return;
    ApplyPrintChoice(gMenuBar->CommandForItem(kPrintPopupID, short(chosen & 0xFFFF)));
}

void CEditDoc::ApplyPrintChoice(long command)
{
    if (command == cmdPageSetup || command == cmdPrint) {
        HandleCommand(command);
        return;
    }
    if (command == cmdMargins) {
        DocumentPreferences(kMarginsPage, false);
        return;
    }
    if (!itsNoteFile || command < cmdScopeSelection || command > cmdScopeLast)
        return;
    PageLayout& layout = itsNoteFile->GetPageLayout();
    // Commands 1150 and 1151 both mean scope 0 and differ in printSelectionOnly. From 1152 on, the
    // scope is the command less 1151, and printSelectionOnly keeps its old value, which PrintPopup
    // ignores for these scopes.
    if (command <= cmdScopeSelection + 1) {
        layout.printScope = 0;
        layout.printSelectionOnly = command == cmdScopeSelection ? 1 : 0;
    } else {
        layout.printScope = int16_t(command - cmdScopeSelection - 1);
    }
    // In a read-only note file the choice holds in memory but is not written.
    if (!itsNoteFile->IsReadOnly())
        itsNoteFile->WriteGeneralPrefs();
}

// ---- Dialogs ----

void CEditDoc::GoToPageDialog()
{
    if (!curTopic)
        return;
    // The dialog starts with the current page's number, or 0 when there is no current page.
    int32_t number = curPage ? curTopic->GetPageNumberOf(curPage) : 0;
    if (AskNumber(kGoToPageDialog, &number, nullptr) != cmdDialogOK)
        return;
    // Tested while still 32 bits wide, before the cast to int16_t could turn a large number into a
    // valid page. A number out of range does nothing.
    if (number >= 1 && number <= curTopic->CountPages())
        GoToEntry(curTopic->GetNthPage(int16_t(number)), true, false, false);
}

bool CEditDoc::AskEntryName(Str255 name, ConstStr255Param defaultText, bool newEntry)
{
    Str255 prompt;
    GetIndString(prompt, kDocStrings, newEntry ? kNewTopicPrompt : kRenamePrompt);
    ParamText(prompt, nullptr, nullptr, nullptr);
    // Copies the length byte and the characters, so a name of 4 letters takes 5 bytes. The buffer
    // serves as both the default shown and the answer.
    std::copy(defaultText, defaultText + defaultText[0] + 1, name);
    return AskText(kEntryNameDialog, name) == cmdDialogOK;
}

void CEditDoc::ShowDBInfo()
{
    if (itsNoteFile)
        ShowDBInfoDialog(itsNoteFile);
}

// Opens the print manager if it can, runs the dialog on the preferences, stores the result after
// an OK and closes the print manager again.
void CEditDoc::DocumentPreferences(short firstPage, bool storePageSetup)
{
    if (!gPrefFile || !itsNoteFile)
        return;
    // The printer's page format, when its print manager is open or opens without asking.
    CPrinter* printer = GetPrinter();
    PageFormatRects format;
    bool haveFormat = false;
    if (printer) {
        if (!printer->IsPrintManagerOpen())
            printer->OpenPrintManager(false);
        if (printer->IsPrintManagerOpen()) {
            format = PageFormatOf(*printer);
            haveFormat = true;
        }
    }
    // The target mostly holds pointers to the live settings and to locals of this method. format
    // and picture must therefore stay alive until RunPreferencesDialog has returned.
    PreferencesTarget target;
    target.settings = &gPrefFile->settings;
    target.defaults = gPrefFile->pageLayout;
    target.document = &itsNoteFile->GetPageLayout();
    target.globalFormats = gPrefFile->formats;
    target.documentFormats = docFormats;
    FSSpec picture {};
    CEditApp* app = EditApp();
    const bool hasPicture = app && app->BackgroundPicture(picture);
    target.picture = hasPicture ? &picture : nullptr;
    target.applyPicture = [app](const FSSpec& file) {
        if (app)
            app->SetBackgroundPattern(0, &file);
    };
    target.pageFormat = haveFormat ? &format : nullptr;
    if (itsBody) {
        short w = 0, h = 0;
        itsBody->GetSize(w, h);
        target.bodyWidth = w;
    }
    target.applyBackground = [](short pattern) {
        if (CEditApp* app = EditApp())
            app->SetBackgroundPattern(pattern, nullptr);
    };
    // The print manager is closed afterwards, whoever opened it.
    auto closePrinting = [printer] {
        if (printer && printer->IsPrintManagerOpen())
            printer->ClosePrintManager();
    };
    bool ok = false;
    try {
        // Without default page layout settings no dialog is run, and the method ends as after a
        // cancel.
        ok = target.defaults && RunPreferencesDialog(target, firstPage);
        if (ok) {
            if (!itsNoteFile->IsReadOnly())
                itsNoteFile->WriteGeneralPrefs();
            // haveFormat is set only when there is a printer, so printer needs no test of its own
            // here. The print manager is still open at this point; it is closed below, or in the
            // handler if something raises.
            if (haveFormat) {
                if (storePageSetup)
                    StorePageSetup(); // never into a read-only note file
                printer->ClearPagination();
            }
        }
    } catch (...) {
        closePrinting();
        throw;
    }
    closePrinting();
    // The documents take the new preferences: the ruler its units, the browser the font the
    // text settings may name, among them.
    if (ok && app)
        app->RebuildDocumentSwitcher();
}

// ---- Commands ----

bool CEditDoc::HandleMenusCommand(long command)
{
    if (command >= kFirstTopicCommand && command < kFirstTopicCommand + kTopicItemLimit) {
        // A topic that vanished since the menu was made does nothing.
        if (CDBTopic* topic = TopicForMenuCommand(command))
            GoToEntry(topic, true, false, true);
        // The whole range counts as handled, so a stale topic command is not passed on to other
        // handlers.
        return true;
    }
    switch (command) {
    case cmdPagesPopUp:
        PagesPopup();
        return true;
    case kTopicsPopUpCommand:
        WindowMenuPopup();
        return true;
    case cmdLabelPopUp:
        LabelPopup();
        return true;
    case cmdSortPopUp:
        SortPopup();
        return true;
    case cmdPrintPopUp:
        PrintPopup();
        return true;
    case cmdGoToPage:
        if (curTopic && curTopic->CountPages() > 1)
            GoToPageDialog();
        else
            SysBeep(1);
        return true;
    case cmdDataBaseInfo:
        ShowDBInfo();
        return true;
    case cmdDocumentPreferences:
        DocumentPreferences();
        return true;
    default:
        return false;
    }
}

void CEditDoc::EnableMenusCommands()
{
    if (!gMenuBar || !itsWindow)
        return;
    // Marking here lets the marks follow the current topic without rebuilding the menu.
    MarkTopicsMenu();
    for (long command :
        { cmdPagesPopUp, kTopicsPopUpCommand, cmdLabelPopUp, cmdSortPopUp, cmdPrintPopUp, cmdGoToPage })
        gMenuBar->EnableCommand(command);
    if (itsNoteFile) {
        gMenuBar->EnableCommand(cmdPageSetup);
        gMenuBar->EnableCommand(cmdPrint);
    }
    // These two open dialogs of their own, so they are left out while a modal window blocks this
    // one.
    if (!itsWindow->IsBlockedByModal()) {
        gMenuBar->EnableCommand(cmdDataBaseInfo);
        gMenuBar->EnableCommand(cmdDocumentPreferences);
    }
}
