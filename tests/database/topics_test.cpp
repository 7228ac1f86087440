// Topics: sorted insertion, sorting and unsorting, locks, counts, moves and common ancestors.
#include "database_fixture.h"

#include <memory>
#include <set>

using namespace dbtest;

namespace {

// A page that stands for another one: it brings no page of its own.
class AliasPage : public CDBNotePage {
public:
    // The counting and page limit tests below depend on this answer: an alias counts as an entry
    // but not as a page.
    bool IsAlias() const override { return true; }
    int16_t GetKindTag() const override { return kKindPageAlias; }
};

} // namespace

TEST_F(DatabaseTest, AddingPutsEntriesAtTheIndexOrAtTheirSortedPlace)
{
    // Without an index a page goes to the end, which gives b, a; index 0 then puts c before both.
    CDBTopic* plain = AddTopic(db, "plain");
    AddPage(plain, "b");
    AddPage(plain, "a");
    AddPage(plain, "c", 0); // index 0: at the front
    EXPECT_EQ(Names(plain), (std::vector<std::string> { "c", "b", "a" }));

    CDBTopic* sorted = AddTopic(db, "sorted");
    // SetFlags replaces the whole set, so the flags in force are read first and the new one is
    // added to them.
    sorted->SetFlags(sorted->GetFlags() | kTopicSorted);
    AddPage(sorted, "m");
    // A sorted topic ignores the index: z is asked for at the front but ends last, and a is asked
    // for after the first entry but ends first.
    AddPage(sorted, "z", 0);
    AddPage(sorted, "a", 1);
    EXPECT_EQ(Names(sorted), (std::vector<std::string> { "a", "m", "z" }));
}

TEST_F(DatabaseTest, UnsortingRestoresTheOrderWithLaterEntriesAtTheEnd)
{
    CDBTopic* t = AddTopic(db, "t");
    for (const char* n : { "delta", "alpha", "charlie" })
        AddPage(t, n);
    t->SetFlags(t->GetFlags() | kTopicSorted);
    EXPECT_EQ(Names(t), (std::vector<std::string> { "alpha", "charlie", "delta" }));
    AddPage(t, "bravo");
    EXPECT_EQ(Names(t), (std::vector<std::string> { "alpha", "bravo", "charlie", "delta" }));
    // Drops the notices sent while the topic was being filled, so that the count below covers the
    // unsorting alone.
    listener.notices.clear();
    // The topic still knows the order delta, alpha, charlie from before the sorting. bravo came
    // while it was sorted and has no earlier place, so it follows them.
    t->SetFlags(t->GetFlags() & ~kTopicSorted);
    EXPECT_EQ(Names(t), (std::vector<std::string> { "delta", "alpha", "charlie", "bravo" }));
    // The moves of the unsorting reach the listeners as one notice of the topic.
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(CodeText(listener.notices[0].code), "DAB2");
    EXPECT_EQ(listener.notices[0].info.entry1, t);
}

TEST_F(DatabaseTest, ARenameInASortedTopicMovesTheEntry)
{
    CDBTopic* t = AddTopic(db, "t");
    t->SetFlags(t->GetFlags() | kTopicSorted);
    AddPage(t, "b");
    CDBNotePage* c = AddPage(t, "c");
    // A Pascal string: the first byte is the length, here 1.
    Str255 a = { 1, 'a' };
    // Renaming c to a moves the entry from second to first place without any call to the topic.
    c->SetName(a);
    EXPECT_EQ(Names(t), (std::vector<std::string> { "a", "b" }));
}

TEST_F(DatabaseTest, ALockedParentKeepsTheLockAndEncryptionOfItsEntries)
{
    CDBTopic* outer = AddTopic(db, "outer");
    CDBTopic* inner = AddTopic(outer, "inner");
    CDBNotePage* page = AddPage(inner, "p");
    // Only outer is locked, but inner reports itself locked through its parent.
    outer->SetLocked(true);
    EXPECT_TRUE(inner->GetLocked());
    // The two bits are dropped without an error. GetFlags therefore shows none of the parent's
    // lock, whereas GetLocked takes it into account.
    inner->SetFlags(inner->GetFlags() | kTopicLocked | kTopicEncrypted);
    EXPECT_EQ(inner->GetFlags() & (kTopicLocked | kTopicEncrypted), 0);
    page->SetFlags(page->GetFlags() | kPageLocked | kPageEncrypted);
    EXPECT_EQ(page->GetFlags() & (kPageLocked | kPageEncrypted), 0);
    // Nothing is made in a locked topic; sorting does nothing.
    EXPECT_EQ(AddPage(inner, "q"), nullptr);
    EXPECT_EQ(AddTopic(inner, "t"), nullptr);
    // A topic normally takes over the entry it is given. As this call is refused, the unique_ptr
    // remains the owner and frees the page.
    auto refused = std::make_unique<CDBNotePage>();
    inner->AddEntry(0, refused.get(), false); // a calling error; the entry stays ours
    ASSERT_EQ(failedChecks.size(), 1u);
    // The failed check was expected, so it is taken off the list again.
    failedChecks.clear();
}

