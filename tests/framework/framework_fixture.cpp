/*
 * Gives each framework test a headless environment with a simulated desktop in place of real
 * windows. SetUp installs a recorder for failed checks, view services that work on gTestDesktop,
 * and a responder that notes each alert and answers it. The framework reaches the windows through
 * those services, so tests can read the outcome from the shared globals. TearDown deletes the
 * application while all this is still installed, then undoes it and fails the test if a failed
 * check remains.
 */
#include "framework_fixture.h"

#include <cstring>

namespace fwtest {

Desktop gTestDesktop;
std::vector<std::string> gDeletedDirectors;
std::vector<std::string> gFailedChecks;

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

void PString(Str255 out, const std::string& text)
{
    // The length has to fit in one byte, so longer text is cut: 300 characters become 255.
    size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
}

namespace {

// Returns normally, so the code under test carries on after a failed check.
void RecordCheck(const char* condition, const char*, int) { gFailedChecks.push_back(condition); }

void DropWindow(CWindow* w)
{
    auto& list = gTestDesktop.windows;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

ViewServices TestViews()
{
    ViewServices v;
    // The list runs from front to back, because OpenWindow inserts at the front, so the first
    // match is the frontmost.
    v.topRegularWindow = []() -> CWindow* {
        for (CWindow* w : gTestDesktop.windows)
            if (w->visible && !w->floating)
                return w;
        return nullptr;
    };
    v.deskAccessoryInFront = []() { return gTestDesktop.deskAccessoryInFront; };
    v.windowSupervisor = [](CWindow* w) { return w->supervisor; };
    v.isModal = [](CWindow* w) { return w->modal; };
    v.isFloating = [](CWindow* w) { return w->floating; };
    v.isVisible = [](CWindow* w) { return w->visible; };
    v.closeWindow = [](CWindow* w) {
        ++gTestDesktop.closeRequests;
        // Gives null if the supervisor is not a director; the request is then counted but nothing
        // is closed.
        if (auto* d = dynamic_cast<CDirector*>(w->supervisor))
            d->CloseWindow(w);
    };
    v.deleteWindow = [](CWindow* w) {
        // Taken off the list first, because TearDown deletes every window still on it.
        DropWindow(w);
        delete w;
    };
    v.setTitle = [](CWindow* w, ConstStr255Param t) { w->title = Text(t); };
    v.cursorViewHasContextMenu = []() { return gTestDesktop.contextMenuCursor; };
    return v;
}

} // namespace

CWindow* TestDirector::OpenWindow(bool modal)
{
    auto* w = new CWindow(this, modal);
    gTestDesktop.windows.insert(gTestDesktop.windows.begin(), w);
    itsWindow = w;
    return w;
}

void DeleteApp(TestApp*& app)
{
    if (!app)
        return;
    delete app;
    app = nullptr;
    // Removes one entry at most, so a second report of the same check still fails the test.
    auto it = std::find(
        gFailedChecks.begin(), gFailedChecks.end(), std::string("Can't delete application object!"));
    if (it != gFailedChecks.end())
        gFailedChecks.erase(it);
}

void FrameworkTest::SetUp()
{
    ASSERT_TRUE(qb::backend::IsHeadless());
    ResFileRefNum ref = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr) << qb::res::ApplicationResFilePath();
    gFailedChecks.clear();
    previousHandler = SetAssertionHandler(RecordCheck);
    gTestDesktop = Desktop {};
    gDeletedDirectors.clear();
    SetViewServices(TestViews());
    qb::events::ResetForTesting();
    qb::headless::DiscardInput();
    qb::dialogs::SetResponder([this](DialogRef dialog, qb::dialogs::ModalKind kind) {
        alerts.push_back({ kind, qb::dialogs::DialogText(dialog) });
        return alertAnswer;
    });
}

void FrameworkTest::TearDown()
{
    DeleteApp(app);
    for (CWindow* w : gTestDesktop.windows)
        delete w;
    gTestDesktop = Desktop {};
    SetViewServices(ViewServices {});
    qb::dialogs::SetResponder(nullptr);
    qb::menus::ResetForTesting();
    qb::memory::SetBudget(size_t(256) << 20);
    qb::headless::DiscardInput();
    qb::events::ResetForTesting();
    SetAssertionHandler(previousHandler);
    qb::res::CloseAllResFiles();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(gFailedChecks.empty()) << gFailedChecks.front();
}

// TearDown deletes only the application held in app, so call this once per test.
TestApp& FrameworkTest::MakeApp(bool withServices)
{
    app = new TestApp;
    if (withServices)
        app->SetUp();
    return *app;
}

} // namespace fwtest
