// Handles are pointers to master slots; each slot holds the data pointer first (so a Handle
// dereferences to its data), then the block's state. Blocks come from malloc and carry a header
// that points back at their slot, which is how RecoverHandle finds the handle of a data pointer.
#include "platform/memory/memory.h"
#include "platform/base/intlimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// Implements handles and pointer blocks on top of malloc and charges them to one process-wide
// budget. Allocation and growth first pass through Reserve, which purges handles and then calls
// the grow zone, before storage is obtained. gInUse has to match the sum of Accounted over the
// live slots plus the capacities of the pointer blocks, so code that changes a slot's data or size
// adjusts it in the same step. Outcomes are left in gMemErr, which helpers such as HSetState
// overwrite too, so an error must be saved across them. Nothing here locks these globals.
constexpr uint32_t kSlotMagic = 0x51424D53; // 'QBMS'
constexpr uint32_t kBlockMagic = 0x51424D42; // 'QBMB'
constexpr uint32_t kPtrMagic = 0x51424D50; // 'QBMP'

// The address of a slot is the handle itself, so a slot stays put while its block moves. A null
// data pointer means purged or emptied; the handle remains valid.
struct MasterSlot {
    char* data = nullptr; // must stay first: Handle == &slot->data
    uint32_t magic = kSlotMagic;
    uint8_t state = 0; // kHandle*Mask bits
    Size size = 0;
    size_t capacity = 0; // bytes allocated; may exceed the size (growth slack)
};

// The alignment makes the header's size a multiple of 16, so the data right after it is aligned as
// well as the header.
struct alignas(16) BlockHeader {
    uint32_t magic;
    uint32_t reserved;
    MasterSlot* slot; // null for a pointer block
    Size size; // for pointer blocks
    size_t capacity;
};

OSErr gMemErr = noErr;
size_t gBudget = size_t(256) << 20;
size_t gInUse = 0;
GrowZoneProcPtr gGrowZone = nullptr;
Handle gSaveHandle = nullptr;
// Set while the grow zone runs. Requests made from inside it then fail instead of calling it
// again.
bool gInGrowZone = false;
qb::memory::PurgeNotifier gPurgeNotifier = nullptr;
std::unordered_set<MasterSlot*> gSlots; // every live handle, for purging and validity checks

// Membership is tested first, so a pointer that is no live handle is never dereferenced for its
// magic word.
MasterSlot* SlotOf(Handle h)
{
    if (!h)
        return nullptr;
    auto* s = reinterpret_cast<MasterSlot*>(h);
    if (!gSlots.count(s) || s->magic != kSlotMagic)
        return nullptr;
    return s;
}

// Valid only for a data pointer that AllocBlock returned; the header lies directly before it.
BlockHeader* HeaderOf(const char* data)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(data)) - 1;
}

// Gives even an empty block 2 bytes, so size 0 still has a non-null data pointer and differs from
// a purged handle.
size_t StorageFor(Size n) { return size_t(std::max<Size>(n, 2)); }

// What a handle counts against the budget: its size, not its slack, so that shrinking a block
// gives its bytes back at once (the grow zone frees memory by shrinking the reserve).
size_t Accounted(const MasterSlot* s) { return s->data ? StorageFor(s->size) : 0; }

void PurgeSlot(MasterSlot* s)
{
    if (!s->data)
        return;
    // The notifier runs while the data is still present. It must not create or dispose of handles,
    // because PurgeForSpace is iterating over gSlots.
    if (gPurgeNotifier)
        gPurgeNotifier(reinterpret_cast<Handle>(s));
    // Accounted reads data and size, so this subtraction has to come before they are cleared.
    gInUse -= Accounted(s);
    std::free(HeaderOf(s->data));
    s->data = nullptr;
    s->size = 0;
    s->capacity = 0;
}

