// The menu bar's modes and Shift pairs, the label menu and its painted icons, the colour
// menus' icons, the background's fallback and the movie toolbox.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "database/Preferences.h"
#include "framework/Bartender.h"
#include "framework/Garbage.h"
#include "platform/appearance/appearance.h"
#include "platform/icons/icondata.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/process/gestalt.h"
#include "platform/resources/resources.h"
#include "textpanes/TextMenus.h"
#include "views/DrawingHelpers.h"
#include "views/OffScreen.h"
#include "views/Window.h"

#include <cstring>
#include <vector>

namespace apptest {
namespace {

// Checks what start-up makes of the menu resources, reading the result back through gMenuBar, the
// Toolbox's menu calls and the bytes of the resources themselves. Tests that need icons, patterns
// or names of their own put them in a resource file first, then start the application, which
// paints and lists them, and close the file only once the application has stopped. The later tests
// turn to the start-up background, the movie toolbox's version check and the order in which memory
// is given back.
const unsigned char kNoName[1] = { 0 };

// AddResource hands the block over to the current resource file, so the handle is not disposed of
// here; it goes when that file is closed.
void AddBytes(const Bytes& bytes, ResType type, short id)
{
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, type, id, kNoName);
}

// Copies the bytes out, so the result stays good if the block moves later. The caller keeps offset
// + n within the handle's size.
Bytes BytesAt(Handle h, size_t offset, size_t n)
{
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    return Bytes(p + offset, p + offset + n);
}

// A colour as a resource stores it, high byte first: 0xE0E0, 0x3A3A, 0x3A3A gives E0 E0 3A 3A 3A
// 3A.
Bytes ColourBytes(uint16_t r, uint16_t g, uint16_t b)
{
    return { uint8_t(r >> 8), uint8_t(r), uint8_t(g >> 8), uint8_t(g), uint8_t(b >> 8), uint8_t(b) };
}

// Null when the bar has no menu of that ID, which the first test also uses to show that a menu is
// absent.
const MenuEntry* EntryOf(short id)
{
    short index = gMenuBar->IndexOfMenu(id);
    return index < 0 ? nullptr : gMenuBar->EntryAt(index);
}

class MenusTest : public AppTest {
protected:
    // A resource file of the test's own, opened before the application starts.
    void OpenTestResources()
    {
        const std::string path = Path("menus.rsrc");
        qb::res::CreateResFileAtPath(path);
        file = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
        ASSERT_GT(file, 0);
    }
    // Kept for the CloseResFile at the end of each test that opens it.
    ResFileRefNum file = 0;
};

TEST_F(MenusTest, TheMenuBarsMenusGetTheirModesAndShiftShowsTheSecondOfEachPair)
{
    StartApp();
    struct Mode {
        short id;
        uint8_t dimming;
        bool uncheck;
    };
    // Only menu 1 dims item by item. Of the others, 36, 15 and 5003 are the ones whose check marks
    // are not cleared as a whole.
    const Mode modes[] = { { 1, kDimEachItem, false }, { 35, kDimNone, true }, { 36, kDimNone, false },
        { 37, kDimNone, true }, { 11, kDimNone, true }, { 12, kDimNone, true }, { 13, kDimNone, true },
        { 15, kDimNone, false }, { 30, kDimNone, true }, { 33, kDimNone, true }, { 34, kDimNone, true },
        { 16, kDimNone, true }, { 17, kDimNone, true }, { kWindowMenuID, kDimNone, true },
        { 5002, kDimNone, true }, { 5003, kDimNone, false } };
    for (const Mode& m : modes) {
        const MenuEntry* e = EntryOf(m.id);
        ASSERT_NE(e, nullptr) << m.id;
        EXPECT_EQ(e->dimming, m.dimming) << m.id;
        EXPECT_EQ((e->flags & kMenuUncheckAll) != 0, m.uncheck) << m.id;
    }
    // Menus this program has no resource for are not made up.
    EXPECT_EQ(EntryOf(6002), nullptr);

    // True only when both the menu and the item were found; the callers start them at null and 0,
    // so a command without an item fails here.
    auto itemOf = [](long command, MenuRef* menu, short* item) {
        short menuID = 0;
        gMenuBar->ItemForCommand(command, &menuID, menu, item);
        return *menu && *item > 0;
    };
    struct Item {
        long command;
        bool dynamic;
        UInt8 modifiers;
    };
    // 1051 with 1053 and 1052 with 1054 are the pairs: both halves are dynamic, and the second one
    // needs Shift. 1059, 1060, 17 and 1071 have Shift without being half of a pair, and 1018 has
    // neither.
    const Item items[] = { { 1051, true, kMenuNoModifiers }, { 1053, true, kMenuShiftModifier },
        { 1052, true, kMenuNoModifiers }, { 1054, true, kMenuShiftModifier },
        { 1059, false, kMenuShiftModifier }, { 1060, false, kMenuShiftModifier },
        { 17, false, kMenuShiftModifier }, { 1071, false, kMenuShiftModifier },
        { 1018, false, kMenuNoModifiers } };
    for (const Item& i : items) {
        MenuRef menu = nullptr;
        short item = 0;
        ASSERT_TRUE(itemOf(i.command, &menu, &item)) << i.command;
        MenuItemAttributes attributes = 0;
        // Not a value the table expects, so a call that leaves it alone cannot pass for
        // kMenuNoModifiers, which is 0.
        UInt8 modifiers = 0xFF;
        GetMenuItemAttributes(menu, MenuItemIndex(item), &attributes);
        GetMenuItemModifiers(menu, MenuItemIndex(item), &modifiers);
        EXPECT_EQ((attributes & kMenuItemAttrDynamic) != 0, i.dynamic) << i.command;
        EXPECT_EQ(modifiers, i.modifiers) << i.command;
    }
}

TEST_F(MenusTest, TheLabelMenuListsTheLabelsWithIconsPaintedInTheirColours)
{
    OpenTestResources();
    // The template: lighter, label and darker colour markers; the icons 257 (label 1, the
    // template's own id) to 263 have its size.
    Bytes model(40, 0);
    const Bytes light = { 0xDE, 0xAD, 0xDE, 0xAD }, label = { 0xBE, 0xEF, 0xBE, 0xEF },
                dark = { 0xAB, 0xBA, 0xAB, 0xBA };
    // A marker covers the red and green of a colour and the zeros after it are the blue, so
    // painting has to replace six bytes from each of the offsets 4, 14 and 24.
    std::copy(light.begin(), light.end(), model.begin() + 4);
    std::copy(label.begin(), label.end(), model.begin() + 14);
    std::copy(dark.begin(), dark.end(), model.begin() + 24);
    for (short id = 257; id <= 263; ++id)
        AddBytes(model, FourCC("cicn"), id);
    StartApp();

    MenuRef menu = gMenuBar->GetMenuRef(16);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(CountMenuItems(menu), 9);
    // Label 0 comes first, then the separator, then the labels from 7 down to 1. Item 3 is
    // therefore label 7, with command 14007 and icon number 7.
    const short order[] = { 0, -1, 7, 6, 5, 4, 3, 2, 1 }; // -1: the separator
    for (short item = 1; item <= 9; ++item) {
        short n = order[item - 1];
        EXPECT_EQ(gMenuBar->CommandForItem(16, item), n < 0 ? 0 : 14000 + n) << item;
        short icon = 0;
        GetItemIcon(menu, item, &icon);
        // A menu's icon number is the resource ID less 256, so label 7 shows 'cicn' 263. Label 0
        // and the separator have none.
        EXPECT_EQ(icon, n > 0 ? n : 0) << item;
        // The separator has no label to compare its text with.
        if (n < 0)
            continue;
        Str255 text, name;
        RGBColor colour;
        GetMenuItemText(menu, item, text);
        ASSERT_EQ(GetLabel(n, &colour, name), noErr);
        EXPECT_EQ(std::string(text + 1, text + 1 + text[0]), std::string(name + 1, name + 1 + name[0]));
    }

    // Red (0xE0E0, 0x3A3A, 0x3A3A): lighter caps at 0xFFFF from 0xDDDD up, darker at 0 from
    // 0x2222 down; yellow's blue of 0 becomes 0x2222 lighter.
    Handle red = GetResource(FourCC("cicn"), 257);
    // The step is 0x2222 for each component: 0x3A3A goes up to 0x5C5C and down to 0x1818, and
    // 0xE0E0 goes down to 0xBEBE.
    EXPECT_EQ(BytesAt(red, 14, 6), ColourBytes(0xE0E0, 0x3A3A, 0x3A3A));
    EXPECT_EQ(BytesAt(red, 4, 6), ColourBytes(0xFFFF, 0x5C5C, 0x5C5C));
    EXPECT_EQ(BytesAt(red, 24, 6), ColourBytes(0xBEBE, 0x1818, 0x1818));
    Handle yellow = GetResource(FourCC("cicn"), 259);
    EXPECT_EQ(BytesAt(yellow, 4, 6), ColourBytes(0xFFFF, 0xE5E5, 0x2222));
    EXPECT_EQ(BytesAt(yellow, 24, 6), ColourBytes(0xC4C4, 0xA1A1, 0x0000));
    StopApp();
    // Closing the file frees its resources' handles, among them the icons the application has
    // painted, so the application is stopped first.
    CloseResFile(file);
}

TEST_F(MenusTest, TheColourMenusIconsShowEachItemsColourAndItsHalfShade)
{
    OpenTestResources();
    Bytes model(30, 0);
    // These icons have two markers, at other offsets than the label icons: the item's full colour
    // at 2 and its half shade at 12.
    const Bytes full = { 0xDE, 0xAD, 0xDE, 0xAD }, half = { 0xBE, 0xEF, 0xBE, 0xEF };
    std::copy(full.begin(), full.end(), model.begin() + 2);
    std::copy(half.begin(), half.end(), model.begin() + 12);
    for (short id = 310; id <= 329; ++id)
        AddBytes(model, FourCC("cicn"), id);
    StartApp();

    struct Case {
        short menu, item, icon;
        Bytes colour, shade;
    };
    // The shade is halfway to white, rounded down: (0xDD00 + 0xFFFF) / 2 is 0xEE7F, 0 gives
    // 0x7FFF, and white stays white. Icons do not simply follow item numbers: in menu 13, items 3
    // and 12 are nine apart but their icons only eight, so each row names both.
    const Case cases[] = {
        { 13, 3, 311, ColourBytes(0xDD00, 0, 0), ColourBytes(0xEE7F, 0x7FFF, 0x7FFF) }, // red
        { 13, 12, 319, ColourBytes(0, 0, 0), ColourBytes(0x7FFF, 0x7FFF, 0x7FFF) }, // the last item
        { 34, 1, 320, ColourBytes(0xFFFF, 0xFFFF, 0xFFFF), ColourBytes(0xFFFF, 0xFFFF, 0xFFFF) }, // none
        { 34, 10, 328, ColourBytes(0xE000, 0xE000, 0xE000), ColourBytes(0xEFFF, 0xEFFF, 0xEFFF) },
    };
    for (const Case& c : cases) {
        Handle icon = GetResource(FourCC("cicn"), c.icon);
        EXPECT_EQ(BytesAt(icon, 2, 6), c.colour) << c.icon;
        EXPECT_EQ(BytesAt(icon, 12, 6), c.shade) << c.icon;
        short number = 0;
        GetItemIcon(GetMenuHandle(c.menu), c.item, &number);
        // 311 less 256 is 55, the number the menu item holds.
        EXPECT_EQ(number, c.icon - 256) << c.icon;
    }
    // The text pane now repaints the last icon through the application.
    ASSERT_NE(gPatchColourIcon, nullptr);
    gPatchColourIcon(RGBColor { 0x1000, 0x2000, 0x3000 }, true);
    EXPECT_EQ(BytesAt(GetResource(FourCC("cicn"), 329), 2, 6), ColourBytes(0x1000, 0x2000, 0x3000));
    StopApp();
    // Stopping the application clears the hook, so a text pane cannot call into one that is gone.
    EXPECT_EQ(gPatchColourIcon, nullptr);
    CloseResFile(file);
}

TEST_F(MenusTest, TheProgramsOwnIconsArePaintedInTheLabelAndItemColours)
{
    StartApp();
    // The middle of an icon as drawn, 0xRRGGBB.
    auto middle = [](short id) {
        Handle h = GetResource(FourCC("cicn"), id);
        qb::icons::IconPixels px;
        EXPECT_TRUE(
            h && qb::icons::DecodeCIcon(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), px))
            << id;
        return px.empty() ? 0u : px.at(px.width / 2 + 1, px.height / 2 + 1) & 0xFFFFFF;
    };
    MenuRef labels = gMenuBar->GetMenuRef(16);
    ASSERT_NE(labels, nullptr);
    const short order[] = { 7, 6, 5, 4, 3, 2, 1 }; // items 3 to 9
    // The labels run backwards from item 3, so i = 0 is label 7 on item 3 and i = 6 is label 1 on
    // item 9.
    for (short i = 0; i < 7; ++i) {
        const short n = order[i];
        short icon = 0;
        GetItemIcon(labels, short(i + 3), &icon);
        EXPECT_EQ(icon, n);
        RGBColor colour;
        Str255 name;
        ASSERT_EQ(GetLabel(n, &colour, name), noErr);
        // The high byte of each component makes the pixel: 0xE0E0, 0x3A3A, 0x3A3A is drawn as
        // 0xE03A3A.
        EXPECT_EQ(middle(short(256 + n)),
            uint32_t((colour.red >> 8) << 16 | (colour.green >> 8) << 8 | colour.blue >> 8))
            << n;
    }
    struct Case {
        short menu, item, icon;
        uint32_t colour;
    };
    const Case cases[] = {
        { 13, 3, 311, 0xDD0000 }, // red
        { 34, 1, 320, 0xFFFFFF }, // none: white
        { 34, 3, 321, 0xFFF4A0 },
    };
    for (const Case& c : cases) {
        short number = 0;
        GetItemIcon(GetMenuHandle(c.menu), c.item, &number);
        EXPECT_EQ(number, c.icon - 256) << c.icon;
        EXPECT_EQ(middle(c.icon), c.colour) << c.icon;
    }
}

