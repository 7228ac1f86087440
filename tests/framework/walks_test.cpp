// Walks over arrays and pointer lists while the walk itself, or a broadcast it causes, changes
// the array: what the iterator visits after each kind of change.
#include "framework/PtrArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<long> Walk(CArray& a, long changeAfter, const std::function<void(CArray&)>& change)
{
    CArrayIterator it(&a);
    std::vector<long> seen;
    long v;
    bool changed = false;
    while (it.Next(&v)) {
        seen.push_back(v);
        if (v == changeAfter && !changed) {
            changed = true;
            change(a);
        }
    }
    return seen;
}

TEST(Walks, ChangesDuringAForwardWalk)
{
    long ten = 10;
    struct Case {
        const char* what;
        std::function<void(CArray&)> change;
        std::vector<long> seen;
    };
    const Case cases[] = {
        { "insert at the front", [&](CArray& a) { a.InsertAt(&ten, 1); }, { 1, 2, 3, 4, 5 } },
        { "insert at the position", [&](CArray& a) { a.InsertAt(&ten, 2); }, { 1, 2, 3, 4, 5 } },
        { "insert directly behind", [&](CArray& a) { a.InsertAt(&ten, 3); }, { 1, 2, 10, 3, 4, 5 } },
        { "insert past the end", [&](CArray& a) { a.InsertAt(&ten, 99); }, { 1, 2, 3, 4, 5, 10 } },
        { "delete the visited item", [](CArray& a) { a.DeleteItem(2); }, { 1, 2, 3, 4, 5 } },
        { "delete before it", [](CArray& a) { a.DeleteItem(1); }, { 1, 2, 3, 4, 5 } },
        { "delete behind it", [](CArray& a) { a.DeleteItem(3); }, { 1, 2, 4, 5 } },
        { "delete the rest",
            [](CArray& a) {
                while (a.GetNumItems() > 2)
                    a.DeleteItem(3);
            },
            { 1, 2 } },
        // Moves leave iterator positions alone: the walk goes on by index.
        { "move the last to the front", [](CArray& a) { a.MoveItem(5, 1); }, { 1, 2, 2, 3, 4 } },
        { "move the first to the end", [](CArray& a) { a.MoveItem(1, 5); }, { 1, 2, 4, 5, 1 } },
    };
    for (const Case& c : cases) {
        CArray a(sizeof(long), 3);
        for (long v = 1; v <= 5; ++v)
            a.AppendItem(&v);
        EXPECT_EQ(Walk(a, 2, c.change), c.seen) << c.what;
    }
}

TEST(Walks, BackwardWalkAndTwoIteratorsAreRepairedAlike)
{
    CArray a(sizeof(long), 3);
    for (long v = 1; v <= 5; ++v)
        a.AppendItem(&v);
    CArrayIterator back(&a, -1), front(&a);
    long v;
    front.Next(&v); // at item 1
    std::vector<long> seen;
    while (back.Previous(&v)) {
        seen.push_back(v);
        a.DeleteItem(back.GetPosition() + 1); // the item just visited
    }
    EXPECT_EQ(seen, (std::vector<long> { 5, 4, 3, 2, 1 }));
    EXPECT_EQ(front.GetPosition(), 0);
    EXPECT_FALSE(front.Next(&v));
}

// A dependent of a pointer list that edits the list when told of an insertion.
struct Editor : CCollaborator {
    CVoidPtrArray* list = nullptr;
    void* removeOnInsert = nullptr;
    void OnProviderChange(CCollaborator*, long reason, void*) override
    {
        if (reason == kArrayItemInserted && removeOnInsert) {
            void* victim = removeOnInsert;
            removeOnInsert = nullptr;
            list->RemoveItem(victim);
        }
    }
};

TEST(Walks, PointerListEditedFromTheWalkAndFromABroadcast)
{
    int items[6];
    CPtrArray<int> list(3);
    for (int i = 0; i < 5; ++i)
        list.AppendItem(&items[i]);
    Editor editor;
    editor.list = &list;
    editor.DependUpon(&list);

    CPtrArrayIterator<int> it(&list);
    int* p = nullptr;
    std::vector<long> seen;
    while (it.Next(&p)) {
        seen.push_back(long(p - items));
        if (p == &items[1]) {
            // Remove the visited item, and insert a new one right after the next: the
            // broadcast of the insertion makes the editor remove the item after the position.
            list.RemoveItem(p);
            editor.removeOnInsert = &items[2];
            list.InsertItemAfter(&items[5], &items[3]);
        }
    }
    EXPECT_EQ(seen, (std::vector<long> { 0, 1, 3, 5, 4 }));
    EXPECT_EQ(list.GetNumItems(), 4);
    EXPECT_FALSE(list.Contains(&items[2]));
    editor.CancelDependency(&list);
}

} // namespace
