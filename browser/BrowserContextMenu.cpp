/*
 * Builds the pop-up menu for the marked entries, shows it and passes on the chosen command.
 * BuildContextMenu takes counts from the top node, picks a title from the mix of topics, pages and
 * aliases, and lets title and counts decide which items appear, are dimmed or carry a mark. It
 * records one command per appended item in EntryMenuInfo, from which DoContextMenu turns the
 * chosen item number into a command for DoEntryCommand. The submenus are shared with the
 * application's menu bar, so their fonts are put back after use.
 */
#include "browser/BrowserContextMenu.h"

#include "browser/BrowserTools.h"
#include "database/DataBase.h"
#include "database/Page.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/icons/cursors.h"
#include "platform/resources/resources.h"
#include "views/Pane.h"

#include <string>

namespace {

std::string IndText(short index)
{
    Str255 s;
    GetIndString(s, kEntryMenuStrings, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Replaces every `param` ("^0", "^1") in `text` by `value` in one pass, so that what is put in
// (an entry's name) is never read as a parameter or a metacharacter.
std::string Expand(const std::string& text, char param, const std::string& value)
{
    // "Open ^0" with the value "A^0" gives "Open A^0": the scan goes on behind the parameter and
    // does not look at what was put in.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == param) {
            out += value;
            ++i;
        } else {
            out += text[i];
        }
    }
    // Cut to what a Str255 can hold, as its length is a single byte.
    return out.size() > 255 ? out.substr(0, 255) : out;
}

// A submenu of the application's menu resources, put into the submenu list once.
MenuHandle Submenu(short id)
{
    if (!gMenuBar)
        return GetMenuHandle(id);
    if (gMenuBar->IndexOfMenu(id) < 0)
        gMenuBar->AddMenu(id, true, hierMenu, true);
    return gMenuBar->GetMenuRef(id);
}

// Gives 0 without a menu bar, which DoContextMenu takes as no command.
long SubmenuCommand(short id, short item) { return gMenuBar ? gMenuBar->CommandForItem(id, item) : 0; }

} // namespace

// SetMenuItemText takes the text as it stands, while AppendMenu would read characters such as "/"
// or "(" as instructions. An empty text becomes one space.
void SetLiteralText(MenuHandle menu, short item, const std::string& text)
{
    Str255 s;
    s[0] = uint8_t(text.empty() ? 1 : std::min<size_t>(text.size(), 255));
    if (text.empty())
        s[1] = ' ';
    else
        std::copy(text.begin(), text.begin() + s[0], s + 1);
    SetMenuItemText(menu, item, s);
}

// None of the entries gives no mark, all of them the radical mark, and some the dash: 0 of 5, 5 of
// 5 and 2 of 5.
CharParameter MarkFor(int count, int of)
{
    if (count <= 0)
        return noMark;
    return count >= of ? CharParameter(kMenuRadicalMark) : CharParameter(kMenuDashMark);
}

