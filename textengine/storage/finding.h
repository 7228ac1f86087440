// Lines, paragraphs, script runs and words around an offset, and the byte and character types.
#pragma once

#include "textengine/instance/instance.h"

void SteFindLine(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, const SteInstance* inst);
void SteFindParagraph(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, const SteInstance* inst);
ScriptCode SteFindScriptRun(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, const SteInstance* inst);
ScriptCode SteRunBoundsAndScript(SInt32 offset, SInt32* start, SInt32* end, const SteInstance* inst);
void SteFindWord(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, SteInstance* inst);
SInt16 SteCharByteType(SInt32 offset, SteInstance* inst);
SInt16 SteCharType(SInt32 offset, SteInstance* inst);
