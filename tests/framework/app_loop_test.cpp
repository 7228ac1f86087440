// A whole small application on the headless backend: it starts, takes Command-N through the
// menu bar and the chain of command to make a document, runs idle and urgent chores, reports
// an error raised inside an event in an alert and goes on, and quits through its directors,
// the first time refused by the document.
#include "framework_fixture.h"

#include "platform/backend/keycodes.h"

#include <functional>

using namespace fwtest;

namespace {

std::vector<std::string> gLog;

// The document's text view: keys that the program gives meaning to.
struct TextView : CBureaucrat {
    explicit TextView(CBureaucrat* sup)
        : CBureaucrat(sup)
    {
    }
    void HandleKeyDown(char c, uint8_t code, EventRecord* event) override
    {
        if (c == 'u') {
            struct Urgent : CChore {
                void Perform(int32_t*) override { gLog.push_back("urgent chore"); }
            };
            gApplication->AddUrgentChore(new Urgent);
            gLog.push_back("key u");
        } else if (c == 'e') {
            gLog.push_back("key e");
            RaiseError(-43);
        } else {
            CBureaucrat::HandleKeyDown(c, code, event);
        }
    }
};

struct Document : TestDirector {
    explicit Document(CBureaucrat* sup)
        : TestDirector(sup, "document")
    {
        OpenWindow();
        view = new TextView(this);
        itsTargetView = view;
        WindowActivated();
    }
    ~Document() override { delete view; }
    bool Close(bool quitting) override
    {
        gLog.push_back(std::string("close asked") + (refuseClose ? ", refused" : ""));
        return TestDirector::Close(quitting);
    }
    TextView* view;
};

struct NoteApp : TestApp {
    void CreateDocument() override
    {
        gLog.push_back("new document");
        new Document(this);
    }
    void HandleCommand(long command) override
    {
        if (command == cmdQuit)
            gLog.push_back("quit command");
        TestApp::HandleCommand(command);
    }
};

// The user, as an idle chore: one action each time the application is idle.
struct User : CChore {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int idles = 0;
    void Perform(int32_t* sleep) override
    {
        ++idles;
        if (next < steps.size())
            steps[next++]();
        else if (idles > 100) {
            ADD_FAILURE() << "the application did not quit";
            gApplication->RequestQuit();
        }
        *sleep = 2;
    }
};

class AppLoop : public FrameworkTest { };

TEST_F(AppLoop, StartsRunsReportsAndQuitsThroughItsDirectors)
{
    gLog.clear();
    auto* noteApp = new NoteApp;
    app = noteApp;
    noteApp->SetUpToolbox(7, 75000, 40000, 20000); // the services come when it runs

    Document* doc = nullptr;
    auto* user = new User;
    user->steps = {
        [] { qb::headless::KeyDown(kVK_ANSI_N, cmdKey); }, // File > New
        [&] {
            doc = dynamic_cast<Document*>(noteApp->GetLastDirector());
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(gTarget, doc->view);
            qb::headless::KeyDown(kVK_ANSI_U);
        },
        [] { qb::headless::KeyDown(kVK_ANSI_E); },
        [&] {
            doc->refuseClose = true;
            qb::headless::KeyDown(kVK_ANSI_Q, cmdKey);
        },
        [&] {
            EXPECT_TRUE(noteApp->IsRunning());
            doc->refuseClose = false;
            qb::headless::KeyDown(kVK_ANSI_Q, cmdKey);
        },
    };
    noteApp->AddIdleChore(user);

    noteApp->RunUntilQuit();
    noteApp->CleanUpBeforeExit();

    EXPECT_EQ(gLog,
        (std::vector<std::string> { "new document", "key u", "urgent chore", "key e", "quit command",
            "close asked, refused", "quit command", "close asked" }));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, qb::dialogs::ModalKind::Alert);
    EXPECT_NE(alerts[0].text.find("The file could not be found."), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[0].text.find("-43"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(noteApp->GetRunPhase(), kRunPhaseEnded);
    EXPECT_FALSE(noteApp->IsRunning());
    EXPECT_EQ(noteApp->GetDirectors(), nullptr);
    EXPECT_EQ(noteApp->cleanUps, 1);
    EXPECT_EQ(noteApp->refreshes, 1);
    noteApp->RemoveIdleChore(user);
    delete user;
}

} // namespace
