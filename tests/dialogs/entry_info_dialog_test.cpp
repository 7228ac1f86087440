// The information dialog of topics and pages on the headless backend, over a note database in
// a temporary note file: what it shows, the text counts, commands that act on the entry and
// come back through its notices, the locks that dim its items, and closing when the entry
// leaves the database.
#include "dialog_library_fixture.h"
#include "temp_note_database.h"

#include "database/DataBase.h"
#include "dialogs/DialogItemText.h"
#include "dialogs/EntryInfoDialog.h"
#include "dialogs/TextStatistics.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/appearance/appearance.h"
#include "views/Buttons.h"
#include "views/PPopupPane.h"

#include <fstream>

using namespace vtest;
using namespace dialogtest;

namespace {

struct CountCase {
    const char* text;
    long paragraphs, words, characters;
};

TEST(TextStatisticsTest, CountsParagraphsWordsAndCharacters)
{
    // Every byte counts as a character, breaks included: 8 + 2 + 5 gives 15 in the first case. A
    // paragraph counts only when it holds a word, so the five breaks between a and b make 2
    // paragraphs, and breaks alone make none.
    const CountCase cases[] = {
        { "one  two\r\rthree", 2, 3, 15 },
        { "", 0, 0, 0 },
        { "  \t lead", 1, 1, 8 }, // leading blanks add nothing
        { "a\r\r\r\n\rb", 2, 2, 7 }, // nor do repeated breaks
        { "end \r", 1, 1, 5 },
        { "\r\r", 0, 0, 2 },
        { "tab\tand\nfeed", 2, 3, 12 },
    };
    for (const CountCase& c : cases) {
        TextStatistics s = CountTextStatistics(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
        EXPECT_EQ(s.paragraphs, c.paragraphs) << c.text;
        EXPECT_EQ(s.words, c.words) << c.text;
        EXPECT_EQ(s.characters, c.characters) << c.text;
    }
}

// Adds a label menu and a temporary note database to the dialog library set-up. Tests open dialogs
// through Open, which registers them in the dialogs list; TearDown closes whatever a test leaves
// open.
class EntryInfoDialogTest : public DialogLibraryTest {
protected:
    void SetUp() override
    {
        DialogLibraryTest::SetUp();
        // The application's label menu: "None", then labels 7 down to 1.
        gMenuBar->NewMenu(kLabelMenuID, PName("Label"), false);
        short after = 0;
        // The item order differs from the label numbers: "None" is item 1, label 7 is item 2 and
        // label 1 is item 8. The tests therefore compare commands, not item numbers.
        for (short label : { 0, 7, 6, 5, 4, 3, 2, 1 }) {
            Str255 name;
            RGBColor colour;
            GetLabel(label, &colour, name);
            // Each item goes in after the one before it; 0 stands for the top of the menu.
            gMenuBar->InsertCommandItem(cmdFirstLabel + label, name, kLabelMenuID, after++);
        }
        notes = std::make_unique<TempNoteDataBase>();
    }
    void TearDown() override
    {
        // Deleting a dialog takes it out of the list, so the first item is always the next one to
        // go. The dialogs must go before the database whose entries they show, and before the menu
        // their popups use.
        while (dialogs.GetNumItems() > 0)
            delete dialogs.ItemAt(1);
        notes.reset();
        gMenuBar->RemoveMenu(kLabelMenuID);
        DialogLibraryTest::TearDown();
    }
    CDlogInfo* Open(CDBEntry* entry) { return ShowEntryInfoDialog(nullptr, &dialogs, entry, nullptr); }
    // Goes by the list and not through the dialog, because the pointer may refer to a deleted
    // object once the dialog has closed.
    bool IsOpen(CDlogInfo* dialog) { return dialogs.FindIndex(dialog) >= 0; }
    static CCheckBox* Box(CDlogInfo* d, long item) { return Find<CCheckBox>(d, item); }
    static CPPopupPane* Popup(CDlogInfo* d) { return Find<CPPopupPane>(d, kInfoLabelItem); }
    // Joins paragraphs, words and characters in that order, such as "2 3 15".
    static std::string Counts(CDlogInfo* d)
    {
        return ItemTextUTF8(d, kInfoParagraphsItem) + " " + ItemTextUTF8(d, kInfoWordsItem) + " "
            + ItemTextUTF8(d, kInfoCharactersItem);
    }
    static std::string Title(CDlogInfo* d)
    {
        Str255 title;
        d->GetWindow()->GetTitle(title);
        // title[0] holds the length and the text starts at title[1].
        return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
    }

    std::unique_ptr<TempNoteDataBase> notes;
    CList<CDlogInfo> dialogs { 3 };
};

} // namespace

TEST_F(EntryInfoDialogTest, PageShowsItsTopicDatesAndStoredTextCounts)
{
    CDBTopic* recipes = notes->Topic(notes->db.get(), "Recipes");
    CDBPage* page = notes->Page(recipes, "Soup", "one  two\r\rthree");
    CDlogInfo* dialog = Open(page);
    EXPECT_EQ(Title(dialog), "Info: Soup");
    EXPECT_EQ(ItemTextUTF8(dialog, kInfoParentItem), "Recipes");
    EXPECT_FALSE(ItemTextUTF8(dialog, kInfoCreatedItem).empty());
    EXPECT_EQ(Counts(dialog), "2 3 15");
    // A second request for the same entry returns the dialog that is already open.
    EXPECT_EQ(Open(page), dialog); // one dialog per entry
    EXPECT_EQ(dialogs.GetNumItems(), 1);
    // The document's live text replaces the stored one.
    Handle live = NewHandle(4);
    // Four bytes without a terminator: one paragraph, two words, and four characters with the
    // space and the break.
    std::memcpy(*live, "a b\r", 4);
    dialog->ShowTextCounts(live);
    // The caller keeps the handle; the counts are taken during the call and stay after the handle
    // is gone.
    DisposeHandle(live);
    EXPECT_EQ(Counts(dialog), "1 2 4");

    CDlogInfo* topicDialog = Open(recipes);
    EXPECT_EQ(ItemTextUTF8(topicDialog, kInfoCountItem), "1");
    // The open topic dialog is not touched here; the new page reaches its count through a notice.
    notes->Page(recipes, "Bread", "");
    EXPECT_EQ(ItemTextUTF8(topicDialog, kInfoCountItem), "2");
    // One rename has to reach two dialogs: the parent name in the page's and the title of the
    // topic's own.
    recipes->SetName(PName("Cooking"));
    EXPECT_EQ(ItemTextUTF8(dialog, kInfoParentItem), "Cooking");
    EXPECT_EQ(Title(topicDialog), "Info: Cooking");
}

TEST_F(EntryInfoDialogTest, APageOfAnotherFileKindCountsNothing)
{
    std::string path = notes->folder.Path() + "/blob.bin";
    // The length of 12 is given because the data starts with a zero byte. The temporary stream
    // closes at the end of the statement, so the file is complete before its FSSpec is made.
    std::ofstream(path, std::ios::binary) << std::string("\x00\x01\x02 binary \xFF", 12);
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(path, spec), noErr);
    CDBPage* page = notes->db->NewFileAliasPage(0, &spec, nullptr, false);
    ASSERT_NE(page, nullptr);
    // Checks the premise first, since the zeros below are expected only of a page whose file kind
    // is not 2.
    ASSERT_NE(page->GetFileKind(), 2);
    CDlogInfo* dialog = Open(page);
    EXPECT_EQ(Counts(dialog), "0 0 0");
    Handle text = NewHandle(3);
    std::memcpy(*text, "a b", 3);
    // This text would count as 1 2 3 for a text page; here the dialog must ignore even live text.
    dialog->ShowTextCounts(text);
    DisposeHandle(text);
    EXPECT_EQ(Counts(dialog), "0 0 0");
}

