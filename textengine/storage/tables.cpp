// The style and ruler tables: finding or adding shared entries, merging by masks, and
// collecting the distinct entries of a range.
#include "textengine/storage/tables.h"

#include "textengine/instance/memory.h"
#include "textengine/layout/layout.h"
#include "textengine/layout/metrics.h"
#include "textengine/storage/encodings.h"
#include "textengine/storage/lookups.h"

#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Collect borrows the sign bit of refCount to mark entries it has already counted. A marked count
// is negative, so the refCount tests in this file would take the entry for an unused one; the
// marks must be gone before any other table function runs.
constexpr SInt32 kMarkBit = SInt32(0x80000000u);

bool SameColor(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool SameTab(const SteTab& a, const SteTab& b)
{
    return a.position == b.position && a.kind == b.kind && a.leader == b.leader;
}

// The count goes up only once the larger block is there and the entry is constructed, so a failure
// leaves the table as it was. Resizing may move the block: entry pointers taken earlier are stale
// afterwards.
template <class Entry> OSErr GrowTable(Handle table, SInt32* count)
{
    SetHandleSize(table, Size((*count + 1) * sizeof(Entry)));
    if (OSErr err = MemError(); err != noErr)
        return err;
    new (SteArray<Entry>(table) + *count) Entry;
    ++*count;
    return noErr;
}

// The last free entry, or -1.
template <class Entry> SInt32 LastFree(Handle table, SInt32 count)
{
    const Entry* e = SteArray<Entry>(table);
    // The test sees i before the decrement, so the body runs from count - 1 down to 0, and not at
    // all for an empty table.
    for (SInt32 i = count; i-- > 0;)
        if (e[i].refCount == 0)
            return i;
    return -1;
}

// The clamps take SInt32 so that a sum of two 16-bit values can't wrap before it is limited.
SInt16 ClampSize(SInt32 size) { return SInt16(std::clamp<SInt32>(size, 1, kSteMax16)); }
SInt16 ClampShift(SInt32 shift) { return SInt16(std::clamp<SInt32>(shift, -8192, 8191)); }
SInt16 SizeOrDefault(SInt16 size) { return size == 0 ? 12 : size; }

} // namespace

// The encoding is left out because SteFindOrAddStyle derives it from the font; flags and extMask
// only steer a merge. Objects compare by pointer, so runs with different objects never share an
// entry.
Boolean SteStylesEqual(const SteStyle& a, const SteStyle& b)
{
    return a.font == b.font && a.face == b.face && a.size == b.size && SameColor(a.color, b.color)
        && a.object == b.object && a.markKind == b.markKind && a.vShift == b.vShift
        && SameColor(a.background, b.background) && a.mode == b.mode && a.extBits == b.extBits
        && a.underline == b.underline && a.locale == b.locale;
}

Boolean SteRulersEqual(const SteRuler& a, const SteRuler& b)
{
    if (a.justification != b.justification || a.direction != b.direction || a.spare != b.spare
        || a.border != b.border || a.leftIndent != b.leftIndent || a.rightIndent != b.rightIndent
        || a.firstIndent != b.firstIndent || a.leading != b.leading || a.spaceBefore != b.spaceBefore
        || a.spaceAfter != b.spaceAfter || a.flags != b.flags || a.flagMask != b.flagMask
        || a.tabCount != b.tabCount || a.userValue != b.userValue)
        return false;
    // All the tab slots are compared, also those past tabCount, so unused slots must hold equal
    // values. SteMergeRuler blanks them for that reason.
    for (SInt32 i = 0; i < kSteMaxTabs; ++i)
        if (!SameTab(a.tabs[i], b.tabs[i]))
            return false;
    return true;
}

