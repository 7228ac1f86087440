/*
 * Keeps format lists in memory and converts them to and from their stored bytes. A list is one
 * handle with a count, aligned records and a separate name handle per format, so DisposeFormatList
 * must be used to free it whole. ReadFormats checks the stored sizes before it builds a list, and
 * WriteFormats lays out the same structure: header, records, ids for preferences, then names. The
 * record layout is spelled out in both, so they must change together.
 */
#include "database/Formats.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// The count needs 2 bytes, but the records must start on a Format boundary: if Format aligns to 8,
// they start at byte 8.
constexpr size_t kListHeader = alignof(Format) > 2 ? alignof(Format) : 2;
constexpr size_t kStoredHeader = 10;
// 21 bytes of fields, one filler byte and a 4-byte name offset.
constexpr size_t kStoredRecord = 26;
constexpr uint32_t kFirstOldID = FourCC("0001");
constexpr uint32_t kOldNextID = FourCC("0000");

Format* Records(FormatList list) { return reinterpret_cast<Format*>(*list + kListHeader); }

// Builds a Pascal string, with the length in its first byte, so length must not exceed 255.
StringHandle NewName(const uint8_t* bytes, size_t length)
{
    Handle h = NewHandleOrThrow(Size(length + 1));
    (*h)[0] = char(length);
    if (length)
        std::memcpy(*h + 1, bytes, length);
    return reinterpret_cast<StringHandle>(h);
}

// Stored numbers are big-endian: 0x0208 goes out as 02, then 08.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, uint16_t(v >> 16));
    PutU16(out, uint16_t(v));
}

} // namespace

void ReadFormatFields(qb::ByteReader& in, Format& f)
{
    f.font = in.s16();
    f.size = in.s16();
    f.style = in.u8();
    in.skip(1);
    f.colour.red = in.u16();
    f.colour.green = in.u16();
    f.colour.blue = in.u16();
    f.rememberedColour.red = in.u16();
    f.rememberedColour.green = in.u16();
    f.rememberedColour.blue = in.u16();
    // Only the four attribute flags are kept; higher bits are dropped, here and when writing.
    f.applies = in.u16() & 0x000F;
    f.key = in.u8();
}

// A negative count gives an empty list. Every record starts with a null name, so a list that is
// only partly filled can still be disposed.
FormatList NewFormatList(int16_t count)
{
    if (count < 0)
        count = 0;
    FormatList list = NewHandleOrThrow(Size(kListHeader + sizeof(Format) * size_t(count)));
    std::memset(*list, 0, size_t(GetHandleSize(list)));
    int16_t n = count;
    std::memcpy(*list, &n, 2);
    for (int16_t i = 0; i < count; ++i)
        new (Records(list) + i) Format();
    return list;
}

int16_t FormatCount(FormatList list)
{
    if (!list || !*list || GetHandleSize(list) < Size(kListHeader))
        return 0;
    int16_t n;
    std::memcpy(&n, *list, 2);
    return n < 0 ? 0 : n;
}

// The pointer leads into the list's own memory and must not be used after the list is disposed.
Format* FormatAt(FormatList list, int16_t index)
{
    if (index < 0 || index >= FormatCount(list))
        return nullptr;
    return Records(list) + index;
}

void DisposeFormatList(FormatList list)
{
    if (!list)
        return;
    // Names go first, because the records that refer to them vanish with the list.
    for (int16_t i = 0; i < FormatCount(list); ++i)
        if (Records(list)[i].name)
            DisposeHandle(reinterpret_cast<Handle>(Records(list)[i].name));
    DisposeHandle(list);
}

int32_t FormatIdAtIndex(int16_t index, FormatList globalList, FormatList documentList)
{
    if (index < 0)
        return 0;
    int16_t n = FormatCount(globalList);
    if (index < n)
        return FormatAt(globalList, index)->id;
    if (!documentList)
        return 0;
    // With 5 global formats, combined index 7 is the document's format 2.
    Format* f = FormatAt(documentList, int16_t(index - n));
    return f ? f->id : 0;
}

