// Menu records and items: "MENU" and "mctb" data, metacharacters, enabling, marks, submenus,
// the bar and the submenu list, the strip showing changes at once, labels of key equivalents.
#include "menus_fixture.h"

#include "platform/base/byteio.h"

namespace {

// The fields stand in the order in which MenuBytes writes them, so tests can list an item as text,
// icon, key, mark and style.
struct FixtureItem {
    std::string text;
    uint8_t icon = 0, key = 0, mark = 0, style = 0;
};

// Builds the bytes of a "MENU" resource: the ID, eight zero bytes, the enable flags, the title and
// the items. The fixed part takes 2 + 8 + 4 = 14 bytes, after which the title begins with its
// length byte.
std::vector<uint8_t> MenuBytes(
    int16_t id, uint32_t enable, const std::string& title, const std::vector<FixtureItem>& items)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(id);
    w.s16(0);
    w.s16(0);
    w.s16(0);
    w.s16(0);
    w.u32(enable);
    w.u8(uint8_t(title.size()));
    w.bytes(title.data(), title.size());
    for (const auto& it : items) {
        w.u8(uint8_t(it.text.size()));
        w.bytes(it.text.data(), it.text.size());
        w.u8(it.icon);
        w.u8(it.key);
        w.u8(it.mark);
        w.u8(it.style);
    }
    // A zero where the next item's length would stand ends the list, so an item with an empty text
    // would end it early.
    w.u8(0);
    return out;
}

TEST_F(MenusTest, MenuResourceGivesItemsVerbatimWithTheirFlags)
{
    // Title enabled (bit 0), item 2 disabled (bit 2 clear).
    AddRes(FourCC("MENU"), 128,
        MenuBytes(3, 0xFFFFFFFBu, "Edit",
            { { "Undo#16", 0, 'Z', 0, 0 }, { "-", 0, 0, 0, 0 }, { "Fonts", 0, 0x1B, 10, 0 },
                { "Bold#30", 2, 0, 0x12, bold } }));
    MenuRef m = GetMenu(128);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuID(m), 3); // the ID stored in the data
    Str255 title;
    GetMenuTitle(m, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title) + 1, title[0]), "Edit");
    ASSERT_EQ(CountMenuItems(m), 4);
    EXPECT_EQ(ItemText(m, 1), "Undo#16"); // the framework cuts the command number, not us
    EXPECT_TRUE(IsMenuItemEnabled(m, 0));
    EXPECT_TRUE(IsMenuItemEnabled(m, 1));
    EXPECT_FALSE(IsMenuItemEnabled(m, 2));
    MenuID sub = 0;
    // Key 0x1B marks item 3 as the parent of a submenu, and its mark byte, 10, is then the
    // submenu's ID instead of a check mark.
    EXPECT_EQ(GetMenuItemHierarchicalID(m, 3, &sub), noErr);
    EXPECT_EQ(sub, 10);
    CharParameter mark = 0, key = 0;
    GetItemMark(m, 4, &mark);
    GetItemCmd(m, 1, &key);
    short icon = 0;
    GetItemIcon(m, 4, &icon);
    Style face = 0;
    GetItemStyle(m, 4, &face);
    EXPECT_EQ(mark, checkMark);
    EXPECT_EQ(key, 'Z');
    EXPECT_EQ(icon, 2);
    EXPECT_EQ(face, bold);
    // The flags are kept as they were stored, including the bits of items that the menu does not
    // have.
    EXPECT_EQ((*m)->enableFlags, SInt32(0xFFFFFFFBu));
    // Each GetMenu makes a new menu.
    MenuRef again = GetMenu(128);
    // The first menu still exists here, so a different reference proves a separate menu.
    EXPECT_NE(again, m);
    DisposeMenu(again);
    DisposeMenu(m);
    // Asks about a reference that has been disposed of, which has to be answered without relying
    // on the old record.
    EXPECT_FALSE(IsValidMenu(m));
}

