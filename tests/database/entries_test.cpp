// Entries: names, labels, change levels and the sort comparison.
#include "database_fixture.h"

#include "platform/resources/resources.h"

#include <cstring>

using namespace dbtest;

namespace {

// Builds the length-prefixed string that SetName takes: the count in byte 0, the characters after
// it, no terminator. The count is one byte, so name may hold at most 255 characters; nothing here
// checks that.
void SetName(CDBEntry* e, const std::string& name)
{
    Str255 s;
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
    e->SetName(s);
}

} // namespace

TEST_F(DatabaseTest, CompareOrdersByKeyThenByTheFixedTieBreaks)
{
    // The result is compared for equality, so Compare must return exactly -1, 0 or 1, not just a
    // value of the right sign.
    struct Case {
        const char* what;
        short key;
        std::string nameA, nameB;
        short labelA, labelB;
        uint32_t sizeA, sizeB;
        bool topicA, topicB;
        short expected; // sign of Compare(a, b)
    };
    // Where a label, kind or size should decide, the names are chosen to give the opposite answer,
    // so falling back to the name too early fails the case. With labels 0 and 7 the names are "b"
    // and "a": by name the result would be 1, by label it is -1. Labels run 0, then 7 down to 1.
    const Case cases[] = {
        { "names in collation order", kSortByName, "apple", "Banana", 0, 0, 0, 0, false, false, -1 },
        { "case tells apart only when all else is equal", kSortByName, "apple", "Apple", 0, 0, 0, 0, false,
            false, -1 },
        { "diacritics after the plain letter", kSortByName, "elan", "\x83lan", 0, 0, 0, 0, false, false, -1 },
        { "the same name: equal", kSortByName, "same", "same", 0, 0, 0, 0, false, false, 0 },
        { "no label sorts first", kSortByLabel, "b", "a", 0, 7, 0, 0, false, false, -1 },
        { "label 7 before label 1", kSortByLabel, "b", "a", 7, 1, 0, 0, false, false, -1 },
        { "label 1 last", kSortByLabel, "a", "b", 1, 2, 0, 0, false, false, 1 },
        { "equal labels fall back to the name", kSortByLabel, "a", "b", 3, 3, 0, 0, false, false, -1 },
        { "topics before pages", kSortByKind, "z", "a", 0, 0, 0, 0, true, false, -1 },
        { "pages by size", kSortByKind, "a", "b", 0, 0, 50, 10, false, false, 1 },
        { "equal sizes by name", kSortByKind, "a", "b", 0, 0, 10, 10, false, false, -1 },
        { "an unknown key sorts by name", 9, "b", "a", 0, 0, 0, 0, false, false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDBEntry* a = c.topicA ? static_cast<CDBEntry*>(AddTopic(db, c.nameA)) : AddPage(db, c.nameA);
        CDBEntry* b = c.topicB ? static_cast<CDBEntry*>(AddTopic(db, c.nameB)) : AddPage(db, c.nameB);
        a->SetLabel(c.labelA);
        b->SetLabel(c.labelB);
        // Text size and modification date are set through CDBPage, so topics skip both steps;
        // casting a CDBTopic to a page would be invalid.
        if (!c.topicA)
            static_cast<CDBPage*>(a)->SetTextSize(c.sizeA);
        if (!c.topicB)
            static_cast<CDBPage*>(b)->SetTextSize(c.sizeB);
        // Same dates, so only the criteria above decide.
        a->SetCreationDate(1000);
        b->SetCreationDate(1000);
        if (!c.topicA)
            static_cast<CDBPage*>(a)->SetModificationDate(1000);
        if (!c.topicB)
            static_cast<CDBPage*>(b)->SetModificationDate(1000);
        EXPECT_EQ(a->Compare(b, c.key), c.expected);
        // Swapping the operands must flip the sign, and 0 must stay 0; a sort needs this to give a
        // consistent order.
        EXPECT_EQ(b->Compare(a, c.key), -c.expected);
    }
}

TEST_F(DatabaseTest, NamesAreCutAndLockedEntriesKeepTheirs)
{
    CDBNotePage* page = AddPage(db, "page");
    Str255 longName;
    // 250 still fits the length byte but exceeds the 200 characters a name keeps. SetName shortens
    // the string in the caller's buffer, so a caller can't count on its argument being unchanged.
    longName[0] = 250;
    std::memset(longName + 1, 'x', 250);
    page->SetName(longName);
    EXPECT_EQ(longName[0], 200); // the caller's string is cut too
    EXPECT_EQ(Name(page), std::string(200, 'x'));

    page->SetLocked(true);
    SetName(page, "other");
    EXPECT_EQ(Name(page), std::string(200, 'x'));
    // A locked entry ignores a new label as silently as a new name, so the label is still the
    // initial 0.
    page->SetLabel(4);
    EXPECT_EQ(page->GetLabel(), 0);
}

TEST_F(DatabaseTest, ALabelAboveSevenIsACheck)
{
    CDBNotePage* page = AddPage(db, "page");
    // The failed check is collected in failedChecks and the test runs on. The label is refused,
    // not limited to 7, so it stays 0.
    page->SetLabel(8);
    ASSERT_EQ(failedChecks.size(), 1u);
    failedChecks.clear();
    EXPECT_EQ(page->GetLabel(), 0);
}

TEST_F(DatabaseTest, ChangeLevelsClimbAndMarkTheFileForContentOnly)
{
    CDBTopic* topic = AddTopic(db, "t");
    CDBNotePage* page = AddPage(topic, "p");
    // Adding the entries may already have raised their levels. All three are reset so that what db
    // reports below comes from the page's marks alone.
    for (CDBEntry* e :
        { static_cast<CDBEntry*>(page), static_cast<CDBEntry*>(topic), static_cast<CDBEntry*>(db) })
        e->MarkChanged(kUnchanged);
    file.touches = 0;
    page->MarkChanged(kViewChanged);
    EXPECT_EQ(db->GetChangeLevel(), kViewChanged);
    EXPECT_EQ(file.touches, 0);
    page->MarkChanged(kContentChanged);
    EXPECT_EQ(db->GetChangeLevel(), kContentChanged);
    EXPECT_GT(file.touches, 0);
    page->MarkChanged(kStructureChanged);
    file.touches = 0;
    page->MarkChanged(kContentChanged); // already at 3: the levels stay, the file is marked
    EXPECT_EQ(page->GetChangeLevel(), kStructureChanged);
    EXPECT_EQ(file.touches, 1);
}

TEST_F(DatabaseTest, NamesInsideAnEncryptedTopicAreEncipheredAndReadAsQuestionMarkWithoutTheKey)
{
    CDBTopic* topic = AddTopic(db, "secret");
    CDBNotePage* page = AddPage(topic, "hidden name");
    // Only the topic is marked; the page's name gets enciphered because UpdateNameEncryption
    // carries the setting down to the entries inside.
    topic->SetEncrypted(true);
    topic->UpdateNameEncryption(false);
    ASSERT_TRUE(page->IsNameEncrypted());
    std::string stored = page->StoredName();
    EXPECT_TRUE(dbcipher::IsEncryptedBlock(stored.data(), stored.size()));
    // The length byte is enciphered along with the name: 11 characters of "hidden name" plus 1
    // make 12.
    EXPECT_EQ(stored.size(), dbcipher::BlockSizeFor(12));

    // Without the key, reading gives a placeholder and must leave the stored block alone, or the
    // name could not come back once the key is loaded again.
    file.keyLoaded = false;
    EXPECT_EQ(Name(page), "?");
    EXPECT_EQ(page->StoredName(), stored);
    file.keyLoaded = true;
    EXPECT_EQ(Name(page), "hidden name");
}

TEST_F(DatabaseTest, EveryProgramErrorHasItsOwnMessage)
{
    // Entry (error - 999) of the program's error list.
    struct Case {
        OSErr error;
        const char* words;
    };
    const Case cases[] = {
        { 1002, "No file was chosen" },
        { 1004, "cannot be found" },
        { 1005, "holds locked entries" },
        { 1006, "password that has not been given" },
        { 1007, "could not be enciphered" },
        { 1008, "could not be deciphered" },
        { 1012, "at most 1000 pages" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Str255 text;
        // The list index follows from the error number: 1002 gives entry 3 and 1012 gives entry
        // 13. Inserting a message in the middle of the list would shift the later ones onto wrong
        // errors.
        GetIndString(text, 1025, short(c.error - 999));
        std::string message(reinterpret_cast<char*>(text + 1), text[0]);
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
    }
    // The message a refused text getter raises is the one of its error.
    CDBNotePage* page = AddPage(db, "p");
    page->SetEncrypted(true);
    file.keyLoaded = false;
    try {
        // The getter belongs to the caller, so it is deleted at once in case no exception comes.
        delete page->NewTextGetter();
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, 1006);
        // Error 1006 less 999 is 7, the same list entry that the table above checks.
        EXPECT_EQ(e.message, MakeMessageCode(1025, 7));
    }
}
