// Layer start-up, the drawing globals, ports and their state: origin, clip and visible regions,
// pen, text state, accessors and ports over backend buffers.
#include <algorithm>
#include <new>

#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

// The classic arrow: a slanted arrow with a one-pixel white outline; hot spot at its tip.
QDGlobals qd {
    .randSeed = 1,
    .screenBits = BitMap { nullptr, 0, Rect { 0, 0, 1024, 1280 } },
    .arrow = Cursor { { 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00,
                          0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000 },
        { int16_t(0xC000), int16_t(0xE000), int16_t(0xF000), int16_t(0xF800), int16_t(0xFC00),
            int16_t(0xFE00), int16_t(0xFF00), int16_t(0xFF80), int16_t(0xFFC0), int16_t(0xFFE0),
            int16_t(0xFE00), int16_t(0xEF00), int16_t(0xCF00), int16_t(0x8780), int16_t(0x0780),
            int16_t(0x0380) },
        Point { 1, 1 } },
    .dkGray = Pattern { { 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD } },
    .ltGray = Pattern { { 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22 } },
    .gray = Pattern { { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 } },
    .black = Pattern { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } },
    .white = Pattern { { 0, 0, 0, 0, 0, 0, 0, 0 } },
    .thePort = nullptr,
};

namespace qb::qd::detail {

// The shared state is built by whichever call comes first, so even SetError or QDError can trigger
// device set-up. It lives on the heap and stays at one address, which lets callers hold the
// reference.
Globals& G()
{
    // Set before the devices are made: making them uses regions, which report through here.
    static Globals* g = nullptr;
    if (!g) {
        g = new Globals();
        InitDevices(*g);
    }
    return *g;
}

// Only the latest result is kept, so passing noErr wipes an earlier failure.
void SetError(OSErr err) { G().lastError = err; }

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

namespace {

// The widest rectangle 16-bit coordinates allow, used as a clip that restricts nothing.
constexpr Rect kWideOpen { kMinSInt16, kMinSInt16, kMaxSInt16, kMaxSInt16 };

// In a port's portBits, baseAddr holds the pixel map handle rather than a pixel address, and
// kPortBitsFlag marks that form. The bounds are a copy, so this must run again after the port's
// pixel map or its bounds change.
void SyncPortBits(GrafPtr port)
{
    port->portBits.baseAddr = reinterpret_cast<Ptr>(port->portPixMap);
    port->portBits.rowBytes = kPortBitsFlag;
    port->portBits.bounds = (port->portPixMap && *port->portPixMap) ? (*port->portPixMap)->bounds : Rect {};
}

// Every field back to the classic defaults; the backend hooks are kept.
void ResetPortFields(GrafPtr port)
{
    // The assignment below replaces the whole record, so whatever must survive is held in locals.
    // The pixel map and region handles are not kept here; InitCPort, which needs them, saves them
    // itself.
    QDDamageProcPtr damage = port->damageProc;
    QDFlushProcPtr flush = port->flushProc;
    uintptr_t refCon = port->backendRefCon;
    static_cast<GrafPort&>(*port) = GrafPort {};
    port->damageProc = damage;
    port->flushProc = flush;
    port->backendRefCon = refCon;
    port->pnPat = ::qd.black;
    port->bkPat = ::qd.white;
    port->fillPat = ::qd.black;
    port->rgbHiliteColor = G().hiliteRGB;
}

} // namespace

// The pointer argument is ignored. The call merely makes start-up happen now instead of on first
// use.
void InitGraf(void*) { (void)G(); }

// Reading the error does not clear it.
OSErr QDError() { return G().lastError; }

long Random()
{
    // Park and Miller's minimal standard generator, as the classic one.
    uint64_t seed = uint64_t(uint32_t(::qd.randSeed)) & 0x7FFFFFFF;
    // Zero would multiply to zero for ever, so it is treated as one.
    if (seed == 0)
        seed = 1;
    // The product needs 64 bits, being up to 31 bits times 16807. From a seed of 1 the next seeds
    // are 16807 and 282475249, whose low 16 bits return 16807 and 15089.
    seed = (seed * 16807) % 0x7FFFFFFF;
    ::qd.randSeed = long(seed);
    int16_t r = int16_t(seed & 0xFFFF);
    // -32768 is turned into 0, so results run from -32767 to 32767.
    return r == kMinSInt16 ? 0 : r;
}

// This is for a port that holds nothing yet: its fields are overwritten without disposing of old
// handles. To reset a port that is already open, use InitCPort. The port becomes the current one.
void OpenCPort(CGrafPtr port)
{
    if (!port)
        return;
    Globals& g = G();
    ResetPortFields(port);
    // Ports start on the main screen's description (no pixels), whatever device is current, so
    // a new port never aliases an offscreen world's pixels.
    GDHandle dev = g.mainDevice;
    const PixMap* model = (dev && *dev && (*dev)->gdPMap) ? *(*dev)->gdPMap : nullptr;
    port->portPixMap = NewPixMapLike(model);
    // NewPixMapLike clears the address, so the main device's is put back. The port then refers to
    // those pixels without owning them.
    if (port->portPixMap && model)
        (*port->portPixMap)->baseAddr = model->baseAddr;
    // The bounds are copied out because the region calls below may allocate and so move the pixel
    // map record; a pointer into it would not do.
    Rect bounds = port->portPixMap ? (*port->portPixMap)->bounds : Rect {};
    port->portRect = bounds;
    port->visRgn = NewRgn();
    RectRgn(port->visRgn, &bounds);
    port->clipRgn = NewRgn();
    RectRgn(port->clipRgn, &kWideOpen);
    SyncPortBits(port);
    SetPort(port);
}

// This restores the defaults of an open port but keeps its pixel map and both region handles,
// rewriting the regions in place. A null visRgn marks a port that is not open, and nothing is done
// then.
void InitCPort(CGrafPtr port)
{
    if (!port || !port->visRgn)
        return;
    PixMapHandle pm = port->portPixMap;
    RgnHandle vis = port->visRgn, clip = port->clipRgn;
    ResetPortFields(port);
    port->portPixMap = pm;
    port->visRgn = vis;
    port->clipRgn = clip;
    Rect bounds = (pm && *pm) ? (*pm)->bounds : Rect {};
    port->portRect = bounds;
    RectRgn(vis, &bounds);
    RectRgn(clip, &kWideOpen);
    SyncPortBits(port);
    SetPort(port);
}

void OpenPort(GrafPtr port) { OpenCPort(port); }
void InitPort(GrafPtr port) { InitCPort(port); }

// The port's own storage is left to the caller. Handles are nulled after disposal, so IsValidPort
// answers false and InitCPort refuses the port from then on.
void CloseCPort(CGrafPtr port)
{
    if (!port)
        return;
    // Listeners run first, while the regions and pixel map still exist for them to look at. A
    // listener must not add another one from here, as growing the list would invalidate this loop.
    for (PortCloseProc p : G().closers)
        p(port);
    DisposeRgn(port->visRgn);
    DisposeRgn(port->clipRgn);
    port->visRgn = port->clipRgn = nullptr;
    if (port->portPixMap) {
        DisposePixMap(port->portPixMap);
        port->portPixMap = nullptr;
    }
    AbandonRecordings(port);
    SyncPortBits(port);
    // Otherwise the drawing calls that go through the current port would keep working on a closed
    // one.
    if (::qd.thePort == port)
        ::qd.thePort = nullptr;
}

void ClosePort(GrafPtr port) { CloseCPort(port); }

CGrafPtr CreateNewPort()
{
    // The nothrow form turns lack of memory into a null result and memFullErr instead of an
    // exception.
    auto* port = new (std::nothrow) GrafPort();
    if (!port) {
        SetError(memFullErr);
        return nullptr;
    }
    // OpenCPort makes its port current, so the old one is remembered to undo that.
    GrafPtr save = ::qd.thePort;
    OpenCPort(port);
    ::qd.thePort = save; // CreateNewPort leaves the current port alone
    return port;
}

// Only for ports from CreateNewPort, since the record is deleted. A port in the caller's own
// storage is ended with CloseCPort.
void DisposePort(CGrafPtr port)
{
    if (!port)
        return;
    CloseCPort(port);
    delete port;
}

void SetPort(GrafPtr port) { ::qd.thePort = port; }

void GetPort(GrafPtr* port)
{
    if (port)
        *port = ::qd.thePort;
}

GrafPtr GetQDGlobalsThePort() { return ::qd.thePort; }

// The result says whether the current port really changed, so a caller can skip swapping back. The
// old port may be declined by passing null.
Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort)
{
    GrafPtr old = ::qd.thePort;
    if (outOldPort)
        *outOldPort = old;
    ::qd.thePort = inNewPort;
    return old != inNewPort;
}

