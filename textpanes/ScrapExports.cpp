/*
 * Moves styled text between the engine and the application clipboard, and keeps the promises made
 * on the way out. Copy and cut let the engine put its flavours; ScrapExportFlavors then reads them
 * back, clears the clipboard and puts them again, with object data under private flavours and a
 * promise standing for the public form. A keeper works from what is on the clipboard when its data
 * is asked for, or earlier when its store announces a deletion. Paste goes the other way and takes
 * one of four routes: RTF, text with collected style flavours, Unicode text, or the engine's own
 * paste.
 */
#include "textpanes/ScrapExports.h"

#include "database/ObjectDB.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "rtf/rtf.h"
#include "textengine/textengine.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"

#include <vector>

namespace {

constexpr OSErr kNoTypeErr = -102;
constexpr SInt16 kPasteActionKind = 4;

CClipboard& Clipboard()
{
    // Raising here lets the callers use the result without a null test.
    if (!gScrapDirector)
        RaiseError(kNoTypeErr);
    return *gScrapDirector;
}

// The flavour, or null when the clipboard has none.
Handle ReadFlavor(OSType type)
{
    // The handle belongs to the caller, which must dispose of it on its failure paths too.
    Handle h = nullptr;
    if (!Clipboard().GetDataHandle(type, &h))
        return nullptr;
    return h;
}

bool HasFlavor(OSType type) { return Clipboard().GetDataSize(type) > 0; }

OSErr StatusOf(OSStatus status)
{
    // Besides noErr, a negative value that fits 16 bits passes unchanged, such as -108. Anything
    // else becomes -1, since a plain cast of -65536 would give 0 and read as success.
    return status == noErr ? OSErr(noErr) : (status >= -32768 && status < 0 ? OSErr(status) : OSErr(-1));
}

void PutPromiseOn(OSType type, CScrapPromiseKeeper* keeper)
{
    // Takes over the keeper: without an extended clipboard there is nothing to hold it, so it is
    // deleted here, and the caller must not touch it after the call.
    CExtClipboard* clip = GetExtClipboard();
    if (!clip) {
        delete keeper;
        return;
    }
    clip->PutPromise(type, keeper, 0);
}

void PutPrivate(OSType type, Handle data)
{
    if (CExtClipboard* clip = GetExtClipboard())
        clip->PutData(type, data, true);
}

// The clipboard paste's walk table ('KVSO' is collected as 'SOUP').
struct ClipWalk {
    OSType type;
    // Both numbers are indexes into the table; 8, one past its end, stops the walk.
    int ifPresent;
    int ifAbsent;
};
// With 'WEcf' and 'WEst' both present the walk goes 0, 1, 4 and passes over 'styl' and 'FISH'; if
// either is missing it turns to 'styl' at 2. 'WEru' is looked for only after 'WEpf', and 'SOUP'
// only when 'KVSO' is absent. A row added in the middle shifts the indexes held by the others.
constexpr ClipWalk kClipboardWalk[] = {
    { FourCC("WEcf"), 1, 2 },
    { FourCC("WEst"), 4, 2 },
    { FourCC("styl"), 3, 4 },
    { FourCC("FISH"), 4, 4 },
    { FourCC("WEpf"), 5, 6 },
    { FourCC("WEru"), 6, 6 },
    { FourCC("KVSO"), 8, 7 },
    { FourCC("SOUP"), 8, 8 },
};

// Whether a stored object list names objects of a store that is gone (its note file closed):
// its records reach no object any more, while the public 'SOUP' carries their data.
bool NamesGoneStore(Handle list)
{
    // One stale record is enough to reject the whole list. The record's address is taken from the
    // handle afresh for each item, and an object ID of -1 does not count as stale.
    bool gone = false;
    WalkObjectList(list, [&](long at, long length) {
        ObjectReference ref;
        const uint8_t* record = reinterpret_cast<uint8_t*>(*list) + at;
        if (qb::ByteReader(record + 4, 4).u32() == kObjectReferenceKind
            && ReadObjectReference(record + kObjectListHeader, length, ref) && ref.objectID != -1
            && !ObjectStoreForID(ref.storeID))
            gone = true;
    });
    return gone;
}

} // namespace

// ---- Keepers

