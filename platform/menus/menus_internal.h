// Internal to platform/menus: the state kept beside each MenuInfo record, the bar, layout and
// drawing shared by its files.
#pragma once

#include "platform/menus/chrome.h"
#include "platform/menus/menus.h"

#include <string>
#include <utility>
#include <vector>

namespace qb::menus {

struct Item {
    std::string text; // Roman bytes, verbatim
    UInt8 icon = 0;
    UInt8 key = 0; // the key character, or one of the special command characters
    UInt8 mark = 0;
    Style style = 0;
    bool enabled = true;
    MenuID submenu = 0; // with key hMenuCmd (the mark holds it too when it fits)
    UInt8 modifiers = 0;
    SInt16 glyph = 0;
    SInt16 fontID = 0;
    bool hasFont = false;
    MenuItemAttributes attributes = 0;
    MenuCommand command = 0;
    uintptr_t refCon = 0;
};

struct FontChoice {
    FMFontFamily family = kInvalidFontFamily;
    FMFontStyle style = 0;
};

struct MenuState {
    std::vector<Item> items;
    bool enabled = true; // the menu itself (its title)
    SInt16 fontID = 0;
    UInt16 fontSize = 0;
    int refCount = 1;
    bool sizeDirty = true;
    std::vector<FontChoice> fontChoices; // by item, filled by the font menu calls
};

// Null when `menu` is not a live menu.
MenuState* StateOf(MenuRef menu);
// Null when the menu is not live or the item (from 1) does not exist.
Item* ItemOf(MenuRef menu, int item);
MenuRef MakeMenu(MenuID id, ConstStr255Param title);

// After every change: keeps the record's enable flags and size, repaints the bar when the menu
// is in it, and redraws the menu when it is open.
void Changed(MenuRef menu, bool barToo = false);

bool IsSeparator(const Item& item);
MenuID SubmenuOf(const Item& item);
bool CanChoose(MenuRef menu, int item); // the item exists, is enabled and is no separator

// A menu from "MENU" data; null when the data is damaged.
MenuRef ParseMenuData(const uint8_t* data, size_t size);
// Parses AppendMenu's metacharacters into items.
std::vector<Item> ParseItems(ConstStr255Param data);

// ---- The bar ----
struct Bar {
    std::vector<MenuRef> menus; // in the bar, left to right
    std::vector<MenuRef> submenus; // hierarchical and pop-up menus
    std::vector<MenuRef> live; // every menu not disposed
    MenuID hilited = 0;
    long lastChoice = 0;
};
Bar& TheBar();
bool IsLive(MenuRef menu);
void RepaintStrips();
void PaintStrip(WindowRef window);
void PaintBar(const qb::backend::PixelBuffer& pixels);
short BarWidth(); // wide enough for every title
// The bar under a global point: a window's strip or the application's bar window.
bool BarAt(Point global, Rect* strip);
Rect TitleRectIn(const Rect& strip, MenuID menuID);
// The application's bar window, shown while no window with a strip is: its bar (global; empty
// when hidden), and a repaint after bar changes.
Rect ApplicationBarRect();
void RepaintApplicationBar();
void StartApplicationWindow(); // from Init
bool Tracking();
// Titles laid out in a strip of `width` pixels, local to the strip.
std::vector<std::pair<MenuRef, Rect>> TitleLayout();
// The window whose strip holds the global point (null when none).
WindowRef StripWindowAt(Point global);
Rect StripRectGlobal(WindowRef window);

// ---- Layout and drawing of an open menu ----
struct ItemBox {
    short top = 0; // from the top of the item area
    short height = 0;
    bool shown = true;
};
struct Layout {
    short width = 0; // the whole menu, frame included
    short height = 0; // the whole menu, frame included
    std::vector<ItemBox> items; // one per item
};
constexpr short kFrame = 1;
constexpr short kPadding = 4; // above the first and below the last item
Layout LayoutMenu(MenuRef menu, UInt16 modifiers);
// Draws the menu into `port` (pixels over the menu's own buffer): `area` is the whole menu,
// `scroll` the offset of the items, `hilited` the highlighted item (0: none).
void DrawMenu(GrafPtr port, MenuRef menu, const Layout& layout, const Rect& area, int hilited, int scroll);
// The item under a point local to the menu (0: none).
int ItemAt(const Layout& layout, Point local, int scroll);
Rect ItemRectLocal(const Layout& layout, int item, int scroll);

// The menu's text style for an item (item 0: the menu's own font).
qb::fonts::TextStyle StyleFor(MenuRef menu, int item);
short TextPixels(const qb::fonts::TextStyle& style, const std::string& text);
std::string KeyLabelRoman(const Item& item);

// Colour entries.
const MCEntry* FindEntry(MenuID id, short item);
// The open menus redraw when something they show changed.
void NoteOpenMenuChanged(MenuRef menu);

// The screen holding a global point (its work area).
Rect ScreenAround(Point global);

} // namespace qb::menus
