// Menu items: adding (with or without metacharacters), removing, texts, enabling, marks, key
// equivalents, icons, styles, submenus, attributes, commands; the menu's size and font.
#include "platform/menus/menus_internal.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qb::menus {
namespace {

// Letters are matched in upper case only; any other letter yields normal, which adds no bits when
// ParseItems ORs it in. Since the parser ORs one letter at a time, "<B<I" gives an item both bold
// and italic.
Style StyleForLetter(UInt8 c)
{
    switch (c) {
    case 'B':
        return bold;
    case 'I':
        return italic;
    case 'U':
        return underline;
    case 'O':
        return outline;
    case 'S':
        return shadow;
    case 'C':
        return condense;
    case 'E':
        return extend;
    default:
        return normal;
    }
}

// Shared by the adding calls. `after` is a 1-based item number to insert behind, which equals the
// 0-based position of the first new item; 0 puts the items in front. A missing menu or an empty
// list changes nothing and does not reach Changed.
void InsertItems(MenuRef menu, std::vector<Item> items, int after)
{
    MenuState* s = StateOf(menu);
    if (!s || items.empty())
        return;
    // Out-of-range positions are pulled in instead of refused: in a menu of 3 items, 9 becomes 3
    // and appends, and -1 becomes 0 and prepends. The iterator arithmetic below depends on this.
    after = std::clamp(after, 0, int(s->items.size()));
    s->items.insert(s->items.begin() + after, items.begin(), items.end());
    // fontChoices runs parallel to the items, so blank entries go in at the same position to keep
    // later ones lined up. It may be shorter than the item list, hence the second limit on the
    // position.
    if (!s->fontChoices.empty())
        s->fontChoices.insert(s->fontChoices.begin() + std::min<size_t>(size_t(after), s->fontChoices.size()),
            items.size(), FontChoice {});
    Changed(menu);
}

// Takes the characters as they are, so ';', '/' or '(' stay in the text instead of being parsed. A
// null string gives an item with empty text.
Item LiteralItem(ConstStr255Param text)
{
    Item it;
    if (text)
        it.text.assign(reinterpret_cast<const char*>(text) + 1, text[0]);
    return it;
}

void CopyOut(const std::string& text, Str255 out)
{
    // A Pascal string keeps its length in one byte, so longer text is cut to 255 characters. The
    // copy has no terminating zero.
    size_t n = std::min<size_t>(text.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

// Every item of `menu` and, unless `flat`, of the submenus it leads to (depth-first, each menu
// once), in order.
void Walk(MenuRef menu, std::vector<MenuRef>& seen, const auto& visit)
{
    // `seen` stops menus that lead back to one another from recursing forever. A submenu ID
    // without a menu behind it ends here as well.
    if (!StateOf(menu) || std::find(seen.begin(), seen.end(), menu) != seen.end())
        return;
    seen.push_back(menu);
    MenuState* s = StateOf(menu);
    for (size_t i = 0; i < s->items.size(); ++i) {
        // A true result ends the loop for this menu only. A parent menu further up goes on with
        // its next item, so `visit` must cope with being called again after it has returned true.
        if (visit(menu, int(i + 1)))
            return;
        // The submenu is walked straight after the item that opens it, before the next item of
        // this menu.
        if (MenuID sub = SubmenuOf(s->items[i]))
            Walk(GetMenuHandle(sub), seen, visit);
    }
}

} // namespace

// Splits one Pascal string into items at ';' or return, with metacharacters setting fields instead
// of adding text. "Open/O;(Close" gives "Open" with key 'O', then a disabled "Close". Null data
// gives no items.
std::vector<Item> ParseItems(ConstStr255Param data)
{
    std::vector<Item> out;
    if (!data)
        return out;
    const UInt8* p = data + 1;
    size_t n = data[0];
    Item it;
    // Tells an item with no text from no item at all. ";;" adds nothing, while "(" alone adds a
    // disabled item with empty text.
    bool any = false;
    auto finish = [&] {
        if (any) {
            // A separator is disabled even when the string has no '(' for it.
            if (IsSeparator(it))
                it.enabled = false;
            out.push_back(it);
        }
        it = Item {};
        any = false;
    };
    for (size_t i = 0; i < n; ++i) {
        UInt8 c = p[i];
        // A metacharacter that needs an argument but ends the string is dropped: "Cut/" gives
        // plain "Cut" without a key.
        bool hasNext = i + 1 < n;
        switch (c) {
        case ';':
        case '\r':
            finish();
            // Skips the `any = true` after the switch; otherwise each delimiter would start an
            // empty item.
            continue;
        case '^':
            // The icon is one character counted from '0', so "^3" stores 3. The increment consumes
            // the argument, which keeps it out of the text.
            if (hasNext)
                it.icon = UInt8(p[++i] - '0');
            break;
        case '!':
            if (hasNext)
                it.mark = p[++i];
            break;
        case '<':
            if (hasNext)
                it.style |= StyleForLetter(p[++i]);
            break;
        case '/':
            if (hasNext) {
                it.key = p[++i];
                // With this key the mark doubles as the submenu's ID. The value copied is the mark
                // read so far in this item.
                if (it.key == hMenuCmd)
                    it.submenu = it.mark;
            }
            break;
        case '(':
            it.enabled = false;
            break;
        default:
            it.text.push_back(char(c));
            break;
        }
        any = true;
    }
    // The last item has no delimiter behind it, so it is closed here.
    finish();
    return out;
}

} // namespace qb::menus

namespace {

using qb::menus::Item;
using qb::menus::ItemOf;
using qb::menus::StateOf;

// The opening of the item entry points that report errors: menuInvalidErr for a menu that does
// not exist, menuItemNotFoundErr for an item it does not have.
OSErr FindItem(MenuRef menu, MenuItemIndex index, Item** item)
{
    *item = ItemOf(menu, index);
    if (!*item)
        return OSErr(StateOf(menu) ? OSStatus(menuItemNotFoundErr) : OSStatus(menuInvalidErr));
    return noErr;
}

// The member expression has a reference type, which is stripped so that the accessors can take the
// field by value or by pointer.
template <auto Field> using FieldType = std::remove_reference_t<decltype(std::declval<Item&>().*Field)>;

// Says whether SetField calls Changed after storing. The command ID and refCon are stored without
// that call.
enum Redraw : bool { kKeepDrawing = false, kRedraw = true };

// The getters and setters of the fields that are stored as they are given: one line each below.
template <auto Field, Redraw redraw> OSErr SetField(MenuRef menu, MenuItemIndex index, FieldType<Field> value)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, index, &it))
        return err;
    it->*Field = value;
    if (redraw)
        qb::menus::Changed(menu);
    return noErr;
}

