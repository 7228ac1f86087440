#include "platform/resources/resfork.h"

#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace qb::res {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kDataStart = 256; // header plus the reserved system and application areas
constexpr size_t kMapHeaderSize = 28; // header copy, handle, file ref, attributes, two offsets
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kRefEntrySize = 12;
constexpr uint32_t kMaxDataOffset = 0xFFFFFF;

// Reads the map of `fork` into `out`; false on any inconsistency.
bool Decode(std::span<const uint8_t> fork, ForkMap& out)
{
    ByteReader header(fork.data(), fork.size());
    const uint64_t dataOff = header.u32(), mapOff = header.u32();
    const uint64_t dataLen = header.u32(), mapLen = header.u32();
    if (!header.ok() || dataOff + dataLen > fork.size() || mapOff + mapLen > fork.size()
        || mapLen < kMapHeaderSize + 2)
        return false;

    // Every map read goes through a reader bounded by the map itself.
    ByteReader map(fork.data() + mapOff, size_t(mapLen));
    map.seek(22);
    out.attrs = map.u16();
    const size_t typeList = map.u16();
    const size_t nameList = map.u16();
    if (!map.seek(typeList))
        return false;
    const size_t typeCount = size_t(uint16_t(map.u16() + 1)); // 0xFFFF: no types
    if (!map.ok() || !map.has(typeCount * kTypeEntrySize))
        return false;

    // Reference lists of a sound map never overlap, so their entries cannot outnumber the
    // map's bytes; this also bounds the work for a crafted map whose types share one list.
    size_t totalRefs = 0;
    std::vector<std::pair<size_t, size_t>> lists;
    for (size_t t = 0; t < typeCount; ++t) {
        map.seek(typeList + 2 + t * kTypeEntrySize + 4);
        const size_t count = size_t(map.u16()) + 1;
        const size_t refList = typeList + map.u16();
        totalRefs += count;
        if (totalRefs * kRefEntrySize > mapLen)
            return false;
        if (!map.seek(refList) || !map.has(count * kRefEntrySize))
            return false;
        lists.emplace_back(refList, refList + count * kRefEntrySize);
    }
    std::sort(lists.begin(), lists.end());
    for (size_t i = 1; i < lists.size(); ++i)
        if (lists[i].first < lists[i - 1].second)
            return false;

    for (size_t t = 0; t < typeCount; ++t) {
        map.seek(typeList + 2 + t * kTypeEntrySize);
        const ResType type = map.u32();
        const size_t count = size_t(map.u16()) + 1;
        const size_t refList = typeList + map.u16();
        for (size_t r = 0; r < count; ++r) {
            map.seek(refList + r * kRefEntrySize);
            MapEntry e;
            e.type = type;
            e.id = map.s16();
            const uint16_t nameOff = map.u16();
            e.attrs = map.u8();
            const uint64_t relData = map.u24();
            if (!map.ok())
                return false;
            if (nameOff != 0xFFFF) {
                if (nameOff & 0x8000)
                    return false;
                const size_t at = nameList + nameOff;
                if (!map.seek(at))
                    return false;
                const size_t len = map.u8();
                const uint8_t* text = map.view(len);
                if (!text)
                    return false;
                e.hasName = true;
                e.name.assign(reinterpret_cast<const char*>(text), len);
            }
            // The length word and the data must lie inside the data area.
            if (relData + 4 > dataLen)
                return false;
            ByteReader lenWord(fork.data() + dataOff + relData, 4);
            const uint64_t size = lenWord.u32();
            if (relData + 4 + size > dataLen)
                return false;
            e.dataOffset = uint32_t(dataOff + relData + 4);
            e.dataSize = uint32_t(size);
            out.entries.push_back(std::move(e));
        }
    }
    return true;
}

} // namespace

OSErr ReadForkMap(std::span<const uint8_t> fork, ForkMap& out)
{
    out = ForkMap {};
    ForkMap decoded;
    if (!Decode(fork, decoded))
        return mapReadErr;
    out = std::move(decoded);
    return noErr;
}

