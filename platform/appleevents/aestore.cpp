// The byte layout of lists, records and Apple events (see aestore.h).
#include "platform/appleevents/aestore.h"

#include <cstring>
#include <limits>

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

namespace qb::ae::detail {

namespace {

constexpr uint32_t kListMagic = FourCC("qbls");
constexpr uint32_t kRecordMagic = FourCC("qbrc");
constexpr uint32_t kEventMagic = FourCC("qbev");
// An item's fixed part: keyword 4, type 4, flags 1 and size 4 bytes, so 13 bytes is the least any
// item takes.
constexpr size_t kItemHeader = 13;

// Reads one counted run of items and appends them to `out`; an event holds two such runs back to
// back, so the reader is left just behind the last item for the next call. On false, `out` may
// already hold the items read before the bad one.
bool ReadSection(ByteReader& r, const uint8_t* base, std::vector<Item>& out)
{
    uint32_t count = r.u32();
    // Refuses an impossible count before memory is reserved for it: with 26 bytes left, a count of
    // 3 fails because 26 / 13 is 2.
    if (!r.ok() || count > r.remaining() / kItemHeader)
        return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Item it;
        it.key = r.u32();
        it.type = r.u32();
        // Taken before the flags byte is read, so it is that byte's own offset in the container
        // and the flag can be changed in place.
        it.flagsOffset = r.pos();
        it.flags = r.u8();
        it.size = r.u32();
        if (!r.ok() || it.size > r.remaining())
            return false;
        // Nothing is copied: the pointer leads into the descriptor's block and goes stale once
        // that block is resized, moved or freed.
        it.data = base + r.pos();
        r.skip(it.size);
        out.push_back(it);
    }
    return r.ok();
}

void WriteSection(ByteWriter& w, const std::vector<Item>& items)
{
    w.u32(uint32_t(items.size()));
    for (const Item& it : items) {
        w.u32(it.key);
        w.u32(it.type);
        w.u8(it.flags);
        w.u32(it.size);
        w.bytes(it.data, it.size);
    }
}

} // namespace

const uint8_t* DescBytes(const AEDesc* d)
{
    if (!d || !d->dataHandle || !*d->dataHandle)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(*d->dataHandle);
}

size_t DescSize(const AEDesc* d)
{
    if (!d || !d->dataHandle || !*d->dataHandle)
        return 0;
    Size s = GetHandleSize(d->dataHandle);
    return s > 0 ? size_t(s) : 0;
}

bool IsContainer(const AEDesc* d, Kind* kind)
{
    // Magic plus one count, which is exactly an empty list or record.
    if (DescSize(d) < 8)
        return false;
    ByteReader r(DescBytes(d), DescSize(d));
    uint32_t magic = r.u32();
    Kind k;
    if (magic == kListMagic)
        k = Kind::List;
    else if (magic == kRecordMagic)
        k = Kind::Record;
    else if (magic == kEventMagic)
        k = Kind::Event;
    else
        return false;
    if (kind)
        *kind = k;
    return true;
}

OSErr Scan(const AEDesc* d, Layout& out)
{
    // Clears what an earlier scan left, since ReadSection only appends.
    out = Layout {};
    Kind kind;
    if (!IsContainer(d, &kind)) {
        // Without a known magic, the type decides the error: a descriptor that calls itself a
        // list, record or event is corrupt, while any other is simply the wrong type.
        DescType t = d ? d->descriptorType : typeNull;
        bool claimsContainer = t == typeAEList || t == typeAERecord || t == typeAppleEvent;
        return claimsContainer ? errAECorruptData : errAEWrongDataType;
    }
    const uint8_t* base = DescBytes(d);
    ByteReader r(base, DescSize(d));
    r.skip(4);
    out.kind = kind;
    if (kind == Kind::Event && !ReadSection(r, base, out.attributes))
        return errAECorruptData;
    // The last item must end exactly where the data ends; leftover bytes count as corruption.
    if (!ReadSection(r, base, out.items) || r.remaining() != 0)
        return errAECorruptData;
    return noErr;
}

