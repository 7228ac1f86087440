// Recording and playback through the drawing layer.
#include "platform/pictures/pictures.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictwriter.h"
#include "platform/quickdraw/qdhooks.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qb;

namespace {

// Checks that drawing calls recorded into a picture play back as the same drawing, and that
// scaling, comments, replaced drawing procedures, cut-off data and pixel map conversion behave.
// The usual path is to record between OpenPicture and ClosePicture in one World, construct
// another, call DrawPicture there and compare pixels. Constructing a World makes it the current
// port, and the scene functions draw into whatever port is current, so the order of construction
// decides where the drawing lands. Rect literals run top, left, bottom, right, so these bounds are
// 100 rows by 120 columns, while SetRect takes left, top, right, bottom.
constexpr Rect kBounds { 0, 0, 100, 120 };

// An offscreen world made current for the test's lifetime, erased to white.
struct World : qb::test::OffscreenWorld {
    explicit World(const Rect& bounds = kBounds, short depth = 32)
        : OffscreenWorld(bounds, depth)
    {
        // Erases through the current port, so it relies on the base class having made this world
        // current. Later checks for 0xFFFFFFFF depend on this white start.
        EraseRect(&bounds);
    }
    void makeCurrent() const { MakeCurrent(); }
    GWorldPtr get() const { return port(); }
    std::vector<uint32_t> pixels() const { return OpaquePixels(); }
    uint32_t pixel(int h, int v) const { return OpaquePixel(h, v); }
};

// Counts unequal pixels over the common length and adds the difference in length, so images of
// different sizes cannot compare as equal: lengths 3 and 5 give at least 2.
size_t CountDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// A 2 x 2 full-colour pixel pattern.
PixPatHandle CheckerPixPat(uint32_t a, uint32_t b)
{
    PixPatHandle pp = NewPixPat();
    // Four pixels of four bytes each need 16 bytes; the handle must be grown before the memcpy
    // below.
    SetHandleSize((*pp)->patData, 16);
    uint32_t px[4] = { a, b, b, a };
    std::memcpy(*(*pp)->patData, px, 16);
    PixMap& pm = **(*pp)->patMap;
    pm.bounds = Rect { 0, 0, 2, 2 };
    // The high bit marks the record as a PixMap rather than a BitMap. The remaining 8 is the row
    // length in bytes, 2 pixels of 4 bytes.
    pm.rowBytes = int16_t(0x8000 | 8);
    pm.longRowBytes = 0;
    pm.pixelSize = 32;
    pm.pixelType = RGBDirect;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    (*pp)->patType = kFullColorPattern;
    // The pattern's data was changed behind QuickDraw's back, so it has to be told to drop
    // anything it derived from the old contents.
    PixPatChanged(pp);
    return pp;
}

// Pixel patterns for the pen, the background and fills.
void DrawPatternScene()
{
    Rect r;
    PixPatHandle rgb = NewPixPat();
    const RGBColor teal { 0x0000, 0x8080, 0x8080 };
    MakeRGBPat(rgb, &teal);
    SetRect(&r, 2, 2, 30, 20);
    FillCRect(&r, rgb);
    PixPatHandle checker = CheckerPixPat(0xFFFF0000u, 0xFF00FF00u);
    PenPixPat(checker);
    SetRect(&r, 35, 2, 70, 25);
    PaintOval(&r);
    // Takes the checker out of the pen, so the port no longer uses it when it is disposed below.
    PenNormal();
    PixPatHandle back = CheckerPixPat(0xFF0000FFu, 0xFFFFFF00u);
    BackPixPat(back);
    SetRect(&r, 10, 30, 60, 60);
    EraseRect(&r);
    Pattern white;
    GetQDGlobalsWhite(&white);
    // Puts a plain background back before the last EraseRect and before the pattern in use is
    // disposed.
    BackPat(&white);
    FillCRect(&r, checker);
    SetRect(&r, 80, 30, 100, 60);
    EraseRect(&r);
    DisposePixPat(rgb);
    DisposePixPat(checker);
    DisposePixPat(back);
}

// Shapes, pens, patterns, colours, clipping, polygons, regions and pixel copies.
void DrawScene()
{
    const RGBColor red { 0xFFFF, 0, 0 }, blue { 0, 0, 0xFFFF }, yellow { 0xFFFF, 0xFFFF, 0 },
        grey { 0x8000, 0x8000, 0x8000 };
    Pattern gray, ltGray, dkGray;
    GetQDGlobalsGray(&gray);
    GetQDGlobalsLightGray(&ltGray);
    GetQDGlobalsDarkGray(&dkGray);
    Rect r;

    SetRect(&r, 5, 5, 40, 30);
    RGBForeColor(&red);
    PaintRect(&r);
    PenSize(3, 2);
    RGBForeColor(&blue);
    SetRect(&r, 30, 10, 80, 45);
    FrameOval(&r);
    PenPat(&gray);
    SetRect(&r, 60, 5, 110, 35);
    PaintRoundRect(&r, 12, 8);
    PenNormal();
    ForeColor(blackColor);
    MoveTo(2, 60);
    LineTo(70, 75);
    // Relative to the pen: from (70, 75) this goes to (90, 45).
    Line(20, -30);
    SetRect(&r, 10, 40, 50, 80);
    FillArc(&r, 30, 120, &ltGray);
    SetRect(&r, 15, 20, 35, 50);
    InvertRect(&r);
    RGBBackColor(&yellow);
    SetRect(&r, 70, 50, 115, 70);
    EraseOval(&r);
    BackColor(whiteColor);

    // Clipping changes mid-way.
    Rect clip;
    // Only columns 50-59 and rows 80-94 of the grey rectangle below survive this clip. A playback
    // that lost the clip change would paint out to column 99 and row 97.
    SetRect(&clip, 0, 0, 60, 95);
    ClipRect(&clip);
    RGBForeColor(&grey);
    SetRect(&r, 50, 80, 100, 98);
    PaintRect(&r);
    ClipRect(&kBounds);

    // Until ClosePoly the line calls are collected into the polygon and not drawn; FillPoly and
    // FramePoly do the visible work.
    PolyHandle poly = OpenPoly();
    MoveTo(80, 60);
    LineTo(110, 90);
    LineTo(70, 95);
    LineTo(80, 60);
    ClosePoly();
    ForeColor(blackColor);
    FillPoly(poly, &dkGray);
    FramePoly(poly);
    KillPoly(poly);

    RgnHandle rgn = NewRgn();
    OpenRgn();
    SetRect(&r, 5, 82, 30, 98);
    FrameRect(&r);
    SetRect(&r, 12, 86, 22, 94);
    FrameRect(&r); // a hole
    CloseRgn(rgn);
    RGBForeColor(&blue);
    PaintRgn(rgn);
    DisposeRgn(rgn);

    // XOR and an arithmetic mode.
    ForeColor(blackColor);
    PenMode(patXor);
    SetRect(&r, 0, 0, 20, 20);
    PaintRect(&r);
    PenNormal();
    // The weight for blend: 0x6666 of 0xFFFF is 0.4, so the result is 40% red and 60% of what was
    // there. The picture has to carry this colour as well as the pen mode.
    RGBColor op { 0x6666, 0x6666, 0x6666 };
    OpColor(&op);
    PenMode(blend);
    RGBForeColor(&red);
    SetRect(&r, 90, 40, 118, 60);
    PaintRect(&r);
    PenNormal();
    ForeColor(blackColor);

    // Text in two faces and sizes, one run longer than a text opcode holds.
    TextFont(applFont);
    TextSize(12);
    TextFace(bold);
    MoveTo(4, 30);
    // The first byte is the Pascal length. The hex escape ends at H only because H is no hex
    // digit; a text starting with a to f would be swallowed by it.
    DrawString(reinterpret_cast<const unsigned char*>("\x05Hello"));
    TextFace(italic);
    TextSize(9);
    RGBForeColor(&blue);
    // A picture's text opcodes store the length in one byte, at most 255, so 300 characters need
    // more than one opcode and the pieces must join without a gap.
    std::string longRun(300, 'i');
    MoveTo(0, 45);
    DrawText(longRun.data(), 0, short(longRun.size()));
    TextFace(normal);
    TextSize(0);
    TextFont(systemFont);
    ForeColor(blackColor);
}

// Copies from a small 32-bit world (scaled, masked) and from a one-bit bit map (coloured).
void CopyScene(GWorldPtr source)
{
    // The destination is the current port, which lets the same calls either draw or be recorded.
    GrafPtr port = nullptr;
    GetPort(&port);
    // Scales 8 x 8 up to 16 x 16.
    Rect src { 0, 0, 8, 8 }, dst { 40, 90, 56, 106 };
    CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(port), &src, &dst, srcCopy, nullptr);
    RgnHandle mask = NewRgn();
    // The mask is in destination coordinates: an 8 x 8 square inside the 16 x 16 target, so only a
    // quarter of the copy may appear.
    Rect half { 60, 92, 68, 100 };
    RectRgn(mask, &half);
    Rect dst2 { 58, 90, 74, 106 };
    CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(port), &src, &dst2, srcCopy, mask);
    DisposeRgn(mask);

    static uint8_t bits[2 * 6] = { 0xF0, 0, 0x90, 0, 0x90, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0 };
    BitMap bm;
    bm.baseAddr = reinterpret_cast<Ptr>(bits);
    // Rows are 8 pixels wide and need one byte, but rowBytes must be even, so the second byte of
    // each pair is padding.
    bm.rowBytes = 2;
    bm.bounds = { 0, 0, 6, 8 };
    Rect bsrc { 0, 0, 6, 8 }, bdst { 80, 2, 86, 10 };
    const RGBColor green { 0, 0x8000, 0 }, pink { 0xFFFF, 0xC000, 0xC000 };
    // For a one-bit source, set bits take the foreground colour and clear bits the background, so
    // both must be recorded with the copy.
    RGBForeColor(&green);
    RGBBackColor(&pink);
    CopyBits(&bm, GetPortBitMapForCopyBits(port), &bsrc, &bdst, srcCopy, nullptr);
    ForeColor(blackColor);
    BackColor(whiteColor);
}

