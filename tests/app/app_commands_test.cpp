// The application's own commands: the Window menu over many documents, with hidden windows and
// names shown as they stand; Escape; files handed over by kind; an "odoc" at once or after a
// modal window.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "database/EntryPosition.h"
#include "database/Formats.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/appleevents/aecodes.h"
#include "platform/backend/headless.h"
#include "platform/files/files.h"
#include "platform/menus/menus.h"
#include "platform/navigation/nav_headless.h"
#include "platform/process/processes.h"
#include "platform/session/session.h"
#include "platform/windows/windows.h"
#include "views/Window.h"

#include <filesystem>
#include <fstream>

namespace apptest {
namespace {

std::string ItemText(MenuRef menu, short item)
{
    Str255 text;
    GetMenuItemText(menu, item, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The Window menu as (text, key, mark) per item, checking each item's command on the way.
struct WindowItem {
    std::string text;
    char key;
    bool bullet;
    bool operator==(const WindowItem&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WindowItem& i)
{
    return out << "{" << i.text << ", " << int(i.key) << ", " << i.bullet << "}";
}

std::vector<WindowItem> WindowMenu()
{
    std::vector<WindowItem> items;
    MenuRef menu = gMenuBar->GetMenuRef(kWindowMenuID);
    for (short item = 1; item <= CountMItems(menu); ++item) {
        EXPECT_EQ(gMenuBar->CommandForItem(kWindowMenuID, item), cmdFirstWindowItem + item - 1);
        CharParameter key = 0, mark = 0;
        GetItemCmd(menu, item, &key);
        GetItemMark(menu, item, &mark);
        items.push_back({ ItemText(menu, item), char(key), mark == kMenuBulletMark });
    }
    return items;
}

std::string DocName(int n) { return "n" + std::to_string(n) + ".quillbox"; }

TEST_F(AppTest, TheWindowMenuKeysTheFirstNineDocumentsAndClosesUpBehindTheSecond)
{
    StartApp();
    for (int n = 1; n <= 12; ++n)
        NewNoteFile(Path(DocName(n)));
    std::vector<WindowItem> expected;
    for (int n = 1; n <= 12; ++n)
        expected.push_back({ DocName(n), n <= 9 ? char('0' + n) : char(0), n == 12 });
    app->EnableMenuCommands();
    EXPECT_EQ(WindowMenu(), expected);

    ASSERT_TRUE(app->GetDocuments()->ItemAt(2)->Close(false));
    // Every later document moves up a place with its command; the keys stay with the places.
    expected.erase(expected.begin() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i].key = i < 9 ? char('1' + i) : char(0);
    app->EnableMenuCommands();
    EXPECT_EQ(WindowMenu(), expected);

    // Item 10 now brings the eleventh file forward, and the bullet follows it.
    app->HandleCommand(cmdFirstWindowItem + 9);
    RunSteps(2);
    EXPECT_EQ(app->GetCurrentDocument(), app->GetDocuments()->ItemAt(10));
    app->EnableMenuCommands();
    std::vector<WindowItem> items = WindowMenu();
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].bullet, i == 9) << items[i];
}

TEST_F(AppTest, WindowMenuNamesAreShownAsTheyStandAndHiddenOnesInParentheses)
{
    StartApp();
    const std::string odd = "a;b(c^0!d<B.quillbox";
    const std::string longName = std::string(246, 'x') + ".quillbox"; // 255 bytes
    TestDoc* first = NewNoteFile(Path(odd));
    TestDoc* second = NewNoteFile(Path(longName));
    std::vector<WindowItem> shown = { { odd, '1', false }, { longName, '2', true } };
    app->EnableMenuCommands();
    EXPECT_EQ(WindowMenu(), shown);

    app->HandleCommand(cmdHideAllWindows);
    RunSteps(2);
    EXPECT_FALSE(first->GetWindow()->IsVisible());
    EXPECT_FALSE(second->GetWindow()->IsVisible());
    EXPECT_EQ(ItemText(gMenuBar->GetMenuRef(kWindowMenuID), 1), "(" + odd + ")");
    EXPECT_EQ(ItemText(gMenuBar->GetMenuRef(kWindowMenuID), 2), "(" + longName.substr(0, 253) + ")");
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 2); // hidden, still open

    // A Window item shows its document again and brings it forward.
    app->HandleCommand(cmdFirstWindowItem);
    RunSteps(2);
    EXPECT_TRUE(first->GetWindow()->IsVisible());
    EXPECT_EQ(app->GetCurrentDocument(), first);
    EXPECT_EQ(ItemText(gMenuBar->GetMenuRef(kWindowMenuID), 1), odd);
}

TEST_F(AppTest, ShowWindowShowsTheRecentDocumentWhenNoneIsCurrent)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("a.quillbox"));
    doc->SetWindowShown(false);
    app->OnDirectorDeactivated(doc);
    ASSERT_EQ(app->GetCurrentDocument(), nullptr);
    ASSERT_EQ(app->GetRecentDocument(), doc);
    const unsigned char hide[] = { 11, 'H', 'i', 'd', 'e', ' ', 'W', 'i', 'n', 'd', 'o', 'w' };
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(cmdShowHideWindow, &menuID, &menu, &item);
    if (!menu) // an item to show the command in
        gMenuBar->InsertCommandItem(cmdShowHideWindow, hide, kWindowMenuID, 1);
    gMenuBar->SetCommandText(cmdShowHideWindow, hide);
    gMenuBar->DisableCommand(cmdShowHideWindow);
    app->EnableMenuCommands();
    gMenuBar->ItemForCommand(cmdShowHideWindow, &menuID, &menu, &item);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(IsMenuItemEnabled(menu, MenuItemIndex(item)));
    EXPECT_EQ(ItemText(menu, item), "Show Window");
    app->HandleCommand(cmdShowHideWindow);
    EXPECT_TRUE(doc->GetWindow()->IsVisible());
}