std::vector<uint8_t> Serialize(Kind kind, const std::vector<Item>& attributes, const std::vector<Item>& items)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.u32(kind == Kind::List ? kListMagic : kind == Kind::Record ? kRecordMagic : kEventMagic);
    if (kind == Kind::Event)
        WriteSection(w, attributes);
    WriteSection(w, items);
    return bytes;
}

OSErr StoreBytes(AEDesc* d, const std::vector<uint8_t>& bytes)
{
    // Size is signed, so a larger count would turn negative in the cast below.
    if (bytes.size() > size_t(std::numeric_limits<Size>::max()))
        return memFullErr;
    Size n = Size(bytes.size());
    if (!d->dataHandle) {
        Handle h = NewHandle(n);
        if (!h)
            return memFullErr;
        d->dataHandle = h;
    } else {
        // Resizes the existing handle instead of replacing it, so other holders of the same handle
        // see the new data.
        SetHandleSize(d->dataHandle, n);
        if (MemError() != noErr)
            return MemError();
    }
    // The handle is dereferenced only now because resizing may have moved the block.
    if (n)
        std::memcpy(*d->dataHandle, bytes.data(), size_t(n));
    return noErr;
}

OSErr MakeDesc(DescType type, const void* data, size_t size, AEDesc* out)
{
    if (size > size_t(std::numeric_limits<Size>::max()))
        return memFullErr;
    return AECreateDesc(type, data, Size(size), out);
}

// Wraps a whole descriptor as an item without copying its bytes, so `d` must stay unchanged until
// the item has been serialised. A null `d` gives a typeNull item of size 0.
Item ItemOf(AEKeyword key, const AEDesc* d)
{
    Item it;
    it.key = key;
    it.type = d ? d->descriptorType : typeNull;
    it.data = DescBytes(d);
    it.size = uint32_t(DescSize(d));
    return it;
}

OSErr ItemToDesc(const Item& item, DescType desiredType, AEDesc* out)
{
    if (desiredType == typeWildCard || desiredType == typeBest || desiredType == item.type)
        return MakeDesc(item.type, item.data, item.size, out);
    return CoerceBytes(item.type, item.data, item.size, desiredType, out);
}

OSErr ItemToResult(const Item& item, DescType desiredType, AEDesc* result)
{
    AEDesc out;
    OSErr err = ItemToDesc(item, desiredType, &out);
    if (err == noErr)
        *result = out;
    return err;
}

OSErr ItemSize(const Item& item, DescType* typeCode, Size* dataSize)
{
    if (typeCode)
        *typeCode = item.type;
    if (dataSize)
        *dataSize = Size(item.size);
    return noErr;
}

// Copies at most maximumSize bytes but reports the full size, so a caller can detect truncation: a
// 10-byte item with room for 4 copies 4 bytes and sets actualSize to 10.
OSErr ItemToPtr(const Item& item, DescType desiredType, DescType* typeCode, void* dataPtr, Size maximumSize,
    Size* actualSize)
{
    if (maximumSize < 0)
        return paramErr;
    const uint8_t* data = item.data;
    size_t size = item.size;
    DescType type = item.type;
    // Owns the converted bytes that `data` may point to, so it is disposed of only after the copy.
    AEDesc coerced;
    if (!(desiredType == typeWildCard || desiredType == typeBest || desiredType == item.type)) {
        OSErr err = CoerceBytes(item.type, item.data, item.size, desiredType, &coerced);
        if (err != noErr)
            return err;
        data = DescBytes(&coerced);
        size = DescSize(&coerced);
        type = coerced.descriptorType;
    }
    if (typeCode)
        *typeCode = type;
    if (actualSize)
        *actualSize = Size(size);
    size_t n = size < size_t(maximumSize) ? size : size_t(maximumSize);
    if (n) {
        // A null buffer is an error only when there are bytes to copy; with maximumSize 0 a caller
        // can ask for type and size alone. Both have already been written when this fails.
        if (!dataPtr) {
            AEDisposeDesc(&coerced);
            return paramErr;
        }
        std::memcpy(dataPtr, data, n);
    }
    AEDisposeDesc(&coerced);
    return noErr;
}

// A linear search in stored order: if a keyword occurs twice, the first one wins.
long FindKey(const std::vector<Item>& items, AEKeyword key)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].key == key)
            return long(i);
    return -1;
}

} // namespace qb::ae::detail
