// Shapes: rectangles, ovals, round rectangles, arcs, polygons, regions and lines with the classic
// pen (it hangs below and to the right of the point), through the port's bottleneck table.
#include <algorithm>
#include <cmath>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

namespace qb::qd::detail {

namespace {

// Left inset of row `row` of an oval of w x h pixels: the row spans [inset, w - inset).
int OvalInset(int w, int h, int row)
{
    // Works on the row's centre line: dy is its distance from the oval's centre, scaled so that
    // the top and bottom edges are at -1 and 1. For a 4 x 4 oval, row 0 has dy = -0.75 and sqrt(t)
    // = 0.66, so the inset is floor(2 - 1.32 + 0.5) = 1 and the row spans [1, 3); row 1 gets inset
    // 0.
    double a = w / 2.0, b = h / 2.0;
    double dy = (row + 0.5 - b) / b;
    double t = std::max(0.0, 1.0 - dy * dy);
    int inset = int(std::floor(a - a * std::sqrt(t) + 0.5));
    if (inset * 2 >= w)
        inset = (w - 1) / 2; // every row of an oval has at least its middle pixel(s)
    return std::max(inset, 0);
}

bool EmptyR(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Degrees clockwise from straight up, in [0, 360], with y growing downward: (0, -1) gives 0, (1,
// 0) gives 90, and (-1, 0) gives -90 from atan2, which becomes 270.
double AngleOf(double dx, double dy)
{
    double deg = std::atan2(dx, -dy) * 180.0 / M_PI;
    if (deg < 0)
        deg += 360.0;
    return deg;
}

// Builds the frame as the rectangle less an inner one moved in by the pen on all four sides. A pen
// with no width or no height gives an empty frame.
void FrameRectRegion(pixman_region32_t* out, const Rect& r, Point pen)
{
    PixRgn outer(r);
    pixman_region32_copy(out, outer.get());
    int pw = pen.h, ph = pen.v;
    if (pw <= 0 || ph <= 0) {
        pixman_region32_clear(out);
        return;
    }
    // The inner rectangle must have a positive size. A rectangle 4 wide with a pen 2 wide has no
    // room for one, so the frame stays solid; at 10 x 10 with a 2 x 2 pen the hole is 6 x 6.
    if ((r.right - r.left) > 2 * pw && (r.bottom - r.top) > 2 * ph) {
        PixRgn inner(r.left + pw, r.top + ph, r.right - r.left - 2 * pw, r.bottom - r.top - 2 * ph);
        pixman_region32_subtract(out, out, inner.get());
    }
}

// May return a rectangle whose sides have crossed. The region builders treat that as empty, so a
// shape thinner than two pens is framed solid.
Rect InsetBy(const Rect& r, Point pen)
{
    return Rect { short(r.top + pen.v), short(r.left + pen.h), short(r.bottom - pen.v),
        short(r.right - pen.h) };
}

// Callers pass the same region as out and outer, which pixman allows. The casts drop const for a
// call that only reads its sources, apart from writing out.
void FrameOf(pixman_region32_t* out, const pixman_region32_t* outer, const pixman_region32_t* inner)
{
    pixman_region32_subtract(
        out, const_cast<pixman_region32_t*>(outer), const_cast<pixman_region32_t*>(inner));
}

// A pixel pattern takes precedence over the plain one here and in the two functions below, so
// whoever sets a plain pattern must also clear the pixel pattern for it to show.
FillSource PenSource(GrafPtr p)
{
    FillSource s;
    if (p->pnPixPat) {
        s.kind = FillSource::kPixPat;
        s.pixPat = p->pnPixPat;
    } else {
        s.kind = FillSource::kPattern;
        s.pat = p->pnPat;
    }
    return s;
}

FillSource BackSource(GrafPtr p)
{
    FillSource s;
    if (p->bkPixPat) {
        s.kind = FillSource::kPixPat;
        s.pixPat = p->bkPixPat;
    } else {
        s.kind = FillSource::kPattern;
        s.pat = p->bkPat;
    }
    return s;
}

FillSource FillSrc(GrafPtr p)
{
    FillSource s;
    if (p->fillPixPat) {
        s.kind = FillSource::kPixPat;
        s.pixPat = p->fillPixPat;
    } else {
        s.kind = FillSource::kPattern;
        s.pat = p->fillPat;
    }
    return s;
}

// Zero still draws; only a negative level hides the pen. The standard procedures apply this test
// to every verb, so a hidden pen also stops erasing, inverting and filling.
bool PenDraws(GrafPtr p) { return p->pnVis >= 0; }

// Rows [from, to) of a shape h rows tall at `top` that can reach `limit`; all of them without one.
struct RowRange {
    int from, to;
};
// The second clamp starts at `from`, so the range can be empty but never reversed, and callers can
// use to - from as a vector size. With top 10, h 20 and a limit of y 15 to 18 the rows are [5, 8);
// a limit wholly below gives [20, 20).
RowRange RowsWithin(int top, int h, const pixman_box32_t* limit)
{
    if (!limit)
        return RowRange { 0, h };
    int from = std::clamp(limit->y1 - top, 0, h);
    return RowRange { from, std::clamp(limit->y2 - top, from, h) };
}

// A span cut to the limit's columns (it may come out empty).
Span WithinColumns(Span s, const pixman_box32_t* limit)
{
    // For a span that misses the limit, x1 can end below x0 and not just equal to it. EvenOddFill
    // and LineRegion test for that before they make a box.
    if (limit) {
        s.x0 = std::max(s.x0, limit->x1);
        s.x1 = std::min(s.x1, limit->x2);
    }
    return s;
}

} // namespace

// Turns a verb into a transfer mode and a pattern source. Frame and paint are the same here
// because the caller has already cut the shape down to its frame.
void DrawVerb(GrafPtr port, GrafVerb verb, const pixman_region32_t* shape)
{
    switch (verb) {
    case kQDGrafVerbFrame:
    case kQDGrafVerbPaint:
        FillWithMode(port, shape, port->pnMode, PenSource(port));
        break;
    case kQDGrafVerbErase:
        FillWithMode(port, shape, patCopy, BackSource(port));
        break;
    case kQDGrafVerbInvert: {
        // A clear bit asks for highlighting instead of plain inversion. Setting the bit again
        // below makes the request last for one invert only; an invert that stops at the pen test
        // never gets here and leaves the request pending.
        bool useHilite = !(G().hiliteMode & kHiliteBitMask);
        FillWithMode(port, shape, useHilite ? hilite : patXor, FillSource {});
        G().hiliteMode |= kHiliteBitMask;
        break;
    }
    case kQDGrafVerbFill:
        FillWithMode(port, shape, patCopy, FillSrc(port));
        break;
    }
}

void OvalRegion(pixman_region32_t* out, const Rect& r, const pixman_box32_t* limit)
{
    pixman_region32_clear(out);
    if (EmptyR(r))
        return;
    int w = r.right - r.left, h = r.bottom - r.top;
    RowRange within = RowsWithin(r.top, h, limit);
    std::vector<std::vector<Span>> rows(static_cast<size_t>(within.to - within.from));
    for (int i = within.from; i < within.to; ++i) {
        // The inset is computed from the full size and the row's place in the whole oval, so a
        // limit leaves out rows and columns but does not change the curve.
        int in = OvalInset(w, h, i);
        rows[size_t(i - within.from)].push_back(WithinColumns(Span { r.left + in, r.right - in }, limit));
    }
    // The first stored row is row within.from of the oval, so the top must move down by the same
    // amount.
    RegionFromRows(out, r.top + within.from, rows);
}

// Joins the upper and lower halves of a corner oval with full-width rows between them. The inset
// of the narrower oval is applied at both sides of the rectangle, which rounds all four corners
// alike.
void RoundRectRegion(
    pixman_region32_t* out, const Rect& r, int ovalWidth, int ovalHeight, const pixman_box32_t* limit)
{
    pixman_region32_clear(out);
    if (EmptyR(r))
        return;
    int w = r.right - r.left, h = r.bottom - r.top;
    // Corner ovals larger than the rectangle shrink to fit, so a large enough ovalWidth and
    // ovalHeight give a plain oval.
    int ow = std::min(ovalWidth, w), oh = std::min(ovalHeight, h);
    // Without a corner oval the result is the plain rectangle, not cut to the limit. StdRRect gets
    // here for the inner edge of a frame when the pen uses up the corner.
    if (ow <= 0 || oh <= 0) {
        PixRgn rect(r);
        pixman_region32_copy(out, rect.get());
        return;
    }
    // With h 20 and oh 8, rows 0 to 3 use oval rows 0 to 3, rows 16 to 19 use oval rows 4 to 7,
    // and rows 4 to 15 are full width. With an odd oh the oval's middle row is skipped; its inset
    // would be 0 anyway.
    int half = oh / 2;
    RowRange within = RowsWithin(r.top, h, limit);
    std::vector<std::vector<Span>> rows(static_cast<size_t>(within.to - within.from));
    for (int i = within.from; i < within.to; ++i) {
        int in = 0;
        if (i < half)
            in = OvalInset(ow, oh, i);
        else if (i >= h - half)
            in = OvalInset(ow, oh, i - (h - oh));
        rows[size_t(i - within.from)].push_back(WithinColumns(Span { r.left + in, r.right - in }, limit));
    }
    RegionFromRows(out, r.top + within.from, rows);
}

// Intersects the oval, or its ring when framing, with a wedge from the centre. The ring is made
// before the wedge cuts it, so a framed arc has no lines running to the centre.
void ArcRegion(pixman_region32_t* out, const Rect& r, int startAngle, int arcAngle, bool frame, Point pen,
    const pixman_box32_t* limit)
{
    pixman_region32_clear(out);
    if (EmptyR(r) || arcAngle == 0)
        return;
    PixRgn shape;
    OvalRegion(shape.get(), r, limit);
    if (frame) {
        PixRgn inner;
        OvalRegion(inner.get(), InsetBy(r, pen), limit);
        FrameOf(shape.get(), shape.get(), inner.get());
    }
    // A full turn or more needs no wedge, whatever the start angle.
    if (arcAngle >= 360 || arcAngle <= -360) {
        pixman_region32_copy(out, shape.get());
        return;
    }
    int start = startAngle, extent = arcAngle;
    // A backward sweep becomes a forward one over the same angles: start 90 with arc -30 becomes
    // start 60 with extent 30.
    if (extent < 0) {
        start += extent;
        extent = -extent;
    }
    // % keeps the sign of a negative start, hence the second step: -30 becomes 330. With start in
    // 0 to 359, one correction by 360 is enough for `rel` below.
    start = ((start % 360) + 360) % 360;
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    double hw = (r.right - r.left) / 2.0, hh = (r.bottom - r.top) / 2.0;
    int w = r.right - r.left, h = r.bottom - r.top;
    // The wedge test costs one angle per pixel, so it runs only where drawing can land: a huge
    // arc from damaged data must not cost time for pixels that are clipped away.
    RowRange within = RowsWithin(r.top, h, limit);
    int colFrom = 0, colTo = w;
    if (limit) {
        colFrom = std::clamp(limit->x1 - r.left, 0, w);
        colTo = std::clamp(limit->x2 - r.left, colFrom, w);
    }
    std::vector<std::vector<Span>> rows(static_cast<size_t>(within.to - within.from));
    for (int i = within.from; i < within.to; ++i) {
        // Dividing by the half height, and by the half width for px, measures angles as if the
        // rectangle were square. So 45 degrees points at the top right corner even of a 200 x 100
        // rectangle.
        double py = (r.top + i + 0.5 - cy) / hh;
        int runStart = -1;
        // Goes one step past the last column, where `in` stays false, so that a run reaching the
        // right edge is closed too. A row can hold two runs: a sweep from 45 through 270 degrees
        // leaves a gap in the middle of the upper rows.
        for (int x = colFrom; x <= colTo; ++x) {
            bool in = false;
            if (x < colTo) {
                double px = (r.left + x + 0.5 - cx) / hw;
                // Measures from the start angle so that a sweep across the top works: with start
                // 350 and extent 20, a pixel at 5 degrees gives -345, then 15, and is inside.
                double rel = AngleOf(px, py) - start;
                if (rel < 0)
                    rel += 360.0;
                in = rel < extent;
            }
            if (in && runStart < 0)
                runStart = x;
            if (!in && runStart >= 0) {
                rows[size_t(i - within.from)].push_back(Span { r.left + runStart, r.left + x });
                runStart = -1;
            }
        }
    }
    PixRgn wedge;
    RegionFromRows(wedge.get(), r.top + within.from, rows);
    pixman_region32_intersect(out, shape.get(), wedge.get());
}

// On each scan line, sorts the points where edges cross it and fills between the first and second,
// third and fourth, and so on. The edges should form closed outlines, so that the crossings pair
// up.
void EvenOddFill(pixman_region32_t* out, const std::vector<Edge>& edges, const pixman_box32_t* limit)
{
    pixman_region32_clear(out);
    // Scan line y (centre y + 0.5) crosses an edge from its lower end up to, not including, its
    // upper end. Edges join the active list in the order they start and leave it when they end,
    // so each scan line looks only at the edges crossing it.
    auto low = [](const Edge* e) { return std::min(e->y0, e->y1); };
    auto high = [](const Edge* e) { return std::max(e->y0, e->y1); };
    std::vector<const Edge*> byStart;
    byStart.reserve(edges.size());
    // These starting values make the range empty when every edge is horizontal or there are none,
    // and the function then returns with an empty region.
    int ymin = INT32_MAX, ymax = INT32_MIN;
    for (const Edge& e : edges) {
        // A horizontal edge crosses no scan line centre, and the slope division below would divide
        // by zero.
        if (e.y0 == e.y1)
            continue;
        // Keeps pointers into `edges`, which must not change while the scan runs.
        byStart.push_back(&e);
        ymin = std::min(ymin, low(&e));
        ymax = std::max(ymax, high(&e));
    }
    if (limit) {
        ymin = std::max(ymin, limit->y1);
        ymax = std::min(ymax, limit->y2);
    }
    if (ymin >= ymax)
        return;
    std::sort(byStart.begin(), byStart.end(), [&](const Edge* a, const Edge* b) { return low(a) < low(b); });
    std::vector<pixman_box32_t> boxes;
    std::vector<const Edge*> active;
    std::vector<double> xs;
    size_t next = 0;
    for (int y = ymin; y < ymax; ++y) {
        // With a limit, the first scan line can lie far below where edges start. This loop then
        // takes in all the edges begun above it, and the erase drops those already ended.
        while (next < byStart.size() && low(byStart[next]) <= y)
            active.push_back(byStart[next++]);
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return high(e) <= y; }),
            active.end());
        double yc = y + 0.5;
        xs.clear();
        for (const Edge* e : active)
            xs.push_back(e->x0 + (yc - e->y0) * double(e->x1 - e->x0) / double(e->y1 - e->y0));
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // A pixel belongs to the span when its centre is at or right of the left crossing and
            // strictly left of the right one. Crossings at 1.5 and 4.5 give [1, 4), so two shapes
            // sharing an edge do not both claim a pixel.
            Span s { int(std::ceil(xs[i] - 0.5)), int(std::ceil(xs[i + 1] - 0.5)) };
            s = WithinColumns(s, limit);
            if (s.x1 > s.x0)
                boxes.push_back(pixman_box32_t { s.x0, y, s.x1, y + 1 });
        }
    }
    RegionFromBoxes(out, boxes);
}

