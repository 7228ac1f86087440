/*
 * Checks the collaborator links and the arrays built on them: who hears a broadcast, how arrays
 * grow and shrink, and how iterators and locked walks behave when the contents change. Arrays are
 * themselves providers, so a Listener that depends on one records its insertions, deletions and
 * moves. The fixture replaces the assertion handler, which turns a failed internal check into an
 * entry in gFailedChecks that tests can count. Array positions count from 1.
 */
#include "framework/PtrArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records failed internal checks instead of showing the alert; the caller continues.
std::vector<std::string> gFailedChecks;
void RecordCheck(const char* condition, const char*, int) { gFailedChecks.push_back(condition); }

class Containers : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFailedChecks.clear();
        // The handler in force before the test is kept and put back in TearDown, so the recording
        // one does not outlive the test.
        previous_ = SetAssertionHandler(RecordCheck);
    }
    void TearDown() override { SetAssertionHandler(previous_); }
    AssertionHandler previous_ = nullptr;
};

// Logs every notice it receives.
struct Listener : CCollaborator {
    std::vector<std::pair<long, std::vector<long>>> notices;
    void OnProviderChange(CCollaborator*, long reason, void* info) override
    {
        // A move carries two numbers, the old and the new index; for other reasons only the first
        // is read. That read works even for a broadcast with null info, which arrives as a pointer
        // to zero.
        long* v = static_cast<long*>(info);
        notices.push_back({ reason,
            reason == kArrayItemMoved ? std::vector<long> { v[0], v[1] } : std::vector<long> { v[0] } });
    }
};

std::vector<long> Items(CArray& a)
{
    std::vector<long> out;
    for (long i = 1; i <= a.GetNumItems(); ++i) {
        long v;
        a.GetItem(&v, i);
        out.push_back(v);
    }
    return out;
}

TEST_F(Containers, DependUponIsIdempotentAndSymmetric)
{
    CCollaborator provider;
    Listener dep;
    // The second call finds the link in place, so each side lists the other once and a single
    // cancel undoes it. A list that becomes empty is deleted, hence the null pointers below.
    dep.DependUpon(&provider);
    dep.DependUpon(&provider);
    EXPECT_EQ(provider.Dependents()->GetNumItems(), 1);
    EXPECT_EQ(dep.Providers()->GetNumItems(), 1);
    dep.CancelDependency(&provider);
    EXPECT_EQ(provider.Dependents(), nullptr);
    EXPECT_EQ(dep.Providers(), nullptr);
}

TEST_F(Containers, BroadcastWithoutDependentsMakesNoList)
{
    CCollaborator c;
    // Lists are made only when a first relation is added, so an object nobody depends on carries
    // none, even after a broadcast.
    c.BroadcastChange(ReasonCode("TEST"), nullptr);
    EXPECT_EQ(c.Dependents(), nullptr);
}

TEST_F(Containers, NullInfoArrivesAsPointerToZero)
{
    CCollaborator c;
    Listener a, b;
    a.DependUpon(&c);
    b.DependUpon(&c);
    c.BroadcastChange(ReasonCode("TEST"), nullptr);
    ASSERT_EQ(a.notices.size(), 1u);
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_EQ(a.notices[0].second[0], 0);
}

// A dependent that cancels itself (or another) from inside its notice.
struct Canceller : CCollaborator {
    CCollaborator* from = nullptr;
    CCollaborator* alsoCancel = nullptr;
    int received = 0;
    void OnProviderChange(CCollaborator* provider, long, void*) override
    {
        ++received;
        // This changes the provider's list of dependents while the provider is still going through
        // it.
        CancelDependency(provider);
        if (alsoCancel)
            static_cast<Canceller*>(alsoCancel)->CancelDependency(provider);
    }
};

TEST_F(Containers, DependentsCancellingDuringBroadcast)
{
    CCollaborator c;
    Canceller first, second, third;
    first.DependUpon(&c);
    second.DependUpon(&c);
    third.DependUpon(&c);
    // A walk by plain index would miss one: when the first leaves, the second moves to index 1
    // while the walk goes on to index 2, where the third now stands.
    c.BroadcastChange(ReasonCode("TEST"), nullptr);
    EXPECT_EQ(first.received, 1);
    EXPECT_EQ(second.received, 1);
    EXPECT_EQ(third.received, 1);
    EXPECT_EQ(c.Dependents(), nullptr); // the last one out deleted the list

    Canceller a, b;
    a.DependUpon(&c);
    b.DependUpon(&c);
    a.alsoCancel = &b; // a removes b as well: b is not told
    c.BroadcastChange(ReasonCode("TEST"), nullptr);
    EXPECT_EQ(a.received, 1);
    EXPECT_EQ(b.received, 0);
    EXPECT_EQ(c.Dependents(), nullptr);
}

