// The format editor on the headless backend: a first format when both lists are empty, the
// pop-up in a menu of its own (the preferences' head and body menus keep their items), the
// commands on the current format, and what OK and Cancel leave in the lists and defaults.
#include "dialog_library_fixture.h"

#include "database/PageLayout.h"
#include "dialogs/FormatEditor.h"
#include "dialogs/FormatMenus.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/backend/headless.h"
#include "platform/dialogs/color_picker.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"
#include "platform/text/pstring.h"
#include "textpanes/TextMenus.h"
#include "views/FontSizeSteps.h"
#include "views/IconButton.h"
#include "views/PDialogText.h"
#include "views/PPopupPane.h"
#include "views/Window.h"

#include <cstring>

using namespace vtest;
using qb::text::PStr;

namespace {

FormatList MakeList(std::initializer_list<std::pair<const char*, int32_t>> formats)
{
    FormatList list = NewFormatList(int16_t(formats.size()));
    int16_t i = 0;
    for (auto [name, id] : formats) {
        Format* f = FormatAt(list, i++);
        size_t n = std::strlen(name);
        Handle h = NewHandleOrThrow(Size(n + 1));
        (*h)[0] = char(n);
        std::memcpy(*h + 1, name, n);
        f->name = reinterpret_cast<StringHandle>(h);
        f->id = id;
        f->size = name[0] == '-' ? -1 : 12;
        f->applies = kFormatFont | kFormatStyle | kFormatSize | kFormatColour; // as a new format
    }
    return list;
}

std::string NameAt(FormatList list, int16_t i)
{
    StringHandle name = FormatAt(list, i)->name;
    return std::string(reinterpret_cast<const char*>(*name) + 1, (*name)[0]);
}

std::string ItemText(MenuHandle menu, short item)
{
    Str255 s;
    GetMenuItemText(menu, item, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

class FormatEditorTest : public DialogLibraryTest {
protected:
    void TearDown() override
    {
        delete dialog;
        DisposeFormatList(global);
        DisposeFormatList(document);
        DialogLibraryTest::TearDown();
    }
    void Open(bool withDocument)
    {
        lists.global = &global;
        lists.nextFormatID = &nextID;
        lists.appDefaults = &appDefaults;
        if (withDocument) {
            lists.document = &document;
            lists.documentLayout = &docLayout;
        }
        dialog = new CDlogFormat;
        dialog->Init(nullptr, lists);
    }
    FormatList global = nullptr;
    FormatList document = nullptr;
    int32_t nextID = 40;
    PageLayout appDefaults, docLayout;
    FormatEditorLists lists;
    CDlogFormat* dialog = nullptr;
};

} // namespace

TEST_F(FormatEditorTest, TwoEmptyListsGiveOneNewFormat)
{
    global = NewFormatList(0);
    document = NewFormatList(0);
    Open(true);
    ASSERT_EQ(dialog->CurrentPane(), dialog->DocumentPane());
    ASSERT_EQ(dialog->DocumentPane()->Rows().Count(), 1);
    EXPECT_EQ(dialog->DocumentPane()->Rows().At(0).name, "Untitled Format");
    EXPECT_EQ(dialog->CurrentRow(), 0);
    EXPECT_EQ(dialog->GlobalPane()->Rows().Count(), 0);
    // Deleting the last format makes a new one.
    dialog->HandleCommand(cmdDeleteFormat);
    EXPECT_EQ(dialog->CurrentPane()->Rows().Count(), 1);
    EXPECT_GE(dialog->CurrentRow(), 0);
}

TEST_F(FormatEditorTest, ThePopupIsAMenuOfItsOwnAndTheDefaultMenusKeepTheirItems)
{
    AddMenu(1500, "Head", { "-", "None" });
    AddMenu(1501, "Body", { "-", "None", "Plain" });
    MenuHandle head = GetMenu(1500), body = GetMenu(1501);
    ASSERT_TRUE(head && body);
    InsertMenu(head, -1);
    InsertMenu(body, -1);

    global = MakeList({ { "Title", 3 }, { "-", 4 }, { "", 5 } });
    document = MakeList({ { "Quote", 0 } });
    Open(true);
    FormatAt(global, 0)->key = 't';
    std::vector<FormatMenuTarget> targets;
    MenuHandle popup = dialog->BuildFormatMenu(targets);
    ASSERT_EQ(CountMItems(popup), 5);
    EXPECT_EQ(GetMenuID(popup), kFormatPopupMenuID);
    EXPECT_EQ(ItemText(popup, 1), "Title");
    EXPECT_EQ(ItemText(popup, 3), " "); // an empty name
    EXPECT_EQ(ItemText(popup, 5), "Quote");
    CharParameter mark = 0;
    GetItemMark(popup, 5, &mark); // the current one: the document's first
    EXPECT_EQ(uint8_t(mark), 0xA5);
    dialog->ChooseFormatMenuItem(targets, 1);
    EXPECT_EQ(dialog->CurrentPane(), dialog->GlobalPane());
    EXPECT_EQ(dialog->CurrentRow(), 0);
    dialog->ChooseFormatMenuItem(targets, 2); // a separator row leads nowhere
    EXPECT_EQ(dialog->CurrentRow(), 0);
    DisposeMenu(popup);
    EXPECT_EQ(CountMItems(head), 2);
    EXPECT_EQ(CountMItems(body), 3);

    // The preferences fill the menus again: none (-1) and plain (-2) are found and stored again.
    short headCount = FillDefaultFormatMenu(head, 2, { "Title", "-", " " }, nullptr);
    const std::vector<std::string> noDocumentFormats;
    short bodyCount = FillDefaultFormatMenu(body, 3, { "Title", "-", " " }, &noDocumentFormats);
    EXPECT_EQ(ItemText(head, DefaultFormatItem(kNoHeadFormat, 3, headCount)), "None");
    EXPECT_EQ(DefaultFormatIndex(DefaultFormatItem(kNoHeadFormat, 3, headCount), 3, headCount, false), -1);
    EXPECT_EQ(ItemText(body, DefaultFormatItem(kNoBodyFormat, 3, bodyCount)), "Plain");
    EXPECT_EQ(DefaultFormatIndex(DefaultFormatItem(kNoBodyFormat, 3, bodyCount), 3, bodyCount, true), -2);
    EXPECT_EQ(DefaultFormatIndex(DefaultFormatItem(2, 3, bodyCount), 3, bodyCount, true), 2);
    DeleteMenu(1500);
    DeleteMenu(1501);
    DisposeMenu(head);
    DisposeMenu(body);
}

TEST_F(FormatEditorTest, OKStoresTheListsWithNewIdsAndTheDefaultsFoundAgain)
{
    global = MakeList({ { "Title", 3 }, { "Gone", 4 } });
    document = MakeList({ { "Quote", 0 }, { "Note", 0 } });
    appDefaults.headFormat = 0; // Title
    appDefaults.bodyFormat = 1; // Gone
    docLayout.headFormat = 3; // the document's "Note"
    docLayout.bodyFormat = kNoBodyFormat;
    Open(true);
    // Delete "Gone", add a new global format, style the document's first one bold.
    dialog->ChooseFormatMenuItem({ {}, { 0, 1 } }, 2);
    ASSERT_EQ(dialog->CurrentPane(), dialog->GlobalPane());
    dialog->HandleCommand(cmdDeleteFormat);
    dialog->HandleCommand(cmdNewFormat);
    dialog->ChooseFormatMenuItem({ { 1, 0 } }, 1);
    dialog->HandleCommand(31);
    ASSERT_TRUE(dialog->FinishDialog(100, false));

    ASSERT_EQ(FormatCount(global), 2);
    EXPECT_EQ(NameAt(global, 0), "Title");
    EXPECT_EQ(NameAt(global, 1), "Untitled Format 2");
    EXPECT_EQ(FormatAt(global, 0)->id, 3);
    EXPECT_EQ(FormatAt(global, 1)->id, 41); // nextFormatID incremented first
    EXPECT_EQ(nextID, 41);
    EXPECT_EQ(appDefaults.headFormat, 0);
    EXPECT_EQ(appDefaults.bodyFormat, -1); // its format was deleted
    ASSERT_EQ(FormatCount(document), 2);
    EXPECT_EQ(FormatAt(document, 0)->style, bold);
    EXPECT_EQ(docLayout.headFormat, 2 + 1); // "Note", after the two global formats
    EXPECT_EQ(docLayout.bodyFormat, kNoBodyFormat);
}

TEST_F(FormatEditorTest, CancelChangesNothingButTheTemporaryIds)
{
    global = MakeList({ { "Title", 3 } });
    document = MakeList({ { "Quote", 0 } });
    Open(true);
    EXPECT_EQ(FormatAt(document, 0)->id, -1); // numbered while the editor is open
    dialog->HandleCommand(cmdNewFormat);
    dialog->HandleCommand(cmdNewSeparator);
    ASSERT_TRUE(dialog->FinishDialog(101, false));
    EXPECT_EQ(FormatCount(global), 1);
    EXPECT_EQ(FormatCount(document), 1);
    EXPECT_EQ(FormatAt(document, 0)->id, 0);
    EXPECT_EQ(nextID, 40);
}

// The size commands step the current format's size; with Command, T, B, I and U are the style
// boxes and the arrows walk both lists as one, passing over separators and stopping at the ends.
TEST_F(FormatEditorTest, SizeCommandsAndKeysActOnTheCurrentFormat)
{
    global = MakeList({ { "A", 1 }, { "-", 2 }, { "B", 3 } });
    document = MakeList({ { "C", 0 } });
    Open(true);
    ASSERT_EQ(dialog->CurrentPane(), dialog->DocumentPane());
    auto size = [&] { return dialog->CurrentPane()->Rows().At(dialog->CurrentRow()).format.size; };
    const struct {
        long command;
        short expected;
    } sizes[] = {
        { 1052, StepFontSize(12, 1, true) },
        { 1051, 12 },
        { 1054, 13 },
        { 1053, 12 },
    };
    for (const auto& c : sizes) {
        dialog->HandleCommand(c.command);
        EXPECT_EQ(size(), c.expected) << c.command;
    }
    for (int i = 0; i < 200; ++i)
        dialog->HandleCommand(1053);
    EXPECT_EQ(size(), 6);

    auto key = [&](char c, uint8_t code) {
        EventRecord e {};
        e.what = keyDown;
        e.modifiers = cmdKey;
        e.message = (long(code) << 8) | uint8_t(c);
        dialog->HandleKeyDown(c, code, &e);
    };
    key('b', 0x0B);
    key('i', 0x22);
    EXPECT_EQ(dialog->CurrentPane()->Rows().At(0).format.style, bold | italic);
    key('t', 0x11);
    EXPECT_EQ(dialog->CurrentPane()->Rows().At(0).format.style, 0);

    auto current = [&] { return dialog->CurrentPane()->Rows().At(dialog->CurrentRow()).name; };
    const struct {
        uint8_t code;
        const char* name;
    } walk[] = { { 0x7E, "B" }, { 0x7B, "A" }, { 0x7E, "A" }, { 0x7D, "B" }, { 0x7C, "C" }, { 0x7D, "C" } };
    for (const auto& w : walk) {
        key(0, w.code);
        EXPECT_EQ(current(), w.name) << int(w.code);
    }
}

// "From selection" makes a format of what the document's selection shares: condense with extend
// cancel out, size 0 is the system size, the button's title names it; without a document the
// command does nothing.
TEST_F(FormatEditorTest, FromSelectionTakesTheAttributesTheSelectionShares)
{
    global = MakeList({ { "A", 1 } });
    document = MakeList({ { "C", 0 } });
    lists.selectionStyle = [](Format& f) -> uint16_t {
        f.font = 4;
        f.style = bold | condense | extend;
        f.size = 0;
        f.colour = RGBColor { 1, 2, 3 };
        return kFormatFont | kFormatStyle | kFormatSize; // the colours differ
    };
    Open(true);
    dialog->HandleCommand(cmdFormatFromSelection);
    ASSERT_EQ(dialog->CurrentPane(), dialog->DocumentPane());
    ASSERT_EQ(dialog->CurrentPane()->Rows().Count(), 2);
    const FormatRow& row = dialog->CurrentPane()->Rows().At(dialog->CurrentRow());
    EXPECT_EQ(row.name, "From Selection");
    EXPECT_EQ(row.format.font, 4);
    EXPECT_EQ(row.format.style, bold);
    EXPECT_EQ(row.format.size, 12);
    EXPECT_EQ(row.format.applies, kFormatFont | kFormatStyle | kFormatSize);

    delete dialog;
    dialog = nullptr;
    lists = FormatEditorLists {};
    lists.selectionStyle = [](Format&) -> uint16_t { return 15; };
    Open(false);
    const int before = dialog->GlobalPane()->Rows().Count();
    dialog->HandleCommand(cmdFormatFromSelection);
    EXPECT_EQ(dialog->GlobalPane()->Rows().Count(), before);
}

// Other colour: the picker's colour becomes the format's colour and its remembered one; a
// cancelled picker changes nothing.
TEST_F(FormatEditorTest, OtherColourTakesThePickersColour)
{
    global = MakeList({ { "A", 1 } });
    Open(false);
    qb::dialogs::SetResponder([](DialogRef dialog, qb::dialogs::ModalKind) {
        DialogItemType type;
        Handle h;
        Rect r;
        GetDialogItem(dialog, qb::dialogs::kColorPickerField, &type, &h, &r);
        SetDialogItemText(h, PStr("#336699").s);
        return DialogItemIndex(1);
    });
    dialog->HandleCommand(1019);
    const Format& f = dialog->CurrentPane()->Rows().At(dialog->CurrentRow()).format;
    EXPECT_EQ(f.colour.red, 0x3333);
    EXPECT_EQ(f.rememberedColour.blue, 0x9999);
    qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(2); });
    dialog->HandleCommand(1019);
    EXPECT_EQ(f.colour.green, 0x6666);
    qb::dialogs::SetResponder(nullptr);
}

