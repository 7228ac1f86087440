// The dialog library's items: key filters, command-key fields, links, popups, text pages,
// frames, and the background environments with their order check.
#include "dialog_library_fixture.h"

#include "platform/quickdraw/quickdraw.h"
#include "platform/scrap/scrap.h"
#include "platform/url/url_headless.h"
#include "views/BGColEnvironment.h"
#include "views/PDialogText.h"
#include "views/PFramePane.h"
#include "views/PPopupPane.h"
#include "views/PTextPages.h"

namespace vtest {
namespace {

using qb::text::PStr;

// The message holds the key code in bits 8 to 15 and the character in the low byte. The cast to
// uint8_t keeps a character above 127 from sign-extending into the key code.
EventRecord KeyEvent(char c, uint8_t code = 0, EventModifiers modifiers = 0)
{
    EventRecord e {};
    e.what = keyDown;
    e.message = (uintptr_t(code) << 8) | uint8_t(c);
    e.modifiers = modifiers;
    return e;
}

void Key(CView* pane, char c, uint8_t code = 0, EventModifiers modifiers = 0)
{
    EventRecord e = KeyEvent(c, code, modifiers);
    pane->HandleKeyDown(c, code, &e);
}

void PutScrapText(const std::string& text)
{
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    PutScrapFlavor(scrap, FourCC("TEXT"), 0, Size(text.size()), text.data());
}

// Gives each test one open dialog. An item's view ID is its place in the list counted from 1, so
// the order below must stay in step with the numbers given to Find: 2 to 4 in SetUp, 5 and 6 in
// the frame test.
class DialogItemsTest : public DialogLibraryTest {
protected:
    void SetUp() override
    {
        DialogLibraryTest::SetUp();
        AddDialog(800, R(0, 0, 360, 220), 1,
            {
                Button(R(280, 180, 344, 200), "OK#100"),
                Item(kEditTextDialogItem, R(20, 20, 200, 36), ""),
                Item(kEditTextDialogItem, R(20, 44, 60, 60), "@CmdKeyText"),
                Item(kStaticTextDialogItem, R(20, 70, 300, 86), "@URL@https://example.org/notes"),
                Item(kUserDialogItem, R(10, 120, 350, 170), ""),
                Item(kStaticTextDialogItem | kItemDisableBit, R(20, 112, 200, 128), "Options"),
            });
        director = MakeDirector(800);
        dialog = director->GetDialog();
        dialog->Select();
        RunSteps(3);
        field = Find<CPDialogText>(director, 2);
        key = Find<CPCmdKeyText>(director, 3);
        link = Find<CPURLText>(director, 4);
        // A fatal failure here makes googletest skip the test body but still run TearDown, so the
        // tests use these three pointers without checking them.
        ASSERT_TRUE(field && key && link);
    }
    void TearDown() override
    {
        delete director;
        DialogLibraryTest::TearDown();
    }
    // Goes from a text offset to a frame point, then to window and global coordinates. The 4 added
    // moves the point down into the line, so that a click there hits the text.
    Point GlobalOfOffset(CPDialogText* text, long offset)
    {
        Point32 p;
        text->PointAtOffset(offset, p);
        Point w;
        text->FrameToWindowPoint16(p, w);
        return Global(dialog, w.h, short(w.v + 4));
    }
    CPDLOGDirector* director = nullptr;
    CDialog* dialog = nullptr;
    CPDialogText* field = nullptr;
    CPCmdKeyText* key = nullptr;
    CPURLText* link = nullptr;
};

TEST_F(DialogItemsTest, KeyFiltersTakeTheirCharactersAndBeepAtOthers)
{
    struct Case {
        uint8_t mode;
        std::string typed, kept;
        int beeps;
    };
    // In the integer case 'a', '.' and ',' are refused with a beep for each, so "-12a.,3" leaves
    // "-123" and 3 beeps. The decimal case takes both '.' and ',' and refuses just the 'x'.
    for (const Case& c : { Case { kKeysAny, "a1.-", "a1.-", 0 }, Case { kKeysInteger, "-12a.,3", "-123", 3 },
             Case { kKeysDecimal, "-1.5,2x", "-1.5,2", 1 } }) {
        field->SetTextFromStr255(PStr("").s);
        field->SetKeyMode(c.mode);
        int before = Beeps();
        for (char ch : c.typed)
            Key(field, ch);
        EXPECT_EQ(AllTextOf(field), c.kept) << int(c.mode);
        EXPECT_EQ(Beeps() - before, c.beeps) << int(c.mode);
    }
    // Arrows, backspace and command keys still pass in a numeric field.
    int before = Beeps();
    // The field still holds "-1.5,2" from the last case. The arrow puts the caret before the 2,
    // backspace removes the comma, and command-A adds no letter, which leaves "-1.52".
    Key(field, 28, kLeftArrowKeyCode);
    Key(field, 8);
    Key(field, 'a', 0, cmdKey);
    EXPECT_EQ(Beeps(), before);
    EXPECT_EQ(AllTextOf(field), "-1.52");
}

TEST_F(DialogItemsTest, CommandKeyFieldHoldsOneUpperCaseCharacter)
{
    struct Case {
        char c;
        EventModifiers modifiers;
        std::string shown;
        bool beep;
    };
    // The cases share one field and build on each other, so their order matters. The plain '1'
    // replaces the "K", and the refused keys after it must leave that "1" in place.
    for (const Case& c : { Case { 'k', 0, "K", false }, Case { 'k', shiftKey, "K", false },
             Case { '1', 0, "1", false }, Case { '1', shiftKey, "1", true },
             Case { 'k', optionKey, "1", true }, Case { 'j', controlKey, "1", true } }) {
        int before = Beeps();
        Key(key, c.c, 0, c.modifiers);
        EXPECT_EQ(AllTextOf(key), c.shown) << c.c << " " << c.modifiers;
        EXPECT_EQ(Beeps() - before, c.beep ? 1 : 0) << c.c << " " << c.modifiers;
    }
    Key(key, 28, kLeftArrowKeyCode);
    long start, end;
    key->GetSelectionRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);

