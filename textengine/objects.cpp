// The object list of an instance and the calls into the handlers of each object's kind.
#include "textengine/objects.h"

#include "textengine/hittest.h"
#include "textengine/lookups.h"
#include "textengine/rawtext.h"
#include "textengine/runs.h"
#include "textengine/ste_sound.h"

#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <cstring>
#include <new>

// Objects sit in a doubly linked list in offset order, closed by a sentinel, and each is also
// reached through the style of its placeholder character. An object remembers its handler as a
// table and an index, found when it is made, first among the instance's handlers and then in this
// global table. Creating, disposing, drawing, hovering, aligning and streaming look the entry up
// and call the handler if there is one; most of them have a fallback of their own for kinds
// without one.
Handle gSteGlobalObjectHandlers = nullptr;

namespace {

// A linear search; the first entry of the kind wins. The result points into the table's block, so
// it holds only until that block moves or is resized.
const SteObjectHandlerEntry* FindIn(Handle table, OSType kind, SInt32* index)
{
    if (!table)
        return nullptr;
    SInt32 n = GetHandleSize(table) / SInt32(sizeof(SteObjectHandlerEntry));
    const auto* e = SteArray<SteObjectHandlerEntry>(table);
    for (SInt32 i = 0; i < n; ++i) {
        if (e[i].kind == kind) {
            *index = i;
            return &e[i];
        }
    }
    return nullptr;
}

} // namespace

// The instance's own handlers come before the global ones and so override them. Table and index
// are returned so that the entry can be found again later without keeping a pointer to it.
const SteObjectHandlerEntry* SteFindObjectHandlers(OSType kind, const SteInstance* inst, Handle* table, SInt32* index)
{
    *table = nullptr;
    *index = -1;
    if (inst) {
        if (const SteObjectHandlerEntry* e = FindIn(inst->objectHandlers, kind, index)) {
            *table = inst->objectHandlers;
            return e;
        }
    }
    if (const SteObjectHandlerEntry* e = FindIn(gSteGlobalObjectHandlers, kind, index)) {
        *table = gSteGlobalObjectHandlers;
        return e;
    }
    return nullptr;
}

const SteObjectHandlerEntry* SteObjectHandlersOf(const SteObject* object)
{
    if (!object->handlerTable || object->handlerIndex < 0)
        return nullptr;
    SInt32 n = GetHandleSize(object->handlerTable) / SInt32(sizeof(SteObjectHandlerEntry));
    // The table may have shrunk since the object was made, so the stored index is checked against
    // its present size.
    if (object->handlerIndex >= n)
        return nullptr;
    return SteArray<SteObjectHandlerEntry>(object->handlerTable) + object->handlerIndex;
}

OSErr SteNewObjectSentinel(SteInstance* inst)
{
    auto* sentinel = new (std::nothrow) SteObject;
    if (!sentinel)
        return memFullErr;
    sentinel->owner = inst;
    // One past the text's end lies beyond any object's offset, so the sentinel stays last in the
    // order. When it is also the first object, the list is empty.
    sentinel->offset = inst->textLength + 1;
    inst->firstObject = inst->lastObject = sentinel;
    return noErr;
}

void SteFreeObjectSentinel(SteInstance* inst)
{
    delete inst->lastObject;
    inst->firstObject = inst->lastObject = nullptr;
}

// Makes an object that is not yet in the list. Without handlers for the kind it is still made and
// keeps its default size.
OSErr SteMakeObject(OSType kind, Handle data, SteInstance* inst, SteObject** out)
{
    *out = nullptr;
    auto* object = new (std::nothrow) SteObject;
    if (!object)
        return memFullErr;
    Handle table = nullptr;
    SInt32 index = -1;
    const SteObjectHandlerEntry* entry = SteFindObjectHandlers(kind, inst, &table, &index);
    object->kind = kind;
    object->data = data;
    // Set before newProc is called, so the handler receives an object whose own handler entry can
    // already be looked up.
    object->handlerTable = table;
    object->handlerIndex = index;
    object->owner = inst;
    if (entry) {
        object->refCon = entry->refCon;
        if (entry->newProc) {
            // The handler works on a copy of the size, which reaches the object only if the
            // handler succeeds.
            SteObjectSize size{object->height, object->width, object->baseline};
            if (OSErr err = entry->newProc(&size, object); err != noErr) {
                delete object;   // the data stays the caller's
                return err;
            }
            object->height = size.height;
            object->width = size.width;
            object->baseline = size.baseline;
        }
    }
    *out = object;
    return noErr;
}

