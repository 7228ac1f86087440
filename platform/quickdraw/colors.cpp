// Colour state of the port, colour tables, index <-> colour on the current device, pixels and the
// highlight mode.
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

using namespace qb::qd;
using namespace qb::qd::detail;

namespace {

RGBColor ClassicColor(long color)
{
    switch (color) {
    case whiteColor:
        return RGBColor { 0xFFFF, 0xFFFF, 0xFFFF };
    case redColor:
        return RGBColor { 0xFFFF, 0, 0 };
    case greenColor:
        return RGBColor { 0, 0xFFFF, 0 };
    case blueColor:
        return RGBColor { 0, 0, 0xFFFF };
    case cyanColor:
        return RGBColor { 0, 0xFFFF, 0xFFFF };
    case magentaColor:
        return RGBColor { 0xFFFF, 0, 0xFFFF };
    case yellowColor:
        return RGBColor { 0xFFFF, 0xFFFF, 0 };
    // Black, and any value that is not one of the classic constants.
    default:
        return RGBColor { 0, 0, 0 };
    }
}

// A colour surface for the current device (no pixels: only its depth and table).
Surface DeviceSurface()
{
    // With no usable device the answer is 32-bit direct colour. A table is attached only at 8 bits
    // or less, where pixels are indexes. There is no pixel memory, so the surface serves for
    // colour conversion only.
    PixelBuffer pb;
    pb.depth = 32;
    GDHandle gd = GetGDevice();
    if (gd && *gd && (*gd)->gdPMap && *(*gd)->gdPMap) {
        const PixMap& pm = **(*gd)->gdPMap;
        pb.depth = pm.pixelSize;
        pb.table = pm.pixelSize <= 8 ? pm.pmTable : nullptr;
    }
    return Surface(pb);
}

} // namespace

void ForeColor(long color)
{
    GrafPtr p = ThePort();
    if (!p)
        return;
    p->rgbFgColor = ClassicColor(color);
    // Holds the classic constant itself here, whereas RGBForeColor stores the device's pixel value
    // in the same field.
    p->fgColor = int32_t(color);
}

void BackColor(long color)
{
    GrafPtr p = ThePort();
    if (!p)
        return;
    p->rgbBkColor = ClassicColor(color);
    p->bkColor = int32_t(color);
}

void ColorBit(short whichBit)
{
    if (GrafPtr p = ThePort())
        p->colrBit = whichBit;
}

void RGBForeColor(const RGBColor* color)
{
    GrafPtr p = ThePort();
    if (!p || !color)
        return;
    p->rgbFgColor = *color;
    // Worked out for the device current at this moment; a later change of device does not update
    // it, while rgbFgColor keeps the exact colour.
    p->fgColor = int32_t(Color2Index(color));
}

void RGBBackColor(const RGBColor* color)
{
    GrafPtr p = ThePort();
    if (!p || !color)
        return;
    p->rgbBkColor = *color;
    p->bkColor = int32_t(Color2Index(color));
}

void GetForeColor(RGBColor* color)
{
    GrafPtr p = ThePort();
    if (p && color)
        *color = p->rgbFgColor;
}

void GetBackColor(RGBColor* color)
{
    GrafPtr p = ThePort();
    if (p && color)
        *color = p->rgbBkColor;
}

void OpColor(const RGBColor* color)
{
    GrafPtr p = ThePort();
    if (p && color)
        p->rgbOpColor = *color;
}

void HiliteColor(const RGBColor* color)
{
    GrafPtr p = ThePort();
    if (p && color)
        p->rgbHiliteColor = *color;
}

void GetCPixel(short h, short v, RGBColor* cPix)
{
    if (!cPix)
        return;
    *cPix = RGBColor { 0xFFFF, 0xFFFF, 0xFFFF };
    PixelBuffer pb;
    if (!PortBuffer(ThePort(), &pb))
        return;
    *cPix = qb::qd::ARGBToRGB(qb::qd::ReadPixelARGB(pb, h, v));
}

void SetCPixel(short h, short v, const RGBColor* cPix)
{
    GrafPtr port = ThePort();
    PixelBuffer pb;
    if (!cPix || !PortBuffer(port, &pb))
        return;
    PixRgn clip;
    DrawingClip(port, clip.get());
    // The pixel write itself is given no clip, so points outside the drawing clip are turned away
    // here.
    if (!pixman_region32_contains_point(clip.get(), h, v, nullptr))
        return;
    qb::qd::WritePixelARGB(pb, h, v, qb::qd::RGBToARGB(*cPix));
    // Damage is a one-pixel rectangle: h = 10, v = 20 gives top 20, left 10, bottom 21, right 11.
    qb::qd::NoteDamage(port, Rect { v, h, short(v + 1), short(h + 1) });
}

