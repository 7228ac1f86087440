// The descriptor stream: writer over a growable handle, reader in place with every field checked
// against the stream's bounds.
#include "textengine/flavors/descstream.h"

#include "platform/memory/memory.h"

#include <cstring>

namespace {

// Writes and reads a nested big-endian stream of lists and records held in one handle. The writer
// goes from open through list, records, keyed lists and items to close, keeping a stack of levels
// that remembers where each container's count and length fields lie, so they can be patched as
// content arrives. The reader turns a reference, which is a handle and a position, into a checked
// extent, and the walker steps through its entries. Positions are kept as offsets because the
// handle can move when it grows.
constexpr OSType kList = FourCC("list");
constexpr OSType kRecord = FourCC("reco");
constexpr Size kHeaderSize = 12;
// The top list starts after the 12-byte header with its type, count and a reserved field of 4
// bytes each, so its entries start at 24. It has no length field.
constexpr Size kTopChildren = kHeaderSize + 12;

void PutBE32(UInt8* p, UInt32 v)
{
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

UInt32 GetBE32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}

// The pointer holds only until the handle is next resized or moved, so it is fetched anew for each
// access.
UInt8* Bytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

OSErr Append32(SteDescWriter* w, UInt32 v)
{
    UInt8 b[4];
    PutBE32(b, v);
    return SteDescAppend(w, b, 4);
}

// Adjusts a count or length field that has already been written, in place.
void Add32(SteDescWriter* w, Size at, SInt32 delta)
{
    UInt8* p = Bytes(w->handle) + at;
    PutBE32(p, UInt32(SInt32(GetBE32(p)) + delta));
}

// True when `length` bytes at `at` lie inside [0, limit); computed in 64 bits so that hostile
// lengths near 2^31 cannot wrap past the check.
bool Inside(SInt64 at, SInt64 length, SInt64 limit) { return at >= 0 && length >= 0 && at + length <= limit; }

// Reads an s32 of the stream, false when it does not lie inside.
bool Read32(Handle h, SInt64 at, SInt32* out)
{
    if (!Inside(at, 4, GetHandleSize(h)))
        return false;
    *out = SInt32(GetBE32(Bytes(h) + size_t(at)));
    return true;
}

bool IsContainer(OSType type) { return type == kList || type == kRecord; }

// The extent of a container reference: where its count is, where its entries start and end,
// and whether its entries carry keys.
struct Extent {
    // Offsets from the start of the handle, with end exclusive.
    Size countAt = 0;
    Size first = 0;
    Size end = 0;
    bool keyed = false;
};

OSErr ContainerExtent(const SteDescItem& ref, Extent* e)
{
    if (!ref.handle)
        return nilHandleErr;
    if (!IsContainer(ref.type))
        return errAEWrongDataType;
    Size size = GetHandleSize(ref.handle);
    // Position 0 stands for the top list; no entry can lie there because the header does. Lacking
    // a length field, this list runs to the end of the handle.
    if (ref.position == 0) {
        if (size < kTopChildren || GetBE32(Bytes(ref.handle) + kHeaderSize) != kList)
            return errAECorruptData;
        e->countAt = kHeaderSize + 4;
        e->first = kTopChildren;
        e->end = size;
        e->keyed = false;
        return noErr;
    }
    SInt32 length = 0;
    // A position points at an entry's type field, past any key. For one at 24 the length is at 28,
    // the count at 32, the reserved field at 36 and the entries at 40. The length includes count
    // and reserved, so less than 8 is corrupt.
    if (!Inside(ref.position, 8, size) || !Read32(ref.handle, SInt64(ref.position) + 4, &length) || length < 8
        || !Inside(SInt64(ref.position) + 8, length, size))
        return errAECorruptData;
    e->countAt = ref.position + 8;
    e->first = ref.position + 16;
    e->end = ref.position + 8 + length;
    e->keyed = ref.type == kRecord;
    return noErr;
}

OSErr ReadCount(const SteDescItem& ref, const Extent& e, SInt32* count)
{
    SInt32 n = 0;
    if (!Read32(ref.handle, e.countAt, &n) || n < 0)
        return errAECorruptData;
    // Each entry takes at least its type and length fields (and its key in a record).
    Size smallest = e.keyed ? 12 : 8;
    // Caps the count before anything loops on it: 40 bytes of record entries can hold at most 3,
    // so a count of 4 is refused.
    if (Size(n) > (e.end - e.first) / smallest)
        return errAECorruptData;
    *count = n;
    return noErr;
}

} // namespace

