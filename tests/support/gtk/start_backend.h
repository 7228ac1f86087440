// The opening of every test on the X server: choose the GTK backend (without the accessibility
// bridge) and start it, or say why the test cannot run here.
#pragma once

#include "platform/backend/backend.h"

#include <cstdlib>
#include <cstring>

namespace qb::test {

// Null when the GTK backend runs; otherwise the reason to skip: no X display, or the backend
// did not start. Use as `if (const char* why = StartGtkBackend()) GTEST_SKIP() << why;`.
inline const char* StartGtkBackend()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no X display";
    setenv("QUILLBOX_BACKEND", "gtk", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (std::strcmp(qb::backend::Current().Name(), "gtk") != 0)
        return "the gtk backend did not start";
    return nullptr;
}

} // namespace qb::test