// Purges in the set's unspecified order, not by age or size, and stops once enough is freed. It
// may free more than needed, since blocks go whole.
size_t PurgeForSpace(size_t needed)
{
    size_t freed = 0;
    for (MasterSlot* s : gSlots) {
        if (freed >= needed)
            break;
        // kHandleLockedMask is a negative SInt8 and widens with its high bits set, but state is
        // unsigned, so the test still isolates bit 0x80.
        if (s->data && (s->state & kHandlePurgeableMask) && !(s->state & kHandleLockedMask)
            && reinterpret_cast<Handle>(s) != gSaveHandle) {
            freed += Accounted(s);
            PurgeSlot(s);
        }
    }
    return freed;
}

// Makes room for `bytes` more within the budget: purge, then ask the grow zone.
bool Reserve(size_t bytes, Handle mustNotMove = nullptr)
{
    if (gInUse + bytes <= gBudget)
        return true;
    // Asks only for the shortfall: with a budget of 1000, 900 in use and 150 wanted, that is 50.
    PurgeForSpace(gInUse + bytes - gBudget);
    // Repeats as long as the grow zone reports progress, and measures the result by gInUse rather
    // than by the number returned.
    while (gInUse + bytes > gBudget && gGrowZone && !gInGrowZone) {
        Handle saved = gSaveHandle;
        gSaveHandle = mustNotMove;
        SInt8 state = 0;
        if (mustNotMove) {
            state = HGetState(mustNotMove);
            // Locking the block keeps the grow zone from moving or emptying it through the handle
            // calls; its earlier state is restored afterwards.
            HLock(mustNotMove);
        }
        gInGrowZone = true;
        long freed = gGrowZone(Size(gInUse + bytes - gBudget));
        gInGrowZone = false;
        if (mustNotMove)
            HSetState(mustNotMove, state);
        gSaveHandle = saved;
        if (freed <= 0)
            break;
    }
    return gInUse + bytes <= gBudget;
}

// Returns the data pointer, not the raw allocation, so freeing goes through HeaderOf. A null slot
// marks a pointer block. Budget and size are left to the caller.
char* AllocBlock(MasterSlot* slot, size_t capacity, bool clear)
{
    void* raw = clear ? std::calloc(1, sizeof(BlockHeader) + capacity)
                      : std::malloc(sizeof(BlockHeader) + capacity);
    if (!raw)
        return nullptr;
    auto* hdr = static_cast<BlockHeader*>(raw);
    hdr->magic = slot ? kBlockMagic : kPtrMagic;
    hdr->reserved = 0;
    hdr->slot = slot;
    hdr->size = 0;
    hdr->capacity = capacity;
    return reinterpret_cast<char*>(hdr + 1);
}

Handle MakeHandle(Size byteCount)
{
    if (byteCount < 0) {
        gMemErr = memFullErr;
        return nullptr;
    }
    // The capacity equals the charge here, since a new block has no slack.
    size_t cap = StorageFor(byteCount);
    if (!Reserve(cap)) {
        gMemErr = memFullErr;
        return nullptr;
    }
    auto* slot = new (std::nothrow) MasterSlot;
    if (!slot) {
        gMemErr = memFullErr;
        return nullptr;
    }
    slot->data = AllocBlock(slot, cap, true);
    if (!slot->data) {
        delete slot;
        gMemErr = memFullErr;
        return nullptr;
    }
    slot->size = byteCount;
    slot->capacity = cap;
    gInUse += cap;
    // From here on the handle passes SlotOf and can be found for purging.
    gSlots.insert(slot);
    gMemErr = noErr;
    return reinterpret_cast<Handle>(slot);
}

