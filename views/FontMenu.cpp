/*
 * Keeps one font menu for the whole program and translates between a font family with a style and
 * a menu selection. The shared state is gFontMenu: searches build it on first use, then walk its
 * items and, where an item has a sub-menu, the entries there. A chosen parent item takes the same
 * search in reverse, from its text to a family and on to a concrete entry. The remaining functions
 * restyle size menus and swap a menu's font.
 */
#include "views/FontMenu.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/fonts/fonts.h"
#include "platform/icons/cursors.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/numbers.h"

#include <bit>

MenuRef gFontMenu = nullptr;

namespace {

constexpr short kFontCommandStrings = 600;
constexpr short kPlainFontCommandText = 18;
constexpr short kFontMenuCommandText = 19;
constexpr CharParameter kHierarchicalCommand = 27;
constexpr short kSizeMenuFixedItems = 7;

// Both halves pass through uint16_t so that a negative short cannot spread its sign bits: menu
// 500, item 3 gives 0x01F40003.
long Selection(short menuID, short item) { return (long(uint16_t(menuID)) << 16) | uint16_t(item); }

// On a null result submenuID is left unset, so callers may read it only after testing the returned
// menu.
MenuRef SubmenuOf(short item, short* submenuID)
{
    MenuID id = 0;
    if (!gFontMenu || GetMenuItemHierarchicalID(gFontMenu, MenuItemIndex(item), &id) != noErr || id == 0)
        return nullptr;
    if (gMenuBar->IndexOfMenu(id) < 0)
        return nullptr;
    *submenuID = id;
    return gMenuBar->GetMenuRef(id);
}

} // namespace

void BuildFontMenu()
{
    if (gFontMenu || !gMenuBar)
        return;
    if (gWatchCursor)
        SetCursor(*gWatchCursor);
    gMenuBar->AddMenu(kFontMenuID, true, -1, false);
    gMenuBar->SetDimmingMode(kFontMenuID, 0);
    gMenuBar->SetUncheckFlag(kFontMenuID, true);
    gFontMenu = gMenuBar->GetMenuRef(kFontMenuID);
    ItemCount submenus = 0;
    RaiseOnOSErr(OSErr(
        CreateStandardFontMenu(gFontMenu, 0, kFirstFontSubmenuID, kHierarchicalFontMenuOption, &submenus)));
    // The sub-menus are numbered consecutively, so three of them are 500, 501 and 502. SubmenuOf
    // ignores any that the menu bar does not know.
    for (ItemCount i = 0; i < submenus; ++i)
        gMenuBar->AddMenu(short(kFirstFontSubmenuID + i), false, hierMenu, false);
    // This makes a parent item choosable itself, which is why FontFromMenuSelection has to resolve
    // such selections.
    for (UInt16 item = 1, n = CountMenuItems(gFontMenu); item <= n; ++item)
        RaiseOnOSErr(
            OSErr(ChangeMenuItemAttributes(gFontMenu, item, kMenuItemAttrSubmenuParentChoosable, 0)));
    InsertMenu(gFontMenu, hierMenu);
    UpdateFontMenuItem();
    Cursor arrow;
    SetCursor(GetQDGlobalsArrow(&arrow));
}

void UpdateFontMenuItem()
{
    if (!gMenuBar)
        return;
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(kFontMenuCommand, &menuID, &menu, &item);
    if (!menu || item <= 0)
        return;
    Str255 text;
    GetIndString(text, kFontCommandStrings, gFontMenu ? kFontMenuCommandText : kPlainFontCommandText);
    SetItemCmd(menu, item, gFontMenu ? kHierarchicalCommand : 0);
    // With command character 27 the Menu Manager reads the item's mark as the ID of the sub-menu
    // to open, so the two must be set together.
    SetItemMark(menu, item, gFontMenu ? CharParameter(kFontMenuID) : 0);
    if (text[0])
        SetMenuItemText(menu, item, text);
}

