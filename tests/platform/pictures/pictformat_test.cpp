// The byte level of pictures: PackBits, region and polygon records, the opcode reader and the
// writer, including damaged data.
#include "platform/pictures/packbits.h"
#include "platform/pictures/pictjpeg.h"
#include "platform/pictures/pictreader.h"
#include "platform/pictures/pictwriter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace qb;
using namespace qb::pict;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the picture format byte by byte, in both directions. Input pictures are written by hand
// with V2 or made by PictWriter, and ReadPicture turns them into calls on a sink. LogSink writes
// each call as a line of text, so a whole picture is compared as a list of strings, while pixels
// and regions are kept apart for closer checks. The damage tests use the same path and look at the
// returned status and at what reached the sink before the reader stopped.
std::string RectText(const Rect& r)
{
    std::ostringstream s;
    s << r.top << "," << r.left << "," << r.bottom << "," << r.right;
    return s.str();
}

// Records every operation as one line of text.
class LogSink : public PictSink {
public:
    std::vector<std::string> log;
    // The log line of an image gives only sizes, rectangles and mode, so the decoded pixels are
    // kept here in the order of drawing.
    std::vector<PictImage> images;
    std::vector<RegionShape> regions;

    void add(const std::string& s) { log.push_back(s); }
    void header(const PictHeader& h) override
    {
        add("header v" + std::to_string(h.version) + " " + RectText(h.frame) + " src "
            + RectText(h.sourceRect));
    }
    void clip(const RegionShape& r) override
    {
        add("clip " + RectText(r.bounds) + " n" + std::to_string(r.rects.size()));
        regions.push_back(r);
    }
    // Point stores the vertical value first, but the log writes the horizontal one first: a pen of
    // { 3, 2 } reads "2x3".
    void penSize(Point p) override { add("pensize " + std::to_string(p.h) + "x" + std::to_string(p.v)); }
    void penMode(int16_t m) override { add("penmode " + std::to_string(m)); }
    // Only the first of the pattern's rows goes into the log, so patterns that differ further down
    // look alike.
    void penPattern(const Pattern8& p) override { add("penpat " + std::to_string(p[0])); }
    void textFont(int16_t f) override { add("font " + std::to_string(f)); }
    void fontName(int16_t id, const std::string& n) override
    {
        add("fontname " + std::to_string(id) + " " + n);
    }
    void textSize(int16_t s) override { add("size " + std::to_string(s)); }
    void textFace(uint8_t f) override { add("face " + std::to_string(f)); }
    void foreColor(const RGBColor& c) override
    {
        add("fore " + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue));
    }
    void line(Point a, Point b) override
    {
        add("line " + std::to_string(a.h) + "," + std::to_string(a.v) + "-" + std::to_string(b.h) + ","
            + std::to_string(b.v));
    }
    // The characters are not zero-terminated, so the string is built from the given length.
    void text(Point loc, const uint8_t* chars, size_t n) override
    {
        add("text " + std::to_string(loc.h) + "," + std::to_string(loc.v) + " "
            + std::string(reinterpret_cast<const char*>(chars), n));
    }
    // The verb is logged as its number: 0 frames, 1 paints, 2 erases and 4 fills, in the order of
    // the opcodes.
    void rect(Verb v, const Rect& r) override { add("rect" + std::to_string(int(v)) + " " + RectText(r)); }
    void roundRect(Verb v, const Rect& r, Point ov) override
    {
        add("rrect" + std::to_string(int(v)) + " " + RectText(r) + " " + std::to_string(ov.h) + "x"
            + std::to_string(ov.v));
    }
    void oval(Verb v, const Rect& r) override { add("oval" + std::to_string(int(v)) + " " + RectText(r)); }
    void arc(Verb v, const Rect& r, int16_t s, int16_t a) override
    {
        add("arc" + std::to_string(int(v)) + " " + RectText(r) + " " + std::to_string(s) + " "
            + std::to_string(a));
    }
    void polygon(Verb v, const PolygonShape& p) override
    {
        add("poly" + std::to_string(int(v)) + " n" + std::to_string(p.points.size()));
    }
    // The serial tells whether two calls draw the same record: a "same region" opcode repeats the
    // number of the region before it.
    void region(Verb v, const RegionShape& r, uint32_t serial) override
    {
        add("rgn" + std::to_string(int(v)) + " " + RectText(r.bounds) + " #" + std::to_string(serial));
    }
    void bits(const PictImage& img, const Rect& src, const Rect& dst, int16_t mode,
        const RegionShape* mask) override
    {
        add("bits " + std::to_string(img.width) + "x" + std::to_string(img.height)
            + (img.monochrome ? " mono" : "") + " " + RectText(src) + " -> " + RectText(dst) + " mode "
            + std::to_string(mode) + (mask ? " masked" : ""));
        images.push_back(img);
    }
    // A comment without data may come with a null pointer, which must not reach the std::string
    // constructor, so the size is tested first.
    void comment(int16_t kind, const uint8_t* data, size_t size) override
    {
        add("comment " + std::to_string(kind) + " " + std::to_string(size)
            + (size ? " " + std::string(reinterpret_cast<const char*>(data), size) : ""));
    }
};