// Resizes the storage of a slot, zero-filling growth. Locked blocks may not move.
bool ResizeSlot(MasterSlot* s, Size newSize)
{
    Handle h = reinterpret_cast<Handle>(s);
    // A purged or emptied handle gets fresh zeroed storage under the same handle, with its state
    // bits kept.
    if (!s->data) {
        size_t cap = StorageFor(newSize);
        if (!Reserve(cap, h))
            return false;
        s->data = AllocBlock(s, cap, true);
        if (!s->data)
            return false;
        s->capacity = cap;
        s->size = newSize;
        gInUse += cap;
        return true;
    }
    // Only the difference is reserved. Going from 100 to 160 bytes needs 60 more, even if slack
    // already covers it, because slack is not charged.
    size_t before = Accounted(s), after = StorageFor(newSize);
    if (after > before && !Reserve(after - before, h))
        return false;
    if (size_t(newSize) <= s->capacity) {
        // Bytes left over from an earlier shrink may still be in the slack, so they are cleared
        // before they become visible again.
        if (newSize > s->size)
            std::memset(s->data + s->size, 0, size_t(newSize - s->size));
        s->size = newSize;
        gInUse = gInUse - before + after;
        // Hand a large surplus back to the system; a locked block keeps its storage.
        if (after < s->capacity / 4 && !(s->state & kHandleLockedMask)) {
            // With a capacity of 1000, shrinking to 200 reallocates because 200 is below 250,
            // while shrinking to 300 keeps the storage. If realloc fails, the old block simply
            // stays in use.
            if (void* raw = std::realloc(HeaderOf(s->data), sizeof(BlockHeader) + after)) {
                auto* hdr = static_cast<BlockHeader*>(raw);
                hdr->capacity = after;
                s->data = reinterpret_cast<char*>(hdr + 1);
                s->capacity = after;
            }
        }
        return true;
    }
    // Growing past the capacity may move the block, so a locked handle fails here with its
    // contents unchanged.
    if (s->state & kHandleLockedMask)
        return false;
    // Grow with some slack so repeated appends stay cheap.
    size_t cap = std::max(size_t(newSize), s->capacity + s->capacity / 2);
    // A block with capacity 100 that grows to 101 gets 150 bytes but is charged for 101. If that
    // much is refused, the exact size is tried; a failed realloc leaves the old block intact.
    void* raw = std::realloc(HeaderOf(s->data), sizeof(BlockHeader) + cap);
    if (!raw) {
        cap = size_t(newSize);
        raw = std::realloc(HeaderOf(s->data), sizeof(BlockHeader) + cap);
        if (!raw)
            return false;
    }
    auto* hdr = static_cast<BlockHeader*>(raw);
    hdr->capacity = cap;
    // realloc may have moved the block, so the slot must be pointed at the new address. The
    // header's slot pointer was copied along and still holds.
    s->data = reinterpret_cast<char*>(hdr + 1);
    std::memset(s->data + s->size, 0, cap - size_t(s->size));
    gInUse = gInUse - before + after;
    s->capacity = cap;
    s->size = newSize;
    return true;
}

// Called by operator new when it runs out of memory. Returning makes it try again, so this returns
// only if the grow zone reported bytes freed; otherwise bad_alloc ends the attempt.
void NewHandlerToGrowZone()
{
    if (gGrowZone && !gInGrowZone) {
        gInGrowZone = true;
        // A new-handler is not told the size requested, so a fixed amount is asked for.
        long freed = gGrowZone(4096);
        gInGrowZone = false;
        if (freed > 0)
            return;
    }
    throw std::bad_alloc();
}

// The opening of every entry point on a handle: its master slot, or null with MemError set
// (nilHandleErr; memWZErr for a pointer that is not a handle, where `tellApart`).
MasterSlot* CheckedSlot(Handle h, bool tellApart = false)
{
    MasterSlot* s = SlotOf(h);
    if (!s)
        gMemErr = tellApart && h ? memWZErr : nilHandleErr;
    return s;
}

// Its constructor installs the handler during static initialization, before main.
struct InstallNewHandler {
    InstallNewHandler() { std::set_new_handler(NewHandlerToGrowZone); }
} gInstallNewHandler;

} // namespace

OSErr MemError() { return gMemErr; }

Handle NewHandle(Size byteCount) { return MakeHandle(byteCount); }
// The same as NewHandle, because MakeHandle zero-fills in both cases.
Handle NewHandleClear(Size byteCount) { return MakeHandle(byteCount); }

Handle TempNewHandle(Size byteCount, OSErr* resultCode)
{
    Handle h = MakeHandle(byteCount);
    if (resultCode)
        *resultCode = gMemErr;
    return h;
}

