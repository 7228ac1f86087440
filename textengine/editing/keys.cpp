// The key handler: scroll keys, caret movement and selection extension by arrow keys, and the
// editing keys with their undo actions.
#include "textengine/editing/keys.h"

#include "textengine/display/hittest.h"
#include "textengine/display/scrolling.h"
#include "textengine/display/selection.h"
#include "textengine/editing/input.h"
#include "textengine/editing/typing.h"
#include "textengine/editing/undo.h"
#include "textengine/editing/undo_saves.h"
#include "textengine/instance/platformglue.h"
#include "textengine/layout/runwalk.h"
#include "textengine/storage/finding.h"
#include "textengine/storage/lookups.h"

#include "platform/text/charclass.h"

#include <algorithm>
#include <vector>

namespace {

// Blanks and ordinary punctuation fail this test, while digits, which the character types class as
// punctuation, pass. The word moves use it to decide which words to stop at.
bool IsWordStartChar(SInt16 type)
{
    return (type & smcTypeMask) != smCharPunct || (type & smcClassMask) == smPunctNumber;
}

// The start of the line at a top edge, one line further down when it begins above the edge.
SInt32 LineAtTop(SInt32 top, SteInstance* inst)
{
    SteView* view = inst->currentView;
    SInt32 line = StePixelToLine(top - view->destRect.top, inst);
    const SteLine* lines = SteLinesOf(inst);
    // With the edge at 100, a line starting at 90 is cut off, so the next one is taken. The last
    // line is kept even when it is cut.
    if (view->destRect.top + lines[line].origin < top && line + 1 < inst->lineCount)
        ++line;
    return lines[line].start;
}

// The start of the line at a bottom edge, one line further up when it reaches below the edge.
SInt32 LineAtBottom(SInt32 bottom, SteInstance* inst)
{
    SteView* view = inst->currentView;
    // The bottom edge is exclusive, so the last pixel row inside it is looked up.
    SInt32 line = StePixelToLine(bottom - 1 - view->destRect.top, inst);
    const SteLine* lines = SteLinesOf(inst);
    // The next entry's origin is this line's bottom, so the line table needs an entry beyond the
    // last line.
    if (view->destRect.top + lines[line + 1].origin > bottom && line > 0)
        --line;
    return lines[line].start;
}

bool TextEndsWithCR(const SteInstance* inst)
{
    return inst->textLength > 0 && SteTextOf(inst)[inst->textLength - 1] == kSteCR;
}

} // namespace

// Leaves hidden text in the given direction, passing over adjacent hidden runs in turn. With a
// hidden run from 5 to 9 between visible ones, offset 6 becomes 9 going forward and 4, the last
// byte before the run, going backward. Offsets outside the text are clamped to it.
SInt32 SteSkipHiddenRuns(SInt32 offset, Boolean forward, const SteInstance* inst)
{
    for (;;) {
        if (offset < 0 || offset >= inst->textLength)
            return std::clamp<SInt32>(offset, 0, inst->textLength);
        SInt32 r = SteOffsetToRun(offset, inst);
        const SteRun* runs = SteStyleRunsOf(inst);
        if (!(SteStyleTableOf(inst)[runs[r].index].m.style.extBits & kSteExtHidden))
            return offset;
        if (forward) {
            offset = std::min(runs[r + 1].start, inst->textLength);
            if (r + 1 >= inst->styleRunCount)
                return offset;
        } else {
            // A hidden run at the very start leaves nowhere further back to go, so the result is 0
            // although that byte is hidden.
            if (r == 0)
                return 0;
            offset = runs[r].start - 1;
        }
    }
}

// Works only from an offset where a portion of the line ends; any other comes back unchanged. The
// portions are taken in the order SteForEachRun delivers them. With portions 0 to 4 and 4 to 9,
// offset 4 gives 9 to the right and the line's start to the left.
SInt32 SteVisualNeighbour(SInt32 offset, Boolean toTheRight, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return offset;
    struct Collect {
        std::vector<std::pair<SInt32, SInt32>> portions;
    } c;
    SInt32 line = SteOffsetToLine(offset, inst);
    SteForEachRun(
        line, line,
        [](const StePortion& p, SteInstance*, SteView*, void* ctx) -> Boolean {
            static_cast<Collect*>(ctx)->portions.emplace_back(p.start, p.start + p.length);
            return false;
        },
        &c, view);
    for (size_t k = 0; k < c.portions.size(); ++k) {
        if (c.portions[k].second != offset)
            continue;
        if (toTheRight)
            return k + 1 < c.portions.size() ? c.portions[k + 1].second : offset;
        return k > 0 ? c.portions[k - 1].second : SteLinesOf(inst)[line].start;
    }
    return offset;
}

