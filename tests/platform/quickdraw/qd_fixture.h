// A small 32-bit offscreen world as the current port, with pixel reading and an ASCII view of
// black ('#') and white ('.') pixels for readable expectations.
#pragma once

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>

#include <string>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"
#include "support/png_dump.h"

namespace qdtest {

class World : public qb::test::OffscreenWorld {
public:
    // Rect stores top and left before bottom and right, which is why height is passed ahead of
    // width.
    explicit World(short width = 16, short height = 16, short depth = 32)
        : OffscreenWorld(Rect { 0, 0, height, width }, depth)
    {
    }

    // The colour at (h, v) as 0xRRGGBB.
    uint32_t At(int h, int v) const { return PixelARGB(h, v) & 0xFFFFFF; }
    void Set(int h, int v, uint32_t rgb) const
    {
        qb::qd::PixelBuffer buf;
        qb::qd::GetPortPixels(port(), &buf);
        // The alpha byte is forced to FF and At masks it off, so in a 32-bit world Set(h, v,
        // 0x123456) reads back as 0x123456.
        qb::qd::WritePixelARGB(buf, h, v, 0xFF000000u | rgb);
    }
    // Rows of the port rectangle: '#' black, '.' white, 'o' any other colour.
    std::vector<std::string> Ascii() const
    {
        std::vector<std::string> rows;
        // Rows start at the port's top left, so rows[v][h] is pixel (h, v) because the constructor
        // puts that corner at (0, 0).
        Rect r = port()->portRect;
        for (int v = r.top; v < r.bottom; ++v) {
            std::string row;
            for (int h = r.left; h < r.right; ++h) {
                uint32_t c = At(h, v);
                row += c == 0 ? '#' : c == 0xFFFFFF ? '.' : 'o';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Number of black pixels and their bounding box.
    int BlackCount(Rect* bounds = nullptr) const
    {
        int n = 0;
        // Starts inside out at the limits of short, so the first black pixel replaces all four
        // edges.
        Rect b { 32767, 32767, -32768, -32768 };
        Rect r = port()->portRect;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h)
                if (At(h, v) == 0) {
                    ++n;
                    b.top = std::min<short>(b.top, short(v));
                    b.left = std::min<short>(b.left, short(h));
                    // Bottom and right are exclusive: a lone black pixel at (3, 2) gives l3 t2 r4
                    // b3.
                    b.bottom = std::max<short>(b.bottom, short(v + 1));
                    b.right = std::max<short>(b.right, short(h + 1));
                }
        // Without a black pixel b is still inside out, so the caller gets a zero Rect instead.
        if (bounds)
            *bounds = n ? b : Rect {};
        return n;
    }
    void Clear() const
    {
        Rect r = port()->portRect;
        // EraseRect is limited by the port's clip, so a test that narrowed the clip has to widen
        // it before calling Clear.
        EraseRect(&r);
    }
};

// Takes the edges in SetRect order and stores them in Rect order: R(1, 2, 3, 4) has top 2 and left
// 1.
inline Rect R(short l, short t, short r, short b) { return Rect { t, l, b, r }; }
inline Point P(short h, short v) { return Point { v, h }; }

inline std::vector<Rect> Boxes(RgnHandle rgn)
{
    std::vector<Rect> out;
    int n = 0;
    // The array belongs to the region, so the boxes are copied out and the result outlives later
    // changes to rgn.
    auto* boxes
        = pixman_region32_rectangles(reinterpret_cast<pixman_region32_t*>(qb::qd::RegionShape(rgn)), &n);
    for (int i = 0; i < n; ++i)
        out.push_back(
            Rect { short(boxes[i].y1), short(boxes[i].x1), short(boxes[i].y2), short(boxes[i].x2) });
    return out;
}

} // namespace qdtest

inline bool operator==(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }
// Used by gtest to print a mismatch, with the edges in the order R takes them.
inline std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(l" << r.left << " t" << r.top << " r" << r.right << " b" << r.bottom << ")";
}