// The port rectangle, pixel map bounds and visible region shift together, so the same pixels get
// new coordinates and nothing moves on screen. With bounds.left at -100, local 0 is 100 pixels in;
// after SetOrigin(20, 0) the bounds start at -80 and local 20 is that same pixel. The clip region
// is not shifted and keeps its old numbers.
void SetOrigin(short h, short v)
{
    GrafPtr port = ThePort();
    if (!port)
        return;
    short dh = short(h - port->portRect.left), dv = short(v - port->portRect.top);
    if (dh == 0 && dv == 0)
        return;
    OffsetRect(&port->portRect, dh, dv);
    if (port->portPixMap && *port->portPixMap)
        OffsetRect(&(*port->portPixMap)->bounds, dh, dv);
    OffsetRgn(port->visRgn, dh, dv);
    SyncPortBits(port);
}

// Only the port rectangle changes; the visible region and the pixel map keep their extent.
void PortSize(short width, short height)
{
    GrafPtr port = ThePort();
    if (!port)
        return;
    port->portRect.right = short(port->portRect.left + width);
    port->portRect.bottom = short(port->portRect.top + height);
}

// The port's top left corner ends up at the given global point. This is LocalToGlobal solved for
// the bounds: with portRect.left and the offset at 0, a leftGlobal of 50 gives bounds.left -50,
// and 0 - (-50) is 50 again. Local coordinates do not change.
void MovePortTo(short leftGlobal, short topGlobal)
{
    GrafPtr port = ThePort();
    if (!port || !port->portPixMap || !*port->portPixMap)
        return;
    Rect& b = (*port->portPixMap)->bounds;
    short newLeft = short(port->portRect.left + port->globalOffset.h - leftGlobal);
    short newTop = short(port->portRect.top + port->globalOffset.v - topGlobal);
    // Shifting by the difference moves the bounds while keeping their size.
    OffsetRect(&b, short(newLeft - b.left), short(newTop - b.top));
    SyncPortBits(port);
}

