/*
 * Checks handles and pointer blocks against a byte budget that plays the part of a limited heap.
 * Tests that need pressure set the budget relative to BytesInUse(), so memory already taken does
 * not shift their numbers, and then allocate until something has to be purged, released by the
 * grow zone or refused. The budget and the grow zone are global and outlive a test, which is why
 * the fixture puts them back. MemError() is read straight after the call it belongs to.
 */
#include "platform/memory/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Restores the default budget and grow zone after each test.
class MemoryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetGrowZone(nullptr);
        qb::memory::SetBudget(size_t(256) << 20);
    }
};

TEST_F(MemoryTest, NewHandleIsZeroFilledAndRecoverable)
{
    Handle h = NewHandle(100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ((*h)[i], 0);
    // The block's address leads back to its handle, not just to some handle.
    EXPECT_EQ(RecoverHandle(*h), h);
    DisposeHandle(h);

    Handle zero = NewHandle(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_NE(*zero, nullptr); // storage is served even for 0 bytes
    EXPECT_EQ(GetHandleSize(zero), 0);
    DisposeHandle(zero);
}

TEST_F(MemoryTest, RecoverHandleRefusesForeignPointers)
{
    char local[64] = {};
    // Points into the middle of the array, so that a lookup which peeks at bytes just before the
    // address still finds readable zeros there.
    EXPECT_EQ(RecoverHandle(local + 32), nullptr);
    Ptr p = NewPtr(16);
    EXPECT_EQ(RecoverHandle(p), nullptr);
    DisposePtr(p);
}

TEST_F(MemoryTest, SetHandleSizeKeepsContentsAndZeroFillsGrowth)
{
    Handle h = NewHandle(4);
    std::memcpy(*h, "abcd", 4);
    // Growth may move the block, so the checks go through *h again instead of keeping a pointer.
    SetHandleSize(h, 100000);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    EXPECT_EQ((*h)[99999], 0);
    SetHandleSize(h, 2);
    EXPECT_EQ(GetHandleSize(h), 2);
    SetHandleSize(h, 3);
    EXPECT_EQ((*h)[2], 0); // a shrink followed by a grow does not bring old bytes back
    DisposeHandle(h);
}

TEST_F(MemoryTest, LockedHandleNeverMoves)
{
    Handle h = NewHandle(8);
    HLock(h);
    char* before = *h;
    SetHandleSize(h, 1 << 20);
    // The lock is what refuses this: address and size stay as they were, and the same request
    // succeeds once the handle is unlocked.
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(*h, before);
    EXPECT_EQ(GetHandleSize(h), 8);
    HUnlock(h);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(MemError(), noErr);
    DisposeHandle(h);
}

TEST_F(MemoryTest, StateByteRoundTrips)
{
    Handle h = NewHandle(8);
    EXPECT_EQ(HGetState(h), 0);
    HLock(h);
    HPurge(h);
    // 0x80 is the lock bit and 0x40 the purge bit. The cast is needed because SInt8 is signed and
    // would give -64.
    EXPECT_EQ(uint8_t(HGetState(h)), 0xC0);
    SInt8 saved = HGetState(h);
    HUnlock(h);
    HNoPurge(h);
    HSetState(h, saved);
    EXPECT_EQ(uint8_t(HGetState(h)), 0xC0);
    HSetState(h, 0);
    DisposeHandle(h);
}

TEST_F(MemoryTest, BudgetPurgesPurgeableBlocksFirst)
{
    // Of the 10000 bytes, 6000 and 1000 are taken, leaving 3000. The request for 5000 fits once
    // the 6000 are purged; the locked block stays although it is marked purgeable too.
    qb::memory::SetBudget(qb::memory::BytesInUse() + 10000);
    Handle purgeable = NewHandle(6000);
    HPurge(purgeable);
    Handle locked = NewHandle(1000);
    HPurge(locked);
    HLock(locked);
    Handle big = NewHandle(5000);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(qb::memory::IsPurged(purgeable));
    // Purging empties the master pointer but not the handle, which still has to be disposed of.
    EXPECT_EQ(*purgeable, nullptr);
    EXPECT_FALSE(qb::memory::IsPurged(locked));
    DisposeHandle(big);
    DisposeHandle(locked);
    DisposeHandle(purgeable);
}

long gFreedByGrowZone = 0;
Handle gReserve = nullptr;
// Returns the number of bytes freed, and 0 once the reserve is gone, which tells the memory
// manager that asking again is useless. The size is read before the disposal, and clearing
// gReserve prevents a second one.
long ReleaseReserve(Size)
{
    if (!gReserve)
        return 0;
    long n = GetHandleSize(gReserve);
    DisposeHandle(gReserve);
    gReserve = nullptr;
    gFreedByGrowZone += n;
    return n;
}

TEST_F(MemoryTest, GrowZoneFreesReserveBeforeFailure)
{
    gReserve = NewHandle(50000);
    // The reserve already counts as in use, so 20000 bytes are free and 40000 do not fit.
    // Releasing 50000 makes 70000, and 30000 remain after the allocation, too few for the second
    // request.
    qb::memory::SetBudget(qb::memory::BytesInUse() + 20000);
    SetGrowZone(ReleaseReserve);
    Handle h = NewHandle(40000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gFreedByGrowZone, 50000);
    // Nothing left to free: the next request fails with memFullErr and returns null.
    Handle again = NewHandle(40000);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    DisposeHandle(h);
}

TEST_F(MemoryTest, HeapQueriesFollowTheBudget)
{
    qb::memory::SetBudget(qb::memory::BytesInUse() + 30000);
    EXPECT_EQ(MaxBlock(), 30000);
    Handle h = NewHandle(10000);
    HPurge(h);
    EXPECT_EQ(MaxBlock(), 20000);
    long total = 0, contig = 0;
    // The purgeable 10000 count here on top of the 20000 free, whereas MaxBlock leaves them out.
    EXPECT_EQ(PurgeSpace(&total, &contig), 30000);
    DisposeHandle(h);
}

TEST_F(MemoryTest, ShrinkingGivesBytesBackToTheBudget)
{
    qb::memory::SetBudget(qb::memory::BytesInUse() + 100000);
    Handle h = NewHandle(75000);
    // Free space follows the sizes exactly: 100000 - 75000 here, then 55000, 55100 and 40000 as
    // the handle changes size.
    EXPECT_EQ(MaxBlock(), 25000);
    SetHandleSize(h, 45000);
    EXPECT_EQ(MaxBlock(), 55000);
    SetHandleSize(h, 44900); // small shrinks count too
    EXPECT_EQ(MaxBlock(), 55100);
    SetHandleSize(h, 60000);
    EXPECT_EQ(MaxBlock(), 40000);
    EXPECT_EQ((*h)[59999], 0);
    DisposeHandle(h);
}

TEST_F(MemoryTest, CopyingAPurgeableHandleUnderPressureKeepsTheSource)
{
    qb::memory::SetBudget(qb::memory::BytesInUse() + 12000);
    Handle src = nullptr;
    PtrToHand("0123456789", &src, 10);
    // Takes 7000 of 12000 bytes and leaves 5000, so a second 7000 cannot fit beside it.
    SetHandleSize(src, 7000);
    HPurge(src);
    Handle copy = src;
    // The copy fits only if the source itself were purged: it fails instead, source intact.
    EXPECT_EQ(HandToHand(&copy), memFullErr);
    EXPECT_FALSE(qb::memory::IsPurged(src));
    EXPECT_EQ(std::memcmp(*src, "0123456789", 10), 0);
    EXPECT_EQ(uint8_t(HGetState(src)), 0x40); // its state is restored
    DisposeHandle(src);
}

// One call of Munger and its outcome. The result is the position just after the replacement, the
// position of the match when only finding, or -1 when there is no match.
struct MungerCase {
    const char* start;
    long offset;
    const char* find; // null: replace len1 bytes at offset
    long len1;
    const char* repl; // null: find only
    long result;
    const char* after;
};

TEST_F(MemoryTest, MungerFindsAndReplaces)
{
    const MungerCase cases[] = {
        { "hello world", 0, "world", 5, "there", 11, "hello there" },
        { "hello world", 0, "o", 1, "0", 5, "hell0 world" },
        { "hello world", 6, "o", 1, nullptr, 7, "hello world" },
        { "hello world", 0, "zz", 2, "y", -1, "hello world" },
        { "hello world", 5, nullptr, 6, "", 5, "hello" },
        { "abc", 1, nullptr, 0, "XYZ", 4, "aXYZbc" },
    };
    for (const auto& c : cases) {
        Handle h = nullptr;
        PtrToHand(c.start, &h, long(std::strlen(c.start)));
        // An empty replacement and a null one both have length 0; the pointer tells them apart,
        // the first deleting and the second only finding.
        long r = Munger(h, c.offset, c.find, c.len1, c.repl, c.repl ? long(std::strlen(c.repl)) : 0);
        EXPECT_EQ(r, c.result) << c.start << " / " << (c.find ? c.find : "(none)");
        EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), c.after);
        DisposeHandle(h);
    }
}

TEST_F(MemoryTest, AppendFromInsideTheSameHandle)
{
    Handle h = nullptr;
    PtrToHand("abc", &h, 3);
    // The source lies inside the block that grows and may move, yet the appended bytes must still
    // be the old contents.
    PtrAndHand(*h, h, 3);
    EXPECT_EQ(std::string(*h, 6), "abcabc");
    Handle copy = h;
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    // Appends the first handle to the second: six bytes each make twelve.
    HandAndHand(h, copy);
    EXPECT_EQ(std::string(*copy, 12), "abcabcabcabc");
    DisposeHandle(copy);
    DisposeHandle(h);
}

TEST_F(MemoryTest, PointerBlocksHaveTheirSizeAndAreCleared)
{
    Ptr p = NewPtr(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPtrSize(p), 0);
    DisposePtr(p);
    p = NewPtr(10);
    EXPECT_EQ(GetPtrSize(p), 10);
    EXPECT_EQ(p[9], 0);
    DisposePtr(p);
}

} // namespace
