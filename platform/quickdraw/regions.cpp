// Region handles over pixman 32-bit regions: algebra, tests, inset/outset, bit map to region and
// the classic stored form.
#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

namespace qb::qd::detail {

namespace {

// One band of a region: rows [y1, y2) with the sorted span end points x0, x1, x0, x1...
struct Band {
    int y1, y2;
    // Holds an even number of strictly rising values, the order SymDiff needs.
    std::vector<int> ends;
};

// Relies on pixman listing rectangles by top edge and then from left to right, with those in one
// band sharing top and bottom. Comparing y1 with the last band is therefore enough to detect a new
// one.
std::vector<Band> BandsOf(const pixman_region32_t* r)
{
    std::vector<Band> bands;
    int n = 0;
    const pixman_box32_t* b = pixman_region32_rectangles(const_cast<pixman_region32_t*>(r), &n);
    for (int i = 0; i < n; ++i) {
        if (bands.empty() || bands.back().y1 != b[i].y1) {
            bands.push_back(Band { b[i].y1, b[i].y2, {} });
        }
        auto& e = bands.back().ends;
        if (!e.empty() && e.back() == b[i].x1)
            e.back() = b[i].x2; // abutting spans are one span
        else {
            e.push_back(b[i].x1);
            e.push_back(b[i].x2);
        }
    }
    return bands;
}

// Keeps the values found in just one of the two sorted lists: {0, 10} and {10, 20} give {0, 20}.
// Applying the same difference again restores the first list, which is how RegionFromClassicBytes
// undoes InversionLines.
std::vector<int> SymDiff(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> out;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// The inversion lines of the classic form: (v, x list) pairs.
std::vector<std::pair<int, std::vector<int>>> InversionLines(const pixman_region32_t* r)
{
    // Each line lists the x positions where inside and outside swap compared with the row above.
    // Columns 0..10 on rows 0..5 above columns 0..20 on rows 5..8 give (5, {10, 20}) between the
    // opening (0, {0, 10}) and the closing (8, {0, 20}).
    std::vector<std::pair<int, std::vector<int>>> lines;
    std::vector<int> prev;
    int prevBottom = 0;
    bool have = false;
    for (const Band& b : BandsOf(r)) {
        // Blank rows separate the bands, so the upper one is closed at its bottom edge; otherwise
        // its spans would run on through the gap.
        if (have && prevBottom != b.y1 && !prev.empty()) {
            lines.push_back({ prevBottom, prev });
            prev.clear();
        }
        std::vector<int> d = SymDiff(prev, b.ends);
        if (!d.empty())
            lines.push_back({ b.y1, std::move(d) });
        prev = b.ends;
        prevBottom = b.y2;
        have = true;
    }
    // The last band needs a closing line to switch its spans off.
    if (have && !prev.empty())
        lines.push_back({ prevBottom, prev });
    return lines;
}

} // namespace

PixRgn::PixRgn(const Rect& rc)
{
    // The sizes are passed as unsigned, so an inverted rectangle would turn into a huge one; it
    // becomes an initialized empty region instead.
    if (rc.right > rc.left && rc.bottom > rc.top)
        pixman_region32_init_rect(
            &r, rc.left, rc.top, unsigned(rc.right - rc.left), unsigned(rc.bottom - rc.top));
    else
        pixman_region32_init(&r);
}

// Null stands for a missing handle, an empty master pointer or an unset shape, and callers use it
// as their validity test.
pixman_region32_t* Shape(RgnHandle rgn)
{
    if (!rgn || !*rgn)
        return nullptr;
    return reinterpret_cast<pixman_region32_t*>((*rgn)->qbShape);
}

Rect RectOfBox(const pixman_box32_t& b)
{
    return Rect { Clamp16(b.y1), Clamp16(b.x1), Clamp16(b.y2), Clamp16(b.x2) };
}

// Recomputes the bounding box and stored size from the pixman shape. It has to run after each
// change to the shape, because GetRegionBounds and RegionToClassicBytes read these cached fields.
void SyncRgn(RgnHandle rgn)
{
    pixman_region32_t* s = Shape(rgn);
    if (!s)
        return;
    int n = pixman_region32_n_rects(s);
    if (n == 0) {
        (*rgn)->rgnBBox = Rect {};
        (*rgn)->rgnSize = 10;
        return;
    }
    (*rgn)->rgnBBox = RectOfBox(*pixman_region32_extents(s));
    if (n == 1) {
        (*rgn)->rgnSize = 10;
        return;
    }
    // Ten bytes of header plus the final end mark. Each line then adds 2 bytes for v, 2 for its
    // own end mark and 2 per x, so three lines of two x values make 12 + 3 * 8 = 36.
    size_t size = 10 + 2;
    for (const auto& line : InversionLines(s))
        size += 4 + 2 * line.second.size();
    (*rgn)->rgnSize = uint16_t(std::min<size_t>(size, kMaxUInt16));
}

void SetRgnFromPix(RgnHandle rgn, const pixman_region32_t* src)
{
    pixman_region32_t* s = Shape(rgn);
    if (!s)
        return;
    pixman_region32_copy(s, const_cast<pixman_region32_t*>(src));
    SyncRgn(rgn);
}

// Works on a bare pixman region; if it belongs to a handle, the caller has to call SyncRgn
// afterwards.
void IntersectRect(pixman_region32_t* r, const Rect& rc)
{
    if (rc.right <= rc.left || rc.bottom <= rc.top) {
        pixman_region32_clear(r);
        return;
    }
    pixman_region32_intersect_rect(
        r, r, rc.left, rc.top, unsigned(rc.right - rc.left), unsigned(rc.bottom - rc.top));
}

namespace {
// Counts boxes given to RegionFromBoxes and boxes copied by ErodeOrDilate, until
// TakeRegionBoxWorkForTesting reads and resets it.
size_t boxesBuilt = 0;
}

// Replaces the contents of out, which must already be initialized because its old storage is
// released first. The boxes may come in any order, as pixman sorts and merges them.
void RegionFromBoxes(pixman_region32_t* out, std::vector<pixman_box32_t>& boxes)
{
    boxesBuilt += boxes.size();
    pixman_region32_fini(out);
    if (boxes.empty()) {
        pixman_region32_init(out);
        return;
    }
    if (!pixman_region32_init_rects(out, boxes.data(), int(boxes.size())))
        pixman_region32_init(out);
}

// rows[i] describes the single pixel row y0 + i, and spans without width are skipped.
void RegionFromRows(pixman_region32_t* out, int y0, const std::vector<std::vector<Span>>& rows)
{
    std::vector<pixman_box32_t> boxes;
    for (size_t i = 0; i < rows.size(); ++i)
        for (const Span& s : rows[i])
            if (s.x1 > s.x0)
                boxes.push_back(pixman_box32_t { s.x0, int(y0 + int(i)), s.x1, int(y0 + int(i) + 1) });
    RegionFromBoxes(out, boxes);
}

// Erodes (positive amounts) or dilates (negative) by a rectangle of 2|dh|+1 by 2|dv|+1, one axis at
// a time, combining shifted copies with doubling steps.
void ErodeOrDilate(pixman_region32_t* r, int dh, int dv)
{
    auto axis = [r](int amount, bool horizontal) {
        if (amount == 0)
            return;
        bool erode = amount > 0;
        int k = erode ? amount : -amount;
        // The window reaches k pixels to either side plus the pixel itself. The loop combines
        // copies shifted by 0 to n - 1 in one direction, and the final translate by k centers the
        // result.
        int n = 2 * k + 1;
        int covered = 1;
        PixRgn shifted;
        while (covered < n) {
            // A step no larger than what is already covered leaves no hole in the window. For an
            // amount of 2, n is 5 and covered goes 1, 2, 4, 5, taking three passes instead of
            // four.
            int step = std::min(covered, n - covered);
            pixman_region32_copy(shifted.get(), r);
            boxesBuilt += size_t(pixman_region32_n_rects(shifted.get()));
            if (horizontal)
                pixman_region32_translate(shifted.get(), -step, 0);
            else
                pixman_region32_translate(shifted.get(), 0, -step);
            if (erode)
                pixman_region32_intersect(r, r, shifted.get());
            else
                pixman_region32_union(r, r, shifted.get());
            covered += step;
        }
        if (horizontal)
            pixman_region32_translate(r, k, 0);
        else
            pixman_region32_translate(r, 0, k);
    };
    // The axes are handled independently, so one may shrink while the other grows.
    axis(dh, true);
    axis(dv, false);
}

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

RgnHandle NewRgn()
{
    Handle h = NewHandleClear(Size(sizeof(MacRegion)));
    if (!h) {
        SetError(memFullErr);
        return nullptr;
    }
    // The shape lives outside the handle's block, which stores only a pointer to it; DisposeRgn
    // has to free both.
    auto* shape = new (std::nothrow) pixman_region32_t;
    if (!shape) {
        DisposeHandle(h);
        SetError(memFullErr);
        return nullptr;
    }
    pixman_region32_init(shape);
    auto rgn = reinterpret_cast<RgnHandle>(h);
    // Constructs the MacRegion in the raw block. This must come before qbShape is set, since it
    // would overwrite the pointer.
    new (*h) MacRegion {};
    (*rgn)->qbShape = reinterpret_cast<pixman_region32*>(shape);
    SetError(noErr);
    return rgn;
}

void DisposeRgn(RgnHandle rgn)
{
    if (!rgn)
        return;
    if (pixman_region32_t* s = Shape(rgn)) {
        // fini releases pixman's rectangle storage and delete the struct itself; both must happen
        // before the handle holding the pointer goes away.
        pixman_region32_fini(s);
        delete s;
        (*rgn)->qbShape = nullptr;
    }
    DisposeHandle(reinterpret_cast<Handle>(rgn));
}

void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn)
{
    pixman_region32_t* s = Shape(srcRgn);
    pixman_region32_t* d = Shape(dstRgn);
    // Copying a region onto itself changes nothing, and a missing shape on either side leaves the
    // destination as it was.
    if (!s || !d || s == d)
        return;
    pixman_region32_copy(d, s);
    SyncRgn(dstRgn);
}

void SetEmptyRgn(RgnHandle rgn)
{
    if (pixman_region32_t* s = Shape(rgn)) {
        pixman_region32_clear(s);
        SyncRgn(rgn);
    }
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom)
{
    pixman_region32_t* s = Shape(rgn);
    if (!s)
        return;
    // Empty and inverted rectangles are cleared here because pixman's reset expects a box with
    // positive width and height.
    if (right <= left || bottom <= top)
        pixman_region32_clear(s);
    else
        pixman_region32_reset(
            s, std::array<pixman_box32_t, 1> { pixman_box32_t { left, top, right, bottom } }.data());
    SyncRgn(rgn);
}

void RectRgn(RgnHandle rgn, const Rect* r)
{
    if (r)
        SetRectRgn(rgn, r->left, r->top, r->right, r->bottom);
}

void OffsetRgn(RgnHandle rgn, short dh, short dv)
{
    if (pixman_region32_t* s = Shape(rgn)) {
        // The shape moves in 32-bit coordinates; only the cached box is brought into 16 bits, by
        // RectOfBox.
        pixman_region32_translate(s, dh, dv);
        SyncRgn(rgn);
    }
}

void InsetRgn(RgnHandle rgn, short dh, short dv)
{
    pixman_region32_t* s = Shape(rgn);
    if (!s)
        return;
    // A single rectangle needs only edge arithmetic: 0..10 inset by 3 gives 3..7, and negative
    // amounts grow it. Other shapes go through ErodeOrDilate, since moving the edges of each box
    // separately would open seams between neighbours.
    if (pixman_region32_n_rects(s) == 1) {
        pixman_box32_t b = *pixman_region32_extents(s);
        b.x1 += dh;
        b.x2 -= dh;
        b.y1 += dv;
        b.y2 -= dv;
        if (b.x2 <= b.x1 || b.y2 <= b.y1)
            pixman_region32_clear(s);
        else
            pixman_region32_reset(s, &b);
    } else {
        ErodeOrDilate(s, dh, dv);
    }
    SyncRgn(rgn);
}

namespace {

// op receives the destination first. If any of the three handles has no shape, dst is left
// untouched.
template <typename Op> void Combine(RgnHandle a, RgnHandle b, RgnHandle dst, Op op)
{
    pixman_region32_t* sa = Shape(a);
    pixman_region32_t* sb = Shape(b);
    pixman_region32_t* sd = Shape(dst);
    if (!sa || !sb || !sd)
        return;
    op(sd, sa, sb);
    SyncRgn(dst);
}

} // namespace

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, pixman_region32_intersect); }
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, pixman_region32_union); }
// The order matters: this keeps the part of a outside b.
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, pixman_region32_subtract); }

