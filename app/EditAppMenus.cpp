// The program's menus: the menu bar's extra menus and their modes, the items that Shift
// swaps, and the menus built from resources and the system at start-up (labels and the colour
// menus' icons).
#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "app/IconMarkers.h"
#include "app/WordServices.h"

#include "database/Preferences.h"

#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/appearance/appearance.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "textpanes/TextMenus.h"

#include <cstring>

namespace {

// Builds the menu bar and fills the menus whose contents come from resources or the system.
// BuildMenuBar has to run before BuildStartUpMenus, whose helpers look up their menus in gMenuBar.
// Colour icons are made by copying a template icon, finding marker values in the copy, writing
// colours at those positions and storing the result over an icon of the same size. Resources that
// are optional are tested first, and the menu or icon that depends on them is left out.
constexpr ResType kMenuType = FourCC("MENU"), kColourIconType = FourCC("cicn");
constexpr short kFormatMenuID = 14;
constexpr short kProgramMenuBarID = 128;
constexpr short kLabelMenuID = 16, kLabelPopupID = 5001;
constexpr long cmdFirstLabel = 14000;
constexpr short kLabelIconTemplate = 257, kFirstLabelIcon = 256;
constexpr short kColourIconTemplate = 310;
constexpr short kColourMenuID = 13;
constexpr short kFirstColourIconNumber = 54; // "cicn" 256 + 54 = 310
constexpr long cmdDeleteKey = 3000;
constexpr short kPatternMenuID = 1600, kFirstPattern = 500, kPatternNameList = 607;
constexpr short kFirstPatternIcon = 270, kFirstPatternIconNumber = 14; // "cicn" 256 + 14 = 270
constexpr short kWordServicesMenuID = 18;
constexpr short kUnitsMenuID = 3000, kFirstUnit = 400;
// Values searched for in the icon templates. The position where one is found is where
// PutIconColour later writes a colour.
constexpr uint32_t kLightMarker = 0xDEADDEAD, kLabelMarker = 0xBEEFBEEF, kDarkMarker = 0xABBAABBA;

// The menus whose command keys are matched first, with all their modifiers.
const short kMenuKeyMenus[] = { kFormatMenuID, -1 };

// One row of the table BuildMenuBar walks: how a menu dims and unchecks its items, and whether it
// is inserted as a submenu when it has to be added.
struct MenuMode {
    short id;
    uint8_t dimming; // kDimAllItems: left as loaded
    bool uncheck;
    bool submenu;
};

// Menus outside the bar, then the modes of the menus of the bar and their submenus. A menu
// whose resource this program does not have is left out.
const MenuMode kMenuModes[] = {
    { 5002, kDimNone, true, false },
    { 5003, kDimNone, false, false },
    { 6000, kDimNone, false, false },
    { 6001, kDimNone, false, false },
    { 3000, kDimNone, false, false },
    { 1500, kDimNone, false, false },
    { 1501, kDimNone, false, false },
    { 1600, kDimNone, false, false },
    { 35, kDimNone, true, false },
    { 36, kDimNone, false, false },
    { 37, kDimNone, true, false },
    { 1, kDimEachItem, false, false },
    { 12, kDimNone, true, false },
    { 11, kDimNone, true, false },
    { 15, kDimNone, false, false },
    { 13, kDimNone, true, true },
    { 34, kDimNone, true, true },
    { kFormatMenuID, kDimNone, true, false },
    { 30, kDimNone, true, true },
    { 31, kDimNone, true, true },
    { 32, kDimNone, true, true },
    { 33, kDimNone, true, true },
    { 16, kDimNone, true, true },
    { 17, kDimNone, true, true },
    { 1101, kDimAllItems, true, false },
    { kWindowMenuID, kDimNone, true, false },
    { 18, kDimAllItems, true, false },
};

// Each pair's second item is shown instead of the first while Shift is held.
const long kShiftPairs[][2] = {
    { 18, 1055 },
    { 19, 1056 },
    { 20, 1057 },
    { 1007, 1061 },
    { 1008, 1062 },
    { 1051, 1053 },
    { 1052, 1054 },
};
// These commands only get Shift in their key; they have no partner item to take turns with.
const long kShiftCommands[] = { 1059, 1060, 17, 1071 };

// Clears both outputs first, so a failed search cannot leave values from an earlier one. gMenuBar
// must exist.
bool FindItem(long command, MenuRef* menu, short* item)
{
    short menuID = 0;
    *menu = nullptr;
    *item = 0;
    gMenuBar->ItemForCommand(command, &menuID, menu, item);
    return *menu && *item > 0;
}

void SetShiftModifier(long command)
{
    MenuRef menu = nullptr;
    short item = 0;
    if (FindItem(command, &menu, &item))
        SetMenuItemModifiers(menu, MenuItemIndex(item), kMenuShiftModifier);
}

// 0xDDDD + 0x2222 is exactly 0xFFFF, so anything from there up is held at full instead of wrapping
// round. 0x8000 becomes 0xA222.
uint16_t Lighter(uint16_t c) { return c >= 0xDDDD ? 0xFFFF : uint16_t(c + 0x2222); }
// The mirror of Lighter: 0x2222 and below give 0, since the subtraction would wrap.
uint16_t Darker(uint16_t c) { return c <= 0x2222 ? 0 : uint16_t(c - 0x2222); }
// The middle between the value and white: 0 gives 0x7FFF and 0xFFFF stays. The sum is made in 32
// bits because it can pass 0xFFFF.
uint16_t HalfShade(uint16_t c) { return uint16_t((uint32_t(c) + 0xFFFF) / 2); }

// A copy of a template resource; null when the program has none.
Handle CopyTemplate(short id)
{
    Handle model = GetResource(kColourIconType, id);
    if (!model)
        return nullptr;
    // Patching works on this copy so that the loaded template keeps its markers. The caller owns
    // the handle and must dispose of it.
    Handle copy = NewHandle(GetHandleSize(model));
    RaiseOnNilResource(copy);
    std::memcpy(*copy, *model, size_t(GetHandleSize(model)));
    return copy;
}

// The patched template goes into the icon `id` when that icon has the template's size.
void StoreIcon(Handle patched, short id)
{
    // An icon that does not exist raises, while one of another size is left unchanged. The patched
    // handle stays the caller's, to be used again for the next icon.
    Handle icon = GetResource(kColourIconType, id);
    RaiseOnNilResource(icon);
    if (GetHandleSize(icon) == GetHandleSize(patched))
        std::memcpy(*icon, *patched, size_t(GetHandleSize(patched)));
}

// A plain function that can be stored in gPatchColourIcon; it looks up the application at each
// call and does nothing without one.
void PatchTextColourIcon(const RGBColor& colour, bool alternate)
{
    if (CEditApp* app = EditApp())
        app->PatchIconColor(colour, alternate);
}

} // namespace