// Version 2 picture scaffolding: header for `frame`, then the caller's opcodes.
struct V2 {
    Bytes b;
    // Writes into `b`, so `b` has to be declared before it, and end() returns what has been
    // collected there.
    ByteWriter w { b };
    explicit V2(Rect frame = { 0, 0, 100, 200 })
    {
        // The old 16-bit size is left at 0, which the reader accepts. After the frame come the
        // version opcode and the extended header, with both resolutions as 16.16 fixed point:
        // 0x00480000 is 72 dpi.
        w.u16(0);
        WriteRect(w, frame);
        w.u16(0x0011);
        w.u16(0x02FF);
        w.u16(0x0C00);
        w.s16(-2);
        w.u16(0);
        w.u32(0x00480000);
        w.u32(0x00480000);
        WriteRect(w, frame);
        w.u32(0);
    }
    void op(uint16_t o)
    {
        // Opcodes start at even offsets in version 2. Padding is added before the next opcode, so
        // callers may write data of odd length and leave it at that.
        w.padTo(2);
        w.u16(o);
    }
    Bytes end()
    {
        op(0x00FF);
        return b;
    }
};

TEST(PackBits, DecodesTheClassicExample)
{
    // A negative count n repeats the next byte 1 - n times, and other counts copy n + 1 bytes.
    // 0xFE is -2 and gives three 0xAA, 0x02 copies three bytes, and 0xF7 is -9 and gives ten. The
    // 15 packed bytes become 24.
    const Bytes packed
        = { 0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0xFD, 0xAA, 0x03, 0x80, 0x00, 0x2A, 0x22, 0xF7, 0xAA };
    const Bytes expected = { 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A,
        0x22, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA };
    Bytes out(expected.size());
    EXPECT_EQ(UnpackBits(packed.data(), packed.size(), out.data(), out.size()), long(packed.size()));
    EXPECT_EQ(out, expected);
}

TEST(PackBits, RoundTripsBytesAndWords)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Unit 2 works on 16-bit words, which is why the sizes below are even.
    for (int unit : { 1, 2 }) {
        for (size_t size : { size_t(2), size_t(10), size_t(256), size_t(1000) }) {
            Bytes in(size);
            // Mixed runs and noise.
            for (size_t i = 0; i < size; ++i)
                in[i] = (i / 37) % 2 ? uint8_t(rng() % 3) : uint8_t(rng());
            Bytes packed;
            PackBits(in.data(), in.size(), packed, unit);
            Bytes out(size);
            ASSERT_EQ(
                UnpackBits(packed.data(), packed.size(), out.data(), out.size(), unit), long(packed.size()))
                << "unit " << unit << " size " << size;
            EXPECT_EQ(out, in);
        }
    }
    Bytes flat(300, 5), packed;
    PackBits(flat.data(), flat.size(), packed);
    // A record repeats at most 128 times, so 300 bytes split into 128, 128 and 44 at two bytes
    // each.
    EXPECT_EQ(packed.size(), 6u); // three repeat records
}

TEST(PackBits, RefusesMalformedRuns)
{
    // `expect` is the number of input bytes used, or -1 for refused input. In the skip case, 0x80
    // is passed over and 0xFE with 7 gives three bytes, so all 3 input bytes are used. In the word
    // case, 0xFF repeats the word 1, 2 twice and fills 4 bytes.
    struct Case {
        Bytes in;
        size_t outSize;
        int unit;
        long expect;
    } cases[] = {
        { { 0x05, 1, 2 }, 6, 1, -1 }, // literal longer than the input
        { { 0x05, 1, 2, 3, 4, 5, 6 }, 3, 1, -1 }, // literal longer than the output
        { { 0xF0, 9 }, 4, 1, -1 }, // repeat of 17 into 4
        { { 0xFE }, 3, 1, -1 }, // repeat without its byte
        { {}, 1, 1, -1 }, // nothing to read
        { { 0x80, 0xFE, 7 }, 3, 1, 3 }, // -128 is skipped
        { { 0xFF, 1, 2 }, 4, 2, 3 }, // repeat of a 16-bit word
        { { 0xFF, 1 }, 4, 2, -1 }, // word run cut short
        { { 0x00, 1 }, 2, 3, -1 }, // no such unit
    };
    for (const Case& c : cases) {
        Bytes out(c.outSize);
        EXPECT_EQ(UnpackBits(c.in.data(), c.in.size(), out.data(), out.size(), c.unit), c.expect);
    }
}

