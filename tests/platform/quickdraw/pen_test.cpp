// The pen model: where lines, frames and paints land, pen sizes, pen visibility and origin.
#include "qd_fixture.h"

using namespace qdtest;

namespace {

// Checks which pixels the pen touches and how the port's state steers it. The first part is a
// table: each PenCase gives a pen size and a draw function, and PenModel runs it on a new World,
// then compares the number of black pixels and their bounding box. The tests after it cover what a
// table row cannot show, such as pen movement, polygon recording, nested hiding, the origin,
// clipping and the background. Several draw twice on one World and clear it in between, so that
// each count belongs to one shape.
struct PenCase {
    const char* name;
    short penW, penH;
    void (*draw)();
    // A negative count means the exact number is not fixed: the test then only asks for some black
    // pixels and the right bounds.
    int black;
    Rect bounds;
};

// A line from (h0, v0) to (h1, v1).
template <short h0, short v0, short h1, short v1> void Segment()
{
    // The coordinates are template arguments so that each segment is a function without
    // parameters, which can be stored in PenCase::draw.
    MoveTo(h0, v0);
    LineTo(h1, v1);
}

// The pen hangs right and below its path. A 3 x 2 pen going from 2 to 6 covers columns 2 to 8 in
// two rows, 14 pixels. A 2 x 2 pen on a three-step diagonal covers 3 x 4 pixels less the 2 that
// neighbouring steps share, 10.
const PenCase kPenCases[] = {
    { "horizontal line includes both ends", 1, 1, Segment<2, 3, 6, 3>, 5, R(2, 3, 7, 4) },
    { "vertical line includes both ends", 1, 1, Segment<4, 1, 4, 5>, 5, R(4, 1, 5, 6) },
    { "diagonal line", 1, 1, Segment<1, 1, 4, 4>, 4, R(1, 1, 5, 5) },
    { "line to the pen location is one pixel", 1, 1, Segment<5, 5, 5, 5>, 1, R(5, 5, 6, 6) },
    { "relative Line from the pen", 1, 1,
        [] {
            MoveTo(3, 3);
            Line(0, 2);
        },
        3, R(3, 3, 4, 6) },
    { "wide pen hangs right and below", 3, 2, Segment<2, 2, 6, 2>, 14, R(2, 2, 9, 4) },
    { "square pen on a diagonal", 2, 2, Segment<1, 1, 3, 3>, 10, R(1, 1, 5, 5) },
    { "zero pen draws nothing", 0, 1, Segment<1, 1, 8, 1>, 0, Rect {} },
    { "frame stays inside the rectangle", 1, 1,
        [] {
            // The rectangle is 6 x 4, 24 pixels, and the frame leaves a 4 x 2 hole, so 16 are
            // black.
            Rect r = R(2, 2, 8, 6);
            FrameRect(&r);
        },
        16, R(2, 2, 8, 6) },
    { "paint fills the rectangle", 1, 1,
        [] {
            Rect r = R(2, 2, 8, 6);
            PaintRect(&r);
        },
        24, R(2, 2, 8, 6) },
    { "frame with a 2x2 pen", 2, 2,
        [] {
            // Here 8 x 6 is 48 pixels, and a pen of 2 on each side leaves a 4 x 2 hole: 40.
            Rect r = R(2, 2, 10, 8);
            FrameRect(&r);
        },
        40, R(2, 2, 10, 8) },
    { "frame wider than the rectangle paints it", 3, 3,
        [] {
            // Two sides of 3 need 6 pixels but the rectangle has 5, so no hole is left and all 25
            // are painted.
            Rect r = R(1, 1, 6, 6);
            FrameRect(&r);
        },
        25, R(1, 1, 6, 6) },
    { "empty rectangle draws nothing", 1, 1,
        [] {
            // Left equals right, so the rectangle has height but no width.
            Rect r = R(5, 5, 5, 9);
            PaintRect(&r);
        },
        0, Rect {} },
    { "oval touches all four sides", 1, 1,
        [] {
            Rect r = R(0, 0, 8, 8);
            PaintOval(&r);
        },
        -1, R(0, 0, 8, 8) },
    { "round rect frame keeps its bounds", 1, 1,
        [] {
            Rect r = R(2, 2, 14, 14);
            FrameRoundRect(&r, 6, 6);
        },
        -1, R(2, 2, 14, 14) },
    { "3x3 pen round rect with 16x16 corners", 3, 3,
        [] {
            // Corners as large as the rectangle leave no straight sides, so the whole outline is
            // curved.
            Rect r = R(0, 0, 16, 16);
            FrameRoundRect(&r, 16, 16);
        },
        -1, R(0, 0, 16, 16) },
};

class PenModel : public ::testing::TestWithParam<PenCase> { };

TEST_P(PenModel, PixelsLandWhereTheClassicPenPutsThem)
{
    World w;
    const PenCase& c = GetParam();
    PenSize(c.penW, c.penH);
    c.draw();
    Rect b;
    int n = w.BlackCount(&b);
    if (c.black >= 0)
        EXPECT_EQ(n, c.black) << c.name;
    else
        EXPECT_GT(n, 0) << c.name;
    // Cases that draw nothing expect a zero rectangle here, so BlackCount has to report one when
    // it finds no black pixel.
    EXPECT_EQ(b, c.bounds) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PenModel, ::testing::ValuesIn(kPenCases));

TEST(Pen, LineLeavesThePenAtTheEndPoint)
{
    World w;
    MoveTo(1, 2);
    LineTo(7, 9);
    Point p;
    GetPen(&p);
    EXPECT_EQ(p.h, 7);
    EXPECT_EQ(p.v, 9);
    Move(-2, 1);
    GetPen(&p);
    EXPECT_EQ(p.h, 5);
    EXPECT_EQ(p.v, 10);
}

TEST(Pen, OvalIsSymmetricAndInsideItsRectangle)
{
    World w;
    Rect r = R(1, 2, 12, 9);
    PaintOval(&r);
    Rect b;
    w.BlackCount(&b);
    EXPECT_EQ(b, r);
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h) {
            // Each pixel is compared with its mirror image. Right and bottom are exclusive, hence
            // the -1: column 1 pairs with 1 + 12 - 1 - 1 = 11, the last one inside.
            bool in = w.At(h, v) == 0;
            EXPECT_EQ(in, w.At(r.left + r.right - 1 - h, v) == 0) << h << "," << v;
            EXPECT_EQ(in, w.At(h, r.top + r.bottom - 1 - v) == 0) << h << "," << v;
        }
    EXPECT_EQ(w.At(1, 2), 0xFFFFFFu); // the corners stay clear
    EXPECT_EQ(w.At(6, 2), 0u); // the middle of the top row is in
    EXPECT_EQ(w.At(1, 5), 0u); // the middle of the left column is in
}

