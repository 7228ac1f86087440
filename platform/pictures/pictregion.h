// Classic region and polygon records as they are stored in pictures (and resources): a size
// word and a bounding box, then for a non-rectangular region the inversion points of each
// scan line, for a polygon its vertices.
#pragma once

#include "platform/base/byteio.h"
#include "platform/base/types.h"

#include <vector>

namespace qb::pict {

// A region as y-x banded rectangles: bands sorted from top to bottom, rectangles of one band
// share top and bottom and are sorted left to right without touching. Empty means no area.
struct RegionShape {
    Rect bounds;
    std::vector<Rect> rects;
    bool empty() const { return rects.empty(); }
};

// Rectangle count above which a stored region is refused as unreasonable.
constexpr size_t kMaxRegionRects = size_t(1) << 18;

// Reads one region record (size word first). False when the record is malformed: size below
// 10 or past the data, inversion points out of order, an odd point count or an unclosed line.
bool ReadRegion(ByteReader& in, RegionShape& out);

// Writes a region record from banded rectangles. When the record would not fit its 16-bit
// size, writes the bounding rectangle instead.
void WriteRegion(ByteWriter& out, const RegionShape& shape);

// A shape made from banded rectangles; computes bounds.
RegionShape RegionFromRects(std::vector<Rect> banded);

struct PolygonShape {
    Rect bounds;
    std::vector<Point> points;
};

bool ReadPolygon(ByteReader& in, PolygonShape& out);
void WritePolygon(ByteWriter& out, const PolygonShape& poly);

inline Rect ReadRect(ByteReader& in)
{
    Rect r;
    r.top = in.s16();
    r.left = in.s16();
    r.bottom = in.s16();
    r.right = in.s16();
    return r;
}

inline void WriteRect(ByteWriter& out, const Rect& r)
{
    out.s16(r.top);
    out.s16(r.left);
    out.s16(r.bottom);
    out.s16(r.right);
}

inline Point ReadPoint(ByteReader& in)
{
    Point p;
    p.v = in.s16();
    p.h = in.s16();
    return p;
}

inline void WritePoint(ByteWriter& out, Point p)
{
    out.s16(p.v);
    out.s16(p.h);
}

} // namespace qb::pict