// The item is looked up before the result pointer is checked, so a bad item with a null pointer
// reports the item error, not paramErr.
template <auto Field> OSErr GetField(MenuRef menu, MenuItemIndex index, FieldType<Field>* out)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, index, &it))
        return err;
    if (!out)
        return paramErr;
    *out = it->*Field;
    return noErr;
}

// The classic getters: nothing for a missing result, 0 for a missing item.
template <auto Field, class T> void GetClassicField(MenuRef menu, short index, T* out)
{
    if (!out)
        return;
    Item* it = ItemOf(menu, index);
    *out = it ? T(it->*Field) : T(0);
}

// Without a status to return, a missing menu or item is passed over silently, and Changed is
// called only when something was stored.
template <auto Field, class T> void SetClassicField(MenuRef menu, short index, T value)
{
    if (Item* it = ItemOf(menu, index)) {
        it->*Field = FieldType<Field>(value);
        qb::menus::Changed(menu);
    }
}

} // namespace

using namespace qb::menus;

void AppendMenu(MenuRef menu, ConstStr255Param data)
{
    // The menu is checked here because its item count serves as the insert position.
    if (MenuState* s = StateOf(menu))
        InsertItems(menu, ParseItems(data), int(s->items.size()));
}

void InsertMenuItem(MenuRef menu, ConstStr255Param itemString, short afterItem)
{
    InsertItems(menu, ParseItems(itemString), afterItem);
}

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param text)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    // "Save/Quit" becomes one item with exactly that text, since ParseItems is not involved.
    InsertItems(menu, { LiteralItem(text) }, int(s->items.size()));
    return noErr;
}

OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param text, MenuItemIndex afterItem)
{
    // InsertItems returns silently for a missing menu, so the error has to be raised here.
    if (!StateOf(menu))
        return menuInvalidErr;
    InsertItems(menu, { LiteralItem(text) }, afterItem);
    return noErr;
}

// The status is dropped, so an item number that does not exist is ignored.
void DeleteMenuItem(MenuRef menu, short item) { DeleteMenuItems(menu, MenuItemIndex(item), 1); }

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, ItemCount numItems)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    // Item 0, which means the menu itself in the enabling calls, is refused here. An empty menu
    // also ends here, whatever the number.
    if (firstItem < 1 || firstItem > s->items.size())
        return menuItemNotFoundErr;
    size_t first = firstItem - 1;
    // Asking for too many deletes up to the end: with 5 items, firstItem 4 and numItems 10, first
    // is 3 and count is 2. Subtracting from the size avoids adding to a large numItems.
    size_t count = std::min<size_t>(numItems, s->items.size() - first);
    s->items.erase(s->items.begin() + first, s->items.begin() + first + count);
    // Removes the matching font entries as far as they exist. In the same example with 4 entries,
    // only the one at position 3 goes.
    if (first < s->fontChoices.size())
        s->fontChoices.erase(s->fontChoices.begin() + first,
            s->fontChoices.begin() + std::min(first + count, s->fontChoices.size()));
    Changed(menu);
    return noErr;
}

UInt16 CountMenuItems(MenuRef menu)
{
    MenuState* s = StateOf(menu);
    return s ? UInt16(s->items.size()) : 0;
}

void GetMenuItemText(MenuRef menu, short item, Str255 itemString)
{
    if (!itemString)
        return;
    // Emptied first, so a missing item gives an empty string and not the caller's old contents.
    itemString[0] = 0;
    if (Item* it = ItemOf(menu, item))
        CopyOut(it->text, itemString);
}

void SetMenuItemText(MenuRef menu, short item, ConstStr255Param itemString)
{
    Item* it = ItemOf(menu, item);
    if (!it || !itemString)
        return;
    // Stored literally, without looking for metacharacters.
    it->text.assign(reinterpret_cast<const char*>(itemString) + 1, itemString[0]);
    Changed(menu);
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return;
    // Item 0 stands for the whole menu. Its flag is separate from those of the items, and Changed
    // is called, with its second argument true, only when the flag really flips.
    if (item == 0) {
        if (!s->enabled) {
            s->enabled = true;
            Changed(menu, true);
        }
    } else if (Item* it = ItemOf(menu, item)) {
        it->enabled = true;
        Changed(menu);
    }
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return;
    if (item == 0) {
        if (s->enabled) {
            s->enabled = false;
            Changed(menu, true);
        }
    } else if (Item* it = ItemOf(menu, item)) {
        it->enabled = false;
        Changed(menu);
    }
}

void EnableAllMenuItems(MenuRef menu)
{
    if (MenuState* s = StateOf(menu)) {
        // Touches the items' flags only; the menu's own flag stays as it was.
        for (Item& it : s->items)
            it.enabled = true;
        Changed(menu);
    }
}

void DisableAllMenuItems(MenuRef menu)
{
    if (MenuState* s = StateOf(menu)) {
        for (Item& it : s->items)
            it.enabled = false;
        Changed(menu);
    }
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return false;
    if (item == 0)
        return s->enabled;
    // The item's own flag is all that counts: an enabled item in a disabled menu still gives true.
    // A missing item gives false.
    Item* it = ItemOf(menu, item);
    return it && it->enabled;
}

void CheckMenuItem(MenuRef menu, short item, Boolean checked)
{
    // Any mark the item already had is replaced, not just a check mark.
    SetItemMark(menu, item, checked ? checkMark : noMark);
}

void SetItemMark(MenuRef menu, short item, CharParameter markChar)
{
    if (Item* it = ItemOf(menu, item)) {
        it->mark = UInt8(markChar);
        // For an item with the submenu key the mark is also the submenu ID, so both must change
        // together.
        if (it->key == hMenuCmd)
            it->submenu = MenuID(UInt8(markChar));
        Changed(menu);
    }
}

