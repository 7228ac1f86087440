// The engine's memory helpers (statuses instead of failures) and the conversions between its
// 32-bit coordinates and the drawing layer's 16-bit ones.
#pragma once

#include "platform/base/intlimits.h"
#include "textengine/instance/types.h"

#include <algorithm>

// ---- Handles, pointers, regions ----
enum : UInt32 {
    kSteHandleClear = 1, // zero the new block
    kSteHandleTempMem = 2, // temporary memory first
};

OSErr SteNewHandle(Size size, UInt32 flags, Handle* out);
OSErr SteNewPtr(Size size, UInt32 flags, Ptr* out);
void SteDisposeHandle(Handle* h);
void SteDisposePtr(Ptr* p);
void SteDisposeRegion(RgnHandle* rgn);
// Locks or unlocks only when the state changes; returns the previous lock state.
Boolean SteSetHandleLock(Handle h, Boolean lock);
// A positive length inserts that many bytes at offset (-1: the end), copied from bytes when
// given; a negative length removes -length bytes at offset (-1: the end less that many).
OSErr SteSpliceHandle(Handle h, const void* bytes, SInt32 length, SInt32 offset);
OSErr SteNewRegion(RgnHandle* out);
// The frame of the given thickness along the inside of a region.
OSErr SteRegionOutline(RgnHandle rgn, SInt16 dh, SInt16 dv, RgnHandle* out);
// Resizes the handle to the descriptor's data and copies the data into it.
struct AEDesc;
OSErr SteCopyDescData(const AEDesc* desc, Handle h);
// A port made once for measuring without a view.
GrafPtr SteScratchPort();
Boolean SteBytesEqual(const void* a, const void* b, SInt32 length);
void SteZeroBytes(void* p, SInt32 length);

// The flags for new handles of an instance (temporary memory with feature 10).
UInt32 SteHandleFlags(const SteInstance* inst);

// ---- Coordinates ----
// The largest 16-bit coordinate, length or count that the drawing layer takes.
constexpr SInt32 kSteMax16 = kMaxSInt16;
// A 32-bit coordinate clamped to the drawing layer's -kSteMax16..kSteMax16.
inline SInt16 SteClamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -kSteMax16, kSteMax16)); }
void SteLongPointToPoint(const Point32* lp, Point* out); // clamped to -kSteMax16..kSteMax16
void SteLongRectToRect(const Rect32* lr, Rect* out);
void StePointToLongPoint(Point p, Point32* out);
void SteRectToLongRect(const Rect* r, Rect32* out);
void SteSetLongRect(Rect32* r, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);
void SteOffsetLongRect(Rect32* r, SInt32 dh, SInt32 dv);
Boolean StePtInLongRect(const Point32* p, const Rect32* r);

// ---- Typed views of the instance's array handles ----
template <class T> inline T* SteArray(Handle h) { return reinterpret_cast<T*>(*h); }
