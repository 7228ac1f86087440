/*
 * Draws a scroll pane inside a black frame and, where the screen is deeper than two bits, with a
 * bevel one pixel outside it. Init sets up the scroll pane first, because the border and the bars'
 * white environments are attached to what that call makes.
 */
#include "views/PScrollPane.h"

#include "platform/quickdraw/quickdraw.h"
#include "views/BGColEnvironment.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/ScrollBar.h"

CPScrollPaneBorder::CPScrollPaneBorder()
    : CPaneBorder(kBorderBox)
{
    SetMargins(Rect { -1, -1, 1, 1 });
}

void CPScrollPaneBorder::DrawBorder(const Rect& pane)
{
    Rect r = pane;
    InsetRect(&r, -1, -1);
    if (GetMaxDepthForRect(r) > 2)
        DrawBevelRect(r, false);
}

void CPScrollPane::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, bool hasHBar, bool hasVBar, bool hasSizeBox)
{
    SetUpScrollPane(
        enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, hasHBar, hasVBar, hasSizeBox);
    SetBorder(new CPScrollPaneBorder);
    const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    // Either bar may be absent, so a null is skipped; each bar gets an environment object of its
    // own.
    for (CScrollBar* bar : { GetHBar(), GetVBar() })
        if (bar)
            bar->AppendEnvironment(new CBGColEnvironment(white, nullptr));
}

void CPScrollPane::DrawIfVisible(const Rect* area)
{
    Rect r;
    FrameToPortRect(frame, r);
    PenNormal();
    ForeColor(blackColor);
    FrameRect(&r);
    CScrollPane::DrawIfVisible(area);
}
