/*
 * Computes centred places for dialog and alert rectangles and changes the stacking order of
 * windows. Both placement calls run the first eight bytes of a loaded resource through one
 * calculation; CentreResourceRect writes the result back into those bytes, while
 * GetCentredPosition only hands out its corner. The window call compares what was visible before
 * the move with the window's whole outline after it, using the shared gScratchRgn in between.
 */
#include "framework/Utilities.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/ViewLink.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"

namespace {

// The rectangle at the start of a loaded "ALRT" or "DLOG" resource, moved to its centred place.
Rect CentredRect(Handle h)
{
    qb::ByteReader r(*h, 8);
    int top = int16_t(r.u16()), left = int16_t(r.u16()), bottom = int16_t(r.u16()), right = int16_t(r.u16());
    int width = right - left, height = bottom - top;
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    int newLeft = (screen.bounds.right - width) / 2;
    // On a 640 by 480 screen a 300 by 120 box gets left (640 - 300) / 2 = 170 and top (480 - 120)
    // / 3 = 120.
    int newTop = (screen.bounds.bottom - height) / 3;
    if (newTop < GetMBarHeight() + 1)
        newTop = GetMBarHeight() + 1;
    return Rect { int16_t(newTop), int16_t(newLeft), int16_t(newTop + height), int16_t(newLeft + width) };
}

} // namespace

void CentreResourceRect(ResType type, short id)
{
    Handle h = GetResource(type, id);
    RaiseOnNilResource(h);
    if (GetHandleSize(h) < 8)
        RaiseError(resNotFound); // too short to hold its rectangle
    Rect placed = CentredRect(h);
    const int16_t out[4] = { placed.top, placed.left, placed.bottom, placed.right };
    // Written high byte first, because the resource keeps its big-endian layout whatever the
    // host's byte order.
    auto* p = reinterpret_cast<uint8_t*>(*h);
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = uint8_t(uint16_t(out[i]) >> 8);
        p[2 * i + 1] = uint8_t(out[i]);
    }
}

void GetCentredPosition(ResType type, short id, Point& where)
{
    Handle h = GetResource(type, id);
    if (!h || GetHandleSize(h) < 8)
        RaiseError(memFullErr);
    Rect placed = CentredRect(h);
    where = Point { placed.top, placed.left };
}

void SendBehindAndUpdate(WindowRef window, WindowRef behind)
{
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    // Must be taken before SendBehind, which changes the visible region.
    GetPortVisibleRegion(GetWindowPort(window), gScratchRgn);
    SendBehind(window, behind);
    // What was visible before, in global coordinates.
    Rect content;
    GetWindowBounds(window, kWindowContentRgn, &content);
    Rect port;
    GetPortBounds(GetWindowPort(window), &port);
    OffsetRgn(gScratchRgn, short(content.left - port.left), short(content.top - port.top));
    RgnHandle uncovered = NewRgn();
    if (uncovered) {
        GetWindowRegion(window, kWindowStructureRgn, uncovered);
        DiffRgn(uncovered, gScratchRgn, uncovered);
        PaintOne(window, uncovered);
        // Fetched again because DiffRgn left only the difference in this region, and CalcVisBehind
        // gets the whole structure.
        GetWindowRegion(window, kWindowStructureRgn, uncovered);
        CalcVisBehind(window, uncovered);
        DisposeRgn(uncovered);
    }
    SetPort(saved);
    if (auto forget = GetViewServices().forgetPreparedView)
        forget();
}
