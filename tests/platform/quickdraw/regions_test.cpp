// Region algebra, tests, inset and outset, recording, bit maps to regions and the classic form.
#include "qd_fixture.h"

using namespace qdtest;

namespace {

// Owns one region handle for the length of a test. Copying is deleted because two owners would
// dispose of the same handle twice.
struct Rgn {
    RgnHandle h = NewRgn();
    Rgn() = default;
    explicit Rgn(const Rect& r) { RectRgn(h, &r); }
    ~Rgn() { DisposeRgn(h); }
    Rgn(const Rgn&) = delete;
    Rgn& operator=(const Rgn&) = delete;
    // Lends the handle to the region calls without giving up ownership, so it must not be disposed
    // of or kept past this object's life.
    operator RgnHandle() const { return h; }
    // Adds up the boxes, which is right because pixman keeps a region's rectangles from
    // overlapping. The union of the two test squares is bands of 50, 75 and 50, giving 175.
    long Area() const
    {
        long a = 0;
        for (const Rect& r : Boxes(h))
            a += long(r.right - r.left) * (r.bottom - r.top);
        return a;
    }
    // Read from the region's record and not from the boxes, so comparing it also checks that the
    // header follows the shape.
    Rect Bounds() const { return (*h)->rgnBBox; }
};

struct AlgebraCase {
    const char* name;
    void (*op)(RgnHandle, RgnHandle, RgnHandle);
    long area;
    Rect bounds;
};

// Two squares of area 100 share a 5 by 5 corner: 100 + 100 - 25 = 175 for the union, 100 - 25 = 75
// for the difference and 200 - 50 = 150 for xor. The difference loses just a corner, so its bounds
// stay those of the first square.
const AlgebraCase kAlgebra[] = {
    { "union", UnionRgn, 175, R(0, 0, 15, 15) },
    { "sect", SectRgn, 25, R(5, 5, 10, 10) },
    { "diff", DiffRgn, 75, R(0, 0, 10, 10) },
    { "xor", XorRgn, 150, R(0, 0, 15, 15) },
};

class RegionAlgebra : public ::testing::TestWithParam<AlgebraCase> { };

TEST_P(RegionAlgebra, OverlappingSquaresCombineAlsoInPlace)
{
    const AlgebraCase& c = GetParam();
    Rgn a(R(0, 0, 10, 10)), b(R(5, 5, 15, 15)), d;
    c.op(a, b, d);
    EXPECT_EQ(d.Area(), c.area) << c.name;
    EXPECT_EQ(d.Bounds(), c.bounds) << c.name;
    // The destination may be one of the sources.
    c.op(a, b, a);
    // d was built from the untouched sources, so it serves as the expected value once a has been
    // overwritten.
    EXPECT_TRUE(EqualRgn(a, d)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Ops, RegionAlgebra, ::testing::ValuesIn(kAlgebra));

TEST(Regions, DisjointSectIsEmptyWithEmptyBounds)
{
    Rgn a(R(0, 0, 5, 5)), b(R(10, 10, 20, 20)), d;
    SectRgn(a, b, d);
    EXPECT_TRUE(EmptyRgn(d));
    // An empty result has zero bounds, not the inside-out rectangle that intersecting the edges
    // would give.
    EXPECT_EQ(d.Bounds(), Rect {});
    // Two bytes of size and eight of bounding box, with no row data.
    EXPECT_EQ((*d.h)->rgnSize, 10);
}

TEST(Regions, PointAndRectangleTests)
{
    Rgn a(R(0, 0, 10, 10)), b(R(20, 0, 30, 10)), u;
    UnionRgn(a, b, u);
    // Left and top edges are inside, right and bottom edges outside, so 9 is in and 10 is out.
    // (15, 5) lies within the bounding box but in the gap between the squares.
    struct {
        Point p;
        bool in;
    } pts[] = { { P(0, 0), true }, { P(9, 9), true }, { P(10, 5), false }, { P(5, 10), false },
        { P(15, 5), false }, { P(20, 0), true }, { P(-1, 0), false } };
    for (auto& t : pts)
        EXPECT_EQ(PtInRgn(t.p, u), t.in) << t.p.h << "," << t.p.v;
    // The first rectangle fills the gap exactly and shares edges but no pixels; the second also
    // takes column 9. The third is inside the bounding box, so a test against the bounds alone
    // would wrongly report a hit.
    Rect touching = R(10, 0, 20, 10), overlapping = R(9, 0, 20, 10), gap = R(11, 2, 19, 8);
    EXPECT_FALSE(RectInRgn(&touching, u));
    EXPECT_TRUE(RectInRgn(&overlapping, u));
    EXPECT_FALSE(RectInRgn(&gap, u));
    EXPECT_FALSE(IsRegionRectangular(u));
    EXPECT_TRUE(IsRegionRectangular(a));
}

TEST(Regions, SetRectRgnAndEmptyInputs)
{
    Rgn r;
    // Reversed edges give an empty region; they are not swapped into order.
    SetRectRgn(r, 5, 5, 2, 9); // right < left
    EXPECT_TRUE(EmptyRgn(r));
    SetRectRgn(r, 1, 2, 3, 4);
    EXPECT_EQ(r.Bounds(), R(1, 2, 3, 4));
    SetEmptyRgn(r);
    EXPECT_TRUE(EmptyRgn(r));
    Rgn e1, e2;
    EXPECT_TRUE(EqualRgn(e1, e2));
}

TEST(Regions, OffsetAndCopy)
{
    Rgn a(R(0, 0, 10, 10)), b(R(5, 5, 15, 15)), u, c;
    UnionRgn(a, b, u);
    CopyRgn(u, c);
    OffsetRgn(c, -5, 100);
    EXPECT_EQ(c.Bounds(), R(-5, 100, 10, 115));
    EXPECT_TRUE(PtInRgn(P(-5, 100), c));
    // This is (0, 14) before the move, a corner of the bounding box that neither square covers, so
    // it shows that the shape moved along with the bounds.
    EXPECT_FALSE(PtInRgn(P(-5, 114), c));
    OffsetRgn(c, 5, -100);
    // Moving c there and back while u stayed put also shows that CopyRgn made an independent
    // region.
    EXPECT_TRUE(EqualRgn(c, u));
}

struct InsetCase {
    const char* name;
    short dh, dv;
    long area;
    Rect bounds;
};

// The inset applies to both sides: 10 - 2 * 2 = 6 wide and 10 - 2 * 3 = 4 high. An inset of 5
// leaves no width, so the region becomes empty with zero bounds.
const InsetCase kInsetRect[] = {
    { "inset", 2, 3, 6 * 4, R(2, 3, 8, 7) },
    { "outset", -1, -1, 12 * 12, R(-1, -1, 11, 11) },
    { "inset past empty", 5, 1, 0, Rect {} },
};

TEST(Regions, InsetShrinksOrGrowsARectangle)
{
    for (const InsetCase& c : kInsetRect) {
        Rgn r(R(0, 0, 10, 10));
        InsetRgn(r, c.dh, c.dv);
        EXPECT_EQ(r.Area(), c.area) << c.name;
        EXPECT_EQ(r.Bounds(), c.bounds) << c.name;
    }
}

TEST(Regions, InsetAndOutsetAnLShape)
{
    // ##########
    // ##########
    // #####
    // #####       (rows 0-4 full width 10, rows 5-9 width 5)
    Rgn top(R(0, 0, 10, 5)), left(R(0, 5, 5, 10)), l;
    UnionRgn(top, left, l);
    Rgn in;
    CopyRgn(l, in);
    InsetRgn(in, 1, 1);
    EXPECT_EQ(in.Bounds(), R(1, 1, 9, 9));
    EXPECT_TRUE(PtInRgn(P(3, 7), in));
    EXPECT_FALSE(PtInRgn(P(5, 5), in)); // the inner corner is eroded
    // A pixel survives an inset of 1 if the 3 by 3 block around it is in the shape. (8, 3) needs
    // rows 2 to 4, which are 10 wide; (8, 4) would need row 5, which stops at column 4.
    EXPECT_TRUE(PtInRgn(P(8, 3), in));
    EXPECT_FALSE(PtInRgn(P(8, 4), in));
    Rgn out;
    CopyRgn(l, out);
    InsetRgn(out, -2, -2);
    EXPECT_EQ(out.Bounds(), R(-2, -2, 12, 12));
    EXPECT_TRUE(PtInRgn(P(6, 6), out)); // the inner corner fills in
    // The outset reaches 2 pixels. (6, 6) is 2 columns from the shape's column 4, while (8, 8) is
    // 4 away from both arms.
    EXPECT_FALSE(PtInRgn(P(8, 8), out));
    // An outline as the region minus itself inset.
    Rgn ring;
    DiffRgn(l, in, ring);
    EXPECT_TRUE(PtInRgn(P(0, 0), ring));
    EXPECT_FALSE(PtInRgn(P(2, 2), ring));
    // Column 4 is the last one of the lower arm, so the inset removed it and the difference keeps
    // it as outline.
    EXPECT_TRUE(PtInRgn(P(4, 6), ring));
    EXPECT_FALSE(PtInRgn(P(5, 5), ring));
}

TEST(Regions, RecordingFramedRectanglesIsParity)
{
    World w;
    OpenRgn();
    EXPECT_TRUE(IsPortRegionBeingDefined(w.port()));
    Rect a = R(0, 0, 10, 10), b = R(5, 5, 15, 15);
    FrameRect(&a);
    FrameRect(&b);
    PaintRect(&a); // only frames and lines count
    Rgn r;
    CloseRgn(r);
    EXPECT_FALSE(IsPortRegionBeingDefined(w.port()));
    EXPECT_EQ(w.BlackCount(), 0); // nothing drawn while recording
    Rgn ra(a), rb(b), x;
    // Framed shapes combine by parity: the 5 by 5 overlap is enclosed twice and drops out, as it
    // does with xor.
    XorRgn(ra, rb, x);
    EXPECT_TRUE(EqualRgn(r, x));

    OpenRgn();
    FrameRect(&a);
    // The second frame cancels the first, leaving nothing enclosed.
    FrameRect(&a);
    CloseRgn(r);
    EXPECT_TRUE(EmptyRgn(r));
}

TEST(Regions, RecordingLinesEnclosesTheirInside)
{
    World w;
    OpenRgn();
    MoveTo(0, 0);
    LineTo(10, 0);
    LineTo(0, 10);
    LineTo(0, 0);
    Rgn tri;
    CloseRgn(tri);
    EXPECT_TRUE(PtInRgn(P(1, 1), tri));
    EXPECT_TRUE(PtInRgn(P(4, 4), tri));
    EXPECT_FALSE(PtInRgn(P(6, 6), tri));
    // In row 0 the slanted side crosses the centre line at h 9.5. Pixel 8 has its centre at 8.5
    // and is inside; pixel 9 has its centre on the side itself and is left out, so the right edge
    // is 9.
    EXPECT_EQ(tri.Bounds(), R(0, 0, 9, 9)); // pixels whose centres are inside
    // OpenRgn hides the pen and CloseRgn shows it again, so the level must be back at 0 or later
    // drawing would stay invisible.
    EXPECT_EQ(GetPortPenVisibility(w.port()), 0);
}

TEST(Regions, RecordingFramedOvalsAndRegions)
{
    World w;
    Rect r = R(0, 0, 12, 8);
    OpenRgn();
    FrameOval(&r);
    Rgn oval;
    CloseRgn(oval);
    // Painted after CloseRgn, because drawing does not reach the port while a region is being
    // recorded.
    PaintOval(&r);
    // The recorded oval is exactly the painted one: compare pixel by pixel.
    for (short v = 0; v < 8; ++v)
        for (short h = 0; h < 12; ++h)
            EXPECT_EQ(PtInRgn(P(h, v), oval), w.At(h, v) == 0) << h << "," << v;
    // A framed region XORs in as well: framing the oval region again cancels it.
    OpenRgn();
    FrameOval(&r);
    FrameRgn(oval);
    Rgn none;
    CloseRgn(none);
    EXPECT_TRUE(EmptyRgn(none));
}

TEST(Regions, BitMapToRegionFromAOneBitIcon)
{
    // 16 x 16, 2 bytes a row: a 4x4 block at (2, 1) and a single pixel at (15, 15).
    uint8_t bits[32] = {};
    // The high bit is the leftmost pixel, so 0x3C (00111100) sets columns 2 to 5 in the first byte
    // of rows 1 to 4.
    for (int v = 1; v < 5; ++v)
        bits[v * 2] = 0x3C;
    // Byte 31 is the second byte of row 15, and its lowest bit is column 15.
    bits[31] = 0x01;
    BitMap bm { reinterpret_cast<Ptr>(bits), 2, R(0, 0, 16, 16) };
    Rgn r;
    EXPECT_EQ(BitMapToRegion(r, &bm), noErr);
    // 4 * 4 for the block plus the single pixel.
    EXPECT_EQ(r.Area(), 17);
    EXPECT_EQ(r.Bounds(), R(2, 1, 16, 16));
    EXPECT_TRUE(PtInRgn(P(15, 15), r));
    EXPECT_TRUE(PtInRgn(P(5, 4), r));
    EXPECT_FALSE(PtInRgn(P(6, 4), r));
    // The bit map's bounds place the region.
    bm.bounds = R(100, 50, 116, 66);
    BitMapToRegion(r, &bm);
    EXPECT_EQ(r.Bounds(), R(102, 51, 116, 66));
}

TEST(Regions, BitMapToRegionRefusesDeepPixelMaps)
{
    World w(4, 4);
    Rgn r(R(0, 0, 1, 1));
    EXPECT_EQ(BitMapToRegion(r, GetPortBitMapForCopyBits(w.port())), pixmapTooDeepErr);
    // The new world becomes the current port, so the PaintRect below draws into the one-bit map.
    World mono(4, 4, 1);
    Rect px = R(1, 1, 3, 2);
    PaintRect(&px);
    EXPECT_EQ(BitMapToRegion(r, GetPortBitMapForCopyBits(mono.port())), noErr);
    EXPECT_EQ(r.Bounds(), px);
}

TEST(Regions, ClassicBytesOfAnLShape)
{
    Rgn top(R(0, 0, 10, 5)), left(R(0, 5, 5, 10)), l;
    UnionRgn(top, left, l);
    // Big-endian words: size, bounding box, then rows of v, the columns where the state flips, and
    // 0x7FFF, with one more 0x7FFF at the end. A row lists just the changes from the row above: at
    // v 5 the flips 5 and 10 switch off the right half, and at v 10 the flips 0 and 5 switch off
    // the rest. The size is 10 + 3 * 8 + 2 = 36.
    const std::vector<uint8_t> want = {
        0x00,
        0x24, // rgnSize 36
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x0A,
        0x00,
        0x0A, // bbox
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x0A,
        0x7F,
        0xFF, // v 0: 0, 10
        0x00,
        0x05,
        0x00,
        0x05,
        0x00,
        0x0A,
        0x7F,
        0xFF, // v 5: 5, 10
        0x00,
        0x0A,
        0x00,
        0x00,
        0x00,
        0x05,
        0x7F,
        0xFF, // v 10: 0, 5
        0x7F,
        0xFF,
    };
    EXPECT_EQ((*l.h)->rgnSize, 36);
    EXPECT_EQ(qb::qd::RegionToClassicBytes(l), want);
    Rgn back;
    EXPECT_EQ(qb::qd::RegionFromClassicBytes(want.data(), want.size(), back), noErr);
    EXPECT_TRUE(EqualRgn(back, l));
    // A rectangle is just its header.
    Rgn rect(R(1, 2, 3, 4));
    auto bytes = qb::qd::RegionToClassicBytes(rect);
    EXPECT_EQ(bytes.size(), 10u);
}

TEST(Regions, ClassicBytesRoundTripAComplexRegion)
{
    Rgn acc;
    // Neighbouring pieces overlap by 3 columns and 17 rows, and xor cuts those overlaps out, so
    // the rows carry several separate spans.
    for (short i = 0; i < 6; ++i) {
        Rgn piece(R(short(i * 7), short(i * 3), short(i * 7 + 10), short(i * 3 + 20)));
        XorRgn(acc, piece, acc);
    }
    auto bytes = qb::qd::RegionToClassicBytes(acc);
    // The size in the record must match the bytes really written, not just an estimate.
    EXPECT_EQ(bytes.size(), size_t((*acc.h)->rgnSize));
    Rgn back;
    ASSERT_EQ(qb::qd::RegionFromClassicBytes(bytes.data(), bytes.size(), back), noErr);
    EXPECT_TRUE(EqualRgn(back, acc));
}

TEST(Regions, BadClassicBytesAreRefused)
{
    // A 10 by 10 square written with explicit rows instead of the bare header, 10 + 8 + 8 + 2 = 28
    // bytes, which the reader must accept too.
    std::vector<uint8_t> good = { 0x00, 0x1C, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 10, 0x7F, 0xFF, 0, 10,
        0, 0, 0, 10, 0x7F, 0xFF, 0x7F, 0xFF };
    Rgn r;
    // The bad cases use this same layout, so their refusal would prove little if the good form
    // were refused as well.
    ASSERT_EQ(qb::qd::RegionFromClassicBytes(good.data(), good.size(), r), noErr);
    EXPECT_EQ(r.Area(), 100);
    // The first three break the size word or the header length. The last four have sizes that
    // match their data, so the rows themselves must be checked: in the last one the span from 0 to
    // 10 opens at v 0 and no later row flips it off.
    struct {
        const char* name;
        std::vector<uint8_t> data;
    } bad[] = {
        { "shorter than a header", { 0x00, 0x0A, 0, 0 } },
        { "size past the data", { 0x01, 0x00, 0, 0, 0, 0, 0, 10, 0, 10 } },
        { "size under a header", { 0x00, 0x04, 0, 0, 0, 0, 0, 10, 0, 10 } },
        { "unterminated", { 0x00, 0x12, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 10, 0, 10 } },
        { "odd inversion count",
            { 0x00, 0x18, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0x7F, 0xFF, 0, 10, 0, 0, 0x7F, 0xFF, 0x7F,
                0xFF } },
        { "rows out of order",
            { 0x00, 0x1C, 0, 0, 0, 0, 0, 10, 0, 10, 0, 10, 0, 0, 0, 10, 0x7F, 0xFF, 0, 0, 0, 0, 0, 10, 0x7F,
                0xFF, 0x7F, 0xFF } },
        { "never closed",
            { 0x00, 0x14, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 10, 0x7F, 0xFF, 0x7F, 0xFF } },
    };
    for (auto& b : bad) {
        // Filled again before each read, so the empty result shows that a refused read clears the
        // destination and does not leave the old shape.
        SetRectRgn(r, 0, 0, 5, 5);
        EXPECT_NE(qb::qd::RegionFromClassicBytes(b.data.data(), b.data.size(), r), noErr) << b.name;
        EXPECT_TRUE(EmptyRgn(r)) << b.name;
    }
}

TEST(Regions, MapRgnScales)
{
    Rgn r(R(2, 2, 4, 4));
    Rect from = R(0, 0, 10, 10), to = R(0, 0, 20, 30);
    MapRgn(r, &from, &to);
    // Widths scale by 20 / 10 = 2 and heights by 30 / 10 = 3, so columns 2 and 4 become 4 and 8,
    // and rows 2 and 4 become 6 and 12.
    EXPECT_EQ(r.Bounds(), R(4, 6, 8, 12));
}

} // namespace