// Makes a live handle with no data and no charge to the budget. RefillHandle or SetHandleSize can
// give it storage later.
Handle NewEmptyHandle()
{
    auto* slot = new (std::nothrow) MasterSlot;
    if (!slot) {
        gMemErr = memFullErr;
        return nullptr;
    }
    gSlots.insert(slot);
    gMemErr = noErr;
    return reinterpret_cast<Handle>(slot);
}

void DisposeHandle(Handle h)
{
    MasterSlot* s = CheckedSlot(h, true);
    if (!s)
        return;
    if (s->data) {
        gInUse -= Accounted(s);
        std::free(HeaderOf(s->data));
    }
    s->magic = 0;
    gSlots.erase(s);
    delete s;
    gMemErr = noErr;
}

// A purged handle reports 0 with noErr, just as an empty one does; IsPurged tells them apart.
Size GetHandleSize(Handle h)
{
    MasterSlot* s = CheckedSlot(h, true);
    if (!s)
        return 0;
    gMemErr = noErr;
    return s->data ? s->size : 0;
}

void SetHandleSize(Handle h, Size newSize)
{
    MasterSlot* s = CheckedSlot(h, true);
    if (!s)
        return;
    if (newSize < 0) {
        gMemErr = memFullErr;
        return;
    }
    gMemErr = ResizeSlot(s, newSize) ? noErr : memFullErr;
}

// Frees the data but keeps the handle and its state bits. Unlike a purge, it works on handles not
// marked purgeable and does not call the notifier.
void EmptyHandle(Handle h)
{
    MasterSlot* s = CheckedSlot(h);
    if (!s)
        return;
    if (s->state & kHandleLockedMask) {
        gMemErr = memPurErr;
        return;
    }
    if (s->data) {
        gInUse -= Accounted(s);
        std::free(HeaderOf(s->data));
        s->data = nullptr;
        s->size = 0;
        s->capacity = 0;
    }
    gMemErr = noErr;
}

void ReallocateHandle(Handle h, Size byteCount)
{
    MasterSlot* s = CheckedSlot(h);
    if (!s)
        return;
    // The old contents are dropped first, so the new block is zeroed and the freed bytes count
    // towards the room it needs. A locked handle stops here with memPurErr.
    EmptyHandle(h);
    if (gMemErr != noErr)
        return;
    gMemErr = ResizeSlot(s, byteCount) ? noErr : memFullErr;
}

Handle RecoverHandle(Ptr p)
{
    if (!p) {
        gMemErr = nilHandleErr;
        return nullptr;
    }
    // The header is only trusted once the slot it names is known to be live and to point back.
    BlockHeader* hdr = HeaderOf(p);
    if (hdr->magic != kBlockMagic || !gSlots.count(hdr->slot) || hdr->slot->data != p) {
        gMemErr = memWZErr;
        return nullptr;
    }
    gMemErr = noErr;
    return reinterpret_cast<Handle>(hdr->slot);
}

// Replaces *theHndl with a copy whose state bits are clear; the source handle stays alive and
// remains the caller's to dispose of. On failure *theHndl is unchanged.
OSErr HandToHand(Handle* theHndl)
{
    if (!theHndl || !SlotOf(*theHndl))
        return gMemErr = nilHandleErr;
    Handle src = *theHndl;
    Size n = GetHandleSize(src);
    // The source must not be purged to make room for its own copy.
    SInt8 st = HGetState(src);
    HLock(src);
    Handle dst = MakeHandle(n);
    // HSetState on the next line sets gMemErr to noErr, so the allocation's result is saved first.
    OSErr err = gMemErr;
    HSetState(src, st);
    if (!dst)
        return gMemErr = err;
    if (n)
        std::memcpy(*dst, *src, size_t(n));
    *theHndl = dst;
    return gMemErr = noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size)
{
    if (!dstHndl || size < 0)
        return gMemErr = paramErr;
    Handle h = MakeHandle(Size(size));
    *dstHndl = h;
    if (!h)
        return gMemErr;
    if (size)
        std::memcpy(*h, srcPtr, size_t(size));
    return gMemErr = noErr;
}

