// The Topics menu kept in step with the shown database (submenus while their ids last, the
// parent table, the item table its commands read, marks of the current topic's chain), its copy
// at the title bar, the pages, label, sort and print pop-ups, and the go-to-page and entry name
// dialogs.
#include "app_fixture.h"

#include "app/DocWindow.h"

#include "database/DataBase.h"
#include "database/HelpDataBase.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/PasswordPrompt.h"
#include "database/Topic.h"
#include "framework/Bartender.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/menus/menus.h"

#include <cstring>
#include <set>

namespace apptest {
namespace {

// The menu in the bar goes by this id. The copy popped up at the title bar has its own id, 1110,
// so a choice made there carries 1110 in its high word.
constexpr short kTopics = CEditDoc::kTopicsMenuID;
constexpr long kFirst = CEditDoc::kFirstTopicCommand;

// Builds a length-prefixed string: "Plans" becomes the byte 5 and five letters. The result lives
// in one of four static buffers used in turn, so it holds only until the fourth later call, and a
// caller that keeps a name must copy it. The text may be at most 255 characters, the most the
// length byte can count.
const unsigned char* Name(const std::string& text)
{
    static unsigned char buf[4][256];
    static int next = 0;
    unsigned char* b = buf[next++ % 4];
    b[0] = uint8_t(text.size());
    std::memcpy(b + 1, text.data(), text.size());
    return b;
}

std::string ItemText(MenuRef menu, short item)
{
    Str255 s;
    GetMenuItemText(menu, item, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// An item without a submenu gives 0, which the tests read as "plain item".
short SubmenuOf(MenuRef menu, short item)
{
    MenuID id = 0;
    GetMenuItemHierarchicalID(menu, MenuItemIndex(item), &id);
    return short(id);
}

CharParameter MarkOf(MenuRef menu, short item)
{
    CharParameter mark = 0;
    GetItemMark(menu, item, &mark);
    return mark;
}

// A menu as "text[mark]" items, "(" before a disabled one, "|" between them.
std::string Describe(MenuRef menu)
{
    std::string out;
    // Menu items count from 1; number 0 would mean the menu as a whole.
    for (short i = 1; i <= CountMenuItems(menu); ++i) {
        if (i > 1)
            out += "|";
        if (!IsMenuItemEnabled(menu, MenuItemIndex(i)))
            out += "(";
        out += ItemText(menu, i);
        // A mark other than these three is left out of the text. A disabled item "Cut" with a
        // bullet reads "(Cut[*]".
        const CharParameter mark = MarkOf(menu, i);
        if (mark == kMenuBulletMark)
            out += "[*]";
        else if (mark == checkMark)
            out += "[v]";
        else if (mark == kMenuDashMark)
            out += "[-]";
    }
    return out;
}

class TopicsMenuTest : public AppTest {
protected:
    void TearDown() override
    {
        // The observer holds a pointer to this fixture, so it is taken away before the rest of the
        // teardown runs.
        qb::menus::SetTrackingObserver(nullptr, nullptr);
        AppTest::TearDown();
    }

    TestDoc* OpenActive(const std::string& name)
    {
        TestDoc* doc = NewNoteFile(Path(name));
        // The window becomes active only as the event loop runs. The check below is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        RunSteps(2);
        EXPECT_TRUE(doc && doc->IsActiveDocument());
        return doc;
    }
    // Looked up afresh at each call, and null while there is no menu bar. This asks the bartender,
    // which may know a menu that is not installed in the bar.
    static MenuRef Topics() { return gMenuBar ? gMenuBar->GetMenuRef(kTopics) : nullptr; }
    static CDBTopic* AddTopic(CDBTopic* in, const std::string& name)
    {
        // The entry count as the position puts the new topic last, so topics appear in the order
        // they were made.
        return in->NewTopic(in->GetNumEntries(), nullptr, Name(name), false);
    }
    // The next pop-up is described into `shown` and closed with `choice` (menu id × 65536 +
    // item; 0 chooses nothing).
    void ChooseInNextPopUp(long choice)
    {
        // Call this before the command that opens the pop-up, since that command does not return
        // until tracking ends. Clearing the text first means a pop-up that never opens leaves it
        // empty instead of showing the previous one.
        nextChoice = choice;
        shown.clear();
        // The lambda captures nothing, so that it can be passed as a plain function pointer; the
        // fixture reaches it through the data argument.
        qb::menus::SetTrackingObserver(
            [](void* data) {
                auto* self = static_cast<TopicsMenuTest*>(data);
                auto open = qb::menus::OpenMenus();
                // With no menu open yet there is nothing to describe or close, so the observer
                // waits for a later call.
                if (open.empty())
                    return;
                // Only the first open menu is described, even when the choice names an item of one
                // of its submenus.
                self->shown = Describe(open[0].menu);
                qb::menus::EndTracking(self->nextChoice);
            },
            this);
    }
    // Queues the keys ahead of time; the modal dialog opened by the next call reads them. Calling
    // it after that command would be too late, because the command waits for the dialog to close.
    static void TypeAndReturn(const std::string& text)
    {
        for (char c : text)
            qb::headless::KeyDownChar(0, c);
        qb::headless::KeyDownChar(kVK_Return, 13);
    }

    long nextChoice = 0;
    std::string shown;
};

TEST_F(TopicsMenuTest, SubmenusTakeTheIdsWhileTheyLastAndLaterTopicsArePlainItems)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CNoteDataBase* db = doc->GetNoteDataBase();
    ASSERT_NE(Topics(), nullptr);
    std::vector<CDBTopic*> made;
    {
        // The change notices wait until the bracket closes, so the menu is read only after the
        // inner block ends.
        DeferBracket bracket(db);
        for (int i = 0; i < 210; ++i) {
            // The second name holds characters that the Menu Manager's AppendMenu treats as
            // instructions: "/" sets a command key, ";" starts a new item, "(" disables and "^"
            // sets an icon.
            CDBTopic* t = AddTopic(db, i == 1 ? "Cut/X;(Odd^0" : "T" + std::to_string(i));
            // The child is what earns a topic its submenu; the file's own topic has none and stays
            // plain.
            AddTopic(t, "child " + std::to_string(i));
            made.push_back(t);
        }
    }
    // The new file's own topic (no topics inside) is item 12; then the 210 in order, the first
    // 206 with submenus 50 to 255, the other four plain.
    MenuRef menu = Topics();
    ASSERT_EQ(CountMenuItems(menu), 11 + 1 + 210);
    EXPECT_EQ(SubmenuOf(menu, 12), 0);
    for (int i = 0; i < 210; ++i) {
        // For i = 0 this is item 13 with submenu 50; i = 205 gives item 218 with submenu 255, the
        // last id; i = 206 gives item 219 with none.
        const short item = short(13 + i);
        const short want = i < 206 ? short(50 + i) : 0;
        ASSERT_EQ(SubmenuOf(menu, item), want) << i;
        EXPECT_EQ(gMenuBar->CommandForItem(kTopics, item), doc->TopicMenuCommand(made[size_t(i)]));
        if (want) {
            // The parent is packed as menu id in the high word and item in the low word, the same
            // form as a menu choice.
            EXPECT_EQ(CEditDoc::TopicSubmenuParent(want), kTopics * 65536 + item) << i;
        }
    }
    EXPECT_EQ(CEditDoc::LastTopicSubmenu(), 255);
    // Names go in as literal text; a submenu lists its topic's child.
    EXPECT_EQ(ItemText(menu, 14), "Cut/X;(Odd^0");
    EXPECT_EQ(ItemText(gMenuBar->GetMenuRef(50), 1), "child 0");

    // Marks: the current topic's chain, bold where an item opens a submenu, a bullet elsewhere.
    auto* child = static_cast<CDBTopic*>(made[5]->GetEntry(1));
    // Showing a page inside the child makes the chain two topics deep: made[5] is item 13 + 5 = 18
    // and opens submenu 50 + 5 = 55, where the child is item 1.
    doc->GoToEntry(child->NewPage(0, nullptr, nullptr, Name("p"), 0), true, false, true);
    gMenuBar->UpdateAllMenus();
    Style style = 0;
    GetItemStyle(menu, 18, &style);
    EXPECT_EQ(style, bold);
    // The child holds a page but no topics, so it opens no submenu and gets the bullet rather than
    // bold.
    EXPECT_EQ(MarkOf(gMenuBar->GetMenuRef(55), 1), kMenuBulletMark);
    // Item 17 is made[4], a neighbour outside the chain, and must stay normal.
    GetItemStyle(menu, 17, &style);
    EXPECT_EQ(style, normal);

    // Fewer topics: the rebuild takes back what it no longer uses.
    {
        DeferBracket bracket(db);
        // Entries go from the end, so the three left are the file's own topic, T0 and the oddly
        // named one. The last two keep submenus 50 and 51.
        while (db->GetNumEntries() > 3)
            db->TrashEntry(db->GetNumEntries(), true);
    }
    EXPECT_EQ(CountMenuItems(Topics()), 11 + 3);
    EXPECT_EQ(CEditDoc::LastTopicSubmenu(), 51);
    // An index of -1 means the bartender no longer holds the menu. The first freed id and the last
    // one are checked.
    EXPECT_EQ(gMenuBar->IndexOfMenu(52), -1);
    EXPECT_EQ(gMenuBar->IndexOfMenu(255), -1);

    // The help database shown: the menu lists its topics and offers the notes back.
    EXPECT_EQ(ItemText(Topics(), 9), "Show Help");
    ASSERT_NE(doc->GetHelpDataBase(), nullptr);
    doc->ShowDatabase(doc->GetHelpDataBase());
    EXPECT_EQ(ItemText(Topics(), 9), "Show Notes");
    // Pages lying directly in the help database are not listed, so they are taken off the entry
    // count.
    EXPECT_EQ(CountMenuItems(Topics()),
        11 + doc->GetHelpDataBase()->GetNumEntries() - doc->GetHelpDataBase()->CountPages());
}

// Gives its password, or refuses.
class TestPrompt : public CPasswordPrompt {
public:
    // Always writes the same password, seven bytes with the length byte, and even when it then
    // refuses. The hex escape ends at the "s", which is no hex digit; a password starting with a
    // digit or a letter from a to f would need the literal split in two.
    bool AskPassword(bool, Str255 password) override
    {
        std::memcpy(password, "\x06secret", 7);
        return give;
    }
    void ShowWrongPassword() override { }
    bool give = true;
};

TEST_F(TopicsMenuTest, AnEncipheredTopicWhoseKeyWasNotGivenIsAPlainItem)
{
    StartApp();
    TestPrompt prompt;
    // Puts the earlier prompt back however the test ends, including on a failed ASSERT. It is
    // declared after the prompt and so destroyed before it, which keeps the global pointer from
    // outliving the object it names.
    struct Installed {
        explicit Installed(CPasswordPrompt* p)
            : previous(GetPasswordPrompt())
        {
            SetPasswordPrompt(p);
        }
        ~Installed() { SetPasswordPrompt(previous); }
        CPasswordPrompt* previous;
    } installed(&prompt);
    TestDoc* doc = OpenActive("Secret.quillbox");
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* vault = AddTopic(db, "Vault");
    AddTopic(vault, "Inner");
    ASSERT_TRUE(doc->GetNoteFile()->ChangePassword());
    vault->SetEncrypted(true);
    EXPECT_EQ(SubmenuOf(Topics(), 13), 50); // the key is there
    ASSERT_TRUE(doc->Close(false));

    // Set before the file is reopened, so that this time the key is refused. The open must still
    // succeed.
    prompt.give = false;
    TestDoc* again = nullptr;
    ASSERT_EQ(OpenNoteFile(Path("Secret.quillbox"), &again), noErr);
    RunSteps(2);
    ASSERT_TRUE(again->IsActiveDocument());
    // The topic stays listed without its key: 11 fixed items, the file's own topic and the vault.
    // Only the submenu that would show "Inner" is missing.
    ASSERT_EQ(CountMenuItems(Topics()), 13);
    EXPECT_EQ(SubmenuOf(Topics(), 13), 0);
    // Entry 1 is the file's own topic, so the vault is entry 2. It still has a command and can be
    // chosen.
    EXPECT_NE(again->TopicMenuCommand(static_cast<CDBTopic*>(again->GetNoteDataBase()->GetEntry(2))), 0);
}

TEST_F(TopicsMenuTest, TheTitleBarCopyTakesAChosenSubmenuParentAndTheItemsOfItsSubmenus)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* a = AddTopic(db, "A");
    CDBTopic* b = AddTopic(a, "B");
    CDBTopic* c = AddTopic(b, "C");
    CDBTopic* d = AddTopic(a, "D");
    ASSERT_EQ(ItemText(Topics(), 13), "A");
    // A holds B and D, and B holds C. Only A and B have topics inside, so they take submenus 50
    // and 51, while D is plain item 2 of A's submenu.
    const short subA = SubmenuOf(Topics(), 13), subB = SubmenuOf(gMenuBar->GetMenuRef(subA), 1);
    ASSERT_EQ(subA, 50);
    ASSERT_EQ(subB, 51);
    EXPECT_EQ(CEditDoc::TopicSubmenuParent(subB), subA * 65536 + 1);

    struct Case {
        long choice;
        CDBTopic* goesTo;
    };
    // The chosen topic is the current entry of its topic, and so on up to the root.
    auto currentChain = [](CDBTopic* t) {
        // Climbs from the topic to the root, which has no parent, and fails at the first level
        // where the parent's current entry is something else.
        for (; t->GetParent(); t = t->GetParent())
            if (t->GetParent()->GetEntry(t->GetParent()->GetCurrentIndex()) != t)
                return false;
        return true;
    };
    // The first case chooses A itself, an item that also opens a submenu. The last one, 51 × 65536
    // + 1 = 3342337, reaches C two submenus down.
    for (const Case& k : { Case { 1110L << 16 | 13, a }, Case { long(subA) << 16 | 2, d },
             Case { long(subB) << 16 | 1, c } }) {
        ChooseInNextPopUp(k.choice);
        doc->HandleCommand(kTopicsPopUpCommand);
        EXPECT_TRUE(currentChain(k.goesTo)) << k.choice;
    }
    // The byte C9 is the ellipsis in Mac Roman. The match also shows that "New Topic" has no mark
    // and "Rename Topic" is enabled, since either would put extra characters between the two.
    EXPECT_NE(shown.find("New Topic\xC9|Rename Topic\xC9"), std::string::npos) << shown;
    // A renamed topic's item and its submenu's title change at once.
    b->SetName(const_cast<unsigned char*>(Name("Plans/P;(x")));
    // Read with no menu update in between: the rename alone must reach both the item and the
    // submenu title, again as literal text.
    EXPECT_EQ(ItemText(gMenuBar->GetMenuRef(subA), 1), "Plans/P;(x");
    Str255 title;
    GetMenuTitle(gMenuBar->GetMenuRef(subB), title);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Plans/P;(x");
    EXPECT_EQ(GetMenuHandle(1110), nullptr); // the copy is gone
}

TEST_F(TopicsMenuTest, TwoThousandOneHundredTopicsMadeInOneRunKeepTheirCommandsInTheTopicRange)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CNoteDataBase* db = doc->GetNoteDataBase();
    std::vector<CDBTopic*> made;
    {
        DeferBracket bracket(db);
        for (int i = 0; i < 2100; ++i)
            made.push_back(AddTopic(db, "T" + std::to_string(i)));
    }
    // 2,000 items at most (the file's own topic first); every command in 10000 to 11999.
    MenuRef menu = Topics();
    ASSERT_EQ(CountMenuItems(menu), 11 + 2000);
    std::set<long> commands;
    for (short item = 12; item <= CountMenuItems(menu); ++item)
        commands.insert(gMenuBar->CommandForItem(kTopics, item));
    // The set drops duplicates and keeps order. A size of 2000 with 10000 as the lowest and 11999
    // as the highest means each number in the range is used exactly once.
    EXPECT_EQ(commands.size(), 2000u);
    EXPECT_EQ(*commands.begin(), kFirst);
    EXPECT_EQ(*commands.rbegin(), kFirst + 1999);
    // The last listed topic's identifier lies past 1,999: its command is still 11999.
    CDBTopic* last = made[1998];
    // With such an identifier, a command formed as kFirst plus the identifier would land beyond
    // 11999, so the number must come from elsewhere.
    EXPECT_GE(last->GetTopicID(), 2000u);
    EXPECT_EQ(doc->TopicMenuCommand(last), kFirst + 1999);
    // A topic that did not fit in the menu has no command, which is reported as 0.
    EXPECT_EQ(doc->TopicMenuCommand(made[2099]), 0);
    doc->HandleCommand(kFirst + 1999);
    EXPECT_EQ(db->GetEntry(db->GetCurrentIndex()), last);
}

TEST_F(TopicsMenuTest, AVanishedTopicDoesNothingAndOnlyTheActiveDocumentRebuilds)
{
    StartApp();
    TestDoc* first = OpenActive("First.quillbox");
    CNoteDataBase* db = first->GetNoteDataBase();
    CDBTopic* gone = AddTopic(db, "Gone");
    // Taken while the topic is still listed, to be sent after it has gone.
    const long command = first->TopicMenuCommand(gone);
    ASSERT_NE(command, 0);
    CDBTopic* before = db->GetCurrentTopic();
    {
        // The notices wait, so the menu still lists the topic when its command comes.
        DeferBracket bracket(db);
        db->TrashEntry(db->IndexOfEntry(gone), true);
        first->HandleCommand(command);
        EXPECT_EQ(db->GetCurrentTopic(), before);
    }
    // The bracket has closed and the notices have gone out, so the topic no longer has a command.
    EXPECT_EQ(first->TopicMenuCommand(gone), 0);

    TestDoc* second = OpenActive("Second.quillbox");
    ASSERT_FALSE(first->IsActiveDocument());
    // The text is kept for comparison; a rebuild from the wrong document would show in it.
    const std::string menu = Describe(Topics());
    AddTopic(db, "Late"); // in the document behind
    EXPECT_EQ(Describe(Topics()), menu);
    // A document that is not active resolves no topic command, not even the first, while the
    // active one resolves the same number to its own topic.
    EXPECT_EQ(first->TopicForMenuCommand(kFirst), nullptr);
    ASSERT_NE(second->TopicForMenuCommand(kFirst), nullptr);
}

TEST_F(TopicsMenuTest, TheMenuIsDimmedWhileItsWindowIsInactiveAndLeavesTheBarWithAHiddenWindow)
{
    StartApp();
    TestDoc* first = OpenActive("First.quillbox");
    // GetMenuHandle finds only installed menus, so it tells a menu in the bar from one the
    // bartender merely holds.
    auto inBar = [] { return GetMenuHandle(kTopics) != nullptr; }; // installed in the bar
    // Item 0 stands for the whole menu.
    auto enabled = [] { return IsMenuItemEnabled(Topics(), 0); };
    ASSERT_TRUE(inBar());
    EXPECT_TRUE(enabled());
    first->WindowDeactivated();
    EXPECT_FALSE(enabled());
    first->GetWindow()->Select();
    first->WindowActivated();
    EXPECT_TRUE(enabled());

    first->SetWindowShown(false);
    // Hiding and showing take effect on the menu bar as the event loop runs, so each is followed
    // by steps before the check.
    RunSteps(2);
    EXPECT_FALSE(inBar());
    first->SetWindowShown(true);
    RunSteps(2);
    EXPECT_TRUE(inBar());
    EXPECT_TRUE(enabled());

    // A window hidden behind the active one leaves the active document's menu in the bar.
    TestDoc* second = OpenActive("Second.quillbox");
    // An extra topic makes this menu's text differ from the first document's, so the comparison
    // below would notice the wrong menu in the bar.
    AddTopic(second->GetNoteDataBase(), "Second's own");
    const std::string menu = Describe(Topics());
    first->SetWindowShown(false);
    RunSteps(2);
    ASSERT_TRUE(second->IsActiveDocument());
    EXPECT_TRUE(inBar());
    EXPECT_EQ(Describe(Topics()), menu);

    // The document going takes it with it.
    ASSERT_TRUE(second->Close(false));
    RunSteps(2);
    EXPECT_FALSE(inBar());
}

TEST_F(TopicsMenuTest, ThePagesPopUpListsTheTopicsPagesAndGoesToTheChosenOne)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CDBTopic* topic = doc->GetCurrentPage()->GetParent();
    // This topic lies between the pages and must be skipped, so "Third" is item 3 of the pop-up
    // and not item 4.
    AddTopic(topic, "Not a page");
    CDBPage* unnamed = topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, Name("x"), 0);
    // An empty name must still give an item, or the later pages would move up; the expected text
    // shows it as a single space.
    unnamed->SetName(const_cast<unsigned char*>(Name("")));
    CDBPage* third = topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, Name("Third"), 0);
    Str255 firstName;
    doc->GetCurrentPage()->GetName(firstName);
    // Menu 2000, item 3.
    ChooseInNextPopUp(2000L << 16 | 3);
    doc->HandleCommand(3002);
    // The text was taken before the choice was carried out, so the bullet is still on the page
    // that was current when the pop-up opened.
    EXPECT_EQ(shown, std::string(reinterpret_cast<const char*>(firstName + 1), firstName[0]) + "[*]| |Third");
    EXPECT_EQ(doc->GetCurrentPage(), third);
    EXPECT_EQ(GetMenuHandle(2000), nullptr);
}