TEST_F(Containers, DestructionLeavesNoPointersBehind)
{
    auto* provider = new CCollaborator;
    auto* dependent = new Listener;
    CCollaborator other;
    dependent->DependUpon(provider);
    dependent->DependUpon(&other);
    // The dying provider takes itself off its dependent's list. The link to the other provider
    // stays, so one entry is left.
    delete provider;
    ASSERT_NE(dependent->Providers(), nullptr);
    EXPECT_EQ(dependent->Providers()->GetNumItems(), 1);
    delete dependent;
    EXPECT_EQ(other.Dependents(), nullptr);
}

TEST_F(Containers, CopiesHaveNoRelations)
{
    CCollaborator c;
    Listener d;
    d.DependUpon(&c);
    // A copy that kept the list would send notices to a dependent that never asked for them and
    // does not know the copy.
    CCollaborator copy(c);
    EXPECT_EQ(copy.Dependents(), nullptr);
    CCollaborator* dup = c.Duplicate();
    EXPECT_EQ(dup->Dependents(), nullptr);
    delete dup;
}

TEST_F(Containers, AddDependentTwiceReachesTwice)
{
    CCollaborator c;
    Listener d;
    // AddDependent does not look for an existing entry as DependUpon does, so the same dependent
    // is listed twice and hears the broadcast twice. Each removal takes out one entry.
    c.AddDependent(&d);
    c.AddDependent(&d);
    c.BroadcastChange(ReasonCode("TEST"), nullptr);
    EXPECT_EQ(d.notices.size(), 2u);
    c.RemoveDependent(&d);
    EXPECT_EQ(c.Dependents()->GetNumItems(), 1);
    c.RemoveDependent(&d);
}

TEST_F(Containers, InsertionIndexRulesAndBroadcasts)
{
    CArray a(sizeof(long), 3);
    Listener l;
    l.DependUpon(&a);
    long v = 10;
    a.InsertAt(&v, 0); // fails the check, nothing happens
    EXPECT_EQ(gFailedChecks.size(), 1u);
    EXPECT_EQ(a.GetNumItems(), 0);
    a.InsertAt(&v, 7); // past the end appends at numItems + 1
    ASSERT_EQ(l.notices.size(), 1u);
    EXPECT_EQ(l.notices[0].first, kArrayItemInserted);
    // The notice reports where the item really went, index 1, and not the 7 that was asked for.
    EXPECT_EQ(l.notices[0].second[0], 1);
    l.CancelDependency(&a);
}

TEST_F(Containers, GrowthAndShrinkByBlocks)
{
    CArray a(sizeof(long), 3);
    for (long v = 1; v <= 3; ++v)
        a.AppendItem(&v);
    EXPECT_EQ(a.GetSlotCount(), 3);
    long four = 4;
    // No slot is free for the fourth item, so a whole block is added: 3 + 3 = 6.
    a.AppendItem(&four);
    EXPECT_EQ(a.GetSlotCount(), 6);
    a.DeleteItem(4);
    EXPECT_EQ(a.GetSlotCount(), 6); // exactly a block free
    // Two items in six slots leave four free, one more than a block. Shrinking only past a full
    // free block keeps an array at a block's edge from being resized at each insertion and
    // deletion.
    a.DeleteItem(3);
    EXPECT_EQ(a.GetSlotCount(), 3); // more than a block free: shrinks by one block
    // One item in three slots leaves two free, which is less than a block, so nothing shrinks.
    a.DeleteItem(2);
    EXPECT_EQ(a.GetSlotCount(), 3);
    EXPECT_EQ(Items(a), std::vector<long> { 1 });
}

TEST_F(Containers, ABlockSizeOfZeroOrLessGrowsAndShrinksByOne)
{
    // These block sizes all count as 1, so while items are only added there are as many slots as
    // items.
    for (short block : { 0, -1, -3 }) {
        SCOPED_TRACE(block);
        CArray a(sizeof(long), block);
        for (long v = 1; v <= 5; ++v) {
            a.AppendItem(&v);
            EXPECT_EQ(a.GetSlotCount(), v);
        }
        long zero = 0;
        a.InsertAt(&zero, 1);
        EXPECT_EQ(Items(a), (std::vector<long> { 0, 1, 2, 3, 4, 5 }));
        a.DeleteItem(1);
        EXPECT_EQ(a.GetSlotCount(), 6); // one slot free
        // Four items in six slots leave two free, more than the block of one, so one slot is given
        // up.
        a.DeleteItem(1);
        EXPECT_EQ(a.GetSlotCount(), 5); // more than one free: one less
        EXPECT_EQ(Items(a), (std::vector<long> { 2, 3, 4, 5 }));
    }
    CPtrArray<long> list(-3);
    list.AppendItem(new long(1));
    list.AppendItem(new long(2));
    list.DeleteAllItems(); // back to one block of one slot
    EXPECT_EQ(list.GetSlotCount(), 1);
    EXPECT_TRUE(gFailedChecks.empty());
}