OSErr SteNewObject(OSType kind, Handle data, SInt32 offset, SteInstance* inst, SteObject** out)
{
    SteObject* object = nullptr;
    if (OSErr err = SteMakeObject(kind, data, inst, &object); err != noErr) {
        *out = nullptr;
        return err;
    }
    object->offset = offset;
    SteObject* after = inst->firstObject;
    // An object with the same offset as others goes after them: a new one at 7 among 3, 7, 9 lands
    // before the 9. The sentinel ends the search at the latest, so after is never null.
    while (after != inst->lastObject && after->offset <= offset)
        after = after->next;
    object->next = after;
    object->prev = after->prev;
    if (after->prev)
        after->prev->next = object;
    else
        inst->firstObject = object;
    after->prev = object;
    *out = object;
    return noErr;
}

OSErr SteDisposeObject(SteObject* object)
{
    if (!object)
        return nilHandleErr;
    SteInstance* inst = object->owner;
    if (inst) {
        if (inst->hoveredObject == object)
            inst->hoveredObject = nullptr;
        if (object->prev)
            object->prev->next = object->next;
        else if (inst->firstObject == object)
            inst->firstObject = object->next;
        if (object->next)
            object->next->prev = object->prev;
    }
    // Whatever handlers the kind has now (they may have been removed while it played), the
    // shared channel must not keep a sound whose object goes away.
    SteStopSound(object);
    OSErr err = noErr;
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    // A dispose handler takes over the data; without one the data is released here. The object is
    // deleted even if the handler reports an error.
    if (entry && entry->disposeProc)
        err = entry->disposeProc(object, inst);
    else if (object->data)
        DisposeHandle(object->data);
    DisposeCollection(object->properties);
    delete object;
    return err;
}

void SteSetStoredObjectSize(SteObject* object, SInt32 height, SInt32 width, SInt32 baseline)
{
    object->height = SInt16(std::clamp<SInt32>(height, 0, 0x7FFF));
    object->width = SInt16(std::clamp<SInt32>(width, 0, 0x7FFF));
    object->baseline = SInt16(std::clamp<SInt32>(baseline, -0x7FFF, 0x7FFF));
}

// The lookup goes through the style run at the offset, not through the list, and text without an
// object gives kSteNoObjectErr.
OSErr SteFindObjectAt(SInt32 offset, SteObject** out, const SteInstance* inst)
{
    *out = nullptr;
    if (offset < 0 || offset >= inst->textLength)
        return kSteNoObjectErr;
    *out = SteStyleEntryAt(offset, inst).m.style.object;
    return *out ? OSErr(noErr) : OSErr(kSteNoObjectErr);
}

OSErr SteGetSelectedObject(SteObject** out, const SteInstance* inst)
{
    *out = nullptr;
    // The length is tested first, so the byte at selStart is read only when exactly one is
    // selected.
    if (inst->selEnd - inst->selStart != 1 || SteTextOf(inst)[inst->selStart] != kSteObjectChar)
        return kSteNoObjectErr;
    return SteFindObjectAt(inst->selStart, out, inst);
}

Boolean SteObjIsSelected(const SteObject* object)
{
    const SteInstance* inst = object->owner;
    return inst && inst->selStart == object->offset && inst->selEnd == object->offset + 1;
}

// The search is strictly after offset, so each result can be passed back in: with objects at 4 and
// 9, -1 gives 4, 4 gives 9 and 9 gives -1.
SInt32 SteNextObject(SInt32 offset, SteObject** out, const SteInstance* inst)
{
    for (SteObject* o = inst->firstObject; o && o != inst->lastObject; o = o->next) {
        if (o->offset > offset) {
            if (out)
                *out = o;
            return o->offset;
        }
    }
    if (out)
        *out = nullptr;
    return -1;
}

SInt32 StePreviousObject(SInt32 offset, SteObject** out, const SteInstance* inst)
{
    // -1 stands for the end of the text, so a backward search can start there and also finds an
    // object on the last character.
    if (offset == -1)
        offset = inst->textLength;
    for (SteObject* o = inst->lastObject ? inst->lastObject->prev : nullptr; o; o = o->prev) {
        if (o->offset < offset) {
            if (out)
                *out = o;
            return o->offset;
        }
    }
    if (out)
        *out = nullptr;
    return -1;
}

// The placeholder goes in first, then the object is made for its offset, and last the style of
// that one byte is pointed at the object, which is what lets SteFindObjectAt find it.
OSErr SteInsertObjectAt(SInt32 offset, OSType kind, Handle data, Point size, SteInstance* inst)
{
    const UInt8 placeholder = kSteObjectChar;
    if (OSErr err = SteInsertRaw(offset, &placeholder, 1, inst); err != noErr)
        return err;
    SteObject* object = nullptr;
    if (OSErr err = SteNewObject(kind, data, offset, inst, &object); err != noErr) {
        SteDeleteRaw(offset, offset + 1, inst);   // a refused object leaves no placeholder
        return err;
    }
    // A size of 0 by 0 keeps what the new handler chose; if either part is nonzero, both are
    // taken.
    if (size.v != 0 || size.h != 0) {
        object->height = size.v;
        object->width = size.h;
    }
    SteStyle style;
    style.object = object;
    return SteSetStyleRange(offset, offset + 1, kSteModeObject, &style, inst);
}