TEST_F(TopicsMenuTest, TheGoToPageDialogGoesOnlyToAPageOfTheTopic)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CDBPage* first = doc->GetCurrentPage();
    CDBTopic* topic = first->GetParent();
    topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, Name("Two"), 0);
    CDBPage* three
        = static_cast<CDBPage*>(topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, Name("Three"), 0));
    struct Case {
        const char* typed;
        bool cancel;
        CDBPage* shows;
    };
    // The topic has three pages, so 0 and 4 are the nearest numbers outside the range. A valid 3
    // is tried both cancelled and confirmed, to show that only the confirmed one moves.
    for (const Case& c : { Case { "0", false, first }, Case { "4", false, first }, Case { "3", true, first },
             Case { "3", false, three } }) {
        // Each case starts from the first page, so the result cannot be left over from the case
        // before.
        doc->GoToEntry(first, true, false, false);
        // Keys are queued before the command because it returns only when the dialog has closed.
        if (c.cancel) {
            qb::headless::KeyDownChar(0, c.typed[0]);
            qb::headless::KeyDownChar(kVK_Escape, 27);
        } else {
            TypeAndReturn(c.typed);
        }
        doc->HandleCommand(4002);
        EXPECT_EQ(doc->GetCurrentPage(), c.shows) << c.typed << c.cancel;
    }
    // With one page the command only beeps.
    TestDoc* other = OpenActive("Other.quillbox");
    // The count runs on through the test, so only the difference is checked. No key is queued, as
    // no dialog should open.
    const int beeps = qb::headless::BeepCount();
    other->HandleCommand(4002);
    EXPECT_EQ(qb::headless::BeepCount(), beeps + 1);
}

