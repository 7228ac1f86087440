// The font table flavor "FISH": the family number, text encoding and name of every font of a
// range, so that a "styl" scrap's family numbers can be mapped to this machine's.
//
//   0 "FISH", 4 version 0x01018000, 8 s32 count n, 12 s32 0, 16 n entries of 16 bytes
//   {s16 stored family, s16 local family, u32 encoding, s32 0, s32 name offset}, then the names
//   (length byte and bytes, padded with zeros to a multiple of 4).
#pragma once

#include "textengine/instance/instance.h"

constexpr OSType kSteFontTableTag = FourCC("FISH");
constexpr UInt32 kSteFontTableVersion = 0x01018000;

// A null procedure means the instance's "ff2n" hook.
OSErr SteWriteFontTable(
    SInt32 start, SInt32 end, Handle h, SteFamilyToFontNameProcPtr proc, SteInstance* inst);
OSErr SteWriteFontTableAll(Handle h, SteFamilyToFontNameProcPtr proc, SteInstance* inst);
// Gives each entry of a font table the local family of its name (through the procedure);
// changed tells whether any family differs from the stored one.
OSErr SteReadFontTable(Handle fish, SteFontNameToFamilyProcPtr proc, Boolean* changed);
// Gives a "styl" scrap's entries the local families of a font table.
OSErr SteRemapStyleScrapFonts(Handle styl, Handle fish);