TEST(Regions, EncodeExactlyAndRoundTrip)
{
    // Two rectangles side by side on rows 0-10, one below them on rows 10-20:
    //  (0,0)-(10,10) and (0,20)-(10,30), then (10,0)-(20,30).
    RegionShape shape = RegionFromRects({ { 0, 0, 10, 10 }, { 0, 20, 10, 30 }, { 10, 0, 20, 30 } });
    Bytes b;
    ByteWriter w(b);
    // A row lists only the x positions where coverage changes from the row above. At y 10 the
    // points 10 and 20 flip the gap between the two upper rectangles, which leaves one span from 0
    // to 30. The size 40 is 10 for size and bounds, 12 + 8 + 8 for the rows and 2 for the end
    // mark.
    WriteRegion(w, shape);
    const Bytes expected = { 0x00, 0x28, // size 40
        0, 0, 0, 0, 0, 20, 0, 30, // bounds
        0, 0, 0, 0, 0, 10, 0, 20, 0, 30, 0x7F, 0xFF, // y 0: 0 10 20 30
        0, 10, 0, 10, 0, 20, 0x7F, 0xFF, // y 10: 10 20 (gap closes)
        0, 20, 0, 0, 0, 30, 0x7F, 0xFF, // y 20: 0 30
        0x7F, 0xFF };
    EXPECT_EQ(b, expected);

    ByteReader r(b.data(), b.size());
    RegionShape back;
    ASSERT_TRUE(ReadRegion(r, back));
    // The reader must stop exactly behind the record, since in a picture the next data follows at
    // once.
    EXPECT_EQ(r.pos(), b.size());
    ASSERT_EQ(back.rects.size(), 3u);
    EXPECT_EQ(RectText(back.rects[2]), "10,0,20,30");

    // A gap of empty rows, and a rectangle alone.
    RegionShape gap = RegionFromRects({ { 0, 0, 5, 5 }, { 8, 0, 10, 5 } });
    // The writer stays tied to the vector, so clearing the vector is enough to start a new record.
    b.clear();
    WriteRegion(w, gap);
    ByteReader r2(b.data(), b.size());
    ASSERT_TRUE(ReadRegion(r2, back));
    ASSERT_EQ(back.rects.size(), 2u);
    EXPECT_EQ(RectText(back.rects[1]), "8,0,10,5");

    b.clear();
    // A single rectangle is stored as size and bounds alone; the size of 10 tells the reader that
    // no rows follow.
    WriteRegion(w, RegionFromRects({ { 1, 2, 3, 4 } }));
    EXPECT_EQ(b, (Bytes { 0, 10, 0, 1, 0, 2, 0, 3, 0, 4 }));
}

TEST(Regions, RefuseMalformedRecords)
{
    // Builds a record with bounds 10 by 10 and the given row words. `sizeDelta` makes the size
    // field wrong: 9 words need 28 bytes, and a delta of 2 claims 30.
    auto region = [](std::initializer_list<int16_t> words, int sizeDelta = 0) {
        Bytes b;
        ByteWriter w(b);
        w.u16(uint16_t(2 * words.size() + 10 + sizeDelta));
        WriteRect(w, { 0, 0, 10, 10 });
        for (int16_t v : words)
            w.s16(v);
        return b;
    };
    // Points come in pairs, since a span that opens must also close, and a later row has to cancel
    // the spans of the earlier ones. "never closed" breaks that second rule: its span opens at row
    // 0 and is still open at the end mark.
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        { "size below 10", Bytes { 0, 8, 0, 0, 0, 0, 0, 1, 0, 1 } },
        { "size past the end", region({ 0, 0, 10, 0x7FFF, 10, 0, 10, 0x7FFF, 0x7FFF }, 2) },
        { "rows out of order", region({ 5, 0, 10, 0x7FFF, 2, 0, 10, 0x7FFF, 0x7FFF }) },
        { "points out of order", region({ 0, 10, 0, 0x7FFF, 10, 0, 10, 0x7FFF, 0x7FFF }) },
        { "odd point count", region({ 0, 0, 10, 20, 0x7FFF, 10, 0, 10, 20, 0x7FFF, 0x7FFF }) },
        { "never closed", region({ 0, 0, 10, 0x7FFF, 0x7FFF }) },
        { "no end mark", region({ 0, 0, 10, 0x7FFF, 10, 0, 10, 0x7FFF }) },
    };
    for (const auto& c : cases) {
        ByteReader r(c.data.data(), c.data.size());
        RegionShape s;
        EXPECT_FALSE(ReadRegion(r, s)) << c.what;
    }
}