// A font chosen in the font pop-up becomes the format's font and leaves what the format applies
// alone; an Option-click toggles whether it sets the font.
TEST_F(FormatEditorTest, TheFontPopupSetsTheFontAndOptionClickTogglesItsUse)
{
    global = MakeList({ { "A", 1 } });
    Open(false);
    auto* popup = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kFormatFontItem));
    ASSERT_TRUE(popup && popup->GetMenu());
    ASSERT_GE(CountMenuItems(popup->GetMenu()), 2);
    Format& f = dialog->CurrentPane()->Rows().At(dialog->CurrentRow()).format;
    const uint16_t applies = f.applies;
    qb::menus::ScriptNextChoice((long(popup->GetMenuID()) << 16) | 2);
    popup->OnPress(Point { 0, 0 }, 0, 0);
    EXPECT_EQ(f.font, popup->GetFontFamily());
    EXPECT_EQ(f.applies, applies);
    popup->OnPress(Point { 0, 0 }, optionKey, 0);
    EXPECT_EQ(f.applies, applies ^ kFormatFont);
}

// The size pop-up shows the format's size and takes a size item or a size step; an Option-click
// toggles whether the format sets its size.
TEST_F(FormatEditorTest, TheSizePopupShowsAndSetsTheSize)
{
    AddMenu(11, "Size", { "9", "12", "14", "18", "-", "Larger#1052", "Other#1018" });
    gMenuBar->AddMenu(11, false, 0, true);
    global = MakeList({ { "A", 1 } });
    Open(false);
    auto* popup = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kFormatSizeItem));
    ASSERT_TRUE(popup && popup->GetMenu());
    Format& f = dialog->CurrentPane()->Rows().At(dialog->CurrentRow()).format;
    EXPECT_EQ(popup->GetCurrentItem(), 2); // 12
    const uint16_t applies = f.applies;
    for (auto [item, size] : { std::pair { 3, 14 }, std::pair { 6, 18 }, std::pair { 1, 9 } }) {
        qb::menus::ScriptNextChoice((11L << 16) | item);
        popup->OnPress(Point { 0, 0 }, 0, 0);
        EXPECT_EQ(f.size, size) << item;
    }
    EXPECT_EQ(popup->GetCurrentItem(), 1);
    EXPECT_EQ(f.applies, applies);
    popup->OnPress(Point { 0, 0 }, optionKey, 0);
    EXPECT_EQ(f.applies, applies ^ kFormatSize);
    delete dialog;
    dialog = nullptr;
    gMenuBar->RemoveMenu(11);
}

