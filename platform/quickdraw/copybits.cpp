// Copying pixels between bit and pixel maps of any depth: CopyBits (with scaling, modes and a
// mask region), CopyMask, CopyDeepMask and ScrollRect.
//
// Scaling is nearest-neighbour, except that a direct-colour source shrunk in a copy mode is
// averaged over the source pixels each destination pixel covers, as the classic layer did (so a
// whole image copied into one pixel gives its mean colour).
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/quickdraw/qdinternal.h"

namespace qb::qd::detail {

namespace {

// Maps a destination pixel to source pixels by integer proportion: its offset in the destination
// rectangle times the source size, divided by the destination size. With 10 source and 4
// destination columns, offsets 0, 1, 2, 3 read source columns 0, 2, 5, 7. The product is taken in
// 64 bits so that it cannot overflow.
struct Mapping {
    Rect s, d;
    int sw, sh, dw, dh;
    // Must hold before the mapping methods are used: dw and dh are divisors, and an empty or
    // inverted rectangle makes them zero or negative.
    bool valid() const { return sw > 0 && sh > 0 && dw > 0 && dh > 0; }
    int SrcX(int x) const { return s.left + int(int64_t(x - d.left) * sw / dw); }
    int SrcY(int y) const { return s.top + int(int64_t(y - d.top) * sh / dh); }
    // The exclusive end of the span a destination pixel covers, which is also where the next
    // pixel's span starts. With 10 source and 4 destination columns, offset 1 covers columns 2 to
    // 4: SrcX gives 2 and SrcX1 gives 5.
    int SrcX1(int x) const { return s.left + int(int64_t(x - d.left + 1) * sw / dw); }
    int SrcY1(int y) const { return s.top + int(int64_t(y - d.top + 1) * sh / dh); }
};

Mapping MakeMapping(const Rect& s, const Rect& d)
{
    return Mapping { s, d, s.right - s.left, s.bottom - s.top, d.right - d.left, d.bottom - d.top };
}

// A private copy of the source when it shares memory with the destination.
struct SourceCopy {
    std::unique_ptr<uint8_t[]> bytes;
    PixelBuffer buf;
};

// Shared memory is recognised by equal base addresses. Without the copy, the pixel loop would read
// source pixels that its earlier steps had already overwritten. The returned buffer points into
// `keep`, so `keep` must live as long as the buffer is read.
PixelBuffer Detach(const PixelBuffer& src, const PixelBuffer& dst, SourceCopy& keep)
{
    if (src.base != dst.base)
        return src;
    size_t size = size_t(src.rowBytes) * size_t(src.bounds.bottom - src.bounds.top);
    keep.bytes.reset(new uint8_t[size]);
    std::memcpy(keep.bytes.get(), src.base, size);
    keep.buf = src;
    keep.buf.base = keep.bytes.get();
    return keep.buf;
}

// Mean of the half-open span x0..x1, y0..y1. Channels are summed as ARGB, so the result doesn't
// depend on how the source stores its pixels. The caller keeps the span inside the source's
// bounds.
uint32_t AverageARGB(const Surface& s, int x0, int y0, int x1, int y1)
{
    uint64_t r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t c = s.ToARGB(s.Read(x, y));
            r += (c >> 16) & 0xFF;
            g += (c >> 8) & 0xFF;
            b += c & 0xFF;
            ++n;
        }
    // An empty span would divide by zero below; it counts as opaque white.
    if (!n)
        return 0xFFFFFFFF;
    // Adding n / 2 rounds to the nearest value: two pixels with channel values 0 and 1 sum to 1,
    // and (1 + 1) / 2 gives 1.
    return 0xFF000000u | uint32_t(((r + n / 2) / n) << 16) | uint32_t(((g + n / 2) / n) << 8)
        | uint32_t((b + n / 2) / n);
}

// Tells whether a destination is the port's own pixels, which decides on clipping, damage and the
// route through the bottleneck. A different description of the same pixels counts too, by its base
// address. A null address is excluded, or two maps without pixels would look the same.
bool IsCurrentPortBits(GrafPtr port, const PixMap* dst)
{
    if (!port || !port->portPixMap || !*port->portPixMap || !dst)
        return false;
    const PixMap* own = *port->portPixMap;
    return own == dst || (own->baseAddr && own->baseAddr == dst->baseAddr);
}

// The destination area: dstRect ∩ the destination's bounds ∩ (the port's drawing clip when
// drawing into the current port) ∩ the mask region.
void DestinationArea(pixman_region32_t* out, GrafPtr port, bool intoPort, const PixelBuffer& dst,
    const Rect& dstRect, RgnHandle maskRgn)
{
    PixRgn r(dstRect);
    pixman_region32_copy(out, r.get());
    IntersectRect(out, dst.bounds);
    // The port's clip is in the port's coordinates and concerns its pixels alone, so a copy into
    // some other map is limited only by the rectangles and the mask region.
    if (intoPort) {
        PixRgn clip;
        DrawingClip(port, clip.get());
        pixman_region32_intersect(out, out, clip.get());
    }
    if (pixman_region32_t* m = Shape(maskRgn))
        pixman_region32_intersect(out, out, m);
}

// The core of every copy. `mask` (optional) is a second source giving per-pixel weight: 1-bit
// masks copy where set; deeper masks blend, black = all source, white = none.
void CopyCore(GrafPtr port, const PixMap* srcPM, const PixMap* maskPM, const PixMap* dstPM,
    const Rect& srcRect, const Rect* maskRect, const Rect& dstRect, short mode, RgnHandle maskRgn)
{
    PixelBuffer sbuf0, dbuf, mbuf0;
    if (!BufferOf(srcPM, &sbuf0) || !BufferOf(dstPM, &dbuf))
        return;
    bool hasMask = maskPM != nullptr;
    if (hasMask && !BufferOf(maskPM, &mbuf0))
        return;
    Mapping map = MakeMapping(srcRect, dstRect);
    // The mask has its own mapping from the same destination rectangle, so its rectangle may
    // differ in size from the source's and is scaled separately.
    Mapping mmap = MakeMapping(maskRect ? *maskRect : srcRect, dstRect);
    if (!map.valid() || (hasMask && !mmap.valid()))
        return;
    bool intoPort = IsCurrentPortBits(port, dstPM);
    PixRgn area;
    // Since the area lies within dstRect, the offsets given to the mappings run from 0 to the
    // destination size minus 1, and the integer division rounds down as intended.
    DestinationArea(area.get(), port, intoPort, dbuf, dstRect, maskRgn);
    if (area.empty())
        return;
    SourceCopy keepS, keepM;
    // Source and mask are checked separately, as either may be the destination's own pixels. keepS
    // and keepM stay in scope until the last pixel is written.
    PixelBuffer sbuf = Detach(sbuf0, dbuf, keepS);
    PixelBuffer mbuf = hasMask ? Detach(mbuf0, dbuf, keepM) : PixelBuffer {};
    Surface src(sbuf), dst(dbuf);
    std::unique_ptr<Surface> msk = hasMask ? std::make_unique<Surface>(mbuf) : nullptr;
    ModeContext mc;
    PrepareMode(mc, port, mode, dst);
    bool bitSource = sbuf.depth == 1;
    // Shrinking along one axis is enough for averaging; the other axis may be enlarged at the same
    // time.
    bool average = (mc.mode == srcCopy) && sbuf.depth >= 16 && (map.sw > map.dw || map.sh > map.dh);
    // Whole rows can be moved only when no pixel needs a mask, a mode, a colour change, a depth
    // change or scaling. Anything that adds per-pixel work to the general loop has to be excluded
    // here as well.
    bool fast = !hasMask && mc.mode == srcCopy && mc.plainColors && sbuf.depth == 32 && dbuf.depth == 32
        && map.sw == map.dw && map.sh == map.dh;

    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.get(), &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int y = b.y1; y < b.y2; ++y) {
            int sy = map.SrcY(y);
            // The source rectangle may reach outside the source's pixels. Destination pixels that
            // map there keep their value, here for whole rows and below for single columns.
            if (sy < sbuf.bounds.top || sy >= sbuf.bounds.bottom)
                continue;
            if (fast) {
                // With equal sizes the mapping is a plain shift, so the two end columns give the
                // whole source span.
                int sx0 = map.SrcX(b.x1), sx1 = map.SrcX(b.x2 - 1) + 1;
                int lo = std::max(sx0, int(sbuf.bounds.left)), hi = std::min(sx1, int(sbuf.bounds.right));
                if (hi <= lo)
                    continue;
                const uint32_t* srow = reinterpret_cast<const uint32_t*>(
                    sbuf.base + size_t(sy - sbuf.bounds.top) * size_t(sbuf.rowBytes));
                uint32_t* drow = reinterpret_cast<uint32_t*>(
                    dbuf.base + size_t(y - dbuf.bounds.top) * size_t(dbuf.rowBytes));
                // Columns cut off at the source's left edge move the destination start by the same
                // amount. If the box 0..10 maps to source columns -3..7 and the source starts at
                // 0, then lo is 0, dx is 3, and 7 pixels are written.
                int dx = b.x1 + (lo - sx0);
                // The top byte is forced to ones, so a source pixel with any other value there
                // still arrives opaque.
                for (int k = 0; k < hi - lo; ++k)
                    drow[dx - dbuf.bounds.left + k] = srow[lo - sbuf.bounds.left + k] | 0xFF000000u;
                continue;
            }
            int my = hasMask ? mmap.SrcY(y) : 0;
            if (hasMask && (my < mbuf.bounds.top || my >= mbuf.bounds.bottom))
                continue;
            for (int x = b.x1; x < b.x2; ++x) {
                int sx = map.SrcX(x);
                if (sx < sbuf.bounds.left || sx >= sbuf.bounds.right)
                    continue;
                int weight = 255;
                uint32_t maskColor = 0;
                if (hasMask) {
                    int mx = mmap.SrcX(x);
                    if (mx < mbuf.bounds.left || mx >= mbuf.bounds.right)
                        continue;
                    if (mbuf.depth == 1) {
                        if (!msk->Read(mx, my))
                            continue;
                    } else {
                        maskColor = msk->ToARGB(msk->Read(mx, my));
                        // A white mask pixel gives the source no weight, so the destination is
                        // left alone before any mode work is done.
                        if ((maskColor & 0xFFFFFF) == 0xFFFFFF)
                            continue;
                        weight = -1; // per channel below
                    }
                }
                uint32_t d = dst.Read(x, y);
                uint32_t r;
                if (bitSource) {
                    r = ApplyBit(mc, d, src.Read(sx, sy) != 0);
                } else if (average) {
                    // An enlarged axis can give an empty span: with 2 source and 4 destination
                    // columns, offset 0 has both ends at 0. Taking at least sx + 1 keeps one pixel
                    // in the span, and the limit at the bounds keeps reads inside the source.
                    int sx1 = std::min(std::max(map.SrcX1(x), sx + 1), int(sbuf.bounds.right));
                    int sy1 = std::min(std::max(map.SrcY1(y), sy + 1), int(sbuf.bounds.bottom));
                    r = ApplyColor(mc, d, AverageARGB(src, sx, sy, sx1, sy1));
                } else {
                    r = ApplyColor(mc, d, src.ToARGB(src.Read(sx, sy)));
                }
                // The mode is applied first and its result is then blended with the old pixel.
                // Both are turned into ARGB, as channels can't be mixed in indexed or packed pixel
                // values.
                if (weight < 0) {
                    // Deep mask: per channel, dark mask = source.
                    uint32_t rc = dst.ToARGB(r), dc = dst.ToARGB(d), out = 0xFF000000u;
                    for (int sh : { 16, 8, 0 }) {
                        // A darker mask channel gives more source. A mask channel of 64 makes w
                        // 191, so over a black pixel a white result becomes (255 * 191 + 127) /
                        // 255 = 191. The 127 rounds to the nearest value.
                        int w = 255 - int((maskColor >> sh) & 0xFF);
                        int a = int((dc >> sh) & 0xFF), c = int((rc >> sh) & 0xFF);
                        out |= uint32_t((a * (255 - w) + c * w + 127) / 255) << sh;
                    }
                    r = dst.FromARGB(out);
                }
                dst.Write(x, y, r);
            }
        }
    }
    ResetHiliteAfterUse(mc.mode);
    if (intoPort)
        Damage(port, area.get());
}

} // namespace

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

