/*
 * Checks that deleting one task deletes its whole chain, and that toggling the undone flag swaps
 * undo for redo. The test tasks report their deletion through one shared list, which has to be
 * cleared before a test relies on it.
 */
#include "framework/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int> gDeleted;

struct Numbered : CTask {
    int id;
    explicit Numbered(int i)
        : CTask(short(i))
        , id(i)
    {
    }
    ~Numbered() override { gDeleted.push_back(id); }
};

TEST(Task, DeletingAnyTaskDeletesTheWholeChain)
{
    gDeleted.clear();
    auto* t1 = new Numbered(1);
    auto* t2 = new Numbered(2);
    auto* t3 = new Numbered(3);
    t2->LinkAfter(t1);
    t3->LinkAfter(t2);
    delete t2;
    // Sorting keeps the check independent of the order in which the chain goes.
    std::sort(gDeleted.begin(), gDeleted.end());
    EXPECT_EQ(gDeleted, (std::vector<int> { 1, 2, 3 }));
}

TEST(Task, UndoFlagDrivesCanUndoAndRedo)
{
    Numbered t(4);
    EXPECT_TRUE(t.CanUndo());
    EXPECT_FALSE(t.CanRedo());
    t.ToggleUndone();
    EXPECT_FALSE(t.CanUndo());
    EXPECT_TRUE(t.CanRedo());
    t.Redo();
    EXPECT_TRUE(t.CanUndo());
    EXPECT_EQ(t.GetUndoTextIndex(true), 4);
    t.SetUpTask(9);
    EXPECT_EQ(t.GetNameIndex(), 9);
}

} // namespace
