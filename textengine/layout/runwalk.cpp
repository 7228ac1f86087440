// The walk over the style runs of lines, and saving and restoring a port's drawing state.
#include "textengine/layout/runwalk.h"

#include "textengine/instance/memory.h"
#include "textengine/layout/layout.h"
#include "textengine/layout/metrics.h"
#include "textengine/storage/lookups.h"

#include "platform/fonts/fonts.h"
#include "platform/fonts/script.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/case.h"

#include <algorithm>
#include <cstring>

// The walk cuts the requested lines into portions, one for each style run on each line, and hands
// them to a callback with the port already set to the portion's style and its text already
// case-converted. Callbacks therefore measure or draw without setting up fonts themselves. The
// text and line handles are locked and the port's state saved around the walk, and both are put
// back at its end.
void SteSavePortState(GrafPtr port, SteSavedPortState* state)
{
    GetPort(&state->port);
    state->portSet = port ? port : state->port;
    if (!state->portSet)
        return;
    SetPort(state->portSet);
    GetPenState(&state->pen);
    state->font = state->portSet->txFont;
    state->face = state->portSet->txFace;
    state->size = state->portSet->txSize;
    state->textMode = state->portSet->txMode;
    GetForeColor(&state->foreColor);
    GetBackColor(&state->backColor);
    PenNormal();
    TextMode(srcOr);
}

void SteRestorePortState(const SteSavedPortState* state)
{
    if (state->portSet) {
        SetPort(state->portSet);
        SetPenState(&state->pen);
        TextFont(state->font);
        TextFace(state->face);
        TextSize(state->size);
        TextMode(state->textMode);
        RGBForeColor(&state->foreColor);
        RGBBackColor(&state->backColor);
    }
    // The settings go back into the port they were taken from before the port that was current
    // earlier returns.
    SetPort(state->port);
}

void SteUseStyleInPort(const SteStyle& style)
{
    TextFont(SteResolveFont(style.font));
    TextFace(style.face);
    TextSize(style.size);
}

// The copy of the original bytes is made first, since conversion overwrites the text itself. A
// true result obliges the caller to call SteRestoreCase with the same length.
bool SteConvertCaseInPlace(const SteStyle& style, Ptr text, SInt32 length, Handle* saved)
{
    *saved = nullptr;
    UInt8 caseBits = style.extBits & (kSteExtSmallCaps | kSteExtAllCaps | kSteExtLowerCase);
    if (!caseBits || length <= 0)
        return false;
    // Without memory for the copy the run is measured as it stands.
    if (PtrToHand(text, saved, length) != noErr) {
        *saved = nullptr;
        return false;
    }
    // The case calls take a 16-bit length, so in a longer run only the first kSteMax16 bytes are
    // converted; the copy still covers the whole run.
    SInt16 n = SInt16(std::min<SInt32>(length, kSteMax16));
    if (caseBits & (kSteExtSmallCaps | kSteExtAllCaps))
        UppercaseText(text, n, smRoman);
    else
        LowercaseText(text, n, smRoman);
    return true;
}

void SteRestoreCase(Ptr text, SInt32 length, Handle* saved)
{
    if (*saved) {
        std::memcpy(text, **saved, size_t(length));
        DisposeHandle(*saved);
        *saved = nullptr;
    }
}

void SteForEachRun(SInt32 firstLine, SInt32 lastLine, SteRunPortionProc proc, void* context, SteView* view)
{
    if (!view)
        return;
    SteInstance* inst = view->owner;
    firstLine = std::clamp<SInt32>(firstLine, 0, inst->lineCount - 1);
    lastLine = std::clamp<SInt32>(lastLine, 0, inst->lineCount - 1);
    // Portions carry bare pointers into the text and the lines, so both blocks must stay put while
    // callbacks run.
    Boolean textLocked = SteSetHandleLock(inst->text, true);
    Boolean linesLocked = SteSetHandleLock(inst->lines, true);
    SteSavedPortState saved;
    SteSavePortState(view->port, &saved);
    bool showHidden = SteHasFeature(inst, kSteFeatureShowHidden);

    for (SInt32 li = firstLine; li <= lastLine; ++li) {
        const SteLine* lines = SteLinesOf(inst);
        SInt32 lineStart = lines[li].start;
        SInt32 lineEnd = lines[li + 1].start;
        const SteRuler& ruler = SteRulerAt(lineStart, inst);
        SInt32 firstRun = SteOffsetToRun(lineStart, inst);
        // The byte at lineEnd belongs to the next line, so the last run is found from the byte
        // before it. An empty line still yields one portion, of length 0.
        SInt32 lastRun = lineEnd > lineStart ? SteOffsetToRun(lineEnd - 1, inst) : firstRun;
        SInt32 previousIndex = -1;
        for (SInt32 r = firstRun; r <= lastRun; ++r) {
            const SteRun* runs = SteStyleRunsOf(inst);
            const SteStyleEntry& entry = SteStyleTableOf(inst)[runs[r].index];
            // Neighbouring runs with the same style entry need no new port setup.
            if (runs[r].index != previousIndex) {
                SteUseStyleInPort(entry.m.style);
                previousIndex = runs[r].index;
            }
            SInt32 start = std::max(runs[r].start, lineStart);
            SInt32 end = std::min(runs[r + 1].start, lineEnd);
            SInt32 length = std::max<SInt32>(end - start, 0);
            // Hidden runs are still handed on, with length 0, so the callback sees the first and
            // last marks of every line it walks through.
            if ((entry.m.style.extBits & kSteExtHidden) && !showHidden)
                length = 0;
            StePortion p;
            p.lineIndex = li;
            p.line = &lines[li];
            p.lineStart = lineStart;
            p.lineEnd = lineEnd;
            p.style = &entry.m;
            p.ruler = &ruler;
            p.text = reinterpret_cast<Ptr>(SteTextOf(inst) + start);
            p.start = start;
            p.length = length;
            p.runPosition = firstRun == lastRun ? onlyStyleRun
                : r == firstRun                 ? leftStyleRun
                : r == lastRun                  ? rightStyleRun
                                                : middleStyleRun;
            p.first = r == firstRun;
            p.last = r == lastRun;
            Handle caseCopy = nullptr;
            // The text is changed only while the callback runs and is restored before a stop is
            // acted on.
            bool converted = SteConvertCaseInPlace(entry.m.style, p.text, length, &caseCopy);
            Boolean stop = proc(p, inst, view, context);
            if (converted)
                SteRestoreCase(p.text, length, &caseCopy);
            // This leaves only the loop over the runs; the walk goes on with the next line.
            if (stop)
                break;
        }
    }

    SteRestorePortState(&saved);
    SteSetHandleLock(inst->lines, linesLocked);
    SteSetHandleLock(inst->text, textLocked);
}