void SteDrawObject(SteObject* object)
{
    PenState pen;
    GetPenState(&pen);
    Rect r;
    r.left = pen.pnLoc.h;
    // Near the edge of the 16-bit plane the rectangle is cut there rather than wrapped around.
    auto clamp16 = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32767, 32767)); };
    r.right = clamp16(SInt32(r.left) + object->width);
    // The pen stands on the text baseline. At v 50 with baseline -5 and height 20, the bottom is
    // 55 and the top 35.
    r.bottom = clamp16(SInt32(pen.pnLoc.v) - object->baseline);
    r.top = clamp16(SInt32(r.bottom) - object->height);
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    // Kinds without handlers show as an empty frame, while an entry without a draw handler draws
    // nothing.
    if (!entry) {
        PenNormal();
        FrameRect(&r);
    } else if (entry->drawProc) {
        entry->drawProc(&r, object);
    }
    // The pen saved at the start returns, moved right by the object's width, so the handler's own
    // pen changes do not reach the text that follows.
    pen.pnLoc.h = clamp16(SInt32(pen.pnLoc.h) + object->width);
    SetPenState(&pen);
}

Boolean SteHoverObject(SInt16 event, Point where, RgnHandle frame, SteObject* object)
{
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    if (!entry || !entry->hoverProc)
        return false;
    return entry->hoverProc(event, where, frame, object, entry, 0) == noErr;
}

void SteAlignObject(SteObject* object)
{
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    if (!entry || !entry->alignProc)
        return;
    SteInstance* inst = object->owner;
    UInt32 features = inst->features;
    SInt32 modCount = inst->modCount;
    // Aligning happens while lines are being measured, so recalculation and undo are switched off
    // for the handler's calls. The features and the modification count return afterwards, so
    // aligning does not count as an edit. An object with an align handler must have an owner.
    inst->features = (features | SteFeatureMask(kSteFeatureNoRecalc)) & ~SteFeatureMask(kSteFeatureUndo);
    entry->alignProc(object, entry);
    inst->features = features;
    inst->modCount = modCount;
}

OSErr SteStreamObject(UInt32 flags, OSType* type, Handle h, SteObject* object)
{
    *type = object->kind;
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    if (entry && entry->streamProc) {
        OSErr err = entry->streamProc(flags, type, h, object, entry, errAEEventNotHandled);
        // The handler returns the error it was given to ask for the default, which copies the
        // object's data. Any other result, success included, is final.
        if (err != errAEEventNotHandled)
            return err;
    }
    *type = object->kind;
    // A null handle asks for the type alone.
    if (!h)
        return noErr;
    Size n = object->data ? GetHandleSize(object->data) : 0;
    SetHandleSize(h, n);
    if (OSErr err = MemError(); err != noErr)
        return err;
    if (n > 0)
        std::memcpy(*h, *object->data, size_t(n));
    return noErr;
}

OSErr SteViewGetObjectFrame(SteObject* object, Rect32* out, SteView* view)
{
    if (!view)
        return kSteNoViewErr;
    SteInstance* inst = object->owner;
    SteObject* atRun = nullptr;
    // The style at the stored offset must still name this object, or the frame would be that of
    // other content.
    if (SteFindObjectAt(object->offset, &atRun, inst) != noErr || atRun != object)
        return kSteNoObjectErr;
    SInt32 line = SteOffsetToLine(object->offset, inst);
    SInt32 top = view->destRect.top + SteLinesOf(inst)[line].origin;
    SInt32 ascent = SteGetLineAscent(line, inst);
    Point32 p;
    SteViewOffsetToPoint(object->offset, 0, &p, nullptr, view);
    // With the line's top at 50, ascent 15, no shift and baseline -5, the bottom is 50 + 15 + 5 =
    // 70, and a height of 20 puts the top at 50.
    out->bottom = top + ascent - SteStyleEntryAt(object->offset, inst).m.style.vShift - object->baseline;
    out->top = out->bottom - object->height;
    out->left = p.h;
    out->right = p.h + object->width;
    return noErr;
}

OSErr SteObjGetFrame(SteObject* object, Rect32* out)
{
    if (!object)
        return nilHandleErr;
    // An object without an owner, or whose owner has no current view, gives kSteNoViewErr.
    return SteViewGetObjectFrame(object, out, object->owner ? object->owner->currentView : nullptr);
}
