// The editing operations: each records its undo action before it changes anything, changes the
// text and runs through the raw operations, and ends by recalculating and redrawing.
#include "textengine/editing/editing.h"

#include "textengine/attributes/continuous.h"
#include "textengine/display/drawing.h"
#include "textengine/display/redraw.h"
#include "textengine/editing/input.h"
#include "textengine/editing/undo.h"
#include "textengine/editing/undo_saves.h"
#include "textengine/flavors/flavors.h"
#include "textengine/flavors/fonttable.h"
#include "textengine/flavors/scrap.h"
#include "textengine/instance/memory.h"
#include "textengine/layout/layout.h"
#include "textengine/layout/metrics.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/encodings.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/rawtext.h"
#include "textengine/storage/runs.h"
#include "textengine/storage/tables.h"
#include "textengine/storage/unicode.h"
#include "textengine/storage/words.h"

#include "platform/memory/memory.h"
#include "platform/text/case.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The operations on the selection ask this before they change anything; SteInsertFlavors leaves
// the question to its callers, as SteInsertWithFormats shows.
bool ReadOnly(const SteInstance* inst) { return SteHasFeature(inst, kSteFeatureReadOnly); }

// The recognised flavors of a list; the later entry of a type wins, a null handle is absent.
struct Flavors {
    Handle weCf = nullptr, weSt = nullptr, wePf = nullptr, weRu = nullptr, styl = nullptr, fish = nullptr,
           soup = nullptr;

    // Only borrows the handles: nothing here copies or disposes them. Unknown types are passed
    // over, and a null array gives an empty set whatever the count.
    Flavors(SInt32 count, const OSType* types, const Handle* handles)
    {
        for (SInt32 i = 0; i < count && types && handles; ++i) {
            if (!handles[i])
                continue;
            switch (types[i]) {
            case FourCC("WEcf"):
                weCf = handles[i];
                break;
            case FourCC("WEst"):
                weSt = handles[i];
                break;
            case FourCC("WEpf"):
                wePf = handles[i];
                break;
            case FourCC("WEru"):
                weRu = handles[i];
                break;
            case FourCC("styl"):
                styl = handles[i];
                break;
            case FourCC("FISH"):
                fish = handles[i];
                break;
            case FourCC("SOUP"):
                soup = handles[i];
                break;
            default:
                break;
            }
        }
    }
};

// What an insertion keeps until it returns.
struct InsertScratch {
    Handle styleList = nullptr;
    Handle rulerList = nullptr;
    Handle bytes = nullptr;
    Handle runs = nullptr;
    Handle copies[4] = {};
    // Runs on every way out of SteInsertFlavors, so its many early returns need no cleanup of
    // their own.
    ~InsertScratch()
    {
        SteDisposeStyleList(&styleList);
        SteDisposeRulerList(&rulerList);
        SteDisposeHandle(&bytes);
        SteDisposeHandle(&runs);
        for (Handle& h : copies)
            SteDisposeHandle(&h);
    }
    // The flavors an insertion changes as it works (offsets moved for a byte-order mark or for
    // converted text, fonts remapped) are worked on copies: the caller's handles stay as given.
    OSErr CopyWorkedFlavors(Flavors* f, TextEncoding encoding)
    {
        // Each entry points to the field in Flavors that is to be switched to a copy. Unicode text
        // needs the two offset tables copied; a style scrap needs copying only when a font table
        // comes with it.
        Handle* worked[4] = {};
        if (encoding == kSteEncodingUnicode) {
            worked[0] = &f->weCf;
            worked[1] = &f->wePf;
        }
        if (f->fish && f->styl) {
            worked[2] = &f->styl;
            worked[3] = &f->fish;
        }
        for (int i = 0; i < 4; ++i) {
            if (!worked[i] || !*worked[i])
                continue;
            copies[i] = *worked[i];
            // HandToHand replaces the handle in its argument with the copy. When it fails,
            // copies[i] still holds the caller's handle and must be cleared, or the destructor
            // would dispose something it does not own.
            if (OSErr err = HandToHand(&copies[i]); err != noErr) {
                copies[i] = nullptr;
                return err;
            }
            *worked[i] = copies[i];
        }
        return noErr;
    }
};

