// Offsets and points both ways, the caret rectangle and the outline region of a range.
#pragma once

#include "textengine/instance/instance.h"

// Edges of a hit: on the leading edge of the character at the offset, on the trailing edge of
// the character before it, or on the middle half of an object (the character at the offset).
enum : UInt8 { kSteEdgeTrailing = 0, kSteEdgeLeading = 0xFF, kSteEdgeObjectMiddle = 2 };

SInt32 SteViewPointToOffset(Point32 point, UInt8* edge, SteView* view);
SInt32 StePointToOffset(Point32 point, UInt8* edge, SteInstance* inst);
// The left end of the caret position on the line's top, and the line's height.
void SteViewOffsetToPoint(SInt32 offset, SInt16 direction, Point32* point, SInt16* lineHeight, SteView* view);
void SteOffsetToPoint(SInt32 offset, SInt16 direction, Point32* point, SInt16* lineHeight, SteInstance* inst);
void SteGetCaretRect(SInt32 offset, SInt16 direction, Rect* out, SteView* view);
// A new region (the caller disposes it), or null.
RgnHandle SteViewGetHiliteRegion(SInt32 start, SInt32 end, SteView* view);
RgnHandle SteGetHiliteRegion(SInt32 start, SInt32 end, SteInstance* inst);
Boolean SteOffsetInRange(SInt32 offset, UInt8 edge, SInt32 start, SInt32 end);

// The pixel where the line's first portion starts, from the destination's left.
SInt32 SteRunStartPixel(const SteLine& line, const SteRuler& ruler, const SteView* view);
