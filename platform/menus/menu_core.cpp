// Menu records: making, loading from "MENU" resources, duplicating and disposing menus, their
// IDs and titles, the menu bar and the submenu list, colour entries.
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus_internal.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace qb::menus {
namespace {

// The colour entries of all menus. GetMCEntry hands out pointers into this container, and
// appending to a deque leaves pointers to its elements valid, which a vector would not. Erasing,
// as DeleteMCEntries does, can still invalidate them.
std::deque<MCEntry>& Entries()
{
    static std::deque<MCEntry> entries;
    return entries;
}

bool gStarted = false;

// Clears the whole 256 bytes before copying, so nothing of a longer old title remains. A null
// source gives an empty title.
void CopyTitle(Str255 dst, ConstStr255Param src)
{
    std::memset(dst, 0, sizeof(Str255));
    if (src)
        std::memcpy(dst, src, size_t(src[0]) + 1);
}

// Takes a menu out of the bar and the submenu list but leaves it live, so it can be inserted
// again. It reads the menu's record, so it must run before that is freed.
void Detach(MenuRef menu)
{
    Bar& b = TheBar();
    auto inBar = std::find(b.menus.begin(), b.menus.end(), menu);
    bool wasInBar = inBar != b.menus.end();
    if (wasInBar)
        b.menus.erase(inBar);
    b.submenus.erase(std::remove(b.submenus.begin(), b.submenus.end(), menu), b.submenus.end());
    // Submenus have no title in the strips, so only a menu that was in the bar calls for a
    // repaint. Its highlight goes with it.
    if (wasInBar) {
        if (b.hilited == (*menu)->menuID)
            b.hilited = 0;
        RepaintStrips();
    }
}

// The caller must have checked that the menu is live. Detaching comes first because it still reads
// the ID. Leaving the live list before the memory is freed makes StateOf answer null for the old
// handle from then on.
void Destroy(MenuRef menu)
{
    Detach(menu);
    Bar& b = TheBar();
    b.live.erase(std::remove(b.live.begin(), b.live.end(), menu), b.live.end());
    delete (*menu)->qbState;
    (*menu)->qbState = nullptr;
    DisposeHandle(reinterpret_cast<Handle>(menu));
}

// "mctb": a count, then 30-byte entries {ID, item, four colours, reserved}.
void LoadColourTable(short id)
{
    Handle h = GetResource(FourCC("mctb"), id);
    if (!h || !*h)
        return;
    ByteReader r(*h, size_t(GetHandleSize(h)));
    SInt16 count = r.s16();
    // A table shorter than its count promises is ignored as a whole. A count of 2, for example,
    // needs 60 bytes after the count.
    if (!r.ok() || count < 0 || !r.has(size_t(count) * 30))
        return;
    std::vector<MCEntry> entries(static_cast<size_t>(count));
    for (MCEntry& e : entries) {
        e.mctID = r.s16();
        e.mctItem = r.s16();
        for (RGBColor* c : { &e.mctRGB1, &e.mctRGB2, &e.mctRGB3, &e.mctRGB4 }) {
            c->red = r.u16();
            c->green = r.u16();
            c->blue = r.u16();
        }
        e.mctReserved = r.s16();
    }
    // Merges into the entries already there: pairs of menu and item that exist are overwritten,
    // the rest appended.
    SetMCEntries(short(entries.size()), entries.data());
}

} // namespace

// "MENU": ID, width, height, definition ID, filler, enable flags, title, then items {text,
// icon, key, mark, style} up to a zero length byte.
MenuRef ParseMenuData(const uint8_t* data, size_t size)
{
    ByteReader r(data, size);
    MenuID id = r.s16();
    // The stored width and height are passed over, since the size is measured from the items.
    r.skip(4);
    r.s16(); // the definition: ours draws every menu
    r.skip(2);
    // Bit 0 enables the menu itself, and bits 1 to 31 enable the items of the same number.
    UInt32 enable = r.u32();
    Str255 title = {};
    title[0] = r.u8();
    r.bytes(title + 1, title[0]);
    if (!r.ok())
        return nullptr;
    std::vector<Item> items;
    for (;;) {
        UInt8 length = r.u8();
        // Without this test, running out of data could be taken for the zero byte that ends the
        // list.
        if (!r.ok())
            return nullptr; // no end byte
        if (length == 0)
            break;
        Item it;
        it.text.resize(length);
        r.bytes(it.text.data(), length);
        it.icon = r.u8();
        it.key = r.u8();
        it.mark = r.u8();
        it.style = r.u8();
        if (!r.ok())
            return nullptr;
        size_t number = items.size() + 1;
        // With flags 0xFFFFFFFB, bit 2 is clear and item 2 starts disabled. Items after the 31st
        // have no bit and keep the default of Item.
        if (number <= 31)
            it.enabled = (enable >> number) & 1;
        // For hMenuCmd the mark byte carries the ID of the submenu, not a character.
        if (it.key == hMenuCmd)
            it.submenu = it.mark;
        items.push_back(std::move(it));
    }
    // The menu is made only once the data has been read to its end, so a damaged resource leaves
    // no half-filled menu behind.
    MenuRef menu = MakeMenu(id, title);
    if (!menu)
        return nullptr;
    MenuState* s = StateOf(menu);
    s->items = std::move(items);
    s->enabled = enable & 1;
    Changed(menu);
    return menu;
}

Bar& TheBar()
{
    static Bar bar;
    return bar;
}

// Compares handle values without following them, so a handle that has been disposed can be asked
// about.
bool IsLive(MenuRef menu)
{
    if (!menu)
        return false;
    auto& live = TheBar().live;
    return std::find(live.begin(), live.end(), menu) != live.end();
}

// The check the menu calls go through: null for a null, unknown or disposed menu, which they turn
// into menuInvalidErr or a no-op.
MenuState* StateOf(MenuRef menu) { return IsLive(menu) && *menu ? (*menu)->qbState : nullptr; }

// Items count from 1. The pointer leads into the items vector, so inserting or removing items can
// leave it dangling.
Item* ItemOf(MenuRef menu, int item)
{
    MenuState* s = StateOf(menu);
    if (!s || item < 1 || size_t(item) > s->items.size())
        return nullptr;
    return &s->items[size_t(item) - 1];
}

// Creates the record in a cleared handle and enters it in the live list, without which StateOf
// would reject it. The MenuState is owned by the record and deleted in Destroy. The menu is not
// yet in the bar or the submenu list.
MenuRef MakeMenu(MenuID id, ConstStr255Param title)
{
    Init();
    Handle h = NewHandleClear(Size(sizeof(MenuInfo)));
    if (!h)
        return nullptr;
    auto menu = reinterpret_cast<MenuRef>(h);
    MenuInfo* info = new (*h) MenuInfo;
    info->menuID = id;
    CopyTitle(info->menuData, title);
    info->qbState = new MenuState;
    // All bits set: the menu and its items start out enabled.
    info->enableFlags = -1;
    TheBar().live.push_back(menu);
    return menu;
}

// To be called after any edit of a menu's state. It rebuilds the public enableFlags from the
// items, marks the size as stale, and passes the change on to the strips, if asked, and to an open
// menu.
void Changed(MenuRef menu, bool barToo)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return;
    UInt32 flags = 0xFFFFFFFFu;
    if (!s->enabled)
        flags &= ~1u;
    // Disabling items 1 and 3 clears bits 1 and 3, giving 0xFFFFFFF5. Items past the 31st have no
    // bit, so their state lives only in MenuState.
    for (size_t i = 0; i < s->items.size() && i < 31; ++i)
        if (!s->items[i].enabled)
            flags &= ~(1u << (i + 1));
    (*menu)->enableFlags = SInt32(flags);
    s->sizeDirty = true; // measured again by CalcMenuSize, GetMenuWidth and GetMenuHeight
    if (barToo && IsMenuInBar(menu))
        RepaintStrips();
    NoteOpenMenuChanged(menu);
}

