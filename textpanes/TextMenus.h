// The menus a styled text pane fills and marks: the size menu's numbers, the colours kept in
// the colour menus' entries (the text colours, menu 13, and the paragraph backgrounds, menu
// 34, whose last item holds the colour picked last), marks by command, and the application's
// repainting of a colour menu's last icon.
#pragma once

#include "platform/menus/menus.h"

constexpr short kParagraphColourMenuID = 34;
constexpr short kLineSpacingDialogID = 615; // asks for a real number in item 4
// Menu 34 holds at most 19 items.
constexpr short kMaxParagraphColourItems = 19;

// Paints the colour into the icon of the last item of menu 13 (alternate false) or menu 34
// (true); set by the application once it has built the colour menus' icons, null before.
inline void (*gPatchColourIcon)(const RGBColor& colour, bool alternate) = nullptr;

// The item's colour from its menu colour entry; false when it has none.
bool MenuItemColour(short menuID, short item, RGBColor& colour);
// Keeps the colour in the item's menu colour entry, making the entry when there is none.
void SetMenuItemColour(short menuID, short item, const RGBColor& colour);
// The menu's number of items (0 when the menu bar does not hold it).
short MenuItemCount(short menuID);
// Sets the mark (0 none, checkMark, '-' for a mixed selection) of the command's item.
void SetCommandMark(long command, CharParameter mark);
// The number an item of the size menu shows (0 when its text is no number).
short SizeOfMenuCommand(long command);
