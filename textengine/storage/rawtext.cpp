// Raw insertion and deletion of bytes: the text, the line records, the style runs, the
// paragraph runs, the CR count and the embedded objects move together.
#include "textengine/storage/rawtext.h"

#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/runs.h"

#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Shifts the starts of entries [from, count] (the sentinel included) of an array of records
// whose first field is the start offset.
template <class T> void ShiftStarts(T* a, SInt32 from, SInt32 count, SInt32 delta)
{
    for (SInt32 i = std::max<SInt32>(from, 0); i <= count; ++i)
        a[i].start += delta;
}

bool TextEndsWithCR(const SteInstance* inst)
{
    return inst->textLength > 0 && SteTextOf(inst)[inst->textLength - 1] == kSteCR;
}

// The first paragraph start at or after offset in the current text (the text length if none).
SInt32 NextParagraphStart(SInt32 offset, const SteInstance* inst)
{
    if (offset <= 0)
        return 0;
    const UInt8* t = SteTextOf(inst);
    if (t[offset - 1] == kSteCR)
        return offset;
    const void* cr = std::memchr(t + offset, kSteCR, size_t(inst->textLength - offset));
    return cr ? SInt32(static_cast<const UInt8*>(cr) - t) + 1 : inst->textLength;
}

} // namespace

void SteShiftStyleRuns(SInt32 fromIndex, SInt32 delta, SteInstance* inst)
{
    ShiftStarts(SteStyleRunsOf(inst), fromIndex, inst->styleRunCount, delta);
}

void SteShiftParaRuns(SInt32 fromIndex, SInt32 delta, SteInstance* inst)
{
    ShiftStarts(SteParaRunsOf(inst), fromIndex, inst->paraRunCount, delta);
}

void SteShiftLines(SInt32 fromIndex, SInt32 delta, SteInstance* inst)
{
    ShiftStarts(SteLinesOf(inst), fromIndex, inst->lineCount, delta);
}

void SteShiftObjects(SInt32 offset, SInt32 delta, SteInstance* inst)
{
    // Walked backwards from the sentinel: only the objects at or after the offset move.
    for (SteObject* o = inst->lastObject; o && o->offset >= offset; o = o->prev)
        o->offset += delta;
}

// Line records that began in (start, end] go; the later ones move back. Old offsets; the text
// length is already the new one.
void SteDeleteLinesInRange(SInt32 start, SInt32 end, SteInstance* inst)
{
    SInt32 n = end - start;
    SteLine* lines = SteLinesOf(inst);
    SInt32 i0 = 1;
    while (i0 < inst->lineCount && lines[i0].start <= start)
        ++i0;
    SInt32 i1 = i0;
    while (i1 < inst->lineCount && lines[i1].start <= end)
        ++i1;
    if (i1 > i0) {
        std::memmove(lines + i0, lines + i1, size_t(inst->lineCount + 1 - i1) * sizeof(SteLine));
        inst->lineCount -= i1 - i0;
        SetHandleSize(inst->lines, Size((inst->lineCount + 1) * sizeof(SteLine)));
        lines = SteLinesOf(inst);
    }
    for (SInt32 i = i0; i < inst->lineCount; ++i)
        lines[i].start -= n;
    lines[inst->lineCount].start = inst->textLength;
}

// Old offsets in the runs; the text (and its length) is already the new one.
void SteDeleteStyleRunsInRange(SInt32 start, SInt32 end, SteInstance* inst)
{
    SInt32 n = end - start;
    SteRun* runs = SteStyleRunsOf(inst);
    SInt32 count = inst->styleRunCount;
    SInt32 lo = 0;
    while (lo < count && runs[lo].start < start)
        ++lo;
    SInt32 hi = lo; // the first run that starts after the range end
    while (hi < count && runs[hi].start <= end)
        ++hi;
    // Runs lo..hi-1 start inside [start, end]; only the last of them (which holds the end)
    // keeps bytes, from the range start on.
    for (SInt32 k = hi - 2; k >= lo; --k)
        SteRemoveStyleRun(k, inst);
    SInt32 survivor = hi > lo ? lo : -1;
    runs = SteStyleRunsOf(inst);
    if (survivor >= 0) {
        runs[survivor].start = start;
        SteShiftStyleRuns(survivor + 1, -n, inst);
    } else {
        SteShiftStyleRuns(lo, -n, inst);
    }
    runs = SteStyleRunsOf(inst);
    if (survivor > 0 && runs[survivor].start >= inst->textLength) {
        SteRemoveStyleRun(survivor, inst); // holds no bytes at the text's end
        survivor = -1;
    }
    runs = SteStyleRunsOf(inst);
    SInt32 junction = survivor >= 0 ? survivor : lo;
    if (junction > 0 && junction < inst->styleRunCount && runs[junction].index == runs[junction - 1].index)
        SteRemoveStyleRun(junction, inst);
    SteStyleRunsOf(inst)[inst->styleRunCount].start = inst->textLength + 1;
}