TEST(Pen, FrameOvalIsInsideThePaintedOval)
{
    World w;
    Rect r = R(0, 0, 14, 10);
    PenSize(2, 2);
    FrameOval(&r);
    auto frame = w.Ascii();
    w.Clear();
    PaintOval(&r);
    auto paint = w.Ascii();
    int frameCount = 0;
    for (size_t v = 0; v < frame.size(); ++v)
        for (size_t h = 0; h < frame[v].size(); ++h)
            if (frame[v][h] == '#') {
                ++frameCount;
                EXPECT_EQ(paint[v][h], '#');
            }
    // Without a minimum, a frame that drew nothing would pass the loop above.
    EXPECT_GT(frameCount, 20);
    EXPECT_EQ(frame[5][7], '.'); // the middle is hollow
}

TEST(Pen, PolygonPaintMatchesRectangleAndFrameHangsOutside)
{
    World w;
    PolyHandle poly = OpenPoly();
    MoveTo(2, 2);
    LineTo(10, 2);
    LineTo(10, 8);
    LineTo(2, 8);
    LineTo(2, 2);
    ClosePoly();
    ASSERT_NE(poly, nullptr);
    // The size field and bounding box take 10 bytes; the start point and four line ends take 4
    // bytes each, which makes 30.
    EXPECT_EQ((*poly)->polySize, 10 + 4 * 5);
    EXPECT_EQ((*poly)->polyBBox, R(2, 2, 10, 8));
    PaintPoly(poly);
    Rect b;
    EXPECT_EQ(w.BlackCount(&b), 48);
    EXPECT_EQ(b, R(2, 2, 10, 8));
    w.Clear();
    FramePoly(poly);
    w.BlackCount(&b);
    // Unlike FrameRect, the pen follows the outline itself and hangs one pixel past the right and
    // bottom edges.
    EXPECT_EQ(b, R(2, 2, 11, 9));
    KillPoly(poly);
}