TEST_F(DatabaseTest, CountsLeaveOutTopicsAndAliases)
{
    CDBTopic* t = AddTopic(db, "t");
    AddPage(t, "p1");
    AddPage(AddTopic(t, "sub"), "p2");
    auto* alias = new AliasPage;
    // An entry made by hand needs Init with its file and parent before AddEntry; NewPage and
    // NewTopic are not involved here.
    alias->Init(&file, t);
    t->AddEntry(0, alias, false);
    long pages = 0;
    // The result counts everything that is not a topic, at any depth: p1, p2 and the alias make 3.
    // The pages counter leaves out the alias and gives 2.
    EXPECT_EQ(db->CountEntries(&pages), 3);
    EXPECT_EQ(pages, 2);
    // Looks at one level only: p1 and the alias count, while sub and the p2 inside it do not.
    EXPECT_EQ(t->CountPages(), 2); // its own non-topic entries
}

TEST_F(DatabaseTest, ThePageLimitCountsWhatAnOperationAdds)
{
    // The limit is lifted while 999 pages go in and is back in force for the thousandth, which is
    // still allowed.
    db->MarkUnlimited(true);
    for (int i = 0; i < 999; ++i)
        AddPage(db, "p");
    db->MarkUnlimited(false);
    EXPECT_NE(AddPage(db, "the thousandth"), nullptr);
    // An alias brings no page: it may join a database of 1,000 pages.
    auto* alias = new AliasPage;
    alias->Init(&file, db);
    EXPECT_NO_THROW(db->AddEntry(0, alias, false));
    // Taken after the alias has joined and just before the refused page, so any difference later
    // comes from that page.
    size_t records = file.texts.size(), extRecords = file.ext.size(), ids = file.ids.size();
    try {
        AddPage(db, "one too many");
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, 1012);
    }
    // The refused page leaves neither records nor an identifier behind.
    EXPECT_EQ(file.texts.size(), records);
    EXPECT_EQ(file.ext.size(), extRecords);
    EXPECT_EQ(file.ids.size(), ids);
    // The database now holds 1,001 entries, but the alias is not one of the 1,000 pages.
    long pages = 0;
    db->CountEntries(&pages);
    EXPECT_EQ(pages, 1000);
}

TEST_F(DatabaseTest, AnEmptyTopicCannotBeExpandedAndLosingItsLastEntryCollapsesIt)
{
    CDBTopic* from = AddTopic(db, "from");
    CDBTopic* to = AddTopic(db, "to");
    // The flag is dropped because the topic is empty. The same call succeeds below once the topic
    // has a page.
    from->SetFlags(from->GetFlags() | kTopicExpanded);
    EXPECT_FALSE(from->IsExpanded());
    AddPage(from, "only");
    from->SetFlags(from->GetFlags() | kTopicExpanded);
    EXPECT_TRUE(from->IsExpanded());
    // Entry indices start at 1, so this takes the only entry away and from collapses by itself.
    from->MoveEntry(1, 1, to);
    EXPECT_FALSE(from->IsExpanded());
    EXPECT_EQ(Names(to), (std::vector<std::string> { "only" }));
}

TEST_F(DatabaseTest, MovingTheCurrentTopicMakesItsOldParentCurrent)
{
    CDBTopic* parent = AddTopic(db, "parent");
    CDBTopic* moved = AddTopic(parent, "moved");
    CDBTopic* other = AddTopic(db, "other");
    AddPage(other, "x");
    // The current topic does not follow moved into other; the selection stays where the topic used
    // to be.
    db->SetCurrentTopic(moved);
    parent->MoveEntry(1, 1, other);
    EXPECT_EQ(db->GetCurrentTopic(), parent);
}

TEST_F(DatabaseTest, CurrentIndexFollowsItsEntryThroughMoves)
{
    CDBTopic* t = AddTopic(db, "t");
    for (const char* n : { "1", "2", "3", "4" })
        AddPage(t, n);
    t->SetCurrentEntry(3);
    // The order becomes 3, 1, 2, 4, and the current entry goes from index 3 to 1.
    t->MoveEntryWithin(3, 1);
    EXPECT_EQ(t->GetCurrentIndex(), 1);
    // Now 4 goes to the front, giving 4, 3, 1, 2. The current entry did not move itself but is
    // pushed to index 2.
    t->MoveEntryWithin(4, 1);
    EXPECT_EQ(t->GetCurrentIndex(), 2);
    EXPECT_EQ(Name(t->GetEntry(t->GetCurrentIndex())), "3");
}

