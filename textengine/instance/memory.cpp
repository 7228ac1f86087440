// Memory helpers over handles, pointers and regions, and the coordinate conversions.
#include "textengine/instance/memory.h"

#include "textengine/instance/instance.h"

#include "platform/appleevents/aedesc.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// These helpers wrap handle, pointer and region calls so that failure comes back as a status, and
// convert between 32-bit and 16-bit coordinates. Allocators clear their output first and fill it
// only on success, and the matching disposers null the caller's variable, so disposing twice
// through one variable does nothing. The temporary memory flag is only a preference: when that
// allocation fails, the ordinary heap is tried before an error is returned.
OSErr SteNewHandle(Size size, UInt32 flags, Handle* out)
{
    *out = nullptr;
    if (size < 0)
        return paramErr;
    Handle h = nullptr;
    if (flags & kSteHandleTempMem) {
        OSErr err = noErr;
        h = TempNewHandle(size, &err);
        if (err != noErr)
            h = nullptr;
    }
    if (!h)
        h = NewHandle(size);
    if (!h) {
        OSErr err = MemError();
        return err != noErr ? err : OSErr(memFullErr);
    }
    // The layer's blocks start zeroed; keep the flag's promise explicitly all the same.
    if ((flags & kSteHandleClear) && size > 0)
        std::memset(*h, 0, size_t(size));
    *out = h;
    return noErr;
}

OSErr SteNewPtr(Size size, UInt32 flags, Ptr* out)
{
    *out = nullptr;
    if (size < 0)
        return paramErr;
    // At least one byte is requested, because malloc or calloc of zero bytes may return null,
    // which would be taken for a full memory. The block must be released with free, as
    // SteDisposePtr does.
    void* p = (flags & kSteHandleClear) ? std::calloc(1, size_t(std::max<Size>(size, 1)))
                                        : std::malloc(size_t(std::max<Size>(size, 1)));
    if (!p)
        return memFullErr;
    *out = static_cast<Ptr>(p);
    return noErr;
}

void SteDisposeHandle(Handle* h)
{
    if (h && *h) {
        DisposeHandle(*h);
        *h = nullptr;
    }
}

void SteDisposePtr(Ptr* p)
{
    if (p && *p) {
        std::free(*p);
        *p = nullptr;
    }
}

void SteDisposeRegion(RgnHandle* rgn)
{
    if (rgn && *rgn) {
        DisposeRgn(*rgn);
        *rgn = nullptr;
    }
}

// Callers can save the result and pass it back later to restore the earlier state, so nested users
// do not unlock a handle that an outer one still needs locked. A null handle reports unlocked.
Boolean SteSetHandleLock(Handle h, Boolean lock)
{
    if (!h)
        return false;
    Boolean was = (HGetState(h) & kHandleLockedMask) != 0;
    if (was != lock) {
        if (lock)
            HLock(h);
        else
            HUnlock(h);
    }
    return was;
}

namespace {

// Splices of at least this many bytes leave room after them.
constexpr SInt32 kSteBulkSplice = 64 * 1024;

} // namespace

// Inserting grows the block before moving the tail; removing moves the tail before shrinking,
// since bytes past the new end are lost. Arguments are checked before any change, and a zero
// length does nothing. The handle may move while growing, so bytes must not point into it.
OSErr SteSpliceHandle(Handle h, const void* bytes, SInt32 length, SInt32 offset)
{
    if (!h)
        return nilHandleErr;
    Size size = GetHandleSize(h);
    if (length > 0) {
        if (offset == -1)
            offset = size;
        if (offset < 0 || offset > size)
            return paramErr;
        if (SInt64(size) + length > INT32_MAX)
            return memFullErr; // more than a block can hold
        if (length >= kSteBulkSplice) {
            // A large splice (text set or pasted wholesale) leaves room for typing after it, so
            // the next small insertion does not move the whole block: room the budget has free
            // as it is (asking for more would purge memory or call the grow zone for it).
            SInt64 total = SInt64(size) + length;
            // An eighth of the new total is added, capped so that the size stays within 32 bits:
            // 65536 bytes put into an empty handle ask for 8192 more.
            SInt64 room = std::min<SInt64>(total / 8, INT32_MAX - total);
            if (qb::memory::BytesInUse() + size_t(length) + size_t(room) <= qb::memory::Budget())
                SetHandleSize(h, Size(total + room));
        }
        // This sets the true length, taking back any extra room from the logical size. MemError
        // then reports on this call, so a failed attempt at extra room does not fail the splice.
        SetHandleSize(h, size + length);
        if (OSErr err = MemError(); err != noErr)
            return err;
        // The pointer is read only after the resize, which may have moved the block. Inserting 3
        // bytes at offset 4 of 10 moves the last 6 bytes to offset 7; with null bytes the gap
        // keeps whatever was there.
        char* p = *h;
        std::memmove(p + offset + length, p + offset, size_t(size - offset));
        if (bytes)
            std::memcpy(p + offset, bytes, size_t(length));
    } else if (length < 0) {
        if (length == INT32_MIN)
            return paramErr; // more than any block holds
        SInt32 n = -length;
        if (offset == -1)
            offset = size - n;
        // Comparing with size - offset avoids a sum that could overflow, and also rejects an
        // offset past the end. Removing 3 of 10 bytes with offset -1 gives offset 7, which just
        // fits.
        if (offset < 0 || n > size - offset)
            return paramErr;
        char* p = *h;
        std::memmove(p + offset, p + offset + n, size_t(size - offset - n));
        SetHandleSize(h, size - n);
        return MemError();
    }
    return noErr;
}