// Ten bytes come before the points and each point takes four, so a polySize of 26 means 4 points.
// Sizes below that give 0.
int PolyPointCount(PolyHandle poly)
{
    if (!poly || !*poly)
        return 0;
    int count = std::max(0, ((*poly)->polySize - 10) / 4);
    // For a handle the memory manager knows, its real size also caps the count, so a polySize that
    // is too large does not lead reads past the block.
    if (qb::memory::IsValidHandle(reinterpret_cast<Handle>(poly))) {
        Size bytes = GetHandleSize(reinterpret_cast<Handle>(poly));
        count = std::min(count, std::max(0, int((bytes - 10) / 4)));
    }
    return count;
}

void PolyRegion(pixman_region32_t* out, PolyHandle poly, const pixman_box32_t* limit)
{
    int n = PolyPointCount(poly);
    std::vector<Edge> edges;
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last point back to the first. If the polygon is already closed,
        // that extra edge has no height and EvenOddFill drops it.
        Point a = (*poly)->polyPoints[i], b = (*poly)->polyPoints[(i + 1) % n];
        edges.push_back(Edge { a.h, a.v, b.h, b.v });
    }
    EvenOddFill(out, edges, limit);
}

namespace {

// The steps [first, last] from the start column that a pen path `a` columns wide and `b` rows
// tall covers on its row `j` (0 at the start). The path is the classic Bresenham walk, both ends
// included, in closed form, so a line clipped to a few rows costs only those rows.
struct PathRun {
    int first, last;
};
// For a = 4, b = 2 the rows cover steps 0 to 0, 1 to 2 and 3 to 4, each row starting just after
// the one before. The 64-bit arguments matter: a and b can reach 65535, and 2 * a * j would
// overflow an int.
PathRun PathRunOnRow(int64_t a, int64_t b, int64_t j)
{
    // A level path has all its columns on one row; the divisions below need b above 0.
    if (b == 0)
        return PathRun { 0, int(a) };
    if (a < b) { // steep: one column per row, the nearest to the exact line (halves round up)
        int i = int((2 * a * j + b) / (2 * b));
        return PathRun { i, i };
    }
    // shallow: the columns whose nearest row is j
    auto ceilDiv = [](int64_t n, int64_t d) { return (n + d - 1) / d; };
    int first = j == 0 ? 0 : int(ceilDiv(a * (2 * j - 1), 2 * b));
    int last = j == b ? int(a) : int(ceilDiv(a * (2 * j + 1), 2 * b)) - 1;
    return PathRun { first, last };
}

} // namespace