// Reduces the offsets of a "WEcf" or "WEpf" handle by the bytes of a skipped byte-order mark.
void SkipMarkInOffsets(Handle h)
{
    if (!h)
        return;
    UInt8* p = reinterpret_cast<UInt8*>(*h);
    // Entries are 8 bytes long and begin with a big-endian 32-bit offset, which is read and
    // written byte by byte. An offset of 10 becomes 8, and the other four bytes are left alone.
    for (SInt32 i = 0; i < GetHandleSize(h) / 8; ++i) {
        UInt8* e = p + 8 * i;
        SInt32 off = SInt32((UInt32(e[0]) << 24) | (UInt32(e[1]) << 16) | (UInt32(e[2]) << 8) | e[3]);
        off = off > 2 ? off - 2 : 0; // never below 0 (and no overflow for hostile offsets)
        for (int k = 0; k < 4; ++k)
            e[k] = UInt8(UInt32(off) >> (24 - 8 * k));
    }
}

// Unicode input (big-endian UTF-16, an optional byte-order mark) to the engine's bytes.
OSErr ConvertUnicode(const void* text, SInt32 length, UInt32 flags, const Flavors& f, InsertScratch* s)
{
    // Every UTF-16 unit takes two bytes, so an odd length is refused before anything is read.
    if (length % 2 != 0)
        return kSteOddUnicodeErr;
    const UInt8* b = static_cast<const UInt8*>(text);
    SInt32 n = length / 2;
    std::vector<UniChar> u(static_cast<size_t>(n));
    // Builds each unit with the high byte first, whatever the machine's own order: 0x00 0x41 gives
    // 0x0041.
    for (SInt32 i = 0; i < n; ++i)
        u[size_t(i)] = UniChar((UniChar(b[2 * i]) << 8) | b[2 * i + 1]);
    SInt32 first = 0;
    // A mark is looked for only when the caller's flag allows it. Read as 0xFFFE, it shows that
    // the text is in the other byte order, so all units are swapped; either way the mark is
    // dropped and the offsets move back by its two bytes.
    if ((flags & kSteInsertByteOrderMark) && n > 0 && (u[0] == 0xFEFF || u[0] == 0xFFFE)) {
        if (u[0] == 0xFFFE)
            SteSwapBytes(u.data(), u.data(), n); // the other byte order: a swapped copy
        first = 1;
        SkipMarkInOffsets(f.weCf);
        SkipMarkInOffsets(f.wePf);
    }
    UniChar* chars = u.data() + first;
    // The offset tables go along because the character count can change here; from this point on
    // only the returned count is valid.
    SInt32 count = SteNormalizeParagraphEnds(chars, n - first, f.weCf, f.wePf);
    // Text with its own styles is converted together with its style list and offsets. Otherwise
    // the conversion makes runs of its own, which SteInsertFlavors applies only if no other style
    // flavor was used.
    if (f.weCf && s->styleList)
        return SteUnicodeStylesToText(
            chars, count * 2, kSteEncodingUnicode, f.weCf, f.wePf, s->styleList, &s->bytes);
    return SteUnicodeToRuns(chars, count, &s->bytes, &s->runs);
}

} // namespace

