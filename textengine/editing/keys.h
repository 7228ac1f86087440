// Keys: the key handler, caret movement and selection extension.
#pragma once

#include "textengine/instance/instance.h"

// Caret movement codes.
enum : SInt16 {
    // The codes come in pairs, so code ^ 1 is the opposite move: 4 (word left) gives 5 (word
    // right).
    kSteMoveLeft = 0,
    kSteMoveRight = 1,
    kSteMoveUp = 2,
    kSteMoveDown = 3,
    kSteMoveWordLeft = 4,
    kSteMoveWordRight = 5,
    kSteMoveViewTop = 6,
    kSteMoveViewBottom = 7,
    kSteMoveLineStart = 8,
    kSteMoveLineEnd = 9,
    kSteMoveTextStart = 10,
    kSteMoveTextEnd = 11,
};

// Separate bits of the modifiers word, tested with &, so they may arrive together: shift with
// option is 0x200 + 0x800 = 0xA00.
enum : UInt16 { kSteCmdKey = 0x100, kSteShiftKey = 0x200, kSteOptionKey = 0x800 };

OSErr SteKey(SInt16 key, UInt16 modifiers, SteInstance* inst);
void SteArrowKeyTarget(SInt16 key, UInt16 modifiers, SInt32* anchor, SInt32* activeEnd, SteInstance* inst);
SInt32 SteMoveCaret(SInt16 code, SInt32 offset, SteInstance* inst);
SInt32 SteVisualNeighbour(SInt32 offset, Boolean toTheRight, SteInstance* inst);
SInt32 SteSkipHiddenRuns(SInt32 offset, Boolean forward, const SteInstance* inst);
