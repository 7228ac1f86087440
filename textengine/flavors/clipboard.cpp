// Copy, cut and paste through the Scrap Manager.
#include "textengine/flavors/clipboard.h"

#include "textengine/editing/editing.h"
#include "textengine/flavors/scrap.h"
#include "textengine/instance/memory.h"
#include "textengine/objects/objects.h"

#include "platform/memory/memory.h"

#include <vector>

// Moves text, formatting and embedded objects between an instance and the Scrap Manager. Copying
// streams each flavor into a handle first and replaces the clipboard only afterwards; cutting is a
// copy followed by a deletion. Pasting prefers "TEXT" with the companion flavors chosen by a small
// step table, then Unicode text, then the first registered object kind found. The paste queries
// test for the same flavors without reading their data.
const OSType kSteCopyFlavors[8] = { kSteFlavorText, kSteFlavorStyl, kSteFlavorFontTable, kSteFlavorParaRuns,
    kSteFlavorRulers, kSteFlavorStyleRuns, kSteFlavorStyles, kSteFlavorSoup };

namespace {

// The paste table: each entry's flavor, and where the walk goes when it is present or absent.
struct PasteStep {
    OSType flavor;
    // Both targets are indexes into kPasteTable, or kPasteEnd to stop.
    int present;
    int absent;
};
// Style runs with their styles win over the "styl" scrap: if both are there the walk goes 0, 1, 4
// and never reads "styl" or the font table. If the styles are missing it goes 0, 1, 2 and falls
// back to "styl". Every target is higher than its own index, so the walk must end.
constexpr PasteStep kPasteTable[] = {
    { kSteFlavorStyleRuns, 1, 2 },
    { kSteFlavorStyles, 4, 2 },
    { kSteFlavorStyl, 3, 4 },
    { kSteFlavorFontTable, 4, 4 },
    { kSteFlavorParaRuns, 5, 6 },
    { kSteFlavorRulers, 6, 6 },
    { kSteFlavorSoup, 7, 7 },
};
// Equals the number of table entries; adding or moving an entry means renumbering this and the
// targets.
constexpr int kPasteEnd = 7;

struct Flavor {
    OSType type;
    Handle h;
};

// Disposes the collected handles on every way out, so the early returns in copy and paste need no
// cleanup of their own.
struct Owned {
    std::vector<Flavor> list;
    ~Owned()
    {
        for (Flavor& f : list)
            if (f.h)
                DisposeHandle(f.h);
    }
};

// Smart spacing is requested only when the instance has smart cut and paste turned on.
UInt32 PasteFlags(const SteInstance* inst)
{
    UInt32 flags = kSteInsertPaste;
    if (SteHasFeature(inst, kSteFeatureSmartCutPaste))
        flags |= kSteInsertSmartSpace;
    return flags;
}

} // namespace

OSErr SteScrapPutFlavor(OSType type, Handle h, ScrapRef scrap)
{
    if (!h)
        return nilHandleErr;
    // The call gets a raw pointer into the block, so the handle is locked to keep it from moving
    // meanwhile.
    HLock(h);
    OSErr err = OSErr(PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, GetHandleSize(h), *h));
    HUnlock(h);
    return err;
}

// Any error counts as absent, not just a missing flavor.
Boolean SteScrapHasFlavor(ScrapRef scrap, OSType type)
{
    ScrapFlavorFlags flags = 0;
    return GetScrapFlavorFlags(scrap, type, &flags) == noErr;
}

