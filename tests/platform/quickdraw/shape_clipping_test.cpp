// Shapes are built only where they can land: huge shapes (as damaged pictures give) cost what
// they cover inside the drawing clip, and the pixels inside the clip are those of the whole shape.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "qd_fixture.h"

using namespace qdtest;

namespace {

PolyHandle MakePoly(const std::vector<Point>& points)
{
    PolyHandle poly = OpenPoly();
    MoveTo(points[0].h, points[0].v);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].h, points[i].v);
    ClosePoly();
    return poly;
}

struct Drawing {
    const char* name;
    short penWidth, penHeight;
    std::function<void()> draw;
};

void DrawWithPen(const Drawing& d)
{
    PenNormal();
    PenSize(d.penWidth, d.penHeight);
    d.draw();
    PenNormal();
}

void FramePolyThrough(const std::vector<Point>& points)
{
    PolyHandle poly = MakePoly(points);
    FramePoly(poly);
    KillPoly(poly);
}

void PaintPolyThrough(const std::vector<Point>& points)
{
    PolyHandle poly = MakePoly(points);
    PaintPoly(poly);
    KillPoly(poly);
}

// The 16 x 16 port sees a few pixels of each; the whole shapes span most of the coordinate space.
// The ovals' tops cross the port.
struct HugeCase {
    Drawing drawing;
    size_t maxBoxes; // what the part inside the port may take, with room to spare
};

const HugeCase kHugeCases[] = {
    { { "thick polygon frame", 900, 700,
          [] {
              FramePolyThrough({ P(-30000, -30000), P(30000, 30000), P(-30000, 30000), P(30000, -30000),
                  P(0, 32000), P(-30000, -30000) });
          } },
        6 * 16 },
    { { "polygon paint", 1, 1,
          [] {
              PaintPolyThrough({ P(-32000, -32000), P(32000, 8), P(-32000, 32000) });
          } },
        2 * 16 },
    { { "thick line", 40, 3000,
          [] {
              MoveTo(-32000, -31000);
              LineTo(32000, 30000);
          } },
        16 },
    { { "oval paint", 1, 1,
          [] {
              Rect r = R(-32000, 5, 32000, 32700);
              PaintOval(&r);
          } },
        16 },
    { { "thick oval frame", 300, 200,
          [] {
              Rect r = R(-32000, 5, 32000, 32700);
              FrameOval(&r);
          } },
        2 * 16 },
    { { "round rectangle frame", 5, 5,
          [] {
              Rect r = R(-32000, 5, 32000, 32700);
              FrameRoundRect(&r, 30000, 30000);
          } },
        2 * 16 },
    { { "arc frame", 20, 20,
          [] {
              Rect r = R(-32000, 5, 32000, 32700);
              FrameArc(&r, 300, 120);
          } },
        3 * 16 },
};

} // namespace

TEST(ShapeClipping, HugeShapesBuildOnlyTheirPartInsideTheClip)
{
    World w;
    for (const HugeCase& c : kHugeCases) {
        SCOPED_TRACE(c.drawing.name);
        w.Clear();
        qb::qd::TakeRegionBoxWorkForTesting();
        DrawWithPen(c.drawing);
        EXPECT_LE(qb::qd::TakeRegionBoxWorkForTesting(), c.maxBoxes);
        EXPECT_GT(w.BlackCount(), 0);
    }
}

// A region with thousands of boxes outside the port, framed with a thick pen: only its part near
// the port is inset.
TEST(ShapeClipping, FramingARegionInsetsOnlyItsPartNearTheClip)
{
    World w;
    RgnHandle rgn = NewRgn();
    OpenRgn();
    for (short i = 0; i < 3000; ++i) {
        Rect step
            = R(short(-20000 + i * 7), short(-15000 + i * 9), short(-17000 + i * 7), short(-14995 + i * 9));
        FrameRect(&step);
    }
    Rect acrossThePort = R(-50, 4, 9000, 9000);
    FrameRect(&acrossThePort);
    CloseRgn(rgn);
    ASSERT_GT(Boxes(rgn).size(), 3000u);
    PenSize(20, 30);
    qb::qd::TakeRegionBoxWorkForTesting();
    FrameRgn(rgn);
    EXPECT_LE(qb::qd::TakeRegionBoxWorkForTesting(), 100u);
    PenNormal();
    Rect b;
    EXPECT_EQ(w.BlackCount(&b), 16 * 12); // the pen's 30 rows below the top edge fill the port
    EXPECT_EQ(b, R(0, 4, 16, 16));
    DisposeRgn(rgn);
}

