/*
 * Turns 32-bit frame coordinates into port coordinates and passes them to QuickDraw. Rectangle
 * calls go through WithRect, or for CopyBits32 straight to PaneRect32ToPortRect, and point calls
 * through PanePoint32ToPortPoint; both conversions get their pane from PreparedPane. The shared
 * state is CView::cPreparedView, so a caller must have prepared the right pane, and still have it
 * prepared, at each call.
 */
#include "views/LongQDDraw.h"

#include "framework/Exceptions.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/Pane.h"

// The prepared view must be a pane.
#define member(object, Class) (dynamic_cast<Class*>(object) != nullptr)

namespace {

// The second check rejects a prepared view that is some other kind of CView, which the static_cast
// could not detect.
CPane* PreparedPane()
{
    if (!FW_CHECK(CView::cPreparedView != NULL, "LongQD"))
        return nullptr;
    if (!FW_CHECK(member(CView::cPreparedView, CPane), "LongQD"))
        return nullptr;
    return static_cast<CPane*>(CView::cPreparedView);
}

// The converted rectangle is a local, so draw may use the pointer only during the call. If the
// conversion fails, draw is not run.
template <class Draw> void WithRect(const Rect32* r, Draw draw)
{
    Rect port;
    if (PaneRect32ToPortRect(r, &port))
        draw(&port);
}

} // namespace

bool PaneRect32ToPortRect(const Rect32* r, Rect* out)
{
    CPane* pane = PreparedPane();
    if (!pane)
        return false;
    pane->FrameToPortRect(*r, *out);
    return true;
}

bool PanePoint32ToPortPoint(const Point32* p, Point* out)
{
    CPane* pane = PreparedPane();
    if (!pane)
        return false;
    pane->FrameToPortPoint(*p, *out);
    return true;
}

void EraseRect32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { EraseRect(p); });
}
void FrameRect32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { FrameRect(p); });
}
void InvertRect32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { InvertRect(p); });
}
void PaintRect32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { PaintRect(p); });
}
void FillRect32(const Rect32* r, const Pattern* pat)
{
    WithRect(r, [pat](const Rect* p) { FillRect(p, pat); });
}

void EraseOval32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { EraseOval(p); });
}
void FrameOval32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { FrameOval(p); });
}
void InvertOval32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { InvertOval(p); });
}
void PaintOval32(const Rect32* r)
{
    WithRect(r, [](const Rect* p) { PaintOval(p); });
}
void FillOval32(const Rect32* r, const Pattern* pat)
{
    WithRect(r, [pat](const Rect* p) { FillOval(p, pat); });
}

void EraseRoundRect32(const Rect32* r, short w, short h)
{
    WithRect(r, [w, h](const Rect* p) { EraseRoundRect(p, w, h); });
}
void FrameRoundRect32(const Rect32* r, short w, short h)
{
    WithRect(r, [w, h](const Rect* p) { FrameRoundRect(p, w, h); });
}
void InvertRoundRect32(const Rect32* r, short w, short h)
{
    WithRect(r, [w, h](const Rect* p) { InvertRoundRect(p, w, h); });
}
void PaintRoundRect32(const Rect32* r, short w, short h)
{
    WithRect(r, [w, h](const Rect* p) { PaintRoundRect(p, w, h); });
}
void FillRoundRect32(const Rect32* r, short w, short h, const Pattern* pat)
{
    WithRect(r, [w, h, pat](const Rect* p) { FillRoundRect(p, w, h, pat); });
}

// Both conversions must succeed before a pixel is copied.
void CopyBits32(const BitMap* srcBits, const BitMap* dstBits, const Rect32* srcRect, const Rect32* dstRect,
    short mode, RgnHandle maskRgn)
{
    Rect src, dst;
    if (PaneRect32ToPortRect(srcRect, &src) && PaneRect32ToPortRect(dstRect, &dst))
        CopyBits(srcBits, dstBits, &src, &dst, mode, maskRgn);
}

void MoveTo32(int32_t h, int32_t v)
{
    // Point32 holds the vertical part first: MoveTo32(10, 20) makes v 20 and h 10.
    Point32 p { v, h };
    Point port;
    if (PanePoint32ToPortPoint(&p, &port))
        MoveTo(port.h, port.v);
}

void LineTo32(int32_t h, int32_t v)
{
    Point32 p { v, h };
    Point port;
    // The line starts at the port's pen position, which an earlier MoveTo32 or LineTo32 left
    // there.
    if (PanePoint32ToPortPoint(&p, &port))
        LineTo(port.h, port.v);
}

void RectRgn32(RgnHandle rgn, const Rect32* r)
{
    // The region comes out in port coordinates, and keeps its old shape when no pane is prepared.
    WithRect(r, [rgn](const Rect* p) { RectRgn(rgn, p); });
}

void ClipRect32(const Rect32* r)
{
    // Replaces the port's clip; a caller that needs the old one must save it first.
    WithRect(r, [](const Rect* p) { ClipRect(p); });
}