// The framework's menus come first, then the program's, and only then the changes to single items,
// which can be found only once their menus are in place.
void CEditApp::BuildMenuBar()
{
    CApplication::BuildMenuBar();
    // The program's menus of the bar (MBAR 128) follow the framework's; the Window menu,
    // added below, ends the bar.
    if (Handle bar = GetResource(FourCC("MBAR"), kProgramMenuBarID)) {
        // The resource is a 16-bit count followed by that many 16-bit menu IDs.
        qb::ByteReader r(*bar, size_t(GetHandleSize(bar)));
        const int count = r.u16();
        for (int i = 0; i < count; ++i) {
            const short id = r.s16();
            if (!r.ok())
                break; // a short resource: the ids it holds are enough
            // A menu already in the bar is not added twice, and an ID without a menu resource is
            // skipped.
            if (gMenuBar->IndexOfMenu(id) < 0 && GetResource(kMenuType, id))
                gMenuBar->AddMenu(id, true, 0, true);
        }
    }

    for (const MenuMode& m : kMenuModes) {
        if (gMenuBar->IndexOfMenu(m.id) < 0) {
            // Menus the bar already holds skip this and only have their modes set below.
            if (!GetResource(kMenuType, m.id))
                continue;
            gMenuBar->AddMenu(m.id, m.id == kWindowMenuID, m.submenu ? short(hierMenu) : short(0), true);
        }
        if (m.dimming != kDimAllItems)
            gMenuBar->SetDimmingMode(m.id, m.dimming);
        if (m.uncheck)
            gMenuBar->SetUncheckFlag(m.id, true);
    }
    // No document is open yet; RemoveDocument disables this menu again when the last one closes.
    gMenuBar->DisableMenu(1101);

    for (const auto& pair : kShiftPairs) {
        MenuRef first = nullptr, second = nullptr;
        short firstItem = 0, secondItem = 0;
        // A pair is skipped whole when either item is absent, so no item becomes dynamic without
        // its partner.
        if (!FindItem(pair[0], &first, &firstItem) || !FindItem(pair[1], &second, &secondItem))
            continue;
        SetItemStyle(first, firstItem, 0);
        SetItemStyle(second, secondItem, 0);
        ChangeMenuItemAttributes(first, MenuItemIndex(firstItem), kMenuItemAttrDynamic, 0);
        ChangeMenuItemAttributes(second, MenuItemIndex(secondItem), kMenuItemAttrDynamic, 0);
        SetMenuItemModifiers(second, MenuItemIndex(secondItem), kMenuShiftModifier);
    }
    for (long command : kShiftCommands)
        SetShiftModifier(command);

    if (itsSwitchboard)
        itsSwitchboard->SetMenuKeyMenus(kMenuKeyMenus);
    // There is no system application menu here: Quit stays in menu 1 with its key, and there
    // is no system Preferences item to take out.

    MenuRef menu = nullptr;
    short item = 0;
    if (FindItem(cmdDeleteKey, &menu, &item)) {
        // Character 8 is backspace, which has no printable form, so the glyph below gives the item
        // something to show.
        SetItemCmd(menu, item, 8);
        SetMenuItemKeyGlyph(menu, MenuItemIndex(item), kMenuDeleteLeftGlyph);
    }
    // Command-N is the document's new page: the framework's New gives up its key.
    if (FindItem(cmdNew, &menu, &item))
        SetItemCmd(menu, item, 0);
}