// The colour pop-up shows the format's colour: its item, else the other-colour item painted in
// it (which makes it the remembered colour); the other-colour item otherwise shows the
// remembered colour.
TEST_F(FormatEditorTest, TheColourPopupShowsTheFormatsColour)
{
    constexpr RGBColor kRed { 0xFFFF, 0, 0 }, kBlue { 0, 0, 0xFFFF }, kOdd { 0x1234, 0x5678, 0x9ABC },
        kKept { 0x4444, 0x4444, 0x4444 };
    AddMenu(13, "Colour", { "Black", "Red", "Blue", "Other#1019" });
    gMenuBar->AddMenu(13, false, 0, true);
    const RGBColor items[] = { { 0, 0, 0 }, kRed, kBlue, { 0, 0, 0 } };
    for (short item = 1; item <= 4; ++item)
        SetMenuItemColour(13, item, items[item - 1]);
    global = MakeList({ { "Red", 1 }, { "Odd", 2 } });
    FormatAt(global, 0)->colour = kRed;
    FormatAt(global, 0)->rememberedColour = kKept;
    FormatAt(global, 1)->colour = kOdd;
    std::vector<RGBColor> painted; // the other-colour icon's colours
    lists.showOtherColour = [&](const RGBColor& colour) { painted.push_back(colour); };
    Open(false);
    auto* popup = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kFormatColourItem));
    ASSERT_TRUE(popup && popup->GetMenu());
    auto itemColour = [&](short item) {
        RGBColor c {};
        popup->GetItemColor(item, c);
        return std::vector<uint16_t> { c.red, c.green, c.blue };
    };
    using Colour = std::vector<uint16_t>;
    EXPECT_EQ(popup->GetCurrentItem(), 2);
    EXPECT_EQ(itemColour(4), (Colour { 0x4444, 0x4444, 0x4444 }));
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back().red, 0x4444);

    dialog->GlobalPane()->SelectFormat(1, true);
    EXPECT_EQ(popup->GetCurrentItem(), 4);
    EXPECT_EQ(itemColour(4), (Colour { 0x1234, 0x5678, 0x9ABC }));
    EXPECT_EQ(painted.back().blue, 0x9ABC);
    EXPECT_EQ(dialog->GlobalPane()->Rows().At(1).format.rememberedColour.green, 0x5678);

    qb::menus::ScriptNextChoice((13L << 16) | 3);
    popup->OnPress(Point { 0, 0 }, 0, 0);
    EXPECT_EQ(dialog->GlobalPane()->Rows().At(1).format.colour.blue, 0xFFFF);
    EXPECT_EQ(popup->GetCurrentItem(), 3);
    EXPECT_EQ(itemColour(4), (Colour { 0x1234, 0x5678, 0x9ABC })); // still the remembered one
    delete dialog;
    dialog = nullptr;
    DeleteMCEntries(13, -1);
    gMenuBar->RemoveMenu(13);
}

