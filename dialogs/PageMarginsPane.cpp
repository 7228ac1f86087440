/*
 * Draws a scaled sheet of paper with its page area and lets the user drag the margins. FitPaper
 * sets the scale and the pane's size; pageRect and limits are frame pixels derived from that
 * scale, so SetMargins and SetMinimumMargins have to be called again after a FitPaper that changes
 * it. A press goes through HitEdges to DragEdgesTo, which moves pageRect within limits, and when
 * tracking ends SendPageArea broadcasts the area converted back to points.
 */
#include "dialogs/PageMarginsPane.h"

#include "dialogs/DialogNotices.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DrawingUtilities.h"
#include "views/MouseTracking.h"
#include "views/PaneBorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr short kNearEdge = 3;
constexpr RGBColor kRuleColour { 0xAAAA, 0x8888, 0xDDDD };
constexpr RGBColor kHandleColour { 0x2222, 0x3333, 0x7777 };
constexpr Pattern kDotted { { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 } };
constexpr Pattern kLightDotted { { 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22 } };

short Scaled(long points, float scale) { return short(std::lround(points * scale)); }

CMarginsPane* NewPageMarginsPane() { return new CPageMarginsPane; }

} // namespace

void CPageMarginsPane::Install() { SetMarginsPaneMaker(NewPageMarginsPane); }

void CPageMarginsPane::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    CMarginsPane::Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    // The base Init must come first, because FitPaper reads the pane's size.
    FitPaper(paperWidth, paperHeight);
}

void CPageMarginsPane::SetLayout(const PageLayout* shown, short width)
{
    // Only the pointer is kept, so the layout must stay alive while the pane draws with it; null
    // leaves out the rule, header and footer.
    layout = shown;
    bodyWidth = width;
    InvalidateFrame();
}

float CPageMarginsPane::FitPaper(short width, short height)
{
    // The paper is fitted into the pane's size from the item list, so that a landscape paper
    // after a portrait one still fills it; the pane keeps its centre.
    short paneWidth = 0, paneHeight = 0;
    GetSize(paneWidth, paneHeight);
    if (!boxWidth) {
        boxWidth = paneWidth;
        boxHeight = paneHeight;
    }
    margins::PaneFit fit = margins::FitPaper(boxWidth, boxHeight, width, height);
    scale = fit.scale;
    paperWidth = fit.paperWidth;
    paperHeight = fit.paperHeight;
    short dw = short(paneWidth - fit.paneWidth), dh = short(paneHeight - fit.paneHeight);
    // Positive differences pull the edges inward. An odd one is split unevenly but completely: dw
    // = 5 gives left +2 and right -3, so the width drops by exactly 5.
    Rect delta { short(dh / 2), short(dw / 2), short(-(dh - dh / 2)), short(-(dw - dw / 2)) };
    if (dw || dh)
        ChangeSizeBy(delta, true);
    InvalidateFrame();
    return scale;
}

void CPageMarginsPane::SetMargins(const Rect& area)
{
    // The added 1 skips the pane's frame, and PageAreaInPoints takes it off again. At scale 0.25,
    // 72 points become pixel 19 and return as 72, but 73 also lands on 19 and returns as 72.
    pageRect = Rect { short(Scaled(area.top, scale) + 1), short(Scaled(area.left, scale) + 1),
        short(Scaled(area.bottom, scale) + 1), short(Scaled(area.right, scale) + 1) };
    InvalidateFrame();
}

void CPageMarginsPane::SetMinimumMargins(const margins::Margins& minimum)
{
    short w = 0, h = 0;
    GetSize(w, h);
    // Right and bottom count back from the pane's far side: in a pane 156 wide, 20 points at scale
    // 0.25 give 156 - 5 - 1 = 150. pageRect is not moved; the limits take effect in the next drag.
    limits = Rect { short(Scaled(minimum.top, scale) + 1), short(Scaled(minimum.left, scale) + 1),
        short(h - Scaled(minimum.bottom, scale) - 1), short(w - Scaled(minimum.right, scale) - 1) };
}