TEST(PictReader, ReadsAHandBuiltVersion2Picture)
{
    V2 p;
    p.op(0x0001); // clip to the frame
    p.w.u16(10);
    WriteRect(p.w, { 0, 0, 100, 200 });
    p.op(0x0007); // pen 2 x 3
    WritePoint(p.w, { 3, 2 });
    p.op(0x001A); // RGB foreground
    p.w.u16(0xFFFF);
    p.w.u16(0x8000);
    p.w.u16(0);
    p.op(0x0030); // frameRect
    WriteRect(p.w, { 10, 20, 30, 40 });
    // The "same" opcodes carry no rectangle and take the last one read.
    p.op(0x0039); // paintSameRect
    p.op(0x000B); // oval size
    WritePoint(p.w, { 6, 8 });
    p.op(0x0044); // fillRRect
    WriteRect(p.w, { 1, 2, 3, 4 });
    // The last rectangle is shared between kinds of shapes, so this oval gets 1,2,3,4 from the
    // round rectangle before it.
    p.op(0x005A); // eraseSameOval
    p.op(0x0061); // paintArc
    WriteRect(p.w, { 0, 0, 50, 50 });
    p.w.s16(45);
    p.w.s16(90);
    p.op(0x0020); // line
    WritePoint(p.w, { 5, 5 });
    WritePoint(p.w, { 15, 25 });
    // Starts where the last line ended, at 25,15. The two offsets are signed bytes, 0xFF being -1,
    // so it ends at 27,14.
    p.op(0x0023); // short line from: +2, -1
    p.w.u8(2);
    p.w.u8(0xFF);
    p.op(0x002C); // font name
    // The data length is 9: two bytes of font number, one length byte and six characters.
    p.w.u16(9);
    p.w.s16(21);
    p.w.u8(6);
    p.w.bytes("Sans-X", 6);
    p.op(0x0003);
    p.w.s16(21);
    p.op(0x0028); // long text, odd length: padded
    WritePoint(p.w, { 50, 10 });
    p.w.u8(3);
    p.w.bytes("abc", 3);
    // Only a horizontal step is given. It is added to the start of the text before, not its end:
    // 10 + 30 = 40, and the vertical position stays 50.
    p.op(0x0029); // DH text
    p.w.u8(30);
    p.w.u8(2);
    p.w.bytes("de", 2);
    p.op(0x0070); // framePoly, 3 points
    // The size counts itself: 2 for the size, 8 for the bounds and 4 for each of the three points.
    p.w.u16(22);
    WriteRect(p.w, { 0, 0, 10, 10 });
    WritePoint(p.w, { 0, 0 });
    WritePoint(p.w, { 10, 0 });
    WritePoint(p.w, { 0, 10 });
    p.op(0x0081); // paintRgn
    p.w.u16(10);
    WriteRect(p.w, { 5, 5, 9, 9 });
    p.op(0x0089); // paintSameRgn
    p.op(0x00A0); // short comment
    p.w.s16(130);
    p.op(0x00A1); // long comment
    p.w.s16(100);
    p.w.u16(3);
    p.w.bytes("xyz", 3);
    // The shift is 10 across and 5 down and is subtracted from later coordinates, so the rectangle
    // 10,20,30,40 arrives as 5,10,25,30.
    p.op(0x000C); // origin moved by (10, 5): later coordinates shift back
    p.w.s16(10);
    p.w.s16(5);
    p.op(0x0030);
    WriteRect(p.w, { 10, 20, 30, 40 });
    // For this range the data length is twice the opcode's high byte: 2 * 0x0C = 24. None of the
    // three reserved opcodes leaves a line in the log, and reading goes on behind them.
    p.op(0x0C01); // reserved, 24 bytes of data skipped
    p.w.zeros(24);
    p.op(0x8201); // reserved, 32-bit length
    p.w.u32(3);
    p.w.bytes("abc", 3);
    p.op(0x00B5); // reserved, no data
    Bytes pic = p.end();

    LogSink sink;
    EXPECT_EQ(ReadPicture(pic.data(), pic.size(), sink), PictStatus::Ok);
    const std::vector<std::string> expected = {
        "header v2 0,0,100,200 src 0,0,100,200",
        "clip 0,0,100,200 n1",
        "pensize 2x3",
        "fore 65535,32768,0",
        "rect0 10,20,30,40",
        "rect1 10,20,30,40",
        "rrect4 1,2,3,4 8x6",
        "oval2 1,2,3,4",
        "arc1 0,0,50,50 45 90",
        "line 5,5-25,15",
        "line 25,15-27,14",
        "fontname 21 Sans-X",
        "font 21",
        "text 10,50 abc",
        "text 40,50 de",
        "poly0 n3",
        "rgn1 5,5,9,9 #1",
        "rgn1 5,5,9,9 #1",
        "comment 130 0",
        "comment 100 3 xyz",
        "rect0 5,10,25,30",
    };
    EXPECT_EQ(sink.log, expected);
}

