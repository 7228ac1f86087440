// The token table: slot numbers with generations, slots reused oldest-freed first.
#include "platform/appleevents/aetokens.h"

#include "platform/base/intlimits.h"
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/base/byteio.h"

namespace qb::ae {

namespace {

constexpr uint32_t kMaxSlots = kMaxUInt16; // the low 16 bits of an ID are slot + 1

struct Slot {
    void* object = nullptr;
    uint16_t generation = 0;
};

// `ids` and `slots` mirror each other: a registered object has one entry in `ids` and one slot
// pointing back at it, while a slot listed in `free` has a null object.
struct Table {
    std::vector<Slot> slots;
    std::deque<uint32_t> free;
    std::unordered_map<void*, TokenID> ids;
};

Table& T()
{
    static Table table;
    return table;
}

// Storing slot + 1 keeps 0 free to mean "no ID": slot 2 in generation 1 gives 0x00010003.
TokenID MakeID(uint32_t slot, uint16_t generation) { return (uint32_t(generation) << 16) | (slot + 1); }

} // namespace

TokenID RegisterTokenObject(void* object)
{
    if (!object)
        return 0;
    Table& t = T();
    auto found = t.ids.find(object);
    if (found != t.ids.end())
        return found->second;
    uint32_t slot;
    if (!t.free.empty()) {
        // Taking the slot freed longest ago spreads reuse, so each slot's generation climbs
        // slowly.
        slot = t.free.front();
        t.free.pop_front();
    } else {
        if (t.slots.size() >= kMaxSlots)
            return 0;
        slot = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot].object = object;
    TokenID id = MakeID(slot, t.slots[slot].generation);
    t.ids[object] = id;
    return id;
}

void* LookupTokenObject(TokenID id)
{
    uint32_t slotPlusOne = id & 0xFFFF;
    if (slotPlusOne == 0 || slotPlusOne > T().slots.size())
        return nullptr;
    const Slot& s = T().slots[slotPlusOne - 1];
    if (!s.object || s.generation != uint16_t(id >> 16))
        return nullptr;
    return s.object;
}

// Call this before the object's memory is released: the table is keyed by address, so a new object
// at the same address would otherwise be given the old ID.
void ForgetTokenObject(void* object)
{
    Table& t = T();
    auto found = t.ids.find(object);
    if (found == t.ids.end())
        return;
    uint32_t slot = (found->second & 0xFFFF) - 1;
    t.ids.erase(found);
    t.slots[slot].object = nullptr;
    // Outdates the IDs already handed out: after slot 0 is freed, 0x00000001 fails the generation
    // test in LookupTokenObject, and the next object there gets 0x00010001.
    ++t.slots[slot].generation;
    t.free.push_back(slot);
}

size_t RegisteredTokenObjectCount() { return T().ids.size(); }

OSErr MakeTokenDesc(void* object, AEDesc* result)
{
    if (!result)
        return paramErr;
    AEInitializeDesc(result);
    TokenID id = RegisterTokenObject(object);
    // An ID of 0 has two causes: a null object is the caller's mistake, otherwise the table is
    // full.
    if (!id)
        return object ? memFullErr : paramErr;
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).u32(id);
    return AECreateDesc(typeObjectToken, bytes.data(), 4, result);
}

void* TokenDescObject(const AEDesc* token)
{
    if (!token || token->descriptorType != typeObjectToken || AEGetDescDataSize(token) != 4)
        return nullptr;
    uint8_t bytes[4] = {};
    AEGetDescData(token, bytes, 4);
    return LookupTokenObject(ByteReader(bytes, 4).u32());
}

} // namespace qb::ae
