// Keeping a window on the screens: a content rectangle (with its 22-pixel title bar above it)
// or a top-left point, both global, moved to (30, 50) when they are off every screen.
#pragma once

#include "platform/quickdraw/qdtypes.h"

void ConstrainWindowRect(Rect& content);
void ConstrainWindowPosition(Point& topLeft);
