// The offscreen cache: obtaining, locking, drawing and copying back.
#include "views/OffScreen.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/PtrArray.h"
#include "platform/base/intlimits.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>

namespace {

// Widths are rounded up to a multiple of 16 pixels so that nearby sizes share an offscreen;
// the rounding is done on full integers and capped at the largest width a rectangle holds.
constexpr int32_t kWidthStep = 16;
// Rect coordinates are shorts, so this bounds the height as well as the width in Obtain.
constexpr int32_t kMaxWidth = kMaxSInt16;

CList<COffScr>& Cache()
{
    static auto* cache = new CList<COffScr>(3); // lives to the end of the process
    return *cache;
}

CGrafPtr CurrentPort()
{
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    return port;
}

} // namespace

// The visible part of rect only picks the device; the size comes from the whole rect. Each
// non-null result has its use count raised here and needs one matching Release, otherwise it is
// never reused or purged.
COffScr* COffScr::Obtain(const Rect& rect)
{
    if (!gEnvFlags.HasColorQuickDraw())
        return nullptr;
    CGrafPtr port = CurrentPort();
    if (!port)
        return nullptr;
    RgnHandle vis = NewRgn();
    if (!vis)
        return nullptr;
    GetPortVisibleRegion(port, vis);
    Rect visBounds {};
    GetRegionBounds(vis, &visBounds);
    DisposeRgn(vis);
    Rect global {};
    if (!SectRect(&rect, &visBounds, &global))
        return nullptr;
    // GetMaxDevice works with screen positions, so the corners of the visible part are converted
    // from the port's local coordinates before the deepest screen is looked up.
    Point topLeft { global.top, global.left };
    Point botRight { global.bottom, global.right };
    LocalToGlobal(&topLeft);
    LocalToGlobal(&botRight);
    global = Rect { topLeft.v, topLeft.h, botRight.v, botRight.h };
    if (EmptyRect(&global))
        return nullptr;
    GDHandle device = GetMaxDevice(&global);
    if (!device)
        return nullptr;

    int32_t w = int32_t(rect.right) - rect.left;
    int32_t h = int32_t(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0)
        return nullptr;
    // A width of 100 becomes (100 + 15) / 16 * 16 = 112, so a later request for 105 fits the same
    // offscreen. 32767 would round up to 32768, which a short cannot hold, hence the cap.
    w = std::min((w + kWidthStep - 1) / kWidthStep * kWidthStep, kMaxWidth);
    h = std::min(h, kMaxWidth);

    COffScr* found = nullptr;
    CList<COffScr>& cache = Cache();
    for (long i = 1; i <= cache.GetNumItems() && !found; ++i) {
        COffScr* o = cache.ItemAt(i);
        // The first free offscreen that is large enough wins, not the tightest fit. Depth is not
        // compared, because Lock rebuilds the world when its device has changed depth.
        if (o && o->useCount == 0 && o->itsDevice == device && o->width >= w && o->height >= h)
            found = o;
    }
    if (!found) {
        Rect sized { 0, 0, short(h), short(w) };
        try {
            // If the constructor raises, found is still null and the delete below does nothing; if
            // the append raises, the delete frees the new offscreen.
            found = new COffScr(device, sized);
            CanFailScope canFail;
            cache.AppendItem(found);
        } catch (...) {
            // No memory for an offscreen: the caller draws directly.
            delete found;
            return nullptr;
        }
    }
    ++found->useCount;
    return found;
}

void COffScr::Release(COffScr* offscreen)
{
    if (!offscreen)
        return;
    if (!FW_CHECK(offscreen->locked == 0, "COffScr"))
        return;
    // Reaching zero only makes the offscreen available to Obtain again; PurgeUnused is what frees
    // it.
    if (offscreen->useCount > 0)
        --offscreen->useCount;
}

void COffScr::PurgeUnused()
{
    CList<COffScr>& cache = Cache();
    // The walk runs backwards so that removing an item does not shift those still to be visited.
    for (long i = cache.GetNumItems(); i >= 1; --i) {
        COffScr* o = cache.ItemAt(i);
        if (o && o->useCount == 0) {
            cache.RemoveItem(o);
            delete o;
        }
    }
}

long COffScr::CachedCount() { return Cache().GetNumItems(); }

COffScr::COffScr(GDHandle device, const Rect& rect)
    : CBureaucrat(nullptr)
    , itsDevice(device)
    , depth(QDGetDeviceDepth(device))
    , width(short(rect.right - rect.left))
    , height(short(rect.bottom - rect.top))
{
    CanFailScope canFail;
    QDErr err = NewGWorld(&itsGWorld, depth, &rect, nullptr, device, noNewDevice);
    // A missing world without an error code is reported as memFullErr, so a constructed COffScr
    // always starts with a graphics world.
    if (err != noErr || !itsGWorld) {
        itsGWorld = nullptr;
        RaiseException(err != noErr ? err : QDErr(memFullErr), 0);
    }
}

COffScr::~COffScr()
{
    // Unwinding the locks makes the saved port current again before the world is disposed of;
    // otherwise drawing could go on into a dead port.
    while (locked > 0)
        Unlock();
    Cache().RemoveItem(this);
    if (itsGWorld)
        DisposeGWorld(itsGWorld);
}

