// Internal: the byte layout of lists, records and Apple events inside a descriptor's handle.
//
//   list / record:  u32 magic ("qbls" / "qbrc"), u32 count, items
//   Apple event:    u32 magic "qbev", u32 count, attribute items, u32 count, parameter items
//   item:           u32 keyword, u32 type, u8 flags, u32 size, data
//
// All values big-endian. Descriptors of any type may hold a record (an object specifier is a
// record coerced to "obj "); the magic, not the type, tells what the data is. Every read is
// bounds-checked: malformed bytes are errAECorruptData.
#pragma once

#include <vector>

#include "platform/appleevents/aedesc.h"

namespace qb::ae::detail {

enum class Kind : uint8_t { List, Record, Event };

constexpr uint8_t kItemRead = 0x01; // an event parameter the handler has read

struct Item {
    AEKeyword key = 0;
    DescType type = typeNull;
    uint8_t flags = 0;
    size_t flagsOffset = 0; // where the flags byte sits in the container's data
    const uint8_t* data = nullptr; // points into the container (or another source) until it changes
    uint32_t size = 0;
};

struct Layout {
    Kind kind = Kind::List;
    std::vector<Item> attributes; // events only
    std::vector<Item> items; // list items, record fields or event parameters
};

// An item looked up in a list, record or event, with the layout its data points into: what
// every entry point on one item starts from.
struct Found {
    Layout layout;
    const Item* item = nullptr;
};

const uint8_t* DescBytes(const AEDesc* d);
size_t DescSize(const AEDesc* d);

// Whether the data starts like a container (magic only).
bool IsContainer(const AEDesc* d, Kind* kind = nullptr);
// errAEWrongDataType for data that is no container, errAECorruptData for a malformed one.
OSErr Scan(const AEDesc* d, Layout& out);

std::vector<uint8_t> Serialize(
    Kind kind, const std::vector<Item>& attributes, const std::vector<Item>& items);
// Replaces the data of `d` (its type is kept). Items pointing into the old data must be serialised first.
OSErr StoreBytes(AEDesc* d, const std::vector<uint8_t>& bytes);

OSErr MakeDesc(DescType type, const void* data, size_t size, AEDesc* out);
Item ItemOf(AEKeyword key, const AEDesc* d);
// Copies an item out, coerced to desiredType ("****" and "best" = as is).
OSErr ItemToDesc(const Item& item, DescType desiredType, AEDesc* out);
// The same into a caller's result, which is only written when the copy succeeds.
OSErr ItemToResult(const Item& item, DescType desiredType, AEDesc* result);
// The item's type and data size, each where asked for.
OSErr ItemSize(const Item& item, DescType* typeCode, Size* dataSize);
OSErr ItemToPtr(const Item& item, DescType desiredType, DescType* typeCode, void* dataPtr, Size maximumSize,
    Size* actualSize);

// Index of the item with a keyword, or -1.
long FindKey(const std::vector<Item>& items, AEKeyword key);

// Coercion of raw bytes (aecoerce.cpp).
OSErr CoerceBytes(DescType type, const uint8_t* data, size_t size, DescType toType, AEDesc* out);

// Forgetting the installed coercion handlers (aecoerce.cpp) and the object accessors and
// callbacks (aeobjects.cpp), for a fresh start.
void ResetCoercionHandlers();
void ResetObjectState();

// Calls a client callback, turning any C++ exception into errAEEventNotHandled.
template <typename F> OSErr Guarded(F&& f)
{
    try {
        return f();
    } catch (...) {
        return errAEEventNotHandled;
    }
}

} // namespace qb::ae::detail