// Works out a target without touching the selection. Vertical and view moves need a current view
// and return the offset unchanged without one.
SInt32 SteMoveCaret(SInt16 code, SInt32 offset, SteInstance* inst)
{
    SInt32 len = inst->textLength;
    bool showHidden = SteHasFeature(inst, kSteFeatureShowHidden);
    switch (code) {
    case kSteMoveLeft:
        if (offset <= 0)
            return 0;
        // The step back is one byte at first. The check for a last byte must follow the skipping
        // of hidden runs, which can itself land in the middle of a two-byte character. With such a
        // character at 3 and 4, offset 5 goes to 4 and then to 3.
        --offset;
        if (!showHidden)
            offset = SteSkipHiddenRuns(offset, false, inst);
        if (offset > 0 && SteCharByteType(offset, inst) == smLastByte)
            --offset;
        return offset;
    case kSteMoveRight:
        if (offset >= len)
            return len;
        // The result is limited to the text length, in case a first byte stands at the very end.
        offset += SteCharByteType(offset, inst) == smFirstByte ? 2 : 1;
        offset = std::min(offset, len);
        if (!showHidden)
            offset = SteSkipHiddenRuns(offset, true, inst);
        return offset;
    case kSteMoveUp:
    case kSteMoveDown: {
        if (!inst->currentView)
            return offset;
        Point32 p;
        SInt16 height = 0;
        SteOffsetToPoint(offset, 1, &p, &height, inst);
        // Aims one pixel above the caret's line or at the first pixel below it: with the line's
        // top at 40 and a height of 12, that is 39 or 52.
        p.v += code == kSteMoveUp ? -1 : height;
        return StePointToOffset(p, nullptr, inst);
    }
    case kSteMoveWordLeft:
        for (;;) {
            SInt32 start = 0;
            // The trailing edge makes the search take the word before the offset. Words that begin
            // with a blank or punctuation are passed over, and the loop ends once a search makes
            // no progress.
            SteFindWord(offset, kSteEdgeTrailing, &start, nullptr, inst);
            if (start >= offset)
                return offset;
            offset = start;
            if (IsWordStartChar(SteCharType(offset, inst)))
                return offset;
        }
    case kSteMoveWordRight:
        for (;;) {
            SInt32 end = 0;
            SteFindWord(offset, kSteEdgeLeading, nullptr, &end, inst);
            if (end <= offset)
                return offset;
            offset = end;
            // Going right, the character just before the new offset is tested, so the caret stops
            // behind a real word and not behind the blanks that separate words.
            if (IsWordStartChar(SteCharType(offset - 1, inst)))
                return offset;
        }
    case kSteMoveViewTop:
    case kSteMoveViewBottom: {
        SteView* view = inst->currentView;
        if (!view)
            return offset;
        bool top = code == kSteMoveViewTop;
        const Rect32& v = view->viewRect;
        SInt32 target = top ? LineAtTop(v.top, inst) : LineAtBottom(v.bottom, inst);
        if (target == offset) {
            // Already there: one view height, less one line, further.
            SInt32 line = SteOffsetToLine(offset, inst);
            // One line is kept as overlap between pages: a view 200 high with a line of 15 moves
            // by 185.
            SInt32 page = (v.bottom - v.top) - SteGetHeight(line, line + 1, inst);
            target = top ? LineAtTop(v.top - page, inst) : LineAtBottom(v.bottom + page, inst);
        }
        return target;
    }
    case kSteMoveLineStart: {
        // Behind a final return the caret stands on an empty line of its own, which already is its
        // start.
        if (offset == len && TextEndsWithCR(inst))
            return offset;
        SInt32 start = 0;
        SteFindLine(offset, kSteEdgeLeading, &start, nullptr, inst);
        return start;
    }
    case kSteMoveLineEnd: {
        SInt32 start = 0, end = 0;
        SteFindLine(offset, kSteEdgeLeading, &start, &end, inst);
        // On the last line the caret stops before a final return, unless it is already behind it.
        // In a text of two letters and a return, offset 1 goes to 2, while 3 stays 3.
        if (end >= len) {
            if (TextEndsWithCR(inst) && offset < len)
                return len - 1;
            return len;
        }
        // The end found is also the start of the next line, so the caret goes back one character
        // to stay on this one. A line from 10 to 20 gives 19, or 18 when its last character has
        // two bytes.
        SInt32 back = end - 1 > start && SteCharByteType(end - 1, inst) == smLastByte ? 2 : 1;
        return std::max(start, end - back);
    }
    case kSteMoveTextStart:
        return 0;
    case kSteMoveTextEnd:
        return len;
    default:
        return offset;
    }
}

