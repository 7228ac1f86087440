// Read access to the storage: lines, style runs and paragraph runs by offset and index, the
// text, the selection, views and their rectangles and modes.
#pragma once

#include "textengine/instance/instance.h"

// Binary search of key in the n + 1 starts of an array of n entries plus a sentinel.
SInt32 SteBisect(const SInt32* starts, size_t stride, SInt32 n, SInt32 key);

// ---- Lines ----
SInt32 SteOffsetToLine(SInt32 offset, const SteInstance* inst);
SInt32 SteCountLines(const SteInstance* inst);
void SteGetLineRange(SInt32 index, SInt32* start, SInt32* end, const SteInstance* inst);
SInt16 SteGetLineAscent(SInt32 index, const SteInstance* inst);
SInt32 SteGetLineWidth(SInt32 index, const SteInstance* inst);
SInt32 SteGetMaxLineWidth(const SteInstance* inst);
SInt32 StePixelToLine(SInt32 v, const SteInstance* inst);
SInt32 SteGetHeight(SInt32 fromLine, SInt32 toLine, const SteInstance* inst);

// ---- Style runs ----
SInt32 SteOffsetToRun(SInt32 offset, const SteInstance* inst);
SInt32 SteCountRuns(const SteInstance* inst);
void SteGetRunRange(SInt32 index, SInt32* start, SInt32* end, const SteInstance* inst);
// Checked: an index outside 0..count - 1 gives paramErr and leaves the record alone.
OSErr SteGetRunInfoByIndex(SInt32 index, SteRunInfo* info, const SteInstance* inst);
void SteGetRunInfoAt(SInt32 offset, SteRunInfo* info, const SteInstance* inst);
void SteGetRunInfo(SInt32 offset, SteShortRunInfo* info, const SteInstance* inst);
void SteGetIndexedRunInfo(SInt32 index, SteShortRunInfo* info, const SteInstance* inst);
SInt16 SteIsRunRightToLeft(SInt32 index, const SteInstance* inst);
SInt16 SteGetDirectionAt(SInt32 offset, const SteInstance* inst);
// The style entry of the run holding an offset.
const SteStyleEntry& SteStyleEntryAt(SInt32 offset, const SteInstance* inst);

// ---- Paragraph runs ----
SInt32 SteOffsetToParaRun(SInt32 offset, const SteInstance* inst);
SInt32 SteCountParaRuns(const SteInstance* inst);
void SteGetParaRunRange(SInt32 index, SInt32* start, SInt32* end, const SteInstance* inst);
SInt32 SteGetCRCount(const SteInstance* inst);
// Checked like SteGetRunInfoByIndex.
OSErr SteGetRulerInfoByIndex(SInt32 index, SteRulerInfo* info, const SteInstance* inst);
void SteGetRulerInfoAt(SInt32 offset, SteRulerInfo* info, const SteInstance* inst);
void SteGetRuler(SInt32 offset, SteParagraphInfo* info, const SteInstance* inst);
void SteGetIndexedRuler(SInt32 index, SteParagraphInfo* info, const SteInstance* inst);
SInt8 SteGetAlignment(const SteInstance* inst);
SInt8 SteGetDirection(const SteInstance* inst);
// The ruler of the paragraph holding an offset.
const SteRuler& SteRulerAt(SInt32 offset, const SteInstance* inst);
// True when the paragraph runs right to left (direction -1, or default on a right-to-left system).
Boolean SteRulerIsRightToLeft(const SteRuler& ruler);

// ---- Text and selection ----
Handle SteGetTextHandle(const SteInstance* inst);
SInt32 SteGetTextLength(const SteInstance* inst);
UInt8 SteGetChar(SInt32 offset, const SteInstance* inst);
void SteGetSelection(SInt32* start, SInt32* end, const SteInstance* inst);
SInt32 SteGetSelectionAnchor(const SteInstance* inst);
UInt16 SteGetClickCount(const SteInstance* inst);
Fixed SteGetDefaultTabWidth(const SteInstance* inst);
void SteSetDefaultTabWidth(Fixed width, SteInstance* inst);
// Start and end resolved (-1: the selection's) and clamped to the text.
void SteResolveRange(SInt32* start, SInt32* end, const SteInstance* inst);
// The offset, or the selection's start for -1 (not clamped).
SInt32 SteResolveOffset(SInt32 offset, const SteInstance* inst);

// ---- Views ----
SteView* SteGetCurrentView(const SteInstance* inst);
void SteSetCurrentView(SteView* view);
void SteViewSetDestRect(const Rect32* r, SteView* view);
void SteViewGetDestRect(Rect32* r, const SteView* view);
void SteSetDestRect(const Rect32* r, SteInstance* inst);
void SteGetDestRect(Rect32* r, const SteInstance* inst);
void SteViewSetViewRect(const Rect32* r, SteView* view);
void SteViewGetViewRect(Rect32* r, const SteView* view);
void SteSetViewRect(const Rect32* r, SteInstance* inst);
void SteGetViewRect(Rect32* r, const SteInstance* inst);
SInt16 SteViewGetInactiveSelectionMode(const SteView* view);
void SteViewSetInactiveSelectionMode(SInt16 mode, SteView* view);
SInt16 SteGetInactiveSelectionMode(const SteInstance* inst);
void SteSetInactiveSelectionMode(SInt16 mode, SteInstance* inst);
uintptr_t SteViewGetValue(const SteView* view);
void SteViewSetValue(uintptr_t value, SteView* view);
