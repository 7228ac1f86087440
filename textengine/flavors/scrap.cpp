// The range streamed in any storage flavor, and the classic scrap flavors: the "TEXT", "styl"
// and "STXT" writers; "SOUP" written and applied; the "styl" scrap applied.
#include "textengine/flavors/scrap.h"

#include "textengine/flavors/flavors.h"
#include "textengine/flavors/fonttable.h"
#include "textengine/instance/memory.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/runs.h"
#include "textengine/storage/unicode.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Turns a range of an instance into flavor bytes, and applies object and style scraps back onto
// text. SteStreamRange resolves the range once and dispatches on the flavor, building the classic
// ones here and handing the rest to their own writers. The classic writers assemble big-endian
// bytes in a vector and copy them to the destination handle at the end, so its size is set once.
// The appliers expect the text, including the object placeholders, to be in the instance already.
// They work record by record, and an error leaves what was applied before it in place.
constexpr size_t kSoupHeader = 24;
constexpr SInt32 kStylEntry = 20;

} // namespace

// Walks the instance's object list and writes a record for each object whose offset lies in
// [start, end). The bounds are used as given, so -1 must be resolved by the caller. The handle's
// former contents are replaced, and only if every object streamed without error.
OSErr SteWriteSoup(SInt32 start, SInt32 end, UInt32 streamFlags, Handle h, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    Handle scratch = nullptr;
    // One scratch handle serves all objects; its size after each streaming call is the length of
    // that object's data.
    if (OSErr err = SteNewHandle(0, SteHandleFlags(inst), &scratch); err != noErr)
        return err;
    OSErr err = noErr;
    for (SteObject* o = inst->firstObject; o && o != inst->lastObject; o = o->next) {
        if (o->offset < start || o->offset >= end)
            continue;
        OSType type = 0;
        err = SteStreamObject(streamFlags & 0xFF, &type, scratch, o);
        // Leaves the loop instead of returning, so that the scratch handle is released on this
        // path too.
        if (err != noErr)
            break;
        Size n = GetHandleSize(scratch);
        // Stored relative to the range, which lets SteApplySoupAt place the records at any other
        // offset.
        w.s32(o->offset - start);
        w.u32(type);
        w.u32(0);
        w.s32(n);
        w.s16(o->height);
        w.s16(o->width);
        w.s16(o->baseline);
        w.s16(0);
        w.bytes(*scratch, size_t(n));
    }
    SteDisposeHandle(&scratch);
    if (err != noErr)
        return err;
    SetHandleSize(h, Size(bytes.size()));
    if (err = MemError(); err != noErr)
        return err;
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return noErr;
}

// Each record is checked, given its own data handle and attached to its placeholder character
// before the next is read. An empty flavor is valid and makes no objects.
OSErr SteApplySoupAt(SInt32 offset, Handle soup, SteInstance* inst)
{
    if (!soup)
        return nilHandleErr;
    Size size = GetHandleSize(soup);
    size_t pos = 0;
    while (pos < size_t(size)) {
        // Re-read through the handle each time: making objects may move memory.
        qb::ByteReader r(*soup + pos, size_t(size) - pos);
        SInt32 at = r.s32();
        OSType type = r.u32();
        r.u32();
        SInt32 length = r.s32();
        SInt16 height = r.s16();
        SInt16 width = r.s16();
        SInt16 baseline = r.s16();
        r.s16();
        // The length must be known to be non-negative before it is cast to an unsigned size, where
        // -1 would become enormous. Both the fixed fields and the data have to fit in what is left
        // of the flavor.
        if (!r.ok() || length < 0 || !r.has(size_t(length)))
            return errAECorruptData;
        SInt64 placeholder = SInt64(offset) + at; // 64 bits: a hostile offset must not wrap
        if (at < 0 || placeholder < 0 || placeholder >= inst->textLength
            || SteTextOf(inst)[placeholder] != kSteObjectChar)
            return errAECorruptData;
        Handle data = nullptr;
        if (OSErr err = SteNewHandle(length, SteHandleFlags(inst), &data); err != noErr)
            return err;
        // The source address is formed again from the handle, because the allocation just above
        // may have moved the flavor's block.
        std::memcpy(*data, *soup + pos + kSoupHeader, size_t(length));
        SteObject* object = nullptr;
        SInt32 at32 = SInt32(placeholder);
        if (OSErr err = SteNewObject(type, data, at32, inst, &object); err != noErr) {
            // Until an object has been made the data handle still belongs to this function, so a
            // failure has to release it here.
            DisposeHandle(data);
            return err;
        }
        SteSetStoredObjectSize(object, height, width, baseline);
        // Only the object field matters: the object mode limits the change to that attribute of
        // the single placeholder character.
        SteStyle style;
        style.object = object;
        if (OSErr err = SteSetStyleRange(at32, at32 + 1, kSteModeObject, &style, inst); err != noErr)
            return err;
        // Records follow each other without padding: 24 bytes of fixed fields and the data, so 10
        // bytes of data advance the position by 34.
        pos += kSoupHeader + size_t(length);
    }
    return noErr;
}