// Each scan line depends only on its own path rows, so a limit does not change the pixels inside
// it. Equal endpoints give one pen-sized box.
void LineRegion(pixman_region32_t* out, Point from, Point to, Point pen, const pixman_box32_t* limit)
{
    pixman_region32_clear(out);
    int pw = pen.h, ph = pen.v;
    if (pw <= 0 || ph <= 0)
        return;
    // The pen rectangle dragged along the Bresenham path. Since x and y both move one way, a scan
    // line is covered by one interval, from the path's rows within a pen height above it. That
    // gives one box per scan line (runs of equal ones merged) however tall the pen, and only the
    // scan lines inside the limit are made.
    int x0 = from.h, y0 = from.v, x1 = to.h, y1 = to.v;
    int a = std::abs(x1 - x0), b = std::abs(y1 - y0);
    int top = std::min(y0, y1), rows = b + 1;
    // lineTo is exclusive and includes the pen hanging below the last row: from y 10 to 12 with a
    // pen 3 high, the lines are 10 to 14 and lineTo is 15.
    int lineFrom = top, lineTo = top + rows - 1 + ph;
    if (limit) {
        if (std::max(x0, x1) + pw <= limit->x1 || std::min(x0, x1) >= limit->x2)
            return;
        lineFrom = std::max(lineFrom, limit->y1);
        lineTo = std::min(lineTo, limit->y2);
    }
    // Columns [lo, hi] of the path on row r (0 at the top).
    auto columns = [&](int r, int& lo, int& hi) {
        // PathRunOnRow counts from the starting point, so an upward line reads its rows in
        // reverse, and a leftward one mirrors its columns below. Halves thus round along the
        // drawing direction: over 2 columns and 4 rows, the fourth row is column 2 drawn downward
        // but column 1 drawn back up.
        PathRun run = PathRunOnRow(a, b, y0 <= y1 ? r : b - r);
        if (x0 <= x1) {
            lo = x0 + run.first;
            hi = x0 + run.last;
        } else {
            lo = x0 - run.last;
            hi = x0 - run.first;
        }
    };
    std::vector<pixman_box32_t> boxes;
    for (int line = lineFrom; line < lineTo; ++line) {
        // Rows ra..rb lie within a pen height above this scan line; x ranges are monotone in rows.
        int ra = std::max(0, line - ph + 1 - top), rb = std::min(rows - 1, line - top);
        int loA, hiA, loB, hiB;
        columns(ra, loA, hiA);
        columns(rb, loB, hiB);
        Span s = WithinColumns(Span { std::min(loA, loB), std::max(hiA, hiB) + pw }, limit);
        if (s.x1 <= s.x0)
            continue;
        // Merging needs the same columns and no gap between the lines, so a level or vertical line
        // ends up as a single box.
        if (!boxes.empty() && boxes.back().x1 == s.x0 && boxes.back().x2 == s.x1 && boxes.back().y2 == line)
            boxes.back().y2 = line + 1;
        else
            boxes.push_back(pixman_box32_t { s.x0, line, s.x1, line + 1 });
    }
    RegionFromBoxes(out, boxes);
}

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

