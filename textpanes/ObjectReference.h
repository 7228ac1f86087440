// The object reference record 'KVTO' that stands for an embedded object in text, object lists,
// the clipboard and drags, and the identities of the live object stores its store field names.
//
//   0 s16 version (257)   2 s16 flags (0x0010: names an object)   4 kind   8 s32 length
//  12 content rectangle (4 x s16)   20 s32 alias offset (34 or 0)   24 s32 object identifier
//  28 u32 store identity (0 when stored)   32 s16 placement   34 alias record
//
// The store field holds an identity handed out here for a live CObjectDB of this process,
// never an address: a record that comes from elsewhere can only name a store that is alive
// now, or none.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

class CObjectDB;

constexpr OSType kObjectReferenceKind = FourCC("KVTO");
constexpr OSType kObjectSizeFlavor = FourCC("KVTS");
constexpr int16_t kObjectReferenceVersion = 257;
constexpr int16_t kObjectReferenceNamesObject = 0x0010;
constexpr long kObjectReferenceLength = 34;

// The fields of a record that passed the checks: flag 0x0010, a length of at least 34 inside
// the data, and an alias (when its offset is 34) whose own length fits.
struct ObjectReference {
    int16_t version = 0;
    OSType kind = 0;
    Rect contentRect { 0, 0, 0, 0 };
    int32_t aliasOffset = 0;
    int32_t objectID = -1;
    uint32_t storeID = 0;
    int16_t placement = 0;
};
bool ReadObjectReference(const void* data, long size, ObjectReference& out);
bool ReadObjectReference(Handle record, ObjectReference& out);

// The identifier of the object a record names; -1 when the flag is missing or the record is
// damaged.
int32_t GetReferenceObjectID(Handle record);
// Store field 0 (the stored form), in place.
void ClearReferenceDatabase(Handle record);
// The live store the record's store field names, or null (0, unknown or gone).
CObjectDB* GetReferenceDatabase(Handle record);
void SetReferenceDatabase(Handle record, CObjectDB* store);
// Copies the record's object from `from` (null: the record's own store) into `to`; the record
// then names the copy and `to`. Nothing happens for an aliased object (-1), a record without
// a source store, or when the source is `to`.
void MoveReferenceToDatabase(Handle record, CObjectDB* from, CObjectDB* to);

// Identities of live object stores: a store gets one when first asked and loses it when it
// goes ('OBD0' for all objects). 0 means none; identities are not reused in a process.
uint32_t ObjectStoreID(CObjectDB* store);
CObjectDB* ObjectStoreForID(uint32_t id);

// The data of the object a record names, as other programs read it under its kind (a picture
// for 'PICT': the stored picture file without its 512-byte header), or null when the store
// has no file for it. `kind` receives the record's kind.
Handle CopyReferencedObjectData(Handle record, CObjectDB* store, OSType* kind);
