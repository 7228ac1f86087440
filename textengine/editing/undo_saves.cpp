// What actions save of a range (style runs and rulers with offsets from the action's offset)
// and how they are put back; and the growth of the current typing action by typed and deleted
// bytes.
#include "textengine/editing/undo_saves.h"

#include "textengine/editing/undo.h"
#include "textengine/flavors/scrap.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/runs.h"
#include "textengine/storage/tables.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Saves the styles and rulers of a text range as arrays of entries in handles, puts them back, and
// lets one undo action absorb a series of keystrokes. An entry holds an offset relative to the
// action and applies until the next entry starts, so equal neighbours can share one. The kind
// query tells whether the current action can still grow; typed bytes then raise its new length,
// while deleted bytes join its saved data at the front or the back. Both deletion functions read
// the text and formatting still in the instance, so they must run before the bytes are removed.
template <class Entry> SInt32 CountOf(Handle h) { return h ? GetHandleSize(h) / SInt32(sizeof(Entry)) : 0; }

// SetHandleSize returns nothing, so its outcome has to be fetched from MemError straight
// afterwards.
template <class Entry> OSErr Resize(Handle h, SInt32 n)
{
    SetHandleSize(h, Size(n * sizeof(Entry)));
    return MemError();
}

// Inserts an entry at index, shifting the later ones up.
template <class Entry> OSErr InsertEntry(Handle h, SInt32 index, const Entry& e)
{
    // The count is taken before the resize, since it is derived from the handle's size. The array
    // pointer is taken after it, because growing can move the block; for the same reason e must
    // not refer to an entry inside h.
    SInt32 n = CountOf<Entry>(h);
    if (OSErr err = Resize<Entry>(h, n + 1); err != noErr)
        return err;
    Entry* a = SteArray<Entry>(h);
    std::memmove(static_cast<void*>(a + index + 1), static_cast<const void*>(a + index),
        size_t(n - index) * sizeof(Entry));
    new (a + index) Entry(e);
    return noErr;
}

// Adds delta to the offsets of the records of a "SOUP".
void ShiftSoupOffsets(Handle soup, SInt32 delta)
{
    if (!soup)
        return;
    Size size = GetHandleSize(soup);
    size_t pos = 0;
    // A record is a 24-byte header, with the offset at byte 0 and the data length at byte 12,
    // followed by that many data bytes. The walk stops at the first record that doesn't fit,
    // leaving the rest unchanged.
    while (pos + 24 <= size_t(size)) {
        UInt8* p = reinterpret_cast<UInt8*>(*soup) + pos;
        qb::ByteReader r(p, 24);
        SInt32 offset = r.s32();
        r.skip(8);
        SInt32 length = r.s32();
        if (length < 0 || pos + 24 + size_t(length) > size_t(size))
            return;
        // The sum is written back byte by byte, high byte first, because the records are
        // big-endian whatever the host is.
        UInt32 shifted = UInt32(offset + delta);
        for (int i = 0; i < 4; ++i)
            p[i] = UInt8(shifted >> (24 - 8 * i));
        pos += 24 + size_t(length);
    }
}

// Makes a one-object "SOUP" for the character at the given position and adds recordOffset to its
// record's offset. The caller owns the handle only on noErr; on failure it is disposed here.
OSErr SoupOfObjectAt(SInt32 at, SInt32 recordOffset, Handle* out, SteInstance* inst)
{
    *out = nullptr;
    if (OSErr err = SteNewHandle(0, SteHandleFlags(inst), out); err != noErr)
        return err;
    OSErr err = SteWriteSoup(at, at + 1, 2, *out, inst);
    if (err == noErr)
        ShiftSoupOffsets(*out, recordOffset);
    if (err != noErr)
        SteDisposeHandle(out);
    return err;
}

SteStyle StyleWithoutObject(SInt32 offset, const SteInstance* inst)
{
    SteStyle s = SteStyleEntryAt(offset, inst).m.style;
    s.object = nullptr;
    return s;
}

} // namespace

// Replaces the contents of h with one entry per style run touching the range. With runs starting
// at 0, 10 and 20, saving 5 to 15 gives entries at 0 and 5: the first run began before the range,
// so its offset is clamped from -5 to 0.
OSErr SteSaveStyleRuns(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    SInt32 first = SteOffsetToRun(start, inst);
    // Looking up end - 1 keeps out a run that starts exactly at end. An empty range still saves
    // one entry, the style at start.
    SInt32 last = end > start ? SteOffsetToRun(end - 1, inst) : first;
    if (OSErr err = Resize<SteSavedStyleRun>(h, last - first + 1); err != noErr)
        return err;
    auto* out = SteArray<SteSavedStyleRun>(h);
    const SteRun* runs = SteStyleRunsOf(inst);
    for (SInt32 r = first; r <= last; ++r) {
        SteStyle s = SteStyleTableOf(inst)[runs[r].index].m.style;
        s.object = nullptr; // objects travel in the saved "SOUP"
        new (out + (r - first)) SteSavedStyleRun { std::max<SInt32>(runs[r].start - start, 0), s };
    }
    return noErr;
}

