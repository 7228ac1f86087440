// Embedded objects: the object record and the instance's object list, making, inserting,
// disposing, finding, measuring and drawing objects, their sizes, baselines and properties,
// clicks, and the handler tables (per instance, then global) with the built-in handlers for
// pictures ("PICT") and sounds ("snd ").
#pragma once

#include "textengine/instance/instance.h"

struct SteObjectHandlerEntry;

struct SteObject {
    SteObject* next = nullptr;
    SteObject* prev = nullptr;
    SInt32 offset = 0; // of the placeholder character
    OSType kind = 0; // also its clipboard flavor type
    Handle data = nullptr;
    Handle handlerTable = nullptr; // where the kind was found, or null
    SInt32 handlerIndex = -1;
    SteInstance* owner = nullptr;
    uintptr_t refCon = 0;
    Collection properties = nullptr;
    SInt16 height = 32;
    SInt16 width = 32;
    SInt16 baseline = 0; // how far the bottom lies above the line's baseline
};

struct SteObjectSize {
    SInt16 height;
    SInt16 width;
    SInt16 baseline;
};

// ---- Handler procedures ----
using SteObjNewProcPtr = OSErr (*)(SteObjectSize* size, SteObject* object);
using SteObjDisposeProcPtr = OSErr (*)(SteObject* object, SteInstance* owner);
using SteObjDrawProcPtr = OSErr (*)(const Rect* r, SteObject* object);
using SteObjClickProcPtr = Boolean (*)(Point where, UInt16 modifiers, UInt32 when, SteObject* object,
    const SteObjectHandlerEntry* entry, uintptr_t unused);
using SteObjStreamProcPtr = OSErr (*)(UInt32 flags, OSType* type, Handle h, SteObject* object,
    const SteObjectHandlerEntry* entry, OSErr defaultStatus);
using SteObjHoverProcPtr = OSErr (*)(SInt16 event, Point where, RgnHandle frame, SteObject* object,
    const SteObjectHandlerEntry* entry, uintptr_t unused);
using SteObjAlignProcPtr = void (*)(SteObject* object, const SteObjectHandlerEntry* entry);

// One kind's handlers in a handler table (a handle of these entries).
struct SteObjectHandlerEntry {
    OSType kind = 0;
    SteObjNewProcPtr newProc = nullptr; // "new "
    SteObjDisposeProcPtr disposeProc = nullptr; // "free"
    SteObjDrawProcPtr drawProc = nullptr; // "draw"
    SteObjClickProcPtr clickProc = nullptr; // "clik"
    SteObjStreamProcPtr streamProc = nullptr; // "strm"
    SteObjHoverProcPtr hoverProc = nullptr; // "hovr"
    SteObjAlignProcPtr alignProc = nullptr; // "alig"
    uintptr_t refCon = 0; // "refc"
};

// The handler table shared by all instances (null until handlers are installed).
extern Handle gSteGlobalObjectHandlers;

// The kind's handler entry (instance table first, then the global one), or null.
const SteObjectHandlerEntry* SteFindObjectHandlers(
    OSType kind, const SteInstance* inst, Handle* table, SInt32* index);
const SteObjectHandlerEntry* SteObjectHandlersOf(const SteObject* object);

// ---- Objects of an instance ----
// Makes the record of an object of the kind (its "new " handler called), in no list yet. On
// failure nothing is made and the data stays the caller's.
OSErr SteMakeObject(OSType kind, Handle data, SteInstance* inst, SteObject** out);
OSErr SteNewObject(OSType kind, Handle data, SInt32 offset, SteInstance* inst, SteObject** out);
OSErr SteDisposeObject(SteObject* object);
// Gives an object a size read from a flavor, held to what layout and drawing can compute with:
// height and width 0 to 32767, the baseline -32767 to 32767.
void SteSetStoredObjectSize(SteObject* object, SInt32 height, SInt32 width, SInt32 baseline);
// The list's sentinel, made with the instance and freed with it.
OSErr SteNewObjectSentinel(SteInstance* inst);
void SteFreeObjectSentinel(SteInstance* inst);

OSErr SteFindObjectAt(SInt32 offset, SteObject** out, const SteInstance* inst);
OSErr SteGetSelectedObject(SteObject** out, const SteInstance* inst);
Boolean SteObjIsSelected(const SteObject* object);
SInt32 SteNextObject(SInt32 offset, SteObject** out, const SteInstance* inst);
SInt32 StePreviousObject(SInt32 offset, SteObject** out, const SteInstance* inst);
OSErr SteInsertObjectAt(SInt32 offset, OSType kind, Handle data, Point size, SteInstance* inst);