// Returns null when there is no top node or database, or nothing is marked; otherwise the caller
// owns the menu and must dispose of it.
MenuHandle CBrowserTools::BuildContextMenu(CDBEntry* entry, EntryMenuInfo& info)
{
    info = EntryMenuInfo {};
    info.clicked = entry;
    if (!topNode || !theDataBase)
        return nullptr;
    topNode->GatherStatistics(info.kinds, info.attributes, info.topics);
    const int total = info.attributes[12];
    if (total == 0)
        return nullptr;
    // The single entry is set just when exactly one is marked; with more it stays null and the
    // name below stays empty.
    topNode->ForEachMarked([&](CDBEntry* e) { info.single = total == 1 ? e : nullptr; }, true, true);

    const bool inTrash = theDataBase->IsTrash();
    const bool search = theDataBase->IsSearchResults();
    const int topics = info.kinds[0];
    const int pages = info.kinds[1] + info.kinds[3] + info.kinds[4];
    const int aliases = info.kinds[2];
    short title;
    // Adds up how many of the three groups occur. Three pages and one alias give 0 + 1 + 1 = 2,
    // hence the mixed title.
    if ((topics > 0) + (pages > 0) + (aliases > 0) > 1)
        title = kTitleMixed;
    else if (pages > 0)
        title = pages > 1 ? kTitlePages : kTitleOnePage;
    else if (topics > 1)
        title = kTitleTopics;
    else if (topics == 1)
        title = entry && entry->GetParent() ? kTitleOneTopic : inTrash ? kTitleTrash : kTitleDataBase;
    else
        title = aliases > 1 ? kTitleAliases : kTitleOneAlias;
    info.title = title;
    const bool root = title == kTitleDataBase || title == kTitleTrash;
    CDBEntry* one = info.single;

    std::string name;
    if (one) {
        Str255 n;
        one->GetName(n);
        name.assign(reinterpret_cast<const char*>(n + 1), n[0]);
    }
    // The name goes into the title here and the title into each item later, in separate passes.
    const std::string titleText = Expand(IndText(title), '1', name);

    MenuHandle menu = NewMenu(kEntryMenuID, reinterpret_cast<ConstStr255Param>("\0"));
    // Appends a placeholder and then sets the real text literally, so a name like "A/B" does not
    // turn into a key equivalent. The command list grows with each item, keeping item n at index n
    // - 1.
    auto add = [&](short text, long command, bool enabled) {
        AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\1x"));
        const short item = CountMItems(menu);
        SetLiteralText(menu, item, Expand(IndText(text), '0', titleText));
        if (!enabled)
            DisableItem(menu, item);
        info.commands.push_back(command);
        return item;
    };
    auto separator = [&] {
        AppendMenu(menu, reinterpret_cast<ConstStr255Param>("\2(-"));
        // A separator takes up an item number too, so it needs an entry in the list; 0 means no
        // command.
        info.commands.push_back(0);
    };
    auto submenu = [&](short text, long command, short id, bool enabled) {
        const short item = add(text, command, enabled);
        SetMenuItemHierarchicalID(menu, MenuItemIndex(item), id);
        return Submenu(id);
    };

    const bool allLocked = info.attributes[13] >= total;
    if ((title == kTitleOneTopic && one != topNode) || title == kTitleOneAlias) {
        add(1, cmdOpenEntry, true);
        separator();
    }
    if (title == kTitleOneTopic && !inTrash)
        add(2, cmdRenameTopic, !one->GetLocked());
    if ((title == kTitleOneTopic || title == kTitleDataBase) && !inTrash && !search)
        add(3, cmdNewPageIn, !one->GetLocked());
    if ((title == kTitleOneTopic || title == kTitleDataBase) && !inTrash) {
        add(4, cmdNewTopicIn, !one->GetLocked());
        separator();
    }
    if (!root && !inTrash && !search)
        add(5, cmdDuplicateEntries, true);
    if (!root && !inTrash) {
        // Dimmed when all marked entries are locked; a partly locked selection keeps the item
        // enabled.
        add(6, cmdTrashEntries, !allLocked);
        separator();
    }
    if (!inTrash)
        add(7, cmdPrintEntries, true);
    if (title == kTitleTrash)
        add(19, cmdEmptyTrash, theDataBase->GetNumEntries() > 0 && !theDataBase->GetLocked());
    add(8, cmdEntryInfo, true);
    if (!inTrash) {
        const short id = topics > 0 ? kExportTopicsSubmenuID : kExportPagesSubmenuID;
        // Starts at 0 because item 0 stands for the menu as a whole, which may have been dimmed as
        // well.
        if (MenuHandle exports = submenu(9, 0, id, true))
            for (short i = 0; i <= CountMItems(exports); ++i)
                EnableItem(exports, i);
    }
    separator();
    if (topics > 0) {
        const bool someUnlocked = info.topics[7] > 0;
        if (MenuHandle sort = submenu(10, cmdSortMenu, kSortSubmenuID, someUnlocked)) {
            for (short i = 1; i <= CountMItems(sort); ++i) {
                const long key = SubmenuCommand(kSortSubmenuID, i) - cmdSortBy;
                // Measured against topics[5], the same count that is set against topics[6] for the
                // item below. If 2 of 4 topics are sorted, both by one key, that key gets the full
                // mark and the item below a dash.
                if (key >= 0 && key <= 4)
                    SetItemMark(sort, i, MarkFor(info.topics[key], info.topics[5]));
                EnableItem(sort, i); // the menu bar's dimming may have left them off
            }
            if (someUnlocked)
                EnableItem(sort, 0);
            else
                DisableItem(sort, 0);
        }
        const short sorted = add(11, cmdKeepSorted, someUnlocked);
        SetItemMark(menu, sorted, MarkFor(info.topics[5], info.topics[6]));
        separator();
    }
    if (MenuHandle labels = submenu(12, cmdLabelMenu, kLabelSubmenuID, true)) {
        for (short i = 1; i <= CountMItems(labels); ++i) {
            const long label = SubmenuCommand(kLabelSubmenuID, i) - cmdLabel;
            // Items of this submenu that are not one of the eight labels keep their state.
            if (label < 0 || label > 7)
                continue;
            SetItemMark(labels, i, MarkFor(info.attributes[label], total));
            if (allLocked)
                DisableItem(labels, i);
            else
                EnableItem(labels, i);
        }
    }
    if (title != kTitleTrash) {
        const bool noLockChange = info.attributes[15] >= total;
        // The two items are marked separately, so a selection divided between them shows a dash on
        // both.
        SetItemMark(menu, add(13, cmdLockEntries, !noLockChange), MarkFor(info.attributes[8], total));
        SetItemMark(menu, add(14, cmdUnlockEntries, !noLockChange), MarkFor(info.attributes[9], total));
    }
    if ((topics > 0 || info.kinds[1] > 0) && title != kTitleTrash) {
        separator();
        const bool noCipherChange = info.attributes[14] >= total;
        SetItemMark(menu, add(15, cmdEncryptEntries, !noCipherChange), MarkFor(info.attributes[10], total));
        SetItemMark(menu, add(16, cmdDecryptEntries, !noCipherChange), MarkFor(info.attributes[11], total));
    }
    if (total == 1 && (aliases == 1 || info.kinds[3] == 1)) {
        separator();
        add(aliases == 1 ? 17 : 18, cmdShowOriginal, true);
    }
    return menu;
}

