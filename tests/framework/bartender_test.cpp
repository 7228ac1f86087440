// The menu bar manager: command numbers in item texts, synthetic commands, enabling by
// command, use counts, the enable mask, lazy redraws, and keys that become commands.
#include "framework_fixture.h"

#include "platform/backend/keycodes.h"

using namespace fwtest;

namespace {

// A target that takes commands and keys and enables what it is told to.
struct Target : CBureaucrat {
    explicit Target(CBureaucrat* sup)
        : CBureaucrat(sup)
    {
    }
    // Commands and keys are recorded and not handed to the supervisor, so whatever reaches the
    // target stops here and the application never acts on it.
    void HandleCommand(long command) override { commands.push_back(command); }
    void HandleKeyDown(char character, uint8_t, EventRecord*) override { keys.push_back(character); }
    void EnableMenuCommands() override
    {
        // The list is read afresh at each call, so a test can change which commands the target
        // enables between two key events. The inherited call comes last, after the target has
        // enabled its own commands.
        for (long c : enable)
            gMenuBar->EnableCommand(c);
        CBureaucrat::EnableMenuCommands();
    }
    std::vector<long> commands;
    std::vector<char> keys;
    std::vector<long> enable;
};

class Bartender : public FrameworkTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and then the application is made, because the tests
        // use app and gMenuBar from their first line.
        FrameworkTest::SetUp();
        MakeApp();
    }
    // A menu made by the Menu Manager from item texts (with their metacharacters), put in the
    // bar and then taken into the table.
    MenuRef AddTestMenu(short id, std::initializer_list<const char*> items, bool inBar = true)
    {
        Str255 title;
        PString(title, "Menu" + std::to_string(id));
        MenuRef m = ::NewMenu(id, title);
        for (const char* item : items) {
            Str255 t;
            PString(t, item);
            // AppendMenu reads the Menu Manager's metacharacters: "Special#50/N" gives an item
            // with command key N. The "#50" is ordinary text to it and stays in the item until the
            // table parses it.
            AppendMenu(m, t);
        }
        // A before-ID of 0 puts the menu at the end of the bar; hierMenu puts it in the list of
        // submenus instead.
        InsertMenu(m, inBar ? 0 : hierMenu);
        // AddMenu gets only the ID, so the menu must be in the Menu Manager's list by now. The
        // last argument asks for the item texts to be parsed; without it the "#" numbers would
        // stay in the items.
        gMenuBar->AddMenu(id, inBar, inBar ? 0 : hierMenu, true);
        return m;
    }
    std::string ItemText(MenuRef m, short item)
    {
        Str255 t;
        GetMenuItemText(m, item, t);
        return Text(t);
    }
    EventRecord Key(UInt16 keyCode, char ch, UInt16 modifiers)
    {
        EventRecord e;
        e.what = keyDown;
        // The character goes in the low byte and the key code in the byte above: key code 0x2D
        // with 'n' (0x6E) gives 0x2D6E. The cast to uint8_t keeps a character above 127 from being
        // sign-extended over the key code.
        e.message = (uintptr_t(keyCode) << 8) | uint8_t(ch);
        e.modifiers = modifiers;
        return e;
    }
};

TEST_F(Bartender, ItemTextsGiveTheirCommandNumbers)
{
    // The text is cut at its first "#" and the digits right after it are the command. "A#B#5"
    // therefore has no number and gives 0, "Odd#12abc" stops at 12, and a number too large is
    // pinned at 2147483647. For "Minus" the 3 in the expected value is the item's position in the
    // menu, so the command is -(65601536 + 3) = -65601539.
    const struct {
        const char* text;
        const char* shown;
        long command; // what CommandForItem answers
    } cases[] = {
        { "Bold#20", "Bold", 20 },
        { "Plain", "Plain", 0 }, // no "#": command 0
        { "Minus#-3", "Minus", -(1001L * 65536 + 3) }, // a negative number: synthetic
        { "Odd#12abc", "Odd", 12 },
        { "A#B#5", "A", 0 },
        { "Big#99999999999", "Big", 2147483647 },
    };
    // A case added to the table has to be listed here as well, in the same order: the loop below
    // pairs cases with item numbers by position, counting from 1.
    std::initializer_list<const char*> items
        = { cases[0].text, cases[1].text, cases[2].text, cases[3].text, cases[4].text, cases[5].text };
    MenuRef m = AddTestMenu(1001, items);
    short item = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(ItemText(m, item), c.shown) << c.text;
        EXPECT_EQ(gMenuBar->CommandForItem(1001, item), c.command) << c.text;
        ++item;
    }
    // Item 0 is the menu's title and menu 4242 is not in the table; both give command 0, like an
    // item without a number.
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 0), 0);
    EXPECT_EQ(gMenuBar->CommandForItem(4242, 1), 0);
}