// The current port is pointed at the pixels bm describes without taking them over; they must
// outlast the port's use of them. The port's colour table stays, and so do portRect and both
// regions.
void SetPortBits(const BitMap* bm)
{
    GrafPtr port = ThePort();
    if (!port || !bm || !port->portPixMap || !*port->portPixMap)
        return;
    PixMap scratch;
    const PixMap* src = ResolveBits(bm, &scratch);
    if (!src)
        return;
    PixMap& pm = **port->portPixMap;
    CTabHandle keep = pm.pmTable;
    pm.baseAddr = src->baseAddr;
    // Whatever flags the source had are masked off, leaving the 14-bit row size, and the pixel map
    // flag is set anew.
    pm.rowBytes = int16_t((src->rowBytes & 0x3FFF) | kPixMapFlag);
    pm.longRowBytes = src->longRowBytes;
    pm.bounds = src->bounds;
    pm.pixelSize = src->pixelSize;
    pm.pixelType = src->pixelType;
    pm.cmpCount = src->cmpCount;
    pm.cmpSize = src->cmpSize;
    pm.pmTable = keep;
    port->ownsPixMap = false;
    SyncPortBits(port);
}

void SetPortPix(PixMapHandle pm)
{
    GrafPtr port = ThePort();
    if (!port || !pm || !*pm)
        return;
    SetPortBits(static_cast<const BitMap*>(*pm));
    // SetPortBits leaves the table alone, so indexed pixels still need the colours that belong to
    // them. Direct pixels do not, and the port then keeps the table it had.
    if (port->portPixMap && *port->portPixMap && (*pm)->pixelSize <= 8) {
        PixMap& dst = **port->portPixMap;
        if (dst.pmTable)
            DisposeCTable(dst.pmTable);
        // Clearing the field first means that a failed copy leaves null here rather than a handle
        // already disposed.
        dst.pmTable = nullptr;
        if ((*pm)->pmTable) {
            Handle copy = reinterpret_cast<Handle>((*pm)->pmTable);
            if (HandToHand(&copy) == noErr)
                dst.pmTable = reinterpret_cast<CTabHandle>(copy);
        }
    }
}