// Escape, when the preferences ask for it: with no current document or a single one the
// application quits (there is no palette to keep it going); with two the current one closes.
TEST_F(AppTest, EscapeQuitsOrClosesByTheNumberOfDocuments)
{
    struct Case {
        int documents;
        bool current;
        int left;
        bool running;
    };
    for (Case c : { Case { 0, false, 0, false }, Case { 1, true, 0, false }, Case { 2, true, 1, true },
             Case { 2, false, 0, false } }) {
        SCOPED_TRACE(testing::Message() << c.documents << " documents, current " << c.current);
        StartApp();
        gPrefFile->settings.escapeCloses = 1;
        for (int n = 1; n <= c.documents; ++n)
            NewNoteFile(Path(DocName(n)));
        if (!c.current && app->GetCurrentDocument())
            app->OnDirectorDeactivated(app->GetCurrentDocument());
        ASSERT_EQ(app->GetCurrentDocument() != nullptr, c.current);
        EventRecord event {};
        app->HandleKeyDown(27, 53, &event);
        EXPECT_EQ(app->GetDocuments()->GetNumItems(), c.left);
        EXPECT_EQ(app->IsRunning(), c.running);
        TearDown();
        SetUp();
    }
}

// Files handed over by an "odoc", by kind, with one document open.
TEST_F(AppTest, FilesHandedOverOpenAsDocumentsBecomePagesOrAreRefused)
{
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files";
    struct Case {
        const char* name;
        std::string path;
        std::string content; // empty: a closed note file
        int documents;
        const char* page; // the current page of the first document afterwards
        const char* body;
        const char* alert; // part of the alert's text, or none
    };
    const Case cases[] = {
        { "note file", "", "", 2, "Untitled Page", "", nullptr },
        { "preferences", "", "", 1, "Untitled Page", "", "preferences file" },
        { "text", "Letter.txt", "Dear\rfriend", 1, "Letter.txt", "Dear\rfriend", nullptr },
        { "html", "page.html", "<html><body>Hi</body></html>", 1, "page.html", nullptr, nullptr },
        { "rtf", "note.rtf", "{\\rtf1\\ansi Hello}", 1, "note.rtf", "Hello", nullptr },
        // A folder becomes a topic and another file a media page, neither made current.
        { "folder", "Folder", "/", 1, "Untitled Page", "", nullptr },
        { "binary", "blob.bin", std::string("\0\1\2\3\xff\xfe", 6), 1, "Untitled Page", "", nullptr },
        { "text in the Trash", trash + "/Old.txt", "old", 1, "Untitled Page", "", "Trash" },
        { "note file in the Trash", trash + "/Old.quillbox", "", 1, "Untitled Page", "", "Trash" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        TestDoc* doc = NewNoteFile(Path("main.quillbox"));
        std::string path;
        if (std::string(c.name) == "note file") {
            path = Path("other.quillbox");
            NewNoteFile(path)->Close(false);
        } else if (std::string(c.name) == "preferences") {
            path = PrefsPath("Quillbox Preferences");
        } else if (c.content.empty()) {
            // Moved into the Trash: no note file is made there.
            std::filesystem::create_directories(trash);
            path = c.path;
            NewNoteFile(Path("Old.quillbox"))->Close(false);
            std::filesystem::rename(Path("Old.quillbox"), path);
        } else if (c.content == "/") {
            path = Path(c.path);
            std::filesystem::create_directories(path);
        } else {
            path = c.path.front() == '/' ? c.path : Path(c.path);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << c.content;
        }
        alerts.clear();
        ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEOpenDocuments, { path }), noErr);
        RunSteps(3);
        EXPECT_EQ(app->GetDocuments()->GetNumItems(), c.documents);
        Str255 name;
        doc->GetCurrentPage()->GetName(name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.page);
        if (c.body) {
            EXPECT_EQ(BodyText(doc), c.body);
        }
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_NE(alerts[0].find(c.alert), std::string::npos) << alerts[0];
        } else {
            EXPECT_TRUE(alerts.empty()) << alerts.front();
        }
        TearDown();
        std::filesystem::remove_all(std::filesystem::path(trash).parent_path());
        SetUp();
    }
}