// The standard bottleneck for bit copies. It takes no destination, because it draws into the
// current port's pixel map.
void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, short mode, RgnHandle maskRgn)
{
    GrafPtr port = ThePort();
    if (!port || !srcBits || !srcRect || !dstRect || !port->portPixMap || !*port->portPixMap)
        return;
    // Recording comes before the source is resolved and before clipping, so the picture receives
    // the call with its original arguments even if nothing is drawn.
    if (port->picSave && G().recorder)
        G().recorder->Bits(port, srcBits, *srcRect, *dstRect, mode, maskRgn);
    PixMap scratch;
    const PixMap* src = ResolveBits(srcBits, &scratch);
    if (!src)
        return;
    CopyCore(port, src, nullptr, *port->portPixMap, *srcRect, nullptr, *dstRect, mode, maskRgn);
}

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect,
    short mode, RgnHandle maskRgn)
{
    if (!srcBits || !dstBits || !srcRect || !dstRect)
        return;
    GrafPtr port = ThePort();
    PixMap sScratch, dScratch;
    const PixMap* src = ResolveBits(srcBits, &sScratch);
    const PixMap* dst = ResolveBits(dstBits, &dScratch);
    if (!src || !dst)
        return;
    if (IsCurrentPortBits(port, dst)) {
        // Into the current port: through its bottleneck, so pictures record it.
        CQDProcsPtr procs = port->grafProcs;
        // A custom procedure replaces StdBits completely: unless it calls StdBits itself, nothing
        // here draws or records the copy.
        if (procs && procs->bitsProc)
            procs->bitsProc(srcBits, srcRect, dstRect, mode, maskRgn);
        else
            StdBits(srcBits, srcRect, dstRect, mode, maskRgn);
        return;
    }
    CopyCore(port, src, nullptr, dst, *srcRect, nullptr, *dstRect, mode, maskRgn);
}

