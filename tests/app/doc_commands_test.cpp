// The document's commands, keys and notices: enabling and marks over page, topic and database
// states, the keys that reach the document, the current page, title and page number kept by
// the database's notices, and the case commands, read-only files and literal menu names.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/Bartender.h"
#include "framework/Switchboard.h"
#include "platform/backend/keycodes.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/text/pstring.h"
#include "platform/windows/windows.h"
#include "textpanes/SteText.h"
#include "views/GeneralText.h"
#include "views/Window.h"

#include <cstring>
#include <functional>
#include <sstream>
#include <tuple>

namespace apptest {
namespace {

using qb::text::PStr;

std::string Name(CDBEntry* e)
{
    Str255 name;
    e->GetName(name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

CDBPage* NotePage(CDBTopic* topic, int16_t after, const std::string& name, const std::string& text = "x")
{
    CFlavoredMemoryText body(text);
    return topic->NewPage(after, nullptr, &body, PStr(name).s, 0);
}

std::string WindowTitle(CEditDoc* doc)
{
    Str255 title;
    GetWTitle(doc->GetWindow()->GetMacWindow(), title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

std::string ItemText(long command)
{
    Str255 text {};
    gMenuBar->GetCommandText(command, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

EventRecord KeyEvent(char character, uint8_t keyCode, uint16_t modifiers)
{
    EventRecord e {};
    e.what = keyDown;
    e.message = (long(keyCode) << 8) | uint8_t(character);
    e.modifiers = modifiers;
    return e;
}

void Press(CEditDoc* doc, char character, uint16_t modifiers, uint8_t keyCode = 0)
{
    EventRecord e = KeyEvent(character, keyCode, modifiers);
    doc->HandleKeyDown(character, keyCode, &e);
}

class DocCommandsTest : public AppTest {
protected:
    // "command:E" enabled, "command:-" disabled; a "+" after it: checked, else unchecked.
    std::string MenuState(const std::string& commands)
    {
        gMenuBar->UpdateAllMenus();
        std::istringstream in(commands);
        std::string token, out;
        while (in >> token) {
            const long command = std::stol(token.substr(0, token.find(':')));
            short menuID = 0, item = 0;
            MenuRef menu = nullptr;
            gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
            if (!menu || item <= 0) {
                out += std::to_string(command) + ":missing ";
                continue;
            }
            CharParameter mark = 0;
            GetItemMark(menu, item, &mark);
            out += std::to_string(command) + ":" + (IsMenuItemEnabled(menu, MenuItemIndex(item)) ? "E" : "-")
                + (mark ? "+" : "") + " ";
        }
        if (!out.empty())
            out.pop_back();
        return out;
    }

    TestDoc* OpenDoc(const std::string& name = "Notes.quillbox")
    {
        TestDoc* doc = NewNoteFile(Path(name));
        doc->GetWindow()->Select();
        RunSteps(1);
        return doc;
    }
};

// The program's menus are in the bar (the Topics menu while a document is active) and each
// submenu hangs off an item of one of them.
TEST_F(DocCommandsTest, EveryMenuIsInTheBarOrASubmenuOfOne)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    const short bar[] = { 1, 2, 3, 1101, 15, 14, 1102, kWindowMenuID };
    for (short id : bar)
        EXPECT_TRUE(GetMenuHandle(id) && IsMenuInBar(GetMenuHandle(id))) << id;
    std::vector<short> reachable(std::begin(bar), std::end(bar));
    for (short sub : { 10, 11, 12, 13, 34, 30, 31, 32, 33, 16, 17, 18, 38, 39 }) {
        bool found = false;
        for (short parent : reachable) {
            MenuRef menu = GetMenuHandle(parent);
            for (short item = 1; menu && item <= short(CountMenuItems(menu)) && !found; ++item) {
                CharParameter key = 0, mark = 0;
                GetItemCmd(menu, item, &key);
                GetItemMark(menu, item, &mark);
                found = key == hMenuCmd && mark == sub;
            }
        }
        EXPECT_TRUE(found) << sub;
        reachable.push_back(sub);
    }
    doc->Close(false);
    EXPECT_FALSE(GetMenuHandle(1102) && IsMenuInBar(GetMenuHandle(1102)));
}

// Enabling and marks of the document's commands over the states of page, topic and database.
TEST_F(DocCommandsTest, EnablingAndMarksFollowThePageTheTopicAndTheShownDatabase)
{
    StartApp();
    struct Case {
        const char* state;
        std::function<void(CEditDoc*)> make;
        const char* menu;
    };
    auto topicOf = [](CEditDoc* doc) { return doc->GetCurrentPage()->GetParent(); };
    const Case cases[] = {
        { "a page", [](CEditDoc*) {},
            "1021:E 1023:E 1024:E 1025:E 1050:E 3000:E 3001:E 1037:E 1040:E 1105:E 1082:E+ 1083:E 14000:E+ "
            "14002:E "
            "4000:- 4001:-" },
        { "a locked page", [](CEditDoc* doc) { doc->GetCurrentPage()->SetLocked(true); },
            "1021:E+ 3000:- 1037:- 1082:-+ 14000:-+ 1050:E 3001:E" },
        { "a locked topic", [&](CEditDoc* doc) { topicOf(doc)->SetLocked(true); },
            "1021:-+ 1023:- 1024:- 1025:- 1050:- 3001:- 1040:E+ 1105:- 1038:-" },
        { "a sorted topic by label, second of two pages",
            [&](CEditDoc* doc) {
                CDBTopic* t = topicOf(doc);
                doc->GoToEntry(NotePage(t, t->GetNumEntries(), "zz"), true, true, false);
                doc->HandleCommand(1105);
                doc->HandleCommand(1103);
            },
            "1103:E+ 1100:E 1105:E+ 4000:- 4004:- 4001:E 4003:E" },
        { "a topic without pages",
            [](CEditDoc* doc) {
                CNoteDataBase* db = doc->GetNoteDataBase();
                doc->GoToEntry(
                    db->NewTopic(db->GetNumEntries(), nullptr, PStr("Empty").s, false), true, true, false);
            },
            "1021:- 1050:- 3000:- 1037:- 1082:- 14000:- 1023:E 1024:E 3001:E" },
        { "a page in the root",
            [](CEditDoc* doc) {
                CNoteDataBase* db = doc->GetNoteDataBase();
                doc->GoToEntry(NotePage(db, db->GetNumEntries(), "loose"), true, true, false);
            },
            "1021:E 1023:E 1024:- 1025:- 1038:- 1040:- 3000:E" },
        { "the trash",
            [](CEditDoc* doc) {
                CDBPage* page = doc->GetCurrentPage();
                CDBTopic* t = page->GetParent();
                NotePage(t, t->GetNumEntries(), "spare");
                t->TrashEntry(t->IndexOfEntry(page), false);
                doc->HandleCommand(3034);
            },
            "1023:- 1025:- 3001:- 1050:- 3000:-" },
        { "the search results", [](CEditDoc* doc) { doc->HandleCommand(3032); },
            "3001:- 1050:- 1024:- 1025:-" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CEditDoc* doc = OpenDoc("states" + std::to_string(++n) + ".quillbox");
        c.make(doc);
        EXPECT_EQ(MenuState(c.menu), c.menu);
        doc->Close(false);
    }
}

// Finding needs a find string; replacing also an editable body and a scope other than names
// only; each Word Service needs a page.
TEST_F(DocCommandsTest, FindAndWordServiceCommandsFollowTheFindStateAndThePage)
{
    StartApp();
    const FindSettings saved = gFindSettings;
    Handle alias = NewHandle(8);
    std::memset(*alias, 0, 8);
    gPrefFile->AddWordService(PStr("en_US").s, alias, nullptr);
    gPrefFile->AddWordService(PStr("en_GB").s, alias, nullptr);
    DisposeHandle(alias);
    app->RebuildWordServicesMenu();
    struct Case {
        const char* state;
        const char* find;
        int16_t scope;
        std::function<void(CEditDoc*)> make;
        const char* menu;
    };
    const Case cases[] = {
        { "no find string", "", kFindInPage, [](CEditDoc*) {},
            "1006:E 1007:- 1061:- 1009:- 1010:- 1011:- 15000:E 15001:E" },
        { "a find string", "x", kFindInDataBase, [](CEditDoc*) {},
            "1006:E 1007:E 1061:E 1009:E 1010:E 1011:E" },
        { "names only", "x", kFindInNames, [](CEditDoc*) {}, "1007:E 1061:E 1009:- 1010:- 1011:-" },
        { "a read-only page", "x", kFindInPage, [](CEditDoc* doc) { doc->GetCurrentPage()->SetLocked(true); },
            "1007:E 1009:- 1010:- 1011:- 15000:E" },
        { "no page", "x", kFindInPage,
            [](CEditDoc* doc) {
                CNoteDataBase* db = doc->GetNoteDataBase();
                doc->GoToEntry(
                    db->NewTopic(db->GetNumEntries(), nullptr, PStr("Empty").s, false), true, true, false);
            },
            "1006:E 1007:E 1009:- 1011:- 15000:- 15001:-" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        qb::text::PStrFromString(gFindSettings.findString, c.find);
        gFindSettings.findScope = c.scope;
        CEditDoc* doc = OpenDoc("find" + std::to_string(++n) + ".quillbox");
        c.make(doc);
        EXPECT_EQ(MenuState(c.menu), c.menu);
        doc->Close(false);
    }
    gFindSettings = saved;
}

// Each find command reaches its operation: the sheet, next and previous hits, replacing one
// hit, replacing and finding the next, replacing all, and the options pop-up.
TEST_F(DocCommandsTest, FindCommandsReachTheirOperations)
{
    StartApp();
    const FindSettings saved = gFindSettings;
    CEditDoc* doc = OpenDoc();
    CSteText* body = doc->GetBody();
    body->SetTextBytes("cat cat cat", 11, false);
    body->SetSelection(0, 0, false);
    qb::text::PStrFromString(gFindSettings.findString, "cat");
    qb::text::PStrFromString(gFindSettings.replaceString, "dog");
    gFindSettings.findScope = kFindInPage;
    auto selection = [&] {
        long s = 0, e = 0;
        body->GetSelectionRange(s, e);
        return std::to_string(s) + "-" + std::to_string(e);
    };
    doc->HandleCommand(1007);
    EXPECT_EQ(selection(), "0-3");
    doc->HandleCommand(1010);
    EXPECT_EQ(BodyText(doc), "dog cat cat");
    EXPECT_EQ(selection(), "4-7");
    doc->HandleCommand(1007);
    EXPECT_EQ(selection(), "8-11");
    doc->HandleCommand(1061);
    EXPECT_EQ(selection(), "4-7");
    doc->HandleCommand(1009);
    EXPECT_EQ(BodyText(doc), "dog dog cat");
    doc->HandleCommand(1011);
    EXPECT_EQ(BodyText(doc), "dog dog dog");
    // The pop-up's second item is the topic scope.
    qb::menus::ScriptNextChoice((long(5000) << 16) | 2);
    doc->HandleCommand(3039);
    EXPECT_EQ(gFindSettings.findScope, kFindInTopic);
    doc->HandleCommand(1006);
    EXPECT_NE(doc->GetFindDialog(), nullptr);
    doc->Close(false);
    gFindSettings = saved;
}

// The texts of the toggles follow what they would do; page setup and printing are enabled.
TEST_F(DocCommandsTest, ToggleTextsFollowTheirStateAndPrintingIsEnabled)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    MenuState("");
    const std::string outline = ItemText(3007), ruler = ItemText(1026);
    doc->HandleCommand(3007);
    doc->HandleCommand(1026);
    EXPECT_EQ(MenuState("8:E 9:E 3003:E"), "8:E 9:E 3003:E");
    EXPECT_NE(ItemText(3007), outline);
    EXPECT_NE(ItemText(1026), ruler);
    EXPECT_EQ(ItemText(1026), doc->IsRulerShown() ? "Hide Ruler" : "Show Ruler");
    EXPECT_EQ(ItemText(3007), doc->IsBrowserShown() ? "Hide Outline" : "Show Outline");
}

// The topic and page commands change the tree, and the alerts before a delete can be cancelled.
TEST_F(DocCommandsTest, TopicAndPageCommandsAskBeforeDeleting)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    CDBPage* first = doc->GetCurrentPage();
    CDBTopic* topic = first->GetParent();
    doc->HandleCommand(1050); // duplicate, made current
    ASSERT_EQ(topic->CountPages(), 2);
    EXPECT_NE(doc->GetCurrentPage(), first);
    EXPECT_EQ(topic->GetPageNumberOf(doc->GetCurrentPage()), 2);

    alertAnswer = 2; // cancel
    doc->HandleCommand(3000);
    EXPECT_EQ(topic->CountPages(), 2);
    EXPECT_EQ(alerts.size(), 1u);
    alertAnswer = 1;
    doc->HandleCommand(3000);
    EXPECT_EQ(topic->CountPages(), 1);

    // Cancelling the delete-topic alert (its default button) keeps the topic.
    CNoteDataBase* db = doc->GetNoteDataBase();
    const int16_t topics = db->GetNumEntries();
    alertAnswer = 2;
    doc->HandleCommand(1025);
    EXPECT_EQ(db->GetNumEntries(), topics);
    alertAnswer = 1;
    doc->HandleCommand(1025);
    EXPECT_EQ(db->GetNumEntries(), topics - 1);
}

// Choosing a line ending on a page that was not edited still writes the page at the next commit.
TEST_F(DocCommandsTest, ALineEndingMarksThePageToBeWritten)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    ASSERT_FALSE(doc->IsDirty());
    doc->HandleCommand(1084);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(MenuState("1082:E 1083:E 1084:E+"), "1082:E 1083:E 1084:E+");
    EXPECT_TRUE(doc->CommitPage(true));
    EXPECT_FALSE(doc->IsDirty());
}

// A read-only note file: Save and the default tab stops are disabled, and the command writes
// nothing; the same state in a writable file enables both.
TEST_F(DocCommandsTest, SaveAndDefaultTabsAreDisabledForAReadOnlyNoteFile)
{
    const uint8_t list[] = { 0, 1, 0, 40, 0, 50 };
    for (bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        StartApp();
        const std::string path = Path("tabs.quillbox");
        TestDoc* doc = nullptr;
        if (readOnly) {
            NewNoteFile(path)->Close(false);
            SetFileVersion(path, 518, 16);
            alertAnswer = 3; // open read-only
            ASSERT_EQ(OpenNoteFile(path, &doc), noErr);
            ASSERT_TRUE(doc->IsNoteFileReadOnly());
        } else {
            doc = NewNoteFile(path);
        }
        doc->GetWindow()->Select();
        Handle tabs = NewHandle(sizeof list);
        std::memcpy(*tabs, list, sizeof list);
        doc->GetBody()->SetTabStops(tabs);
        DisposeHandle(tabs);
        doc->SetDirty(true);
        const std::string want = readOnly ? "1004:- 1022:-" : "1004:E 1022:E";
        EXPECT_EQ(MenuState("1004:E 1022:E"), want);
        Handle before = doc->GetNoteFile()->ReadTabs(400, false);
        const Size beforeSize = before ? GetHandleSize(before) : 0;
        doc->HandleCommand(1022);
        Handle after = doc->GetNoteFile()->ReadTabs(400, false);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(GetHandleSize(after) == Size(sizeof list) && std::memcmp(*after, list, sizeof list) == 0,
            !readOnly);
        if (readOnly) {
            EXPECT_EQ(GetHandleSize(after), beforeSize);
        }
        if (before)
            DisposeHandle(before);
        DisposeHandle(after);
        doc->SetDirty(false);
        TearDown();
        SetUp();
    }
}

// The case commands change each character alone: one whose other case is longer (sharp s) or
// missing from the page's encoding (micro sign, the fi ligature) stays, so the text keeps its
// length and its styled stretch its offsets; one undo takes the change back.
TEST_F(DocCommandsTest, CaseCommandsMapCharacterForCharacter)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    CSteText* body = doc->GetBody();
    struct Case {
        long command;
        const char* text; // Mac Roman
        const char* want;
    };
    const Case cases[] = {
        { 1047,
            "stra\xA7"
            "e \xD8 \xB5m \xDEx fin",
            "STRA\xA7"
            "E \xD9 \xB5M \xDEX FIN" },
        { 1048,
            "\xCB"
            "BC \xD9 \x80RGER",
            "\x88"
            "bc \xD8 \x8Arger" },
        { 1049, "hello wORLD\rnew\tline", "Hello World\rNew\tLine" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        body->ClearText();
        Type(doc, c.text);
        const long length = long(std::strlen(c.text));
        body->SetSelection(2, 5, false);
        body->SetFace(bold);
        body->SetSelection(0, length, false);
        body->HandleCommand(c.command);
        EXPECT_EQ(BodyText(doc), c.want);
        long start = 0, end = 0;
        body->GetSelectionRange(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, length);
        // The bold stretch keeps its place.
        for (auto [from, to, isBold] :
            { std::tuple { 2L, 5L, true }, std::tuple { 0L, 2L, false }, std::tuple { 5L, 6L, false } }) {
            body->SetSelection(from, to, false);
            short mode = kStyleFace;
            TextStyleRecord style {};
            body->GetContinuousStyle(mode, style);
            EXPECT_EQ((mode & kStyleFace) && (style.tsFace & bold), isBold) << from << "-" << to;
        }
        gApplication->HandleCommand(cmdUndo);
        EXPECT_EQ(BodyText(doc), c.text);
    }
}

// Names from note files and other programs go into menus literally: metacharacters make no
// second item, no icon, mark, style or key.
TEST_F(DocCommandsTest, NamesGoIntoMenusAsLiteralText)
{
    StartApp();
    const std::string fileName = "a;b(c^1!x<B.quillbox";
    CEditDoc* doc = OpenDoc(fileName);
    MenuRef windows = gMenuBar->GetMenuRef(kWindowMenuID);
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(CountMenuItems(windows), 1);
    EXPECT_EQ(ItemText(cmdFirstWindowItem), fileName);

    // A Word Service's name, as another program gave it, is one item of menu 18.
    Handle alias = NewHandle(8);
    std::memset(*alias, 0, 8);
    const std::string service = "Spell;Check(^2!x<I/K";
    gPrefFile->AddWordService(PStr(service).s, alias, nullptr);
    DisposeHandle(alias);
    app->RebuildWordServicesMenu();
    MenuRef services = gMenuBar->GetMenuRef(18);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(CountMenuItems(services), 1);
    EXPECT_EQ(ItemText(15000), service);
    CharParameter key = 0;
    GetItemCmd(services, 1, &key);
    EXPECT_EQ(key, 0);

    // The window's title takes a renamed topic's name as it is.
    CDBTopic* topic = doc->GetCurrentPage()->GetParent();
    const std::string name = "x;y^2(z";
    topic->SetName(PStr(name).s);
    EXPECT_EQ(WindowTitle(doc).rfind(name, 0), 0u) << WindowTitle(doc);
}

// The database's notices keep the current page, the window's title and the page number.
TEST_F(DocCommandsTest, NoticesKeepThePageTheTitleAndThePageNumber)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    CDBPage* first = doc->GetCurrentPage();
    CDBTopic* topic = first->GetParent();
    CDBPage* second = NotePage(topic, 1, "Second");
    NotePage(topic, 2, "Third");
    doc->GoToEntry(second, true, false, false);
    const DocWindowPanes& p = doc->GetPanes();
    auto state = [&] {
        std::ostringstream s;
        s << Name(doc->GetCurrentPage()) << " " << p.pageIndicator->pageNumber << "/"
          << p.pageIndicator->pageCount << " " << WindowTitle(doc);
        return s.str();
    };
    const std::string db = " [" + Name(doc->GetNoteDataBase()) + "]";
    EXPECT_EQ(state(), "Second 2/3 Untitled Topic" + db);

    NotePage(topic, 0, "Before"); // added ahead of it
    EXPECT_EQ(state(), "Second 3/4 Untitled Topic" + db);
    topic->SetName(PStr("Soups").s);
    EXPECT_EQ(state(), "Second 3/4 Soups" + db);
    CNoteDataBase* notes = doc->GetNoteDataBase();
    CDBTopic* other = notes->NewTopic(notes->GetNumEntries(), nullptr, PStr("Other").s, false);
    topic->MoveEntry(topic->IndexOfEntry(first), 1, other); // moved away
    EXPECT_EQ(state(), "Second 2/3 Soups" + db);
    topic->TrashEntry(1, false); // "Before" removed
    EXPECT_EQ(state(), "Second 1/2 Soups" + db);

    // Another page shown by the database becomes current and is loaded with its name.
    CDBPage* third = dynamic_cast<CDBPage*>(topic->GetNthPage(2));
    ASSERT_NE(third, nullptr);
    third->MakeCurrent();
    EXPECT_EQ(state(), "Third 2/2 Soups" + db);
    EXPECT_EQ(doc->GetCurrentPage(), third);

    // Typing in the title renames the page at once.
    CSteText* title = p.title;
    title->SetSelection(0, title->GetTextLength(), false);
    title->HandleTypedKey('Q', 0);
    EXPECT_EQ(Name(third), "Q");
}

// Keys: Command-Delete (nothing in the trash, the alert, Option without it), Command-N, Tab
// between the fields and Control-arrows through pages and topics.
TEST_F(DocCommandsTest, KeysDeletePagesMakePagesMoveTheFocusAndNavigate)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    CDBPage* first = doc->GetCurrentPage();
    CDBTopic* topic = first->GetParent();
    NotePage(topic, 1, "Two");
    NotePage(topic, 2, "Three");
    ASSERT_EQ(topic->CountPages(), 3);

    // Command-Delete: with the alert (cancelled, then answered), with Option without one.
    alertAnswer = 2;
    Press(doc, 8, cmdKey);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(topic->CountPages(), 3);
    alertAnswer = 1;
    Press(doc, 8, cmdKey);
    EXPECT_EQ(topic->CountPages(), 2);
    // A trashed page leaves its topic showing no page.
    EXPECT_EQ(doc->GetCurrentPage(), nullptr);
    doc->GoToEntry(topic->GetNthPage(1), true, false, false);
    Press(doc, 8, cmdKey | optionKey);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(topic->CountPages(), 1);
    // In the trash it does nothing.
    doc->HandleCommand(3034);
    doc->GoToEntry(doc->GetShownDataBase()->GetNthPage(1), true, false, false);
    ASSERT_NE(doc->GetCurrentPage(), nullptr);
    const int16_t trashed = doc->GetShownDataBase()->CountPages();
    Press(doc, 8, cmdKey | optionKey);
    Press(doc, 8, cmdKey);
    EXPECT_EQ(doc->GetShownDataBase()->CountPages(), trashed);
    EXPECT_EQ(alerts.size(), 2u);
    doc->HandleCommand(3030);

    // Command-N, typed, makes a page after the current one in an editable body: no menu item
    // takes the key before the document.
    doc->GoToEntry(topic->GetNthPage(1), true, false, false);
    doc->GetPanes().body->BecomeTarget(true);
    EventRecord typed = KeyEvent('n', kVK_ANSI_N, cmdKey);
    app->GetSwitchboard()->DispatchEvent(&typed);
    EXPECT_EQ(topic->CountPages(), 2);
    EXPECT_EQ(topic->GetPageNumberOf(doc->GetCurrentPage()), 2);

    // Tab: from the title to the body; from another field into the title, its start selected.
    const DocWindowPanes& p = doc->GetPanes();
    p.title->BecomeTarget(true);
    Press(doc, 9, 0);
    EXPECT_EQ(gTarget, p.body);
    p.search->BecomeTarget(true);
    Press(doc, 9, 0);
    EXPECT_EQ(gTarget, p.title);
    long start = -1, end = -1;
    p.title->GetSelectionRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, p.title->GetTextLength());

    // Control-arrows with the outline hidden: right and left through the pages, down and up
    // through the sibling topics.
    if (doc->IsBrowserShown())
        doc->HandleCommand(3007);
    CDBPage* last = dynamic_cast<CDBPage*>(topic->GetNthPage(2));
    Press(doc, 28, controlKey);
    EXPECT_EQ(topic->GetPageNumberOf(doc->GetCurrentPage()), 1);
    Press(doc, 28, controlKey); // no page before the first
    EXPECT_EQ(topic->GetPageNumberOf(doc->GetCurrentPage()), 1);
    Press(doc, 29, controlKey);
    EXPECT_EQ(doc->GetCurrentPage(), last);
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* next = db->NewTopic(db->GetNumEntries(), nullptr, PStr("Next").s, false);
    NotePage(next, 0, "Inside");
    Press(doc, 31, controlKey);
    ASSERT_NE(doc->GetCurrentPage(), nullptr);
    EXPECT_EQ(doc->GetCurrentPage()->GetParent(), next);
    Press(doc, 30, controlKey);
    EXPECT_EQ(doc->GetCurrentPage()->GetParent(), topic);
    // With the outline shown, down walks the outline: from the topic's last page to the next
    // topic's first page.
    doc->HandleCommand(3007);
    ASSERT_TRUE(doc->IsBrowserShown());
    next->SetFlags(uint16_t(next->GetFlags() | kTopicExpanded));
    doc->GoToEntry(last, true, false, false);
    Press(doc, 31, controlKey);
    EXPECT_EQ(Name(doc->GetCurrentPage()), "Inside");
}

// The document as the target hands the focus back to the field that had it in its window, and
// to the application while its window is hidden.
TEST_F(DocCommandsTest, BecomingTheTargetGoesToTheWindowsFieldOrTheApplication)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    const DocWindowPanes& p = doc->GetPanes();
    p.search->BecomeTarget(true);
    app->BecomeTarget(true);
    doc->BecomeTarget(true);
    EXPECT_EQ(gTarget, p.search);
    doc->HandleCommand(3003); // hidden
    ASSERT_FALSE(doc->GetWindow()->IsVisible());
    doc->BecomeTarget(true);
    EXPECT_EQ(gTarget, app);
}

// The Format menu: the global formats with Command-Option keys, a separator, the document's
// with Command-Control keys; with no document formats the separator is the last item, and the
// document's list is kept in the note file.
TEST_F(DocCommandsTest, TheFormatMenuListsTheGlobalFormatsThenTheDocuments)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    auto makeList = [](const std::string& name, uint8_t key) {
        FormatList list = NewFormatList(1);
        Format* f = FormatAt(list, 0);
        f->key = key;
        f->name = reinterpret_cast<StringHandle>(NewHandle(Size(name.size() + 1)));
        std::memcpy(*f->name, PStr(name).s, name.size() + 1);
        return list;
    };
    MenuRef menu = gMenuBar->GetMenuRef(14);
    ASSERT_NE(menu, nullptr);
    auto items = [&] {
        std::ostringstream s;
        for (short item = 1; item <= short(CountMenuItems(menu)); ++item) {
            Str255 text;
            GetMenuItemText(menu, item, text);
            CharParameter key = 0;
            GetItemCmd(menu, item, &key);
            UInt8 modifiers = 0;
            GetMenuItemModifiers(menu, MenuItemIndex(item), &modifiers);
            s << gMenuBar->CommandForItem(14, item) << ":" << std::string(text + 1, text + 1 + text[0]);
            if (key)
                s << "/" << char(key) << int(modifiers);
            s << " ";
        }
        return s.str();
    };
    FormatList saved = gPrefFile->formats;
    gPrefFile->formats = makeList("Heading", 'h');
    doc->RebuildFormatMenu();
    EXPECT_EQ(items(), "1013:Edit Formats\xC9 0:- 12000:Heading/h2 12001:- ");
    doc->SetCustomFormats(makeList("", 'q'));
    EXPECT_EQ(items(), "1013:Edit Formats\xC9 0:- 12000:Heading/h2 12002:- 12001: /q4 ");
    doc->ResetFormats(); // read back from the note file
    EXPECT_EQ(items(), "1013:Edit Formats\xC9 0:- 12000:Heading/h2 12002:- 12001: /q4 ");
    DisposeFormatList(gPrefFile->formats);
    gPrefFile->formats = saved;
}

// More formats than the menu has commands for: the items past the last format command are left
// out, so that every rebuild takes away what the one before put in.
TEST_F(DocCommandsTest, TheFormatMenuStaysTheSameSizeWithMoreFormatsThanCommands)
{
    StartApp();
    CEditDoc* doc = OpenDoc();
    MenuRef menu = gMenuBar->GetMenuRef(14);
    ASSERT_NE(menu, nullptr);
    FormatList saved = gPrefFile->formats;
    gPrefFile->formats = NewFormatList(250);
    doc->RebuildFormatMenu();
    const UInt16 count = CountMenuItems(menu);
    doc->RebuildFormatMenu();
    EXPECT_EQ(CountMenuItems(menu), count);
    for (short item = 1; item <= short(count); ++item)
        EXPECT_LT(gMenuBar->CommandForItem(14, item), 12200) << item;
    DisposeFormatList(gPrefFile->formats);
    gPrefFile->formats = saved;
}

// Escape with escapeCloses: with no document the application quits, with one it quits too, with
// two the current one closes; without the setting nothing happens.
TEST_F(DocCommandsTest, EscapeClosesOrQuitsByTheNumberOfDocuments)
{
    for (int documents : { 0, 1, 2 }) {
        for (bool setting : { false, true }) {
            SCOPED_TRACE(testing::Message() << documents << " documents, escapeCloses " << setting);
            StartApp();
            gPrefFile->settings.escapeCloses = setting;
            CEditDoc* doc = nullptr;
            for (int i = 0; i < documents; ++i)
                doc = OpenDoc("doc" + std::to_string(i) + ".quillbox");
            EventRecord e = KeyEvent(27, 53, 0);
            if (doc)
                doc->HandleKeyDown(27, 53, &e);
            else
                app->HandleKeyDown(27, 53, &e);
            const bool quits = setting && documents < 2;
            EXPECT_EQ(app->IsRunning(), !quits);
            const long left = app->GetDocuments()->GetNumItems();
            EXPECT_EQ(left, quits ? 0 : (setting ? documents - 1 : documents));
            TearDown();
            SetUp();
        }
    }
}

} // namespace
} // namespace apptest
