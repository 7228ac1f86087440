// The fixture of the view tests on the gtk backend: an application on the real switchboard,
// with the application's resources open and every modal alert answered with its first button.
// Skips without an X display.
#pragma once

#include "framework/Application.h"
#include "framework/Switchboard.h"
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "support/gtk/start_backend.h"
#include "views/Desktop.h"
#include "views/ViewLayer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace qb::test {

class GtkAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = StartGtkBackend())
            GTEST_SKIP() << why;
        ResFileRefNum ref = -1;
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
        qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
        InstallViewLayer();
        app = new CApplication;
        app->SetUpApplication(7, 75000, 40000, 20000);
        ASSERT_NE(gDesktop, nullptr);
    }

    // Runs the switchboard until `done` or the time is up.
    bool Pump(int millis, const std::function<bool()>& done)
    {
        gint64 end = g_get_monotonic_time() + gint64(millis) * 1000;
        while (g_get_monotonic_time() < end) {
            gIdleSleepTicks = 1;
            app->GetSwitchboard()->RunEventStep();
            if (done())
                return true;
        }
        return done();
    }

    CApplication* app = nullptr;
};

} // namespace qb::test