TEST(PictReader, ReadsVersion1)
{
    Bytes b;
    ByteWriter w(b);
    w.u16(0);
    WriteRect(w, { 0, 0, 20, 20 });
    // Version 1 opcodes are single bytes with no alignment, so any padding by the reader would put
    // it out of step from here on.
    w.u8(0x11);
    w.u8(0x01);
    w.u8(0x07); // pen size, unaligned
    WritePoint(w, { 2, 2 });
    w.u8(0x31);
    WriteRect(w, { 1, 1, 5, 5 });
    w.u8(0x0E); // old-style foreground: red
    // An old-style colour is one of a few fixed numbers, which the reader turns into an RGB value:
    // 205 becomes 56683,2242,1698.
    w.u32(205);
    w.u8(0x28);
    WritePoint(w, { 10, 3 });
    w.u8(1);
    w.u8('x');
    w.u8(0x38); // frameSameRect, right after an odd-length text
    w.u8(0xFF);
    LogSink sink;
    EXPECT_EQ(ReadPicture(b.data(), b.size(), sink), PictStatus::Ok);
    const std::vector<std::string> expected = { "header v1 0,0,20,20 src 0,0,20,20", "pensize 2x2",
        "rect1 1,1,5,5", "fore 56683,2242,1698", "text 3,10 x", "rect0 1,1,5,5" };
    EXPECT_EQ(sink.log, expected);
}

// Pixels with a recognisable pattern.
std::vector<uint32_t> TestPixels(int w, int h)
{
    std::vector<uint32_t> px(size_t(w) * h);
    // Red follows the column, green the row, and blue changes at the middle, so swapped channels
    // or shifted pixels show up. With width 7, column 3 of row 1 is 0xFF6F0BC0. Alpha is full
    // throughout.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = 0xFF000000u | uint32_t((x * 37) & 0xFF) << 16
                | uint32_t((y * 11) & 0xFF) << 8 | uint32_t((x < w / 2) ? 0x40 : 0xC0);
    return px;
}

TEST(PictWriter, PixelsRoundTripThroughDirectBits)
{
    // Row widths below 8 bytes (stored raw), with one- and two-byte row counts, and strips.
    for (int w : { 1, 2, 7, 60, 100, 2500 }) {
        int h = w == 2500 ? 3 : 9;
        std::vector<uint32_t> px = TestPixels(w, h);
        // The last argument is the distance between rows, counted in pixels, not bytes.
        Bytes pic = PictureFromPixels(px.data(), w, h, size_t(w));
        LogSink sink;
        ASSERT_EQ(ReadPicture(pic.data(), pic.size(), sink), PictStatus::Ok) << w;
        std::vector<uint32_t> back(px.size());
        for (size_t i = 0; i < sink.images.size(); ++i) {
            const PictImage& img = sink.images[i];
            // Wide pictures are cut into strips of 2048 columns, one image each. Width 2500 gives
            // two, of 2048 and 452 columns, and the second is put back from column 2048 on.
            int x0 = int(i) * 2048;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    back[size_t(y) * w + x0 + x] = img.argb[size_t(y) * img.width + x];
        }
        EXPECT_EQ(back, px) << w;
        EXPECT_EQ(sink.images.size(), size_t((w + 2047) / 2048));
    }
}

TEST(PictWriter, WritesExactOpcodes)
{
    PictWriter w({ 0, 0, 10, 20 });
    w.clip(RegionFromRects({ { 0, 0, 10, 20 } }));
    w.rgb(kOpRGBFgCol, { 1, 2, 3 });
    // The opcodes of a shape follow the order of the verbs, so frame + 1 is paint: 0x0031.
    w.rect(uint16_t(kOpFrameRect + 1), { 1, 2, 3, 4 });
    w.longText({ 5, 6 }, reinterpret_cast<const uint8_t*>("a"), 1);
    // Without data the writer uses the short comment opcode 0x00A0, which has no length field.
    w.comment(200, nullptr, 0);
    Bytes pic = w.finish();
    const Bytes expected = { 0x00, 0x54, 0, 0, 0, 0, 0, 10, 0, 20, // size 84, frame
        0x00, 0x11, 0x02, 0xFF, // version 2
        0x0C, 0x00, 0xFF, 0xFE, 0, 0, 0, 0x48, 0, 0, 0, 0x48, 0, 0, 0, 0, 0, 0, 0, 10, 0, 20, 0, 0, 0,
        0, // extended header
        0x00, 0x01, 0, 10, 0, 0, 0, 0, 0, 10, 0, 20, // clip
        0x00, 0x1A, 0, 1, 0, 2, 0, 3, // RGB foreground
        0x00, 0x31, 0, 1, 0, 2, 0, 3, 0, 4, // paintRect
        0x00, 0x28, 0, 5, 0, 6, 1, 'a', // long text
        0x00, 0xA0, 0, 200, // short comment
        0x00, 0xFF };
    EXPECT_EQ(pic, expected);
}