// Decodes the whole scrap first and then sets the styles run by run. Entries are taken in their
// stored order, each reaching to the offset of the next one and the last to the end of the range.
OSErr SteApplyStyleScrapAt(SInt32 start, SInt32 end, Handle styl, SteInstance* inst)
{
    if (!styl)
        return nilHandleErr;
    Size size = GetHandleSize(styl);
    if (size < 2 || (size - 2) % Size(kStylEntry) != 0)
        return errAECorruptData;
    SInt32 n = (size - 2) / SInt32(kStylEntry);
    qb::ByteReader head(*styl, size_t(size));
    SInt16 stored = head.s16();
    // The count field is 16 bits and the writer caps it at 32767, so from that number on it cannot
    // confirm the size and is not compared. Below it a mismatch means a damaged scrap.
    if (n <= 32766 && stored != n)
        return errAECorruptData;

    struct Entry {
        SInt32 offset;
        SteStyle style;
    };
    // Holding decoded copies means the raw pointer inside the reader is no longer used once
    // SteSetStyleRange starts changing the instance.
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (SInt32 i = 0; i < n; ++i) {
        Entry e {};
        e.offset = head.s32();
        head.s16(); // line height and ascent come from this machine's fonts
        head.s16();
        e.style.font = head.s16();
        e.style.face = head.u8();
        head.u8();
        e.style.size = head.s16();
        e.style.color.red = head.u16();
        e.style.color.green = head.u16();
        e.style.color.blue = head.u16();
        entries.push_back(e);
    }
    if (!head.ok())
        return errAECorruptData;
    for (SInt32 i = 0; i < n; ++i) {
        SInt64 from = SInt64(start) + entries[size_t(i)].offset;
        SInt64 to = i + 1 < n ? SInt64(start) + entries[size_t(i) + 1].offset : end;
        // Clamping keeps a scrap longer than the range from styling text outside it. With start
        // 100, end 110 and offsets 0, 4 and 12, the runs become 100-104 and 104-110, and the
        // third, 112-110, is skipped as empty.
        from = std::max<SInt64>(from, start);
        to = std::min<SInt64>(to, end);
        if (to <= from)
            continue;
        if (OSErr err = SteSetStyleRange(
                SInt32(from), SInt32(to), kSteModeFontFaceSizeColor, &entries[size_t(i)].style, inst);
            err != noErr)
            return err;
    }
    return noErr;
}

namespace {

// Gives the first and last run, both inclusive. The end offset is exclusive, hence end - 1;
// otherwise a range ending on a run boundary would take in the next run. An empty range yields the
// single run at start.
void RunSpan(SInt32 start, SInt32 end, const SteInstance* inst, SInt32* first, SInt32* last)
{
    *first = SteOffsetToRun(start, inst);
    *last = end > start ? SteOffsetToRun(end - 1, inst) : *first;
}

OSErr PutBytes(Handle h, const void* bytes, size_t n)
{
    SetHandleSize(h, Size(n));
    if (OSErr err = MemError(); err != noErr)
        return err;
    // The size has been set already, so an empty result needs no copy, and the source of an empty
    // vector may be null.
    if (n)
        std::memcpy(*h, bytes, n);
    return noErr;
}

// Expects a resolved range. At least one entry is written even for an empty range, because RunSpan
// then still names a run.
void WriteStyl(SInt32 start, SInt32 end, const SteInstance* inst, qb::ByteWriter& w)
{
    SInt32 first = 0, last = 0;
    RunSpan(start, end, inst, &first, &last);
    SInt32 n = last - first + 1;
    w.s16(SInt16(std::min<SInt32>(n, kSteMax16)));
    const SteRun* runs = SteStyleRunsOf(inst);
    const SteStyleEntry* table = SteStyleTableOf(inst);
    for (SInt32 i = first; i <= last; ++i) {
        const SteStyleEntry& e = table[runs[i].index];
        const SteStyle& s = e.m.style;
        // The first run may begin before the range: a run starting at 5 in a range starting at 8
        // would give -3 and is written as 0.
        w.s32(std::max<SInt32>(runs[i].start - start, 0));
        w.s16(e.m.lineHeight);
        w.s16(e.m.ascent);
        w.s16(s.font);
        w.u8(s.face);
        w.u8(0);
        w.s16(s.size);
        w.u16(s.color.red);
        w.u16(s.color.green);
        w.u16(s.color.blue);
    }
}

} // namespace

