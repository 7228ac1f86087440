// Group, pattern and white-border panes.
#include "views/PatternPanes.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/LongQDDraw.h"

// ---- CGroupPane

void CGroupPane::InitGroupPane(CView* enclosure, CBureaucrat* supervisor, short width, short height,
    long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    redrawAllOnResize = false;
    SetWantsClicks(true); // so the enclosure's hit test reaches the subviews
}

bool CGroupPane::ContainsWindowPoint(Point where)
{
    // The subview found is asked in its turn, so a group nested in a group also refuses a click on
    // its empty space.
    CView* found = FindSubviewAt(where);
    if (!visible || !found)
        return false;
    return found->ContainsWindowPoint(where);
}

// ---- CPatternPane

CPatternPane::~CPatternPane()
{
    // This deletes the registration entries, not the views they point to. The null checks cover a
    // pane destroyed before InitPatternPane made its list and regions.
    if (itsViews)
        itsViews->DeleteAllItemsAndSelf();
    if (patternRgn)
        DisposeRgn(patternRgn);
    if (whiteRgn)
        DisposeRgn(whiteRgn);
}

void CPatternPane::InitPatternPane(CView* enclosure, CBureaucrat* supervisor, short width, short height,
    long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    InitGroupPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    redrawAllOnResize = false;
    useFillPattern = false;
    itsViews = new CList<CPatternView>(3);
    patternRgn = NewRgn();
    whiteRgn = NewRgn();
}

void CPatternPane::AddView(CView* view, uint8_t kind)
{
    // The entry is allocated before the old one is removed, so a failed allocation leaves the
    // former registration in place.
    auto* entry = new CPatternView { view, kind };
    RemoveView(view);
    itsViews->AppendItem(entry);
}

void CPatternPane::RemoveView(CView* view)
{
    // Items count from 1. Returning right after the deletion is enough because AddView keeps at
    // most one entry for a view, and it avoids walking on through a list that has just changed.
    for (long i = 1; i <= itsViews->GetNumItems(); ++i) {
        CPatternView* entry = itsViews->ItemAt(i);
        if (entry && entry->view == view) {
            itsViews->RemoveItem(entry);
            delete entry;
            return;
        }
    }
}

namespace {

// Unites one registered view's area, in the current port's coordinates, into its kind's region.
void AddViewRegion(const CPatternView& entry, RgnHandle kinds[3])
{
    CView* view = entry.view;
    // Kind is used as an index into kinds, so a value above kPatternWhite must be turned away
    // here. Hidden views add nothing and the pattern covers their place.
    if (entry.kind > kPatternWhite || !view->IsVisible() || !view->IsReallyVisible())
        return;
    Rect32 frame;
    view->GetFrameRect(frame);
    Rect global;
    view->FrameToGlobalRect(frame, global);
    // Going through global coordinates brings frames from different views into the one port that
    // is current now.
    Point tl { global.top, global.left }, br { global.bottom, global.right };
    GlobalToLocal(&tl);
    GlobalToLocal(&br);
    Rect r { tl.v, tl.h, br.v, br.h };
    if (auto* ext = dynamic_cast<CExtPane*>(view)) {
        RgnHandle outline = NewRgn();
        ext->GetOutlineRgn(outline);
        // The outline is in the view's frame coordinates. With frame.left at 10 and r.left at 50
        // it moves right by 40 to lie where the view is in the port.
        OffsetRgn(outline, short(r.left - frame.left), short(r.top - frame.top));
        CopyRgn(outline, gScratchRgn);
        DisposeRgn(outline);
    } else {
        // The box's outermost pixel ring is left out of its region and so is treated as background
        // around it.
        if (dynamic_cast<CWhiteBorderBox*>(view))
            InsetRect(&r, 1, 1);
        RectRgn(gScratchRgn, &r);
    }
    UnionRgn(kinds[entry.kind], gScratchRgn, kinds[entry.kind]);
}

} // namespace

void CPatternPane::CalcRegions()
{
    RgnHandle kinds[3] = { NewRgn(), NewRgn(), NewRgn() };
    for (long i = 1; i <= itsViews->GetNumItems(); ++i)
        if (CPatternView* entry = itsViews->ItemAt(i))
            AddViewRegion(*entry, kinds);
    Rect32 f;
    GetFrameRect(f);
    RectRgn32(patternRgn, &f);
    // The order decides overlaps. Cut-outs go first, filled areas are added back over them, and
    // white is removed last. A spot both cut out and filled is therefore patterned, and one both
    // filled and white is not.
    DiffRgn(patternRgn, kinds[kPatternCutOut], patternRgn);
    UnionRgn(patternRgn, kinds[kPatternFilled], patternRgn);
    DiffRgn(patternRgn, kinds[kPatternWhite], patternRgn);
    DiffRgn(kinds[kPatternWhite], patternRgn, whiteRgn);
    // Cut-outs win over white: a spot with both kinds gets neither pattern nor white paint, and
    // its view must draw it.
    DiffRgn(whiteRgn, kinds[kPatternCutOut], whiteRgn);
    for (RgnHandle r : kinds)
        DisposeRgn(r);
}

void CPatternPane::DrawIfVisible(const Rect* area)
{
    PixPatHandle pattern = useFillPattern ? gBackgroundFillPat : gBackgroundPixPat;
    // Regions are rebuilt for each drawing, so views moved, hidden or shown since the last one are
    // taken into account.
    CalcRegions();
    RGBColor savedBack;
    GetBackColor(&savedBack);
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
    ForeColor(blackColor);
    BackColor(whiteColor);
    Rect r = area ? *area : (**patternRgn).rgnBBox;
    // The pattern needs more than 2 bits of depth and a loaded pattern handle; otherwise the same
    // region is painted plain white.
    if (GetMaxDepthForRect(r) > 2 && pattern) {
        FillCRgn(patternRgn, pattern);
    } else {
        ForeColor(whiteColor);
        PaintRgn(patternRgn);
    }
    ForeColor(whiteColor);
    PaintRgn(whiteRgn);
    ForeColor(blackColor);
    // The background colour goes back to the saved one, but the foreground is left black whatever
    // it was before.
    RGBBackColor(&savedBack);
}

// ---- CWhiteBorderBox

void CWhiteBorderBox::InitWhiteBorderBox(CView* enclosure, CBureaucrat* supervisor, short width, short height,
    long hEncl, long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    redrawAllOnResize = false;
}

void CWhiteBorderBox::DrawIfVisible(const Rect*)
{
    Rect r;
    Rect32ToRect(&frame, &r);
    DrawBevelRect(r, false);
    // The bevel lies on the outer edge and the black line one pixel inside it: for a frame of 0 to
    // 100 the line follows the rectangle from 1 to 99.
    InsetRect(&r, 1, 1);
    FrameRect(&r);
}