// Each helper appends to or inserts into its menu, so this is meant for one run; only the word
// services helper clears its old items first.
void CEditApp::BuildStartUpMenus()
{
    BuildUnitsMenu();
    BuildLabelMenus();
    BuildPatternMenu();
    RebuildWordServicesMenu();
    BuildColourMenuIcons();
}

// Reads resources numbered from 400 up to the first gap or kMaxUnits. The table is filled even
// when the menu is absent, because PreferencesDialog reads it too.
void CEditApp::BuildUnitsMenu()
{
    unitCount = 0;
    MenuRef menu = gMenuBar->GetMenuRef(kUnitsMenuID);
    for (short n = 0; n < kMaxUnits; ++n) {
        Handle unit = GetResource(FourCC("Unit"), short(kFirstUnit + n));
        if (!unit)
            break;
        const auto* p = reinterpret_cast<const uint8_t*>(*unit);
        // A unit is two 16-bit numbers, high byte first: the bytes 0, 72, 0, 1 give 72 and 1. A
        // resource shorter than four bytes counts as 1 and 1.
        bool whole = GetHandleSize(unit) >= 4;
        units[n].first = whole ? int16_t((p[0] << 8) | p[1]) : int16_t(1);
        units[n].second = whole ? int16_t((p[2] << 8) | p[3]) : int16_t(1);
        unitCount = short(n + 1);
        if (!menu)
            continue;
        ResID id = 0;
        ResType type = 0;
        Str255 name {};
        GetResInfo(unit, &id, &type, name);
        if (name[0] == 0) {
            name[0] = 1;
            name[1] = ' ';
        }
        gMenuBar->InsertCommandItem(-1, name, kUnitsMenuID, short(CountMenuItems(menu)));
    }
}

