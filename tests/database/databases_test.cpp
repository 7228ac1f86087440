// The database root's own state: its current topic.
#include "database_fixture.h"

using namespace dbtest;

// Passing null selects the root itself, so the current topic reads back as db. The second null
// call changes nothing, yet it still sends a notice, which makes two.
TEST_F(DatabaseTest, SettingNoCurrentTopicMakesTheRootCurrentAndStillTells)
{
    CDBTopic* topic = AddTopic(db, "topic");
    db->SetCurrentTopic(topic);
    listener.notices.clear();
    db->SetCurrentTopic(nullptr);
    EXPECT_EQ(db->GetCurrentTopic(), db);
    db->SetCurrentTopic(nullptr);
    ASSERT_EQ(listener.notices.size(), 2u);
    for (const Notice& n : listener.notices)
        EXPECT_EQ(n.code, dbnotice::kCurrentTopic);
    EXPECT_EQ(listener.notices[0].info.entry1, topic);
    EXPECT_EQ(listener.notices[1].info.entry2, db);
}

TEST_F(DatabaseTest, TheCurrentPageIsToldOnceAndForgottenWhenItLeaves)
{
    CDBNotePage* first = AddPage(db, "first");
    CDBNotePage* second = AddPage(db, "second");
    listener.notices.clear();
    db->SetCurrentEntry(first, false);
    db->SetCurrentEntry(first, false); // the same page: nothing
    db->SetCurrentEntry(second, true);
    // Two calls in a row with true: this one is dropped whole, so second stays the current page,
    // as checked below. The call before it did notify, because the one preceding it had passed
    // false.
    db->SetCurrentEntry(first, true); // both quiet: nothing
    ASSERT_EQ(listener.notices.size(), 2u);
    EXPECT_EQ(listener.notices[0].code, dbnotice::kCurrentPage);
    EXPECT_EQ(listener.notices[0].info.entry2, first);
    EXPECT_EQ(listener.notices[1].info.entry1, first);
    EXPECT_EQ(listener.notices[1].info.entry2, second);
    EXPECT_EQ(db->GetCurrentEntry(), second);
    // Deleting the current page must clear the root's pointer to it, which then reads as null.
    second->DeleteData();
    EXPECT_EQ(db->GetCurrentEntry(), nullptr);
}
