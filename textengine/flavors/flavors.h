// Readers and appliers of the lossless style and ruler flavors ("WEst", "WEcf", "WEru",
// "WEpf") and of the font table ("FISH"), as the editing operations call them (built in
// ste_flavors.cpp and ste_fonttable.cpp); SteDisposeStyleList releases what a reader made.
#pragma once

#include "textengine/instance/instance.h"

OSErr SteReadStyles(Handle weSt, Handle* list, UInt32 handleFlags, SteFontNameToFamilyProcPtr proc);
OSErr SteReadRulers(Handle weRu, Handle* list);
void SteDisposeStyleList(Handle* list);
void SteDisposeRulerList(Handle* list);
OSErr SteApplyStyleFlavors(SInt32 start, SInt32 end, Handle weCf, Handle styleList, SteInstance* inst);
OSErr SteApplyRulerFlavors(SInt32 start, SInt32 end, Handle wePf, Handle rulerList, SteInstance* inst);
OSErr SteReadFontTable(Handle fish, SteFontNameToFamilyProcPtr proc, Boolean* changed);
OSErr SteRemapStyleScrapFonts(Handle styl, Handle fish);
