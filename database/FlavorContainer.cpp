/*
 * Packs several flavours into one handle and reads them back. Building sizes the whole block first
 * and fills it in one pass, while reading checks each entry against the handle's size, so
 * CopyFlavorFromContainer can copy without further checks.
 */
#include "database/FlavorContainer.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 16;

void PutU32(char* p, uint32_t v)
{
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

void PutU16(char* p, uint16_t v)
{
    p[0] = char(v >> 8);
    p[1] = char(v);
}

} // namespace

Handle BuildFlavorContainer(long count, const OSType* types, const Handle* handles)
{
    size_t total = kHeaderSize + kEntrySize * size_t(count);
    for (long i = 0; i < count; ++i) {
        if (!FW_CHECK(handles[i], "CDBPage"))
            return nullptr;
        // Rounds each length up to a multiple of 4. Two flavours of 5 and 8 bytes need 4 + 32 + 8
        // + 8 = 52 bytes, with data at offsets 36 and 44.
        total += (size_t(GetHandleSize(handles[i])) + 3) & ~size_t(3);
    }
    Handle h = NewHandleOrThrow(Size(total));
    char* p = *h;
    // Zeroes the padding and the two unused header bytes, which are not written later.
    std::memset(p, 0, total);
    PutU16(p, uint16_t(count));
    size_t offset = kHeaderSize + kEntrySize * size_t(count);
    for (long i = 0; i < count; ++i) {
        size_t length = size_t(GetHandleSize(handles[i]));
        char* e = p + kHeaderSize + kEntrySize * size_t(i);
        PutU32(e, types[i]);
        PutU32(e + 4, uint32_t(offset));
        PutU32(e + 8, uint32_t(length));
        PutU16(e + 12, 22);
        PutU16(e + 14, 8);
        if (length)
            std::memcpy(p + offset, *handles[i], length);
        offset += (length + 3) & ~size_t(3);
    }
    return h;
}

std::vector<FlavorEntry> ReadFlavorContainer(Handle container)
{
    std::vector<FlavorEntry> entries;
    if (!container || !*container)
        return entries;
    size_t size = size_t(GetHandleSize(container));
    qb::ByteReader r(*container, size);
    int16_t count = r.s16();
    r.skip(2);
    if (!r.ok() || count <= 0)
        return entries;
    for (int16_t i = 0; i < count && r.has(kEntrySize); ++i) {
        FlavorEntry e;
        e.type = r.u32();
        e.offset = r.u32();
        e.length = r.u32();
        r.skip(4);
        // Subtracting after the offset test avoids the overflow that offset + length could have.
        // With size 52 and offset 44, length 8 is kept and 9 dropped.
        if (e.offset <= size && e.length <= size - e.offset)
            entries.push_back(e);
    }
    return entries;
}

Handle CopyFlavorFromContainer(Handle container, OSType type)
{
    for (const FlavorEntry& e : ReadFlavorContainer(container)) {
        if (e.type != type)
            continue;
        // The first matching entry wins, and an empty flavour gives an empty handle, not null.
        Handle h = NewHandleOrThrow(Size(e.length));
        if (e.length)
            std::memcpy(*h, *container + e.offset, e.length);
        return h;
    }
    return nullptr;
}