// A text file with no document open: on a first run a new note file is asked for first and the
// text goes into it (cancelling ends without a word); on later runs it is refused silently.
TEST_F(AppTest, ATextFileWithNoDocumentOpenAsksForANoteFileOnlyOnAFirstRun)
{
    enum Answer { Choose, Cancel, None };
    struct Case {
        bool firstRun;
        Answer answer;
        int documents;
    };
    for (Case c : { Case { true, Choose, 1 }, Case { true, Cancel, 0 }, Case { false, None, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.firstRun << " " << c.answer);
        StartApp();
        gPrefFile->noDatabaseYet = c.firstRun;
        if (c.answer == Choose)
            qb::headless::ChooseInFileDialog({ Path("First.quillbox") });
        else if (c.answer == Cancel)
            qb::headless::CancelFileDialog();
        std::ofstream(Path("a.txt")) << "text";
        const size_t dialogsBefore = qb::headless::FileDialogsShown().size();
        ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEOpenDocuments, { Path("a.txt") }), noErr);
        RunSteps(3);
        EXPECT_EQ(qb::headless::FileDialogsShown().size() - dialogsBefore, c.answer == None ? 0u : 1u);
        ASSERT_EQ(app->GetDocuments()->GetNumItems(), c.documents);
        if (c.documents) {
            EXPECT_EQ(BodyText(app->GetDocuments()->FrontItem()), "text");
        }
        EXPECT_TRUE(alerts.empty()) << alerts.front();
        TearDown();
        SetUp();
    }
}

// An "odoc" waits while a modal window is in front, and opens its file once it is gone.
TEST_F(AppTest, AnOpenEventWaitsForAModalWindowInFront)
{
    StartApp();
    NewNoteFile(Path("b.quillbox"))->Close(false);
    WindowRef modal = nullptr;
    Rect bounds { 100, 100, 200, 300 };
    ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, 0, &bounds, &modal), noErr);
    ShowWindow(modal);
    SelectWindow(modal);
    ASSERT_TRUE(ModalWindowInFront());
    ASSERT_EQ(
        qb::session::PostOutsideEvent(kCoreEventClass, kAEOpenDocuments, { Path("b.quillbox") }), noErr);
    RunSteps(3);
    EXPECT_TRUE(app->GetDocuments()->IsEmpty()); // waits behind the modal window
    DisposeWindow(modal);
    RunSteps(2);
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 1);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// A global format by index: the list's entry (without its name), else the default.
TEST_F(AppTest, AGlobalFormatIsTheListsEntryOrTheDefault)
{
    StartApp();
    FormatList list = NewFormatList(1);
    Format* f = FormatAt(list, 0);
    f->font = 4;
    f->size = 18;
    f->style = 1;
    f->applies = kFormatSize;
    f->id = 7;
    FormatList old = gPrefFile->formats;
    gPrefFile->formats = list;
    for (short index : { short(-1), short(0), short(1) }) {
        SCOPED_TRACE(index);
        Format format;
        format.font = 99;
        app->GetGlobalFormat(index, format);
        EXPECT_EQ(format.name, nullptr); // never the list's
        bool fromList = index == 0;
        EXPECT_EQ(format.font, fromList ? 4 : 1);
        EXPECT_EQ(format.size, fromList ? 18 : 12);
        EXPECT_EQ(format.style, fromList ? 1 : 0);
        EXPECT_EQ(format.applies, fromList ? kFormatSize : 15);
        EXPECT_EQ(format.id, fromList ? 7 : 0);
    }
    gPrefFile->formats = old;
    DisposeFormatList(list);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// The application's part of the command table: what it enables and marks, given items to show
// them in.
TEST_F(AppTest, TheApplicationEnablesItsCommandsAndMarksTheSelectionOnlySetting)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("a.quillbox"));
    const long commands[] = { cmdAbout, cmdNewNoteFile, cmdOpenNoteFile, cmdPreferences, cmdGlobalFormats,
        cmdTogglePalette, cmdUpdates, cmdEnabledOnly, cmdAddWordService, cmdRemoveWordService,
        cmdWordServicesSelectionOnly, cmdShowHideWindow };
    const unsigned char text[] = { 4, 'i', 't', 'e', 'm' };
    MenuRef windows = gMenuBar->GetMenuRef(kWindowMenuID);
    for (long command : commands)
        gMenuBar->InsertCommandItem(command, text, kWindowMenuID, CountMItems(windows));
    auto state = [&](long command, bool& checked) {
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        CharParameter mark = 0, key = 0;
        GetItemMark(menu, item, &mark);
        GetItemCmd(menu, item, &key);
        checked = mark != noMark && key != hMenuCmd; // a submenu's item keeps its id there
        return bool(IsMenuItemEnabled(menu, MenuItemIndex(item)));
    };
    for (uint8_t selectionOnly : { 0, 1 }) {
        SCOPED_TRACE(int(selectionOnly));
        gPrefFile->settings.wordServicesSelectionOnly = selectionOnly;
        for (long command : commands)
            gMenuBar->DisableCommand(command);
        app->EnableMenuCommands();
        for (long command : commands) {
            SCOPED_TRACE(command);
            // Removing a service needs one in the preferences (there is none); Show Window
            // needs no current document.
            bool waits = command == cmdRemoveWordService || command == cmdShowHideWindow;
            bool checked = false;
            EXPECT_EQ(state(command, checked), !waits);
            EXPECT_EQ(checked, command == cmdWordServicesSelectionOnly && selectionOnly);
        }
    }
    app->HandleCommand(cmdWordServicesSelectionOnly);
    EXPECT_EQ(gPrefFile->settings.wordServicesSelectionOnly, 0);
    EXPECT_EQ(app->GetCurrentDocument(), doc);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// Imported files follow one another after the current page; a read-only text file becomes a