void GetItemMark(MenuRef menu, short item, CharParameter* markChar)
{
    GetClassicField<&Item::mark>(menu, item, markChar);
}

void SetItemCmd(MenuRef menu, short item, CharParameter cmdChar)
{
    if (Item* it = ItemOf(menu, item)) {
        it->key = UInt8(cmdChar);
        // Setting the submenu key turns the present mark into the ID, and any other key removes
        // the submenu. Together with SetItemMark this makes the order of the two calls irrelevant:
        // mark 5 and the submenu key lead to submenu 5 either way.
        it->submenu = it->key == hMenuCmd ? MenuID(it->mark) : 0;
        Changed(menu);
    }
}

void GetItemCmd(MenuRef menu, short item, CharParameter* cmdChar)
{
    GetClassicField<&Item::key>(menu, item, cmdChar);
}

void SetItemIcon(MenuRef menu, short item, short iconIndex)
{
    SetClassicField<&Item::icon>(menu, item, iconIndex);
}
void GetItemIcon(MenuRef menu, short item, short* iconIndex)
{
    GetClassicField<&Item::icon>(menu, item, iconIndex);
}
void SetItemStyle(MenuRef menu, short item, StyleParameter chStyle)
{
    SetClassicField<&Item::style>(menu, item, chStyle);
}
void GetItemStyle(MenuRef menu, short item, Style* chStyle)
{
    GetClassicField<&Item::style>(menu, item, chStyle);
}

OSErr SetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID hierID)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, item, &it))
        return err;
    if (hierID == 0) {
        // Key and mark are cleared only if they encoded a submenu; an ordinary key equivalent and
        // its mark survive an ID of 0.
        if (it->key == hMenuCmd) {
            it->key = 0;
            it->mark = 0;
        }
        it->submenu = 0;
    } else {
        it->key = hMenuCmd;
        it->submenu = hierID;
        // The mark is a single byte, so it repeats the ID only from 1 to 255. ID 200 gives mark
        // 200, while ID 300 gives mark 0 and is held in `submenu` alone.
        it->mark = hierID > 0 && hierID < 256 ? UInt8(hierID) : 0;
    }
    Changed(menu);
    return noErr;
}

OSErr GetMenuItemHierarchicalID(MenuRef menu, MenuItemIndex item, MenuID* outHierID)
{
    Item* it = ItemOf(menu, item);
    // Unlike GetField, a null result pointer is reported first, ahead of a missing menu or item.
    if (!it || !outHierID)
        return OSErr(!outHierID ? OSStatus(paramErr)
                : StateOf(menu) ? OSStatus(menuItemNotFoundErr)
                                : OSStatus(menuInvalidErr));
    *outHierID = SubmenuOf(*it);
    return noErr;
}

OSErr SetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8 modifiers)
{
    return SetField<&Item::modifiers, kRedraw>(menu, item, modifiers);
}
OSErr GetMenuItemModifiers(MenuRef menu, MenuItemIndex item, UInt8* outModifiers)
{
    return GetField<&Item::modifiers>(menu, item, outModifiers);
}
OSErr SetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16 glyph)
{
    return SetField<&Item::glyph, kRedraw>(menu, item, glyph);
}
OSErr GetMenuItemKeyGlyph(MenuRef menu, MenuItemIndex item, SInt16* outGlyph)
{
    return GetField<&Item::glyph>(menu, item, outGlyph);
}
OSErr SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID)
{
    return SetField<&Item::command, kKeepDrawing>(menu, item, commandID);
}
OSErr GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID)
{
    return GetField<&Item::command>(menu, item, outCommandID);
}
OSErr SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, uintptr_t refCon)
{
    return SetField<&Item::refCon, kKeepDrawing>(menu, item, refCon);
}
OSErr GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, uintptr_t* outRefCon)
{
    return GetField<&Item::refCon>(menu, item, outRefCon);
}

OSErr SetMenuItemFontID(MenuRef menu, MenuItemIndex item, SInt16 fontID)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, item, &it))
        return err;
    it->fontID = fontID;
    // A separate flag records that the item has its own font, so no font ID has to be reserved to
    // mean "none".
    it->hasFont = true;
    Changed(menu);
    return noErr;
}

