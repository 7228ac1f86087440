// Offscreen worlds: a port with its own pixels (any depth), its own device, and the current
// port/device pair.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

using namespace qb::qd;
using namespace qb::qd::detail;

namespace {

// Kept in the world's pixel map (pmExt).
struct WorldData {
    Handle pixels = nullptr;
    GDHandle device = nullptr;
    // True only if the world created its device. A device passed in or borrowed must be neither
    // disposed nor resized with the world.
    bool ownsDevice = false;
    // Only a record of the lock and purge flags. The pixel handle itself is locked when it is
    // allocated, and changing these flags doesn't unlock it.
    GWorldFlags state = 0;
};

// Gives null for a pixel map without world data, which the callers use to tell worlds from other
// pixel maps.
WorldData* DataOf(PixMapHandle pm) { return (pm && *pm) ? static_cast<WorldData*>((*pm)->pmExt) : nullptr; }

bool ValidDepth(int d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32; }

// White in every depth: index 0 of the standard tables, all ones for direct pixels.
void FillWhite(const PixelBuffer& pb, int h)
{
    size_t bytes = size_t(pb.rowBytes) * size_t(h);
    if (pb.depth == 32) {
        auto* p = reinterpret_cast<uint32_t*>(pb.base);
        std::fill(p, p + bytes / 4, 0xFFFFFFFFu);
    } else if (pb.depth == 16) {
        auto* p = reinterpret_cast<uint16_t*>(pb.base);
        std::fill(p, p + bytes / 2, uint16_t(0x7FFF));
    } else {
        Surface s(pb);
        uint32_t white = s.FromARGB(0xFFFFFFFF);
        uint8_t byte = 0;
        // Repeats the white index across one byte so that memset can fill packed pixels. At 2
        // bits, an index of 1 would build up as 0x01, 0x05, 0x15, 0x55.
        for (int i = 0; i < 8; i += pb.depth)
            byte = uint8_t((byte << pb.depth) | white);
        std::memset(pb.base, byte, bytes);
    }
}

// New pixel storage and description for (depth, bounds, table) on the world's pixel map.
QDErr AllocatePixels(PixMapHandle pm, int depth, const Rect& bounds, CTabHandle cTable, Handle* outPixels)
{
    int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (w <= 0 || h <= 0)
        return paramErr;
    int64_t rowBytes = ((int64_t(w) * depth + 31) / 32) * 4;
    // Rows a multiple of 2 KB apart share a few sets of the processor's caches, so drawing down
    // a column (a glyph's rows) evicts what it has just read: such rows get a cache line more.
    if (rowBytes % 2048 == 0)
        rowBytes += 64;
    int64_t total = rowBytes * h;
    // The size is computed in 64 bits and checked before it is narrowed to Size, as large bounds
    // would otherwise wrap to a small allocation.
    if (total > kMaxSInt32)
        return memFullErr;
    Handle pixels = NewHandle(Size(total));
    if (!pixels)
        return memFullErr;
    // baseAddr below keeps the bare address of this block, so the block must not move.
    HLock(pixels);
    PixMap& p = **pm;
    if (p.pmTable)
        DisposeCTable(p.pmTable);
    p.pmTable = nullptr;
    CTabHandle table = TableForDepth(depth, cTable);
    // Dereferenced again after the table has been made, so that the fields are written to wherever
    // the block is now.
    PixMap& q = **pm;
    q.pmTable = table;
    q.baseAddr = *pixels;
    q.rowBytes = PixMapRowBytesField(rowBytes);
    q.longRowBytes = int32_t(rowBytes);
    q.bounds = bounds;
    q.pixelSize = int16_t(depth);
    q.pixelType = depth > 8 ? RGBDirect : 0;
    q.cmpCount = depth > 8 ? 3 : 1;
    q.cmpSize = depth == 32 ? 8 : depth == 16 ? 5 : depth;
    PixelBuffer pb;
    if (BufferOf(*pm, &pb))
        FillWhite(pb, h);
    *outPixels = pixels;
    return noErr;
}

} // namespace

