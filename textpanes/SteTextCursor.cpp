// The styled text pane's cursor: over the selection of an active pane the arrow (the
// selection can be dragged) or the selected object's own cursor; elsewhere the engine's
// (I-beam, object hover, margin). An inactive or hidden pane shows the arrow.
#include "textpanes/ObjectHandlers.h"
#include "textpanes/SteText.h"

#include "framework/Switchboard.h"
#include "platform/icons/cursors.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"

namespace {

void ShowArrow()
{
    Cursor arrow;
    SetCursor(GetQDGlobalsArrow(&arrow));
}

} // namespace

void CSteText::SetDefaultCursor(Point where, RgnHandle region)
{
    if (!itsEngine || !active || !IsReallyVisible()) {
        ShowArrow();
        return;
    }
    PrepareToDraw();
    // The point comes in window coordinates and the region in global ones; the engine's
    // selection and the object work in the port's local coordinates.
    Point32 frameWhere;
    WindowToFramePoint(where, frameWhere);
    Point local;
    FrameToPortPoint(frameWhere, local);
    Point origin { 0, 0 };
    LocalToGlobal(&origin);
    const short dh = origin.h, dv = origin.v;
    const Point global { short(local.v + dv), short(local.h + dh) };
    RgnHandle hilite = itsEngine->selStart != itsEngine->selEnd
        ? SteGetHiliteRegion(itsEngine->selStart, itsEngine->selEnd, itsEngine)
        : nullptr;
    const bool overSelection = hilite && PtInRgn(local, hilite);
    if (hilite && region) {
        OffsetRgn(hilite, dh, dv);
        if (overSelection)
            SectRgn(region, hilite, region);
        else
            DiffRgn(region, hilite, region);
    }
    if (hilite)
        DisposeRgn(hilite);
    if (!overSelection) {
        SteAdjustCursor(global, region, itsEngine);
        return;
    }
    // The selection may be dragged; a selected object may show a cursor of its own.
    RgnHandle localRgn = region ? NewRgn() : nullptr;
    if (localRgn) {
        CopyRgn(region, localRgn);
        OffsetRgn(localRgn, short(-dh), short(-dv));
    }
    bool set = false;
    try {
        set = AdjustCursorOverEmbeddedObject(this, local, gLastEvent.modifiers, localRgn);
    } catch (...) {
        if (localRgn)
            DisposeRgn(localRgn);
        throw;
    }
    if (localRgn) {
        OffsetRgn(localRgn, dh, dv);
        CopyRgn(localRgn, region);
        DisposeRgn(localRgn);
    }
    if (!set)
        ShowArrow();
}
