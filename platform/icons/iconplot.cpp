// Plotting decoded icons: alignment, transforms, and the copy into the port through its bits
// procedure with the icon's mask as the mask region.
#include "platform/icons/icons.h"

#include "platform/memory/memory.h"

#include <algorithm>
#include <vector>

namespace qb::icons {

namespace {

// Draws decoded ARGB icons into the current port or turns them into regions. PlotPixels and
// MaskRegionOf both use AlignIcon to choose the destination and ScaleTo to resample the icon and
// build its one-bit mask, so a hit-test region matches the plotted shape. Plotting also runs
// Transform before scaling, which changes colours but keeps alpha. The label table here is shared,
// changeable state: a colour set through SetLabelColor affects later plots with that label.
RGBColor gLabels[7] = {
    { 0xFFFF, 0x648A, 0x028C }, // orange
    { 0xDD6B, 0x08C2, 0x06A2 }, // red
    { 0xF2D7, 0x0856, 0x84EC }, // pink
    { 0x0241, 0xAB54, 0xEAFF }, // light blue
    { 0x0000, 0x0000, 0xD400 }, // blue
    { 0x1F21, 0xB793, 0x1431 }, // green
    { 0x5600, 0x2C9D, 0x0524 }, // brown
};

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Caps a scaled icon at 4,194,304 pixels, for example 2048 x 2048, so that ScaleTo refuses a
// larger rectangle before allocating anything.
constexpr size_t kMaxPlotPixels = size_t(1) << 22;

} // namespace

// Labels 1 to 7 map to slots 0 to 6. Other numbers give black, which would blacken an icon if
// multiplied in, so Transform checks the range again before using the result.
RGBColor LabelColor(int label)
{
    return label >= 1 && label <= 7 ? gLabels[label - 1] : RGBColor { 0, 0, 0 };
}

void SetLabelColor(int label, const RGBColor& color)
{
    if (label >= 1 && label <= 7)
        gLabels[label - 1] = color;
}

Rect AlignIcon(const Rect& r, int width, int height, IconAlignmentType align)
{
    int rw = r.right - r.left, rh = r.bottom - r.top;
    if (align == kAlignNone || width <= 0 || height <= 0 || rw <= 0 || rh <= 0)
        return r;
    int w = width, h = height;
    if (w > rw || h > rh) {
        // Shrink to fit, keeping the aspect.
        if (int64_t(w) * rh > int64_t(h) * rw) {
            // The 64-bit cross products compare w / rw with h / rh without division, so the
            // tighter side fills. A 32 x 32 icon in a 16 x 24 rectangle gives 768 > 512, so the
            // height becomes 32 * 16 / 32 = 16 and the width 16. The max keeps a very thin icon
            // one pixel thick.
            h = std::max(1, int(int64_t(h) * rw / w));
            w = rw;
        } else {
            w = std::max(1, int(int64_t(w) * rh / h));
            h = rh;
        }
    }
    int left, top;
    // Bits 2-3 hold the horizontal choice and bits 0-1 the vertical one: kAlignTopRight, 0x0E,
    // splits into 0x0C (right) and 0x02 (top). Both 0 and the explicit centre value reach the
    // default, so kAlignTop alone is also centred horizontally.
    switch (align & 0x0C) {
    case 0x08:
        left = r.left;
        break;
    case 0x0C:
        left = r.right - w;
        break;
    default:
        left = r.left + (rw - w) / 2;
        break;
    }
    switch (align & 0x03) {
    case 0x02:
        top = r.top;
        break;
    case 0x03:
        top = r.bottom - h;
        break;
    default:
        top = r.top + (rh - h) / 2;
        break;
    }
    return { int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w) };
}

// The order is fixed: label, then selected, then the fade, so a selected disabled icon is darkened
// before it is blended. Alpha is repacked unchanged, which keeps the mask the same under every
// transform.
IconPixels Transform(const IconPixels& icon, IconTransformType transform, const RGBColor& background)
{
    IconPixels out = icon;
    int label = (transform >> 8) & 0x0F;
    bool selected = (transform & kTransformSelected) != 0;
    int state = transform & 0xFF;
    uint32_t bg = ToARGB(background);
    RGBColor lc = LabelColor(label);
    for (uint32_t& p : out.argb) {
        uint32_t a = p >> 24, r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
        if (label >= 1 && label <= 7) {
            // The high byte of each 16-bit label channel acts as a fraction of 255: a red of 128
            // under a label red of 0xDD becomes 128 * 221 / 255 = 110.
            r = r * (lc.red >> 8) / 255;
            g = g * (lc.green >> 8) / 255;
            b = b * (lc.blue >> 8) / 255;
        }
        if (selected) {
            r /= 2;
            g /= 2;
            b /= 2;
        }
        if (state == kTransformDisabled || state == kTransformOffline || state == kTransformOpen) {
            // The added 1 rounds up and still fits a byte: black over a white background gives (0
            // + 255 + 1) / 2 = 128, and white over white stays 255.
            r = (r + Channel(bg, 16) + 1) / 2;
            g = (g + Channel(bg, 8) + 1) / 2;
            b = (b + Channel(bg, 0) + 1) / 2;
        }
        p = Pack(a, r, g, b);
    }
    return out;
}