// Overwrites the whole of an existing handle and resizes it to fit; if the resize fails, the old
// contents remain.
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size)
{
    if (!SlotOf(dstHndl) || size < 0)
        return gMemErr = nilHandleErr;
    SetHandleSize(dstHndl, Size(size));
    if (gMemErr)
        return gMemErr;
    if (size)
        std::memmove(*dstHndl, srcPtr, size_t(size));
    return gMemErr = noErr;
}

// Appends hand1 to hand2, leaving hand1 as it was.
OSErr HandAndHand(Handle hand1, Handle hand2)
{
    if (!SlotOf(hand1) || !SlotOf(hand2))
        return gMemErr = nilHandleErr;
    Size a = GetHandleSize(hand1), b = GetHandleSize(hand2);
    SInt8 st = HGetState(hand1);
    // Resizing hand2 may purge other handles to make room; the lock keeps hand1's data in place
    // for the copy.
    HLock(hand1);
    SetHandleSize(hand2, a + b);
    OSErr err = gMemErr;
    if (!err && a)
        std::memmove(*hand2 + b, *hand1, size_t(a));
    HSetState(hand1, st);
    return gMemErr = err;
}

OSErr PtrAndHand(const void* ptr1, Handle hand2, long size)
{
    if (!SlotOf(hand2) || size < 0)
        return gMemErr = nilHandleErr;
    Size b = GetHandleSize(hand2);
    // ptr1 may point into hand2 itself, so copy it out before the block can move.
    std::string copy(static_cast<const char*>(ptr1), size_t(size));
    SetHandleSize(hand2, b + Size(size));
    if (gMemErr)
        return gMemErr;
    if (size)
        std::memcpy(*hand2 + b, copy.data(), size_t(size));
    return gMemErr = noErr;
}

// Finds and optionally replaces bytes. In "abcabc" from offset 1, the target "abc" is found at 3;
// replacing it with "X" leaves "abcX" and returns 4, the position after the replacement. A null
// ptr1 takes len1 bytes at offset as the target, a null ptr2 only searches, and a non-null ptr2
// with len2 0 deletes.
long Munger(Handle h, long offset, const void* ptr1, long len1, const void* ptr2, long len2)
{
    MasterSlot* s = SlotOf(h);
    if (!s || offset < 0) {
        gMemErr = nilHandleErr;
        return -1;
    }
    // Sets gMemErr to noErr, so a later -1 for a missing target or an offset past the end comes
    // without an error code.
    Size size = GetHandleSize(h);
    if (offset > size)
        return -1;
    long at = offset;
    if (ptr1) {
        // Find the target at or after offset.
        if (len1 < 0 || len1 > size - offset)
            return -1;
        const char* base = *h;
        auto it = std::search(base + offset, base + size, static_cast<const char*>(ptr1),
            static_cast<const char*>(ptr1) + len1);
        // An empty target matches even at the very end, so reaching the end counts as a miss only
        // for a non-empty one.
        if (it == base + size && len1 > 0)
            return -1;
        at = long(it - base);
    } else if (len1 < 0 || len1 > size - offset) {
        // A negative or too large length stands for everything from offset to the end.
        len1 = size - offset;
    }
    if (!ptr2) {
        // Find only.
        return at;
    }
    // ptr2 may point into the handle, whose bytes are about to move, so the replacement is copied
    // out first.
    std::string repl(static_cast<const char*>(ptr2), size_t(std::max<long>(len2, 0)));
    len2 = long(repl.size());
    Size newSize = Size(size - len1 + len2);
    if (len2 > len1) {
        // When growing, the room must exist before the tail moves up. If the resize fails, nothing
        // has been changed yet.
        SetHandleSize(h, newSize);
        if (gMemErr)
            return -1;
        std::memmove(*h + at + len2, *h + at + len1, size_t(size - at - len1));
    } else {
        // When shrinking, the tail moves down first, because the resize would cut it off.
        std::memmove(*h + at + len2, *h + at + len1, size_t(size - at - len1));
        SetHandleSize(h, newSize);
    }
    if (len2)
        std::memcpy(*h + at, repl.data(), size_t(len2));
    return at + len2;
}