    // Pasting gives the first character in upper case, a single character too.
    for (auto [pasted, shown] :
        { std::pair { "abc", "A" }, std::pair { "q", "Q" }, std::pair { "%", "%" } }) {
        PutScrapText(pasted);
        key->DoClipboardCommand(cmdPaste);
        EXPECT_EQ(AllTextOf(key), shown) << pasted;
    }
    // Without an event record there are no modifiers to look at, so the key counts as plain.
    // Nothing else is called before the check, so the "X" shows that the filter itself sets the
    // text.
    EXPECT_TRUE(key->FilterKeyEvent('x', 0, nullptr));
    EXPECT_EQ(AllTextOf(key), "X");
    EventRecord withCommand = KeyEvent('y', 0, cmdKey);
    EXPECT_FALSE(key->FilterKeyEvent('y', 0, &withCommand));
}

TEST_F(DialogItemsTest, LinksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        const char* text;
        const char* opened;
    };
    for (const Case& c : { Case { "https://example.org/a", "https://example.org/a" },
             Case { "HTTP://example.org", "HTTP://example.org" },
             Case { "mailto:me@example.org", "mailto:me@example.org" },
             Case { "me@example.org", "mailto:me@example.org" },
             Case { "www.example.org", "http://www.example.org" }, Case { "ftp://example.org/file", "" },
             Case { "file:///etc/passwd", "" }, Case { "javascript:alert(1)", "" },
             Case { "x-help:topic", "" }, Case { "http:relative", "" }, Case { "   ", "" } })
        EXPECT_EQ(CPURLText::LinkAddress(c.text), c.opened) << c.text;
}