TEST_F(Bartender, AppendedItemsGetSyntheticCommandsThatLeadBackToThem)
{
    MenuRef m = AddTestMenu(1001, { "One#30", "Two#31", "Three#32", "Four#33" });
    Str255 t;
    PString(t, "Helvetica");
    AppendMenu(m, t); // item 5, unknown to the table
    long command = gMenuBar->CommandForItem(1001, 5);
    // The menu ID is multiplied by 65536 and the item number added, then the sum is negated: 1001
    // * 65536 + 5 = 65601541. The sign keeps these numbers apart from the positive ones written in
    // item texts.
    EXPECT_EQ(command, -(1001L * 65536 + 5));
    short menuID = 0, item = 0;
    MenuRef found = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &found, &item);
    EXPECT_EQ(menuID, 1001);
    EXPECT_EQ(found, m);
    EXPECT_EQ(item, 5);

    gMenuBar->ItemForCommand(777, &menuID, &found, &item); // nobody carries it
    // The three variables still hold the previous answer, so these checks show that a failed
    // look-up clears them and does not leave them alone.
    EXPECT_EQ(menuID, 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(item, 0);
}

TEST_F(Bartender, EnablingByCommandTakesTheFirstMenuInTableOrder)
{
    MenuRef a = AddTestMenu(1001, { "Same#40" });
    MenuRef b = AddTestMenu(1002, { "Same#40" });
    // Both items start out dimmed, so the one that the command reaches can be told from the other.
    // Menu 1001 was added first and is the one found.
    DisableMenuItem(a, 1);
    DisableMenuItem(b, 1);
    gMenuBar->EnableCommand(40);
    EXPECT_TRUE(IsMenuItemEnabled(a, 1));
    EXPECT_FALSE(IsMenuItemEnabled(b, 1));

    Str255 t;
    PString(t, "Other");
    // Changing the text and setting the mark find their item by command too, so they also act on
    // menu 1001 and leave the second "Same" as it was.
    gMenuBar->SetCommandText(40, t);
    EXPECT_EQ(ItemText(a, 1), "Other");
    EXPECT_EQ(ItemText(b, 1), "Same");
    gMenuBar->CheckCommand(40, true);
    CharParameter mark = 0;
    GetItemMark(a, 1, &mark);
    EXPECT_NE(mark, 0);
    EXPECT_EQ(gMenuBar->FindItemByText(1001, t), 1);
    PString(t, "other");
    EXPECT_EQ(gMenuBar->FindItemByText(1001, t), 0); // case counts
}

TEST_F(Bartender, UpdatingDimsByModeAndLetsTheChainEnable)
{
    MenuRef all = AddTestMenu(1001, { "A#41", "B#42" });
    MenuRef each = AddTestMenu(1002, { "C#43", "D#44" });
    MenuRef none = AddTestMenu(1003, { "E#45" });
    // Menu 1001 keeps the default mode, so the three menus cover dimming as a whole, item by item,
    // and not at all.
    gMenuBar->SetDimmingMode(1002, kDimEachItem);
    gMenuBar->SetDimmingMode(1003, kDimNone);
    Str255 t;
    PString(t, "Late");
    AppendMenu(each, t); // not parsed: mode 1 leaves it alone
    auto* target = new Target(app);
    target->enable = { 42 };
    target->BecomeTarget(true);
    // Dimming has to come before the target's chain is asked to enable. Item B (command 42) is
    // dimmed with its menu and then enabled by the target; in the opposite order it would end up
    // dimmed like A.
    gMenuBar->UpdateAllMenus();
    EXPECT_FALSE(IsMenuItemEnabled(all, 1));
    EXPECT_TRUE(IsMenuItemEnabled(all, 2));
    EXPECT_FALSE(IsMenuItemEnabled(each, 1));
    EXPECT_TRUE(IsMenuItemEnabled(each, 3));
    EXPECT_TRUE(IsMenuItemEnabled(none, 1));
    // Menu 1 is never dimmed; the application enables Quit anyway.
    EXPECT_TRUE(IsMenuItemEnabled(gMenuBar->GetMenuRef(1), 1));
    // The target's supervisor is app, so the target is deleted while app still exists and can take
    // over the role.
    delete target;
}