// locked page, and each page takes its file's label.
TEST_F(AppTest, ImportedTextFilesFollowOneAnotherWithTheirLabelsAndLocks)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("main.quillbox"));
    CDBPage* first = doc->GetCurrentPage();
    std::ofstream(Path("one.txt")) << "one";
    std::ofstream(Path("two.txt")) << "two";
    CFileRef one = RefOf(Path("one.txt")), two = RefOf(Path("two.txt"));
    two.SetFileType(FourCC("ttro"));
    two.SetLabel(3);
    DBEntryPosition position;
    position.SetToDataBase(kPositionAtCurrentPage, doc->GetNoteDataBase());
    CDBPage* a = doc->ImportFile(one, false, position);
    CDBPage* b = doc->ImportFile(two, false, position);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CDBTopic* topic = first->GetParent();
    EXPECT_EQ(topic->GetEntry(first->GetIndexInParent() + 1), a);
    EXPECT_EQ(topic->GetEntry(first->GetIndexInParent() + 2), b);
    EXPECT_FALSE(a->GetLocked());
    EXPECT_TRUE(b->GetLocked());
    EXPECT_EQ(b->GetLabel(), 3);
    EXPECT_EQ(doc->GetCurrentPage(), b);
    EXPECT_EQ(BodyText(doc), "two");

    // As a reference: a file page after them, the current page staying.
    CDBPage* c = doc->ImportFile(one, true, position);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetKindTag(), kKindFilePage);
    EXPECT_EQ(topic->GetEntry(first->GetIndexInParent() + 3), c);
    EXPECT_EQ(doc->GetCurrentPage(), b);
}

// Handed-over folders become topics after the current page, their files pages.
TEST_F(AppTest, HandedFoldersAreImportedIntoTheCurrentDocument)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("main.quillbox"));
    CDBPage* first = doc->GetCurrentPage();
    std::filesystem::create_directory(Path("Handed"));
    std::ofstream(Path("Handed/inside.txt")) << "inside";
    CFileSel selection(RefOf(Path("Handed")));
    alerts.clear();
    app->OpenDocument(selection);
    EXPECT_TRUE(alerts.empty());
    CDBEntry* made = first->GetParent()->GetEntry(first->GetIndexInParent() + 1);
    ASSERT_TRUE(made && made->IsTopic());
    ASSERT_EQ(static_cast<CDBTopic*>(made)->GetNumEntries(), 1);
    EXPECT_EQ(static_cast<CDBTopic*>(made)->GetEntry(1)->GetKindTag(), kKindNotePage);

    // Another program's package is no note file: it is taken in as a file, which cannot be
    // copied into the note file, and the alert names it.
    std::filesystem::create_directories(Path("Slides.key/Contents"));
    std::ofstream(Path("Slides.key/Contents/PkgInfo"), std::ios::binary) << "APPLslde";
    std::ofstream(Path("Slides.key/Contents/Info.plist")) << "<plist/>";
    const long documents = app->GetDocuments()->GetNumItems();
    CFileSel package(RefOf(Path("Slides.key")));
    alerts.clear();
    EXPECT_NO_THROW(app->OpenDocument(package));
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), documents);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("\"Slides.key\" cannot be taken"), std::string::npos) << alerts[0];
}

} // namespace
} // namespace apptest
