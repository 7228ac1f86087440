// The database information dialog, the about box and the format editor on the gtk backend
// under an X server, read back from the screen and saved as screenshots. Skips without DISPLAY.
#include "database/PageLayout.h"
#include "dialogs/DBInfoDialog.h"
#include "dialogs/EntryInfoDialog.h"
#include "dialogs/FormatEditor.h"
#include "dialogs/InfoDialogs.h"
#include "dialogs/PreferencesDialog.h"
#include "framework/Bartender.h"
#include "platform/appearance/appearance.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "temp_note_database.h"
#include "textpanes/TextMenus.h"
#include "views/gtk_app_fixture.h"

#include <cstring>

namespace {

// Builds dialogs from data made in memory, hands each to ShootDialog to be drawn and saved under a
// name, then deletes it. Menus go into the shared gMenuBar before the dialog is set up, and a test
// removes the ones it added so that later tests find the bar as it was. Format lists, layouts and
// settings belong to the test and reach the dialog by address or handle, so the dialog is deleted
// before they are released.
class GtkInfoDialogs : public qb::test::GtkAppTest { };

TEST_F(GtkInfoDialogs, DatabaseInfoAndAboutBoxReachTheScreen)
{
    NoteFileInfo info;
    info.version = 0x0207;
    info.name = "Recettes de cuisine.quillbox";
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "aises" would become part of it.
    info.path = "/home/ann/Documents/Une collection de recettes fran\xC3\xA7"
                "aises et italiennes/Recettes de "
                "cuisine.quillbox";
    // Dates count seconds from 1904, so 3900000000 falls in August 2027. Both values exceed
    // 2147483647 and need an unsigned 32-bit field.
    info.created = 3900000000u;
    info.modified = 3920000000u;
    auto* dbInfo = new CDlogDBInfo;
    dbInfo->InitWithInfo(app, info);
    ShootDialog(dbInfo, 80, 80, "database-info", 300);
    delete dbInfo;

    auto* about = new CDlogAbout;
    about->Init(app);
    ShootDialog(about, 80, 80, "about-box", 300);
    delete about;
}

} // namespace

namespace {

// Makes one record per name, in order. A name that starts with "-" becomes a separator with size
// -1 and no command key. The caller disposes of the list.
FormatList ShotList(std::initializer_list<const char*> names)
{
    FormatList list = NewFormatList(int16_t(names.size()));
    int16_t i = 0;
    for (const char* name : names) {
        Format* f = FormatAt(list, i++);
        size_t n = std::strlen(name);
        // The name is stored as a Pascal string, a length byte and then the characters without a
        // terminating zero: "Code" takes 5 bytes, 4 and then the letters. The length must fit one
        // byte.
        Handle h = NewHandle(Size(n + 1));
        (*h)[0] = char(n);
        std::memcpy(*h + 1, name, n);
        f->name = reinterpret_cast<StringHandle>(h);
        f->size = name[0] == '-' ? -1 : 12;
        f->font = 1;
        // Setting bit 0x20 turns a capital letter into its small one, so "Heading" gets the key
        // 'h'. Nothing here checks for duplicates, so names in one list should start with
        // different letters.
        f->key = uint8_t(name[0] == '-' ? 0 : name[0] | 0x20);
        f->applies = kFormatFont | kFormatStyle | kFormatSize | kFormatColour;
    }
    return list;
}

TEST_F(GtkInfoDialogs, FormatEditorReachesTheScreen)
{
    // Menu 11 may already be in the bar. The answer is kept because it also decides at the end
    // whether the menu is this test's to remove.
    const bool sizeMenu = gMenuBar->GetMenuRef(11) == nullptr;
    if (sizeMenu) {
        gMenuBar->NewMenu(11, dialogtest::PName("Size"), false);
        short after = 0;
        for (const char* size : { "9", "10", "12", "14", "18" })
            gMenuBar->InsertCommandItem(0, dialogtest::PName(size), 11, after++);
    }
    // The colour menu: the pop-up shows the current format's colour.
    const bool colourMenu = gMenuBar->GetMenuRef(13) == nullptr;
    if (colourMenu) {
        gMenuBar->NewMenu(13, dialogtest::PName("Colour"), false);
        const struct {
            const char* name;
            long command;
            RGBColor colour;
        } colours[] = { { "Black", 0, { 0, 0, 0 } }, { "Red", 0, { 0xDDDD, 0, 0 } },
            { "Blue", 0, { 0, 0, 0xDDDD } }, { "Other", 1019, { 0, 0x8888, 0 } } };
        short after = 0;
        // Each item goes in after position "after", and the increment then gives its own number,
        // counted from 1: Black is inserted after 0 and coloured as item 1.
        for (const auto& c : colours) {
            gMenuBar->InsertCommandItem(c.command, dialogtest::PName(c.name), 13, after);
            SetMenuItemColour(13, ++after, c.colour);
        }
    }
    FormatList global = ShotList({ "Heading", "Subheading", "-", "Emphasis" });
    FormatList document = ShotList({ "Quotation", "Code" });
    // The same red as the menu's second item, so the colour has a match there.
    FormatAt(document, 0)->colour = RGBColor { 0xDDDD, 0, 0 };
    int32_t next = 10;
    PageLayout app, doc;
    // The editor is given the addresses of the lists, the id counter and the layouts, so these
    // variables must outlive it.
    FormatEditorLists lists { &global, &next, &app, &document, &doc, {}, {} };
    auto* editor = new CDlogFormat;
    // The local PageLayout named app hides the fixture's member, hence this->app.
    editor->Init(this->app, lists);
    editor->HandleCommand(31); // the current format in bold
    ShootDialog(editor, 80, 80, "format-editor", 400);
    delete editor;
    if (sizeMenu)
        gMenuBar->RemoveMenu(11);
    if (colourMenu) {
        // The item colours were set by a separate call and are cleared separately, while the menu
        // still exists.
        DeleteMCEntries(13, -1);
        gMenuBar->RemoveMenu(13);
    }
    DisposeFormatList(global);
    DisposeFormatList(document);
}

} // namespace