// Pattern n is resource 500 + n, and the first number without a resource ends the menu.
void CEditApp::BuildPatternMenu()
{
    MenuRef menu = gMenuBar->GetMenuRef(kPatternMenuID);
    if (!menu)
        return;
    // Names beginning with "-" (separators) stand as they are; any other name gives way to
    // the next text of the list, which translators can change.
    Handle list = GetResource(FourCC("STR#"), kPatternNameList);
    // The list starts with its count as a 16-bit number, high byte first. It bounds the search for
    // names below, which would otherwise not end on empty strings.
    short listCount = list && GetHandleSize(list) >= 2
        ? short((uint8_t((*list)[0]) << 8) | uint8_t((*list)[1]))
        : short(0);
    short next = 1;
    for (short n = 0;; ++n) {
        // Only the existence and name of the pattern matter here, so its data is not loaded. The
        // switch applies to the whole Resource Manager and has to be turned on again at once, or
        // later GetResource calls would give empty handles.
        SetResLoad(false);
        Handle pattern = GetResource(FourCC("ppat"), short(kFirstPattern + n));
        SetResLoad(true);
        if (!pattern)
            break;
        ResID id = 0;
        ResType type = 0;
        Str255 name {};
        GetResInfo(pattern, &id, &type, name);
        // Separators use up no text: for a pattern, a separator and a pattern, the two patterns
        // get texts 1 and 2. Empty texts in the list are skipped.
        if (name[0] == 0 || name[1] != '-') {
            name[0] = 0;
            while (name[0] == 0 && next <= listCount)
                GetIndString(name, kPatternNameList, next++);
        }
        if (name[0] == 0) {
            name[0] = 1;
            name[1] = ' ';
        }
        // Before the menu's own items (the picture item), so pattern n stays item n + 1.
        const short item = n;
        gMenuBar->InsertCommandItem(-1, name, kPatternMenuID, item);
        SetResLoad(false);
        // The Menu Manager adds 256 to an item's icon number. Pattern 3 tests for icon 273 and
        // sets number 17, which is 256 + 17 = 273.
        bool hasIcon = GetResource(kColourIconType, short(kFirstPatternIcon + n)) != nullptr;
        SetResLoad(true);
        if (hasIcon)
            SetItemIcon(menu, short(item + 1), short(kFirstPatternIconNumber + n));
    }
}

void CEditApp::RebuildWordServicesMenu()
{
    MenuRef menu = gMenuBar->GetMenuRef(kWordServicesMenuID);
    if (!menu)
        return;
    // Stops at the first command without an item, so the word service commands must be numbered
    // without gaps; an item after a gap would stay in the menu.
    for (long command = cmdFirstWordService;; ++command) {
        MenuRef owner = nullptr;
        short item = 0;
        if (!FindItem(command, &owner, &item))
            break;
        gMenuBar->RemoveCommandItem(command);
    }
    AppendWordServiceItems(kWordServicesMenuID, cmdFirstWordService);
}

