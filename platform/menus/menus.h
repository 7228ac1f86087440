// The Menu Manager: menus drawn by us. A menu is a MenuInfo record in a handle (ID, size,
// enable flags, title) with its items kept beside it; menus come from "MENU" resources or are
// built by calls. The menu bar is drawn in a strip at the top of each regular window; menus
// are shown in popup windows while MenuSelect or PopUpMenuSelect tracks the mouse.
//
// Item numbers start at 1; item 0 stands for the menu itself (its title) in the enable calls.
// A choice is returned as (menu ID << 16) | item, 0 when nothing was chosen.
//
// Item texts are stored verbatim: AppendMenu and InsertMenuItem parse the metacharacters
// (";" and CR separate items, "^" icon, "!" mark, "<" style, "/" key, "(" disabled); every other
// call takes its text literally. An item whose text is made of "-" only is a separator.
#pragma once

#include "platform/backend/backend.h"
#include "platform/events/carbon_events.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"

#include <string>
#include <vector>

namespace qb::menus {
struct MenuState;
}

using MenuID = SInt16;
using MenuItemIndex = UInt16;
using MenuCommand = UInt32;
using MenuItemAttributes = UInt32;
using MenuAttributes = UInt32;
using MenuEventOptions = UInt32;
using CharParameter = SInt16;

struct MenuInfo {
    MenuID menuID = 0;
    SInt16 menuWidth = 0; // kept up to date; CalcMenuSize recomputes
    SInt16 menuHeight = 0;
    Handle menuProc = nullptr;
    SInt32 enableFlags = 0; // bit 0 the menu, bit n item n (1..31); later items keep their own state
    Str255 menuData = {}; // the title
    qb::menus::MenuState* qbState = nullptr;
};
using MenuPtr = MenuInfo*;
using MenuHandle = MenuInfo**;
using MenuRef = MenuHandle;

// Marks.
enum : CharParameter {
    noMark = 0,
    commandMark = 0x11,
    checkMark = 0x12,
    diamondMark = 0x13,
    appleMark = 0x14,
    kMenuBulletMark = 0xA5,
    kMenuRadicalMark = 0xC3, // shown as a check mark
    kMenuDashMark = '-', // a mixed state
};

// Item "command" characters with a meaning of their own.
enum : UInt8 {
    hMenuCmd = 0x1B, // hierarchical: the mark is the submenu ID
    kMenuScriptCmd = 0x1C, // the icon number is a script code
    kMenuReducedIconCmd = 0x1D,
    kMenuSmallIconCmd = 0x1E, // the icon is "SICN" 256 + icon number
};

// Item modifiers (command is implied unless kMenuNoCommandModifier).
enum : UInt8 {
    kMenuNoModifiers = 0,
    kMenuShiftModifier = 1,
    kMenuOptionModifier = 2,
    kMenuControlModifier = 4,
    kMenuNoCommandModifier = 8,
};

// Key glyphs shown in place of the key character.
enum : SInt16 {
    kMenuNullGlyph = 0x00,
    kMenuTabRightGlyph = 0x02,
    kMenuEnterGlyph = 0x04,
    kMenuSpaceGlyph = 0x09,
    kMenuDeleteRightGlyph = 0x0A,
    kMenuReturnGlyph = 0x0B,
    kMenuDeleteLeftGlyph = 0x17,
    kMenuEscapeGlyph = 0x1B,
    kMenuPageUpGlyph = 0x62,
    kMenuLeftArrowGlyph = 0x64,
    kMenuRightArrowGlyph = 0x65,
    kMenuNorthwestArrowGlyph = 0x66, // home
    kMenuUpArrowGlyph = 0x68,
    kMenuSoutheastArrowGlyph = 0x69, // end
    kMenuDownArrowGlyph = 0x6A,
    kMenuPageDownGlyph = 0x6B,
    kMenuF1Glyph = 0x6F, // F2 ... F12 follow
    kMenuF12Glyph = 0x7A,
};

// Item attributes.
enum : MenuItemAttributes {
    kMenuItemAttrDisabled = 1u << 0,
    kMenuItemAttrIconDisabled = 1u << 1,
    kMenuItemAttrSubmenuParentChoosable = 1u << 2,
    kMenuItemAttrDynamic = 1u << 3, // one of a group of alternates with the same key, shown by modifiers
    kMenuItemAttrNotPreviousAlternate = 1u << 4,
    kMenuItemAttrHidden = 1u << 5,
    kMenuItemAttrSeparator = 1u << 6,
    kMenuItemAttrSectionHeader = 1u << 7,
    kMenuItemAttrIgnoreMeta = 1u << 8,
};

// IsMenuKeyEvent options.
enum : MenuEventOptions {
    kMenuEventIncludeDisabledItems = 1,
    kMenuEventQueryOnly = 2, // do not highlight the title
    kMenuEventDontCheckSubmenus = 4,
};

