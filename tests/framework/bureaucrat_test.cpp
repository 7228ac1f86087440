/*
 * Checks the chain of command: how a bureaucrat becomes or stops being the target, and how notices
 * and commands climb from one supervisor to the next. Officers write what they hear or handle to
 * one shared log, and the tests compare it line by line, so the order of events counts as much as
 * their content. A Top ends the chain and passes nothing on. The fixture makes it the target
 * before a test and clears gTarget afterwards.
 */
#include "framework/Bureaucrat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;
std::map<const CCollaborator*, std::string> gNames; // notices may come from objects mid-destruction

// The pointer serves only as a key and is not followed, so this works for an object whose Officer
// part, with its name, is already gone.
std::string NameOf(const CCollaborator* c) { return gNames[c]; }

std::string Code(long reason)
{
    std::string s(4, ' ');
    // The reason holds four characters, the first in the highest byte: 0x42555231 becomes "BUR1".
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(reason >> (24 - 8 * i));
    return s;
}

// Logs what reaches it and handles the commands it is given.
struct Officer : CBureaucrat {
    std::string name;
    bool refuseResign = false;
    long handles = 0;
    Officer(const char* n, CBureaucrat* sup)
        : CBureaucrat(sup)
        , name(n)
    {
        gNames[this] = n;
    }
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override
    {
        // Logging comes before the inherited call, which passes the notice up, so a lower
        // officer's line stands before its supervisor's.
        gLog.push_back(name + " hears " + Code(reason) + " from " + NameOf(provider));
        CBureaucrat::OnProviderChange(provider, reason, info);
    }
    bool BecomeTarget(bool become) override
    {
        // Only resigning can be refused; becoming the target goes through as usual.
        if (!become && refuseResign)
            return false;
        return CBureaucrat::BecomeTarget(become);
    }
    void HandleCommand(long command) override
    {
        if (command == handles)
            gLog.push_back(name + " handles " + std::to_string(command));
        else
            CBureaucrat::HandleCommand(command);
    }
};

// The end of the chain: drops what nobody handled.
struct Top : Officer {
    Top()
        : Officer("top", nullptr)
    {
    }
    void HandleCommand(long command) override { gLog.push_back("top drops " + std::to_string(command)); }
    void OnProviderChange(CCollaborator* provider, long reason, void*) override
    {
        gLog.push_back("top hears " + Code(reason) + " from " + NameOf(provider));
    }
};

class Chain : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        // gTarget is set directly so that no notice is sent; tests then start with an empty log.
        gTarget = &top;
    }
    void TearDown() override { gTarget = nullptr; }
    Top top;
};

TEST_F(Chain, BecomingTargetAgainBroadcastsNothing)
{
    Officer a("a", &top);
    ASSERT_TRUE(a.BecomeTarget(true));
    gLog.clear();
    // A value other than 0 is set first, so the check below shows that the call resets the sleep
    // time even when the target stays the same.
    gIdleSleepTicks = 30;
    EXPECT_TRUE(a.BecomeTarget(true));
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(gIdleSleepTicks, 0);
}

TEST_F(Chain, RefusalKeepsTheOldTarget)
{
    Officer a("a", &top), b("b", &top);
    a.BecomeTarget(true);
    a.refuseResign = true;
    gLog.clear();
    EXPECT_FALSE(b.BecomeTarget(true));
    EXPECT_EQ(gTarget, &a);
    EXPECT_TRUE(gLog.empty());
    a.refuseResign = false;
    EXPECT_TRUE(b.BecomeTarget(true));
    // The old target resigns (BUR1) before the new one takes over (BUR0).
    EXPECT_EQ(gLog, (std::vector<std::string> { "top hears BUR1 from a", "top hears BUR0 from b" }));
}

TEST_F(Chain, DeletingTheTargetHandsItToTheSupervisor)
{
    Officer window("window", &top);
    auto* view = new Officer("view", &window);
    view->BecomeTarget(true);
    gLog.clear();
    delete view;
    EXPECT_EQ(gTarget, &window);
    // The view resigns first (its supervisors hear BUR1), then the window's BUR0 comes before
    // the deleted view's BUR2.
    std::vector<std::string> expected = { "window hears BUR1 from view", "top hears BUR1 from view",
        "top hears BUR0 from window", "window hears BUR2 from view", "top hears BUR2 from view" };
    EXPECT_EQ(gLog, expected);
}

TEST_F(Chain, CommandsTravelUpUntilHandled)
{
    Officer window("window", &top);
    Officer view("view", &window);
    // Only the window knows command 19, so the view passes it up one step; 23 passes both and ends
    // at the top.
    window.handles = 19;
    view.HandleCommand(19);
    view.HandleCommand(23);
    EXPECT_EQ(gLog, (std::vector<std::string> { "window handles 19", "top drops 23" }));
}

TEST_F(Chain, QueriesWithoutSupervisorAnswerFalse)
{
    // With no supervisor to ask, the queries must answer for themselves and not follow the null
    // pointer.
    CBureaucrat lone(nullptr);
    EXPECT_FALSE(lone.OwnsUndo());
    EXPECT_FALSE(lone.IsDirty());
}

} // namespace
