// The database's current entry: the page last made current, announced with the old and the
// new page; a deleted page or one that left the database is no longer current.
#include "database_fixture.h"

using namespace dbtest;

namespace {

TEST_F(DatabaseTest, TheCurrentEntryIsAnnouncedWithTheOldAndTheNewPage)
{
    CDBTopic* topic = AddTopic(db, "T");
    CDBNotePage* a = AddPage(topic, "a");
    CDBNotePage* b = AddPage(db, "b");
    listener.notices.clear();

    db->SetCurrentEntry(a, false);
    db->SetCurrentEntry(a, false); // the same page again: nothing
    db->SetCurrentEntry(nullptr, false); // none: nothing
    db->SetCurrentEntry(b, false);
    ASSERT_EQ(listener.notices.size(), 2u);
    const DBChangeInfo& first = listener.notices[0].info;
    EXPECT_EQ(CodeText(listener.notices[0].code), "DABJ");
    EXPECT_EQ(first.entry1, nullptr);
    EXPECT_EQ(first.entry2, a);
    EXPECT_EQ(first.topic2, topic);
    EXPECT_EQ(first.index2, 1);
    const DBChangeInfo& second = listener.notices[1].info;
    EXPECT_EQ(second.entry1, a);
    EXPECT_EQ(second.topic1, topic);
    EXPECT_EQ(second.index1, 1);
    EXPECT_EQ(second.entry2, b);
    EXPECT_EQ(second.topic2, db);
    EXPECT_EQ(second.index2, 2);
    EXPECT_EQ(db->GetCurrentEntry(), b);

    // A quiet request after a quiet one announces nothing.
    listener.notices.clear();
    db->SetCurrentEntry(a, true);
    db->SetCurrentEntry(b, true);
    EXPECT_EQ(listener.notices.size(), 1u);

    // A page moved into another database is no longer this one's current entry.
    CDataBase other;
    Str255 name = { 5, 'O', 't', 'h', 'e', 'r' };
    other.InitDataBase(&file, name);
    db->SetCurrentEntry(a, false);
    topic->MoveEntry(1, 1, &other);
    EXPECT_EQ(db->GetCurrentEntry(), nullptr);
}

} // namespace