void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
    const Rect* maskRect, const Rect* dstRect)
{
    CopyDeepMask(srcBits, maskBits, dstBits, srcRect, maskRect, dstRect, srcCopy, nullptr);
}

// Goes straight to CopyCore, so neither a custom bitsProc nor the picture recorder sees the copy.
// Without maskBits it is an ordinary copy, and without maskRect the mask is read through the
// source rectangle.
void CopyDeepMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
    const Rect* maskRect, const Rect* dstRect, short mode, RgnHandle maskRgn)
{
    if (!srcBits || !dstBits || !srcRect || !dstRect)
        return;
    PixMap sScratch, mScratch, dScratch;
    const PixMap* src = ResolveBits(srcBits, &sScratch);
    const PixMap* dst = ResolveBits(dstBits, &dScratch);
    const PixMap* mask = maskBits ? ResolveBits(maskBits, &mScratch) : nullptr;
    if (!src || !dst)
        return;
    CopyCore(ThePort(), src, mask, dst, *srcRect, mask ? (maskRect ? maskRect : srcRect) : nullptr, *dstRect,
        mode, maskRgn);
}

void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn)
{
    GrafPtr port = ThePort();
    // Emptied before the checks below, so an early return reports that nothing was exposed.
    if (updateRgn)
        SetEmptyRgn(updateRgn);
    if (!port || !r || r->right <= r->left || r->bottom <= r->top)
        return;
    PixRgn area(*r);
    PixRgn clip;
    DrawingClip(port, clip.get());
    pixman_region32_intersect(area.get(), area.get(), clip.get());
    if (area.empty())
        return;
    PixRgn moved;
    pixman_region32_copy(moved.get(), area.get());
    pixman_region32_translate(moved.get(), dh, dv);
    // What remains are the pixels whose old and new places both lie in the area; nothing is pulled
    // in from outside it. For columns 0..100 and dh = 10, moved is 10..100 and the strip 0..10 is
    // exposed.
    pixman_region32_intersect(moved.get(), moved.get(), area.get());
    PixelBuffer pb;
    if (PortBuffer(port, &pb) && (dh || dv) && !moved.empty()) {
        // Copy from a snapshot of the area so overlapping moves are exact.
        Surface s(pb);
        const pixman_box32_t* e = pixman_region32_extents(area.get());
        int w = e->x2 - e->x1, h = e->y2 - e->y1;
        std::vector<uint32_t> snap(size_t(w) * size_t(h));
        // The row pointer is shifted back by bounds.left so that it can be indexed with port
        // coordinates directly.
        auto row32 = [&](int y) {
            return reinterpret_cast<uint32_t*>(pb.base + size_t(y - pb.bounds.top) * size_t(pb.rowBytes))
                - pb.bounds.left;
        };
        for (int y = 0; y < h; ++y) {
            if (pb.depth == 32)
                std::memcpy(&snap[size_t(y) * size_t(w)], row32(e->y1 + y) + e->x1, size_t(w) * 4);
            else
                for (int x = 0; x < w; ++x)
                    snap[size_t(y) * size_t(w) + size_t(x)] = s.Read(e->x1 + x, e->y1 + y);
        }
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(moved.get(), &n);
        for (int i = 0; i < n; ++i)
            for (int y = boxes[i].y1; y < boxes[i].y2; ++y) {
                // Steps back by (dh, dv) to where the pixel came from, then makes that relative to
                // the snapshot's corner. With dv = 5 and an area starting at row 0, row 5 takes
                // snapshot row 0. The index stays in range because each moved pixel came from
                // inside the area, and so from inside its extents.
                const uint32_t* from
                    = &snap[size_t(y - dv - e->y1) * size_t(w) + size_t(boxes[i].x1 - dh - e->x1)];
                if (pb.depth == 32) {
                    std::memcpy(row32(y) + boxes[i].x1, from, size_t(boxes[i].x2 - boxes[i].x1) * 4);
                    continue;
                }
                for (int x = boxes[i].x1; x < boxes[i].x2; ++x)
                    s.Write(x, y, from[x - boxes[i].x1]);
            }
    }
    if (!dh && !dv)
        pixman_region32_copy(moved.get(), area.get());
    PixRgn exposed;
    pixman_region32_subtract(exposed.get(), area.get(), moved.get());
    FillSource back;
    if (port->bkPixPat) {
        back.kind = FillSource::kPixPat;
        back.pixPat = port->bkPixPat;
    } else {
        back.kind = FillSource::kPattern;
        back.pat = port->bkPat;
    }
    FillWithMode(port, exposed.get(), patCopy, back);
    // The whole area is damaged, since both the moved pixels and the refilled strip have changed.
    Damage(port, area.get());
    if (updateRgn)
        SetRgnFromPix(updateRgn, exposed.get());
}
