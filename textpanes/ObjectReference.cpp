/*
 * Checks and edits the reference records that name an object in a store, and fetches the data
 * behind them. A record holds a store ID, not a pointer; a registry shared by the whole process
 * maps the ID to the live store, so an ID has meaning only in the run that handed it out. The
 * helpers that take a record pass it through ReadObjectReference first and leave it untouched if
 * it fails the checks. Edits overwrite the ID fields in place and keep the record's size.
 */
#include "textpanes/ObjectReference.h"

#include "database/ObjectDB.h"
#include "framework/Collaborator.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

// These offsets must match the order in which ReadObjectReference takes its fields: 2 + 2 + 4 + 4
// + 8 + 4 bytes come before the object ID.
constexpr size_t kIDField = 24;
constexpr size_t kStoreField = 28;
constexpr long kPictureFileHeader = 512;

// Hands out identities and forgets a store when it announces that all its objects go.
class StoreRegistry : public CCollaborator {
public:
    // A store keeps its ID for as long as it is registered. The counter skips 0 when it wraps,
    // since 0 stands for no store.
    uint32_t IDOf(CObjectDB* store)
    {
        for (const auto& [id, s] : stores)
            if (s == store)
                return id;
        if (++lastID == 0)
            ++lastID;
        stores[lastID] = store;
        DependUpon(store);
        return lastID;
    }
    CObjectDB* StoreOf(uint32_t id) const
    {
        auto it = stores.find(id);
        return it == stores.end() ? nullptr : it->second;
    }
    // A store is forgotten only when it is gone, not when it announces that it goes: keepers
    // still read its objects while it broadcasts 'OBD0'.
    void RemoveProvider(CCollaborator* provider) override
    {
        // Compares pointers only, so nothing is read from the store that is going.
        for (auto it = stores.begin(); it != stores.end(); ++it)
            if (it->second == provider) {
                stores.erase(it);
                break;
            }
        CCollaborator::RemoveProvider(provider);
    }

private:
    std::map<uint32_t, CObjectDB*> stores;
    uint32_t lastID = 0;
};

StoreRegistry& Registry()
{
    static StoreRegistry* registry = new StoreRegistry; // lives as long as the process
    return *registry;
}

void PutU32(Handle h, size_t at, uint32_t v)
{
    auto* p = reinterpret_cast<uint8_t*>(*h) + at;
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

// Accepts a record only if it has the flag for naming an object and a stated length that covers
// the fixed part and fits in `size`. `out` is written only on success.
bool ReadObjectReference(const void* data, long size, ObjectReference& out)
{
    if (!data || size < kObjectReferenceLength)
        return false;
    qb::ByteReader r(data, size_t(size));
    ObjectReference ref;
    ref.version = r.s16();
    const int16_t flags = r.s16();
    ref.kind = r.u32();
    const int32_t length = r.s32();
    ref.contentRect.top = r.s16();
    ref.contentRect.left = r.s16();
    ref.contentRect.bottom = r.s16();
    ref.contentRect.right = r.s16();
    ref.aliasOffset = r.s32();
    ref.objectID = r.s32();
    ref.storeID = r.u32();
    // At version 256 or below the field is not read and the placement is 0.
    ref.placement = ref.version > 256 ? r.s16() : 0;
    if (!r.ok() || !(flags & kObjectReferenceNamesObject) || length < kObjectReferenceLength || length > size)
        return false;
    // An offset of 0 or less means there is no alias. Otherwise the alias must start right after
    // the fixed part and, by its own length, end within the record.
    if (ref.aliasOffset >= 1) {
        // The alias record's own length is the unsigned 16-bit value at its offset 4.
        if (ref.aliasOffset != kObjectReferenceLength || length < kObjectReferenceLength + 6)
            return false;
        qb::ByteReader alias(static_cast<const uint8_t*>(data) + kObjectReferenceLength,
            size_t(length - kObjectReferenceLength));
        alias.skip(4);
        const uint16_t aliasLength = alias.u16();
        if (!alias.ok() || aliasLength < 6 || kObjectReferenceLength + long(aliasLength) > length)
            return false;
    }
    out = ref;
    return true;
}

bool ReadObjectReference(Handle record, ObjectReference& out)
{
    return record && *record && ReadObjectReference(*record, GetHandleSize(record), out);
}

// The answer -1 covers both an unreadable record and one that names no object.
int32_t GetReferenceObjectID(Handle record)
{
    ObjectReference ref;
    return ReadObjectReference(record, ref) ? ref.objectID : -1;
}

void ClearReferenceDatabase(Handle record)
{
    ObjectReference ref;
    if (ReadObjectReference(record, ref))
        PutU32(record, kStoreField, 0);
}

CObjectDB* GetReferenceDatabase(Handle record)
{
    ObjectReference ref;
    return ReadObjectReference(record, ref) ? ObjectStoreForID(ref.storeID) : nullptr;
}

// A null store writes 0, as ClearReferenceDatabase does; a store not met before gets its ID here.
void SetReferenceDatabase(Handle record, CObjectDB* store)
{
    ObjectReference ref;
    if (ReadObjectReference(record, ref))
        PutU32(record, kStoreField, store ? ObjectStoreID(store) : 0);
}

void MoveReferenceToDatabase(Handle record, CObjectDB* from, CObjectDB* to)
{
    ObjectReference ref;
    if (!to || !ReadObjectReference(record, ref))
        return;
    // A `from` given by the caller wins over the store ID in the record.
    if (!from)
        from = ObjectStoreForID(ref.storeID);
    if (!from || from == to || ref.objectID == -1)
        return;
    // The copy comes first, so an exception leaves the record naming the old object. Both fields
    // must then change together, because an object ID counts only within its own store.
    const int32_t copied = to->CopyObjectFrom(*from, ref.objectID);
    PutU32(record, kIDField, uint32_t(copied));
    PutU32(record, kStoreField, ObjectStoreID(to));
}

uint32_t ObjectStoreID(CObjectDB* store) { return store ? Registry().IDOf(store) : 0; }

CObjectDB* ObjectStoreForID(uint32_t id) { return id ? Registry().StoreOf(id) : nullptr; }

// The caller owns the returned handle. `kind` is filled in as soon as the record proves readable,
// even if null is returned later, so test the handle first. A given store wins over the record's
// store ID.
Handle CopyReferencedObjectData(Handle record, CObjectDB* store, OSType* kind)
{
    ObjectReference ref;
    if (!ReadObjectReference(record, ref))
        return nullptr;
    if (kind)
        *kind = ref.kind;
    if (!store)
        store = ObjectStoreForID(ref.storeID);
    std::string path;
    if (!store || ref.objectID == -1 || !store->GetObjectFilePath(ref.objectID, path))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A picture file starts with a 512-byte header that is not part of the picture data: a file of
    // 1512 bytes yields 1000.
    long skip = ref.kind == FourCC("PICT") ? kPictureFileHeader : 0;
    // Catches a file that could not be opened: the fail bit is set without the end-of-file bit.
    if (!in.eof() && in.fail())
        return nullptr;
    // Keeps the length below from going negative; a picture file of exactly 512 bytes passes and
    // gives no data bytes.
    if (long(bytes.size()) < skip)
        return nullptr;
    Handle data = nullptr;
    if (PtrToHand(bytes.data() + skip, &data, long(bytes.size()) - skip) != noErr)
        return nullptr;
    return data;
}
