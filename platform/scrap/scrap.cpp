// The current scrap: our own flavors (data or promises) while we own the clipboard, or the
// flavors derived from another owner's targets, read on first use and then kept.
#include "platform/scrap/scrap.h"

#include "platform/backend/backend.h"
#include "platform/memory/memory.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/scrap/system_clipboard.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace qb::scrap {
namespace {

// Keeps the one current scrap and answers the Scrap Manager calls from it. Calls first run Sync,
// which starts a new scrap with a new id when the system clipboard has changed hands, so a
// ScrapRef held from before no longer matches. Flavors begin as data, as promises or as foreign
// targets, and Materialise turns the last two into data when they are first needed. Changes go out
// through Publish, and requests from other programs come back through Serve. Keepers and clipboard
// waits can re-enter this code, so ids and flavors are looked up again after them.
enum class Kind { Data, Promise, Foreign };

struct Flavor {
    ScrapFlavorType type = 0;
    ScrapFlavorFlags flags = 0;
    Kind kind = Kind::Data;
    // Used only when zero or more; a negative value means that the promise gave no size.
    Size promisedSize = kScrapFlavorSizeUnknown;
    std::vector<uint8_t> data;
    std::string target; // Foreign: where the data comes from
    bool keeping = false; // Promise: its keeper is running
};

struct Scrap {
    // Zero means no scrap has been set up yet, and Sync then makes one. Ids come from a rising
    // counter.
    uintptr_t id = 0;
    bool foreign = true;
    bool listed = false; // foreign targets read
    uint64_t serial = 0; // foreign owner this scrap shows
    std::vector<Flavor> flavors;
    // Belongs to this scrap alone: Renew replaces the whole struct, so a keeper has to be set
    // again after a clear.
    ScrapPromiseKeeperUPP keeper = nullptr;
    const void* keeperData = nullptr;
};

Scrap gScrap;
uintptr_t gNextId = 1;
SystemClipboard* gSystem = nullptr;

ScrapRef RefOf(const Scrap& s) { return reinterpret_cast<ScrapRef>(s.id); }

bool Serve(const std::string& target, std::vector<uint8_t>& out);

// A new current scrap: ours and empty, or showing the foreign owner now holding the clipboard.
void Renew(bool foreign)
{
    gScrap = Scrap {};
    gScrap.id = gNextId++;
    gScrap.foreign = foreign;
    gScrap.serial = gSystem->ForeignSerial();
}

// Follows the system clipboard: losing it, or another owner replacing another, renews the scrap.
void Sync()
{
    TheSystemClipboard();
    // Our scrap is stale once the clipboard is no longer ours. A foreign one is stale when the
    // serial moved on or when we own the clipboard.
    bool changed = gScrap.id == 0
        || (gScrap.foreign ? gSystem->ForeignSerial() != gScrap.serial || gSystem->OwnedByUs()
                           : !gSystem->OwnedByUs());
    if (changed)
        Renew(!gSystem->OwnedByUs());
}

void ListForeign()
{
    if (!gScrap.foreign || gScrap.listed)
        return;
    // Set before the wait, because GTK runs the main loop inside ForeignTargets and a call made
    // from there would otherwise list the targets twice.
    gScrap.listed = true;
    uintptr_t id = gScrap.id;
    std::vector<std::string> targets = gSystem->ForeignTargets();
    if (gScrap.id != id)
        return; // the wait saw the clipboard change
    for (auto& imp : flavors::FlavorsForTargets(targets)) {
        Flavor f;
        f.type = imp.flavor;
        f.flags = imp.translated ? kScrapFlavorMaskTranslated : kScrapFlavorMaskNone;
        f.kind = Kind::Foreign;
        f.target = imp.target;
        gScrap.flavors.push_back(std::move(f));
    }
}

OSStatus Check(ScrapRef scrap)
{
    Sync();
    if (!scrap || scrap != RefOf(gScrap))
        return badScrapRefErr;
    ListForeign();
    return noErr;
}

// The pointer goes into a vector, so adding or erasing a flavor makes it invalid.
Flavor* Find(ScrapFlavorType type)
{
    for (auto& f : gScrap.flavors)
        if (f.type == type)
            return &f;
    return nullptr;
}

// Makes the flavor's data available: a promise asks the keeper, a foreign flavor is read and
// converted. Returns the flavor again (the keeper may have changed the list) or an error.
OSStatus Materialise(ScrapFlavorType type, Flavor** out)
{
    Flavor* f = Find(type);
    if (!f)
        return noTypeErr;
    if (f->kind == Kind::Foreign) {
        std::vector<uint8_t> raw;
        // Copied because the flavor itself may be gone when the wait ends.
        std::string target = f->target;
        uintptr_t id = gScrap.id;
        bool got = gSystem->ForeignData(target, raw);
        if (gScrap.id != id)
            return badScrapRefErr;
        f = Find(type);
        if (!f)
            return noTypeErr;
        std::vector<uint8_t> converted;
        if (!got || !flavors::ImportFlavor(type, target, raw.data(), raw.size(), converted)
            || converted.size() > size_t(std::numeric_limits<Size>::max())) {
            // What cannot be read is not there.
            gScrap.flavors.erase(gScrap.flavors.begin() + (f - gScrap.flavors.data()));
            return noTypeErr;
        }
        f->data = std::move(converted);
        f->kind = Kind::Data;
    } else if (f->kind == Kind::Promise) {
        if (!gScrap.keeper)
            return noScrapPromiseKeeperErr;
        // A keeper that asks for the very flavor it is being called to deliver ends here instead
        // of recursing.
        if (f->keeping)
            return scrapPromiseNotKeptErr;
        f->keeping = true;
        uintptr_t id = gScrap.id;
        OSStatus status = noErr;
        try {
            // The keeper is expected to call PutScrapFlavor for this type, which changes the entry
            // from promise to data. Returning noErr without doing so is caught by the kind test
            // below.
            status = gScrap.keeper(RefOf(gScrap), type, const_cast<void*>(gScrap.keeperData));
        } catch (...) {
            status = internalScrapErr;
        }
        if (gScrap.id != id)
            return badScrapRefErr; // the keeper cleared the scrap
        f = Find(type);
        if (!f)
            return noTypeErr;
        // Cleared on failure too, so a later request can ask the keeper again.
        f->keeping = false;
        if (status != noErr)
            return status;
        if (f->kind == Kind::Promise)
            return scrapPromiseNotKeptErr;
    }
    *out = f;
    return noErr;
}

// Offers the flavors that may leave the process.
void Publish()
{
    std::vector<OSType> types;
    for (auto& f : gScrap.flavors)
        if (!(f.flags & kScrapFlavorMaskSenderOnly))
            types.push_back(f.type);
    std::vector<std::string> targets;
    for (auto& o : flavors::OffersForFlavors(types))
        targets.push_back(o.target);
    // An empty list is offered as well; that is how a cleared scrap takes the clipboard from its
    // former owner.
    gSystem->Offer(targets);
    gScrap.serial = gSystem->ForeignSerial();
}

// Another owner's scrap that we add to becomes ours, with its flavors read now.
void Adopt()
{
    if (!gScrap.foreign)
        return;
    ListForeign();
    // The types are listed first because Materialise erases flavors that cannot be read, which
    // would upset a loop over the vector.
    std::vector<ScrapFlavorType> types;
    for (auto& f : gScrap.flavors)
        types.push_back(f.type);
    uintptr_t id = gScrap.id;
    for (ScrapFlavorType t : types) {
        Flavor* f = nullptr;
        Materialise(t, &f);
        if (gScrap.id != id)
            return;
    }
    // This must follow the reads: once Publish has made the offer, the clipboard counts as ours
    // and ForeignData returns false.
    gScrap.foreign = false;
    Publish();
}

bool Serve(const std::string& target, std::vector<uint8_t>& out)
{
    if (gScrap.foreign)
        return false;
    std::vector<OSType> types;
    for (auto& f : gScrap.flavors)
        if (!(f.flags & kScrapFlavorMaskSenderOnly))
            types.push_back(f.type);
    // Built from the same flavors and by the same rule as in Publish, so a target is served by the
    // flavor it was offered for.
    for (auto& o : flavors::OffersForFlavors(types)) {
        if (o.target != target)
            continue;
        Flavor* f = nullptr;
        // A promise is kept at this point, when another program first asks for it.
        if (Materialise(o.flavor, &f) != noErr)
            return false;
        return flavors::ExportFlavor(f->type, f->data.data(), f->data.size(), target, out);
    }
    return false;
}

} // namespace

