// Tab stops in styled text: the page's tab stop list ('JWTI': s16 count, s16 default interval
// in pixels, then count s16 positions in pixels from the destination's left edge, ascending)
// and the four measuring hooks that place each tab character at the next stop.
#pragma once

#include "platform/fonts/fonts.h"
#include "textengine/instance/instance.h"

constexpr long kDefaultTabInterval = 30;

// A list is refused when it is shorter than its count says, its count is negative, its
// interval is 0 or less, or a stop lies before the one ahead of it.
bool IsValidTabStopList(const void* data, long size);
bool IsValidTabStopList(Handle list);

// Pixels from x to the next stop after it: the first stop beyond x, else the next multiple of
// the list's interval (30 without a list). Never 0.
long DistanceToNextTab(Handle list, long x);

// Tabs go to stops unless the paragraph of the text at `runText` is centred or right-aligned.
bool UsesTabLayout(const void* runText, SteInstance* inst);

// The hooks ('draw', 'p2c ', 'c2p ', 'lbrk'); each finds its pane through the instance's 'refc'.
void TabDrawTextHook(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance* inst);
SInt16 TabPixelToCharHook(Ptr text, SInt16 length, Fixed slop, Fixed* width, Boolean* leadingEdge,
    JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst);
SInt16 TabCharToPixelHook(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst);
StyledLineBreakCode TabLineBreakHook(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst);