// ---- Writer ----

OSErr SteDescAppend(SteDescWriter* w, const void* bytes, SInt32 length)
{
    if (!w || !w->handle)
        return nilHandleErr;
    // Zero bytes is a successful no-op, which lets an empty item pass null data.
    if (length <= 0)
        return length < 0 ? OSErr(paramErr) : OSErr(noErr);
    SInt64 wanted = SInt64(w->length) + length;
    // The margin of 255 keeps the rounding below from overflowing a 32-bit size.
    if (wanted > SInt64(INT32_MAX) - 255)
        return memFullErr;
    Size needed = Size(wanted);
    if (needed > w->capacity) {
        // Grows in steps of 256 so that small appends don't each resize the handle: 257 needed
        // bytes give 512, while 256 stay 256.
        Size capacity = (needed + 255) / 256 * 256;
        SetHandleSize(w->handle, capacity);
        if (OSErr err = MemError(); err != noErr)
            return err;
        w->capacity = capacity;
    }
    // Null bytes mean zero fill, used to reserve headers, counts and lengths that are patched
    // later.
    if (bytes)
        std::memcpy(Bytes(w->handle) + w->length, bytes, size_t(length));
    else
        std::memset(Bytes(w->handle) + w->length, 0, size_t(length));
    w->length = needed;
    return noErr;
}

// Starts a stream in the caller's handle, overwriting what it held; its present size serves as the
// first capacity.
OSErr SteDescOpen(Handle h, SteDescWriter* w)
{
    if (!h || !w)
        return nilHandleErr;
    *w = SteDescWriter {};
    w->handle = h;
    w->capacity = GetHandleSize(h);
    return SteDescAppend(w, nullptr, SInt32(kHeaderSize));
}

OSErr SteDescOpenList(SteDescWriter* w)
{
    if (!w || !w->handle)
        return nilHandleErr;
    // Only one top list can be open, and only while no other container is.
    if (w->level != -1)
        return kSteDescNestingErr;
    Size at = w->length;
    if (OSErr err = Append32(w, kList); err != noErr)
        return err;
    if (OSErr err = SteDescAppend(w, nullptr, 8); err != noErr)
        return err;
    w->level = 0;
    w->countAt[0] = at + 4;
    // The top list has no length field, so this slot is a placeholder that is never patched.
    w->lengthAt[0] = 0;
    w->isList[0] = true;
    return noErr;
}

OSErr SteDescOpenRecord(SteDescWriter* w, OSType type)
{
    if (!w || !w->handle)
        return nilHandleErr;
    // Records go directly into a list, never into another record; the level limit protects the
    // fixed-size arrays in the writer.
    if (w->level < 0 || w->level >= kSteDescMaxLevels - 1 || !w->isList[w->level])
        return kSteDescNestingErr;
    Size at = w->length;
    if (OSErr err = Append32(w, type); err != noErr)
        return err;
    // The length starts at 8 because it covers the count and reserved fields; each item written
    // then adds its own size.
    if (OSErr err = Append32(w, 8); err != noErr)
        return err;
    if (OSErr err = SteDescAppend(w, nullptr, 8); err != noErr)
        return err;
    // The list's count rises as soon as the record opens. No length is patched here, since a keyed
    // list works out its own on closing.
    Add32(w, w->countAt[w->level], 1);
    SInt32 level = ++w->level;
    w->lengthAt[level] = at + 4;
    w->countAt[level] = at + 8;
    w->isList[level] = false;
    return noErr;
}

OSErr SteDescOpenKeyedList(SteDescWriter* w, OSType key)
{
    if (!w || !w->handle)
        return nilHandleErr;
    // A keyed list can only be opened inside a record. The record counts it on closing, not here.
    if (w->level <= 0 || w->level >= kSteDescMaxLevels - 1 || w->isList[w->level])
        return kSteDescNestingErr;
    Size at = w->length;
    if (OSErr err = Append32(w, key); err != noErr)
        return err;
    if (OSErr err = Append32(w, kList); err != noErr)
        return err;
    // Reserves the length, count and reserved fields. With the key at 100, the length is at 108
    // and the count at 112.
    if (OSErr err = SteDescAppend(w, nullptr, 12); err != noErr)
        return err;
    SInt32 level = ++w->level;
    w->lengthAt[level] = at + 8;
    w->countAt[level] = at + 12;
    w->isList[level] = true;
    return noErr;
}

