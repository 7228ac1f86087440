// The editing steps of the keys: a typed character, backspace and forward delete, each growing
// the current typing action; deletions next to hidden text ask the "hidn" hook.
#include "textengine/editing/typing.h"

#include "textengine/attributes/continuous.h"
#include "textengine/display/drawing.h"
#include "textengine/display/redraw.h"
#include "textengine/editing/keys.h"
#include "textengine/editing/undo.h"
#include "textengine/editing/undo_saves.h"
#include "textengine/storage/finding.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/rawtext.h"
#include "textengine/storage/runs.h"

#include "platform/text/charclass.h"

#include <algorithm>

namespace {

// Offsets outside the text answer false, which lets callers probe the end of the text and ends the
// forward walk in AllowHiddenDeletion.
bool HiddenAt(SInt32 offset, const SteInstance* inst)
{
    return offset >= 0 && offset < inst->textLength
        && (SteStyleEntryAt(offset, inst).m.style.extBits & kSteExtHidden);
}

// Clears the hidden bit of [start, end), leaving every other attribute.
void Reveal(SInt32 start, SInt32 end, SteInstance* inst)
{
    SteStyle visible;
    visible.extBits = 0;
    visible.extMask = kSteExtHidden;
    SteSetStyleRange(start, end, kSteModeExtendedMask, &visible, inst);
}

// Asks the hook about a deletion next to hidden text; true when the deletion may go ahead.
// *status is 129 (or a redraw's failure) when it may not.
bool AllowHiddenDeletion(SInt32 caret, bool forward, OSErr* status, SteInstance* inst)
{
    // Bit 1 of the answer lets the deletion go ahead and bit 2 reveals the hidden text, so 3 does
    // both. Without a hook the answer is 1: delete and reveal nothing.
    SInt16 answer = inst->hooks.hiddenText ? inst->hooks.hiddenText(caret, forward ? 1 : 0, inst) : 1;
    SInt32 from = caret, to = caret;
    if (answer & 2) {
        if (forward) {
            // Hidden text may span several style runs, so the walk goes run by run: from caret 10
            // over hidden runs 10 to 14 and 14 to 20, to becomes 14, then 20. It reads the start
            // of the following run, so the run table needs an entry after the last run.
            while (HiddenAt(to, inst))
                to = std::min(SteStyleRunsOf(inst)[SteOffsetToRun(to, inst) + 1].start, inst->textLength);
        } else {
            // Going backward, the character before the position is tested, as the caret stands at
            // the end of the hidden text.
            while (from > 0 && HiddenAt(from - 1, inst))
                from = SteStyleRunsOf(inst)[SteOffsetToRun(from - 1, inst)].start;
        }
        Reveal(from, to, inst);
    }
    if (answer & 1)
        return true;
    *status = kSteHiddenTextRefused;
    // After a refusal no deletion follows to redraw the text, so what was revealed is redrawn
    // here.
    if (to > from)
        if (OSErr err = SteRedrawRange(from, to, true, nullptr, inst); err != noErr)
            *status = err;
    return false;
}

// Deletes [start, end) without undo, leaving a caret at start.
OSErr DeleteAndRedraw(SInt32 start, SInt32 end, SteInstance* inst)
{
    // On failure the selection is left as it was.
    if (OSErr err = SteDeleteRaw(start, end, inst); err != noErr)
        return err;
    inst->selStart = inst->selEnd = start;
    inst->state &= ~kSteStateAnchorIsEnd;
    inst->clickCount = 0;
    return SteRedrawRange(start, start, true, nullptr, inst);
}

} // namespace

OSErr SteTypeChar(UInt8 ch, SteInstance* inst)
{
    if (inst->selStart != inst->selEnd) {
        if (OSErr err = SteDeleteRaw(inst->selStart, inst->selEnd, inst); err != noErr)
            return err;
        inst->selEnd = inst->selStart;
    }
    SteSyncTypingStyle(inst);
    UInt8 bytes[2] = { ch, 0 };
    SInt32 count = 1;
    // A lead byte is held back and nothing is inserted until the next call brings its second byte;
    // the two then go in together with count 2. In this mode the charByte hook must be set.
    if (inst->state & kSteStateDoubleByte) {
        if (inst->pendingLeadByte) {
            bytes[0] = inst->pendingLeadByte;
            bytes[1] = ch;
            count = 2;
            inst->pendingLeadByte = 0;
        } else if (inst->hooks.charByte(reinterpret_cast<Ptr>(bytes), 0, 0, inst) == smFirstByte) {
            inst->pendingLeadByte = ch;
            return noErr;
        }
    }
    // Asked before the insertion but acted on after it, so a failed insertion does not lengthen
    // the action.
    bool extend = SteGetTypingActionKind(inst) == kSteActionTyping;
    SInt32 at = inst->selStart;
    if (OSErr err = SteInsertRaw(at, bytes, count, inst); err != noErr)
        return err;
    if (extend)
        SteExtendTypingAction(count, inst);
    inst->state &= ~(kSteStateTypingValid | kSteStateAnchorIsEnd);
    inst->selStart = inst->selEnd = at + count;
    inst->clickCount = 0;
    return SteRedrawRange(at, at + count, true, nullptr, inst);
}

OSErr SteBackspace(SteInstance* inst)
{
    if (inst->selStart != inst->selEnd)
        return DeleteAndRedraw(inst->selStart, inst->selEnd, inst);
    SInt32 a = inst->selStart;
    if (a <= 0)
        return noErr;
    // A two-byte character goes as a whole: with the caret at 6 and a last byte at 5, count is 2
    // and p is 4.
    SInt32 count = a >= 2 && SteCharByteType(a - 1, inst) == smLastByte ? 2 : 1;
    SInt32 p = a - count;
    if (HiddenAt(p, inst)) {
        OSErr status = noErr;
        if (!AllowHiddenDeletion(a, false, &status, inst))
            return status;
    }
    // Only a backspace action that ends at the caret takes the deleted bytes.
    if (SteGetTypingActionKind(inst) == kSteActionBackspace) {
        // Saved before the deletion, while the bytes are still in the text. Backspace moves
        // leftward, so new bytes go in front: deleting c, then b, from abc saves bc. If saving
        // fails, the stacks are cleared, since older actions could not undo across the gap.
        if (StePrependDeletion(SteCurrentTypingAction(inst), p, count, inst) != noErr)
            SteClearUndo(inst);
    }
    return DeleteAndRedraw(p, a, inst);
}

OSErr SteForwardDelete(SteInstance* inst)
{
    if (inst->selStart != inst->selEnd)
        return DeleteAndRedraw(inst->selStart, inst->selEnd, inst);
    SInt32 a = inst->selStart;
    if (a >= inst->textLength)
        return noErr;
    // A lead byte that is the last byte of the text is deleted alone, so the range never passes
    // textLength.
    SInt32 count = SteCharByteType(a, inst) == smFirstByte && a + 1 < inst->textLength ? 2 : 1;
    if (HiddenAt(a, inst)) {
        OSErr status = noErr;
        if (!AllowHiddenDeletion(a, true, &status, inst))
            return status;
    }
    // The caret stays at a while the text closes up, so successive deletions follow each other in
    // the original text and are appended: a, then b, saves ab.
    if (SteGetTypingActionKind(inst) == kSteActionForwardDelete) {
        if (SteAppendDeletion(SteCurrentTypingAction(inst), a, count, inst) != noErr)
            SteClearUndo(inst);
    }
    return DeleteAndRedraw(a, a + count, inst);
}