// Everything that can be refused early is checked, copied, parsed and converted before the text is
// touched, so an error up to that point leaves the instance's text as it was. Then come the undo
// record, the deletion, the insertion, the formats, the selection and the layout, in that order.
OSErr SteInsertFlavors(SInt32 start, SInt32 end, const void* text, SInt32 length, TextEncoding encoding,
    UInt32 flags, SInt32 flavorCount, const OSType* types, const Handle* handles, SteInstance* inst)
{
    SteResolveRange(&start, &end, inst);
    if (end < start)
        return paramErr;
    if (length < 0 || (length > 0 && !text))
        return paramErr;
    Flavors f(flavorCount, types, handles);
    InsertScratch s;
    if (OSErr err = s.CopyWorkedFlavors(&f, encoding); err != noErr)
        return err;
    if (f.weSt) {
        if (OSErr err
            = SteReadStyles(f.weSt, &s.styleList, SteHandleFlags(inst), inst->hooks.fontNameToFamily);
            err != noErr)
            return err;
    }
    if (f.weRu) {
        if (OSErr err = SteReadRulers(f.weRu, &s.rulerList); err != noErr)
            return err;
    }
    const UInt8* bytes = static_cast<const UInt8*>(text);
    if (encoding == kSteEncodingUnicode) {
        if (OSErr err = ConvertUnicode(text, length, flags, f, &s); err != noErr)
            return err;
        bytes = reinterpret_cast<const UInt8*>(*s.bytes);
        length = GetHandleSize(s.bytes);
        // bytes points straight into the handle, which must not move while the raw insertion
        // allocates memory.
        HLock(s.bytes);
    } else if (encoding != kSteEncodingMultiRun) {
        return kSteEncodingErr;
    }

    // What becomes of the selection (offsets before the change).
    enum { kStays, kCaretAtEnd, kShifts } selection = kStays;
    // Decided now, while the selection still has its old offsets. With 3-8 selected, a change at 8
    // or later leaves it alone, replacing 1-3 shifts it, and replacing 2-5 overlaps it and leaves
    // a caret after the new text. A caret exactly at the insertion point also moves behind the new
    // text.
    if (start >= inst->selEnd) {
        if (inst->selStart == inst->selEnd && inst->selStart == start && start == end)
            selection = kCaretAtEnd;
    } else if (end > inst->selStart) {
        selection = kCaretAtEnd;
    } else {
        selection = kShifts;
    }
    // The net growth, which may be negative: 10 bytes in place of 3 shift what follows by 7.
    SInt32 shift = length - (end - start);

    SteFixInlineInput(inst);
    // The pending typing style belongs to the selection's start, so an insertion elsewhere drops
    // it.
    if (start != inst->selStart)
        inst->state &= ~kSteStateTypingValid;
    // Typing at the caret joins the typing action already open, so one undo takes back the whole
    // stretch. There is then nothing to delete and no new record; the action is lengthened after
    // the insertion has succeeded.
    bool continuing = (flags & kSteInsertTyping) && start == end && start == inst->selStart
        && SteGetTypingActionKind(inst) == kSteActionTyping;
    if (!continuing) {
        SInt16 kind = kSteActionInsert;
        if (flags & kSteInsertTyping)
            kind = kSteActionTyping;
        else if (flags & kSteInsertPaste)
            kind = kSteActionPaste;
        // Recorded before the deletion, while the old text and its formats are still there to be
        // saved.
        SteRecordAction(start, end, length, kind, kSteSavesAll, inst);
        if (OSErr err = SteDeleteRaw(start, end, inst); err != noErr)
            return err;
    }
    if (OSErr err = SteInsertRaw(start, bytes, length, inst); err != noErr)
        return err;
    if (continuing)
        SteExtendTypingAction(length, inst);
    SInt32 newEnd = start + length;

    OSErr err = noErr;
    // One source of styles is used, in this order: the engine's own style flavors, the style
    // scrap, then the runs from the Unicode conversion. An error in one step skips the later
    // formats but not the layout below.
    if (f.weCf && s.styleList) {
        err = SteApplyStyleFlavors(start, newEnd, f.weCf, s.styleList, inst);
    } else if (f.styl) {
        // The font table is matched first, and the scrap's fonts are remapped only if that changed
        // something. Both work on the copies made by CopyWorkedFlavors.
        if (f.fish) {
            Boolean changed = false;
            err = SteReadFontTable(f.fish, inst->hooks.fontNameToFamily, &changed);
            if (err == noErr && changed)
                err = SteRemapStyleScrapFonts(f.styl, f.fish);
        }
        if (err == noErr)
            err = SteApplyStyleScrapAt(start, newEnd, f.styl, inst);
    } else if (s.runs) {
        err = SteApplyConvertedRuns(start, newEnd, s.runs, inst);
    }
    if (err == noErr && f.soup)
        err = SteApplySoupAt(start, f.soup, inst);
    if (err == noErr && f.wePf && s.rulerList)
        err = SteApplyRulerFlavors(start, newEnd, f.wePf, s.rulerList, inst);
    // A refused flavor after the text still leaves the text inserted: it is laid out and
    // selected as for any insertion before the error is returned.

    if (err == noErr && (flags & kSteInsertSmartSpace)) {
        // A negative side puts the space before the new text, a positive one after it, and 0 means
        // none is needed.
        SInt16 side = SteSmartPasteSide(start, newEnd, inst);
        if (side != 0) {
            const UInt8 space = ' ';
            inst->state &= ~kSteStateTypingValid;
            if (OSErr e = SteInsertRaw(side < 0 ? start : newEnd, &space, 1, inst); e != noErr)
                return e;
            // The space belongs to the same action, so its new length grows by one; otherwise undo
            // would leave a character behind.
            if (SteAction* action = SteCurrentTypingAction(inst);
                action && SteHasFeature(inst, kSteFeatureUndo))
                ++action->newLength;
            // Both values count the space, wherever it went, so the selection and the redrawn
            // range below include it.
            ++newEnd;
            ++shift;
        }
    }

    inst->state &= ~kSteStateTypingValid;
    if (selection == kCaretAtEnd) {
        inst->selStart = inst->selEnd = newEnd;
        inst->state &= ~kSteStateAnchorIsEnd;
        inst->clickCount = 0;
    } else if (selection == kShifts) {
        // The anchor range holds text offsets too and has to move with the selection.
        inst->selStart += shift;
        inst->selEnd += shift;
        inst->anchorStart += shift;
        inst->anchorEnd += shift;
    }
    OSErr redraw = SteRedrawRange(start, newEnd, true, nullptr, inst);
    // An error from the formats takes precedence over one from the redraw, which has been done in
    // either case.
    return err != noErr ? err : redraw;
}