namespace {

// A null table, or a null entry in it, means the standard procedure is used; each Call function
// below makes that choice for one kind of shape.
CQDProcsPtr Procs(GrafPtr p) { return p ? p->grafProcs : nullptr; }

void CallRect(GrafVerb verb, const Rect* r)
{
    GrafPtr p = ThePort();
    if (!p || !r)
        return;
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->rectProc)
        procs->rectProc(verb, r);
    else
        StdRect(verb, r);
}

void CallOval(GrafVerb verb, const Rect* r)
{
    GrafPtr p = ThePort();
    if (!p || !r)
        return;
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->ovalProc)
        procs->ovalProc(verb, r);
    else
        StdOval(verb, r);
}

void CallRRect(GrafVerb verb, const Rect* r, short ow, short oh)
{
    GrafPtr p = ThePort();
    if (!p || !r)
        return;
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->rRectProc)
        procs->rRectProc(verb, r, ow, oh);
    else
        StdRRect(verb, r, ow, oh);
}

void CallArc(GrafVerb verb, const Rect* r, short start, short arc)
{
    GrafPtr p = ThePort();
    if (!p || !r)
        return;
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->arcProc)
        procs->arcProc(verb, r, start, arc);
    else
        StdArc(verb, r, start, arc);
}

void CallPoly(GrafVerb verb, PolyHandle poly)
{
    GrafPtr p = ThePort();
    if (!p || !poly || !*poly)
        return;
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->polyProc)
        procs->polyProc(verb, poly);
    else
        StdPoly(verb, poly);
}