// Builds the port first, then its pixels, then its device, and hands the world out only when all
// of it is in place. On failure the caller's pointer stays null and the error is both returned and
// recorded.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
    GDHandle aGDevice, GWorldFlags flags)
{
    if (offscreenGWorld)
        *offscreenGWorld = nullptr;
    if (!offscreenGWorld || !boundsRect) {
        SetError(paramErr);
        return paramErr;
    }
    int depth = pixelDepth;
    // Depth 0 asks for the depth of the deepest screen the rectangle touches, or 32 if it touches
    // none.
    if (depth == 0) {
        GDHandle max = GetMaxDevice(boundsRect);
        depth = max ? QDGetDeviceDepth(max) : 32;
        if (!ValidDepth(depth))
            depth = 32;
    }
    if (!ValidDepth(depth)) {
        SetError(cDepthErr);
        return cDepthErr;
    }
    auto* port = new (std::nothrow) GrafPort();
    if (!port) {
        SetError(memFullErr);
        return memFullErr;
    }
    // Creating a world must not change the current port, so it is saved around OpenCPort.
    GrafPtr savePort = ::qd.thePort;
    OpenCPort(port);
    ::qd.thePort = savePort;
    auto* data = new (std::nothrow) WorldData();
    Handle pixels = nullptr;
    QDErr err = data && port->portPixMap
        ? AllocatePixels(port->portPixMap, depth, *boundsRect, cTable, &pixels)
        : QDErr(memFullErr);
    if (err != noErr) {
        delete data;
        CloseCPort(port);
        delete port;
        if (::qd.thePort == nullptr)
            ::qd.thePort = savePort;
        SetError(err);
        return err;
    }
    data->pixels = pixels;
    data->state = pixelsLocked;
    if (flags & noNewDevice) {
        // With noNewDevice the world borrows the given device, or the current one. ownsDevice
        // stays false, which keeps DisposeGWorld from freeing it.
        data->device = aGDevice ? aGDevice : GetGDevice();
    } else {
        data->device = NewOffscreenDevice(port->portPixMap);
        data->ownsDevice = data->device != nullptr;
        if (!data->device)
            data->device = GetMainDevice();
    }
    (*port->portPixMap)->pmExt = data;
    port->isOffscreen = true;
    port->portRect = *boundsRect;
    // OpenCPort ran before the bounds were known to the port, so its rectangles and visible region
    // are set here. Drawing would otherwise be clipped to the wrong area.
    RectRgn(port->visRgn, boundsRect);
    port->portBits.bounds = *boundsRect;
    *offscreenGWorld = port;
    SetError(noErr);
    return noErr;
}

// Reports what changed as flags. On failure it returns gwFlagErr, and the actual error code goes
// to SetError.
GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
    CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags)
{
    if (!offscreenGWorld || !boundsRect) {
        SetError(paramErr);
        return gwFlagErr;
    }
    if (!*offscreenGWorld) {
        QDErr err = NewGWorld(offscreenGWorld, pixelDepth, boundsRect, cTable, aGDevice, flags);
        return err == noErr ? reallocPix : gwFlagErr;
    }
    GWorldPtr gw = *offscreenGWorld;
    WorldData* data = DataOf(gw->portPixMap);
    if (!data) {
        SetError(paramErr);
        return gwFlagErr;
    }
    PixMap& pm = **gw->portPixMap;
    // Unlike in NewGWorld, depth 0 here keeps the world's present depth.
    int depth = pixelDepth ? pixelDepth : pm.pixelSize;
    if (!ValidDepth(depth)) {
        SetError(cDepthErr);
        return gwFlagErr;
    }
    Rect old = pm.bounds;
    // Read now, because AllocatePixels overwrites the depth and bounds in the same pixel map.
    int oldDepth = pm.pixelSize;
    int ow = old.right - old.left, oh = old.bottom - old.top;
    int nw = boundsRect->right - boundsRect->left, nh = boundsRect->bottom - boundsRect->top;
    GWorldFlags result = 0;
    // With the same size and depth the storage is kept. If the rectangle has only moved, the
    // pixels stay where they are in memory and just get new coordinates, reported as mapPix.
    if (depth == pm.pixelSize && ow == nw && oh == nh) {
        if (!EqualRect(&old, boundsRect)) {
            pm.bounds = *boundsRect;
            gw->portRect = *boundsRect;
            RectRgn(gw->visRgn, boundsRect);
            gw->portBits.bounds = *boundsRect;
            result |= mapPix;
        }
        SetError(noErr);
        return result;
    }
    // New storage; the old pixels are kept (clipped or stretched) when asked.
    PixMapHandle oldDesc = NewPixMapLike(*gw->portPixMap);
    if (!oldDesc) {
        SetError(memFullErr);
        return gwFlagErr;
    }
    (*oldDesc)->baseAddr = pm.baseAddr;
    Handle oldPixels = data->pixels;
    Handle pixels = nullptr;
    QDErr err = AllocatePixels(gw->portPixMap, depth, *boundsRect, cTable, &pixels);
    if (err != noErr) {
        // Put the old description back.
        (*gw->portPixMap)->baseAddr = *oldPixels;
        DisposePixMap(oldDesc);
        SetError(err);
        return gwFlagErr;
    }
    data->pixels = pixels;
    gw->portRect = *boundsRect;
    RectRgn(gw->visRgn, boundsRect);
    gw->portBits.bounds = *boundsRect;
    // Without either flag the new world simply stays white, as AllocatePixels left it.
    if (flags & (clipPix | stretchPix)) {
        GrafPtr save = ::qd.thePort;
        ::qd.thePort = gw;
        // Clipping copies the old rectangle onto itself, so pixels keep their coordinates: going
        // from 0..100 to 0..60 drops columns 60 to 99. Stretching maps the old rectangle onto the
        // new one, and wins if both flags are set.
        Rect dst = (flags & stretchPix) ? *boundsRect : old;
        CopyBits(static_cast<const BitMap*>(*oldDesc), static_cast<const BitMap*>(*gw->portPixMap), &old,
            &dst, srcCopy, nullptr);
        ::qd.thePort = save;
    }
    DisposePixMap(oldDesc);
    // Freed only now, since the old description pointed into these pixels during the copy.
    DisposeHandle(oldPixels);
    if (data->ownsDevice && data->device && *data->device) {
        (*data->device)->gdRect = *boundsRect;
        (*data->device)->gdType = depth > 8 ? directType : clutType;
    }
    result |= reallocPix;
    if (depth != oldDepth)
        result |= newDepth;
    SetError(noErr);
    return result;
}