void SteDeleteParaRunsInRange(SInt32 start, SInt32 end, SteInstance* inst)
{
    SInt32 n = end - start;
    SteRun* runs = SteParaRunsOf(inst);
    SInt32 count = inst->paraRunCount;
    SInt32 lo = 0;
    while (lo < count && runs[lo].start < start)
        ++lo;
    SInt32 hi = lo;
    while (hi < count && runs[hi].start <= end)
        ++hi;
    for (SInt32 k = hi - 2; k >= lo; --k)
        SteRemoveParaRun(k, inst);
    SInt32 survivor = hi > lo ? lo : -1;
    runs = SteParaRunsOf(inst);
    SteShiftParaRuns(survivor >= 0 ? survivor + 1 : lo, -n, inst);
    if (survivor >= 0) {
        // It starts at the next paragraph start, or goes when the next run is already there.
        runs = SteParaRunsOf(inst);
        SInt32 at = survivor == 0 ? 0 : NextParagraphStart(start, inst);
        if (survivor + 1 < inst->paraRunCount && runs[survivor + 1].start <= at)
            SteRemoveParaRun(survivor, inst);
        else
            runs[survivor].start = at;
    }
    runs = SteParaRunsOf(inst);
    SInt32 last = inst->paraRunCount - 1;
    if (last > 0 && runs[last].start >= inst->textLength && !TextEndsWithCR(inst))
        SteRemoveParaRun(last, inst);
    // Neighbours that meet at the deletion and share a ruler become one run.
    SInt32 k = std::max<SInt32>(SteOffsetToParaRun(start, inst), 1);
    for (SInt32 stop = k + 1; k <= stop && k < inst->paraRunCount; ++k) {
        runs = SteParaRunsOf(inst);
        if (runs[k].index == runs[k - 1].index) {
            SteRemoveParaRun(k, inst);
            break;
        }
    }
    SteParaRunsOf(inst)[inst->paraRunCount].start = inst->textLength + 1;
}

OSErr SteInsertRaw(SInt32 offset, const void* bytes, SInt32 length, SteInstance* inst)
{
    if (length <= 0)
        return noErr;
    offset = std::clamp<SInt32>(offset, 0, inst->textLength);
    SInt32 line = SteOffsetToLine(offset, inst);
    SInt32 styleRun = SteOffsetToRun(std::max<SInt32>(offset - 1, 0), inst);
    SInt32 paraRun = SteOffsetToParaRun(offset, inst);
    if (OSErr err = SteSpliceHandle(inst->text, bytes, length, offset); err != noErr)
        return err;
    SteShiftLines(line + 1, length, inst);
    SteShiftStyleRuns(styleRun + 1, length, inst);
    SteShiftParaRuns(paraRun + 1, length, inst);
    inst->textLength += length;
    inst->crCount += SteCountCRs(SteTextOf(inst) + offset, length);
    if (inst->relayoutEnd >= offset)
        inst->relayoutEnd += length;
    SteShiftObjects(offset, length, inst);

    inst->typingStyle.style.object = nullptr;
    OSErr err = noErr;
    if (inst->state & kSteStateTypingValid) {
        err = SteSetStyleRange(offset, offset + length, kSteModeAll, &inst->typingStyle.style, inst);
    } else {
        SteStyle none;
        err = SteSetStyleRange(offset, offset + length, kSteModeObject, &none, inst);
    }
    if (inst->hooks.textChanged)
        inst->hooks.textChanged(offset, length, inst);
    return err;
}

OSErr SteDeleteRaw(SInt32 start, SInt32 end, SteInstance* inst)
{
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, start, inst->textLength);
    if (start >= end)
        return noErr;
    const SteStyleEntry& at = SteStyleEntryAt(start, inst);
    inst->typingStyle.lineHeight = at.m.lineHeight;
    inst->typingStyle.ascent = at.m.ascent;
    inst->typingStyle.style = at.m.style;
    inst->typingStyle.style.object = nullptr;
    inst->state |= kSteStateTypingValid;

    if (end == inst->textLength) {
        // The run left at the text's end must not keep pointing to a deleted object.
        SteObject* object = SteStyleEntryAt(inst->textLength - 1, inst).m.style.object;
        if (object) {
            SteStyle none;
            if (OSErr err
                = SteSetStyleRange(inst->textLength - 1, inst->textLength, kSteModeObject, &none, inst);
                err != noErr)
                return err;
        }
    }

    SInt32 n = end - start;
    SInt32 crs = SteCountCRs(SteTextOf(inst) + start, n);
    if (OSErr err = SteSpliceHandle(inst->text, nullptr, -n, start); err != noErr)
        return err;
    inst->textLength -= n;
    inst->crCount -= crs;
    if (inst->relayoutEnd > start)
        inst->relayoutEnd = std::max(start, inst->relayoutEnd - n);
    if (crs > 0) {
        // Paragraphs joined: the lines after the deletion may now have another ruler.
        const void* cr = std::memchr(SteTextOf(inst) + start, kSteCR, size_t(inst->textLength - start));
        SInt32 paraEnd = cr ? SInt32(static_cast<const UInt8*>(cr) - SteTextOf(inst)) + 1 : inst->textLength;
        inst->relayoutEnd = std::max(inst->relayoutEnd, paraEnd);
    }
    SteDeleteLinesInRange(start, end, inst);
    SteDeleteStyleRunsInRange(start, end, inst);
    SteDeleteParaRunsInRange(start, end, inst);
    SteShiftObjects(start, -n, inst);
    inst->selStart = std::min(inst->selStart, inst->textLength);
    inst->selEnd = std::min(inst->selEnd, inst->textLength);
    if (inst->hooks.textChanged)
        inst->hooks.textChanged(start, -n, inst);
    return noErr;
}
