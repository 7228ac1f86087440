// The preferences dialog on the headless backend: the pages it opens on, the margins kept
// inside the paper and above the printer's border, margins in a unit with the locale's
// separator, the paper fitted to the pane, button 5050 and Cancel restoring the background.
#include "dialog_library_fixture.h"

#include "database/ChangeInfo.h"
#include "dialogs/DialogNotices.h"
#include "dialogs/PageMarginsPane.h"
#include "dialogs/PreferencesDialog.h"
#include "framework/Bartender.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/navigation/nav_headless.h"
#include "platform/process/gestalt.h"
#include "platform/text/intl.h"
#include "support/temp_folder.h"
#include "views/Buttons.h"
#include "views/Dialog.h"
#include "views/PDialogText.h"
#include "views/PPopupPane.h"

#include <fstream>

#include <cmath>
#include <cstring>

using namespace vtest;

namespace {

std::string FieldText(CDirector* d, long item)
{
    auto* field = dynamic_cast<CPDialogText*>(d->FindViewByID(item));
    if (!field)
        return "?";
    Str255 s;
    field->GetTextString(s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

void Type(CDirector* d, long item, const std::string& text)
{
    auto* field = dynamic_cast<CPDialogText*>(d->FindViewByID(item));
    ASSERT_NE(field, nullptr);
    Str255 s;
    s[0] = uint8_t(text.size());
    std::memcpy(s + 1, text.data(), text.size());
    field->SetTextFromStr255(s);
}

class PreferencesDialogTest : public DialogLibraryTest {
protected:
    void TearDown() override
    {
        delete dialog;
        qb::text::SetDecimalSeparator(0);
        DialogLibraryTest::TearDown();
    }
    // Letter paper with an 18-point border on every side, at 100 %.
    void Open(bool withDocument, short firstPage)
    {
        format.paper = Rect { -18, -18, 774, 594 };
        format.page = Rect { 0, 0, 756, 576 };
        target.settings = &settings;
        target.defaults = &defaults;
        if (withDocument) {
            target.document = &document;
            target.pageFormat = &format;
            target.bodyWidth = 400;
        }
        target.applyBackground = [this](short pattern) { shown.push_back(pattern); };
        dialog = new CDlogPref;
        dialog->Init(nullptr, target, firstPage);
    }
    prefrecords::Settings settings;
    PageLayout defaults, document;
    PageFormatRects format;
    PreferencesTarget target;
    std::vector<short> shown;
    CDlogPref* dialog = nullptr;
};

} // namespace

TEST_F(PreferencesDialogTest, OpensOnThePageAskedForAndItsSubPages)
{
    Open(false, 4); // no page format: page 0
    EXPECT_EQ(dialog->GetPage(), 0);
    delete dialog;
    dialog = nullptr;
    Open(true, 4);
    EXPECT_EQ(dialog->GetPage(), 2);
    EXPECT_EQ(dialog->GetSubPage(), 4);
    // The buttons of the page and of its sub-page are both set.
    for (long item : { 7, 40 }) {
        auto* button = dynamic_cast<CButton*>(dialog->FindViewByID(item));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetValue(), 1) << item;
    }
    dialog->HandleCommand(cmdPreferencesSubPage3);
    EXPECT_EQ(dialog->GetSubPage(), 3);
    dialog->HandleCommand(cmdPreferencesPage0 + 1);
    EXPECT_EQ(dialog->GetPage(), 1);
}

TEST_F(PreferencesDialogTest, TypedMarginsAreClampedAndUnreadableOnesKeepTheLastGoodValue)
{
    document.rightMargin = 72;
    Open(true, 3);
    const margins::Margins& least = dialog->MinimumMargins();
    EXPECT_EQ(least.left, 18);
    EXPECT_GT(least.top, 18 + 21); // the header's line and 21 points
    float scale = dialog->MarginsPane()->GetScale();
    long room = long(std::ceil(margins::kMinPagePixels / scale));
    struct Case {
        const char* typed;
        short left;
        bool differs;
    };
    const Case cases[] = {
        { "100", 100, false },
        { "9999", short(612 - 72 - room), true }, // at least 7 pane pixels of page
        { "3", 18, true }, // the printer's border
        { "abc", 18, true }, // refused: the last good value stays
        { "1.2.3", 18, true },
        { "", 18, true },
        { "50.4", 50, false },
    };
    for (const Case& c : cases) {
        Type(dialog, kLeftMarginItem, c.typed);
        EXPECT_EQ(dialog->ReadMarginFields(1), c.differs) << c.typed;
        EXPECT_EQ(dialog->Work().leftMargin, c.left) << c.typed;
    }
    // The pane shows the page where the fields put it.
    EXPECT_EQ(dialog->MarginsPane()->PageAreaInPoints().left, 50);
}

TEST_F(PreferencesDialogTest, MarginsInAUnitWithTheLocalesSeparator)
{
    qb::text::SetDecimalSeparator(',');
    document.leftMargin = 90;
    document.topMargin = 72;
    document.rightMargin = 100;
    Open(true, 3);
    dialog->ChooseUnits(1); // inches
    EXPECT_EQ(FieldText(dialog, kLeftMarginItem), "1,25");
    EXPECT_EQ(FieldText(dialog, kLeftMarginItem + 1), "1");
    EXPECT_EQ(FieldText(dialog, kLeftMarginItem + 2), "1,389");
    EXPECT_EQ(FieldText(dialog, kUnitLabelItem), "[inches]");
    Type(dialog, kLeftMarginItem, "1,5");
    dialog->ReadMarginFields(1);
    EXPECT_EQ(dialog->Work().leftMargin, 108);
    dialog->ChooseUnits(2); // centimetres
    EXPECT_EQ(FieldText(dialog, kLeftMarginItem), "3,81");
}

TEST_F(PreferencesDialogTest, PaperFittedInPortraitAndLandscape)
{
    Open(true, 3);
    CPageMarginsPane* pane = dialog->MarginsPane();
    short w = 0, h = 0;
    pane->GetSize(w, h);
    EXPECT_EQ(h, 240);
    EXPECT_LT(w, h);
    float portrait = pane->FitPaper(612, 792);
    float landscape = pane->FitPaper(792, 612);
    pane->GetSize(w, h);
    EXPECT_EQ(w, 240);
    EXPECT_LT(h, w);
    EXPECT_FLOAT_EQ(portrait, landscape);
    EXPECT_FLOAT_EQ(pane->FitPaper(0, -3), portrait); // no paper: the default page
    EXPECT_EQ(pane->GetPaperWidth(), 612);
}

TEST_F(PreferencesDialogTest, DefaultButtonMakesOrTakesThePageDefaultWithOption)
{
    document.leftMargin = 100;
    Open(true, 3);
    EXPECT_FALSE(dialog->PageEqualsDefault());
    dialog->HandleCommand(cmdPageDefault);
    EXPECT_EQ(defaults.leftMargin, 100);
    EXPECT_TRUE(dialog->PageEqualsDefault());
    Type(dialog, kLeftMarginItem, "150");
    dialog->ReadMarginFields(1);
    dialog->SetOptionHeld(true);
    dialog->HandleCommand(cmdPageDefault);
    EXPECT_EQ(dialog->Work().leftMargin, 100);
    EXPECT_EQ(FieldText(dialog, kLeftMarginItem), "100");
    EXPECT_EQ(document.leftMargin, 100); // the layout itself waits for OK
}

TEST_F(PreferencesDialogTest, CancelRestoresTheBackgroundAndOKStoresTheLayout)
{
    settings.backgroundPattern = 2;
    Open(true, 3);
    dialog->ChooseBackground(5);
    EXPECT_EQ(settings.backgroundPattern, 5);
    ASSERT_TRUE(dialog->FinishDialog(101, false));
    EXPECT_EQ(settings.backgroundPattern, 2);
    EXPECT_EQ(shown, (std::vector<short> { 5, 2 }));
    delete dialog;

    dialog = new CDlogPref;
    dialog->Init(nullptr, target, 3);
    Type(dialog, kLeftMarginItem, "80");
    dialog->ReadMarginFields(1);
    dialog->ChooseUnits(1);
    ASSERT_TRUE(dialog->FinishDialog(100, false));
    EXPECT_EQ(document.leftMargin, 80);
    EXPECT_EQ(settings.rulerUnits, 1);
}

// Dragging the page's left edge past the printer's border stops at the minimum; the fields
// follow. The pane's notice is none of the database's.
TEST_F(PreferencesDialogTest, DraggedEdgesStopAtTheMinimumAndUpdateTheFields)
{
    for (uint32_t code : { kMarginsDraggedNotice, kFormatSelectedNotice, kFormatDeletedNotice })
        EXPECT_FALSE(code >= dbnotice::kFirst && code <= dbnotice::kLast) << std::hex << code;
    document.leftMargin = 90;
    Open(true, 3);
    CPageMarginsPane* pane = dialog->MarginsPane();
    Rect page = pane->GetPageRect();
    short middle = short((page.top + page.bottom) / 2);
    EXPECT_EQ(pane->HitEdges(Point { middle, short(page.left + 2) }), CPageMarginsPane::kLeftEdge);
    EXPECT_EQ(pane->HitEdges(Point { page.top, page.left }),
        CPageMarginsPane::kLeftEdge | CPageMarginsPane::kTopEdge);
    EXPECT_EQ(pane->HitEdges(Point { middle, short((page.left + page.right) / 2) }), 0);
    pane->DragEdgesTo(CPageMarginsPane::kLeftEdge, Point { middle, 0 });
    pane->SendPageArea();
    EXPECT_EQ(dialog->Work().leftMargin, 18);
    EXPECT_EQ(FieldText(dialog, kLeftMarginItem), "18");
    // The right edge dragged onto the left one keeps 7 pixels of page.
    pane->DragEdgesTo(CPageMarginsPane::kRightEdge, Point { middle, 0 });
    EXPECT_EQ(pane->GetPageRect().right - pane->GetPageRect().left, margins::kMinPagePixels);
}

namespace {

FormatList NamedFormats(std::initializer_list<const char*> names)
{
    FormatList list = NewFormatList(int16_t(names.size()));
    int16_t i = 0;
    for (const char* name : names) {
        const size_t n = std::strlen(name);
        Handle h = NewHandle(Size(n + 1));
        (*h)[0] = char(n);
        std::memcpy(*h + 1, name, n);
        FormatAt(list, i++)->name = reinterpret_cast<StringHandle>(h);
    }
    return list;
}

} // namespace

// The head and body format pop-ups list the global formats, "-" and the document's in front of
// their own items; the layout's indices show as their items and the chosen items come back as
// indices, -1 and -2 among them.
TEST_F(PreferencesDialogTest, TheDefaultFormatPopupsListTheFormatsOfBothLists)
{
    AddMenu(1500, "Head", { "-", "Plain" });
    AddMenu(1501, "Body", { "-", "Plain", "None" });
    gMenuBar->AddMenu(1500, false, 0, true);
    gMenuBar->AddMenu(1501, false, 0, true);
    FormatList global = NamedFormats({ "Title", "Quote" });
    FormatList local = NamedFormats({ "Code" });
    target.globalFormats = global;
    target.documentFormats = local;
    document.headFormat = 2; // the document's "Code"
    document.bodyFormat = kNoBodyFormat;
    Open(true, 1);
    auto* head = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kHeadFormatPopupItem));
    auto* body = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kBodyFormatPopupItem));
    ASSERT_TRUE(head && body);
    auto text = [](CPPopupPane* popup, short item) {
        Str255 s;
        popup->GetItemText(item, s);
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    };
    EXPECT_EQ(text(head, head->GetCurrentItem()), "Code");
    EXPECT_EQ(text(body, body->GetCurrentItem()), "None");
    EXPECT_EQ(CountMenuItems(body->GetMenu()), 7); // Title, Quote, -, Code, then its three

    head->SelectItem(1); // Title
    dialog->HandleCommand(5098);
    body->SelectItem(6); // Plain: -1
    dialog->HandleCommand(5097);
    ASSERT_TRUE(dialog->FinishDialog(100, false));
    EXPECT_EQ(document.headFormat, 0);
    EXPECT_EQ(document.bodyFormat, -1);
    gMenuBar->RemoveMenu(1500);
    gMenuBar->RemoveMenu(1501);
    DisposeFormatList(global);
    DisposeFormatList(local);
}