OSErr SteDescWriteItem(SteDescWriter* w, OSType key, OSType type, const void* data, SInt32 length)
{
    if (!w || !w->handle)
        return nilHandleErr;
    if (w->level <= 0)
        return kSteDescNestingErr;
    // Null data with a positive length is refused, because the append would silently write zeros.
    if (length < 0 || (length > 0 && !data))
        return paramErr;
    if (OSErr err = Append32(w, key); err != noErr)
        return err;
    if (OSErr err = Append32(w, type); err != noErr)
        return err;
    if (OSErr err = Append32(w, UInt32(length)); err != noErr)
        return err;
    if (OSErr err = SteDescAppend(w, data, length); err != noErr)
        return err;
    // The length field keeps the true size while a pad byte makes the data even. A 5-byte item in
    // a record stores 5, takes 6 bytes and adds 18 to the record's length, 12 of them for key,
    // type and length.
    SInt32 padded = length + (length & 1);
    if (padded != length) {
        if (OSErr err = SteDescAppend(w, nullptr, 1); err != noErr)
            return err;
    }
    Add32(w, w->countAt[w->level], 1);
    if (!w->isList[w->level])
        Add32(w, w->lengthAt[w->level], 12 + padded);
    return noErr;
}

OSErr SteDescCloseRecord(SteDescWriter* w)
{
    if (!w || !w->handle)
        return nilHandleErr;
    if (w->level <= 0 || w->isList[w->level])
        return kSteDescNestingErr;
    // Nothing needs patching, since each write has kept the record's count and length current.
    --w->level;
    return noErr;
}

OSErr SteDescCloseContainer(SteDescWriter* w)
{
    if (!w || !w->handle)
        return nilHandleErr;
    if (w->level < 0)
        return kSteDescNestingErr;
    if (w->level == 0) {
        w->level = -1;
        return noErr;
    }
    if (!w->isList[w->level])
        return SteDescCloseRecord(w);
    // A keyed list: its length is what was written after its length field; the record around it
    // gains one item of the list's whole size.
    SInt32 level = w->level;
    // With the length field at 108 and the stream at 140 the list is 28 long, and the record gains
    // 40, exactly the bytes written since the key at 100.
    SInt32 length = SInt32(w->length - (w->lengthAt[level] + 4));
    PutBE32(Bytes(w->handle) + w->lengthAt[level], UInt32(length));
    --w->level;
    Add32(w, w->countAt[w->level], 1);
    Add32(w, w->lengthAt[w->level], 12 + length);
    return noErr;
}

OSErr SteDescClose(SteDescWriter* w)
{
    if (!w || !w->handle)
        return nilHandleErr;
    // Cuts off the spare capacity. The top list ends where the handle does, so leftover bytes
    // would count as part of it.
    SetHandleSize(w->handle, w->length);
    OSErr err = MemError();
    *w = SteDescWriter {};
    return err;
}

// ---- Reader ----

SteDescItem SteDescTopList(Handle stream) { return SteDescItem { kList, stream, 0 }; }

OSErr SteDescCount(const SteDescItem& ref, SInt32* count)
{
    *count = 0;
    Extent e;
    if (OSErr err = ContainerExtent(ref, &e); err != noErr)
        return err;
    return ReadCount(ref, e, count);
}

SteDescWalker::SteDescWalker(const SteDescItem& container)
    : container_(container)
{
    Extent e;
    status_ = ContainerExtent(container, &e);
    if (status_ == noErr)
        status_ = ReadCount(container, e, &count_);
    SInt32 reserved = 0;
    // The reserved field after the count must be zero; any other value gets an error of its own,
    // apart from corruption.
    if (status_ == noErr && (!Read32(container.handle, SInt64(e.countAt) + 4, &reserved)))
        status_ = errAECorruptData;
    if (status_ == noErr && reserved != 0)
        status_ = kSteDescReservedErr;
    pos_ = e.first;
    end_ = e.end;
    keyed_ = e.keyed;
}

