/*
 * Checks the 32-bit points and rectangles with coordinates beyond 16 bits, where truncation would
 * show: conversions clamp to the 16-bit range, and set operations, insets, hit tests and pinning
 * keep the full values.
 */
#include "framework/LongQD.h"

#include <gtest/gtest.h>

namespace {

TEST(LongQD, ConversionsClampTo16Bits)
{
    Point32 p { 40000, -40000 };
    Point q;
    Point32ToPoint(&p, &q);
    EXPECT_EQ(q.v, 32767);
    EXPECT_EQ(q.h, -32768);
    EXPECT_FALSE(Point32FitsQD(&p));

    Rect32 r { -70000, 5, 70000, 32767 };
    Rect s;
    Rect32ToRect(&r, &s);
    EXPECT_EQ(s.top, -32768);
    EXPECT_EQ(s.left, 5);
    EXPECT_EQ(s.bottom, 32767);
    EXPECT_EQ(s.right, 32767);
    EXPECT_FALSE(Rect32FitsQD(&r));
}

TEST(LongQD, RectanglesIntersectAndUnite)
{
    // Intersecting takes the larger top and left and the smaller bottom and right even when
    // nothing overlaps, so `out` comes back inverted (top 20, bottom 10) and not as zeros.
    Rect32 a { 0, 0, 10, 10 }, b { 20, 20, 30, 30 }, out;
    EXPECT_FALSE(SectRect32(&a, &b, &out));
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.left, 20);
    EXPECT_EQ(out.bottom, 10);
    EXPECT_EQ(out.right, 10);

    UnionRect32(&a, &b, &out);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 30);

    Rect32 r;
    SetRect32(&r, 1, 2, 3, 4);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(r.right, 3);

    InsetRect32(&r, -5, -6);
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(r.bottom, 10);
}

TEST(LongQD, PointsInsideRectsAndPinnedToThem)
{
    Rect32 r { 0, 0, 100000, 100000 };
    struct {
        Point32 p;
        bool inside;
    } cases[] = { { { 0, 0 }, true }, { { 99999, 99999 }, true }, { { 100000, 5 }, false },
        { { 5, 100000 }, false }, { { -1, 5 }, false } };
    for (auto& c : cases)
        EXPECT_EQ(PtInRect32(&c.p, &r), c.inside) << c.p.v << "," << c.p.h;

    // A pinned point may land on the bottom edge, 100000, which PtInRect32 counts as outside.
    Point32 below { 200000, 50 };
    PinPoint32InRect32(&r, &below);
    EXPECT_EQ(below.v, 100000);
    EXPECT_EQ(below.h, 50);
}

} // namespace
