// Scrolling views, keeping the selection visible, the scroll keys.
#pragma once

#include "textengine/instance/instance.h"

void SteViewScrollBy(SInt32 dh, SInt32 dv, SteView* view);
void SteScrollBy(SInt32 dh, SInt32 dv, SteInstance* inst);
void SteScrollByPinned(SInt32 dh, SInt32 dv, SteInstance* inst);
SInt32 StePinScroll(SInt32 dv, const SteView* view);
Boolean SteScrollToOffset(SInt32 offset, SteInstance* inst);
void SteScrollToSelection(SteInstance* inst);
void SteScrollKey(SInt16 key, SteInstance* inst);
Boolean SteBackPatternIsPlain(GrafPtr port);

// Keys the scrolling and key handling know.
enum : SInt16 {
    kSteKeyHome = 1,
    kSteKeyEnd = 4,
    kSteKeyBackspace = 8,
    kSteKeyPageUp = 11,
    kSteKeyPageDown = 12,
    kSteKeyLeft = 28,
    kSteKeyRight = 29,
    kSteKeyUp = 30,
    kSteKeyDown = 31,
    kSteKeyForwardDelete = 127,
};