// Returns false both at the end and on a damaged entry, so callers must check status() to tell
// them apart.
bool SteDescWalker::next(OSType* key, SteDescItem* entry)
{
    if (status_ != noErr || seen_ >= count_)
        return false;
    Size p = pos_;
    OSType k = 0;
    if (keyed_) {
        SInt32 v = 0;
        if (!Inside(p, 4, end_) || !Read32(container_.handle, p, &v)) {
            status_ = errAECorruptData;
            return false;
        }
        k = OSType(v);
        p += 4;
    }
    SInt32 type = 0, length = 0;
    if (!Inside(p, 8, end_) || !Read32(container_.handle, p, &type)
        || !Read32(container_.handle, SInt64(p) + 4, &length) || !Inside(SInt64(p) + 8, length, end_)) {
        status_ = errAECorruptData;
        return false;
    }
    // The entry's position is that of its type field, after the key, as ContainerExtent and
    // SteDescGetData expect.
    if (key)
        *key = k;
    *entry = SteDescItem { OSType(type), container_.handle, p };
    // Rounds up to an even offset to skip the pad: data of 5 bytes for an entry at 40 ends at 53,
    // and the next starts at 54. A last entry without its pad byte is still accepted.
    Size after = p + 8 + length;
    if (after & 1)
        ++after;
    pos_ = after;
    ++seen_;
    return true;
}

// The index is zero-based. Entries vary in size, so each call walks from the first one; to visit
// them all, use one SteDescWalker instead.
OSErr SteDescGetIndexed(const SteDescItem& ref, SInt32 index, OSType* key, SteDescItem* element)
{
    SteDescWalker walk(ref);
    if (walk.status() != noErr)
        return walk.status();
    if (index < 0 || index >= walk.count())
        return errAEBadListItem;
    OSType k = 0;
    SteDescItem e;
    for (SInt32 i = 0; i <= index; ++i) {
        if (!walk.next(&k, &e))
            return walk.status() != noErr ? walk.status() : OSErr(errAEBadListItem);
    }
    if (key)
        *key = k;
    *element = e;
    return noErr;
}

// Returns the first entry with the key; later duplicates are not reached.
OSErr SteDescGetKeyed(const SteDescItem& ref, OSType key, SteDescItem* item)
{
    if (ref.type != kRecord)
        return errAEWrongDataType;
    SteDescWalker walk(ref);
    if (walk.status() != noErr)
        return walk.status();
    OSType k = 0;
    SteDescItem e;
    while (walk.next(&k, &e)) {
        if (k == key) {
            *item = e;
            return noErr;
        }
    }
    // Keeps a damaged stream apart from a key that simply isn't there.
    return walk.status() != noErr ? walk.status() : OSErr(errAEBadListItem);
}

// Hands out a pointer into the handle, not a copy, so it must not be used after the handle moves.
// Failures give null and 0 instead of an error code.
void SteDescGetData(const SteDescItem& ref, const UInt8** data, SInt32* length)
{
    *data = nullptr;
    *length = 0;
    if (!ref.handle)
        return;
    Size size = GetHandleSize(ref.handle);
    // Position 0 gives the whole stream, header included.
    if (ref.position == 0) {
        *data = Bytes(ref.handle);
        *length = SInt32(size);
        return;
    }
    SInt32 n = 0;
    if (!Inside(ref.position, 8, size) || !Read32(ref.handle, SInt64(ref.position) + 4, &n)
        || !Inside(SInt64(ref.position) + 8, n, size))
        return;
    *data = Bytes(ref.handle) + ref.position + 8;
    *length = n;
}

void SteDescCopyData(const SteDescItem& ref, SInt32* length, void* buffer, SInt32 bufferSize)
{
    const UInt8* data = nullptr;
    SInt32 n = 0;
    SteDescGetData(ref, &data, &n);
    // Reports the full size even if less is copied: a 10-byte item with a 4-byte buffer copies 4
    // and reports 10, which shows the caller it was cut.
    if (length)
        *length = n;
    if (buffer && bufferSize > 0 && n > 0)
        std::memcpy(buffer, data, size_t(n < bufferSize ? n : bufferSize));
}