void ClipRect(const Rect* r)
{
    GrafPtr port = ThePort();
    if (port && r)
        RectRgn(port->clipRgn, r);
}

void GetClip(RgnHandle rgn)
{
    GrafPtr port = ThePort();
    if (port)
        CopyRgn(port->clipRgn, rgn);
}

// The region is copied into the port's own handle, so the caller keeps rgn and may change or
// dispose of it afterwards. ClipRect and GetClip likewise leave the port's handle in place.
void SetClip(RgnHandle rgn)
{
    GrafPtr port = ThePort();
    if (port)
        CopyRgn(rgn, port->clipRgn);
}

// Subtracting the bounds' corner gives the position within the pixels, and globalOffset carries
// that to the screen. With bounds.left -10 and an offset of 100, local 5 becomes 5 + 10 + 100 =
// 115. Without a pixel map the point is left as it was.
void LocalToGlobal(Point* pt)
{
    GrafPtr port = ThePort();
    if (!port || !pt || !port->portPixMap || !*port->portPixMap)
        return;
    const Rect& b = (*port->portPixMap)->bounds;
    pt->h = short(pt->h - b.left + port->globalOffset.h);
    pt->v = short(pt->v - b.top + port->globalOffset.v);
}

// The exact inverse of LocalToGlobal: in its example 115 - 10 - 100 gives 5 again.
void GlobalToLocal(Point* pt)
{
    GrafPtr port = ThePort();
    if (!port || !pt || !port->portPixMap || !*port->portPixMap)
        return;
    const Rect& b = (*port->portPixMap)->bounds;
    pt->h = short(pt->h + b.left - port->globalOffset.h);
    pt->v = short(pt->v + b.top - port->globalOffset.v);
}

// ---- Port accessors

Rect* GetPortBounds(CGrafPtr port, Rect* rect)
{
    // A null port yields an empty rectangle here, whereas the colour and pen getters further down
    // leave the caller's value unchanged.
    if (rect)
        *rect = port ? port->portRect : Rect {};
    return rect;
}

// Only the rectangle is replaced; the visible region and pixel map bounds do not follow.
void SetPortBounds(CGrafPtr port, const Rect* rect)
{
    if (port && rect)
        port->portRect = *rect;
}

PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? port->portPixMap : nullptr; }

// The result points into the port, so it lasts no longer than the port does. Its baseAddr is the
// disguised pixel map handle and not an address to read pixels from.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port)
{
    if (!port)
        return nullptr;
    // Bounds may have been changed through the pixel map handle since the last sync, so the copy
    // is refreshed first.
    SyncPortBits(port);
    return &port->portBits;
}

RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn)
{
    if (port)
        CopyRgn(port->visRgn, visRgn);
    return visRgn;
}