TEST_F(MenusTest, TheUnitsMenuListsTheUnitResourcesAndKeepsTheirRatios)
{
    StartApp();
    MenuRef menu = gMenuBar->GetMenuRef(3000);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(app->GetUnitCount(), 3);
    ASSERT_EQ(CountMenuItems(menu), 3);
    const char* names[] = { "Points", "Inches", "Centimetres" };
    // Points per unit as a fraction of whole numbers: a centimetre is 72 / 2.54 points, kept as
    // 7200 / 254, about 28.35.
    const short ratios[][2] = { { 1, 1 }, { 72, 1 }, { 7200, 254 } };
    for (short i = 0; i < 3; ++i) {
        Str255 text;
        GetMenuItemText(menu, short(i + 1), text);
        EXPECT_EQ(std::string(text + 1, text + 1 + text[0]), names[i]);
        EXPECT_EQ(app->GetUnit(i).first, ratios[i][0]);
        EXPECT_EQ(app->GetUnit(i).second, ratios[i][1]);
    }
}

TEST_F(MenusTest, ThePatternMenuNamesEachPatternFromTheListExceptSeparators)
{
    OpenTestResources();
    // The resource's name is what makes a pattern a separator: the menu shows "-" for 501 although
    // the list has a text in its place.
    const unsigned char dash[] = { 1, '-' };
    Handle separator = NewHandle(4);
    AddResource(separator, FourCC("ppat"), 501, dash);
    AddBytes(Bytes(4, 0), FourCC("ppat"), 502);
    // 272 is 256 + 16, the icon number expected on the third item below.
    AddBytes(Bytes(4, 0), FourCC("cicn"), 272);
    // The names: "First", an empty text (skipped), "Third".
    AddBytes({ 0, 3, 5, 'F', 'i', 'r', 's', 't', 0, 5, 'T', 'h', 'i', 'r', 'd' }, FourCC("STR#"), 607);
    StartApp();

    MenuRef menu = gMenuBar->GetMenuRef(1600);
    ASSERT_NE(menu, nullptr);
    // The patterns come first (these three, then the application's 503 to 505, whose names
    // the list has run out of); the menu's own separator and picture item follow them.
    ASSERT_EQ(CountMenuItems(menu), 8);
    EXPECT_EQ(gMenuBar->CommandForItem(1600, 8), 1034);
    // A pattern without a name left in the list gets a single space, so that it still has an item
    // to choose.
    const char* texts[] = { "First", "-", "Third", " ", " ", " " };
    const short icons[] = { 0, 0, 16, 0, 0, 0 };
    for (short item = 1; item <= 6; ++item) {
        Str255 text;
        GetMenuItemText(menu, item, text);
        EXPECT_EQ(std::string(text + 1, text + 1 + text[0]), texts[item - 1]);
        // An item without a command of its own answers with its menu and item numbers, negated:
        // item 1 of menu 1600 is -104857601.
        EXPECT_EQ(gMenuBar->CommandForItem(1600, item), -(1600L * 65536 + item)); // a choice by number
        // Starts at -1, so that an expected 0 has to come from the menu.
        short icon = -1;
        GetItemIcon(menu, item, &icon);
        EXPECT_EQ(icon, icons[item - 1]) << item;
    }
    StopApp();
    CloseResFile(file);
}

