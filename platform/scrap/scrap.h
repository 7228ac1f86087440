// The Scrap Manager: the current scrap (the clipboard) as a list of typed flavors.
//
// The scrap is held in the process. Puts are offered to the system clipboard (GtkClipboard;
// headless, an in-process clipboard with a test API) under the MIME targets of
// platform/scrap/flavor_mime.h; other programs' data is read from it and converted into flavors
// on first use. Sender-only flavors are never offered outside and last only while we own the
// clipboard.
//
// The current scrap changes identity when it is cleared and whenever another owner takes the
// clipboard; calls with an older scrap answer badScrapRefErr.
//
// Promises: a put without data promises the flavor; the scrap's promise keeper is called when
// the data is first needed (read by us, or asked for by another program) and puts it then.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

struct OpaqueScrapRef;
using ScrapRef = OpaqueScrapRef*;
using ScrapFlavorType = FourCharCode;
using ScrapFlavorFlags = UInt32;

inline ScrapRef const kScrapRefNone = nullptr;

enum : ScrapFlavorFlags {
    kScrapFlavorMaskNone = 0,
    kScrapFlavorMaskSenderOnly = 1, // never leaves the process
    kScrapFlavorMaskTranslated = 2, // converted from another program's format
};
enum : Size { kScrapFlavorSizeUnknown = -1 };

// Common flavor types.
enum : ScrapFlavorType {
    kScrapFlavorTypePicture = FourCC("PICT"),
    kScrapFlavorTypeText = FourCC("TEXT"),
    kScrapFlavorTypeTextStyle = FourCC("styl"),
    kScrapFlavorTypeUnicode = FourCC("utxt"),
};

struct ScrapFlavorInfo {
    ScrapFlavorType flavorType = 0;
    ScrapFlavorFlags flavorFlags = 0;
};

// Called to fulfil a promise: puts the flavor (PutScrapFlavor with data) and answers noErr.
using ScrapPromiseKeeperProcPtr = OSStatus (*)(ScrapRef scrap, ScrapFlavorType flavorType, void* userData);
using ScrapPromiseKeeperUPP = ScrapPromiseKeeperProcPtr;
inline ScrapPromiseKeeperUPP NewScrapPromiseKeeperUPP(ScrapPromiseKeeperProcPtr p) { return p; }
inline void DisposeScrapPromiseKeeperUPP(ScrapPromiseKeeperUPP) { }

OSStatus GetCurrentScrap(ScrapRef* scrap);
// Empties the clipboard and makes a new current scrap that we own; the keeper is removed.
OSStatus ClearCurrentScrap();

// Absent flavors answer noTypeErr. Size and data first fulfil a promise (a promise made with a
// size answers that size without the keeper).
OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags* flavorFlags);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount);
// Copies at most *byteCount bytes; *byteCount becomes the number copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount, void* destination);

// Data null: a promise (flavorSize kScrapFlavorSizeUnknown or the size it will have). Putting
// data over a promise of the same type keeps it (flags and a promised size must match); putting
// a type that has data already is duplicateScrapFlavorErr.
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flavorFlags,
    Size flavorSize, const void* flavorData);
OSStatus SetScrapPromiseKeeper(ScrapRef scrap, ScrapPromiseKeeperUPP upp, const void* userData);

// The flavors in the order they were put (or, for another program's data, as derived).
OSStatus GetScrapFlavorCount(ScrapRef scrap, UInt32* infoCount);
// *infoCount: room in `info` on entry, entries filled on return.
OSStatus GetScrapFlavorInfoList(ScrapRef scrap, UInt32* infoCount, ScrapFlavorInfo info[]);

// Fulfils every promise of a scrap we own and hands the data to the session's clipboard
// manager, so that it can outlive the process (call at exit).
OSStatus CallInScrapPromises();

// The classic load and unload calls have nothing to do.
OSStatus LoadScrap();
OSStatus UnloadScrap();

namespace qb::scrap {

// Plain text helpers, in the form the simple text record's scrap hooks take: replace the
// clipboard with "TEXT" (CR paragraphs); the clipboard's "TEXT" into `out` (false when none).
void PutPlainText(const void* text, long length);
bool GetPlainText(Handle out);

// Drops the scrap and, headless, the in-process clipboard (for tests).
void ResetForTesting();

} // namespace qb::scrap