void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    Combine(a, b, dst, [](pixman_region32_t* d, pixman_region32_t* x, pixman_region32_t* y) {
        // dst may be a or b, so both differences are finished in temporaries before d is written.
        PixRgn xy, yx;
        pixman_region32_subtract(xy.get(), x, y);
        pixman_region32_subtract(yx.get(), y, x);
        pixman_region32_union(d, xy.get(), yx.get());
    });
}

Boolean RectInRgn(const Rect* r, RgnHandle rgn)
{
    pixman_region32_t* s = Shape(rgn);
    if (!s || !r || r->right <= r->left || r->bottom <= r->top)
        return false;
    pixman_box32_t box { r->left, r->top, r->right, r->bottom };
    // Partial overlap is enough; only a rectangle wholly outside gives false.
    return pixman_region32_contains_rectangle(s, &box) != PIXMAN_REGION_OUT;
}

Boolean PtInRgn(Point pt, RgnHandle rgn)
{
    pixman_region32_t* s = Shape(rgn);
    return s && pixman_region32_contains_point(s, pt.h, pt.v, nullptr);
}

Boolean EqualRgn(RgnHandle a, RgnHandle b)
{
    pixman_region32_t* sa = Shape(a);
    pixman_region32_t* sb = Shape(b);
    if (!sa || !sb)
        return false;
    // Two empty regions are equal whatever extents they carry. They are settled here because
    // pixman's comparison looks at the extents too.
    bool ea = !pixman_region32_not_empty(sa), eb = !pixman_region32_not_empty(sb);
    if (ea || eb)
        return ea == eb;
    return pixman_region32_equal(sa, sb);
}