TEST_F(MenusTest, TheWordServicesMenuFollowsThePreferencesList)
{
    StartApp();
    const unsigned char title[] = { 4, 'W', 'o', 'r', 'd' }, check[] = { 5, 'C', 'h', 'e', 'c', 'k' };
    gMenuBar->NewMenu(18, title, false);
    gMenuBar->InsertCommandItem(2000, check, 18, 0); // an item of the menu's own
    Handle alias = NewHandle(8), icon = NewHandle(32);
    std::memset(*alias, 0, 8);
    std::memset(*icon, 0, 32);
    const unsigned char speller[] = { 7, 'S', 'p', 'e', 'l', 'l', 'e', 'r' }, empty[] = { 0 };
    // Two services share a name and the middle one has none; each still has to get an item of its
    // own.
    gPrefFile->AddWordService(speller, alias, nullptr);
    gPrefFile->AddWordService(empty, alias, icon);
    gPrefFile->AddWordService(speller, alias, nullptr);

    MenuRef menu = gMenuBar->GetMenuRef(18);
    auto commands = [&] {
        std::vector<long> out;
        for (short item = 1; item <= short(CountMenuItems(menu)); ++item)
            out.push_back(gMenuBar->CommandForItem(18, item));
        return out;
    };
    app->RebuildWordServicesMenu();
    // The menu's own item stays first, and service n follows with command 15000 + n.
    EXPECT_EQ(commands(), (std::vector<long> { 2000, 15000, 15001, 15002 }));
    Str255 text;
    GetMenuItemText(menu, 3, text);
    // The service with the empty name is shown as a space.
    EXPECT_EQ(std::string(text + 1, text + 1 + text[0]), " ");
    CharParameter key = 0;
    short number = 0;
    GetItemCmd(menu, 3, &key);
    GetItemIcon(menu, 3, &number);
    EXPECT_EQ(key, 0x1E);
    EXPECT_EQ(number, gPrefFile->GetWordServiceIcon(1) - 256);

    // The list closes up after each removal, so removing 0 twice takes out the first two services
    // and leaves the third as number 0.
    gPrefFile->RemoveWordService(0);
    gPrefFile->RemoveWordService(0);
    app->RebuildWordServicesMenu();
    // The rebuild takes the old service items out before adding the new ones, without touching
    // 2000. The service left over moves from 15002 to 15000.
    EXPECT_EQ(commands(), (std::vector<long> { 2000, 15000 }));
    DisposeHandle(alias);
    DisposeHandle(icon);
}

