// SteStreamRange and the "TEXT", "styl" and "STXT" writers.
#include "textengine/flavors/ste_scrap.h"

#include "textengine/storage/lookups.h"
#include "textengine/flavors/ste_flavors.h"
#include "textengine/flavors/fonttable.h"
#include "textengine/storage/unicode.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Serves a range of the text in a requested flavor, writing plain text, style runs and the
// combined record itself and passing other flavors on. WriteStyl is the shared core: the size
// query, the buffer writer, the combined record and the "styl" flavor all depend on its layout.
// Ranges have to be resolved before they reach it, which each public entry point does, directly or
// through SteStreamRange. The instance is only read by the writers here, and their results go out
// through a handle or a caller's buffer.
constexpr SInt32 kStylEntry = 20;

// Both results are inclusive run indexes. Looking up end - 1 keeps a run that begins exactly at
// end out of the span, and an empty range still names the run at its start.
void RunSpan(SInt32 start, SInt32 end, const SteInstance* inst, SInt32* first, SInt32* last)
{
    *first = SteOffsetToRun(start, inst);
    *last = end > start ? SteOffsetToRun(end - 1, inst) : *first;
}

// Replaces the handle's contents. MemError is read straight after the resize, because copying into
// a block that failed to grow would write past it.
OSErr PutBytes(Handle h, const void* bytes, size_t n)
{
    SetHandleSize(h, Size(n));
    if (OSErr err = MemError(); err != noErr)
        return err;
    if (n)
        std::memcpy(*h, bytes, n);
    return noErr;
}

void WriteStyl(SInt32 start, SInt32 end, const SteInstance* inst, qb::ByteWriter& w)
{
    SInt32 first = 0, last = 0;
    RunSpan(start, end, inst, &first, &last);
    SInt32 n = last - first + 1;
    // The count field saturates at 32767 while all entries are still written, so a reader has to
    // take the true number of a longer list from the flavor's size.
    w.s16(SInt16(std::min<SInt32>(n, 32767)));
    const SteRun* runs = SteStyleRunsOf(inst);
    const SteStyleEntry* table = SteStyleTableOf(inst);
    for (SInt32 i = first; i <= last; ++i) {
        const SteStyleEntry& e = table[runs[i].index];
        const SteStyle& s = e.m.style;
        // A run that began before the range is reported from the range's start: run start 5 and
        // range start 8 give 0 instead of -3.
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

SInt32 SteStyleScrapSize(SInt32 start, SInt32 end, const SteInstance* inst)
{
    SteResolveRange(&start, &end, inst);
    SInt32 first = 0, last = 0;
    RunSpan(start, end, inst, &first, &last);
    // Mirrors WriteStyl, 2 bytes of count and 20 per run; a field added there must be counted
    // here, or SteWriteStyleScrap overruns its buffer.
    return 2 + kStylEntry * (last - first + 1);
}

void SteWriteStyleScrap(SInt32 start, SInt32 end, void* buffer, const SteInstance* inst)
{
    SteResolveRange(&start, &end, inst);
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    WriteStyl(start, end, inst, w);
    std::memcpy(buffer, bytes.data(), bytes.size());
}

// The style part is built first because its length goes in front of its bytes.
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
    // Evens the start of the style chunk; the text length written above does not include this
    // byte.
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
    // Each end is replaced on its own, so -1 can be combined with an explicit offset. This comes
    // before the clamp, which would otherwise turn -1 into 0.
    if (start == -1)
        start = inst->selStart;
    if (end == -1)
        end = inst->selEnd;
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, 0, inst->textLength);
    // Tested after clamping: with 120 characters, a range 200 to 150 becomes 120 to 120 and counts
    // as empty, while 50 to 20 is refused.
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
        // Objects see just the low byte of the flags, whereas the "WEst" writer below gets them
        // all, including the bit that asks for object data.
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

// Null handles mark flavors that are not wanted. An error ends the copying, leaving later handles
// untouched.
OSErr SteCopyRangeAsScrap(SInt32 start, SInt32 end, Handle text, Handle styl, Handle soup, SteInstance* inst)
{
    if (text)
        if (OSErr err = SteStreamRange(start, end, kSteFlavorText, 0, text, inst); err != noErr)
            return err;
    if (styl)
        if (OSErr err = SteStreamRange(start, end, kSteFlavorStyl, 0, styl, inst); err != noErr)
            return err;
    if (soup)
        if (OSErr err = SteStreamRange(start, end, kSteFlavorSoup, kSteStreamForScrap, soup, inst); err != noErr)
            return err;
    return noErr;
}
