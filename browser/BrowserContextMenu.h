// The context menu of entry commands that the outline and its header strip share: its menu and
// submenu IDs, the texts of "STR#" 606, the commands of its items, and what one showing of the
// menu knows about the selection it was built for.
#pragma once

#include "platform/menus/menus.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBEntry;

enum : short {
    kEntryMenuID = 5010,
    kLabelSubmenuID = 16,
    kSortSubmenuID = 17,
    kExportTopicsSubmenuID = 20,
    kExportPagesSubmenuID = 21,
    kEntryMenuStrings = 606,
};

// Titles: entries of "STR#" 606 that become ^0 of the item texts.
enum : short {
    kTitleOneTopic = 20,
    kTitleTopics = 21,
    kTitleOnePage = 22,
    kTitlePages = 23,
    kTitleOneAlias = 24,
    kTitleAliases = 25,
    kTitleDataBase = 26,
    kTitleTrash = 27,
    kTitleMixed = 28,
};

enum : long {
    cmdSortBy = 1100, // 1100 to 1104: the sort keys
    cmdLabelMenu = 1300,
    cmdLockEntries = 1301,
    cmdUnlockEntries = 1302,
    cmdSortMenu = 1303,
    cmdKeepSorted = 1304,
    cmdEncryptEntries = 1305,
    cmdDecryptEntries = 1306,
    cmdTrashEntries = 1307,
    cmdRenameTopic = 1308,
    cmdNewPageIn = 1309,
    cmdEntryInfo = 1310,
    cmdExportPages = 1311,
    cmdExportNoteFile = 1312,
    cmdNewTopicIn = 1313,
    cmdPrintEntries = 1314,
    cmdOpenEntry = 1315,
    cmdDuplicateEntries = 1316,
    cmdShowOriginal = 1317,
    cmdEmptyTrash = 1318,
    cmdExportText = 1319,
    cmdLabel = 14000, // 14000 to 14007: the labels
};

// The selection the menu was built for: the counts of GatherStatistics, the row clicked, the
// one selected entry when there is one, the title and the command of each item of the menu.
struct EntryMenuInfo {
    int16_t kinds[5] {}; // topics, note pages, page aliases, file pages, media pages
    int16_t attributes[16] {};
    int16_t topics[9] {};
    CDBEntry* clicked = nullptr;
    CDBEntry* single = nullptr;
    short title = 0;
    std::vector<long> commands; // by item, 0 for separators and submenu parents without one
};

// Sets an item's text as it stands (an empty text shows as a space).
void SetLiteralText(MenuHandle menu, short item, const std::string& text);

// The mark of an attribute that `count` of `of` entries have: a check, a dash, or none.
CharParameter MarkFor(int count, int of);
