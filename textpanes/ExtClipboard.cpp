/*
 * Keeps a list of promise records beside the system scrap, which holds the promised flavours
 * without data. A read here or the Scrap Manager's callback goes through KeepPromises to the
 * keeper, which fulfils the promise by putting the data, and PutData then drops the record. Reads
 * first compare the current scrap with the remembered one, so that promises made for a replaced
 * scrap are forgotten. A record whose keeper is still running leaves the list at once but is
 * deleted only after the keeper returns.
 */
#include "textpanes/ExtClipboard.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "textpanes/ScrapPromiseKeeper.h"

#include <algorithm>

namespace {

ScrapRef CurrentScrapOrNull()
{
    ScrapRef scrap = nullptr;
    return GetCurrentScrap(&scrap) == noErr ? scrap : nullptr;
}

} // namespace

CScrap::CScrap(OSType type, uint8_t flags, CScrapPromiseKeeper* keeper)
    : itsType(type)
    , itsFlags(flags)
    , itsKeeper(keeper)
{
}

CScrap::~CScrap()
{
    if (itsData)
        DisposeHandle(itsData);
    delete itsKeeper;
}

CExtClipboard::CExtClipboard(bool withWindow)
    : CClipboard(withWindow)
{
    itsScraps.reserve(3);
}

CExtClipboard::~CExtClipboard() { DropAllScraps(); }

CScrap* CExtClipboard::FindScrap(ResType type) const
{
    for (CScrap* scrap : itsScraps)
        if (scrap->itsType == type)
            return scrap;
    return nullptr;
}

void CExtClipboard::DropScrap(CScrap* scrap)
{
    itsScraps.erase(std::remove(itsScraps.begin(), itsScraps.end(), scrap), itsScraps.end());
    // A keeper fulfils its promise by putting the data, which drops its own record: the record
    // and the keeper go only once KeepPromise has returned.
    if (!scrap->keeping)
        delete scrap;
}

void CExtClipboard::DropAllScraps()
{
    // The list is emptied before anything is deleted, so code run by a keeper's destructor finds
    // no half-deleted records in it.
    std::vector<CScrap*> scraps;
    scraps.swap(itsScraps);
    for (CScrap* scrap : scraps)
        if (!scrap->keeping)
            delete scrap;
}

