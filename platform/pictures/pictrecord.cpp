// Recording: OpenPicture hangs a recording on the port (its picSave is the picture handle) and
// the recorder behind the standard bottleneck procedures writes each primitive as version 2
// opcodes. Before a primitive, the parts of the port's state it draws with are compared with
// what the picture last recorded, and the changes are written first; the starting state is
// the one DrawPicture sets up, so playback reproduces the port as it was.
#include "platform/pictures/pictinternal.h"

#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/pictures/packbits.h"
#include "platform/pictures/pictfonts.h"
#include "platform/quickdraw/qdhooks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace qb::pictures::detail {

namespace {

using pict::PictWriter;

// Compares full 16-bit components, so colours that differ only in their low bits still count as a
// change and get recorded again.
bool Same(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
bool Same(const Pattern& a, const Pattern& b) { return std::memcmp(a.pat, b.pat, 8) == 0; }
bool Same(Point a, Point b) { return a.h == b.h && a.v == b.v; }

std::array<uint8_t, 8> Bytes8(const Pattern& p)
{
    std::array<uint8_t, 8> b;
    std::memcpy(b.data(), p.pat, 8);
    return b;
}

// One pattern slot of the port: an old-style pattern or a pixel pattern with a snapshot of its
// pixels (a pattern may be changed in place between two primitives).
struct PatternState {
    // When this is false only `pat` has meaning; the other fields keep their defaults and `Same`
    // ignores them.
    bool pix = false;
    Pattern pat;
    // Kept for identity comparison only: nothing here dereferences it after the snapshot is taken.
    PixPatHandle handle = nullptr;
    int16_t type = 0;
    // Copied 32-bit pixels, row by row over `bounds`. Empty when the pattern has no pixel map or
    // data, or when reading them failed.
    std::vector<uint32_t> pixels;
    Rect bounds;
};

// Builds the starting patterns in `Recorded`: 0xFF sets all 64 bits (solid foreground), 0x00
// clears them (solid background).
PatternState OldPattern(uint8_t fill)
{
    PatternState s;
    std::memset(s.pat.pat, fill, 8);
    return s;
}

// Turns a port's pixel pattern handle and its old-style pattern into one comparable value. With no
// usable handle the old pattern stands; a pixel pattern of type `kOldPattern` contributes its own
// eight bytes; other types are copied in full.
PatternState Snapshot(PixPatHandle pp, const Pattern& old)
{
    PatternState s;
    if (!pp || !*pp || (*pp)->patType == kOldPattern) {
        s.pat = (pp && *pp) ? (*pp)->pat1Data : old;
        return s;
    }
    s.pix = true;
    s.handle = pp;
    s.type = (*pp)->patType;
    s.pat = (*pp)->pat1Data;
    if ((*pp)->patMap && *(*pp)->patMap && (*pp)->patData && *(*pp)->patData) {
        // The map record is copied so that its base address can point at the pattern's data handle
        // without altering the pattern itself. If the read fails the pixels are cleared, which
        // `WritePixPat` treats as having no image.
        PixMap pm = **(*pp)->patMap;
        pm.baseAddr = *(*pp)->patData;
        s.bounds = pm.bounds;
        if (!ReadPixels(&pm, pm.bounds, s.pixels))
            s.pixels.clear();
    }
    return s;
}

// Comparing pixels as well as the handle catches a pattern edited in place. Two handles with
// identical contents still compare unequal, which costs a repeated opcode but does not change what
// is drawn.
bool Same(const PatternState& a, const PatternState& b)
{
    if (a.pix != b.pix)
        return false;
    if (!a.pix)
        return Same(a.pat, b.pat);
    return a.handle == b.handle && a.type == b.type && Same(a.pat, b.pat) && a.pixels == b.pixels
        && std::memcmp(&a.bounds, &b.bounds, sizeof(Rect)) == 0;
}

// Writes a pixel pattern opcode. RGB patterns and patterns of at most 256 colours use the
// standard indexed form; others carry 32-bit pixels.
void WritePixPat(PictWriter& w, uint16_t op, const PatternState& s)
{
    w.opcode(op);
    ByteWriter& d = w.data();
    int width = s.bounds.right - s.bounds.left, height = s.bounds.bottom - s.bounds.top;
    // The width limit keeps row bytes to at most 1024 * 4 = 4096, because that number shares its
    // 16-bit word with `kPixMapFlag`.
    bool havePixels = !s.pixels.empty() && width > 0 && height > 0 && width <= 1024;
    // The plain colour form: type 2, the one-bit fallback, then one RGB value. An RGB pattern
    // takes the colour of its first pixel; without usable pixels a default colour is written.
    if (s.type == kRGBPattern || !havePixels) {
        d.u16(2);
        d.bytes(s.pat.pat, 8);
        RGBColor c = havePixels ? qd::ARGBToRGB(s.pixels[0]) : RGBColor {};
        d.u16(c.red);
        d.u16(c.green);
        d.u16(c.blue);
        return;
    }
    std::vector<uint32_t> palette;
    // Collects distinct colours in order of first appearance and gives up at the 257th, since a
    // one-byte index can name only 256.
    for (uint32_t p : s.pixels) {
        if (std::find(palette.begin(), palette.end(), p) == palette.end())
            palette.push_back(p);
        if (palette.size() > 256)
            break;
    }
    bool indexed = palette.size() <= 256;
    int depth = indexed ? 8 : 32;
    // One index byte or four colour bytes for each pixel: a pattern 16 pixels wide has 16 row
    // bytes when indexed and 64 when direct.
    int rowBytes = indexed ? width : width * 4;
    d.u16(1);
    d.bytes(s.pat.pat, 8);
    d.u16(uint16_t(kPixMapFlag | rowBytes));
    pict::WriteRect(d, { 0, 0, int16_t(height), int16_t(width) });
    d.u16(0); // pmVersion
    d.u16(indexed ? 0 : 1); // packType: PackBits, or raw 32-bit rows
    d.u32(0);
    d.s32(IntToFixed(72));
    d.s32(IntToFixed(72));
    // The pixel type, depth, component count and component size must agree: indexed is one
    // component of 8 bits in an 8-bit pixel, direct is three components of 8 bits in a 32-bit
    // pixel.
    d.u16(indexed ? 0 : RGBDirect);
    d.u16(uint16_t(depth));
    d.u16(indexed ? 1 : 3);
    d.u16(indexed ? 8 : 8);
    d.u32(0);
    d.u32(0);
    d.u32(0);
    d.u32(0); // colour table seed
    d.u16(0);
    if (indexed) {
        // The table stores its entry count minus one, so a single colour is written as 0. This
        // cannot wrap below zero, because the pixels are known to be non-empty here and give at
        // least one entry.
        d.u16(uint16_t(palette.size() - 1));
        for (size_t i = 0; i < palette.size(); ++i) {
            RGBColor c = qd::ARGBToRGB(palette[i]);
            // Each entry's value is its own position, the same number the row loop writes as the
            // pixel index.
            d.u16(uint16_t(i));
            d.u16(c.red);
            d.u16(c.green);
            d.u16(c.blue);
        }
    } else {
        d.u16(0xFFFF); // no entries
    }
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), packed;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = s.pixels.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            if (indexed) {
                // The search always succeeds: an indexed palette means the collecting loop ran to
                // the end and saw every pixel. The position is at most 255, so it fits the byte.
                row[size_t(x)] = uint8_t(std::find(palette.begin(), palette.end(), src[x]) - palette.begin());
            } else {
                // Direct pixels go out as a zero byte, then red, green and blue; the alpha is
                // dropped. 0xFF112233 becomes 00 11 22 33.
                row[size_t(x) * 4] = 0;
                row[size_t(x) * 4 + 1] = uint8_t(src[x] >> 16);
                row[size_t(x) * 4 + 2] = uint8_t(src[x] >> 8);
                row[size_t(x) * 4 + 3] = uint8_t(src[x]);
            }
        }
        // Rows shorter than 8 bytes are stored raw without a count, even under the PackBits pack
        // type, and direct rows are raw by their pack type. Adding a count here would shift
        // everything after it.
        if (rowBytes < 8 || !indexed) {
            d.bytes(row.data(), row.size());
            continue;
        }
        packed.clear();
        pict::PackBits(row.data(), row.size(), packed);
        // The width of the packed count depends on the unpacked row bytes, not on the packed size:
        // a 300-byte row gets a two-byte count even if it packs to 10 bytes.
        if (rowBytes > 250)
            d.u16(uint16_t(packed.size()));
        else
            d.u8(uint8_t(packed.size()));
        d.bytes(packed.data(), packed.size());
    }
}