Rect CPageMarginsPane::PageAreaInPoints() const
{
    auto back = [this](short px) { return short(std::lround((px - 1) / scale)); };
    return Rect { back(pageRect.top), back(pageRect.left), back(pageRect.bottom), back(pageRect.right) };
}

Rect CPageMarginsPane::HandleRect(int corner) const
{
    // Bit 0 of corner picks the right side, bit 1 the bottom. The 8-pixel square reaches 2 pixels
    // outside the page and 6 inside: a right edge at 50 gives 44..52, a left edge 48..56.
    short h = (corner & 1) ? pageRect.right : pageRect.left;
    short v = (corner & 2) ? pageRect.bottom : pageRect.top;
    short left = (corner & 1) ? short(h - 6) : short(h - 2);
    short top = (corner & 2) ? short(v - 6) : short(v - 2);
    return Rect { top, left, short(top + 8), short(left + 8) };
}

uint8_t CPageMarginsPane::HitEdges(Point p) const
{
    // The entries follow HandleRect's corner numbering, so the two must change together.
    static const uint8_t kCorners[4]
        = { kLeftEdge | kTopEdge, kRightEdge | kTopEdge, kLeftEdge | kBottomEdge, kRightEdge | kBottomEdge };
    // Corners come first, since their squares overlap the edge bands tested below, which would
    // drag one edge only.
    for (int corner = 0; corner < 4; ++corner) {
        Rect r = HandleRect(corner);
        if (PtInRect(p, &r))
            return kCorners[corner];
    }
    bool alongV = p.v >= pageRect.top - kNearEdge && p.v <= pageRect.bottom + kNearEdge;
    bool alongH = p.h >= pageRect.left - kNearEdge && p.h <= pageRect.right + kNearEdge;
    if (alongV && std::abs(p.h - pageRect.right) <= kNearEdge)
        return kRightEdge;
    if (alongV && std::abs(p.h - pageRect.left) <= kNearEdge)
        return kLeftEdge;
    if (alongH && std::abs(p.v - pageRect.bottom) <= kNearEdge)
        return kBottomEdge;
    if (alongH && std::abs(p.v - pageRect.top) <= kNearEdge)
        return kTopEdge;
    return 0;
}

void CPageMarginsPane::DragEdgesTo(uint8_t edges, Point p)
{
    const short gap = margins::kMinPagePixels;
    // std::clamp needs a low bound no higher than its high one; the inner max and min ensure this
    // even where the gap cannot be met. With limits.left 5 and pageRect.right 100, left moves
    // within 5..93; with pageRect.right 10 it is held at 5.
    if (edges & kLeftEdge)
        pageRect.left
            = std::clamp<short>(p.h, limits.left, std::max<short>(limits.left, short(pageRect.right - gap)));
    if (edges & kRightEdge)
        pageRect.right
            = std::clamp<short>(p.h, std::min<short>(limits.right, short(pageRect.left + gap)), limits.right);
    if (edges & kTopEdge)
        pageRect.top
            = std::clamp<short>(p.v, limits.top, std::max<short>(limits.top, short(pageRect.bottom - gap)));
    if (edges & kBottomEdge)
        pageRect.bottom = std::clamp<short>(
            p.v, std::min<short>(limits.bottom, short(pageRect.top + gap)), limits.bottom);
    InvalidateFrame();
}

void CPageMarginsPane::SendPageArea()
{
    Rect area = PageAreaInPoints();
    // The area is a local, so a receiver that needs it after this method returns must copy it.
    BroadcastChange(long(kMarginsDraggedNotice), &area);
}

void CPageMarginsPane::OnPress(Point where, int16_t, uint32_t)
{
    Point32 framePoint;
    WindowToFramePoint(where, framePoint);
    uint8_t edges = HitEdges(Point { short(framePoint.v), short(framePoint.h) });
    if (!edges)
        return;
    Point at;
    // Each step redraws without broadcasting; the single notice follows the loop, even when the
    // press moved nothing.
    while (TrackMouseOnce(at, 3600)) {
        Point32 f;
        SetPreparedView();
        PortToFramePoint(at, f);
        DragEdgesTo(edges, Point { short(f.v), short(f.h) });
        DrawAreaNow(nullptr);
    }
    SendPageArea();
}

