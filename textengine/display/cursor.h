// The cursor over a view: the I-beam over text, an object's own cursor, the margin arrow, and the
// mouse region within which the answer stays the same.
#pragma once

#include "textengine/instance/instance.h"

Boolean SteViewAdjustCursor(Point globalPoint, RgnHandle mouseRgn, SteView* view);
Boolean SteAdjustCursor(Point globalPoint, RgnHandle mouseRgn, SteInstance* inst);
void SteViewSubtractObjects(RgnHandle rgn, Point globalOffset, SteView* view);