TEST_F(DialogItemsTest, ALinkOpensWhenReleasedOverItsText)
{
    qb::headless::ResetLaunches();
    Point inside = GlobalOfOffset(link, 5);
    // Pressed over the text and released outside it: nothing opens, the link is blue again.
    qb::headless::MouseDown(inside);
    // The point 340, 150 is outside the link's item, which ends at 300 across and 86 down.
    qb::headless::MouseMove(Global(dialog, 340, 150), 0, 2);
    qb::headless::MouseUp(Global(dialog, 340, 150), 0, 1, 2);
    RunTimedSteps(8);
    EXPECT_TRUE(qb::headless::LaunchedURLs().empty());
    short mode = 8;
    TextStyleRecord style;
    link->GetContinuousStyle(mode, style);
    EXPECT_EQ(style.tsColor.blue, 0xCCCC);
    // Released over it: the address opens.
    qb::headless::Click(inside);
    RunTimedSteps(8);
    EXPECT_EQ(qb::headless::LaunchedURLs(), std::vector<std::string> { "https://example.org/notes" });
    // A link to another scheme beeps and opens nothing.
    link->SetTextFromStr255(PStr("ftp://example.org").s);
    int before = Beeps();
    // The point is worked out again because the text has changed. The list still holds the https
    // address from before, so a size of 1 means that nothing was added.
    qb::headless::Click(GlobalOfOffset(link, 5));
    RunTimedSteps(8);
    EXPECT_EQ(qb::headless::LaunchedURLs().size(), 1u);
    EXPECT_EQ(Beeps() - before, 1);
    EXPECT_FALSE(link->ContainsWindowPoint(Point { 0, 0 }));
}

TEST_F(DialogItemsTest, AFrameLeavesAGapForItsTitleLabel)
{
    auto* frame = Find<CPFramePane>(director, 5);
    auto* label = Find<CPDialogText>(director, 6);
    ASSERT_TRUE(frame && label);
    // The points at offset 0 and at the text's length give the width of the words, not of the
    // item, which is 180 wide. The gap is that width plus 4.
    Point first = GlobalOfOffset(label, 0), last = GlobalOfOffset(label, label->GetTextLength());
    Rect gap;
    GetRegionBounds(frame->GetFrameRegion(), &gap);
    EXPECT_EQ(gap.right - gap.left, last.h - first.h + 4);
    // Inside the gap the frame takes no clicks; elsewhere on it, it does.
    Point32 framePoint { gap.top + 1, gap.left + 1 };
    Point window;
    frame->FrameToWindowPoint16(framePoint, window);
    EXPECT_FALSE(frame->ContainsWindowPoint(window));
    frame->FrameToWindowPoint16(Point32 { 30, 300 }, window);
    EXPECT_TRUE(frame->ContainsWindowPoint(window));
}

TEST_F(DialogItemsTest, PopupsChooseMarkAndOwnTheirMenus)
{
    AddMenu(300, "Sorts", { "Name#41", "More", "Date#42", "Size#43" });
    MenuRef more = NewMenu(301, PStr("More").s);
    AppendMenu(more, PStr("Kind;Label").s);
    InsertMenu(more, hierMenu);
    auto* popup = new CPPopupPane;
    popup->Init(dialog->GetContents(), dialog, 200, 20, 20, 90, sizFIXEDSTICKY, sizFIXEDSTICKY);
    popup->UseResourceMenu(300);
    EXPECT_EQ(popup->GetOwnership(), kPopupDeleteFromList | kPopupReleaseResource);
    SetMenuItemHierarchicalID(popup->GetMenu(), 2, 301);
    popup->MakeActive();

    // A choice is one long with the menu ID in the high word and the item number in the low word,
    // here item 3, "Date", of menu 300. Script it before the press that uses it.
    qb::menus::ScriptNextChoice((300L << 16) | 3);
    popup->OnPress(Point { 0, 0 }, 0, 0);
    EXPECT_EQ(popup->GetCurrentItem(), 3);
    EXPECT_EQ(popup->GetSelection(), (300L << 16) | 3);

    // A sub-menu's item: the parent item becomes current; next time it is underlined and the
    // sub-menu's item marked.
    qb::menus::ScriptNextChoice((301L << 16) | 2);
    // The choice names item 2 of menu 301, "Label". The popup's item that leads to that sub-menu
    // is "More", which also happens to be number 2.
    popup->OnPress(Point { 0, 0 }, 0, 0);
    EXPECT_EQ(popup->GetCurrentItem(), 2);
    // A choice of 0 means that nothing was picked. The extra press is needed because the marks are
    // brought up to date when the menu is next opened; item 3 must lose its mark then.
    qb::menus::ScriptNextChoice(0);
    popup->OnPress(Point { 0, 0 }, 0, 0);
    Style style = 0;
    GetItemStyle(popup->GetMenu(), 2, &style);
    EXPECT_TRUE(style & underline);
    CharParameter mark = 0;
    GetItemMark(more, 2, &mark);
    EXPECT_EQ(mark, 18);
    GetItemMark(popup->GetMenu(), 3, &mark);
    EXPECT_EQ(mark, 0);

    // The custom title copies only its own bytes.
    std::unique_ptr<unsigned char[]> title(new unsigned char[4] { 3, 'A', 'b', 'c' });
    // The buffer is just the length byte and three characters, so copying a full Str255 would read
    // past its end. It is freed before the title is read back, so a kept pointer would dangle.
    popup->SetCustomTitle(title.get(), true, bold);
    title.reset();
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(popup->GetCustomTitle() + 1), popup->GetCustomTitle()[0]),
        "Abc");
    popup->DrawAreaNow(nullptr);
    delete popup;
    EXPECT_EQ(GetMenuHandle(300), nullptr);
    DisposeMenu(more);
}