// The contents are copied, so the port's region handle stays the same and the caller still owns
// visRgn.
void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn)
{
    if (port)
        CopyRgn(visRgn, port->visRgn);
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn)
{
    if (port)
        CopyRgn(port->clipRgn, clipRgn);
    return clipRgn;
}

void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn)
{
    if (port)
        CopyRgn(clipRgn, port->clipRgn);
}

RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* c)
{
    if (c && port)
        *c = port->rgbFgColor;
    return c;
}

RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* c)
{
    if (c && port)
        *c = port->rgbBkColor;
    return c;
}

RGBColor* GetPortOpColor(CGrafPtr port, RGBColor* c)
{
    if (c && port)
        *c = port->rgbOpColor;
    return c;
}

RGBColor* GetPortHiliteColor(CGrafPtr port, RGBColor* c)
{
    if (c && port)
        *c = port->rgbHiliteColor;
    return c;
}

namespace {

// A port pattern has two forms, and the pixel pattern wins over the 8-byte one when both are
// there. The old form changes only the type and pat1Data, leaving any map and data in dst. The
// destination is the caller's and must already exist.
PixPatHandle CopyPortPattern(PixPatHandle src, const Pattern& old, PixPatHandle dst)
{
    if (!dst || !*dst)
        return dst;
    if (src && *src) {
        CopyPixPat(src, dst);
    } else {
        (*dst)->patType = kOldPattern;
        (*dst)->pat1Data = old;
    }
    return dst;
}

} // namespace

PixPatHandle GetPortBackPixPat(CGrafPtr port, PixPatHandle pp)
{
    return port ? CopyPortPattern(port->bkPixPat, port->bkPat, pp) : pp;
}

PixPatHandle GetPortPenPixPat(CGrafPtr port, PixPatHandle pp)
{
    return port ? CopyPortPattern(port->pnPixPat, port->pnPat, pp) : pp;
}

PixPatHandle GetPortFillPixPat(CGrafPtr port, PixPatHandle pp)
{
    return port ? CopyPortPattern(port->fillPixPat, port->fillPat, pp) : pp;
}

short GetPortTextFont(CGrafPtr port) { return port ? port->txFont : 0; }
Style GetPortTextFace(CGrafPtr port) { return port ? port->txFace : Style(0); }
short GetPortTextMode(CGrafPtr port) { return port ? port->txMode : 0; }
short GetPortTextSize(CGrafPtr port) { return port ? port->txSize : 0; }
// The value is in 4.12 fixed point, as CharExtra stores it, and not the 16.16 number given there.
short GetPortChExtra(CGrafPtr port) { return port ? port->chExtra : 0; }
Fixed GetPortSpExtra(CGrafPtr port) { return port ? port->spExtra : 0; }
short GetPortFracHPenLocation(CGrafPtr port) { return port ? port->pnLocHFrac : 0; }
short GetPortPenVisibility(CGrafPtr port) { return port ? port->pnVis : 0; }

Point* GetPortPenSize(CGrafPtr port, Point* penSize)
{
    if (penSize && port)
        *penSize = port->pnSize;
    return penSize;
}

SInt32 GetPortPenMode(CGrafPtr port) { return port ? port->pnMode : 0; }

Point* GetPortPenLocation(CGrafPtr port, Point* loc)
{
    if (loc && port)
        *loc = port->pnLoc;
    return loc;
}

CQDProcsPtr GetPortGrafProcs(CGrafPtr port) { return port ? port->grafProcs : nullptr; }

void SetPortGrafProcs(CGrafPtr port, CQDProcsPtr procs)
{
    if (port)
        port->grafProcs = procs;
}

short GetPortDepth(CGrafPtr port)
{
    return (port && port->portPixMap && *port->portPixMap) ? (*port->portPixMap)->pixelSize : 0;
}