SystemClipboard& TheSystemClipboard()
{
    if (!gSystem) {
        qb::backend::Current();
        gSystem = qb::backend::IsHeadless() ? nullptr : MakeGtkClipboard();
        // MakeGtkClipboard returns null without a display, so the in-process clipboard serves that
        // case as well. The choice is made once.
        if (!gSystem)
            gSystem = MakeHeadlessClipboard();
        gSystem->SetServe(Serve);
    }
    return *gSystem;
}

void PutPlainText(const void* text, long length)
{
    // The old scrap goes first, so a negative length leaves an empty scrap.
    if (ClearCurrentScrap() != noErr)
        return;
    ScrapRef s = nullptr;
    if (GetCurrentScrap(&s) == noErr && length >= 0)
        PutScrapFlavor(s, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(length), length ? text : "");
}

bool GetPlainText(Handle out)
{
    ScrapRef s = nullptr;
    Size size = 0;
    if (!out || GetCurrentScrap(&s) != noErr || GetScrapFlavorSize(s, kScrapFlavorTypeText, &size) != noErr)
        return false;
    SetHandleSize(out, size);
    if (MemError() != noErr)
        return false;
    // Fetching the data may run a keeper that moves memory, so the block is held still while its
    // address is in use.
    HLock(out);
    OSStatus st = GetScrapFlavorData(s, kScrapFlavorTypeText, &size, *out);
    HUnlock(out);
    if (st != noErr)
        return false;
    // Fits the handle to the bytes really copied. On a false return the handle may already have
    // been resized.
    SetHandleSize(out, size);
    return true;
}