void CEditApp::BuildLabelMenus()
{
    if (gMenuBar->IndexOfMenu(kLabelMenuID) < 0)
        return;
    // The pop-up is inserted as a hierarchical menu, which makes it known to GetMenuHandle without
    // showing it in the bar.
    MenuRef popup = GetMenuHandle(kLabelPopupID);
    if (!popup && GetResource(kMenuType, kLabelPopupID)) {
        popup = GetMenu(kLabelPopupID);
        if (popup)
            InsertMenu(popup, hierMenu);
    }
    Handle patched = CopyTemplate(kLabelIconTemplate);
    long light = -1, label = -1, dark = -1;
    if (patched) {
        light = FindIconMarker(patched, kLightMarker);
        label = FindIconMarker(patched, kLabelMarker);
        dark = FindIconMarker(patched, kDarkMarker);
    }
    // Label 0 leads and is followed by a separator; the others come in falling order.
    static const short kOrder[] = { 0, 7, 6, 5, 4, 3, 2, 1 };
    short popupPlace = 0; // the labels go before the pop-up's own items
    try {
        for (short n : kOrder) {
            RGBColor colour {};
            Str255 name {};
            // The first label the system does not give ends the loop, and the ones already added
            // stay.
            if (GetLabel(n, &colour, name) != noErr)
                break;
            if (name[0] == 0) {
                name[0] = 1;
                name[1] = ' ';
            }
            MenuRef labels = gMenuBar->GetMenuRef(kLabelMenuID);
            // The count is the place to insert after; raised by one below, it is the new item's
            // own number.
            short item = short(CountMenuItems(labels));
            gMenuBar->InsertCommandItem(cmdFirstLabel + n, name, kLabelMenuID, item);
            ++item;
            short popupItem = 0;
            if (popup) {
                popupItem = ++popupPlace;
                InsertMenuItem(popup, name, short(popupItem - 1));
                // InsertMenuItem takes some characters as instructions; this call sets the name as
                // it stands.
                SetMenuItemText(popup, popupItem, name);
            }
            if (n == 0) {
                const unsigned char separator[] = { 1, '-' };
                gMenuBar->InsertCommandItem(0, separator, kLabelMenuID, item);
                // The place is raised for the separator too: label 0 is item 1, the separator item
                // 2, and label 7 becomes item 3.
                if (popup)
                    InsertMenuItem(popup, separator, popupPlace++);
                continue;
            }
            // Without a template or colour the labels are still listed, just without icons.
            if (!patched || !gHasColour)
                continue;
            // The same three positions are overwritten for each label, so one copy serves all of
            // them.
            PutIconColour(patched, label, colour);
            PutIconColour(patched, light,
                RGBColor { Lighter(colour.red), Lighter(colour.green), Lighter(colour.blue) });
            PutIconColour(
                patched, dark, RGBColor { Darker(colour.red), Darker(colour.green), Darker(colour.blue) });
            // Label 7 goes into icon 263, and its item gets icon number 7, since 256 + 7 = 263.
            StoreIcon(patched, short(kFirstLabelIcon + n));
            SetItemIcon(labels, item, n);
            if (popup)
                SetItemIcon(popup, popupItem, n);
        }
    } catch (...) {
        // The copy is released before the error goes on; the items already inserted remain.
        if (patched)
            DisposeHandle(patched);
        throw;
    }
    if (patched)
        DisposeHandle(patched);
}

void CEditApp::BuildColourMenuIcons()
{
    Handle patched = CopyTemplate(kColourIconTemplate);
    if (!patched)
        return; // the colour menus show their colours without icons
    // Kept in members so that the positions outlast this call. In this template kLabelMarker marks
    // the dark place.
    colourIconLight = int16_t(FindIconMarker(patched, kLightMarker));
    colourIconDark = int16_t(FindIconMarker(patched, kLabelMarker));
    try {
        const short menus[2][2] = { { kColourMenuID, 0 }, { kParagraphColourMenuID, 10 } };
        for (const auto& [menuID, offset] : menus) {
            MenuRef menu = GetMenuHandle(menuID);
            for (short j = 0; j < 10; ++j) {
                // Items 2 and 11 are passed over: j = 0 gives item 1, j = 1 to 8 give items 3 to
                // 10, and j = 9 gives item 12.
                short item = short(j == 0 ? 1 : j + 2 + (j == 9 ? 1 : 0));
                // The first paragraph colour stands for white.
                RGBColor colour { 0xFFFF, 0xFFFF, 0xFFFF };
                // An item for which no colour is found gets black.
                if (menuID != kParagraphColourMenuID || item != 1)
                    if (!MenuItemColour(menuID, item, colour))
                        colour = RGBColor { 0, 0, 0 };
                PutIconColour(patched, colourIconLight, colour);
                PutIconColour(patched, colourIconDark,
                    RGBColor { HalfShade(colour.red), HalfShade(colour.green), HalfShade(colour.blue) });
                // The paragraph menu's icons follow the ten of the first menu: its j = 0 is stored
                // in icon 320 and shown by number 64, since 256 + 64 = 320.
                StoreIcon(patched, short(kColourIconTemplate + offset + j));
                if (menu)
                    SetItemIcon(menu, item, short(kFirstColourIconNumber + offset + j));
            }
        }
    } catch (...) {
        DisposeHandle(patched);
        throw;
    }
    DisposeHandle(patched);
    // Set last, so the hook is in place only when the positions are known and the icons are
    // stored; without a template it is not set here.
    gPatchColourIcon = PatchTextColourIcon;
}