TEST_F(MenusTest, ABackgroundThatCannotLoadGivesWayToTheFirstPattern)
{
    OpenTestResources();
    // 'ppat' 501: the first pattern with other colours.
    Handle first = GetResource(FourCC("ppat"), 500);
    ASSERT_NE(first, nullptr);
    // Works on a copy, so pattern 500 itself stays as it is for the comparison.
    Bytes other = BytesAt(first, 0, size_t(GetHandleSize(first)));
    for (size_t i = other.size() - 12; i < other.size(); ++i)
        if (i % 8 != other.size() % 8)
            other[i] = 0x40;
    AddBytes(other, FourCC("ppat"), 501);
    StartApp();
    // Start-up has set the first pattern's shade; the checks below measure against it.
    const RGBColor firstShade = gShadeBase;

    // The setting counts from 0 at 'ppat' 500, so 1 chooses the 501 added above.
    gPrefFile->settings.backgroundPattern = 1;
    app->SetStartUpBackground();
    const RGBColor otherShade = gShadeBase;
    EXPECT_NE(otherShade.red, firstShade.red);

    gPrefFile->settings.backgroundPattern = 9; // no such pattern
    app->SetStartUpBackground();
    // The shade was the other pattern's just before, so finding the first one's again shows that
    // the fallback was really loaded and not merely left in place.
    EXPECT_EQ(gShadeBase.red, firstShade.red);
    EXPECT_EQ(gShadeBase.blue, firstShade.blue);
    StopApp();
    CloseResFile(file);
}