TEST(PictReader, DecodesIndexedAndBitmapData)
{
    V2 p;
    // A 4-bit pixel map, 5 x 2, two colours by entry value, rowBytes 8 (PackBits rows).
    p.op(0x0098);
    // The high bit of the row length marks a pixel map; the other bits say that a row has 8 bytes.
    // From 8 bytes on rows are packed, below that they are stored raw.
    p.w.u16(0x8000 | 8);
    WriteRect(p.w, { 0, 0, 2, 5 });
    p.w.u16(0);
    p.w.u16(0); // packType
    p.w.u32(0);
    p.w.u32(0x00480000);
    p.w.u32(0x00480000);
    p.w.u16(0);
    p.w.u16(4); // pixelSize
    p.w.u16(1);
    p.w.u16(4);
    p.w.zeros(12);
    p.w.u32(0); // ctSeed
    // The entries carry their own pixel value here, so their position in the table does not count:
    // the first defines value 3 and the second value 0.
    p.w.u16(0); // by value
    // Stored as the number of entries less one.
    p.w.u16(1); // two entries
    p.w.u16(3); // value 3: red
    p.w.u16(0xFFFF);
    p.w.u16(0);
    p.w.u16(0);
    p.w.u16(0); // value 0: white
    p.w.u16(0xFFFF);
    p.w.u16(0xFFFF);
    p.w.u16(0xFFFF);
    WriteRect(p.w, { 0, 0, 2, 5 });
    WriteRect(p.w, { 10, 10, 12, 15 });
    p.w.s16(0);
    // Each byte holds two pixels, the left one in the high half: 0x30 is red and then white. Only
    // five pixels of the 16 in a row are inside the bounds.
    const Bytes row0 = { 0x30, 0x30, 0x30, 0, 0, 0, 0, 0 }; // 3 0 3 0 3 ...
    const Bytes row1 = { 0x03, 0x03, 0x00, 0, 0, 0, 0, 0 };
    for (const Bytes& row : { row0, row1 }) {
        Bytes packed;
        PackBits(row.data(), row.size(), packed);
        // Rows this short have a one-byte count of their packed bytes in front.
        p.w.u8(uint8_t(packed.size()));
        p.w.bytes(packed.data(), packed.size());
    }
    // A 1-bit bitmap, 3 x 2, rowBytes 2 (raw rows), masked by a region.
    p.op(0x0091);
    p.w.u16(2);
    WriteRect(p.w, { 0, 0, 2, 3 });
    WriteRect(p.w, { 0, 0, 2, 3 });
    WriteRect(p.w, { 0, 0, 2, 3 });
    p.w.s16(1);
    p.w.u16(10);
    WriteRect(p.w, { 0, 0, 1, 3 });
    // The data contains zero bytes, so its length is given. The bits 101 and 010 are the three
    // pixels of the two rows; the second byte of each row is padding.
    p.w.bytes("\xA0\x00\x40\x00", 4);
    Bytes pic = p.end();

    LogSink sink;
    ASSERT_EQ(ReadPicture(pic.data(), pic.size(), sink), PictStatus::Ok);
    ASSERT_EQ(sink.images.size(), 2u);
    const uint32_t R = 0xFFFF0000u, W = 0xFFFFFFFFu;
    EXPECT_EQ(sink.images[0].argb, (std::vector<uint32_t> { R, W, R, W, R, W, R, W, R, W }));
    EXPECT_EQ(sink.log[2], "bits 3x2 mono 0,0,2,3 -> 0,0,2,3 mode 1 masked");
    EXPECT_EQ(sink.images[1].bits, (Bytes { 0xA0, 0x00, 0x40, 0x00 }));
}

