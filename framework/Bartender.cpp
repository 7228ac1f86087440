/*
 * Keeps a table of menus that pairs menu items with command numbers, so that callers can enable,
 * mark, retitle, add or remove an item by command without knowing where it sits. The table is one
 * resizable handle of entries, each owning its menu and a handle of 32-bit commands, which are cut
 * from the "#" suffix of the item texts when a menu is parsed. Menus arrive from a menu bar
 * resource or one at a time, are counted by use, and bring in the submenus of their hierarchical
 * items by recursion. UpdateAllMenus dims items first and then lets the chain of command enable
 * what applies. Later changes to the bar set flags and queue one urgent chore, and RedrawIfChanged
 * draws the bar if something really changed.
 */
#include "framework/Bartender.h"

#include "framework/Application.h"
#include "framework/Bureaucrat.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kHierarchicalCmd = 0x1B;

// Null for an entry without a command list, so callers go by itemCount before they index. The
// pointer is good until the handle is next resized.
int32_t* Commands(const MenuEntry& e)
{
    return e.commands ? reinterpret_cast<int32_t*>(*e.commands) : nullptr;
}

// Item 0 stands for the menu's title. The flag kept in an entry is the title state last seen,
// which RedrawIfChanged compares with the present one.
uint8_t TitleFlag(MenuRef menu) { return IsMenuItemEnabled(menu, 0) ? kMenuTitleWasEnabled : 0; }

bool IsHierarchicalItem(MenuRef menu, short item, short* submenuID)
{
    // An item with a submenu has 0x1B in its command key field and the submenu's ID in its mark.
    // When the answer is false, *submenuID is left as it was, so callers set it to 0 first; the
    // pointer may be null.
    CharParameter cmd = 0;
    GetItemCmd(menu, item, &cmd);
    if (uint8_t(cmd) != kHierarchicalCmd)
        return false;
    CharParameter mark = 0;
    GetItemMark(menu, item, &mark);
    if (submenuID)
        *submenuID = short(mark);
    return true;
}