void CExtClipboard::KeepPromiseOf(CScrap* scrap)
{
    CScrapPromiseKeeper* promiseKeeper = scrap->itsKeeper;
    if (!FW_CHECK(promiseKeeper, __FILE__))
        return;
    scrap->keeping = true;
    // Runs after a normal return and after an exception. A record no longer in the list was
    // dropped while its keeper ran, and that drop left the deletion to this place.
    auto finish = [&] {
        scrap->keeping = false;
        if (std::find(itsScraps.begin(), itsScraps.end(), scrap) == itsScraps.end())
            delete scrap;
    };
    try {
        scrap->itsKeeper->KeepPromise(scrap->itsType);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void CExtClipboard::KeepPromises(ResType type)
{
    // Each keeper may drop records; look the next one up afresh.
    std::vector<CScrap*> kept;
    // The list of records already tried ends the loop: a keeper that puts nothing leaves its
    // record pending, and it would otherwise be picked again forever. Skipping records marked as
    // keeping stops a keeper that reads its own type from being entered twice.
    for (;;) {
        CScrap* next = nullptr;
        for (CScrap* scrap : itsScraps)
            if (scrap->itsType == type && !scrap->itsData && !scrap->keeping
                && std::find(kept.begin(), kept.end(), scrap) == kept.end()) {
                next = scrap;
                break;
            }
        if (!next)
            return;
        kept.push_back(next);
        KeepPromiseOf(next);
    }
}

void CExtClipboard::KeepPromiseOfKeeper(CScrapPromiseKeeper* keeper)
{
    for (CScrap* scrap : itsScraps)
        if (scrap->itsKeeper == keeper && !scrap->itsData && !scrap->keeping) {
            KeepPromiseOf(scrap);
            // Returns after one promise, because the keeper may have changed the list being
            // walked.
            return;
        }
}

void CExtClipboard::PutData(ResType type, Handle data, bool isPrivate)
{
    Handle theData = data;
    if (!FW_CHECK(theData, __FILE__))
        return;
    if (CScrap* scrap = FindScrap(type))
        DropScrap(scrap);
    if (!isPrivate) {
        CClipboard::PutDataAndRefresh(type, data);
        return;
    }
    ScrapRef scrap = nullptr;
    RaiseOnOSErr(OSErr(GetCurrentScrap(&scrap)));
    const SInt8 state = HGetState(data);
    // The scrap gets a bare pointer into the handle, so the block must not move during the call.
    // The caller's lock state is put back before an error can raise.
    HLock(data);
    OSStatus err = PutScrapFlavor(scrap, type, kScrapFlavorMaskSenderOnly, GetHandleSize(data), *data);
    HSetState(data, state);
    RaiseOnOSErr(OSErr(err));
}

void CExtClipboard::PutDataAndRefresh(ResType type, Handle data) { PutData(type, data, false); }

void CExtClipboard::PutPromise(ResType type, CScrapPromiseKeeper* keeper, uint8_t flags)
{
    CScrap* scrapObj = FindScrap(type);
    if (!FW_CHECK(!scrapObj, __FILE__)) {
        // Ownership passed with the call, so a refused keeper is deleted here too.
        delete keeper;
        return;
    }
    // From here the record owns the keeper, and deleting the record on failure frees both. It
    // joins the list only once the scrap has accepted the promise.
    auto* scrap = new CScrap(type, flags, keeper);
    try {
        ScrapRef current = nullptr;
        RaiseOnOSErr(OSErr(GetCurrentScrap(&current)));
        RaiseOnOSErr(OSErr(SetScrapPromiseKeeper(current, ScrapPromiseKeeperCallback, this)));
        // An unknown size with null data is what makes this a promise; the Scrap Manager asks the
        // callback for the data later.
        RaiseOnOSErr(OSErr(PutScrapFlavor(current, type,
            flags ? kScrapFlavorMaskSenderOnly : kScrapFlavorMaskNone, kScrapFlavorSizeUnknown, nullptr)));
    } catch (...) {
        delete scrap;
        throw;
    }
    itsScraps.push_back(scrap);
    itsResumedScrap = CurrentScrapOrNull(); // our own change is no change from outside
}

bool CExtClipboard::GetDataHandle(ResType type, Handle* data)
{
    // Must come before KeepPromises, or a stale promise would put our old data into another
    // program's scrap.
    ForgetRecordsOfAReplacedScrap();
    KeepPromises(type);
    if (CScrap* scrap = FindScrap(type); scrap && scrap->itsData) {
        const Size size = GetHandleSize(scrap->itsData);
        *data = CanFailAllocations() ? NewHandleCanFail(size) : NewHandleOrThrow(size);
        BlockMoveData(*scrap->itsData, **data, size);
        return true;
    }
    return CClipboard::GetDataHandle(type, data);
}

long CExtClipboard::GetDataSize(ResType type)
{
    ForgetRecordsOfAReplacedScrap();
    KeepPromises(type);
    if (CScrap* scrap = FindScrap(type); scrap && scrap->itsData)
        return GetHandleSize(scrap->itsData);
    return CClipboard::GetDataSize(type);
}

void CExtClipboard::ClearForScript()
{
    // The callback is taken off first, so the Scrap Manager cannot ask for promises whose records
    // are about to go.
    if (ScrapRef scrap = CurrentScrapOrNull())
        SetScrapPromiseKeeper(scrap, nullptr, nullptr);
    DropAllScraps();
    CClipboard::ClearScrap();
    // Remembers the scrap left by the clearing; otherwise the next read could take it for a
    // foreign one and drop new promises.
    itsResumedScrap = CurrentScrapOrNull();
}

void CExtClipboard::ClearScrap() { ClearForScript(); }

void CExtClipboard::ForgetRecordsOfAReplacedScrap()
{
    ScrapRef scrap = CurrentScrapOrNull();
    if (!scrap || scrap != itsResumedScrap) {
        itsResumedScrap = scrap;
        DropAllScraps();
    }
}

void CExtClipboard::ResumeDirectors()
{
    ForgetRecordsOfAReplacedScrap();
    CClipboard::ResumeDirectors();
}

void CExtClipboard::SuspendDirectors() { CClipboard::SuspendDirectors(); }

CExtClipboard* GetExtClipboard() { return dynamic_cast<CExtClipboard*>(gScrapDirector); }

OSStatus ScrapPromiseKeeperCallback(ScrapRef, ScrapFlavorType type, void* clipboard)
{
    try {
        if (clipboard)
            static_cast<CExtClipboard*>(clipboard)->KeepPromises(type);
        // A type with no pending record also ends here, as KeepPromises then has nothing to do.
        return noErr;
    } catch (const CException& e) {
        return e.error;
    } catch (...) {
        return memFullErr;
    }
}

// The requests come back through ScrapPromiseKeeperCallback, so this has to run while the
// clipboard object and its records still exist.
void FlushScrapPromises() { CallInScrapPromises(); }