TEST(Pen, PolygonRecordingHidesThePen)
{
    World w;
    PolyHandle poly = OpenPoly();
    // Lines are collected while the polygon is open, and the pen level of -1 keeps them off the
    // port until ClosePoly raises it again.
    EXPECT_EQ(GetPortPenVisibility(w.port()), -1);
    MoveTo(0, 0);
    LineTo(5, 5);
    ClosePoly();
    EXPECT_EQ(GetPortPenVisibility(w.port()), 0);
    EXPECT_EQ(w.BlackCount(), 0);
    KillPoly(poly);
}

TEST(Pen, ArcKeepsToItsWedge)
{
    World w;
    Rect r = R(0, 0, 16, 16);
    // Angles start at the top and grow clockwise, so this is the upper right quarter of the oval.
    PaintArc(&r, 0, 90); // 12 to 3 o'clock
    Rect b;
    w.BlackCount(&b);
    EXPECT_EQ(b, R(8, 0, 16, 8));
    w.Clear();
    PaintArc(&r, 90, -90); // negative extent: the same wedge
    w.BlackCount(&b);
    EXPECT_EQ(b, R(8, 0, 16, 8));
    w.Clear();
    PaintArc(&r, 0, 360);
    Rect ob;
    int full = w.BlackCount(&ob);
    w.Clear();
    PaintOval(&r);
    EXPECT_EQ(w.BlackCount(), full);
}

// A huge arc (as damaged picture data can give) is computed only where it can land: the
// port's 16 x 16 pixels get the same wedge as a small arc with the same centre would give.
TEST(Pen, HugeArcDrawsItsWedgeInsideTheClip)
{
    World w;
    Rect r = R(-13492, -13492, 13508, 13508); // centred on (8, 8)
    PaintArc(&r, 0, 90);
    Rect b;
    // The curve is 13500 pixels from the centre, far outside the port, so the wedge fills the
    // whole 8 x 8 quarter.
    EXPECT_EQ(w.BlackCount(&b), 64);
    EXPECT_EQ(b, R(8, 0, 16, 8));
}

TEST(Pen, HiddenPenDrawsNothingButMoves)
{
    World w;
    HidePen();
    HidePen();
    EXPECT_EQ(w.port()->pnVis, -2);
    MoveTo(1, 1);
    LineTo(9, 1);
    Rect r = R(2, 2, 6, 6);
    PaintRect(&r);
    EXPECT_EQ(w.BlackCount(), 0);
    Point p;
    GetPen(&p);
    EXPECT_EQ(p.h, 9);
    // Hiding nests: this call only brings the level from -2 to -1, so the paint after it still
    // leaves no mark. The second ShowPen reaches 0 and the 4 x 4 square appears.
    ShowPen();
    PaintRect(&r);
    EXPECT_EQ(w.BlackCount(), 0);
    ShowPen();
    PaintRect(&r);
    EXPECT_EQ(w.BlackCount(), 16);
}

TEST(Pen, PenStateRoundTripsAndPenNormalResets)
{
    World w;
    PenSize(3, 4);
    PenMode(patXor);
    PenPat(&qd.gray);
    MoveTo(7, 8);
    PenState s;
    GetPenState(&s);
    // The reset puts other values in the port, so the size and mode checks after SetPenState can
    // only pass if the state was restored.
    PenNormal();
    EXPECT_EQ(w.port()->pnSize.h, 1);
    EXPECT_EQ(w.port()->pnMode, patCopy);
    SetPenState(&s);
    EXPECT_EQ(w.port()->pnSize.h, 3);
    EXPECT_EQ(w.port()->pnSize.v, 4);
    EXPECT_EQ(w.port()->pnMode, patXor);
    EXPECT_EQ(w.port()->pnLoc.h, 7);
    EXPECT_EQ(std::memcmp(w.port()->pnPat.pat, qd.gray.pat, 8), 0);
}

