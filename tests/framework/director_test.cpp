// Directors: closing in cascade and refusals, windows, the remembered target view, the dirty
// state through undo tasks, and what the application remembers of its directors.
#include "framework_fixture.h"

using namespace fwtest;

namespace {

class Directors : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        MakeApp();
    }
};

struct Counted : CTask {
    explicit Counted(short name = 1)
        : CTask(name)
    {
    }
};

TEST_F(Directors, ClosingCascadesDownAndARefusalStopsIt)
{
    struct Case {
        bool secondRefuses;
        bool result;
        std::vector<std::string> deleted;
    };
    const Case cases[] = {
        { false, true, { "sub1", "sub2", "doc" } },
        { true, false, { "sub1" } },
    };
    for (const Case& c : cases) {
        gDeletedDirectors.clear();
        auto* doc = new TestDirector(app, "doc");
        doc->OpenWindow();
        auto* sub1 = new TestDirector(doc, "sub1");
        auto* sub2 = new TestDirector(doc, "sub2");
        sub1->OpenWindow();
        sub2->OpenWindow();
        sub2->refuseClose = c.secondRefuses;
        EXPECT_EQ(doc->Close(false), c.result);
        EXPECT_EQ(gDeletedDirectors, c.deleted);
        if (!c.result) {
            EXPECT_FALSE(doc->IsClosing());
            EXPECT_EQ(doc->GetDirectors()->GetNumItems(), 1);
            sub2->refuseClose = false;
            delete doc;
        }
        EXPECT_EQ(app->GetDirectors(), nullptr);
        EXPECT_TRUE(gTestDesktop.windows.empty());
    }
}

TEST_F(Directors, ADirectorLeftWithoutWindowOrSubDirectorsClosesItself)
{
    // Its own window through CloseWindow closes it.
    auto* one = new TestDirector(app, "one");
    CWindow* w = one->OpenWindow();
    one->CloseWindow(w);
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "one" }));

    // A director without a window goes when its last sub-director goes, even when that
    // sub-director is simply deleted; nothing touches the supervisor once it is gone.
    gDeletedDirectors.clear();
    auto* parent = new TestDirector(app, "parent");
    auto* child = new TestDirector(parent, "child");
    child->OpenWindow();
    child->BecomeTarget(true);
    delete child;
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "child", "parent" }));
    EXPECT_EQ(gTarget, app);
    EXPECT_EQ(app->GetDirectors(), nullptr);
}

TEST_F(Directors, CloseCommandClosesTheWindowAndIsEnabledOnlyWithSomethingToClose)
{
    auto* d = new TestDirector(app, "d");
    MenuRef file = gMenuBar->GetMenuRef(2);
    gMenuBar->UpdateAllMenus();
    d->EnableMenuCommands();
    EXPECT_FALSE(IsMenuItemEnabled(file, 4)); // Close: no window, no sub-director

    d->OpenWindow();
    gMenuBar->UpdateAllMenus();
    d->EnableMenuCommands();
    EXPECT_TRUE(IsMenuItemEnabled(file, 4));

    d->HandleCommand(cmdClose);
    EXPECT_EQ(gTestDesktop.closeRequests, 1);
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "d" }));
}

// A view of a window that can become the target.
struct View : CBureaucrat {
    explicit View(CBureaucrat* sup)
        : CBureaucrat(sup)
    {
    }
};

TEST_F(Directors, ActivationGivesTheTargetBackToTheViewThatHadIt)
{
    auto* d = new TestDirector(app, "d");
    d->OpenWindow();
    d->WindowActivated();
    EXPECT_EQ(gTarget, d);
    auto* view = new View(d);
    view->BecomeTarget(true);
    EXPECT_EQ(d->GetTargetView(), view);

    d->WindowDeactivated();
    app->BecomeTarget(true);
    d->WindowActivated();
    EXPECT_EQ(gTarget, view);

    // The view goes: the director itself takes its place.
    d->WindowDeactivated();
    app->BecomeTarget(true);
    delete view;
    EXPECT_EQ(d->GetTargetView(), d);
    d->WindowActivated();
    EXPECT_EQ(gTarget, d);

    // While inactive, a new target below is not remembered.
    d->WindowDeactivated();
    auto* other = new View(d);
    other->BecomeTarget(true);
    EXPECT_EQ(d->GetTargetView(), d);
    delete other;
    delete d;
}

