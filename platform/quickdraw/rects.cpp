// Rectangle and point arithmetic, angles, and mapping between rectangles.
#include <algorithm>
#include <cmath>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

using namespace qb::qd;
using namespace qb::qd::detail;

// Computes with 16-bit points and rectangles, whose fields run top, left, bottom, right and whose
// right and bottom edges lie outside the area. Pointer arguments are checked for null before use.
// The mapping half rests on two helpers: MapCoord moves positions, directly for MapRgn and through
// MapPt for points, rectangles and polygons, while ScaleLen resizes lengths for ScalePt.
void SetRect(Rect* r, short left, short top, short right, short bottom)
{
    if (r)
        *r = Rect { top, left, bottom, right };
}

void OffsetRect(Rect* r, short dh, short dv)
{
    if (!r)
        return;
    r->left = short(r->left + dh);
    r->right = short(r->right + dh);
    r->top = short(r->top + dv);
    r->bottom = short(r->bottom + dv);
}

void InsetRect(Rect* r, short dh, short dv)
{
    if (!r)
        return;
    // The sums are held in int so the empty test sees them before they are narrowed. Insetting
    // 0..10 by 5 gives 5..5, which is empty; negative amounts grow the rectangle.
    int left = r->left + dh, right = r->right - dh, top = r->top + dv, bottom = r->bottom - dv;
    if (right <= left || bottom <= top)
        *r = Rect {}; // an inset past empty gives the empty rectangle at the origin
    else
        *r = Rect { short(top), short(left), short(bottom), short(right) };
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst)
{
    if (!a || !b) {
        if (dst)
            *dst = Rect {};
        return false;
    }
    // Built in a local, so dst may be the same rectangle as a or b. Rectangles that only touch,
    // 0..10 and 10..20, give 10..10 and count as not meeting.
    Rect r { std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
        std::min(a->right, b->right) };
    bool nonEmpty = r.right > r.left && r.bottom > r.top;
    if (dst)
        *dst = nonEmpty ? r : Rect {};
    return nonEmpty;
}

// Empty inputs get no special treatment: an all-zero rectangle united with 10..20 gives 0..20.
void UnionRect(const Rect* a, const Rect* b, Rect* dst)
{
    if (!a || !b || !dst)
        return;
    *dst = Rect { std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
        std::max(a->right, b->right) };
}

Boolean PtInRect(Point pt, const Rect* r)
{
    return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

void Pt2Rect(Point a, Point b, Rect* dst)
{
    if (dst)
        *dst = Rect { std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h) };
}

// Yields whole degrees from 0 to 359, clockwise from straight up.
void PtToAngle(const Rect* r, Point pt, short* angle)
{
    if (!r || !angle)
        return;
    double cx = (r->left + r->right) / 2.0, cy = (r->top + r->bottom) / 2.0;
    // Dividing by half the width and height puts the corners on the diagonals whatever the
    // proportions: in a 200 by 100 rectangle the top right corner is at 45. The floor of 1
    // prevents division by zero.
    double w = std::max(1.0, (r->right - r->left) / 2.0), h = std::max(1.0, (r->bottom - r->top) / 2.0);
    double dx = (pt.h - cx) / w, dy = (pt.v - cy) / h;
    if (dx == 0 && dy == 0) {
        *angle = 0;
        return;
    }
    // The swapped arguments measure from the vertical, and dy is negated because v grows downward.
    // A point straight to the right gives atan2(1, 0), or 90.
    double deg = std::atan2(dx, -dy) * 180.0 / M_PI;
    int a = int(std::lround(deg));
    // atan2 returns negative angles for the left half, so -90 becomes 270.
    a = ((a % 360) + 360) % 360;
    *angle = short(a);
}