// Gives the tests an 8 x 8 source image. Tests that draw construct their own World first, because
// SetUp leaves the source as the current port.
class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rect sb { 0, 0, 8, 8 };
        source_ = std::make_unique<World>(sb);
        for (int v = 0; v < 8; ++v)
            for (int h = 0; h < 8; ++h) {
                // Red grows with the column and green with the row, up to 7 * 0x2000 = 0xE000. All
                // 64 pixels differ, so a shifted or transposed copy shows.
                RGBColor c { uint16_t(h * 0x2000), uint16_t(v * 0x2000), 0x8000 };
                SetCPixel(short(h), short(v), &c);
            }
    }
    std::unique_ptr<World> source_;
};

TEST_F(PicturesTest, PlaybackDrawsTheSamePixelsAsTheCalls)
{
    World direct;
    DrawScene();
    CopyScene(source_->get());

    World recording;
    PicHandle pic = OpenPicture(&kBounds);
    ASSERT_NE(pic, nullptr);
    DrawScene();
    CopyScene(source_->get());
    ClosePicture();
    // OpenPicture hides the pen and ClosePicture shows it again; 0 means the two balanced, along
    // with the polygon and region calls in the scene.
    EXPECT_EQ(GetPortPenVisibility(recording.get()), 0);
    Rect frame;
    QDGetPictureBounds(pic, &frame);
    EXPECT_TRUE(EqualRect(&frame, &kBounds));
    EXPECT_GT(GetHandleSize(reinterpret_cast<Handle>(pic)), 100);

    World played;
    // The destination equals the frame, so nothing is scaled and an exact pixel match can be
    // demanded.
    DrawPicture(pic, &kBounds);
    EXPECT_EQ(CountDifferences(played.pixels(), direct.pixels()), 0u);
    // The scene really has its text (blue glyphs of the long run on rows 36-45).
    int glyphPixels = 0;
    for (int v = 36; v < 46; ++v)
        for (int h = 0; h < 60; ++h) {
            // Pixels are 0xAARRGGBB. Strong blue with weak red counts, so 0xFF0000FF does and
            // white does not.
            uint32_t p = direct.pixel(h, v);
            glyphPixels += (p & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x80;
        }
    EXPECT_GT(glyphPixels, 20);

    // The port's own state is back as it was.
    RGBColor fore;
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0);
    Point pen;
    GetPortPenSize(played.get(), &pen);
    EXPECT_EQ(pen.h, 1);
    KillPicture(pic);
}

