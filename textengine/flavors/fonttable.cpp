// Writing and reading "FISH", and mapping a "styl" scrap's fonts through it.
#include "textengine/flavors/fonttable.h"

#include "textengine/instance/memory.h"
#include "textengine/storage/encodings.h"
#include "textengine/storage/tables.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <vector>

namespace {

// Builds the font table flavor, resolves its names to local families, and uses it to renumber the
// fonts of a "styl" scrap. The writer gathers the styles of a range and emits one entry per font
// number, with the names behind the entries. On the receiving side the order matters:
// SteReadFontTable first stores a local family in each entry, then SteRemapStyleScrapFonts copies
// those into the scrap. Both work in place on the handle's big-endian bytes and check the table
// header before touching an entry.
constexpr size_t kHeader = 16;
constexpr size_t kEntry = 16;
constexpr size_t kStylEntry = 20;

struct Entry {
    SInt16 stored = 0;
    SInt16 local = 0;
    UInt32 encoding = 0;
    SInt32 nameOffset = 0;
};

OSErr PutBytes(Handle h, const std::vector<uint8_t>& bytes)
{
    SetHandleSize(h, Size(bytes.size()));
    if (OSErr err = MemError(); err != noErr)
        return err;
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return noErr;
}

// Checks the header and the entry count against the flavor's length.
OSErr CheckTable(Handle fish, SInt32* count)
{
    // The reader only bounds the header fields here; the entries are covered by the count check
    // below, and the name offsets are left to whoever follows them.
    if (!fish)
        return nilHandleErr;
    Size size = GetHandleSize(fish);
    qb::ByteReader r(*fish, size_t(size));
    OSType tag = r.u32();
    UInt32 version = r.u32();
    SInt32 n = r.s32();
    if (!r.ok() || size < Size(kHeader) || tag != kSteFontTableTag)
        return errAECorruptData;
    // Only the top byte of the version has to match, so a table that differs in the lower three
    // bytes is still read.
    if ((version >> 24) != (kSteFontTableVersion >> 24))
        return errAENewerVersion;
    // The sum is made in 64 bits so a huge count cannot wrap past the test. Two entries need 16 +
    // 2 * 16 = 48 bytes; extra bytes after them are the names.
    if (n < 0 || UInt64(kHeader) + UInt64(n) * kEntry > UInt64(size))
        return errAECorruptData;
    *count = n;
    return noErr;
}

// Does no range check of its own: i must be below the count that CheckTable returned. The handle
// is dereferenced afresh on each call, so an entry can be read after memory has moved.
Entry ReadEntry(Handle fish, SInt32 i)
{
    qb::ByteReader r(*fish + kHeader + size_t(i) * kEntry, kEntry);
    Entry e;
    e.stored = r.s16();
    e.local = r.s16();
    e.encoding = r.u32();
    r.s32();
    e.nameOffset = r.s32();
    return e;
}

} // namespace

OSErr SteWriteFontTable(
    SInt32 start, SInt32 end, Handle h, SteFamilyToFontNameProcPtr proc, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    if (!proc)
        proc = inst->hooks.familyToFontName;
    Handle collected = nullptr;
    if (OSErr err = SteNewHandle(0, 0, &collected); err != noErr)
        return err;
    SInt32 count = 0;
    OSErr err = SteCollectStyles(start, end, collected, &count, inst);
    std::vector<SteCollectedStyle> styles;
    if (err == noErr) {
        // The styles are copied out so that the handle can be released before the name lookups,
        // whose early returns then have nothing to free.
        const auto* c = SteArray<SteCollectedStyle>(collected);
        styles.assign(c, c + count);
    }
    SteDisposeHandle(&collected);
    if (err != noErr)
        return err;

    std::vector<Entry> entries;
    std::vector<uint8_t> names;
    std::vector<bool> done(styles.size(), false);
    for (size_t i = 0; i < styles.size(); ++i) {
        if (done[i])
            continue;
        const SteStyle& s = styles[i].m.style;
        Str255 name = {};
        if (err = SteGetFontName(s.font, name, proc); err != noErr)
            return err;
        Entry e;
        // A fresh table maps every font to itself; the local number changes only when
        // SteReadFontTable resolves the name.
        e.stored = e.local = s.font;
        e.encoding = s.encoding;
        // Relative to the start of the names for now, because their place in the flavor depends on
        // the final number of entries.
        e.nameOffset = SInt32(names.size());
        entries.push_back(e);
        // Length byte plus name, rounded up to a multiple of 4: a name of 3 bytes takes 4, a name
        // of 4 bytes takes 8.
        size_t taken = (size_t(name[0]) + 4) / 4 * 4;
        names.push_back(name[0]);
        names.insert(names.end(), name + 1, name + 1 + name[0]);
        names.resize(size_t(e.nameOffset) + taken, 0);
        // Later styles with the same font number are skipped, so the entry keeps the encoding of
        // the first style that uses the font.
        for (size_t j = i + 1; j < styles.size(); ++j)
            if (styles[j].m.style.font == s.font)
                done[j] = true;
    }

    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u32(kSteFontTableTag);
    w.u32(kSteFontTableVersion);
    w.s32(SInt32(entries.size()));
    w.s32(0);
    // Turns the relative name offsets into offsets from the flavor's start. With two entries the
    // names begin at 48, so a name at relative offset 8 is written as 56.
    SInt32 namesAt = SInt32(kHeader + kEntry * entries.size());
    for (const Entry& e : entries) {
        w.s16(e.stored);
        w.s16(e.local);
        w.u32(e.encoding);
        w.s32(0);
        w.s32(namesAt + e.nameOffset);
    }
    w.bytes(names.data(), names.size());
    return PutBytes(h, out);
}