TEST_F(MenusTest, TheMovieToolboxIsEnteredFromItsFirstVersionAndLeftAtExit)
{
    // One version just below the limit and one exactly on it: the first must leave the toolbox
    // alone, the second must enter it.
    for (SInt32 version : { 0x02400000, 0x02500000 }) {
        qb::process::SetGestaltOverride(FourCC("qtim"), version);
        StartApp();
        EXPECT_EQ(app->MoviesEntered(), version >= 0x02500000) << std::hex << version;
        ASSERT_TRUE(app->RequestQuit());
        app->CleanUpBeforeExit();
        // Asked before StopApp, while the application still exists, so it is the clean-up that has
        // to have left the toolbox.
        EXPECT_FALSE(app->MoviesEntered());
        StopApp();
    }
    // The overrides outlast the application, so they are cleared for the tests that follow.
    qb::process::ClearGestaltOverrides();
}

// Starting the media framework waits until the start-up's windows are up: nothing of it
// before the first event cycle, all of it by the first idle time.
TEST_F(MenusTest, TheMovieToolboxIsEnteredOnlyAtTheFirstIdleTime)
{
    qb::process::SetGestaltOverride(FourCC("qtim"), 0x02500000);
    // Made by hand and not through StartApp, so that the state between Init and the first event
    // cycle can be looked at.
    app = new TestEditApp;
    app->Init();
    EXPECT_EQ(gQuickTimeVersion, 0);
    EXPECT_FALSE(app->MoviesEntered());
    RunSteps(3);
    // The upper half of the Gestalt answer: 0x02500000 is kept as 0x0250.
    EXPECT_EQ(gQuickTimeVersion, 0x0250);
    EXPECT_TRUE(app->MoviesEntered());
    StopApp();
    qb::process::ClearGestaltOverrides();
}

