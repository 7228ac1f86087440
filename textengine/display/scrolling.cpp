// Scrolling views (blitting with ScrollRect where the result is right), keeping the active end
// of the selection visible, and the scroll keys.
#include "textengine/display/scrolling.h"

#include "textengine/display/drawing.h"
#include "textengine/display/hittest.h"
#include "textengine/display/redraw.h"
#include "textengine/display/selection.h"
#include "textengine/storage/lookups.h"

#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The due flag is cleared before the call, so a scroll made by the hook itself can raise it again
// without losing it on return.
void CallScrollHook(SteInstance* inst)
{
    if (inst->state & kSteStateScrollDue) {
        inst->state &= ~kSteStateScrollDue;
        if (inst->hooks.scroll)
            inst->hooks.scroll(inst);
    }
}

} // namespace

// A port without a pixel pattern counts as plain, and so does an old-style pattern with all bits
// clear. SteViewScrollBy blits only then, since ScrollRect would carry a pattern's pixels along
// with the text.
Boolean SteBackPatternIsPlain(GrafPtr port)
{
    if (!port || !port->bkPixPat)
        return true;
    const PixPat& pp = **port->bkPixPat;
    if (pp.patType != kOldPattern)
        return false;
    for (UInt8 b : pp.pat1Data.pat)
        if (b != 0)
            return false;
    return true;
}

void SteViewScrollBy(SInt32 dh, SInt32 dv, SteView* view)
{
    if (!view || (dh == 0 && dv == 0))
        return;
    SteInstance* inst = view->owner;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    SetPort(view->port);
    // The caret's place is computed from destRect, so it has to be hidden before destRect moves;
    // later the toggle would invert the wrong pixels.
    if (view == inst->currentView)
        SteHideCaret(inst);
    OffsetRect32(&view->destRect, dh, dv);
    Rect bounds;
    GetRegionBounds(view->viewRgn, &bounds);
    // Moving pixels helps only while some of the old image stays in view, so a distance of a whole
    // width or height leads to a full update, as does a failed NewRgn.
    bool blit = SteViewCanHiliteIncrementally(view) && std::abs(dh) < bounds.right - bounds.left
        && std::abs(dv) < bounds.bottom - bounds.top && SteBackPatternIsPlain(view->port);
    RgnHandle exposed = blit ? NewRgn() : nullptr;
    if (exposed) {
        ScrollRect(&bounds, SInt16(dh), SInt16(dv), exposed);
        SteViewUpdate(exposed, view);
        DisposeRgn(exposed);
    } else {
        SteViewUpdate(nullptr, view);
    }
    SetPort(savedPort);
}

void SteScrollBy(SInt32 dh, SInt32 dv, SteInstance* inst) { SteViewScrollBy(dh, dv, inst->currentView); }

void SteScrollByPinned(SInt32 dh, SInt32 dv, SteInstance* inst)
{
    SteViewScrollBy(dh, StePinScroll(dv, inst->currentView), inst->currentView);
}

// A positive dv moves the text down until its top meets the view's top: with viewRect.top at 0 and
// destRect.top at -30, a dv of 50 becomes 30. The outer max and min hold the result at 0 when
// there is no room to move that way.
SInt32 StePinScroll(SInt32 dv, const SteView* view)
{
    if (!view)
        return dv;
    if (dv > 0)
        dv = std::max<SInt32>(0, std::min(dv, view->viewRect.top - view->destRect.top));
    else if (dv < 0)
        dv = std::min<SInt32>(0, std::max(dv, view->viewRect.bottom - view->destRect.bottom));
    return dv;
}

Boolean SteScrollToOffset(SInt32 offset, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return false;
    bool scrolled = false;
    if (SteHasFeature(inst, kSteFeatureAutoScroll)) {
        Point32 p;
        SInt16 height = 0;
        SteViewOffsetToPoint(offset, 1, &p, &height, view);
        const Rect32& v = view->viewRect;
        const Rect32& d = view->destRect;
        SInt32 dv = 0;
        // The smallest move that shows the line: at 290 with a height of 20, in a view ending at
        // 300, dv is -10.
        if (p.v + height > v.bottom)
            dv = v.bottom - (p.v + height);
        else if (p.v < v.top)
            dv = v.top - p.v;
        if (dv != 0)
            dv = std::min(std::max(dv, v.bottom - d.bottom), v.top - d.top);
        SInt32 dh = 0;
        // Sideways the position goes to the middle of the view, then the move is limited by the
        // text's right edge and its left margin.
        if (p.h - 1 < v.left || p.h >= v.right) {
            dh = (v.left + v.right) / 2 - p.h;
            dh = std::min(std::max(dh, v.right - d.right), v.left + view->margin - d.left);
        }
        if (dv != 0 || dh != 0) {
            SteViewScrollBy(dh, dv, view);
            inst->state |= kSteStateScrollDue;
            scrolled = true;
        }
    }
    // A due "scrl" (the text's height changed) reaches the owner with or without auto-scroll.
    CallScrollHook(inst);
    return scrolled;
}

void SteScrollToSelection(SteInstance* inst)
{
    SteScrollToOffset((inst->state & kSteStateAnchorIsEnd) ? inst->selStart : inst->selEnd, inst);
}

void SteScrollKey(SInt16 key, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return;
    const Rect32& v = view->viewRect;
    const Rect32& d = view->destRect;
    const SteLine* lines = SteLinesOf(inst);
    SInt32 dv = 0;
    switch (key) {
    case kSteKeyHome:
        dv = v.top - d.top;
        break;
    case kSteKeyEnd:
        dv = v.bottom - d.bottom;
        break;
    case kSteKeyPageUp:
        if (d.top < v.top) {
            SInt32 first = StePixelToLine(v.top - d.top, inst);
            SInt32 firstBottom = d.top + lines[first + 1].origin;
            SInt32 target = StePixelToLine(v.top - (v.bottom - firstBottom) - d.top, inst);
            if (target != 0)
                target = std::min(target + 1, inst->lineCount - 1);
            dv = StePinScroll(v.top - (d.top + lines[target].origin), view);
        }
        break;
    case kSteKeyPageDown:
        if (d.bottom > v.bottom) {
            SInt32 edge = StePixelToLine(v.bottom - d.top, inst);
            SInt32 line = edge != 0 ? edge - 1 : 0;
            if (d.top + lines[line].origin <= v.top) // a view of one line still moves on
                line = edge;
            dv = StePinScroll(v.top - (d.top + lines[line].origin), view);
        }
        break;
    default:
        return;
    }
    if (dv != 0) {
        // SteScrollBy does not call the scroll hook, so a scroll by key reports to it here.
        SteScrollBy(0, dv, inst);
        if (inst->hooks.scroll)
            inst->hooks.scroll(inst);
    }
}
