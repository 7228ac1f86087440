// Choosing with the mouse (MenuSelect from the strip, PopUpMenuSelect) and with keys (MenuKey,
// MenuEvent, IsMenuKeyEvent with item modifiers), on scripted headless input.
#include "menus_fixture.h"

#include "platform/backend/keycodes.h"

#include <functional>

namespace {

// Queues scripted mouse and key input on the headless backend, runs a menu call that consumes it,
// and checks the long it returns, with the menu ID in the high word and the item in the low word.
// The whole script has to be queued before the call, because tracking runs inside it and returns
// only when a choice is made or cancelled. Tests that need the state during tracking install an
// observer, which gets a pointer to locals of the test and is removed before they go out of scope.
// The menus built in SetUp are shared by the tests, which add their own where needed.
class SelectTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        // In AppendMenu data a semicolon separates items, a slash gives the command key and "("
        // disables the item, so "Disabled" is item 3 and "Close" is item 4. A lone "-", as in the
        // Edit menu, makes a separator that also counts as an item.
        file_ = Menu(2, "File", "New/N;Open/O;(Disabled;Close/W");
        edit_ = Menu(3, "Edit", "Undo/Z;Redo/Z;-;Cut/X;Copy/C;Styles");
        // Undo and Redo both have the key Z. Shift on item 2 is the only thing that tells them
        // apart.
        SetMenuItemModifiers(edit_, 2, kMenuShiftModifier);
        styles_ = NewMenu(60, PStr("Styles"));
        AppendMenu(styles_, PStr("Plain;Bold;Italic"));
        // hierMenu puts the menu in the submenu list instead of the bar. Item 6 of Edit then finds
        // it by its ID, 60.
        InsertMenu(styles_, hierMenu);
        SetMenuItemHierarchicalID(edit_, 6, 60);
    }

    // Presses the title of a bar menu, scripts `then`, and runs MenuSelect as the framework does
    // after taking the mouse-down.
    long Select(MenuID title, const std::function<void()>& then)
    {
        Point down = Centre(qb::menus::TitleRect(window_, title));
        qb::headless::MouseDown(down);
        // Runs while the press is still queued, so its events line up behind the press.
        // WaitNextEvent below then takes only the mouse-down and leaves the rest for MenuSelect to
        // track.
        then();
        EventRecord ev;
        EXPECT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
        WindowPtr w = nullptr;
        EXPECT_EQ(FindWindow(ev.where, &w), inMenuBar);
        EXPECT_EQ(w, window_);
        return MenuSelect(ev.where);
    }

    // The rectangle is computed as if the menu were pulled down, so this works while the menu is
    // closed, before or during scripting.
    Point ItemPoint(MenuID id, MenuItemIndex item)
    {
        return Centre(qb::menus::PulledDownItemRect(window_, id, item));
    }

    MenuRef file_ = nullptr;
    MenuRef edit_ = nullptr;
    MenuRef styles_ = nullptr;
};

TEST_F(SelectTest, DragToAnItemAndReleaseChoosesIt)
{
    long choice = Select(3, [&] {
        // Passes over item 2 first, so the result has to come from where the button is released
        // and not from the first item touched.
        qb::headless::MouseMove(ItemPoint(3, 2), 0, 2);
        qb::headless::MouseMove(ItemPoint(3, 4), 0, 2);
        qb::headless::MouseUp(ItemPoint(3, 4), 0, 1, 2);
    });
    // For menu 3, item 4 this is 3 << 16 | 4 = 196612.
    EXPECT_EQ(choice, Choice(3, 4));
    EXPECT_EQ(MenuChoice(), choice);
    EXPECT_EQ(GetHilitedMenu(), 3); // left for the caller to remove
    HiliteMenu(0);
    EXPECT_TRUE(qb::menus::OpenMenus().empty());
}

TEST_F(SelectTest, ReleasesThatChooseNothing)
{
    struct Case {
        const char* what;
        MenuID title;
        std::function<Point()> where;
    };
    const Case cases[] = {
        { "disabled item", 2, [&] { return ItemPoint(2, 3); } },
        { "separator", 3, [&] { return ItemPoint(3, 3); } },
        { "outside every menu", 3, [&] { return P(550, 380); } },
        { "submenu parent", 3, [&] { return ItemPoint(3, 6); } },
    };
    for (const Case& c : cases) {
        Point at = c.where();
        long choice = Select(c.title, [&] {
            qb::headless::MouseMove(at, 0, 2);
            qb::headless::MouseUp(at, 0, 1, 2);
        });
        EXPECT_EQ(choice, 0) << c.what;
        // Unlike a real choice, a result of 0 leaves no title highlighted, so the caller has
        // nothing to remove and the next case starts from a plain bar.
        EXPECT_EQ(GetHilitedMenu(), 0) << c.what;
    }
}

