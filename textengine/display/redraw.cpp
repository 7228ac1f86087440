// Redrawing after changes (only the changed lines while the text's height stays) and updating
// views inside an update region.
#include "textengine/display/redraw.h"

#include "textengine/display/drawing.h"
#include "textengine/display/scrolling.h"
#include "textengine/display/selection.h"
#include "textengine/instance/memory.h"
#include "textengine/layout/layout.h"
#include "textengine/storage/lookups.h"

#include "platform/quickdraw/quickdraw.h"

#include <algorithm>

namespace {

// Takes the height from the current view's destination rectangle or, with no view, from the line
// table's closing entry at index lineCount.
SInt32 TextHeight(const SteInstance* inst)
{
    const SteView* v = inst->currentView;
    return v ? v->destRect.bottom - v->destRect.top : SteLinesOf(inst)[inst->lineCount].origin;
}

// Draws [top, bottom) (destination coordinates of the text) of one view, clipped to it.
void DrawArea(SInt32 top, SInt32 bottom, SteView* view, SteInstance* inst)
{
    // Text coordinates become port coordinates by adding the destination's top: with destRect.top
    // at -40, the band 100 to 120 lands on 60 to 80. A band that misses the view draws nothing.
    Rect32 area { view->destRect.top + top, view->viewRect.left, view->destRect.top + bottom,
        view->viewRect.right };
    Rect32 visible;
    if (!SectRect32(&area, &view->viewRect, &visible))
        return;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    SetPort(view->port);
    if (inst->hooks.prepareView)
        inst->hooks.prepareView(view);
    RgnHandle savedClip = NewRgn();
    if (savedClip)
        GetClip(savedClip);
    Rect clip;
    SteLongRectToRect(&visible, &clip);
    ClipRect(&clip);

    SInt32 first = StePixelToLine(visible.top - view->destRect.top, inst);
    // The bottom is exclusive, hence the - 1: a band ending at 80 has 79 as its last row.
    SInt32 last = StePixelToLine(visible.bottom - 1 - view->destRect.top, inst);
    SteViewDrawLines(first, last, true, view);
    // When the text ends inside the visible area, the strip under it may hold old pixels and is
    // erased; the max keeps it from starting above the clip.
    SInt32 below = view->destRect.top + SteLinesOf(inst)[last + 1].origin;
    if (below < visible.bottom) {
        Rect rest { SteClamp16(std::max(below, visible.top)), clip.left, clip.bottom, clip.right };
        inst->hooks.erase(&rest, inst);
    }
    const SteLine* lines = SteLinesOf(inst);
    if (inst->selStart == inst->selEnd && view == inst->currentView && !(inst->state & kSteStateTracking)
        && inst->selStart >= lines[first].start && inst->selStart <= lines[last + 1].start) {
        // The caret was drawn over: show it again.
        inst->state &= ~kSteStateCaretShown;
        // With the shown flag cleared first, the toggle draws instead of erasing, and the clip set
        // above still limits it to the redrawn area.
        SteToggleCaret(inst);
    }
    if (savedClip) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
    }
    SetPort(savedPort);
}

} // namespace

// Lays out the range if asked, works out the band of text that changed and passes it to DrawArea
// for each view concerned. With kSteFeatureNoRecalc it returns before either, so relayoutEnd stays
// pending.
OSErr SteRedrawRange(SInt32 start, SInt32 end, Boolean recalc, SteView* view, SteInstance* inst)
{
    SteView* current = inst->currentView;
    if (!current || SteHasFeature(inst, kSteFeatureNoRecalc))
        return noErr;
    SteResolveRange(&start, &end, inst);
    if (start > end)
        std::swap(start, end);
    SInt32 oldHeight = current->destRect.bottom - current->destRect.top;
    // A pending relayoutEnd widens the range to text that still needs layout, capped at the
    // present text length, and is reset to -1 so that it counts once.
    if (recalc && inst->relayoutEnd >= 0) {
        end = std::max(end, std::min(inst->relayoutEnd, inst->textLength));
        inst->relayoutEnd = -1;
    }
    SInt32 first = SteOffsetToLine(start, inst);
    SInt32 last = SteOffsetToLine(end, inst);
    if (recalc) {
        if (OSErr err = SteRelayoutLines(&first, &last, inst); err != noErr)
            return err;
        SteComputeSlop(first, last, inst);
    }
    if (SteHasFeature(inst, kSteFeatureNoDraw))
        return noErr;
    SInt32 newHeight = current->destRect.bottom - current->destRect.top;
    const SteLine* lines = SteLinesOf(inst);
    SInt32 top = lines[first].origin;
    // With the height unchanged, the lines after the last changed one have not moved, so drawing
    // stops at the next line's top. Otherwise it runs to the larger height: when the text shrinks
    // from 120 to 90, going down to 120 clears the 30 rows it left.
    SInt32 bottom = (newHeight == oldHeight && last + 1 < inst->lineCount) ? lines[last + 1].origin
                                                                           : std::max(oldHeight, newHeight);
    for (SteView* v = view ? view : inst->views; v; v = view ? nullptr : v->next)
        DrawArea(top, bottom, v, inst);
    // Only a redraw of all views scrolls here; SteSetSelection redraws view by view and scrolls
    // once at its end.
    if (!view)
        SteScrollToSelection(inst);
    return noErr;
}

void SteViewUpdate(RgnHandle region, SteView* view)
{
    if (!view)
        return;
    SteInstance* inst = view->owner;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    SetPort(view->port);
    RgnHandle savedClip = NewRgn();
    RgnHandle clip = NewRgn();
    if (!savedClip || !clip) {
        SteDisposeRegion(&savedClip);
        SteDisposeRegion(&clip);
        SetPort(savedPort);
        return;
    }
    GetClip(savedClip);
    CopyRgn(savedClip, clip);
    // The port's own clip, the view region and the update region all limit the drawing; a null
    // region stands for the whole view.
    SectRgn(clip, view->viewRgn, clip);
    if (region)
        SectRgn(clip, region, clip);
    SetClip(clip);
    if (!EmptyRgn(clip)) {
        Rect bounds;
        GetRegionBounds(clip, &bounds);
        SInt32 first = StePixelToLine(bounds.top - view->destRect.top, inst);
        SInt32 last = StePixelToLine(bounds.bottom - 1 - view->destRect.top, inst);
        SteViewDrawLines(first, last, region == nullptr, view);
        SInt32 textBottom = view->destRect.top + TextHeight(inst);
        if (textBottom < bounds.bottom) {
            Rect rest { SteClamp16(std::max<SInt32>(textBottom, bounds.top)), bounds.left, bounds.bottom,
                bounds.right };
            inst->hooks.erase(&rest, inst);
        }
        // Drawing wiped the caret only inside the clip. Inverting it under the same clip restores
        // just those pixels, and since the toggle clears the shown flag, the flag is set again
        // afterwards.
        if (inst->selStart == inst->selEnd && (inst->state & kSteStateCaretShown)
            && view == inst->currentView) {
            SteToggleCaret(inst);
            inst->state |= kSteStateCaretShown;
        }
    }
    SetClip(savedClip);
    DisposeRgn(savedClip);
    DisposeRgn(clip);
    SetPort(savedPort);
}

void SteUpdate(RgnHandle region, SteInstance* inst) { SteViewUpdate(region, inst->currentView); }
