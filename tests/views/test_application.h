// Deleting a test's application object, which the program itself never does: with its desktop,
// window placer and windows, and what the application holds open (the program's global scrap
// file among it), so that the next test of the process can start an application of its own.
// Header only: the fixtures of several test programs use it.
#pragma once

#include "framework/Application.h"
#include "framework/Bureaucrat.h"
#include "framework/Exceptions.h"
#include "platform/windows/windows.h"
#include "views/Desktop.h"
#include "views/View.h"

#include <cstring>

namespace qb::test {
namespace detail {

inline AssertionHandler gForwardChecksTo = nullptr;

// The framework's check against deleting the application is expected and passed over.
inline void PassOverApplicationCheck(const char* condition, const char* file, int line)
{
    if (std::strcmp(condition, "Can't delete application object!") != 0 && gForwardChecksTo)
        gForwardChecksTo(condition, file, line);
}

} // namespace detail

// Deletes the application (when there is one) and sets the pointer to null; other checks go on
// to the handler in place.
template <class App> void DeleteTestApplication(App*& app)
{
    CView::ForgetPreparedView();
    CDesktop* desktop = gDesktop;
    CDecorator* placer = gWindowPlacer;
    if (app) {
        detail::gForwardChecksTo = SetAssertionHandler(detail::PassOverApplicationCheck);
        delete app;
        SetAssertionHandler(detail::gForwardChecksTo);
        detail::gForwardChecksTo = nullptr;
        app = nullptr;
    }
    if (desktop) {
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

} // namespace qb::test