// The idle time polls the Option key for button 5050 at every tick.
TEST_F(PreferencesDialogTest, TheOptionKeyIsPolledForTheDefaultButton)
{
    Open(true, 3);
    auto* window = dynamic_cast<CDialog*>(dialog->GetWindow());
    CButton* button = window ? window->FindItemByID(cmdPageDefault) : nullptr;
    ASSERT_NE(button, nullptr);
    auto title = [&] {
        Str255 s;
        button->GetTitle(s);
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    };
    int32_t ticks = 30;
    dialog->LowerIdleSleep(&ticks);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(title(), "Make Default");
    qb::headless::KeyDown(kVK_Option, optionKey);
    qb::headless::DeliverAll();
    EventRecord e;
    EventAvail(everyEvent, &e);
    dialog->LowerIdleSleep(&ticks);
    EXPECT_EQ(title(), "Use Default");
}

// The font rows: a font chosen in a row's pop-up and a size chosen, stepped or typed in its size
// pop-up go into the layout on OK; the header style's commands set the header's face.
TEST_F(PreferencesDialogTest, FontRowsAndTheHeaderStyleReachTheLayout)
{
    AddMenu(
        11, "Size", { "9", "12", "14", "18", "-", "Larger#1052", "One Point Smaller#1053", "Other#1018" });
    gMenuBar->AddMenu(11, false, 0, true);
    document.textSize = 12;
    document.browserSize = 13; // not an item: shown on the other-size item
    document.headerFace = bold;
    AddMenu(12, "Style", { "Plain#30", "Bold#31", "Italic#32", "Underline#33" });
    gMenuBar->AddMenu(12, false, 0, true);
    Open(true, 1);
    auto popup = [&](long item) { return dynamic_cast<CPPopupPane*>(dialog->FindViewByID(item)); };
    ASSERT_TRUE(popup(25) && popup(26) && popup(28));
    EXPECT_EQ(popup(26)->GetCurrentItem(), 2);
    EXPECT_EQ(popup(28)->GetCurrentItem(), 8);
    EXPECT_TRUE(popup(28)->UsesCustomTitle());

    const struct {
        short item;
        int16_t size;
    } sizes[] = { { 3, 14 }, { 6, 18 }, { 7, 17 }, { 1, 9 } };
    for (const auto& c : sizes) {
        popup(26)->SelectItem(c.item);
        dialog->HandleCommand(5042);
        EXPECT_EQ(dialog->Work().textSize, c.size) << c.item;
    }
    popup(25)->SelectFont(4, italic);
    dialog->HandleCommand(5041);
    // The header style pop-up checks the face's styles, plain only when it has none.
    MenuRef style = gMenuBar->GetMenuRef(12);
    ASSERT_NE(style, nullptr);
    auto marks = [&] {
        std::string shown;
        for (short item = 1; item <= 4; ++item) {
            CharParameter mark = 0;
            GetItemMark(style, item, &mark);
            shown += mark == checkMark ? 'x' : '.';
        }
        return shown;
    };
    EXPECT_EQ(marks(), ".x..");
    dialog->HandleCommand(31); // the header's bold off
    EXPECT_EQ(marks(), "x...");
    dialog->HandleCommand(32); // and italic on
    dialog->HandleCommand(33);
    EXPECT_EQ(marks(), "..xx");
    popup(62)->SelectItem(4); // the pop-up's underline: off again
    dialog->HandleCommand(5062);
    EXPECT_EQ(marks(), "..x.");
    ASSERT_TRUE(dialog->FinishDialog(100, false));
    EXPECT_EQ(document.textFont, 4);
    EXPECT_EQ(document.textFace, italic);
    EXPECT_EQ(document.textSize, 9);
    EXPECT_EQ(document.browserSize, 13);
    EXPECT_EQ(document.headerFace, italic);
    gMenuBar->RemoveMenu(11);
    gMenuBar->RemoveMenu(12);
}

