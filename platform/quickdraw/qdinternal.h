// Shared state and helpers of the drawing layer's implementation files.
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/quickdraw/qdhooks.h"

namespace qb::qd::detail {

// ---------------------------------------------------------------------------------------------
// Layer state

struct Globals {
    OSErr lastError = noErr;
    GDHandle deviceList = nullptr;
    GDHandle mainDevice = nullptr;
    GDHandle curDevice = nullptr;
    RgnHandle grayRgn = nullptr;
    UInt8 hiliteMode = 0xFF;
    RGBColor hiliteRGB { 0xB5B5, 0xD5D5, 0xFFFF };
    short forcedDepth = 0;
    TextHooks text;
    PictureRecorder* recorder = nullptr;
    std::vector<PortCloseProc> closers;
};
Globals& G(); // starts the layer on first use
void SetError(OSErr err);
inline GrafPtr ThePort() { return ::qd.thePort; }

// ---------------------------------------------------------------------------------------------
// Regions

// An owned pixman region for temporaries.
struct PixRgn {
    pixman_region32_t r;
    PixRgn() { pixman_region32_init(&r); }
    explicit PixRgn(const Rect& rc);
    PixRgn(int x, int y, int w, int h)
    {
        pixman_region32_init_rect(&r, x, y, unsigned(w > 0 ? w : 0), unsigned(h > 0 ? h : 0));
    }
    PixRgn(const PixRgn& o)
    {
        pixman_region32_init(&r);
        pixman_region32_copy(&r, const_cast<pixman_region32_t*>(&o.r));
    }
    PixRgn& operator=(const PixRgn& o)
    {
        if (this != &o)
            pixman_region32_copy(&r, const_cast<pixman_region32_t*>(&o.r));
        return *this;
    }
    ~PixRgn() { pixman_region32_fini(&r); }
    pixman_region32_t* get() { return &r; }
    const pixman_region32_t* get() const { return &r; }
    bool empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r)); }
};

pixman_region32_t* Shape(RgnHandle rgn); // null for a bad handle
void SyncRgn(RgnHandle rgn); // recompute rgnSize and rgnBBox after a change
void SetRgnFromPix(RgnHandle rgn, const pixman_region32_t* src);
void IntersectRect(pixman_region32_t* r, const Rect& rc);
Rect RectOfBox(const pixman_box32_t& b); // clamped to 16 bits
void ErodeOrDilate(pixman_region32_t* r, int dh, int dv);
// Builds the region of spans given as per-row [x0, x1) intervals starting at row y0.
struct Span {
    int x0, x1;
};
void RegionFromRows(pixman_region32_t* out, int y0, const std::vector<std::vector<Span>>& rows);
void RegionFromBoxes(pixman_region32_t* out, std::vector<pixman_box32_t>& boxes);

// ---------------------------------------------------------------------------------------------
// Pixel maps, colours

using qb::qd::ResolveBits; // BitMap / PixMap / port bits (qdhooks.h)
bool BufferOf(const PixMap* pm, PixelBuffer* out);
CTabHandle StandardTable(int depth); // shared; never dispose
uint32_t DepthMask(int depth); // all bits of a pixel value that carry colour

// A pixel buffer with its colour lookup ready: raw pixel values <-> 0xFFRRGGBB.
class Surface {
public:
    explicit Surface(const PixelBuffer& buf);
    const PixelBuffer& buf() const { return buf_; }
    int depth() const { return buf_.depth; }
    bool indexed() const { return buf_.depth <= 8; }
    bool Contains(int h, int v) const
    {
        return h >= buf_.bounds.left && h < buf_.bounds.right && v >= buf_.bounds.top
            && v < buf_.bounds.bottom;
    }
    // Raw values at local coordinates (no bounds check: callers clip first).
    uint32_t Read(int h, int v) const
    {
        const uint8_t* row = buf_.base + size_t(v - buf_.bounds.top) * size_t(buf_.rowBytes);
        int x = h - buf_.bounds.left;
        switch (buf_.depth) {
        case 32:
            return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
        case 16:
            return reinterpret_cast<const uint16_t*>(row)[x] & 0x7FFF;
        case 8:
            return row[x];
        case 4:
            return (row[x >> 1] >> ((1 - (x & 1)) * 4)) & 0xF;
        case 2:
            return (row[x >> 2] >> ((3 - (x & 3)) * 2)) & 0x3;
        default:
            return (row[x >> 3] >> (7 - (x & 7))) & 0x1;
        }
    }
    void Write(int h, int v, uint32_t value) const
    {
        uint8_t* row = buf_.base + size_t(v - buf_.bounds.top) * size_t(buf_.rowBytes);
        int x = h - buf_.bounds.left;
        switch (buf_.depth) {
        case 32:
            reinterpret_cast<uint32_t*>(row)[x] = 0xFF000000u | value;
            break;
        case 16:
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value & 0x7FFF);
            break;
        case 8:
            row[x] = uint8_t(value);
            break;
        case 4: {
            int sh = (1 - (x & 1)) * 4;
            row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << sh)) | ((value & 0xF) << sh));
            break;
        }
        case 2: {
            int sh = (3 - (x & 3)) * 2;
            row[x >> 2] = uint8_t((row[x >> 2] & ~(0x3 << sh)) | ((value & 0x3) << sh));
            break;
        }
        default: {
            int sh = 7 - (x & 7);
            row[x >> 3] = uint8_t((row[x >> 3] & ~(1 << sh)) | ((value & 1) << sh));
            break;
        }
        }
    }
    uint32_t ToARGB(uint32_t value) const;
    uint32_t FromARGB(uint32_t argb) const; // nearest entry for indexed depths
    uint32_t InvertMask() const { return DepthMask(buf_.depth); }