void CallRgn(GrafVerb verb, RgnHandle rgn)
{
    GrafPtr p = ThePort();
    if (!p || !Shape(rgn))
        return;
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->rgnProc)
        procs->rgnProc(verb, rgn);
    else
        StdRgn(verb, rgn);
}

// The bottleneck calls carry no pattern, so a fill passes it through the port. The pixel pattern
// is cleared because FillSrc would prefer it. A null pat changes nothing, and the fill that
// follows uses what the port already holds.
void SetFillPattern(const Pattern* pat)
{
    GrafPtr p = ThePort();
    if (p && pat) {
        p->fillPat = *pat;
        p->fillPixPat = nullptr;
    }
}

void SetFillPixPat(PixPatHandle pp)
{
    GrafPtr p = ThePort();
    if (p && pp && *pp)
        p->fillPixPat = pp;
}

// The port keeps no reference to a caller's pixel pattern after the fill.
void ClearFillPixPat()
{
    if (GrafPtr p = ThePort())
        p->fillPixPat = nullptr;
}

// The extents of the port's drawing clip: shapes are built only there, so that their cost follows
// what they cover inside it, however large the shape (damaged pictures give huge ones).
pixman_box32_t ClipExtents(GrafPtr port)
{
    PixRgn clip;
    DrawingClip(port, clip.get());
    // Copied out by value, because the extents belong to the local region, which is gone after the
    // return.
    return *pixman_region32_extents(clip.get());
}

} // namespace