// Besides the attribute, a text made up only of hyphens counts, such as "-" or "---". An empty
// text does not.
bool IsSeparator(const Item& item)
{
    if (item.attributes & kMenuItemAttrSeparator)
        return true;
    return !item.text.empty()
        && std::all_of(item.text.begin(), item.text.end(), [](char c) { return c == '-'; });
}

// A submenu ID set in its own field wins over the mark byte, which is the fallback. The result 0
// means the item has no submenu.
MenuID SubmenuOf(const Item& item)
{
    if (item.key != hMenuCmd)
        return 0;
    return item.submenu ? item.submenu : MenuID(item.mark);
}

bool CanChoose(MenuRef menu, int item)
{
    MenuState* s = StateOf(menu);
    Item* it = ItemOf(menu, item);
    return s && it && s->enabled && it->enabled && !IsSeparator(*it)
        && !(it->attributes & kMenuItemAttrHidden);
}

// The first match for exactly this pair. Item 0 stands for the menu's title, and menu 0 with item
// 0 for the bar.
const MCEntry* FindEntry(MenuID id, short item)
{
    for (const MCEntry& e : Entries())
        if (e.mctID == id && e.mctItem == item)
            return &e;
    return nullptr;
}

void Init()
{
    if (gStarted)
        return;
    // Set before the work starts, so a call that comes back here from one of the steps below
    // returns at once.
    gStarted = true;
    qb::windows::Init();
    qb::windows::SetStripPainter(PaintStrip);
    qb::windows::SetDefaultStripHeight(qb::chrome::kMenuBarHeight);
    // The default height is for windows made later. Document windows that already exist get their
    // strip here, unless they have one.
    for (WindowRef w : qb::windows::AllWindows()) {
        WindowClass cls = 0;
        GetWindowClass(w, &cls);
        if (cls == kDocumentWindowClass && qb::windows::StripHeight(w) == 0)
            qb::windows::SetStripHeight(w, qb::chrome::kMenuBarHeight);
    }
    StartApplicationWindow();
}

