// The lossless style and ruler flavors of a range, big-endian, offsets from the range's start:
//
//   "WEcf", "WEpf"  8-byte entries {s32 run start, s32 index into the "WEst" / "WEru" list}
//   "WEst", "WEru"  descriptor streams (textengine/flavors/descstream.h) with one record per
//                   distinct style or ruler; default-valued keys are left out, unknown keys
//                   are skipped on reading.
//
// A style list is a handle of SteStyle records; a style with an embedded object points to a provisional
// object (owner null) that applying the list turns into a real object. A ruler list is a handle of SteRuler.
#pragma once

#include "textengine/flavors/descstream.h"
#include "textengine/instance/instance.h"

enum : UInt32 {
    kSteStreamObjectKeys = 0x100, // "WEst": add the embedded objects' data
    kSteStreamFlagsForObjects = 0xFF,
};

// ---- Writers (the range clamped to the text) ----
OSErr SteWriteStyleRuns(SInt32 start, SInt32 end, Handle h, SteInstance* inst);
OSErr SteWriteParaRuns(SInt32 start, SInt32 end, Handle h, SteInstance* inst);
OSErr SteWriteStyles(SInt32 start, SInt32 end, UInt32 flags, Handle h, SteInstance* inst);
OSErr SteWriteStyleRecord(const SteStyle* style, SteFamilyToFontNameProcPtr proc, SteDescWriter* w);
OSErr SteWriteObjectKeys(UInt32 streamFlags, SteObject* object, SteDescWriter* w);
OSErr SteWriteRulers(SInt32 start, SInt32 end, Handle h, SteInstance* inst);
OSErr SteWriteRulerRecord(const SteRuler* ruler, SteDescWriter* w);
OSErr SteWriteTabs(SInt32 count, const SteTab* tabs, SteDescWriter* w);

// ---- Readers (SteDisposeStyleList and SteDisposeRulerList release what they made) ----
OSErr SteReadStyles(Handle weSt, Handle* list, UInt32 handleFlags, SteFontNameToFamilyProcPtr proc);
OSErr SteReadRulers(Handle weRu, Handle* list);
void SteDisposeStyleList(Handle* list);
void SteDisposeRulerList(Handle* list);
// Fills the ruler's stops from a "tabs" list: at most 20, in strictly ascending positions.
OSErr SteReadTabs(const SteDescItem& tabList, SteRuler* ruler);

// The number of records in a list made by the readers.
SInt32 SteStyleListCount(Handle list);
SInt32 SteRulerListCount(Handle list);

// ---- Appliers: the runs of "WEcf" / "WEpf" over [start, end), with a list the readers made ----
OSErr SteApplyStyleFlavors(SInt32 start, SInt32 end, Handle weCf, Handle styleList, SteInstance* inst);
OSErr SteApplyRulerFlavors(SInt32 start, SInt32 end, Handle wePf, Handle rulerList, SteInstance* inst);