CStoreScrapExport::CStoreScrapExport(CObjectDB* store)
    : itsStore(store)
{
    // With no store there is no dependency, and OnProviderChange ignores whatever arrives.
    if (store)
        DependUpon(store);
}

// The cautious default: a keeper that does not track one object makes its data at any deletion in
// the store.
bool CStoreScrapExport::NeedsObject(int32_t) const { return true; }

void CStoreScrapExport::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    if (reason != kObjectDeletedNotice || provider != itsStore || !itsStore)
        return;
    // A null `info` is read like -1, which means the whole store.
    const int32_t id = info ? *static_cast<int32_t*>(info) : -1;
    if (id == -1) {
        // The link is cut first because keeping the promise deletes this keeper. KeepPromise reads
        // the clipboard and does not need `itsStore`, so clearing it here is harmless to the
        // export.
        CancelDependency(itsStore);
        itsStore = nullptr; // the store goes
    }
    if (!NeedsObject(id))
        return;
    if (CExtClipboard* clip = GetExtClipboard()) {
        try {
            clip->KeepPromiseOfKeeper(this); // a kept promise deletes this keeper
        } catch (...) {
            // Raised inside a store's notice (its destructor's among them), a failure stays
            // here: the promise is tried again when its flavour is read.
        }
    }
}

void CRTFScrapExport::KeepPromise(OSType)
{
    // The 'SOUP' promise is kept first, so that the paste below finds the objects' data.
    if (Handle soup = ReadFlavor(kSteFlavorSoup))
        DisposeHandle(soup);
    // The conversion runs in an instance of its own, so the user's text, selection and undo stay
    // out of it.
    SteInstance* scratch = NewScratchInstance();
    Handle rtf = nullptr;
    Handle size = nullptr;
    try {
        RaiseOnOSErr(SteInstallDefaultObjectHandlers(kSteBothBuiltInKinds, scratch));
        RaiseOnOSErr(StePaste(scratch));
        size = ReadFlavor(kObjectSizeFlavor);
        SteObject* object = nullptr;
        // The size flavour holds four bytes, vertical first and high byte first: 01 2C 00 C8 is
        // 300 high and 200 wide. It is applied to an object at offset 0, where a lone object lands
        // in the empty scratch text.
        if (size && GetHandleSize(size) >= 4 && SteFindObjectAt(0, &object, scratch) == noErr && object) {
            const Point pt { SInt16(((*size)[0] << 8) | UInt8((*size)[1])),
                SInt16(((*size)[2] << 8) | UInt8((*size)[3])) };
            SteObjSetSize(object, pt);
        }
        rtf = NewHandleOrThrow(0);
        RaiseOnOSErr(StatusOf(SteWriteRTFToHandle(0, scratch->textLength, rtf, scratch)));
        Clipboard().PutDataAndRefresh(kRTFFlavor, rtf);
    } catch (...) {
        if (rtf)
            DisposeHandle(rtf);
        if (size)
            DisposeHandle(size);
        SteDispose(scratch);
        throw;
    }
    DisposeHandle(rtf);
    if (size)
        DisposeHandle(size);
    SteDispose(scratch);
}

CKVTObjScrapExport::CKVTObjScrapExport(OSType kind, CObjectDB* store, int32_t objectID)
    : CStoreScrapExport(store)
    , itsKind(kind)
    , itsObjectID(objectID)
{
}

bool CKVTObjScrapExport::NeedsObject(int32_t deletedID) const
{
    // A keeper for object 12 answers to 12 and to -1, not to 13. One whose own ID is -1 has no
    // object in the store, so even the store's closing does not concern it.
    return itsObjectID != -1 && (deletedID == itsObjectID || deletedID == -1);
}

void CKVTObjScrapExport::KeepPromise(OSType type)
{
    Handle record = ReadFlavor(kObjectReferenceKind);
    if (!record)
        RaiseError(kNoTypeErr);
    OSType kind = 0;
    Handle data = CopyReferencedObjectData(record, nullptr, &kind);
    DisposeHandle(record);
    // Data of another kind than the promised one is not put, and no error is raised for it.
    if (data && kind == type) {
        try {
            Clipboard().PutDataAndRefresh(type, data);
        } catch (...) {
            DisposeHandle(data);
            throw;
        }
    }
    if (data)
        DisposeHandle(data);
}