OSErr SteInsertWithFormats(
    const void* text, SInt32 length, Handle styl, Handle soup, Handle wePf, Handle weRu, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    // The two arrays run in parallel, and the count of 4 passed below must match them. Null
    // handles are allowed, as Flavors skips them.
    const OSType types[] = { FourCC("styl"), FourCC("SOUP"), FourCC("WEpf"), FourCC("WEru") };
    const Handle handles[] = { styl, soup, wePf, weRu };
    UInt32 flags = SteHasFeature(inst, kSteFeatureSmartCutPaste) ? UInt32(kSteInsertSmartSpace) : 0;
    return SteInsertFlavors(-1, -1, text, length, kSteEncodingMultiRun, flags, 4, types, handles, inst);
}

OSErr SteInsertStyledText(const void* text, SInt32 length, Handle styl, Handle soup, SteInstance* inst)
{
    return SteInsertWithFormats(text, length, styl, soup, nullptr, nullptr, inst);
}

OSErr SteInsertObject(OSType kind, Handle data, Point size, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    SteFixInlineInput(inst);
    // The object is made before anything changes: a kind that refuses it leaves the text, the
    // selection and the undo history as they were, and the data the caller's.
    SteObject* object = nullptr;
    if (OSErr err = SteMakeObject(kind, data, inst, &object); err != noErr)
        return err;
    SInt32 at = inst->selStart;
    // The new length is 1 because an object takes up a single character, kSteObjectChar, in the
    // text.
    SteRecordAction(at, inst->selEnd, 1, kSteActionInsert, kSteSavesAll, inst);
    SteAction* recorded = SteHasFeature(inst, kSteFeatureUndo) ? SteCurrentTypingAction(inst) : nullptr;
    // A failed deletion releases the object made above and drops the fresh record, so no undo step
    // remains for a change that did not happen.
    if (OSErr err = SteDeleteRaw(at, inst->selEnd, inst); err != noErr) {
        SteFreeMadeObject(object);
        SteDropAction(recorded); // nothing changed
        return err;
    }
    OSErr err = SteInsertMadeObjectAt(at, object, size, inst);
    if (err != noErr && recorded)
        recorded->newLength = 0; // only the selection went: undo gives it back
    // The text itself is asked whether the object's character arrived: if so the caret goes behind
    // it, otherwise it stays where the selection began. The length is compared first so that
    // nothing past the end is read.
    if (inst->textLength > at && SteTextOf(inst)[at] == kSteObjectChar)
        inst->selStart = inst->selEnd = at + 1;
    else
        inst->selStart = inst->selEnd = at;
    inst->state &= ~(kSteStateTypingValid | kSteStateAnchorIsEnd);
    inst->clickCount = 0;
    // Runs after a failed insertion as well, since the selected text has gone and the lines have
    // to be laid out again.
    OSErr redraw = SteRedrawRange(at, at + 1, true, nullptr, inst);
    return err != noErr ? err : redraw;
}

