// Font numbers and metrics of styles, and where the paragraphs of lines begin and end.
#pragma once

#include "textengine/instance/instance.h"

// 1 gives the application font, 0 the system font, anything else itself.
SInt16 SteResolveFont(SInt16 family);
// A size of 0 becomes 12; line height = ascent + descent + leading.
OSErr SteFetchFontMetrics(SteStyleMetrics* m, SteInstance* inst);

// True when the line at index begins a paragraph (offset 0 or after a CR).
Boolean SteLineStartsParagraph(SInt32 lineStart, const SteInstance* inst);
// True when the byte before `end` is a CR or end is the text's end.
Boolean SteLineEndsParagraph(SInt32 end, const SteInstance* inst);