namespace {

// Shapes reaching past the port on every side, framed with thick pens and painted.
const Drawing kMixedDrawings[] = {
    { "polygon frame", 3, 2,
        [] {
            FramePolyThrough({ P(-9, 4), P(50, -7), P(30, 60), P(20, 10), P(-9, 4) });
        } },
    { "self-crossing polygon paint", 1, 1,
        [] {
            PaintPolyThrough({ P(-5, -3), P(70, 40), P(60, -2), P(-4, 45), P(30, 20), P(12, -9) });
        } },
    { "steep and shallow thick lines", 4, 7,
        [] {
            MoveTo(50, -6);
            LineTo(3, 55);
            LineTo(70, 30);
            LineTo(-8, 26);
        } },
    { "oval frame", 5, 3,
        [] {
            Rect r = R(-7, 3, 58, 52);
            FrameOval(&r);
        } },
    { "oval paint", 1, 1,
        [] {
            Rect r = R(6, -11, 71, 37);
            PaintOval(&r);
        } },
    { "round rectangle frame", 4, 6,
        [] {
            Rect r = R(-3, -4, 60, 50);
            FrameRoundRect(&r, 40, 28);
        } },
    { "round rectangle paint", 1, 1,
        [] {
            Rect r = R(9, 2, 75, 44);
            PaintRoundRect(&r, 30, 50);
        } },
    { "arc frame", 6, 4,
        [] {
            Rect r = R(-10, -6, 66, 58);
            FrameArc(&r, 200, 250);
        } },
    { "arc paint", 1, 1,
        [] {
            Rect r = R(2, -20, 62, 60);
            PaintArc(&r, 45, -120);
        } },
    { "region frame", 7, 5,
        [] {
            RgnHandle rgn = NewRgn(), hole = NewRgn();
            SetRectRgn(rgn, -20, 3, 50, 70);
            SetRectRgn(hole, 10, 15, 30, 25);
            DiffRgn(rgn, hole, rgn);
            SetRectRgn(hole, 55, -9, 90, 20);
            UnionRgn(rgn, hole, rgn);
            FrameRgn(rgn);
            DisposeRgn(rgn);
            DisposeRgn(hole);
        } },
};

} // namespace

// The same shapes drawn under clips of different shapes give, inside each clip, the pixels of
// the shape drawn unclipped, and nothing outside it.
TEST(ShapeClipping, PixelsInsideTheClipAreThoseOfTheWholeShape)
{
    World w(64, 48);
    Rect port = w.port()->portRect;
    RgnHandle twoBands = NewRgn();
    RgnHandle band = NewRgn();
    SetRectRgn(twoBands, 3, 5, 40, 12);
    SetRectRgn(band, 25, 30, 61, 47);
    UnionRgn(twoBands, band, twoBands);
    RgnHandle single = NewRgn();
    SetRectRgn(single, 17, 9, 29, 33);
    RgnHandle sliver = NewRgn();
    SetRectRgn(sliver, 0, 21, 64, 22);
    for (const Drawing& d : kMixedDrawings) {
        SCOPED_TRACE(d.name);
        ClipRect(&port);
        w.Clear();
        DrawWithPen(d);
        std::vector<std::string> whole = w.Ascii();
        for (RgnHandle clip : { twoBands, single, sliver }) {
            ClipRect(&port);
            w.Clear();
            SetClip(clip);
            DrawWithPen(d);
            std::vector<std::string> clipped = w.Ascii();
            for (short v = 0; v < port.bottom; ++v)
                for (short h = 0; h < port.right; ++h) {
                    char expected = PtInRgn(P(h, v), clip) ? whole[size_t(v)][size_t(h)] : '.';
                    ASSERT_EQ(clipped[size_t(v)][size_t(h)], expected) << "at " << h << "," << v;
                }
        }
    }
    ClipRect(&port);
    DisposeRgn(twoBands);
    DisposeRgn(band);
    DisposeRgn(single);
    DisposeRgn(sliver);
}

// Lines in every direction cover the pen rectangle at each point of the classic Bresenham walk
// (both ends included), clipped to the port.
TEST(ShapeClipping, LinesCoverThePenAlongTheBresenhamWalk)
{
    World w(24, 24);
    const Point pens[] = { P(1, 1), P(3, 2), P(2, 5) };
    for (Point pen : pens)
        for (int x0 : { -3, 5, 11 })
            for (int y0 : { -2, 7, 12 })
                for (int x1 = -4; x1 <= 26; x1 += 3)
                    for (int y1 = -5; y1 <= 27; y1 += 4) {
                        std::vector<std::string> expected(24, std::string(24, '.'));
                        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
                        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
                        int err = dx + dy, x = x0, y = y0;
                        for (;;) {
                            for (int v = std::max(y, 0); v < std::min(y + pen.v, 24); ++v)
                                for (int h = std::max(x, 0); h < std::min(x + pen.h, 24); ++h)
                                    expected[size_t(v)][size_t(h)] = '#';
                            if (x == x1 && y == y1)
                                break;
                            int e2 = 2 * err;
                            if (e2 >= dy) {
                                err += dy;
                                x += sx;
                            }
                            if (e2 <= dx) {
                                err += dx;
                                y += sy;
                            }
                        }
                        w.Clear();
                        PenSize(pen.h, pen.v);
                        MoveTo(short(x0), short(y0));
                        LineTo(short(x1), short(y1));
                        PenNormal();
                        ASSERT_EQ(w.Ascii(), expected) << "pen " << pen.h << "x" << pen.v << " from " << x0
                                                       << "," << y0 << " to " << x1 << "," << y1;
                    }
}
