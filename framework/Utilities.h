// Small helpers of the framework that the error alerts need.
#pragma once

#include "platform/base/types.h"

// Moves the rectangle at the start of an "ALRT" or "DLOG" resource, keeping its size, so that
// it is centred horizontally on the main screen with its top one third of the free height
// down, but below the menu bar. The loaded resource is changed in memory. A missing resource
// raises the Resource Manager's error (or resNotFound).
void CentreResourceRect(ResType type, short id);