TEST_F(MenusTest, MemoryIsGivenBackOnlyUntilTheRequestFits)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("memory.notes"));
    ASSERT_NE(doc, nullptr);
    SetPortWindowPort(doc->GetWindow()->GetMacWindow());
    // A released buffer is kept for reuse, which leaves one in the cache for the steps below to
    // free or spare.
    COffScr::Release(COffScr::Obtain(Rect { 0, 0, 40, 40 }));
    ASSERT_EQ(COffScr::CachedCount(), 1);

    // Handed to nobody, yet asked below: constructing a CGarbage is enough to enlist it, so it has
    // to exist before the calls.
    struct Garbage : CGarbage {
        void FreeMemory(Size bytes) override { asked.push_back(bytes); }
        std::vector<Size> asked;
    } garbage;

    app->FreeMemoryFor(1); // fits once the scrap is unloaded
    EXPECT_EQ(COffScr::CachedCount(), 1);
    EXPECT_TRUE(garbage.asked.empty());
    app->FreeMemoryFor(kMaxSInt32); // never fits: every step runs
    EXPECT_EQ(COffScr::CachedCount(), 0);
    // Asked once, for the full size of the request.
    EXPECT_EQ(garbage.asked, std::vector<Size> { kMaxSInt32 });
}

} // namespace
} // namespace apptest