// A signed decimal number at the start of the text; stops at the first other character.
long ParseCommandNumber(const uint8_t* p, size_t n)
{
    size_t i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    int64_t v = 0;
    // The value stops growing at 2147483648, so a long run of digits cannot overflow the 64-bit
    // sum, and the lowest 32-bit number can still be reached with a minus sign. "-12ab" gives -12,
    // "2147483648" is clamped to 2147483647, and text with no leading digits gives 0.
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (p[i] - '0'), int64_t(INT32_MAX) + 1);
    if (negative)
        v = -v;
    return long(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

CBartender::CBartender(short menuBarID)
{
    if (menuBarID != 0)
        LoadMenuBar(menuBarID);
}

CBartender::~CBartender()
{
    for (short i = itsMenuCount - 1; i >= 0; --i) {
        // An entry owns both its command list and its menu, even a menu that AddMenu found already
        // in the menu list and did not load itself.
        MenuEntry e = Entries()[i];
        if (e.commands)
            DisposeHandle(e.commands);
        if (e.menu)
            DisposeMenu(e.menu);
    }
    if (itsMenus)
        DisposeHandle(itsMenus);
    itsMenus = nullptr;
    itsMenuCount = 0;
}

MenuEntry* CBartender::Entries() const
{
    // Points into a handle that can move when it is resized. Fetch it again after a call that may
    // add or remove entries.
    return itsMenus ? reinterpret_cast<MenuEntry*>(*itsMenus) : nullptr;
}

const MenuEntry* CBartender::EntryAt(short index) const
{
    return index >= 0 && index < itsMenuCount ? &Entries()[index] : nullptr;
}

void CBartender::InsertEntry(const MenuEntry& entry)
{
    // The block may already be larger than needed, since LoadMenuBar reserves room ahead; it is
    // resized only when too small.
    Size needed = Size(itsMenuCount + 1) * Size(sizeof(MenuEntry));
    if (!itsMenus) {
        itsMenus = NewHandleCanFail(needed);
        if (!itsMenus)
            RaiseException(memFullErr, 0);
    } else if (GetHandleSize(itsMenus) < needed) {
        SetHandleSizeOrThrow(itsMenus, needed);
    }
    // The entry is copied as raw bytes, so MenuEntry must stay trivially copyable. Once the count
    // goes up the table owns the menu and the command list; if this method throws before that,
    // they are still the caller's to dispose of.
    std::memcpy(&Entries()[itsMenuCount], &entry, sizeof entry);
    ++itsMenuCount;
}

void CBartender::LoadMenuBar(short menuBarID)
{
    Handle bar = GetResourceCanFail(FourCC("MBAR"), menuBarID);
    RaiseOnNilResource(bar);
    Size size = GetHandleSize(bar);
    qb::ByteReader r(*bar, size_t(size));
    int count = int16_t(r.u16());
    // The resource is a 2-byte count followed by 2 bytes for each menu ID, so a count of 3 needs
    // at least 8 bytes.
    if (!r.ok() || count < 0 || size < Size(2 + 2 * count))
        RaiseError(resNotFound); // a damaged menu bar resource is as good as none
    // The IDs are copied out before the first menu is loaded, because loading can move the block
    // that the reader points into.
    std::vector<short> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(short(int16_t(r.u16())));

    // Reserves room for the bar's own menus in one go. Submenus are not counted here and may make
    // InsertEntry grow the block later.
    if (!itsMenus && count > 0) {
        itsMenus = NewHandleCanFail(Size(count) * Size(sizeof(MenuEntry)));
        if (!itsMenus)
            RaiseException(memFullErr, 0);
    }
    // Marks where to roll back to: on failure the entries past this count, submenus included, are
    // taken off again from the end.
    short countBefore = itsMenuCount;
    try {
        for (short id : ids) {
            MenuRef menu = nullptr;
            {
                CanFailScope canFail;
                menu = GetMenu(id);
            }
            RaiseOnNilResource(reinterpret_cast<Handle>(menu));
            MenuEntry entry;
            entry.menuID = id;
            entry.menu = menu;
            entry.dimming = kDimAllItems;
            entry.flags = kMenuInBar | kMenuFromMenuBar | TitleFlag(menu);
            entry.useCount = 1;
            try {
                ParseMenuCommands(&entry);
                InsertEntry(entry);
            } catch (...) {
                // The entry has not reached the table at this point, so the outer rollback would
                // miss it; its command list and menu are disposed of here.
                if (entry.commands)
                    DisposeHandle(entry.commands);
                DisposeMenu(menu);
                throw;
            }
            AddSubmenusOf(menu, short(itsMenuCount - 1));
            // A before ID of 0 appends, so the bar follows the order of the resource.
            InsertMenu(menu, 0);
        }
    } catch (...) {
        // Leave the table as it was.
        while (itsMenuCount > countBefore) {
            MenuEntry e = Entries()[--itsMenuCount];
            if (e.commands)
                DisposeHandle(e.commands);
            DisposeMenu(e.menu);
        }
        throw;
    }
    ReleaseResource(bar);
    // The bar is drawn at once, so changes noted earlier are on screen by now and their flags can
    // be cleared.
    DrawMenuBar();
    itsRedrawPending = false;
    itsBarChanged = false;
}

// ---- Menus in the table and in the bar ----

void CBartender::AddMenu(short menuID, bool inBar, short beforeID, bool parse)
{
    short index = IndexOfMenu(menuID);
    if (index < 0) {
        // A menu that is already in the Menu Manager's list is taken as it is; otherwise it is
        // read from its resource.
        MenuRef menu = GetMenuHandle(menuID);
        bool loaded = false; // read here: ours to dispose of when the entry cannot be made
        if (!menu) {
            CanFailScope canFail;
            menu = GetMenu(menuID);
            loaded = menu != nullptr;
        }
        RaiseOnNilResource(reinterpret_cast<Handle>(menu));
        // The ID stored inside a menu can differ from its resource ID. The table and the later
        // Menu Manager calls both look it up by menuID, so the two are made equal.
        SetMenuID(menu, menuID);
        MenuEntry entry;
        entry.menuID = menuID;
        entry.menu = menu;
        entry.dimming = kDimAllItems;
        // A before ID of hierMenu is what marks the menu as a submenu.
        entry.flags = uint8_t((beforeID == hierMenu ? kMenuIsSubmenu : 0) | TitleFlag(menu));
        entry.useCount = 1;
        try {
            if (parse)
                ParseMenuCommands(&entry);
            InsertEntry(entry);
        } catch (...) {
            if (entry.commands)
                DisposeHandle(entry.commands);
            if (loaded)
                DisposeMenu(menu);
            throw;
        }
        index = short(itsMenuCount - 1);
        if (parse) {
            try {
                AddSubmenusOf(menu, index);
            } catch (...) {
                // The submenus added so far went again; the entry goes too.
                index = IndexOfMenu(menuID);
                if (index >= 0) {
                    MenuEntry e = Entries()[index];
                    std::memmove(&Entries()[index], &Entries()[index + 1],
                        size_t(itsMenuCount - index - 1) * sizeof(MenuEntry));
                    --itsMenuCount;
                    if (e.commands)
                        DisposeHandle(e.commands);
                    if (loaded)
                        DisposeMenu(e.menu);
                }
                throw;
            }
        }
    } else {
        // A menu already in the table is neither read nor parsed again. Each further add raises
        // the count and must be matched by a RemoveMenu before the menu goes.
        ++Entries()[index].useCount;
    }
    // Fetched only now, since adding the entry or its submenus may have moved the table. The index
    // still holds, because new entries go at the end.
    MenuEntry& e = Entries()[index];
    if (inBar && !(e.flags & kMenuInBar)) {
        // The flag means "inserted in the menu list", so submenus carry it too. Code that wants
        // the visible titles must also test kMenuIsSubmenu.
        e.flags |= kMenuInBar;
        InsertMenu(e.menu, beforeID);
        if (!(e.flags & kMenuIsSubmenu)) {
            itsBarChanged = true;
            // An ID of 0 removes nothing and just asks for a redraw. itsBarChanged is set first
            // because no title flag changes here, and RedrawIfChanged would otherwise see nothing
            // to draw.
            RemoveMenuFromBar(0);
        }
    }
}

void CBartender::InsertMenuInBar(short menuID, short beforeID) { AddMenu(menuID, true, beforeID, true); }

short CBartender::NewMenu(short menuID, ConstStr255Param title, bool hierarchical)
{
    // An ID that is already in the table returns the existing index; the title and the
    // hierarchical flag are then ignored.
    short index = IndexOfMenu(menuID);
    if (index >= 0)
        return index;
    MenuRef menu = nullptr;
    {
        CanFailScope canFail;
        menu = ::NewMenu(menuID, title);
    }
    if (!menu)
        RaiseException(memFullErr, 0);
    MenuEntry entry;
    entry.menuID = menuID;
    entry.menu = menu;
    entry.dimming = kDimAllItems;
    entry.flags = hierarchical ? kMenuIsSubmenu : 0;
    // Making a menu does not count as using it. The first AddMenu brings the count to 1, so a
    // single RemoveMenu is enough to take it away.
    entry.useCount = 0;
    try {
        ParseMenuCommands(&entry);
        InsertEntry(entry);
    } catch (...) {
        if (entry.commands)
            DisposeHandle(entry.commands);
        DisposeMenu(menu);
        throw;
    }
    return short(itsMenuCount - 1);
}

void CBartender::RemoveMenu(short menuID)
{
    short index = IndexOfMenu(menuID);
    // Only the last use goes further: with a count of 2 the first call lowers it to 1 and returns.
    // A menu that is not in the table is still deleted from the bar below.
    if (index >= 0 && --Entries()[index].useCount > 0)
        return;
    RemoveMenuFromBar(menuID);
    if (index < 0)
        return;
    // The submenus of its hierarchical items go with it, whether or not its flag says it has
    // any (a menu taken in without parsing never had it set).
    MenuRef menu = Entries()[index].menu;
    // Each submenu gives up one use, so one shared with another menu stays. The test against
    // menuID keeps a menu that names itself as its own submenu from recursing without end.
    for (short item = short(CountMenuItems(menu)); item >= 1; --item) {
        short submenu = 0;
        if (IsHierarchicalItem(menu, item, &submenu) && submenu != 0 && submenu != menuID)
            RemoveMenu(submenu);
    }
    index = IndexOfMenu(menuID); // the submenus may have moved it
    if (index < 0)
        return;
    // Copied out because closing the gap overwrites the slot, while the handles are still needed
    // for disposal.
    MenuEntry e = Entries()[index];
    std::memmove(
        &Entries()[index], &Entries()[index + 1], size_t(itsMenuCount - index - 1) * sizeof(MenuEntry));
    --itsMenuCount;
    if (e.commands)
        DisposeHandle(e.commands);
    DisposeMenu(e.menu);
    SetHandleSizeOrThrow(itsMenus, Size(itsMenuCount) * Size(sizeof(MenuEntry)));
}

void CBartender::RemoveMenuFromBar(short menuID)
{
    bool redraw = false;
    if (menuID != 0) {
        DeleteMenu(menuID);
        // Set even when no redraw is queued below, so the next RedrawIfChanged draws the bar in
        // any case.
        itsBarChanged = true;
        short index = IndexOfMenu(menuID);
        if (index >= 0) {
            MenuEntry& e = Entries()[index];
            bool wasInBar = e.flags & kMenuInBar;
            e.flags &= uint8_t(~kMenuInBar);
            // The menu keeps its place in the table. A submenu has no title in the bar, so taking
            // one out needs no redraw.
            redraw = wasInBar && !(e.flags & kMenuIsSubmenu);
        }
    } else {
        redraw = true;
    }
    if (redraw)
        QueueRedraw();
}

void CBartender::QueueRedraw()
{
    // While a redraw is pending, further requests add nothing, so a burst of changes costs one
    // chore.
    if (itsRedrawPending)
        return;
    if (!gApplication) {
        RedrawIfChanged(); // no run loop to defer it to
        return;
    }
    itsRedrawPending = true;
    gApplication->AddUrgentChore(new CMBarChore);
}

void CBartender::AddSubmenu(short submenuID, long command, short parentID, short afterItem)
{
    if (IndexOfMenu(parentID) < 0)
        return;
    // The submenu comes first because its title becomes the text of the parent's item. Adding it
    // can move the table, which is why the parent is looked up afresh in the steps below.
    AddMenu(submenuID, true, hierMenu, true);
    Str255 title;
    GetMenuTitle(GetMenuRef(submenuID), title);
    short parentItems = Entries()[IndexOfMenu(parentID)].itemCount;
    // With 5 known items in the parent, -1 gives 0 and puts the new item first, and 9 is cut to 5
    // and puts it last. The new item's number is position + 1.
    short position = afterItem < 0 ? 0 : std::min(afterItem, parentItems);
    InsertCommandItem(command, title, parentID, position);
    MenuRef parent = GetMenuRef(parentID);
    SetItemCmd(parent, short(position + 1), kHierarchicalCmd);
    SetItemMark(parent, short(position + 1), CharParameter(submenuID));
    // UpdateAllMenus relies on this flag to spare the marks of hierarchical items; without it,
    // unchecking would wipe out the submenu ID.
    Entries()[IndexOfMenu(parentID)].flags |= kMenuHasSubmenus;
}

void CBartender::AddSubmenusOf(MenuRef menu, short entryIndex)
{
    // A submenu that cannot be added takes back those added before it.
    std::vector<short> added;
    try {
        for (short item = short(CountMenuItems(menu)); item >= 1; --item) {
            short submenu = 0;
            if (!IsHierarchicalItem(menu, item, &submenu))
                continue;
            // Goes through the index at each pass rather than a kept reference, since AddMenu
            // below can move the table.
            Entries()[entryIndex].flags |= kMenuHasSubmenus;
            if (submenu != 0) {
                AddMenu(submenu, true, hierMenu, true);
                added.push_back(submenu);
            }
        }
    } catch (...) {
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            // An error while undoing is dropped, so that the remaining submenus are still taken
            // back and the first exception is the one the caller sees.
            try {
                RemoveMenu(*it);
            } catch (...) {
            }
        }
        throw;
    }
}

