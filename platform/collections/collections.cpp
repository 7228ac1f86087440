/*
 * Keeps byte items in an ordered map from (tag, id) to a vector; the calls are lookups that copy
 * bytes in and out and turn bad arguments, absent items and exhausted memory into error codes.
 */
#include "platform/collections/collections.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

struct OpaqueCollection {
    std::map<std::pair<CollectionTag, SInt32>, std::vector<uint8_t>> items;
};

Collection NewCollection() { return new (std::nothrow) OpaqueCollection; }

void DisposeCollection(Collection c) { delete c; }

OSErr AddCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32 itemSize, const void* itemData)
{
    if (!c || itemSize < 0 || (itemSize > 0 && !itemData))
        return paramErr;
    try {
        // The copy is complete before the map is touched, so if memory runs out here an existing
        // item keeps its old bytes.
        const uint8_t* p = static_cast<const uint8_t*>(itemData);
        std::vector<uint8_t> bytes(p, p + itemSize);
        c->items[{ tag, id }] = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    return noErr;
}

OSErr RemoveCollectionItem(Collection c, CollectionTag tag, SInt32 id)
{
    if (!c)
        return paramErr;
    return c->items.erase({ tag, id }) ? noErr : kCollectionItemNotFoundErr;
}

OSErr GetCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32* itemSize, void* itemData)
{
    if (!c)
        return paramErr;
    auto it = c->items.find({ tag, id });
    if (it == c->items.end())
        return kCollectionItemNotFoundErr;
    const std::vector<uint8_t>& bytes = it->second;
    if (!itemData) {
        if (itemSize)
            *itemSize = SInt32(bytes.size());
        return noErr;
    }
    size_t n = bytes.size();
    if (itemSize) {
        if (*itemSize < 0)
            return paramErr;
        // A 10-byte item read with *itemSize 4 copies 4 bytes and reports 4; with 16 it copies and
        // reports 10.
        n = std::min(n, size_t(*itemSize));
        *itemSize = SInt32(n);
    }
    if (n)
        std::memcpy(itemData, bytes.data(), n);
    return noErr;
}

SInt32 CountCollectionItems(Collection c) { return c ? SInt32(c->items.size()) : 0; }
