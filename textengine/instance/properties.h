// The instance's property collection: blocks of bytes for its owner addressed by a tag and an
// id (setting replaces), made on first use and disposed with the instance; and user values,
// pointer-wide items under the tag "user".
#pragma once

#include "textengine/instance/instance.h"

constexpr OSType kSteUserValueTag = FourCC("user");

// memFullErr when the collection cannot be made.
OSErr SteSetProperty(OSType tag, SInt32 id, SInt32 size, const void* data, SteInstance* inst);
// kCollectionItemNotFoundErr without a collection or item. A null buffer reports only the
// size; *size receives the size (or what was copied, at most bufferSize).
OSErr SteGetProperty(OSType tag, SInt32 id, SInt32 bufferSize, SInt32* size, void* buffer, SteInstance* inst);
OSErr SteRemoveProperty(OSType tag, SInt32 id, SteInstance* inst);

OSErr SteSetUserValue(SInt32 id, uintptr_t value, SteInstance* inst);
// *value is 0 when there is none.
OSErr SteGetUserValue(SInt32 id, uintptr_t* value, SteInstance* inst);
OSErr SteRemoveUserValue(SInt32 id, SteInstance* inst);
