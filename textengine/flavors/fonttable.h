// The font table flavor "FISH": the family number, text encoding and name of every font of a
// range, so that a "styl" scrap's family numbers can be mapped to this machine's.
//
//   0 "FISH", 4 version 0x01018000, 8 s32 count n, 12 s32 0, 16 n entries of 16 bytes
//   {s16 stored family, s16 local family, u32 encoding, s32 0, s32 name offset}, then the names
//   (length byte and bytes, padded with zeros to a multiple of 4).
//
// The readers are declared with the other flavor readers in textengine/flavors.h.
#pragma once

#include "textengine/flavors/flavors.h"

constexpr OSType kSteFontTableTag = FourCC("FISH");
constexpr UInt32 kSteFontTableVersion = 0x01018000;

// A null procedure means the instance's "ff2n" hook.
OSErr SteWriteFontTable(SInt32 start, SInt32 end, Handle h, SteFamilyToFontNameProcPtr proc, SteInstance* inst);
OSErr SteWriteFontTableAll(Handle h, SteFamilyToFontNameProcPtr proc, SteInstance* inst);