OSErr WriteFork(uint16_t mapAttrs, const std::vector<ForkEntry>& entries, std::vector<uint8_t>& out)
{
    // Group by type, in order of first appearance.
    std::vector<ResType> types;
    std::unordered_map<ResType, std::vector<const ForkEntry*>> byType;
    for (const ForkEntry& e : entries) {
        auto& list = byType[e.type];
        if (list.empty())
            types.push_back(e.type);
        list.push_back(&e);
        if (e.hasName && e.name.size() > 255)
            return writErr;
    }
    if (types.size() > size_t(kMaxUInt16) + 1) // counts are stored less one
        return writErr;
    for (ResType t : types)
        if (byType[t].size() > size_t(kMaxUInt16) + 1)
            return writErr;

    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.zeros(kDataStart);

    // Data area, in map order, remembering each resource's offset.
    std::unordered_map<const ForkEntry*, uint32_t> dataOffsets;
    for (ResType t : types) {
        for (const ForkEntry* e : byType[t]) {
            const size_t rel = bytes.size() - kDataStart;
            if (rel > kMaxDataOffset || rel + 4 + e->data.size() > qb::forks::kMaxForkSize)
                return writErr;
            dataOffsets[e] = uint32_t(rel);
            w.u32(uint32_t(e->data.size()));
            w.bytes(e->data.data(), e->data.size());
        }
    }
    const size_t dataLen = bytes.size() - kDataStart;

    // The map: header copy, handle and file ref placeholders, attributes, offsets.
    const size_t mapOff = bytes.size();
    w.zeros(kHeaderSize + 4 + 2);
    w.u16(uint16_t(mapAttrs & ~mapChanged));
    w.u16(uint16_t(kMapHeaderSize));
    const size_t nameListField = w.pos();
    w.u16(0);

    w.u16(uint16_t(types.size() - 1));
    size_t refListRel = 2 + types.size() * kTypeEntrySize;
    for (ResType t : types) {
        if (refListRel > kMaxUInt16)
            return writErr;
        w.u32(t);
        w.u16(uint16_t(byType[t].size() - 1));
        w.u16(uint16_t(refListRel));
        refListRel += byType[t].size() * kRefEntrySize;
    }

    // Reference lists; names are appended to a separate list as they come.
    std::vector<uint8_t> names;
    for (ResType t : types) {
        for (const ForkEntry* e : byType[t]) {
            w.s16(e->id);
            if (e->hasName) {
                if (names.size() > size_t(kMaxSInt16))
                    return writErr;
                w.u16(uint16_t(names.size()));
                names.push_back(uint8_t(e->name.size()));
                names.insert(names.end(), e->name.begin(), e->name.end());
            } else {
                w.u16(0xFFFF);
            }
            w.u8(uint8_t(e->attrs & ~resChanged));
            w.u24(dataOffsets[e]);
            w.u32(0);
        }
    }
    const size_t nameListRel = bytes.size() - mapOff;
    if (nameListRel > kMaxUInt16)
        return writErr;
    w.patch16(nameListField, uint16_t(nameListRel));
    w.bytes(names.data(), names.size());
    const size_t mapLen = bytes.size() - mapOff;
    if (bytes.size() > qb::forks::kMaxForkSize)
        return writErr;

    // The header, and its copy at the start of the map.
    for (size_t at : { size_t(0), mapOff }) {
        w.patch32(at, uint32_t(kDataStart));
        w.patch32(at + 4, uint32_t(mapOff));
        w.patch32(at + 8, uint32_t(dataLen));
        w.patch32(at + 12, uint32_t(mapLen));
    }
    out = std::move(bytes);
    return noErr;
}

std::vector<uint8_t> EmptyFork()
{
    std::vector<uint8_t> out;
    WriteFork(0, {}, out);
    return out;
}

} // namespace qb::res