// Compares coordinates, so two empty rectangles in different places differ, and null equals
// nothing, not even null.
Boolean EqualRect(const Rect* a, const Rect* b)
{
    return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Boolean EmptyRect(const Rect* r) { return !r || r->bottom <= r->top || r->right <= r->left; }

void AddPt(Point src, Point* dst)
{
    if (!dst)
        return;
    dst->h = short(dst->h + src.h);
    dst->v = short(dst->v + src.v);
}

// Computes dst minus src, not the reverse.
void SubPt(Point src, Point* dst)
{
    if (!dst)
        return;
    dst->h = short(dst->h - src.h);
    dst->v = short(dst->v - src.v);
}

void SetPt(Point* pt, short h, short v)
{
    // Point lists v before h, so the arguments change places.
    if (pt)
        *pt = Point { v, h };
}

Boolean EqualPt(Point a, Point b) { return a.h == b.h && a.v == b.v; }

namespace {

int MapCoord(int x, int s0, int s1, int d0, int d1)
{
    int sw = s1 - s0, dw = d1 - d0;
    // A source without extent has no scale, so the coordinate is only shifted.
    if (sw == 0)
        return d0 + (x - s0);
    // floor rounds the same way on both sides of s0, where a cast would round toward zero. Mapping
    // 0..2 to 0..3 sends 1 to 1 and -1 to -2.
    return d0 + int(std::floor(double(x - s0) * dw / sw));
}

int ScaleLen(int x, int sw, int dw)
{
    if (sw == 0)
        return x;
    // The product is taken in 64 bits and the division truncates, so 1 scaled from 10 to 5 gives 0
    // and is then raised to 1.
    int r = int(int64_t(x) * dw / sw);
    if (x > 0 && r < 1)
        r = 1; // a scaled pen or size never vanishes
    return r;
}

} // namespace

// Treats the point as a size: only the extents of the rectangles matter, not their positions.
void ScalePt(Point* pt, const Rect* s, const Rect* d)
{
    if (!pt || !s || !d)
        return;
    pt->h = short(ScaleLen(pt->h, s->right - s->left, d->right - d->left));
    pt->v = short(ScaleLen(pt->v, s->bottom - s->top, d->bottom - d->top));
}

void MapPt(Point* pt, const Rect* s, const Rect* d)
{
    if (!pt || !s || !d)
        return;
    pt->h = short(MapCoord(pt->h, s->left, s->right, d->left, d->right));
    pt->v = short(MapCoord(pt->v, s->top, s->bottom, d->top, d->bottom));
}

void MapRect(Rect* r, const Rect* s, const Rect* d)
{
    if (!r || !s || !d)
        return;
    Point tl { r->top, r->left }, br { r->bottom, r->right };
    MapPt(&tl, s, d);
    MapPt(&br, s, d);
    *r = Rect { tl.v, tl.h, br.v, br.h };
}

void MapRgn(RgnHandle rgn, const Rect* s, const Rect* d)
{
    pixman_region32_t* shape = Shape(rgn);
    if (!shape || !s || !d)
        return;
    int n = 0;
    // b points into the region's own storage, so the mapped boxes are gathered separately before
    // RegionFromBoxes replaces it.
    const pixman_box32_t* b = pixman_region32_rectangles(shape, &n);
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        pixman_box32_t m { MapCoord(b[i].x1, s->left, s->right, d->left, d->right),
            MapCoord(b[i].y1, s->top, s->bottom, d->top, d->bottom),
            MapCoord(b[i].x2, s->left, s->right, d->left, d->right),
            MapCoord(b[i].y2, s->top, s->bottom, d->top, d->bottom) };
        // A target rectangle that runs backward reverses the edges, so they are put back in order.
        if (m.x1 > m.x2)
            std::swap(m.x1, m.x2);
        if (m.y1 > m.y2)
            std::swap(m.y1, m.y2);
        // Shrinking can flatten a box: mapping 0..3 to 0..2 turns 0..1 into 0..0, which is
        // dropped, and 1..3 into 0..2.
        if (m.x2 > m.x1 && m.y2 > m.y1)
            boxes.push_back(m);
    }
    RegionFromBoxes(shape, boxes);
    SyncRgn(rgn);
}

void MapPoly(PolyHandle poly, const Rect* s, const Rect* d)
{
    if (!poly || !*poly || !s || !d)
        return;
    int count = PolyPointCount(poly);
    for (int i = 0; i < count; ++i)
        MapPt(&(*poly)->polyPoints[i], s, d);
    // The stored box is mapped rather than measured again from the points.
    MapRect(&(*poly)->polyBBox, s, d);
}
