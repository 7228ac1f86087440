// Lines, runs and paragraphs by offset and index; the text, the selection and the views.
#include "textengine/storage/lookups.h"

#include "textengine/display/drawing.h"
#include "textengine/display/redraw.h"

#include "platform/fonts/script.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <cstring>

// Answers questions about an instance from its line, style run and paragraph run tables, and holds
// the accessors for text, selection and views. Offsets and pixels go through this search to an
// index, and the index leads to a table entry; runs hold an index into a table of styles or
// rulers. Every table needs one closing entry after its last item, because an item ends where the
// next begins. Most range calls clamp a bad index, whereas the two ByIndex calls refuse it.
SInt32 SteBisect(const SInt32* starts, size_t stride, SInt32 n, SInt32 key)
{
    // Steps by bytes, so the same search can read one field out of larger records, such as start
    // or origin in SteLine.
    auto at = [&](SInt32 i) {
        return *reinterpret_cast<const SInt32*>(reinterpret_cast<const char*>(starts) + i * stride);
    };
    // With starts 0, 10, 20 and a closing 30, key 25 first tries item 1, moves right and returns
    // 2. Of several items with the same start, the last is found. The starts must not decrease.
    SInt32 lo = 0, hi = n, mid = 0;
    while (lo < hi) {
        mid = (lo + hi) / 2;
        if (key < at(mid))
            hi = mid;
        else if (key < at(mid + 1))
            return mid;
        else
            lo = mid + 1;
    }
    // A key before the first start ends at 0 and one past the closing entry at n - 1. An empty
    // table gives 0 without being read.
    return std::clamp<SInt32>(mid, 0, std::max<SInt32>(n - 1, 0));
}

namespace {

SInt32 ClampIndex(SInt32 index, SInt32 count)
{
    // The inner max keeps the upper bound from dropping below 0 when count is 0, which std::clamp
    // does not allow. Callers then read entry 0, which must exist.
    return std::clamp<SInt32>(index, 0, std::max<SInt32>(count - 1, 0));
}

const SteView* Current(const SteInstance* inst) { return inst->currentView; }

void FillShortInfo(const SteRunInfo& r, SteShortRunInfo* out)
{
    out->start = r.start;
    out->end = r.end;
    out->lineHeight = r.lineHeight;
    out->ascent = r.ascent;
    out->font = r.style.font;
    out->face = r.style.face;
    out->flags = r.style.flags;
    out->size = r.style.size;
    out->color = r.style.color;
    out->object = r.style.object;
}

void FillParagraphInfo(const SteRulerInfo& r, SteParagraphInfo* out)
{
    *out = SteParagraphInfo {};
    out->start = r.start;
    out->end = r.end;
    out->justification = r.ruler.justification;
    out->direction = r.ruler.direction;
    out->spare = r.ruler.spare;
    out->border = r.ruler.border;
    out->leftIndent = r.ruler.leftIndent;
    out->rightIndent = r.ruler.rightIndent;
    out->firstIndent = r.ruler.firstIndent;
    // An absolute leading is reported as 0 and its flag is not passed on, so 0 here does not prove
    // that the ruler has no leading.
    out->leading = (r.ruler.flags & kSteLeadingAbsolute) ? 0 : r.ruler.leading;
    out->spaceBefore = r.ruler.spaceBefore;
    out->spaceAfter = r.ruler.spaceAfter;
}

} // namespace

// ---- Lines ----

SInt32 SteOffsetToLine(SInt32 offset, const SteInstance* inst)
{
    return SteBisect(&SteLinesOf(inst)->start, sizeof(SteLine), inst->lineCount, offset);
}

SInt32 SteCountLines(const SteInstance* inst) { return inst->lineCount; }

void SteGetLineRange(SInt32 index, SInt32* start, SInt32* end, const SteInstance* inst)
{
    index = ClampIndex(index, inst->lineCount);
    const SteLine* lines = SteLinesOf(inst);
    if (start)
        *start = lines[index].start;
    if (end)
        *end = lines[index + 1].start;
}

SInt16 SteGetLineAscent(SInt32 index, const SteInstance* inst)
{
    // The ascent field also carries the paragraph start flag, which has to be masked off to get
    // the number.
    return SInt16(SteLinesOf(inst)[ClampIndex(index, inst->lineCount)].ascent & ~kSteLineParaStart);
}