namespace {

// The icon scaled (nearest pixel) to d, with its mask as a one-bit map of d.
struct Scaled {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
    int rowBytes = 0;
    int width = 0, height = 0;
    bool opaque = true;
};

bool ScaleTo(const IconPixels& icon, const Rect& d, Scaled& out)
{
    int dw = d.right - d.left, dh = d.bottom - d.top;
    if (icon.empty() || dw <= 0 || dh <= 0 || size_t(dw) * dh > kMaxPlotPixels)
        return false;
    out.width = dw;
    out.height = dh;
    // Mask rows are padded to whole 16-bit words, as a BitMap expects: 17 pixels take ((17 + 15) /
    // 16) * 2 = 4 bytes.
    out.rowBytes = ((dw + 15) / 16) * 2;
    out.pixels.assign(size_t(dw) * dh, 0);
    out.mask.assign(size_t(out.rowBytes) * dh, 0);
    for (int y = 0; y < dh; ++y) {
        // Mapping destination back to source stays in range because y < dh. Enlarging 16 rows to
        // 32 reads row 15 for y = 31.
        int sy = int(int64_t(y) * icon.height / dh);
        for (int x = 0; x < dw; ++x) {
            int sx = int(int64_t(x) * icon.width / dw);
            uint32_t p = icon.at(sx, sy);
            // Colour is stored opaque because transparency travels in the mask alone. Any nonzero
            // alpha sets a mask bit, the leftmost pixel in the high bit.
            out.pixels[size_t(y) * dw + x] = p | 0xFF000000u;
            if (p >> 24)
                out.mask[size_t(y) * out.rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
            else
                out.opaque = false;
        }
    }
    return true;
}

// The BitMap borrows the mask rows of s and takes d as its bounds, so the region comes out in
// destination coordinates. The caller disposes of it.
RgnHandle MaskRegion(const Scaled& s, const Rect& d)
{
    RgnHandle rgn = NewRgn();
    if (!rgn)
        return nullptr;
    BitMap bm;
    bm.baseAddr = reinterpret_cast<Ptr>(const_cast<uint8_t*>(s.mask.data()));
    bm.rowBytes = int16_t(s.rowBytes);
    bm.bounds = d;
    BitMapToRegion(rgn, &bm);
    return rgn;
}

} // namespace

OSErr PlotPixels(const Rect& r, IconAlignmentType align, IconTransformType transform, const IconPixels& icon)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    if (!port)
        return paramErr;
    if (icon.empty())
        return noSuchIconErr;
    Rect d = AlignIcon(r, icon.width, icon.height, align);
    Scaled s;
    if (!ScaleTo(Transform(icon, transform, port->rgbBkColor), d, s))
        return d.right > d.left && d.bottom > d.top ? memFullErr : noErr;
    PixMap pm;
    int32_t stride = s.width * 4;
    pm.baseAddr = reinterpret_cast<Ptr>(s.pixels.data());
    pm.rowBytes = PixMapRowBytesField(stride);
    pm.longRowBytes = stride > 0x3FFF ? stride : 0;
    pm.bounds = d;
    pm.pixelType = RGBDirect;
    pm.pixelSize = 32;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    RgnHandle mask = s.opaque ? nullptr : MaskRegion(s, d);
    CQDProcsPtr procs = port->grafProcs;
    if (procs && procs->bitsProc)
        procs->bitsProc(&pm, &d, &d, srcCopy, mask);
    else
        StdBits(&pm, &d, &d, srcCopy, mask);
    if (mask)
        DisposeRgn(mask);
    return noErr;
}

// The mask region of an icon plotted in r (used for hit tests).
OSErr MaskRegionOf(const IconPixels& icon, const Rect& r, IconAlignmentType align, RgnHandle dst)
{
    if (!dst)
        return paramErr;
    // Emptied before the remaining checks, so an early return leaves no old outline in dst.
    SetEmptyRgn(dst);
    if (icon.empty())
        return noSuchIconErr;
    Rect d = AlignIcon(r, icon.width, icon.height, align);
    Scaled s;
    if (!ScaleTo(icon, d, s))
        return noErr;
    RgnHandle rgn = MaskRegion(s, d);
    if (!rgn)
        return memFullErr;
    CopyRgn(rgn, dst);
    DisposeRgn(rgn);
    return noErr;
}

} // namespace qb::icons