Boolean EmptyRgn(RgnHandle rgn)
{
    pixman_region32_t* s = Shape(rgn);
    // A handle without a shape counts as empty, whereas IsRegionRectangular answers false for it.
    return !s || !pixman_region32_not_empty(s);
}

Boolean IsRegionRectangular(RgnHandle rgn)
{
    pixman_region32_t* s = Shape(rgn);
    // An empty region has no rectangles and so counts as rectangular.
    return s && pixman_region32_n_rects(s) <= 1;
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds)
{
    if (bounds)
        *bounds = (rgn && *rgn) ? (*rgn)->rgnBBox : Rect {};
    return bounds;
}

OSErr BitMapToRegion(RgnHandle region, const BitMap* bMap)
{
    pixman_region32_t* s = Shape(region);
    if (!s || !bMap) {
        SetError(paramErr);
        return paramErr;
    }
    PixMap scratch;
    const PixMap* pm = ResolveBits(bMap, &scratch);
    // Only one-bit images are accepted; on this and the earlier error the region keeps its old
    // contents.
    if (!pm || pm->pixelSize != 1) {
        SetError(pixmapTooDeepErr);
        return pixmapTooDeepErr;
    }
    const Rect& b = pm->bounds;
    int32_t rowBytes = PixMapRowBytes(pm);
    std::vector<pixman_box32_t> boxes;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(pm->baseAddr);
    int width = b.right - b.left;
    // Rows too short for the width would be read past their end. Such a bit map, or one without
    // pixels, gives an empty region and noErr.
    if (base && width > 0 && rowBytes * 8 >= width) {
        for (int row = 0; row < b.bottom - b.top; ++row) {
            const uint8_t* p = base + size_t(row) * size_t(rowBytes);
            int x = 0;
            while (x < width) {
                // The leftmost pixel is the top bit of its byte, so x = 10 reads bit 5 of byte 1.
                // The first loop skips clear bits and the second measures the run of set ones:
                // 01100000 gives start 1 and end 3.
                while (x < width && !((p[x >> 3] >> (7 - (x & 7))) & 1))
                    ++x;
                int start = x;
                while (x < width && ((p[x >> 3] >> (7 - (x & 7))) & 1))
                    ++x;
                if (x > start)
                    boxes.push_back(
                        pixman_box32_t { b.left + start, b.top + row, b.left + x, b.top + row + 1 });
            }
        }
    }
    // Each run is one row tall; pixman joins matching rows into taller boxes.
    RegionFromBoxes(s, boxes);
    SyncRgn(region);
    SetError(noErr);
    return noErr;
}

