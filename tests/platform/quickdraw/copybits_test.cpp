// CopyBits between depths, scaling, masks and clipping; CopyMask, CopyDeepMask, ScrollRect.
#include "qd_fixture.h"

using namespace qdtest;

namespace {

// Gives the port in the form CopyBits takes for either side.
const BitMap* Bits(GWorldPtr w) { return GetPortBitMapForCopyBits(w); }

TEST(CopyBits, NearestNeighbourWhenEnlarging)
{
    World src(2, 2);
    src.Set(0, 0, 0x110000);
    src.Set(1, 0, 0x002200);
    src.Set(0, 1, 0x000033);
    src.Set(1, 1, 0x444444);
    World dst(4, 4);
    // R takes left, top, right, bottom, unlike the field order of Rect.
    Rect s = R(0, 0, 2, 2), d = R(0, 0, 4, 4);
    CopyBits(Bits(src.port()), Bits(dst.port()), &s, &d, srcCopy, nullptr);
    const uint32_t want[4][4]
        = { { 0x110000, 0x110000, 0x002200, 0x002200 }, { 0x110000, 0x110000, 0x002200, 0x002200 },
              { 0x000033, 0x000033, 0x444444, 0x444444 }, { 0x000033, 0x000033, 0x444444, 0x444444 } };
    for (int v = 0; v < 4; ++v)
        for (int h = 0; h < 4; ++h)
            EXPECT_EQ(dst.At(h, v), want[v][h]) << h << "," << v;
}

TEST(CopyBits, DirectPixelsAreAveragedWhenShrinking)
{
    World src(4, 2);
    // The left 2 x 2 block averages to (0 + 0x20 + 0x40 + 0x60) / 4 = 0x30 in each channel. The
    // right one has two red and two blue pixels, so each of those channels is 510 / 4 = 127.5,
    // rounded up to 0x80.
    const uint32_t px[2][4]
        = { { 0x000000, 0x202020, 0xFF0000, 0xFF0000 }, { 0x404040, 0x606060, 0x0000FF, 0x0000FF } };
    for (int v = 0; v < 2; ++v)
        for (int h = 0; h < 4; ++h)
            src.Set(h, v, px[v][h]);
    World dst(2, 1);
    Rect s = R(0, 0, 4, 2), d = R(0, 0, 2, 1);
    CopyBits(Bits(src.port()), Bits(dst.port()), &s, &d, srcCopy, nullptr);
    EXPECT_EQ(dst.At(0, 0), 0x303030u);
    EXPECT_EQ(dst.At(1, 0), 0x800080u);
    // A whole image into one pixel is its mean colour.
    Rect one = R(0, 0, 1, 1);
    CopyBits(Bits(src.port()), Bits(dst.port()), &s, &one, srcCopy, nullptr);
    // Over all eight pixels red is (192 + 510) / 8 = 87.75, rounded to 0x58, and blue is the same;
    // green is 192 / 8 = 0x18.
    EXPECT_EQ(dst.At(0, 0), 0x581858u);
}

TEST(CopyBits, OneBitSourcesSampleWhenShrinking)
{
    uint8_t bits[2] = { 0xAA, 0xAA }; // #.#.#.#. on two rows
    BitMap bm { reinterpret_cast<Ptr>(bits), 1, R(0, 0, 8, 2) };
    World dst(4, 1);
    Rect s = R(0, 0, 8, 2), d = R(0, 0, 4, 1);
    // Each result pixel covers one black and one white column. Averaging would give grey; sampling
    // takes the even, black column.
    CopyBits(&bm, Bits(dst.port()), &s, &d, srcCopy, nullptr);
    EXPECT_EQ(dst.Ascii()[0], "####");
}

TEST(CopyBits, SicnStyleBitMapIntoAPort)
{
    // 16 x 16 with rowBytes 2: a diagonal.
    uint8_t bits[32] = {};
    for (int i = 0; i < 16; ++i)
        bits[i * 2 + i / 8] = uint8_t(0x80 >> (i % 8));
    BitMap bm { reinterpret_cast<Ptr>(bits), 2, R(0, 0, 16, 16) };
    World dst(20, 20);
    Rect s = R(0, 0, 16, 16), d = R(2, 3, 18, 19);
    CopyBits(&bm, Bits(dst.port()), &s, &d, srcCopy, nullptr);
    Rect b;
    EXPECT_EQ(dst.BlackCount(&b), 16);
    EXPECT_EQ(b, d);
    EXPECT_EQ(dst.At(2, 3), 0u);
    EXPECT_EQ(dst.At(17, 18), 0u);
}

TEST(CopyBits, MaskRegionAndTheCurrentPortsClipLimitTheCopy)
{
    World src(8, 8);
    Rect all = R(0, 0, 8, 8);
    // A new World becomes the current port, so the source is painted before the destination is
    // made.
    PaintRect(&all);
    World dst(8, 8); // current port
    Rect clip = R(0, 0, 6, 8);
    ClipRect(&clip);
    RgnHandle mask = NewRgn();
    SetRectRgn(mask, 2, 0, 8, 4);
    // The mask spans columns 2 to 8 and the clip 0 to 6, so columns 2 to 6 of the top four rows
    // remain: 16 pixels.
    CopyBits(Bits(src.port()), Bits(dst.port()), &all, &all, srcCopy, mask);
    Rect b;
    EXPECT_EQ(dst.BlackCount(&b), 4 * 4);
    EXPECT_EQ(b, R(2, 0, 6, 4));
    DisposeRgn(mask);
}

TEST(CopyBits, ClipOfTheCurrentPortDoesNotApplyToOtherDestinations)
{
    World src(4, 4);
    Rect all = R(0, 0, 4, 4);
    PaintRect(&all);
    World other(4, 4);
    World current(4, 4);
    Rect none = R(0, 0, 0, 0);
    // The empty clip goes to the world made last. It would block the copy altogether if it were
    // applied to the other one.
    ClipRect(&none);
    CopyBits(Bits(src.port()), Bits(other.port()), &all, &all, srcCopy, nullptr);
    EXPECT_EQ(other.BlackCount(), 16);
}

TEST(CopyBits, SourceRectanglePartlyOutsideItsBounds)
{
    World src(4, 4);
    Rect all = R(0, 0, 4, 4);
    PaintRect(&all);
    World dst(8, 8);
    // Only the 2 x 2 corner of this rectangle has source pixels. It lands at the matching place,
    // and the rest of the destination stays as it was.
    Rect s = R(2, 2, 6, 6), d = R(0, 0, 4, 4);
    CopyBits(Bits(src.port()), Bits(dst.port()), &s, &d, srcCopy, nullptr);
    Rect b;
    EXPECT_EQ(dst.BlackCount(&b), 4);
    EXPECT_EQ(b, R(0, 0, 2, 2));
}

TEST(CopyBits, OverlappingCopyWithinOnePort)
{
    World w(8, 1);
    for (int h = 0; h < 8; ++h)
        w.Set(h, 0, uint32_t(h * 0x101010));
    // The ranges share columns 2 to 5. Copying left to right in place would overwrite pixel 2
    // before it is read as the source of pixel 4.
    Rect s = R(0, 0, 6, 1), d = R(2, 0, 8, 1);
    CopyBits(Bits(w.port()), Bits(w.port()), &s, &d, srcCopy, nullptr);
    for (int h = 2; h < 8; ++h)
        EXPECT_EQ(w.At(h, 0), uint32_t((h - 2) * 0x101010)) << h;
}

// A raw pixel value at one depth and the colour it must have after a copy to a direct-colour
// world.
struct DepthCase {
    short depth;
    uint32_t index;
    uint32_t rgb;
};

const DepthCase kIndexed[] = {
    { 1, 0, 0xFFFFFF },
    { 1, 1, 0x000000 },
    { 2, 1, 0xAAAAAA },
    { 4, 3, 0xDD0806 },
    { 4, 15, 0x000000 },
    { 8, 0, 0xFFFFFF },
    { 8, 255, 0x000000 },
    { 8, 215, 0xEE0000 },
    { 8, 245, 0xEEEEEE },
    { 8, 5, 0xFFFF00 },
};

TEST(CopyBits, IndexedSourcesThroughTheStandardTables)
{
    for (const DepthCase& c : kIndexed) {
        World src(2, 1, c.depth);
        qb::qd::PixelBuffer buf;
        ASSERT_TRUE(qb::qd::GetPortPixels(src.port(), &buf));
        EXPECT_EQ(qb::qd::ReadPixelARGB(buf, 0, 0) & 0xFFFFFF, 0xFFFFFFu) << "new worlds are white";
        // Write the raw index into pixel (1, 0).
        int shift = 8 - 2 * c.depth; // pixel 1 of the first byte
        if (c.depth == 8)
            buf.base[1] = uint8_t(c.index);
        else
            buf.base[0] = uint8_t((buf.base[0] & ~(((1 << c.depth) - 1) << shift)) | (c.index << shift));
        World dst(2, 1);
        Rect r = R(0, 0, 2, 1);
        CopyBits(Bits(src.port()), Bits(dst.port()), &r, &r, srcCopy, nullptr);
        EXPECT_EQ(dst.At(1, 0), c.rgb) << "depth " << c.depth << " index " << c.index;
        EXPECT_EQ(dst.At(0, 0), 0xFFFFFFu);
    }
}

TEST(CopyBits, DrawingIntoEveryDepth)
{
    for (short depth : { 1, 2, 4, 8, 16, 32 }) {
        // Nine pixels do not fill whole bytes at the lower depths, which tests the row padding as
        // well as the drawing.
        World w(9, 3, depth);
        EXPECT_EQ(GetPortDepth(w.port()), depth);
        EXPECT_EQ(GetPixRowBytes(GetGWorldPixMap(w.port())) % 4, 0);
        Rect r = R(1, 1, 8, 2);
        PaintRect(&r);
        EXPECT_EQ(w.Ascii(), (std::vector<std::string> { ".........", ".#######.", "........." })) << depth;
        RGBColor red { 0xFFFF, 0, 0 };
        RGBForeColor(&red);
        PaintRect(&r);
        // Red is checked only from depth 4 up. The bounds are loose because an indexed world holds
        // a table colour: 0xDD0806 from the 4-bit table passes.
        if (depth >= 4) {
            uint32_t c = w.At(4, 1);
            EXPECT_GT((c >> 16) & 0xFF, 0xC0u) << depth; // the table's red
            EXPECT_LT((c >> 8) & 0xFF, 0x40u) << depth;
        }
    }
}

TEST(CopyBits, CopyMaskCopiesWhereTheMaskIsSet)
{
    World src(4, 1);
    for (int h = 0; h < 4; ++h)
        src.Set(h, 0, 0x102030 * uint32_t(h + 1));
    // 0xA0 is 1010 in the four pixels used. Pixel 2 then holds 0x102030 * 3 = 0x306090, and the
    // unset pixels keep the white of a new world.
    uint8_t maskBits[1] = { 0xA0 }; // pixels 0 and 2
    BitMap mask { reinterpret_cast<Ptr>(maskBits), 1, R(0, 0, 4, 1) };
    World dst(4, 1);
    Rect r = R(0, 0, 4, 1);
    CopyMask(Bits(src.port()), &mask, Bits(dst.port()), &r, &r, &r);
    EXPECT_EQ(dst.At(0, 0), 0x102030u);
    EXPECT_EQ(dst.At(1, 0), 0xFFFFFFu);
    EXPECT_EQ(dst.At(2, 0), 0x306090u);
    EXPECT_EQ(dst.At(3, 0), 0xFFFFFFu);
}

TEST(CopyBits, DeepMaskBlendsByItsDarkness)
{
    World src(3, 1);
    Rect r = R(0, 0, 3, 1);
    PaintRect(&r); // black source
    World mask(3, 1);
    mask.Set(0, 0, 0x000000);
    mask.Set(1, 0, 0x808080);
    mask.Set(2, 0, 0xFFFFFF);
    World dst(3, 1);
    // A black mask pixel takes the source whole and a white one keeps the destination. With black
    // over white, the middle mask value 0x80 leaves 0x80 of the white.
    CopyDeepMask(Bits(src.port()), Bits(mask.port()), Bits(dst.port()), &r, &r, &r, srcCopy, nullptr);
    EXPECT_EQ(dst.At(0, 0), 0x000000u);
    EXPECT_EQ(dst.At(1, 0), 0x808080u);
    EXPECT_EQ(dst.At(2, 0), 0xFFFFFFu);
}

TEST(ScrollRect, MovesPixelsAndErasesWhatItExposes)
{
    World w(6, 2);
    for (int h = 0; h < 6; ++h) {
        w.Set(h, 0, uint32_t(h + 1) * 0x111111);
        w.Set(h, 1, uint32_t(h + 1) * 0x111111);
    }
    // A grey background that no pixel has yet, so erased pixels differ from both moved and
    // untouched ones.
    RGBColor bk { 0xDDDD, 0xDDDD, 0xDDDD };
    RGBBackColor(&bk);
    Rect r = R(1, 0, 6, 2);
    RgnHandle upd = NewRgn();
    // Column 1 moves to 3 and column 3 to 5, while the old columns 4 and 5 are pushed out of the
    // rectangle. Columns 1 and 2 are exposed, erased and reported in the region.
    ScrollRect(&r, 2, 0, upd);
    EXPECT_EQ(w.At(0, 0), 0x111111u); // outside the rectangle: untouched
    EXPECT_EQ(w.At(1, 0), 0xDDDDDDu);
    EXPECT_EQ(w.At(2, 1), 0xDDDDDDu);
    EXPECT_EQ(w.At(3, 0), 0x222222u);
    EXPECT_EQ(w.At(5, 1), 0x444444u);
    EXPECT_EQ((*upd)->rgnBBox, R(1, 0, 3, 2));
    // Scrolling up by more than the height exposes everything.
    Rect all = R(0, 0, 6, 2);
    ScrollRect(&all, 0, -5, upd);
    EXPECT_EQ((*upd)->rgnBBox, all);
    EXPECT_EQ(w.At(0, 0), 0xDDDDDDu);
    DisposeRgn(upd);
}

TEST(ScrollRect, StaysInsideTheClip)
{
    World w(4, 1);
    for (int h = 0; h < 4; ++h)
        w.Set(h, 0, uint32_t(h + 1) * 0x111111);
    Rect clip = R(0, 0, 3, 1);
    ClipRect(&clip);
    Rect r = R(0, 0, 4, 1);
    RgnHandle upd = NewRgn();
    // Only columns 0 to 2 may change: 0 moves to 1 and 1 to 2. The pixel from column 2 would land
    // outside the clip and is dropped.
    ScrollRect(&r, 1, 0, upd);
    EXPECT_EQ(w.At(1, 0), 0x111111u);
    EXPECT_EQ(w.At(2, 0), 0x222222u);
    EXPECT_EQ(w.At(3, 0), 0x444444u); // outside the clip: untouched
    EXPECT_EQ((*upd)->rgnBBox, R(0, 0, 1, 1));
    DisposeRgn(upd);
}

} // namespace