// ---- Enabling, texts and marks by command ----

void CBartender::EnableCommand(long command)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    ItemForCommand(command, &menuID, &menu, &item);
    // Item 0 means that the command was not found. It must not reach the Menu Manager, where item
    // 0 stands for the whole menu. The other methods that work by command make the same test.
    if (menu && item > 0)
        EnableMenuItem(menu, MenuItemIndex(item));
}

void CBartender::DisableCommand(long command)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    ItemForCommand(command, &menuID, &menu, &item);
    if (menu && item > 0)
        DisableMenuItem(menu, MenuItemIndex(item));
}

void CBartender::EnableMenu(short menuID)
{
    short index = IndexOfMenu(menuID);
    // A title already in the wanted state is left alone, which saves a redraw. When it does
    // change, RedrawIfChanged notices by comparing the title flag, so itsBarChanged need not be
    // set.
    if (index < 0 || IsMenuItemEnabled(Entries()[index].menu, 0))
        return;
    EnableMenuItem(Entries()[index].menu, 0);
    RemoveMenuFromBar(0);
}

void CBartender::DisableMenu(short menuID)
{
    short index = IndexOfMenu(menuID);
    if (index < 0 || !IsMenuItemEnabled(Entries()[index].menu, 0))
        return;
    DisableMenuItem(Entries()[index].menu, 0);
    RemoveMenuFromBar(0);
}

