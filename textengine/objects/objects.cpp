// Embedded objects: the object list of an instance, the calls into the handlers of each object's
// kind, handler tables, object sizes and properties, clicks, and the built-in picture and sound
// handlers.
#include "textengine/objects/objects.h"

#include "textengine/display/drawing.h"
#include "textengine/display/hittest.h"
#include "textengine/display/redraw.h"
#include "textengine/display/selection.h"
#include "textengine/editing/input.h"
#include "textengine/editing/undo.h"
#include "textengine/instance/memory.h"
#include "textengine/objects/sound.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/rawtext.h"
#include "textengine/storage/runs.h"

#include "platform/icons/icons.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <cstring>
#include <new>

// Keeps the embedded objects of an instance in a doubly linked list ordered by offset and closed
// by a sentinel; in the text an object is a placeholder character whose style entry points at it.
// Behaviour comes from handler tables, one global and one per instance: making an object looks up
// its kind and stores table and index, and later calls read that entry again. A kind's handlers
// must be installed first for its creation handler to run. Insertion adds the placeholder, links
// the object, then sets the style; disposal unlinks before the data goes. The picture and sound
// handlers are ordinary table entries, installed on request.
Handle gSteGlobalObjectHandlers = nullptr;

namespace {

// Links the object into the instance's list, after every object at or before its offset.
void LinkObject(SteObject* object, SteInstance* inst)
{
    SteObject* after = inst->firstObject;
    // The walk stops at the sentinel whatever its offset, so the sentinel stays last and there is
    // a node to insert before. With objects at 3 and 7, a new one at 7 goes after the existing 7
    // because equal offsets are passed over. The instance must already have its sentinel.
    while (after != inst->lastObject && after->offset <= object->offset)
        after = after->next;
    object->next = after;
    object->prev = after->prev;
    if (after->prev)
        after->prev->next = object;
    else
        inst->firstObject = object;
    after->prev = object;
}

// Takes the object out of the instance's list (nothing when it is in no list).
void UnlinkObject(SteObject* object, SteInstance* inst)
{
    // The object's own links are left as they were, so the callers free it straight afterwards
    // instead of walking on from it.
    if (object->prev)
        object->prev->next = object->next;
    else if (inst->firstObject == object)
        inst->firstObject = object->next;
    if (object->next)
        object->next->prev = object->prev;
}

const SteObjectHandlerEntry* FindIn(Handle table, OSType kind, SInt32* index)
{
    // A missing table counts as empty. On failure the index is left untouched, which is why the
    // caller presets it to -1.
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

const SteObjectHandlerEntry* SteFindObjectHandlers(
    OSType kind, const SteInstance* inst, Handle* table, SInt32* index)
{
    *table = nullptr;
    *index = -1;
    // The instance's entry hides the global one as a whole, and slots are not merged. If the
    // instance table has the kind with only a draw handler, a global click handler for that kind
    // is not reached through this lookup.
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
    // The entry is found again from table and index each time instead of keeping a pointer,
    // because growing the table may move its block. Handlers installed or cleared in this entry
    // later therefore take effect for existing objects. The result is good only until the table is
    // resized.
    if (!object->handlerTable || object->handlerIndex < 0)
        return nullptr;
    SInt32 n = GetHandleSize(object->handlerTable) / SInt32(sizeof(SteObjectHandlerEntry));
    if (object->handlerIndex >= n)
        return nullptr;
    return SteArray<SteObjectHandlerEntry>(object->handlerTable) + object->handlerIndex;
}

OSErr SteNewObjectSentinel(SteInstance* inst)
{
    // The sentinel is a plain SteObject that marks the end of the list, so linking needs no case
    // for an empty list. Its offset lies past the text: with 10 characters it is 11. It must exist
    // before the first object is linked.
    auto* sentinel = new (std::nothrow) SteObject;
    if (!sentinel)
        return memFullErr;
    sentinel->owner = inst;
    sentinel->offset = inst->textLength + 1;
    inst->firstObject = inst->lastObject = sentinel;
    return noErr;
}

void SteFreeObjectSentinel(SteInstance* inst)
{
    // Deletes just the sentinel. Objects still linked in front of it are not freed here, so they
    // have to be disposed of first.
    delete inst->lastObject;
    inst->firstObject = inst->lastObject = nullptr;
}

OSErr SteMakeObject(OSType kind, Handle data, SteInstance* inst, SteObject** out)
{
    *out = nullptr;
    // Builds an object that belongs to the instance but is not yet in its list and has no offset
    // from here. A kind without handlers is accepted: the object gets a null table and index -1
    // and is later drawn as a plain frame.
    auto* object = new (std::nothrow) SteObject;
    if (!object)
        return memFullErr;
    Handle table = nullptr;
    SInt32 index = -1;
    const SteObjectHandlerEntry* entry = SteFindObjectHandlers(kind, inst, &table, &index);
    object->kind = kind;
    object->data = data;
    object->handlerTable = table;
    object->handlerIndex = index;
    object->owner = inst;
    if (entry) {
        // Set before the creation handler runs, so that the handler can already read it from the
        // object.
        object->refCon = entry->refCon;
        if (entry->newProc) {
            // The handler starts from the object's default measurements, so any field it leaves
            // alone keeps its default. The sound handler, for one, does not set the baseline.
            SteObjectSize size { object->height, object->width, object->baseline };
            if (OSErr err = entry->newProc(&size, object); err != noErr) {
                delete object; // the data stays the caller's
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
    // The offset has to be set before linking, since it decides the place in the list. The
    // creation handler has already run by then and cannot rely on it.
    object->offset = offset;
    LinkObject(object, inst);
    *out = object;
    return noErr;
}

OSErr SteDisposeObject(SteObject* object)
{
    if (!object)
        return nilHandleErr;
    SteInstance* inst = object->owner;
    if (inst) {
        // The instance must not keep a pointer to an object that is about to be deleted.
        if (inst->hoveredObject == object)
            inst->hoveredObject = nullptr;
        UnlinkObject(object, inst);
    }
    // Whatever handlers the kind has now (they may have been removed while it played), the
    // shared channel must not keep a sound whose object goes away.
    SteStopSound(object);
    OSErr err = noErr;
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    // A dispose handler takes over the data completely; the handle is disposed of here only when
    // there is no such handler. The picture kind relies on this, as it has none, while the sound
    // handler frees its own data.
    if (entry && entry->disposeProc)
        err = entry->disposeProc(object, inst);
    else if (object->data)
        DisposeHandle(object->data);
    // The properties go after the handler has run, so it can still read them. An error from the
    // handler is reported but does not stop the object from being deleted.
    DisposeCollection(object->properties);
    delete object;
    return err;
}

void SteSetStoredObjectSize(SteObject* object, SInt32 height, SInt32 width, SInt32 baseline)
{
    // Clamps before narrowing to 16 bits, so an oversized value does not wrap to a negative one. A
    // height of -5 becomes 0, whereas a baseline of -5 is kept, because baselines may be negative.
    // Nothing is redrawn or recorded for undo here.
    object->height = SInt16(std::clamp<SInt32>(height, 0, kSteMax16));
    object->width = SInt16(std::clamp<SInt32>(width, 0, kSteMax16));
    object->baseline = SInt16(std::clamp<SInt32>(baseline, -kSteMax16, kSteMax16));
}

OSErr SteFindObjectAt(SInt32 offset, SteObject** out, const SteInstance* inst)
{
    *out = nullptr;
    // Looks the object up through the style table and not the list. The end of the text is refused
    // because no character stands there.
    if (offset < 0 || offset >= inst->textLength)
        return kSteNoObjectErr;
    *out = SteStyleEntryAt(offset, inst).m.style.object;
    return *out ? OSErr(noErr) : OSErr(kSteNoObjectErr);
}

OSErr SteGetSelectedObject(SteObject** out, const SteInstance* inst)
{
    *out = nullptr;
    // The length test comes first, so the text is read only where a selected character exists. The
    // placeholder character alone proves nothing: the style lookup below still has to find an
    // object.
    if (inst->selEnd - inst->selStart != 1 || SteTextOf(inst)[inst->selStart] != kSteObjectChar)
        return kSteNoObjectErr;
    return SteFindObjectAt(inst->selStart, out, inst);
}

Boolean SteObjIsSelected(const SteObject* object)
{
    const SteInstance* inst = object->owner;
    // True only when the selection covers this object and nothing else; a longer selection that
    // includes it does not count.
    return inst && inst->selStart == object->offset && inst->selEnd == object->offset + 1;
}

SInt32 SteNextObject(SInt32 offset, SteObject** out, const SteInstance* inst)
{
    // The comparison is strict, so passing a found offset back moves on to the next object, and -1
    // starts with an object at offset 0. The sentinel is not returned. Returns -1 at the end; out
    // may be null.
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
    // Here -1 means from the end of the text. With 5 characters the search starts at 5 and can
    // find an object at 4. As -1 is also the result when nothing is left, a loop must stop on it
    // or it would start over.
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

OSErr SteInsertObjectAt(SInt32 offset, OSType kind, Handle data, Point size, SteInstance* inst)
{
    const UInt8 placeholder = kSteObjectChar;
    // The placeholder goes in first, because the style range set at the end needs a character to
    // cover.
    if (OSErr err = SteInsertRaw(offset, &placeholder, 1, inst); err != noErr)
        return err;
    SteObject* object = nullptr;
    if (OSErr err = SteNewObject(kind, data, offset, inst, &object); err != noErr) {
        SteDeleteRaw(offset, offset + 1, inst); // a refused object leaves no placeholder
        return err;
    }
    // A size of 0 by 0 keeps what the creation handler chose. If either part is nonzero both are
    // taken, so height 20 and width 0 gives a width of 0.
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
    // The pen marks the left end of the text baseline. With the pen at h 100, v 50 and an object
    // 30 wide, 20 high with baseline -3, the rectangle has left 100, right 130, bottom 53 and top
    // 33.
    PenState pen;
    GetPenState(&pen);
    Rect r;
    r.left = pen.pnLoc.h;
    // Near the edge of the 16-bit plane the rectangle is cut there rather than wrapped around.
    r.right = SteClamp16(SInt32(r.left) + object->width);
    r.bottom = SteClamp16(SInt32(pen.pnLoc.v) - object->baseline);
    r.top = SteClamp16(SInt32(r.bottom) - object->height);
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    // An object without an entry gets an outline, so it stays visible. An entry that merely lacks
    // a draw handler draws nothing.
    if (!entry) {
        PenNormal();
        FrameRect(&r);
    } else if (entry->drawProc) {
        entry->drawProc(&r, object);
    }
    // The saved state is put back with only the horizontal position advanced, here from 100 to
    // 130. Text after the object then continues in the right place, whatever the handler did to
    // the pen.
    pen.pnLoc.h = SteClamp16(SInt32(pen.pnLoc.h) + object->width);
    SetPenState(&pen);
}

Boolean SteHoverObject(SInt16 event, Point where, RgnHandle frame, SteObject* object)
{
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    if (!entry || !entry->hoverProc)
        return false;
    // The event counts as handled only when the handler returns noErr; any error is treated as not
    // handled. Unlike the click call, this one needs a non-null object.
    return entry->hoverProc(event, where, frame, object, entry, 0) == noErr;
}

void SteAlignObject(SteObject* object)
{
    const SteObjectHandlerEntry* entry = SteObjectHandlersOf(object);
    if (!entry || !entry->alignProc)
        return;
    SteInstance* inst = object->owner;
    // Features and change count are saved so the handler can adjust the object without a
    // recalculation, an undo record or a lasting change of the count. Both are restored whole, so
    // changes the handler itself makes to them are lost. The object must have an owner.
    UInt32 features = inst->features;
    SInt32 modCount = inst->modCount;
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
        // errAEEventNotHandled means the handler declines and the default below applies. Any other
        // result, success included, is final.
        OSErr err = entry->streamProc(flags, type, h, object, entry, errAEEventNotHandled);
        if (err != errAEEventNotHandled)
            return err;
    }
    *type = object->kind;
    // The type is set again above because a declining handler may have altered it. A null handle
    // asks for the type alone.
    if (!h)
        return noErr;
    Size n = object->data ? GetHandleSize(object->data) : 0;
    SetHandleSize(h, n);
    if (OSErr err = MemError(); err != noErr)
        return err;
    // Both handles are dereferenced only after the resize, which may move memory. The copy leaves
    // the object's own data untouched.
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
    // The style table must still point at this very object. One that is made but not inserted, or
    // whose offset now shows another object, has no frame.
    if (SteFindObjectAt(object->offset, &atRun, inst) != noErr || atRun != object)
        return kSteNoObjectErr;
    SInt32 line = SteOffsetToLine(object->offset, inst);
    SInt32 top = view->destRect.top + SteLinesOf(inst)[line].origin;
    SInt32 ascent = SteGetLineAscent(line, inst);
    Point32 p;
    SteViewOffsetToPoint(object->offset, 0, &p, nullptr, view);
    // Works from the line's baseline in 32-bit coordinates. With a line top of 100, ascent 20, no
    // shift, baseline -4 and height 16, the bottom is 124 and the top 108. A positive vertical
    // shift raises the object.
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
    // An object without an owner passes a null view and so ends in kSteNoViewErr.
    return SteViewGetObjectFrame(object, out, object->owner ? object->owner->currentView : nullptr);
}

namespace {

// A null instance selects the global table. The address is returned so that an installer can
// create the table in place.
Handle* TableOf(SteInstance* inst) { return inst ? &inst->objectHandlers : &gSteGlobalObjectHandlers; }

SInt32 EntryCount(Handle table)
{
    return table ? SInt32(GetHandleSize(table) / Size(sizeof(SteObjectHandlerEntry))) : 0;
}

SteObjectHandlerEntry* FindEntry(Handle table, OSType kind)
{
    // Callers check for a null table first. The pointer returned goes stale once the table is
    // resized.
    SInt32 n = EntryCount(table);
    auto* e = SteArray<SteObjectHandlerEntry>(table);
    for (SInt32 i = 0; i < n; ++i)
        if (e[i].kind == kind)
            return &e[i];
    return nullptr;
}

// The slot of a selector as a pointer-wide value.
uintptr_t* Slot(SteObjectHandlerEntry* e, OSType selector)
{
    // Slots are read and written as integers, which works only while a procedure pointer is as
    // wide as uintptr_t.
    static_assert(sizeof(SteObjNewProcPtr) == sizeof(uintptr_t));
    switch (selector) {
    case kSteObjNewSelector:
        return reinterpret_cast<uintptr_t*>(&e->newProc);
    case kSteObjFreeSelector:
        return reinterpret_cast<uintptr_t*>(&e->disposeProc);
    case kSteObjDrawSelector:
        return reinterpret_cast<uintptr_t*>(&e->drawProc);
    case kSteObjClickSelector:
        return reinterpret_cast<uintptr_t*>(&e->clickProc);
    case kSteObjStreamSelector:
        return reinterpret_cast<uintptr_t*>(&e->streamProc);
    case kSteObjHoverSelector:
        return reinterpret_cast<uintptr_t*>(&e->hoverProc);
    case kSteObjAlignSelector:
        return reinterpret_cast<uintptr_t*>(&e->alignProc);
    case kSteObjRefConSelector:
        return &e->refCon;
    default:
        return nullptr;
    }
}

bool KnownSelector(OSType selector)
{
    // Only the address of a slot in the probe is tested, so its contents do not matter.
    SteObjectHandlerEntry probe;
    return Slot(&probe, selector) != nullptr;
}

OSErr SetGeometry(SteObject* object, SInt16 height, SInt16 width, SInt16 baseline)
{
    if (!object)
        return nilHandleErr;
    SteInstance* inst = object->owner;
    // The read-only test comes before the comparison, so even an unchanged size is refused in a
    // read-only instance. Otherwise equal values return early, with no undo record and no redraw.
    if (inst && SteHasFeature(inst, kSteFeatureReadOnly))
        return kSteReadOnlyErr;
    if (object->height == height && object->width == width && object->baseline == baseline)
        return noErr;
    // Without an owner there is no text to redraw and nothing to record, so the fields are simply
    // stored.
    if (!inst) {
        object->height = height, object->width = width, object->baseline = baseline;
        return noErr;
    }
    // Inline input is settled before the offset is read, so the offset used below is the one in
    // force after that call.
    SteFixInlineInput(inst);
    SInt32 at = object->offset;
    // Has to run before the fields change, since the action saves the object's size.
    SteRecordAction(at, at + 1, 1, kSteActionObjectResize, kSteSavesObjectSize, inst);
    object->height = height, object->width = width, object->baseline = baseline;
    return SteRedrawRange(at, at + 1, true, nullptr, inst);
}

// ---- Built-in "PICT" handlers ----

constexpr size_t kPictureHeader = 10; // size and frame

// The frame of the picture data, false when the data cannot hold a picture.
bool PictureFrame(Handle data, Rect* frame)
{
    if (!data || GetHandleSize(data) < Size(kPictureHeader))
        return false;
    // The size test above must come first, as the bounds are read from the header. Differences are
    // taken in 32 bits: top -20000 and bottom 20000 give 40000 and not a wrapped negative number.
    QDGetPictureBounds(reinterpret_cast<PicHandle>(data), frame);
    SInt32 h = SInt32(frame->bottom) - frame->top, w = SInt32(frame->right) - frame->left;
    return h > 0 && w > 0 && h <= kSteMax16 && w <= kSteMax16;
}

// The comment callback has no parameter for a context, so its result travels through these two
// variables. PictureNew resets them before each playback.
SInt16 gFoundBaseline = 0;
bool gBaselineFound = false;

void BaselineComment(short kind, short dataSize, Handle dataHandle)
{
    // The first baseline comment wins. A data size that is negative or larger than the handle is
    // ignored, so the parser is not told of more bytes than exist.
    if (gBaselineFound || !dataHandle || dataSize < 0 || Size(dataSize) > GetHandleSize(dataHandle))
        return;
    short baseline = 0;
    if (qb::pictures::BaselineFromComment(
            kind, reinterpret_cast<const uint8_t*>(*dataHandle), size_t(dataSize), &baseline)) {
        gFoundBaseline = baseline;
        gBaselineFound = true;
    }
}

OSErr PictureNew(SteObjectSize* size, SteObject* object)
{
    Rect frame;
    if (!PictureFrame(object->data, &frame))
        return errAECorruptData;
    size->height = SInt16(frame.bottom - frame.top);
    size->width = SInt16(frame.right - frame.left);
    size->baseline = 0;
    SteInstance* inst = object->owner;
    // Without a view and port there is nowhere to play the picture, so the baseline stays 0 and
    // creation still succeeds.
    if (!inst || !inst->currentView || !inst->currentView->port)
        return noErr;
    // Play the picture with the pen hidden to find a baseline comment.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    GrafPtr port = inst->currentView->port;
    SetPort(port);
    CQDProcsPtr old = GetPortGrafProcs(port);
    // A copy of the port's procedures, or the standard set, with just the comment procedure
    // replaced. It lives on the stack, so the port must get its old pointer back before this
    // function returns.
    CQDProcs procs;
    if (old)
        procs = *old;
    else
        SetStdCProcs(&procs);
    procs.commentProc = BaselineComment;
    SetPortGrafProcs(port, &procs);
    gBaselineFound = false;
    gFoundBaseline = 0;
    HidePen();
    HLock(object->data);
    DrawPicture(reinterpret_cast<PicHandle>(object->data), &frame);
    HUnlock(object->data);
    ShowPen();
    SetPortGrafProcs(port, old);
    SetPort(saved);
    // The sign is turned round: a found value of 4 is stored as -4, which puts the bottom of the
    // object 4 below the text baseline. Without a comment the result is 0.
    size->baseline = SInt16(-gFoundBaseline);
    return noErr;
}

OSErr PictureDraw(const Rect* r, SteObject* object)
{
    Rect frame;
    if (!PictureFrame(object->data, &frame))
        return errAECorruptData;
    // The data is locked while it is drawn. The picture is scaled to the object's rectangle, so a
    // resized object shows a resized picture.
    HLock(object->data);
    DrawPicture(reinterpret_cast<PicHandle>(object->data), r);
    HUnlock(object->data);
    return noErr;
}

// ---- Built-in "snd " handlers ----

// A 16 x 16 loudspeaker: one-bit icon and mask ("ics#"), and its 8-bit colours ("ics8").
constexpr UInt16 kSpeakerRows[16] = { 0x0000, 0x0040, 0x00C4, 0x0142, 0x0252, 0x3C4A, 0x244A, 0x244A, 0x244A,
    0x244A, 0x3C4A, 0x0252, 0x0142, 0x00C4, 0x0040, 0x0000 };
constexpr UInt16 kSpeakerMask[16] = { 0x00E0, 0x01E4, 0x03EE, 0x07E7, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF,
    0x7FFF, 0x7FFF, 0x7FFF, 0x07E7, 0x03EE, 0x01E4, 0x00E0 };

IconSuiteRef SpeakerSuite()
{
    // Built on first use and then shared by all sound objects. A failed attempt leaves it null, so
    // the next draw tries again.
    static IconSuiteRef suite = nullptr;
    if (suite)
        return suite;
    // Room for 16 rows of 2 bytes for the icon and the same for the mask; the colour version takes
    // one byte per pixel, 16 by 16.
    Handle bits = NewHandleClear(64);
    Handle colour = NewHandleClear(256);
    if (!bits || !colour) {
        if (bits)
            DisposeHandle(bits);
        if (colour)
            DisposeHandle(colour);
        return nullptr;
    }
    // These pointers into unlocked handles hold because nothing in the loop allocates memory.
    UInt8* b = reinterpret_cast<UInt8*>(*bits);
    UInt8* c = reinterpret_cast<UInt8*>(*colour);
    for (int row = 0; row < 16; ++row) {
        // The high byte goes first. Row 3 of the icon fills bytes 6 and 7, its mask bytes 38 and
        // 39, and its column 5 is colour byte 53.
        b[2 * row] = UInt8(kSpeakerRows[row] >> 8);
        b[2 * row + 1] = UInt8(kSpeakerRows[row]);
        b[32 + 2 * row] = UInt8(kSpeakerMask[row] >> 8);
        b[32 + 2 * row + 1] = UInt8(kSpeakerMask[row]);
        for (int col = 0; col < 16; ++col) {
            bool ink = kSpeakerRows[row] & (0x8000 >> col);
            bool inside = kSpeakerMask[row] & (0x8000 >> col);
            // Black lines, a light blue body (colour 0xAB of the standard table), white elsewhere.
            c[row * 16 + col] = ink ? 0xFF : inside ? 0xAB : 0x00;
        }
    }
    IconSuiteRef made = nullptr;
    if (NewIconSuite(&made) != noErr || AddIconToSuite(bits, made, FourCC("ics#")) != noErr
        || AddIconToSuite(colour, made, FourCC("ics8")) != noErr) {
        if (made)
            DisposeIconSuite(made, true);
        return nullptr;
    }
    suite = made;
    return suite;
}

OSErr SoundNew(SteObjectSize* size, SteObject*)
{
    size->height = 16;
    size->width = 16;
    return noErr;
}

OSErr SoundDraw(const Rect* r, SteObject*)
{
    IconSuiteRef suite = SpeakerSuite();
    if (!suite)
        return memFullErr;
    Rect icon;
    // Centres the icon at its fixed size instead of scaling it. A rectangle from 10 to 40 has its
    // middle at 25, so the icon runs from 17 to 33.
    icon.left = SInt16((r->left + r->right) / 2 - 8);
    icon.top = SInt16((r->top + r->bottom) / 2 - 8);
    icon.right = SInt16(icon.left + 16);
    icon.bottom = SInt16(icon.top + 16);
    return PlotIconSuite(&icon, kAlignNone, kTransformNone, suite);
}

Boolean SoundClick(
    Point, UInt16 modifiers, UInt32, SteObject* object, const SteObjectHandlerEntry*, uintptr_t)
{
    // With bit 0 clear the click is left unhandled. Otherwise it is taken even when the instance
    // is not active, but then no sound plays.
    if (!(modifiers & 1))
        return false;
    SteInstance* inst = object->owner;
    if (inst && (inst->state & kSteStateActive))
        StePlaySound(object);
    return true;
}

OSErr SoundFree(SteObject* object, SteInstance*)
{
    SteStopSound(object);
    if (object->data) {
        DisposeHandle(object->data);
        // Cleared so that no later step sees the freed handle. Data must be freed here because an
        // installed dispose handler replaces the default disposal.
        object->data = nullptr;
    }
    return noErr;
}

// One row per built-in kind. A null procedure means the kind has no handler for that slot, and
// installing skips it.
struct BuiltIn {
    OSType kind;
    SteObjNewProcPtr newProc;
    SteObjDrawProcPtr drawProc;
    SteObjClickProcPtr clickProc;
    SteObjDisposeProcPtr disposeProc;
};

const BuiltIn kBuiltIns[] = {
    { kStePictureKind, PictureNew, PictureDraw, nullptr, nullptr },
    { kSteSoundKind, SoundNew, SoundDraw, SoundClick, SoundFree },
};

} // namespace

// ---- Size and baseline ----

OSErr SteObjSetSize(SteObject* object, Point size)
{
    if (!object)
        return nilHandleErr;
    // Passes the current baseline along, so only the size can differ.
    return SetGeometry(object, size.v, size.h, object->baseline);
}

OSErr SteObjSetBaseline(SteObject* object, SInt16 baseline)
{
    if (!object)
        return nilHandleErr;
    return SetGeometry(object, object->height, object->width, baseline);
}

OSErr SteObjSetSizeAndBaseline(SteObject* object, const SteSizeAndBaseline* value)
{
    // A null object is caught in SetGeometry, but the value must not be null.
    return SetGeometry(object, value->size.v, value->size.h, value->baseline);
}

// ---- Properties ----

OSErr SteObjSetProperty(SteObject* object, OSType tag, SInt32 id, SInt32 size, const void* data)
{
    if (!object)
        return nilHandleErr;
    // The collection is created with the first property, so objects without any carry none.
    // Reading or removing before then reports an item not found.
    if (!object->properties) {
        object->properties = NewCollection();
        if (!object->properties)
            return memFullErr;
    }
    return AddCollectionItem(object->properties, tag, id, size, data);
}

OSErr SteObjGetProperty(SteObject* object, OSType tag, SInt32 id, SInt32* size, void* data)
{
    if (!object)
        return nilHandleErr;
    if (!object->properties)
        return kCollectionItemNotFoundErr;
    return GetCollectionItem(object->properties, tag, id, size, data);
}

OSErr SteObjRemoveProperty(SteObject* object, OSType tag, SInt32 id)
{
    if (!object)
        return nilHandleErr;
    if (!object->properties)
        return kCollectionItemNotFoundErr;
    return RemoveCollectionItem(object->properties, tag, id);
}

Boolean SteClickObject(Point where, UInt16 modifiers, UInt32 when, SteObject* object)
{
    // A null object is accepted and counts as not handled.
    const SteObjectHandlerEntry* entry = object ? SteObjectHandlersOf(object) : nullptr;
    if (!entry || !entry->clickProc)
        return false;
    return entry->clickProc(where, modifiers, when, object, entry, 0);
}

// ---- Handler tables ----

OSErr SteInstallObjectHandler(OSType kind, OSType selector, uintptr_t procOrValue, SteInstance* inst)
{
    // Checked before the table is touched, so an unknown selector does not leave an empty entry
    // behind.
    if (!KnownSelector(selector))
        return paramErr;
    Handle* table = TableOf(inst);
    if (!*table) {
        if (OSErr err = SteNewHandle(0, kSteHandleClear, table); err != noErr)
            return err;
    }
    SteObjectHandlerEntry* e = FindEntry(*table, kind);
    if (!e) {
        SInt32 n = EntryCount(*table);
        // New kinds are added only at the end, so the indexes stored in existing objects stay
        // right. The count is taken before growing: with 2 entries the new one is at index 2.
        SetHandleSize(*table, Size(n + 1) * Size(sizeof(SteObjectHandlerEntry)));
        if (OSErr err = MemError(); err != noErr)
            return err;
        e = SteArray<SteObjectHandlerEntry>(*table) + n;
        *e = SteObjectHandlerEntry {};
        e->kind = kind;
    }
    *Slot(e, selector) = procOrValue;
    return noErr;
}

OSErr SteRemoveObjectHandler(OSType kind, OSType selector, uintptr_t procOrValue, SteInstance* inst)
{
    Handle* table = TableOf(inst);
    SteObjectHandlerEntry* e = *table ? FindEntry(*table, kind) : nullptr;
    if (!e)
        return kSteNoHandlerErr;
    uintptr_t* slot = Slot(e, selector);
    if (!slot)
        return paramErr;
    // A nonzero value must match what is installed, so a caller does not remove somebody else's
    // handler; zero clears whatever is there. The entry itself stays in the table, which keeps the
    // later indexes valid.
    if (procOrValue && *slot != procOrValue)
        return errAEHandlerNotFound;
    *slot = 0;
    return noErr;
}

OSErr SteGetObjectHandler(OSType kind, OSType selector, uintptr_t* procOrValue, SteInstance* inst)
{
    *procOrValue = 0;
    Handle* table = TableOf(inst);
    SteObjectHandlerEntry* e = *table ? FindEntry(*table, kind) : nullptr;
    if (!e)
        return kSteNoHandlerErr;
    uintptr_t* slot = Slot(e, selector);
    if (!slot)
        return paramErr;
    // Zero stands for an empty slot, so a reference value stored as 0 is also reported as not
    // found.
    if (!*slot)
        return errAEHandlerNotFound;
    *procOrValue = *slot;
    return noErr;
}

OSErr SteGetIndexedObjectKind(SInt32 index, OSType* kind, const SteInstance* inst)
{
    *kind = 0;
    if (index < 0)
        return kSteNoHandlerErr;
    // Numbers the instance's entries first, then the global ones, from zero. With 2 in the
    // instance, index 3 becomes 1, the second global entry. A kind present in both tables is
    // listed twice, and entries with cleared slots still count.
    for (Handle table : { inst ? inst->objectHandlers : nullptr, gSteGlobalObjectHandlers }) {
        SInt32 n = EntryCount(table);
        if (index < n) {
            *kind = SteArray<SteObjectHandlerEntry>(table)[index].kind;
            return noErr;
        }
        index -= n;
    }
    return kSteNoHandlerErr;
}

OSErr SteInstallDefaultObjectHandlers(OSType kind, SteInstance* inst)
{
    bool any = false;
    for (const BuiltIn& b : kBuiltIns) {
        if (kind != b.kind && kind != kSteBothBuiltInKinds)
            continue;
        any = true;
        const std::pair<OSType, uintptr_t> slots[] = { { kSteObjNewSelector, SteHandlerValue(b.newProc) },
            { kSteObjDrawSelector, SteHandlerValue(b.drawProc) },
            { kSteObjClickSelector, SteHandlerValue(b.clickProc) },
            { kSteObjFreeSelector, SteHandlerValue(b.disposeProc) } };
        // Empty slots are skipped, so a handler already installed there for that kind survives;
        // the others are overwritten.
        for (const auto& [selector, proc] : slots)
            if (proc)
                if (OSErr err = SteInstallObjectHandler(b.kind, selector, proc, inst); err != noErr)
                    return err;
    }
    return any ? OSErr(noErr) : OSErr(kSteNoHandlerErr);
}

OSErr SteRemoveDefaultObjectHandlers(OSType kind, SteInstance* inst)
{
    bool any = false;
    for (const BuiltIn& b : kBuiltIns) {
        if (kind != b.kind && kind != kSteBothBuiltInKinds)
            continue;
        any = true;
        uintptr_t installed = 0;
        // The creation handler serves as the mark that the built-in set is installed in this
        // table. If it is absent or a different one, nothing of this kind is removed.
        if (SteGetObjectHandler(b.kind, kSteObjNewSelector, &installed, inst) != noErr
            || installed != SteHandlerValue(b.newProc))
            return kSteGroupOpenErr;
        const std::pair<OSType, uintptr_t> slots[] = { { kSteObjNewSelector, SteHandlerValue(b.newProc) },
            { kSteObjDrawSelector, SteHandlerValue(b.drawProc) },
            { kSteObjClickSelector, SteHandlerValue(b.clickProc) },
            { kSteObjFreeSelector, SteHandlerValue(b.disposeProc) } };
        // A slot that has since been replaced does not match and keeps its handler; the error that
        // results is deliberately of no consequence here.
        for (const auto& [selector, proc] : slots)
            if (proc)
                SteRemoveObjectHandler(b.kind, selector, proc, inst);
    }
    return any ? OSErr(noErr) : OSErr(kSteNoHandlerErr);
}

// ---- Inserting an object in two steps ----

void SteFreeMadeObject(SteObject* object)
{
    // Frees the object and its properties but not its data, and calls no dispose handler. It also
    // does no unlinking, so the object must be out of the list.
    if (object)
        DisposeCollection(object->properties);
    delete object;
}

OSErr SteInsertMadeObjectAt(SInt32 offset, SteObject* object, Point size, SteInstance* inst)
{
    const UInt8 placeholder = kSteObjectChar;
    // On failure this function frees the object it was given, here and below, so the caller must
    // not use it again and keeps only the data.
    if (OSErr err = SteInsertRaw(offset, &placeholder, 1, inst); err != noErr) {
        SteFreeMadeObject(object);
        return err;
    }
    object->offset = offset;
    if (size.v != 0 || size.h != 0) {
        object->height = size.v;
        object->width = size.h;
    }
    LinkObject(object, inst);
    SteStyle style;
    style.object = object;
    if (OSErr err = SteSetStyleRange(offset, offset + 1, kSteModeObject, &style, inst); err != noErr) {
        // Unlinked again and the placeholder taken out: the data stays the caller's. A run
        // change that ran out of memory part way may have given the object to some runs: no
        // style entry keeps it once it is freed.
        UnlinkObject(object, inst);
        // The table is fetched after the failed style change, and the entries are cleared before
        // the object is freed, while its address still identifies it.
        SteStyleEntry* table = SteStyleTableOf(inst);
        for (SInt32 i = 0; i < inst->styleCount; ++i)
            if (table[i].m.style.object == object)
                table[i].m.style.object = nullptr;
        SteFreeMadeObject(object);
        SteDeleteRaw(offset, offset + 1, inst);
        return err;
    }
    return noErr;
}