// Has to agree with what WriteStyl emits, since callers size the buffer for SteWriteStyleScrap by
// it. Three runs give 2 + 3 * 20 = 62 bytes.
SInt32 SteStyleScrapSize(SInt32 start, SInt32 end, const SteInstance* inst)
{
    SteResolveRange(&start, &end, inst);
    SInt32 first = 0, last = 0;
    RunSpan(start, end, inst, &first, &last);
    return 2 + kStylEntry * (last - first + 1);
}

// The buffer's size is not passed, so it must be allocated from SteStyleScrapSize with the same
// range, and the styles must not change in between.
void SteWriteStyleScrap(SInt32 start, SInt32 end, void* buffer, const SteInstance* inst)
{
    SteResolveRange(&start, &end, inst);
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    WriteStyl(start, end, inst, w);
    std::memcpy(buffer, bytes.data(), bytes.size());
}

OSErr SteWriteStyledTextRecord(SInt32 start, SInt32 end, Handle h, const SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    SteResolveRange(&start, &end, inst);
    std::vector<uint8_t> styl;
    qb::ByteWriter sw(styl);
    WriteStyl(start, end, inst, sw);
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    SInt32 t = end - start;
    w.s32(2);
    w.s32(0);
    w.u32(FourCC("ktxt"));
    w.u32(kSteFlavorText);
    w.s32(t);
    w.bytes(SteTextOf(inst) + start, size_t(t));
    // The stored length stays the real one and only the position of the next chunk is evened: 5
    // bytes of text are followed by one zero, which a reader must skip.
    if (t & 1)
        w.u8(0);
    w.u32(FourCC("ksty"));
    w.u32(kSteFlavorStyl);
    w.s32(SInt32(styl.size()));
    w.bytes(styl.data(), styl.size());
    return PutBytes(h, out.data(), out.size());
}

OSErr SteStreamRange(SInt32 start, SInt32 end, OSType flavor, UInt32 flags, Handle h, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    SteResolveRange(&start, &end, inst);
    if (end < start)
        return paramErr;
    switch (flavor) {
    case kSteFlavorText:
        return PutBytes(h, SteTextOf(inst) + start, size_t(end - start));
    case kSteFlavorStyl: {
        std::vector<uint8_t> bytes;
        qb::ByteWriter w(bytes);
        WriteStyl(start, end, inst, w);
        return PutBytes(h, bytes.data(), bytes.size());
    }
    case kSteFlavorStyledText:
        return SteWriteStyledTextRecord(start, end, h, inst);
    case kSteFlavorSoup:
        // Drops the bits above the low byte, which are meant for the "WEst" writer; that one
        // receives the flags whole.
        return SteWriteSoup(start, end, flags & kSteStreamFlagsForObjects, h, inst);
    case kSteFlavorStyleRuns:
        return SteWriteStyleRuns(start, end, h, inst);
    case kSteFlavorStyles:
        return SteWriteStyles(start, end, flags, h, inst);
    case kSteFlavorParaRuns:
        return SteWriteParaRuns(start, end, h, inst);
    case kSteFlavorRulers:
        return SteWriteRulers(start, end, h, inst);
    case kSteFlavorFontTable:
        return SteWriteFontTable(start, end, h, nullptr, inst);
    case kSteFlavorUnicode:
        return SteRangeToUnicode(start, end, h, kSteUnicodeUTF16, inst);
    case kSteFlavorUTF8:
        return SteRangeToUnicode(start, end, h, kSteUnicodeUTF8, inst);
    default:
        return badDragFlavorErr;
    }
}

// Stops at the first failure, with the handles before it already filled. Each call resolves the
// range for itself, so -1 works here as well.
OSErr SteCopyRangeAsScrap(SInt32 start, SInt32 end, Handle text, Handle styl, Handle soup, SteInstance* inst)
{
    if (text)
        if (OSErr err = SteStreamRange(start, end, kSteFlavorText, 0, text, inst); err != noErr)
            return err;
    if (styl)
        if (OSErr err = SteStreamRange(start, end, kSteFlavorStyl, 0, styl, inst); err != noErr)
            return err;
    if (soup)
        if (OSErr err = SteStreamRange(start, end, kSteFlavorSoup, kSteStreamForScrap, soup, inst);
            err != noErr)
            return err;
    return noErr;
}
