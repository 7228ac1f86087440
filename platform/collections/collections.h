// Property collections: items of bytes addressed by a tag and an id, at most one item per
// pair (adding replaces), kept in (tag, id) order whatever the order of insertion.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

using CollectionTag = FourCharCode;
struct OpaqueCollection;
using Collection = OpaqueCollection*;

Collection NewCollection(); // null when memory is short
void DisposeCollection(Collection c); // null is ignored

// paramErr for a null collection, a negative size, or data missing for a non-zero size.
OSErr AddCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32 itemSize, const void* itemData);
// kCollectionItemNotFoundErr (-5751) when there is no such item.
OSErr RemoveCollectionItem(Collection c, CollectionTag tag, SInt32 id);
// With null itemData, only the item's size is reported in *itemSize. Otherwise at most
// *itemSize bytes are copied and *itemSize becomes the number copied; with a null itemSize
// the whole item is copied (the buffer must hold it).
OSErr GetCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32* itemSize, void* itemData);
SInt32 CountCollectionItems(Collection c);