TEST_F(SelectTest, DraggingAcrossTitlesSwitchesMenus)
{
    std::vector<MenuID> seen;
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* v = static_cast<std::vector<MenuID>*>(data);
            auto open = qb::menus::OpenMenus();
            MenuID id = open.empty() ? 0 : GetMenuID(open[0].menu);
            // Records an ID only when it differs from the last one, so many calls over one menu
            // leave a single entry. With no menu open the ID is 0, so the expected { 2, 3 } also
            // shows that no closed state was seen between the two menus.
            if (v->empty() || v->back() != id)
                v->push_back(id);
        },
        &seen);
    Point editTitle = Centre(qb::menus::TitleRect(window_, 3));
    long choice = Select(2, [&] {
        qb::headless::MouseMove(editTitle, 0, 2);
        qb::headless::MouseMove(ItemPoint(3, 5), 0, 2);
        qb::headless::MouseUp(ItemPoint(3, 5), 0, 1, 2);
    });
    // The observer holds the address of `seen`, so it must be gone before this test returns.
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_EQ(choice, Choice(3, 5));
    EXPECT_EQ(seen, (std::vector<MenuID> { 2, 3 }));
}

TEST_F(SelectTest, ClickOnATitleLeavesTheMenuOpenForTheNextClick)
{
    Point title = Centre(qb::menus::TitleRect(window_, 2));
    long choice = Select(2, [&] {
        qb::headless::MouseUp(title, 0, 1, 2); // a click: the menu stays
        qb::headless::MouseMove(ItemPoint(2, 2), 0, 10);
        // This second press is handled inside MenuSelect, since Select takes only the first one
        // from the queue.
        qb::headless::MouseDown(ItemPoint(2, 2), 0, 1, 30);
        qb::headless::MouseUp(ItemPoint(2, 2), 0, 1, 2);
    });
    EXPECT_EQ(choice, Choice(2, 2));

    // A click outside every menu closes it.
    choice = Select(2, [&] {
        qb::headless::MouseUp(title, 0, 1, 2);
        qb::headless::MouseDown(P(550, 380), 0, 1, 30);
        qb::headless::MouseUp(P(550, 380), 0, 1, 2);
    });
    EXPECT_EQ(choice, 0);
}

TEST_F(SelectTest, SubmenusOpenBesideTheirItem)
{
    MenuItemIndex hilited = 0;
    size_t depth = 0;
    struct Seen {
        MenuItemIndex* hilited;
        size_t* depth;
    } seen { &hilited, &depth };
    // Keeps the greatest number of menus open at once and the last item highlighted in the
    // submenu, because both are gone once MenuSelect has closed the menus.
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* s = static_cast<Seen*>(data);
            auto open = qb::menus::OpenMenus();
            *s->depth = std::max(*s->depth, open.size());
            if (open.size() == 2)
                *s->hilited = open[1].hilitedItem;
        },
        &seen);
    Point parent = ItemPoint(3, 6);
    Rect parentRect = qb::menus::PulledDownItemRect(window_, 3, 6);
    // The submenu opens at the parent's right, its first item level with the parent.
    short itemHeight = short(parentRect.bottom - parentRect.top);
    // Point's fields are v, then h. With a parent row from 100 to 120 the height is 20 and v is
    // 100 + 20 + 10 = 130, the middle of the submenu's second row, which is "Bold".
    Point inSub { short(parentRect.top + itemHeight + itemHeight / 2), short(parentRect.right + 20) };
    long choice = Select(3, [&] {
        qb::headless::MouseMove(parent, 0, 2);
        // Leaves the parent sideways at its own height, so the pointer enters the submenu before
        // it moves down to item 2.
        qb::headless::MouseMove(Point { parent.v, short(parentRect.right + 10) }, 0, 2);
        qb::headless::MouseMove(inSub, 0, 2);
        qb::headless::MouseUp(inSub, 0, 1, 2);
    });
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_EQ(depth, 2u);
    EXPECT_EQ(hilited, 2);
    EXPECT_EQ(choice, Choice(60, 2));

    // A parent marked choosable can be chosen itself.
    ChangeMenuItemAttributes(edit_, 6, kMenuItemAttrSubmenuParentChoosable, 0);
    // The same release on item 6 gives 0 without this attribute, as ReleasesThatChooseNothing
    // checks. The last argument names attributes to clear, here none.
    choice = Select(3, [&] {
        qb::headless::MouseMove(parent, 0, 2);
        qb::headless::MouseUp(parent, 0, 1, 2);
    });
    EXPECT_EQ(choice, Choice(3, 6));
}