// Asks for the size, allocates, then fetches the data. The output stays null unless everything
// succeeds, and then the caller owns the handle.
OSErr SteReadScrapFlavor(ScrapRef scrap, OSType type, UInt32 handleFlags, Handle* out)
{
    *out = nullptr;
    Size size = 0;
    if (OSErr err = OSErr(GetScrapFlavorSize(scrap, type, &size)); err != noErr)
        return err;
    if (size < 0)
        return errAECorruptData;
    Handle h = nullptr;
    // Only the temporary-memory bit is passed on; other flags from the caller are dropped.
    if (OSErr err = SteNewHandle(size, handleFlags & kSteHandleTempMem, &h); err != noErr)
        return err;
    HLock(h);
    Size got = size;
    OSErr err = OSErr(GetScrapFlavorData(scrap, type, &got, *h));
    HUnlock(h);
    // Callers take the data's length from the handle's size, so the handle has to follow the count
    // actually reported.
    if (err == noErr && got != size) {
        SetHandleSize(h, got);
        err = MemError();
    }
    if (err != noErr) {
        DisposeHandle(h);
        return err;
    }
    *out = h;
    return noErr;
}

OSErr SteCopyToScrap(SteInstance* inst)
{
    if (inst->selStart == inst->selEnd)
        return errAENoUserSelection;
    Owned made;
    SteObject* object = nullptr;
    // A selection of exactly one object is copied as that object's own data, without any text
    // flavors.
    if (SteGetSelectedObject(&object, inst) == noErr) {
        Flavor f { 0, nullptr };
        if (OSErr err = SteNewHandle(0, 0, &f.h); err != noErr)
            return err;
        // The handle joins the list before it is filled, so a failing stream call still gets it
        // disposed. The type starts as 0 and is filled in by SteStreamObject.
        made.list.push_back(f);
        if (OSErr err = SteStreamObject(0, &made.list.back().type, made.list.back().h, object); err != noErr)
            return err;
    } else {
        // A monostyled instance takes only the first flavor, so "TEXT" must stay at the head of
        // kSteCopyFlavors.
        size_t n = SteHasFeature(inst, kSteFeatureMonoStyled) ? 1 : std::size(kSteCopyFlavors);
        for (size_t i = 0; i < n; ++i) {
            Flavor f { kSteCopyFlavors[i], nullptr };
            if (OSErr err = SteNewHandle(0, 0, &f.h); err != noErr)
                return err;
            made.list.push_back(f);
            if (OSErr err = SteStreamRange(-1, -1, f.type, 0, f.h, inst); err != noErr)
                return err;
        }
    }
    // Everything is made: only now is the clipboard replaced.
    if (OSErr err = OSErr(ClearCurrentScrap()); err != noErr)
        return err;
    // The reference is fetched after clearing, because clearing makes references to the previous
    // scrap invalid.
    ScrapRef scrap = nullptr;
    if (OSErr err = OSErr(GetCurrentScrap(&scrap)); err != noErr)
        return err;
    for (const Flavor& f : made.list)
        if (OSErr err = SteScrapPutFlavor(f.type, f.h, scrap); err != noErr)
            return err;
    return noErr;
}

OSErr SteCopy(SteInstance* inst) { return SteCopyToScrap(inst); }

OSErr SteCut(SteInstance* inst)
{
    // A failed copy ends the cut before anything is deleted, so the selection isn't lost.
    if (OSErr err = SteCopy(inst); err != noErr)
        return err;
    return SteDeleteSelection(kSteActionCut, inst);
}