void CSoupScrapExport::KeepPromise(OSType)
{
    Handle stored = ReadFlavor(kStoredObjectListFlavor);
    if (!stored)
        RaiseError(kNoTypeErr);
    Handle soup = ExportObjectSoup(stored, nullptr);
    DisposeHandle(stored);
    if (!soup)
        RaiseError(memFullErr);
    try {
        Clipboard().PutDataAndRefresh(kSteFlavorSoup, soup);
    } catch (...) {
        DisposeHandle(soup);
        throw;
    }
    DisposeHandle(soup);
}

// ---- Copy, cut and paste

OSErr CopyTextToScrap(SteInstance* inst, CObjectDB* store, bool plainOnly)
{
    OSErr err = SteCopy(inst);
    return err == noErr ? ScrapExportFlavors(inst, store, plainOnly) : err;
}

OSErr CutTextToScrap(SteInstance* inst, CObjectDB* store, bool plainOnly)
{
    // A lone object keeps the size it is shown at, which the cut takes out of the selection.
    SteObject* selected = nullptr;
    const bool lone = SteGetSelectedObject(&selected, inst) == noErr && selected;
    const Point size = lone ? SteObjGetSize(selected) : Point { 0, 0 };
    OSErr err = SteCut(inst);
    return err == noErr ? ScrapExportFlavors(inst, store, plainOnly, lone ? &size : nullptr) : err;
}

OSErr ScrapExportFlavors(SteInstance* inst, CObjectDB* store, bool plainOnly, const Point* cutObjectSize)
{
    // Marks of an earlier export go first, so that they do not mix with those RetainSoupObjects is
    // asked to set below.
    if (store)
        store->ClearMarks();
    static const OSType kPlain[] = { kSteFlavorText, kSteFlavorUnicode };
    static const OSType kAll[]
        = { kSteFlavorText, kSteFlavorUnicode, kSteFlavorStyl, kSteFlavorFontTable, kSteFlavorParaRuns,
              kSteFlavorRulers, kSteFlavorStyleRuns, kSteFlavorStyles, kSteFlavorSoup, kObjectReferenceKind };
    const OSType* list = plainOnly ? kPlain : kAll;
    // The counts must follow the lengths of the two arrays.
    const int count = plainOnly ? 2 : 10;
    CClipboard& clip = Clipboard();
    // A styled copy without objects skips this block: the engine's flavours stay as they are and,
    // given a store, just the RTF promise is added.
    if (plainOnly || clip.GetDataSize(kSteFlavorSoup) > 0 || clip.GetDataSize(kObjectReferenceKind) > 0) {
        std::vector<std::pair<OSType, Handle>> read;
        struct Freer {
            std::vector<std::pair<OSType, Handle>>& items;
            ~Freer()
            {
                for (auto& [type, h] : items)
                    DisposeHandle(h);
            }
        } freer { read };
        // Everything wanted is read before the clear, which would lose it. A flavour outside the
        // chosen list is not put back; that is how a plain copy sheds its styles.
        for (int i = 0; i < count; ++i)
            if (clip.GetDataSize(list[i]) > 0)
                if (Handle h = ReadFlavor(list[i]))
                    read.emplace_back(list[i], h);
        if (CExtClipboard* ext = GetExtClipboard())
            ext->ClearForScript();
        else
            clip.ClearScrap();
        for (auto& [type, data] : read) {
            if (type == kSteFlavorSoup && store) {
                RetainSoupObjects(data, store, kMarkSoupObjects);
                PutPrivate(kStoredObjectListFlavor, data);
                PutPromiseOn(kSteFlavorSoup, new CSoupScrapExport(store));
            } else if (type == kObjectReferenceKind && store) {
                ObjectReference ref;
                // An unreadable reference is left off the clipboard, along with its promise and
                // its size.
                if (!ReadObjectReference(data, ref))
                    continue;
                if (ref.objectID != -1)
                    store->Retain(ref.objectID, true);
                PutPrivate(kObjectReferenceKind, data);
                PutPromiseOn(ref.kind, new CKVTObjScrapExport(ref.kind, store, ref.objectID));
                SteObject* selected = nullptr;
                if (cutObjectSize || (SteGetSelectedObject(&selected, inst) == noErr && selected)) {
                    const Point size = cutObjectSize ? *cutObjectSize : SteObjGetSize(selected);
                    // Vertical before horizontal and high byte first, the layout that
                    // CRTFScrapExport and the paste decode.
                    const UInt8 bytes[4]
                        = { UInt8(size.v >> 8), UInt8(size.v), UInt8(size.h >> 8), UInt8(size.h) };
                    Handle sizeData = nullptr;
                    if (PtrToHand(bytes, &sizeData, 4) == noErr) {
                        PutPrivate(kObjectSizeFlavor, sizeData);
                        DisposeHandle(sizeData);
                    }
                }
            } else {
                // Without a store the object flavours come here too and go back as they were.
                clip.PutDataAndRefresh(type, data);
            }
        }
    }
    if (store && !plainOnly)
        PutPromiseOn(kRTFFlavor, new CRTFScrapExport(store));
    return noErr;
}

