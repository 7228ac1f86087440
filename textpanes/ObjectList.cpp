/*
 * Reads and rewrites packed lists of embedded objects held in one handle. WalkObjectList alone
 * finds the record boundaries, and the other operations run as callbacks under it. Changes to
 * references go through ChangeReferences, which lets the reference helpers edit a copy of each
 * 'KVTO' record and puts the bytes back in place. ExportObjectSoup builds a new list instead,
 * because putting data in place of a reference changes the record's length.
 */
#include "textpanes/ObjectList.h"

#include "database/ObjectDB.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "textpanes/ObjectReference.h"

#include <vector>

namespace {

// Does no bounds check of its own: the offsets come from WalkObjectList, which has made sure that
// the whole header is there.
uint32_t GetU32(Handle h, long at)
{
    qb::ByteReader r(*h + at, 4);
    return r.u32();
}

void PutU32(Handle h, long at, uint32_t v)
{
    auto* p = reinterpret_cast<uint8_t*>(*h) + at;
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The record's data as a handle of its own, for the reference helpers.
Handle CopyRecordData(Handle list, long at, long length)
{
    Handle data = nullptr;
    if (PtrToHand(*list + at + kObjectListHeader, &data, length) != noErr)
        return nullptr;
    return data;
}

// Runs `change` over each 'KVTO' record's data and writes the bytes back (same length).
void ChangeReferences(Handle list, const std::function<void(Handle record)>& change)
{
    WalkObjectList(list, [&](long at, long length) {
        if (GetU32(list, at + 4) != kObjectReferenceKind)
            return;
        Handle record = CopyRecordData(list, at, length);
        if (!record)
            return;
        // `change` must leave the copy's size alone, since exactly `length` bytes are copied back.
        change(record);
        BlockMoveData(*record, *list + at + kObjectListHeader, length);
        DisposeHandle(record);
    });
}

} // namespace

void WalkObjectList(Handle list, const std::function<void(long recordOffset, long dataLength)>& visit)
{
    if (!list || !*list)
        return;
    // The callbacks use pointers into the list while they allocate memory, so it must not move.
    // The old state is put back because the caller may have locked it already.
    const SInt8 state = HGetState(list);
    HLock(list);
    // Read once for the whole walk, so `visit` must not resize the list.
    const long size = GetHandleSize(list);
    long at = 0;
    while (size - at >= kObjectListHeader) {
        const int32_t length = int32_t(GetU32(list, at + 12));
        // Comparing with what is left avoids a sum that could overflow. In a 60-byte handle the
        // first record has room for 36 bytes of data; a length of 37 ends the walk.
        if (length < 0 || length > size - at - kObjectListHeader)
            break;
        visit(at, length);
        at += kObjectListHeader + length;
    }
    HSetState(list, state);
}

Handle ExportObjectSoup(Handle list, CObjectDB* store)
{
    std::vector<uint8_t> out;
    WalkObjectList(list, [&](long at, long length) {
        const uint8_t* header = reinterpret_cast<uint8_t*>(*list) + at;
        std::vector<uint8_t> record(header, header + kObjectListHeader);
        Handle data = nullptr;
        if (GetU32(list, at + 4) == kObjectReferenceKind) {
            Handle reference = CopyRecordData(list, at, length);
            OSType kind = 0;
            data = CopyReferencedObjectData(reference, store, &kind);
            DisposeHandle(reference);
            if (data) {
                // Only the kind and the data length change; text offset, height, width and
                // baseline stay those of the reference record.
                qb::ByteWriter w(record);
                w.patch32(4, kind);
                w.patch32(12, uint32_t(GetHandleSize(data)));
            }
        }
        if (data) {
            record.insert(record.end(), *data, *data + GetHandleSize(data));
            DisposeHandle(data);
        } else {
            record.insert(record.end(), header + kObjectListHeader, header + kObjectListHeader + length);
        }
        out.insert(out.end(), record.begin(), record.end());
    });
    Handle result = nullptr;
    if (PtrToHand(out.data(), &result, long(out.size())) != noErr)
        return nullptr;
    return result;
}

void ShiftSoupOffsets(Handle list, long delta)
{
    // Changes the offset field at the start of each record: 12 with a delta of -5 becomes 7.
    WalkObjectList(
        list, [&](long at, long) { PutU32(list, at, uint32_t(int32_t(GetU32(list, at)) + delta)); });
}

// Calls the store once per record, so an object named twice is retained or released twice. Records
// without a readable reference or with object ID -1 are passed over, and the list's bytes stay the
// same.
void RetainSoupObjects(Handle list, CObjectDB* store, short mode)
{
    if (!store)
        return;
    ChangeReferences(list, [&](Handle record) {
        const int32_t id = GetReferenceObjectID(record);
        if (id == -1)
            return;
        if (mode == kReleaseSoupObjects)
            store->Release(id);
        else if (mode == kRetainSoupObjects)
            store->Retain(id, false);
        else if (mode == kMarkSoupObjects)
            store->Retain(id, true);
    });
}

void ClearSoupDatabaseAddresses(Handle list) { ChangeReferences(list, ClearReferenceDatabase); }

// A null `from` lets the store ID in each record decide where its object comes from.
void MoveSoupObjects(Handle list, CObjectDB* from, CObjectDB* to)
{
    ChangeReferences(list, [&](Handle record) { MoveReferenceToDatabase(record, from, to); });
}
