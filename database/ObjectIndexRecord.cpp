/*
 * Converts the object index between its stored bytes and an Index in memory. The reader takes the
 * position and size of entries from the header, so older layouts load too, while the writer puts
 * out a single layout. Both sides share the name limit of 31 bytes, but only the reader tests that
 * a name is plain; the writer just cuts it to length.
 */
#include "database/ObjectIndexRecord.h"

#include "platform/base/byteio.h"

#include <cstring>

namespace objindex {

bool IsPlainObjectName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.')
        return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool ReadIndex(const void* data, size_t length, Index& out, size_t* dropped)
{
    if (dropped)
        *dropped = 0;
    qb::ByteReader r(data, length);
    Index index;
    index.version = r.s16();
    uint16_t flags = r.u16();
    int32_t count = r.s32();
    int32_t first = r.s32();
    int32_t size = r.s32();
    // The four fields read so far take 16 bytes, so entries cannot start earlier.
    if (!r.ok() || !(flags & 16) || count < 0 || first < 16 || size < kOldEntrySize)
        return false;
    bool hasKeys = index.version > 256;
    if (hasKeys && size < kEntrySize)
        return false;
    // Version 257 has keys but no time stamp, so a 16-byte header is enough for it and the stamp
    // stays zero.
    if (index.version >= 258) {
        if (first < kHeaderSize)
            return false;
        for (uint8_t& b : index.timeStamp)
            b = r.u8();
    }
    if (!r.ok() || size_t(first) > length)
        return false;
    // Only whole entries count: 100 bytes with entries of 52 from offset 24 hold one, whatever the
    // stored count says.
    size_t available = (length - size_t(first)) / size_t(size);
    size_t n = size_t(count) < available ? size_t(count) : available;
    for (size_t i = 0; i < n; ++i) {
        r.seek(size_t(first) + i * size_t(size));
        Entry e;
        e.id = r.s32();
        e.retainCount = r.s32();
        uint8_t nameLength = r.u8();
        char name[31];
        for (char& c : name)
            c = char(r.u8());
        if (hasKeys)
            for (int32_t& key : e.keys)
                key = r.s32();
        if (!r.ok())
            break;
        // Must come before the assign, which would otherwise read past the 31-byte buffer.
        if (nameLength > kMaxNameLength) {
            if (dropped)
                ++*dropped;
            continue;
        }
        e.name.assign(name, nameLength);
        if (!IsPlainObjectName(e.name)) {
            if (dropped)
                ++*dropped;
            continue;
        }
        index.entries.push_back(std::move(e));
    }
    out = std::move(index);
    return true;
}

std::vector<uint8_t> WriteIndex(const Index& index)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(kWrittenVersion);
    w.u16(16);
    w.s32(int32_t(index.entries.size()));
    w.s32(kHeaderSize);
    w.s32(kEntrySize);
    w.bytes(index.timeStamp, sizeof index.timeStamp);
    for (const Entry& e : index.entries) {
        size_t n = e.name.size() < kMaxNameLength ? e.name.size() : kMaxNameLength;
        w.s32(e.id);
        w.s32(e.retainCount);
        w.u8(uint8_t(n));
        w.bytes(e.name.data(), n);
        // Padding keeps each entry at 52 bytes: a 5-byte name is followed by 26 zeros.
        w.zeros(kMaxNameLength - n);
        for (int32_t key : e.keys)
            w.s32(key);
    }
    return out;
}

} // namespace objindex
