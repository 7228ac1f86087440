// The cursor over a view: the I-beam over text, an object's own cursor through its hover
// handler, the margin arrow where whole lines can be selected; and the mouse region within
// which the answer stays the same.
#include "textengine/display/cursor.h"

#include "textengine/display/hittest.h"
#include "textengine/display/scrolling.h"
#include "textengine/instance/memory.h"
#include "textengine/instance/platformglue.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"

#include "platform/quickdraw/quickdraw.h"

#include <algorithm>

namespace {

// The result replaces whatever rgn held, so one handle can serve many frames in a loop. The offset
// is added last and turns the view's local frame into a global region.
void FrameToRgn(const Rect32& frame, Point globalOffset, RgnHandle rgn)
{
    Rect r;
    SteLongRectToRect(&frame, &r);
    RectRgn(rgn, &r);
    OffsetRgn(rgn, globalOffset.h, globalOffset.v);
}

} // namespace

// Expects rgn in global coordinates and cuts out the frames of objects lying between the view's
// two corners. If no scratch region can be made, rgn stays as it was.
void SteViewSubtractObjects(RgnHandle rgn, Point globalOffset, SteView* view)
{
    SteInstance* inst = view->owner;
    Point32 topLeft { view->viewRect.top, view->viewRect.left };
    Point32 bottomRight { view->viewRect.bottom, view->viewRect.right };
    SInt32 first = SteViewPointToOffset(topLeft, nullptr, view);
    SInt32 last = SteViewPointToOffset(bottomRight, nullptr, view);
    RgnHandle frameRgn = NewRgn();
    if (!frameRgn)
        return;
    for (SteObject* o = inst->firstObject; o && o != inst->lastObject; o = o->next) {
        // A corner in the last quarter of an object hits the offset after it, so an object at
        // first - 1 can still be showing.
        if (o->offset < first - 1 || o->offset > last)
            continue;
        Rect32 frame;
        if (SteViewGetObjectFrame(o, &frame, view) != noErr)
            continue;
        FrameToRgn(frame, globalOffset, frameRgn);
        DiffRgn(rgn, frameRgn, rgn);
    }
    DisposeRgn(frameRgn);
}

Boolean SteViewAdjustCursor(Point globalPoint, RgnHandle mouseRgn, SteView* view)
{
    if (!view)
        return false;
    SteInstance* inst = view->owner;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    SetPort(view->port);
    Point origin { 0, 0 };
    LocalToGlobal(&origin);
    // origin is the global position of local (0, 0). With origin.h at 50, a global h of 90 becomes
    // local 40.
    Point local { SInt16(globalPoint.v - origin.v), SInt16(globalPoint.h - origin.h) };

    // The object under the point, when the point lies in its frame.
    UInt8 edge = 0;
    SInt32 offset = SteViewPointToOffset(Point32 { local.v, local.h }, &edge, view);
    SteObject* found = nullptr;
    Rect32 frame {};
    SteObject* candidate = nullptr;
    // On a trailing edge the offset is already past the character: an object at 7, hit in its last
    // quarter, gives 8, so 7 is looked up.
    if (SteFindObjectAt(edge == kSteEdgeTrailing ? offset - 1 : offset, &candidate, inst) == noErr
        && SteViewGetObjectFrame(candidate, &frame, view) == noErr) {
        Point32 p { local.v, local.h };
        // Hit testing also answers for points beside the text, so only the frame tells whether the
        // point is really on the object.
        if (PtInRect32(&p, &frame))
            found = candidate;
    }

    RgnHandle objectRgn = NewRgn();
    RgnHandle textArea = NewRgn();
    RgnHandle margin = NewRgn();
    RgnHandle visible = NewRgn();
    bool handled = false;
    // The object being left gets code 2 before another one gets 0 on entry; an object still under
    // the pointer gets 1.
    if (inst->hoveredObject && inst->hoveredObject != found)
        SteHoverObject(2, local, nullptr, inst->hoveredObject);
    if (found && objectRgn) {
        Rect r;
        SteLongRectToRect(&frame, &r);
        RectRgn(objectRgn, &r);
        handled = SteHoverObject(inst->hoveredObject == found ? 1 : 0, globalPoint, objectRgn, found);
    }
    // Stored even when null, so that the next call does not send code 2 to the same object again.
    inst->hoveredObject = found;

    Boolean over = false;
    if (textArea && margin && visible && objectRgn) {
        GetPortVisibleRegion(view->port, visible);
        bool marginSelect = SteHasFeature(inst, kSteFeatureMarginSelect);
        Rect all { -kSteMax16,
            SInt16(
                marginSelect ? std::clamp<SInt32>(view->destRect.left, -kSteMax16, kSteMax16) : -kSteMax16),
            kSteMax16, kSteMax16 };
        RectRgn(textArea, &all);
        SectRgn(textArea, view->viewRgn, textArea);
        SectRgn(textArea, visible, textArea);
        // The two intersections above are done in local coordinates; globalPoint and mouseRgn are
        // global, so the area moves only afterwards.
        OffsetRgn(textArea, origin.h, origin.v);
        if (marginSelect) {
            Rect32 m32 { view->viewRect.top, view->viewRect.left, view->viewRect.bottom,
                view->destRect.left };
            Rect m;
            SteLongRectToRect(&m32, &m);
            RectRgn(margin, &m);
            SectRgn(margin, visible, margin);
            OffsetRgn(margin, origin.h, origin.v);
        }
        if (PtInRgn(globalPoint, textArea)) {
            if (found) {
                OffsetRgn(objectRgn, origin.h, origin.v);
                CopyRgn(objectRgn, textArea);
            } else {
                // Cutting out the object frames makes the pointer leave mouseRgn when it enters an
                // object, where the cursor may differ.
                SteViewSubtractObjects(textArea, origin, view);
            }
            if (!handled)
                SteSetIBeamCursor();
            if (mouseRgn)
                SectRgn(mouseRgn, textArea, mouseRgn);
            over = true;
        } else if (marginSelect && PtInRgn(globalPoint, margin)) {
            SteSetMarginCursor();
            if (mouseRgn)
                SectRgn(mouseRgn, margin, mouseRgn);
            over = true;
        } else if (mouseRgn) {
            // Outside both areas the answer holds until the pointer enters one of them, so both
            // are taken out.
            DiffRgn(mouseRgn, textArea, mouseRgn);
            if (marginSelect)
                DiffRgn(mouseRgn, margin, mouseRgn);
        }
    }
    SteDisposeRegion(&objectRgn);
    SteDisposeRegion(&textArea);
    SteDisposeRegion(&margin);
    SteDisposeRegion(&visible);
    SetPort(savedPort);
    return over;
}

Boolean SteAdjustCursor(Point globalPoint, RgnHandle mouseRgn, SteInstance* inst)
{
    return SteViewAdjustCursor(globalPoint, mouseRgn, inst->currentView);
}