// An item without its own font reports the menu's. StateOf needs no check there, because FindItem
// has already shown that the menu exists.
OSErr GetMenuItemFontID(MenuRef menu, MenuItemIndex item, SInt16* outFontID)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, item, &it))
        return err;
    if (!outFontID)
        return paramErr;
    *outFontID = it->hasFont ? it->fontID : StateOf(menu)->fontID;
    return noErr;
}

OSStatus ChangeMenuItemAttributes(
    MenuRef menu, MenuItemIndex item, MenuItemAttributes setThese, MenuItemAttributes clearThese)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, item, &it))
        return err;
    // Clearing comes after setting, so a bit given in both masks ends up clear.
    it->attributes = (it->attributes | setThese) & ~clearThese;
    if (setThese & kMenuItemAttrDisabled)
        it->enabled = false;
    // Tested last for the same reason: with the disabled bit in both masks, the item ends up
    // enabled.
    if (clearThese & kMenuItemAttrDisabled)
        it->enabled = true;
    Changed(menu);
    return noErr;
}

// The disabled bit is worked out from `enabled` rather than read from the stored attributes,
// because EnableMenuItem and its relatives change only `enabled`.
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes* outAttributes)
{
    Item* it = nullptr;
    if (OSErr err = FindItem(menu, item, &it))
        return err;
    if (!outAttributes)
        return paramErr;
    *outAttributes
        = (it->attributes & ~kMenuItemAttrDisabled) | (it->enabled ? 0u : UInt32(kMenuItemAttrDisabled));
    return noErr;
}

OSStatus GetIndMenuItemWithCommandID(
    MenuRef menu, MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu, MenuItemIndex* outIndex)
{
    // itemIndex counts matches from 1, and a command ID of 0 is never searched for.
    if (commandID == 0 || itemIndex < 1)
        return menuItemNotFoundErr;
    // A null menu means searching every menu listed in the bar, in its order. `seen` and `count`
    // are shared by all roots, so a menu reached twice is counted once and the numbering runs on
    // from one root to the next.
    std::vector<MenuRef> roots = menu ? std::vector<MenuRef> { menu } : TheBar().menus;
    std::vector<MenuRef> seen;
    UInt32 count = 0;
    MenuRef found = nullptr;
    int foundItem = 0;
    for (MenuRef root : roots) {
        Walk(root, seen, [&](MenuRef m, int item) {
            // The count grows only on a matching command. With itemIndex 2 the first match makes
            // it 1 and the second stops the loop. Should the walk go on in a parent menu, further
            // matches make it 3 or more, so the found item is not overwritten.
            if (ItemOf(m, item)->command == commandID && ++count == itemIndex) {
                found = m;
                foundItem = item;
                return true;
            }
            return false;
        });
        if (found)
            break;
    }
    if (!found)
        return menuItemNotFoundErr;
    if (outMenu)
        *outMenu = found;
    if (outIndex)
        *outIndex = MenuItemIndex(foundItem);
    return noErr;
}

void CalcMenuSize(MenuRef menu)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return;
    Layout l = LayoutMenu(menu, 0);
    (*menu)->menuWidth = l.width;
    (*menu)->menuHeight = l.height;
    // Marks the stored width and height as current, so GetMenuWidth and GetMenuHeight can return
    // them without another layout.
    s->sizeDirty = false;
}

SInt16 GetMenuWidth(MenuRef menu)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return 0;
    // The layout is put off until a size is asked for, and one pass serves both width and height.
    if (s->sizeDirty)
        CalcMenuSize(menu);
    return (*menu)->menuWidth;
}

SInt16 GetMenuHeight(MenuRef menu)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return 0;
    if (s->sizeDirty)
        CalcMenuSize(menu);
    return (*menu)->menuHeight;
}

OSStatus SetMenuFont(MenuRef menu, SInt16 inFontID, UInt16 inFontSize)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    s->fontID = inFontID;
    s->fontSize = inFontSize;
    Changed(menu);
    return noErr;
}

OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    // Either result may be null when the caller wants only the other.
    if (outFontID)
        *outFontID = s->fontID;
    if (outFontSize)
        *outFontSize = s->fontSize;
    return noErr;
}