void ResetForTesting()
{
    TheSystemClipboard();
    ResetHeadlessClipboard();
    // The counter gNextId is left alone, so refs from before the reset do not match the next
    // scrap.
    gScrap = Scrap {};
}

} // namespace qb::scrap

using namespace qb::scrap;

OSStatus GetCurrentScrap(ScrapRef* scrap)
{
    if (!scrap)
        return paramErr;
    Sync();
    *scrap = RefOf(gScrap);
    return noErr;
}

OSStatus ClearCurrentScrap()
{
    // Also makes sure that gSystem exists, which Renew and Publish need.
    Sync();
    Renew(false);
    Publish();
    return noErr;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags)
{
    if (OSStatus st = Check(scrap))
        return st;
    Flavor* f = Find(type);
    if (!f)
        return noTypeErr;
    if (flags)
        *flags = f->flags;
    return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* byteCount)
{
    if (!byteCount)
        return paramErr;
    if (OSStatus st = Check(scrap))
        return st;
    Flavor* f = Find(type);
    if (!f)
        return noTypeErr;
    // A promise with a stated size is answered without running its keeper; otherwise the data has
    // to be produced to be measured.
    if (f->kind == Kind::Promise && f->promisedSize >= 0) {
        *byteCount = f->promisedSize;
        return noErr;
    }
    if (OSStatus st = Materialise(type, &f))
        return st;
    *byteCount = Size(f->data.size());
    return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* byteCount, void* destination)
{
    if (!byteCount || *byteCount < 0 || (*byteCount > 0 && !destination))
        return paramErr;
    if (OSStatus st = Check(scrap))
        return st;
    Flavor* f = nullptr;
    if (OSStatus st = Materialise(type, &f))
        return st;
    // On entry byteCount is the room in destination, on return the bytes copied: room for 10 with
    // 25 bytes of data copies 10 and reports 10. Zero room with a null destination is allowed, but
    // still materialises the flavor.
    size_t n = std::min(size_t(*byteCount), f->data.size());
    if (n)
        std::memcpy(destination, f->data.data(), n);
    *byteCount = Size(n);
    return noErr;
}

