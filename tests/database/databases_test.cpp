// The database root's own state: its current topic.
#include "database_fixture.h"

using namespace dbtest;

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