TEST_F(Containers, OutOfRangeIndexesDoNothing)
{
    CArray a(sizeof(long), 3);
    long v = 5, out = 99;
    a.AppendItem(&v);
    struct {
        const char* what;
        std::function<void()> op;
    } cases[] = {
        { "get 0", [&] { a.GetItem(&out, 0); } },
        { "get 2", [&] { a.GetItem(&out, 2); } },
        { "set 2", [&] { a.SetItem(&v, 2); } },
        { "delete 0", [&] { a.DeleteItem(0); } },
        { "delete 2", [&] { a.DeleteItem(2); } },
        { "move 1->2", [&] { a.MoveItem(1, 2); } },
        { "swap 1,3", [&] { a.SwapItems(1, 3); } },
    };
    for (auto& c : cases) {
        // The list is emptied before each operation, so exactly one failed check belongs to the
        // case at hand. A move to index 2 of a one-item array fails, whereas InsertAt accepts an
        // index past the end and appends.
        gFailedChecks.clear();
        c.op();
        EXPECT_EQ(gFailedChecks.size(), 1u) << c.what;
        EXPECT_EQ(out, 99) << c.what;
        EXPECT_EQ(Items(a), std::vector<long> { 5 }) << c.what;
    }
}

TEST_F(Containers, IteratorSurvivesDeletesDuringWalk)
{
    CArray a(sizeof(long), 3);
    for (long v = 1; v <= 5; ++v)
        a.AppendItem(&v);
    CArrayIterator it(&a);
    long v;
    std::vector<long> seen;
    while (it.Next(&v)) {
        seen.push_back(v);
        // Deleting the current item moves the iterator back by one. After item 1 goes, value 2
        // takes index 1 and the next step visits it; without that correction the walk would see
        // only every other value.
        a.DeleteItem(it.GetPosition());
    }
    EXPECT_EQ(seen, (std::vector<long> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(a.GetNumItems(), 0);
}

TEST_F(Containers, InsertBeforePositionIsNotVisited)
{
    CArray a(sizeof(long), 3);
    for (long v = 1; v <= 4; ++v)
        a.AppendItem(&v);
    CArrayIterator it(&a);
    long v;
    it.Next(&v);
    it.Next(&v); // at item 2
    long inserted = 100;
    // The array is now 100, 1, 2, 3, 4. The iterator stood on value 2 and follows it from position
    // 2 to 3, so the next step gives 3 and does not repeat 2.
    a.InsertAt(&inserted, 1);
    EXPECT_EQ(it.GetPosition(), 3);
    ASSERT_TRUE(it.Next(&v));
    EXPECT_EQ(v, 3);
    long behind = 200;
    a.InsertAt(&behind, it.GetPosition() + 1); // directly behind: visited next
    ASSERT_TRUE(it.Next(&v));
    EXPECT_EQ(v, 200);
}

TEST_F(Containers, IteratorStopsWhenArrayIsDestroyed)
{
    auto* a = new CArray(sizeof(long), 3);
    long v = 1;
    a->AppendItem(&v);
    a->AppendItem(&v);
    CArrayIterator it(a);
    it.Next(&v);
    delete a;
    // The iterator has been told that its array is gone and does not touch it again. It reports
    // both ends at once, so a loop in either direction stops.
    EXPECT_FALSE(it.Next(&v));
    EXPECT_TRUE(it.AtEnd());
    EXPECT_TRUE(it.AtStart());
}

TEST_F(Containers, BackwardWalkMoveAndSwap)
{
    CArray a(sizeof(long), 3);
    for (long v = 1; v <= 5; ++v)
        a.AppendItem(&v);
    // A start of -1 places the iterator at the last item, and the first Previous gives that item,
    // not the one before it.
    CArrayIterator it(&a, -1);
    EXPECT_EQ(it.GetPosition(), 5);
    long v;
    ASSERT_TRUE(it.Previous(&v));
    EXPECT_EQ(v, 5);

    Listener l;
    l.DependUpon(&a);
    long before = it.GetPosition();
    // Value 5 is taken out and put in at index 2, which shifts 2, 3 and 4 up by one. One notice
    // carries both indexes, and the iterator's position number does not change.
    a.MoveItem(5, 2);
    EXPECT_EQ(Items(a), (std::vector<long> { 1, 5, 2, 3, 4 }));
    ASSERT_EQ(l.notices.size(), 1u);
    EXPECT_EQ(l.notices[0].second, (std::vector<long> { 5, 2 }));
    EXPECT_EQ(it.GetPosition(), before);

    l.notices.clear();
    // A swap is announced as two notices, one for each index whose content changed.
    a.SwapItems(2, 4);
    EXPECT_EQ(Items(a), (std::vector<long> { 1, 3, 2, 5, 4 }));
    ASSERT_EQ(l.notices.size(), 2u);
    EXPECT_EQ(l.notices[0].second[0], 2);
    EXPECT_EQ(l.notices[1].second[0], 4);
    l.CancelDependency(&a);
}

TEST_F(Containers, PointerArrayLookupsAndMoves)
{
    // Only the addresses are used, as distinct pointers; the numbers themselves are never read.
    int x[5];
    CVoidPtrArray a(3);
    a.InsertItemAfter(&x[0], &x[4]); // empty array: becomes the only item
    EXPECT_EQ(a.ItemAt(1), &x[0]);
    a.InsertItemAfter(&x[1], &x[0]); // after the last item: appends
    a.InsertItemAfter(&x[2], &x[4]); // absent: index 2
    EXPECT_EQ(a.IndexOfItem(&x[2]), 2);
    // The array is now x[0], x[2], x[1]. FindIndex counts from 0 while IndexOfItem counts from 1,
    // so the third item is found as 2.
    EXPECT_EQ(a.FindIndex(&x[1]), 2);
    EXPECT_EQ(a.ItemAt(0), nullptr);
    EXPECT_EQ(a.ItemAt(4), nullptr);

    Listener l;
    l.DependUpon(&a);
    // These three moves have nothing to change, so no notice may be sent for them.
    a.MoveItemToBack(&x[1]); // already last
    a.MoveItemToFront(&x[0]); // already first
    a.MoveItemForward(&x[4]); // absent
    EXPECT_TRUE(l.notices.empty());
    a.MoveItemToFront(&x[1]);
    EXPECT_EQ(a.FrontItem(), &x[1]);
    l.CancelDependency(&a);

    a.AppendItem(&x[1]);
    // The pointer stands at both ends by now: x[1], x[0], x[2], x[1]. Removing the first leaves
    // three items with x[1] still last.
    a.RemoveItem(&x[1]); // only the first occurrence
    EXPECT_EQ(a.LastItem(), &x[1]);
    EXPECT_EQ(a.GetNumItems(), 3);
}

TEST_F(Containers, WalksRefuseMembershipChanges)
{
    int x[2];
    CVoidPtrArray a(3);
    a.AppendItem(&x[0]);
    a.AppendItem(&x[1]);
    // ForEach locks the membership while it runs. Both removals fail their check and do nothing,
    // and after the walk the same call works again.
    a.ForEach([&](void* item) { a.RemoveItem(item); });
    EXPECT_EQ(gFailedChecks.size(), 2u);
    EXPECT_EQ(a.GetNumItems(), 2);
    a.RemoveItem(&x[0]);
    EXPECT_EQ(a.GetNumItems(), 1);

    // The lock is restored when the function throws.
    EXPECT_THROW(a.ForEach([](void*) { RaiseError(-1); }), CException);
    EXPECT_FALSE(a.ChangesLocked());
}

struct Tracked {
    static std::vector<int> deleted;
    int id;
    CPtrArray<Tracked>* home = nullptr;
    explicit Tracked(int i)
        : id(i)
    {
    }
    ~Tracked()
    {
        deleted.push_back(id);
        // An object without a home skips the check; the ones in the test below get their list
        // before they are appended.
        if (home) {
            EXPECT_FALSE(home->Contains(this)); // the slot was cleared first
        }
    }
};
std::vector<int> Tracked::deleted;

TEST_F(Containers, DeleteAllItemsDeletesAndBroadcastsEachSlot)
{
    // The list is made with new because DeleteAllItemsAndSelf at the end deletes the list object
    // too.
    auto* list = new CList<Tracked>(3);
    for (int i = 1; i <= 4; ++i) {
        auto* t = new Tracked(i);
        t->home = list;
        list->AppendItem(t);
    }
    EXPECT_EQ(list->GetSlotCount(), 6);
    Listener l;
    l.DependUpon(list);
    Tracked::deleted.clear();
    list->DeleteAllItems();
    EXPECT_EQ(Tracked::deleted, (std::vector<int> { 1, 2, 3, 4 }));
    ASSERT_EQ(l.notices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.notices[size_t(i)].first, kArrayItemDeleted);
        // The notices carry the original indexes 1 to 4. Removing the front item again and again
        // would have reported 1 four times.
        EXPECT_EQ(l.notices[size_t(i)].second[0], i + 1);
    }
    EXPECT_EQ(list->GetNumItems(), 0);
    // Four items had needed two blocks, six slots; the emptied list goes back to a single block of
    // three.
    EXPECT_EQ(list->GetSlotCount(), 3);
    l.CancelDependency(list);
    list->DeleteAllItemsAndSelf();
}

} // namespace