TEST(PictReader, DrawsJpegCompressedImages)
{
    const int w = 16, h = 8;
    // The left half is red and the right half blue, two flat areas that survive JPEG coding well.
    std::vector<uint32_t> px(w * h);
    for (int i = 0; i < w * h; ++i)
        px[i] = (i % w) < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    Bytes jpeg;
    ASSERT_TRUE(EncodeJpeg(px.data(), w, h, 95, jpeg));

    V2 p;
    p.op(0x8200);
    // The length is not known yet, so a zero holds its place and is patched at the end. It counts
    // the bytes after the length field itself.
    size_t lengthAt = p.w.pos();
    p.w.u32(0);
    size_t start = p.w.pos();
    p.w.u16(0);
    // Matrix: scale 2, translate (30, 40).
    const int32_t m[9] = { 0x20000, 0, 0, 0, 0x20000, 0, 30 << 16, 40 << 16, 0x40000000 };
    for (int32_t v : m)
        p.w.s32(v);
    p.w.u32(0); // matte size
    WriteRect(p.w, {});
    // Dithering is not passed on: the sink gets mode 0, a plain copy.
    p.w.u16(64); // ditherCopy
    WriteRect(p.w, { 0, 0, h, w });
    p.w.u32(0); // accuracy
    p.w.u32(0); // mask size
    p.w.u32(86); // image description
    p.w.u32(FourCC("jpeg"));
    p.w.zeros(24);
    p.w.u16(w);
    p.w.u16(h);
    p.w.u32(0x00480000);
    p.w.u32(0x00480000);
    p.w.u32(uint32_t(jpeg.size()));
    p.w.u16(1);
    p.w.zeros(32);
    p.w.u16(24);
    p.w.s16(-1);
    p.w.bytes(jpeg.data(), jpeg.size());
    p.w.patch32(lengthAt, uint32_t(p.w.pos() - start));
    Bytes pic = p.end();

    LogSink sink;
    ASSERT_EQ(ReadPicture(pic.data(), pic.size(), sink), PictStatus::Ok);
    ASSERT_EQ(sink.images.size(), 1u);
    EXPECT_EQ(sink.log[1], "bits 16x8 0,0,8,16 -> 40,30,56,62 mode 0");
    const PictImage& img = sink.images[0];
    // JPEG changes values slightly, so a colour channel may be off by up to 24. Alpha is not
    // compared.
    auto near = [](uint32_t a, uint32_t b) {
        for (int s : { 0, 8, 16 })
            if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 24)
                return false;
        return true;
    };
    for (int i = 0; i < w * h; ++i) {
        if ((i % w) != 7 && (i % w) != 8) { // the colour edge blurs
            ASSERT_TRUE(near(img.argb[i], px[i])) << i;
        }
    }
}

// A picture exercising most readers, for the damage tests.
Bytes SamplePicture()
{
    PictWriter w({ 0, 0, 40, 40 });
    // Two rectangles of unequal width make a region with row data, so cuts can also fall inside
    // its rows.
    w.clip(RegionFromRects({ { 0, 0, 20, 40 }, { 20, 0, 40, 20 } }));
    w.rect(uint16_t(kOpFrameRect + 1), { 1, 2, 3, 4 });
    w.longText({ 5, 6 }, reinterpret_cast<const uint8_t*>("hello"), 5);
    std::vector<uint32_t> px = TestPixels(30, 4);
    w.directBits(px.data(), 30, 4, 30, { 0, 0, 4, 30 }, { 0, 0, 4, 30 }, 0);
    PolygonShape poly { { 0, 0, 5, 5 }, { { 0, 0 }, { 5, 0 }, { 0, 5 } } };
    w.polygon(kOpFramePoly, poly);
    w.comment(100, reinterpret_cast<const uint8_t*>("data"), 4);
    return w.finish();
}

TEST(PictReader, StopsCleanlyAtEveryTruncation)
{
    Bytes pic = SamplePicture();
    LogSink full;
    ASSERT_EQ(ReadPicture(pic.data(), pic.size(), full), PictStatus::Ok);
    for (size_t n = 0; n < pic.size(); ++n) {
        // The cut bytes get a vector of their own, so the rest of the picture does not lie behind
        // them in memory. The first round tries an empty picture.
        Bytes cut(pic.begin(), pic.begin() + n);
        LogSink sink;
        PictStatus st = ReadPicture(cut.data(), cut.size(), sink);
        EXPECT_NE(st, PictStatus::Ok) << n;
        // What was read before the cut is what a whole reading gives.
        ASSERT_LE(sink.log.size(), full.log.size());
        // Operations read before the cut must be the beginning of the full log. A half-read record
        // may not reach the sink with made-up values.
        for (size_t i = 0; i < sink.log.size(); ++i)
            EXPECT_EQ(sink.log[i], full.log[i]) << n;
    }
}