// ---- Standard bottleneck procedures

void StdRect(GrafVerb verb, const Rect* r)
{
    GrafPtr port = ThePort();
    if (!port || !r)
        return;
    // In these procedures recording comes before the pen test, so shapes drawn with a hidden pen
    // still reach an open picture or region.
    if (port->picSave && G().recorder)
        G().recorder->Rect(port, verb, *r);
    if (verb == kQDGrafVerbFrame && port->rgnSave)
        RecordFrameRect(port, *r);
    if (!PenDraws(port))
        return;
    PixRgn shape;
    if (verb == kQDGrafVerbFrame)
        FrameRectRegion(shape.get(), *r, port->pnSize);
    else
        shape = PixRgn(*r);
    DrawVerb(port, verb, shape.get());
}

void StdOval(GrafVerb verb, const Rect* r)
{
    GrafPtr port = ThePort();
    if (!port || !r)
        return;
    if (port->picSave && G().recorder)
        G().recorder->Oval(port, verb, *r);
    if (verb == kQDGrafVerbFrame && port->rgnSave) {
        PixRgn whole;
        // Built without a limit, since the recorded outline must not depend on what is currently
        // clipped away.
        OvalRegion(whole.get(), *r);
        RecordFrameRegion(port, whole.get());
    }
    if (!PenDraws(port))
        return;
    pixman_box32_t limit = ClipExtents(port);
    PixRgn shape;
    OvalRegion(shape.get(), *r, &limit);
    if (verb == kQDGrafVerbFrame) {
        PixRgn inner;
        // Must use the same limit as the outer oval, so that both are cut alike before the
        // subtraction.
        OvalRegion(inner.get(), InsetBy(*r, port->pnSize), &limit);
        FrameOf(shape.get(), shape.get(), inner.get());
    }
    DrawVerb(port, verb, shape.get());
}

void StdRRect(GrafVerb verb, const Rect* r, short ovalWidth, short ovalHeight)
{
    GrafPtr port = ThePort();
    if (!port || !r)
        return;
    if (port->picSave && G().recorder)
        G().recorder->RRect(port, verb, *r, ovalWidth, ovalHeight);
    if (verb == kQDGrafVerbFrame && port->rgnSave) {
        PixRgn whole;
        RoundRectRegion(whole.get(), *r, ovalWidth, ovalHeight);
        RecordFrameRegion(port, whole.get());
    }
    if (!PenDraws(port))
        return;
    pixman_box32_t limit = ClipExtents(port);
    PixRgn shape;
    RoundRectRegion(shape.get(), *r, ovalWidth, ovalHeight, &limit);
    if (verb == kQDGrafVerbFrame) {
        Point pen = port->pnSize;
        PixRgn inner;
        // The corner ovals shrink by the pen on both sides along with the rectangle: 16 wide with
        // a pen 3 wide becomes 10. At zero or below, the inner edge gets square corners.
        RoundRectRegion(inner.get(), InsetBy(*r, pen), ovalWidth - 2 * pen.h, ovalHeight - 2 * pen.v, &limit);
        FrameOf(shape.get(), shape.get(), inner.get());
    }
    DrawVerb(port, verb, shape.get());
}

void StdArc(GrafVerb verb, const Rect* r, short startAngle, short arcAngle)
{
    GrafPtr port = ThePort();
    if (!port || !r)
        return;
    // Unlike the other shapes, an arc is never added to an open region, even when framed.
    if (port->picSave && G().recorder)
        G().recorder->Arc(port, verb, *r, startAngle, arcAngle);
    if (!PenDraws(port))
        return;
    pixman_box32_t limit = ClipExtents(port);
    PixRgn shape;
    ArcRegion(shape.get(), *r, startAngle, arcAngle, verb == kQDGrafVerbFrame, port->pnSize, &limit);
    DrawVerb(port, verb, shape.get());
}

