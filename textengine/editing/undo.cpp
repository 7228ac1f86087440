// Undo and redo stacks: recording actions, performing them (each leaving its inverse on the
// other stack), groups, and the modification count.
#include "textengine/editing/undo.h"

#include "textengine/display/drawing.h"
#include "textengine/display/redraw.h"
#include "textengine/display/selection.h"
#include "textengine/editing/input.h"
#include "textengine/editing/undo_saves.h"
#include "textengine/flavors/scrap.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/rawtext.h"
#include "textengine/storage/words.h"

#include "platform/memory/memory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

bool IsGroup(const SteAction* a) { return (a->saves & kSteSavesGroup) != 0; }
// Accepts null, so an empty stack can be tested directly. A group counts as open as long as it has
// the kind kSteActionOpenGroup; giving it another kind closes it.
bool IsOpenGroup(const SteAction* a) { return a && IsGroup(a) && a->kind == kSteActionOpenGroup; }

SteAction*& StackOf(SteAction* a)
{
    // The side is stored in the action itself. The result is a reference to the instance's stack
    // head, so assigning to it changes the stack.
    return (a->saves & kSteSavesRedoSide) ? a->owner->redoStack : a->owner->undoStack;
}

OSErr CallUndoHook(SInt16 event, SteAction* action, SteAction* previous, SteInstance* inst)
{
    return inst->hooks.undoEvent ? inst->hooks.undoEvent(event, action, previous, inst) : OSErr(noErr);
}

// The range an undo redraws, and the selection it replaced.
struct RedrawSpan {
    // These starting values mean nothing is covered: the first cover replaces both, and
    // StePerformAction takes an end below 0 as nothing to redraw.
    SInt32 start = INT_MAX;
    SInt32 end = -1;
    void cover(SInt32 a, SInt32 b)
    {
        start = std::min({ start, a, b });
        end = std::max({ end, a, b });
    }
};

OSErr PerformOne(SteAction* a, RedrawSpan* span)
{
    SteInstance* inst = a->owner;
    // n is the length in the text now, m the length to put back. If 3 characters replaced 5 at
    // offset 10, undo deletes 10 to 13 and inserts 5 bytes at 10.
    SInt32 o = a->offset, n = a->newLength, m = a->oldLength;
    inst->modCount += (a->saves & kSteSavesRedoSide) ? 1 : -1;
    if (SteHasFeature(inst, kSteFeatureUndo)) {
        // The inverse must be made before the text changes, since it saves what is there now. The
        // lengths swap roles and the exclusive-or flips the side, so undoing leaves a redo action
        // and the reverse. If it cannot be made, the change still goes ahead.
        SteAction* inverse = nullptr;
        if (SteNewAction(o, o + n, m, a->kind, UInt16(a->saves ^ kSteSavesRedoSide), inst, &inverse) == noErr)
            StePushAction(inverse);
    }
    OSErr err = noErr;
    if (a->saves & kSteSavesText) {
        err = SteDeleteRaw(o, o + n, inst);
        inst->state &= ~kSteStateTypingValid;
        if (err == noErr && a->text && m > 0) {
            // Insertion may allocate memory and move an unlocked block, which would leave *a->text
            // pointing at the wrong place. The earlier lock state is put back afterwards.
            Boolean locked = SteSetHandleLock(a->text, true);
            err = SteInsertRaw(o, *a->text, m, inst);
            SteSetHandleLock(a->text, locked);
        }
    }
    // Styles, objects and rulers come after the text because they apply to o to o + m, which holds
    // the restored text only once it is inserted. A failure skips the remaining steps.
    if (err == noErr && (a->saves & kSteSavesStyles) && a->styles)
        err = SteRestoreStyleRuns(o, o + m, a->styles, inst);
    if (err == noErr && (a->saves & kSteSavesObjects) && a->objects)
        err = SteApplySoupAt(o, a->objects, inst);
    if (err == noErr && (a->saves & kSteSavesObjectSize)) {
        SteObject* object = nullptr;
        // The object is looked up again by offset; the pointer kept in the action is not used.
        if (SteFindObjectAt(o, &object, inst) == noErr) {
            object->height = a->objectHeight;
            object->width = a->objectWidth;
            object->baseline = a->objectBaseline;
        }
    }
    if (err == noErr && (a->saves & kSteSavesRulers) && a->rulers)
        err = SteRestoreRulers(o, o + m, a->rulers, inst);
    // The start is clamped first and then serves as the lower limit for the end, so the selection
    // stays ordered and inside the text even after a failed step.
    inst->selStart = std::clamp<SInt32>(a->selStart, 0, inst->textLength);
    inst->selEnd = std::clamp<SInt32>(a->selEnd, inst->selStart, inst->textLength);
    inst->state &= ~kSteStateAnchorIsEnd;
    span->cover(o, o + m);
    span->cover(inst->selStart, inst->selEnd);
    return err;
}

} // namespace

