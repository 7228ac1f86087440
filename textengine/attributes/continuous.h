// Which style and ruler fields are the same over the selection, the typing style's refresh,
// and tab stops.
#pragma once

#include "textengine/instance/instance.h"

// The classic text style record (font, face, size, colour).
struct SteTextStyle {
    SInt16 font = 0;
    Style face = 0;
    SInt16 size = 0;
    RGBColor color;
};

Boolean SteContinuousStyle(UInt16* mode, SteTextStyle* out, SteInstance* inst);
void SteContinuousStyleRange(SInt32 start, SInt32 end, UInt16* mode, SteStyle* style, SteInstance* inst);
Boolean SteContinuousRuler(SInt32* mask, SteRuler* out, SteInstance* inst);
void SteSyncTypingStyle(SteInstance* inst);
// The first tab stop after the position; returns the next start index.
SInt32 SteNextTabStop(
    SInt32 startIndex, Fixed position, const SteRuler* ruler, const SteInstance* inst, SteTab* out);
