// Ports, offscreen worlds, devices, colours, bottleneck procedures and the hooks other layers use.
#include "qd_fixture.h"

#include <filesystem>
#include <fstream>

using namespace qdtest;

namespace {

// Tests the objects that drawing goes through: offscreen worlds, ports over a caller's buffer,
// screens, colour tables, and the hooks for pictures and text. Most tests make a port, draw a
// small shape in local coordinates, then read pixels, bounds or recorded calls to see where it
// landed. The current port, the screen list, the text hooks and the picture recorder are shared by
// the whole process, so tests that change them put them back before the objects involved go away.
// The last groups check rectangle arithmetic, the QuickDraw globals and the PNG writer.
TEST(Ports, NewGWorldDepthsAndErrors)
{
    Rect r = R(10, 20, 30, 25);
    GWorldPtr gw = nullptr;
    EXPECT_EQ(NewGWorld(&gw, 0, &r, nullptr, nullptr, 0), noErr); // 0 = the screen's depth
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(GetPixDepth(GetGWorldPixMap(gw)), 32);
    EXPECT_TRUE(IsPortOffscreen(gw));
    Rect b;
    EXPECT_EQ(*GetPortBounds(gw, &b), r);
    EXPECT_EQ(*GetPixBounds(GetGWorldPixMap(gw), &b), r);
    EXPECT_TRUE(LockPixels(GetGWorldPixMap(gw)));
    EXPECT_NE(GetPixBaseAddr(GetGWorldPixMap(gw)), nullptr);
    // The bounds are 20 pixels wide and each pixel takes 4 bytes, so a row is 80 bytes.
    EXPECT_EQ(GetPixRowBytes(GetGWorldPixMap(gw)), 80);
    UnlockPixels(GetGWorldPixMap(gw));
    DisposeGWorld(gw);

    EXPECT_EQ(NewGWorld(&gw, 3, &r, nullptr, nullptr, 0), cDepthErr);
    // A failed call also clears the pointer, which still held the address of the disposed world.
    EXPECT_EQ(gw, nullptr);
    Rect empty = R(0, 0, 0, 10);
    EXPECT_EQ(NewGWorld(&gw, 32, &empty, nullptr, nullptr, 0), paramErr);
    EXPECT_EQ(QDError(), paramErr);
    EXPECT_EQ(NewGWorld(&gw, 32, nullptr, nullptr, nullptr, 0), paramErr);
}

TEST(Ports, WideGWorldFlagsAndCapsItsRowBytesFieldAndKeepsTheRealStride)
{
    // The fields are in the order top, left, bottom, right, so this is 5000 wide and 2 high.
    Rect r { 0, 0, 2, 5000 };
    GWorldPtr gw = nullptr;
    ASSERT_EQ(NewGWorld(&gw, 32, &r, nullptr, nullptr, 0), noErr);
    PixMapHandle pm = GetGWorldPixMap(gw);
    EXPECT_EQ(GetPixRowBytes(pm), 20000);
    // A row of 20000 bytes exceeds 0x3FFF (16383), the largest value the field can carry below its
    // flag bits. The field therefore holds the cap with the 0x8000 pixel map flag, and code that
    // needs the stride must ask GetPixRowBytes.
    EXPECT_EQ(uint16_t((*pm)->rowBytes), 0x8000 | 0x3FFF);
    DisposeGWorld(gw);
}

// Rows a multiple of 2 KB long get a cache line more, and drawing goes through the stride.
TEST(Ports, GWorldRowsOfWholeTwoKilobytesGetALineMoreAndAreDrawnThroughIt)
{
    // Width times depth over 8 gives the plain row: 512 x 32 bits is 2048 bytes and gets 64 more,
    // while 511 x 32 bits is 2044 and stays. The 1-bit case shows that bytes count, not pixels:
    // 16384 / 8 is also 2048.
    struct {
        short width;
        short depth;
        long rowBytes;
    } cases[] = { { 512, 32, 2048 + 64 }, { 1024, 32, 4096 + 64 }, { 1000, 32, 4000 }, { 511, 32, 2044 },
        { 16384, 1, 2048 + 64 }, { 20, 8, 20 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels of " << c.depth << " bits");
        Rect r = R(0, 0, c.width, 3);
        GWorldPtr gw = nullptr;
        ASSERT_EQ(NewGWorld(&gw, c.depth, &r, nullptr, nullptr, 0), noErr);
        EXPECT_EQ(GetPixRowBytes(GetGWorldPixMap(gw)), c.rowBytes);
        // The pixel check reads whole 32-bit values, so the other depths only have their stride
        // checked.
        if (c.depth == 32) {
            CGrafPtr savePort;
            GDHandle saveDev;
            GetGWorld(&savePort, &saveDev);
            SetGWorld(gw, nullptr);
            // Only the middle row is painted. If drawing stepped by width times 4 instead of the
            // stride, the black run would start before row 1 and leave its end white.
            Rect middle = R(0, 1, c.width, 2);
            PaintRect(&middle);
            SetGWorld(savePort, saveDev);
            qb::qd::PixelBuffer buf;
            ASSERT_TRUE(qb::qd::GetPortPixels(gw, &buf));
            // Mismatches are added up so that a bad stride gives one failure and not thousands.
            // The mask drops the top byte, which is not part of the colour.
            int wrong = 0;
            for (int v = 0; v < 3; ++v)
                for (int h = 0; h < c.width; ++h)
                    wrong += (reinterpret_cast<uint32_t*>(buf.base + size_t(v) * size_t(buf.rowBytes))[h]
                                 & 0xFFFFFF)
                        != (v == 1 ? 0u : 0xFFFFFFu);
            EXPECT_EQ(wrong, 0);
        }
        DisposeGWorld(gw);
    }
}

TEST(Ports, GWorldWithBoundsAwayFromTheOriginDrawsInLocalCoordinates)
{
    Rect r = R(100, 50, 104, 52);
    GWorldPtr gw = nullptr;
    ASSERT_EQ(NewGWorld(&gw, 32, &r, nullptr, nullptr, 0), noErr);
    CGrafPtr savePort;
    GDHandle saveDev;
    GetGWorld(&savePort, &saveDev);
    // No device is named, so the world's own device becomes current, as the next check shows.
    SetGWorld(gw, nullptr);
    EXPECT_EQ(GetGDevice(), GetGWorldDevice(gw));
    Rect px = R(101, 51, 102, 52);
    PaintRect(&px);
    qb::qd::PixelBuffer buf;
    ASSERT_TRUE(qb::qd::GetPortPixels(gw, &buf));
    // Local (101, 51) less the bounds' corner (100, 50) is buffer pixel (1, 1): one row down,
    // second value.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(buf.base + buf.rowBytes)[1] & 0xFFFFFF, 0u);
    Point p = P(101, 51);
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, 1);
    EXPECT_EQ(p.v, 1);
    // The old port and device come back before the world is disposed, so the current port does not
    // point at freed memory.
    SetGWorld(savePort, saveDev);
    EXPECT_EQ(GetGDevice(), saveDev);
    DisposeGWorld(gw);
}

TEST(Ports, UpdateGWorldKeepsPixelsWhenAsked)
{
    World w(4, 4);
    Rect px = R(1, 1, 2, 2);
    PaintRect(&px);
    GWorldPtr gw = w.port();
    Rect bigger = R(0, 0, 8, 8);
    // Growing from 4 x 4 to 8 x 8 needs new pixel memory, which reallocPix reports. The port
    // address stays the same, the old pixels keep their place and the added area is white.
    GWorldFlags f = UpdateGWorld(&gw, 32, &bigger, nullptr, nullptr, clipPix);
    EXPECT_EQ(gw, w.port());
    EXPECT_TRUE(f & reallocPix);
    EXPECT_FALSE(f & gwFlagErr);
    EXPECT_EQ(w.port()->portRect, bigger);
    EXPECT_EQ(w.BlackCount(), 1);
    EXPECT_EQ(w.At(1, 1), 0u);
    EXPECT_EQ(w.At(7, 7), 0xFFFFFFu);
    // Only the depth changes now. The black pixel has to survive the conversion from 32 to 8 bits.
    f = UpdateGWorld(&gw, 8, &bigger, nullptr, nullptr, clipPix);
    EXPECT_TRUE(f & newDepth);
    EXPECT_EQ(GetPortDepth(gw), 8);
    EXPECT_EQ(w.At(1, 1), 0u);
}

TEST(Ports, PortOverAnExternalBufferReportsDamage)
{
    // The damage callback is a lambda without captures, so it can only reach static storage. The
    // list is cleared because it outlives a single run of the test.
    static std::vector<Rect> damage;
    damage.clear();
    uint32_t pixels[4 * 8];
    std::fill(std::begin(pixels), std::end(pixels), 0xFFFFFFFFu);
    GrafPort port;
    port.damageProc = [](GrafPtr, const Rect* r) { damage.push_back(*r); };
    GrafPtr save;
    GetPort(&save);
    qb::qd::OpenPortOverBuffer(&port, pixels, 8 * 4, 8, 4);
    EXPECT_EQ(qd.thePort, &port);
    EXPECT_EQ(port.portRect, R(0, 0, 8, 4));
    // From here local (10, 10) is buffer pixel (0, 0), so the rectangle at (12, 11) lands at
    // column 2 of row 1. The pixel indexes below are row * 8 + column.
    SetOrigin(10, 10);
    Rect r = R(12, 11, 14, 12);
    PaintRect(&r);
    EXPECT_EQ(pixels[1 * 8 + 2] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[1 * 8 + 3] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[1 * 8 + 4] & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], R(2, 1, 4, 2)); // buffer coordinates
    // Painting marks the buffer dirty, and it stays so until the flush.
    EXPECT_TRUE(QDIsPortBufferDirty(&port));
    QDFlushPortBuffer(&port, nullptr);
    EXPECT_FALSE(QDIsPortBufferDirty(&port));
    // The offset is where the buffer's first pixel lies globally: local (10, 10) maps to (300,
    // 200) whatever the origin is.
    qb::qd::SetPortGlobalOffset(&port, P(300, 200));
    Point p = P(10, 10);
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, 300);
    EXPECT_EQ(p.v, 200);
    // A resize keeps the origin and points at the new pixels.
    uint32_t bigger[6 * 10];
    qb::qd::SetPortBuffer(&port, bigger, 10 * 4, 10, 6);
    EXPECT_EQ(port.portRect, R(10, 10, 20, 16));
    // The port and its pixels are locals, so it must be closed before they go out of scope.
    // Closing the current port leaves none current, hence the SetPort that follows.
    ClosePort(&port);
    EXPECT_EQ(qd.thePort, nullptr);
    SetPort(save);
}

