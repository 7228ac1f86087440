/*
 * Reads and changes menu items through the Menu Manager and the global menu bar. Item colours live
 * in the menu colour table itself, so no second copy has to be kept in step.
 */
#include "textpanes/TextMenus.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/text/numbers.h"

bool MenuItemColour(short menuID, short item, RGBColor& colour)
{
    MCEntryPtr entry = GetMCEntry(menuID, item);
    if (!entry)
        return false;
    colour = entry->mctRGB2;
    return true;
}

void SetMenuItemColour(short menuID, short item, const RGBColor& colour)
{
    if (MCEntryPtr entry = GetMCEntry(menuID, item)) {
        // The pointer leads into the colour table, so the assignment changes the entry in place.
        entry->mctRGB2 = colour;
        return;
    }
    MCEntry entry;
    entry.mctID = menuID;
    entry.mctItem = item;
    entry.mctRGB1 = RGBColor { 0, 0, 0 };
    entry.mctRGB2 = colour;
    entry.mctRGB3 = RGBColor { 0, 0, 0 };
    entry.mctRGB4 = RGBColor { 0xFFFF, 0xFFFF, 0xFFFF };
    SetMCEntries(1, &entry);
}

short MenuItemCount(short menuID)
{
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(menuID) : nullptr;
    return menu ? CountMItems(menu) : 0;
}

void SetCommandMark(long command, CharParameter mark)
{
    if (!gMenuBar)
        return;
    // The item stays 0 unless the command is found, and item 0 would mean the menu's title.
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    if (menu && item > 0)
        SetItemMark(menu, item, mark);
}

short SizeOfMenuCommand(long command)
{
    if (!gMenuBar)
        return 0;
    Str255 text;
    text[0] = 0;
    gMenuBar->GetCommandText(command, text);
    long size = 0;
    StringToNum(text, &size);
    // Larger numbers would not survive the cast to short, so they count as no size.
    return size > 0 && size <= 32767 ? short(size) : 0;
}