SInt32 SteGetModCount(const SteInstance* inst) { return inst->modCount; }

void SteResetModCount(SteInstance* inst)
{
    inst->modCount = 0;
    // With both stacks empty, no earlier action can be undone and take the fresh count below zero.
    SteClearUndo(inst);
}

SInt16 SteGetActionKind(const SteAction* action) { return action ? action->kind : 0; }
UInt16 SteGetActionSaves(const SteAction* action) { return action ? action->saves : 0; }
Boolean SteIsRedoAction(const SteAction* action) { return action && (action->saves & kSteSavesRedoSide); }

SteAction* SteDisposeAction(SteAction* action)
{
    if (!action)
        return nullptr;
    // Read before the delete and returned, so a list can be freed in a loop. The action is not
    // unlinked here; the caller must have taken it off its stack. Group members are freed with it,
    // but the object is not owned and stays.
    SteAction* next = action->next;
    SteDisposeHandle(&action->text);
    SteDisposeHandle(&action->styles);
    SteDisposeHandle(&action->objects);
    SteDisposeHandle(&action->rulers);
    SteDisposeActionList(&action->members);
    delete action;
    return next;
}

void SteDisposeActionList(SteAction** stack)
{
    SteAction* a = *stack;
    *stack = nullptr;
    while (a)
        a = SteDisposeAction(a);
}

void SteDropAction(SteAction* action)
{
    if (!action)
        return;
    // link is the pointer that leads to the action, either the stack head or the head of the open
    // group's members. An action further down matches neither and is left alone.
    SteAction*& stack = StackOf(action);
    SteAction** link = nullptr;
    if (stack == action)
        link = &stack;
    else if (IsOpenGroup(stack) && stack->members == action)
        link = &stack->members;
    if (!link)
        return;
    *link = action->next;
    action->next = nullptr;
    SteDisposeAction(action);
}

void SteClearUndo(SteInstance* inst)
{
    // This also frees a group that is still open, while kSteStateGroupOpen stays set;
    // SteEndActionGroup allows for that.
    SteDisposeActionList(&inst->undoStack);
    SteDisposeActionList(&inst->redoStack);
}

OSErr SteNewAction(
    SInt32 start, SInt32 end, SInt32 newLength, SInt16 kind, UInt16 saves, SteInstance* inst, SteAction** out)
{
    *out = nullptr;
    // The saved length comes from the clamped range: in a text of 100, a range 90 to 120 saves 10.
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, start, inst->textLength);
    auto* a = new (std::nothrow) SteAction;
    if (!a)
        return memFullErr;
    a->kind = kind;
    a->saves = saves;
    a->owner = inst;
    a->offset = start;
    a->newLength = newLength;
    a->oldLength = end - start;
    // The selection is taken as it stands now, so callers must record before they move it.
    a->selStart = inst->selStart;
    a->selEnd = inst->selEnd;
    UInt32 flags = SteHandleFlags(inst);
    OSErr err = noErr;
    if (saves & kSteSavesText) {
        err = SteNewHandle(end - start, flags, &a->text);
        // SteTextOf is called after the allocation, so its pointer is not stale if allocating
        // moved memory.
        if (err == noErr && end > start)
            std::memcpy(*a->text, SteTextOf(inst) + start, size_t(end - start));
    }
    // The assignment inside the condition keeps a failed allocation in err, which makes the later
    // steps skip themselves.
    if (err == noErr && (saves & kSteSavesStyles) && (err = SteNewHandle(0, flags, &a->styles)) == noErr)
        err = SteSaveStyleRuns(start, end, a->styles, inst);
    if (err == noErr && (saves & kSteSavesObjects) && (err = SteNewHandle(0, flags, &a->objects)) == noErr)
        err = SteWriteSoup(start, end, 2, a->objects, inst);
    if (err == noErr && (saves & kSteSavesObjectSize)) {
        SteObject* object = nullptr;
        if (SteFindObjectAt(start, &object, inst) == noErr) {
            a->object = object;
            a->objectHeight = object->height;
            a->objectWidth = object->width;
            a->objectBaseline = object->baseline;
        }
    }
    if (err == noErr && (saves & kSteSavesRulers) && (err = SteNewHandle(0, flags, &a->rulers)) == noErr)
        err = SteSaveRulers(start, end + 1, a->rulers, inst);
    if (err != noErr) {
        // The handles made so far already belong to the action, so disposing of it frees them too.
        SteDisposeAction(a);
        return err;
    }
    *out = a;
    return noErr;
}

