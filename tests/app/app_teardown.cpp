/*
 * Tears down in a fixed order: the application under a temporary assertion handler, then desktop
 * and placer, then the globals and remaining windows; a null application skips only the first
 * step.
 */
#include "app_teardown.h"

#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "framework/Exceptions.h"
#include "platform/windows/windows.h"
#include "views/Desktop.h"
#include "views/View.h"
#include "views/Window.h"

#include <cstring>

namespace apptest {
namespace {

AssertionHandler gForwardTo = nullptr;

void PassOverApplicationCheck(const char* condition, const char* file, int line)
{
    // Matched by exact text, so a reworded check would reach the previous handler.
    if (std::strcmp(condition, "Can't delete application object!") != 0 && gForwardTo)
        gForwardTo(condition, file, line);
}

} // namespace

void DeleteTestApplication(CEditApp*& app)
{
    CView::ForgetPreparedView();
    // Copied first, so the deletes below don't depend on what the application's destructor does to
    // the globals.
    CDesktop* desktop = gDesktop;
    CDecorator* placer = gWindowPlacer;
    if (app) {
        gForwardTo = SetAssertionHandler(PassOverApplicationCheck);
        delete app;
        SetAssertionHandler(gForwardTo);
        gForwardTo = nullptr;
        app = nullptr;
    }
    if (desktop) {
        // The application is already gone here, so the desktop is detached before its destructor
        // runs.
        desktop->SetSupervisor(nullptr);
        delete desktop;
    }
    delete placer;
    gWindowPlacer = nullptr;
    gDesktop = nullptr;
    gTarget = nullptr;
    gApplication = nullptr;
    gInBackground = false;
    for (WindowRef w : qb::windows::AllWindows())
        DisposeWindow(w);
}

} // namespace apptest