bool ReadFormats(const void* data, size_t size, FormatStore store, StoredFormats& out)
{
    out = StoredFormats {};
    if (!data || size < kStoredHeader)
        return false;
    qb::ByteReader r(data, size);
    int16_t version = r.s16();
    uint16_t compatible = r.u16();
    int16_t count = r.s16();
    int16_t head = r.s16();
    int16_t body = r.s16();
    bool prefs = store == FormatStore::Preferences;
    // One matching flag is enough. A record with only flag 16 is accepted from a note file but
    // refused from the preferences.
    uint16_t needed = prefs ? 2 | 4 | 8 : 2 | 4 | 8 | 16;
    if (!(compatible & needed) || count < 0)
        return false;
    bool hasIDs = prefs && version > 210;
    size_t recordsEnd = kStoredHeader + kStoredRecord * size_t(count);
    // With ids, the names follow one 4-byte id per format and the next free id. For two formats
    // the records end at 10 + 52 = 62 and names start at 62 + 8 + 4 = 74.
    size_t namesStart = hasIDs ? recordsEnd + 4 * size_t(count) + 4 : recordsEnd;
    if (namesStart > size)
        return false;

    FormatList list = NewFormatList(count);
    try {
        for (int16_t i = 0; i < count; ++i) {
            Format& f = *FormatAt(list, i);
            r.seek(kStoredHeader + kStoredRecord * size_t(i));
            ReadFormatFields(r, f);
            r.skip(1);
            uint32_t nameOffset = r.u32();
            const uint8_t* p = static_cast<const uint8_t*>(data);
            // A name must lie after the records and inside the record, length byte included.
            if (nameOffset >= namesStart && nameOffset < size && size_t(p[nameOffset]) < size - nameOffset)
                f.name = NewName(p + nameOffset + 1, p[nameOffset]);
            else
                f.name = NewName(nullptr, 0);
            if (!prefs)
                f.id = 0;
            else if (hasIDs) {
                // The ids lie in a table of their own after the records, so the reader jumps
                // there; the next round seeks back to its record.
                r.seek(recordsEnd + 4 * size_t(i));
                f.id = r.s32();
            } else {
                // Older preferences hold no ids, so they are numbered by position: 0x30303031 for
                // the first format, 0x30303032 for the second.
                f.id = int32_t(kFirstOldID + uint32_t(i));
            }
        }
        if (hasIDs) {
            r.seek(recordsEnd + 4 * size_t(count));
            out.nextFreeID = r.s32();
        } else if (prefs) {
            out.nextFreeID = int32_t(kOldNextID + uint32_t(count));
        }
    } catch (...) {
        // Frees the names made so far along with the list; out.list has not been set yet.
        DisposeFormatList(list);
        throw;
    }
    // From here the caller owns the list and must dispose of it.
    out.list = list;
    // Indexes outside the list fall back to their "none" values, so a head index of 3 in a list of
    // three formats becomes -1.
    out.headIndex = (head < kNoHeadFormat || head >= count) ? kNoHeadFormat : head;
    out.bodyIndex = (body < kNoBodyFormat || body >= count) ? kNoBodyFormat : body;
    return true;
}

Handle WriteFormats(const StoredFormats& formats, FormatStore store)
{
    bool prefs = store == FormatStore::Preferences;
    int16_t count = FormatCount(formats.list);
    std::vector<uint8_t> out;
    PutU16(out, uint16_t(prefs ? kPrefsFormatsVersion : kNoteFormatsVersion));
    PutU16(out, uint16_t(prefs ? kPrefsFormatsFlags : kNoteFormatsFlags));
    PutU16(out, uint16_t(count));
    PutU16(out, uint16_t(prefs ? formats.headIndex : kNoHeadFormat));
    PutU16(out, uint16_t(prefs ? formats.bodyIndex : kNoBodyFormat));
    // Offsets are worked out before any name is written. With two formats in the preferences the
    // first name is at 74; if it has 4 letters it takes 5 bytes, and the second is at 79.
    size_t nameOffset = kStoredHeader + kStoredRecord * size_t(count) + (prefs ? 4 * size_t(count) + 4 : 0);
    for (int16_t i = 0; i < count; ++i) {
        const Format& f = *FormatAt(formats.list, i);
        PutU16(out, uint16_t(f.font));
        PutU16(out, uint16_t(f.size));
        out.push_back(f.style);
        out.push_back(0);
        PutU16(out, f.colour.red);
        PutU16(out, f.colour.green);
        PutU16(out, f.colour.blue);
        PutU16(out, f.rememberedColour.red);
        PutU16(out, f.rememberedColour.green);
        PutU16(out, f.rememberedColour.blue);
        PutU16(out, f.applies & 0x000F);
        out.push_back(f.key);
        out.push_back(0);
        PutU32(out, uint32_t(nameOffset));
        nameOffset += 1 + (f.name && *f.name ? (*f.name)[0] : 0);
    }
    if (prefs) {
        for (int16_t i = 0; i < count; ++i)
            PutU32(out, uint32_t(FormatAt(formats.list, i)->id));
        PutU32(out, uint32_t(formats.nextFreeID));
    }
    // Names must follow in the same order and with the same lengths as were counted above, or the
    // stored offsets miss them. A missing name still takes one zero byte.
    for (int16_t i = 0; i < count; ++i) {
        const Format& f = *FormatAt(formats.list, i);
        uint8_t length = f.name && *f.name ? (*f.name)[0] : 0;
        out.push_back(length);
        for (uint8_t k = 0; k < length; ++k)
            out.push_back((*f.name)[1 + k]);
    }
    Handle h = NewHandleOrThrow(Size(out.size()));
    std::memcpy(*h, out.data(), out.size());
    return h;
}