// A new entry comes back with refCount 0 and still counts as free. The caller must attach it to a
// run, which takes the reference, before the next call here, or that call may hand out the same
// slot again.
OSErr SteFindOrAddStyle(const SteStyle* style, SInt32* index, SteInstance* inst)
{
    const SteStyleEntry* table = SteStyleTableOf(inst);
    const SteStyleEntry* sameFont = nullptr;
    const SteStyleEntry* sameMetrics = nullptr;
    for (SInt32 i = 0; i < inst->styleCount; ++i) {
        const SteStyleEntry& e = table[i];
        if (e.refCount <= 0)
            continue;
        if (SteStylesEqual(e.m.style, *style)) {
            *index = i;
            return noErr;
        }
        // Encoding depends on the font alone, metrics on font, face and size. A style that differs
        // from a used one just in colour thus needs no font lookup at all.
        if (e.m.style.font == style->font) {
            sameFont = &e;
            if (e.m.style.face == style->face && e.m.style.size == style->size)
                sameMetrics = &e;
        }
    }

    // The encoding and metrics come from an entry in use when one shares them.
    SteStyleMetrics m;
    m.style = *style;
    if (sameFont)
        m.style.encoding = sameFont->m.style.encoding;
    else
        SteFontToEncoding(style->font, &m.style.encoding);
    // A sameMetrics entry is also a sameFont entry, so in this branch neither lookup function has
    // been called and the pointer into the table is still good.
    if (sameMetrics) {
        m.lineHeight = sameMetrics->m.lineHeight;
        m.ascent = sameMetrics->m.ascent;
    } else if (OSErr err = SteFetchFontMetrics(&m, inst); err != noErr) {
        return err;
    }

    // A slot is taken only after the metrics are known, so a failed fetch leaves the table
    // unchanged.
    SInt32 slot = LastFree<SteStyleEntry>(inst->styles, inst->styleCount);
    if (slot < 0) {
        if (OSErr err = GrowTable<SteStyleEntry>(inst->styles, &inst->styleCount); err != noErr)
            return err;
        slot = inst->styleCount - 1;
    }
    // Fetched again, since growing the table may have moved it.
    SteStyleEntry& e = SteStyleTableOf(inst)[slot];
    e.refCount = 0;
    e.m = m;
    *index = slot;
    return noErr;
}

// Same contract as SteFindOrAddStyle: a new entry has refCount 0 until a run takes it. The ruler
// is read after the table may have moved, so it must lie outside the table, like the copy in
// RulerOps::merged.
OSErr SteFindOrAddRuler(const SteRuler* ruler, SInt32* index, SteInstance* inst)
{
    const SteRulerEntry* table = SteRulerTableOf(inst);
    for (SInt32 i = 0; i < inst->rulerCount; ++i) {
        if (table[i].refCount > 0 && SteRulersEqual(table[i].ruler, *ruler)) {
            *index = i;
            return noErr;
        }
    }
    SInt32 slot = LastFree<SteRulerEntry>(inst->rulers, inst->rulerCount);
    if (slot < 0) {
        if (OSErr err = GrowTable<SteRulerEntry>(inst->rulers, &inst->rulerCount); err != noErr)
            return err;
        slot = inst->rulerCount - 1;
    }
    SteRulerEntry& e = SteRulerTableOf(inst)[slot];
    e.refCount = 0;
    e.ruler = *ruler;
    *index = slot;
    return noErr;
}