Boolean GetPixel(short h, short v)
{
    PixelBuffer pb;
    if (!PortBuffer(ThePort(), &pb))
        return false;
    // True for anything but white; the mask drops the alpha byte.
    return (qb::qd::ReadPixelARGB(pb, h, v) & 0xFFFFFF) != 0xFFFFFF;
}

void Index2Color(long index, RGBColor* color)
{
    if (!color)
        return;
    Surface s = DeviceSurface();
    *color = qb::qd::ARGBToRGB(s.ToARGB(uint32_t(index)));
}

// The reverse of Index2Color on the current device: an index at 8 bits or less, a direct pixel
// value above. A null colour gives 0, which is also a valid result.
long Color2Index(const RGBColor* color)
{
    if (!color)
        return 0;
    Surface s = DeviceSurface();
    return long(s.FromARGB(qb::qd::RGBToARGB(*color)));
}

void InvertColor(RGBColor* color)
{
    if (!color)
        return;
    // Each channel is complemented: 0xFFFF becomes 0 and 0x1234 becomes 0xEDCB.
    color->red = uint16_t(~color->red);
    color->green = uint16_t(~color->green);
    color->blue = uint16_t(~color->blue);
}

Boolean RealColor(const RGBColor* color)
{
    if (!color)
        return false;
    Surface s = DeviceSurface();
    uint32_t want = qb::qd::RGBToARGB(*color);
    // A colour is real when it survives the trip to a device pixel and back. The comparison uses
    // eight bits a channel, so finer differences in the 16-bit values do not count.
    return (s.ToARGB(s.FromARGB(want)) & 0xFFFFFF) == (want & 0xFFFFFF);
}

// Finds a colour halfway between the two. `foreGround` is both an input and the result, and it
// keeps its value when the answer is false.
Boolean GetGray(GDHandle device, const RGBColor* backGround, RGBColor* foreGround)
{
    if (!backGround || !foreGround)
        return false;
    GDHandle gd = device ? device : GetGDevice();
    short depth = QDGetDeviceDepth(gd);
    // One-bit devices have nothing between their two colours.
    if (depth < 2)
        return false;
    // Black and white meet at 0x7FFF in each channel, as the halves are rounded down.
    RGBColor mid { uint16_t((uint32_t(backGround->red) + foreGround->red) / 2),
        uint16_t((uint32_t(backGround->green) + foreGround->green) / 2),
        uint16_t((uint32_t(backGround->blue) + foreGround->blue) / 2) };
    if (depth <= 8) {
        // The nearest colour of the device must differ from both ends.
        PixelBuffer pb;
        pb.depth = depth;
        pb.table = (gd && *gd && (*gd)->gdPMap && *(*gd)->gdPMap) ? (*(*gd)->gdPMap)->pmTable : nullptr;
        Surface s(pb);
        uint32_t m = s.FromARGB(qb::qd::RGBToARGB(mid));
        // On a small table the midpoint may fall on the same index as one end, which would make
        // the gray indistinguishable from it.
        if (m == s.FromARGB(qb::qd::RGBToARGB(*backGround))
            || m == s.FromARGB(qb::qd::RGBToARGB(*foreGround)))
            return false;
        // The caller gets the table's actual colour, not the computed midpoint.
        mid = qb::qd::ARGBToRGB(s.ToARGB(m));
    }
    *foreGround = mid;
    return true;
}

CTabHandle GetCTable(short ctID)
{
    // The caller owns this copy and releases it with DisposeCTable; a failure is also left in the
    // error state as cRangeErr.
    CTabHandle t = NewStandardTableCopy(ctID);
    SetError(t ? OSErr(noErr) : OSErr(cRangeErr));
    return t;
}

void DisposeCTable(CTabHandle ctab)
{
    if (ctab)
        DisposeHandle(reinterpret_cast<Handle>(ctab));
}

long GetCTSeed()
{
    // The first call returns 1025 and each later one a number higher, so every call gives a fresh
    // seed.
    static long seed = 1024;
    return ++seed;
}

void CTabChanged(CTabHandle ctab)
{
    // Call this after editing a table's entries: the new seed lets code that compares seeds notice
    // the change.
    if (ctab && *ctab)
        (*ctab)->ctSeed = int32_t(GetCTSeed());
}

// Builds no table; it only resets the error state to noErr.
void MakeITable(CTabHandle, ITabHandle, short) { SetError(noErr); }

// The mode is shared by all ports, as is the highlight colour below; HiliteColor sets the current
// port's own colour instead.
UInt8 LMGetHiliteMode() { return G().hiliteMode; }
void LMSetHiliteMode(UInt8 value) { G().hiliteMode = value; }

void LMGetHiliteRGB(RGBColor* c)
{
    if (c)
        *c = G().hiliteRGB;
}

void LMSetHiliteRGB(const RGBColor* c)
{
    if (c)
        G().hiliteRGB = *c;
}
