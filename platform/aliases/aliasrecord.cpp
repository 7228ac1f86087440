// Reading and writing alias record bytes (formats in aliasrecord.h). Every length is checked
// against the record's own size and the bytes at hand.
#include "platform/aliases/aliasrecord.h"

#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"

#include <glib.h>

namespace qb::aliases {

namespace {

// These numbers are stored in saved records, so an existing value must keep its meaning.
// DecodeOurs skips tags it does not know, which leaves room for new ones.
enum : uint16_t {
    kTagAbsolutePath = 1,
    kTagRelativePath = 2,
    kTagDevice = 3,
    kTagInode = 4,
    kTagVolume = 5,
    kTagLeaf = 6,
    kTagRomanLeaf = 7,
    kTagKind = 8,
    kTagBirthTime = 9,
    kTagSize = 10,
    kTagChangeTime = 11,
    kTagEnd = 0xFFFF,
};

// Extra items of records made on the original platform.
enum : uint16_t {
    kClassicParentName = 0,
    kClassicAbsolutePath = 2,
    kClassicZone = 3,
    kClassicServer = 4,
    kClassicUnicodeName = 14,
    kClassicPosixPath = 18,
};

std::string Text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A length-prefixed string in a fixed field of `field` bytes (length byte included).
std::string FixedPString(ByteReader& r, size_t field)
{
    // Takes the whole field from the reader whatever the length byte says, so the next field is
    // read from its proper place. The length is cut to what the field can hold, at most 27
    // characters in a field of 28 bytes.
    const uint8_t* p = r.view(field);
    if (!p)
        return {};
    size_t n = std::min<size_t>(p[0], field - 1);
    return Text(p + 1, n);
}

// Big-endian: the bytes 01 02 give 1 * 256 + 2 = 258. At most eight bytes fit; with more, the
// first ones would be shifted out.
uint64_t U64(const uint8_t* p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Needs 12 bytes, eight of seconds and four of nanoseconds, in the layout PutTime writes; callers
// check the length first.
Timestamp TimeAt(const uint8_t* p) { return Timestamp { int64_t(U64(p, 8)), uint32_t(U64(p + 8, 4)) }; }

std::vector<std::string> SplitColons(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts are dropped, so "Disk::A:" gives "Disk" and "A". After the last part c is the
    // string's size, which moves start past the end and stops the loop.
    while (start <= s.size()) {
        size_t c = s.find(':', start);
        if (c == std::string::npos)
            c = s.size();
        if (c > start)
            parts.push_back(s.substr(start, c - start));
        start = c + 1;
    }
    return parts;
}

// UTF-16BE units (count first) to UTF-8; empty when malformed.
std::string Utf16Name(const uint8_t* p, size_t n)
{
    ByteReader r(p, n);
    uint16_t count = r.u16();
    // The count is checked against the bytes at hand before the buffer is allocated, so the reads
    // below cannot run short.
    if (!r.ok() || count == 0 || !r.has(size_t(count) * 2))
        return {};
    std::vector<gunichar2> units(count);
    for (auto& u : units)
        u = r.u16();
    // Returns null for invalid UTF-16, such as a lone surrogate, which becomes an empty name;
    // g_free accepts null.
    gchar* utf8 = g_utf16_to_utf8(units.data(), glong(count), nullptr, nullptr, nullptr);
    std::string s = utf8 ? utf8 : "";
    g_free(utf8);
    return s;
}

// Walks {tag, length, data, pad} items from the reader's position up to the end tag (or, when
// allowed, to the exact end of the record).
template <typename F> bool WalkItems(ByteReader& r, bool endAtSize, F&& item)
{
    while (true) {
        // Tested only between items, so a record that breaks off inside one still fails. Without
        // endAtSize, running out of bytes before the end tag is an error.
        if (endAtSize && r.remaining() == 0)
            return true;
        uint16_t tag = r.u16();
        uint16_t length = r.u16();
        if (!r.ok())
            return false;
        if (tag == kTagEnd)
            return true;
        const uint8_t* data = r.view(length);
        if (!data)
            return false;
        // Data is padded to an even length that the length field does not count: an item of 5
        // bytes takes 4 + 5 + 1 = 10.
        if ((length & 1) && !r.skip(1))
            return false;
        item(tag, data, length);
    }
}

OSErr DecodeOurs(ByteReader& r, AliasData& out)
{
    // Items may come in any order, and a repeated tag overwrites the earlier value, or adds
    // nothing if its length is wrong. Numbers and times of an unexpected length are ignored
    // instead of failing the record, so their fields keep the defaults set by DecodeAlias.
    bool ok = WalkItems(r, false, [&](uint16_t tag, const uint8_t* p, size_t n) {
        switch (tag) {
        case kTagAbsolutePath:
            out.absolutePath = Text(p, n);
            break;
        case kTagRelativePath:
            out.relativePath = Text(p, n);
            break;
        case kTagDevice:
            if (n == 8) {
                out.dev = U64(p, n);
                out.hasIdentity = true;
            }
            break;
        case kTagInode:
            if (n == 8)
                out.ino = U64(p, n);
            break;
        case kTagVolume:
            out.volumePath = Text(p, n);
            break;
        case kTagLeaf:
            out.leaf = Text(p, n);
            break;
        case kTagRomanLeaf:
            out.romanLeaf = Text(p, std::min<size_t>(n, 63));
            break;
        case kTagKind:
            if (n == 2)
                out.kind = U64(p, 2) == 1 ? Kind::Folder : Kind::File;
            break;
        case kTagBirthTime:
            if (n == 12)
                out.birthTime = TimeAt(p);
            break;
        case kTagSize:
            if (n == 8)
                out.size = U64(p, n);
            break;
        case kTagChangeTime:
            if (n == 12)
                out.changeTime = TimeAt(p);
            break;
        default:
            break;
        }
    });
    // The absolute path is the one required item; a record without the others still decodes.
    if (!ok || out.absolutePath.empty() || out.absolutePath[0] != '/')
        return paramErr;
    return noErr;
}

OSErr DecodeClassic(ByteReader& r, AliasData& out)
{
    out.foreign = true;
    out.kind = r.u16() == 1 ? Kind::Folder : Kind::File;
    out.volumeName = FixedPString(r, 28);
    r.skip(4 + 2 + 2 + 4); // volume creation date, signature, type; parent directory ID
    out.romanLeaf = FixedPString(r, 64);
    r.skip(4 + 4 + 4 + 4 + 2 + 2 + 4 + 2 + 10);
    // The reader has already passed the 8 common bytes, so the position must be 8 + 2 + 28 + 12 +
    // 64 + 36 = 150. A wrong field width above would show up here before any item is misread.
    if (!r.ok() || r.pos() != kClassicHeaderSize)
        return paramErr;
    // Some writers end the items at the record's size without an end tag.
    bool ok = WalkItems(r, true, [&](uint16_t tag, const uint8_t* p, size_t n) {
        switch (tag) {
        case kClassicParentName:
            out.parentName = Text(p, n);
            break;
        case kClassicAbsolutePath:
            out.hfsPath = SplitColons(Text(p, n));
            // The stored path begins with the volume, so "Disk:A:f" is kept as {A, f}.
            // GetAliasInfo counts folders from the end of this list and relies on the target being
            // last.
            if (!out.hfsPath.empty())
                out.hfsPath.erase(out.hfsPath.begin()); // the volume's name
            break;
        case kClassicZone:
            out.zone = Text(p, n);
            break;
        case kClassicServer:
            out.server = Text(p, n);
            break;
        case kClassicUnicodeName:
            out.leaf = Utf16Name(p, n);
            break;
        case kClassicPosixPath:
            out.posixPath = Text(p, n);
            break;
        default:
            break;
        }
    });
    return ok ? noErr : paramErr;
}

// Writes one item as WalkItems reads it; 3 bytes of data take 2 + 2 + 3 + 1 = 8. The length is
// narrowed to 16 bits here, so keeping n in range is up to EncodeAlias.
void PutItem(ByteWriter& w, uint16_t tag, const void* data, size_t n)
{
    w.u16(tag);
    w.u16(uint16_t(n));
    w.bytes(data, n);
    if (n & 1)
        w.u8(0);
}

void PutText(ByteWriter& w, uint16_t tag, const std::string& s)
{
    // An empty text is left out altogether, and decoding then leaves the field empty, so both
    // forms mean the same.
    if (!s.empty())
        PutItem(w, tag, s.data(), s.size());
}

void PutU64(ByteWriter& w, uint16_t tag, uint64_t v)
{
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (56 - 8 * i));
    PutItem(w, tag, b, 8);
}

void PutTime(ByteWriter& w, uint16_t tag, const std::optional<Timestamp>& t)
{
    if (!t)
        return;
    uint8_t b[12];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(uint64_t(t->sec) >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i)
        b[8 + i] = uint8_t(t->nsec >> (24 - 8 * i));
    PutItem(w, tag, b, 12);
}

} // namespace

OSErr DecodeAlias(const uint8_t* bytes, size_t size, AliasData& out)
{
    // Cleared before any check, so the caller never sees values from an earlier record, even on
    // failure.
    out = AliasData {};
    if (!bytes || size < 8)
        return paramErr;
    ByteReader head(bytes, size);
    head.skip(4);
    uint16_t recordSize = head.u16();
    uint16_t version = head.u16();
    // The handle may be larger than the record, and the reader made below ignores the surplus. A
    // stated size beyond the real bytes is refused, which keeps that reader within them.
    if (recordSize < 8 || recordSize > size)
        return paramErr;
    ByteReader r(bytes, recordSize);
    r.skip(8);
    if (version == kOurVersion)
        return DecodeOurs(r, out);
    if (version == kClassicVersion)
        return DecodeClassic(r, out);
    return paramErr;
}

OSErr EncodeAlias(const AliasData& d, std::vector<uint8_t>& out)
{
    out.clear();
    ByteWriter w(out);
    w.u32(0);
    w.u16(0); // size, patched below
    w.u16(kOurVersion);
    // Checked before writing, because PutItem would cut a longer length to 16 bits. The Roman name
    // is not in this list, but one that long is caught by the check of the total size.
    for (const std::string* s : { &d.absolutePath, &d.relativePath, &d.volumePath, &d.leaf })
        if (s->size() > kMaxUInt16)
            return paramErr;
    PutText(w, kTagAbsolutePath, d.absolutePath);
    PutText(w, kTagRelativePath, d.relativePath);
    // Device and inode identify an item only together, so both are written or neither.
    if (d.hasIdentity) {
        PutU64(w, kTagDevice, d.dev);
        PutU64(w, kTagInode, d.ino);
    }
    PutText(w, kTagVolume, d.volumePath);
    PutText(w, kTagLeaf, d.leaf);
    PutText(w, kTagRomanLeaf, d.romanLeaf);
    uint8_t kind[2] = { 0, uint8_t(d.kind == Kind::Folder ? 1 : 0) };
    PutItem(w, kTagKind, kind, 2);
    PutTime(w, kTagBirthTime, d.birthTime);
    if (d.size)
        PutU64(w, kTagSize, *d.size);
    PutTime(w, kTagChangeTime, d.changeTime);
    w.u16(kTagEnd);
    w.u16(0);
    // The size field has 16 bits, so texts that each fit can still be too long together. On this
    // failure out holds the unpatched bytes and must not be used.
    if (out.size() > kMaxUInt16)
        return paramErr;
    // Known only now that the end tag is written, which counts too. A file record with just the
    // path "/a" has 8 + 6 + 6 + 4 = 24 bytes: header, path, kind and end tag.
    w.patch16(4, uint16_t(out.size()));
    return noErr;
}

} // namespace qb::aliases