TEST(Ports, CreateNewPortLeavesTheCurrentPortAndCoversTheScreen)
{
    World w;
    CGrafPtr p = CreateNewPort();
    // Making the port does not select it; the test has to call SetPort itself.
    EXPECT_EQ(qd.thePort, w.port());
    Rect b;
    GetPortBounds(p, &b);
    EXPECT_EQ(b, qd.screenBits.bounds);
    SetPort(p);
    Rect r = R(0, 0, 10, 10);
    PaintRect(&r); // a port without pixels draws nothing, safely
    Point pt = P(5, 5);
    LocalToGlobal(&pt);
    EXPECT_EQ(pt.h, 5);
    MovePortTo(100, 50); // local = global - (100, 50)
    pt = P(0, 0);
    LocalToGlobal(&pt);
    EXPECT_EQ(pt.h, 100);
    EXPECT_EQ(pt.v, 50);
    // The port is replaced as the current one before it is disposed.
    SetPort(w.port());
    DisposePort(p);
}

TEST(Ports, TextStateAndAccessors)
{
    World w;
    TextFont(3);
    TextSize(12);
    TextFace(bold | italic);
    TextMode(srcCopy);
    // Extra space is a 16.16 fixed-point number, so two pixels are stored as 0x20000.
    SpaceExtra(IntToFixed(2));
    EXPECT_EQ(GetPortTextFont(w.port()), 3);
    EXPECT_EQ(GetPortTextSize(w.port()), 12);
    EXPECT_EQ(GetPortTextFace(w.port()), bold | italic);
    EXPECT_EQ(GetPortTextMode(w.port()), srcCopy);
    EXPECT_EQ(GetPortSpExtra(w.port()), IntToFixed(2));
    RGBColor c { 0x9C9C, 0, 0x6363 }, got;
    RGBForeColor(&c);
    GetForeColor(&got);
    EXPECT_EQ(got.red, 0x9C9C);
    EXPECT_EQ(got.blue, 0x6363);
    ForeColor(blackColor);
    BackColor(whiteColor);
    GetPortForeColor(w.port(), &got);
    EXPECT_EQ(got.red, 0);
    GetPortBackColor(w.port(), &got);
    EXPECT_EQ(got.green, 0xFFFF);
    // The background pattern of a fresh port is the old-style white pattern of eight zero bytes.
    PixPatHandle pp = NewPixPat();
    GetPortBackPixPat(w.port(), pp);
    EXPECT_EQ((*pp)->patType, kOldPattern);
    EXPECT_EQ(std::memcmp((*pp)->pat1Data.pat, qd.white.pat, 8), 0);
    DisposePixPat(pp);
}