OSErr StePasteFrom(ScrapRef scrap, SteInstance* inst)
{
    if (SteHasFeature(inst, kSteFeatureReadOnly))
        return kSteReadOnlyErr;
    UInt32 tempFirst = kSteHandleTempMem;
    Owned read;
    Handle text = nullptr;
    OSErr err = SteReadScrapFlavor(scrap, kSteFlavorText, tempFirst, &text);
    if (err == noErr) {
        read.list.push_back({ kSteFlavorText, text });
        std::vector<OSType> types;
        std::vector<Handle> handles;
        // A monostyled instance skips the walk and inserts the text with no companion flavors.
        if (!SteHasFeature(inst, kSteFeatureMonoStyled)) {
            for (int step = 0; step != kPasteEnd;) {
                const PasteStep& p = kPasteTable[step];
                Handle h = nullptr;
                OSErr got = SteReadScrapFlavor(scrap, p.flavor, tempFirst, &h);
                if (got == noErr) {
                    read.list.push_back({ p.flavor, h });
                    // Types and handles are parallel arrays, so each must gain its entry at the
                    // same step.
                    types.push_back(p.flavor);
                    handles.push_back(h);
                    step = p.present;
                } else if (got == noTypeErr) {
                    step = p.absent;
                } else {
                    // Only a missing flavor steers the walk; any other error ends the paste while
                    // the text is still unchanged.
                    return got;
                }
            }
        }
        // The insertion works from a pointer into the block, so the text stays locked until it
        // returns.
        HLock(text);
        err = SteInsertFlavors(-1, -1, *text, SInt32(GetHandleSize(text)), kSteEncodingMultiRun,
            PasteFlags(inst), SInt32(types.size()), types.data(), handles.data(), inst);
        HUnlock(text);
        return err;
    }
    // Unicode is tried only if "TEXT" is absent. A "TEXT" flavor that can't be read ends the paste
    // with its error.
    if (err != noTypeErr)
        return err;

    Handle unicode = nullptr;
    err = SteReadScrapFlavor(scrap, kSteFlavorUnicode, tempFirst, &unicode);
    if (err == noErr) {
        read.list.push_back({ kSteFlavorUnicode, unicode });
        HLock(unicode);
        err = SteInsertFlavors(-1, -1, *unicode, SInt32(GetHandleSize(unicode)), kSteEncodingUnicode,
            PasteFlags(inst) | kSteInsertByteOrderMark, 0, nullptr, nullptr, inst);
        HUnlock(unicode);
        return err;
    }
    if (err != noTypeErr)
        return err;

    // An object of a kind that has handlers.
    OSType kind = 0;
    // Kinds are tried in index order and the first one on the scrap decides the result, even if
    // its insertion fails.
    for (SInt32 i = 0; SteGetIndexedObjectKind(i, &kind, inst) == noErr; ++i) {
        if (!SteScrapHasFlavor(scrap, kind))
            continue;
        Handle data = nullptr;
        UInt32 flags = SteHasFeature(inst, kSteFeatureTempMem) ? UInt32(kSteHandleTempMem) : 0;
        if (OSErr got = SteReadScrapFlavor(scrap, kind, flags, &data); got != noErr)
            return got;
        err = SteInsertObject(kind, data, Point { 0, 0 }, inst);
        // The handle is kept out of the Owned list because a successful insertion leaves it with
        // the object; it is disposed here only on failure.
        if (err != noErr)
            DisposeHandle(data);
        return err;
    }
    return noTypeErr;
}

OSErr StePaste(SteInstance* inst)
{
    ScrapRef scrap = nullptr;
    if (OSErr err = OSErr(GetCurrentScrap(&scrap)); err != noErr)
        return err;
    return StePasteFrom(scrap, inst);
}

// Only presence is tested, so a paste can still fail later when the data is read or inserted.
Boolean SteCanPasteFrom(ScrapRef scrap, SteInstance* inst)
{
    if (!scrap || SteHasFeature(inst, kSteFeatureReadOnly))
        return false;
    if (SteScrapHasFlavor(scrap, kSteFlavorText) || SteScrapHasFlavor(scrap, kSteFlavorUnicode))
        return true;
    OSType kind = 0;
    for (SInt32 i = 0; SteGetIndexedObjectKind(i, &kind, inst) == noErr; ++i)
        if (SteScrapHasFlavor(scrap, kind))
            return true;
    return false;
}

Boolean SteCanPaste(SteInstance* inst)
{
    ScrapRef scrap = nullptr;
    // A clipboard that can't be reached counts as nothing to paste.
    if (GetCurrentScrap(&scrap) != noErr)
        return false;
    return SteCanPasteFrom(scrap, inst);
}
