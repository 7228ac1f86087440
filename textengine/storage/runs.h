// Style runs and paragraph runs: editing the run arrays with their reference counts, and
// merging a style or ruler fields into every run of a range.
#pragma once

#include "textengine/instance/instance.h"

OSErr SteInsertStyleRun(SInt32 afterIndex, SInt32 start, SInt32 styleIndex, SteInstance* inst);
void SteRemoveStyleRun(SInt32 index, SteInstance* inst);
void SteSetRunStyleIndex(SInt32 runIndex, SInt32 styleIndex, Boolean keepObject, SteInstance* inst);
OSErr SteInsertParaRun(SInt32 afterIndex, SInt32 start, SInt32 rulerIndex, SteInstance* inst);
void SteRemoveParaRun(SInt32 index, SteInstance* inst);
void SteSetParaRunRulerIndex(SInt32 runIndex, SInt32 rulerIndex, SteInstance* inst);

OSErr SteSetStyleRange(SInt32 start, SInt32 end, UInt32 mode, const SteStyle* style, SteInstance* inst);
// Widened to whole paragraphs first.
OSErr SteSetRulerRange(SInt32 start, SInt32 end, UInt32 mask, const SteRuler* ruler, SteInstance* inst);
