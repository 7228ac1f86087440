// The selection with the least redrawing, the caret (drawn inverted, blinking from the timer
// or from idle calls), and activation.
#include "textengine/display/selection.h"

#include "textengine/display/drawing.h"
#include "textengine/display/hittest.h"
#include "textengine/display/redraw.h"
#include "textengine/display/scrolling.h"
#include "textengine/editing/input.h"
#include "textengine/objects/sound.h"
#include "textengine/storage/lookups.h"

#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <climits>

namespace {

// A view's own setting wins unless it is 0; otherwise the state and the features choose. Mode 2 is
// the one for which SteViewCanHiliteIncrementally refuses an inactive, non-empty selection.
SInt16 EffectiveInactiveMode(const SteView* view)
{
    const SteInstance* inst = view->owner;
    if (view->inactiveMode != 0)
        return view->inactiveMode;
    if (inst->state & kSteStateSystem10)
        return 1;
    return SteHasFeature(inst, kSteFeatureOutlineHilite) ? 2 : 3;
}

void RedrawIfAny(SInt32 start, SInt32 end, SteView* view, SteInstance* inst)
{
    if (start < end)
        SteRedrawRange(start, end, false, view, inst);
}

} // namespace

// Tells whether the view can be redrawn in pieces. SteSetSelection asks it before redrawing only
// the differences, and SteViewScrollBy before blitting.
Boolean SteViewCanHiliteIncrementally(const SteView* view)
{
    const SteInstance* inst = view->owner;
    if (inst->selStart == inst->selEnd)
        return true;
    if ((inst->state & kSteStateActive) && view == inst->currentView)
        return true;
    return EffectiveInactiveMode(view) != 2;
}

void SteSetSelection(SInt32 anchor, SInt32 activeEnd, SteInstance* inst)
{
    anchor = std::clamp<SInt32>(anchor, 0, inst->textLength);
    activeEnd = std::clamp<SInt32>(activeEnd, 0, inst->textLength);
    SInt32 start = anchor, end = activeEnd;
    // The anchor flag is set before the early return below, because the anchored end can change
    // while the range stays the same.
    if (anchor > activeEnd) {
        inst->state |= kSteStateAnchorIsEnd;
        std::swap(start, end);
    } else {
        inst->state &= ~kSteStateAnchorIsEnd;
    }
    if (start == inst->selStart && end == inst->selEnd)
        return;
    inst->state &= ~kSteStateTypingValid;
    SteHideCaret(inst);
    SInt32 oldStart = inst->selStart, oldEnd = inst->selEnd;
    inst->selStart = start;
    inst->selEnd = end;
    if (SteHasFeature(inst, kSteFeatureNoRecalc) || SteHasFeature(inst, kSteFeatureNoDraw))
        return;
    for (SteView* view = inst->views; view; view = view->next) {
        if (SteViewCanHiliteIncrementally(view)) {
            // Only text whose highlighting differs is redrawn: the stretch between the two starts
            // and the one between the two ends. From 2-5 to 4-9 that is 2-4 and 5-9, while 4-5
            // stays. For the separate ranges 2-5 and 7-9 the inner min and max yield just those
            // two ranges.
            SInt32 minStart = std::min(oldStart, start), maxStart = std::max(oldStart, start);
            SInt32 minEnd = std::min(oldEnd, end), maxEnd = std::max(oldEnd, end);
            RedrawIfAny(minStart, std::min(minEnd, maxStart), view, inst);
            RedrawIfAny(std::max(minEnd, maxStart), maxEnd, view, inst);
        } else {
            SteRedrawRange(std::min(oldStart, start), std::max(oldEnd, end), false, view, inst);
        }
    }
    // While kSteStateTracking is set, the caret stays hidden and the view is not scrolled from
    // here.
    if (!(inst->state & kSteStateTracking)) {
        if (inst->selStart == inst->selEnd && !(inst->state & kSteStateCaretShown))
            SteToggleCaret(inst);
        inst->clickCount = 0;
        SteScrollToSelection(inst);
    }
}

// The caret is inverted, so a second call with the same arguments and layout removes it again.
void SteDrawCaret(SInt32 offset, SInt16 direction, Boolean split, SteView* view)
{
    if (!view)
        return;
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    SetPort(view->port);
    RgnHandle savedClip = NewRgn();
    RgnHandle clip = NewRgn();
    if (savedClip && clip) {
        GetClip(savedClip);
        SectRgn(savedClip, view->viewRgn, clip);
        SetClip(clip);
        Rect r;
        SteGetCaretRect(offset, direction, &r, view);
        if (split) {
            Rect upper = r, lower = r;
            // A split caret shows its upper half at the given direction's place and its lower half
            // at the other's. From 10 to 25 the halves meet at 17.
            upper.bottom = lower.top = SInt16(r.top + (r.bottom - r.top) / 2);
            InvertRect(&upper);
            Rect other;
            SteGetCaretRect(offset, SInt16(direction == -1 ? 0 : -1), &other, view);
            lower.left = other.left;
            lower.right = other.right;
            InvertRect(&lower);
        } else {
            InvertRect(&r);
        }
        SetClip(savedClip);
    }
    SteDisposeRegion(&savedClip);
    SteDisposeRegion(&clip);
    SetPort(savedPort);
}

