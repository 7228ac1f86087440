/*
 * Converts the settings record and the database location list between stored bytes and the
 * Settings and Location structures. ReadSettings takes version and flags from the record, then
 * lets four group readers each use either that record or the defaults; they seek to fixed offsets,
 * so both sources must share the layout WriteSettings produces. Locations vary in length, so
 * ReadLocations finds each entry from the alias size of the one before, and WriteLocations pads
 * entries the same way.
 */
#include "database/PreferenceRecords.h"

#include "platform/aliases/aliasrecord.h"
#include "platform/base/byteio.h"

namespace prefrecords {
namespace {

// Below version 12 nothing is allowed, whatever the flags hold. One bit shared with `needed` is
// enough: flags 4 against a mask of 30 passes.
bool FlagsAllow(int16_t version, uint16_t flags, uint16_t needed)
{
    return version >= kFirstFlaggedVersion && (flags & needed) != 0;
}

void ReadGroup1(qb::ByteReader r, Settings& s)
{
    r.seek(4);
    s.reserved = r.u16();
    // These switches are stored in 16 bits but kept in a byte; the cast keeps the low byte, so 1
    // stays 1 and 256 would become 0.
    s.saveOnSuspend = uint8_t(r.s16());
    s.escapeCloses = uint8_t(r.s16());
    s.plainZoom = uint8_t(r.s16());
    s.reserved2 = r.u16();
    s.fontMenuListsFonts = uint8_t(r.s16());
    s.rulerUnits = r.s16();
    s.smartCutAndPaste = uint8_t(r.s16());
    s.exportType = r.u32();
    s.exportCreator = r.u32();
}

void ReadGroup2(qb::ByteReader r, Settings& s)
{
    r.seek(28);
    s.findDialogTop = r.s16();
    s.findDialogLeft = r.s16();
    r.skip(4);
    s.findScope = r.s16();
    s.findMatchCase = r.u8();
    s.findWholeWords = r.u8();
    s.paletteShown = r.u8();
    r.skip(1);
    for (int16_t& v : s.paletteRect)
        v = r.s16();
    // Steps over offsets 50 and 51, where WriteSettings puts 1 and 0; neither is read back.
    r.seek(52);
    s.backgroundPattern = r.s16();
    s.wordServicesSelectionOnly = r.u8();
    s.paletteFloatsOverAll = r.u8();
}

void ReadGroup3(qb::ByteReader r, Settings& s)
{
    r.seek(56);
    s.browserFont = r.s16();
    s.browserSize = r.s16();
    s.liveScrolling = r.u8();
}

void ReadGroup4(qb::ByteReader r, Settings& s)
{
    r.seek(61);
    s.exportOption = r.u8();
}

} // namespace

bool ReadSettings(
    const uint8_t* record, size_t size, const uint8_t* defaults, size_t defaultsSize, Settings& out)
{
    out = Settings {};
    if (!defaults || defaultsSize < kSettingsSize)
        return false;
    // Zero version and flags stand for a missing or short record and send all four groups to the
    // defaults.
    int16_t version = 0;
    uint16_t flags = 0;
    if (record && size >= kSettingsSize) {
        qb::ByteReader h(record, size);
        version = h.s16();
        flags = h.u16();
    }
    qb::ByteReader file(record, record ? size : 0);
    qb::ByteReader app(defaults, defaultsSize);
    ReadGroup1(FlagsAllow(version, flags, 1) ? file : app, out);
    // The bits of later groups also allow this one, but not group 1, which has its own bit. With
    // version 12 and flags 4, groups 2 and 3 come from the record, groups 1 and 4 from the
    // defaults.
    ReadGroup2(FlagsAllow(version, flags, 2 | 4 | 8 | 16) ? file : app, out);
    ReadGroup3(FlagsAllow(version, flags, 4 | 8 | 16) ? file : app, out);
    ReadGroup4(FlagsAllow(version, flags, 16) ? file : app, out);
    out.alwaysOn = 1;
    return true;
}

std::vector<uint8_t> WriteSettings(const Settings& s)
{
    std::vector<uint8_t> out;
    out.reserve(kSettingsSize);
    qb::ByteWriter w(out);
    // The order of these writes is the layout: they must add up to 62 bytes and match the offsets
    // the group readers seek to.
    w.s16(kSettingsVersion);
    w.s16(kSettingsFlags);
    w.u16(s.reserved);
    w.s16(s.saveOnSuspend);
    w.s16(s.escapeCloses);
    w.s16(s.plainZoom);
    w.u16(s.reserved2);
    w.s16(s.fontMenuListsFonts);
    w.s16(s.rulerUnits);
    w.s16(s.smartCutAndPaste);
    w.u32(s.exportType);
    w.u32(s.exportCreator);
    w.s16(s.findDialogTop);
    w.s16(s.findDialogLeft);
    w.zeros(4);
    w.s16(s.findScope);
    w.u8(s.findMatchCase);
    w.u8(s.findWholeWords);
    w.u8(s.paletteShown);
    w.u8(0);
    for (int16_t v : s.paletteRect)
        w.s16(v);
    w.u8(1); // always on
    w.u8(0);
    w.s16(s.backgroundPattern);
    w.u8(s.wordServicesSelectionOnly);
    w.u8(s.paletteFloatsOverAll);
    w.s16(s.browserFont);
    w.s16(s.browserSize);
    w.u8(s.liveScrolling);
    w.u8(s.exportOption);
    return out;
}

bool IsReadableAlias(const uint8_t* bytes, size_t size)
{
    if (!bytes || size < kAliasHeaderSize)
        return false;
    qb::ByteReader r(bytes, size);
    r.skip(4);
    if (r.u16() != size)
        return false;
    qb::aliases::AliasData data;
    return qb::aliases::DecodeAlias(bytes, size, data) == noErr;
}

bool ReadLocations(const uint8_t* record, size_t size, std::vector<Location>& out, size_t* skipped)
{
    out.clear();
    if (skipped)
        *skipped = 0;
    qb::ByteReader r(record, record ? size : 0);
    int16_t version = r.s16();
    uint16_t flags = r.u16();
    int16_t count = r.s16();
    if (!r.ok() || !(flags & (2 | 4 | 8)) || count < 0)
        return false;
    for (int16_t i = 0; i < count; ++i) {
        size_t start = r.pos();
        Location loc;
        loc.open = r.u8();
        loc.pinned = r.u8();
        loc.active = r.u8();
        uint8_t hidden = r.u8();
        loc.hidden = version >= kHiddenFlagVersion ? hidden : 0;
        loc.isRow = (loc.open || loc.pinned) ? 1 : 0;
        size_t aliasStart = r.pos();
        r.skip(4);
        uint16_t length = r.u16();
        // A length that does not even cover the alias header, or passes the end, leaves no
        // way to find the next entry: the rest is not read.
        if (!r.ok() || length < kAliasHeaderSize || length > size - aliasStart) {
            // This entry counts as skipped along with all after it: with count 5 and `i` 2, that
            // is 3.
            if (skipped)
                *skipped += size_t(count - i);
            break;
        }
        const uint8_t* alias = record + aliasStart;
        size_t next = aliasStart + length;
        // Entries take an even length measured from `start`: 4 mark bytes and a 151-byte alias
        // make 155, so the next entry begins 156 bytes on.
        next += (next - start) & 1;
        if (IsReadableAlias(alias, length)) {
            loc.alias.assign(alias, alias + length);
            out.push_back(std::move(loc));
        } else if (skipped) {
            ++*skipped;
        }
        // Only the pad byte can lie past the end here, as the alias length was checked. This entry
        // is already dealt with, so just the ones after it are counted.
        if (next > size) {
            if (skipped)
                *skipped += size_t(count - i - 1);
            break;
        }
        r.seek(next);
    }
    return true;
}

std::vector<uint8_t> WriteLocations(const std::vector<Location>& locations)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(kLocationsVersion);
    w.s16(kLocationsFlags);
    w.s16(int16_t(locations.size()));
    for (const Location& loc : locations) {
        size_t start = w.pos();
        w.u8(loc.open);
        w.u8(loc.pinned);
        w.u8(loc.active);
        w.u8(loc.hidden);
        w.bytes(loc.alias.data(), loc.alias.size());
        if ((w.pos() - start) & 1)
            w.u8(0);
    }
    return out;
}

} // namespace prefrecords
