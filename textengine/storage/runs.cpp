// Editing the style-run and paragraph-run arrays with their reference counts, and merging a
// style or ruler into every run of a range (splitting and joining runs as needed).
#include "textengine/storage/runs.h"

#include "textengine/attributes/continuous.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/tables.h"
#include "textengine/storage/words.h"

#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>

namespace {

OSErr InsertRun(Handle runs, SInt32* count, SInt32 afterIndex, SInt32 start, SInt32 index)
{
    SetHandleSize(runs, Size((*count + 2) * sizeof(SteRun)));
    if (OSErr err = MemError(); err != noErr)
        return err;
    SteRun* r = SteArray<SteRun>(runs);
    SInt32 at = afterIndex + 1;
    std::memmove(r + at + 1, r + at, size_t(*count + 1 - at) * sizeof(SteRun));
    r[at] = { start, index };
    ++*count;
    return noErr;
}

void RemoveRun(Handle runs, SInt32* count, SInt32 index)
{
    SteRun* r = SteArray<SteRun>(runs);
    std::memmove(r + index, r + index + 1, size_t(*count - index) * sizeof(SteRun));
    --*count;
    SetHandleSize(runs, Size((*count + 1) * sizeof(SteRun)));
}

// Drops one reference to a style entry; its object goes with the last run that used it.
void ReleaseStyle(SInt32 index, SteObject* keep, SteInstance* inst)
{
    SteStyleEntry& e = SteStyleTableOf(inst)[index];
    --e.refCount;
    if (e.refCount <= 0) {
        e.refCount = 0;
        if (SteObject* object = e.m.style.object) {
            e.m.style.object = nullptr;
            if (object != keep)
                SteDisposeObject(object);
        }
    }
}

} // namespace

OSErr SteInsertStyleRun(SInt32 afterIndex, SInt32 start, SInt32 styleIndex, SteInstance* inst)
{
    OSErr err = InsertRun(inst->styleRuns, &inst->styleRunCount, afterIndex, start, styleIndex);
    if (err == noErr)
        ++SteStyleTableOf(inst)[styleIndex].refCount;
    return err;
}

void SteRemoveStyleRun(SInt32 index, SteInstance* inst)
{
    SInt32 style = SteStyleRunsOf(inst)[index].index;
    RemoveRun(inst->styleRuns, &inst->styleRunCount, index);
    ReleaseStyle(style, nullptr, inst);
}

void SteSetRunStyleIndex(SInt32 runIndex, SInt32 styleIndex, Boolean keepObject, SteInstance* inst)
{
    SteRun& run = SteStyleRunsOf(inst)[runIndex];
    SInt32 old = run.index;
    if (old == styleIndex)
        return;
    run.index = styleIndex;
    ++SteStyleTableOf(inst)[styleIndex].refCount;
    SteObject* oldObject = SteStyleTableOf(inst)[old].m.style.object;
    SteObject* newObject = SteStyleTableOf(inst)[styleIndex].m.style.object;
    // The old object stays when kept, or when the new style holds it too.
    bool keep = keepObject || oldObject == newObject;
    SteStyleEntry& e = SteStyleTableOf(inst)[old];
    if (--e.refCount <= 0) {
        e.refCount = 0;
        // A kept object stays in its entry: the run split off after this one takes it back.
        if (oldObject && !keep) {
            e.m.style.object = nullptr;
            SteDisposeObject(oldObject);
        }
    }
}

OSErr SteInsertParaRun(SInt32 afterIndex, SInt32 start, SInt32 rulerIndex, SteInstance* inst)
{
    OSErr err = InsertRun(inst->paraRuns, &inst->paraRunCount, afterIndex, start, rulerIndex);
    if (err == noErr)
        ++SteRulerTableOf(inst)[rulerIndex].refCount;
    return err;
}

void SteRemoveParaRun(SInt32 index, SteInstance* inst)
{
    SInt32 ruler = SteParaRunsOf(inst)[index].index;
    RemoveRun(inst->paraRuns, &inst->paraRunCount, index);
    SteRulerEntry& e = SteRulerTableOf(inst)[ruler];
    e.refCount = std::max<SInt32>(e.refCount - 1, 0);
}

void SteSetParaRunRulerIndex(SInt32 runIndex, SInt32 rulerIndex, SteInstance* inst)
{
    SteRun& run = SteParaRunsOf(inst)[runIndex];
    if (run.index == rulerIndex)
        return;
    SteRulerEntry& old = SteRulerTableOf(inst)[run.index];
    old.refCount = std::max<SInt32>(old.refCount - 1, 0);
    run.index = rulerIndex;
    ++SteRulerTableOf(inst)[rulerIndex].refCount;
}

