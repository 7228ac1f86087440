// The process-wide token table: scripting objects are named in descriptors by a 32-bit ID, never
// by their address. An ID holds a slot number and the slot's generation, so an ID kept after its
// object was forgotten no longer finds anything, even once the slot is reused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/appleevents/aedesc.h"

namespace qb::ae {

using TokenID = uint32_t; // 0 is never an ID

// The object's ID; the same ID while the object stays registered. 0 when the table is full.
TokenID RegisterTokenObject(void* object);
// The object of an ID, or null when the ID is unknown or stale.
void* LookupTokenObject(TokenID id);
// Makes the object's ID stale (does nothing for an object that is not registered).
void ForgetTokenObject(void* object);
size_t RegisteredTokenObjectCount();

// A "Tokn" descriptor holding the object's 4-byte ID (registering the object when needed).
OSErr MakeTokenDesc(void* object, AEDesc* result);
// The object behind a "Tokn" descriptor: null for another type, a size other than 4, or a stale ID.
void* TokenDescObject(const AEDesc* token);

} // namespace qb::ae
