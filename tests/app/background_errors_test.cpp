// Errors met while the application is in the background: a beep, and the alert once it is in
// front again, once; the silent error never.
#include "app_fixture.h"

#include "app/BackgroundErrors.h"
#include "platform/backend/headless.h"

namespace apptest {
namespace {

long ReportsQueued(CEditApp* app)
{
    long n = 0;
    CChoreList* chores = app->GetIdleChores();
    for (long i = 1; i <= chores->GetNumItems(); ++i)
        if (dynamic_cast<CReportErrChore*>(chores->ItemAt(i)))
            ++n;
    return n;
}

TEST_F(AppTest, AnErrorInTheBackgroundIsShownOnceInFront)
{
    StartApp();
    gInBackground = true;
    app->ReportError(-36, 0);
    app->ReportError(-43, 0);
    app->ReportError(kSilentErr, 0);
    EXPECT_EQ(qb::headless::BeepCount() - beepsAtStart, 2);
    EXPECT_EQ(ReportsQueued(app), 2);
    app->Idle();
    EXPECT_TRUE(alerts.empty()); // still in the background: the reports wait
    EXPECT_EQ(ReportsQueued(app), 2);

    gInBackground = false;
    app->Idle();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("-36"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[1].find("-43"), std::string::npos) << alerts[1];
    EXPECT_EQ(ReportsQueued(app), 0);
    app->Idle();
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(AppTest, AnErrorInFrontIsShownAtOnceAndAQueuedOneAtTheNextIdleTime)
{
    StartApp();
    app->ReportError(-36, 0);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(ReportsQueued(app), 0);
    app->QueueErrorReport(kSilentErr, 0);
    app->QueueErrorReport(-39, 0);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(ReportsQueued(app), 1);
    app->Idle();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[1].find("-39"), std::string::npos) << alerts[1];
}

} // namespace
} // namespace apptest
