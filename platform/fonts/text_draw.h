// Drawing one run of bytes into a port.
#pragma once

#include "platform/fonts/fonts.h"

namespace qb::fonts {

// Draws count bytes with the baseline's left end at `pen` (local coordinates) in the given
// style and transfer mode, and returns the run's width (what TextWidth measures, with the
// slop spread over its spaces). Nothing is drawn when `visible` is false.
Fixed DrawRun(CGrafPtr port, const TextStyle& style, short mode, Point pen, const uint8_t* text, int count,
              Fixed slop, bool visible);

} // namespace qb::fonts