OSErr SteWriteFontTableAll(Handle h, SteFamilyToFontNameProcPtr proc, SteInstance* inst)
{
    return SteWriteFontTable(0, inst->textLength, h, proc, inst);
}

// Rewrites the local family of each entry in place, leaving the stored one as the key for the
// remapping. An error from the name lookup stops the loop with the earlier entries already updated
// and changed still false.
OSErr SteReadFontTable(Handle fish, SteFontNameToFamilyProcPtr proc, Boolean* changed)
{
    if (changed)
        *changed = false;
    SInt32 n = 0;
    if (OSErr err = CheckTable(fish, &n); err != noErr)
        return err;
    bool anyChange = false;
    for (SInt32 i = 0; i < n; ++i) {
        Entry e = ReadEntry(fish, i);
        Size size = GetHandleSize(fish);
        SInt16 local = e.stored;
        // A name outside the flavor leaves the entry as stored: its font is not mapped.
        if (e.nameOffset >= 0 && Size(e.nameOffset) < size) {
            Str255 name = {};
            UInt8 length = UInt8((*fish)[e.nameOffset]);
            if (SInt64(e.nameOffset) + 1 + length <= size) {
                name[0] = length;
                std::memcpy(name + 1, *fish + e.nameOffset + 1, length);
                if (OSErr err = SteFontFromName(name, e.stored, e.encoding, proc, &local); err != noErr)
                    return err;
            }
        }
        // Byte 2 of an entry is its local family. The address is taken from the handle only after
        // the lookup, since a call that moves memory would leave an earlier pointer stale.
        UInt8* at = reinterpret_cast<UInt8*>(*fish) + kHeader + size_t(i) * kEntry + 2;
        at[0] = UInt8(UInt16(local) >> 8);
        at[1] = UInt8(local);
        if (local != e.stored)
            anyChange = true;
    }
    if (changed)
        *changed = anyChange;
    return noErr;
}

OSErr SteRemapStyleScrapFonts(Handle styl, Handle fish)
{
    if (!styl || !fish)
        return nilHandleErr;
    SInt32 n = 0;
    if (OSErr err = CheckTable(fish, &n); err != noErr)
        return err;
    Size size = GetHandleSize(styl);
    // A scrap is a 2-byte count and whole 20-byte entries. The number of runs comes from the size,
    // not from the count field.
    if (size < 2 || (size - 2) % Size(kStylEntry) != 0)
        return errAECorruptData;
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (SInt32 i = 0; i < n; ++i)
        entries.push_back(ReadEntry(fish, i));
    // Each run is mapped from its original number once, by the first entry that names it, so
    // that entries 3 -> 5 and 5 -> 7 send font 3 to 5, not on to 7.
    UInt8* p = reinterpret_cast<UInt8*>(*styl);
    size_t runs = size_t(size - 2) / kStylEntry;
    for (size_t r = 0; r < runs; ++r) {
        // The font number sits 8 bytes into an entry, after the s32 offset, the line height and
        // the ascent. A font that no table entry names keeps its number.
        UInt8* font = p + 2 + r * kStylEntry + 8;
        SInt16 original = SInt16((UInt16(font[0]) << 8) | font[1]);
        for (const Entry& e : entries) {
            if (e.stored != original)
                continue;
            font[0] = UInt8(UInt16(e.local) >> 8);
            font[1] = UInt8(e.local);
            break;
        }
    }
    return noErr;
}
