/*
 * Moves styled text out of and into engine instances. CFlavoredSteText streams flavours from a
 * range of an instance on request. InsertFlavoredIntoText goes the other way: it picks either RTF
 * or text with a set of style flavours, gathers owned copies by walking a table, and inserts them
 * in one engine call. FlavoredToRTF joins both directions by inserting a source into a scratch
 * instance and writing that out as RTF.
 */
#include "textpanes/FlavoredSteText.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "rtf/rtf.h"
#include "textengine/textengine.h"
#include "textpanes/ObjectList.h"

#include <vector>

namespace {

// A walk table entry: the flavour, then the next entry when it is present and when absent.
struct WalkEntry {
    OSType type;
    int ifPresent;
    int ifAbsent;
};

// Indexes are positions in this table, and 7 ends the walk. With 'WEcf' and 'WEst' both present
// the walk goes 0, 1, 4 and skips 'styl' and 'FISH'. If either is missing it goes to 2 for 'styl',
// and 'FISH' is looked for only when 'styl' is there. 'WEru' is taken only after 'WEpf', while
// 'SOUP' is tried on every path.
constexpr WalkEntry kTextWalk[] = {
    { FourCC("WEcf"), 1, 2 },
    { FourCC("WEst"), 4, 2 },
    { FourCC("styl"), 3, 4 },
    { FourCC("FISH"), 4, 4 },
    { FourCC("WEpf"), 5, 6 },
    { FourCC("WEru"), 6, 6 },
    { FourCC("SOUP"), 7, 7 },
};
// Here the first missing flavour ends the walk at 4, so a source without 'WEcf' gives no style
// flavours at all.
constexpr WalkEntry kUnicodeWalk[] = {
    { FourCC("WEcf"), 1, 4 },
    { FourCC("WEst"), 2, 4 },
    { FourCC("WEpf"), 3, 4 },
    { FourCC("WEru"), 4, 4 },
};

// Parallel lists: entry i of one belongs to entry i of the other, as the engine takes them as two
// arrays. The handles are owned and freed on every way out, exceptions included.
struct Collected {
    std::vector<OSType> types;
    std::vector<Handle> handles;
    ~Collected()
    {
        for (Handle h : handles)
            DisposeHandle(h);
    }
};

Handle OwnedFlavor(CFlavoredText& source, OSType type)
{
    bool isCopy = false;
    Handle h = source.GetFlavorHandle(type, &isCopy);
    // HandToHand replaces h with a copy, so the source's own handle is never disposed by the
    // caller. A failed copy makes the flavour count as absent.
    if (h && !isCopy && HandToHand(&h) != noErr)
        return nullptr;
    return h;
}

void CollectFlavors(
    CFlavoredText& source, const WalkEntry* table, int count, bool allowStoredObjects, Collected& out)
{
    for (int i = 0; i < count;) {
        Handle h = nullptr;
        OSType type = table[i].type;
        // The stored list is tried first, but it is still recorded under 'SOUP', the type the
        // engine is given for either form.
        if (type == kSteFlavorSoup && allowStoredObjects)
            h = OwnedFlavor(source, kStoredObjectListFlavor);
        if (!h)
            h = OwnedFlavor(source, type);
        if (h) {
            out.types.push_back(type);
            out.handles.push_back(h);
        }
        // Every entry points further down its table, so the walk must end.
        i = h ? table[i].ifPresent : table[i].ifAbsent;
    }
}

} // namespace

CFlavoredSteText::CFlavoredSteText(long start, long end, CObjectDB* store, SteInstance* inst)
    : rangeStart(start)
    , rangeEnd(end)
    , itsInstance(inst)
    , itsStore(store)
{
    detectedEnding = kLineEndingNone;
    wantedEnding = kLineEndingNone;
}

// Runs at each access because the text may have become shorter since construction. For example, 50
// to 80 in a text of 30 becomes 30 to 30, an empty range.
void CFlavoredSteText::ClampRange()
{
    if (rangeEnd > itsInstance->textLength)
        rangeEnd = itsInstance->textLength;
    if (rangeStart < 0)
        rangeStart = 0;
    if (rangeStart > rangeEnd)
        rangeStart = rangeEnd;
}