namespace {

std::string Names(CFormatPanorama* pane)
{
    std::string names;
    for (int i = 0; i < pane->Rows().Count(); ++i)
        names += (i ? " " : "") + pane->Rows().At(i).name;
    return names;
}

// A point on a row of a list pane (rows 16 pixels high), or, with row -1, a view's middle.
Point GlobalPoint(CPane* pane, int row, short v)
{
    Rect32 frame;
    pane->GetFrameRect(frame);
    if (row >= 0)
        frame = Rect32 { row * kFormatRowHeight, frame.left, (row + 1) * kFormatRowHeight, frame.right };
    Rect r;
    pane->FrameToWindowRect(frame, r);
    Rect content;
    pane->GetWindow()->GetContentRectGlobal(content);
    if (row < 0)
        return Point { short(content.top + (r.top + r.bottom) / 2),
            short(content.left + (r.left + r.right) / 2) };
    return Point { short(content.top + r.top + v), short(content.left + r.left + 40) };
}

} // namespace

// Rows dragged with the mouse through the platform's drag: moved within a list and between the
// lists, copied with Option, made from the template buttons and thrown into the trash, which a
// separator can be too. A row moved into the other list becomes the current format there.
TEST_F(FormatEditorTest, RowsAreDraggedBetweenTheListsIntoTheTrashAndFromTheTemplates)
{
    global = MakeList({ { "A", 1 }, { "B", 2 }, { "-", 3 }, { "C", 4 } });
    document = MakeList({ { "D", 0 }, { "E", 0 } });
    Open(true);
    dialog->GetWindow()->Select();
    RunSteps(2);
    CFormatPanorama* g = dialog->GlobalPane();
    CFormatPanorama* d = dialog->DocumentPane();
    auto* newButton = Find<CIButton>(dialog, kNewTemplateItem);
    auto* separatorButton = Find<CIButton>(dialog, kSeparatorTemplateItem);
    auto* trash = Find<CIButton>(dialog, kFormatTrashItem);
    auto* listIcon = Find<CIButton>(dialog, kFormatListIconItem);
    ASSERT_TRUE(newButton && separatorButton && trash && listIcon && listIcon->GetIcon());
    EXPECT_EQ(listIcon->GetIcon()->GetIconID(), kDocumentListIconID); // the current format's list
    struct Step {
        const char* what;
        CPane* from;
        int fromRow; // -1: a button
        CPane* to;
        int insertionRow; // -1: onto the trash
        UInt16 modifiers;
        const char* global;
        const char* document;
    };
    const Step steps[] = {
        { "within a list", g, 0, g, 3, 0, "B - A C", "D E" },
        { "copied with option", g, 0, d, 2, optionKey, "B - A C", "D E B" },
        { "moved to the other list", d, 1, g, 0, 0, "E B - A C", "D B" },
        { "a separator into the trash", g, 2, trash, -1, 0, "E B A C", "D B" },
        { "the new-format template", newButton, -1, d, 0, 0, "E B A C", "Untitled Format D B" },
        { "the separator template", separatorButton, -1, g, 4, 0, "E B A C -", "Untitled Format D B" },
        { "a format into the trash", d, 1, trash, -1, 0, "E B A C -", "Untitled Format B" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Point from = GlobalPoint(s.from, s.fromRow, 8);
        Point to = s.insertionRow < 0 ? GlobalPoint(s.to, -1, 0) : GlobalPoint(s.to, s.insertionRow, 2);
        qb::headless::MouseDown(from, s.modifiers);
        qb::headless::MouseMove(Point { short(from.v + 6), from.h }, s.modifiers, 2);
        qb::headless::MouseMove(to, s.modifiers, 2);
        qb::headless::MouseMove(Point { to.v, short(to.h + 1) }, s.modifiers, 2);
        qb::headless::MouseUp(Point { to.v, short(to.h + 1) }, s.modifiers, 1, 2);
        RunTimedSteps(12);
        EXPECT_EQ(Names(g), s.global);
        EXPECT_EQ(Names(d), s.document);
        EXPECT_EQ(g->InsertionRowShown(), -1);
        EXPECT_EQ(d->InsertionRowShown(), -1);
        if (s.from == d && s.to == g) {
            EXPECT_EQ(dialog->CurrentPane(), g);
            EXPECT_EQ(dialog->CurrentRow(), 0);
            EXPECT_EQ(listIcon->GetIcon()->GetIconID(), kGlobalListIconID);
        }
    }
    // The copy and the template's row have no id; the moved format keeps its temporary one.
    EXPECT_EQ(d->Rows().At(0).format.id, 0);
    EXPECT_EQ(d->Rows().At(1).format.id, 0);
    EXPECT_EQ(g->Rows().At(0).format.id, ~int32_t(1));
}

// The template buttons without a drag: a click, a control-click or a press held still makes
// the template's row once; an option-click on the new-format button duplicates the current one.
TEST_F(FormatEditorTest, TheTemplateButtonsMakeTheirRowOnAClickAControlClickOrAHold)
{
    global = MakeList({ { "A", 1 } });
    Open(false);
    dialog->GetWindow()->Select();
    RunSteps(2);
    CFormatPanorama* g = dialog->GlobalPane();
    const struct {
        const char* what;
        short item;
        UInt16 modifiers;
        uint32_t ticks;
        const char* added;
    } presses[] = {
        { "a click", kNewTemplateItem, 0, 1, "Untitled Format 2" },
        { "a control-click", kNewTemplateItem, controlKey, 1, "Untitled Format 3" },
        { "a hold", kNewTemplateItem, 0, 40, "Untitled Format 4" },
        { "an option-click", kNewTemplateItem, optionKey, 1, "Untitled Format 4 copy" },
        { "a separator's click", kSeparatorTemplateItem, 0, 1, "-" },
        { "a separator's control-click", kSeparatorTemplateItem, controlKey, 1, "-" },
        { "a separator's hold", kSeparatorTemplateItem, 0, 40, "-" },
    };
    int count = g->Rows().Count();
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        auto* button = Find<CIButton>(dialog, p.item);
        ASSERT_NE(button, nullptr);
        Point at = GlobalPoint(button, -1, 0);
        qb::headless::MouseDown(at, p.modifiers);
        qb::headless::MouseUp(at, p.modifiers, 1, p.ticks);
        RunTimedSteps(12);
        ASSERT_EQ(g->Rows().Count(), ++count);
        EXPECT_EQ(g->Rows().At(count - 1).name, p.added);
    }
}

