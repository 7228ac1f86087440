// Drawing laid-out lines with the selection highlighted beneath the text, and the helpers of
// borders and patterns.
#pragma once

#include "textengine/instance/instance.h"

void SteViewDrawLines(SInt32 firstLine, SInt32 lastLine, Boolean eraseFirst, SteView* view);
void SteViewComputeHilite(SteView* view);
void SteGetHiliteColor(GrafPtr port, Boolean inactive, RGBColor* out, const SteInstance* inst);
// Moves the pattern's origin to (h, v).
void SteAlignPattern(Pattern* pattern, SInt16 h, SInt16 v);
// A horizontal line from the pen: 2 dotted, 3 thick, otherwise solid.
void SteDrawBorderLine(SInt16 length, SInt16 kind);