TEST(Ports, NullDrawingProceduresSkipShapesButNotLines)
{
    World w;
    CQDProcs procs;
    // The record is first filled with the standard procedures, so lines keep working after the
    // rectangle and region entries are replaced with empty ones.
    SetStdCProcs(&procs);
    procs.rectProc = [](GrafVerb, const Rect*) {};
    procs.rgnProc = [](GrafVerb, RgnHandle) {};
    SetPortGrafProcs(w.port(), &procs);
    Rect r = R(0, 0, 8, 8);
    PaintRect(&r);
    EraseRect(&r);
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, &r);
    PaintRgn(rgn);
    EXPECT_EQ(w.BlackCount(), 0);
    MoveTo(0, 10);
    LineTo(4, 10);
    EXPECT_EQ(w.BlackCount(), 5);
    // Passing null returns the port to standard drawing, and also ends its use of the local procs
    // record.
    SetPortGrafProcs(w.port(), nullptr);
    PaintRgn(rgn);
    // The line of 5 pixels lies on row 10, below the 8 x 8 region, so the two counts simply add
    // up.
    EXPECT_EQ(w.BlackCount(), 5 + 64);
    DisposeRgn(rgn);
}

// Counts the primitives passed to it and keeps the last verb given for a rectangle. Shapes that
// the recorder test does not draw are accepted and dropped.
class CountingRecorder : public qb::qd::PictureRecorder {
public:
    int rects = 0, lines = 0, bits = 0, comments = 0, texts = 0;
    // Starts at a verb the test does not use, so the later check for fill cannot pass by default.
    GrafVerb lastVerb = kQDGrafVerbFrame;
    void Text(CGrafPtr, short, const void*, Point, Point) override { ++texts; }
    void Line(CGrafPtr, Point, Point) override { ++lines; }
    // The method name hides the QuickDraw type inside the class, so the parameters here have to
    // say ::Rect.
    void Rect(CGrafPtr, GrafVerb v, const ::Rect&) override
    {
        ++rects;
        lastVerb = v;
    }
    void RRect(CGrafPtr, GrafVerb, const ::Rect&, short, short) override { }
    void Oval(CGrafPtr, GrafVerb, const ::Rect&) override { }
    void Arc(CGrafPtr, GrafVerb, const ::Rect&, short, short) override { }
    void Poly(CGrafPtr, GrafVerb, PolyHandle) override { }
    void Rgn(CGrafPtr, GrafVerb, RgnHandle) override { }
    void Bits(CGrafPtr, const BitMap*, const ::Rect&, const ::Rect&, short, RgnHandle) override { ++bits; }
    void Comment(CGrafPtr, short, short, Handle) override { ++comments; }
};

