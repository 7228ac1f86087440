// Drawing for dialogs and labels: the etched group-box frame, the default-button ring, the
// deepest screen under a rectangle, insetting a region each way, drawing procedures that draw
// no rectangles or regions, and the selection colour.
#pragma once

#include "platform/dialogs/dialogs.h"
#include "platform/quickdraw/qdtypes.h"

// The etched frame around the box item, with a gap for the title item's text (0: none).
void DrawGroupBoxFrame(DialogRef dialog, DialogItemIndex boxItem, DialogItemIndex titleItem);
// The rounded ring around a default button; a null dialog raises error 256.
void DrawDefaultButtonRing(DialogRef dialog, DialogItemIndex item);
// The deepest pixel depth of the active screens under a local rectangle; -1 when it is on none.
short GetMaxDepthForRect(const Rect& r);
// Insets by the amount both ways; `separately`: the union (outset) or intersection (inset) of
// the region inset horizontally only and vertically only.
void InsetRegionAxes(RgnHandle region, short amount, bool separately);

// The port's drawing procedures while rectangles and regions are not to be drawn.
struct NullDrawingSave {
    CGrafPtr port = nullptr;
    CQDProcs procs {};
    CQDProcsPtr previous = nullptr;
};
// Installs (or, with install false, removes) procedures that draw no rectangles or regions.
void SetNullDrawingProcs(NullDrawingSave& save, bool install);
void NullRectProc(GrafVerb verb, const Rect* r);
void NullRgnProc(GrafVerb verb, RgnHandle region);

// The theme's highlight colour (the secondary one with `lighter`), else the port's hilite
// colour, halfway to white with `lighter`.
OSStatus GetHiliteOrThemeColour(CGrafPtr port, bool lighter, RGBColor& colour);