SInt32 SteGetLineWidth(SInt32 index, const SteInstance* inst)
{
    const SteView* view = Current(inst);
    if (!view)
        return 0;
    // The slop is the unused part of the line: a destination 500 wide with a slop of 120 gives
    // 380.
    return view->destRect.right - view->destRect.left
        - SteLinesOf(inst)[ClampIndex(index, inst->lineCount)].slop;
}

SInt32 SteGetMaxLineWidth(const SteInstance* inst) { return inst->widestLine; }

SInt32 StePixelToLine(SInt32 v, const SteInstance* inst)
{
    // Searches the lines' origins in place of their starts. A position above the text gives the
    // first line, one below it the last.
    return SteBisect(&SteLinesOf(inst)->origin, sizeof(SteLine), inst->lineCount, v);
}

SInt32 SteGetHeight(SInt32 fromLine, SInt32 toLine, const SteInstance* inst)
{
    fromLine = std::clamp<SInt32>(fromLine, 0, inst->lineCount);
    toLine = std::clamp<SInt32>(toLine, 0, inst->lineCount);
    if (fromLine > toLine)
        std::swap(fromLine, toLine);
    const SteLine* lines = SteLinesOf(inst);
    return lines[toLine].origin - lines[fromLine].origin;
}

// ---- Style runs ----

SInt32 SteOffsetToRun(SInt32 offset, const SteInstance* inst)
{
    return SteBisect(&SteStyleRunsOf(inst)->start, sizeof(SteRun), inst->styleRunCount, offset);
}

SInt32 SteCountRuns(const SteInstance* inst) { return inst->styleRunCount; }

void SteGetRunRange(SInt32 index, SInt32* start, SInt32* end, const SteInstance* inst)
{
    index = ClampIndex(index, inst->styleRunCount);
    const SteRun* runs = SteStyleRunsOf(inst);
    if (start)
        *start = runs[index].start;
    // Held to the text length, unlike the end in SteGetRunInfoByIndex, which is the next start as
    // stored.
    if (end)
        *end = std::min(runs[index + 1].start, inst->textLength);
}

OSErr SteGetRunInfoByIndex(SInt32 index, SteRunInfo* info, const SteInstance* inst)
{
    // Nothing is written to info on an error, so a caller that ignores the result has to pass a
    // valid index.
    if (index < 0 || index >= inst->styleRunCount)
        return paramErr;
    const SteRun* runs = SteStyleRunsOf(inst);
    const SteStyleEntry& e = SteStyleTableOf(inst)[runs[index].index];
    info->start = runs[index].start;
    info->end = runs[index + 1].start;
    info->lineHeight = e.m.lineHeight;
    info->ascent = e.m.ascent;
    info->style = e.m.style;
    return noErr;
}

void SteGetRunInfoAt(SInt32 offset, SteRunInfo* info, const SteInstance* inst)
{
    // The search returns an index inside the table as long as there is at least one run, so the
    // result is not checked.
    SteGetRunInfoByIndex(SteOffsetToRun(offset, inst), info, inst);
}

void SteGetRunInfo(SInt32 offset, SteShortRunInfo* info, const SteInstance* inst)
{
    // An offset of -1 stands for the start of the selection here, but not in SteGetRunInfoAt.
    offset = SteResolveOffset(offset, inst);
    SteRunInfo r;
    SteGetRunInfoAt(offset, &r, inst);
    FillShortInfo(r, info);
}

void SteGetIndexedRunInfo(SInt32 index, SteShortRunInfo* info, const SteInstance* inst)
{
    SteRunInfo r;
    SteGetRunInfoByIndex(ClampIndex(index, inst->styleRunCount), &r, inst);
    FillShortInfo(r, info);
}

SInt16 SteIsRunRightToLeft(SInt32 index, const SteInstance* inst)
{
    index = ClampIndex(index, inst->styleRunCount);
    const SteStyleEntry& e = SteStyleTableOf(inst)[SteStyleRunsOf(inst)[index].index];
    return (e.m.style.flags & kSteFlagRightToLeft) ? 1 : 0;
}

SInt16 SteGetDirectionAt(SInt32 offset, const SteInstance* inst)
{
    offset = SteResolveOffset(offset, inst);
    // No run covers the end of the text or anything beyond, so the system direction answers there.
    if (offset < 0 || offset >= inst->textLength)
        return GetSysDirection() ? 1 : 0;
    return SteIsRunRightToLeft(SteOffsetToRun(offset, inst), inst);
}

