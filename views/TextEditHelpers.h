// Helpers for TextEdit records (offsets from 0): line starts, characters and blanks at an
// offset, deleting the selection so that an inactive record's caret outline is drawn, and
// inserting a word with the spaces around it that keep words apart.
#pragma once

#include "platform/textedit/textedit.h"

// In an empty text, or at or beyond its end: true when the text is empty or ends with a
// return; otherwise true at a line start.
bool TEIsLineStart(long offset, TEHandle te);
// Beyond the end, the number of lines; otherwise the first line whose start is not below the
// offset.
long TELineOfOffset(long offset, TEHandle te);
// The character at the offset; a return outside the text.
unsigned char TECharAt(long offset, TEHandle te);
// True outside the text and at a tab, return or space.
bool TEIsBlankAt(long offset, TEHandle te);
void TEDeleteSelection(TEHandle te);
// Inserts styled text at the offset, adding a space before and after where words would touch;
// with select, the text is selected. → 1 a space after was added, -1 only one before, else 0.
short TESmartInsert(
    long offset, const char* text, long length, StScrpHandle styles, TEHandle te, bool select);
