/*
 * Draws two small panes and turns a click on one of them into a window resize. The grow handle
 * redraws itself at once when its active state changes, since its greys depend on that state, and
 * passes a rebuilt mouse event to its window. The empty pane is a filler with a raised edge and no
 * click handling here. Both convert their frame to port coordinates and use colour only where the
 * screen depth is above 2 bits.
 */
#include "app/SmallPanes.h"

#include "app/DocWindow.h"
#include "framework/Application.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DrawingUtilities.h"

namespace {

// The decimal values equal the hexadecimal ones below: 61166 is 0xEEEE and 52428 is 0xCCCC.
constexpr RGBColor kLight { 61166, 61166, 61166 };
constexpr RGBColor kShade { 52428, 52428, 52428 };
constexpr RGBColor kActiveGrey { 0xBBBB, 0xBBBB, 0xBBBB };
constexpr RGBColor kInactiveGrey { 0xCCCC, 0xCCCC, 0xCCCC };
constexpr RGBColor kInactiveLight { 0xEEEE, 0xEEEE, 0xEEEE };

// Both end points are drawn, so equal points give a single pixel with the normal pen.
void Line(short h1, short v1, short h2, short v2)
{
    MoveTo(h1, v1);
    LineTo(h2, v2);
}

} // namespace

// ---- The grow handle ----

void CSizePane::Init(
    CView* enclosure, CBureaucrat* supervisor, short left, short top, short width, short height)
{
    // Fixed to the right and bottom, the handle keeps to that corner when its enclosure changes
    // size.
    SetUpPane(enclosure, supervisor, width, height, left, top, sizFIXEDRIGHT, sizFIXEDBOTTOM);
    SetWantsClicks(true);
}

void CSizePane::MakeActive()
{
    // The state is compared around the inherited call, so a repeated activation or one that does
    // not take effect draws nothing.
    const bool was = GetActiveFlag();
    CPane::MakeActive();
    if (!was && GetActiveFlag() && IsReallyVisible())
        DrawAreaNow(nullptr);
}

void CSizePane::MakeInactive()
{
    const bool was = GetActiveFlag();
    CPane::MakeInactive();
    if (was && !GetActiveFlag() && IsReallyVisible())
        DrawAreaNow(nullptr);
}

void CSizePane::RouteClick(MouseInfo* info)
{
    if (info->button != 1) {
        CPane::RouteClick(info);
        return;
    }
    CWindow* window = GetWindow(); // a document window's, or the palette's
    if (!window)
        return;
    // The window's resize takes a mouse-down record with the global point.
    Rect interior {};
    window->GetContentRectGlobal(interior);
    EventRecord event {};
    event.what = mouseDown;
    // Point takes v before h: a click at v 100, h 200 in an interior whose top is 40 and left is
    // 50 becomes v 140, h 250.
    event.where = Point { short(info->where.v + interior.top), short(info->where.h + interior.left) };
    event.when = info->when;
    event.modifiers = EventModifiers(info->modifiers);
    window->ResizeRecorded(&event);
}

void CSizePane::DrawIfVisible(const Rect*)
{
    Rect r;
    FrameToPortRect(frame, r);
    PenNormal();
    const bool colour = GetMaxDepthForRect(r) > 2;
    const bool on = IsReallyActive();
    // Three diagonals rise to the right: d = 2 runs from 8 below the top at h 10 to h 8 at v 10,
    // and d = 10 spans the whole square. In colour, a lighter line one pixel nearer the lower
    // right corner gives each a ridge.
    for (short d : { 2, 6, 10 }) {
        if (!colour) {
            RGBForeColor(&kRGBBlack);
            Line(short(r.left + 10), short(r.top + 10 - d), short(r.left + 10 - d), short(r.top + 10));
            continue;
        }
        RGBForeColor(on ? &kActiveGrey : &kInactiveGrey);
        Line(short(r.left + 10), short(r.top + 10 - d), short(r.left + 10 - d), short(r.top + 10));
        const short e = short(d - 1);
        RGBForeColor(on ? &kRGBWhite : &kInactiveLight);
        Line(short(r.left + 10), short(r.top + 10 - e), short(r.left + 10 - e), short(r.top + 10));
    }
    RGBForeColor(&kRGBBlack);
}

// ---- The empty page pane ----

void CEmptyPane::InitPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    SetRedrawAllOnResize(false);
}

void CEmptyPane::DrawIfVisible(const Rect*)
{
    RGBColor savedBack;
    GetBackColor(&savedBack);
    RGBForeColor(&kRGBBlack);
    RGBBackColor(&kRGBWhite);
    PenNormal();
    Rect r;
    FrameToPortRect(frame, r);
    InsetRect(&r, 1, 1);
    if (GetMaxDepthForRect(r) < 3) {
        EraseRect(&r);
    } else {
        RGBForeColor(&kLight);
        // A one-pixel corner where the white and shaded edges meet; the other is at the top right.
        // Bottom and right lie outside the rectangle, hence the -1.
        Line(r.left, short(r.bottom - 1), r.left, short(r.bottom - 1));
        RGBForeColor(&kRGBWhite);
        Line(r.left, short(r.bottom - 2), r.left, r.top);
        Line(r.left, r.top, short(r.right - 2), r.top);
        RGBForeColor(&kLight);
        Line(short(r.right - 1), r.top, short(r.right - 1), r.top);
        RGBForeColor(&kShade);
        Line(short(r.right - 1), short(r.top + 1), short(r.right - 1), short(r.bottom - 1));
        Line(short(r.right - 1), short(r.bottom - 1), short(r.left + 1), short(r.bottom - 1));
        Rect inside = r;
        InsetRect(&inside, 1, 1);
        // EraseRect fills with the background colour, so the light grey is set there; the inset
        // keeps the edge just drawn.
        RGBBackColor(&kLight);
        EraseRect(&inside);
    }
    RGBForeColor(&kRGBBlack);
    RGBBackColor(&kRGBWhite);
    // Without Color QuickDraw the background is left white.
    if (gEnvFlags.HasColorQuickDraw())
        RGBBackColor(&savedBack);
}
