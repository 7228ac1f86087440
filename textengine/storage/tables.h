// The reference-counted style and ruler tables and the merges by style mode and ruler mask.
#pragma once

#include "textengine/instance/instance.h"

// Styles are equal when every field but the flags byte, the extended mask and the encoding is.
Boolean SteStylesEqual(const SteStyle& a, const SteStyle& b);
Boolean SteRulersEqual(const SteRuler& a, const SteRuler& b);

// The index of an entry in use that equals the style, else a new entry (reference count 0).
OSErr SteFindOrAddStyle(const SteStyle* style, SInt32* index, SteInstance* inst);
OSErr SteFindOrAddRuler(const SteRuler* ruler, SInt32* index, SteInstance* inst);

void SteMergeStyle(const SteStyle* given, SteStyle* target, Style continuousFace, UInt32 mode);
void SteMergeRuler(const SteRuler* given, SteRuler* target, UInt32 mask);

// The distinct styles (rulers) of a range's runs, in table order, at least one.
struct SteCollectedStyle {
    SInt32 index;
    SteStyleMetrics m;
};
struct SteCollectedRuler {
    SInt32 index;
    SteRuler ruler;
};
OSErr SteCollectStyles(SInt32 start, SInt32 end, Handle out, SInt32* count, SteInstance* inst);
OSErr SteCollectRulers(SInt32 start, SInt32 end, Handle out, SInt32* count, SteInstance* inst);