OSStatus PutScrapFlavor(
    ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, Size size, const void* data)
{
    if (OSStatus st = Check(scrap))
        return st;
    if (type == 0)
        return illegalScrapFlavorTypeErr;
    if (flags & ~ScrapFlavorFlags(kScrapFlavorMaskSenderOnly | kScrapFlavorMaskTranslated))
        return illegalScrapFlavorFlagsErr;
    // An unknown size is accepted only for a promise, which has no data.
    if (size < kScrapFlavorSizeUnknown || (data && size < 0))
        return illegalScrapFlavorSizeErr;
    // Runs after the argument checks, so a refused call does not take the clipboard from another
    // program. Reading the foreign flavors can wait, hence the second look at the ref.
    Adopt();
    if (scrap != RefOf(gScrap))
        return badScrapRefErr;
    if (Flavor* f = Find(type)) {
        // An existing flavor can be put again only to keep its promise, and only with data.
        if (f->kind != Kind::Promise || !data)
            return duplicateScrapFlavorErr;
        if (f->flags != flags)
            return scrapFlavorFlagsMismatchErr;
        // A promise of 100 bytes cannot be kept with 80; one of unknown size takes any length.
        if (f->promisedSize >= 0 && f->promisedSize != size)
            return scrapFlavorSizeMismatchErr;
        f->data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        f->kind = Kind::Data;
        // No Publish here: type and flags are unchanged, so the offered targets are too.
        return noErr;
    }
    Flavor f;
    f.type = type;
    f.flags = flags;
    if (data) {
        f.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } else {
        f.kind = Kind::Promise;
        f.promisedSize = size;
    }
    gScrap.flavors.push_back(std::move(f));
    Publish();
    return noErr;
}

OSStatus SetScrapPromiseKeeper(ScrapRef scrap, ScrapPromiseKeeperUPP upp, const void* userData)
{
    if (OSStatus st = Check(scrap))
        return st;
    // Replaces any earlier keeper. Only the userData pointer is stored, so what it points to must
    // stay valid while promises can be called in.
    gScrap.keeper = upp;
    gScrap.keeperData = userData;
    return noErr;
}

OSStatus GetScrapFlavorCount(ScrapRef scrap, UInt32* infoCount)
{
    if (!infoCount)
        return paramErr;
    if (OSStatus st = Check(scrap))
        return st;
    *infoCount = UInt32(gScrap.flavors.size());
    return noErr;
}

OSStatus GetScrapFlavorInfoList(ScrapRef scrap, UInt32* infoCount, ScrapFlavorInfo info[])
{
    if (!infoCount || (*infoCount > 0 && !info))
        return paramErr;
    if (OSStatus st = Check(scrap))
        return st;
    // With room for 5 and 3 flavors, 3 entries are filled and infoCount becomes 3.
    UInt32 n = std::min<UInt32>(*infoCount, UInt32(gScrap.flavors.size()));
    for (UInt32 i = 0; i < n; ++i)
        info[i] = { gScrap.flavors[i].type, gScrap.flavors[i].flags };
    *infoCount = n;
    return noErr;
}

OSStatus CallInScrapPromises()
{
    Sync();
    if (gScrap.foreign)
        return noErr;
    OSStatus first = noErr;
    // Collected beforehand, since a keeper may add flavors while the loop runs.
    std::vector<ScrapFlavorType> promised;
    for (auto& f : gScrap.flavors)
        if (f.kind == Kind::Promise)
            promised.push_back(f.type);
    uintptr_t id = gScrap.id;
    for (ScrapFlavorType t : promised) {
        Flavor* f = nullptr;
        OSStatus st = Materialise(t, &f);
        // A failure does not stop the other promises; the first error is the one returned.
        if (st != noErr && first == noErr)
            first = st;
        // The remaining types belong to a scrap that is gone.
        if (gScrap.id != id)
            break;
    }
    // Comes last, so promises kept above are handed over as data.
    gSystem->Store();
    return first;
}

// The scrap stays in memory, so both calls have nothing to move and just report success.
OSStatus LoadScrap() { return noErr; }
OSStatus UnloadScrap() { return noErr; }