TEST_F(DatabaseTest, FindCommonTopicWorksAtAnyDepth)
{
    CDBTopic* common = AddTopic(db, "common");
    CDBTopic* deep = common;
    // Forty nested topics put the two pages at very different depths, and the search is tried in
    // both argument orders.
    for (int i = 0; i < 40; ++i)
        deep = AddTopic(deep, "level");
    CDBNotePage* below = AddPage(deep, "deep page");
    CDBTopic* side = AddTopic(common, "side");
    CDBNotePage* near = AddPage(side, "near page");
    EXPECT_EQ(FindCommonTopic(near, below), common);
    EXPECT_EQ(FindCommonTopic(below, near), common);
    // A topic counts as its own ancestor: for a page and the topic that holds it, the answer is
    // that topic.
    EXPECT_EQ(FindCommonTopic(below, deep), deep);
    CDBNotePage* top = AddPage(db, "top");
    // The database is itself the topmost topic, so a common topic is found even for a page that
    // lies directly in it.
    EXPECT_EQ(FindCommonTopic(top, below), db);
}

TEST_F(DatabaseTest, TopicIdentifiersAre32BitAndNeverRepeat)
{
    // The operand of sizeof is not evaluated, so this makes no topic and uses up no identifier.
    static_assert(sizeof(CDBTopic().GetTopicID()) == 4);
    std::set<uint32_t> ids;
    for (int i = 0; i < 40000; ++i) { // more than a 16-bit counter holds
        // Each topic is gone before the next is made, so an identifier that was given out again
        // after its topic's end would leave the set short of 40,000.
        CDBTopic t;
        ids.insert(t.GetTopicID());
    }
    EXPECT_EQ(ids.size(), 40000u);
    CDBTopic* found = AddTopic(AddTopic(db, "a"), "b");
    EXPECT_EQ(db->FindTopicByID(found->GetTopicID()), found);
}

TEST_F(DatabaseTest, AddingAndMakingCurrentInAShownTopicShowsAndSelectsTheEntry)
{
    db->SetShown(true);
    CDBNotePage* first = AddPage(db, "first");
    db->SetCurrentEntry(1);
    EXPECT_TRUE(first->IsShown());
    Str255 name = { 6, 's', 'e', 'c', 'o', 'n', 'd' };
    // Placed after entry 1 and made current in one call. Since the topic is shown, first has to be
    // hidden and second shown and selected.
    CDBPage* second = db->NewPage(1, nullptr, nullptr, name, kMakeCurrent);
    EXPECT_FALSE(first->IsShown());
    EXPECT_TRUE(second->IsShown());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(db->GetCurrentPage(), second);
}

TEST_F(DatabaseTest, StatisticsCountTheMarkedEntries)
{
    CDBTopic* t = AddTopic(db, "t");
    CDBNotePage* p = AddPage(t, "p");
    // Selection is the one mark set on both entries, t here and p below, which is why
    // attributes[12] is 2.
    t->SetFlags(t->GetFlags() | kTopicSorted | kTopicSelected);
    t->SetSortKey(kSortByLabel);
    // p carries label 5 and t none, so attributes[5] and attributes[0] are 1 each.
    p->SetLabel(5);
    p->SetLocked(true);
    p->SetSelected(true);
    // The arrays are not initialised here; GatherStatistics has to clear them before it counts.
    int16_t kinds[5], attributes[16], topics[9];
    db->GatherStatistics(kinds, attributes, topics);
    // The database is a topic as well but is not included: only t and p are counted.
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[1], 1);
    EXPECT_EQ(attributes[5], 1);
    EXPECT_EQ(attributes[0], 1);
    EXPECT_EQ(attributes[8], 1);
    EXPECT_EQ(attributes[9], 1);
    EXPECT_EQ(attributes[12], 2);
    EXPECT_EQ(topics[kSortByLabel], 1);
    EXPECT_EQ(topics[5], 1);
    EXPECT_EQ(topics[6], 1);
}

TEST_F(DatabaseTest, ACopyOfATopicThatFailsLeavesNoRecordsBehind)
{
    MemoryNoteFile otherFile;
    otherFile.keyID = 5;
    // Declared after its file, so it is destroyed first, while the file still exists.
    CDataBase other;
    Str255 otherName = { 5, 'O', 't', 'h', 'e', 'r' };
    other.InitDataBase(&otherFile, otherName);
    Str255 sourceName = { 6, 's', 'o', 'u', 'r', 'c', 'e' };
    CDBTopic* source = other.NewTopic(0, nullptr, sourceName, false);
    Str255 plainName = { 5, 'p', 'l', 'a', 'i', 'n' };
    Str255 secretName = { 6, 's', 'e', 'c', 'r', 'e', 't' };
    // The order matters: the plain page is copied first, so there is something to undo when the
    // encrypted one fails.
    source->NewPage(0, nullptr, nullptr, plainName, 0);
    source->NewPage(1, nullptr, nullptr, secretName, 0)->SetEncrypted(true);
    // Cleared only after the page has been encrypted, as the key has to be there for that.
    otherFile.keyLoaded = false; // the second page cannot be read here

    size_t records = file.texts.size(), ids = file.ids.size();
    try {
        db->NewTopic(0, source, nullptr, false);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, 1006);
    }
    // The half-copied topic itself is gone from the database too.
    EXPECT_EQ(db->GetNumEntries(), 0);
    // The page copied before the failure went with the topic, records and identifier too.
    EXPECT_EQ(file.texts.size(), records);
    EXPECT_EQ(file.ids.size(), ids);
}