TEST_F(SelectTest, EscapeCancelsAndChangesShowWhileOpen)
{
    bool sawDisabled = false;
    struct Ctx {
        MenuRef menu;
        bool* saw;
        int turns = 0;
    } ctx { file_, &sawDisabled };
    // Counts its calls: the third disables item 1 and later ones look at the pixels. The change
    // gets at least one turn of tracking to be drawn, so the menu has to stay open for more than
    // three calls.
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* c = static_cast<Ctx*>(data);
            if (++c->turns == 3)
                DisableMenuItem(c->menu, 1); // a timer could do this while the menu is open
            auto open = qb::menus::OpenMenus();
            if (!open.empty() && c->turns > 3) {
                // Item 1's text is drawn in the disabled colour now.
                const auto& pal = qb::chrome::CurrentPalette();
                uint32_t want = qb::qd::RGBToARGB(pal.menuDisabledText);
                const auto& px = open[0].pixels;
                // Item 3 is disabled from the start and has this colour anyway, so the scan covers
                // only the first width * 28 pixels, at the top of the menu. The OR sets the alpha
                // bits so that only the colour is compared.
                for (int i = 0; i < px.width * 28; ++i)
                    if ((px.pixels[i] | 0xFF000000u) == want)
                        *c->saw = true;
            }
        },
        &ctx);
    long choice = Select(2, [&] {
        qb::headless::MouseMove(ItemPoint(2, 4), 0, 6);
        // Comes before a release over item 4, which is enabled. Without Escape the result would be
        // Choice(2, 4), so the 0 below comes from the cancel.
        qb::headless::KeyDown(kVK_Escape, 0, 2);
        qb::headless::MouseUp(ItemPoint(2, 4), 0, 1, 2);
    });
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_EQ(choice, 0);
    EXPECT_TRUE(sawDisabled);
}

TEST_F(SelectTest, PopUpPutsTheItemUnderThePointAndChooses)
{
    MenuRef pop = NewMenu(5001, PStr("Labels"));
    AppendMenu(pop, PStr("None;Red;Orange;Yellow;Green;Blue"));
    InsertMenu(pop, hierMenu);
    Point at = P(300, 300);
    // The position is given as top, then left, the order PopUpMenuSelect uses. The first 3 is the
    // item to put at that point and the second is the item whose rectangle is wanted.
    Rect third = qb::menus::PopUpItemRect(pop, at.v, at.h, 3, 3);
    EXPECT_EQ(third.top, at.v);
    EXPECT_GE(third.left, at.h);
    Point fifth = Centre(qb::menus::PopUpItemRect(pop, at.v, at.h, 3, 5));
    EventRecord ev;
    qb::headless::MouseDown(at);
    // Takes the press off the queue, as Select does for the bar, so that PopUpMenuSelect finds
    // only what follows it.
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    qb::headless::MouseMove(fifth, 0, 3);
    qb::headless::MouseUp(fifth, 0, 1, 2);
    EXPECT_EQ(PopUpMenuSelect(pop, at.v, at.h, 3), Choice(5001, 5));

    // A quick click leaves it open; the next click chooses.
    Point second = Centre(qb::menus::PopUpItemRect(pop, at.v, at.h, 3, 2));
    qb::headless::MouseDown(at);
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    qb::headless::MouseUp(at, 0, 1, 2);
    qb::headless::MouseMove(second, 0, 30);
    qb::headless::MouseDown(second, 0, 1, 2);
    qb::headless::MouseUp(second, 0, 1, 2);
    EXPECT_EQ(PopUpMenuSelect(pop, at.v, at.h, 3), Choice(5001, 2));
    Drain();

    // Near the bottom of the screen the menu moves up and stays whole.
    Rect screen = qb::menus::PopUpItemRect(pop, 1010, 300, 1, 6);
    EXPECT_LE(screen.bottom, 1024);
    // Supplies the result of the next menu call, so no press or release is queued for it.
    qb::menus::ScriptNextChoice(Choice(5001, 4));
    EXPECT_EQ(PopUpMenuSelect(pop, 1010, 300, 1), Choice(5001, 4));
}