// Fields whose mode bit is clear keep the target's value, except markKind. The encoding isn't
// updated here, so a target with a new font must go through SteFindOrAddStyle.
void SteMergeStyle(const SteStyle* given, SteStyle* target, Style continuousFace, UInt32 mode)
{
    if (mode & kSteModeFont)
        target->font = SteResolveFont(given->font);
    if (mode & kSteModeAddSize)
        target->size = ClampSize(SInt32(target->size) + SizeOrDefault(given->size));
    else if (mode & kSteModeSize)
        target->size = ClampSize(SizeOrDefault(given->size));
    if (mode & (kSteModeFace | kSteModeFaceMask)) {
        Style face = target->face;
        // With a mask, given->flags picks the bits to copy. Otherwise face 0 clears all bits, even
        // when toggling. Toggling sets each given bit to the opposite of its continuousFace bit,
        // the same for every run: face 3, given 1 and continuous 1 give 2, while continuous 0
        // gives 3.
        if (mode & kSteModeFaceMask)
            face = Style((given->face & given->flags) | (face & ~given->flags));
        else if (given->face == 0 || (mode & kSteModeReplaceFace))
            face = given->face;
        else if (mode & kSteModeToggleFace)
            face = Style(face ^ ((face ^ ~continuousFace) & given->face));
        else
            face = Style(face | given->face);
        // Condense and extend exclude each other, so giving one drops the other from the target.
        // Giving both leaves neither.
        if (given->face & condense)
            face = Style(face & ~extend);
        if (given->face & extend)
            face = Style(face & ~condense);
        target->face = face;
    }
    // The masked form takes the bits in extMask from given and keeps the rest: target 6, given 1
    // and mask 3 give 5.
    if (mode & kSteModeExtended)
        target->extBits = given->extBits;
    else if (mode & kSteModeExtendedMask)
        target->extBits = UInt8((given->extBits & given->extMask) | (target->extBits & ~given->extMask));
    if (mode & kSteModeLocale)
        target->locale = given->locale;
    if (mode & kSteModeUnderline)
        target->underline = given->underline;
    if (mode & kSteModeShift)
        target->vShift
            = ClampShift((mode & kSteModeAddShift) ? SInt32(target->vShift) + given->vShift : given->vShift);
    if (mode & kSteModeColor)
        target->color = given->color;
    // Only the pointer changes here. A null object with this bit detaches the object from the run,
    // as SteInsertRaw does for new text; disposal follows from the reference counts in runs.cpp.
    if (mode & kSteModeObject)
        target->object = given->object;
    // Unlike the other fields, the mark kind is reset when its bit is clear, so any other style
    // change removes it, and runs that differed only in it can then join.
    target->markKind = (mode & kSteModeMarkKind) ? given->markKind : 0;
    if (mode & kSteModeBackground)
        target->background = given->background;
    if (mode & kSteModeTransfer)
        target->mode = given->mode;
}

void SteMergeRuler(const SteRuler* given, SteRuler* target, UInt32 mask)
{
    // The add bit has no effect without the field's own bit.
    auto measure = [mask](UInt32 bit, UInt32 addBit, Fixed value, Fixed* field) {
        if (mask & bit)
            *field = (mask & addBit) ? *field + value : value;
    };
    if (mask & kSteRulerDirection)
        target->direction = given->direction;
    if (mask & kSteRulerJustification)
        target->justification = given->justification;
    measure(kSteRulerLeftIndent, kSteRulerAddLeftIndent, given->leftIndent, &target->leftIndent);
    measure(kSteRulerRightIndent, kSteRulerAddRightIndent, given->rightIndent, &target->rightIndent);
    measure(kSteRulerFirstIndent, kSteRulerAddFirstIndent, given->firstIndent, &target->firstIndent);
    if (mask & kSteRulerLeading) {
        // An added leading is in the target's own mode, so the mode bits stay. A replaced leading
        // brings its mode along, because the value means nothing without it.
        if (mask & kSteRulerAddLeading) {
            target->leading += given->leading;
        } else {
            target->leading = given->leading;
            target->flags
                = UInt16((target->flags & ~kSteLeadingModeMask) | (given->flags & kSteLeadingModeMask));
        }
    }
    measure(kSteRulerSpaceBefore, kSteRulerAddSpaceBefore, given->spaceBefore, &target->spaceBefore);
    measure(kSteRulerSpaceAfter, kSteRulerAddSpaceAfter, given->spaceAfter, &target->spaceAfter);
    if (mask & kSteRulerTabs) {
        SInt32 n = std::clamp<SInt32>(given->tabCount, 0, kSteMaxTabs);
        // Tabs are replaced as a set, never merged one by one. Blanking the slots from n on keeps
        // rulers with the same tabs equal in SteRulersEqual.
        for (SInt32 i = 0; i < kSteMaxTabs; ++i)
            target->tabs[i] = i < n ? given->tabs[i] : SteTab {};
        target->tabCount = n;
    }
    if (mask & kSteRulerSpare)
        target->spare = given->spare;
    if (mask & kSteRulerBorder)
        target->border = given->border;
    if (mask & kSteRulerUserValue)
        target->userValue = given->userValue;
    // The leading mode shares this word with the paragraph flags and belongs to the leading merge
    // above, so it survives a flag change.
    if (mask & kSteRulerFlags)
        target->flags = UInt16((target->flags & kSteLeadingModeMask) | (given->flags & kSteParaFlagsLow));
    else if (mask & kSteRulerFlagsByMask) {
        UInt16 m = UInt16(given->flagMask & kSteParaFlagsLow);
        target->flags = UInt16((target->flags & ~m) | (given->flags & m));
    }
    // Adding a negative amount can take an indent below zero: 10 plus -30 ends as 0. The first
    // indent isn't limited, so it may be negative.
    target->leftIndent = std::max<Fixed>(target->leftIndent, 0);
    target->rightIndent = std::max<Fixed>(target->rightIndent, 0);
}