private:
    PixelBuffer buf_;
    uint32_t lut_[256] = {};
    int lutSize_ = 0;
    mutable std::vector<std::pair<uint32_t, uint32_t>> cache_; // direct-mapped nearest-colour cache
};

// ---------------------------------------------------------------------------------------------
// Raster

// What a fill paints with: an old-style pattern (1 bits = foreground), a pixel pattern, or a
// single colour for every pixel.
struct FillSource {
    enum Kind { kPattern, kPixPat, kAllOn } kind = kAllOn;
    Pattern pat;
    PixPatHandle pixPat = nullptr;
};

// Fills `localRgn` of `port` (already clipped by the caller or not: this clips again to the
// drawing clip) with the source under `mode`.
void FillWithMode(GrafPtr port, const pixman_region32_t* localRgn, short mode, const FillSource& src);
// The drawing clip of a port (clip ∩ vis ∩ pixel bounds) in local coordinates.
void DrawingClip(GrafPtr port, pixman_region32_t* out);
bool DrawingClipRect(GrafPtr port, pixman_box32_t* out); // false: not one rectangle
bool PortBuffer(GrafPtr port, PixelBuffer* out);
void ResetHiliteAfterUse(short mode);
void Damage(GrafPtr port, const pixman_region32_t* localRgn);

// Per-pixel transfer: the result value for destination value `d` when the source is a bit
// (bitSource) or a colour. fg/bk/op/hilite are 0xFFRRGGBB.
struct ModeContext {
    short mode = srcCopy; // normalised: 0..7 boolean, 32..39 arithmetic, 49, 50
    RGBColor opColor { 0, 0, 0 };
    uint32_t fg = 0xFF000000, bk = 0xFFFFFFFF, hilite = 0xFFB5D5FF, gray = 0xFF808080;
    uint32_t fgValue = 0, bkValue = 0, hiliteValue = 0, grayValue = 0; // pixel values in the destination
    bool plainColors = true; // black on white
    bool colorize = true; // colour sources take the foreground/background (CopyBits); pixel patterns do not
    const Surface* dst = nullptr;
};
void PrepareMode(ModeContext& mc, GrafPtr port, short mode, const Surface& dst);
uint32_t ApplyBit(const ModeContext& mc, uint32_t d, bool bit);
uint32_t ApplyColor(const ModeContext& mc, uint32_t d, uint32_t srcARGB);
short NormalizeMode(short mode);

// ---------------------------------------------------------------------------------------------
// Shapes as regions (local coordinates)

// `limit`, when given, bounds the pixels a shape is computed for (the drawing clip's extents
// when drawing): the result is the whole shape's part inside it, built at a cost that follows
// that part. Without one the whole shape is built (region and polygon recording).
void OvalRegion(pixman_region32_t* out, const Rect& r, const pixman_box32_t* limit = nullptr);
void RoundRectRegion(pixman_region32_t* out, const Rect& r, int ovalWidth, int ovalHeight,
    const pixman_box32_t* limit = nullptr);
void ArcRegion(pixman_region32_t* out, const Rect& r, int startAngle, int arcAngle, bool frame, Point pen,
    const pixman_box32_t* limit = nullptr);
void PolyRegion(pixman_region32_t* out, PolyHandle poly, const pixman_box32_t* limit = nullptr);
int PolyPointCount(PolyHandle poly); // bounded by the handle's size
void LineRegion(
    pixman_region32_t* out, Point from, Point to, Point pen, const pixman_box32_t* limit = nullptr);
// Fills the polygon edge list with the even-odd rule at pixel centres.
struct Edge {
    int x0, y0, x1, y1;
};
void EvenOddFill(
    pixman_region32_t* out, const std::vector<Edge>& edges, const pixman_box32_t* limit = nullptr);

// Devices, pixel maps and colour tables (devices.cpp, pixmaps.cpp, raster.cpp).
void InitDevices(Globals& g);
GDHandle NewOffscreenDevice(PixMapHandle pm);
void DisposeOffscreenDevice(GDHandle gd);
PixMapHandle NewPixMapLike(const PixMap* model);
CTabHandle TableForDepth(int depth, CTabHandle wanted);
CTabHandle NewStandardTableCopy(int id);
// Ends the region and polygon recordings of a port that goes, discarding what they held.
void AbandonRecordings(GrafPtr port);

// Region and polygon recording state (OpenRgn / OpenPoly).
void RecordLine(GrafPtr port, Point from, Point to);
void RecordFrameRegion(GrafPtr port, const pixman_region32_t* shape);
void RecordFrameRect(GrafPtr port, const Rect& r);

} // namespace qb::qd::detail