OSErr SteNewRegion(RgnHandle* out)
{
    *out = NewRgn();
    return *out ? noErr : memFullErr;
}

// Subtracts an inset copy from the region, leaving the border: a 100 by 100 square with dh and dv
// of 1 gives a frame one pixel thick. The source is unchanged, and the caller disposes the result.
OSErr SteRegionOutline(RgnHandle rgn, SInt16 dh, SInt16 dv, RgnHandle* out)
{
    *out = nullptr;
    if (!rgn)
        return paramErr;
    RgnHandle inner = nullptr;
    if (OSErr err = SteNewRegion(&inner); err != noErr)
        return err;
    RgnHandle result = nullptr;
    if (OSErr err = SteNewRegion(&result); err != noErr) {
        SteDisposeRegion(&inner);
        return err;
    }
    CopyRgn(rgn, inner);
    InsetRgn(inner, dh, dv);
    DiffRgn(rgn, inner, result);
    SteDisposeRegion(&inner);
    *out = result;
    return noErr;
}

OSErr SteCopyDescData(const AEDesc* desc, Handle h)
{
    if (!h)
        return nilHandleErr;
    if (!desc)
        return paramErr;
    Size n = AEGetDescDataSize(desc);
    SetHandleSize(h, n);
    if (OSErr err = MemError(); err != noErr)
        return err;
    return n > 0 ? AEGetDescData(desc, *h, n) : OSErr(noErr);
}

// Every caller shares this one port, so settings left in it are seen by the next user. If creation
// yields null, the next call tries again.
GrafPtr SteScratchPort()
{
    static GrafPtr port = nullptr;
    if (!port)
        port = CreateNewPort();
    return port;
}

Boolean SteBytesEqual(const void* a, const void* b, SInt32 length)
{
    return length <= 0 || std::memcmp(a, b, size_t(length)) == 0;
}

void SteZeroBytes(void* p, SInt32 length)
{
    if (p && length > 0)
        std::memset(p, 0, size_t(length));
}

// The result can be passed as flags to SteNewHandle, with kSteHandleClear added where zeroed
// memory is wanted.
UInt32 SteHandleFlags(const SteInstance* inst)
{
    return (inst->features & SteFeatureMask(kSteFeatureTempMem)) ? UInt32(kSteHandleTempMem) : 0;
}

void SteLongPointToPoint(const Point32* lp, Point* out)
{
    out->v = SteClamp16(lp->v);
    out->h = SteClamp16(lp->h);
}

// Each edge is clamped on its own, so a rectangle wholly out of range collapses: left 40000 and
// right 50000 both become 32767.
void SteLongRectToRect(const Rect32* lr, Rect* out)
{
    out->top = SteClamp16(lr->top);
    out->left = SteClamp16(lr->left);
    out->bottom = SteClamp16(lr->bottom);
    out->right = SteClamp16(lr->right);
}

void StePointToLongPoint(Point p, Point32* out) { *out = { p.v, p.h }; }

void SteRectToLongRect(const Rect* r, Rect32* out) { *out = { r->top, r->left, r->bottom, r->right }; }

void SteSetLongRect(Rect32* r, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom)
{
    *r = { top, left, bottom, right };
}

void SteOffsetLongRect(Rect32* r, SInt32 dh, SInt32 dv)
{
    r->left += dh;
    r->right += dh;
    r->top += dv;
    r->bottom += dv;
}

// Top and left are inside, bottom and right are not, so adjoining rectangles never both claim a
// point and an empty one contains none.
Boolean StePtInLongRect(const Point32* p, const Rect32* r)
{
    return r->top <= p->v && p->v < r->bottom && r->left <= p->h && p->h < r->right;
}