void CBartender::EnableAllMenus()
{
    for (short i = 0; i < itsMenuCount; ++i)
        if (Entries()[i].flags & kMenuInBar)
            EnableMenu(Entries()[i].menuID);
}

void CBartender::DisableAllMenus()
{
    for (short i = 0; i < itsMenuCount; ++i)
        if (Entries()[i].flags & kMenuInBar)
            DisableMenu(Entries()[i].menuID);
}

void CBartender::SetCommandText(long command, ConstStr255Param text)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    ItemForCommand(command, &menuID, &menu, &item);
    if (menu && item > 0)
        SetMenuItemText(menu, item, text);
}

void CBartender::GetCommandText(long command, Str255 text)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    ItemForCommand(command, &menuID, &menu, &item);
    // The text is left untouched when no item has the command, so a caller that needs a known
    // result must set it beforehand.
    if (menu && item > 0)
        GetMenuItemText(menu, item, text);
}

void CBartender::CheckCommand(long command, bool mark)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    ItemForCommand(command, &menuID, &menu, &item);
    if (menu && item > 0)
        CheckMenuItem(menu, item, mark);
}

uint32_t CBartender::SetMenuEnableMask(uint32_t mask)
{
    uint32_t previous = 0;
    int bit = 0;
    for (short i = 0; i < itsMenuCount && bit < 32; ++i) {
        const MenuEntry& e = Entries()[i];
        // Bits are handed out in table order to regular menus in the bar; other entries use up
        // none. With the entries A, B, a submenu and C, mask 5 enables A and C and disables B.
        // Menus beyond the 32nd are left as they are.
        if (!(e.flags & kMenuInBar) || (e.flags & kMenuIsSubmenu))
            continue;
        short id = e.menuID;
        // The old state is read before it is changed, so passing the returned mask back later
        // restores it.
        if (IsMenuItemEnabled(e.menu, 0))
            previous |= 1u << bit;
        if (mask & (1u << bit))
            EnableMenu(id);
        else
            DisableMenu(id);
        ++bit;
    }
    return previous;
}