Handle CFlavoredSteText::GetTextHandle(bool* isCopy)
{
    ClampRange();
    if (isCopy && rangeStart == 0 && rangeEnd == itsInstance->textLength) {
        *isCopy = false;
        // This is the engine's live text handle; isCopy is false so that the caller neither
        // disposes nor changes it.
        return itsInstance->text;
    }
    Handle h = NewHandleOrThrow(rangeEnd - rangeStart);
    BlockMoveData(*itsInstance->text + rangeStart, *h, rangeEnd - rangeStart);
    if (isCopy)
        *isCopy = true;
    return h;
}

Handle CFlavoredSteText::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    ClampRange();
    if (type == kSteFlavorSoup && itsStore) {
        // Asks itself for the stored form, then exports that with the objects' data. The inner
        // call has a different type, so it goes only one level deep.
        Handle stored = GetOtherFlavor(kStoredObjectListFlavor, nullptr);
        if (!stored)
            return nullptr;
        Handle exported = ExportObjectSoup(stored, itsStore);
        DisposeHandle(stored);
        return exported;
    }
    // 'SOUP' gets this far only without a store. Both kinds of list are streamed as the engine's
    // 'SOUP' with the scrap flag.
    const bool objectList = type == kSteFlavorSoup || (type == kStoredObjectListFlavor && itsStore);
    if (type == kStoredObjectListFlavor && !itsStore)
        return nullptr;
    Handle h = NewHandleOrThrow(0);
    OSErr err;
    {
        CanFailScope canFail;
        // Object lists come in stored form: each object as its reference record.
        err = SteStreamRange(rangeStart, rangeEnd, objectList ? kSteFlavorSoup : type,
            objectList ? UInt32(kSteStreamForScrap) : UInt32(0), h, itsInstance);
    }
    // An unknown flavour and an empty object list both mean absent. Any other flavour that streams
    // to nothing is returned as an empty handle.
    if (err == badDragFlavorErr || (err == noErr && objectList && GetHandleSize(h) == 0)) {
        DisposeHandle(h);
        return nullptr;
    }
    if (err != noErr) {
        DisposeHandle(h);
        RaiseError(err);
    }
    return h;
}

bool CFlavoredSteText::HasOtherFlavor(OSType type)
{
    // Builds the whole flavour just to test for it, so it costs as much as fetching it and raises
    // the same errors.
    Handle h = GetOtherFlavor(type, nullptr);
    if (!h)
        return false;
    DisposeHandle(h);
    return true;
}

OSErr ApplyDefaultTextAttributes(long start, long end, SteInstance* inst)
{
    const SInt16 font = 1;
    // Fixed keeps the whole part in the upper 16 bits.
    const Fixed size = 9 << 16;
    const UInt8 plain = 1;
    const RGBColor black { 0, 0, 0 };
    const RGBColor white { 65535, 65535, 65535 };
    const SInt16 pptm = 1;
    const Fixed shift = 0;
    const OSType deft = FourCC("deft");
    const Fixed zero = 0;
    const OSType none = FourCC("NONE");
    // Tags, values and sizes run in step, 16 entries each: 'font' takes a 2-byte value, 'ptsz' a
    // 4-byte one and 'colr' 6 bytes. A new attribute needs an entry in all three and a higher
    // count in the call.
    const OSType tags[] = { FourCC("font"), FourCC("ptsz"), FourCC("plan"), FourCC("colr"), FourCC("pbcl"),
        FourCC("pptm"), FourCC("xshf"), FourCC("pjst"), FourCC("LDIR"), FourCC("ledg"), FourCC("lein"),
        FourCC("riin"), FourCC("fidt"), FourCC("spbe"), FourCC("spaf"), FourCC("BBRD") };
    const void* values[] = { &font, &size, &plain, &black, &white, &pptm, &shift, &deft, &deft, &zero, &zero,
        &zero, &zero, &zero, &zero, &none };
    const SInt32 sizes[] = { 2, 4, 1, 6, 6, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 };
    return SteSetAttributes(start, end, 16, tags, values, sizes, inst);
}