Boolean IsPortRegionBeingDefined(CGrafPtr port) { return port && port->rgnSave; }
Boolean IsPortPictureBeingDefined(CGrafPtr port) { return port && port->picSave; }
Boolean IsPortPolyBeingDefined(CGrafPtr port) { return port && port->polySave; }
Boolean IsPortOffscreen(CGrafPtr port) { return port && port->isOffscreen; }
// Both top bits of the version must be set: 0xC000 passes and 0x8000 does not. The cast keeps sign
// extension out of the comparison.
Boolean IsPortColor(CGrafPtr port) { return port && (uint16_t(port->portVersion) & 0xC000) == 0xC000; }
// This tells an open port from a closed one by its handles. It reads the record, so it cannot be
// used on a port that DisposePort has deleted.
Boolean IsValidPort(CGrafPtr port) { return port && port->visRgn && port->clipRgn && port->portPixMap; }

void SetPortTextFont(CGrafPtr port, short txFont)
{
    if (port)
        port->txFont = txFont;
}

void SetPortTextFace(CGrafPtr port, StyleParameter face)
{
    if (port)
        port->txFace = Style(face);
}

void SetPortTextSize(CGrafPtr port, short txSize)
{
    if (port)
        port->txSize = txSize;
}

void SetPortTextMode(CGrafPtr port, short mode)
{
    if (port)
        port->txMode = mode;
}

void SetPortOpColor(CGrafPtr port, const RGBColor* c)
{
    if (port && c)
        port->rgbOpColor = *c;
}

void SetPortPenSize(CGrafPtr port, Point penSize)
{
    if (port)
        port->pnSize = penSize;
}

void SetPortPenMode(CGrafPtr port, SInt32 penMode)
{
    // Only 16 bits are stored, though the parameter and the getter are 32 bits wide.
    if (port)
        port->pnMode = int16_t(penMode);
}

// The handle is stored without a copy, and the previous one is not disposed, so the caller owns
// both. Null makes GetPortPenPixPat fall back to the 8-byte pattern. Unlike PenPixPat, this does
// not unpack a pattern of the old type.
void SetPortPenPixPat(CGrafPtr port, PixPatHandle pp)
{
    if (port)
        port->pnPixPat = pp;
}

void SetPortFillPixPat(CGrafPtr port, PixPatHandle pp)
{
    if (port)
        port->fillPixPat = pp;
}

// The ownership rule is the same as for the pen: the port borrows the handle.
void SetPortBackPixPat(CGrafPtr port, PixPatHandle pp)
{
    if (port)
        port->bkPixPat = pp;
}

void SetPortFracHPenLocation(CGrafPtr port, short frac)
{
    if (port)
        port->pnLocHFrac = frac;
}

// ---- Drawing globals

BitMap* GetQDGlobalsScreenBits(BitMap* screenBits)
{
    (void)G();
    if (screenBits)
        *screenBits = ::qd.screenBits;
    return screenBits;
}

Cursor* GetQDGlobalsArrow(Cursor* arrow)
{
    if (arrow)
        *arrow = ::qd.arrow;
    return arrow;
}

// Each use makes a getter that copies one pattern of the drawing globals and returns its argument,
// so a null pointer simply comes back. The field must name a Pattern member.
#define QB_PATTERN_GETTER(Name, field)                                                                       \
    Pattern* Name(Pattern* pat)                                                                              \
    {                                                                                                        \
        if (pat)                                                                                             \
            *pat = ::qd.field;                                                                               \
        return pat;                                                                                          \
    }
QB_PATTERN_GETTER(GetQDGlobalsDarkGray, dkGray)
QB_PATTERN_GETTER(GetQDGlobalsLightGray, ltGray)
QB_PATTERN_GETTER(GetQDGlobalsGray, gray)
QB_PATTERN_GETTER(GetQDGlobalsBlack, black)
QB_PATTERN_GETTER(GetQDGlobalsWhite, white)
#undef QB_PATTERN_GETTER

long GetQDGlobalsRandomSeed() { return ::qd.randSeed; }
// Setting the same seed replays the same sequence from Random; a seed of 0 gives the sequence of
// 1.
void SetQDGlobalsRandomSeed(long seed) { ::qd.randSeed = seed; }

