// Moving through the tree with the arrow keys while the outline is shown, going to entries of
// a note file whose password was not given, and the database buttons following the shown
// database.
#include "app_fixture.h"

#include "app/DocButtons.h"
#include "app/DocWindow.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/HelpDataBase.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "platform/text/pstring.h"

#include <cstring>

namespace apptest {
namespace {

using qb::text::PStr;

constexpr char kLeft = 28, kRight = 29;

CDBPage* NotePage(CDBTopic* topic, const std::string& name)
{
    CFlavoredMemoryText body("x");
    return topic->NewPage(topic->GetNumEntries(), nullptr, &body, PStr(name).s, 0);
}

CDBTopic* AddTopic(CDBTopic* in, const std::string& name)
{
    return in->NewTopic(in->GetNumEntries(), nullptr, PStr(name).s, false);
}

void SetExpanded(CDBTopic* topic, bool on)
{
    topic->SetFlags(
        on ? uint16_t(topic->GetFlags() | kTopicExpanded) : uint16_t(topic->GetFlags() & ~kTopicExpanded));
}

// Gives its password, or refuses; counts the questions.
class TestPrompt : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 password) override
    {
        ++asked;
        std::memcpy(password, "\x06secret", 7);
        return give;
    }
    void ShowWrongPassword() override { }
    bool give = true;
    int asked = 0;
};

class NavigationTest : public AppTest {
protected:
    void TearDown() override
    {
        SetPasswordPrompt(previousPrompt);
        AppTest::TearDown();
    }
    TestPrompt prompt;
    CPasswordPrompt* previousPrompt = GetPasswordPrompt();
};

TEST_F(NavigationTest, SideArrowsOpenAndCloseTopicsAsTheOutlineShowsThem)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("keys.quillbox"));
    ASSERT_NE(doc, nullptr);
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* outer = AddTopic(db, "Outer");
    CDBTopic* inner = AddTopic(outer, "Inner");
    CDBPage* page = NotePage(inner, "Deep page");
    doc->GoToEntry(page, true, false, true);
    if (!doc->IsBrowserShown())
        doc->ToggleBrowser(false);
    ASSERT_TRUE(doc->IsBrowserShown());
    ASSERT_TRUE(outer->IsExpanded() && inner->IsExpanded());

    // Left on a collapsed topic collapses its parent, which the outline then selects.
    SetExpanded(inner, false);
    db->ClearSelected();
    db->SelectCurrentEntry();
    ASSERT_TRUE(inner->IsSelected());
    doc->NavigateByKey(kLeft, 0, false);
    EXPECT_FALSE(outer->IsExpanded());
    EXPECT_TRUE(outer->IsSelected());
    EXPECT_FALSE(inner->IsSelected());

    // Option-right opens it with every topic below it; the page is shown and selected again.
    doc->NavigateByKey(kRight, optionKey, false);
    EXPECT_TRUE(outer->IsExpanded());
    EXPECT_TRUE(inner->IsExpanded());
    EXPECT_TRUE(page->IsSelected());
    EXPECT_EQ(doc->GetCurrentPage(), page);

    // Left on the outline's top node: the top moves up to its parent and the topic closes.
    doc->GoToEntry(NotePage(outer, "Outer page"), true, false, false);
    db->SetCurrentTopic(outer);
    db->ClearSelected();
    outer->SetSelected(true);
    doc->NavigateByKey(kLeft, 0, false);
    EXPECT_EQ(db->GetCurrentTopic(), static_cast<CDBTopic*>(db));
    EXPECT_FALSE(outer->IsExpanded());
}

TEST_F(NavigationTest, SettingFlagsDeepPassesOverPagesAndKeepsTheCurrentTopic)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("flags.quillbox"));
    ASSERT_NE(doc, nullptr);
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* a = AddTopic(db, "A");
    CDBTopic* b = AddTopic(a, "B");
    CDBTopic* c = AddTopic(b, "C");
    CDBPage* page = NotePage(b, "Page");
    for (CDBTopic* t : { a, b, c })
        SetExpanded(t, true);

    db->SetCurrentTopic(b);
    doc->SetFlagsRecursive(a, false, true);
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_TRUE(b->IsExpanded()); // the database's current topic
    EXPECT_FALSE(c->IsExpanded());
    doc->SetFlagsRecursive(page, true, true); // a page: nothing
    doc->SetFlagsRecursive(a, true, false); // not deep: A alone
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_FALSE(c->IsExpanded());
}