OSErr PasteFromScrapIntoText(SteInstance* inst, bool plainOnly)
{
    if (!plainOnly && !HasFlavor(kSteFlavorStyles) && !HasFlavor(kObjectReferenceKind)) {
        if (Handle rtf = ReadFlavor(kRTFFlavor)) {
            // Once RTF is found its status is final: a failed read does not fall back to the plain
            // text.
            OSErr status = StatusOf(SteReadRTFFromHandle(-1, -1, rtf, inst, nullptr));
            DisposeHandle(rtf);
            return status;
        }
    }
    Handle text = ReadFlavor(kSteFlavorText);
    TextEncoding encoding = kSteEncodingMultiRun;
    UInt32 flags = 0;
    std::vector<OSType> types;
    std::vector<Handle> handles;
    if (text) {
        if (!plainOnly)
            for (int i = 0; i < 8;) {
                Handle h = ReadFlavor(kClipboardWalk[i].type);
                // Treated as absent, the stale list sends the walk on to 'SOUP' at index 7.
                if (h && kClipboardWalk[i].type == kStoredObjectListFlavor && NamesGoneStore(h)) {
                    DisposeHandle(h);
                    h = nullptr;
                }
                if (h) {
                    types.push_back(kClipboardWalk[i].type == kStoredObjectListFlavor
                            ? kSteFlavorSoup
                            : kClipboardWalk[i].type);
                    handles.push_back(h);
                }
                i = h ? kClipboardWalk[i].ifPresent : kClipboardWalk[i].ifAbsent;
            }
    } else if ((text = ReadFlavor(kSteFlavorUnicode))) {
        encoding = kSteEncodingUnicode;
        flags = kSteInsertByteOrderMark;
    } else {
        if (plainOnly)
            return kNoTypeErr;
        // The group makes the engine's paste and the resizing after it one action to undo.
        SteBeginActionGroup(inst);
        OSErr status = StePaste(inst);
        if (status == noErr)
            if (Handle size = ReadFlavor(kObjectSizeFlavor)) {
                SteObject* object = nullptr;
                // After the paste the selection ends behind the object, so with selEnd 8 it is
                // looked for at offset 7. The test against 0 keeps that offset from going
                // negative.
                if (GetHandleSize(size) >= 4 && inst->selEnd > 0
                    && SteFindObjectAt(inst->selEnd - 1, &object, inst) == noErr && object) {
                    const UInt8* b = reinterpret_cast<UInt8*>(*size);
                    SteObjSetSize(object, Point { SInt16((b[0] << 8) | b[1]), SInt16((b[2] << 8) | b[3]) });
                }
                DisposeHandle(size);
            }
        SteEndActionGroup(kPasteActionKind, inst);
        return status;
    }
    if (SteHasFeature(inst, kSteFeatureSmartCutPaste))
        flags |= kSteInsertSmartSpace;
    SteBeginActionGroup(inst);
    // The insertion gets a bare pointer into the block, which must not move while the engine
    // allocates.
    HLock(text);
    OSErr status = SteInsertFlavors(-1, -1, *text, GetHandleSize(text), encoding, flags, SInt32(types.size()),
        types.data(), handles.data(), inst);
    HUnlock(text);
    SteEndActionGroup(kPasteActionKind, inst);
    DisposeHandle(text);
    for (Handle h : handles)
        DisposeHandle(h);
    return status;
}