// CreateStandardFontMenu options.
enum : UInt32 { kHierarchicalFontMenuOption = 1 };

// InsertMenu: beforeID 0 = at the end of the bar; hierMenu = into the list of submenus and pop-ups.
enum : MenuID { hierMenu = -1, kInsertHierarchicalMenu = -1 };

enum : OSStatus {
    menuPropertyNotFoundErr = -5603,
    menuNotFoundErr = -5620,
    menuUsesSystemDefErr = -5621,
    menuItemNotFoundErr = -5622,
    menuInvalidErr = -5623,
};

// Menu colour table entries. Bar entry (ID 0, item 0): rgb1 default title, rgb2 default menu
// background, rgb3 default item text, rgb4 bar background. Title entry (ID m, item 0): rgb1
// title, rgb2 bar background, rgb3 default item text, rgb4 menu background. Item entry (ID m,
// item i): rgb1 mark, rgb2 item text, rgb3 key, rgb4 background.
struct MCEntry {
    MenuID mctID = 0;
    SInt16 mctItem = 0;
    RGBColor mctRGB1;
    RGBColor mctRGB2;
    RGBColor mctRGB3;
    RGBColor mctRGB4;
    SInt16 mctReserved = 0;
};
using MCEntryPtr = MCEntry*;
using MCTable = MCEntry[1];
using MCTablePtr = MCEntry*;

// ---- Menus ----
MenuHandle NewMenu(MenuID menuID, ConstStr255Param menuTitle);
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
// A new menu from "MENU" resource `resourceID` (its colour entries from "mctb" of the same ID);
// null when the resource is missing (ResError) or damaged.
MenuHandle GetMenu(short resourceID);
OSStatus DuplicateMenu(MenuRef source, MenuRef* outMenu);
void DisposeMenu(MenuHandle menu); // also takes it out of the bar or the submenu list
OSStatus RetainMenu(MenuRef menu);
OSStatus ReleaseMenu(MenuRef menu); // disposes when the last reference goes
Boolean IsValidMenu(MenuRef menu);

MenuID GetMenuID(MenuRef menu);
void SetMenuID(MenuRef menu, MenuID menuID);
StringPtr GetMenuTitle(MenuRef menu, Str255 title);
OSStatus SetMenuTitle(MenuRef menu, ConstStr255Param title);

// ---- The menu bar and the submenu list ----
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
void ClearMenuBar();
MenuHandle GetMenuHandle(MenuID menuID); // bar first, then the submenu list
MenuRef GetMenuRef(MenuID menuID);
Boolean IsMenuInBar(MenuRef menu);
void DrawMenuBar();
void InvalMenuBar();
void HiliteMenu(MenuID menuID); // 0: none
MenuID GetHilitedMenu();
short GetMBarHeight();

// ---- Choosing ----
long MenuSelect(Point startPt); // global; from a press in a menu bar strip
// Shows the menu with item `popUpItem` at (top, left), global, under the pointer.
long PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem);
long MenuKey(CharParameter ch); // items whose only modifier is command
UInt32 MenuEvent(const EventRecord* event);
// The item of `startMenu` (null: the menu bar) whose key, with its item modifiers, is the key of
// the raw keyboard event (`event` null: the event being handled).
Boolean IsMenuKeyEvent(MenuRef startMenu, EventRef event, MenuEventOptions options, MenuRef* outMenu,
    MenuItemIndex* outMenuItem);
long MenuChoice(); // the last choice of MenuSelect, PopUpMenuSelect or a key

// ---- Items ----
void AppendMenu(MenuRef menu, ConstStr255Param data);
void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, short afterItem);
OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text);
OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem);
void DeleteMenuItem(MenuRef menu, short item);
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, ItemCount numItems);
UInt16 CountMenuItems(MenuRef menu);
inline short CountMItems(MenuRef menu) { return short(CountMenuItems(menu)); }

void GetMenuItemText(MenuRef menu, short item, Str255 itemString);
void SetMenuItemText(MenuRef menu, short item, ConstStr255Param itemString);

void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
inline void EnableItem(MenuRef menu, short item) { EnableMenuItem(menu, MenuItemIndex(item)); }
inline void DisableItem(MenuRef menu, short item) { DisableMenuItem(menu, MenuItemIndex(item)); }
void EnableAllMenuItems(MenuRef menu);
void DisableAllMenuItems(MenuRef menu);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);

void CheckMenuItem(MenuRef menu, short item, Boolean checked);
inline void CheckItem(MenuRef menu, short item, Boolean checked) { CheckMenuItem(menu, item, checked); }
void SetItemMark(MenuRef menu, short item, CharParameter markChar);
void GetItemMark(MenuRef menu, short item, CharParameter* markChar);
void SetItemCmd(MenuRef menu, short item, CharParameter cmdChar);
void GetItemCmd(MenuRef menu, short item, CharParameter* cmdChar);
void SetItemIcon(MenuRef menu, short item, short iconIndex); // "cicn" 256 + index
void GetItemIcon(MenuRef menu, short item, short* iconIndex);
void SetItemStyle(MenuRef menu, short item, StyleParameter chStyle);
void GetItemStyle(MenuRef menu, short item, Style* chStyle);