// ---- Text state

void TextFont(short font)
{
    // As with the other setters here, the value goes unchecked into the current port, and without
    // a port the call does nothing.
    if (GrafPtr p = ThePort())
        p->txFont = font;
}

void TextFace(StyleParameter face)
{
    if (GrafPtr p = ThePort())
        p->txFace = Style(face);
}

void TextMode(short mode)
{
    if (GrafPtr p = ThePort())
        p->txMode = mode;
}

void TextSize(short size)
{
    if (GrafPtr p = ThePort())
        p->txSize = size;
}

void SpaceExtra(Fixed extra)
{
    if (GrafPtr p = ThePort())
        p->spExtra = extra;
}

void CharExtra(Fixed extra)
{
    // Dropping 4 of the 16 fraction bits turns 1.0 from 0x10000 into 0x1000. From 8.0 upwards the
    // value no longer fits 16 bits, hence the clamp.
    if (GrafPtr p = ThePort())
        p->chExtra = Clamp16(extra >> 4); // kept as 4.12
}

// ---- Pen

void HidePen()
{
    // Visibility is a counter, so calls nest: after two HidePen calls it takes two ShowPen calls
    // to get back to the former level.
    if (GrafPtr p = ThePort())
        --p->pnVis;
}

void ShowPen()
{
    if (GrafPtr p = ThePort())
        ++p->pnVis;
}

void GetPen(Point* pt)
{
    GrafPtr p = ThePort();
    if (p && pt)
        *pt = p->pnLoc;
}

// The record has no place for a pixel pattern, so a colour pen does not survive a round trip
// through SetPenState.
void GetPenState(PenState* s)
{
    GrafPtr p = ThePort();
    if (!p || !s)
        return;
    s->pnLoc = p->pnLoc;
    s->pnSize = p->pnSize;
    s->pnMode = p->pnMode;
    s->pnPat = p->pnPat;
}

void SetPenState(const PenState* s)
{
    GrafPtr p = ThePort();
    if (!p || !s)
        return;
    p->pnLoc = s->pnLoc;
    p->pnSize = s->pnSize;
    p->pnMode = s->pnMode;
    p->pnPat = s->pnPat;
    // A pixel pattern left here would take precedence over the restored pnPat.
    p->pnPixPat = nullptr;
}

void PenSize(short width, short height)
{
    // Point lists the vertical part first, so height goes before width.
    if (GrafPtr p = ThePort())
        p->pnSize = Point { height, width };
}

void PenMode(short mode)
{
    if (GrafPtr p = ThePort())
        p->pnMode = mode;
}

void PenPat(const Pattern* pat)
{
    GrafPtr p = ThePort();
    if (!p || !pat)
        return;
    p->pnPat = *pat;
    p->pnPixPat = nullptr;
}

// Size, mode and pattern are reset, while the pen's location and visibility count stay as they
// are.
void PenNormal()
{
    GrafPtr p = ThePort();
    if (!p)
        return;
    p->pnSize = Point { 1, 1 };
    p->pnMode = patCopy;
    p->pnPat = ::qd.black;
    p->pnPixPat = nullptr;
}

// Setting the 8-byte background also drops any pixel pattern, which would otherwise hide it.
void BackPat(const Pattern* pat)
{
    GrafPtr p = ThePort();
    if (!p || !pat)
        return;
    p->bkPat = *pat;
    p->bkPixPat = nullptr;
}

// An old-type pattern is unpacked into the port, so its handle is not needed afterwards. Otherwise
// the port keeps the handle itself, and the pattern must live for as long as the port uses it.
void PenPixPat(PixPatHandle pp)
{
    GrafPtr p = ThePort();
    if (!p || !pp || !*pp)
        return;
    if ((*pp)->patType == kOldPattern) {
        p->pnPat = (*pp)->pat1Data;
        p->pnPixPat = nullptr;
    } else {
        p->pnPixPat = pp;
    }
}

