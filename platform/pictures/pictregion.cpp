/*
 * Converts stored region and polygon records to lists of rectangles or points, and back. Reading a
 * region turns the flip points of successive lines into banded rectangles, and writing does the
 * reverse. Both directions keep a running edge list and combine it with Toggle, so a line carries
 * just the x positions whose state changes there. The size word of a record counts itself and the
 * bounding box, ten bytes together.
 */
#include "platform/pictures/pictregion.h"

#include "platform/base/intlimits.h"
#include <algorithm>

namespace qb::pict {

namespace {

// Ends the x list of a line and also the list of lines, so 0x7FFF cannot serve as an edge
// coordinate.
constexpr int16_t kEndMark = 0x7FFF;

// Symmetric difference of two sorted edge lists.
std::vector<int16_t> Toggle(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    // Both inputs must be in ascending order. An x found in both cancels out: {10, 50} with {10,
    // 30} gives {30, 50}.
    std::vector<int16_t> r;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

} // namespace

bool ReadRegion(ByteReader& in, RegionShape& out)
{
    out = {};
    uint16_t size = in.u16();
    out.bounds = ReadRect(in);
    // The lower limit is tested before size - 10 is used, so a short size cannot turn into a huge
    // byte count.
    if (!in.ok() || size < 10 || !in.has(size - 10))
        return false;
    // A bare box is a rectangular region. A box without area is still a well-formed record and
    // reads as the empty region.
    if (size == 10) {
        if (out.bounds.bottom > out.bounds.top && out.bounds.right > out.bounds.left)
            out.rects.push_back(out.bounds);
        return true;
    }
    // A reader confined to this record makes a missing end mark fail here instead of running on
    // into the data that follows.
    ByteReader body(in.view(size - 10), size - 10);

    // Each line record lists the points where the inside/outside state flips relative to the
    // line above; `edges` is the running set, whose pairs are the spans of the current band.
    std::vector<int16_t> edges;
    // The 32-bit start value lies below every int16_t, so a first line at -32768 still passes the
    // order test.
    int32_t bandTop = INT32_MIN;
    int32_t lastY = INT32_MIN;
    for (;;) {
        int16_t y = body.s16();
        if (!body.ok())
            return false;
        if (y == kEndMark)
            break;
        if (y <= lastY)
            return false;
        std::vector<int16_t> line;
        int32_t lastX = INT32_MIN;
        for (;;) {
            int16_t x = body.s16();
            if (!body.ok())
                return false;
            if (x == kEndMark)
                break;
            if (x <= lastX)
                return false;
            line.push_back(x);
            lastX = x;
        }
        // An even count on each line keeps `edges` even too, so the pairing below leaves no edge
        // without a partner.
        if (line.size() % 2)
            return false;
        if (!edges.empty()) {
            for (size_t i = 0; i + 1 < edges.size(); i += 2)
                out.rects.push_back({ int16_t(bandTop), edges[i], y, edges[i + 1] });
            if (out.rects.size() > kMaxRegionRects)
                return false;
        }
        edges = Toggle(edges, line);
        bandTop = y;
        lastY = y;
    }
    // Edges left over mean that the last spans have no bottom. After a false return `out` may hold
    // the rectangles read so far.
    return edges.empty();
}

RegionShape RegionFromRects(std::vector<Rect> banded)
{
    RegionShape s;
    s.rects = std::move(banded);
    if (s.rects.empty())
        return s;
    // Starting from a real rectangle rather than zeros keeps the origin out of the box.
    s.bounds = s.rects.front();
    for (const Rect& r : s.rects) {
        s.bounds.top = std::min(s.bounds.top, r.top);
        s.bounds.left = std::min(s.bounds.left, r.left);
        s.bounds.bottom = std::max(s.bounds.bottom, r.bottom);
        s.bounds.right = std::max(s.bounds.right, r.right);
    }
    return s;
}

void WriteRegion(ByteWriter& out, const RegionShape& shape)
{
    // The box written comes from shape.bounds, not from the rectangle itself, so the two must
    // agree.
    bool rectangular = shape.rects.size() <= 1;
    if (rectangular) {
        out.u16(10);
        WriteRect(out, shape.rects.empty() ? Rect {} : shape.bounds);
        return;
    }
    std::vector<uint8_t> body;
    ByteWriter w(body);
    std::vector<int16_t> cur;
    int32_t lastBottom = INT32_MIN;
    auto emit = [&](int16_t y, const std::vector<int16_t>& xs) {
        w.s16(y);
        for (int16_t x : xs)
            w.s16(x);
        w.s16(kEndMark);
    };
    size_t i = 0;
    while (i < shape.rects.size()) {
        const Rect& first = shape.rects[i];
        std::vector<int16_t> next;
        size_t j = i;
        for (; j < shape.rects.size() && shape.rects[j].top == first.top; ++j) {
            const Rect& r = shape.rects[j];
            if (!next.empty() && next.back() == r.left)
                next.back() = r.right; // touching spans join
            else {
                next.push_back(r.left);
                next.push_back(r.right);
            }
        }
        // A gap separates the bands, so the spans above are closed at their own bottom; otherwise
        // they would reach down to the next band.
        if (!cur.empty() && first.top > lastBottom) {
            emit(int16_t(lastBottom), cur);
            cur.clear();
        }
        // A band with the same spans as the one touching it from above gives no difference, and no
        // line is written for it.
        std::vector<int16_t> diff = Toggle(cur, next);
        if (!diff.empty())
            emit(first.top, diff);
        cur = std::move(next);
        lastBottom = first.bottom;
        i = j;
    }
    if (!cur.empty())
        emit(int16_t(lastBottom), cur);
    w.s16(kEndMark);
    if (body.size() + 10 > kMaxUInt16) {
        out.u16(10);
        WriteRect(out, shape.bounds);
        return;
    }
    out.u16(uint16_t(body.size() + 10));
    WriteRect(out, shape.bounds);
    out.bytes(body.data(), body.size());
}

bool ReadPolygon(ByteReader& in, PolygonShape& out)
{
    out = {};
    uint16_t size = in.u16();
    out.bounds = ReadRect(in);
    if (!in.ok() || size < 10 || !in.has(size - 10))
        return false;
    size_t count = (size - 10) / 4;
    out.points.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.points.push_back(ReadPoint(in));
    // One to three bytes beyond the last whole vertex are passed over, leaving the reader at the
    // end of the record.
    in.skip((size - 10) % 4);
    return in.ok();
}

void WritePolygon(ByteWriter& out, const PolygonShape& poly)
{
    // The 16-bit size allows 16381 vertices (10 + 16381 * 4 = 65534); later ones are dropped.
    size_t count = std::min(poly.points.size(), size_t(kMaxUInt16 - 10) / 4);
    out.u16(uint16_t(10 + count * 4));
    WriteRect(out, poly.bounds);
    for (size_t i = 0; i < count; ++i)
        WritePoint(out, poly.points[i]);
}

} // namespace qb::pict
