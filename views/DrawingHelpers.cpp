/*
 * Draws relief by adding to or subtracting from the pixels already on screen, and keeps the
 * background pattern and shades that go with it. SetBackgroundPattern loads a pattern, renders it
 * offscreen to find its average-like base colour and a softened fill version, then replaces the
 * shared globals together. The bevel routines first ask whether the area is deep enough for colour
 * arithmetic, then set a shade mode, draw edges and reset the pen. Embossed text uses the shades
 * instead, so its look follows the last pattern set. The blank tests at the end are independent of
 * the drawing state.
 */
#include "views/DrawingHelpers.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/script.h"
#include "platform/images/graphics.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/charclass.h"
#include "views/Buttons.h"
#include "views/DrawingUtilities.h"

#include <algorithm>
#include <cstring>

// Both patterns are owned here: SetBackgroundPattern disposes of the old pair when it installs a
// new one, so other code must not hold on to these handles across that call.
PixPatHandle gBackgroundPixPat = nullptr;
PixPatHandle gBackgroundFillPat = nullptr;
// These starting values serve until ComputeShades first runs.
RGBColor gShadeBase { 0xDDDD, 0xDDDD, 0xDDDD };
RGBColor gShadeLight { 0xFFFF, 0xFFFF, 0xFFFF };
RGBColor gShadeDark { 0xBBBB, 0xBBBB, 0xBBBB };
RGBColor gShadeMidLight { 0xEEEE, 0xEEEE, 0xEEEE };
RGBColor gShadeMidDark { 0xCCCC, 0xCCCC, 0xCCCC };
RGBColor gShadeDeep { 0, 0, 0 };