const SteStyleEntry& SteStyleEntryAt(SInt32 offset, const SteInstance* inst)
{
    // The reference points into the style table itself and should not be kept across changes to
    // it.
    return SteStyleTableOf(inst)[SteStyleRunsOf(inst)[SteOffsetToRun(offset, inst)].index];
}

// ---- Paragraph runs ----

SInt32 SteOffsetToParaRun(SInt32 offset, const SteInstance* inst)
{
    return SteBisect(&SteParaRunsOf(inst)->start, sizeof(SteRun), inst->paraRunCount, offset);
}

SInt32 SteCountParaRuns(const SteInstance* inst) { return inst->paraRunCount; }

void SteGetParaRunRange(SInt32 index, SInt32* start, SInt32* end, const SteInstance* inst)
{
    index = ClampIndex(index, inst->paraRunCount);
    const SteRun* runs = SteParaRunsOf(inst);
    if (start)
        *start = runs[index].start;
    // Clipped like the end of a style run, since the closing entry may lie past the text.
    if (end)
        *end = std::min(runs[index + 1].start, inst->textLength);
}

SInt32 SteGetCRCount(const SteInstance* inst) { return inst->crCount; }

OSErr SteGetRulerInfoByIndex(SInt32 index, SteRulerInfo* info, const SteInstance* inst)
{
    // Refuses a bad index and leaves info untouched, while SteGetIndexedRuler clamps first and so
    // avoids this error.
    if (index < 0 || index >= inst->paraRunCount)
        return paramErr;
    const SteRun* runs = SteParaRunsOf(inst);
    info->start = runs[index].start;
    info->end = runs[index + 1].start;
    info->ruler = SteRulerTableOf(inst)[runs[index].index].ruler;
    return noErr;
}

void SteGetRulerInfoAt(SInt32 offset, SteRulerInfo* info, const SteInstance* inst)
{
    SteGetRulerInfoByIndex(SteOffsetToParaRun(offset, inst), info, inst);
}

void SteGetRuler(SInt32 offset, SteParagraphInfo* info, const SteInstance* inst)
{
    // Only -1 is translated. Other offsets outside the text reach the search, which settles on the
    // first or last paragraph run.
    offset = SteResolveOffset(offset, inst);
    SteRulerInfo r;
    SteGetRulerInfoAt(offset, &r, inst);
    FillParagraphInfo(r, info);
}

void SteGetIndexedRuler(SInt32 index, SteParagraphInfo* info, const SteInstance* inst)
{
    SteRulerInfo r;
    SteGetRulerInfoByIndex(ClampIndex(index, inst->paraRunCount), &r, inst);
    FillParagraphInfo(r, info);
}

// Only the ruler at the start of the selection counts, even when the selection covers paragraphs
// with different rulers.
SInt8 SteGetAlignment(const SteInstance* inst) { return SteRulerAt(inst->selStart, inst).justification; }

SInt8 SteGetDirection(const SteInstance* inst) { return SteRulerAt(inst->selStart, inst).direction; }

const SteRuler& SteRulerAt(SInt32 offset, const SteInstance* inst)
{
    return SteRulerTableOf(inst)[SteParaRunsOf(inst)[SteOffsetToParaRun(offset, inst)].index].ruler;
}

Boolean SteRulerIsRightToLeft(const SteRuler& ruler)
{
    // -1 is always right to left and 1 follows the system; other values are left to right.
    return ruler.direction == -1 || (ruler.direction == 1 && GetSysDirection() != 0);
}

// ---- Text and selection ----

Handle SteGetTextHandle(const SteInstance* inst) { return inst->text; }

SInt32 SteGetTextLength(const SteInstance* inst) { return inst->textLength; }

UInt8 SteGetChar(SInt32 offset, const SteInstance* inst)
{
    // A zero byte within the text gives the same result as an offset outside it.
    if (offset < 0 || offset >= inst->textLength)
        return 0;
    return SteTextOf(inst)[offset];
}

void SteGetSelection(SInt32* start, SInt32* end, const SteInstance* inst)
{
    if (start)
        *start = inst->selStart;
    if (end)
        *end = inst->selEnd;
}

SInt32 SteGetSelectionAnchor(const SteInstance* inst)
{
    // The anchor is the end that stays put while the selection is extended.
    return (inst->state & kSteStateAnchorIsEnd) ? inst->selEnd : inst->selStart;
}