// The device goes first, while the world data still names it. The map's address and data pointer
// are cleared before CloseCPort, so the port is closed without a pointer to freed pixels.
void DisposeGWorld(GWorldPtr gw)
{
    if (!gw)
        return;
    WorldData* data = DataOf(gw->portPixMap);
    if (data) {
        if (data->ownsDevice)
            DisposeOffscreenDevice(data->device);
        if (data->pixels)
            DisposeHandle(data->pixels);
        (*gw->portPixMap)->pmExt = nullptr;
        (*gw->portPixMap)->baseAddr = nullptr;
        delete data;
    }
    CloseCPort(gw);
    delete gw;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh)
{
    if (port)
        *port = ::qd.thePort;
    if (gdh)
        *gdh = GetGDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh)
{
    ::qd.thePort = port;
    // An offscreen world brings its own device, and `gdh` is then ignored. Otherwise `gdh` is
    // used, or the main device when it is null.
    WorldData* data = (port && port->isOffscreen) ? DataOf(port->portPixMap) : nullptr;
    if (data && data->device)
        SetGDevice(data->device);
    else if (gdh)
        SetGDevice(gdh);
    else
        SetGDevice(GetMainDevice());
}

GDHandle GetGWorldDevice(GWorldPtr gw)
{
    WorldData* data = gw ? DataOf(gw->portPixMap) : nullptr;
    return data ? data->device : GetMainDevice();
}

PixMapHandle GetGWorldPixMap(GWorldPtr gw) { return gw ? gw->portPixMap : nullptr; }

Boolean LockPixels(PixMapHandle pm)
{
    if (WorldData* d = DataOf(pm))
        d->state |= pixelsLocked;
    // Success means only that the map has an address. A map without world data can pass too, and a
    // screen device's map fails because its address is null.
    return pm && *pm && (*pm)->baseAddr;
}

void UnlockPixels(PixMapHandle pm)
{
    if (WorldData* d = DataOf(pm))
        d->state &= ~pixelsLocked;
}

GWorldFlags GetPixelsState(PixMapHandle pm)
{
    WorldData* d = DataOf(pm);
    // A map that isn't a world's is reported as locked.
    return d ? (d->state & (pixelsLocked | pixelsPurgeable)) : pixelsLocked;
}

void SetPixelsState(PixMapHandle pm, GWorldFlags state)
{
    // Other flags in `state` are dropped, so only the lock and purge bits are ever stored this
    // way.
    if (WorldData* d = DataOf(pm))
        d->state = state & (pixelsLocked | pixelsPurgeable);
}

void AllowPurgePixels(PixMapHandle pm)
{
    if (WorldData* d = DataOf(pm))
        d->state |= pixelsPurgeable;
}

void NoPurgePixels(PixMapHandle pm)
{
    if (WorldData* d = DataOf(pm))
        d->state &= ~pixelsPurgeable;
}
