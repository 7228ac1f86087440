// Unit conversions shared by the RTF writer and reader.
#pragma once

#include "platform/base/types.h"

// Fixed points to twips, rounded.
inline SInt32 FixedToTwips(Fixed f) { return SInt32((SInt64(f) * 5 + 8192) >> 14); }
// Twips to Fixed points, truncated toward zero.
inline Fixed TwipsToFixed(SInt32 t) { return Fixed((SInt64(t) * 16384) / 5); }