TEST_F(SelectTest, CommandKeysWithItemModifiers)
{
    // MenuKey: only items whose one modifier is command.
    EXPECT_EQ(MenuKey('z'), Choice(3, 1));
    // A choice by key highlights the title just as one by mouse does, and the caller has to clear
    // it.
    EXPECT_EQ(GetHilitedMenu(), 3);
    HiliteMenu(0);
    EXPECT_EQ(MenuKey('q'), 0);

    // Keys through the queue, as the framework gets them.
    struct Case {
        UInt16 key;
        UInt16 modifiers;
        long expected;
    };
    // Modifiers have to match exactly. Command-option-Z and command-shift-N find nothing and do
    // not fall back to the item with plain command.
    const Case cases[] = {
        { kVK_ANSI_Z, cmdKey, Choice(3, 1) },
        { kVK_ANSI_Z, cmdKey | shiftKey, Choice(3, 2) }, // the shifted item
        { kVK_ANSI_Z, cmdKey | optionKey, 0 },
        { kVK_ANSI_N, cmdKey, Choice(2, 1) },
        { kVK_ANSI_N, cmdKey | shiftKey, 0 },
        { kVK_ANSI_X, cmdKey, Choice(3, 4) },
    };
    for (const Case& c : cases) {
        qb::headless::KeyDown(c.key, c.modifiers);
        EventRecord ev;
        ASSERT_TRUE(WaitNextEvent(keyDownMask, &ev, 0, nullptr));
        EXPECT_EQ(long(MenuEvent(&ev)), c.expected) << c.key << " " << c.modifiers;
        HiliteMenu(0);
        Drain();
    }

    // Disabled items and menus do not answer.
    DisableMenuItem(file_, 1);
    EXPECT_EQ(MenuKey('n'), 0);
    EnableMenuItem(file_, 1);
    // Item 0 stands for the menu as a whole, so New does not answer although it is enabled itself.
    DisableMenuItem(file_, 0);
    EXPECT_EQ(MenuKey('n'), 0);
    EnableMenuItem(file_, 0);
}

TEST_F(SelectTest, IsMenuKeyEventLooksAtOneMenuAndItsSubmenus)
{
    MenuRef special = Menu(14, "Special", "Next;Previous");
    // Both items have the key N and differ only in the extra modifier, option for item 1 and
    // control for item 2.
    SetItemCmd(special, 1, 'N');
    SetMenuItemModifiers(special, 1, kMenuOptionModifier);
    SetItemCmd(special, 2, 'N');
    SetMenuItemModifiers(special, 2, kMenuControlModifier);
    SetItemCmd(styles_, 2, 'B');

    // Builds a raw key-down with the character, key code and modifiers as parameters. The key code
    // is widened first because typeUInt32 needs four bytes. The caller owns the returned event and
    // has to release it.
    auto key = [](char ch, UInt16 keyCode, UInt32 mods) {
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &e);
        SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
        UInt32 code = keyCode;
        SetEventParameter(e, kEventParamKeyCode, typeUInt32, sizeof code, &code);
        SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof mods, &mods);
        return e;
    };
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    // Option changes the character; the key without modifiers still matches.
    EventRef optN = key(char(0xC4), kVK_ANSI_N, cmdKey | optionKey);
    EXPECT_TRUE(IsMenuKeyEvent(special, optN, 0, &menu, &item));
    EXPECT_EQ(menu, special);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(GetHilitedMenu(), 14);
    HiliteMenu(0);
    EventRef ctlN = key('n', kVK_ANSI_N, cmdKey | controlKey);
    EXPECT_TRUE(IsMenuKeyEvent(special, ctlN, kMenuEventQueryOnly, &menu, &item));
    EXPECT_EQ(item, 2);
    // With kMenuEventQueryOnly the menu and item are still reported, but no title is highlighted.
    EXPECT_EQ(GetHilitedMenu(), 0);
    EXPECT_FALSE(IsMenuKeyEvent(file_, optN, 0, &menu, &item)); // another menu

    // Submenus are searched unless asked not to; disabled items only when asked.
    EventRef cmdB = key('b', kVK_ANSI_B, cmdKey);
    EXPECT_TRUE(IsMenuKeyEvent(edit_, cmdB, kMenuEventQueryOnly, &menu, &item));
    EXPECT_EQ(menu, styles_);
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(IsMenuKeyEvent(edit_, cmdB, kMenuEventDontCheckSubmenus, &menu, &item));
    DisableMenuItem(special, 1);
    EXPECT_FALSE(IsMenuKeyEvent(special, optN, 0, &menu, &item));
    EXPECT_TRUE(
        IsMenuKeyEvent(special, optN, kMenuEventIncludeDisabledItems | kMenuEventQueryOnly, &menu, &item));
    for (EventRef e : { optN, ctlN, cmdB })
        ReleaseEvent(e);
}

} // namespace