OSErr InsertFlavoredIntoText(CFlavoredText& source, long offset, bool styled, bool allowStoredObjects,
    bool* usedStyles, SteInstance* inst)
{
    if (usedStyles)
        *usedStyles = false;
    Collected collected;
    bool rtfRoute = false;
    if (styled) {
        // RTF is chosen only when the source has it and lacks the style flavour; otherwise the
        // text is inserted with whatever style flavours the walk finds.
        if (source.HasFlavor(kSteFlavorStyles) || !source.HasFlavor(kRTFFlavor)) {
            if (source.IsUnicode())
                CollectFlavors(source, kUnicodeWalk, 4, allowStoredObjects, collected);
            else
                CollectFlavors(source, kTextWalk, 7, allowStoredObjects, collected);
            if (usedStyles)
                *usedStyles = !collected.types.empty();
        } else {
            rtfRoute = true;
        }
    }
    Handle data = nullptr;
    if (!rtfRoute) {
        data = OwnedFlavor(source, source.IsUnicode() ? kSteFlavorUnicode : kSteFlavorText);
        // Without text, RTF is the fallback, and any style flavours collected above are left
        // unused.
        if (!data && source.HasFlavor(kRTFFlavor))
            rtfRoute = true;
    }
    if (rtfRoute) {
        data = OwnedFlavor(source, kRTFFlavor);
        if (usedStyles)
            *usedStyles = true;
    }
    if (!data)
        return memFullErr;
    const long length = GetHandleSize(data);
    // A trial allocation as large as the text, freed at once: if it fails, the error is raised
    // while the instance is still unchanged.
    if (Handle probe = NewHandleCanFail(length))
        DisposeHandle(probe);
    else {
        DisposeHandle(data);
        RaiseError(memFullErr);
    }
    OSErr status;
    {
        CanFailScope canFail;
        // Used as both start and end, so an ordinary offset inserts without replacing anything.
        const SInt32 at = SInt32(offset);
        if (rtfRoute) {
            OSStatus rtf = SteReadRTFFromHandle(at, at, data, inst, nullptr);
            // Narrows a 32-bit status to 16 bits without letting it wrap: -108 stays -108, while
            // -40000 or a positive code becomes -1.
            status = rtf == noErr ? OSErr(noErr) : (rtf >= -32768 && rtf < 0 ? OSErr(rtf) : OSErr(-1));
        } else {
            const bool unicode = source.IsUnicode();
            // The engine is given a bare pointer, so the block must stay in place until the
            // insertion is done.
            HLock(data);
            status = SteInsertFlavors(at, at, *data, length,
                unicode ? TextEncoding(kSteEncodingUnicode) : TextEncoding(kSteEncodingMultiRun),
                unicode ? UInt32(kSteInsertByteOrderMark) : UInt32(0), SInt32(collected.types.size()),
                collected.types.data(), collected.handles.data(), inst);
            HUnlock(data);
        }
    }
    DisposeHandle(data);
    return status;
}

SteInstance* NewScratchInstance()
{
    Rect32 r { 0, 0, 10000, 10000 };
    SteInstance* inst = nullptr;
    RaiseOnOSErr(
        SteCreate(&r, &r, SteFeatureMask(kSteFeatureNoRecalc) | SteFeatureMask(kSteFeatureNoDraw), &inst));
    return inst;
}

Handle FlavoredToRTF(CFlavoredText& source)
{
    // Set before the insertion below, which fetches the text from the source.
    source.SetLineEnding(kLineEndingCR);
    SteInstance* scratch = NewScratchInstance();
    Handle rtf = nullptr;
    try {
        // Stored objects are not allowed here, so 'KVSO' never stands in for 'SOUP'.
        RaiseOnOSErr(InsertFlavoredIntoText(source, 0, true, false, nullptr, scratch));
        rtf = NewHandleOrThrow(0);
        OSStatus err = SteWriteRTFToHandle(0, scratch->textLength, rtf, scratch);
        if (err != noErr)
            RaiseError(err >= -32768 && err < 0 ? OSErr(err) : OSErr(-1));
    } catch (...) {
        // Still null when the insertion was what failed; the scratch instance is disposed in
        // either case.
        if (rtf)
            DisposeHandle(rtf);
        SteDispose(scratch);
        throw;
    }
    SteDispose(scratch);
    return rtf;
}