// A click on a row selects the row under the mouse; the name and key typed for the format
// that was current stay with it.
TEST_F(FormatEditorTest, AClickSelectsTheRowUnderTheMouseAndKeepsWhatWasTyped)
{
    global = MakeList({ { "A", 1 }, { "B", 2 }, { "-", 3 }, { "C", 4 } });
    Open(false);
    dialog->GetWindow()->Select();
    RunSteps(2);
    CFormatPanorama* g = dialog->GlobalPane();
    ASSERT_EQ(dialog->CurrentRow(), 0);
    auto* name = Find<CPDialogText>(dialog, kFormatNameItem);
    ASSERT_NE(name, nullptr);
    name->SetTextFromStr255(PStr("Renamed").s);
    const struct {
        int row;
        int selected;
    } clicks[] = { { 3, 3 }, { 2, 3 }, { 1, 1 } }; // a separator is not selected
    for (const auto& c : clicks) {
        Point at = GlobalPoint(g, c.row, 8);
        qb::headless::MouseDown(at);
        qb::headless::MouseUp(at, 0, 1, 2);
        RunTimedSteps(6);
        EXPECT_EQ(dialog->CurrentRow(), c.selected) << c.row;
    }
    EXPECT_EQ(Names(g), "Renamed B - C");
}

