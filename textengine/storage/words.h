// Ranges widened to paragraphs and lines, separators, and the smart cut and paste rules.
#pragma once

#include "textengine/instance/instance.h"

void SteParagraphBounds(SInt32* start, SInt32* end, const SteInstance* inst);
// The start goes to its line's start, the end to the last offset of its line.
void SteLineBoundsOfRange(SInt32* start, SInt32* end, const SteInstance* inst);
// Punctuation of class normal or blank; anything outside the text counts as a separator.
Boolean SteIsSeparator(SInt32 offset, SteInstance* inst);
Boolean SteIsWholeWords(SInt32 start, SInt32 end, SteInstance* inst);
// Takes in the space before (or else after) a selection of whole words (feature 7 only).
void SteSmartCutRange(SInt32* start, SInt32* end, SteInstance* inst);
// -1: a space belongs before the inserted range, 1: after it, 0: none.
SInt16 SteSmartPasteSide(SInt32 start, SInt32 end, SteInstance* inst);