void SteArrowKeyTarget(SInt16 key, UInt16 modifiers, SInt32* anchor, SInt32* activeEnd, SteInstance* inst)
{
    // Option adds 4 to the move code and command adds 8, so key 28 gives 0, 4, 8 or, with both,
    // 12. The move codes must therefore stay in groups of four, each in the order of the arrow
    // keys.
    SInt16 code = SInt16((modifiers & kSteOptionKey) ? key - 24 : key - 28);
    if (modifiers & kSteCmdKey)
        code = SInt16(code + 8);
    bool anchorIsEnd = (inst->state & kSteStateAnchorIsEnd) != 0;
    if (modifiers & kSteShiftKey) {
        *anchor = SteGetSelectionAnchor(inst);
        *activeEnd = SteMoveCaret(code, anchorIsEnd ? inst->selStart : inst->selEnd, inst);
    } else if (inst->selStart == inst->selEnd) {
        *anchor = *activeEnd = SteMoveCaret(code, inst->selStart, inst);
    } else {
        // Without shift, an existing selection only collapses to its edge on the arrow's side;
        // option and command have no effect then.
        bool backward = key == kSteKeyLeft || key == kSteKeyUp;
        *anchor = *activeEnd = backward ? inst->selStart : inst->selEnd;
    }
}

OSErr SteKey(SInt16 key, UInt16 modifiers, SteInstance* inst)
{
    SteHideCaret(inst);
    SteObscureCursor();
    // Scrolling and arrow keys return from this switch before the read-only test, so they also
    // work in read-only text.
    switch (key) {
    case kSteKeyHome:
    case kSteKeyEnd:
    case kSteKeyPageUp:
    case kSteKeyPageDown:
        SteScrollKey(key, inst);
        return noErr;
    case kSteKeyLeft:
    case kSteKeyRight:
    case kSteKeyUp:
    case kSteKeyDown: {
        // Must come before the target is computed, because confirming can change the text and the
        // selection.
        SteFixInlineInput(inst);
        SInt32 anchor = 0, active = 0;
        SteArrowKeyTarget(key, modifiers, &anchor, &active, inst);
        SteSetSelection(anchor, active, inst);
        return noErr;
    }
    default:
        break;
    }
    // Text being composed is confirmed first, as a click confirms it: an edit of the
    // unconfirmed area would be undone by the input method's next update.
    if (!SteHasFeature(inst, kSteFeatureReadOnly))
        SteFixInlineInput(inst);

    SInt16 kind = kSteActionTyping;
    if (key == kSteKeyBackspace) {
        // This test and the one for forward delete catch keys with nothing to remove before an
        // undo action is recorded for them.
        if (inst->selEnd <= 0)
            return noErr;
        kind = kSteActionBackspace;
    } else if (key == kSteKeyForwardDelete) {
        if (inst->selStart >= inst->textLength)
            return noErr;
        kind = kSteActionForwardDelete;
    }
    if (SteHasFeature(inst, kSteFeatureReadOnly))
        return noErr;

    bool option = (modifiers & kSteOptionKey) != 0, command = (modifiers & kSteCmdKey) != 0;
    // The modifiers matter only with a bare caret; an existing selection is deleted as it is.
    if (kind != kSteActionTyping && inst->selStart == inst->selEnd && (option || command)) {
        // Extend, without drawing, as shift with the arrow key and the same modifier would.
        SInt16 code = kind == kSteActionBackspace ? (option && command ? kSteMoveTextStart
                              : option                                 ? kSteMoveWordLeft
                                                                       : kSteMoveLineStart)
                                                  : (option && command ? kSteMoveTextEnd
                                                          : option     ? kSteMoveWordRight
                                                                       : kSteMoveLineEnd);
        SInt32 to = SteMoveCaret(code, inst->selStart, inst);
        // With the caret at 12 and the word starting at 8, option-backspace selects 8 to 12, which
        // the delete below then removes. Taking the minimum or maximum keeps the ends in order.
        if (kind == kSteActionBackspace)
            inst->selStart = std::min(to, inst->selStart);
        else
            inst->selEnd = std::max(to, inst->selEnd);
        // The selection was changed directly, so the typing style kept for the old caret has to be
        // marked stale here.
        inst->state &= ~kSteStateTypingValid;
    }

    // Repeated keys of one kind share an undo action, and a change of kind starts a new one. This
    // comes after the extension above so that the recorded range covers all that will be deleted.
    // When an action is continued, the redo list is dropped, since the text it applies to is about
    // to change.
    if (SteGetTypingActionKind(inst) != kind)
        SteRecordAction(inst->selStart, inst->selEnd, 0, kind, kSteSavesAll, inst);
    else if (SteHasFeature(inst, kSteFeatureUndo))
        SteDisposeActionList(&inst->redoStack);

    switch (kind) {
    case kSteActionBackspace:
        return SteBackspace(inst);
    case kSteActionForwardDelete:
        return SteForwardDelete(inst);
    default:
        return SteTypeChar(UInt8(key), inst);
    }
}