// Returns menus, colour entries and tracking hooks to their initial state. gStarted stays set, so
// the hooks installed by Init remain in place and are not installed twice.
void ResetForTesting()
{
    Bar& b = TheBar();
    // Destroy removes the menu from the live list, which is what ends this loop.
    while (!b.live.empty())
        Destroy(b.live.back());
    b = Bar {};
    Entries().clear();
    SetTrackingObserver(nullptr, nullptr);
    ScriptNextChoice(0);
    SyncApplicationWindow();
    RepaintStrips();
}

} // namespace qb::menus

using namespace qb::menus;

MenuHandle NewMenu(MenuID menuID, ConstStr255Param menuTitle) { return MakeMenu(menuID, menuTitle); }

// The attributes are ignored, and the menu starts with an empty title.
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes, MenuRef* outMenu)
{
    if (!outMenu)
        return paramErr;
    static const unsigned char empty[1] = { 0 };
    *outMenu = MakeMenu(menuID, empty);
    return *outMenu ? noErr : memFullErr;
}

// Each call builds a new menu from the resource. The "mctb" of the same ID is read only if the
// menu itself could be made.
MenuHandle GetMenu(short resourceID)
{
    Handle h = GetResource(FourCC("MENU"), resourceID);
    if (!h || !*h)
        return nullptr;
    MenuRef menu = ParseMenuData(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
    if (menu)
        LoadColourTable(resourceID);
    return menu;
}

// The copy gets the same ID, title, items and font choices but is in neither the bar nor the
// submenu list. Colour entries are found by ID, so both menus share them.
OSStatus DuplicateMenu(MenuRef source, MenuRef* outMenu)
{
    if (!outMenu)
        return paramErr;
    *outMenu = nullptr;
    MenuState* s = StateOf(source);
    if (!s)
        return menuInvalidErr;
    MenuRef copy = MakeMenu((*source)->menuID, (*source)->menuData);
    if (!copy)
        return memFullErr;
    MenuState* c = StateOf(copy);
    *c = *s;
    // The copied state brings the source's count along; the new menu has a single reference of its
    // own.
    c->refCount = 1;
    Changed(copy);
    *outMenu = copy;
    return noErr;
}

// Destroys the menu at once, whatever its reference count; ReleaseMenu is the call that honours
// the count.
void DisposeMenu(MenuHandle menu)
{
    if (StateOf(menu))
        Destroy(menu);
}

OSStatus RetainMenu(MenuRef menu)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    ++s->refCount;
    return noErr;
}

OSStatus ReleaseMenu(MenuRef menu)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    if (--s->refCount <= 0)
        Destroy(menu);
    return noErr;
}

Boolean IsValidMenu(MenuRef menu) { return StateOf(menu) != nullptr; }

MenuID GetMenuID(MenuRef menu) { return StateOf(menu) ? (*menu)->menuID : 0; }

void SetMenuID(MenuRef menu, MenuID menuID)
{
    if (StateOf(menu))
        (*menu)->menuID = menuID;
}

// An invalid menu gives an empty title rather than null; null comes back only for a null buffer.
StringPtr GetMenuTitle(MenuRef menu, Str255 title)
{
    if (!title)
        return nullptr;
    title[0] = 0;
    if (StateOf(menu))
        std::memcpy(title, (*menu)->menuData, size_t((*menu)->menuData[0]) + 1);
    return title;
}

OSStatus SetMenuTitle(MenuRef menu, ConstStr255Param title)
{
    if (!StateOf(menu))
        return menuInvalidErr;
    CopyTitle((*menu)->menuData, title);
    Changed(menu, true);
    return noErr;
}