// The kind only labels the undo action, so different commands can share this code, as SteClear
// does. An empty selection is no error and records nothing.
OSErr SteDeleteSelection(SInt16 kind, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    SteFixInlineInput(inst);
    SInt32 start = inst->selStart, end = inst->selEnd;
    if (start == end)
        return noErr;
    // May change the range that is deleted, so it has to run before the action is recorded; undo
    // then covers exactly what goes.
    SteSmartCutRange(&start, &end, inst);
    SteRecordAction(start, end, 0, kind, kSteSavesAll, inst);
    if (OSErr err = SteDeleteRaw(start, end, inst); err != noErr)
        return err;
    inst->selStart = inst->selEnd = start;
    inst->state &= ~kSteStateAnchorIsEnd;
    inst->clickCount = 0;
    // The range is empty, but it still names the line at the deletion point, where the layout has
    // to start again.
    return SteRedrawRange(start, start, true, nullptr, inst);
}

OSErr SteClear(SteInstance* inst) { return SteDeleteSelection(kSteActionClear, inst); }

OSErr SteSetTypingStyle(UInt32 mode, const SteStyle* style, SteInstance* inst)
{
    // Brings the typing style up to date first, because the merge changes only what mode selects
    // and keeps the rest.
    SteSyncTypingStyle(inst);
    SteStyleMetrics& t = inst->typingStyle;
    SteMergeStyle(style, &t.style, t.style.face, mode);
    // A typing style must not carry an object, or typed characters would refer to it. Encoding and
    // metrics follow from the merged font and are worked out afterwards, in that order.
    t.style.object = nullptr;
    SteFontToEncoding(t.style.font, &t.style.encoding);
    SteFetchFontMetrics(&t, inst);
    inst->state |= kSteStateTypingValid;
    // An empty text has no characters to show the change, so the style is also set on the range
    // 0-0 and laid out. The copy keeps the call from reading a style inside the instance it is
    // changing.
    if (inst->textLength == 0) {
        SteStyle copy = t.style;
        if (OSErr err = SteSetStyleRange(0, 0, kSteModeAllButObject, &copy, inst); err != noErr)
            return err;
        return SteRedrawRange(0, 0, true, nullptr, inst);
    }
    return noErr;
}

OSErr SteSetFontByScript(SInt32 start, SInt32 end, Boolean, const SteStyle* style, SteInstance* inst)
{
    if (!inst->currentView && !SteScratchPort())
        return kSteNoViewErr;
    // One enabled script: every run's font and the new font share it.
    return SteSetStyleRange(start, end, kSteModeFont, style, inst);
}

OSErr SteSetStyle(UInt32 mode, const SteStyle* style, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    SteFixInlineInput(inst);
    // With this feature the whole text shares one style, so the selection is ignored, and a
    // pending typing style is dropped as it could differ.
    if (SteHasFeature(inst, kSteFeatureMonoStyled)) {
        if (OSErr err = SteSetStyleRange(0, inst->textLength, mode, style, inst); err != noErr)
            return err;
        inst->state &= ~kSteStateTypingValid;
        return SteRedrawRange(0, inst->textLength, true, nullptr, inst);
    }
    SInt32 start = inst->selStart, end = inst->selEnd;
    // With only a caret there is no text to restyle; the change is kept for the next typing.
    if (start == end)
        return SteSetTypingStyle(mode, style, inst);
    // The new length equals the old one, since only formats change, and so saving the styles is
    // enough for undo.
    SteRecordAction(start, end, end - start, kSteActionStyle, kSteSavesStyles, inst);
    if ((inst->state & kSteStateMultiScript) && (mode & kSteModeFont) && (mode & kSteModeFontByScript)) {
        if (OSErr err = SteSetFontByScript(start, end, (mode & kSteModeWithinRuns) != 0, style, inst);
            err != noErr)
            return err;
        // The font has been set by script already; leaving the bit in would make the call below
        // set it a second time.
        mode &= ~kSteModeFont;
    }
    if (OSErr err = SteSetStyleRange(start, end, mode, style, inst); err != noErr)
        return err;
    return SteRedrawRange(start, end, true, nullptr, inst);
}