void CBrowserTools::DoContextMenu(const Point32& where, CDBEntry* entry)
{
    EntryMenuInfo info;
    MenuHandle menu = BuildContextMenu(entry, info);
    if (!menu)
        return;
    // Kept outside the block so that the menu is already disposed of, and the fonts restored, when
    // the command runs.
    long command = 0;
    {
        theOwner->SetPreparedView();
        Rect global;
        theOwner->FrameToGlobalRect(Rect32 { where.v, where.h, where.v + 1, where.h + 1 }, global);
        InitCursor();
        static const short ids[] = { kEntryMenuID, kLabelSubmenuID, kSortSubmenuID, kExportTopicsSubmenuID,
            kExportPagesSubmenuID };
        MenuHandle menus[5] = { menu, nullptr, nullptr, nullptr, nullptr };
        SInt16 fonts[5] = {};
        UInt16 sizes[5] = {};
        // PopUpMenuSelect needs the menu in the menu list, where hierMenu places it without a
        // title in the bar.
        InsertMenu(menu, hierMenu);
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                menus[i] = GetMenuHandle(ids[i]);
            if (menus[i]) {
                GetMenuFont(menus[i], &fonts[i], &sizes[i]);
                SetMenuFont(menus[i], 1, 10);
            }
        }
        // The width is needed for centring and depends on the font, so it is calculated after the
        // fonts are set.
        CalcMenuSize(menu);
        // Centres the menu near the click: at 300 with a width of 200 its left edge is 300 - 100 +
        // 6 = 206.
        const long choice = PopUpMenuSelect(
            menu, short(global.top + 1), short(global.left - GetMenuWidth(menu) / 2 + 6), 1);
        for (int i = 0; i < 5; ++i)
            if (menus[i])
                SetMenuFont(menus[i], fonts[i], sizes[i]);
        // Taken out of the menu list before it is disposed of, so the list does not keep a dead
        // handle.
        DeleteMenu(kEntryMenuID);
        DisposeMenu(menu);
        // The high word is the menu's ID and the low word the item; an ID of 0 means nothing was
        // chosen.
        const short id = short(choice >> 16), item = short(choice & 0xFFFF);
        if (id == kEntryMenuID && item >= 1 && size_t(item) <= info.commands.size())
            command = info.commands[size_t(item - 1)];
        else if (id != 0 && item > 0)
            command = SubmenuCommand(id, item);
    }
    // Separators and items recorded with 0 end here without an action.
    if (command > 0)
        DoEntryCommand(command, info);
}
