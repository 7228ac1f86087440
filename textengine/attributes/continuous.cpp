// Continuous styles and rulers over the selection, the typing style, and tab stops.
#include "textengine/attributes/continuous.h"

#include "textengine/storage/lookups.h"
#include "textengine/storage/tables.h"

#include <algorithm>

namespace {

// Finds what a selection has in common by starting from its first run with the requested field
// bits and clearing a bit once a later run differs. The caller's mask thus comes back naming the
// fields that hold throughout, and the result is true if none was lost. An empty selection takes
// its character style from the typing style, which is filled from the text when it is first needed
// and then kept until its valid bit is cleared. Tab stops are found in the ruler's list, an
// implied stop at the left indent, and default stops after those.
constexpr UInt16 kStyleBits = kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor | kSteModeFaceMask;
constexpr SInt32 kRulerBits = kSteRulerLayoutFields;

bool SameColor(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Absolute leading counts as no leading when rulers are compared.
SteRuler Comparable(const SteRuler& r)
{
    SteRuler c = r;
    // The flags are cleared with the leading, so an absolute leading of 14 compares equal to a
    // relative leading of 0. This works on a copy; the stored ruler is untouched.
    if (c.flags & kSteLeadingAbsolute) {
        c.leading = 0;
        c.flags = 0;
    }
    return c;
}

} // namespace

// The first run is read even when the range is empty. On return style->face holds the bits common
// to the runs, and with kSteModeFaceMask style->flags holds the bits found in at least one of
// them.
void SteContinuousStyleRange(SInt32 start, SInt32 end, UInt16* mode, SteStyle* style, SteInstance* inst)
{
    UInt16 m = UInt16(*mode & kStyleBits);
    SInt32 r = SteOffsetToRun(start, inst);
    const SteStyle& first = SteStyleTableOf(inst)[SteStyleRunsOf(inst)[r].index].m.style;
    SteMergeStyle(&first, style, 0,
        (m & (kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor)) | kSteModeReplaceFace);
    if (m & kSteModeFaceMask)
        style->flags = first.face;
    for (++r; r < inst->styleRunCount && SteStyleRunsOf(inst)[r].start < end; ++r) {
        // Once no field is left in common, further runs can't change the result.
        if (!(m & (kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor | kSteModeFaceMask)))
            break;
        const SteStyle& s = SteStyleTableOf(inst)[SteStyleRunsOf(inst)[r].index].m.style;
        if ((m & kSteModeFont) && s.font != style->font)
            m &= ~kSteModeFont;
        if ((m & kSteModeSize) && s.size != style->size)
            m &= ~kSteModeSize;
        if ((m & kSteModeColor) && !SameColor(s.color, style->color))
            m &= ~kSteModeColor;
        if ((m & kSteModeFace) && s.face != style->face) {
            // Faces are intersected instead of dropped at the first difference. Bold italic (3)
            // followed by bold (1) leaves face 1 and flags 3: bold throughout, italic in part. The
            // bit goes when nothing is shared.
            style->face = Style(style->face & s.face);
            if (style->face == 0)
                m &= ~kSteModeFace;
        }
        if (m & kSteModeFaceMask)
            style->flags = UInt8(style->flags | s.face);
    }
    *mode = m;
}

Boolean SteContinuousStyle(UInt16* mode, SteTextStyle* out, SteInstance* inst)
{
    // Bits this function does not handle are dropped first, so they neither come back in *mode nor
    // make the result false.
    UInt16 asked = UInt16(*mode & kStyleBits);
    SteStyle style;
    if (inst->selStart == inst->selEnd) {
        SteSyncTypingStyle(inst);
        style = inst->typingStyle.style;
        *mode = asked;
    } else {
        UInt16 m = asked;
        SteContinuousStyleRange(inst->selStart, inst->selEnd, &m, &style, inst);
        *mode = m;
    }
    if (out) {
        out->font = style.font;
        out->face = style.face;
        out->size = style.size;
        out->color = style.color;
    }
    return *mode == asked;
}

Boolean SteContinuousRuler(SInt32* mask, SteRuler* out, SteInstance* inst)
{
    SInt32 asked = *mask & kRulerBits;
    SInt32 m = asked;
    SInt32 first = SteOffsetToParaRun(inst->selStart, inst);
    // selEnd is exclusive: a selection from 0 to 10 looks at character 9, so a paragraph starting
    // at 10 is left out. The maximum keeps an empty selection on its own paragraph.
    SInt32 last = SteOffsetToParaRun(std::max(inst->selEnd - 1, inst->selStart), inst);
    SteRuler result;
    SteRuler base = Comparable(SteRulerTableOf(inst)[SteParaRunsOf(inst)[first].index].ruler);
    SteMergeRuler(&base, &result, UInt32(m));
    result = Comparable(result);
    for (SInt32 r = first + 1; r <= last && m; ++r) {
        SteRuler p = Comparable(SteRulerTableOf(inst)[SteParaRunsOf(inst)[r].index].ruler);
        if (p.direction != result.direction)
            m &= ~kSteRulerDirection;
        if (p.justification != result.justification)
            m &= ~kSteRulerJustification;
        if (p.leftIndent != result.leftIndent)
            m &= ~kSteRulerLeftIndent;
        if (p.rightIndent != result.rightIndent)
            m &= ~kSteRulerRightIndent;
        if (p.firstIndent != result.firstIndent)
            m &= ~kSteRulerFirstIndent;
        // The mode counts as well as the number, since the same value means different spacing when
        // relative and at-least.
        if (p.leading != result.leading
            || (p.flags & kSteLeadingModeMask) != (result.flags & kSteLeadingModeMask))
            m &= ~kSteRulerLeading;
        if (p.spaceBefore != result.spaceBefore)
            m &= ~kSteRulerSpaceBefore;
        if (p.spaceAfter != result.spaceAfter)
            m &= ~kSteRulerSpaceAfter;
        if (p.border != result.border)
            m &= ~kSteRulerBorder;
    }
    if (out)
        *out = result;
    *mask = m;
    return m == asked;
}

void SteSyncTypingStyle(SteInstance* inst)
{
    if (!(inst->state & kSteStateTypingValid)) {
        // Typing continues the style of the character before the selection; at the start of the
        // text it takes the first one.
        const SteStyleEntry& e = SteStyleEntryAt(std::max<SInt32>(inst->selStart - 1, 0), inst);
        inst->typingStyle = e.m;
        // The copy drops the run's object, so the typing style carries its formatting without
        // pointing to it.
        inst->typingStyle.style.object = nullptr;
        inst->state |= kSteStateTypingValid;
    }
    // With one enabled script the keyboard and the typing font always agree.
}

// Returns the index to pass as startIndex for the following tab, so stops already used are not
// considered again.
SInt32 SteNextTabStop(
    SInt32 startIndex, Fixed position, const SteRuler* ruler, const SteInstance* inst, SteTab* out)
{
    SteTab stops[kSteMaxTabs + 1];
    SInt32 n = 0;
    SInt32 count = std::clamp<SInt32>(ruler->tabCount, 0, kSteMaxTabs);
    // A hanging first line gets a stop at the left indent. With tabs at 20 and 72, left indent 36
    // and first indent -18, the list becomes 20, 36, 72; the extra slot in stops is for this one.
    bool implicit = ruler->firstIndent < 0 && !SteHasFeature(inst, kSteFeatureNoHangingTab);
    for (SInt32 i = 0; i < count; ++i) {
        if (implicit && ruler->tabs[i].position > ruler->leftIndent) {
            stops[n++] = SteTab { ruler->leftIndent, -2, 0 };
            implicit = false;
        }
        stops[n++] = ruler->tabs[i];
    }
    // No tab lies past the left indent, so the implied stop goes last and the list stays in order.
    if (implicit)
        stops[n++] = SteTab { ruler->leftIndent, -2, 0 };
    for (SInt32 i = std::max<SInt32>(startIndex, 0); i < n; ++i) {
        if (stops[i].position > position) {
            *out = stops[i];
            return i + 1;
        }
    }
    // At least 1, to avoid division by zero. The next multiple is strictly past the position: with
    // width 36, position 50 gives 72, and 72 gives 108.
    Fixed width = std::max<Fixed>(inst->defaultTabWidth, 1);
    // In 64 bits: past the last multiple a 16.16 value holds, the stop is the largest position.
    SInt64 next = SInt64(width) * (position / width + 1);
    *out = SteTab { Fixed(std::min<SInt64>(next, INT32_MAX)), -2, 0 };
    return n;
}
