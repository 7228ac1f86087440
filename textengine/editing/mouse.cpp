// SteClick and its tracking loop.
#include "textengine/editing/mouse.h"

#include "textengine/display/hittest.h"
#include "textengine/display/selection.h"
#include "textengine/editing/input.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/finding.h"
#include "textengine/storage/lookups.h"

#include "platform/events/carbon_events.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>

namespace {

// Same bit as kSteShiftKey in keys.h; the two must stay equal.
constexpr UInt16 kShiftModifier = 0x200;

// Offset and edge under a point: for margin clicks the start of the line at its height.
SInt32 HitAt(Point where, bool margin, UInt8* edge, SteView* view)
{
    SteInstance* inst = view->owner;
    if (margin) {
        SInt32 line = StePixelToLine(SInt32(where.v) - view->destRect.top, inst);
        // A click above the first line or below the last takes the nearest line. The clamp needs a
        // lineCount of at least 1.
        line = std::clamp<SInt32>(line, 0, inst->lineCount - 1);
        *edge = kSteEdgeLeading;
        return SteLinesOf(inst)[line].start;
    }
    return SteViewPointToOffset(Point32 { where.v, where.h }, edge, view);
}

// The unit around an offset: line (margin, count 0), word (text, count 1), else paragraph.
void UnitAround(
    SInt32 offset, UInt8 edge, bool margin, UInt16 count, SInt32* start, SInt32* end, SteInstance* inst)
{
    if (margin && count == 0)
        SteFindLine(offset, edge, start, end, inst);
    else if (!margin && count == 1)
        SteFindWord(offset, edge, start, end, inst);
    else
        SteFindParagraph(offset, edge, start, end, inst);
}

} // namespace

Boolean SteTrackMouse(SInt32 timeoutTicks, Point* where)
{
    MouseTrackingResult result = 0;
    UInt32 modifiers = 0;
    // A tick is a sixtieth of a second, so 30 ticks wait 0.5 seconds.
    EventTimeout timeout = timeoutTicks > 0 ? EventTimeout(timeoutTicks) / 60.0 : kEventDurationForever;
    Point p = *where;
    OSStatus err = TrackMouseLocationWithOptions(nullptr, 0, timeout, &p, &modifiers, &result);
    if (err != noErr)
        return false;
    *where = p;
    // A time-out counts as true, so the caller's loop goes round again although the mouse has not
    // moved.
    return result != kMouseTrackingMouseUp && result != kMouseTrackingUserCancelled;
}

void SteClick(Point where, UInt16 modifiers, UInt32 when, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return;
    SteFixInlineInput(inst);
    SteHideCaret(inst);
    // Hit testing and tracking read points in the current port, so the view's port is set here;
    // the exits below put the old one back.
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    if (view->port)
        SetPort(view->port);

    // Decided once at the mouse-down: a drag that starts in the margin keeps selecting by lines
    // after it moves into the text.
    bool margin = SteHasFeature(inst, kSteFeatureMarginSelect) && SInt32(where.h) < view->destRect.left;
    UInt8 edge = kSteEdgeLeading;
    SInt32 offset = HitAt(where, margin, &edge, view);
    // Must be worked out before the next lines overwrite the last click. With a double-click time
    // of 30, clicks at 1000 and 1020 on the same offset are a double click; at 1030 they are not.
    bool isDouble = when - inst->lastClickTime < GetDblTime() && offset == inst->lastClickOffset;
    inst->lastClickTime = when;
    inst->lastClickOffset = offset;
    inst->lastClickEdge = edge;

    // A click inside a selected object is the object's.
    SteObject* object = nullptr;
    if (SteGetSelectedObject(&object, inst) == noErr
        && SteOffsetInRange(offset, edge, inst->selStart, inst->selEnd)
        && SteClickObject(where, UInt16(modifiers + (isDouble ? 1 : 0)), when, object)) {
        SetPort(savedPort);
        return;
    }

    SInt32 anchor = offset;
    if (modifiers & kShiftModifier) {
        // The anchor is the end that stays put: for a selection 5 to 9 with kSteStateAnchorIsEnd
        // set it is 9. The count and anchor unit of the earlier click are kept, and clamped in
        // case the text has since become shorter.
        anchor = (inst->state & kSteStateAnchorIsEnd) ? inst->selEnd : inst->selStart;
        inst->anchorStart = std::clamp<SInt32>(inst->anchorStart, 0, inst->textLength);
        inst->anchorEnd = std::clamp<SInt32>(inst->anchorEnd, inst->anchorStart, inst->textLength);
    } else {
        // Single, double and triple clicks give 0, 1 and 2; further quick clicks stay at 2.
        inst->clickCount = isDouble ? UInt16(std::min<int>(inst->clickCount + 1, 2)) : 0;
        if (margin || inst->clickCount > 0)
            UnitAround(offset, edge, margin, inst->clickCount, &inst->anchorStart, &inst->anchorEnd, inst);
        else
            inst->anchorStart = inst->anchorEnd = offset;
    }

    inst->state |= kSteStateTracking;
    Point p = where;
    for (;;) {
        // Hit-tested on every pass, even for an unmoved mouse, because the clickLoop hook may have
        // scrolled the text under it.
        SInt32 at = HitAt(p, margin, &edge, view);
        if (inst->clickCount == 0 && !margin) {
            // The middle of an object counts as past it, so a click there at offset 7 selects 7 to
            // 8.
            SInt32 active = at + (edge == kSteEdgeObjectMiddle ? 1 : 0);
            SteSetSelection(anchor, active, inst);
        } else {
            SInt32 unitStart = at, unitEnd = at;
            UnitAround(at, edge, margin, inst->clickCount, &unitStart, &unitEnd, inst);
            // The unit first clicked stays selected whichever way the drag goes. With an anchor
            // unit 10 to 14, a word 18 to 23 gives 10 to 23, and a word 3 to 6 gives 14 back to 3.
            if (at > inst->anchorStart)
                SteSetSelection(inst->anchorStart, unitEnd, inst);
            else
                SteSetSelection(inst->anchorEnd, unitStart, inst);
        }
        // Reset before the hook, which may set a time-out to be called again without mouse
        // movement; left at 0, the wait has no limit.
        inst->trackingTimeout = 0;
        if (inst->hooks.clickLoop && !inst->hooks.clickLoop(inst))
            break;
        if (!SteTrackMouse(inst->trackingTimeout, &p))
            break;
    }
    inst->state &= ~kSteStateTracking;
    // The caret was hidden at the start. The state is tested first because a toggle would hide a
    // caret already shown.
    if (inst->selStart == inst->selEnd && !(inst->state & kSteStateCaretShown))
        SteToggleCaret(inst);
    SetPort(savedPort);
}

OSErr SteDragEntryA() { return noErr; }
OSErr SteDragEntryB() { return noErr; }
OSErr SteDragEntryC() { return dragNotAcceptedErr; }
OSErr SteDragEntryD() { return noErr; }