namespace {

// Edges shift each colour component by a third of full scale, while the tint for flat areas shifts
// it by only a fifteenth.
constexpr RGBColor kBevelColour { 0x5555, 0x5555, 0x5555 };
constexpr RGBColor kTintColour { 0x1111, 0x1111, 0x1111 };
constexpr RGBColor kBlend40 { 0x6666, 0x6666, 0x6666 };
constexpr short kMaxPatternSide = 128;

// A rectangle on no active screen yields -1 and so also counts as too shallow.
bool DeepEnough(const Rect& r) { return GetMaxDepthForRect(r) >= 3; }

// Lighten (add-pin over white) or darken (subtract-pin over black) by the colour.
void ShadeMode(const RGBColor& colour, bool lighten)
{
    // The op colour is the limit at which the arithmetic stops. With 0x5555, a 0xDDDD component
    // lightens to 0xFFFF rather than wrapping round, and darkens to 0x8888.
    RGBColor op = lighten ? RGBColor { 0xFFFF, 0xFFFF, 0xFFFF } : RGBColor { 0, 0, 0 };
    OpColor(&op);
    RGBForeColor(&colour);
    PenMode(lighten ? addPin : subPin);
}

void Normal()
{
    // PenNormal resets the pen's size, mode and pattern but not the colour, so the foreground
    // needs its own reset.
    PenNormal();
    ForeColor(blackColor);
}

void Line(int h1, int v1, int h2, int v2)
{
    MoveTo(short(h1), short(v1));
    LineTo(short(h2), short(v2));
}

// The right and bottom edges of a rectangle (bevels draw them in the opposite mode).
void LowerEdges(const Rect& r, int j)
{
    // The pen hangs below and to the right of its point, hence the -1 to stay inside the
    // rectangle. The second line starts at right - 2 because the corner is already painted, and
    // painting it again would shade it twice.
    Line(r.right - 1, r.top + j, r.right - 1, r.bottom - 1);
    Line(r.right - 2, r.bottom - 1, r.left + j, r.bottom - 1);
}

void UpperEdges(const Rect& r, int k)
{
    // A k of 1 includes the bottom-left and top-right corner pixels, while 2 leaves them to
    // LowerEdges.
    Line(r.left, r.bottom - k, r.left, r.top);
    Line(r.left + 1, r.top, r.right - k, r.top);
}

// The sum is made in int and clamped before narrowing, so 0xDDDD + 0x5555 gives 0xFFFF instead of
// wrapping to 0x3332.
uint16_t Add(uint16_t c, int d) { return uint16_t(std::clamp(int(c) + d, 0, 0xFFFF)); }

// Releases an offscreen and restores the drawing world when the scope ends.
struct GWorldScope {
    GWorldScope() { GetGWorld(&savedPort, &savedDevice); }
    ~GWorldScope()
    {
        // The saved port returns first, so the world is not the current port when it is disposed
        // of.
        SetGWorld(savedPort, savedDevice);
        if (world)
            DisposeGWorld(world);
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GWorldPtr world = nullptr;
};

} // namespace

void ComputeShades(const RGBColor& base)
{
    gShadeBase = base;
    // From 0x8888 grey come light 0xDDDD, dark 0x3333, mid-light 0xB332, mid-dark 0x7332 and deep
    // 0x0A3D. Light and dark must be set first, since the other three are computed from them.
    gShadeLight = RGBColor { Add(base.red, 0x5555), Add(base.green, 0x5555), Add(base.blue, 0x5555) };
    gShadeDark = RGBColor { Add(base.red, -0x5555), Add(base.green, -0x5555), Add(base.blue, -0x5555) };
    auto mid = [](uint16_t a, uint16_t b) { return uint16_t((uint32_t(a) + b) / 2); };
    auto midDark = [](uint16_t d, uint16_t b) { return uint16_t((uint32_t(d) + 3 * uint32_t(b)) / 4); };
    gShadeMidLight = RGBColor { mid(base.red, gShadeLight.red), mid(base.green, gShadeLight.green),
        mid(base.blue, gShadeLight.blue) };
    gShadeMidDark = RGBColor { midDark(gShadeDark.red, base.red), midDark(gShadeDark.green, base.green),
        midDark(gShadeDark.blue, base.blue) };
    gShadeDeep = RGBColor { uint16_t(gShadeDark.red / 5), uint16_t(gShadeDark.green / 5),
        uint16_t(gShadeDark.blue / 5) };
}

void CopyPixMapRecord(PixMapHandle source, PixMapHandle destination)
{
    PixMap& s = **source;
    PixMap& d = **destination;
    // The destination keeps its own colour table handle. The record assignment would otherwise
    // replace it with the source's, and both pixel maps would then own one table.
    CTabHandle table = d.pmTable;
    d = s;
    d.baseAddr = nullptr;
    d.pmExt = nullptr;
    d.pmTable = table;
    if (s.pmTable && table) {
        Size size = GetHandleSize(reinterpret_cast<Handle>(s.pmTable));
        SetHandleSize(reinterpret_cast<Handle>(table), size);
        if (MemError() == noErr)
            std::memcpy(*table, *s.pmTable, size_t(size));
    }
}

PixPatHandle MakePixPatFromFile(const FSSpec& file)
{
    GraphicsImportComponent importer = nullptr;
    Rect natural {};
    // Declared outside the inner block because the pixels are copied out of the offscreen after
    // that block ends. The destructor also covers exits by a raised error.
    GWorldScope scope;
    {
        CanFailScope canFail;
        RaiseOnOSErr(GetGraphicsImporterForFile(&file, &importer));
        OSErr err = OSErr(GraphicsImportGetNaturalBounds(importer, &natural));
        // Large pictures are cropped, not scaled: 300 by 90 becomes 128 by 90, taken from the top
        // left.
        natural.right = short(natural.left + std::min<int>(natural.right - natural.left, kMaxPatternSide));
        natural.bottom = short(natural.top + std::min<int>(natural.bottom - natural.top, kMaxPatternSide));
        OffsetRect(&natural, short(-natural.left), short(-natural.top));
        if (err == noErr && (EmptyRect(&natural)))
            err = paramErr;
        if (err == noErr)
            err = NewGWorld(&scope.world, 32, &natural, nullptr, nullptr, 0);
        if (err == noErr) {
            SetGWorld(scope.world, nullptr);
            // A new offscreen has undefined contents, so it is erased in case the picture leaves
            // some pixels unpainted.
            EraseRect(&natural);
            GraphicsImportSetGWorld(importer, scope.world, nullptr);
            GraphicsImportSetBoundsRect(importer, &natural);
            err = OSErr(GraphicsImportDraw(importer));
        }
        // Errors are collected in err up to here so that the importer is closed before one is
        // raised.
        CloseComponent(importer);
        RaiseOnOSErr(err);
    }
    PixMapHandle map = GetGWorldPixMap(scope.world);
    PixPatHandle pattern = NewPixPat();
    RaiseOnNil(pattern);
    CopyPixMapRecord(map, (*pattern)->patMap);
    // Row bytes can include padding beyond the visible width. The whole rows are copied because
    // the pattern's pixel map took over the same row bytes.
    Size bytes = Size(GetPixRowBytes(map)) * (natural.bottom - natural.top);
    SetHandleSize((*pattern)->patData, bytes);
    if (MemError() != noErr) {
        DisposePixPat(pattern);
        RaiseError(memFullErr);
    }
    std::memcpy(*(*pattern)->patData, GetPixBaseAddr(map), size_t(bytes));
    // Tells QuickDraw that the data was altered directly, so it rebuilds any expanded copy it has
    // cached. The caller owns the returned pattern.
    PixPatChanged(pattern);
    return pattern;
}

OSErr SetBackgroundPattern(short patternID, const FSSpec* pictureFile)
{
    // The new pattern first: when it cannot be had, the one in use stays.
    PixPatHandle loaded = nullptr;
    if (pictureFile) {
        loaded = MakePixPatFromFile(*pictureFile);
    } else {
        loaded = GetPixPat(patternID);
        if (!loaded)
            RaiseError(ResError() != noErr ? OSErr(ResError()) : OSErr(resNotFound));
    }
    // Eight by eight is the size of a classic pattern, used when the pixel map gives no usable
    // bounds.
    Rect bounds { 0, 0, 8, 8 };
    if ((*loaded)->patMap)
        GetPixBounds((*loaded)->patMap, &bounds);
    OffsetRect(&bounds, short(-bounds.left), short(-bounds.top));
    if (EmptyRect(&bounds))
        bounds = Rect { 0, 0, 8, 8 };

    GWorldScope scope;
    OSErr err = NewGWorld(&scope.world, 32, &bounds, nullptr, nullptr, 0);
    if (err != noErr) {
        DisposePixPat(loaded);
        return err;
    }
    SetGWorld(scope.world, nullptr);
    FillCRect(&bounds, loaded);
    Rect onePixel { 0, 0, 1, 1 };
    const BitMap* bits = GetPortBitMapForCopyBits(scope.world);
    // Scales the whole pattern into the top-left pixel, whose colour then stands for the pattern
    // as a whole.
    CopyBits(bits, bits, &bounds, &onePixel, srcCopy, nullptr);
    RGBColor base;
    GetCPixel(0, 0, &base);
    // The pattern is painted again because the reduction overwrote pixel (0, 0).
    FillCRect(&bounds, loaded);
    // The limit is an average component of 0xE000: 0xDDDD grey is softened, 0xEEEE grey is left
    // alone.
    if (uint32_t(base.red) + base.green + base.blue < 3u * 0xE000) {
        // Not very light: every pixel moves 40 % of the way toward the base colour.
        OpColor(&kBlend40);
        RGBForeColor(&base);
        PenMode(blend);
        PaintRect(&bounds);
        PenNormal();
        ForeColor(blackColor);
    }
    // From here each early exit disposes of the patterns made so far, and the globals still hold
    // the old pair.
    PixPatHandle fill = NewPixPat();
    if (!fill) {
        DisposePixPat(loaded);
        return memFullErr;
    }
    PixMapHandle image = GetGWorldPixMap(scope.world);
    CopyPixMapRecord(image, (*fill)->patMap);
    Size bytes = Size(GetPixRowBytes(image)) * (bounds.bottom - bounds.top);
    SetHandleSize((*fill)->patData, bytes);
    if (MemError() != noErr) {
        DisposePixPat(fill);
        DisposePixPat(loaded);
        return memFullErr;
    }
    std::memcpy(*(*fill)->patData, GetPixBaseAddr(image), size_t(bytes));
    PixPatChanged(fill);

    // The shades change together with the patterns, never without them.
    ComputeShades(base);
    // The old pair goes only now, when no step that can fail remains.
    DisposePixPat(gBackgroundPixPat);
    DisposePixPat(gBackgroundFillPat);
    gBackgroundPixPat = loaded;
    gBackgroundFillPat = fill;
    CButton::RefreshButtonBackgrounds(); // none may keep the pattern just disposed of
    return noErr;
}

// ---- Bevels ----

void PaintShadedRect(const Rect& r)
{
    if (!DeepEnough(r))
        return;
    // Darkens what is underneath slightly, for instance 0xDDDD to 0xCCCC. On shallow screens
    // nothing is drawn.
    ShadeMode(kTintColour, false);
    PaintRect(&r);
    Normal();
}

void DrawBevelRect(const Rect& r, bool raised)
{
    if (!DeepEnough(r))
        return;
    // Light falls from the top left: a raised rectangle has light upper edges and dark lower ones,
    // a sunken one the reverse. Both shared corners belong to the upper edges.
    ShadeMode(kBevelColour, raised);
    UpperEdges(r, 1);
    ShadeMode(kBevelColour, !raised);
    Line(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
    Line(r.right - 2, r.bottom - 1, r.left + 1, r.bottom - 1);
    Normal();
}

void DrawBevelBox(const Rect& r, bool raised, short band)
{
    if (!DeepEnough(r)) {
        Normal();
        FrameRect(&r);
        return;
    }
    // One pixel of outer edge plus the band separates the two rectangles. With a small box the
    // inner one is empty and its edges are skipped.
    Rect inner = r;
    InsetRect(&inner, short(band + 1), short(band + 1));
    const bool hasInner = !EmptyRect(&inner);
    // k and j add up to 2, so each shared corner is painted by exactly one of the edge pairs: the
    // upper edges when raised, the lower ones when sunken.
    const int k = raised ? 1 : 2, j = raised ? 1 : 0;
    ShadeMode(kBevelColour, raised);
    UpperEdges(r, k);
    // The inner rectangle is lit opposite to the outer, which makes the band between them stand up
    // or sink as a frame.
    if (hasInner)
        LowerEdges(inner, j);
    ShadeMode(kBevelColour, !raised);
    if (hasInner)
        UpperEdges(inner, k);
    LowerEdges(r, j);
    if (band > 0) {
        Rect outer = r;
        InsetRect(&outer, 1, 1);
        RgnHandle ring = NewRgn(), hole = NewRgn();
        if (ring && hole) {
            RectRgn(ring, &outer);
            RectRgn(hole, &inner);
            // Cutting the inner rectangle out leaves a ring as wide as the band, clear of the edge
            // lines, so no pixel is shaded twice. Without memory for the regions the box merely
            // lacks its tint.
            DiffRgn(ring, hole, ring);
            ShadeMode(kTintColour, raised);
            PaintRgn(ring);
        }
        if (ring)
            DisposeRgn(ring);
        if (hole)
            DisposeRgn(hole);
    }
    Normal();
}

void DrawEmbossedString(ConstStr255Param text, const Rect& r, short h, short v)
{
    if (!DeepEnough(r)) {
        MoveTo(h, v);
        DrawString(text);
        return;
    }
    // With srcOr only the glyph pixels are painted, so the offset copies survive around the main
    // text, which must be drawn last to lie on top.
    TextMode(srcOr);
    RGBForeColor(&gShadeMidDark);
    MoveTo(short(h - 1), short(v - 1));
    DrawString(text);
    RGBForeColor(&gShadeMidLight);
    MoveTo(short(h + 1), short(v + 1));
    DrawString(text);
    RGBForeColor(&gShadeDeep);
    MoveTo(h, v);
    DrawString(text);
    Normal();
}

void DrawBevelLine(short startH, short startV, short endH, short endV, bool light, bool plain)
{
    // Depth is not tested here; the caller passes its verdict in plain, and the line is then solid
    // white or black.
    if (!gEnvFlags.HasColorQuickDraw() || plain) {
        Pattern p;
        PenPat(light ? GetQDGlobalsWhite(&p) : GetQDGlobalsBlack(&p));
    } else {
        ShadeMode(kBevelColour, light);
    }
    Line(startH, startV, endH, endV);
    Normal();
}

void SetShadeForeColour(const RGBColor& colour, bool halfway)
{
    if (!gEnvFlags.HasColorQuickDraw()) {
        ForeColor(blackColor);
        return;
    }
    // Halfway means the midpoint to white: 0x4444 becomes 0xA221. The colour stays set on return
    // for the caller's own drawing.
    RGBColor c = colour;
    if (halfway)
        c = RGBColor { uint16_t((uint32_t(c.red) + 0xFFFF) / 2), uint16_t((uint32_t(c.green) + 0xFFFF) / 2),
            uint16_t((uint32_t(c.blue) + 0xFFFF) / 2) };
    RGBForeColor(&c);
}

// ---- White space ----

bool IsBlankChar(unsigned char c) { return c == 9 || c == 13 || c == 32; }

bool IsWhiteSpaceAt(const char* text, long offset)
{
    // With a single script system a byte is a whole character and can be compared directly.
    // Otherwise it may be half of a two-byte character, so the Script Manager classifies it in
    // context. Line feed counts as white space here, though not in IsBlankChar.
    if (GetScriptManagerVariable(smEnabled) < 2) {
        unsigned char c = static_cast<unsigned char>(text[offset]);
        return c == 9 || c == 10 || c == 13 || c == 32;
    }
    short type = CharacterType(const_cast<char*>(text), short(offset), smSystemScript);
    return (type & smcTypeMask) == smCharPunct && (type & smcClassMask) == smPunctBlank;
}
