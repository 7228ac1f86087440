// Drawing laid-out lines with the selection highlighted beneath the text, redrawing after
// changes and updating views.
#pragma once

#include "textengine/instance/instance.h"

// The central call after every change: re-lays out (when asked) and redraws the range in one
// view or (null) all views.
OSErr SteRedrawRange(SInt32 start, SInt32 end, Boolean recalc, SteView* view, SteInstance* inst);
void SteViewDrawLines(SInt32 firstLine, SInt32 lastLine, Boolean eraseFirst, SteView* view);
void SteViewUpdate(RgnHandle region, SteView* view);
void SteUpdate(RgnHandle region, SteInstance* inst);
void SteViewComputeHilite(SteView* view);
void SteGetHiliteColor(GrafPtr port, Boolean inactive, RGBColor* out, const SteInstance* inst);
// Moves the pattern's origin to (h, v).
void SteAlignPattern(Pattern* pattern, SInt16 h, SInt16 v);
// A horizontal line from the pen: 2 dotted, 3 thick, otherwise solid.
void SteDrawBorderLine(SInt16 length, SInt16 kind);
