// Helpers shared by picture recording and playback.
#pragma once

#include "platform/pictures/pictures.h"
#include "platform/pictures/pictwriter.h"
#include "platform/quickdraw/qdhooks.h"

#include <vector>

namespace qb::pictures::detail {

// The pixel map behind a bit map argument of CopyBits (the drawing layer's own resolution).
using qb::qd::ResolveBits;

// The pixels of `area` (in the map's coordinates) as 0xFFRRGGBB; white outside its bounds.
bool ReadPixels(const PixMap* pm, const Rect& area, std::vector<uint32_t>& out);

// The stored form of a region handle, written at the writer's position (a region too large for
// the format is written as its bounding rectangle).
void WriteRegionHandle(ByteWriter& w, RgnHandle rgn);

// Sets dst to the area of a stored region (any rectangles, overlapping or not).
void SetRegionFromRects(RgnHandle dst, const std::vector<Rect>& rects);

} // namespace qb::pictures::detail