TEST_F(TopicsMenuTest, TheEntryNameDialogAsksWithTheNewOrRenamePromptAndAnswersOnlyOnOK)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    Str255 name;
    // Typing replaces the suggested name: the answer is "Plans" with nothing of "Untitled Topic"
    // left.
    TypeAndReturn("Plans");
    EXPECT_TRUE(doc->AskEntryName(name, Name("Untitled Topic"), true));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Plans");
    qb::headless::KeyDownChar(kVK_Escape, 27);
    // False as the last argument asks for the rename prompt. After a cancel only the result is
    // checked, not the name buffer.
    EXPECT_FALSE(doc->AskEntryName(name, Name("Old"), false));
}

TEST_F(TopicsMenuTest, TheLabelPopUpMarksMixedStatesAndAppliesTheChoice)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* topic = doc->GetCurrentPage()->GetParent();
    CDBPage* pages[3]
        = { doc->GetCurrentPage(), topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, Name("b"), 0),
              topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, Name("c"), 0) };
    // The marks count the whole selection, so anything selected beforehand would upset the "two of
    // three" results below.
    db->ClearSelected();
    for (CDBPage* p : pages)
        p->SetSelected(true);
    // The third page keeps label 0, which leaves two labels in use and both of them mixed.
    pages[0]->SetLabel(2);
    pages[1]->SetLabel(2);
    // Label 2 is item 8; the other label items and the unlocked and not encrypted items.
    ChooseInNextPopUp(5001L << 16 | 3); // label 7
    doc->HandleCommand(3011);
    // Unlike the pages pop-up and the title bar copy, this menu can still be found after it
    // closes.
    MenuRef menu = GetMenuHandle(5001);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    size_t from = 0;
    // Splits the text at each bar; the piece after the last bar is added below the loop. Vector
    // index n is menu item n + 1.
    for (size_t bar; (bar = shown.find('|', from)) != std::string::npos; from = bar + 1)
        items.push_back(shown.substr(from, bar - from));
    items.push_back(shown.substr(from));
    ASSERT_EQ(items.size(), 15u) << shown;
    EXPECT_NE(items[7].find("[-]"), std::string::npos) << shown; // label 2: two of three
    EXPECT_NE(items[0].find("[-]"), std::string::npos) << shown; // label 0: one of three
    EXPECT_EQ(items[10].find('['), std::string::npos) << shown; // nobody locked
    EXPECT_NE(items[11].find("[v]"), std::string::npos) << shown; // all unlocked
    EXPECT_NE(items[14].find("[v]"), std::string::npos) << shown; // none encrypted
    // The choice goes to the whole selection, including the pages that had another label.
    for (CDBPage* p : pages)
        EXPECT_EQ(p->GetLabel(), 7);
}