TEST_F(DialogItemsTest, APopupShowsTheIconOfItsCurrentItem)
{
    resources->Add(FourCC("cicn"), 257, MakeColourIcon(16, 1, [](int, int) { return true; }));
    AddMenu(302, "Labels", { "Red", "Plain" });
    auto* popup = new CPPopupPane;
    popup->Init(dialog->GetContents(), dialog, 200, 20, 20, 90, sizFIXEDSTICKY, sizFIXEDSTICKY);
    popup->UseResourceMenu(302);
    SetItemIcon(popup->GetMenu(), 1, 1); // "cicn" 257
    popup->MakeActive();
    Rect32 frame;
    popup->GetFrameRect(frame);
    Rect r;
    popup->FrameToWindowRect(frame, r);
    short middle = short((r.top + r.bottom) / 2);
    // Drawn 9 pixels in from the pane's inner edge, the title after it.
    for (short item : { 1, 2 }) {
        popup->SelectItem(item);
        popup->DrawAreaNow(nullptr);
        // One pixel of border, 9 of inset and 8 for half the 16-pixel icon lead to the icon's
        // centre. Item 2 has no icon, so the same pixel must not be red.
        EXPECT_EQ(PixelAt(dialog, short(r.left + 1 + 9 + 8), middle) == 0xFF0000u, item == 1) << item;
    }
    delete popup;
}

TEST_F(DialogItemsTest, TextPagesShowThePagesThatExist)
{
    const std::string three = "03\r\r10>Title\r00:One\r\r00:Two\r\r00:Three\r\r";
    struct Case {
        std::string text;
        short pages;
    };
    // The count comes from the pages found, not from the number at the start: "09" with two pages
    // gives 2, and "05" alone gives 0. Blank lines separate pages, and a last page cut down to one
    // character still counts.
    for (const Case& c :
        { Case { three, 3 }, Case { "00\r\r00:A\r\r00:B\r\r", 2 }, Case { "\r\r00:A\r\r", 1 },
            Case { "09\r\r00:A\r\r00:B", 2 }, Case { "05", 0 }, Case { "", 0 }, Case { "02\r\r0", 1 } })
        EXPECT_EQ(CPTextPages::CountPages(c.text.data(), long(c.text.size())), c.pages) << c.text;
    // Pages are numbered from 0, so page 3 of three is past the end and has no lines. A line
    // starts with two digits of spacing and a marker, as in "10>Title".
    auto lines = CPTextPages::PageLines(three.data(), long(three.size()), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].spacing, 10);
    EXPECT_EQ(lines[0].marker, '>');
    EXPECT_EQ(lines[1].text, "One");
    EXPECT_TRUE(CPTextPages::PageLines(three.data(), long(three.size()), 3).empty());

    AddText(901, three);
    AddText(902, "07\r\r00:Only\r");
    AddText(903, "04");
    for (short id : { 901, 902, 903 }) {
        auto* pages = new CPTextPages;
        pages->Init(dialog->GetContents(), dialog, 200, 60, 20, 120, sizFIXEDSTICKY, sizFIXEDSTICKY, id);
        std::vector<short> seen;
        for (int i = 0; i < 4; ++i) {
            pages->DrawAreaNow(nullptr);
            pages->OnPress(Point { 0, 0 }, 0, 0);
            // The page is read after the press, so three pages give 1 and 2, wrap to 0 and go on
            // to 1. With one page or none the number stays 0.
            seen.push_back(pages->GetPage());
        }
        if (id == 901)
            EXPECT_EQ(seen, (std::vector<short> { 1, 2, 0, 1 }));
        else
            EXPECT_EQ(seen, (std::vector<short> { 0, 0, 0, 0 })) << id;
        delete pages;
    }
}

