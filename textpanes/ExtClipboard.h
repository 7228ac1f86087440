// The program's clipboard: the clipboard director plus flavours private to this process and
// flavours promised to be made only when asked for, each promise held by a CScrap record that
// owns its keeper.
#pragma once

#include "views/Clipboard.h"

#include <vector>

class CScrapPromiseKeeper;

// One promised flavour (at most one record per type).
class CScrap {
public:
    CScrap(OSType type, uint8_t flags, CScrapPromiseKeeper* keeper);
    virtual ~CScrap(); // frees the data and deletes the keeper

    OSType itsType;
    uint8_t itsFlags; // nonzero: for this process only
    CScrapPromiseKeeper* itsKeeper; // owned
    Handle itsData = nullptr; // owned; null while the promise is pending
    bool keeping = false; // the keeper's KeepPromise is running
};

class CExtClipboard : public CClipboard {
public:
    explicit CExtClipboard(bool withWindow);
    ~CExtClipboard() override;

    void SuspendDirectors() override;
    void ResumeDirectors() override;
    // Deletes every record, then clears the scrap.
    virtual void ClearForScript();
    void ClearScrap() override;
    void PutDataAndRefresh(ResType type, Handle data) override;
    bool GetDataHandle(ResType type, Handle* data) override;
    long GetDataSize(ResType type) override;

    // Replaces the flavour (the handle stays the caller's); a pending promise of the type is
    // dropped without being kept. Private data never leaves the process.
    virtual void PutData(ResType type, Handle data, bool isPrivate);
    // Promises the flavour; the clipboard owns the keeper from here on.
    virtual void PutPromise(ResType type, CScrapPromiseKeeper* keeper, uint8_t flags);

    // Every pending record of the type has its keeper keep the promise.
    void KeepPromises(ResType type);
    // The keeper's own pending promise, kept now (a keeper reacting to a notice goes here, so
    // that it is not deleted while it works).
    void KeepPromiseOfKeeper(CScrapPromiseKeeper* keeper);
    long PendingPromiseCount() const { return long(itsScraps.size()); }

protected:
    CScrap* FindScrap(ResType type) const;
    void KeepPromiseOf(CScrap* scrap);
    // Takes the record out of the list; deleted now, or once its keeper returns.
    void DropScrap(CScrap* scrap);
    void DropAllScraps();
    // Another program replaced the scrap (seen at a resume, or at a read while this program
    // stayed in front): the records of our own copy go, unkept.
    void ForgetRecordsOfAReplacedScrap();

    std::vector<CScrap*> itsScraps;
    ScrapRef itsResumedScrap = nullptr;
};

// The Scrap Manager's request for a promised flavour: 0, the code of a CException thrown
// meanwhile, or -108 for any other failure. Never lets an exception through.
// The application's clipboard when it is the program's own (null otherwise).
CExtClipboard* GetExtClipboard();

OSStatus ScrapPromiseKeeperCallback(ScrapRef scrap, ScrapFlavorType type, void* clipboard);
// Calls in every outstanding promise, so the clipboard stays whole after the process ends.
void FlushScrapPromises();
