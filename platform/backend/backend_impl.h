// Internal to platform/backend: the factories of the two implementations.
#pragma once

#include "platform/backend/backend.h"

#include <memory>

namespace qb::backend {

std::unique_ptr<Backend> MakeHeadlessBackend();
// Null when GTK cannot open its display.
std::unique_ptr<Backend> MakeGtkBackend();
// The clock follows the backend when gtk falls back to headless.
void SwitchClockToVirtual();

} // namespace qb::backend