// The background follows the same rule as PenPixPat, with copied bytes for the old type and a
// borrowed handle for the rest.
void BackPixPat(PixPatHandle pp)
{
    GrafPtr p = ThePort();
    if (!p || !pp || !*pp)
        return;
    if ((*pp)->patType == kOldPattern) {
        p->bkPat = (*pp)->pat1Data;
        p->bkPixPat = nullptr;
    } else {
        p->bkPixPat = pp;
    }
}

// The string starts with its length byte, and two digits make one byte. The caller must provide
// room for half the digit count, rounded up, as no size is passed.
void StuffHex(void* thingPtr, ConstStr255Param s)
{
    if (!thingPtr || !s)
        return;
    auto* out = static_cast<uint8_t*>(thingPtr);
    int n = s[0];
    auto nib = [](unsigned char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // Characters that are not hex digits, spaces included, count as zero and still take up a
        // place.
        return 0;
    };
    for (int i = 0; i + 1 < n + 1; i += 2) {
        int hi = nib(s[1 + i]);
        // An odd last digit fills the high half and leaves the low half zero: the digits 1A2 give
        // the bytes 1A and 20.
        int lo = (i + 1 < n) ? nib(s[2 + i]) : 0;
        out[i / 2] = uint8_t((hi << 4) | lo);
    }
}

// ---- Ports over backend buffers

namespace qb::qd {

// The opened port stays current, as OpenCPort makes it so. The pixels remain the caller's and must
// outlast the port's use of them.
void OpenPortOverBuffer(CGrafPtr port, void* pixels, int32_t rowBytes, short width, short height)
{
    if (!port)
        return;
    OpenCPort(port);
    SetPortBuffer(port, pixels, rowBytes, width, height);
    // SetPortBuffer keeps the corner the port already has, which here came from the main screen.
    // Rectangle, visible region and bounds are therefore set again to start at 0, 0.
    Rect r { 0, 0, height, width };
    port->portRect = r;
    RectRgn(port->visRgn, &r);
    if (port->portPixMap && *port->portPixMap)
        (*port->portPixMap)->bounds = r;
    SyncPortBits(port);
}

// This swaps the pixels under an open port, for instance after a resize, and keeps its origin:
// with left at 20, a width of 100 puts right at 120. Pixels are taken to be 32-bit direct. The
// visible region becomes the whole port rectangle, while the clip is left alone.
void SetPortBuffer(CGrafPtr port, void* pixels, int32_t rowBytes, short width, short height)
{
    if (!port || !port->portPixMap || !*port->portPixMap)
        return;
    PixMap& pm = **port->portPixMap;
    pm.baseAddr = static_cast<Ptr>(pixels);
    // The row size is stored twice: in the packed field of the record, and as the plain 32-bit
    // number in longRowBytes.
    pm.rowBytes = PixMapRowBytesField(rowBytes);
    pm.longRowBytes = rowBytes;
    pm.pixelSize = 32;
    pm.pixelType = RGBDirect;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    pm.bounds.right = short(pm.bounds.left + width);
    pm.bounds.bottom = short(pm.bounds.top + height);
    port->portRect.right = short(port->portRect.left + width);
    port->portRect.bottom = short(port->portRect.top + height);
    RectRgn(port->visRgn, &port->portRect);
    port->ownsPixMap = false;
    SyncPortBits(port);
}

// Nothing is redrawn or moved; the new offset counts from the next coordinate conversion or
// MovePortTo.
void SetPortGlobalOffset(CGrafPtr port, Point globalOffset)
{
    if (port)
        port->globalOffset = globalOffset;
}

// The listener is called by CloseCPort for each port that closes. Null and repeated procedures are
// ignored, so registering twice does not cause two calls.
void AddPortCloseListener(PortCloseProc proc)
{
    auto& v = G().closers;
    if (proc && std::find(v.begin(), v.end(), proc) == v.end())
        v.push_back(proc);
}

} // namespace qb::qd