void CPageMarginsPane::DrawIfVisible(const Rect*)
{
    Rect pane;
    FrameToPortRect(frame, pane);
    PenNormal();
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF }, black { 0, 0, 0 };
    RGBForeColor(&white);
    PaintRect(&pane);
    RGBForeColor(&black);
    FrameRect(&pane);
    Rect32 page32 { pageRect.top, pageRect.left, pageRect.bottom, pageRect.right };
    Rect page;
    FrameToPortRect(page32, page);
    bool colour = GetMaxDepthForRect(pane) > 2;
    // -1 stands for no rule; otherwise it lies bodyWidth points to the right of the left margin.
    short ruleH = -1;
    if (layout && layout->marginsFlag && bodyWidth > 0) {
        ruleH = short(page.left + Scaled(bodyWidth, scale));
        if (colour)
            RGBForeColor(&kRuleColour);
        else
            PenPat(&kDotted);
        MoveTo(ruleH, short(pane.top + 1));
        LineTo(ruleH, short(pane.bottom - 2));
        PenNormal();
        RGBForeColor(&black);
    }
    // The margin lines.
    PenPat(&kLightDotted);
    // Running from left + 1 to right - 2 keeps the one-pixel pen off the frame already drawn.
    MoveTo(short(pane.left + 1), page.top);
    LineTo(short(pane.right - 2), page.top);
    MoveTo(short(pane.left + 1), page.bottom);
    LineTo(short(pane.right - 2), page.bottom);
    PenPat(&kDotted);
    MoveTo(page.left, short(pane.top + 1));
    LineTo(page.left, short(pane.bottom - 2));
    MoveTo(page.right, short(pane.top + 1));
    LineTo(page.right, short(pane.bottom - 2));
    PenNormal();
    if (layout) {
        bool numbersBelow = layout->printPageNumbers
            && (layout->pageNumbersInFooter || !layout->titleInHeader || !layout->printTitle);
        auto line = [&](short v) {
            MoveTo(page.left, v);
            // Breaks the line around the rule so that the two do not touch.
            if (ruleH > page.left && ruleH < page.right) {
                LineTo(short(ruleH - 2), v);
                MoveTo(short(ruleH + 2), v);
            }
            LineTo(page.right, v);
        };
        if (layout->printTitle) {
            short v = layout->titleInHeader ? short(page.top - 3) : short(page.top + 3);
            line(v);
            if (page.right - page.left > 25) {
                Rect mark { short(v - 1), page.left, short(v + 1), short(page.left + 10) };
                PaintRect(&mark);
            }
            // Numbers that are not below share the header line: numbersBelow is false here only
            // when the title is in the header, so the mark goes at the line's right end.
            if (layout->printPageNumbers && !numbersBelow) {
                Rect mark { short(v - 1), short(page.right - 7), short(v + 1), page.right };
                PaintRect(&mark);
            }
        }
        if (numbersBelow) {
            short v = short(page.bottom + 2);
            line(v);
            short mid = short((page.left + page.right) / 2);
            Rect mark { short(v - 1), short(mid - 3), short(v + 1), short(mid + 4) };
            PaintRect(&mark);
        }
    }
    // The handles.
    RGBForeColor(&kHandleColour);
    for (int corner = 0; corner < 4; ++corner) {
        Rect32 h32 { HandleRect(corner).top, HandleRect(corner).left, HandleRect(corner).bottom,
            HandleRect(corner).right };
        Rect h;
        FrameToPortRect(h32, h);
        PaintRect(&h);
        // The white centre leaves a coloured ring 2 pixels wide; the handle colour is then set
        // back for the next corner.
        RGBForeColor(&white);
        InsetRect(&h, 2, 2);
        PaintRect(&h);
        RGBForeColor(&kHandleColour);
    }
    RGBForeColor(&black);
}