TEST(Ports, PictureRecorderSeesEveryPrimitiveWhilePicSaveIsSet)
{
    World w;
    World src(2, 2);
    // Drawing has to go to w, since that is the port whose picSave is set below.
    SetGWorld(w.port(), nullptr);
    CountingRecorder rec;
    qb::qd::SetPictureRecorder(&rec);
    Rect r = R(0, 0, 2, 2);
    FillRect(&r, &qd.gray); // not recording yet
    Handle marker = NewHandle(4);
    // A non-null picSave turns recording on. The handle is only a marker, and the fill before this
    // line must not be counted, which is why one rectangle is expected and not two.
    w.port()->picSave = marker;
    FillRect(&r, &qd.gray);
    MoveTo(0, 0);
    LineTo(3, 3);
    CopyBits(
        GetPortBitMapForCopyBits(src.port()), GetPortBitMapForCopyBits(w.port()), &r, &r, srcCopy, nullptr);
    PicComment(100, 0, nullptr);
    StdText(3, "abc", P(1, 1), P(1, 1));
    // Recording stops and the recorder is taken out before the marker is disposed and rec goes out
    // of scope.
    w.port()->picSave = nullptr;
    qb::qd::SetPictureRecorder(nullptr);
    DisposeHandle(marker);
    EXPECT_EQ(rec.rects, 1);
    EXPECT_EQ(rec.lastVerb, kQDGrafVerbFill);
    EXPECT_EQ(rec.lines, 1);
    EXPECT_EQ(rec.bits, 1);
    EXPECT_EQ(rec.comments, 1);
    EXPECT_EQ(rec.texts, 1);
}