TEST_F(EntryInfoDialogTest, LabelCommandsActOnTheEntryAndComeBackThroughNotices)
{
    CDBTopic* topic = notes->Topic(notes->db.get(), "Topic");
    CDBPage* page = notes->Page(topic, "Page", "");
    // Pages and topics go through the same steps. The casts give the list a single element type.
    for (CDBEntry* entry : { static_cast<CDBEntry*>(page), static_cast<CDBEntry*>(topic) }) {
        CDlogInfo* dialog = Open(entry);
        for (short label = 0; label <= 7; ++label) {
            dialog->HandleCommand(cmdFirstLabel + label);
            EXPECT_EQ(entry->GetLabel(), label);
            // The popup's item is turned back into its command because item order and label order
            // differ.
            EXPECT_EQ(gMenuBar->CommandForItem(kLabelMenuID, Popup(dialog)->GetCurrentItem()),
                cmdFirstLabel + label);
        }
        // A change made directly on the entry must move the popup as well, without a command to
        // the dialog.
        entry->SetLabel(3); // from elsewhere
        EXPECT_EQ(gMenuBar->CommandForItem(kLabelMenuID, Popup(dialog)->GetCurrentItem()), cmdFirstLabel + 3);
    }
}

// One run of the test below: topic selects the kind of entry, and the two commands are those of
// that kind.
struct ToggleCase {
    bool topic;
    long lockCommand, encryptCommand;
};