TEST_F(TopicsMenuTest, TheSortAndPrintPopUpsMarkTheStateAndSetIt)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* topics[2] = { AddTopic(db, "One"), AddTopic(db, "Two") };
    db->ClearSelected();
    for (CDBTopic* t : topics)
        t->SetSelected(true);
    // Adds the flag and keeps the topic's others.
    topics[0]->SetFlags(uint16_t(topics[0]->GetFlags() | kTopicSorted));
    // One of two sorted: item 7 mixed; choosing it sorts both.
    ChooseInNextPopUp(5002L << 16 | 7);
    doc->HandleCommand(3012);
    // The mark shows the state as the pop-up opened, before the choice sorted both topics. The
    // second pop-up then shows the full check mark left by the first.
    EXPECT_NE(shown.find("Sorted[-]"), std::string::npos) << shown;
    EXPECT_TRUE(topics[0]->IsSorted() && topics[1]->IsSorted());
    ChooseInNextPopUp(5002L << 16 | 4);
    doc->HandleCommand(3012);
    EXPECT_NE(shown.find("Sorted[v]"), std::string::npos) << shown;
    EXPECT_EQ(topics[1]->GetSortKey(), kSortByLabel);

    // The print pop-up: the scope marked, the printing commands enabled, a scope chosen.
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.printScope = 2;
    ChooseInNextPopUp(5003L << 16 | 4);
    doc->HandleCommand(3040);
    // "(-" is a disabled divider as Describe writes it. Scope 2 marks item 5, "Whole Note File",
    // and choosing item 4 gives scope 1.
    EXPECT_EQ(shown,
        "Selected Text|(-|Current Page|Current Topic|Whole Note File[*]|Selected "
        "Entries|(-|Margins\xC9|Page "
        "Setup\xC9|Print\xC9");
    EXPECT_EQ(layout.printScope, 1);
    ChooseInNextPopUp(5003L << 16 | 1);
    doc->HandleCommand(3040);
    // "Selected Text" is not a scope number of its own: it sets scope 0 together with the
    // selection-only flag.
    EXPECT_EQ(layout.printScope, 0);
    EXPECT_EQ(layout.printSelectionOnly, 1);
}

TEST_F(TopicsMenuTest, TheDatabaseInfoAndPreferencesDialogsRunAndACancelLeavesTheLayout)
{
    StartApp();
    TestDoc* doc = OpenActive("Notes.quillbox");
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    // A copy by value, not a reference, so that it keeps the state from before the dialog.
    const PageLayout before = layout;
    qb::headless::KeyDownChar(kVK_Escape, 27);
    doc->HandleCommand(1005);
    EXPECT_EQ(qb::headless::PendingInput(), 0u); // the dialog took the key
    EXPECT_EQ(std::memcmp(&before, &layout, sizeof layout), 0);
    // The second dialog is confirmed instead of cancelled; the check is only that it ran and used
    // up the key.
    qb::headless::KeyDownChar(kVK_Return, 13);
    doc->HandleCommand(1002);
    EXPECT_EQ(qb::headless::PendingInput(), 0u);
}

} // namespace
} // namespace apptest
