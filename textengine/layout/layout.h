// Line layout: breaking the text into lines with their heights, slop and justification, and
// re-breaking only from the changed lines until the old breaks are met again.
#pragma once

#include "textengine/instance/instance.h"

// Discards all lines and lays the whole text out again in the current view.
OSErr SteRecalc(SteInstance* inst);
// Re-breaks from the line before *first; on return *first..*last are the lines whose content
// changed.
OSErr SteRelayoutLines(SInt32* first, SInt32* last, SteInstance* inst);
// Fills slop, stretch and the paragraph bit of the lines; returns the smallest slop.
SInt16 SteComputeSlop(SInt32 firstLine, SInt32 lastLine, SteInstance* inst);
// The number of bytes on the line that starts at lineStart.
SInt32 SteFindLineBreak(SInt32 lineStart, SteInstance* inst);
void SteMeasureLineHeight(SInt32 start, SInt32 end, SInt16* ascent, SInt16* descent, SteInstance* inst);
OSErr SteInsertLine(SInt32 index, const SteLine* line, SteInstance* inst);
void SteShiftLineOrigins(SInt32 index, SInt32 delta, SteInstance* inst);