void CBartender::InsertCommandItem(long command, ConstStr255Param text, short menuID, short afterItem)
{
    short index = IndexOfMenu(menuID);
    if (index < 0)
        return;
    MenuEntry& e = Entries()[index];
    // Positions count the items the table knows, not extra ones appended by other means. A
    // negative or zero position puts the new item first.
    short after = afterItem < 0 ? 0 : std::min(afterItem, e.itemCount);
    // Room for the command first, so that a failure leaves the menu as it was.
    Size needed = Size(e.itemCount + 1) * 4;
    if (!e.commands) {
        e.commands = NewHandleCanFail(needed);
        if (!e.commands)
            RaiseException(memFullErr, 0);
    } else {
        SetHandleSizeOrThrow(e.commands, needed);
    }
    // One item per command: its text is taken literally, never as menu metacharacters.
    InsertMenuItemText(e.menu, text, MenuItemIndex(after));
    int32_t* cmds = Commands(e);
    // Items count from 1 and the list from 0, so the item after position n sits in slot n. With
    // commands 10, 20, 30, adding 15 after item 1 moves 20 and 30 up and gives 10, 15, 20, 30.
    std::memmove(cmds + after + 1, cmds + after, size_t(e.itemCount - after) * 4);
    cmds[after] = int32_t(command);
    ++e.itemCount;
}

