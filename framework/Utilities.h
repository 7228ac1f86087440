// Placement of dialog and alert rectangles and of windows behind others.
#pragma once

#include "platform/base/types.h"
#include "platform/windows/windows.h"

// Moves the rectangle at the start of an "ALRT" or "DLOG" resource, keeping its size, so that
// it is centred horizontally on the main screen with its top one third of the free height
// down, but below the menu bar. The loaded resource is changed in memory. A missing resource
// raises the Resource Manager's error (or resNotFound).
void CentreResourceRect(ResType type, short id);

// The top-left corner CentreResourceRect would give the resource's rectangle, without
// changing it. A missing resource raises memFullErr.
void GetCentredPosition(ResType type, short id, Point& where);

// Moves the window behind the other one and repaints at once what that uncovers.
void SendBehindAndUpdate(WindowRef window, WindowRef behind);