OSErr StePushAction(SteAction* action)
{
    SteInstance* inst = action->owner;
    SteAction*& stack = StackOf(action);
    // While a group is open on top, new actions become its members, newest first, instead of stack
    // entries. The action is linked before the hook runs, so the stack owns it even when the hook
    // returns an error.
    if (IsOpenGroup(stack)) {
        SteAction* previous = stack->members;
        action->next = previous;
        stack->members = action;
        return CallUndoHook(1, action, previous, inst);
    }
    SteAction* previous = stack;
    action->next = previous;
    stack = action;
    return CallUndoHook(IsGroup(action) ? 2 : 0, action, previous, inst);
}

void SteRecordAction(SInt32 start, SInt32 end, SInt32 newLength, SInt16 kind, UInt16 saves, SteInstance* inst)
{
    // Changes are counted even when the undo feature is off.
    ++inst->modCount;
    if (!SteHasFeature(inst, kSteFeatureUndo))
        return;
    // Redo actions hold offsets into the text as it was before this change, so they cannot outlive
    // it.
    SteDisposeActionList(&inst->redoStack);
    // Single-level undo keeps one action, so the old one goes first. Inside a group this is
    // skipped, because the stack then holds the group that is to receive the action.
    if (!SteHasFeature(inst, kSteFeatureMultiUndo) && !(inst->state & kSteStateGroupOpen))
        SteDisposeActionList(&inst->undoStack);
    SteAction* action = nullptr;
    if (SteNewAction(start, end, newLength, kind, saves, inst, &action) != noErr) {
        // The change goes ahead without an action; no older action may undo across it.
        SteClearUndo(inst);
        return;
    }
    StePushAction(action);
}

OSErr StePerformAction(SteAction* action)
{
    if (!action)
        return nilHandleErr;
    SteInstance* inst = action->owner;
    if (SteHasFeature(inst, kSteFeatureReadOnly))
        return kSteReadOnlyErr;
    SteFixInlineInput(inst);
    SteHideCaret(inst);
    // Noted before PerformOne replaces the selection; the old highlight is redrawn from these
    // further down.
    SInt32 oldStart = inst->selStart, oldEnd = inst->selEnd;
    inst->clickCount = 0;
    RedrawSpan span;
    OSErr err = noErr;
    if (IsGroup(action)) {
        SteAction* inverse = nullptr;
        if (SteHasFeature(inst, kSteFeatureUndo)) {
            inverse = new (std::nothrow) SteAction;
            if (inverse) {
                // The inverse group is pushed open so that the inverses PerformOne makes land
                // inside it.
                inverse->kind = kSteActionOpenGroup;
                inverse->saves = UInt16(action->saves ^ kSteSavesRedoSide);
                inverse->owner = inst;
                inverse->offset = inst->selStart;
                inverse->selStart = inst->selStart;
                inverse->selEnd = inst->selEnd;
                StePushAction(inverse);
            }
        }
        // Members run newest first, and pushing their inverses reverses the order: performing C,
        // B, A leaves A, B, C, so a redo replays the changes in their first order.
        for (SteAction* m = action->members; m && err == noErr; m = m->next)
            err = PerformOne(m, &span);
        if (inverse) {
            // Taking the real kind closes the inverse group; left open, it would swallow later
            // actions pushed on that stack.
            inverse->kind = action->kind;
            CallUndoHook(0, inverse, nullptr, inst);
        }
    } else {
        err = PerformOne(action, &span);
    }
    inst->state &= ~kSteStateTypingValid;
    if (span.end >= 0) {
        OSErr redraw = SteRedrawRange(span.start, span.end, true, nullptr, inst);
        // The old selection's highlight outside the redrawn lines goes too.
        SInt32 lineStart = span.start, lineEnd = span.end;
        SteLineBoundsOfRange(&lineStart, &lineEnd, inst);
        oldStart = std::min(oldStart, inst->textLength);
        oldEnd = std::min(oldEnd, inst->textLength);
        if (oldStart < lineStart)
            SteRedrawRange(oldStart, std::min(oldEnd, lineStart), false, nullptr, inst);
        if (oldEnd > lineEnd)
            SteRedrawRange(std::max(oldStart, lineEnd), oldEnd, false, nullptr, inst);
        // An error from the change itself takes precedence over one from redrawing.
        if (err == noErr)
            err = redraw;
    }
    return err;
}