TEST(Ports, TextBottleneckForwardsToTheFontsLayer)
{
    World w;
    static int drawn = 0;
    qb::qd::TextHooks saved = qb::qd::GetTextHooks();
    qb::qd::TextHooks hooks;
    hooks.drawText = [](CGrafPtr, short n, const void*, Point, Point) { drawn += n; };
    hooks.measureText
        = [](CGrafPtr, short n, const void*, Point*, Point*, FontInfo*) -> short { return short(n * 7); };
    qb::qd::SetTextHooks(hooks);
    StdText(4, "abcd", P(1, 1), P(1, 1));
    Point n = P(1, 1), d = P(1, 1);
    // The measuring hook answers 7 for each character: 3 x 7 = 21. The drawn count stays at the 4
    // characters of StdText, so measuring does not draw.
    EXPECT_EQ(StdTxMeas(3, "abc", &n, &d, nullptr), 21);
    EXPECT_EQ(drawn, 4);
    qb::qd::SetTextHooks(saved);
}

// The drawing clip's bounds come from rectangles alone when clip and visible regions are
// rectangles, from the region otherwise: either way what the region itself gives.
TEST(Ports, DrawingClipBoundsAreThoseOfTheDrawingClip)
{
    // Builds one region as the union of the rectangles. The caller owns the result and must
    // dispose it.
    auto rgn = [](std::initializer_list<Rect> rects) {
        RgnHandle r = NewRgn();
        for (const Rect& rc : rects) {
            RgnHandle part = NewRgn();
            RectRgn(part, &rc);
            UnionRgn(r, part, r);
            DisposeRgn(part);
        }
        return r;
    };
    struct Case {
        const char* what;
        // A list holding one empty rectangle is not the same as an empty list: the first sets an
        // empty clip, the second leaves the clip as it is.
        std::initializer_list<Rect> clip; // empty: the port's wide-open clip
        std::initializer_list<Rect> vis; // empty: the port's own
        Point origin;
    };
    const Case cases[] = {
        { "wide open", {}, {}, P(0, 0) },
        { "clip inside", { R(3, 4, 20, 9) }, {}, P(0, 0) },
        { "clip beyond the bounds", { R(-5, -5, 50, 12) }, {}, P(0, 0) },
        { "clip outside the bounds", { R(40, 40, 50, 50) }, {}, P(0, 0) },
        { "clip empty", { R(5, 5, 5, 9) }, {}, P(0, 0) },
        { "clip of two rectangles", { R(1, 1, 4, 4), R(10, 8, 14, 15) }, {}, P(0, 0) },
        { "visible region of two rectangles", { R(2, 2, 30, 30) }, { R(0, 0, 8, 8), R(8, 8, 16, 16) },
            P(0, 0) },
        { "visible region cut by the clip", { R(6, 0, 9, 16) }, { R(0, 0, 16, 5) }, P(0, 0) },
        { "origin moved", { R(12, 7, 40, 30) }, {}, P(10, 5) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w(24, 16);
        // The origin moves first, so clip and visible region are given in the new local
        // coordinates. In the last case the port spans (10, 5) to (34, 21), and the clip from (12,
        // 7) to (40, 30) is cut to (12, 7) to (34, 21).
        SetOrigin(c.origin.h, c.origin.v);
        if (c.clip.size()) {
            RgnHandle r = rgn(c.clip);
            SetClip(r);
            DisposeRgn(r);
        }
        if (c.vis.size()) {
            RgnHandle r = rgn(c.vis);
            CopyRgn(r, w.port()->visRgn);
            DisposeRgn(r);
        }
        RgnHandle clip = NewRgn();
        qb::qd::GetDrawingClip(w.port(), clip);
        // An empty drawing clip is expected to give the zero rectangle, wherever the empty area
        // would lie.
        Rect expected { 0, 0, 0, 0 };
        if (!EmptyRgn(clip))
            GetRegionBounds(clip, &expected);
        DisposeRgn(clip);
        EXPECT_EQ(qb::qd::GetDrawingClipBounds(w.port()), expected);
    }
}

TEST(Devices, MainScreenAndAttributes)
{
    GDHandle main = GetMainDevice();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetDeviceList(), main);
    EXPECT_EQ((*main)->gdRect, R(0, 0, 1280, 1024));
    EXPECT_EQ(QDGetDeviceDepth(main), 32);
    EXPECT_TRUE(TestDeviceAttribute(main, screenDevice));
    EXPECT_TRUE(TestDeviceAttribute(main, screenActive));
    EXPECT_TRUE(TestDeviceAttribute(main, mainScreen));
    // This attribute tells a colour device from a monochrome one; the next test sees it turn off
    // at a depth of 1.
    EXPECT_TRUE(TestDeviceAttribute(main, gdDevType));
    BitMap sb;
    GetQDGlobalsScreenBits(&sb);
    EXPECT_EQ(sb.bounds, R(0, 0, 1280, 1024));
    Rect gray;
    GetRegionBounds(GetGrayRgn(), &gray);
    EXPECT_EQ(gray, R(0, 0, 1280, 1024));
}

