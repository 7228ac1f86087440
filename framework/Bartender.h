// The menu bar manager. Every item carries a command number written after a "#" at the end of
// its text in the menu resource; the number is cut off the shown text when the menu is loaded
// and kept in a table per menu. Choices and command keys become command numbers; enabling,
// checking and renaming work by command number. The bar is redrawn lazily by an urgent chore.
#pragma once

#include "platform/base/types.h"
#include "platform/menus/menus.h"

#include <cstdint>

// Dimming modes: what UpdateAllMenus does to a menu before the chain of command enables.
enum : uint8_t { kDimNone = 0, kDimEachItem = 1, kDimAllItems = 2 };

// Flags of a menu entry.
enum : uint8_t {
    kMenuUncheckAll = 0x80, // uncheck every item at each update
    kMenuHasSubmenus = 0x40, // the menu has hierarchical items
    kMenuInBar = 0x20,
    kMenuTitleWasEnabled = 0x10, // the title's state when the bar was last drawn
    kMenuIsSubmenu = 0x08,
    kMenuFromMenuBar = 0x04, // came with the menu bar resource
};

struct MenuEntry {
    int16_t menuID = 0;
    MenuRef menu = nullptr;
    uint8_t dimming = kDimAllItems;
    uint8_t flags = 0;
    int16_t useCount = 0;
    int16_t itemCount = 0; // items whose commands are known
    Handle commands = nullptr; // int32_t per known item, in item order; null when none
};

class CBartender {
public:
    explicit CBartender(short menuBarID);
    CBartender(const CBartender&) = delete;
    CBartender& operator=(const CBartender&) = delete;
    void LoadMenuBar(short menuBarID);

    virtual ~CBartender();
    virtual void AddMenu(short menuID, bool inBar, short beforeID, bool parse);
    virtual void RemoveMenu(short menuID);
    virtual void InsertMenuInBar(short menuID, short beforeID);
    virtual void RemoveMenuFromBar(short menuID);
    virtual void AddSubmenu(short submenuID, long command, short parentID, short afterItem);
    virtual short NewMenu(short menuID, ConstStr255Param title, bool hierarchical);
    virtual void EnableCommand(long command);
    virtual void DisableCommand(long command);
    virtual void EnableMenu(short menuID);
    virtual void DisableMenu(short menuID);
    virtual void EnableAllMenus();
    virtual void DisableAllMenus();
    virtual void SetCommandText(long command, ConstStr255Param text);
    virtual void GetCommandText(long command, Str255 text);
    virtual void CheckCommand(long command, bool mark);
    virtual uint32_t SetMenuEnableMask(uint32_t mask);
    virtual void InsertCommandItem(long command, ConstStr255Param text, short menuID, short afterItem);
    virtual void RemoveCommandItem(long command);
    virtual short IndexOfMenu(short menuID);
    virtual MenuRef GetMenuRef(short menuID);
    virtual long CommandForItem(short menuID, short item);
    virtual void ItemForCommand(long command, short* menuID, MenuRef* menu, short* item);
    virtual short FindItemByText(short menuID, ConstStr255Param text);
    virtual void ParseMenuCommands(MenuEntry* entry);
    virtual void SplitItemText(Str255 text, long* command);
    virtual void AddSubmenusOf(MenuRef menu, short entryIndex);
    virtual void SetDimmingMode(short menuID, uint8_t mode);
    virtual void SetUncheckFlag(short menuID, bool uncheck);
    virtual void UpdateAllMenus();
    virtual void RedrawIfChanged();

    // For the redraw chore and tests.
    short GetMenuCount() const { return itsMenuCount; }
    const MenuEntry* EntryAt(short index) const; // 0-based, null outside the table
    bool RedrawPending() const { return itsRedrawPending; }
    void RedrawDone() { itsRedrawPending = false; }

protected:
    MenuEntry* Entries() const;
    void InsertEntry(const MenuEntry& entry); // appends; raises on failure
    void QueueRedraw();

    int16_t itsMenuCount = 0;
    Handle itsMenus = nullptr; // MenuEntry records
    bool itsRedrawPending = false;
    bool itsBarChanged = false;
};
