// The memory reserve under the heap budget: handed back piece by piece to requests that can
// fail down to the critical balance (the toolbox balance during critical work), to requests
// that must succeed down to nothing, and grown back at idle time.
#include "framework_fixture.h"

using namespace fwtest;

namespace {

class Reserve : public FrameworkTest {
protected:
    // Leaves exactly `bytes` free under the budget, with nothing purgeable to fall back on.
    void LeaveFree(size_t bytes)
    {
        qb::memory::PurgeAllPurgeable();
        qb::memory::SetBudget(qb::memory::BytesInUse() + bytes);
    }
    Size ReserveSize() const { return app->GetReserve() ? GetHandleSize(app->GetReserve()) : -1; }
    void Dispose(std::vector<Handle>& hs)
    {
        for (Handle h : hs)
            if (h)
                DisposeHandle(h);
        hs.clear();
    }
};

TEST_F(Reserve, SetUpChecksTheBalances)
{
    MakeApp(false);
    app->SetUpMemory(0, 1000, 2000, 500);
    app->SetUpMemory(0, 3000, 2000, 2500);
    EXPECT_EQ(gFailedChecks,
        (std::vector<std::string> {
            "aRainyDayFund >= aCriticalBalance", "aCriticalBalance >= aToolboxBalance" }));
    gFailedChecks.clear();
}

TEST_F(Reserve, IsHandedBackPieceByPieceByMode)
{
    MakeApp();
    ASSERT_EQ(ReserveSize(), 75000);
    std::vector<Handle> held;
    LeaveFree(10000);

    // 30000 more than the heap can give: the reserve shrinks to 45000, above the critical 40000.
    held.push_back(NewHandleCanFail(40000));
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(ReserveSize(), 45000);
    EXPECT_TRUE(app->ReserveDrawn());
    EXPECT_EQ(gIdleSleepTicks, 0);

    // The same again would leave 15000: below the critical balance, and below the toolbox
    // balance during critical work, so a request that can fail fails in both.
    EXPECT_EQ(NewHandleCanFail(30000), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    bool previous = SetCriticalAllocations(true);
    EXPECT_FALSE(previous);
    EXPECT_EQ(NewHandleCanFail(30000), nullptr);
    SetCriticalAllocations(false);
    EXPECT_EQ(ReserveSize(), 45000);

    // A request that must succeed may take it down to 15000.
    ASSERT_FALSE(app->CanFail());
    held.push_back(NewHandle(30000));
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(ReserveSize(), 15000);

    // More than the reserve and free memory together fails in every mode.
    EXPECT_EQ(NewHandle(20000), nullptr);
    EXPECT_EQ(NewHandleCanFail(20000), nullptr);
    EXPECT_EQ(ReserveSize(), 15000);
    Dispose(held);
}

TEST_F(Reserve, CriticalWorkMayGoDownToTheToolboxBalance)
{
    MakeApp();
    std::vector<Handle> held;
    LeaveFree(0);
    SetCriticalAllocations(true);
    held.push_back(NewHandleCanFail(50000)); // leaves 25000: below 40000, above 20000
    SetCriticalAllocations(false);
    ASSERT_NE(held.back(), nullptr);
    EXPECT_EQ(ReserveSize(), 25000);
    Dispose(held);
}

TEST_F(Reserve, TheGlobalAllocatorNeverDrawsOnIt)
{
    MakeApp();
    LeaveFree(0);
    gInAllocator = true; // as while the global allocator runs
    EXPECT_EQ(NewHandle(1000), nullptr);
    gInAllocator = false;
    EXPECT_EQ(ReserveSize(), 75000);
    EXPECT_FALSE(app->ReserveDrawn());
}

TEST_F(Reserve, GrowsBackAtIdleOrWarnsOnce)
{
    MakeApp();
    std::vector<Handle> held;
    LeaveFree(0);
    held.push_back(NewHandle(60000)); // must succeed: reserve 15000
    ASSERT_EQ(ReserveSize(), 15000);

    // Not enough to grow back: the low-memory warning, once.
    app->Idle();
    app->Idle();
    EXPECT_TRUE(app->ReserveDrawn());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("Memory is running low"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(app->replenished, 0);
    EXPECT_LE(ReserveSize(), 15000); // the alert itself may have drawn on it

    // With 75000 bytes obtainable it is whole again.
    Dispose(held);
    app->Idle();
    EXPECT_FALSE(app->ReserveDrawn());
    EXPECT_EQ(ReserveSize(), 75000);
    EXPECT_EQ(app->replenished, 1);

    // Later shortages warn no more.
    LeaveFree(0);
    held.push_back(NewHandle(70000));
    app->Idle();
    EXPECT_TRUE(app->ReserveDrawn());
    EXPECT_EQ(alerts.size(), 1u);
    Dispose(held);
}

} // namespace