OSErr SteSetRuler(UInt32 mask, const SteRuler* ruler, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    SteFixInlineInput(inst);
    SInt32 start = inst->selStart, end = inst->selEnd;
    // Rulers apply to whole paragraphs, so the range is widened before it is recorded, changed and
    // redrawn.
    SteParagraphBounds(&start, &end, inst);
    SteRecordAction(start, end, end - start, kSteActionRuler, kSteSavesRulers, inst);
    // The layout fields only; leading given here is always relative.
    SteRuler given;
    given.justification = ruler->justification;
    given.direction = ruler->direction;
    given.spare = ruler->spare;
    given.border = ruler->border;
    given.leftIndent = ruler->leftIndent;
    given.rightIndent = ruler->rightIndent;
    given.firstIndent = ruler->firstIndent;
    given.leading = ruler->leading;
    given.spaceBefore = ruler->spaceBefore;
    given.spaceAfter = ruler->spaceAfter;
    given.flags = 0;
    given.tabCount = ruler->tabCount;
    // The mask is cut down to the layout fields, so a caller cannot change others through this
    // call.
    if (OSErr err = SteSetRulerRange(start, end, mask & kSteRulerLayoutFields, &given, inst); err != noErr)
        return err;
    return SteRedrawRange(start, end, true, nullptr, inst);
}

OSErr SteSetAlignment(SInt8 justification, SteInstance* inst)
{
    SteRuler r;
    // Only this field matters: the mask passed below keeps the rest of the ruler from being
    // applied. SteSetDirection works the same way.
    r.justification = justification;
    return SteSetRuler(kSteRulerJustification, &r, inst);
}

OSErr SteSetDirection(SInt8 direction, SteInstance* inst)
{
    SteRuler r;
    r.direction = direction;
    return SteSetRuler(kSteRulerDirection, &r, inst);
}

OSErr SteChangeCase(Boolean upper, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    SteFixInlineInput(inst);
    SInt32 start = inst->selStart, end = inst->selEnd;
    SteRecordAction(start, end, end - start, kSteActionCaseChange, kSteSavesAll, inst);
    // Goes run by run because the case rules depend on the script of each run's font. Bytes are
    // changed in place and the length stays, so the run offsets remain valid. The closing entry
    // after the last run supplies its end.
    for (SInt32 r = SteOffsetToRun(start, inst); r < inst->styleRunCount; ++r) {
        SInt32 from = std::max(SteStyleRunsOf(inst)[r].start, start);
        SInt32 to = std::min(SteStyleRunsOf(inst)[r + 1].start, end);
        // Also ends the loop at once for an empty selection, where from equals end.
        if (from >= end)
            break;
        ScriptCode script = SteFontScript(SteStyleTableOf(inst)[SteStyleRunsOf(inst)[r].index].m.style.font);
        // The case routines take a 16-bit length, so a long run is handled in pieces of at most
        // kSteMax16 bytes.
        for (SInt32 p = from; p < to; p += kSteMax16) {
            SInt16 n = SInt16(std::min<SInt32>(to - p, kSteMax16));
            // The address is fetched anew for each piece and not kept across the calls.
            Ptr bytes = reinterpret_cast<Ptr>(SteTextOf(inst) + p);
            if (upper)
                UppercaseText(bytes, n, script);
            else
                LowercaseText(bytes, n, script);
        }
    }
    return SteRedrawRange(start, end, true, nullptr, inst);
}

OSErr SteApplyStyleScrap(Handle styl, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    SInt32 start = inst->selStart, end = inst->selEnd;
    SteRecordAction(start, end, end - start, kSteActionStyle, kSteSavesStyles, inst);
    // The same routine that styles freshly inserted text is used here on the existing selection,
    // so only styles need to be saved for undo.
    if (OSErr err = SteApplyStyleScrapAt(start, end, styl, inst); err != noErr)
        return err;
    return SteRedrawRange(start, end, true, nullptr, inst);
}

OSErr SteApplySoup(Handle soup, SteInstance* inst)
{
    if (ReadOnly(inst))
        return kSteReadOnlyErr;
    // Applied from the start of the selection; the text is laid out and redrawn only if that
    // succeeds.
    if (OSErr err = SteApplySoupAt(inst->selStart, soup, inst); err != noErr)
        return err;
    return SteRedrawRange(inst->selStart, inst->selEnd, true, nullptr, inst);
}
