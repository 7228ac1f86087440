/*
 * Carries pixels and regions between the drawing layer and the picture code. Pixel maps become
 * ARGB words, region handles become stored records, and rectangle lists become region handles. The
 * helpers share no state.
 */
#include "platform/pictures/pictinternal.h"

#include "platform/base/intlimits.h"
#include "platform/quickdraw/qdhooks.h"

#include <pixman.h>

namespace qb::pictures::detail {

bool ReadPixels(const PixMap* pm, const Rect& area, std::vector<uint32_t>& out)
{
    int w = area.right - area.left, h = area.bottom - area.top;
    // Both sides are known to be positive before the product is formed in size_t, and the limit is
    // applied before memory is claimed.
    if (!pm || w <= 0 || h <= 0 || size_t(w) * h > pict::kMaxImagePixels)
        return false;
    qd::PixelBuffer buf;
    if (!qd::GetPixMapPixels(pm, &buf))
        return false;
    out.resize(size_t(w) * h);
    // The output is packed without gaps: w pixels per row, starting at the area's top left corner.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = qd::ReadPixelARGB(buf, area.left + x, area.top + y);
    return true;
}

void WriteRegionHandle(ByteWriter& w, RgnHandle rgn)
{
    std::vector<uint8_t> bytes = qd::RegionToClassicBytes(rgn);
    // Bytes whose length could not stand in a record's 16-bit size word are replaced by the
    // bounding box below, a zero box for a null region.
    if (bytes.size() >= 10 && bytes.size() <= kMaxUInt16) {
        w.bytes(bytes.data(), bytes.size());
        return;
    }
    Rect bounds {};
    if (rgn)
        GetRegionBounds(rgn, &bounds);
    w.u16(10);
    pict::WriteRect(w, bounds);
}

void SetRegionFromRects(RgnHandle dst, const std::vector<Rect>& rects)
{
    // The shape is built in a temporary region, so `dst` changes just once, at the copy; on
    // failure it becomes empty.
    RgnHandle tmp = NewRgn();
    pixman_region32_t* shape = tmp ? qd::RegionShape(tmp) : nullptr;
    if (!shape) {
        if (tmp)
            DisposeRgn(tmp);
        SetEmptyRgn(dst);
        return;
    }
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const Rect& r : rects)
        if (r.right > r.left && r.bottom > r.top)
            boxes.push_back({ r.left, r.top, r.right, r.bottom });
    // init_rects sets the structure up afresh, so what it held must be released first or its
    // storage would leak.
    pixman_region32_fini(shape);
    pixman_region32_init_rects(shape, boxes.data(), int(boxes.size()));
    // Copying through the drawing layer brings the handle's size and bounds up to date.
    CopyRgn(tmp, dst);
    DisposeRgn(tmp);
}

} // namespace qb::pictures::detail
