/*
 * Gives the outline the shape of a folder, with a tab at the upper left and the scroll bar
 * starting below the tab's band. The border draws this shape and erases the body, while
 * GetOutlineRgn builds it as a region that ContainsWindowPoint uses to test points. The head
 * pane's height is cached by SetHeader and kept out of the panorama's room by GetInteriorRect;
 * UpdateHeaderHeight must be called after the head changes size, to pass the difference on.
 */
#include "browser/BrowserScrollPane.h"

#include "browser/BrowserHead.h"
#include "framework/Exceptions.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/Panorama.h"
#include "views/ScrollBar.h"

namespace {

constexpr short kBand = 18;
constexpr short kTabWidth = 24;

} // namespace

CBrowserBorder::CBrowserBorder()
    : CPaneBorder(kBorderBox)
{
}

// The lines lie just outside the pane: one spanning 10 to 110 is framed at 9 and 110.
void CBrowserBorder::CalcBorderRect(Rect& r) { InsetRect(&r, -1, -1); }

void CBrowserBorder::DrawBorder(const Rect& pane)
{
    Rect r = pane;
    CalcBorderRect(r);
    const short l = r.left, t = r.top, rt = short(r.right - 1), b = short(r.bottom - 1);
    PenNormal();
    // Depths of 1 and 2 bits have too few shades for the bevel and get the black outline only.
    if (GetMaxDepthForRect(r) > 2) {
        // Light along the tab's top and the body's left, dark along the tab's right side and
        // the body's right and bottom, just inside the black line.
        DrawBevelLine(short(l + 1), short(b - 1), short(l + 1), short(t + 3), true, false);
        DrawBevelLine(short(l + 3), short(t + 1), short(l + 20), short(t + 1), true, false);
        DrawBevelLine(short(l + 22), short(t + 3), short(l + 22), short(t + kBand), false, false);
        DrawBevelLine(short(l + 23), short(t + kBand + 1), short(rt - 1), short(t + kBand + 1), true, false);
        DrawBevelLine(short(rt - 1), short(t + kBand + 1), short(rt - 1), short(b - 1), false, false);
        DrawBevelLine(short(l + 1), short(b - 1), short(rt - 1), short(b - 1), false, false);
    }
    ForeColor(blackColor);
    MoveTo(l, b);
    LineTo(l, short(t + 3));
    LineTo(short(l + 3), t);
    LineTo(short(l + 20), t);
    LineTo(short(l + 23), short(t + 3));
    LineTo(short(l + 23), short(t + kBand));
    LineTo(rt, short(t + kBand));
    LineTo(rt, b);
    LineTo(l, b);
    // Starts below the band's black line and its bevel, and is skipped when the pane is too small
    // to have a body.
    Rect body { short(t + kBand + 2), short(l + 2), short(b - 1), short(rt - 1) };
    if (body.bottom > body.top && body.right > body.left)
        EraseRect(&body);
}

void CBrowserScrollPane::Init(CView* enclosure, CBureaucrat* supervisor)
{
    // A vertical bar only, below the tab's band.
    SetUpScrollPane(enclosure, supervisor, 100, 100, 0, 0, sizELASTIC, sizELASTIC, false, true, false);
    if (itsVBar) {
        // Moved down and shortened by the same amount, so the bar's lower end stays where it was.
        itsVBar->OffsetBy(0, kBand, false);
        itsVBar->ChangeSizeBy(Rect { 0, 0, short(-kBand), 0 }, false);
    }
    SetBorder(new CBrowserBorder);
}

void CBrowserScrollPane::SetHeader(CBrowserHead* head)
{
    theHeadPane = head;
    short w = 0, h = 0;
    if (head)
        head->GetSize(w, h);
    theHeadHeight = h;
}

void CBrowserScrollPane::UpdateHeaderHeight()
{
    if (!FW_CHECK(theHeadPane, "theHeadPane"))
        return;
    short w = 0, h = 0;
    theHeadPane->GetSize(w, h);
    const short change = short(h - theHeadHeight);
    theHeadHeight = h;
    // Only the top edge moves: a head 4 pixels taller lowers the panorama's top by 4 and leaves
    // its bottom in place.
    if (itsPanorama && change)
        itsPanorama->ChangeSizeBy(Rect { change, 0, 0, 0 }, true);
    if (itsVBar)
        itsVBar->InvalidateFrame();
}

void CBrowserScrollPane::GetInteriorRect(Rect32& interior)
{
    CScrollPane::GetInteriorRect(interior);
    // The head overlaps the interior by 2 pixels, so a height of 20 takes 18.
    if (theHeadPane)
        interior.top += theHeadHeight - 2;
}

void CBrowserScrollPane::GetOutlineRgn(RgnHandle region)
{
    Rect f { short(frame.top), short(frame.left), short(frame.bottom), short(frame.right) };
    RectRgn(region, &f);
    RegionHolder notch(NewRgn());
    // Removes the band to the right of the tab: in a frame 200 wide, 24 to 200 of the first 18
    // rows.
    Rect cut { f.top, short(f.left + kTabWidth), short(f.top + kBand), f.right };
    RectRgn(notch.Get(), &cut);
    DiffRgn(region, notch.Get(), region);
}

bool CBrowserScrollPane::ContainsWindowPoint(Point where)
{
    if (!CScrollPane::ContainsWindowPoint(where))
        return false;
    // A point beside the tab is inside the frame but outside the folder, so the region has to
    // decide.
    Point32 f;
    WindowToFramePoint(where, f);
    RegionHolder outline(NewRgn());
    GetOutlineRgn(outline.Get());
    return PtInRgn(Point { short(f.v), short(f.h) }, outline.Get());
}
