// Graphics devices: the screens (32 bits, no pixels of their own: windows draw into their own
// buffers), the offscreen devices of offscreen worlds, device queries, DeviceLoop and the gray
// region.
#include <algorithm>
#include <new>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

namespace qb::qd::detail {

namespace {

// The screen list that RebuildDevices works from, created on first use. SetScreens and InitDevices
// replace its contents and must rebuild afterwards, or the devices would still describe the old
// screens.
std::vector<qb::qd::ScreenDesc>& Screens()
{
    static std::vector<qb::qd::ScreenDesc> s;
    return s;
}

// The handle's block is raw memory, so a GDevice is constructed in it to give the fields their
// defaults.
GDHandle NewDeviceHandle()
{
    Handle h = NewHandleClear(Size(sizeof(GDevice)));
    if (!h)
        return nullptr;
    new (*h) GDevice {};
    return reinterpret_cast<GDHandle>(h);
}

void ConfigureScreenDevice(GDHandle gd, const qb::qd::ScreenDesc& s, bool isMain, short forcedDepth)
{
    GDevice& d = **gd;
    d.gdRect = s.bounds;
    // An empty work area means that none was given, and the full bounds stand in for it.
    d.qbWorkArea
        = (s.workArea.right > s.workArea.left && s.workArea.bottom > s.workArea.top) ? s.workArea : s.bounds;
    // The forced depth changes only what the device reports. No pixels belong to it, as baseAddr
    // stays null below.
    short depth = forcedDepth ? forcedDepth : 32;
    d.gdType = depth > 8 ? directType : clutType;
    d.gdFlags = int16_t((1 << screenDevice) | (1 << screenActive) | (1 << ramInit) | (1 << allInit)
        | (depth > 1 ? (1 << gdDevType) : 0) | (isMain ? (1 << mainScreen) : 0));
    // The pixel map is made once and then rewritten in place, so its handle stays the same when
    // the screens change.
    if (!d.gdPMap) {
        d.gdPMap = NewPixMapLike(nullptr);
    }
    if (d.gdPMap && *d.gdPMap) {
        PixMap& pm = **d.gdPMap;
        pm.bounds = s.bounds;
        pm.baseAddr = nullptr;
        pm.pixelSize = depth;
        pm.pixelType = depth > 8 ? RGBDirect : 0;
        pm.cmpCount = depth > 8 ? 3 : 1;
        pm.cmpSize = depth > 8 ? 8 : depth;
        // Rows are rounded up to whole 32-bit words: 1281 pixels at 1 bit give (1281 + 31) / 32 =
        // 41 words, or 164 bytes.
        int32_t rb = ((int32_t(s.bounds.right - s.bounds.left) * depth + 31) / 32) * 4;
        pm.rowBytes = PixMapRowBytesField(rb);
        pm.longRowBytes = rb;
    }
}

// Makes the device list match the screen list, one device per screen in the same order. Existing
// devices are reused by position and not by screen, so after a reorder a handle can describe a
// different screen.
void RebuildDevices(Globals& g)
{
    auto& screens = Screens(); // the first one is the main device
    // Keep existing handles (others may hold them); link them in screen order.
    std::vector<GDHandle> list;
    GDHandle cur = g.deviceList;
    while (cur && list.size() < screens.size()) {
        list.push_back(cur);
        cur = (*cur)->gdNextGD;
    }
    // Devices of screens that went away stay allocated (unlinked): callers may still hold them.
    static auto* retired = new std::vector<GDHandle>(); // never destroyed
    // `cur` now stands at the first device beyond the screen count: with three devices and one
    // screen, the last two are retired. The links among them are left in place, which this loop
    // relies on to walk on.
    for (; cur; cur = (*cur)->gdNextGD) {
        retired->push_back(cur);
        (*cur)->gdFlags = int16_t((*cur)->gdFlags & ~((1 << screenActive) | (1 << mainScreen)));
    }
    while (list.size() < screens.size())
        list.push_back(NewDeviceHandle());
    for (size_t i = 0; i < list.size(); ++i) {
        // The main-screen bit is left out for every device here and set afterwards on the first
        // one alone, so a device that used to be main loses it.
        ConfigureScreenDevice(list[i], screens[i], false, g.forcedDepth);
        (*list[i])->gdNextGD = i + 1 < list.size() ? list[i + 1] : nullptr;
    }
    g.deviceList = list.empty() ? nullptr : list[0];
    g.mainDevice = list.empty() ? nullptr : list[0];
    if (g.mainDevice)
        (*g.mainDevice)->gdFlags = int16_t((*g.mainDevice)->gdFlags | (1 << mainScreen));
    if (!g.curDevice || !(*g.curDevice)->gdPMap || !((*g.curDevice)->gdFlags & (1 << screenDevice)))
        g.curDevice = g.mainDevice;
    // The screen's bit map has bounds but no address, in keeping with devices that own no pixels.
    if (g.mainDevice)
        ::qd.screenBits = BitMap { nullptr, int16_t(0), (*g.mainDevice)->gdRect };
    if (!g.grayRgn)
        g.grayRgn = NewRgn();
    // The gray region is rebuilt from nothing as the union of the work areas. The handle is kept,
    // so callers that hold it see the new shape.
    SetEmptyRgn(g.grayRgn);
    RgnHandle tmp = NewRgn();
    for (GDHandle d : list) {
        RectRgn(tmp, &(*d)->qbWorkArea);
        UnionRgn(g.grayRgn, tmp, g.grayRgn);
    }
    DisposeRgn(tmp);
}

} // namespace

void InitDevices(Globals& g)
{
    // Until SetScreens is called there is one screen, 1280 wide and 1024 high; its empty work area
    // falls back to the full bounds.
    Screens() = { qb::qd::ScreenDesc { Rect { 0, 0, 1024, 1280 }, Rect {} } };
    RebuildDevices(g);
}

// An offscreen device for an offscreen world: its pixel map is the world's.
GDHandle NewOffscreenDevice(PixMapHandle pm)
{
    // The device refers to the world's own pixel map handle and doesn't copy it, so new pixels
    // given to the world later show through the device as well.
    GDHandle gd = NewDeviceHandle();
    if (!gd)
        return nullptr;
    GDevice& d = **gd;
    d.gdPMap = pm;
    d.gdRect = (pm && *pm) ? (*pm)->bounds : Rect {};
    d.gdType = (pm && *pm && (*pm)->pixelSize > 8) ? directType : clutType;
    d.gdFlags = int16_t((1 << noDriver) | (1 << ramInit) | (1 << allInit) | (1 << gdDevType));
    return gd;
}

void DisposeOffscreenDevice(GDHandle gd)
{
    if (!gd)
        return;
    Globals& g = G();
    // The current device must not be left pointing at a freed handle. The pixel map isn't disposed
    // here, because it belongs to the world's port.
    if (g.curDevice == gd)
        g.curDevice = g.mainDevice;
    DisposeHandle(reinterpret_cast<Handle>(gd));
}

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

namespace qb::qd {

void SetScreens(const std::vector<ScreenDesc>& screens, size_t mainIndex)
{
    Globals& g = G();
    // An empty list is ignored, so there is still a main device afterwards.
    if (screens.empty())
        return;
    std::vector<ScreenDesc> ordered = screens;
    // Moves the main screen to the front and keeps the order of the others: for screens A, B, C
    // and index 2 the result is C, A, B. An index out of range leaves the order alone, which makes
    // the first screen the main one.
    if (mainIndex < ordered.size())
        std::rotate(
            ordered.begin(), ordered.begin() + long(mainIndex), ordered.begin() + long(mainIndex) + 1);
    Screens() = ordered;
    RebuildDevices(g);
}

void SetReportedDepthForTesting(short depth)
{
    Globals& g = G();
    // Any depth not listed, 32 included, clears the override, and the devices report 32 bits
    // again.
    g.forcedDepth = (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) ? depth : 0;
    RebuildDevices(g);
}

} // namespace qb::qd

GDHandle GetGDevice() { return G().curDevice; }

void SetGDevice(GDHandle gd)
{
    // Null is ignored, so a current device can be replaced but not cleared.
    if (gd)
        G().curDevice = gd;
}

GDHandle GetMainDevice() { return G().mainDevice; }
GDHandle GetDeviceList() { return G().deviceList; }
GDHandle GetNextDevice(GDHandle cur) { return (cur && *cur) ? (*cur)->gdNextGD : nullptr; }

short QDGetDeviceDepth(GDHandle gdh)
{
    if (!gdh || !*gdh || !(*gdh)->gdPMap || !*(*gdh)->gdPMap)
        return 0;
    return (*(*gdh)->gdPMap)->pixelSize;
}

// Finds the deepest device that touches the rectangle, or the deepest of all when the rectangle is
// null. Returns null if no device touches it.
GDHandle GetMaxDevice(const Rect* globalRect)
{
    Globals& g = G();
    GDHandle best = nullptr;
    short bestDepth = -1;
    for (GDHandle d = g.deviceList; d; d = (*d)->gdNextGD) {
        Rect sect;
        if (globalRect && !SectRect(globalRect, &(*d)->gdRect, &sect))
            continue;
        short depth = QDGetDeviceDepth(d);
        // The strict comparison lets the earlier device win a tie, and the main device comes first
        // in the list.
        if (depth > bestDepth) {
            bestDepth = depth;
            best = d;
        }
    }
    return best;
}

Boolean TestDeviceAttribute(GDHandle gdh, short attribute)
{
    // gdFlags holds 16 bits, so other attribute numbers are refused before the shift.
    if (!gdh || !*gdh || attribute < 0 || attribute > 15)
        return false;
    return ((*gdh)->gdFlags >> attribute) & 1;
}

Boolean HasDepth(GDHandle gdh, short depth, short, short)
{
    return gdh && *gdh && QDGetDeviceDepth(gdh) == depth;
}

RgnHandle GetGrayRgn() { return G().grayRgn; }

void DeviceLoop(RgnHandle drawingRgn, DeviceLoopDrawingUPP drawingProc, long userData, DeviceLoopFlags flags)
{
    if (!drawingProc)
        return;
    Globals& g = G();
    GrafPtr port = ThePort();
    // An offscreen port isn't spread over screens, so the procedure runs once with the port's own
    // depth, whatever part of the region is visible.
    if (!port || port->isOffscreen || !port->portPixMap || !*port->portPixMap) {
        GDHandle gd = g.curDevice ? g.curDevice : g.mainDevice;
        short depth = port && port->portPixMap && *port->portPixMap ? (*port->portPixMap)->pixelSize
                                                                    : QDGetDeviceDepth(gd);
        drawingProc(depth, gd && *gd ? (*gd)->gdFlags : 0, gd, userData);
        return;
    }
    // Each device the region touches (in global coordinates), with the visible region limited to it.
    RgnHandle area = NewRgn();
    if (drawingRgn)
        CopyRgn(drawingRgn, area);
    else
        CopyRgn(port->visRgn, area);
    // Limited to the visible region, so a device that touches only a hidden part of the drawing
    // region isn't counted.
    SectRgn(area, port->visRgn, area);
    RgnHandle savedVis = NewRgn();
    CopyRgn(port->visRgn, savedVis);
    RgnHandle devRgn = NewRgn();
    const Rect& b = (*port->portPixMap)->bounds;
    bool calledOnce = false;
    for (GDHandle d = g.deviceList; d; d = (*d)->gdNextGD) {
        Rect local = (*d)->gdRect;
        // Turns the device's global rectangle into port coordinates. With a global offset of 100
        // and bounds starting at 0, a screen spanning 0..1280 becomes -100..1180.
        OffsetRect(&local, short(b.left - port->globalOffset.h), short(b.top - port->globalOffset.v));
        RectRgn(devRgn, &local);
        SectRgn(devRgn, area, devRgn);
        // allDevices keeps devices that the region doesn't touch; the check after it still allows
        // only one call unless singleDevices is also set.
        if (!(flags & allDevices) && EmptyRgn(devRgn))
            continue;
        if (!(flags & singleDevices) && calledOnce)
            continue; // every device here has the same depth and attributes: one call covers them
        // The visible region is narrowed only for separate calls. A single call for all devices
        // must keep the whole region, or drawing on the other screens would be cut off.
        if (flags & singleDevices)
            SectRgn(savedVis, devRgn, port->visRgn);
        const short left = port->portRect.left, top = port->portRect.top;
        drawingProc(QDGetDeviceDepth(d), (*d)->gdFlags, d, userData);
        // A drawing that moved the origin moved the visible region with it: what was saved
        // follows, so that it is put back where the origin is now.
        const short dh = short(port->portRect.left - left), dv = short(port->portRect.top - top);
        OffsetRgn(savedVis, dh, dv);
        OffsetRgn(area, dh, dv);
        // Restored after each call, so the next device starts from the full visible region and the
        // port gets it back after the last one.
        CopyRgn(savedVis, port->visRgn);
        calledOnce = true;
    }
    DisposeRgn(devRgn);
    DisposeRgn(savedVis);
    DisposeRgn(area);
}
