// Getting, loading, describing and changing resources. Files and the chain: resfiles.cpp.
#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resinternal.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

namespace qb::res::detail {

namespace {

// Maps a resource handle to its file and record. The pointers stay valid while the chain and
// record lists grow, because both hold their elements through unique_ptr; an entry must be
// forgotten before its record is destroyed.
std::unordered_map<Handle, Located>& Index()
{
    static std::unordered_map<Handle, Located> index;
    return index;
}

// A purgeable resource that was changed but not written keeps its bytes when purged.
void OnPurge(Handle h)
{
    Located at = Locate(h);
    // CaptureChanged skips a purged handle, so this depends on being called while the handle still
    // has its bytes.
    if (at.record)
        CaptureChanged(*at.file, *at.record);
}

// Turns purgeable and locked states on but never off. It runs after the data has been copied in,
// so a handle made without loading stays unmarked until its first real load.
void ApplyHandleState(Handle h, uint8_t attrs)
{
    if (attrs & resPurgeable)
        HPurge(h);
    if (attrs & resLocked)
        HLock(h);
}

} // namespace

Located Locate(Handle h)
{
    if (!h)
        return {};
    auto it = Index().find(h);
    if (it == Index().end())
        return {};
    // A resource handle the caller disposed of (its slot may since serve a new handle).
    if (!qb::memory::IsValidHandle(h) || !(HGetState(h) & kHandleIsResourceMask)) {
        // The record must lose the handle along with the index; otherwise it would keep pointing
        // at a slot that may now belong to something else. The handle itself is not disposed of
        // here.
        it->second.record->handle = nullptr;
        Index().erase(it);
        return {};
    }
    return it->second;
}

// Breaks the link in both directions without touching the handle's memory or its resource bit,
// which are left to the caller. An unknown handle is harmless.
void Forget(Handle h)
{
    Located at = Locate(h);
    if (at.record)
        at.record->handle = nullptr;
    Index().erase(h);
}

// Links the handle and record both ways. The first call also installs the purge notifier, so it is
// in place before any indexed handle can be purged.
void Remember(Handle h, OpenFile* f, Record* r)
{
    static bool notifierSet = false;
    if (!notifierSet) {
        qb::memory::SetPurgeNotifier(OnPurge);
        notifierSet = true;
    }
    r->handle = h;
    Index()[h] = Located { f, r };
}

// The span is a view into the record's own bytes or the file's image. SetData on the same record,
// or a replaced image, makes it dangle, so callers that edit the data copy it first.
std::span<const uint8_t> DataOf(const OpenFile& f, const Record& r)
{
    if (r.owned)
        return { r.data.data(), r.data.size() };
    return { f.image.data() + r.offset, r.size };
}

void SetData(Record& r, std::vector<uint8_t> bytes)
{
    r.data = std::move(bytes);
    r.owned = true;
    r.offset = 0;
    r.size = uint32_t(r.data.size());
}

// Needs the changed attribute and a handle that still has bytes; otherwise the record is left
// alone. The attribute stays set, so a later call copies the handle again and picks up further
// edits.
void CaptureChanged(OpenFile& f, Record& r)
{
    if (!(r.attrs & resChanged) || !r.handle || qb::memory::IsPurged(r.handle))
        return;
    const Size n = GetHandleSize(r.handle);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*r.handle);
    SetData(r, std::vector<uint8_t>(p, p + n));
    f.dirty = true;
}

namespace {
std::unordered_map<uint64_t, long>& Loads()
{
    static std::unordered_map<uint64_t, long> loads;
    return loads;
}
// The ID goes through uint16_t so that a negative one cannot spread its sign over the type bits:
// type 1 with ID -1 gives 0x1FFFF.
uint64_t LoadKey(ResType type, ResID id) { return (uint64_t(type) << 16) | uint16_t(id); }
} // namespace

