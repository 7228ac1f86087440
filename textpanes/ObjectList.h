// Object lists: the embedded objects of a range as 'SOUP' (for other programs: each object's
// data under its own kind) or 'KVSO' (as the program stores them: 'KVTO' reference records).
// Records lie back to back to the end of the handle:
//
//   0 s32 text offset   4 kind   8 s32 0   12 s32 data length n   16 s16 height
//  18 s16 width   20 s16 baseline   22 s16 0   24 n bytes of data
//
// Every walk stops at the end of the handle, at a negative length, and at a record whose data
// would run past the end (nothing of that record or after it is touched).
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>

class CObjectDB;

constexpr OSType kStoredObjectListFlavor = FourCC("KVSO");
constexpr long kObjectListHeader = 24;

// Calls `visit` with the offset of each whole record in the handle and its data length; the
// handle is locked for the walk and its state restored.
void WalkObjectList(Handle list, const std::function<void(long recordOffset, long dataLength)>& visit);

// A new list: each 'KVTO' record that names an object with data is replaced by that data
// under the object's kind; other records are copied as they are.
Handle ExportObjectSoup(Handle list, CObjectDB* store);
void ShiftSoupOffsets(Handle list, long delta);
enum : short { kReleaseSoupObjects = 0, kRetainSoupObjects = 1, kMarkSoupObjects = 2 };
void RetainSoupObjects(Handle list, CObjectDB* store, short mode);
void ClearSoupDatabaseAddresses(Handle list);
void MoveSoupObjects(Handle list, CObjectDB* from, CObjectDB* to);