void StdPoly(GrafVerb verb, PolyHandle poly)
{
    GrafPtr port = ThePort();
    if (!port || !poly || !*poly)
        return;
    if (port->picSave && G().recorder)
        G().recorder->Poly(port, verb, poly);
    int n = PolyPointCount(poly);
    // A frame is the pen drawn from point to point, with no line back to the first point, whereas
    // the other verbs fill the outline that PolyRegion closes.
    if (verb == kQDGrafVerbFrame) {
        if (port->rgnSave)
            for (int i = 0; i + 1 < n; ++i)
                RecordLine(port, (*poly)->polyPoints[i], (*poly)->polyPoints[i + 1]);
        if (!PenDraws(port))
            return;
        pixman_box32_t limit = ClipExtents(port);
        PixRgn all, seg;
        // A single point has no segments, so it is drawn as a dot the size of the pen.
        if (n == 1)
            LineRegion(all.get(), (*poly)->polyPoints[0], (*poly)->polyPoints[0], port->pnSize, &limit);
        for (int i = 0; i + 1 < n; ++i) {
            LineRegion(seg.get(), (*poly)->polyPoints[i], (*poly)->polyPoints[i + 1], port->pnSize, &limit);
            // Joining the segments first makes each pixel draw once; drawn one by one in an xor
            // mode, they would cancel where they overlap at the corners.
            pixman_region32_union(all.get(), all.get(), seg.get());
        }
        DrawVerb(port, verb, all.get());
        return;
    }
    if (!PenDraws(port))
        return;
    pixman_box32_t limit = ClipExtents(port);
    PixRgn shape;
    PolyRegion(shape.get(), poly, &limit);
    DrawVerb(port, verb, shape.get());
}

void StdRgn(GrafVerb verb, RgnHandle rgn)
{
    GrafPtr port = ThePort();
    pixman_region32_t* src = Shape(rgn);
    if (!port || !src)
        return;
    if (port->picSave && G().recorder)
        G().recorder->Rgn(port, verb, rgn);
    if (verb == kQDGrafVerbFrame && port->rgnSave)
        RecordFrameRegion(port, src);
    if (!PenDraws(port))
        return;
    if (verb != kQDGrafVerbFrame) {
        DrawVerb(port, verb, src);
        return;
    }
    // The frame inside the clip depends only on the region within a pen size of the clip, so
    // only that part is inset (a region from a picture can have many boxes elsewhere).
    pixman_box32_t limit = ClipExtents(port);
    // The cut makes false edges in the region, and the margin keeps their frame outside the clip.
    // With a pen 2 wide and a clip from 100 to 200, the part kept runs from 98 to 202.
    int kh = std::abs(int(port->pnSize.h)), kv = std::abs(int(port->pnSize.v));
    PixRgn near(limit.x1 - kh, limit.y1 - kv, limit.x2 - limit.x1 + 2 * kh, limit.y2 - limit.y1 + 2 * kv);
    pixman_region32_intersect(near.get(), near.get(), src);
    // Insets a copy, because the part before the inset is still needed for the subtraction.
    PixRgn inner(near);
    ErodeOrDilate(inner.get(), port->pnSize.h, port->pnSize.v);
    PixRgn shape;
    FrameOf(shape.get(), near.get(), inner.get());
    DrawVerb(port, verb, shape.get());
}

void StdLine(Point newPt)
{
    GrafPtr port = ThePort();
    if (!port)
        return;
    // Taken before anything else, since the line starts at the old pen position, which is
    // overwritten at the end even if the pen is hidden.
    Point from = port->pnLoc;
    if (port->picSave && G().recorder)
        G().recorder->Line(port, from, newPt);
    RecordLine(port, from, newPt);
    if (PenDraws(port)) {
        pixman_box32_t limit = ClipExtents(port);
        PixRgn shape;
        LineRegion(shape.get(), from, newPt, port->pnSize, &limit);
        FillWithMode(port, shape.get(), port->pnMode, PenSource(port));
    }
    port->pnLoc = newPt;
}

// ---- Lines

void MoveTo(short h, short v)
{
    if (GrafPtr p = ThePort())
        p->pnLoc = Point { v, h };
}

void Move(short dh, short dv)
{
    // The Point initialiser takes v before h, the reverse of the argument order.
    if (GrafPtr p = ThePort())
        p->pnLoc = Point { short(p->pnLoc.v + dv), short(p->pnLoc.h + dh) };
}

void LineTo(short h, short v)
{
    GrafPtr p = ThePort();
    if (!p)
        return;
    Point to { v, h };
    CQDProcsPtr procs = Procs(p);
    if (procs && procs->lineProc)
        procs->lineProc(to);
    else
        StdLine(to);
    // Repeats what StdLine does, so that the pen also ends at `to` when a custom lineProc leaves
    // it alone. It uses the port fetched before the call, even if the procedure switches ports.
    p->pnLoc = to;
}

void Line(short dh, short dv)
{
    GrafPtr p = ThePort();
    // Goes through LineTo so that relative lines reach a custom lineProc as well.
    if (p)
        LineTo(short(p->pnLoc.h + dh), short(p->pnLoc.v + dv));
}

// ---- Rectangles, ovals, round rectangles, arcs

