// The application's hierarchical font menu (menu 10; families with several styles get
// sub-menus from 500), finding a font's entry in it, the styles of a size menu, and showing a
// menu in another font. A menu selection is the menu ID in the high 16 bits and the item in the
// low 16 bits.
#pragma once

#include "platform/menus/menus.h"

constexpr short kFontMenuID = 10;
constexpr short kFirstFontSubmenuID = 500;
constexpr long kFontMenuCommand = 1014;
constexpr long kFirstFontMenuSelection = 0x000A0001;

extern MenuRef gFontMenu; // null until BuildFontMenu has run

// Builds the menu once per process.
void BuildFontMenu();
// Gives the font command's item its hierarchical form (with a font menu) or its plain form.
void UpdateFontMenuItem();
// The selection of the family and closest style under one item of the font menu, or 0.
long FindFontMenuItem(short item, short family, Style style);
// The first item holding the family; with fallBack the application font's entry, else item 1.
long FindFontInMenu(short family, Style style, bool fallBack, short* itemOut);
// A selection of a sub-menu's parent item becomes the entry of its plain family or the
// sub-menu's first item.
void FontFromMenuSelection(long& selection);
// Outline style for the sizes the family has as real fonts (all but the last seven items).
void StyleFontSizeMenu(MenuRef sizeMenu, short family, bool plainOnly);

struct MenuFontSave {
    MenuRef menu = nullptr;
    SInt16 family = 0;
    UInt16 size = 0;
};
void SetMenuFontSaved(MenuRef menu, SInt16 family, UInt16 size, MenuFontSave& save);
void RestoreMenuFont(const MenuFontSave& save);
