// The garbage list: objects join it while they live and are asked in turn to give memory back
// until there is enough, also when one of them deletes another during its turn.
#include "framework/Garbage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gAsked;
Size gFreed = 0;

class Recorder : public CGarbage {
public:
    Recorder(char name, Size gives)
        : name(name)
        , gives(gives)
    {
    }
    void FreeMemory(Size bytes) override
    {
        gAsked += name;
        gFreed += gives;
        EXPECT_EQ(bytes, 100);
        delete victim;
        victim = nullptr;
    }
    char name;
    Size gives;
    CGarbage* victim = nullptr;
};

TEST(Garbage, EachObjectIsAskedInTurnUntilThereIsEnough)
{
    const size_t before = GarbageCount();
    auto* a = new Recorder('a', 40);
    auto* b = new Recorder('b', 40);
    auto* c = new Recorder('c', 40);
    auto* d = new Recorder('d', 40);
    EXPECT_EQ(GarbageCount(), before + 4);
    auto enough = [](Size bytes) { return gFreed >= bytes; };
    gAsked.clear(), gFreed = 0;
    FreeGarbageMemory(100, enough);
    EXPECT_EQ(gAsked.substr(gAsked.size() - 3), "abc"); // d is not asked once 120 are free

    // An object deleting another during its turn: the other is not asked.
    a->victim = b;
    gAsked.clear(), gFreed = 0;
    FreeGarbageMemory(100, nullptr);
    EXPECT_EQ(gAsked.substr(gAsked.size() - 3), "acd");
    EXPECT_EQ(GarbageCount(), before + 3);
    delete a;
    delete c;
    delete d;
    EXPECT_EQ(GarbageCount(), before);
}

} // namespace
