// What undo actions save of a range (style runs and rulers with offsets from the action's offset)
// and how they are put back, and the growth of the current typing action by typed and deleted
// bytes.
#pragma once

#include "textengine/editing/undo.h"

struct SteSavedStyleRun {
    SInt32 offset; // from the action's offset, at least 0
    SteStyle style; // without its object
};
struct SteSavedRuler {
    SInt32 offset;
    SteRuler ruler;
};
OSErr SteSaveStyleRuns(SInt32 start, SInt32 end, Handle h, SteInstance* inst);
OSErr SteRestoreStyleRuns(SInt32 offset, SInt32 end, Handle h, SteInstance* inst);
OSErr SteSaveRulers(SInt32 start, SInt32 end, Handle h, SteInstance* inst);
OSErr SteRestoreRulers(SInt32 offset, SInt32 end, Handle h, SteInstance* inst);

// ---- Typing coalescing ----
// The newest undo action, or the newest member of a group on top.
SteAction* SteCurrentTypingAction(const SteInstance* inst);
// The current typing action's kind (2, 9 or 10) when the caret stands at its end; else 0.
SInt16 SteGetTypingActionKind(const SteInstance* inst);
Boolean SteIsTypingActionOpen(const SteInstance* inst);
// Ends the current typing action: the next key or composed text records an action of its own.
void SteCloseTypingAction(SteInstance* inst);
void SteExtendTypingAction(SInt32 count, SteInstance* inst);
// Backspace and forward delete grow the action by the deleted bytes.
OSErr StePrependDeletion(SteAction* action, SInt32 start, SInt32 count, SteInstance* inst);
OSErr SteAppendDeletion(SteAction* action, SInt32 start, SInt32 count, SteInstance* inst);