namespace qb::qd {

// The region keeps ownership of the returned shape, and changes made through it leave the cached
// box and size stale until SyncRgn runs.
pixman_region32* RegionShape(RgnHandle rgn) { return (rgn && *rgn) ? (*rgn)->qbShape : nullptr; }

size_t TakeRegionBoxWorkForTesting() { return std::exchange(detail::boxesBuilt, 0); }

std::vector<uint8_t> RegionToClassicBytes(RgnHandle rgn)
{
    std::vector<uint8_t> out;
    pixman_region32_t* s = Shape(rgn);
    if (!s)
        return out;
    // Refreshes the size and box first, as both are written out from the cached fields.
    SyncRgn(rgn);
    ByteWriter w(out);
    w.u16((*rgn)->rgnSize);
    const Rect& bb = (*rgn)->rgnBBox;
    w.s16(bb.top);
    w.s16(bb.left);
    w.s16(bb.bottom);
    w.s16(bb.right);
    // Empty and rectangular regions end after the ten header bytes, matching the size SyncRgn
    // gives them.
    if (pixman_region32_n_rects(s) > 1) {
        // Coordinates stay below 0x7FFF, the end mark of a line.
        auto c = [](int v) { return int16_t(std::clamp(v, -kMaxSInt16, kMaxSInt16 - 1)); };
        for (const auto& line : InversionLines(s)) {
            w.s16(c(line.first));
            for (int x : line.second)
                w.s16(c(x));
            w.u16(0x7FFF);
        }
        // A mark where the next v would stand ends the whole list.
        w.u16(0x7FFF);
    }
    return out;
}

OSErr RegionFromClassicBytes(const uint8_t* data, size_t size, RgnHandle dst)
{
    pixman_region32_t* s = Shape(dst);
    if (!s)
        return paramErr;
    // The destination is emptied first and filled only after the data has passed the checks, so
    // malformed input leaves it empty.
    pixman_region32_clear(s);
    SyncRgn(dst);
    if (!data || size < 10)
        return paramErr;
    ByteReader r(data, size);
    uint16_t rgnSize = r.u16();
    Rect bb;
    bb.top = r.s16();
    bb.left = r.s16();
    bb.bottom = r.s16();
    bb.right = r.s16();
    if (rgnSize < 10 || rgnSize > size)
        return rgnTooBigErr;
    if (rgnSize == 10) {
        RectRgn(dst, &bb);
        return noErr;
    }
    // Limits reading to the size the region declares, so bytes following it in the buffer are
    // ignored.
    ByteReader body(data, rgnSize);
    body.seek(10);
    std::vector<pixman_box32_t> boxes;
    std::vector<int> cur;
    // One below the lowest 16-bit value, so any first v passes the rising test. No box uses it as
    // a top edge, because cur is still empty then.
    int lastV = -32769;
    bool ended = false;
    while (body.ok() && body.has(2)) {
        int v = body.s16();
        if (v == 0x7FFF) {
            ended = true;
            break;
        }
        if (v <= lastV)
            return paramErr;
        // Rows [lastV, v) hold the spans accumulated so far.
        for (size_t i = 0; i + 1 < cur.size(); i += 2)
            boxes.push_back(pixman_box32_t { cur[i], lastV, cur[i + 1], v });
        std::vector<int> xs;
        int lastX = -32769;
        for (;;) {
            if (!body.has(2))
                return paramErr;
            int x = body.s16();
            if (x == 0x7FFF)
                break;
            if (x <= lastX)
                return paramErr;
            xs.push_back(x);
            lastX = x;
        }
        // Span ends come in pairs; an odd count would leave a span open.
        if (xs.size() % 2 != 0)
            return paramErr;
        // Switches the listed positions: with cur {0, 10}, a line {10, 20} makes the spans below
        // it {0, 20}.
        cur = SymDiff(cur, xs);
        lastV = v;
    }
    // The list must reach its end mark with its spans closed, or the region would have no bottom
    // edge.
    if (!ended || !cur.empty())
        return paramErr;
    RegionFromBoxes(s, boxes);
    // The box is derived from the parsed shape; the one in the header is used only in the ten-byte
    // rectangular form.
    SyncRgn(dst);
    return noErr;
}

} // namespace qb::qd