// Locks do not nest: one HUnlock undoes any number of HLock calls. Code that may meet a locked
// handle saves and restores the state with HGetState and HSetState.
void HLock(Handle h)
{
    if (MasterSlot* s = CheckedSlot(h)) {
        s->state |= uint8_t(kHandleLockedMask);
        gMemErr = noErr;
    }
}

void HUnlock(Handle h)
{
    if (MasterSlot* s = CheckedSlot(h)) {
        s->state &= uint8_t(~uint8_t(kHandleLockedMask));
        gMemErr = noErr;
    }
}

void HLockHi(Handle h) { HLock(h); }

void HPurge(Handle h)
{
    if (MasterSlot* s = CheckedSlot(h)) {
        s->state |= kHandlePurgeableMask;
        gMemErr = noErr;
    }
}

void HNoPurge(Handle h)
{
    if (MasterSlot* s = CheckedSlot(h)) {
        s->state &= uint8_t(~kHandlePurgeableMask);
        gMemErr = noErr;
    }
}

// A locked handle gives a negative value, since bit 0x80 is the sign bit of SInt8; test it with
// the masks.
SInt8 HGetState(Handle h)
{
    MasterSlot* s = CheckedSlot(h);
    if (!s)
        return 0;
    gMemErr = noErr;
    return SInt8(s->state);
}

void HSetState(Handle h, SInt8 flags)
{
    if (MasterSlot* s = CheckedSlot(h)) {
        // Keeps the lock, purge and resource bits (0x80, 0x40 and 0x20, together 0xE0) and drops
        // the rest.
        s->state = uint8_t(flags) & uint8_t(0xE0);
        gMemErr = noErr;
    }
}

// Leaves gMemErr alone, even for an invalid handle, unlike HLock and HPurge.
void HSetRBit(Handle h)
{
    if (MasterSlot* s = SlotOf(h))
        s->state |= kHandleIsResourceMask;
}

void HClrRBit(Handle h)
{
    if (MasterSlot* s = SlotOf(h))
        s->state &= uint8_t(~kHandleIsResourceMask);
}

// Blocks have no position to manage in a malloc heap, so this only reports success.
void MoveHHi(Handle) { gMemErr = noErr; }

Ptr NewPtr(Size byteCount)
{
    if (byteCount < 0) {
        gMemErr = memFullErr;
        return nullptr;
    }
    size_t cap = StorageFor(byteCount);
    if (!Reserve(cap)) {
        gMemErr = memFullErr;
        return nullptr;
    }
    char* p = AllocBlock(nullptr, cap, true);
    if (!p) {
        gMemErr = memFullErr;
        return nullptr;
    }
    // Keeps the requested size apart from the capacity: a request for 0 bytes has size 0 and
    // capacity 2.
    HeaderOf(p)->size = byteCount;
    gInUse += cap;
    gMemErr = noErr;
    return p;
}

Ptr NewPtrClear(Size byteCount) { return NewPtr(byteCount); }

void DisposePtr(Ptr p)
{
    if (!p) {
        gMemErr = nilHandleErr;
        return;
    }
    BlockHeader* hdr = HeaderOf(p);
    if (hdr->magic != kPtrMagic) {
        gMemErr = memWZErr;
        return;
    }
    hdr->magic = 0;
    // Pointer blocks are charged by capacity, which SetPtrSize never changes, so this gives back
    // exactly what NewPtr added.
    gInUse -= hdr->capacity;
    std::free(hdr);
    gMemErr = noErr;
}

Size GetPtrSize(Ptr p)
{
    if (!p || HeaderOf(p)->magic != kPtrMagic) {
        gMemErr = nilHandleErr;
        return 0;
    }
    gMemErr = noErr;
    return HeaderOf(p)->size;
}