void CBartender::RemoveCommandItem(long command)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    ItemForCommand(command, &menuID, &menu, &item);
    // A negative command can name an item number that the menu does not have, so the number is
    // checked against the real menu.
    if (!menu || item <= 0 || item > short(CountMenuItems(menu)))
        return;
    // Done while the item still exists, since its mark is the one place here that tells which
    // submenu belongs to it.
    short submenu = 0;
    if (IsHierarchicalItem(menu, item, &submenu) && submenu != 0 && submenu != menuID)
        RemoveMenu(submenu);
    DeleteMenuItem(menu, item);
    short index = IndexOfMenu(menuID);
    if (index < 0)
        return;
    MenuEntry& e = Entries()[index];
    if (item > e.itemCount)
        return; // an item the table never knew
    int32_t* cmds = Commands(e);
    // Closes the gap in the list: removing item 2 from 10, 15, 20 moves 20 down and leaves 10, 20.
    std::memmove(cmds + item - 1, cmds + item, size_t(e.itemCount - item) * 4);
    --e.itemCount;
    if (e.itemCount == 0) {
        // An entry without items has a null command list, as ParseMenuCommands leaves it;
        // InsertCommandItem then allocates a new one.
        DisposeHandle(e.commands);
        e.commands = nullptr;
    } else {
        SetHandleSizeOrThrow(e.commands, Size(e.itemCount) * 4);
    }
}

// ---- Look-ups ----

short CBartender::IndexOfMenu(short menuID)
{
    for (short i = 0; i < itsMenuCount; ++i)
        if (Entries()[i].menuID == menuID)
            return i;
    return -1;
}

MenuRef CBartender::GetMenuRef(short menuID)
{
    short index = IndexOfMenu(menuID);
    return index >= 0 ? Entries()[index].menu : nullptr;
}

long CBartender::CommandForItem(short menuID, short item)
{
    short index = IndexOfMenu(menuID);
    if (index < 0 || item <= 0)
        return 0;
    const MenuEntry& e = Entries()[index];
    // A stored command of 0 is returned as it is. For an item without a usable number, the menu
    // and item are packed into a negative one: menu 3, item 2 gives -(3 * 65536 + 2) = -196610.
    if (item <= e.itemCount && Commands(e)[item - 1] >= 0)
        return Commands(e)[item - 1];
    // Items added by other means (font names) and negative numbers: a synthetic command.
    return -(long(menuID) * 65536 + item);
}

void CBartender::ItemForCommand(long command, short* menuID, MenuRef* menu, short* item)
{
    short id = 0, found = 0;
    MenuRef ref = nullptr;
    if (command < 0) {
        // Undoes the packing of CommandForItem: -196610 becomes 196610, whose high part is 3 and
        // low 16 bits are 2. Whether the menu has such an item is not checked here.
        long v = -command;
        id = short(v >> 16);
        found = short(v & 0xFFFF);
        ref = GetMenuRef(id);
    } else if (command > 0) { // 0 is "no command", which many items carry
        // The first match in table order wins, so when two items carry the same command, the later
        // one is not reached this way.
        for (short i = 0; i < itsMenuCount && !found; ++i) {
            const MenuEntry& e = Entries()[i];
            for (short k = 0; k < e.itemCount; ++k) {
                if (Commands(e)[k] == command) {
                    id = e.menuID;
                    ref = e.menu;
                    found = short(k + 1);
                    break;
                }
            }
        }
    }
    // Each output pointer may be null. A negative command for a menu outside the table still
    // reports its ID and item, but with a null menu, so callers must test the menu as well as the
    // item.
    if (menuID)
        *menuID = found || ref ? id : 0;
    if (menu)
        *menu = ref;
    if (item)
        *item = found;
}

short CBartender::FindItemByText(short menuID, ConstStr255Param text)
{
    MenuRef menu = GetMenuRef(menuID);
    if (!menu)
        return 0;
    for (short i = 1; i <= short(CountMenuItems(menu)); ++i) {
        Str255 itemText;
        GetMenuItemText(menu, i, itemText);
        // The lengths are compared first, then the bytes, so the match is exact and upper and
        // lower case differ.
        if (itemText[0] == text[0] && std::memcmp(itemText + 1, text + 1, text[0]) == 0)
            return i;
    }
    return 0;
}

