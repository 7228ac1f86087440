// The info selector table and field access by selector.
#include "textengine/instance/selectors.h"

#include "platform/memory/memory.h"

#include <cstddef>
#include <cstring>

// Instance fields are reached through a table that maps each four-character selector to a byte
// offset and size. Lookup finds the entry, and the generic get and set copy the bytes between the
// record and a pointer-wide value. The info calls wrap these for the instance, handling the port
// apart because it belongs to the current view, and checking a new text handle before it is
// stored.
#define STE_FIELD(sel, field)                                                                                \
    {                                                                                                        \
        FourCC(sel), UInt16(offsetof(SteInstance, field)), UInt16(sizeof(SteInstance::field))                \
    }
// Adds the offset of the hooks record to the hook's offset within it, so hooks and plain fields
// are both addressed from the start of the instance.
#define STE_HOOK(sel, field)                                                                                 \
    {                                                                                                        \
        FourCC(sel), UInt16(offsetof(SteInstance, hooks) + offsetof(SteHooks, field)),                       \
            UInt16(sizeof(SteHooks::field))                                                                  \
    }

// The closing entry of size 0 must stay last, since lookup has no other bound.
const SteSelectorEntry kSteInfoSelectors[] = {
    STE_FIELD("refc", refCon),
    STE_FIELD("text", text),
    STE_FIELD("ausd", trackingTimeout),
    STE_HOOK("c2p ", charToPixel),
    STE_HOOK("cbyt", charByte),
    STE_HOOK("ctyp", charType),
    STE_HOOK("clik", clickLoop),
    STE_HOOK("draw", drawText),
    STE_HOOK("dtsm", drawMark),
    STE_HOOK("eras", erase),
    STE_HOOK("ff2n", familyToFontName),
    STE_HOOK("fn2f", fontNameToFamily),
    STE_HOOK("flux", textChanged),
    STE_HOOK("hidn", hiddenText),
    STE_HOOK("lbrk", lineBreak),
    STE_HOOK("p2c ", pixelToChar),
    STE_HOOK("scrl", scroll),
    STE_HOOK("wbrk", wordBreak),
    STE_HOOK("post", postUpdate),
    STE_HOOK("pre ", preUpdate),
    STE_FIELD("tsmd", inputDocument),
    STE_HOOK("undo", undoEvent),
    STE_HOOK("prep", prepareView),
    STE_FIELD("prop", properties),
    { 0, 0, 0 },
};

#undef STE_FIELD
#undef STE_HOOK

// Scans in order, so the first of any duplicate selectors would win. The result is never null;
// callers test for size 0 to detect an unknown selector.
const SteSelectorEntry* SteLookupSelector(const SteSelectorEntry* table, OSType selector)
{
    const SteSelectorEntry* e = table;
    while (e->size != 0 && e->selector != selector)
        ++e;
    return e;
}

OSErr SteGetFieldBySelector(
    const SteSelectorEntry* table, OSType selector, uintptr_t* value, const void* record)
{
    const SteSelectorEntry* e = SteLookupSelector(table, selector);
    if (e->size == 0)
        return paramErr;
    const char* field = static_cast<const char*>(record) + e->position;
    // A four-byte field is widened with its sign, so a stored -1 reads back as -1 at pointer
    // width. Any other size is copied as a full uintptr_t, so table fields must be either four
    // bytes or pointer-wide.
    if (e->size == sizeof(SInt32)) {
        SInt32 v = 0;
        std::memcpy(&v, field, sizeof v);
        *value = uintptr_t(intptr_t(v));
    } else {
        std::memcpy(value, field, sizeof *value);
    }
    return noErr;
}

OSErr SteSetFieldBySelector(
    const SteSelectorEntry* table, OSType selector, const uintptr_t* value, void* record)
{
    const SteSelectorEntry* e = SteLookupSelector(table, selector);
    if (e->size == 0)
        return paramErr;
    char* field = static_cast<char*>(record) + e->position;
    if (e->size == sizeof(SInt32)) {
        // Only the low 32 bits are kept for a four-byte field, so the neighbouring field is not
        // overwritten.
        SInt32 v = SInt32(intptr_t(*value));
        std::memcpy(field, &v, sizeof v);
    } else {
        std::memcpy(field, value, sizeof *value);
    }
    return noErr;
}

OSErr SteGetInfo(OSType selector, uintptr_t* value, const SteInstance* inst)
{
    if (selector == FourCC("port")) {
        // Without a view the value is still set, to 0, whereas an unknown selector leaves it
        // untouched.
        if (!inst->currentView) {
            *value = 0;
            return kSteNoViewErr;
        }
        *value = reinterpret_cast<uintptr_t>(inst->currentView->port);
        return noErr;
    }
    return SteGetFieldBySelector(kSteInfoSelectors, selector, value, inst);
}

OSErr SteSetInfo(OSType selector, const uintptr_t* value, SteInstance* inst)
{
    if (selector == FourCC("port")) {
        if (!inst->currentView)
            return kSteNoViewErr;
        inst->currentView->port = reinterpret_cast<GrafPtr>(*value);
        return noErr;
    }
    if (selector == FourCC("text")) {
        // Only a handle of the same length keeps the runs and lines true; a new text goes
        // through SteUseText.
        Handle h = reinterpret_cast<Handle>(*value);
        // The null test must come first, so that GetHandleSize is asked only about a real handle.
        // With a textLength of 120, a handle of 121 bytes is refused and the old one stays in
        // place.
        if (!h || GetHandleSize(h) != inst->textLength)
            return paramErr;
    }
    OSErr err = SteSetFieldBySelector(kSteInfoSelectors, selector, value, inst);
    // Runs after any successful store through the table, not just one to a hook; setting the port
    // returns earlier and skips it.
    if (err == noErr)
        SteInstallDefaultHooks(inst);
    return err;
}