// What the picture has recorded so far: the state playback starts from, then every change.
struct Recorded {
    // No starting clip is assumed, so the first primitive writes the port's clip whatever it is.
    bool haveClip = false;
    // A private copy, created at the first clip and disposed by `~Recording`. If it cannot be
    // allocated, `haveClip` stays false and the clip is written again before each primitive.
    RgnHandle clip = nullptr;
    // These initial values are a contract with playback: a primitive whose state matches them
    // writes no state opcode, so changing a default here without changing playback would alter how
    // such pictures draw.
    RGBColor fore { 0, 0, 0 };
    RGBColor back { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBColor op { 0, 0, 0 };
    Point penSize { 1, 1 };
    int16_t penMode = patCopy;
    PatternState pen = OldPattern(0xFF);
    PatternState backPat = OldPattern(0x00);
    PatternState fillPat = OldPattern(0xFF);
    int16_t font = 0;
    Style face = normal;
    int16_t size = 0;
    int16_t textMode = srcOr;
    Fixed spExtra = 0;
    int16_t chExtra = 0;
    Point ovalSize { 0, 0 };
    Point numer { 1, 1 };
    Point denom { 1, 1 };
    // Fonts whose name has already been looked up, including those that had none, so each is
    // looked up once per picture.
    std::map<int16_t, bool> namedFonts;
};

// Holds one open picture: the opcode writer, the state written so far and the handle to fill at
// the end. Without parameters the resolution is 72 dpi and no separate source rectangle is passed.
struct Recording {
    Recording(const Rect& frame, const OpenCPicParams* params)
        : writer(frame, params ? params->hRes : IntToFixed(72), params ? params->vRes : IntToFixed(72),
            params ? &params->srcRect : nullptr)
    {
    }
    ~Recording()
    {
        if (last.clip)
            DisposeRgn(last.clip);
    }
    PictWriter writer;
    // The caller's handle, not disposed here. It is compared with the port's `picSave` and
    // receives the finished bytes in `FinishRecording`.
    PicHandle picture = nullptr;
    Recorded last;
    int16_t penLevel = -1; // the pen level while the picture is open and nothing else hides it
};

// The map is allocated once and not destroyed at exit, so no `Recording` destructor calls
// `DisposeRgn` during shutdown.
std::unordered_map<GrafPtr, std::unique_ptr<Recording>>& Recordings()
{
    static auto* map = new std::unordered_map<GrafPtr, std::unique_ptr<Recording>>();
    return *map;
}

// Both the map entry and `picSave` must agree. Clearing or replacing `picSave` therefore suspends
// recording without losing it, and a leftover entry is not mistaken for a picture the port no
// longer has open.
Recording* RecordingOf(GrafPtr port)
{
    if (!port || !port->picSave)
        return nullptr;
    auto it = Recordings().find(port);
    if (it == Recordings().end() || reinterpret_cast<Handle>(it->second->picture) != port->picSave)
        return nullptr;
    return it->second.get();
}

// Pen-drawn primitives are recorded only while they would show but for the picture's own
// HidePen: what a region or polygon definition (or the caller) hides stays out of the picture.
Recording* PenRecordingOf(GrafPtr port)
{
    // For a port whose pen level was 0, opening the picture makes it -1 and `penLevel` is -1. One
    // more `HidePen` gives -2, below that level, and the primitive is skipped until the matching
    // `ShowPen`.
    Recording* r = RecordingOf(port);
    return r && port->pnVis >= r->penLevel ? r : nullptr;
}

// Brings the clip and colours up to date; each drawing primitive calls it before its own opcode,
// since opcodes draw with the state in force at that point of the stream.
void SyncCommon(Recording& r, GrafPtr port)
{
    Recorded& s = r.last;
    PictWriter& w = r.writer;
    if (port->clipRgn && (!s.haveClip || !EqualRgn(port->clipRgn, s.clip))) {
        if (!s.clip)
            s.clip = NewRgn();
        if (s.clip) {
            // The contents are copied because the port's region can be changed in place; keeping
            // its handle would make the comparison above always find them equal.
            CopyRgn(port->clipRgn, s.clip);
            s.haveClip = true;
        }
        w.opcode(pict::kOpClip);
        WriteRegionHandle(w.data(), port->clipRgn);
    }
    // The assignment inside the call updates the recorded state and passes on the same value, so
    // the two cannot drift apart. The same form is used for most of the state below.
    if (!Same(port->rgbFgColor, s.fore))
        w.rgb(pict::kOpRGBFgCol, s.fore = port->rgbFgColor);
    if (!Same(port->rgbBkColor, s.back))
        w.rgb(pict::kOpRGBBkCol, s.back = port->rgbBkColor);
    if (!Same(port->rgbOpColor, s.op))
        w.rgb(pict::kOpOpColor, s.op = port->rgbOpColor);
}

// `last` must be the slot that belongs to the two opcodes given. It takes the whole snapshot,
// pixels included, so the next comparison is against what was really written.
void SyncPattern(PictWriter& w, PatternState& last, const PatternState& now, uint16_t oldOp, uint16_t pixOp)
{
    if (Same(last, now))
        return;
    if (now.pix)
        WritePixPat(w, pixOp, now);
    else
        w.pattern(oldOp, Bytes8(now.pat));
    last = now;
}

// Needed by lines and by the frame and paint verbs, which draw with the pen's size, mode and
// pattern.
void SyncPen(Recording& r, GrafPtr port)
{
    Recorded& s = r.last;
    if (!Same(port->pnSize, s.penSize))
        r.writer.point(pict::kOpPnSize, s.penSize = port->pnSize);
    if (port->pnMode != s.penMode)
        r.writer.word(pict::kOpPnMode, s.penMode = port->pnMode);
    SyncPattern(r.writer, s.pen, Snapshot(port->pnPixPat, port->pnPat), pict::kOpPnPat, pict::kOpPnPixPat);
}

// Syncs only the pattern the verb draws with, so a changed fill pattern adds nothing to the
// picture until something is filled. Invert uses no pattern and needs only the common state.
void SyncVerb(Recording& r, GrafPtr port, GrafVerb verb)
{
    SyncCommon(r, port);
    switch (verb) {
    case kQDGrafVerbFrame:
    case kQDGrafVerbPaint:
        SyncPen(r, port);
        break;
    case kQDGrafVerbErase:
        SyncPattern(r.writer, r.last.backPat, Snapshot(port->bkPixPat, port->bkPat), pict::kOpBkPat,
            pict::kOpBkPixPat);
        break;
    case kQDGrafVerbFill:
        SyncPattern(r.writer, r.last.fillPat, Snapshot(port->fillPixPat, port->fillPat), pict::kOpFillPat,
            pict::kOpFillPixPat);
        break;
    case kQDGrafVerbInvert:
        break;
    }
}

void SyncText(Recording& r, GrafPtr port, Point numer, Point denom)
{
    Recorded& s = r.last;
    PictWriter& w = r.writer;
    // Font 0 is the starting font, so text in it needs neither name nor number at first. It is
    // named only if the picture returns to it from another font.
    if (port->txFont != s.font || (!s.namedFonts.count(port->txFont) && port->txFont != 0)) {
        if (!s.namedFonts.count(port->txFont)) {
            // The name goes before the font number opcode, so that a reader already knows the name
            // when the number selects the font.
            std::string name = FontFamilyName(port->txFont);
            if (!name.empty())
                w.fontName(port->txFont, reinterpret_cast<const unsigned char*>(name.data()), name.size());
            s.namedFonts[port->txFont] = true;
        }
        if (port->txFont != s.font)
            w.word(pict::kOpTxFont, s.font = port->txFont);
    }
    if (port->txFace != s.face) {
        w.opcode(pict::kOpTxFace);
        w.data().u8(s.face = port->txFace);
    }
    if (port->txSize != s.size)
        w.word(pict::kOpTxSize, s.size = port->txSize);
    if (port->txMode != s.textMode)
        w.word(pict::kOpTxMode, s.textMode = port->txMode);
    if (port->spExtra != s.spExtra) {
        w.opcode(pict::kOpSpExtra);
        w.data().s32(s.spExtra = port->spExtra);
    }
    if (port->chExtra != s.chExtra)
        w.word(pict::kOpChExtra, s.chExtra = port->chExtra);
    // One opcode carries both points, so a change in either writes both. They are compared as
    // stored: 2/2 differs from 1/1 although the scale is equal.
    if (!Same(numer, s.numer) || !Same(denom, s.denom)) {
        w.opcode(pict::kOpTxRatio);
        pict::WritePoint(w.data(), s.numer = numer);
        pict::WritePoint(w.data(), s.denom = denom);
    }
}

// Keeps no state of its own: each method finds the recording through the port, syncs the state
// that primitive needs, then writes its opcode. A port that is not recording falls through without
// effect.
class Recorder final : public qd::PictureRecorder {
public:
    void Text(CGrafPtr port, short byteCount, const void* text, Point numer, Point denom) override
    {
        Recording* r = PenRecordingOf(port);
        if (!r || byteCount <= 0 || !text)
            return;
        SyncCommon(*r, port);
        SyncText(*r, port, numer, denom);
        // Runs longer than one opcode holds go in pieces, each at the pen position the text
        // before it reaches.
        const uint8_t* bytes = static_cast<const uint8_t*>(text);
        // `loc` is a local copy, so the port's pen does not move here.
        Point loc = port->pnLoc;
        int done = 0;
        while (done < byteCount) {
            // 600 bytes go out as pieces of 255, 255 and 90.
            int n = std::min(255, byteCount - done);
            r->writer.longText(loc, bytes + done, size_t(n));
            // Measuring is needed only to place a following piece, so the last one skips it.
            if (done + n < byteCount) {
                const qd::TextHooks& hooks = qd::GetTextHooks();
                if (hooks.measureText) {
                    // The hook takes the scale by pointer, so it gets copies; `numer` and `denom`
                    // stay as given for the later pieces.
                    Point nu = numer, de = denom;
                    loc.h
                        = int16_t(loc.h + hooks.measureText(port, short(n), bytes + done, &nu, &de, nullptr));
                }
            }
            done += n;
        }
    }
    void Line(CGrafPtr port, Point from, Point to) override
    {
        if (Recording* r = PenRecordingOf(port)) {
            SyncCommon(*r, port);
            SyncPen(*r, port);
            r->writer.line(from, to);
        }
    }
    void Rect(CGrafPtr port, GrafVerb verb, const ::Rect& rect) override
    {
        if (Recording* r = PenRecordingOf(port)) {
            SyncVerb(*r, port, verb);
            // The five verbs of a shape have consecutive opcodes in verb order, so adding the verb
            // to the frame opcode picks the right one: paint, verb 1, gives the opcode after
            // frame. The other shapes rely on the same layout.
            r->writer.rect(uint16_t(pict::kOpFrameRect + int(verb)), rect);
        }
    }
    void RRect(CGrafPtr port, GrafVerb verb, const ::Rect& rect, short ovalWidth, short ovalHeight) override
    {
        if (Recording* r = PenRecordingOf(port)) {
            SyncVerb(*r, port, verb);
            // A `Point` holds the vertical part first, hence height before width.
            Point ov { ovalHeight, ovalWidth };
            // The round rectangle opcode has no corner size of its own and uses the last one set,
            // so a change must be written before it.
            if (!Same(ov, r->last.ovalSize))
                r->writer.point(pict::kOpOvSize, r->last.ovalSize = ov);
            r->writer.rect(uint16_t(pict::kOpFrameRRect + int(verb)), rect);
        }
    }
    void Oval(CGrafPtr port, GrafVerb verb, const ::Rect& rect) override
    {
        if (Recording* r = PenRecordingOf(port)) {
            SyncVerb(*r, port, verb);
            r->writer.rect(uint16_t(pict::kOpFrameOval + int(verb)), rect);
        }
    }
    void Arc(CGrafPtr port, GrafVerb verb, const ::Rect& rect, short startAngle, short arcAngle) override
    {
        if (Recording* r = PenRecordingOf(port)) {
            SyncVerb(*r, port, verb);
            r->writer.arc(uint16_t(pict::kOpFrameArc + int(verb)), rect, startAngle, arcAngle);
        }
    }
    void Poly(CGrafPtr port, GrafVerb verb, PolyHandle poly) override
    {
        Recording* r = PenRecordingOf(port);
        if (!r || !poly || !*poly)
            return;
        SyncVerb(*r, port, verb);
        pict::PolygonShape shape;
        shape.bounds = (*poly)->polyBBox;
        size_t have
            = (size_t(GetHandleSize(reinterpret_cast<Handle>(poly))) - offsetof(MacPolygon, polyPoints))
            / sizeof(Point);
        // Takes the smaller of what the handle holds and what `polySize` claims, so no point is
        // read past the block. The size includes 10 bytes of header and each point takes 4: a
        // `polySize` of 26 gives 4 points, and one below 10 gives none.
        size_t n = std::min<size_t>(have, size_t(std::max(0, (*poly)->polySize - 10)) / 4);
        shape.points.assign((*poly)->polyPoints, (*poly)->polyPoints + n);
        r->writer.polygon(uint16_t(pict::kOpFramePoly + int(verb)), shape);
    }
    void Rgn(CGrafPtr port, GrafVerb verb, RgnHandle rgn) override
    {
        if (Recording* r = PenRecordingOf(port)) {
            SyncVerb(*r, port, verb);
            r->writer.opcode(uint16_t(pict::kOpFrameRgn + int(verb)));
            WriteRegionHandle(r->writer.data(), rgn);
        }
    }
    void Bits(CGrafPtr port, const BitMap* srcBits, const ::Rect& srcRect, const ::Rect& dstRect, short mode,
        RgnHandle maskRgn) override
    {
        // Uses `RecordingOf` rather than the pen check, so bits are recorded even while the pen is
        // hidden.
        Recording* r = RecordingOf(port);
        if (!r || !srcBits)
            return;
        SyncCommon(*r, port);
        PixMap scratch;
        const PixMap* src = ResolveBits(srcBits, &scratch);
        int w = srcRect.right - srcRect.left, h = srcRect.bottom - srcRect.top;
        if (!src || w <= 0 || h <= 0)
            return;
        pict::RegionShape maskShape;
        std::vector<uint8_t> maskBytes;
        // The writer takes a `RegionShape`, not a handle, so the mask is serialised to bytes and
        // parsed back into that form.
        if (maskRgn) {
            ByteWriter mw(maskBytes);
            WriteRegionHandle(mw, maskRgn);
            ByteReader mr(maskBytes.data(), maskBytes.size());
            pict::ReadRegion(mr, maskShape);
        }
        const pict::RegionShape* mask = maskRgn ? &maskShape : nullptr;
        std::vector<uint32_t> pixels;
        // Only the source rectangle is read, into rows of `w` pixels. The recorded image therefore
        // starts at 0,0 and `area` serves as both its bounds and its source rectangle.
        if (!ReadPixels(src, srcRect, pixels))
            return;
        ::Rect area { 0, 0, int16_t(h), int16_t(w) };
        if (src == &scratch) {
            // A one-bit bit map stays one bit deep: set bits draw in the foreground colour.
            int rowBytes = ((w + 15) / 16) * 2;
            // Rows are rounded up to an even number of bytes: 17 pixels need 4. Any pixel that is
            // not white sets its bit, leftmost pixel in the high bit, so x = 10 sets 0x20 in byte
            // 1.
            std::vector<uint8_t> bits(size_t(rowBytes) * h, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((pixels[size_t(y) * w + x] & 0xFFFFFF) != 0xFFFFFF)
                        bits[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
            r->writer.bitmap(bits.data(), rowBytes, area, area, dstRect, mode, mask);
            return;
        }
        // Deeper pixels are recorded at 32 bits, in strips a pixel map row can hold.
        constexpr int kStrip = 2048;
        // A 5000-pixel row becomes strips of 2048, 2048 and 904, each a separate opcode.
        for (int x = 0; x < w; x += kStrip) {
            int n = std::min(kStrip, w - x);
            ::Rect part { 0, 0, int16_t(h), int16_t(n) };
            ::Rect dst = dstRect;
            if (n != w) {
                int dw = dstRect.right - dstRect.left;
                // Both edges come from the same formula, so one strip's right edge is the next
                // one's left and rounding leaves no gap or overlap. Drawing 5000 pixels into 2500
                // puts the edges at 0, 1024, 2048 and 2500. The 64-bit product is needed because
                // two 16-bit spans multiplied can exceed 32 bits.
                dst.left = int16_t(dstRect.left + int64_t(x) * dw / w);
                dst.right = int16_t(dstRect.left + int64_t(x + n) * dw / w);
            }
            // Each strip points into the full-width buffer, so the row stride stays `w` rather
            // than `n`.
            r->writer.directBits(pixels.data() + x, n, h, size_t(w), part, dst, mode, mask);
        }
    }
    // Comments draw nothing, so the pen level does not matter here either.
    void Comment(CGrafPtr port, short kind, short dataSize, Handle dataHandle) override
    {
        Recording* r = RecordingOf(port);
        if (!r)
            return;
        size_t n = 0;
        // The length is limited to the handle's real size. A nil handle or a size of zero or less
        // still records the comment, with no data.
        if (dataHandle && *dataHandle && dataSize > 0)
            n = std::min<size_t>(size_t(dataSize), size_t(GetHandleSize(dataHandle)));
        r->writer.comment(kind, n ? reinterpret_cast<const uint8_t*>(*dataHandle) : nullptr, n);
    }
};

// Runs when a port closes. Dropping the entry frees the writer and the clip copy but leaves the
// picture handle alone; a port without an entry is unaffected.
void ForgetPort(CGrafPtr port) { Recordings().erase(port); }

// Runs at every `OpenPicture`, but the static pointer makes it act once; otherwise each picture
// would add another close listener. The recorder then stays for the life of the program.
void InstallRecorder()
{
    static Recorder* recorder = nullptr;
    if (!recorder) {
        recorder = new Recorder();
        qd::SetPictureRecorder(recorder);
        qd::AddPortCloseListener(ForgetPort);
    }
}

} // namespace

PicHandle StartRecording(const Rect& frame, const OpenCPicParams* params)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    if (!port || port->picSave)
        return nullptr; // one picture at a time per port
    InstallRecorder();
    auto rec = std::make_unique<Recording>(frame, params);
    std::vector<uint8_t> head;
    ByteWriter hw(head);
    // Until the picture is closed the handle holds a 10-byte stub: a size word of 10 and the
    // 8-byte frame.
    hw.u16(10);
    pict::WriteRect(hw, frame);
    Handle h = NewHandle(Size(head.size()));
    // Nothing on the port has changed yet, so a failed allocation only discards `rec`.
    if (!h)
        return nullptr;
    std::memcpy(*h, head.data(), head.size());
    rec->picture = reinterpret_cast<PicHandle>(h);
    port->picSave = h;
    // Taken before the move: the map then owns the object, but its address does not change, so `r`
    // stays valid.
    Recording* r = rec.get();
    Recordings()[port] = std::move(rec);
    HidePen();
    // Read after `HidePen` so that the level includes the picture's own hiding; read earlier, it
    // would make `PenRecordingOf` reject every primitive.
    r->penLevel = port->pnVis;
    return reinterpret_cast<PicHandle>(h);
}

void FinishRecording()
{
    GrafPtr port = nullptr;
    GetPort(&port);
    Recording* r = RecordingOf(port);
    if (!r)
        return;
    // The bytes and the handle must be taken before the erase below, which destroys the recording
    // and its writer.
    std::vector<uint8_t> bytes = r->writer.finish();
    Handle h = reinterpret_cast<Handle>(r->picture);
    port->picSave = nullptr;
    Recordings().erase(port);
    // Balances the `HidePen` in `StartRecording`.
    ShowPen();
    SetHandleSize(h, Size(bytes.size()));
    // The handle is dereferenced only after resizing, which may move the block. If it cannot grow,
    // the caller keeps the 10-byte stub with the frame.
    if (MemError() == noErr && *h)
        std::memcpy(*h, bytes.data(), bytes.size());
}

} // namespace qb::pictures::detail

using namespace qb::pictures::detail;

PicHandle OpenPicture(const Rect* picFrame)
{
    if (!picFrame)
        return nullptr;
    return StartRecording(*picFrame, nullptr);
}

PicHandle OpenCPicture(const OpenCPicParams* newHeader)
{
    if (!newHeader)
        return nullptr;
    // The frame is the source rectangle at 72 dpi; opcodes stay in source coordinates.
    auto at72
        = [](int v, Fixed res) { return res > 0 ? Clamp16(int64_t(v) * IntToFixed(72) / res) : int16_t(v); };
    const Rect& s = newHeader->srcRect;
    // Vertical edges scale by `vRes` and horizontal ones by `hRes`, as the two may differ.
    Rect frame { at72(s.top, newHeader->vRes), at72(s.left, newHeader->hRes), at72(s.bottom, newHeader->vRes),
        at72(s.right, newHeader->hRes) };
    return StartRecording(frame, newHeader);
}

// Works on the current port, so the port that opened the picture must be current again; with no
// recording there it does nothing.
void ClosePicture() { FinishRecording(); }
