// Inserting and deleting bytes with the line records, both run arrays, the CR count and the
// embedded objects kept in step. No undo, no redrawing.
#pragma once

#include "textengine/instance/instance.h"

// The new bytes take the typing style when it is valid, else the style of the run they join.
OSErr SteInsertRaw(SInt32 offset, const void* bytes, SInt32 length, SteInstance* inst);
OSErr SteDeleteRaw(SInt32 start, SInt32 end, SteInstance* inst);

void SteShiftStyleRuns(SInt32 fromIndex, SInt32 delta, SteInstance* inst);
void SteShiftParaRuns(SInt32 fromIndex, SInt32 delta, SteInstance* inst);
void SteShiftLines(SInt32 fromIndex, SInt32 delta, SteInstance* inst);
void SteShiftObjects(SInt32 offset, SInt32 delta, SteInstance* inst);

void SteDeleteLinesInRange(SInt32 start, SInt32 end, SteInstance* inst);
void SteDeleteStyleRunsInRange(SInt32 start, SInt32 end, SteInstance* inst);
void SteDeleteParaRunsInRange(SInt32 start, SInt32 end, SteInstance* inst);