TEST_F(MenusTest, DamagedMenuResourcesGiveNoMenu)
{
    // The intact bytes from which the damaged cases are cut. Dropping the last byte removes the
    // end of the list; dropping three also removes the last item's mark and style, leaving its
    // icon and key.
    std::vector<uint8_t> good
        = MenuBytes(7, 0xFFFFFFFF, "File", { { "New", 0, 'N', 0, 0 }, { "Open", 0, 'O', 0, 0 } });
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        { "empty", {} },
        { "header only", std::vector<uint8_t>(good.begin(), good.begin() + 10) },
        { "title longer than the data", std::vector<uint8_t>(good.begin(), good.begin() + 13) },
        { "no end byte", std::vector<uint8_t>(good.begin(), good.end() - 1) },
        { "item cut inside its attributes", std::vector<uint8_t>(good.begin(), good.end() - 3) },
    };
    // Each case gets its own ID, so a lookup cannot meet the resource of an earlier case.
    short id = 200;
    for (const Case& c : cases) {
        AddRes(FourCC("MENU"), id, c.bytes);
        EXPECT_EQ(GetMenu(id), nullptr) << c.what;
        ++id;
    }
    // The uncut bytes load, which shows that the failures above came from the cuts and not from
    // the fixture's data.
    AddRes(FourCC("MENU"), id, good);
    MenuRef m = GetMenu(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CountMenuItems(m), 2);
    EXPECT_EQ(GetMenu(999), nullptr); // missing
}

TEST_F(MenusTest, ColourTableOfTheMenuIsLoadedWithIt)
{
    AddRes(FourCC("MENU"), 13,
        MenuBytes(13, 0xFFFFFFFF, "Colour", { { "Black", 0, 0, 0, 0 }, { "Red", 0, 0, 0, 0 } }));
    std::vector<uint8_t> table;
    qb::ByteWriter w(table);
    // One entry: the count, the menu ID, the item number, four colours of three words each and a
    // closing reserved word. The second colour is red and the fourth is white.
    w.s16(1);
    w.s16(13);
    w.s16(2);
    for (uint16_t v : { 0, 0, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF })
        w.u16(v);
    w.s16(0);
    AddRes(FourCC("mctb"), 13, table);
    // Nothing but GetMenu is called to load the table; it is found under the same resource ID as
    // the menu.
    ASSERT_NE(GetMenu(13), nullptr);
    MCEntryPtr e = GetMCEntry(13, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mctRGB2.red, 0xFFFF);
    EXPECT_EQ(e->mctRGB2.green, 0);
    EXPECT_EQ(e->mctRGB4.blue, 0xFFFF);
    // An item without an entry of its own gives null, even though its menu has a table.
    EXPECT_EQ(GetMCEntry(13, 1), nullptr);
    // Works on a copy, which keeps the menu ID and item number, so the call below addresses the
    // same entry with a new colour.
    MCEntry changed = *e;
    changed.mctRGB2 = RGBColor { 1, 2, 3 };
    SetMCEntries(1, &changed);
    EXPECT_EQ(GetMCEntry(13, 2)->mctRGB2.blue, 3);
    // The item number -1 names no single item, and the entry of item 2 goes with this call.
    DeleteMCEntries(13, -1);
    EXPECT_EQ(GetMCEntry(13, 2), nullptr);
}

