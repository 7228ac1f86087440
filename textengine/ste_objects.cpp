// Handler tables, object sizes and properties, clicks, and the built-in picture and sound
// handlers.
#include "textengine/ste_objects.h"

#include "textengine/drawing.h"
#include "textengine/inlineinput.h"
#include "textengine/memory.h"
#include "textengine/rawtext.h"
#include "textengine/runs.h"
#include "textengine/selection.h"
#include "textengine/ste_sound.h"
#include "textengine/undo.h"

#include "platform/icons/icons.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"

#include <cstring>
#include <new>

namespace {

// Keeps handler procedures by object kind in tables, one per instance and one global, and builds
// object operations on them. Installing, removing and reading a handler pick the table (a null
// instance means the global one), find the kind's entry and address one field of it by selector; a
// click finds the entry and calls through it. The picture and sound handlers go in through the
// same install call. Size and baseline changes share one function that checks, records and
// redraws, while insertion puts a placeholder in the text, links the object into the instance's
// list and styles the placeholder.
Handle* TableOf(SteInstance* inst) { return inst ? &inst->objectHandlers : &gSteGlobalObjectHandlers; }

SInt32 EntryCount(Handle table)
{
    // The number of entries is not stored anywhere: it follows from the handle's size, so growing
    // the handle by one entry is what adds one.
    return table ? SInt32(GetHandleSize(table) / Size(sizeof(SteObjectHandlerEntry))) : 0;
}

// The result points into the handle's block, so it must not be kept across a call that can resize
// or move the table. A null table has a count of 0 and is never indexed.
SteObjectHandlerEntry* FindEntry(Handle table, OSType kind)
{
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
    // Procedures of different types are read and written through one pointer-wide type, which
    // works only while a procedure pointer is as wide as uintptr_t.
    static_assert(sizeof(SteObjNewProcPtr) == sizeof(uintptr_t));
    switch (selector) {
    case kSteObjNewSelector: return reinterpret_cast<uintptr_t*>(&e->newProc);
    case kSteObjFreeSelector: return reinterpret_cast<uintptr_t*>(&e->disposeProc);
    case kSteObjDrawSelector: return reinterpret_cast<uintptr_t*>(&e->drawProc);
    case kSteObjClickSelector: return reinterpret_cast<uintptr_t*>(&e->clickProc);
    case kSteObjStreamSelector: return reinterpret_cast<uintptr_t*>(&e->streamProc);
    case kSteObjHoverSelector: return reinterpret_cast<uintptr_t*>(&e->hoverProc);
    case kSteObjAlignSelector: return reinterpret_cast<uintptr_t*>(&e->alignProc);
    case kSteObjRefConSelector: return &e->refCon;
    default: return nullptr;
    }
}

// Tries the selector on a throwaway entry, so the list of valid selectors lives in Slot alone.
bool KnownSelector(OSType selector)
{
    SteObjectHandlerEntry probe;
    return Slot(&probe, selector) != nullptr;
}

OSErr SetGeometry(SteObject* object, SInt16 height, SInt16 width, SInt16 baseline)
{
    if (!object)
        return nilHandleErr;
    SteInstance* inst = object->owner;
    // Tested before the comparison below, so a read-only owner gives the error even when the
    // values would not change.
    if (inst && SteHasFeature(inst, kSteFeatureReadOnly))
        return kSteReadOnlyErr;
    if (object->height == height && object->width == width && object->baseline == baseline)
        return noErr;
    // Without an owner there is no text to redraw and no undo to record, so the fields are simply
    // set.
    if (!inst) {
        object->height = height, object->width = width, object->baseline = baseline;
        return noErr;
    }
    // Inline input is settled before the offset is read, so that the recorded and redrawn range
    // uses the offset as it stands afterwards.
    SteFixInlineInput(inst);
    SInt32 at = object->offset;
    // Recorded while the object still has its old size; storing the new values first would leave
    // the old ones out of reach. The range is the one placeholder character.
    SteRecordAction(at, at + 1, 1, kSteActionObjectResize, kSteSavesObjectSize, inst);
    object->height = height, object->width = width, object->baseline = baseline;
    return SteRedrawRange(at, at + 1, true, nullptr, inst);
}

// ---- Built-in "PICT" handlers ----

constexpr size_t kPictureHeader = 10;   // size and frame

// The frame of the picture data, false when the data cannot hold a picture.
bool PictureFrame(Handle data, Rect* frame)
{
    if (!data || GetHandleSize(data) < Size(kPictureHeader))
        return false;
    QDGetPictureBounds(reinterpret_cast<PicHandle>(data), frame);
    // Computed in 32 bits because the difference of two 16-bit edges can overflow 16 bits: top
    // -20000 and bottom 20000 give 40000, which is refused rather than wrapped. Empty and inverted
    // frames are refused too.
    SInt32 h = SInt32(frame->bottom) - frame->top, w = SInt32(frame->right) - frame->left;
    return h > 0 && w > 0 && h <= 32767 && w <= 32767;
}

// The comment procedure has no parameter for a caller's context, so it hands its result back
// through these two variables. PictureNew resets them before each playback.
SInt16 gFoundBaseline = 0;
bool gBaselineFound = false;

void BaselineComment(short kind, short dataSize, Handle dataHandle)
{
    // The first baseline found wins and later comments are skipped. The stated size must also fit
    // in the handle, since the parser is given that many bytes.
    if (gBaselineFound || !dataHandle || dataSize < 0 || Size(dataSize) > GetHandleSize(dataHandle))
        return;
    short baseline = 0;
    if (qb::pictures::BaselineFromComment(kind, reinterpret_cast<const uint8_t*>(*dataHandle), size_t(dataSize),
                                          &baseline)) {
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
    // The natural size needs only the data, but the baseline search needs a port to play into.
    // Without one the object is still made, with baseline 0.
    if (!inst || !inst->currentView || !inst->currentView->port)
        return noErr;
    // Play the picture with the pen hidden to find a baseline comment.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    GrafPtr port = inst->currentView->port;
    SetPort(port);
    CQDProcsPtr old = GetPortGrafProcs(port);
    // Starts from the port's own procedures, or the standard ones when it has none, so that only
    // comment handling differs during playback.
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
    // The port holds a pointer to the local procs record until here, so the old pointer must be
    // back before this function returns.
    SetPortGrafProcs(port, old);
    SetPort(saved);
    // The sign is turned round to match the object's field, which counts upward from the line's
    // baseline: a found value of -4 is stored as 4. With no comment found the result stays 0.
    size->baseline = SInt16(-gFoundBaseline);
    return noErr;
}

OSErr PictureDraw(const Rect* r, SteObject* object)
{
    Rect frame;
    if (!PictureFrame(object->data, &frame))
        return errAECorruptData;
    HLock(object->data);
    // DrawPicture scales the picture from its own frame into r, so a resized object draws
    // stretched; the frame read above serves only to reject unusable data.
    DrawPicture(reinterpret_cast<PicHandle>(object->data), r);
    HUnlock(object->data);
    return noErr;
}

// ---- Built-in "snd " handlers ----

// A 16 x 16 loudspeaker: one-bit icon and mask ("ics#"), and its 8-bit colours ("ics8").
constexpr UInt16 kSpeakerRows[16] = {0x0000, 0x0040, 0x00C4, 0x0142, 0x0252, 0x3C4A, 0x244A, 0x244A,
                                     0x244A, 0x244A, 0x3C4A, 0x0252, 0x0142, 0x00C4, 0x0040, 0x0000};
constexpr UInt16 kSpeakerMask[16] = {0x00E0, 0x01E4, 0x03EE, 0x07E7, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF,
                                     0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x07E7, 0x03EE, 0x01E4, 0x00E0};

IconSuiteRef SpeakerSuite()
{
    // Built on the first draw and then shared by every sound object. It is stored only once
    // complete, so after a failure the next draw tries again.
    static IconSuiteRef suite = nullptr;
    if (suite)
        return suite;
    // 64 bytes are 16 rows of 2 bytes for the icon followed by the same for its mask; 256 are 16 x
    // 16 pixels of one byte each.
    Handle bits = NewHandleClear(64);
    Handle colour = NewHandleClear(256);
    if (!bits || !colour) {
        if (bits)
            DisposeHandle(bits);
        if (colour)
            DisposeHandle(colour);
        return nullptr;
    }
    UInt8* b = reinterpret_cast<UInt8*>(*bits);
    UInt8* c = reinterpret_cast<UInt8*>(*colour);
    for (int row = 0; row < 16; ++row) {
        // Rows are written high byte first whatever the machine's byte order: row 5, 0x3C4A, puts
        // 0x3C in byte 10 and 0x4A in byte 11, with its mask in bytes 42 and 43.
        b[2 * row] = UInt8(kSpeakerRows[row] >> 8);
        b[2 * row + 1] = UInt8(kSpeakerRows[row]);
        b[32 + 2 * row] = UInt8(kSpeakerMask[row] >> 8);
        b[32 + 2 * row + 1] = UInt8(kSpeakerMask[row]);
        for (int col = 0; col < 16; ++col) {
            // The highest bit is the leftmost pixel. In row 5 column 2 is ink (0xFF), column 1 is
            // only inside the mask (0xAB) and column 0 is neither (0x00).
            bool ink = kSpeakerRows[row] & (0x8000 >> col);
            bool inside = kSpeakerMask[row] & (0x8000 >> col);
            // Black lines, a light blue body (colour 0xAB of the standard table), white elsewhere.
            c[row * 16 + col] = ink ? 0xFF : inside ? 0xAB : 0x00;
        }
    }
    IconSuiteRef made = nullptr;
    if (NewIconSuite(&made) != noErr || AddIconToSuite(bits, made, FourCC("ics#")) != noErr ||
        AddIconToSuite(colour, made, FourCC("ics8")) != noErr) {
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
    // Centres the fixed 16 x 16 icon without scaling it: edges 10 and 42 give a left of 26 - 8 =
    // 18 and a right of 34.
    icon.left = SInt16((r->left + r->right) / 2 - 8);
    icon.top = SInt16((r->top + r->bottom) / 2 - 8);
    icon.right = SInt16(icon.left + 16);
    icon.bottom = SInt16(icon.top + 16);
    return PlotIconSuite(&icon, kAlignNone, kTransformNone, suite);
}

Boolean SoundClick(Point, UInt16 modifiers, UInt32, SteObject* object, const SteObjectHandlerEntry*, uintptr_t)
{
    // Without the lowest modifier bit the click is reported as not handled. With it the click
    // counts as handled even when the instance is inactive or the sound fails to play.
    if (!(modifiers & 1))
        return false;
    SteInstance* inst = object->owner;
    if (inst && (inst->state & kSteStateActive))
        StePlaySound(object);
    return true;
}

OSErr SoundFree(SteObject* object, SteInstance*)
{
    // Must come before the data is disposed, because stopping unlocks the handle. An object that
    // is not the one playing leaves the current sound alone.
    SteStopSound(object);
    if (object->data) {
        DisposeHandle(object->data);
        object->data = nullptr;
    }
    return noErr;
}

struct BuiltIn {
    OSType kind;
    SteObjNewProcPtr newProc;
    SteObjDrawProcPtr drawProc;
    SteObjClickProcPtr clickProc;
    SteObjDisposeProcPtr disposeProc;
};

// A null procedure means the kind has no built-in for that slot; installing and removing both skip
// it, so a handler put there by someone else survives.
const BuiltIn kBuiltIns[] = {
    {kStePictureKind, PictureNew, PictureDraw, nullptr, nullptr},
    {kSteSoundKind, SoundNew, SoundDraw, SoundClick, SoundFree},
};

} // namespace

// ---- Size and baseline ----

OSErr SteObjSetSize(SteObject* object, Point size)
{
    if (!object)
        return nilHandleErr;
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
    // value is read before the object is checked, so it must not be null even when object is.
    return SetGeometry(object, value->size.v, value->size.h, value->baseline);
}

// ---- Properties ----

OSErr SteObjSetProperty(SteObject* object, OSType tag, SInt32 id, SInt32 size, const void* data)
{
    if (!object)
        return nilHandleErr;
    // The collection is made on the first property set, so objects without properties carry none.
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
    const SteObjectHandlerEntry* entry = object ? SteObjectHandlersOf(object) : nullptr;
    if (!entry || !entry->clickProc)
        return false;
    return entry->clickProc(where, modifiers, when, object, entry, 0);
}

// ---- Handler tables ----

OSErr SteInstallObjectHandler(OSType kind, OSType selector, uintptr_t procOrValue, SteInstance* inst)
{
    // Checked first so that an unknown selector creates neither a table nor an entry.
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
        // New entries go at the end, so existing ones keep their indexes. If the handle cannot
        // grow, the table keeps its old entries.
        SetHandleSize(*table, Size(n + 1) * Size(sizeof(SteObjectHandlerEntry)));
        if (OSErr err = MemError(); err != noErr)
            return err;
        // The entry is located after the resize, which may have moved the block. It is then reset
        // as a whole, since the added bytes hold nothing defined.
        e = SteArray<SteObjectHandlerEntry>(*table) + n;
        *e = SteObjectHandlerEntry{};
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
    // A nonzero argument names the procedure expected in the slot, so a caller cannot remove a
    // replacement installed over its own. Only the slot is cleared: the entry stays, and the
    // indexes of the entries after it do not shift.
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
    // An empty slot and a stored value of 0 look the same, so a "refc" set to 0 is reported as not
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
    // The index is zero-based and runs through the instance's table, then the global one: with 2
    // instance entries, index 3 becomes 1 in the global table. A kind present in both is counted
    // twice.
    for (Handle table : {inst ? inst->objectHandlers : nullptr, gSteGlobalObjectHandlers}) {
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
        const std::pair<OSType, uintptr_t> slots[] = {{kSteObjNewSelector, SteHandlerValue(b.newProc)},
                                                      {kSteObjDrawSelector, SteHandlerValue(b.drawProc)},
                                                      {kSteObjClickSelector, SteHandlerValue(b.clickProc)},
                                                      {kSteObjFreeSelector, SteHandlerValue(b.disposeProc)}};
        // A failure part way returns at once and leaves the slots already filled in place.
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
        // The "new " slot decides whether the built-in set counts as installed. With "****" each
        // kind is checked just before its own removal, so pictures may already be removed when
        // sounds give the error.
        if (SteGetObjectHandler(b.kind, kSteObjNewSelector, &installed, inst) != noErr ||
            installed != SteHandlerValue(b.newProc))
            return kSteGroupOpenErr;
        const std::pair<OSType, uintptr_t> slots[] = {{kSteObjNewSelector, SteHandlerValue(b.newProc)},
                                                      {kSteObjDrawSelector, SteHandlerValue(b.drawProc)},
                                                      {kSteObjClickSelector, SteHandlerValue(b.clickProc)},
                                                      {kSteObjFreeSelector, SteHandlerValue(b.disposeProc)}};
        // Each slot is cleared only if it still holds the built-in procedure. A draw handler
        // replaced since then stays, and the mismatch result is ignored for that reason.
        for (const auto& [selector, proc] : slots)
            if (proc)
                SteRemoveObjectHandler(b.kind, selector, proc, inst);
    }
    return any ? OSErr(noErr) : OSErr(kSteNoHandlerErr);
}

// ---- Inserting an object in two steps ----

void SteFreeMadeObject(SteObject* object)
{
    // The kind's "free" handler is not called: for sounds it would dispose the data, which still
    // belongs to the caller.
    if (object)
        DisposeCollection(object->properties);
    delete object;
}

OSErr SteInsertMadeObjectAt(SInt32 offset, SteObject* object, Point size, SteInstance* inst)
{
    const UInt8 placeholder = kSteObjectChar;
    if (OSErr err = SteInsertRaw(offset, &placeholder, 1, inst); err != noErr) {
        SteFreeMadeObject(object);
        return err;
    }
    object->offset = offset;
    // One nonzero half is enough to apply both, so a size of height 0 and width 40 sets the height
    // to 0.
    if (size.v != 0 || size.h != 0) {
        object->height = size.v;
        object->width = size.h;
    }
    // The list is kept in offset order and ends in the sentinel lastObject, where the search stops
    // at the latest. With objects at 3 and 9, a new one at 5 is linked before 9; in an empty list
    // it is linked before the sentinel.
    SteObject* after = inst->firstObject;
    while (after != inst->lastObject && after->offset <= offset)
        after = after->next;
    object->next = after;
    object->prev = after->prev;
    if (after->prev)
        after->prev->next = object;
    else
        inst->firstObject = object;
    after->prev = object;
    SteStyle style;
    style.object = object;
    if (OSErr err = SteSetStyleRange(offset, offset + 1, kSteModeObject, &style, inst); err != noErr) {
        // Unlinked again and the placeholder taken out: the data stays the caller's. A run
        // change that ran out of memory part way may have given the object to some runs: no
        // style entry keeps it once it is freed.
        if (object->prev)
            object->prev->next = object->next;
        else
            inst->firstObject = object->next;
        // next needs no null test, because the object was linked in front of an existing node, at
        // the latest the sentinel.
        object->next->prev = object->prev;
        SteStyleEntry* table = SteStyleTableOf(inst);
        for (SInt32 i = 0; i < inst->styleCount; ++i)
            if (table[i].m.style.object == object)
                table[i].m.style.object = nullptr;
        // Comes after the unlinking and the table sweep, so that neither the list nor a style
        // entry points at the record when it is deleted.
        SteFreeMadeObject(object);
        SteDeleteRaw(offset, offset + 1, inst);
        return err;
    }
    return noErr;
}
