// Extension points of the drawing layer for the other platform services: pixel access and glyph
// masks (fonts), picture recording (pictures), ports over backend buffers (windows), screen
// devices (windows backends, tests) and the classic byte form of regions (pictures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/quickdraw/quickdraw.h"

// Note: inside namespace qb, `qd` names this namespace; write ::qd for the drawing globals.
namespace qb::qd {

// ---------------------------------------------------------------------------------------------
// Pixel access

// A view of a pixel buffer. `bounds` gives the local coordinates of its pixels: pixel (h, v) of
// the port is at byte row (v - bounds.top), column (h - bounds.left).
struct PixelBuffer {
    uint8_t* base = nullptr;
    int32_t rowBytes = 0;
    int16_t depth = 32;
    Rect bounds;
    CTabHandle table = nullptr; // for depths up to 8
};

// False when the port has no pixels (ports over the screen device, a purged world).
bool GetPortPixels(CGrafPtr port, PixelBuffer* out);
bool GetPixMapPixels(const PixMap* pm, PixelBuffer* out);
// The real stride of a pixel map (longRowBytes, else rowBytes & 0x3FFF).
int32_t PixMapRowBytes(const PixMap* pm);

// One pixel of any depth as 0xFFRRGGBB (out of bounds: white). Coordinates are local.
uint32_t ReadPixelARGB(const PixelBuffer& buf, int h, int v);
void WritePixelARGB(const PixelBuffer& buf, int h, int v, uint32_t argb); // nearest colour for indexed depths

// 16-bit colour <-> 32-bit pixel value.
constexpr uint32_t RGBToARGB(const RGBColor& c)
{
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}
constexpr RGBColor ARGBToRGB(uint32_t p)
{
    return RGBColor { uint16_t(((p >> 16) & 0xFF) * 0x101), uint16_t(((p >> 8) & 0xFF) * 0x101),
        uint16_t((p & 0xFF) * 0x101) };
}

// The area drawing into `port` may touch, in local coordinates: clip ∩ visible region ∩ the
// pixel map's bounds. Replaces dst.
void GetDrawingClip(CGrafPtr port, RgnHandle dst);

// The bounds of GetDrawingClip's area (an empty rectangle when nothing may be drawn), found
// without building a region when the clip and visible regions are rectangles.
Rect GetDrawingClipBounds(CGrafPtr port);

// Applies a transfer mode through an 8-bit coverage mask (0 = untouched, 255 = full), whose
// pixel (0, 0) lands on local point `at`, with the port's foreground and background colours.
// srcOr blends the foreground over the destination by coverage; srcCopy paints background under
// the foreground across the whole mask; srcXor inverts where coverage >= 128; srcBic blends
// toward the background; the arithmetic modes take the foreground as the source and are weighted
// by coverage. The drawing clip applies; the backend is told about the damage.
void DrawCoverageMask(
    CGrafPtr port, const uint8_t* mask, int32_t maskRowBytes, int width, int height, Point at, short mode);

// Coverage blended straight into a port's 32-bit pixels, for the modes that blend towards one
// colour (srcOr, srcBic, transparent) and srcCopy, within a drawing clip that is a rectangle:
// pixel for pixel what DrawCoverageMask gives for them, without a mask of the whole drawing.
struct DirectCoverage {
    uint8_t* base = nullptr; // the pixels: row v of local coordinates at base + (v - bounds.top) * rowBytes
    int32_t rowBytes = 0;
    Rect bounds {};
    Rect clip {}; // the drawing clip (local coordinates); nothing is drawn outside it
    uint32_t target = 0; // what full coverage gives (opaque ARGB)
    uint32_t background = 0; // what srcCopy paints where there is no coverage
    bool copy = false;
};

// False when the port, the mode or the clip need DrawCoverageMask.
bool PrepareDirectCoverage(CGrafPtr port, short mode, DirectCoverage* out);

// Blends width x height coverage bytes (rows rowBytes apart), whose pixel (0, 0) lands on local
// point `at`, towards the target within the clip (which a caller may narrow). The pixels with
// coverage are blended; the copy mode's background is FillDirect's to paint. Damage is not
// reported. With `padded`, each row may be read up to eight bytes past its width.
void BlendDirectCoverage(const DirectCoverage& dc, const uint8_t* cover, int32_t rowBytes, int width,
    int height, Point at, bool padded);

// A coverage image for BlendDirectCoverages: width x height bytes, rows rowBytes apart, each row
// readable eight bytes past its width, its pixel (0, 0) on local point `at`. `spread`, when
// given, is the same coverage as SpreadCoverage lays it out, which blends in fewer steps.
struct CoverageImage {
    const uint8_t* cover;
    int32_t rowBytes;
    int width, height;
    Point at;
    const uint8_t* spread = nullptr;
};

// Coverage laid out for the blend: each step of eight pixels of a row as 64 bytes, every pixel's
// coverage c paired with 255 - c for each colour channel and (0, 255) for alpha, so that covered
// pixels come out opaque as they do from the coverage itself (its pixels past the width leave
// their pixel as it was). Images up to kWidestSpread pixels wide have it where the machine has
// the blend that reads it; SpreadCoverageSize gives 0 for the others.
constexpr int kWidestSpread = 16;
size_t SpreadCoverageSize(int width, int height);
// Writes SpreadCoverageSize(width, height) bytes at `out` from width x height coverage bytes
// (rows rowBytes apart).
void SpreadCoverage(const uint8_t* cover, int32_t rowBytes, int width, int height, uint8_t* out);

// BlendDirectCoverage (padded) of each image in turn, in one call for many small images.
// `holds`, when given, is a box (local coordinates) that holds every image: when the clip holds
// it too, no image is cut.
void BlendDirectCoverages(
    const DirectCoverage& dc, const CoverageImage* images, size_t count, const Rect* holds = nullptr);

// Caps the vector blends the calls above take (0: four pixels a step, 1: eight) and returns the
// level now taken, which the machine may hold lower (for tests).
int CapBlendLevelForTesting(int level);

// Paints `r` (local coordinates) within the clip with an opaque ARGB colour.
void FillDirect(const DirectCoverage& dc, const Rect& r, uint32_t argb);

// Fills a region (local coordinates) of the port with a transfer mode, the way the shape calls
// do: `pat` null means the pen's pattern (pixel pattern or old-style), else the given pattern.
void FillRegionWithMode(CGrafPtr port, RgnHandle rgn, short mode, const Pattern* pat);

// Tells the port's backend that drawing touched `localRect`.
void NoteDamage(CGrafPtr port, const Rect& localRect);

// ---------------------------------------------------------------------------------------------
// Text drawing lives in platform/fonts; StdText and StdTxMeas forward to these hooks. drawText
// is called whether or not the pen is visible (pnVis < 0 hides it): it draws only when visible
// and always advances the pen, as the classic text bottleneck does.

struct TextHooks {
    void (*drawText)(CGrafPtr port, short byteCount, const void* text, Point numer, Point denom) = nullptr;
    short (*measureText)(
        CGrafPtr port, short byteCount, const void* text, Point* numer, Point* denom, FontInfo* info)
        = nullptr;
};
void SetTextHooks(const TextHooks& hooks);
const TextHooks& GetTextHooks();

// ---------------------------------------------------------------------------------------------
// Picture recording lives in platform/pictures. While a port's picSave is non-null, every standard
// bottleneck procedure tells the recorder about the primitive (in local coordinates, before
// drawing it as usual). The recorder reads the port's pen, fill, colour and text state itself.

class PictureRecorder {
public:
    virtual ~PictureRecorder() = default;
    virtual void Text(CGrafPtr port, short byteCount, const void* text, Point numer, Point denom) = 0;
    virtual void Line(CGrafPtr port, Point from, Point to) = 0;
    virtual void Rect(CGrafPtr port, GrafVerb verb, const ::Rect& r) = 0;
    virtual void RRect(CGrafPtr port, GrafVerb verb, const ::Rect& r, short ovalWidth, short ovalHeight) = 0;
    virtual void Oval(CGrafPtr port, GrafVerb verb, const ::Rect& r) = 0;
    virtual void Arc(CGrafPtr port, GrafVerb verb, const ::Rect& r, short startAngle, short arcAngle) = 0;
    virtual void Poly(CGrafPtr port, GrafVerb verb, PolyHandle poly) = 0;
    virtual void Rgn(CGrafPtr port, GrafVerb verb, RgnHandle rgn) = 0;
    virtual void Bits(CGrafPtr port, const BitMap* srcBits, const ::Rect& srcRect, const ::Rect& dstRect,
        short mode, RgnHandle maskRgn)
        = 0;
    virtual void Comment(CGrafPtr port, short kind, short dataSize, Handle dataHandle) = 0;
};
void SetPictureRecorder(PictureRecorder* recorder);
PictureRecorder* GetPictureRecorder();

// ---------------------------------------------------------------------------------------------
// Ports over backend-owned pixels (window back buffers)

// Opens `port` (storage owned by the caller, e.g. inside a window record) over an external
// 32-bit buffer of width x height pixels; portRect = (0, 0, width, height), origin (0, 0).
void OpenPortOverBuffer(CGrafPtr port, void* pixels, int32_t rowBytes, short width, short height);
// Points the port at a new buffer (after a resize). The origin is kept; portRect and the visible
// region are resized to the new buffer; the clip region is left alone.
void SetPortBuffer(CGrafPtr port, void* pixels, int32_t rowBytes, short width, short height);
// The global position of buffer pixel (0, 0) (window moves).
void SetPortGlobalOffset(CGrafPtr port, Point globalOffset);

// Called from ClosePort, DisposePort and DisposeGWorld before the port's storage goes.
using PortCloseProc = void (*)(CGrafPtr port);
void AddPortCloseListener(PortCloseProc proc);

// ---------------------------------------------------------------------------------------------
// Screen devices (headless default: one 1280 x 1024 device at 32 bits)

struct ScreenDesc {
    ::Rect bounds;
    ::Rect workArea; // empty: the whole bounds
};
void SetScreens(const std::vector<ScreenDesc>& screens, size_t mainIndex);
// Test hook: every device reports this depth (1 or 2 exercises the monochrome branches); 0 resets.
void SetReportedDepthForTesting(short depth);

// ---------------------------------------------------------------------------------------------
// Regions

// The pixman region behind a region handle (local coordinates), for callers that walk its boxes.
pixman_region32* RegionShape(RgnHandle rgn);
// Test hook: how many boxes regions were built from or carried through an inset (shapes being
// drawn, mostly) since the last call, which starts the count again. Shows that drawing work
// follows the drawing clip.
size_t TakeRegionBoxWorkForTesting();
// Classic stored form: rgnSize, rgnBBox, then for non-rectangular regions the inversion rows
// (v, h..., 0x7FFF) ended by 0x7FFF. Big-endian.
std::vector<uint8_t> RegionToClassicBytes(RgnHandle rgn);
// Parses the classic form; bad sizes, unsorted or unterminated data give rgnTooBigErr / paramErr
// and leave dst empty.
OSErr RegionFromClassicBytes(const uint8_t* data, size_t size, RgnHandle dst);

// The pixel map behind a bit map argument of CopyBits: a port's pixel map (rowBytes 0xC000),
// a pixel map (0x8000), or a one-bit bit map described in `scratch`.
const PixMap* ResolveBits(const BitMap* bits, PixMap* scratch);

} // namespace qb::qd