// Puts a menu into the bar or, with hierMenu, into the submenu list. A menu in the submenu list
// moves to the bar when inserted there, but one in the bar must be deleted from it before it can
// become a submenu.
void InsertMenu(MenuRef menu, MenuID beforeID)
{
    if (!StateOf(menu))
        return;
    Bar& b = TheBar();
    if (beforeID == hierMenu) {
        // Already in one of the lists: nothing (a menu lives in one list at a time).
        if (IsMenuInBar(menu) || std::find(b.submenus.begin(), b.submenus.end(), menu) != b.submenus.end())
            return;
        b.submenus.insert(b.submenus.begin(), menu); // searched before older ones with the same ID
        return;
    }
    if (IsMenuInBar(menu))
        return;
    b.submenus.erase(std::remove(b.submenus.begin(), b.submenus.end(), menu), b.submenus.end());
    auto at
        = std::find_if(b.menus.begin(), b.menus.end(), [&](MenuRef m) { return (*m)->menuID == beforeID; });
    // With menus 1, 2, 3 in the bar, inserting before 2 gives 1, new, 2, 3. An ID that is not in
    // the bar leaves `at` at the end, so the menu is appended, as with 0.
    b.menus.insert(beforeID == 0 ? b.menus.end() : at, menu);
    RepaintStrips();
}

// Only takes the menu out of its list. It stays live until DisposeMenu or ReleaseMenu destroys it.
void DeleteMenu(MenuID menuID)
{
    if (MenuRef m = GetMenuHandle(menuID))
        Detach(m);
}

// The submenu list is kept, and the menus taken out of the bar stay live.
void ClearMenuBar()
{
    Bar& b = TheBar();
    b.menus.clear();
    b.hilited = 0;
    RepaintStrips();
}

// The bar is searched before the submenus, so on equal IDs the bar's menu wins. A live menu in
// neither list is not found.
MenuHandle GetMenuHandle(MenuID menuID)
{
    Bar& b = TheBar();
    for (MenuRef m : b.menus)
        if ((*m)->menuID == menuID)
            return m;
    for (MenuRef m : b.submenus)
        if ((*m)->menuID == menuID)
            return m;
    return nullptr;
}

MenuRef GetMenuRef(MenuID menuID) { return GetMenuHandle(menuID); }

Boolean IsMenuInBar(MenuRef menu)
{
    auto& m = TheBar().menus;
    return menu && std::find(m.begin(), m.end(), menu) != m.end();
}

void DrawMenuBar() { RepaintStrips(); }
void InvalMenuBar() { RepaintStrips(); }

// Only a title in the bar can be highlighted: the ID of a submenu or an unknown menu clears the
// highlight, as 0 does.
void HiliteMenu(MenuID menuID)
{
    Bar& b = TheBar();
    if (menuID != 0 && !IsMenuInBar(GetMenuHandle(menuID)))
        menuID = 0;
    if (b.hilited == menuID)
        return;
    b.hilited = menuID;
    RepaintStrips();
}

MenuID GetHilitedMenu() { return TheBar().hilited; }

short GetMBarHeight() { return qb::chrome::kMenuBarHeight; }

long MenuChoice() { return TheBar().lastChoice; }

// Returns the entry itself, not a copy, so the caller can write to it.
MCEntryPtr GetMCEntry(MenuID menuID, short menuItem)
{
    for (MCEntry& e : Entries())
        if (e.mctID == menuID && e.mctItem == menuItem)
            return &e;
    return nullptr;
}

void SetMCEntries(short numEntries, const MCEntry* entries)
{
    if (!entries || numEntries <= 0)
        return;
    for (short i = 0; i < numEntries; ++i) {
        const MCEntry& in = entries[i];
        if (in.mctID == -99) // the table's end marker
            break;
        // Overwriting an existing pair in place keeps a single entry for it, which matters because
        // lookups stop at the first match.
        if (MCEntry* e = GetMCEntry(in.mctID, in.mctItem))
            *e = in;
        else
            Entries().push_back(in);
    }
    RepaintStrips();
    // The bar's entry (0, 0) also supplies default colours to menus without entries of their own,
    // so every live menu is told, not just those named in the table.
    for (MenuRef m : TheBar().live)
        NoteOpenMenuChanged(m);
}

// With -1 as the item, the whole menu's entries go, its title entry for item 0 included.
void DeleteMCEntries(MenuID menuID, short menuItem)
{
    auto& v = Entries();
    v.erase(
        std::remove_if(v.begin(), v.end(),
            [&](const MCEntry& e) { return e.mctID == menuID && (menuItem == -1 || e.mctItem == menuItem); }),
        v.end());
    RepaintStrips();
}