long FindFontMenuItem(short item, short family, Style style)
{
    short submenuID = 0;
    if (MenuRef submenu = SubmenuOf(item, &submenuID)) {
        long best = 0;
        // Two 16-bit styles differ in at most 16 bits, so 17 lets the first entry of the family
        // win.
        int bestDistance = 17;
        for (UInt16 i = 1, n = CountMenuItems(submenu); i <= n; ++i) {
            FMFontFamily f = 0;
            FMFontStyle s = 0;
            RaiseOnOSErr(OSErr(GetFontFamilyFromMenuSelection(submenu, i, &f, &s)));
            if (f != family)
                continue;
            // Counts differing style bits: for bold (1), a bold italic entry (3) is at distance 1.
            // On a tie the earlier entry stays.
            int distance = std::popcount(uint16_t(uint16_t(s) ^ uint16_t(style)));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = Selection(submenuID, short(i));
                if (distance == 0)
                    break;
            }
        }
        return best;
    }
    // An item without a sub-menu matches on family alone; the requested style is not compared.
    FMFontFamily f = 0;
    FMFontStyle s = 0;
    if (GetFontFamilyFromMenuSelection(gFontMenu, MenuItemIndex(item), &f, &s) == noErr && f == family)
        return Selection(kFontMenuID, item);
    return 0;
}

long FindFontInMenu(short family, Style style, bool fallBack, short* itemOut)
{
    BuildFontMenu();
    if (itemOut)
        *itemOut = 0;
    if (gFontMenu)
        for (UInt16 item = 1, n = CountMenuItems(gFontMenu); item <= n; ++item)
            if (long found = FindFontMenuItem(short(item), family, style)) {
                if (itemOut)
                    *itemOut = short(item);
                return found;
            }
    if (!fallBack)
        return 0;
    // Passing false for fallBack limits the recursion to one level.
    if (long found = FindFontInMenu(GetAppFont(), normal, false, itemOut))
        return found;
    if (itemOut)
        *itemOut = 1;
    return kFirstFontMenuSelection;
}

void FontFromMenuSelection(long& selection)
{
    short item = short(selection & 0xFFFF);
    if (short(selection >> 16) != kFontMenuID)
        return;
    short submenuID = 0;
    MenuRef submenu = SubmenuOf(item, &submenuID);
    if (!submenu)
        return;
    Str255 name;
    GetMenuItemText(gFontMenu, item, name);
    // A parent item carries no style of its own, so its text is looked up as a family name and the
    // plain entry is sought.
    FMFontFamily family = FMGetFontFamilyFromName(name);
    if (family != kInvalidFontFamily)
        if (long found = FindFontInMenu(family, normal, false, nullptr)) {
            selection = found;
            return;
        }
    selection = Selection(submenuID, 1);
}

void StyleFontSizeMenu(MenuRef sizeMenu, short family, bool plainOnly)
{
    short n = short(CountMenuItems(sizeMenu));
    // With 16 items only 1 to 9 are styled. Sizes that are not real are set back to normal, which
    // clears outlines left by another family.
    for (short item = 1; item <= n - kSizeMenuFixedItems; ++item) {
        Str255 text;
        GetMenuItemText(sizeMenu, item, text);
        long size = 0;
        StringToNum(text, &size);
        bool real = !plainOnly && RealFont(family, short(size));
        SetItemStyle(sizeMenu, item, real ? outline : normal);
    }
}

void SetMenuFontSaved(MenuRef menu, SInt16 family, UInt16 size, MenuFontSave& save)
{
    // The old font is read before the new one is set, so save must be kept unchanged until
    // RestoreMenuFont.
    save.menu = menu;
    RaiseOnOSErr(OSErr(GetMenuFont(menu, &save.family, &save.size)));
    RaiseOnOSErr(OSErr(SetMenuFont(menu, family, size)));
}

void RestoreMenuFont(const MenuFontSave& save)
{
    RaiseOnOSErr(OSErr(SetMenuFont(save.menu, save.family, save.size)));
}
