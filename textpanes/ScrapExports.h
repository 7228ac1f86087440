// Copying, cutting and pasting styled text through the application clipboard: the engine puts
// its flavours, then the object flavours are turned into private ones ('KVSO', 'KVTO', 'KVTS')
// and what other programs read of them ('SOUP', the object's data, RTF) is promised, each
// promise kept by one of the keepers below.
#pragma once

#include "textengine/instance/instance.h"
#include "textpanes/ScrapPromiseKeeper.h"

class CObjectDB;

// A keeper of a promise about objects of one store: it depends on the store and keeps its
// promise at once when the store is about to lose the objects it needs ('OBD0').
class CStoreScrapExport : public CScrapPromiseKeeper {
public:
    explicit CStoreScrapExport(CObjectDB* store);
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

protected:
    virtual bool NeedsObject(int32_t deletedID) const;
    CObjectDB* itsStore;
};

class CRTFScrapExport : public CStoreScrapExport {
public:
    using CStoreScrapExport::CStoreScrapExport;
    void KeepPromise(OSType type) override; // 'RTF '
};

class CKVTObjScrapExport : public CStoreScrapExport {
public:
    CKVTObjScrapExport(OSType kind, CObjectDB* store, int32_t objectID);
    void KeepPromise(OSType type) override; // the object's kind

protected:
    bool NeedsObject(int32_t deletedID) const override;
    OSType itsKind;
    int32_t itsObjectID;
};

class CSoupScrapExport : public CStoreScrapExport {
public:
    using CStoreScrapExport::CStoreScrapExport;
    void KeepPromise(OSType type) override; // 'SOUP'
};

// The engine's copy or cut of the selection, then ScrapExportFlavors; the engine's status.
OSErr CopyTextToScrap(SteInstance* inst, CObjectDB* store, bool plainOnly);
OSErr CutTextToScrap(SteInstance* inst, CObjectDB* store, bool plainOnly);
// Re-puts the flavours the engine just put (plain only: 'TEXT' and 'utxt' alone).
// `cutObjectSize` is the displayed size of a lone object the engine's cut just took away (the
// selection no longer shows it); null takes the selected object's.
OSErr ScrapExportFlavors(
    SteInstance* inst, CObjectDB* store, bool plainOnly, const Point* cutObjectSize = nullptr);
// Pastes the clipboard over the selection: RTF when there is no 'WEst' or 'KVTO', else text
// with the style flavours; -102 for plain only without text.
OSErr PasteFromScrapIntoText(SteInstance* inst, bool plainOnly);