namespace {

// The walk shared by styles and rulers: merge into each run of [start, end), split the runs at
// the range's ends and join neighbours that end up with the same entry (also inside the range,
// where runs of different entries may become equal).
template <class Ops> OSErr MergeOverRuns(SInt32 start, SInt32 end, Ops& ops, SteInstance* inst)
{
    SInt32 r = ops.runAt(start);
    for (;;) {
        SteRun* runs = ops.runs();
        SInt32 runStart = runs[r].start;
        SInt32 runEnd = std::min(runs[r + 1].start, inst->textLength);
        SInt32 oldIndex = runs[r].index;
        SInt32 newIndex = 0;
        if (OSErr err = ops.merged(oldIndex, &newIndex); err != noErr)
            return err;
        runs = ops.runs();
        if (runStart >= start && r > 0 && runs[r - 1].index == newIndex) {
            if (runEnd > end && oldIndex != newIndex) {
                // The previous run grows over the range; the rest keeps its entry.
                runs[r].start = end;
                return noErr;
            }
            ops.remove(r); // the whole run joins the previous one
            --r;
        } else if (newIndex != oldIndex) {
            if (runStart < start) {
                if (OSErr err = ops.insert(r, start, newIndex); err != noErr)
                    return err;
                ++r;
            } else {
                ops.setIndex(r, newIndex, runEnd > end);
            }
            if (runEnd > end) {
                if (OSErr err = ops.insert(r, end, oldIndex); err != noErr)
                    return err;
                return noErr;
            }
        }
        if (runEnd >= end) {
            runs = ops.runs();
            if (runEnd == end && r + 1 < ops.count() && runs[r + 1].index == runs[r].index)
                ops.remove(r + 1);
            return noErr;
        }
        ++r;
    }
}

struct StyleOps {
    SteInstance* inst;
    const SteStyle* given;
    UInt32 mode;
    Style continuousFace;
    SteRun* runs() { return SteStyleRunsOf(inst); }
    SInt32 count() { return inst->styleRunCount; }
    SInt32 runAt(SInt32 offset) { return SteOffsetToRun(offset, inst); }
    OSErr merged(SInt32 oldIndex, SInt32* newIndex)
    {
        SteStyle copy = SteStyleTableOf(inst)[oldIndex].m.style;
        SteMergeStyle(given, &copy, continuousFace, mode);
        return SteFindOrAddStyle(&copy, newIndex, inst);
    }
    void remove(SInt32 r) { SteRemoveStyleRun(r, inst); }
    OSErr insert(SInt32 after, SInt32 start, SInt32 index)
    {
        return SteInsertStyleRun(after, start, index, inst);
    }
    void setIndex(SInt32 r, SInt32 index, bool keepObject)
    {
        SteSetRunStyleIndex(r, index, keepObject, inst);
    }
};

struct RulerOps {
    SteInstance* inst;
    const SteRuler* given;
    UInt32 mask;
    SteRun* runs() { return SteParaRunsOf(inst); }
    SInt32 count() { return inst->paraRunCount; }
    SInt32 runAt(SInt32 offset) { return SteOffsetToParaRun(offset, inst); }
    OSErr merged(SInt32 oldIndex, SInt32* newIndex)
    {
        SteRuler copy = SteRulerTableOf(inst)[oldIndex].ruler;
        SteMergeRuler(given, &copy, mask);
        return SteFindOrAddRuler(&copy, newIndex, inst);
    }
    void remove(SInt32 r) { SteRemoveParaRun(r, inst); }
    OSErr insert(SInt32 after, SInt32 start, SInt32 index)
    {
        return SteInsertParaRun(after, start, index, inst);
    }
    void setIndex(SInt32 r, SInt32 index, bool) { SteSetParaRunRulerIndex(r, index, inst); }
};

} // namespace

OSErr SteSetStyleRange(SInt32 start, SInt32 end, UInt32 mode, const SteStyle* style, SteInstance* inst)
{
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, start, inst->textLength);
    // An empty range styles nothing, except the one run of an empty text.
    if (start == end && inst->textLength > 0)
        return noErr;
    Style continuousFace = 0;
    if (mode & kSteModeToggleFace) {
        UInt16 m = kSteModeFace;
        SteStyle s;
        SteContinuousStyleRange(start, end, &m, &s, inst);
        continuousFace = s.face;
    }
    StyleOps ops { inst, style, mode, continuousFace };
    return MergeOverRuns(start, end, ops, inst);
}

OSErr SteSetRulerRange(SInt32 start, SInt32 end, UInt32 mask, const SteRuler* ruler, SteInstance* inst)
{
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, start, inst->textLength);
    SteParagraphBounds(&start, &end, inst);
    inst->relayoutEnd = std::max(inst->relayoutEnd, end);
    RulerOps ops { inst, ruler, mask };
    return MergeOverRuns(start, end, ops, inst);
}
