// Instance properties over the Collection Manager.
#include "textengine/instance/properties.h"

// Properties are stored in a collection that the first set creates; reading or removing before
// then reports a missing item and creates nothing. User values go through the same calls under one
// fixed tag, storing the bytes of the pointer-wide value itself, not what it may point to.
OSErr SteSetProperty(OSType tag, SInt32 id, SInt32 size, const void* data, SteInstance* inst)
{
    if (!inst->properties) {
        inst->properties = NewCollection();
        if (!inst->properties)
            return memFullErr;
    }
    // Adding replaces an item with the same tag and id.
    return AddCollectionItem(inst->properties, tag, id, size, data);
}

OSErr SteGetProperty(OSType tag, SInt32 id, SInt32 bufferSize, SInt32* size, void* buffer, SteInstance* inst)
{
    if (!inst->properties)
        return kCollectionItemNotFoundErr;
    // The count goes in as the buffer's capacity and comes back as the item's size, so a null
    // buffer must offer 0.
    SInt32 n = buffer ? bufferSize : 0;
    OSErr err = GetCollectionItem(inst->properties, tag, id, &n, buffer);
    if (size)
        *size = n;
    return err;
}

OSErr SteRemoveProperty(OSType tag, SInt32 id, SteInstance* inst)
{
    if (!inst->properties)
        return kCollectionItemNotFoundErr;
    return RemoveCollectionItem(inst->properties, tag, id);
}

OSErr SteSetUserValue(SInt32 id, uintptr_t value, SteInstance* inst)
{
    return SteSetProperty(kSteUserValueTag, id, SInt32(sizeof value), &value, inst);
}

// Clearing the value first makes a missing item read as 0, though the error is still returned.
OSErr SteGetUserValue(SInt32 id, uintptr_t* value, SteInstance* inst)
{
    *value = 0;
    return SteGetProperty(kSteUserValueTag, id, SInt32(sizeof *value), nullptr, value, inst);
}

OSErr SteRemoveUserValue(SInt32 id, SteInstance* inst)
{
    return SteRemoveProperty(kSteUserValueTag, id, inst);
}