TEST_F(PicturesTest, PixelPatternsPlayBackExactly)
{
    World direct;
    DrawPatternScene();
    World recording;
    PicHandle pic = OpenPicture(&kBounds);
    DrawPatternScene();
    ClosePicture();
    World played;
    DrawPicture(pic, &kBounds);
    EXPECT_EQ(CountDifferences(played.pixels(), direct.pixels()), 0u);
    // Guards against two equally blank images: (5, 5) lies in the first fill, and teal's 0x8080
    // becomes 0x80 in eight bits.
    EXPECT_EQ(direct.pixel(5, 5), 0xFF008080u);
    KillPicture(pic);
}

TEST_F(PicturesTest, PlaybackMapsTheFrameOntoTheDestination)
{
    Rect frame { 10, 10, 20, 30 }; // 20 wide, 10 high
    World recording;
    PicHandle pic = OpenPicture(&frame);
    Rect r { 10, 10, 15, 20 };
    PaintRect(&r);
    ClosePicture();

    World played;
    Rect dst { 0, 0, 40, 80 }; // four times larger
    // The frame's corner (10, 10) maps to (0, 0) and lengths grow fourfold, so the 10 x 5
    // rectangle covers 40 x 20. The checks probe its last black pixel (39, 19) and the white
    // neighbours to the right and below.
    DrawPicture(pic, &dst);
    EXPECT_EQ(played.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(played.pixel(39, 19), 0xFF000000u);
    EXPECT_EQ(played.pixel(40, 19), 0xFFFFFFFFu);
    EXPECT_EQ(played.pixel(39, 20), 0xFFFFFFFFu);
    KillPicture(pic);
}

// The box of the pixels that are not white (empty when there is none).
Rect InkBox(const World& w, const Rect& area)
{
    Rect box { 0, 0, 0, 0 };
    for (int v = area.top; v < area.bottom; ++v)
        for (int h = area.left; h < area.right; ++h) {
            if (w.pixel(h, v) == 0xFFFFFFFFu)
                continue;
            Rect px { int16_t(v), int16_t(h), int16_t(v + 1), int16_t(h + 1) };
            // The first inked pixel replaces the empty box instead of being united with it, so the
            // corner (0, 0) is not counted as ink.
            if (EmptyRect(&box))
                box = px;
            else
                UnionRect(&box, &px, &box);
        }
    return box;
}

// Text played into a rectangle larger or smaller than the frame is drawn at the scaled size,
// where the scaled frame puts it.
TEST_F(PicturesTest, TextPlaysBackScaledWithTheFrame)
{
    const Rect frame { 0, 0, 40, 80 };
    const Rect world { 0, 0, 100, 200 };
    PicHandle pic = nullptr;
    {
        World recording(world);
        pic = OpenPicture(&frame);
        TextFont(kFontHelvetica);
        TextSize(12);
        MoveTo(6, 26);
        DrawString(reinterpret_cast<const unsigned char*>("\x03Hxg"));
        ClosePicture();
    }
    ASSERT_NE(pic, nullptr);
    // Playback draws text before any other text call has set the text layer up.
    qd::SetTextHooks(qd::TextHooks {});
    World one(world);
    // Played at scale 1 to get the reference box that the cases below multiply.
    DrawPicture(pic, &frame);
    Rect base = InkBox(one, world);
    int w1 = base.right - base.left, h1 = base.bottom - base.top;
    ASSERT_GT(w1, 10);
    ASSERT_GT(h1, 8);

    // The rectangle gives height before width, while sx comes before sy: 100 high by 80 wide
    // against the 40 x 80 frame is sx 1, sy 2.5.
    struct Case {
        Rect dst;
        double sx, sy;
    } cases[] = {
        { { 0, 0, 80, 160 }, 2, 2 },
        { { 0, 0, 40, 160 }, 2, 1 },
        { { 0, 0, 100, 80 }, 1, 2.5 },
        { { 0, 0, 20, 40 }, 0.5, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sx " << c.sx << " sy " << c.sy);
        World played(world);
        DrawPicture(pic, &c.dst);
        Rect box = InkBox(played, world);
        // Glyphs do not scale exactly, so the slack is 2 pixels plus a tenth: a base width of 20
        // at sx 2 may be 40 give or take 6.
        EXPECT_NEAR(box.right - box.left, w1 * c.sx, 2 + w1 * c.sx * 0.1);
        EXPECT_NEAR(box.bottom - box.top, h1 * c.sy, 2 + h1 * c.sy * 0.1);
        EXPECT_NEAR(box.left, base.left * c.sx, 2);
        EXPECT_NEAR(box.bottom, base.bottom * c.sy, 2 + h1 * c.sy * 0.1);
    }
    KillPicture(pic);
}

// Global because the comment procedure is a plain function with no argument for the test's own
// data; it must be cleared before a playback.
std::vector<std::pair<short, std::string>> gComments;

void CollectComment(short kind, short size, Handle data)
{
    // Copies the bytes out, and stores an empty string for a comment without data, such as kind
    // 130 below.
    gComments.emplace_back(kind, size > 0 && data ? std::string(*data, size_t(size)) : std::string());
}

TEST_F(PicturesTest, CommentsReachTheCommentProcedure)
{
    World recording;
    PicHandle pic = OpenPicture(&kBounds);
    PicComment(130, 0, nullptr);
    Handle data = NewHandle(4);
    std::memcpy(*data, "abcd", 4);
    PicComment(100, 4, data);
    // Disposed before playback, so the picture must hold its own copy of the four bytes.
    DisposeHandle(data);
    Rect r { 1, 1, 5, 5 };
    PaintRect(&r);
    ClosePicture();

    World played;
    CQDProcs procs;
    // Fills in the standard procedures first, so only comments are diverted and the rectangle
    // still paints.
    SetStdCProcs(&procs);
    procs.commentProc = CollectComment;
    SetPortGrafProcs(played.get(), &procs);
    gComments.clear();
    DrawPicture(pic, &kBounds);
    // The port points at a local record, so it is detached before that record goes away, and
    // before the ASSERT below, which can leave the test early.
    SetPortGrafProcs(played.get(), nullptr);
    ASSERT_EQ(gComments.size(), 2u);
    EXPECT_EQ(gComments[0].first, 130);
    EXPECT_EQ(gComments[1].first, 100);
    EXPECT_EQ(gComments[1].second, "abcd");
    EXPECT_EQ(played.pixel(2, 2), 0xFF000000u);
    KillPicture(pic);
}

// A do-nothing procedure rather than a null pointer; playback has to go through it for the
// rectangle to vanish.
void NoRect(GrafVerb, const Rect*) { }

TEST_F(PicturesTest, NullDrawingProceduresDrawNothing)
{
    World recording;
    PicHandle pic = OpenPicture(&kBounds);
    Rect r { 0, 0, 50, 50 };
    PaintRect(&r);
    ClosePicture();

    World played;
    CQDProcs procs;
    SetStdCProcs(&procs);
    procs.rectProc = NoRect;
    SetPortGrafProcs(played.get(), &procs);
    DrawPicture(pic, &kBounds);
    SetPortGrafProcs(played.get(), nullptr);
    EXPECT_EQ(played.pixel(10, 10), 0xFFFFFFFFu);
    KillPicture(pic);
}

TEST_F(PicturesTest, ADamagedPictureDrawsWhatPrecedesTheDamage)
{
    pict::PictWriter w(kBounds);
    Rect a { 0, 0, 10, 10 };
    w.rect(pict::kOpFrameRect + 1, a); // paintRect
    w.opcode(pict::kOpPackBitsRect); // a bit map whose rows are cut off
    // The row length in bytes. With 500 rows the bit map calls for 1000 bytes, but only 10 follow
    // the transfer mode.
    w.data().u16(2);
    pict::WriteRect(w.data(), { 0, 0, 500, 16 });
    pict::WriteRect(w.data(), { 0, 0, 500, 16 });
    pict::WriteRect(w.data(), { 20, 20, 520, 36 });
    w.data().u16(0);
    w.data().zeros(10);
    std::vector<uint8_t> bytes = w.finish();
    bytes.resize(bytes.size() - 2); // and no end opcode

    World played;
    // The status reports the cut, yet the rectangle before it stays drawn.
    EXPECT_EQ(pictures::PlayPicture(bytes.data(), bytes.size(), kBounds), pict::PictStatus::Truncated);
    EXPECT_EQ(played.pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(played.pixel(25, 25), 0xFFFFFFFFu);

    // Bytes that are no picture at all draw nothing.
    std::vector<uint8_t> junk(64, 0xA5);
    PicHandle bad = pictures::NewPictureFromBytes(junk.data(), junk.size());
    DrawPicture(bad, &kBounds);
    EXPECT_EQ(played.pixel(50, 50), 0xFFFFFFFFu);
    KillPicture(bad);
}

TEST_F(PicturesTest, PixelMapsBecomePictures)
{
    PicHandle pic = pictures::PictureFromPixMap(*GetGWorldPixMap(source_->get()));
    ASSERT_NE(pic, nullptr);
    World played;
    Rect dst { 0, 0, 8, 8 };
    DrawPicture(pic, &dst);
    // Column 3, row 5 has red 0x6000 and green 0xA000, so swapped axes would show; (7, 7) catches
    // a lost last row or column.
    EXPECT_EQ(played.pixel(3, 5), source_->pixel(3, 5));
    EXPECT_EQ(played.pixel(7, 7), source_->pixel(7, 7));
    KillPicture(pic);
}

TEST(PictureComments, CarryBaselines)
{
    const uint8_t k100[8] = { 0xB7, 0x78, 0x70, 0x72, 0, 0, 0x00, 0x0C };
    short b = 0;
    // The value comes from the end of the data, high byte first: 0x000C is 12. One byte fewer must
    // be refused.
    EXPECT_TRUE(pictures::BaselineFromComment(100, k100, 8, &b));
    EXPECT_EQ(b, 12);
    EXPECT_FALSE(pictures::BaselineFromComment(100, k100, 7, &b));
    uint8_t k498[22] = { 0 };
    // A signed value at offset 4, high byte first: 0xFFFE is -2.
    k498[4] = 0xFF;
    k498[5] = 0xFE;
    const uint8_t tail[8] = { 0x47, 0x72, 0x89, 0x70, 0x68, 0xAF, 0x62, 0x6A };
    std::memcpy(k498 + 14, tail, 8);
    EXPECT_TRUE(pictures::BaselineFromComment(498, k498, 22, &b));
    EXPECT_EQ(b, -2);
    EXPECT_FALSE(pictures::BaselineFromComment(498, k498, 21, &b));
    // Changes only the last byte of the tail; the refusal shows that the tail is compared and not
    // just the length.
    k498[21] = 0;
    EXPECT_FALSE(pictures::BaselineFromComment(498, k498, 22, &b));
    // The same bytes under another kind are refused, so the kind selects the layout.
    EXPECT_FALSE(pictures::BaselineFromComment(101, k100, 8, &b));
}

} // namespace
