/*
 * Fits content rectangles and top-left points to the gray region, the desktop area of all screens.
 * A rectangle has its size repaired first, since the position tests that follow depend on it.
 * Whatever still lies out of reach goes to the home position.
 */
#include "views/WindowConstraints.h"

#include "platform/quickdraw/quickdraw.h"

namespace {

constexpr short kTitleBar = 22;
constexpr short kHomeLeft = 30;
constexpr short kHomeTop = 50;

// The bounds of the screens' gray region, its top moved down by 2.
Rect GrayBounds()
{
    Rect g;
    GetRegionBounds(GetGrayRgn(), &g);
    g.top = short(g.top + 2);
    return g;
}

void MoveTo(Rect& r, short left, short top) { OffsetRect(&r, short(left - r.left), short(top - r.top)); }

} // namespace

void ConstrainWindowRect(Rect& r)
{
    const Rect g = GrayBounds();
    if (r.right < r.left || r.right - r.left > 4000)
        r.right = short(r.left + 150);
    if (r.bottom < r.top || r.bottom - r.top > 4000)
        r.bottom = short(r.top + 150);
    if (g.right - g.left < r.right - r.left + 5)
        r.right = short(r.left + (g.right - g.left) - 10);
    if (g.bottom - g.top < r.bottom - r.top + 30)
        r.bottom = short(r.top + (g.bottom - g.top) - 35);
    // A title bar above the limit is brought down: with g.top 24 and r.top 10 the shift is 36,
    // giving 46, which is 24 + 22.
    if (r.top - kTitleBar < g.top)
        OffsetRect(&r, 10, short(g.top - r.top + kTitleBar));
    if (r.bottom < g.top || r.top - kTitleBar >= g.bottom - 20 || r.right < g.left + 25
        || r.left >= g.right - 20)
        MoveTo(r, kHomeLeft, kHomeTop);
    Rect title { short(r.top - kTitleBar), r.left, r.top, r.right };
    // The bounds may enclose gaps between screens of different sizes, so the region itself is
    // tested too.
    if (!RectInRgn(&r, GetGrayRgn()) || !RectInRgn(&title, GetGrayRgn()))
        MoveTo(r, kHomeLeft, kHomeTop);
}

void ConstrainWindowPosition(Point& p)
{
    const Rect g = GrayBounds();
    // Point takes v first, hence top before left.
    if (p.h < g.left || p.h >= g.right || p.v < g.top || p.v >= g.bottom)
        p = Point { kHomeTop, kHomeLeft };
}