namespace {

TEST_F(SelectTest, WithoutWindowsTheBarLivesInTheApplicationWindow)
{
    const void* owner = qb::menus::ApplicationWindowOwner();
    // Brings the application window in line with the document windows, so it is called again after
    // each hide or show below.
    qb::menus::SyncApplicationWindow();
    EXPECT_FALSE(qb::headless::WindowShown(owner)); // the document window has the bar
    HideWindow(window_);
    qb::menus::SyncApplicationWindow();
    ASSERT_TRUE(qb::headless::WindowShown(owner));
    Rect title = qb::menus::TitleRect(nullptr, 3);
    ASSERT_FALSE(EmptyRect(&title));
    // Starts non-null, so the check for nullptr below shows that FindWindow wrote to it.
    WindowPtr w = window_;
    EXPECT_EQ(FindWindow(Centre(title), &w), inMenuBar);
    EXPECT_EQ(w, nullptr);

    Point item = Centre(qb::menus::PulledDownItemRect(nullptr, 3, 5));
    // Scripted by hand, because Select takes the title from window_ and expects FindWindow to
    // return that window.
    qb::headless::MouseDown(Centre(title));
    qb::headless::MouseMove(item, 0, 2);
    qb::headless::MouseUp(item, 0, 1, 2);
    EventRecord ev;
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    EXPECT_EQ(MenuSelect(ev.where), Choice(3, 5));
    HiliteMenu(0);

    ShowWindow(window_);
    qb::menus::SyncApplicationWindow();
    EXPECT_FALSE(qb::headless::WindowShown(owner));
    EXPECT_EQ(FindWindow(Centre(title), &w), inDesk); // no longer ours
}

} // namespace