TEST(Devices, SeveralScreensAndTheDepthHook)
{
    // Each screen has its full bounds and the part left free by panels. The first loses its top 30
    // rows; the second gives an empty rectangle and counts in full.
    qb::qd::SetScreens(
        { { R(0, 0, 1280, 1024), R(0, 30, 1280, 1024) }, { R(1280, 0, 2560, 1024), Rect {} } }, 0);
    GDHandle main = GetMainDevice();
    GDHandle second = GetNextDevice(main);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(TestDeviceAttribute(second, mainScreen));
    Rect onSecond = R(1500, 10, 1600, 100);
    EXPECT_EQ(GetMaxDevice(&onSecond), second);
    Rect gray;
    GetRegionBounds(GetGrayRgn(), &gray);
    // The bounding box still starts at 0 because the second screen reaches the top, so the missing
    // strip only shows in the point test below.
    EXPECT_EQ(gray, R(0, 0, 2560, 1024));
    EXPECT_FALSE(PtInRgn(P(10, 10), GetGrayRgn())); // under the top panel of the first screen
    qb::qd::SetReportedDepthForTesting(1);
    EXPECT_EQ(QDGetDeviceDepth(GetMainDevice()), 1);
    EXPECT_FALSE(TestDeviceAttribute(GetMainDevice(), gdDevType));
    RGBColor bk { 0xFFFF, 0xFFFF, 0xFFFF }, fg { 0, 0, 0 };
    // Two colours leave nothing between black and white, so no grey is found. At the real depth
    // the call succeeds and writes the midpoint, 0x7FFF, into fg.
    EXPECT_FALSE(GetGray(GetMainDevice(), &bk, &fg));
    qb::qd::SetReportedDepthForTesting(0);
    EXPECT_TRUE(GetGray(GetMainDevice(), &bk, &fg));
    EXPECT_EQ(fg.red, 0x7FFF);
    // The screen list is global, so the single screen that other tests expect is set up again.
    qb::qd::SetScreens({ { R(0, 0, 1280, 1024), Rect {} } }, 0);
    EXPECT_EQ(GetNextDevice(GetMainDevice()), nullptr);
}