UInt16 SteGetClickCount(const SteInstance* inst) { return inst->clickCount; }

Fixed SteGetDefaultTabWidth(const SteInstance* inst) { return inst->defaultTabWidth; }

void SteSetDefaultTabWidth(Fixed width, SteInstance* inst)
{
    // Widths are 16.16 fixed point. 0 selects the default of 36, and anything below 1.0, negative
    // values included, is raised to 1.0: 0x8000 becomes 0x10000.
    if (width == 0)
        width = 36 << 16;
    else if (width < 0x10000)
        width = 0x10000;
    inst->defaultTabWidth = width;
}

void SteResolveRange(SInt32* start, SInt32* end, const SteInstance* inst)
{
    // -1 has to be replaced before the clamp, which would turn it into 0. Other negative values do
    // become 0. The two ends are not put in order.
    if (*start == -1)
        *start = inst->selStart;
    if (*end == -1)
        *end = inst->selEnd;
    *start = std::clamp<SInt32>(*start, 0, inst->textLength);
    *end = std::clamp<SInt32>(*end, 0, inst->textLength);
}

SInt32 SteResolveOffset(SInt32 offset, const SteInstance* inst)
{
    // Not clamped, so callers must deal with offsets outside the text themselves.
    return offset == -1 ? inst->selStart : offset;
}

// ---- Views ----

SteView* SteGetCurrentView(const SteInstance* inst) { return inst->currentView; }

void SteSetCurrentView(SteView* view)
{
    if (!view)
        return;
    SteInstance* inst = view->owner;
    SteView* old = inst->currentView;
    if (old == view)
        return;
    // An inactive instance only changes the pointer; its selection looks the same in both views.
    bool active = (inst->state & kSteStateActive) != 0;
    // Set before the redraws, so that both views are drawn with the new one already current.
    inst->currentView = view;
    if (active) {
        // The old view now shows the inactive selection, the new one the active selection.
        if (old)
            SteRedrawRange(inst->selStart, inst->selEnd, false, old, inst);
        SteRedrawRange(inst->selStart, inst->selEnd, false, view, inst);
    }
}

void SteViewSetDestRect(const Rect32* r, SteView* view)
{
    // Only stores the rectangle. Line breaks and the screen are not updated here.
    if (view)
        view->destRect = *r;
}

void SteViewGetDestRect(Rect32* r, const SteView* view) { *r = view ? view->destRect : Rect32 {}; }

// Without a current view the rectangle is dropped, and SteGetDestRect then returns an empty one.
void SteSetDestRect(const Rect32* r, SteInstance* inst) { SteViewSetDestRect(r, inst->currentView); }

void SteGetDestRect(Rect32* r, const SteInstance* inst) { SteViewGetDestRect(r, inst->currentView); }

void SteViewSetViewRect(const Rect32* r, SteView* view)
{
    if (!view)
        return;
    view->viewRect = *r;
    // The region has to follow the rectangle. QuickDraw works with 16-bit coordinates, hence the
    // conversion, while viewRect keeps the full 32-bit values.
    Rect q;
    SteLongRectToRect(r, &q);
    RectRgn(view->viewRgn, &q);
}

void SteViewGetViewRect(Rect32* r, const SteView* view) { *r = view ? view->viewRect : Rect32 {}; }

void SteSetViewRect(const Rect32* r, SteInstance* inst) { SteViewSetViewRect(r, inst->currentView); }

void SteGetViewRect(Rect32* r, const SteInstance* inst) { SteViewGetViewRect(r, inst->currentView); }

// 0 is also the answer for a null view, so it does not show whether a mode was set.
SInt16 SteViewGetInactiveSelectionMode(const SteView* view) { return view ? view->inactiveMode : 0; }

void SteViewSetInactiveSelectionMode(SInt16 mode, SteView* view)
{
    if (view)
        view->inactiveMode = mode;
}

SInt16 SteGetInactiveSelectionMode(const SteInstance* inst)
{
    return inst->currentView ? inst->currentView->inactiveMode : 0;
}

void SteSetInactiveSelectionMode(SInt16 mode, SteInstance* inst)
{
    SteViewSetInactiveSelectionMode(mode, inst->currentView);
}

// The value is handed back just as SteViewSetValue stored it; a null view gives 0.
uintptr_t SteViewGetValue(const SteView* view) { return view ? view->value : 0; }

void SteViewSetValue(uintptr_t value, SteView* view)
{
    if (view)
        view->value = value;
}
