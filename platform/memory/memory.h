// Handles and pointers: relocatable and fixed blocks with lock, purge and resource state,
// a process-wide memory budget and the grow-zone procedure.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

// State byte of a handle (HGetState/HSetState).
enum : SInt8 {
    kHandleLockedMask = SInt8(0x80),
    kHandlePurgeableMask = 0x40,
    kHandleIsResourceMask = 0x20,
};

// The grow-zone procedure: asked for `needed` bytes, returns how many it freed.
// It must not allocate. GZSaveHnd() names the handle that must not move meanwhile.
using GrowZoneProcPtr = long (*)(Size needed);

OSErr MemError();

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
Handle TempNewHandle(Size byteCount, OSErr* resultCode);
Handle NewEmptyHandle();
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
void EmptyHandle(Handle h);
void ReallocateHandle(Handle h, Size byteCount);
Handle RecoverHandle(Ptr p); // the handle whose data starts at p, or null
OSErr HandToHand(Handle* theHndl);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, long size);
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, long size);
OSErr HandAndHand(Handle hand1, Handle hand2);
OSErr PtrAndHand(const void* ptr1, Handle hand2, long size);
long Munger(Handle h, long offset, const void* ptr1, long len1, const void* ptr2, long len2);

void HLock(Handle h);
void HUnlock(Handle h);
void HLockHi(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
void HSetRBit(Handle h);
void HClrRBit(Handle h);
void MoveHHi(Handle h);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);
void SetPtrSize(Ptr p, Size newSize);

void BlockMove(const void* src, void* dst, Size byteCount);
void BlockMoveData(const void* src, void* dst, Size byteCount);
void BlockZero(void* dst, Size byteCount);

void SetGrowZone(GrowZoneProcPtr growZone);
GrowZoneProcPtr GetGrowZone();
Handle GZSaveHnd();

// Heap queries, answered from the budget.
long MaxBlock();
Size MaxMem(Size* grow);
long PurgeSpace(long* total, long* contig); // returns total purgeable + free
long FreeMem();
Size CompactMem(Size cbNeeded);
void PurgeMem(Size cbNeeded);
void MoreMasters();
void MoreMasterPointers(UInt32 count);

namespace qb::memory {

// The budget for all handle and pointer bytes (256 MiB by default).
void SetBudget(size_t bytes);
size_t Budget();
size_t BytesInUse();

// A handle that is purged has a null master pointer; LoadResource refills it.
bool IsPurged(Handle h);

// Purges every unlocked purgeable block now (test hook for the reload paths).
size_t PurgeAllPurgeable();

// Called when a purgeable resource block is purged, so the resource layer can forget its data.
using PurgeNotifier = void (*)(Handle h);
void SetPurgeNotifier(PurgeNotifier notifier);

// True when p is a block made by NewHandle (checked by a magic word in its header).
bool IsValidHandle(Handle h);

// The data pointer of a handle may be retargeted by the resource layer (LoadResource).
// Returns false when h is not ours.
bool RefillHandle(Handle h, const void* data, Size size);

} // namespace qb::memory