TEST(Devices, DeviceLoopCallsOncePerDepth)
{
    // The callback has no captures and reports through statics, which are reset below so that a
    // repeated run starts from zero.
    static int calls = 0;
    static short depthSeen = 0;
    calls = 0;
    uint32_t pixels[16];
    GrafPort port;
    qb::qd::OpenPortOverBuffer(&port, pixels, 16, 4, 4);
    DeviceLoop(
        port.visRgn,
        [](short depth, short, GDHandle, long) {
            ++calls;
            depthSeen = depth;
        },
        0, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(depthSeen, 32);
    ClosePort(&port);
}

// A device's drawing that moves the origin (a view preparing itself) leaves the visible region
// the whole port, where the origin now is, with each device flag.
TEST(Devices, DeviceLoopPutsTheVisibleRegionBackWhereTheOriginMoved)
{
    for (long flags : { 0L, long(singleDevices) }) {
        SCOPED_TRACE(flags);
        uint32_t pixels[64];
        GrafPort port;
        qb::qd::OpenPortOverBuffer(&port, pixels, 32, 8, 8);
        SetPort(&port);
        // The port's own visible region is passed as the area to draw, and the callback moves the
        // origin while the loop is using it. For an 8 x 8 port the region must end as (5, 3) to
        // (13, 11), not at its old place.
        DeviceLoop(
            port.visRgn, [](short, short, GDHandle, long) { SetOrigin(5, 3); }, 0, DeviceLoopFlags(flags));
        Rect vis;
        GetRegionBounds(port.visRgn, &vis);
        EXPECT_TRUE(EqualRect(&vis, &port.portRect))
            << vis.left << "," << vis.top << "," << vis.right << "," << vis.bottom;
        ClosePort(&port);
    }
}

TEST(Colors, TablesAndIndexConversion)
{
    CTabHandle t8 = GetCTable(8);
    ASSERT_NE(t8, nullptr);
    // The size field is the last index, so 255 stands for 256 entries.
    EXPECT_EQ((*t8)->ctSize, 255);
    EXPECT_EQ((*t8)->ctTable[0].rgb.red, 0xFFFF);
    EXPECT_EQ((*t8)->ctTable[255].rgb.red, 0);
    // The colour cube without its black takes indexes 0 to 214, so 215 is the first step of the
    // red ramp.
    EXPECT_EQ((*t8)->ctTable[215].rgb.red, 0xEEEE);
    DisposeCTable(t8);
    CTabHandle t4 = GetCTable(4);
    ASSERT_NE(t4, nullptr);
    EXPECT_EQ((*t4)->ctSize, 15);
    DisposeCTable(t4);
    // Adding 32 to the depth asks for the grey table: 34 is four levels from white to black, and
    // entry 1 is the lighter grey.
    CTabHandle g = GetCTable(34);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ((*g)->ctTable[1].rgb.red, 0xAAAA);
    DisposeCTable(g);
    EXPECT_EQ(GetCTable(99), nullptr);
    RGBColor c { 0x1200, 0x3400, 0x5600 }, back;
    long idx = Color2Index(&c);
    // The index packs the high byte of each channel. On the way back the byte is doubled, so green
    // 0x3400 returns as 0x3434 and not as it was.
    EXPECT_EQ(idx, 0x123456);
    Index2Color(idx, &back);
    EXPECT_EQ(back.green, 0x3434);
    EXPECT_TRUE(RealColor(&c));
}

TEST(Colors, ForeColorConstantsAndCPixel)
{
    World w(2, 1);
    ForeColor(redColor);
    Rect r = R(0, 0, 1, 1);
    PaintRect(&r);
    RGBColor got;
    GetCPixel(0, 0, &got);
    EXPECT_EQ(got.red, 0xFFFF);
    EXPECT_EQ(got.green, 0);
    RGBColor blue { 0, 0, 0xFFFF };
    SetCPixel(1, 0, &blue);
    EXPECT_EQ(w.At(1, 0), 0x0000FFu);
    // A pixel need not be black to count as set; blue does too.
    EXPECT_TRUE(GetPixel(1, 0));
    GetCPixel(50, 50, &got); // outside: white
    EXPECT_EQ(got.blue, 0xFFFF);
}

TEST(Rects, RectanglesIntersectUniteAndInset)
{
    Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), far = R(30, 30, 40, 40), d;
    EXPECT_TRUE(SectRect(&a, &b, &d));
    EXPECT_EQ(d, R(5, 5, 10, 10));
    EXPECT_FALSE(SectRect(&a, &far, &d));
    // Without an overlap the result is cleared, not left at the previous intersection.
    EXPECT_EQ(d, Rect {});
    UnionRect(&a, &far, &d);
    EXPECT_EQ(d, R(0, 0, 40, 40));
    Rect i = a;
    // Insetting a width of 10 by 6 on both sides would put left at 6 and right at 4, so the sides
    // cross. A negative amount grows the rectangle instead.
    InsetRect(&i, 6, 1);
    EXPECT_EQ(i, Rect {}); // past empty: the empty rectangle
    i = a;
    InsetRect(&i, -2, 3);
    EXPECT_EQ(i, R(-2, 3, 12, 7));
    EXPECT_TRUE(PtInRect(P(0, 0), &a));
    // Left and top belong to the rectangle, right and bottom do not.
    EXPECT_FALSE(PtInRect(P(10, 5), &a));
    EXPECT_FALSE(PtInRect(P(5, 10), &a));
    // The points are not in corner order; the result takes the smaller and larger value on each
    // axis.
    Pt2Rect(P(8, 2), P(3, 9), &d);
    EXPECT_EQ(d, R(3, 2, 8, 9));
    EXPECT_TRUE(EmptyRect(&far) == false);
    Rect e = R(5, 5, 5, 10);
    EXPECT_TRUE(EmptyRect(&e));
    OffsetRect(&e, 1, -1);
    EXPECT_EQ(e, R(6, 4, 6, 9));
}