// ---- Handler calls with the engine's defaults ----
// Draws with the pen on the baseline at the object's left edge; the pen moves by the width.
void SteDrawObject(SteObject* object);
Boolean SteHoverObject(SInt16 event, Point where, RgnHandle frame, SteObject* object);
void SteAlignObject(SteObject* object);
OSErr SteStreamObject(UInt32 flags, OSType* type, Handle h, SteObject* object);

// ---- Frames ----
OSErr SteViewGetObjectFrame(SteObject* object, Rect32* out, SteView* view);
OSErr SteObjGetFrame(SteObject* object, Rect32* out);

// ---- Field access ----
inline OSType SteObjGetKind(const SteObject* o) { return o->kind; }
inline Handle SteObjGetData(const SteObject* o) { return o->data; }
inline SteInstance* SteObjGetOwner(const SteObject* o) { return o->owner; }
inline uintptr_t SteObjGetRefCon(const SteObject* o) { return o->refCon; }
inline void SteObjSetRefCon(SteObject* o, uintptr_t refCon) { o->refCon = refCon; }
inline SInt32 SteObjGetOffset(const SteObject* o) { return o->offset; }
inline Point SteObjGetSize(const SteObject* o) { return Point { o->height, o->width }; }
inline SInt16 SteObjGetBaseline(const SteObject* o) { return o->baseline; }

// Handler selectors.
enum : OSType {
    kSteObjNewSelector = FourCC("new "),
    kSteObjFreeSelector = FourCC("free"),
    kSteObjDrawSelector = FourCC("draw"),
    kSteObjClickSelector = FourCC("clik"),
    kSteObjStreamSelector = FourCC("strm"),
    kSteObjHoverSelector = FourCC("hovr"),
    kSteObjAlignSelector = FourCC("alig"),
    kSteObjRefConSelector = FourCC("refc"),
};

constexpr OSType kStePictureKind = FourCC("PICT");
constexpr OSType kSteSoundKind = FourCC("snd ");
constexpr OSType kSteBothBuiltInKinds = FourCC("****");

struct SteSizeAndBaseline {
    Point size; // height, width
    SInt16 baseline;
};

// ---- Size and baseline (kSteReadOnlyErr for a read-only owner; no change records nothing) ----
OSErr SteObjSetSize(SteObject* object, Point size);
OSErr SteObjSetBaseline(SteObject* object, SInt16 baseline);
OSErr SteObjSetSizeAndBaseline(SteObject* object, const SteSizeAndBaseline* value);

// ---- Properties of an object (kCollectionItemNotFoundErr without a collection) ----
OSErr SteObjSetProperty(SteObject* object, OSType tag, SInt32 id, SInt32 size, const void* data);
OSErr SteObjGetProperty(SteObject* object, OSType tag, SInt32 id, SInt32* size, void* data);
OSErr SteObjRemoveProperty(SteObject* object, OSType tag, SInt32 id);

// The kind's click handler with the engine's defaults; true when the click was handled.
Boolean SteClickObject(Point where, UInt16 modifiers, UInt32 when, SteObject* object);

// ---- Handler tables (instance null: the global table) ----
// A procedure, or for "refc" a value; paramErr for a selector not in the list.
OSErr SteInstallObjectHandler(OSType kind, OSType selector, uintptr_t procOrValue, SteInstance* inst);
// procOrValue 0 removes whatever the slot holds; otherwise errAEHandlerNotFound when the slot
// holds another procedure. kSteNoHandlerErr when there is no table or the kind has no entry.
OSErr SteRemoveObjectHandler(OSType kind, OSType selector, uintptr_t procOrValue, SteInstance* inst);
OSErr SteGetObjectHandler(OSType kind, OSType selector, uintptr_t* procOrValue, SteInstance* inst);
OSErr SteGetIndexedObjectKind(SInt32 index, OSType* kind, const SteInstance* inst);

template <class Proc> inline uintptr_t SteHandlerValue(Proc proc)
{
    return reinterpret_cast<uintptr_t>(proc);
}

// "PICT", "snd " or "****" for both; kSteNoHandlerErr for another kind; removing handlers that
// were never installed gives kSteGroupOpenErr (-603).
OSErr SteInstallDefaultObjectHandlers(OSType kind, SteInstance* inst);
OSErr SteRemoveDefaultObjectHandlers(OSType kind, SteInstance* inst);

// ---- Inserting an object in two steps ----
// (SteMakeObject, above, makes the record first.)
// Frees a made object that was never inserted; its data stays the caller's.
void SteFreeMadeObject(SteObject* object);
// Inserts the placeholder for a made object at offset (without undo), links the object in and
// gives the placeholder its style; a size of 0 in both halves keeps the natural size. On
// failure the object is freed and the text is as it was.
OSErr SteInsertMadeObjectAt(SInt32 offset, SteObject* object, Point size, SteInstance* inst);