TEST_F(EntryInfoDialogTest, LockAndEncryptToggleTheEntryAndDimItsItems)
{
    for (ToggleCase c : { ToggleCase { false, cmdPageLocked, cmdPageEncrypted },
             ToggleCase { true, cmdTopicLocked, cmdTopicEncrypted } }) {
        CDBTopic* parent = notes->Topic(notes->db.get(), "Parent");
        CDBEntry* entry = c.topic ? static_cast<CDBEntry*>(notes->Topic(parent, "Topic"))
                                  : static_cast<CDBEntry*>(notes->Page(parent, "Page", "x"));
        CDlogInfo* dialog = Open(entry);
        EXPECT_TRUE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
        // Encrypting comes before locking, because a locked entry refuses the change.
        dialog->HandleCommand(c.encryptCommand);
        EXPECT_TRUE(entry->IsEncrypted());
        EXPECT_EQ(Box(dialog, kInfoEncryptedItem)->GetValue(), 1);
        dialog->HandleCommand(c.lockCommand);
        EXPECT_TRUE(entry->GetLocked());
        EXPECT_EQ(Box(dialog, kInfoLockedItem)->GetValue(), 1);
        EXPECT_FALSE(Popup(dialog)->GetActiveFlag());
        EXPECT_FALSE(Box(dialog, kInfoEncryptedItem)->GetActiveFlag());
        // The command is sent straight to the dialog, past the dimmed box, so the refusal cannot
        // depend on the dimming alone.
        dialog->HandleCommand(c.encryptCommand); // refused while locked
        EXPECT_TRUE(entry->IsEncrypted());
        EXPECT_EQ(Box(dialog, kInfoEncryptedItem)->GetValue(), 1);
        entry->SetLocked(false); // from elsewhere
        EXPECT_EQ(Box(dialog, kInfoLockedItem)->GetValue(), 0);
        EXPECT_TRUE(Popup(dialog)->GetActiveFlag());
        // The command that was refused above works again once the lock is off, and clears the
        // encryption.
        dialog->HandleCommand(c.encryptCommand);
        EXPECT_FALSE(entry->IsEncrypted());

        // Locking the parent dims the entry's own lock, and unlocking it brings it back.
        parent->SetLocked(true);
        EXPECT_FALSE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
        EXPECT_FALSE(Popup(dialog)->GetActiveFlag());
        // The entry was not locked itself, so nothing remains of the parent's lock when that is
        // lifted.
        parent->SetLocked(false);
        EXPECT_TRUE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
        EXPECT_TRUE(Popup(dialog)->GetActiveFlag());
    }
}