TEST_F(NavigationTest, ATopicWhoseCurrentPageIsEncipheredGoesToItsFirstReadablePageWithoutAsking)
{
    StartApp();
    SetPasswordPrompt(&prompt);
    TestDoc* doc = NewNoteFile(Path("secret.quillbox"));
    ASSERT_NE(doc, nullptr);
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* topic = AddTopic(db, "Mixed");
    CDBPage* hidden = NotePage(topic, "Hidden");
    NotePage(topic, "Open");
    ASSERT_TRUE(doc->GetNoteFile()->ChangePassword());
    hidden->SetEncrypted(true);
    doc->GoToEntry(hidden, false, false, false);
    ASSERT_TRUE(doc->Close(false));

    prompt.give = false;
    prompt.asked = 0;
    TestDoc* again = nullptr;
    ASSERT_EQ(OpenNoteFile(Path("secret.quillbox"), &again), noErr);
    CNoteDataBase* db2 = again->GetNoteDataBase();
    CDBTopic* mixed = static_cast<CDBTopic*>(db2->GetEntry(db2->GetNumEntries()));
    ASSERT_TRUE(mixed->IsTopic());
    prompt.asked = 0;
    again->GoToEntry(mixed, true, false, false);
    EXPECT_EQ(prompt.asked, 0);
    ASSERT_NE(again->GetCurrentPage(), nullptr);
    EXPECT_EQ(again->GetCurrentPage(), mixed->GetEntry(2));

    // The enciphered page itself, silently: nothing happens and nothing is asked.
    again->GoToEntry(mixed->GetEntry(1), true, true, false);
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_EQ(again->GetCurrentPage(), mixed->GetEntry(2));
}

TEST_F(NavigationTest, TheDatabaseButtonOfTheShownDatabaseIsDown)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("buttons.quillbox"));
    ASSERT_NE(doc, nullptr);
    auto downButtons = [&] {
        std::string out;
        for (CDocDBButton* b : doc->GetPanes().dataBaseButtons)
            out += b && b->IsToggled() ? '1' : '0';
        return out;
    };
    EXPECT_EQ(downButtons(), "10000");
    doc->ShowDatabase(doc->GetHelpDataBase());
    EXPECT_EQ(downButtons(), "00100");
    doc->ShowDatabase(doc->GetNoteDataBase());
    EXPECT_EQ(downButtons(), "10000");
}

// A database whose showing fails, as an enciphered one does when its password is refused.
class RefusingDataBase : public CDataBase {
public:
    void SetShown(bool shown) override
    {
        if (shown)
            RaiseError(userCanceledErr);
        CDataBase::SetShown(shown);
    }
};

TEST_F(NavigationTest, ADatabaseThatCannotBeShownLeavesTheOldOneShown)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("refused.quillbox"));
    ASSERT_NE(doc, nullptr);
    CNoteDataBase* notes = doc->GetNoteDataBase();
    CDBPage* page = doc->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    {
        RefusingDataBase other;
        other.InitDataBase(doc->GetNoteFile(), PStr("Other").s);
        EXPECT_THROW(doc->ShowDatabase(&other), CException);
        EXPECT_EQ(doc->GetShownDataBase(), static_cast<CDataBase*>(notes));
        EXPECT_TRUE(notes->IsShown());
        EXPECT_EQ(doc->GetCurrentPage(), page);
        EXPECT_TRUE(doc->GetPanes().dataBaseButtons[0]->IsToggled());
    }
    // The document still hears the notes: a new page there becomes its page.
    CDBPage* added = NotePage(page->GetParent(), "Added");
    doc->GoToEntry(added, true, false, false);
    EXPECT_EQ(doc->GetCurrentPage(), added);
    doc->ShowDatabase(doc->GetHelpDataBase());
    EXPECT_EQ(doc->GetShownDataBase(), static_cast<CDataBase*>(doc->GetHelpDataBase()));
}

} // namespace
} // namespace apptest