// ---- Command numbers in item texts ----

void CBartender::ParseMenuCommands(MenuEntry* entry)
{
    short count = short(CountMenuItems(entry->menu));
    entry->itemCount = count;
    entry->commands = nullptr;
    if (count == 0)
        return;
    entry->commands = NewHandleCanFail(Size(count) * 4);
    if (!entry->commands)
        RaiseException(memFullErr, 0);
    int32_t* cmds = Commands(*entry);
    for (short i = 1; i <= count; ++i) {
        Str255 text;
        GetMenuItemText(entry->menu, i, text);
        long command = 0;
        // The text is written back without its suffix, so the number is not shown to the user. An
        // item without "#" gets command 0 and keeps its text.
        SplitItemText(text, &command);
        cmds[i - 1] = int32_t(command);
        SetMenuItemText(entry->menu, i, text);
    }
}

void CBartender::SplitItemText(Str255 text, long* command)
{
    *command = 0;
    const uint8_t* hash = static_cast<const uint8_t*>(std::memchr(text + 1, '#', text[0]));
    if (!hash)
        return;
    // For "Open#3" the length is 6 and at is 4, which leaves 6 - 4 - 1 = 1 character to parse. The
    // command is 3, and the length byte becomes 4, giving "Open". The first "#" counts if there
    // are several.
    size_t at = size_t(hash - (text + 1));
    *command = ParseCommandNumber(hash + 1, text[0] - at - 1);
    text[0] = uint8_t(at);
}

// ---- Updating and redrawing ----

void CBartender::SetDimmingMode(short menuID, uint8_t mode)
{
    short index = IndexOfMenu(menuID);
    if (index >= 0)
        Entries()[index].dimming = mode;
}

void CBartender::SetUncheckFlag(short menuID, bool uncheck)
{
    short index = IndexOfMenu(menuID);
    if (index < 0)
        return;
    if (uncheck)
        Entries()[index].flags |= kMenuUncheckAll;
    else
        Entries()[index].flags &= uint8_t(~kMenuUncheckAll);
}

void CBartender::UpdateAllMenus()
{
    for (short i = 0; i < itsMenuCount; ++i) {
        const MenuEntry& e = Entries()[i];
        // The first mode dims the whole menu. The second stops at itemCount, so items appended by
        // other means keep their state. Under another mode the items are left alone.
        if (e.dimming == kDimAllItems) {
            for (short item = 1; item <= short(CountMenuItems(e.menu)); ++item)
                DisableMenuItem(e.menu, MenuItemIndex(item));
        } else if (e.dimming == kDimEachItem) {
            for (short item = 1; item <= e.itemCount; ++item)
                DisableMenuItem(e.menu, MenuItemIndex(item));
        }
        if (e.flags & kMenuUncheckAll) {
            for (short item = 1; item <= short(CountMenuItems(e.menu)); ++item) {
                if ((e.flags & kMenuHasSubmenus) && IsHierarchicalItem(e.menu, item, nullptr))
                    continue; // its mark is the submenu ID
                CheckMenuItem(e.menu, item, false);
            }
        }
    }
    try {
        // Runs after the dimming, so the chain of command just has to enable what applies at the
        // moment. Without a target, the dimmed items stay dimmed.
        if (gTarget)
            gTarget->EnableMenuCommands();
    } catch (...) {
        // Enabling must never stop a menu from being shown.
    }
}

void CBartender::RedrawIfChanged()
{
    bool changed = itsBarChanged;
    itsBarChanged = false;
    for (short i = 0; i < itsMenuCount; ++i) {
        MenuEntry& e = Entries()[i];
        uint8_t now = TitleFlag(e.menu);
        // The flag is brought up to date as it is compared. A menu disabled and enabled again
        // between two calls ends up where it began and causes no redraw.
        if (now != (e.flags & kMenuTitleWasEnabled)) {
            e.flags = uint8_t((e.flags & ~kMenuTitleWasEnabled) | now);
            changed = true;
        }
    }
    if (changed)
        DrawMenuBar();
}
