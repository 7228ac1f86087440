/*
 * Converts the note file's small header records between raw bytes and structs or byte vectors.
 * Readers parse into a local value and hand it over only when the whole record was read, so a
 * failed read leaves the caller's value as it was. The tab reader instead falls back to a default.
 * Versioned records start with a version and a flags word; the flags decide whether a record is
 * accepted, the version which fields it holds. Each writer must keep the field order of its
 * reader.
 */
#include "database/NoteFileHeaderRecords.h"

#include "platform/base/byteio.h"

namespace noterec {

bool ReadDBVersion(const void* data, size_t length, DBVersion& out)
{
    qb::ByteReader r(data, length);
    DBVersion v;
    v.version = r.s16();
    v.flags = r.s16();
    v.helpVersion = r.s16();
    if (!r.ok())
        return false;
    out = v;
    return true;
}

std::vector<uint8_t> WriteDBVersion(const DBVersion& v)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(v.version);
    w.s16(v.flags);
    w.s16(v.helpVersion);
    return out;
}

namespace {

Rect16 ReadRect(qb::ByteReader& r)
{
    Rect16 rect;
    rect.top = r.s16();
    rect.left = r.s16();
    rect.bottom = r.s16();
    rect.right = r.s16();
    return rect;
}

void WriteRect(qb::ByteWriter& w, const Rect16& rect)
{
    w.s16(rect.top);
    w.s16(rect.left);
    w.s16(rect.bottom);
    w.s16(rect.right);
}

} // namespace

// Fields that the record's version lacks keep the values the caller passed in, so `inout` must
// hold sensible defaults beforehand.
bool ReadGeneralPrefs(const void* data, size_t length, GeneralPrefs& inout)
{
    qb::ByteReader r(data, length);
    int16_t version = r.s16();
    uint16_t flags = r.u16();
    if (!r.ok() || !IsCompatible(flags))
        return false;
    // Smallest length for each version, newest first so that the first match is the largest that
    // applies. The part common to all is 38 bytes: 4 of header, 8 of dates, 2 skipped, 16 of
    // rectangles, 4 + 3 of spare values and flags, 1 skipped. Version 515 adds the width (2) and
    // `encrypted` (1), giving 41.
    size_t needed = version >= 520 ? 46
        : version >= 517           ? 42
        : version >= 514           ? 41
        : version >= 513           ? 40
                                   : 38;
    if (length < needed)
        return false;
    // Starts from the caller's values: a version 513 record replaces the browser width but leaves
    // `encrypted`, `textOption` and both zooms alone.
    GeneralPrefs p = inout;
    p.creationDate = r.u32();
    p.modificationDate = r.u32();
    r.skip(2);
    p.windowRect = ReadRect(r);
    p.zoomRect = ReadRect(r);
    p.spareValueA = r.s16();
    p.spareValueB = r.s16();
    p.spareFlag = r.u8();
    p.browserShown = r.u8();
    p.rulerShown = r.u8();
    r.skip(1);
    if (version >= 513) {
        int16_t width = r.s16();
        p.browserWidth = width > kMaxBrowserWidth ? kMaxBrowserWidth : width < 0 ? 0 : width;
    }
    if (version >= 514)
        p.encrypted = r.u8();
    if (version >= 517)
        p.textOption = r.u8();
    if (version >= 520) {
        p.pictureZoom = uint8_t(r.s16());
        p.movieZoom = uint8_t(r.s16());
    }
    if (!r.ok())
        return false;
    inout = p;
    return true;
}

std::vector<uint8_t> WriteGeneralPrefs(const GeneralPrefs& p)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(kWrittenVersion);
    // The flags word that readers pass to IsCompatible, unlike the 30 in DefaultTabRecord, which
    // is a tab interval.
    w.u16(30);
    w.u32(p.creationDate);
    w.u32(p.modificationDate);
    w.zeros(2);
    WriteRect(w, p.windowRect);
    WriteRect(w, p.zoomRect);
    w.s16(p.spareValueA);
    w.s16(p.spareValueB);
    w.u8(p.spareFlag);
    w.u8(p.browserShown);
    w.u8(p.rulerShown);
    w.zeros(1);
    w.s16(p.browserWidth > kMaxBrowserWidth ? kMaxBrowserWidth : p.browserWidth);
    w.u8(p.encrypted);
    w.u8(p.textOption);
    w.s16(p.pictureZoom);
    w.s16(p.movieZoom);
    return out;
}

// In-memory form, without version and flags: no tab stops, then the interval.
std::vector<uint8_t> DefaultTabRecord()
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(0);
    w.s16(30);
    return out;
}

namespace {

// The in-memory form starting at the reader's position, or empty when malformed.
std::vector<uint8_t> TabsFrom(qb::ByteReader& r)
{
    int16_t count = r.s16();
    int16_t interval = r.s16();
    // The count is checked against the bytes left before the loop: 3 stops need 6 more bytes. A
    // valid result has at least 4 bytes, so an empty vector can only mean malformed.
    if (!r.ok() || count < 0 || interval < 1 || !r.has(size_t(count) * 2))
        return {};
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(count);
    w.s16(interval);
    for (int16_t i = 0; i < count; ++i)
        w.s16(r.s16());
    return out;
}

} // namespace

std::vector<uint8_t> ReadTabRecord(const void* data, size_t length)
{
    if (!data)
        return DefaultTabRecord();
    qb::ByteReader r(data, length);
    r.skip(2);
    uint16_t flags = r.u16();
    if (!r.ok() || !IsCompatible(flags))
        return DefaultTabRecord();
    std::vector<uint8_t> tabs = TabsFrom(r);
    return tabs.empty() ? DefaultTabRecord() : tabs;
}

// Takes the in-memory form and puts the header before it; bytes past the counted stops are
// dropped. Malformed input gives an empty vector, which callers must not take for a record.
std::vector<uint8_t> WriteTabRecord(const void* tabs, size_t length)
{
    qb::ByteReader r(tabs, length);
    std::vector<uint8_t> body = TabsFrom(r);
    if (body.empty())
        return {};
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(kWrittenVersion);
    w.u16(30);
    w.bytes(body.data(), body.size());
    return out;
}

bool ReadPageViewState(const void* data, size_t length, PageViewState& out)
{
    qb::ByteReader r(data, length);
    int16_t version = r.s16();
    uint16_t flags = r.u16();
    if (!r.ok() || !IsCompatible(flags))
        return false;
    // The five offsets grew from 16 to 32 bits at version 517, so a record takes 16 bytes before
    // it and 26 from then on.
    bool wide = version >= 517;
    int32_t values[5];
    for (int32_t& v : values)
        v = wide ? r.s32() : int32_t(r.s16());
    PageViewState s;
    s.topOffset = values[0];
    s.bodySelStart = values[1];
    s.bodySelEnd = values[2];
    s.titleSelStart = values[3];
    s.titleSelEnd = values[4];
    s.titleActive = r.u8();
    s.caretShown = r.u8();
    if (!r.ok())
        return false;
    out = s;
    return true;
}

bool ReadPasswordCheck(const void* data, size_t length, uint32_t& out)
{
    qb::ByteReader r(data, length);
    uint32_t check = r.u32();
    if (!r.ok())
        return false;
    out = check;
    return true;
}

std::vector<uint8_t> WritePasswordCheck(uint32_t check)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u32(check);
    return out;
}

// The content is constant and says nothing about the file's state.
std::vector<uint8_t> CleanCloseMark() { return std::vector<uint8_t>(4, 0); }

} // namespace noterec