// Inverts the caret and flips the shown flag together; if the two ever disagreed, the next toggle
// would erase where it should draw. Restarting caretTick here gives each change a full blink
// period.
void SteToggleCaret(SteInstance* inst)
{
    if (!(inst->state & kSteStateActive) || !inst->currentView)
        return;
    bool shown = (inst->state & kSteStateCaretShown) != 0;
    if (!shown && SteHasFeature(inst, kSteFeatureReadOnly))
        return; // a read-only text shows no caret, but may hide one
    SInt16 direction = SteRulerAt(inst->selStart, inst).direction;
    SteDrawCaret(inst->selStart, direction, false, inst->currentView);
    inst->state ^= kSteStateCaretShown;
    inst->caretTick = TickCount();
}

void SteHideCaret(SteInstance* inst)
{
    if (inst->state & kSteStateCaretShown)
        SteToggleCaret(inst);
}

// Toggles the caret once its time is up and reports the ticks until the next blink: with a caret
// time of 32 and 10 ticks gone, 22. INT32_MAX means that nothing is blinking. The unsigned
// difference stays right when the tick count wraps.
void SteIdle(UInt32* ticksToNextBlink, SteInstance* inst)
{
    SteSoundIdle(); // a finished sound lets its channel go
    UInt32 next = UInt32(INT32_MAX);
    if (inst->currentView && (inst->state & kSteStateActive) && inst->selStart == inst->selEnd
        && !(inst->state & kSteStateTracking)) {
        UInt32 caretTime = GetCaretTime();
        UInt32 since = TickCount() - inst->caretTick;
        if (since < caretTime) {
            next = caretTime - since;
        } else {
            SteToggleCaret(inst);
            next = caretTime;
        }
    }
    if (ticksToNextBlink)
        *ticksToNextBlink = next;
}

void SteCaretTimerProc(EventLoopTimerRef timer, void* instance)
{
    try {
        auto* inst = static_cast<SteInstance*>(instance);
        UInt32 ticks = 0;
        SteIdle(&ticks, inst);
        // A wait below the full period means the blink was not due yet, as after a toggle made
        // elsewhere, so the timer is put back in step. Ticks are sixtieths of a second.
        if (ticks < GetCaretTime())
            SetEventLoopTimerNextFireTime(timer, EventTimerInterval(ticks) / 60.0);
    } catch (...) {
        // Nothing may escape into the event loop.
    }
}

// The timer holds inst as its data and has to be removed before the instance goes. A second call
// keeps the existing timer.
OSErr SteInstallCaretTimer(SteInstance* inst)
{
    if (!SteHasFeature(inst, kSteFeatureCaretTimer) || inst->caretTimer)
        return noErr;
    return OSErr(InstallEventLoopTimer(GetMainEventLoop(), 0, EventTimerInterval(GetCaretTime()) / 60.0,
        SteCaretTimerProc, inst, &inst->caretTimer));
}

OSErr SteRemoveCaretTimer(SteInstance* inst)
{
    if (!inst->caretTimer)
        return noErr;
    OSStatus st = RemoveEventLoopTimer(inst->caretTimer);
    inst->caretTimer = nullptr;
    return OSErr(st);
}

void SteActivate(SteInstance* inst)
{
    if ((inst->state & kSteStateActive) || !inst->currentView)
        return;
    // Set before the redraw, since both the highlighting and the caret depend on it; with an empty
    // selection, DrawArea brings up the caret.
    inst->state |= kSteStateActive;
    SteRedrawRange(inst->selStart, inst->selEnd, false, inst->currentView, inst);
    SteActivateTSMDocument(inst);
    SteInstallCaretTimer(inst);
}

void SteDeactivate(SteInstance* inst)
{
    if (!(inst->state & kSteStateActive))
        return;
    // Comes before the active flag is cleared: SteToggleCaret does nothing in an inactive text,
    // and the caret would stay on the screen.
    SteHideCaret(inst);
    inst->state &= ~kSteStateActive;
    if (inst->currentView)
        SteRedrawRange(inst->selStart, inst->selEnd, false, inst->currentView, inst);
    SteDeactivateTSMDocument(inst);
    SteRemoveCaretTimer(inst);
    SteStopSoundOf(inst);
}

Boolean SteIsActive(const SteInstance* inst) { return (inst->state & kSteStateActive) != 0; }
