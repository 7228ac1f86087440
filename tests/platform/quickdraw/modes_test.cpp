// Every transfer mode, pixel by pixel: pattern modes with the pen, source modes through CopyBits.
#include <algorithm>
#include <random>

#include "qd_fixture.h"

using namespace qdtest;

namespace {

RGBColor C(uint32_t rgb)
{
    return RGBColor { uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
        uint16_t((rgb & 0xFF) * 0x101) };
}

struct ModeCase {
    const char* name;
    short mode;
    bool bit; // the pattern bit under the pixel
    uint32_t fg; // foreground (the source colour of the arithmetic modes)
    uint32_t dst; // the pixel before
    uint32_t op; // OpColor (blend weight or pin)
    uint32_t want; // the pixel after
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

const ModeCase kPatternModes[] = {
    { "patCopy on", patCopy, true, kBlack, 0x123456, 0, kBlack },
    { "patCopy off gives background", patCopy, false, kBlack, 0x123456, 0, kWhite },
    { "patCopy colour", patCopy, true, 0xFF0000, kWhite, 0, 0xFF0000 },
    { "patOr on", patOr, true, kBlack, 0x123456, 0, kBlack },
    { "patOr off leaves", patOr, false, kBlack, 0x123456, 0, 0x123456 },
    { "patOr colour", patOr, true, 0x00FF00, 0x123456, 0, 0x00FF00 },
    { "patXor on inverts", patXor, true, kBlack, 0x123456, 0, 0xEDCBA9 },
    { "patXor off leaves", patXor, false, kBlack, 0x123456, 0, 0x123456 },
    { "patBic on gives background", patBic, true, kBlack, 0x123456, 0, kWhite },
    { "patBic off leaves", patBic, false, kBlack, 0x123456, 0, 0x123456 },
    { "notPatCopy on", notPatCopy, true, kBlack, 0x123456, 0, kWhite },
    { "notPatCopy off", notPatCopy, false, kBlack, 0x123456, 0, kBlack },
    { "notPatOr off", notPatOr, false, kBlack, 0x123456, 0, kBlack },
    { "notPatOr on leaves", notPatOr, true, kBlack, 0x123456, 0, 0x123456 },
    { "notPatXor off inverts", notPatXor, false, kBlack, 0x123456, 0, 0xEDCBA9 },
    { "notPatXor on leaves", notPatXor, true, kBlack, 0x123456, 0, 0x123456 },
    { "notPatBic off", notPatBic, false, kBlack, 0x123456, 0, kWhite },
    { "notPatBic on leaves", notPatBic, true, kBlack, 0x123456, 0, 0x123456 },
    { "source modes act as pattern modes for shapes", srcXor, true, kBlack, 0x000000, 0, kWhite },
    { "blend 40 %", blend, true, kBlack, kWhite, 0x666666, 0x999999 },
    { "blend weights each channel", blend, true, 0xFF0000, 0x0000FF, 0xFF0000, 0xFF00FF },
    { "addPin under the pin", addPin, true, 0x404040, 0x606060, 0xC0C0C0, 0xA0A0A0 },
    { "addPin pinned", addPin, true, 0x404040, 0x909090, 0xC0C0C0, 0xC0C0C0 },
    { "addOver wraps", addOver, true, 0x808080, 0x909090, 0, 0x101010 },
    { "subPin above the pin", subPin, true, 0x202020, 0x909090, 0x404040, 0x707070 },
    { "subPin pinned", subPin, true, 0x404040, 0x909090, 0x606060, 0x606060 },
    { "subPin darkens by 0x44 down to black", subPin, true, 0x444444, 0x303030, 0, 0x000000 },
    { "subOver wraps", subOver, true, 0x404040, 0x202020, 0, 0xE0E0E0 },
    { "adMax", adMax, true, 0x204080, 0x402010, 0, 0x404080 },
    { "adMin darkens only", adMin, true, 0x204080, 0x402010, 0, 0x202010 },
    { "arithmetic off-bits use the background", adMin, false, kBlack, 0x808080, 0, 0x808080 },
    { "transparent on", transparent, true, 0x00FF00, 0x123456, 0, 0x00FF00 },
    { "transparent off leaves", transparent, false, 0x00FF00, 0x123456, 0, 0x123456 },
    { "hilite turns background into highlight", hilite, true, kBlack, kWhite, 0, 0xB5D5FF },
    { "hilite turns highlight into background", hilite, true, kBlack, 0xB5D5FF, 0, kWhite },
    { "hilite leaves other colours", hilite, true, kBlack, 0x123456, 0, 0x123456 },
    { "dither flag is ignored", short(patCopy | ditherCopy), true, 0x0000FF, kWhite, 0, 0x0000FF },
};

class PatternModes : public ::testing::TestWithParam<ModeCase> { };

TEST_P(PatternModes, EachModeGivesItsPixel)
{
    const ModeCase& c = GetParam();
    World w(1, 1);
    w.Set(0, 0, c.dst);
    RGBColor fg = C(c.fg), op = C(c.op), hi = C(0xB5D5FF);
    RGBForeColor(&fg);
    OpColor(&op);
    HiliteColor(&hi);
    PenMode(c.mode);
    PenPat(c.bit ? &qd.black : &qd.white);
    Rect r = R(0, 0, 1, 1);
    PaintRect(&r);
    EXPECT_EQ(w.At(0, 0), c.want) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, PatternModes, ::testing::ValuesIn(kPatternModes));

TEST(Modes, XorTwiceRestoresEveryPixel)
{
    World w(8, 8);
    for (int v = 0; v < 8; ++v)
        for (int h = 0; h < 8; ++h)
            w.Set(h, v, uint32_t(h * 0x200000 + v * 0x001F03));
    auto before = std::vector<uint32_t>();
    for (int i = 0; i < 64; ++i)
        before.push_back(w.At(i % 8, i / 8));
    PenMode(patXor);
    PenSize(3, 3);
    for (int pass = 0; pass < 2; ++pass) {
        MoveTo(0, 0);
        LineTo(5, 6);
        Rect r = R(1, 1, 7, 5);
        FrameRect(&r);
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(w.At(i % 8, i / 8), before[size_t(i)]) << i;
}

TEST(Modes, PatBicWithGreyDimsEveryOtherPixel)
{
    World w(4, 2);
    Rect all = R(0, 0, 4, 2);
    PaintRect(&all);
    PenMode(patBic);
    PenPat(&qd.gray);
    PaintRect(&all);
    EXPECT_EQ(w.Ascii(), (std::vector<std::string> { ".#.#", "#.#." }));
}

TEST(Modes, HiliteModeBitMakesTheNextInvertUseTheHighlight)
{
    World w(2, 1);
    RGBColor hi = C(0x3366CC);
    HiliteColor(&hi);
    Rect r = R(0, 0, 1, 1);
    LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~kHiliteBitMask));
    InvertRect(&r);
    EXPECT_EQ(w.At(0, 0), 0x3366CCu);
    EXPECT_TRUE(LMGetHiliteMode() & kHiliteBitMask); // one invert only
    InvertRect(&r);
    EXPECT_EQ(w.At(0, 0), 0xCC9933u); // a plain invert now
}

// Source modes: a 1x1 source pixel copied onto a 1x1 destination pixel.
struct SrcCase {
    const char* name;
    short mode;
    uint32_t src, dst, want;
};

const SrcCase kSourceModes[] = {
    { "srcCopy", srcCopy, 0x336699, 0xFFFFFF, 0x336699 },
    { "srcOr keeps the darker ink", srcOr, 0x0F0F0F, 0xF0F0F0, 0x000000 },
    { "srcOr with white leaves", srcOr, 0xFFFFFF, 0x123456, 0x123456 },
    { "srcXor with black inverts", srcXor, 0x000000, 0x123456, 0xEDCBA9 },
    { "srcXor with white leaves", srcXor, 0xFFFFFF, 0x123456, 0x123456 },
    { "srcBic with black clears to background", srcBic, 0x000000, 0x123456, 0xFFFFFF },
    { "notSrcCopy inverts the source", notSrcCopy, 0x336699, 0x000000, 0xCC9966 },
    { "blend", blend, 0x000000, 0xFFFFFF, 0x999999 },
    { "adMin", adMin, 0x808080, 0x40C040, 0x408040 },
    { "transparent skips the background colour", transparent, 0xFFFFFF, 0x123456, 0x123456 },
    { "transparent copies other colours", transparent, 0x00FF00, 0x123456, 0x00FF00 },
};

class SourceModes : public ::testing::TestWithParam<SrcCase> { };

TEST_P(SourceModes, CopyBitsGivesEachModesPixel)
{
    const SrcCase& c = GetParam();
    World src(1, 1);
    src.Set(0, 0, c.src);
    World dst(1, 1);
    dst.Set(0, 0, c.dst);
    RGBColor op = C(0x666666);
    OpColor(&op);
    Rect r = R(0, 0, 1, 1);
    CopyBits(
        GetPortBitMapForCopyBits(src.port()), GetPortBitMapForCopyBits(dst.port()), &r, &r, c.mode, nullptr);
    EXPECT_EQ(dst.At(0, 0), c.want) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, SourceModes, ::testing::ValuesIn(kSourceModes));

TEST(Modes, OneBitSourceIsColourisedByForeAndBackColours)
{
    World w(2, 1);
    uint8_t bits[2] = { 0x80, 0 }; // left pixel set
    BitMap bm { reinterpret_cast<Ptr>(bits), 2, R(0, 0, 2, 1) };
    RGBColor fg = C(0xFF0000), bk = C(0x0000FF);
    RGBForeColor(&fg);
    RGBBackColor(&bk);
    Rect r = R(0, 0, 2, 1);
    CopyBits(&bm, GetPortBitMapForCopyBits(w.port()), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(w.At(0, 0), 0xFF0000u);
    EXPECT_EQ(w.At(1, 0), 0x0000FFu);
    w.Set(1, 0, 0x123456);
    CopyBits(&bm, GetPortBitMapForCopyBits(w.port()), &r, &r, srcOr, nullptr);
    EXPECT_EQ(w.At(1, 0), 0x123456u);
}

TEST(Modes, CoverageMaskBlendsTextTheWayModesSay)
{
    World w(4, 1);
    const uint8_t mask[4] = { 0, 128, 255, 255 };
    RGBColor fg = C(0x000000);
    RGBForeColor(&fg);
    qb::qd::DrawCoverageMask(w.port(), mask, 4, 4, 1, P(0, 0), srcOr);
    EXPECT_EQ(w.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(w.At(1, 0), 0x7F7F7Fu);
    EXPECT_EQ(w.At(2, 0), 0x000000u);
    qb::qd::DrawCoverageMask(w.port(), mask, 4, 3, 1, P(0, 0), srcXor);
    EXPECT_EQ(w.At(0, 0), 0xFFFFFFu); // no coverage: untouched
    EXPECT_EQ(w.At(1, 0), 0x808080u); // half or more inverts
    EXPECT_EQ(w.At(2, 0), 0xFFFFFFu);
    EXPECT_EQ(w.At(3, 0), 0x000000u); // outside the 3-pixel width
}

// Pixels the mask does not cover keep their value, whatever the depth, wherever they fall
// among runs of empty coverage; covered ones take the mode's result.
TEST(Modes, CoverageMaskLeavesUncoveredPixelsAlone)
{
    // Gaps of 0, 8, 9 and 17 empty pixels.
    const int kWidth = 72;
    const int covered[] = { 0, 10, 11, 21, 30, 31, 41, 50, 68, 69 };
    struct Case {
        short mode;
        uint32_t (*after)(bool covered, uint32_t before);
    } cases[] = {
        { srcOr, [](bool c, uint32_t b) { return c ? kBlack : b; } },
        { srcXor, [](bool c, uint32_t b) { return c ? (b ^ kWhite) : b; } },
        { srcBic, [](bool c, uint32_t b) { return c ? kWhite : b; } },
        { notSrcOr, [](bool c, uint32_t b) { return c ? b : kBlack; } },
        { srcCopy, [](bool c, uint32_t) { return c ? kBlack : kWhite; } },
    };
    for (short depth : { 1, 8, 32 })
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " mode " << c.mode);
            World w(kWidth + 3, 2, depth);
            // Two rows, the second placed three pixels further right.
            std::vector<uint8_t> mask(size_t(kWidth) * 2, 0);
            for (int x : covered)
                mask[size_t(x)] = mask[size_t(kWidth + x)] = 255;
            for (int v = 0; v < 2; ++v)
                for (int h = 0; h < kWidth + 3; ++h)
                    w.Set(h, v, (h / 3) % 2 ? kBlack : kWhite);
            std::vector<uint32_t> before;
            for (int v = 0; v < 2; ++v)
                for (int h = 0; h < kWidth + 3; ++h)
                    before.push_back(w.At(h, v));
            qb::qd::DrawCoverageMask(w.port(), mask.data(), kWidth, kWidth, 1, P(0, 0), c.mode);
            qb::qd::DrawCoverageMask(w.port(), mask.data() + kWidth, kWidth, kWidth, 1, P(3, 1), c.mode);
            for (int v = 0; v < 2; ++v)
                for (int h = 0; h < kWidth + 3; ++h) {
                    int x = h - (v ? 3 : 0);
                    bool inMask = x >= 0 && x < kWidth;
                    bool isCovered = inMask && mask[size_t(v * kWidth + x)] == 255;
                    uint32_t was = before[size_t(v * (kWidth + 3) + h)];
                    EXPECT_EQ(w.At(h, v), inMask ? c.after(isCovered, was) : was) << "at " << h << "," << v;
                }
        }
}

// Each channel of a 32-bit pixel goes towards the colour by its coverage, rounded to nearest:
// every coverage over pixels of many values, in rows whose widths leave one to seven pixels
// after the last group of eight, in srcOr (towards the foreground), srcBic (the background)
// and srcCopy (from the background).
TEST(Modes, CoverageBlendsEachChannelExactly)
{
    const int kW = 263, kH = 8;
    std::vector<uint8_t> mask(size_t(kW * kH));
    for (int v = 0; v < kH; ++v)
        for (int h = 0; h < kW; ++h)
            mask[size_t(v * kW + h)] = uint8_t((h * 7 + v * 31) & 0xFF);
    auto towards = [](uint32_t d, uint32_t t, int c) {
        uint32_t out = 0;
        for (int sh : { 0, 8, 16 }) {
            uint32_t a = (d >> sh) & 0xFF, b = (t >> sh) & 0xFF;
            out |= ((a * uint32_t(255 - c) + b * uint32_t(c) + 127) / 255) << sh;
        }
        return out;
    };
    const uint32_t fg = 0x1F80C3, bk = 0xFFE07A;
    for (short mode : { srcOr, srcBic, srcCopy }) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        World w(kW + 1, kH + 1);
        auto before = [](int h, int v) { return uint32_t(h * 0x0B0503 + v * 0x132F07) & 0xFFFFFF; };
        for (int v = 0; v <= kH; ++v)
            for (int h = 0; h <= kW; ++h)
                w.Set(h, v, before(h, v));
        RGBColor f = C(fg), b = C(bk);
        RGBForeColor(&f);
        RGBBackColor(&b);
        // Rows of every width from kW - 7 to kW.
        for (int v = 0; v < kH; ++v)
            qb::qd::DrawCoverageMask(w.port(), mask.data() + v * kW, kW, kW - v, 1, P(0, short(v)), mode);
        int wrong = 0;
        for (int v = 0; v < kH; ++v)
            for (int h = 0; h <= kW; ++h) {
                uint32_t expected = before(h, v);
                if (h < kW - v) {
                    int c = mask[size_t(v * kW + h)];
                    expected = mode == srcOr ? towards(expected, fg, c)
                        : mode == srcBic     ? towards(expected, bk, c)
                                             : towards(bk, fg, c);
                }
                wrong += w.At(h, v) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Small coverage images blended straight into the pixels (as glyphs are) move each channel
// towards the colour exactly as a mask does: every coverage over pixels of many values, images
// one to sixteen pixels wide (rows of at most eight and of at most sixteen take paths of their
// own), two of them cut by the clip, and nothing changes outside the images.
TEST(Modes, CoverageImagesBlendEachChannelExactly)
{
    // An odd number of rows, two of them without coverage (one each side of a pair of rows).
    const int kRows = 23, kPitch = 16 + 8;
    std::vector<uint8_t> cover(size_t(kPitch * kRows), 0);
    for (int v = 0; v < kRows; ++v)
        for (int h = 0; h < 16; ++h)
            cover[size_t(v * kPitch + h)] = v == 7 || v == 10 ? 0 : uint8_t((v * 16 + h) & 0xFF);
    const uint32_t fg = 0x1F80C3, bk = 0xFFE07A;
    auto before = [](int h, int v) { return uint32_t(h * 0x0B0503 + v * 0x132F07) & 0xFFFFFF; };
    for (short mode : { srcOr, srcBic }) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        World w(200, 30);
        for (int v = 0; v < 30; ++v)
            for (int h = 0; h < 200; ++h)
                w.Set(h, v, before(h, v));
        RGBColor f = C(fg), b = C(bk);
        RGBForeColor(&f);
        RGBBackColor(&b);
        Rect clip { 0, 0, 30, 195 };
        ClipRect(&clip);
        qb::qd::DirectCoverage dc;
        ASSERT_TRUE(qb::qd::PrepareDirectCoverage(w.port(), mode, &dc));
        // Images of widths 1..16 side by side a pixel apart; the last one runs past the clip, as
        // does one more (with its coverage past the clip not zero), laid over it.
        std::vector<qb::qd::CoverageImage> images;
        int h0 = 3;
        for (int width = 1; width <= 16; ++width) {
            images.push_back(qb::qd::CoverageImage { cover.data(), kPitch, width, kRows, P(short(h0), 4) });
            h0 += width + 1;
        }
        images.back().at.h = 190;
        images.push_back(qb::qd::CoverageImage { cover.data(), kPitch, 16, kRows, P(183, 4) });
        qb::qd::BlendDirectCoverages(dc, images.data(), images.size());
        int wrong = 0;
        for (int v = 0; v < 30; ++v)
            for (int h = 0; h < 200; ++h) {
                uint32_t expected = before(h, v);
                for (const auto& im : images)
                    if (h >= im.at.h && h < im.at.h + im.width && h < clip.right && v >= 4 && v < 4 + kRows) {
                        int c = cover[size_t((v - 4) * kPitch + (h - im.at.h))];
                        uint32_t t = mode == srcOr ? fg : bk, out = 0;
                        for (int sh : { 0, 8, 16 }) {
                            uint32_t a = (expected >> sh) & 0xFF, z = (t >> sh) & 0xFF;
                            out |= ((a * uint32_t(255 - c) + z * uint32_t(c) + 127) / 255) << sh;
                        }
                        expected = out;
                    }
                wrong += w.At(h, v) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Pixels that take any coverage come out opaque whatever alpha they had (the target is an
// opaque colour), pixels without coverage keep their colour, and pixels beside the coverage
// are left exactly as they were: through images of at most eight pixels a row and wider ones
// (from their coverage and from it laid out for the blend), a composed stretch and a mask.
TEST(Modes, CoveredPixelsComeOutOpaqueAndThoseBesideAreLeftAlone)
{
    const uint8_t coverage[] = { 0, 1, 128, 254, 255, 0, 77, 200, 3, 0, 255, 9, 140 };
    const int kW = int(sizeof coverage), kPitch = kW + 8;
    std::vector<uint8_t> cover(size_t(kPitch), 0);
    std::copy(std::begin(coverage), std::end(coverage), cover.begin());
    enum How { kImage, kSpreadImage, kStretch, kMask };
    struct Case {
        How how;
        int width;
    } cases[] = { { kImage, 6 }, { kImage, kW }, { kSpreadImage, 6 }, { kSpreadImage, kW }, { kStretch, kW },
        { kMask, kW } };
    for (const Case& c : cases)
        for (uint32_t alpha : { 0x00000000u, 0x80000000u }) {
            SCOPED_TRACE(
                testing::Message() << "case " << c.how << " width " << c.width << " alpha " << alpha);
            World w(kW + 16, 1);
            // (The row's words as they are: the pixel calls make alpha opaque.)
            qb::qd::PixelBuffer buf;
            ASSERT_TRUE(qb::qd::GetPortPixels(w.port(), &buf));
            uint32_t* row = reinterpret_cast<uint32_t*>(buf.base);
            for (int h = 0; h < kW + 16; ++h)
                row[h] = alpha | uint32_t(h * 0x0B0503);
            RGBColor f = C(0x1F80C3);
            RGBForeColor(&f);
            qb::qd::DirectCoverage dc;
            ASSERT_TRUE(qb::qd::PrepareDirectCoverage(w.port(), srcOr, &dc));
            std::vector<uint8_t> spread(qb::qd::SpreadCoverageSize(c.width, 1));
            qb::qd::SpreadCoverage(cover.data(), kPitch, c.width, 1, spread.data());
            qb::qd::CoverageImage image { cover.data(), kPitch, c.width, 1, P(2, 0),
                c.how == kSpreadImage ? spread.data() : nullptr };
            if (c.how == kImage || c.how == kSpreadImage)
                qb::qd::BlendDirectCoverages(dc, &image, 1);
            else if (c.how == kStretch)
                qb::qd::BlendDirectCoverage(dc, cover.data(), kPitch, c.width, 1, P(2, 0), true);
            else
                qb::qd::DrawCoverageMask(w.port(), cover.data(), kPitch, c.width, 1, P(2, 0), srcOr);
            for (int h = 0; h < kW + 16; ++h) {
                bool inside = h >= 2 && h < 2 + c.width;
                uint32_t was = alpha | uint32_t(h * 0x0B0503);
                if (!inside)
                    EXPECT_EQ(row[h], was) << "at " << h;
                else if (cover[size_t(h - 2)] != 0)
                    EXPECT_EQ(row[h] >> 24, 0xFFu) << "at " << h;
                else
                    EXPECT_EQ(row[h] & 0xFFFFFF, was & 0xFFFFFF) << "at " << h;
            }
        }
}

// Every vector width the machine has (four and eight pixels a step) blends the same random
// coverage to the same pixels, each channel as BlendRGB32 gives it, and touches nothing outside
// the image and the clip: images (alone and with a box that holds them, from their coverage and
// from it laid out for the blend), stretches (padded, padded with rows their width apart so what
// is read past a row is the next row's coverage, and not padded) and masks (srcOr, and srcCopy
// over the background) of widths 1 to 72 (past eight steps of eight) and heights 1 to 20, inside
// the pixel map, flush with its right edge and last row (no room past the pixels), past its
// edges, cut by clips and with only their rows cut.
TEST(Modes, EveryBlendWidthGivesTheSamePixels)
{
    const short kW = 96, kH = 24;
    struct Place {
        const char* name;
        Rect clip;
        int h, v; // the image's top left, less its width and height times the flags below
        bool fromRight, fromBottom;
    } places[] = {
        { "inside", R(0, 0, kW, kH), 5, 2, false, false },
        { "flush with the right edge and last row", R(0, 0, kW, kH), kW, kH, true, true },
        { "past the right edge and last row", R(0, 0, kW, kH), kW + 5, kH + 3, true, true },
        { "cut by a clip on every side", R(12, 4, 40, 14), 9, 1, false, false },
        { "rows cut by a clip", R(0, 6, kW, 12), 20, 3, false, false },
        { "cut by a clip three pixels from the right edge", R(0, 0, kW - 3, kH), kW, kH, true, true },
    };
    enum How {
        kImages,
        kImagesHeld,
        kImagesSpread,
        kImagesSpreadHeld,
        kStretchPadded,
        kStretchPaddedTight,
        kStretch,
        kMask,
        kCopyMask
    };
    struct Uncap {
        ~Uncap() { qb::qd::CapBlendLevelForTesting(1); }
    } uncap;
    std::vector<int> levels;
    for (int level = 0; level <= 1; ++level)
        if (qb::qd::CapBlendLevelForTesting(level) == level)
            levels.push_back(level);
    const uint32_t fg = 0x1F80C3, bk = 0xE0713C;
    std::mt19937 rng(7);
    World w(kW, kH);
    qb::qd::PixelBuffer buf;
    ASSERT_TRUE(qb::qd::GetPortPixels(w.port(), &buf));
    auto pixel = [&](int h, int v) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(buf.base + size_t(v) * size_t(buf.rowBytes))[h];
    };
    RGBColor f = C(fg), b = C(bk);
    RGBForeColor(&f);
    RGBBackColor(&b);
    std::vector<uint32_t> before(size_t(kW * kH));
    for (int width = 1; width <= 72; ++width)
        for (const Place& p : places) {
            int height = 1 + int(rng() % 20);
            Point at = P(short(p.h - (p.fromRight ? width : 0)), short(p.v - (p.fromBottom ? height : 0)));
            // Coverage of 0, 255 and between, with rows and runs of eight without any.
            std::vector<uint8_t> cover(size_t((width + 8) * height));
            for (size_t i = 0; i < cover.size(); ++i) {
                uint32_t r = rng();
                cover[i] = r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : uint8_t(r >> 8);
            }
            for (int v = 0; v < height; ++v)
                if (rng() % 5 == 0)
                    std::fill_n(cover.begin() + v * (width + 8), width, 0);
                else if (width > 8 && rng() % 3 == 0)
                    std::fill_n(cover.begin() + v * (width + 8), 8, 0);
            for (auto& b : before)
                b = 0xFF000000u | (rng() & 0xFFFFFF);
            Rect clip = p.clip;
            ClipRect(&clip);
            // The same coverage laid out for the blend, for the images that have it.
            std::vector<uint8_t> spread(qb::qd::SpreadCoverageSize(width, height));
            qb::qd::SpreadCoverage(cover.data(), width + 8, width, height, spread.data());
            for (How how : { kImages, kImagesHeld, kImagesSpread, kImagesSpreadHeld, kStretchPadded,
                     kStretchPaddedTight, kStretch, kMask, kCopyMask }) {
                bool spreadImage = how == kImagesSpread || how == kImagesSpreadHeld;
                if (spreadImage && spread.empty())
                    continue;
                // Rows exactly `width` apart: unpadded, nothing readable past the last; padded,
                // eight bytes of coverage more after it.
                bool tightRows = how == kStretch || how == kStretchPaddedTight;
                std::vector<uint8_t> tight(
                    size_t(width * height) + (how == kStretchPaddedTight ? 8 : 0), 255);
                for (int v = 0; v < height; ++v)
                    std::copy_n(cover.begin() + v * (width + 8), width, tight.begin() + v * width);
                const uint8_t* c = tightRows ? tight.data() : cover.data();
                int32_t pitch = tightRows ? width : width + 8;
                for (int level : levels) {
                    SCOPED_TRACE(testing::Message() << p.name << ", width " << width << ", height " << height
                                                    << ", how " << how << ", level " << level);
                    qb::qd::CapBlendLevelForTesting(level);
                    for (int v = 0; v < kH; ++v)
                        for (int h = 0; h < kW; ++h)
                            pixel(h, v) = before[size_t(v * kW + h)];
                    qb::qd::DirectCoverage dc;
                    ASSERT_TRUE(qb::qd::PrepareDirectCoverage(w.port(), srcOr, &dc));
                    qb::qd::CoverageImage image { c, pitch, width, height, at,
                        spreadImage ? spread.data() : nullptr };
                    Rect held { at.v, at.h, short(at.v + height), short(at.h + width) };
                    if (how == kImages || how == kImagesHeld || spreadImage)
                        qb::qd::BlendDirectCoverages(
                            dc, &image, 1, how == kImagesHeld || how == kImagesSpreadHeld ? &held : nullptr);
                    else if (how == kMask || how == kCopyMask)
                        qb::qd::DrawCoverageMask(
                            w.port(), c, pitch, width, height, at, how == kCopyMask ? srcCopy : srcOr);
                    else
                        qb::qd::BlendDirectCoverage(dc, c, pitch, width, height, at,
                            how == kStretchPadded || how == kStretchPaddedTight);
                    int wrong = 0;
                    for (int v = 0; v < kH; ++v)
                        for (int h = 0; h < kW; ++h) {
                            uint32_t want = before[size_t(v * kW + h)];
                            int x = h - at.h, y = v - at.v;
                            bool inside = x >= 0 && x < width && y >= 0 && y < height && h >= clip.left
                                && h < clip.right && v >= clip.top && v < clip.bottom;
                            int k = inside ? cover[size_t(y * (width + 8) + x)] : 0;
                            // (The copy mode paints the background under the whole mask.)
                            if (inside && how == kCopyMask)
                                want = 0xFF000000u | bk;
                            if (k) {
                                uint32_t out = 0xFF000000u;
                                for (int sh : { 0, 8, 16 }) {
                                    uint32_t a = (want >> sh) & 0xFF, t = (fg >> sh) & 0xFF;
                                    out |= ((a * uint32_t(255 - k) + t * uint32_t(k) + 127) / 255) << sh;
                                }
                                want = out;
                            }
                            wrong += pixel(h, v) != want;
                        }
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
}

// A rectangular clip is applied to a coverage mask without building a region: the pixels are
// those of the same clip as a region of two rectangles (the second far from the mask), for
// every mode, colours and clips cutting the mask on each side or not at all.
TEST(Modes, CoverageMaskUnderARectangularClipDrawsAsUnderARegion)
{
    const int kW = 37, kH = 9;
    std::vector<uint8_t> mask(size_t(kW * kH));
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t(i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : (i * 37) & 0xFF);
    const short modes[]
        = { srcCopy, srcOr, srcXor, srcBic, notSrcCopy, notSrcOr, transparent, addOver, blend };
    const uint32_t colours[][2] = { { 0x000000, 0xFFFFFF }, { 0x3366CC, 0xFFEE00 } };
    const Rect clips[] = { R(0, 0, 64, 32), R(10, 4, 30, 9), R(2, 0, 44, 20), R(20, 6, 60, 30) };
    for (short mode : modes)
        for (const auto& colour : colours)
            for (const Rect& clipRect : clips) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " fg " << std::hex << colour[0]
                                                << " clip " << clipRect.left << "," << clipRect.top);
                std::vector<uint32_t> drawn[2];
                for (int asRegion = 0; asRegion < 2; ++asRegion) {
                    World w(64, 32);
                    for (int v = 0; v < 32; ++v)
                        for (int h = 0; h < 64; ++h)
                            w.Set(h, v, uint32_t(h * 0x040201 + v * 0x010305) & 0xFFFFFF);
                    RgnHandle clip = NewRgn();
                    RectRgn(clip, &clipRect);
                    if (asRegion) {
                        RgnHandle far = NewRgn();
                        Rect corner = R(63, 31, 64, 32);
                        RectRgn(far, &corner);
                        UnionRgn(clip, far, clip);
                        DisposeRgn(far);
                    }
                    SetClip(clip);
                    DisposeRgn(clip);
                    RGBColor fg = C(colour[0]), bk = C(colour[1]);
                    RGBForeColor(&fg);
                    RGBBackColor(&bk);
                    qb::qd::DrawCoverageMask(w.port(), mask.data(), kW, kW, kH, P(5, 3), mode);
                    for (int v = 0; v < 31; ++v)
                        for (int h = 0; h < 63; ++h)
                            drawn[asRegion].push_back(w.At(h, v));
                }
                EXPECT_EQ(drawn[0], drawn[1]);
            }
}

TEST(Modes, PixelPatternsDrawTheirOwnColours)
{
    World w(4, 4);
    PixPatHandle pp = NewPixPat();
    RGBColor c = C(0x9C0063);
    MakeRGBPat(pp, &c);
    RGBColor fg = C(0xFF0000);
    RGBForeColor(&fg); // not used by pixel patterns
    Rect r = R(0, 0, 4, 4);
    FillCRect(&r, pp);
    EXPECT_EQ(w.At(3, 3), 0x9C0063u);
    EXPECT_EQ(w.port()->fillPixPat, nullptr); // no reference kept to the caller's pattern
    PenPixPat(pp);
    PenMode(patXor);
    Rect one = R(0, 0, 1, 1);
    PaintRect(&one);
    // XOR flips the destination where the source has ink: d ^ ~s, so a colour on itself is white.
    EXPECT_EQ(w.At(0, 0), 0xFFFFFFu);
    PenNormal();
    DisposePixPat(pp);
}

} // namespace