TEST_F(Directors, TasksMakeTheDirectorDirtyAndUndoingTheFirstMakesItClean)
{
    auto* d = new TestDirector(app, "doc");
    d->OpenWindow();
    d->WindowActivated();
    auto* t1 = new Counted;
    d->NotifyTaskDone(t1);
    EXPECT_TRUE(d->IsDirty());
    EXPECT_EQ(d->GetCleanTask(), t1);
    app->HandleCommand(cmdUndo);
    EXPECT_FALSE(d->IsDirty());
    app->HandleCommand(cmdRedo);
    EXPECT_TRUE(d->IsDirty());

    // A later task does not move the clean point.
    auto* t2 = new Counted;
    d->NotifyTaskDone(t2);
    EXPECT_EQ(d->GetCleanTask(), t1);
    delete d;
}

TEST_F(Directors, ATaskOfAnotherWindowEmptiesTheChainFirst)
{
    auto* a = new TestDirector(app, "a");
    auto* b = new TestDirector(app, "b");
    a->OpenWindow();
    b->OpenWindow();
    auto* ta = new Counted;
    a->NotifyTaskDone(ta);
    EXPECT_EQ(gUndoOwnerWindow, a->GetWindow());
    auto* tb = new Counted;
    b->RecordTask(tb);
    EXPECT_EQ(app->GetLastTask(), tb);
    EXPECT_EQ(tb->PrevTask(), nullptr); // ta went with the old chain
    EXPECT_EQ(gUndoOwnerWindow, b->GetWindow());
    delete a;
    delete b;
    EXPECT_EQ(app->GetLastTask(), nullptr); // every director destruction empties the chain
}

TEST_F(Directors, TheCleanTaskIsForgottenWhenTheChainDeletesIt)
{
    auto* d = new TestDirector(app, "doc");
    d->OpenWindow();
    auto* t1 = new Counted;
    d->NotifyTaskDone(t1);
    ASSERT_EQ(d->GetCleanTask(), t1);
    app->RecordTask(nullptr); // a new owner of the chain: every task deleted
    EXPECT_EQ(d->GetCleanTask(), nullptr);

    // A new task, perhaps at the same address, undone: the director stays as it is.
    auto* t2 = new Counted;
    d->RecordTask(t2);
    d->WindowActivated();
    app->HandleCommand(cmdUndo);
    EXPECT_TRUE(d->IsDirty());
    delete d;
}

TEST_F(Directors, ClosingAnotherWindowThatOwnsTheChainDiscardsIt)
{
    auto* d = new TestDirector(app, "d");
    d->OpenWindow();
    auto* palette = new CWindow(d);
    gTestDesktop.windows.push_back(palette);
    app->RecordTask(new Counted);
    gUndoOwnerWindow = palette; // its panes recorded the task
    d->CloseWindow(palette);
    EXPECT_EQ(gUndoOwnerWindow, nullptr);
    EXPECT_EQ(app->GetLastTask(), nullptr);
    EXPECT_EQ(gTestDesktop.windows.size(), 1u);
    EXPECT_TRUE(gDeletedDirectors.empty()); // it still has its own window
    delete d;
}

TEST_F(Directors, TheLastDirectorIsForgottenWhenItGoes)
{
    auto* d = new TestDirector(app, "d");
    EXPECT_EQ(app->GetLastDirector(), d);
    auto* e = new TestDirector(app, "e");
    EXPECT_EQ(app->GetLastDirector(), e);
    delete d;
    EXPECT_EQ(app->GetLastDirector(), e);
    delete e;
    EXPECT_EQ(app->GetLastDirector(), nullptr);
}

TEST_F(Directors, RootOwnerAndNamesAndViews)
{
    auto* d = new TestDirector(app, "d");
    auto* sub = new TestDirector(d, "sub");
    EXPECT_EQ(sub->GetRootOwner(), app);
    CWindow* w = sub->OpenWindow();
    Str255 name;
    PString(name, "Notes");
    sub->SetName(name);
    EXPECT_EQ(w->title, "Notes");
    EXPECT_TRUE(sub->OwnsWindow(w));
    EXPECT_FALSE(d->OwnsWindow(w));
    EXPECT_FALSE(d->OwnsWindow(nullptr));
    EXPECT_EQ(d->FindViewByID(5), nullptr);
    delete d; // its sub-director goes with it
    EXPECT_EQ(gDeletedDirectors, (std::vector<std::string> { "d", "sub" }));
}

} // namespace