namespace {

TEST_F(SelectTest, DynamicAlternatesShareOnePlaceAndFollowTheModifiers)
{
    MenuRef window = Menu(9, "Window", "Close/K;Close All/K;Zoom");
    // Makes item 2 an alternate of item 1. Both have the key K, and option selects the second.
    ChangeMenuItemAttributes(window, 2, kMenuItemAttrDynamic, 0);
    SetMenuItemModifiers(window, 2, kMenuOptionModifier);
    Rect first = qb::menus::PulledDownItemRect(window_, 9, 1);
    Rect alternate = qb::menus::PulledDownItemRect(window_, 9, 2);
    Rect zoom = qb::menus::PulledDownItemRect(window_, 9, 3);
    EXPECT_EQ(alternate.bottom - alternate.top, 0); // hidden without option
    EXPECT_EQ(zoom.top, first.bottom);
    struct Case {
        UInt16 held;
        long expected;
    };
    for (const Case& c : { Case { 0, Choice(9, 1) }, Case { optionKey, Choice(9, 2) } }) {
        // Both cases release at the same point, so only the held modifier can change the result.
        Point at = Centre(first);
        long choice = Select(9, [&] {
            if (c.held)
                qb::headless::KeyDown(kVK_Option, c.held, 1);
            qb::headless::MouseMove(at, c.held, 2);
            qb::headless::MouseUp(at, c.held, 1, 2);
        });
        EXPECT_EQ(choice, c.expected) << c.held;
        // Lets go of option and empties the queue, so the key does not stay down for what follows.
        if (c.held)
            qb::headless::KeyUp(kVK_Option, 0);
        Drain();
    }
    // Both answer their own keys.
    EXPECT_EQ(MenuKey('k'), Choice(9, 1));
    qb::headless::KeyDown(kVK_ANSI_K, cmdKey | optionKey);
    EventRecord ev;
    ASSERT_TRUE(WaitNextEvent(keyDownMask, &ev, 0, nullptr));
    EXPECT_EQ(long(MenuEvent(&ev)), Choice(9, 2));
}

TEST_F(SelectTest, AMenuTallerThanTheScreenScrolls)
{
    MenuRef tall = NewMenu(70, PStr("Tall"));
    for (int i = 0; i < 80; ++i)
        AppendMenu(tall, PStr("Item " + std::to_string(i + 1)));
    InsertMenu(tall, hierMenu);
    // Item 80 starts 79 rows below the first. From a top of 10 it passes 1024 once rows are taller
    // than about 12.8 pixels.
    Rect last = qb::menus::PopUpItemRect(tall, 10, 300, 1, 80);
    EXPECT_GT(last.top, 1024); // below the screen until scrolled
    struct Seen {
        Rect bounds {};
        MenuItemIndex hilited = 0;
    } seen;
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* s = static_cast<Seen*>(data);
            auto open = qb::menus::OpenMenus();
            if (!open.empty()) {
                s->bounds = open[0].bounds;
                // Keeps the highest item ever highlighted, while the bounds are those of the last
                // call with a menu open.
                s->hilited = std::max(s->hilited, open[0].hilitedItem);
            }
        },
        &seen);
    EventRecord ev;
    qb::headless::MouseDown(P(310, 12));
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    Point bottom = P(320, 1017); // in the scrolling zone, over the last item
    qb::headless::MouseMove(bottom, 0, 2);
    qb::headless::MouseUp(bottom, 0, 1, 400); // rest at the bottom edge for a while
    long choice = PopUpMenuSelect(tall, 10, 300, 1);
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_LE(seen.bounds.bottom, 1024);
    EXPECT_GE(seen.bounds.top, 0);
    EXPECT_GT(seen.hilited, 60); // items from far below came under the pointer
    // Checks only the menu ID in the high word, because the item under the pointer depends on how
    // far the menu has scrolled.
    EXPECT_EQ(choice >> 16, 70);
}

} // namespace

namespace {

TEST_F(SelectTest, SmallIconItemsShowTheirIcon)
{
    // "SICN" 257: a solid 16 x 16 square (icon 1 of an item with the small-icon command).
    AddRes(FourCC("SICN"), 257, std::vector<uint8_t>(32, 0xFF));
    MenuRef pop = NewMenu(71, PStr("Icons"));
    AppendMenu(pop, PStr("Plain;With icon"));
    SetItemCmd(pop, 2, kMenuSmallIconCmd);
    SetItemIcon(pop, 2, 1);
    InsertMenu(pop, hierMenu);
    Rect withIcon = qb::menus::PopUpItemRect(pop, 200, 200, 1, 2);
    Rect plain = qb::menus::PopUpItemRect(pop, 200, 200, 1, 1);
    EXPECT_GE(withIcon.bottom - withIcon.top, 19);
    EXPECT_EQ(qb::menus::KeyLabel(pop, 2), ""); // the command character is no key
    struct Seen {
        Rect item;
        bool black = false;
    } seen { withIcon };
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* s = static_cast<Seen*>(data);
            for (const auto& m : qb::menus::OpenMenus())
                for (short v = s->item.top; v < s->item.bottom; ++v)
                    for (short h = s->item.left; h < s->item.left + 40; ++h) {
                        // Turns global coordinates into the menu's own: with the menu's left at
                        // 200, h = 210 is column 10. The bounds check skips points outside the
                        // pixels, rowBytes / 4 is the row length in four-byte pixels, and the mask
                        // drops alpha, so 0 means black.
                        int x = h - m.bounds.left, y = v - m.bounds.top;
                        if (x >= 0 && y >= 0 && x < m.pixels.width && y < m.pixels.height
                            && (m.pixels.pixels[size_t(y) * size_t(m.pixels.rowBytes / 4) + size_t(x)]
                                   & 0xFFFFFF)
                                == 0)
                            s->black = true;
                    }
            // No input is scripted here, so the observer ends the tracking itself once it has
            // looked at the pixels. Its 0 is the result PopUpMenuSelect returns.
            qb::menus::EndTracking(0);
        },
        &seen);
    EXPECT_EQ(PopUpMenuSelect(pop, 200, 200, 1), 0);
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_TRUE(seen.black);
    EXPECT_EQ(plain.left, withIcon.left);
}

} // namespace