TEST_F(MenusTest, AppendMenuParsesMetacharactersAndLiteralCallsDoNot)
{
    MenuRef m = NewMenu(20, PStr("Test"));
    // A semicolon and a return both separate items, so six of the first and one of the second give
    // eight. Within an item, / sets the key, ( disables, < adds a style, ! sets the mark and ^ the
    // icon; none of these characters stay in the text.
    AppendMenu(m, PStr("Cut/X;(Disabled;Bold<B<U;Marked!\x12;Icon^3;(-;Line\rNext"));
    ASSERT_EQ(CountMenuItems(m), 8);
    struct Expect {
        short item;
        const char* text;
        bool enabled;
        CharParameter key, mark;
        Style style;
        short icon;
    };
    const Expect table[] = {
        { 1, "Cut", true, 'X', 0, 0, 0 },
        { 2, "Disabled", false, 0, 0, 0, 0 },
        { 3, "Bold", true, 0, 0, bold | underline, 0 },
        { 4, "Marked", true, 0, checkMark, 0, 0 },
        { 5, "Icon", true, 0, 0, 0, 3 },
        { 6, "-", false, 0, 0, 0, 0 },
        { 7, "Line", true, 0, 0, 0, 0 },
        { 8, "Next", true, 0, 0, 0, 0 },
    };
    for (const Expect& e : table) {
        // Declared inside the loop and zeroed, so a getter that wrote nothing could not pass on
        // the value of the item before.
        CharParameter key = 0, mark = 0;
        Style style = 0;
        short icon = 0;
        GetItemCmd(m, e.item, &key);
        GetItemMark(m, e.item, &mark);
        GetItemStyle(m, e.item, &style);
        GetItemIcon(m, e.item, &icon);
        EXPECT_EQ(ItemText(m, e.item), e.text) << e.item;
        EXPECT_EQ(bool(IsMenuItemEnabled(m, MenuItemIndex(e.item))), e.enabled) << e.item;
        EXPECT_EQ(key, e.key) << e.item;
        EXPECT_EQ(mark, e.mark) << e.item;
        EXPECT_EQ(style, e.style) << e.item;
        EXPECT_EQ(icon, e.icon) << e.item;
    }
    // Literal texts keep every character; InsertMenuItem puts items after the one named.
    SetMenuItemText(m, 1, PStr("A/B;(C"));
    EXPECT_EQ(ItemText(m, 1), "A/B;(C");
    // Position 0 puts the item ahead of the first, so the former item 1 becomes item 2.
    EXPECT_EQ(InsertMenuItemText(m, PStr("x<B"), 0), noErr);
    EXPECT_EQ(ItemText(m, 1), "x<B");
    InsertMenuItem(m, PStr("After two"), 2);
    EXPECT_EQ(ItemText(m, 3), "After two");
    // A position past the end appends.
    InsertMenuItem(m, PStr("End"), 500);
    EXPECT_EQ(ItemText(m, CountMenuItems(m)), "End");
    DeleteMenuItem(m, 1);
    EXPECT_EQ(ItemText(m, 1), "A/B;(C");
    DeleteMenuItem(m, 99); // no such item: nothing
    // Eight items, three inserted and one deleted make ten; the call for item 99 changed nothing.
    EXPECT_EQ(CountMenuItems(m), 10);
}

TEST_F(MenusTest, EnablingItemsAndTheMenuKeepTheEnableFlags)
{
    MenuRef m = Menu(5, "Format", "A;B;C");
    DisableAllMenuItems(m);
    EXPECT_TRUE(IsMenuItemEnabled(m, 0)); // the title keeps its state
    EXPECT_FALSE(IsMenuItemEnabled(m, 2));
    // Bit 0 belongs to the title and bits 1 to 3 to the three items. Only the title is on here
    // (1), item 2 then adds 4 to make 5, and disabling the title leaves 4.
    EXPECT_EQ(UInt32((*m)->enableFlags) & 0xF, 0x1u);
    EnableMenuItem(m, 2);
    EXPECT_EQ(UInt32((*m)->enableFlags) & 0xF, 0x5u);
    DisableMenuItem(m, 0);
    EXPECT_FALSE(IsMenuItemEnabled(m, 0));
    // A disabled title does not change what is reported for the item itself.
    EXPECT_TRUE(IsMenuItemEnabled(m, 2));
    EXPECT_EQ(UInt32((*m)->enableFlags) & 0xF, 0x4u);
    // Items past the 31st have no bit but their own state.
    for (int i = 0; i < 40; ++i)
        AppendMenu(m, PStr("More"));
    // The menu now has 43 items, so item 40 exists but lies beyond the 32 flag bits.
    DisableMenuItem(m, 40);
    EXPECT_FALSE(IsMenuItemEnabled(m, 40));
    EXPECT_TRUE(IsMenuItemEnabled(m, 39));
    // Attributes: disabled follows the enable calls; a choosable submenu parent is kept.
    MenuItemAttributes attrs = 0;
    // Sets one attribute and clears none. Item 3 is still disabled from the call at the start, so
    // both attributes show.
    ChangeMenuItemAttributes(m, 3, kMenuItemAttrSubmenuParentChoosable, 0);
    GetMenuItemAttributes(m, 3, &attrs);
    EXPECT_EQ(attrs, kMenuItemAttrSubmenuParentChoosable | kMenuItemAttrDisabled);
}