TEST_F(Bartender, AMenuAddedTwiceStaysUntilRemovedTwice)
{
    AddTestMenu(1001, { "X#46" });
    // The helper has already added the menu once, so this second call raises the use count to 2
    // and makes no second entry.
    gMenuBar->AddMenu(1001, true, 0, true);
    EXPECT_EQ(gMenuBar->EntryAt(gMenuBar->IndexOfMenu(1001))->useCount, 2);
    gMenuBar->RemoveMenu(1001);
    EXPECT_GE(gMenuBar->IndexOfMenu(1001), 0);
    // The first removal only lowered the count from 2 to 1. This one brings it to 0, which takes
    // the menu out of both the table and the Menu Manager's list.
    gMenuBar->RemoveMenu(1001);
    EXPECT_EQ(gMenuBar->IndexOfMenu(1001), -1);
    EXPECT_EQ(gMenuBar->GetMenuRef(1001), nullptr);
    EXPECT_EQ(GetMenuHandle(1001), nullptr);
}

TEST_F(Bartender, TheEnableMaskSavesAndRestoresTheTitles)
{
    AddTestMenu(1001, { "P#47" });
    AddTestMenu(1002, { "Q#48" });
    AddTestMenu(1003, { "S#49" }, false); // a submenu does not count
    gMenuBar->DisableMenu(2);
    uint32_t saved = gMenuBar->SetMenuEnableMask(0);
    // Bit 0 stands for the first menu in the bar, bit 1 for the second, and so on. With only the
    // second disabled the mask is 16 + 8 + 4 + 1 = 29.
    EXPECT_EQ(saved, 0b11101u); // menus 1, 2, 3, 1001, 1002: all but the second
    // Item number 0 addresses the title, which is what the mask switches; the items keep their own
    // state.
    for (short id : { 1, 2, 3, 1001, 1002 })
        EXPECT_FALSE(IsMenuItemEnabled(gMenuBar->GetMenuRef(id), 0)) << id;
    // The call returns the mask that was in force, here 0 because all five titles were off, and
    // then applies the saved one. Menu 2 was disabled before the save, so it stays disabled.
    EXPECT_EQ(gMenuBar->SetMenuEnableMask(saved), 0u);
    for (short id : { 1, 3, 1001, 1002 })
        EXPECT_TRUE(IsMenuItemEnabled(gMenuBar->GetMenuRef(id), 0)) << id;
    EXPECT_FALSE(IsMenuItemEnabled(gMenuBar->GetMenuRef(2), 0));
}

TEST_F(Bartender, TitleChangesQueueOneRedrawForTheCycle)
{
    CChoreList* urgent = app->GetUrgentChores();
    ASSERT_FALSE(gMenuBar->RedrawPending());
    gMenuBar->EnableMenu(2); // already enabled
    EXPECT_FALSE(gMenuBar->RedrawPending());
    EXPECT_EQ(urgent->GetNumItems(), 0);
    gMenuBar->DisableMenu(2);
    // The second change finds a redraw already pending and adds no chore, so two changed titles
    // cost one redraw.
    gMenuBar->DisableMenu(3);
    EXPECT_TRUE(gMenuBar->RedrawPending());
    EXPECT_EQ(urgent->GetNumItems(), 1);
    gIdleSleepTicks = 0;
    app->RunOneEventCycle();
    // The cycle takes the chore off the list and also clears the pending state, so that a later
    // change can queue a redraw again.
    EXPECT_FALSE(gMenuBar->RedrawPending());
    EXPECT_EQ(urgent->GetNumItems(), 0);
    gMenuBar->EnableMenu(2);
    EXPECT_EQ(urgent->GetNumItems(), 1); // the next change queues again
}

