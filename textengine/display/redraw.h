// Redrawing after changes (only the changed lines while the text's height stays) and updating
// views inside an update region.
#pragma once

#include "textengine/instance/instance.h"

// The central call after every change: re-lays out (when asked) and redraws the range in one
// view or (null) all views.
OSErr SteRedrawRange(SInt32 start, SInt32 end, Boolean recalc, SteView* view, SteInstance* inst);
void SteViewUpdate(RgnHandle region, SteView* view);
void SteUpdate(RgnHandle region, SteInstance* inst);