TEST_F(MenusTest, SubmenusFollowCommandCharacterAndMark)
{
    MenuRef m = NewMenu(7, PStr("Text"));
    AppendMenu(m, PStr("Font;Size"));
    SetItemCmd(m, 1, hMenuCmd);
    // With hMenuCmd as the command character the mark is read as a submenu ID, here 10.
    SetItemMark(m, 1, 10);
    MenuID sub = 0;
    GetMenuItemHierarchicalID(m, 1, &sub);
    EXPECT_EQ(sub, 10);
    // A mark is one byte and ends at 255, so 500 has to be kept elsewhere; the command character
    // still becomes hMenuCmd.
    EXPECT_EQ(SetMenuItemHierarchicalID(m, 2, 500), noErr); // beyond what a mark holds
    GetMenuItemHierarchicalID(m, 2, &sub);
    EXPECT_EQ(sub, 500);
    CharParameter key = 0;
    GetItemCmd(m, 2, &key);
    EXPECT_EQ(key, hMenuCmd);
    // The mark is still 10, but without hMenuCmd it no longer names a submenu.
    SetItemCmd(m, 1, 0);
    GetMenuItemHierarchicalID(m, 1, &sub);
    EXPECT_EQ(sub, 0);
    EXPECT_EQ(GetMenuItemHierarchicalID(m, 9, &sub), menuItemNotFoundErr);
    EXPECT_EQ(GetMenuItemHierarchicalID(nullptr, 1, &sub), menuInvalidErr);
}

TEST_F(MenusTest, BarOrderSubmenuListAndLookup)
{
    MenuRef file = Menu(2, "File", "New");
    MenuRef edit = Menu(3, "Edit", "Undo");
    MenuRef app = Menu(1, "Quillbox", "Quit", 2); // before File
    // Shares its ID with File on purpose, to show which of the two a lookup by ID prefers.
    MenuRef sub = NewMenu(2, PStr("Same ID, submenu"));
    InsertMenu(sub, hierMenu);
    EXPECT_EQ(GetMenuHandle(2), file); // the bar is searched first
    EXPECT_TRUE(IsMenuInBar(app));
    EXPECT_FALSE(IsMenuInBar(sub));
    Rect r1 = qb::menus::TitleRect(window_, 1), r2 = qb::menus::TitleRect(window_, 2),
         r3 = qb::menus::TitleRect(window_, 3);
    EXPECT_LT(r1.left, r2.left);
    EXPECT_LT(r2.left, r3.left);
    // DeleteMenu takes an ID and does not dispose of the menu, so file remains valid and is
    // disposed of at the end.
    DeleteMenu(2); // takes File out of the bar; the submenu with ID 2 is found now
    EXPECT_FALSE(IsMenuInBar(file));
    EXPECT_EQ(GetMenuHandle(2), sub);
    // The submenu also has ID 2 but no title in the bar, so the rectangle is empty. The assignment
    // is there because EmptyRect needs the address of a variable.
    EXPECT_TRUE(EmptyRect(&(r2 = qb::menus::TitleRect(window_, 2))));
    DisposeMenu(edit); // disposing takes it out of the bar too
    EXPECT_EQ(GetMenuHandle(3), nullptr);
    // Clearing the bar only takes the menus out of it; the menus themselves live on.
    ClearMenuBar();
    EXPECT_FALSE(IsMenuInBar(app));
    EXPECT_TRUE(IsValidMenu(app));
    DisposeMenu(file);
}

TEST_F(MenusTest, StripShowsTitleChangesAtOnce)
{
    const auto& pal = qb::chrome::CurrentPalette();
    ASSERT_EQ(qb::windows::StripHeight(window_), qb::chrome::kMenuBarHeight);
    MenuRef edit = Menu(3, "Edit", "Undo;Redo");
    Rect t = LocalTitle(3);
    ASSERT_FALSE(EmptyRect(&t));
    // With the title enabled its area has the normal text colour and none of the disabled one. The
    // checks after each later call read the strip again, with no separate request to draw.
    EXPECT_TRUE(StripHasColour(t, pal.menuText));
    EXPECT_FALSE(StripHasColour(t, pal.menuDisabledText));
    DisableMenuItem(edit, 0);
    EXPECT_TRUE(StripHasColour(t, pal.menuDisabledText));
    EnableMenuItem(edit, 0);
    HiliteMenu(3);
    EXPECT_EQ(GetHilitedMenu(), 3);
    // One pixel in from the title's left edge and near its top, a spot that shows the background
    // and not the text. The mask drops the alpha byte, so just the colour is compared.
    EXPECT_EQ(StripPixel(short(t.left + 1), 2), qb::qd::RGBToARGB(pal.selection) & 0xFFFFFF);
    HiliteMenu(0);
    EXPECT_EQ(StripPixel(short(t.left + 1), 2), qb::qd::RGBToARGB(pal.barBackground) & 0xFFFFFF);
    // A longer title moves the next one; a window made later gets the strip drawn at once.
    Menu(4, "View", "Zoom");
    // Taken before the title changes, since TitleRect reports the current layout.
    Rect before = qb::menus::TitleRect(window_, 4);
    SetMenuTitle(edit, PStr("Editing"));
    Rect after = qb::menus::TitleRect(window_, 4);
    EXPECT_GT(after.left, before.left);
    Rect content { 450, 100, 600, 500 };
    WindowRef second
        = NewCWindow(nullptr, &content, PStr("Two"), true, documentProc, kFirstWindowOfClass, true, 0);
    qb::backend::PixelBuffer pb = qb::windows::StripPixels(second);
    ASSERT_NE(pb.pixels, nullptr);
    // Row 2, column 2 of the new window's strip. A pixel takes four bytes, so rowBytes / 4 is the
    // number of pixels from one row to the next.
    EXPECT_EQ(
        pb.pixels[2 * (pb.rowBytes / 4) + 2] & 0xFFFFFF, qb::qd::RGBToARGB(pal.barBackground) & 0xFFFFFF);
}