// Applies each entry from its offset up to the next entry's offset, and the last one up to end.
// With offset 100, end 110 and entries at 0 and 5, the ranges are 100 to 105 and 105 to 110.
OSErr SteRestoreStyleRuns(SInt32 offset, SInt32 end, Handle h, SteInstance* inst)
{
    SInt32 n = CountOf<SteSavedStyleRun>(h);
    for (SInt32 i = 0; i < n; ++i) {
        // The array is looked up again on each pass and the style copied to a local, so no pointer
        // into the handle is held while the style call changes the instance.
        const auto* e = SteArray<SteSavedStyleRun>(h);
        SInt32 from = std::min(offset + e[i].offset, end);
        SInt32 to = i + 1 < n ? std::min(offset + e[i + 1].offset, end) : end;
        SteStyle style = e[i].style;
        if (OSErr err = SteSetStyleRange(from, to, kSteModeAllButObject, &style, inst); err != noErr)
            return err;
    }
    return noErr;
}

// Works like SteSaveStyleRuns, but over paragraph runs, and the entries hold whole rulers.
OSErr SteSaveRulers(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    SInt32 first = SteOffsetToParaRun(start, inst);
    SInt32 last = end > start ? SteOffsetToParaRun(end - 1, inst) : first;
    if (OSErr err = Resize<SteSavedRuler>(h, last - first + 1); err != noErr)
        return err;
    auto* out = SteArray<SteSavedRuler>(h);
    const SteRun* runs = SteParaRunsOf(inst);
    for (SInt32 r = first; r <= last; ++r)
        new (out + (r - first)) SteSavedRuler { std::max<SInt32>(runs[r].start - start, 0),
            SteRulerTableOf(inst)[runs[r].index].ruler };
    return noErr;
}

OSErr SteRestoreRulers(SInt32 offset, SInt32 end, Handle h, SteInstance* inst)
{
    SInt32 n = CountOf<SteSavedRuler>(h);
    for (SInt32 i = 0; i < n; ++i) {
        const auto* e = SteArray<SteSavedRuler>(h);
        // Both bounds are clamped to end, so entries saved from a longer range can't format text
        // beyond the one being restored.
        SInt32 from = std::min(offset + e[i].offset, end);
        SInt32 to = i + 1 < n ? std::min(offset + e[i + 1].offset, end) : end;
        SteRuler ruler = e[i].ruler;
        if (OSErr err = SteSetRulerRange(from, to, kSteRulerAllFields, &ruler, inst); err != noErr)
            return err;
    }
    return noErr;
}

SteAction* SteCurrentTypingAction(const SteInstance* inst)
{
    SteAction* top = inst->undoStack;
    // For a group the action that can grow is its head member, not the group itself.
    if (top && (top->saves & kSteSavesGroup))
        return top->members;
    return top;
}

SInt16 SteGetTypingActionKind(const SteInstance* inst)
{
    const SteAction* a = SteCurrentTypingAction(inst);
    // Closed actions, redo-side actions and groups never grow, so the next keystroke has to start
    // a new action.
    if (!a || a->typingClosed || (a->saves & kSteSavesRedoSide) || (a->saves & kSteSavesGroup))
        return 0;
    if (a->kind != kSteActionTyping && a->kind != kSteActionBackspace && a->kind != kSteActionForwardDelete)
        return 0;
    // The caret must be where the action left off: with offset 10 and 3 typed bytes, only an empty
    // selection at 13 continues it. After a pure deletion the new length is 0, so the caret must
    // be at the offset itself.
    if (inst->selStart != inst->selEnd || inst->selStart != a->offset + a->newLength)
        return 0;
    return a->kind;
}

Boolean SteIsTypingActionOpen(const SteInstance* inst) { return SteGetTypingActionKind(inst) != 0; }

void SteCloseTypingAction(SteInstance* inst)
{
    if (SteAction* a = SteCurrentTypingAction(inst))
        a->typingClosed = true;
}

// Moves the action's end along with the caret, which keeps the position test in
// SteGetTypingActionKind true for the next key. It doesn't check whether the action is open.
void SteExtendTypingAction(SInt32 count, SteInstance* inst)
{
    if (SteAction* a = SteCurrentTypingAction(inst))
        a->newLength += count;
}