TEST(Rects, AnglesAreRelativeToTheRectangle)
{
    // Angles are measured as if the rectangle were square, so a corner is at 45 degrees whatever
    // the shape. In the 200 x 100 case the true angle to (200, 0) would be about 63.
    struct {
        Rect r;
        Point p;
        short angle;
    } cases[] = {
        { R(0, 0, 100, 100), P(50, 0), 0 },
        { R(0, 0, 100, 100), P(100, 50), 90 },
        { R(0, 0, 100, 100), P(50, 100), 180 },
        { R(0, 0, 100, 100), P(0, 50), 270 },
        { R(0, 0, 100, 100), P(100, 0), 45 },
        { R(0, 0, 200, 100), P(200, 0), 45 },
        { R(0, 0, 200, 100), P(0, 100), 225 },
    };
    for (auto& c : cases) {
        // The start value is not an expected angle, so a call that writes nothing fails.
        short a = -1;
        PtToAngle(&c.r, c.p, &a);
        EXPECT_EQ(a, c.angle) << c.p.h << "," << c.p.v;
    }
}

TEST(Rects, MappingAndScaling)
{
    Rect from = R(0, 0, 10, 10), to = R(100, 100, 120, 130);
    Point p = P(5, 5);
    // Each axis scales by itself: 100 + 5 * 20 / 10 = 110 across and 100 + 5 * 30 / 10 = 115 down.
    MapPt(&p, &from, &to);
    EXPECT_EQ(p.h, 110);
    EXPECT_EQ(p.v, 115);
    Rect r = R(0, 0, 10, 10);
    MapRect(&r, &from, &to);
    EXPECT_EQ(r, to);
    Point size = P(1, 1);
    Rect big = R(0, 0, 100, 100);
    // One pixel scaled by 10 / 100 would come to 0.1, which is raised to 1 so that the size does
    // not vanish.
    ScalePt(&size, &big, &from); // shrinks, but never below one
    EXPECT_EQ(size.h, 1);
    EXPECT_EQ(size.v, 1);
}

TEST(Globals, PatternsRandomAndStuffHex)
{
    EXPECT_EQ(qd.black.pat[0], 0xFF);
    EXPECT_EQ(qd.gray.pat[0], 0xAA);
    EXPECT_EQ(qd.gray.pat[1], 0x55);
    EXPECT_EQ(qd.ltGray.pat[0], 0x88);
    EXPECT_EQ(qd.dkGray.pat[0], 0x77);
    EXPECT_EQ(qd.arrow.hotSpot.h, 1);
    SetQDGlobalsRandomSeed(1);
    long a = Random(), b = Random();
    // The same seed has to give the same sequence again, so both values are compared in order.
    SetQDGlobalsRandomSeed(1);
    EXPECT_EQ(Random(), a);
    EXPECT_EQ(Random(), b);
    for (int i = 0; i < 1000; ++i) {
        long r = Random();
        // The range is symmetric: -32768 would fit in 16 bits but must not appear.
        EXPECT_GE(r, -32767);
        EXPECT_LE(r, 32767);
    }
    Pattern p;
    // The length byte 0x10 announces 16 hex digits, which fill the 8 pattern bytes. The literal is
    // split because digits right after \x10 would be read as part of the escape.
    StuffHex(p.pat,
        reinterpret_cast<ConstStr255Param>("\x10"
                                           "0102A0B0C0D0E0F0"));
    EXPECT_EQ(p.pat[0], 0x01);
    EXPECT_EQ(p.pat[2], 0xA0);
    EXPECT_EQ(p.pat[7], 0xF0);
    Pattern sys;
    GetIndPattern(&sys, 0, 1);
    EXPECT_EQ(sys.pat[0], 0xFF);
}

TEST(Png, PortsAreWrittenAsPng)
{
    World w(8, 4, 8);
    Rect r = R(2, 1, 6, 3);
    PaintRect(&r);
    std::string path = (std::filesystem::temp_directory_path() / "qb_quickdraw_dump.png").string();
    ASSERT_TRUE(qb::test::WritePortPNG(w.port(), path));
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    // A PNG file starts with a byte that is not text, followed by these three letters, so the
    // comparison skips one.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::filesystem::remove(path);
    EXPECT_TRUE(qb::test::SaveScreenshot(w.port(), "quickdraw_png_dump"));
}

} // namespace