TEST_F(Bartender, InsertedAndRemovedCommandItemsKeepTheTableInStep)
{
    MenuRef m = AddTestMenu(1001, { "A#51", "B#52" });
    Str255 t;
    PString(t, "Inserted");
    // The last argument is the item to insert after: behind item 1 the new item becomes number 2
    // and B moves from 2 to 3, with its command 52 moving along in the table.
    gMenuBar->InsertCommandItem(60, t, 1001, 1);
    EXPECT_EQ(ItemText(m, 2), "Inserted");
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 2), 60);
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 3), 52);
    gMenuBar->InsertCommandItem(61, t, 1001, -4); // at the top
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 1), 61);
    // The commands now stand as 61, 51, 60, 52. Removing 51 closes the gap in the menu and in the
    // table alike, leaving 61, 60, 52.
    gMenuBar->RemoveCommandItem(51);
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 1), 61);
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 2), 60);
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 3), 52);
    EXPECT_EQ(CountMenuItems(m), 3);

    // A submenu tied to a new item of its parent (the Menu Manager has it; the table not yet).
    PString(t, "Menu200");
    MenuRef sub = ::NewMenu(200, t);
    PString(t, "Sub#70");
    AppendMenu(sub, t);
    InsertMenu(sub, hierMenu);
    // The position 99 lies past the three items, so the new item becomes number 4. Its command is
    // 65 and its text is taken from the submenu's title.
    gMenuBar->AddSubmenu(200, 65, 1001, 99); // after the last known item
    EXPECT_EQ(gMenuBar->CommandForItem(1001, 4), 65);
    EXPECT_EQ(ItemText(m, 4), "Menu200");
    CharParameter cmd = 0, mark = 0;
    GetItemCmd(m, 4, &cmd);
    GetItemMark(m, 4, &mark);
    // The Menu Manager recognises a hierarchical item by the command character 0x1B and reads the
    // submenu's ID from the item's mark. That is why submenus here have small IDs such as 200,
    // which fit in a byte.
    EXPECT_EQ(uint8_t(cmd), 0x1B);
    EXPECT_EQ(mark, 200);
    gMenuBar->RemoveCommandItem(65);
    EXPECT_EQ(CountMenuItems(m), 3);
    EXPECT_EQ(gMenuBar->IndexOfMenu(200), -1); // the submenu went with its item
}

// A menu bar manager whose parsing of item texts runs out of memory.
struct FailingBartender : CBartender {
    FailingBartender()
        : CBartender(0)
    {
    }
    void ParseMenuCommands(MenuEntry* entry) override
    {
        // The menu is noted before the exception is raised, since the caller drops it during the
        // clean-up and the test needs the reference afterwards.
        parsed = entry->menu;
        RaiseException(memFullErr, 0);
    }
    MenuRef parsed = nullptr;
};

TEST_F(Bartender, AFailedAddMenuLeavesTheTableAsItWasAndNoMenuBehind)
{
    // Menu 3 comes fresh from the resources, and parsing it fails.
    gMenuBar->RemoveMenu(3);
    // If menu 3 were still in the Menu Manager's list, AddMenu could pick it up there and the
    // clean-up of a freshly loaded menu would not be exercised.
    ASSERT_EQ(GetMenuHandle(3), nullptr);
    FailingBartender bar;
    EXPECT_THROW(bar.AddMenu(3, true, 0, true), CException);
    EXPECT_EQ(bar.GetMenuCount(), 0);
    ASSERT_NE(bar.parsed, nullptr);
    // Taking the menu out of the list is not enough: a menu that AddMenu loaded itself must also
    // be disposed of when the call fails.
    EXPECT_FALSE(IsValidMenu(bar.parsed));
    EXPECT_EQ(GetMenuHandle(3), nullptr);

    // A submenu that cannot be had: the parent and the submenu added before it leave again.
    Str255 t;
    PString(t, "Menu200");
    MenuRef sub = ::NewMenu(200, t);
    PString(t, "Sub#70");
    AppendMenu(sub, t);
    InsertMenu(sub, hierMenu);
    PString(t, "Menu1001");
    MenuRef parent = ::NewMenu(1001, t);
    // Menu 200 was made above, but the test makes no menu 77, so that submenu is the one that
    // cannot be added.
    for (auto [text, submenu] : { std::pair { "Missing", 77 }, std::pair { "Present", 200 } }) {
        PString(t, text);
        AppendMenu(parent, t);
        // The item just appended is the last one, so the item count is also its number.
        SetItemCmd(parent, CountMenuItems(parent), 0x1B);
        SetItemMark(parent, CountMenuItems(parent), CharParameter(submenu));
    }
    InsertMenu(parent, 0);
    // The table already holds the application's menus, so the count is compared with its earlier
    // value and not with 0.
    short count = gMenuBar->GetMenuCount();
    EXPECT_THROW(gMenuBar->AddMenu(1001, true, 0, true), CException);
    EXPECT_EQ(gMenuBar->GetMenuCount(), count);
    EXPECT_EQ(gMenuBar->IndexOfMenu(1001), -1);
    EXPECT_EQ(gMenuBar->IndexOfMenu(200), -1);
}