TEST_F(DialogItemsTest, EnvironmentsRestoreInOrderAndTheStackEmptiesAgain)
{
    const RGBColor grey { 0x8888, 0x8888, 0x8888 }, white { 0xFFFF, 0xFFFF, 0xFFFF };
    CView::ForgetPreparedView();
    ASSERT_EQ(CBGColEnvironment::StackDepth(), 0);
    RGBBackColor(&grey);
    CBGColEnvironment a(white, nullptr), b(RGBColor { 0, 0, 0xFFFF }, nullptr);
    a.ApplySettings();
    b.ApplySettings();
    EXPECT_EQ(CBGColEnvironment::StackDepth(), 2);
    // The first environment saved the grey and the second saved the white, so undoing them in
    // reverse brings back white and then grey.
    b.RestoreSettings();
    a.RestoreSettings();
    RGBColor back;
    GetBackColor(&back);
    EXPECT_EQ(back.red, grey.red);
    EXPECT_TRUE(gFailedChecks.empty());

    // Out of order: reported.
    a.ApplySettings();
    b.ApplySettings();
    // The first environment is restored while the second is still on top. Both restores are then
    // out of place, hence two reports, yet the stack must end up empty.
    a.RestoreSettings();
    b.RestoreSettings();
    EXPECT_EQ(gFailedChecks.size(), 2u);
    gFailedChecks.clear();
    EXPECT_EQ(CBGColEnvironment::StackDepth(), 0);

    // One more than the stack holds: reported once, and the stack empties again.
    std::vector<std::unique_ptr<CBGColEnvironment>> many;
    // The <= makes one environment more than kStackSize, so just the last finds the stack full.
    // The recorded string is the text of the failed condition, here a plain 0.
    for (int i = 0; i <= CBGColEnvironment::kStackSize; ++i) {
        many.push_back(std::make_unique<CBGColEnvironment>(white, nullptr));
        many.back()->ApplySettings();
    }
    EXPECT_EQ(gFailedChecks, std::vector<std::string> { "0" });
    gFailedChecks.clear();
    // Restored last to first, as the stack requires. The one that did not fit comes first and must
    // not report or remove another's entry.
    for (auto it = many.rbegin(); it != many.rend(); ++it)
        (*it)->RestoreSettings();
    EXPECT_EQ(CBGColEnvironment::StackDepth(), 0);
    EXPECT_TRUE(gFailedChecks.empty());
}

// A label whose drawing fails half-way.
class FailingLabel : public CPDialogText {
public:
    void GetContinuousStyle(short&, TextStyleRecord&) override { RaiseException(-1, 0); }
};

TEST_F(DialogItemsTest, ALabelThatFailsToDrawRestoresWhatItChanged)
{
    auto* label = new FailingLabel;
    label->Init(dialog->GetContents(), dialog, 200, 16, 20, 150, sizFIXEDSTICKY, sizFIXEDSTICKY, 100);
    label->MakeEditable(false);
    label->SetTextFromStr255(PStr("Label").s);
    // Prepared first, so that the colour set and the port read below are the ones the label draws
    // with.
    label->SetPreparedView();
    const RGBColor grey { 0x8888, 0x8888, 0x8888 };
    RGBBackColor(&grey);
    GrafPtr port = qd.thePort;
    CQDProcsPtr procs = GetPortGrafProcs(port);
    Rect area { 0, 0, 500, 500 };
    EXPECT_THROW(label->DrawIfVisible(&area), CException);
    RGBColor back;
    GetBackColor(&back);
    EXPECT_EQ(back.red, grey.red);
    EXPECT_EQ(GetPortGrafProcs(port), procs);
    CView::ForgetPreparedView();
    EXPECT_EQ(CBGColEnvironment::StackDepth(), 0);
    delete label;
}

} // namespace
} // namespace vtest