// Handles three cases: a handle that still has its data is returned as it is, a purged one is
// refilled in place so that callers' copies of the handle stay good, and a missing one is created.
// With `load` false a new handle is empty and a purged one stays purged. Errors are set on failure
// only, so callers clear the last error first.
Handle LoadRecord(OpenFile& f, Record& r, bool load)
{
    if (r.handle && !Locate(r.handle).record)
        r.handle = nullptr;
    Handle h = r.handle;
    if (h && !qb::memory::IsPurged(h))
        return h;
    std::span<const uint8_t> data = DataOf(f, r);
    if (!h) {
        h = load ? NewHandle(Size(data.size())) : NewEmptyHandle();
        if (!h) {
            // A null result must come with an error, so memFullErr stands in when the memory
            // manager reports none.
            SetError(MemError() ? MemError() : OSErr(memFullErr));
            return nullptr;
        }
        if (load && !data.empty())
            std::memcpy(*h, data.data(), data.size());
        if (load)
            ++Loads()[LoadKey(r.type, r.id)];
        // Locate treats an indexed handle without the resource bit as disposed of and drops it, so
        // the bit has to be set before anything looks this handle up.
        HSetRBit(h);
        Remember(h, &f, &r);
        if (load)
            ApplyHandleState(h, r.attrs);
        return h;
    }
    if (load) {
        // On failure the caller still gets the existing handle, without its data, and has to check
        // ResError to notice.
        if (!qb::memory::RefillHandle(h, data.data(), Size(data.size()))) {
            SetError(memFullErr);
            return h;
        }
        ++Loads()[LoadKey(r.type, r.id)];
        ApplyHandleState(h, r.attrs);
    }
    return h;
}

void DropHandles(OpenFile& f)
{
    // Locate weeds out handles the caller has already disposed of, so they are not disposed of
    // twice. Pending edits are not captured here; whatever must survive has to be in the records
    // beforehand.
    for (auto& r : f.records) {
        Handle h = r->handle;
        if (h && Locate(h).record) {
            Forget(h);
            DisposeHandle(h);
        }
        r->handle = nullptr;
    }
}