void SetPtrSize(Ptr p, Size newSize)
{
    // A pointer block never moves: it can only change size within its storage.
    if (!p || HeaderOf(p)->magic != kPtrMagic || newSize < 0) {
        gMemErr = nilHandleErr;
        return;
    }
    BlockHeader* hdr = HeaderOf(p);
    if (size_t(newSize) > hdr->capacity) {
        gMemErr = memFullErr;
        return;
    }
    // Clears bytes that come back into use after an earlier shrink.
    if (newSize > hdr->size)
        std::memset(p + hdr->size, 0, size_t(newSize - hdr->size));
    hdr->size = newSize;
    gMemErr = noErr;
}

// The source comes first, the reverse of memmove. The ranges may overlap, and a count of zero or
// less does nothing.
void BlockMove(const void* src, void* dst, Size byteCount)
{
    if (byteCount > 0)
        std::memmove(dst, src, size_t(byteCount));
}

void BlockMoveData(const void* src, void* dst, Size byteCount) { BlockMove(src, dst, byteCount); }

void BlockZero(void* dst, Size byteCount)
{
    if (byteCount > 0)
        std::memset(dst, 0, size_t(byteCount));
}

void SetGrowZone(GrowZoneProcPtr growZone) { gGrowZone = growZone; }
GrowZoneProcPtr GetGrowZone() { return gGrowZone; }
Handle GZSaveHnd() { return gSaveHandle; }

// SetBudget can put the budget below what is in use, and the unsigned subtraction would then wrap
// around, hence the test.
long MaxBlock() { return gInUse >= gBudget ? 0 : long(gBudget - gInUse); }

Size MaxMem(Size* grow)
{
    if (grow)
        *grow = 0;
    return Size(std::min<size_t>(gInUse >= gBudget ? 0 : gBudget - gInUse, kMaxSInt32));
}

long PurgeSpace(long* total, long* contig)
{
    size_t purgeable = 0;
    // Applies the lock and purge tests of PurgeForSpace without purging anything.
    for (MasterSlot* s : gSlots)
        if (s->data && (s->state & kHandlePurgeableMask) && !(s->state & kHandleLockedMask))
            purgeable += Accounted(s);
    size_t free = gInUse >= gBudget ? 0 : gBudget - gInUse;
    long t = long(std::min<size_t>(free + purgeable, kMaxSInt32));
    if (total)
        *total = t;
    if (contig)
        *contig = t;
    return t;
}

long FreeMem() { return MaxBlock(); }
Size CompactMem(Size) { return Size(std::min<long>(MaxBlock(), kMaxSInt32)); }
// Purges nothing; purging happens when Reserve runs short or through PurgeAllPurgeable.
void PurgeMem(Size) { gMemErr = noErr; }
void MoreMasters() { }
void MoreMasterPointers(UInt32) { }

namespace qb::memory {

// Lowering the budget frees nothing at once; the next request that does not fit starts the
// purging.
void SetBudget(size_t bytes) { gBudget = bytes; }
size_t Budget() { return gBudget; }
size_t BytesInUse() { return gInUse; }

// Also true for a handle from NewEmptyHandle that was never filled, and false for an invalid one.
bool IsPurged(Handle h)
{
    MasterSlot* s = SlotOf(h);
    return s && !s->data;
}

// The freed total never reaches SIZE_MAX, so the loop visits every slot. Returns the bytes
// released.
size_t PurgeAllPurgeable() { return PurgeForSpace(SIZE_MAX); }

void SetPurgeNotifier(PurgeNotifier notifier) { gPurgeNotifier = notifier; }

bool IsValidHandle(Handle h) { return SlotOf(h) != nullptr; }

bool RefillHandle(Handle h, const void* data, Size size)
{
    MasterSlot* s = SlotOf(h);
    if (!s || size < 0)
        return false;
    // Sizes the block first, which gives a purged handle new storage. A locked handle can be
    // refilled only within its capacity or while it has no data.
    if (!ResizeSlot(s, size))
        return false;
    if (size)
        std::memcpy(s->data, data, size_t(size));
    return true;
}

} // namespace qb::memory
