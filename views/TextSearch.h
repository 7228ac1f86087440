// Text search for the find commands and the incremental search field.
#pragma once

#include "platform/base/types.h"

// Looks for the pattern in the text from `start` (forwards: the first match at or after it;
// backwards: the last match ending at or before it). Without case sensitivity a character
// matches either case of the pattern's; with `anyWord` each space-separated word of the pattern
// is looked for (at one position in the pattern's order); with `wholeWords` a match may not
// have a word character just before or after it.
bool FindTextMatch(const char* text, long length, long start, ConstStr255Param pattern, bool caseSensitive,
    bool wholeWords, bool anyWord, long& matchStart, long& matchEnd, bool backwards);
