// Copying the selection to the clipboard in every flavor at once, cutting it, and pasting the
// richest combination of flavors the clipboard holds.
#pragma once

#include "textengine/instance/instance.h"

#include "platform/scrap/scrap.h"

// The flavors a copy puts, in order (a monostyled instance puts "TEXT" only; a selection of
// exactly one object puts that object's data only).
extern const OSType kSteCopyFlavors[8];

// Every flavor is streamed before the clipboard is touched; it is replaced only when all of
// them could be made. errAENoUserSelection for an empty selection.
OSErr SteCopy(SteInstance* inst);
OSErr SteCut(SteInstance* inst);
OSErr StePaste(SteInstance* inst);
Boolean SteCanPaste(SteInstance* inst);

OSErr SteCopyToScrap(SteInstance* inst);
OSErr StePasteFrom(ScrapRef scrap, SteInstance* inst);
Boolean SteCanPasteFrom(ScrapRef scrap, SteInstance* inst);

// ---- Helpers ----
OSErr SteScrapPutFlavor(OSType type, Handle h, ScrapRef scrap);
Boolean SteScrapHasFlavor(ScrapRef scrap, OSType type);
// A new handle with the flavor's data (temporary memory first when the flags hold 2).
OSErr SteReadScrapFlavor(ScrapRef scrap, OSType type, UInt32 handleFlags, Handle* out);