OSErr SetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID hierID);
OSErr GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID* outHierID);
OSErr SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers);
OSErr GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* outModifiers);
OSErr SetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16 glyph);
OSErr GetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16* outGlyph);
OSErr SetMenuItemFontID(MenuRef menu, MenuItemIndex item, SInt16 fontID);
OSErr GetMenuItemFontID(MenuRef menu, MenuItemIndex item, SInt16* outFontID);
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setTheseAttributes,
    MenuItemAttributes clearTheseAttributes);
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes* outAttributes);
OSErr SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID);
OSErr GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID);
// The index-th item (from 1) carrying the command, searched in `menu` and its submenus (null:
// the menu bar).
OSStatus GetIndMenuItemWithCommandID(
    MenuRef menu, MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu, MenuItemIndex* outIndex);
OSErr SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, uintptr_t refCon);
OSErr GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, uintptr_t* outRefCon);

// ---- Size and font ----
void CalcMenuSize(MenuRef menu);
SInt16 GetMenuWidth(MenuRef menu);
SInt16 GetMenuHeight(MenuRef menu);
// Font 0 is the system font, size 0 the default size.
OSStatus SetMenuFont(MenuRef menu, SInt16 inFontID, UInt16 inFontSize);
OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize);

// ---- Colour entries ----
MCEntryPtr GetMCEntry(MenuID menuID, short menuItem); // null when there is none
void SetMCEntries(short numEntries, const MCEntry* menuCEntries);
void DeleteMCEntries(MenuID menuID, short menuItem); // item -1: every entry of the menu

// ---- Font menus ----
// Appends the font families after `afterItem`, sorted; with kHierarchicalFontMenuOption a
// family with several styles gets a submenu (IDs from `firstHierMenuID`, put into the submenu
// list) of its styles. `outHierMenuCount` receives the number of submenus made.
OSStatus CreateStandardFontMenu(MenuRef menu, MenuItemIndex afterItem, MenuID firstHierMenuID,
    OptionBits options, ItemCount* outHierMenuCount);
OSStatus UpdateStandardFontMenu(MenuRef menu, ItemCount* outHierMenuCount);
OSStatus GetFontFamilyFromMenuSelection(
    MenuRef menu, MenuItemIndex item, FMFontFamily* outFontFamily, FMFontStyle* outStyle);
// "FONT" (or "FOND"): appends the family names, sorted.
void AppendResMenu(MenuRef menu, ResType theType);

namespace qb::menus {

// Starts the menu layer (also done on first use): every regular document window made from now
// on gets the menu bar strip, and those already open get it now.
void Init();

// Where things are, in global coordinates, for tests and for callers that place menus.
// The title of a bar menu in a window's strip (window null: in the application's bar window);
// empty when the menu is not in the bar.
Rect TitleRect(WindowRef window, MenuID menuID);
// Where item `item` of a bar menu shows when the menu is pulled down from that bar.
Rect PulledDownItemRect(WindowRef window, MenuID menuID, MenuItemIndex item);

// The application's bar window: a small window holding the menu bar while no window with a
// strip is shown. With gtk a timer keeps it in step; headless, tests call this.
void SyncApplicationWindow();
const void* ApplicationWindowOwner(); // the backend owner of that window
// Where item `item` shows when PopUpMenuSelect(menu, top, left, popUpItem) opens the menu.
Rect PopUpItemRect(MenuRef menu, short top, short left, short popUpItem, MenuItemIndex item);

// The menus open now (during tracking), outermost first: their pixels and global bounds.
struct OpenMenuView {
    MenuRef menu = nullptr;
    Rect bounds;
    MenuItemIndex hilitedItem = 0;
    qb::backend::PixelBuffer pixels;
};
std::vector<OpenMenuView> OpenMenus();

// Called on every turn of a tracking loop (tests look at what is shown, or end the tracking).
using TrackingObserver = void (*)(void* data);
void SetTrackingObserver(TrackingObserver observer, void* data);
// Ends the tracking in progress with `choice` (0: nothing chosen).
void EndTracking(long choice);
// The next MenuSelect or PopUpMenuSelect returns `choice` at once, without tracking.
void ScriptNextChoice(long choice);

// The key equivalent as shown ("Ctrl+Shift+Z"), UTF-8.
std::string KeyLabel(MenuRef menu, MenuItemIndex item);

// Everything back to the start: no menus, no colour entries (for tests).
void ResetForTesting();

} // namespace qb::menus
