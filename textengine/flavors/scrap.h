// The "SOUP" flavor (the embedded objects of a range) and the "styl" scrap reader, which undo
// and the editing operations apply to ranges of an instance.
#pragma once

#include "textengine/instance/instance.h"

// Appends one record per object of [start, end) to the handle (emptied first).
OSErr SteWriteSoup(SInt32 start, SInt32 end, UInt32 streamFlags, Handle h, SteInstance* inst);
// Makes an object for each record at offset + its offset. A record that does not lie wholly
// inside the flavor, or whose offset names no placeholder in the text, ends the reading with
// errAECorruptData.
OSErr SteApplySoupAt(SInt32 offset, Handle soup, SteInstance* inst);
// Applies font, face, size and colour of each entry over [start, end).
OSErr SteApplyStyleScrapAt(SInt32 start, SInt32 end, Handle styl, SteInstance* inst);