TEST_F(EntryInfoDialogTest, ALockAboveTheParentDimsTheLockedBox)
{
    CDBTopic* outer = notes->Topic(notes->db.get(), "Outer");
    CDBTopic* inner = notes->Topic(outer, "Inner");
    CDlogInfo* dialog = Open(notes->Page(inner, "Page", ""));
    // The lock is two levels above the page, so the dialog has to notice changes beyond the direct
    // parent.
    outer->SetLocked(true);
    EXPECT_FALSE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
    // The box shows the lock in effect: it is ticked although the page itself was never locked,
    // and dimmed because it cannot be changed here.
    EXPECT_EQ(Box(dialog, kInfoLockedItem)->GetValue(), 1);
    outer->SetLocked(false);
    EXPECT_TRUE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
    // The whole database locked (as a read-only file is) dims everything.
    notes->db->Lock();
    EXPECT_FALSE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
    EXPECT_FALSE(Popup(dialog)->GetActiveFlag());
    EXPECT_FALSE(Box(dialog, kInfoEncryptedItem)->GetActiveFlag());
    notes->db->Unlock();
    EXPECT_TRUE(Popup(dialog)->GetActiveFlag());
}

TEST_F(EntryInfoDialogTest, ADialogClosesWhenItsEntryLeavesByAnyRoute)
{
    // Outer holds Inner, which holds Deep; Other lies beside them and shows that unrelated dialogs
    // stay open.
    CDBTopic* outer = notes->Topic(notes->db.get(), "Outer");
    CDBTopic* inner = notes->Topic(outer, "Inner");
    CDBPage* deep = notes->Page(inner, "Deep", "");
    CDBPage* other = notes->Page(notes->db.get(), "Other", "");
    CDlogInfo* pageDialog = Open(deep);
    CDlogInfo* innerDialog = Open(inner);
    CDlogInfo* otherDialog = Open(other);
    // An ancestor trashed takes both dialogs below it.
    notes->db->TrashEntry(outer->GetIndexInParent(), true);
    EXPECT_FALSE(IsOpen(pageDialog));
    EXPECT_FALSE(IsOpen(innerDialog));
    EXPECT_TRUE(IsOpen(otherDialog));
    // The index is asked for at the moment of use, since trashing Outer has changed the positions
    // in the database.
    notes->db->TrashEntry(other->GetIndexInParent(), true);
    EXPECT_FALSE(IsOpen(otherDialog));

    // Inside a deferral bracket the database sends one merged notice.
    CDBTopic* held = notes->Topic(notes->db.get(), "Held");
    CDBTopic* below = notes->Topic(held, "Below");
    // The page is two levels below the topic that will be trashed, so the merged notice does not
    // name its parent.
    CDlogInfo* heldDialog = Open(notes->Page(below, "Page", ""));
    {
        // Notices are held back until the bracket is destroyed at the end of the block, so the
        // dialog can be checked only after it.
        DeferBracket bracket(notes->db.get());
        notes->db->TrashEntry(held->GetIndexInParent(), true);
        // A second change in the same bracket makes the merged notice cover more than the
        // trashing.
        notes->Page(notes->db.get(), "New", "");
    }
    EXPECT_FALSE(IsOpen(heldDialog));

    // A dialog on an entry of the trash closes when its data is deleted, also from above.
    CDlogInfo* inTrash = Open(deep);
    CDlogInfo* topicInTrash = Open(inner);
    // Called on Outer only, yet the dialogs of both entries below it must close.
    outer->DeleteData();
    EXPECT_FALSE(IsOpen(inTrash));
    EXPECT_FALSE(IsOpen(topicInTrash));
    EXPECT_EQ(dialogs.GetNumItems(), 0);
}

TEST_F(EntryInfoDialogTest, APageMovedToAnotherTopicFollowsItsNewTopic)
{
    CDBTopic* from = notes->Topic(notes->db.get(), "From");
    CDBTopic* to = notes->Topic(notes->db.get(), "To");
    CDBPage* page = notes->Page(from, "Page", "");
    CDlogInfo* dialog = Open(page);
    // The dialog stays open: a move within the database is not a departure, and the parent name
    // changes to the new topic.
    from->MoveEntry(page->GetIndexInParent(), 1, to);
    EXPECT_EQ(ItemTextUTF8(dialog, kInfoParentItem), "To");
    // A dialog still tied to its old parent would dim its box here; after the move only To and the
    // topics above it count.
    from->SetLocked(true); // the old topic no longer matters
    EXPECT_TRUE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
    to->SetLocked(true);
    EXPECT_FALSE(Box(dialog, kInfoLockedItem)->GetActiveFlag());
}