// The background pop-up lists the application's patterns and its picture item: a pattern or a
// chosen picture file shows at once, the pop-up follows, and Cancel puts back the pattern of the
// opening. The application compares a pattern with the one it shows, so the dialog asks before
// it notes the new one.
TEST_F(PreferencesDialogTest, TheBackgroundIsAPatternOrAPictureFileUndoneByCancel)
{
    AddMenu(1600, "Background", { "Grey", "Dots", "Picture\xC9#1034" });
    gMenuBar->AddMenu(1600, false, 0, true);
    qb::process::SetGestaltProbe(gestaltQuickTimeVersion, [](SInt32* v) {
        *v = 0x07000000;
        return true;
    });
    qb::test::TempFolder folder;
    const std::string picture = folder.Path() + "/wall.png";
    std::ofstream(picture) << "not really a picture";
    settings.backgroundPattern = 1;
    bool pictureShown = false;
    std::vector<std::string> pictures;
    target.applyBackground = [&](short pattern) {
        if (pattern != settings.backgroundPattern || pictureShown)
            shown.push_back(pattern);
        pictureShown = false;
    };
    target.applyPicture = [&](const FSSpec& file) {
        pictures.emplace_back(reinterpret_cast<const char*>(file.name + 1), file.name[0]);
        pictureShown = true;
    };
    Open(false, 0);
    auto* popup = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kBackgroundPopupItem));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetCurrentItem(), 2);

    popup->SelectItem(1);
    dialog->HandleCommand(cmdBackgroundChosen);
    EXPECT_EQ(shown, std::vector<short> { 0 });
    EXPECT_EQ(settings.backgroundPattern, 0);

    qb::headless::ChooseInFileDialog({ picture });
    popup->SelectItem(3);
    dialog->HandleCommand(cmdBackgroundChosen);
    EXPECT_EQ(pictures, std::vector<std::string> { "wall.png" });
    EXPECT_EQ(popup->GetCurrentItem(), 3);

    ASSERT_TRUE(dialog->FinishDialog(101, false));
    EXPECT_EQ(shown, (std::vector<short> { 0, 1 }));
    EXPECT_EQ(settings.backgroundPattern, 1);
    qb::process::SetGestaltProbe(gestaltQuickTimeVersion, nullptr);
    gMenuBar->RemoveMenu(1600);
}
