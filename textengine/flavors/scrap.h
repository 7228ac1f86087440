// Streaming a range of an instance in any storage flavor, and the classic scrap flavors:
//
//   "TEXT"  the bytes (CR between paragraphs, 0x01 at each embedded object)
//   "styl"  s16 count (at most 32767), then per style run 20 bytes {s32 offset, s16 line
//           height, s16 ascent, s16 font, u8 face, u8 0, s16 size, RGB}
//   "STXT"  {s32 2, s32 0, "ktxt" "TEXT" s32 t, text, pad to even, "ksty" "styl" s32 n, styl}
//   "SOUP"  the embedded objects of the range, one record each {s32 offset, flavor type, s32 0,
//           s32 data length, s16 height, s16 width, s16 baseline, s16 0, data}
//
// and the engine's own flavors ("WEcf", "WEst", "WEpf", "WEru", "FISH", "utxt", "UTF8").
#pragma once

#include "textengine/instance/instance.h"

constexpr OSType kSteFlavorText = FourCC("TEXT");
constexpr OSType kSteFlavorStyl = FourCC("styl");
constexpr OSType kSteFlavorStyledText = FourCC("STXT");
constexpr OSType kSteFlavorSoup = FourCC("SOUP");
constexpr OSType kSteFlavorStyleRuns = FourCC("WEcf");
constexpr OSType kSteFlavorStyles = FourCC("WEst");
constexpr OSType kSteFlavorParaRuns = FourCC("WEpf");
constexpr OSType kSteFlavorRulers = FourCC("WEru");
constexpr OSType kSteFlavorFontTable = FourCC("FISH");
constexpr OSType kSteFlavorUnicode = FourCC("utxt");
constexpr OSType kSteFlavorUTF8 = FourCC("UTF8");

// Stream flags: 0x100 adds objects to "WEst"; the low byte goes to the objects' "strm"
// handlers (2 when objects are kept for undo or a range is copied as scrap, 0 for the
// clipboard).
enum : UInt32 { kSteStreamForScrap = 2 };

// The range (-1: the selection's, clamped) in the flavor, into the handle. nilHandleErr,
// paramErr for an end before the start, badDragFlavorErr for a flavor not written here.
OSErr SteStreamRange(SInt32 start, SInt32 end, OSType flavor, UInt32 flags, Handle h, SteInstance* inst);
// Each handle that is not null gets that flavor of the range ("SOUP" with stream flags 2).
OSErr SteCopyRangeAsScrap(SInt32 start, SInt32 end, Handle text, Handle styl, Handle soup, SteInstance* inst);

// 2 + 20 x the number of runs of the range.
SInt32 SteStyleScrapSize(SInt32 start, SInt32 end, const SteInstance* inst);
// Writes SteStyleScrapSize bytes into the buffer.
void SteWriteStyleScrap(SInt32 start, SInt32 end, void* buffer, const SteInstance* inst);
OSErr SteWriteStyledTextRecord(SInt32 start, SInt32 end, Handle h, const SteInstance* inst);

// ---- "SOUP" and "styl" applied to ranges (by undo and the editing operations) ----
// Appends one record per object of [start, end) to the handle (emptied first).
OSErr SteWriteSoup(SInt32 start, SInt32 end, UInt32 streamFlags, Handle h, SteInstance* inst);
// Makes an object for each record at offset + its offset. A record that does not lie wholly
// inside the flavor, or whose offset names no placeholder in the text, ends the reading with
// errAECorruptData.
OSErr SteApplySoupAt(SInt32 offset, Handle soup, SteInstance* inst);
// Applies font, face, size and colour of each entry over [start, end).
OSErr SteApplyStyleScrapAt(SInt32 start, SInt32 end, Handle styl, SteInstance* inst);