void COffScr::GetVisibleBounds(Rect& rect)
{
    rect = Rect {};
    RgnHandle vis = NewRgn();
    if (!vis)
        return;
    GetPortVisibleRegion(itsGWorld, vis);
    GetRegionBounds(vis, &rect);
    DisposeRgn(vis);
}

bool COffScr::Lock(Point origin)
{
    // Locks nest: the count goes up on every call, but only the first one saves the port, locks
    // the pixels and starts drawing.
    ++locked;
    bool rebuilt = false;
    short deviceDepth = QDGetDeviceDepth(itsDevice);
    if (deviceDepth != depth) {
        // The user changed the screen depth: a world of the new depth, or keep the old one.
        Rect pixBounds {};
        GetPixBounds(GetGWorldPixMap(itsGWorld), &pixBounds);
        GWorldPtr newWorld = nullptr;
        CanFailScope canFail;
        // If this allocation fails, the old world and the old depth are kept, so the next Lock
        // sees the difference and tries again.
        if (NewGWorld(&newWorld, deviceDepth, &pixBounds, nullptr, itsDevice, noNewDevice) == noErr
            && newWorld) {
            // The world may be the current port at this moment, so the saved port is put back
            // before the disposal and the new world becomes current afterwards.
            bool wasDrawing = drawing;
            if (wasDrawing)
                SetGWorld(savedPort, savedDevice);
            DisposeGWorld(itsGWorld);
            itsGWorld = newWorld;
            depth = deviceDepth;
            if (wasDrawing)
                SetGWorld(itsGWorld, nullptr);
            rebuilt = true;
        }
    }

    // The caller draws with the window's local coordinates: the world's pixels begin at origin.
    CGrafPtr current = drawing ? savedPort : CurrentPort();
    // In a nested lock the current port is the offscreen itself, which is why the saved port
    // supplies the bounds while drawing.
    if (current) {
        Rect portBounds {};
        GetPortBounds(current, &portBounds);
        SetPortBounds(itsGWorld, &portBounds);
    }
    PixMapHandle pm = GetGWorldPixMap(itsGWorld);
    Rect pixBounds {};
    GetPixBounds(pm, &pixBounds);
    // The shift is relative to where the bounds stand now, since an earlier Lock may have moved
    // them. With left at 40 and an origin of 10 the offset is -30, and the size stays the same.
    OffsetRect(&pixBounds, short(origin.h - pixBounds.left), short(origin.v - pixBounds.top));
    (*pm)->bounds = pixBounds;
    itsGWorld->portBits.bounds = pixBounds;
    RgnHandle vis = NewRgn();
    // The visible region must follow the pixels to the new origin, or drawing there would be
    // clipped away.
    if (vis) {
        GetPortVisibleRegion(itsGWorld, vis);
        Rect visBounds {};
        GetRegionBounds(vis, &visBounds);
        OffsetRgn(vis, short(origin.h - visBounds.left), short(origin.v - visBounds.top));
        SetPortVisibleRegion(itsGWorld, vis);
        DisposeRgn(vis);
    }

    // Nested locks must not save again, because by then the current port can be the offscreen.
    if (locked == 1) {
        ::GetGWorld(&savedPort, &savedDevice);
        savedPixMap = savedPort ? GetPortPixMap(savedPort) : nullptr;
        LockPixels(pm);
        SetDrawing(true);
    }
    return rebuilt;
}

void COffScr::Unlock()
{
    if (!FW_CHECK(locked > 0, "COffScr"))
        return;
    // Drawing ends while the count is still 1, because SetDrawing refuses to work on an unlocked
    // offscreen.
    if (locked == 1) {
        SetDrawing(false);
        UnlockPixels(GetGWorldPixMap(itsGWorld));
    }
    --locked;
}

// Switches the current port between the offscreen and the port saved by the first Lock. Asking for
// the state already in force changes nothing.
void COffScr::SetDrawing(bool draw)
{
    if (!FW_CHECK(locked, "COffScr"))
        return;
    if (draw == drawing)
        return;
    if (draw)
        SetGWorld(itsGWorld, nullptr);
    else
        SetGWorld(savedPort, savedDevice);
    drawing = draw;
}

void COffScr::CopyToPort(const Rect& source, const Rect& destination) { Copy(nullptr, source, destination); }

void COffScr::CopyMasked(RgnHandle mask, const Rect& source, const Rect& destination)
{
    Copy(mask, source, destination);
}

void COffScr::Copy(RgnHandle mask, const Rect& source, const Rect& destination)
{
    // Until the first Lock there is no port to copy to, and the call does nothing.
    if (!savedPort)
        return;
    bool wasDrawing = drawing;
    if (wasDrawing)
        SetDrawing(false);
    // CopyBits tints its result with the foreground and background colours of the current port, so
    // they must be black and white for a faithful copy. They are not put back afterwards.
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(GetPortBitMapForCopyBits(itsGWorld), GetPortBitMapForCopyBits(savedPort), &source, &destination,
        srcCopy, mask);
    if (wasDrawing)
        SetDrawing(true);
}