// What a format sets enables its pop-ups and style boxes; the toggles dim them and bring them
// back, and another format shows its own.
TEST_F(FormatEditorTest, ThePopupsAndStyleBoxesAreEnabledForWhatTheFormatSets)
{
    global = MakeList({ { "All", 1 }, { "Font only", 2 } });
    FormatAt(global, 0)->applies = kFormatFont | kFormatStyle | kFormatSize | kFormatColour;
    FormatAt(global, 1)->applies = kFormatFont;
    Open(false);
    dialog->GetWindow()->Select();
    RunSteps(2);
    auto enabled = [&] {
        std::string shown;
        for (long item : { long(kFormatFontItem), long(kFormatSizeItem), long(kFormatColourItem), 20L, 27L })
            shown += dialog->FindViewByID(item)->IsReallyActive() ? 'x' : '.';
        return shown;
    };
    EXPECT_EQ(enabled(), "xxxxx");
    dialog->GlobalPane()->SelectFormat(1, true);
    EXPECT_EQ(enabled(), "x....");
    dialog->HandleCommand(cmdToggleStyleApplies);
    dialog->HandleCommand(cmdToggleFontApplies);
    EXPECT_EQ(enabled(), "...xx");
    dialog->HandleCommand(cmdToggleSizeApplies);
    EXPECT_EQ(enabled(), ".x.xx");
    dialog->GlobalPane()->SelectFormat(0, true);
    EXPECT_EQ(enabled(), "xxxxx");
}