TEST_F(MenusTest, SizeAndFontOfMenus)
{
    MenuRef m = NewMenu(30, PStr("Sizes"));
    AppendMenu(m, PStr("Short"));
    // Measured with one item, as the base for the comparisons after the second, longer item is
    // added.
    SInt16 narrow = GetMenuWidth(m);
    SInt16 oneItem = GetMenuHeight(m);
    AppendMenu(m, PStr("A much longer item text than the first"));
    EXPECT_GT(GetMenuWidth(m), narrow);
    EXPECT_GT(GetMenuHeight(m), oneItem);
    CalcMenuSize(m);
    // After CalcMenuSize the record's own field agrees with the accessor.
    EXPECT_EQ((*m)->menuWidth, GetMenuWidth(m));
    SInt16 wide = GetMenuWidth(m);
    EXPECT_EQ(SetMenuFont(m, 0, 24), noErr);
    EXPECT_GT(GetMenuWidth(m), wide);
    // Starts at a value other than the expected 0, so the check fails if GetMenuFont does not
    // write it.
    SInt16 font = -1;
    UInt16 size = 0;
    GetMenuFont(m, &font, &size);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(SetMenuFont(nullptr, 0, 10), menuInvalidErr);
    // An item's own font; the others follow the menu's.
    SInt16 itemFont = 0;
    EXPECT_EQ(SetMenuItemFontID(m, 2, kFontCourier), noErr);
    GetMenuItemFontID(m, 2, &itemFont);
    EXPECT_EQ(itemFont, kFontCourier);
    // Changing the menu's font reaches item 1, which has none of its own.
    SetMenuFont(m, kFontTimes, 0);
    GetMenuItemFontID(m, 1, &itemFont);
    EXPECT_EQ(itemFont, kFontTimes);
    // The menu has two items, so item 3 is the first number past the end.
    EXPECT_EQ(GetMenuItemFontID(m, 3, &itemFont), menuItemNotFoundErr);
}

TEST_F(MenusTest, KeyLabelsUseLinuxNames)
{
    MenuRef m = NewMenu(40, PStr("Keys"));
    AppendMenu(m, PStr("Undo/Z;Redo/z;Delete;Help;Find;None"));
    // The key of item 2 was given as a small z; the label shows it as a capital, after the added
    // Shift.
    SetMenuItemModifiers(m, 2, kMenuShiftModifier);
    SetItemCmd(m, 3, 8);
    // The glyph decides the name shown, here Backspace, while the command modifier still
    // contributes Ctrl.
    SetMenuItemKeyGlyph(m, 3, kMenuDeleteLeftGlyph);
    // Takes away the implied command key, so the label is plain F1 without Ctrl.
    SetMenuItemModifiers(m, 4, kMenuNoCommandModifier);
    SetMenuItemKeyGlyph(m, 4, kMenuF1Glyph);
    SetItemCmd(m, 4, 0x10);
    SetItemCmd(m, 5, 'f');
    // Option is shown as Alt and Control as Super, because Ctrl already stands for the command
    // key.
    SetMenuItemModifiers(m, 5, kMenuOptionModifier | kMenuControlModifier);
    EXPECT_EQ(qb::menus::KeyLabel(m, 1), "Ctrl+Z");
    EXPECT_EQ(qb::menus::KeyLabel(m, 2), "Ctrl+Shift+Z");
    EXPECT_EQ(qb::menus::KeyLabel(m, 3), "Ctrl+Backspace");
    EXPECT_EQ(qb::menus::KeyLabel(m, 4), "F1");
    EXPECT_EQ(qb::menus::KeyLabel(m, 5), "Ctrl+Alt+Super+F");
    // An item without a key gets an empty label, not a lone modifier.
    EXPECT_EQ(qb::menus::KeyLabel(m, 6), "");
}