TEST_F(Bartender, ASubmenuLeavesTheTableWithItsParent)
{
    Str255 t;
    PString(t, "Menu200");
    MenuRef sub = ::NewMenu(200, t);
    PString(t, "Sub#70");
    AppendMenu(sub, t);
    InsertMenu(sub, hierMenu);
    PString(t, "Menu1001");
    MenuRef parent = ::NewMenu(1001, t);
    PString(t, "Fonts");
    AppendMenu(parent, t);
    SetItemCmd(parent, 1, 0x1B);
    SetItemMark(parent, 1, 200);
    InsertMenu(parent, 0);
    gMenuBar->AddMenu(1001, true, 0, false); // not parsed: its hierarchical item is not noted
    gMenuBar->AddMenu(200, true, hierMenu, true);
    ASSERT_GE(gMenuBar->IndexOfMenu(200), 0);
    // Menu 200 was added by a separate call, and only the item's command character and mark
    // connect it to menu 1001. That is enough for it to leave with its parent.
    gMenuBar->RemoveMenu(1001);
    EXPECT_EQ(gMenuBar->IndexOfMenu(1001), -1);
    EXPECT_EQ(gMenuBar->IndexOfMenu(200), -1);
}

TEST_F(Bartender, CommandKeysBecomeCommandsOfTheTarget)
{
    auto* target = new Target(app);
    target->BecomeTarget(true);
    CSwitchboard* sb = app->GetSwitchboard();

    EventRecord e = Key(kVK_ANSI_N, 'n', cmdKey); // File > New
    sb->DispatchEvent(&e);
    e = Key(kVK_ANSI_J, 'j', cmdKey); // no item has it
    sb->DispatchEvent(&e);
    e = Key(kVK_ANSI_J, 'j', 0);
    sb->DispatchEvent(&e);
    EXPECT_EQ(target->commands, (std::vector<long> { cmdNew }));
    // Command-J matches no menu item, so it arrives as an ordinary key, just like the plain J
    // after it; command-N left no key behind.
    EXPECT_EQ(target->keys, (std::vector<char> { 'j', 'j' }));
    EXPECT_EQ(GetHilitedMenu(), 0);

    // Menus listed for the command keys win over the standard look-up, unless disabled.
    AddTestMenu(1005, { "Special#50/N" });
    // The new item must be enabled by the target, because the menus are updated before a command
    // key is looked up and a dimmed item would not answer.
    target->enable = { 50 };
    // The list is passed as a bare pointer without a length, so -1 closes it.
    static const short listed[] = { 1005, -1 };
    sb->SetMenuKeyMenus(listed);
    target->commands.clear();
    e = Key(kVK_ANSI_N, 'n', cmdKey);
    sb->DispatchEvent(&e);
    gMenuBar->DisableMenu(1005);
    // The same event is sent again. With the title of menu 1005 disabled, the listed item is
    // passed over and the standard look-up finds File > New.
    sb->DispatchEvent(&e);
    EXPECT_EQ(target->commands, (std::vector<long> { 50, cmdNew }));
    sb->SetMenuKeyMenus(nullptr);
    delete target;
}

TEST_F(Bartender, FunctionKeysActOnlyThroughEnabledItems)
{
    auto* target = new Target(app);
    target->BecomeTarget(true);
    CSwitchboard* sb = app->GetSwitchboard();
    // Function keys all send the character 0x10, so only the key code tells F1 from F3.
    EventRecord f1 = Key(kVK_F1, 0x10, 0), f3 = Key(kVK_F3, 0x10, 0);
    sb->DispatchEvent(&f1); // Undo is disabled: nothing at all
    EXPECT_TRUE(target->commands.empty());
    // Unlike a command key without an item, a function key whose item is disabled is not passed on
    // as a key press either.
    EXPECT_TRUE(target->keys.empty());
    target->enable = { cmdCopy };
    // F3 stands for Copy, which the target now enables, so the key arrives as cmdCopy and the menu
    // title is not left highlighted.
    sb->DispatchEvent(&f3);
    EXPECT_EQ(target->commands, (std::vector<long> { cmdCopy }));
    EXPECT_EQ(GetHilitedMenu(), 0);
    delete target;
}

} // namespace