// `b` is a length-prefixed string: b[0] is the length and the characters start at b[1]. Differing
// lengths fail at once, and a null `b` matches nothing. "Icon" matches "ICON".
bool SameName(const std::string& a, ConstStr255Param b)
{
    if (!b || a.size() != b[0])
        return false;
    // Letters compare without regard to case (ASCII), everything else exactly.
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = uint8_t(a[i]), y = b[1 + i];
        if (x >= 'a' && x <= 'z')
            x = uint8_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = uint8_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace qb::res::detail

using namespace qb::res::detail;

namespace {

// A handle of a file that may be changed; sets the error and returns nulls otherwise.
// The opening of every entry point on a resource handle: its file and record, with
// resNotFound set when the handle is no resource.
Located Known(Handle h)
{
    Located at = Locate(h);
    if (!at.record)
        SetError(resNotFound);
    return at;
}

// The file must also be writable, or wrPermErr is set. `notFound` lets each caller choose its
// error for an unknown handle; RemoveResource, for example, wants rmvResFailed.
Located Changeable(Handle h, OSErr notFound)
{
    Located at = Locate(h);
    if (!at.record) {
        SetError(notFound);
        return {};
    }
    if (!at.file->writable) {
        SetError(wrPermErr);
        return {};
    }
    return at;
}

// A changeable resource that is not protected: with `protectedErr` set when it is.
Located Unprotected(Handle h, OSErr notFound, OSErr protectedErr)
{
    // When this returns nulls the error is already set, so a read-only file is reported ahead of a
    // protected resource.
    Located at = Changeable(h, notFound);
    if (at.record && (at.record->attrs & resProtected)) {
        SetError(protectedErr);
        return {};
    }
    return at;
}

// The first match wins, so a resource in the current file hides one with the same type and ID in
// an older file. The error is cleared before the search, which lets a failure inside LoadRecord
// remain visible to the caller.
template <class Match> Handle Find(ResType type, bool currentOnly, Match match)
{
    SetError(noErr);
    for (OpenFile* f : SearchOrder(currentOnly))
        for (auto& r : f->records)
            if (r->type == type && match(*r)) {
                return LoadRecord(*f, *r, S().resLoad);
            }
    SetError(resNotFound);
    return nullptr;
}

// Indexes start at 1 and run on across files: with two matches in the current file and three in
// the next, index 4 is the second one there. `seen` advances only on a matching type because &&
// stops early.
Handle FindIndexed(ResType type, ResourceIndex index, bool currentOnly)
{
    SetError(noErr);
    int seen = 0;
    if (index >= 1)
        for (OpenFile* f : SearchOrder(currentOnly))
            for (auto& r : f->records)
                if (r->type == type && ++seen == index)
                    return LoadRecord(*f, *r, S().resLoad);
    SetError(resNotFound);
    return nullptr;
}

ResourceCount CountOf(ResType type, bool currentOnly)
{
    SetError(noErr);
    long n = 0;
    for (OpenFile* f : SearchOrder(currentOnly))
        for (auto& r : f->records)
            n += r->type == type;
    // The result is 16 bits wide; without the cap a larger count would wrap to a negative number.
    return ResourceCount(std::min<long>(n, kMaxSInt16));
}

// Distinct types in search order, each at its first appearance.
std::vector<ResType> TypesOf(bool currentOnly)
{
    std::vector<ResType> types;
    std::set<ResType> seen;
    for (OpenFile* f : SearchOrder(currentOnly))
        for (auto& r : f->records)
            if (seen.insert(r->type).second)
                types.push_back(r->type);
    return types;
}

// An index outside 1 to the number of types stores 0 and sets resNotFound.
void IndType(ResType* theType, ResourceIndex index, bool currentOnly)
{
    SetError(noErr);
    std::vector<ResType> types = TypesOf(currentOnly);
    ResType t = 0;
    if (index >= 1 && size_t(index) <= types.size())
        t = types[size_t(index) - 1];
    else
        SetError(resNotFound);
    if (theType)
        *theType = t;
}

// Looks at the files in the search order, so IDs used in files opened after the current one are
// not considered. Zero and negative IDs are never handed out, which leaves 0 free to mean failure,
// with addResFailed set. The loop counter is an int because a 16-bit one could never pass
// kMaxSInt16 and end the loop.
ResID Unique(ResType type, bool currentOnly)
{
    SetError(noErr);
    std::set<ResID> used;
    for (OpenFile* f : SearchOrder(currentOnly))
        for (auto& r : f->records)
            if (r->type == type)
                used.insert(r->id);
    // IDs below 128 are customarily reserved, so they are handed out last.
    for (int id = 128; id <= kMaxSInt16; ++id)
        if (!used.count(ResID(id)))
            return ResID(id);
    for (int id = 1; id < 128; ++id)
        if (!used.count(ResID(id)))
            return ResID(id);
    SetError(addResFailed);
    return 0;
}

// Writes a length byte and then the characters, with no terminator. An unnamed resource gives
// length 0, and a longer name is cut to the 255 characters a length byte can express.
void CopyName(const Record& r, Str255 out)
{
    if (!out)
        return;
    const size_t n = r.hasName ? std::min<size_t>(r.name.size(), 255) : 0;
    out[0] = uint8_t(n);
    if (n)
        std::memcpy(out + 1, r.name.data(), n);
}

} // namespace

// ---- Getting resources

Handle GetResource(ResType theType, ResID theID)
{
    return Find(theType, false, [&](const Record& r) { return r.id == theID; });
}

Handle Get1Resource(ResType theType, ResID theID)
{
    return Find(theType, true, [&](const Record& r) { return r.id == theID; });
}

Handle GetNamedResource(ResType theType, ConstStr255Param name)
{
    // hasName is tested first so that an empty search name does not match resources that have no
    // name at all.
    return Find(theType, false, [&](const Record& r) { return r.hasName && SameName(r.name, name); });
}

Handle Get1NamedResource(ResType theType, ConstStr255Param name)
{
    return Find(theType, true, [&](const Record& r) { return r.hasName && SameName(r.name, name); });
}

Handle GetIndResource(ResType theType, ResourceIndex index) { return FindIndexed(theType, index, false); }
Handle Get1IndResource(ResType theType, ResourceIndex index) { return FindIndexed(theType, index, true); }
ResourceCount CountResources(ResType theType) { return CountOf(theType, false); }
ResourceCount Count1Resources(ResType theType) { return CountOf(theType, true); }

ResourceCount CountTypes()
{
    SetError(noErr);
    return ResourceCount(std::min<size_t>(TypesOf(false).size(), kMaxSInt16));
}

ResourceCount Count1Types()
{
    SetError(noErr);
    return ResourceCount(std::min<size_t>(TypesOf(true).size(), kMaxSInt16));
}

void GetIndType(ResType* theType, ResourceIndex index) { IndType(theType, index, false); }
void Get1IndType(ResType* theType, ResourceIndex index) { IndType(theType, index, true); }
ResID UniqueID(ResType theType) { return Unique(theType, false); }
ResID Unique1ID(ResType theType) { return Unique(theType, true); }

// ---- Loaded handles

void LoadResource(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return;
    SetError(noErr);
    // Loads even when SetResLoad has turned loading off, which is how a handle obtained empty gets
    // its data.
    LoadRecord(*at.file, *at.record, true);
}

namespace {

// What releasing and detaching share: the record keeps any changed data and forgets the
// handle. False (resNotFound set) for a handle that is no resource.
bool LetGo(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return false;
    // Capturing has to come first: it reads the bytes through the record's handle, which Forget
    // sets to null.
    CaptureChanged(*at.file, *at.record);
    Forget(theResource);
    return true;
}

} // namespace

void ReleaseResource(Handle theResource)
{
    if (!LetGo(theResource))
        return;
    // The record stays in the file, so the next request for this resource builds a new handle from
    // the record's data.
    DisposeHandle(theResource);
    SetError(noErr);
}

void DetachResource(Handle theResource)
{
    if (!LetGo(theResource))
        return;
    // From here on it is an ordinary handle that the caller must dispose of. The file keeps its
    // record and makes a separate handle if the resource is requested again.
    HClrRBit(theResource);
    SetError(noErr);
}

ResFileRefNum HomeResFile(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return -1;
    SetError(noErr);
    return at.file->refNum;
}

// ---- Information

void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name)
{
    Located at = Known(theResource);
    if (!at.record)
        return;
    if (theID)
        *theID = at.record->id;
    if (theType)
        *theType = at.record->type;
    CopyName(*at.record, name);
    SetError(noErr);
}