OSErr SteUndo(SteInstance* inst)
{
    if (inst->state & kSteStateGroupOpen)
        return kSteGroupOpenErr;
    SteAction** stack = &inst->undoStack;
    // With single-level undo, a second undo takes the redo action, so repeated calls switch
    // between the two states.
    if (!*stack && !SteHasFeature(inst, kSteFeatureMultiUndo))
        stack = &inst->redoStack;
    SteAction* action = *stack;
    if (!action)
        return kSteNothingToUndoErr;
    *stack = action->next;
    // Taken off the stack before it runs, because performing it can push an inverse or a group
    // onto the stacks. It is disposed of whatever the result.
    action->next = nullptr;
    OSErr err = StePerformAction(action);
    SteDisposeAction(action);
    return err;
}

OSErr SteRedo(SteInstance* inst)
{
    if (inst->state & kSteStateGroupOpen)
        return kSteGroupOpenErr;
    SteAction* action = inst->redoStack;
    if (!action)
        return kSteNothingToUndoErr;
    inst->redoStack = action->next;
    action->next = nullptr;
    OSErr err = StePerformAction(action);
    SteDisposeAction(action);
    return err;
}

OSErr SteBeginActionGroup(SteInstance* inst)
{
    // Groups do not nest.
    if (inst->state & kSteStateGroupOpen)
        return kSteGroupOpenErr;
    auto* group = new (std::nothrow) SteAction;
    // Checked before the state or the stacks are touched, so running out of memory costs no
    // history.
    if (!group)
        return memFullErr;
    inst->state |= kSteStateGroupOpen;
    SteDisposeActionList(&inst->redoStack);
    if (!SteHasFeature(inst, kSteFeatureMultiUndo))
        SteDisposeActionList(&inst->undoStack);
    group->kind = kSteActionOpenGroup;
    // Without the redo-side bit, the group goes on the undo stack.
    group->saves = kSteSavesGroup;
    group->owner = inst;
    group->offset = inst->selStart;
    group->selStart = inst->selStart;
    group->selEnd = inst->selEnd;
    StePushAction(group);
    return noErr;
}

OSErr SteEndActionGroup(SInt16 kind, SteInstance* inst)
{
    // Here the same error code means that no group is open.
    if (!(inst->state & kSteStateGroupOpen))
        return kSteGroupOpenErr;
    // The open flag is still set at this point, so a refused kind leaves the group open and the
    // call can be repeated.
    if (kind <= 0)
        return paramErr;
    inst->state &= ~kSteStateGroupOpen;
    SteAction* group = inst->undoStack;
    if (!IsOpenGroup(group))
        return noErr; // the group went with stacks cleared while it was open
    group->kind = kind;
    // A group that recorded nothing is removed, so no undo step is left that changes nothing.
    if (!group->members) {
        inst->undoStack = group->next;
        group->next = nullptr;
        SteDisposeAction(group);
    } else {
        CallUndoHook(0, group, nullptr, inst);
    }
    return noErr;
}

SInt16 SteGetUndoInfo(Boolean* redo, const SteInstance* inst)
{
    // When both stacks hold actions, the redo action is the one reported.
    if (inst->redoStack) {
        if (redo)
            *redo = true;
        return inst->redoStack->kind;
    }
    if (redo)
        *redo = false;
    return inst->undoStack ? inst->undoStack->kind : 0;
}

SInt16 SteGetUndoKindAt(SInt32 n, const SteInstance* inst)
{
    if (n == 0)
        return 0;
    // Positive n counts down the undo stack and negative n the redo stack, with 1 and -1 the
    // newest. For n = 3 the loop follows next twice; running off the end gives 0.
    const SteAction* a = n > 0 ? inst->undoStack : inst->redoStack;
    for (SInt32 i = std::abs(n); a && i > 1; --i)
        a = a->next;
    return a ? a->kind : 0;
}