OSErr StePrependDeletion(SteAction* a, SInt32 start, SInt32 count, SteInstance* inst)
{
    // Bytes typed within this action were never part of the old text, so deleting them only
    // shortens the new text and saves nothing.
    if (a->newLength > 0) {
        a->newLength = std::max<SInt32>(a->newLength - count, 0);
        return noErr;
    }
    if (a->text) {
        if (OSErr err = SteSpliceHandle(a->text, SteTextOf(inst) + start, count, 0); err != noErr)
            return err;
    }
    a->oldLength += count;
    // The action now starts earlier: offset 10 with 2 old bytes becomes offset 9 with 3 after a
    // one-byte backspace. Saved entries are relative to this offset, so they have to shift by
    // count below.
    a->offset -= count;
    if (a->styles) {
        SteStyle style = StyleWithoutObject(start, inst);
        SInt32 n = CountOf<SteSavedStyleRun>(a->styles);
        auto* e = SteArray<SteSavedStyleRun>(a->styles);
        // If the first entry has the deleted text's style, it stays at 0 and simply covers more.
        // With A at 0 and B at 4, deleting one byte of A gives A 0, B 5; one byte of C gives C 0,
        // A 1, B 5.
        bool same = n > 0 && SteStylesEqual(e[0].style, style);
        for (SInt32 i = same ? 1 : 0; i < n; ++i)
            e[i].offset += count;
        if (!same)
            if (OSErr err = InsertEntry(a->styles, 0, SteSavedStyleRun { 0, style }); err != noErr)
                return err;
    }
    if (a->objects) {
        // The old records shift before the new one is added in front, since the new record belongs
        // at offset 0 and must not move.
        ShiftSoupOffsets(a->objects, count);
        if (SteTextOf(inst)[start] == kSteObjectChar) {
            Handle record = nullptr;
            if (OSErr err = SoupOfObjectAt(start, 0, &record, inst); err != noErr)
                return err;
            OSErr err = SteSpliceHandle(a->objects, *record, GetHandleSize(record), 0);
            DisposeHandle(record);
            if (err != noErr)
                return err;
        }
    }
    if (a->rulers) {
        SteRuler ruler = SteRulerAt(start, inst);
        SInt32 n = CountOf<SteSavedRuler>(a->rulers);
        auto* e = SteArray<SteSavedRuler>(a->rulers);
        // Rulers are merged by the same rule as the styles above.
        bool same = n > 0 && SteRulersEqual(e[0].ruler, ruler);
        for (SInt32 i = same ? 1 : 0; i < n; ++i)
            e[i].offset += count;
        if (!same)
            if (OSErr err = InsertEntry(a->rulers, 0, SteSavedRuler { 0, ruler }); err != noErr)
                return err;
    }
    return noErr;
}

OSErr SteAppendDeletion(SteAction* a, SInt32 start, SInt32 count, SteInstance* inst)
{
    // Deleted bytes go after those already saved, so the old length before growth is their offset
    // within the action. The action's own offset stays put.
    SInt32 at = a->oldLength;
    if (a->text) {
        if (OSErr err = SteSpliceHandle(a->text, SteTextOf(inst) + start, count, -1); err != noErr)
            return err;
    }
    if (a->styles) {
        SteStyle style = StyleWithoutObject(start, inst);
        SInt32 n = CountOf<SteSavedStyleRun>(a->styles);
        // An equal last entry already extends to the end of the saved text, so a new one is needed
        // only when the style changes.
        if (n == 0 || !SteStylesEqual(SteArray<SteSavedStyleRun>(a->styles)[n - 1].style, style))
            if (OSErr err = InsertEntry(a->styles, n, SteSavedStyleRun { at, style }); err != noErr)
                return err;
    }
    if (a->objects && SteTextOf(inst)[start] == kSteObjectChar) {
        Handle record = nullptr;
        if (OSErr err = SoupOfObjectAt(start, at, &record, inst); err != noErr)
            return err;
        OSErr err = SteSpliceHandle(a->objects, *record, GetHandleSize(record), -1);
        DisposeHandle(record);
        if (err != noErr)
            return err;
    }
    if (a->rulers && SteTextOf(inst)[start + count - 1] == kSteCR) {
        // The paragraph after a deleted CR keeps its format for undo.
        SteRuler ruler = SteRulerAt(start + count, inst);
        // The entry lies just past the deleted bytes: with 4 old bytes and one deleted CR it is
        // saved at 5, which is also the new old length.
        SInt32 n = CountOf<SteSavedRuler>(a->rulers);
        if (n == 0 || !SteRulersEqual(SteArray<SteSavedRuler>(a->rulers)[n - 1].ruler, ruler))
            if (OSErr err = InsertEntry(a->rulers, n, SteSavedRuler { at + count, ruler }); err != noErr)
                return err;
    }
    a->oldLength += count;
    return noErr;
}