namespace {

// The runs of [start, end): from the one holding start to the one holding end - 1 (at least one).
void RunSpan(SInt32 start, SInt32 end, SInt32 (*toRun)(SInt32, const SteInstance*), const SteInstance* inst,
    SInt32* first, SInt32* last)
{
    *first = toRun(start, inst);
    *last = end > start ? toRun(end - 1, inst) : *first;
}

// Marks the entries that the range's runs use, then walks the table to clear the marks and fill
// the output. Each entry appears once, in table order rather than text order: runs using entries
// 4, 2, 4 give 2, then 4.
template <class Entry, class Collected, class Fill>
OSErr Collect(SInt32 start, SInt32 end, Handle table, SInt32 tableCount, Handle runs,
    SInt32 (*toRun)(SInt32, const SteInstance*), Handle out, SInt32* count, SteInstance* inst, Fill fill)
{
    SteResolveRange(&start, &end, inst);
    SInt32 first = 0, last = 0;
    RunSpan(start, end, toRun, inst, &first, &last);
    Entry* entries = SteArray<Entry>(table);
    const SteRun* r = SteArray<SteRun>(runs);
    SInt32 n = 0;
    for (SInt32 i = first; i <= last; ++i) {
        Entry& e = entries[r[i].index];
        if (!(e.refCount & kMarkBit)) {
            e.refCount |= kMarkBit;
            ++n;
        }
    }
    SetHandleSize(out, Size(n * sizeof(Collected)));
    OSErr err = MemError();
    // The resize may have moved the table, so the pointer is fetched again.
    entries = SteArray<Entry>(table);
    Collected* c = SteArray<Collected>(out);
    SInt32 k = 0;
    // This pass runs even when the resize failed, because the marks must be cleared in any case;
    // only the filling is skipped, and the count is then 0.
    for (SInt32 i = 0; i < tableCount; ++i) {
        if (entries[i].refCount & kMarkBit) {
            entries[i].refCount &= ~kMarkBit;
            if (err == noErr)
                fill(c[k++], i, entries[i]);
        }
    }
    *count = err == noErr ? n : 0;
    return err;
}

} // namespace

// The caller's handle is resized to fit exactly. The index reported is a table slot, not a run
// number, and no reference is taken, so it stands for this style only while some run still uses
// it.
OSErr SteCollectStyles(SInt32 start, SInt32 end, Handle out, SInt32* count, SteInstance* inst)
{
    if (!out)
        return nilHandleErr;
    return Collect<SteStyleEntry, SteCollectedStyle>(start, end, inst->styles, inst->styleCount,
        inst->styleRuns, SteOffsetToRun, out, count, inst,
        [](SteCollectedStyle& c, SInt32 i, const SteStyleEntry& e) {
            // Constructed in place, since the resized handle holds raw bytes and no objects yet.
            new (&c) SteCollectedStyle { i, e.m };
        });
}

// Works like SteCollectStyles on the paragraph runs. The range isn't widened to whole paragraphs;
// the run lookup finds the ruler for a range that starts mid-paragraph.
OSErr SteCollectRulers(SInt32 start, SInt32 end, Handle out, SInt32* count, SteInstance* inst)
{
    if (!out)
        return nilHandleErr;
    return Collect<SteRulerEntry, SteCollectedRuler>(start, end, inst->rulers, inst->rulerCount,
        inst->paraRuns, SteOffsetToParaRun, out, count, inst,
        [](SteCollectedRuler& c, SInt32 i, const SteRulerEntry& e) {
            new (&c) SteCollectedRuler { i, e.ruler };
        });
}
