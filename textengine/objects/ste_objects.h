// Embedded objects, the parts owners use: object size and baseline changes (undoable), object
// properties, clicks, handler tables per instance or global, and the built-in handlers for
// pictures ("PICT") and sounds ("snd "). The object record and list are in
// textengine/objects.h.
#pragma once

#include "textengine/objects/objects.h"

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
    Point size;   // height, width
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

template <class Proc>
inline uintptr_t SteHandlerValue(Proc proc)
{
    return reinterpret_cast<uintptr_t>(proc);
}

// "PICT", "snd " or "****" for both; kSteNoHandlerErr for another kind; removing handlers that
// were never installed gives kSteGroupOpenErr (-603).
OSErr SteInstallDefaultObjectHandlers(OSType kind, SteInstance* inst);
OSErr SteRemoveDefaultObjectHandlers(OSType kind, SteInstance* inst);

// ---- Inserting an object in two steps ----
// (SteMakeObject, in objects.h, makes the record first.)
// Frees a made object that was never inserted; its data stays the caller's.
void SteFreeMadeObject(SteObject* object);
// Inserts the placeholder for a made object at offset (without undo), links the object in and
// gives the placeholder its style; a size of 0 in both halves keeps the natural size. On
// failure the object is freed and the text is as it was.
OSErr SteInsertMadeObjectAt(SInt32 offset, SteObject* object, Point size, SteInstance* inst);
