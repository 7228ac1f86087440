// Drawing one run of bytes into a port.
#pragma once

#include "platform/fonts/fonts.h"

#include <cstddef>

namespace qb::fonts {

// Draws count bytes with the baseline's left end at `pen` (local coordinates) in the given
// style and transfer mode, and returns the run's width (what TextWidth measures, with the
// slop spread over its spaces). Nothing is drawn when `visible` is false.
// numer/denom scale the run (v: vertically, h: horizontally) the way StdText's arguments do: the
// glyphs are rendered at the scaled size, at the measured positions scaled, and the width
// returned is the measured width scaled (what StdTxMeas gives for the same arguments). A ratio
// with a zero or negative term draws 1:1.
Fixed DrawRun(CGrafPtr port, const TextStyle& style, short mode, Point pen, const uint8_t* text, int count,
    Fixed slop, bool visible, Point numer = Point { 1, 1 }, Point denom = Point { 1, 1 });

// Runs are composed from the glyph cache; with this on, cairo renders each run's glyph strings
// itself instead (what the cache reproduces pixel for pixel: tests compare the two).
void ComposeTextThroughCairo(bool on);

// Glyphs that share pixel columns are composed together and kept to be drawn again, beside the
// glyph cache: the bytes they take, and their bound (an eighth of the glyph cache's).
struct ComposedStretchStats {
    size_t bytes = 0;
    size_t bound = 0;
};
ComposedStretchStats GetComposedStretchStats();

} // namespace qb::fonts