namespace {

TEST_F(GtkInfoDialogs, PreferencesMarginsPageReachesTheScreen)
{
    prefrecords::Settings settings;
    PageLayout defaults, layout;
    layout.marginsFlag = 1;
    layout.leftMargin = 54;
    // Rect runs top, left, bottom, right: the paper is 612 wide and 792 high, and the page inside
    // it leaves a border of 18 on each side.
    PageFormatRects format { Rect { -18, -18, 774, 594 }, Rect { 0, 0, 756, 576 }, 100 };
    PreferencesTarget target;
    target.settings = &settings;
    target.defaults = &defaults;
    target.document = &layout;
    target.pageFormat = &format;
    target.bodyWidth = 380;
    auto* prefs = new CDlogPref;
    prefs->Init(app, target, 3);
    prefs->ChooseUnits(1);
    ShootDialog(prefs, 80, 80, "preferences-margins", 400);
    delete prefs;
}

} // namespace

namespace {

TEST_F(GtkInfoDialogs, PageInfoReachesTheScreen)
{
    using namespace dialogtest;
    gMenuBar->NewMenu(kLabelMenuID, PName("Label"), false);
    short after = 0;
    // The command carries the label number, not the position: label 7 is the second item but keeps
    // cmdFirstLabel + 7.
    for (short label : { 0, 7, 6, 5, 4, 3, 2, 1 }) {
        Str255 name;
        RGBColor colour;
        GetLabel(label, &colour, name);
        gMenuBar->InsertCommandItem(cmdFirstLabel + label, name, kLabelMenuID, after++);
    }
    {
        // The inner block destroys the database before the label menu is removed.
        TempNoteDataBase notes;
        CDBTopic* topic = notes.Topic(notes.db.get(), "Kitchen");
        CDBPage* page = notes.Page(topic, "Onion soup", "Onions, butter  and stock.\r\rSlowly, for an hour.");
        page->SetLabel(2);
        CList<CDlogInfo> dialogs(3);
        CDlogInfo* dialog = ShowEntryInfoDialog(app, &dialogs, page, nullptr);
        ShootDialog(dialog, 80, 80, "info-dialog-page", 300);
        delete dialog;
        // The deleted dialog must not stay in the list, where its pointer would dangle.
        EXPECT_EQ(dialogs.GetNumItems(), 0);
    }
    gMenuBar->RemoveMenu(kLabelMenuID);
}

} // namespace

namespace {

// The text page with its font rows and the default format pop-ups listing both format lists.
TEST_F(GtkInfoDialogs, PreferencesTextPageReachesTheScreen)
{
    using namespace dialogtest;
    const unsigned char dash[] = { 1, '-' };
    // Unlike the size menu, menus 1500 and 1501 are added without a look at the bar, and so are
    // removed unconditionally too.
    gMenuBar->NewMenu(1500, PName("Heading Format"), false);
    gMenuBar->InsertCommandItem(0, dash, 1500, 0);
    gMenuBar->InsertCommandItem(0, PName("Plain"), 1500, 1);
    gMenuBar->NewMenu(1501, PName("Body Format"), false);
    gMenuBar->InsertCommandItem(0, dash, 1501, 0);
    gMenuBar->InsertCommandItem(0, PName("Plain"), 1501, 1);
    gMenuBar->InsertCommandItem(0, PName("None"), 1501, 2);
    const bool sizeMenu = gMenuBar->GetMenuRef(11) == nullptr;
    if (sizeMenu) {
        gMenuBar->NewMenu(11, PName("Size"), false);
        short after = 0;
        for (const char* size : { "9", "10", "12", "14", "18" })
            gMenuBar->InsertCommandItem(0, PName(size), 11, after++);
    }
    FormatList global = ShotList({ "Heading", "Emphasis" });
    FormatList local = ShotList({ "Quotation" });
    prefrecords::Settings settings;
    PageLayout defaults, layout;
    layout.headFormat = 0;
    // Indices run through the global list first and then the document's. With two global formats,
    // 0 is "Heading" and 2 is the document's "Quotation".
    layout.bodyFormat = 2;
    PreferencesTarget target;
    target.settings = &settings;
    target.defaults = &defaults;
    target.document = &layout;
    target.globalFormats = global;
    target.documentFormats = local;
    auto* prefs = new CDlogPref;
    prefs->Init(app, target, 1);
    ShootDialog(prefs, 80, 80, "preferences-text", 400);
    delete prefs;
    gMenuBar->RemoveMenu(1500);
    gMenuBar->RemoveMenu(1501);
    if (sizeMenu)
        gMenuBar->RemoveMenu(11);
    DisposeFormatList(global);
    DisposeFormatList(local);
}

} // namespace