TEST_F(MenusTest, CommandIDsAreFoundThroughSubmenus)
{
    MenuRef app = Menu(1, "Quillbox", "About;Preferences;Quit");
    SetMenuItemCommandID(app, 2, FourCC("pref"));
    MenuRef sub = NewMenu(60, PStr("More"));
    AppendMenu(sub, PStr("Other prefs"));
    SetMenuItemCommandID(sub, 1, FourCC("pref"));
    InsertMenu(sub, hierMenu);
    // Links the submenu to item 1, ahead of item 2, which carries the same command ID. The order
    // of the search can be seen from which one comes first.
    SetMenuItemHierarchicalID(app, 1, 60);
    MenuRef found = nullptr;
    MenuItemIndex item = 0;
    // A null menu searches the menus of the bar, and the index counts matches from 1.
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, FourCC("pref"), 1, &found, &item), noErr);
    EXPECT_EQ(found, sub); // item 1 leads to the submenu first
    EXPECT_EQ(item, 1);
    ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, FourCC("pref"), 2, &found, &item), noErr);
    EXPECT_EQ(found, app);
    EXPECT_EQ(item, 2);
    // There are two matches in all, so asking for the third fails.
    EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, FourCC("pref"), 3, &found, &item), menuItemNotFoundErr);
}

TEST_F(MenusTest, FontMenuListsFamiliesAndTheirStyles)
{
    MenuRef fonts = NewMenu(10, PStr("Font"));
    ItemCount subs = 0;
    // Inserts after item 0, that is from the top, and numbers the submenus from 500. The last
    // argument receives how many submenus were made, which is compared with a count at the end.
    ASSERT_EQ(CreateStandardFontMenu(fonts, 0, 500, kHierarchicalFontMenuOption, &subs), noErr);
    ASSERT_GT(CountMenuItems(fonts), 0);
    ItemCount seenSubs = 0;
    for (UInt16 i = 1; i <= CountMenuItems(fonts); ++i) {
        // Both start at values that are not a valid answer, so the checks below depend on what the
        // call writes.
        FMFontFamily family = kInvalidFontFamily;
        FMFontStyle style = -1;
        ASSERT_EQ(GetFontFamilyFromMenuSelection(fonts, i, &family, &style), noErr);
        // The name leads to the same face (the system family may also answer to number 0).
        EXPECT_EQ(qb::fonts::RenderFamily(family),
            qb::fonts::RenderFamily(FMGetFontFamilyFromName(PStr(ItemText(fonts, short(i))))));
        // Choosing the family itself, not an entry of its submenu, means the plain style.
        EXPECT_EQ(style, 0);
        if (i > 1) {
            std::string a = ItemText(fonts, short(i - 1)), b = ItemText(fonts, short(i));
            // Neighbours are compared without regard to case, which is enough to show that the
            // whole list is sorted.
            EXPECT_LE(strcasecmp(a.c_str(), b.c_str()), 0) << a << " / " << b;
        }
        MenuID sub = 0;
        GetMenuItemHierarchicalID(fonts, i, &sub);
        // A family without a submenu has no list of styles to check.
        if (!sub)
            continue;
        ++seenSubs;
        // The submenu is found by its ID, so it has been put in the submenu list and not merely
        // created.
        MenuRef s = GetMenuHandle(sub);
        ASSERT_NE(s, nullptr);
        EXPECT_GE(CountMenuItems(s), 2);
        std::vector<FMFontStyle> styles;
        for (UInt16 k = 1; k <= CountMenuItems(s); ++k) {
            FMFontFamily f = 0;
            FMFontStyle st = 0;
            ASSERT_EQ(GetFontFamilyFromMenuSelection(s, k, &f, &st), noErr);
            // An item in the submenu answers with the family of its parent item and adds its own
            // style.
            EXPECT_EQ(f, family);
            styles.push_back(st);
        }
        EXPECT_EQ(styles.front(), 0); // plain first
    }
    // The number reported must match the items that really lead to a submenu, which catches both
    // an unlinked submenu and a wrong count.
    EXPECT_EQ(seenSubs, subs);
}

} // namespace
