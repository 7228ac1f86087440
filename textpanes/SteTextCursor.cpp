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
    // The point comes in window coordinates; the engine and the mouse region go by global
    // ones, the selected object by the pane's port.
    Point32 frameWhere;
    WindowToFramePoint(where, frameWhere);
    Point local;
    FrameToPortPoint(frameWhere, local);
    Point origin { 0, 0 };
    LocalToGlobal(&origin);
    const Point global { short(local.v + origin.v), short(local.h + origin.h) };
    RgnHandle hilite = itsEngine->selStart != itsEngine->selEnd
        ? SteGetHiliteRegion(itsEngine->selStart, itsEngine->selEnd, itsEngine)
        : nullptr;
    if (hilite)
        OffsetRgn(hilite, origin.h, origin.v);
    if (hilite && PtInRgn(global, hilite)) {
        if (region)
            SectRgn(region, hilite, region);
        if (!AdjustCursorOverEmbeddedObject(this, local, gLastEvent.modifiers, region))
            ShowArrow();
    } else {
        if (hilite && region)
            DiffRgn(region, hilite, region);
        SteAdjustCursor(global, region, itsEngine);
    }
    if (hilite)
        DisposeRgn(hilite);
}
