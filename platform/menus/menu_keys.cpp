// Key equivalents: MenuKey, MenuEvent and IsMenuKeyEvent. An item matches a key when its key
// character is the key's character or the character of the key without modifiers (case does
// not count), and the command, shift, option and control keys held are exactly the item's
// modifiers (command unless kMenuNoCommandModifier). Disabled items and menus never match
// unless asked. Items of a menu are tried before those of its submenus.
#include "platform/menus/menus_internal.h"

#include <algorithm>

namespace qb::menus {
namespace {

constexpr UInt16 kModifierBits = cmdKey | shiftKey | optionKey | controlKey;

UInt8 Upper(UInt8 c) { return c >= 'a' && c <= 'z' ? UInt8(c - 'a' + 'A') : c; }

bool HasKey(const Item& it)
{
    return it.key != 0 && it.key != hMenuCmd && it.key != kMenuScriptCmd && it.key != kMenuReducedIconCmd
        && it.key != kMenuSmallIconCmd;
}

struct Key {
    UInt8 ch = 0;
    UInt8 base = 0; // the key's character without modifiers
    UInt16 modifiers = 0;
    bool commandOnly = false; // MenuKey: items with no modifier but command
};

bool Matches(const Item& it, const Key& k)
{
    if (!HasKey(it) || IsSeparator(it))
        return false;
    if (k.commandOnly) {
        if (it.modifiers != kMenuNoModifiers)
            return false;
    } else {
        UInt16 want = UInt16(((it.modifiers & kMenuNoCommandModifier) ? 0 : cmdKey)
            | ((it.modifiers & kMenuShiftModifier) ? shiftKey : 0)
            | ((it.modifiers & kMenuOptionModifier) ? optionKey : 0)
            | ((it.modifiers & kMenuControlModifier) ? controlKey : 0));
        if ((k.modifiers & kModifierBits) != want)
            return false;
    }
    return Upper(it.key) == Upper(k.ch) || (k.base && Upper(it.key) == Upper(k.base));
}

struct Hit {
    MenuRef menu = nullptr;
    int item = 0;
};

bool Search(
    MenuRef menu, const Key& k, bool includeDisabled, bool submenus, std::vector<MenuRef>& seen, Hit& hit)
{
    MenuState* s = StateOf(menu);
    if (!s || std::find(seen.begin(), seen.end(), menu) != seen.end())
        return false;
    seen.push_back(menu);
    if (!includeDisabled && !s->enabled)
        return false;
    for (size_t i = 0; i < s->items.size(); ++i) {
        const Item& it = s->items[i];
        if ((includeDisabled || it.enabled) && Matches(it, k)) {
            hit = Hit { menu, int(i + 1) };
            return true;
        }
    }
    if (!submenus)
        return false;
    for (const Item& it : s->items)
        if (MenuID sub = SubmenuOf(it))
            if ((includeDisabled || it.enabled)
                && Search(GetMenuHandle(sub), k, includeDisabled, true, seen, hit))
                return true;
    return false;
}

// Searches the bar menus (or one menu) and highlights the title of the bar menu that holds
// the item.
bool Find(MenuRef start, const Key& k, MenuEventOptions options, Hit& hit)
{
    std::vector<MenuRef> roots = start ? std::vector<MenuRef> { start } : TheBar().menus;
    std::vector<MenuRef> seen;
    bool includeDisabled = options & kMenuEventIncludeDisabledItems;
    bool submenus = !(options & kMenuEventDontCheckSubmenus);
    for (MenuRef root : roots)
        if (Search(root, k, includeDisabled, submenus, seen, hit)) {
            if (!(options & kMenuEventQueryOnly) && IsMenuInBar(root))
                HiliteMenu(GetMenuID(root));
            return true;
        }
    return false;
}

UInt8 BaseCharacter(UInt16 keyCode)
{
    UInt32 state = 0;
    UInt32 chars = KeyTranslate(qb::events::CurrentKeyLayout(), UInt16(keyCode & 0x7F), &state);
    return UInt8(chars & 0xFF);
}

long Result(const Hit& hit)
{
    long choice = hit.menu ? long(UInt32(UInt16(GetMenuID(hit.menu))) << 16 | UInt16(hit.item)) : 0;
    TheBar().lastChoice = choice;
    return choice;
}

} // namespace
} // namespace qb::menus

using namespace qb::menus;

long MenuKey(CharParameter ch)
{
    Key k;
    k.ch = UInt8(ch);
    k.commandOnly = true;
    Hit hit;
    Find(nullptr, k, 0, hit);
    return Result(hit);
}

UInt32 MenuEvent(const EventRecord* event)
{
    if (!event || (event->what != keyDown && event->what != autoKey))
        return 0;
    Key k;
    k.ch = UInt8(event->message & charCodeMask);
    k.base = BaseCharacter(UInt16((event->message & keyCodeMask) >> 8));
    k.modifiers = event->modifiers;
    Hit hit;
    Find(nullptr, k, 0, hit);
    return UInt32(Result(hit));
}

Boolean IsMenuKeyEvent(
    MenuRef startMenu, EventRef event, MenuEventOptions options, MenuRef* outMenu, MenuItemIndex* outMenuItem)
{
    if (outMenu)
        *outMenu = nullptr;
    if (outMenuItem)
        *outMenuItem = 0;
    if (!event || (startMenu && !StateOf(startMenu)))
        return false;
    char ch = 0;
    UInt32 keyCode = 0, mods = 0;
    if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch) != noErr)
        return false;
    GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof mods, nullptr, &mods);
    Key k;
    k.ch = UInt8(ch);
    k.base = BaseCharacter(UInt16(keyCode));
    k.modifiers = UInt16(mods);
    Hit hit;
    if (!Find(startMenu, k, options, hit))
        return false;
    if (outMenu)
        *outMenu = hit.menu;
    if (outMenuItem)
        *outMenuItem = MenuItemIndex(hit.item);
    if (!(options & kMenuEventQueryOnly))
        Result(hit);
    return true;
}
