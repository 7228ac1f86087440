// What the framework tests share: the application's resource file, a record of failed checks
// and of the alerts shown (answered at once on the headless backend), a small application of
// the tests' own that stands in for the program's, and stand-in windows for the view layer.
#pragma once

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "framework/Task.h"
#include "framework/ViewLink.h"
#include "platform/backend/headless.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A window of the view layer, as much of it as the framework asks about.
class CWindow {
public:
    explicit CWindow(CBureaucrat* director, bool modal = false)
        : supervisor(director)
        , modal(modal)
    {
    }
    CBureaucrat* supervisor;
    bool modal;
    bool floating = false;
    bool visible = true;
    std::string title;
};

namespace fwtest {

std::string Text(ConstStr255Param s);
void PString(Str255 out, const std::string& text);

// The stand-in desktop: regular windows, front first.
struct Desktop {
    std::vector<CWindow*> windows;
    int closeRequests = 0;
    bool deskAccessoryInFront = false;
    bool contextMenuCursor = false;
};
extern Desktop gTestDesktop;

// Names of the test directors deleted, in order.
extern std::vector<std::string> gDeletedDirectors;

// A director that can open a stand-in window (which it owns) and refuse to close.
class TestDirector : public CDirector {
public:
    explicit TestDirector(CBureaucrat* supervisor, std::string name = "")
        : CDirector(supervisor)
        , name(std::move(name))
    {
    }
    ~TestDirector() override { gDeletedDirectors.push_back(name); }
    CWindow* OpenWindow(bool modal = false);
    bool Close(bool quitting) override
    {
        if (refuseClose)
            return false;
        return CDirector::Close(quitting);
    }
    std::string name;
    bool refuseClose = false;
};

// The tests' application: the program's own hooks, done simply.
class TestApp : public CApplication {
public:
    TestApp() = default;
    void SetUp() { SetUpApplication(7, 75000, 40000, 20000); }

    void RefreshScreen() override { ++refreshes; }
    void CreateDocument() override { ++documentsCreated; }
    void CleanUpBeforeExit() override { ++cleanUps; }
    void ReserveReplenished() override { ++replenished; }

    // Field access for the tests.
    using CApplication::itsAppleEventMode;
    using CApplication::itsLowMemoryWarned;
    using CApplication::itsOpenUntitledAtStart;
    using CApplication::itsRecording;
    using CApplication::itsReserveDrawn;
    using CApplication::itsResFile;
    using CApplication::itsRunning;
    using CApplication::itsRunPhase;
    int refreshes = 0;
    int documentsCreated = 0;
    int cleanUps = 0;
    int replenished = 0;
};

// Failed checks are recorded, never shown.
extern std::vector<std::string> gFailedChecks;

struct ShownAlert {
    qb::dialogs::ModalKind kind;
    std::string text;
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the application and its services.
    TestApp& MakeApp(bool withServices = true);

    // Alerts shown since the test began; each was answered with `alertAnswer`.
    std::vector<ShownAlert> alerts;
    DialogItemIndex alertAnswer = 1;

    TestApp* app = nullptr;
    AssertionHandler previousHandler = nullptr;
};

// Deletes the application object, which the program never does (its check is expected).
void DeleteApp(TestApp*& app);

} // namespace fwtest