void FrameRect(const Rect* r) { CallRect(kQDGrafVerbFrame, r); }
void PaintRect(const Rect* r) { CallRect(kQDGrafVerbPaint, r); }
void EraseRect(const Rect* r) { CallRect(kQDGrafVerbErase, r); }
void InvertRect(const Rect* r) { CallRect(kQDGrafVerbInvert, r); }
void FillRect(const Rect* r, const Pattern* pat)
{
    SetFillPattern(pat);
    CallRect(kQDGrafVerbFill, r);
}

void FrameOval(const Rect* r) { CallOval(kQDGrafVerbFrame, r); }
void PaintOval(const Rect* r) { CallOval(kQDGrafVerbPaint, r); }
void EraseOval(const Rect* r) { CallOval(kQDGrafVerbErase, r); }
void InvertOval(const Rect* r) { CallOval(kQDGrafVerbInvert, r); }
void FillOval(const Rect* r, const Pattern* pat)
{
    SetFillPattern(pat);
    CallOval(kQDGrafVerbFill, r);
}

void FrameRoundRect(const Rect* r, short ow, short oh) { CallRRect(kQDGrafVerbFrame, r, ow, oh); }
void PaintRoundRect(const Rect* r, short ow, short oh) { CallRRect(kQDGrafVerbPaint, r, ow, oh); }
void EraseRoundRect(const Rect* r, short ow, short oh) { CallRRect(kQDGrafVerbErase, r, ow, oh); }
void InvertRoundRect(const Rect* r, short ow, short oh) { CallRRect(kQDGrafVerbInvert, r, ow, oh); }
void FillRoundRect(const Rect* r, short ow, short oh, const Pattern* pat)
{
    SetFillPattern(pat);
    CallRRect(kQDGrafVerbFill, r, ow, oh);
}

// Angles are in degrees clockwise from the top; a negative `a` sweeps counterclockwise from `s`.
void FrameArc(const Rect* r, short s, short a) { CallArc(kQDGrafVerbFrame, r, s, a); }
void PaintArc(const Rect* r, short s, short a) { CallArc(kQDGrafVerbPaint, r, s, a); }
void EraseArc(const Rect* r, short s, short a) { CallArc(kQDGrafVerbErase, r, s, a); }
void InvertArc(const Rect* r, short s, short a) { CallArc(kQDGrafVerbInvert, r, s, a); }
void FillArc(const Rect* r, short s, short a, const Pattern* pat)
{
    SetFillPattern(pat);
    CallArc(kQDGrafVerbFill, r, s, a);
}

// ---- Polygons and regions

void FramePoly(PolyHandle poly) { CallPoly(kQDGrafVerbFrame, poly); }
void PaintPoly(PolyHandle poly) { CallPoly(kQDGrafVerbPaint, poly); }
void ErasePoly(PolyHandle poly) { CallPoly(kQDGrafVerbErase, poly); }
void InvertPoly(PolyHandle poly) { CallPoly(kQDGrafVerbInvert, poly); }
void FillPoly(PolyHandle poly, const Pattern* pat)
{
    SetFillPattern(pat);
    CallPoly(kQDGrafVerbFill, poly);
}

void FrameRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbFrame, rgn); }
void PaintRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbPaint, rgn); }
void EraseRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbErase, rgn); }
void InvertRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbInvert, rgn); }
void FillRgn(RgnHandle rgn, const Pattern* pat)
{
    SetFillPattern(pat);
    CallRgn(kQDGrafVerbFill, rgn);
}

// ---- Colour fills

void FillCRect(const Rect* r, PixPatHandle pp)
{
    // The handle must stay valid until the shape call returns, as the port refers to it during the
    // fill. Clearing afterwards drops that reference without disposing of the pattern, and later
    // fills fall back to fillPat.
    SetFillPixPat(pp);
    CallRect(kQDGrafVerbFill, r);
    ClearFillPixPat();
}

void FillCOval(const Rect* r, PixPatHandle pp)
{
    SetFillPixPat(pp);
    CallOval(kQDGrafVerbFill, r);
    ClearFillPixPat();
}

void FillCRoundRect(const Rect* r, short ow, short oh, PixPatHandle pp)
{
    SetFillPixPat(pp);
    CallRRect(kQDGrafVerbFill, r, ow, oh);
    ClearFillPixPat();
}

void FillCArc(const Rect* r, short s, short a, PixPatHandle pp)
{
    SetFillPixPat(pp);
    CallArc(kQDGrafVerbFill, r, s, a);
    ClearFillPixPat();
}

void FillCRgn(RgnHandle rgn, PixPatHandle pp)
{
    SetFillPixPat(pp);
    CallRgn(kQDGrafVerbFill, rgn);
    // Runs even when CallRgn returned early for a region without a shape, so the pattern does not
    // linger in the port.
    ClearFillPixPat();
}

void FillCPoly(PolyHandle poly, PixPatHandle pp)
{
    SetFillPixPat(pp);
    CallPoly(kQDGrafVerbFill, poly);
    ClearFillPixPat();
}