TEST(PictReader, RefusesDamagedRecords)
{
    // Writes a direct pixel record with 32-bit pixels and three components of 8 bits, up to and
    // including the transfer mode. Row data is left to the caller, so each case damages just one
    // thing.
    auto bitsOp = [](V2& p, Rect bounds, uint16_t rowBytes) {
        p.op(0x009A);
        p.w.u32(0xFF);
        p.w.u16(0x8000 | rowBytes);
        WriteRect(p.w, bounds);
        p.w.u16(0);
        p.w.u16(4);
        p.w.u32(0);
        p.w.u32(0x00480000);
        p.w.u32(0x00480000);
        p.w.u16(16);
        p.w.u16(32);
        p.w.u16(3);
        p.w.u16(8);
        p.w.zeros(12);
        WriteRect(p.w, bounds);
        WriteRect(p.w, bounds);
        p.w.u16(0);
    };
    struct Case {
        const char* what;
        Bytes pic;
        PictStatus expect;
    };
    std::vector<Case> cases;
    {
        V2 p; // more pixels than any picture may hold
        // 30000 rows of 4000 pixels are 120 million. The row length of 16000 is right for the
        // width, so the size alone must lead to BadData.
        bitsOp(p, { 0, 0, 30000, 4000 }, 16000);
        p.w.zeros(40);
        cases.push_back({ "huge image", p.end(), PictStatus::BadData });
    }
    {
        V2 p; // a large image with no pixel data behind it
        // 16 million pixels are within the limit, so the status has to come from the 40 bytes that
        // stand in for the rows.
        bitsOp(p, { 0, 0, 4000, 4000 }, 16000);
        p.w.zeros(40);
        cases.push_back({ "large image without data", p.end(), PictStatus::Truncated });
    }
    {
        V2 p; // a row count that runs past the end
        // The row length of 40 fits 10 pixels, and the count byte then promises 200 packed bytes
        // where about ten follow.
        bitsOp(p, { 0, 0, 2, 10 }, 40);
        p.w.u8(200);
        p.w.zeros(10);
        cases.push_back({ "row count past the end", p.end(), PictStatus::Truncated });
    }
    {
        V2 p; // PackBits that overflows its row
        bitsOp(p, { 0, 0, 1, 10 }, 40);
        // The count of two packed bytes is right, so the fault lies only in the run. The row holds
        // 30 bytes because three components of 10 pixels are stored without alpha.
        p.w.u8(2);
        p.w.u8(0x81); // a run of 128 into 30 bytes
        p.w.u8(0);
        cases.push_back({ "bad PackBits", p.end(), PictStatus::BadData });
    }
    {
        V2 p; // rowBytes too small for the width
        // Ten pixels of four bytes need 40 bytes per row.
        bitsOp(p, { 0, 0, 1, 10 }, 8);
        cases.push_back({ "rowBytes too small", p.end(), PictStatus::BadData });
    }
    {
        V2 p;
        p.op(0x00A1);
        p.w.s16(100);
        p.w.u16(0xFFFF);
        p.w.zeros(4);
        cases.push_back({ "comment past the end", p.end(), PictStatus::Truncated });
    }
    {
        V2 p;
        p.op(0x8300);
        // So close to the 32-bit limit that adding it to the position in 32 bits would wrap around
        // to a small offset.
        p.w.u32(0xFFFFFFF0u);
        cases.push_back({ "reserved length past the end", p.end(), PictStatus::Truncated });
    }
    {
        V2 p;
        p.op(0x0001);
        p.w.u16(4);
        cases.push_back({ "clip size below 10", p.end(), PictStatus::BadData });
    }
    {
        V2 p;
        p.op(0x0070);
        // This size is 65520 bytes, far more than the picture has. The expected status is BadData
        // here, while an overlong comment gives Truncated.
        p.w.u16(0xFFF0);
        WriteRect(p.w, {});
        cases.push_back({ "polygon size past the end", p.end(), PictStatus::BadData });
    }
    {
        V2 p; // colour table of 65535 entries in a few bytes
        p.op(0x0098);
        p.w.u16(0x8000 | 8);
        WriteRect(p.w, { 0, 0, 1, 8 });
        p.w.zeros(2 + 2 + 4 + 8);
        p.w.u16(0);
        p.w.u16(8);
        p.w.u16(1);
        p.w.u16(8);
        p.w.zeros(12);
        p.w.u32(0);
        p.w.u16(0);
        // One less than the number of entries. At 8 bytes an entry the table would need 524280
        // bytes, so the reader must not trust the count.
        p.w.u16(0xFFFE);
        p.w.zeros(16);
        cases.push_back({ "colour table past the end", p.end(), PictStatus::Truncated });
    }
    {
        Bytes b(12, 0);
        // The size and the frame fill bytes 0 to 9, so byte 10 is where the version opcode is
        // looked for.
        b[10] = 0x12;
        cases.push_back({ "unknown version", b, PictStatus::Unsupported });
    }
    for (const Case& c : cases) {
        LogSink sink;
        EXPECT_EQ(ReadPicture(c.pic.data(), c.pic.size(), sink), c.expect) << c.what;
        // Whatever the damage, no image may be handed to the sink, not even one with part of its
        // rows filled.
        EXPECT_TRUE(sink.images.empty()) << c.what;
    }
}

TEST(PictReader, FindsPictureDataAfterAFileHeader)
{
    Bytes pic = SamplePicture();
    EXPECT_EQ(PictureDataOffset(pic.data(), pic.size()), 0u);
    // A picture file has 512 bytes in front of the picture data. The offset is found by looking at
    // the bytes, since the same call must return 0 for bare data.
    Bytes file(512, 0);
    file.insert(file.end(), pic.begin(), pic.end());
    EXPECT_EQ(PictureDataOffset(file.data(), file.size()), 512u);
}

} // namespace