// Changes the map entry only, so the data is not marked changed. A null name keeps the old one,
// while a zero-length name removes it.
void SetResInfo(Handle theResource, ResID theID, ConstStr255Param name)
{
    Located at = Unprotected(theResource, resNotFound, resAttrErr);
    if (!at.record)
        return;
    at.record->id = theID;
    if (name) {
        at.record->hasName = name[0] > 0;
        at.record->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    at.file->dirty = true;
    SetError(noErr);
}

ResAttributes GetResAttrs(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return 0;
    SetError(noErr);
    return ResAttributes(at.record->attrs);
}

void SetResAttrs(Handle theResource, ResAttributes attrs)
{
    Located at = Known(theResource);
    if (!at.record)
        return;
    // In a read-only file the attributes change in memory only.
    at.record->attrs = uint8_t(attrs);
    if (at.file->writable)
        at.file->dirty = true;
    SetError(noErr);
}

long GetResourceSizeOnDisk(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return -1;
    SetError(noErr);
    // Measures the record's bytes, not the handle's: a resource just added reports 0 until
    // WriteResource captures it, and a new SetResourceSize shows at once.
    return long(DataOf(*at.file, *at.record).size());
}

long GetMaxResourceSize(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return -1;
    SetError(noErr);
    if (!qb::memory::IsPurged(theResource))
        return GetHandleSize(theResource);
    return long(DataOf(*at.file, *at.record).size());
}

// ---- Changing resources

void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name)
{
    OpenFile* f = FindFile(S().current);
    if (!theData || !qb::memory::IsValidHandle(theData) || Locate(theData).record || !f) {
        SetError(addResFailed);
        return;
    }
    if (!f->writable) {
        SetError(wrPermErr);
        return;
    }
    auto r = std::make_unique<Record>();
    r->type = theType;
    r->id = theID;
    r->attrs = resChanged;
    if (name && name[0]) {
        r->hasName = true;
        r->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    // The record's own data starts out empty. The real bytes stay in the handle until
    // CaptureChanged copies them, which the resChanged attribute set above permits.
    r->owned = true;
    HSetRBit(theData);
    // Moving the unique_ptr into the list below does not move the record, so the address stored in
    // the index stays correct.
    Remember(theData, f, r.get());
    f->records.push_back(std::move(r));
    f->dirty = true;
    SetError(noErr);
}

void RemoveResource(Handle theResource)
{
    Located at = Unprotected(theResource, rmvResFailed, rmvResFailed);
    if (!at.record)
        return;
    // `at` is a copy, so it outlives the index entry. The link must go before the erase below
    // destroys the record, or the index would point at freed memory.
    Forget(theResource);
    HClrRBit(theResource);
    auto& recs = at.file->records;
    recs.erase(std::find_if(recs.begin(), recs.end(), [&](auto& r) { return r.get() == at.record; }));
    at.file->dirty = true;
    SetError(noErr);
}

void ChangedResource(Handle theResource)
{
    Located at = Unprotected(theResource, resNotFound, resAttrErr);
    if (!at.record)
        return;
    // Only sets the mark and copies nothing, so edits made to the handle after this call are still
    // included when the data is captured.
    at.record->attrs |= resChanged;
    at.file->dirty = true;
    SetError(noErr);
}

void WriteResource(Handle theResource)
{
    Located at = Known(theResource);
    if (!at.record)
        return;
    SetError(noErr);
    if (!(at.record->attrs & resChanged))
        return;
    if (!at.file->writable) {
        SetError(wrPermErr);
        return;
    }
    // Moves the bytes into the record; the file stays dirty and is not written here. For a purged
    // handle nothing is copied, since the purge notifier has already saved its changes. Clearing
    // the attribute stops later edits from being captured until they are marked again.
    CaptureChanged(*at.file, *at.record);
    at.record->attrs &= uint8_t(~resChanged);
}

// ---- Partial resources

void SetResourceSize(Handle theResource, long newSize)
{
    Located at = Changeable(theResource, resNotFound);
    if (!at.record)
        return;
    if (newSize < 0 || newSize > long(qb::forks::kMaxForkSize)) {
        SetError(paramErr);
        return;
    }
    std::span<const uint8_t> old = DataOf(*at.file, *at.record);
    // `old` may view the record's own bytes, so a separate vector is built before SetData replaces
    // them. Going from 10 bytes to 4 keeps the first 4; going from 4 to 10 appends six zeros.
    std::vector<uint8_t> bytes(old.begin(), old.begin() + std::min<size_t>(old.size(), size_t(newSize)));
    bytes.resize(size_t(newSize), 0);
    SetData(*at.record, std::move(bytes));
    at.file->dirty = true;
    // A loaded handle is not resized; resourceInMemory tells the caller that it and the record may
    // now differ.
    SetError(qb::memory::IsPurged(theResource) ? noErr : resourceInMemory);
}

void ReadPartialResource(Handle theResource, long offset, void* buffer, long count)
{
    Located at = Known(theResource);
    if (!at.record)
        return;
    const bool inMemory = !qb::memory::IsPurged(theResource);
    std::span<const uint8_t> data = DataOf(*at.file, *at.record);
    const uint8_t* src = data.data();
    size_t size = data.size();
    if (inMemory) {
        src = reinterpret_cast<const uint8_t*>(*theResource);
        size = size_t(GetHandleSize(theResource));
    }
    // Comparing the count with the space left avoids adding the two numbers, which could overflow.
    // With 10 bytes and offset 8, a count of 2 passes and 3 fails; offset 10 is accepted with
    // count 0. Nothing is copied on failure.
    if (offset < 0 || count < 0 || (count && !buffer) || size_t(offset) > size
        || size_t(count) > size - size_t(offset)) {
        SetError(inputOutOfBounds);
        return;
    }
    if (count)
        std::memcpy(buffer, src + offset, size_t(count));
    SetError(inMemory ? resourceInMemory : noErr);
}

void WritePartialResource(Handle theResource, long offset, const void* buffer, long count)
{
    Located at = Changeable(theResource, resNotFound);
    if (!at.record)
        return;
    if (offset < 0 || count < 0 || (count && !buffer) || offset + count > long(qb::forks::kMaxForkSize)) {
        SetError(paramErr);
        return;
    }
    std::span<const uint8_t> old = DataOf(*at.file, *at.record);
    std::vector<uint8_t> bytes(old.begin(), old.end());
    // With 10 bytes, writing 4 at offset 8 ends at 12, so the data grows to 12. Any gap between
    // the old end and the offset is filled with zeros.
    const bool pastEnd = size_t(offset + count) > bytes.size();
    if (pastEnd)
        bytes.resize(size_t(offset + count), 0);
    if (count)
        std::memcpy(bytes.data() + offset, buffer, size_t(count));
    SetData(*at.record, std::move(bytes));
    at.file->dirty = true;
    // Growth takes precedence: writingPastEnd is reported even when the resource is also loaded.
    if (pastEnd)
        SetError(writingPastEnd);
    else
        SetError(qb::memory::IsPurged(theResource) ? noErr : resourceInMemory);
}

OSErr qb::res::ReplaceResource(Handle h, ResType type, ResID id, ConstStr255Param name)
{
    if (!h || !qb::memory::IsValidHandle(h))
        return SetError(nilHandleErr);
    Located mine = Locate(h);
    if (mine.record) {
        // Already the resource of that type and ID in the current file: write it in place.
        if (mine.record->type != type || mine.record->id != id || mine.file->refNum != S().current)
            return SetError(addResFailed);
        ChangedResource(h);
        if (ResError())
            return ResError();
        if (name)
            SetResInfo(h, id, name);
        WriteResource(h);
        if (ResError())
            return ResError();
        DetachResource(h);
        return ResError();
    }
    const bool load = S().resLoad;
    // Loading is switched off for the lookup so that the old data is not read just to be thrown
    // away, and the caller's setting is restored straight after.
    S().resLoad = false;
    Handle old = Get1Resource(type, id);
    S().resLoad = load;
    if (old) {
        // AddResource appends, so an old record left in place would come first and keep being
        // found instead of the new one. Removal hands the old handle over, hence the disposal.
        RemoveResource(old);
        if (ResError())
            return ResError();
        DisposeHandle(old);
    }
    AddResource(h, type, id, name);
    if (ResError())
        return ResError();
    WriteResource(h);
    if (ResError())
        return ResError();
    // WriteResource has already put the bytes in the record and cleared the changed mark, so
    // detaching copies nothing more.
    DetachResource(h);
    return ResError();
}

// Counts first loads and refills after a purge, but not requests answered with a handle that still
// had its data. Using find keeps a query from adding an entry.
long qb::res::LoadCount(ResType type, ResID id)
{
    auto it = Loads().find(LoadKey(type, id));
    return it == Loads().end() ? 0 : it->second;
}

void qb::res::ResetLoadCounts() { Loads().clear(); }
