// Questions about the drawing devices: pixel depths, colour, the highlight mode, and the
// small-icon plotter.
#pragma once

#include "platform/quickdraw/qdtypes.h"

// The next inversion draws in the highlight colour.
void UseHiliteColor();
// GetPortDepth is the drawing layer's own.
// The current device's depth (the current port's without colour QuickDraw).
short GetScreenDepth();
bool IsColourDevice();
// Draws icon `index` (from 1) of "SICN" `resID` with its top-left at the point in the current
// port. A missing resource raises the Resource Manager's error.
void PlotSmallIcon(short resID, short index, Point where);
// Probes of the environment that always hold here.
bool ReturnTrue();