TEST(Pen, PatternPhaseFollowsThePixelGridNotTheOrigin)
{
    World w(8, 8);
    Rect all = R(0, 0, 8, 8);
    FillRect(&all, &qd.gray);
    auto before = w.Ascii();
    EXPECT_EQ(before[0], "#.#.#.#.");
    EXPECT_EQ(before[1], ".#.#.#.#");
    w.Clear();
    SetOrigin(1, 0); // local coordinates move; the pattern stays on the buffer's grid
    Rect moved = R(1, 0, 9, 8);
    FillRect(&moved, &qd.gray);
    SetOrigin(0, 0);
    // A pattern tied to local coordinates would start one column later and give the opposite
    // checker.
    EXPECT_EQ(w.Ascii(), before);
}

TEST(Pen, SetOriginMovesPortRectAndVisibleRegionButNotClip)
{
    World w;
    Rect clip = R(0, 0, 4, 4);
    ClipRect(&clip);
    SetOrigin(100, 200);
    EXPECT_EQ(w.port()->portRect, R(100, 200, 116, 216));
    Rect vb;
    GetRegionBounds(w.port()->visRgn, &vb);
    EXPECT_EQ(vb, R(100, 200, 116, 216));
    GetRegionBounds(w.port()->clipRgn, &vb);
    EXPECT_EQ(vb, clip);
    // Local (100, 200) is buffer pixel (0, 0); LocalToGlobal goes back to it.
    Rect wide = R(-32000, -32000, 32000, 32000);
    // The clip kept its local numbers, 0 to 4, while the port now starts at (100, 200). Without a
    // wider clip the next paint would fall outside it.
    ClipRect(&wide);
    Rect px = R(100, 200, 101, 201);
    PaintRect(&px);
    SetOrigin(0, 0);
    EXPECT_EQ(w.At(0, 0), 0u);
    EXPECT_EQ(w.BlackCount(), 1);
    SetOrigin(100, 200);
    Point p = P(103, 205);
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, 3);
    EXPECT_EQ(p.v, 5);
    GlobalToLocal(&p);
    EXPECT_EQ(p.h, 103);
    EXPECT_EQ(p.v, 205);
    SetOrigin(0, 0);
}

TEST(Pen, ClipAndVisibleRegionBothLimitDrawing)
{
    World w;
    Rect clip = R(0, 0, 8, 16);
    ClipRect(&clip);
    RgnHandle vis = NewRgn();
    SetRectRgn(vis, 4, 0, 16, 16);
    SetPortVisibleRegion(w.port(), vis);
    Rect all = R(0, 0, 16, 16);
    PaintRect(&all);
    Rect b;
    EXPECT_EQ(w.BlackCount(&b), 4 * 16);
    EXPECT_EQ(b, R(4, 0, 8, 16));
    // An empty clip is legal and draws nothing.
    Rect none = R(0, 0, 0, 0);
    ClipRect(&none);
    // In xor mode any pixel that got through would flip, so even a leak onto pixels that are
    // already black would change the count.
    w.port()->pnMode = patXor;
    PaintRect(&all);
    EXPECT_EQ(w.BlackCount(), 4 * 16);
    DisposeRgn(vis);
}

TEST(Pen, EraseUsesTheBackgroundAndInvertFlips)
{
    World w;
    Rect all = R(0, 0, 16, 16);
    PaintRect(&all);
    RGBColor grey { 0xBBBB, 0xBBBB, 0xBBBB };
    RGBBackColor(&grey);
    Rect r = R(2, 2, 4, 4);
    EraseRect(&r);
    EXPECT_EQ(w.At(2, 2), 0xBBBBBBu);
    InvertRect(&r);
    // Each channel is flipped bit by bit: 0xBB becomes 0x44, and a second pass brings 0xBB back.
    EXPECT_EQ(w.At(3, 3), 0x444444u);
    InvertRect(&r);
    EXPECT_EQ(w.At(3, 3), 0xBBBBBBu);
    qb::test::SaveScreenshot(w.port(), "quickdraw_erase_invert");
}

} // namespace
