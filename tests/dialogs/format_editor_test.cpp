// The format editor on the headless backend: a first format when both lists are empty, the
// pop-up in a menu of its own (the preferences' head and body menus keep their items), the
// commands on the current format, and what OK and Cancel leave in the lists and defaults.
#include "dialog_library_fixture.h"

#include "database/PageLayout.h"
#include "dialogs/FormatEditor.h"
#include "dialogs/FormatMenus.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/dialogs/color_picker.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/menus.h"
#include "platform/text/pstring.h"
#include "views/FontSizeSteps.h"
#include "views/PPopupPane.h"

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
