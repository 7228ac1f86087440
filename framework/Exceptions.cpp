// Raising helpers, can-fail handle helpers and validity checks.
#include "framework/Exceptions.h"

#include "framework/Application.h"
#include "framework/ErrorReport.h"
#include "platform/appleevents/aedesc.h"
#include "platform/backend/backend.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"

#include <cstdio>
#include <cstring>

// Set by RaiseException just before it throws. Catching the exception does not reset them, so they
// describe the latest raise and not whether an error is still pending.
OSErr gLastError = 0;
int32_t gLastMessage = 0;

namespace {

// A failed check is logged and shows the assertion alert whenever there is a screen to show
// it on, also before the application's services exist; without one the caller continues.
void DefaultAssertionHandler(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "internal check failed: %s (%s, line %d)\n", condition, file, line);
    // The alert may end the program or throw a silent CException. With this handler, code after a
    // failed check therefore runs only when the user continues or when there is no screen.
    if (qb::backend::Current().ScreenCount() > 0)
        ShowAssertionAlert(condition, file, line);
}

AssertionHandler gAssertionHandler = DefaultAssertionHandler;

} // namespace

// Packs a string list ID and an index into one number: the ID less 1024 in the upper 16 bits, the
// index in the lower 16. List 1025 with index 3 gives (1 << 16) | 3 = 65539.
int32_t MakeMessageCode(short strListID, short index)
{
    // List 0 means no message, so the index is ignored and the code is 0.
    if (strListID == 0)
        return 0;
    // The shift is done unsigned because an ID below 1024 makes the difference negative; list 128
    // gives -896 there and yields a negative code.
    return int32_t((uint32_t(int32_t(strListID) - 1024) << 16) | uint16_t(index));
}

// The message is cut to 32 bits both in the global and in the exception, so the two agree. The
// globals are set first because nothing runs here after the throw.
void RaiseException(OSErr error, long message)
{
    gLastError = error;
    gLastMessage = int32_t(message);
    throw CException(error, message);
}

void RaiseError(OSErr error) { RaiseException(error, 0); }

void RaiseOnOSErr(OSErr error)
{
    if (error != noErr)
        RaiseException(error, 0);
}

// Null is taken to mean that an allocation failed, so it is raised as memFullErr whatever the real
// cause was.
void RaiseOnNil(const void* ptrOrHandle)
{
    if (!ptrOrHandle)
        RaiseException(memFullErr, 0);
}

void RaiseOnNilResource(Handle h)
{
    if (!h) {
        // The Resource Manager can return a null handle and still report noErr, for example when
        // the resource does not exist. resNotFound stands in then, so an exception never carries
        // error 0 from here.
        OSErr err = ResError();
        RaiseException(err != noErr ? err : OSErr(resNotFound), 0);
    }
}

// Call this straight after the memory call it checks, because the next Memory Manager call
// replaces the value of MemError.
void RaiseOnMemError()
{
    if (OSErr err = MemError())
        RaiseException(err, 0);
}

void RaiseOnResError()
{
    if (OSErr err = ResError())
        RaiseException(err, 0);
}

void RaiseOnQDError()
{
    if (OSErr err = QDError())
        RaiseException(err, 0);
}

void RaiseEventNotHandled() { RaiseException(errAEEventNotHandled, 0); }
void RaiseEventNotHandledMsg(long message) { RaiseException(errAEEventNotHandled, message); }

// The modes are the application's; without an application object every request may fail.
bool SetCanFailAllocations(bool canFail)
{
    if (!gApplication)
        return true;
    // The old mode is returned so that CanFailScope can put it back, which lets scopes nest.
    bool previous = gApplication->CanFail();
    gApplication->SetCanFail(canFail);
    return previous;
}

bool SetCriticalAllocations(bool critical)
{
    if (!gApplication)
        return false;
    bool previous = gApplication->CriticalAllocation();
    gApplication->SetCriticalAllocation(critical);
    return previous;
}

bool CanFailAllocations() { return gApplication ? gApplication->CanFail() : true; }
bool CriticalAllocations() { return gApplication ? gApplication->CriticalAllocation() : false; }

Handle NewHandleCanFail(Size size)
{
    // A negative size is reported, and if execution continues it is treated as 0. Failure comes
    // back as null for the caller to test.
    FW_CHECK(size >= 0, "ZWFUtilities_");
    CanFailScope scope;
    return NewHandle(size < 0 ? 0 : size);
}

// The result is not returned: a caller must look at MemError afterwards, as SetHandleSizeOrThrow
// does.
void SetHandleSizeCanFail(Handle h, Size size)
{
    if (!FW_CHECK(size >= 0, "ZWFUtilities_"))
        return;
    CanFailScope scope;
    SetHandleSize(h, size);
}

Handle GetResourceCanFail(ResType type, short id)
{
    CanFailScope scope;
    return GetResource(type, id);
}

Handle GetNamedResourceCanFail(ResType type, ConstStr255Param name)
{
    CanFailScope scope;
    return GetNamedResource(type, name);
}

Handle NewHandleOrThrow(Size size)
{
    Handle h = NewHandleCanFail(size);
    if (!h)
        RaiseException(memFullErr, 0);
    return h;
}

void SetHandleSizeOrThrow(Handle h, Size size)
{
    SetHandleSizeCanFail(h, size);
    RaiseOnMemError();
}

// On success HandToHand replaces *h with a new handle to a copy. A caller that still needs the
// original must keep its own copy of that handle first.
void CopyHandleOrThrow(Handle* h)
{
    OSErr err;
    {
        CanFailScope scope;
        err = HandToHand(h);
    }
    RaiseOnOSErr(err);
}

Ptr NewPtrOrThrow(Size size)
{
    Ptr p;
    {
        // The inner block restores the caller's allocation mode before the result is tested and an
        // exception is raised.
        CanFailScope scope;
        p = NewPtr(size);
    }
    if (!p)
        RaiseException(memFullErr, 0);
    return p;
}

void ReportAssertionFailure(const char* condition, const char* file, int line)
{
    gAssertionHandler(condition, file, line);
}

AssertionHandler SetAssertionHandler(AssertionHandler handler)
{
    AssertionHandler previous = gAssertionHandler;
    // Null selects the default, so gAssertionHandler can be called without a test. The returned
    // handler can be passed back later to restore it.
    gAssertionHandler = handler ? handler : DefaultAssertionHandler;
    return previous;
}

namespace {

bool IsEven(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 1) == 0; }

// Null and odd handles are turned away first because the next step reads through h. An empty
// master pointer, as a purged handle has, is accepted without the round trip. Otherwise
// RecoverHandle must lead from the block back to the same handle.
void CheckHandle(Handle h)
{
    if (!FW_CHECK(h, "Exceptions"))
        return;
    if (!FW_CHECK(IsEven(h), "Exceptions"))
        return;
    if (*h) {
        Handle test = RecoverHandle(*h);
        if (FW_CHECK(test, "Exceptions"))
            FW_CHECK(h == test, "Exceptions");
    }
}

} // namespace

void CheckHandleValid(Handle h) { CheckHandle(h); }
void CheckHandleValidNonResource(Handle h) { CheckHandle(h); }

void CheckPointerValid(const void* ptr)
{
    if (FW_CHECK(ptr, "Exceptions"))
        FW_CHECK(IsEven(ptr), "Exceptions");
}

void CheckDescValid(const AEDesc* desc)
{
    if (!FW_CHECK(desc, "Exceptions"))
        return;
    if (!FW_CHECK(IsEven(desc), "Exceptions"))
        return;
    // An empty descriptor carries typeNull, which is a nonzero code, so it passes; a zeroed type
    // field does not.
    FW_CHECK(desc->descriptorType, "Exceptions");
}

void DisposeHandleAndClear(Handle* h)
{
    if (!h || !*h)
        return;
    // The check may throw, and then the caller's variable is still intact. After it the variable
    // is cleared before the block goes, so it never holds a disposed handle.
    Handle old = *h;
    CheckHandleValidNonResource(old);
    *h = nullptr;
    DisposeHandle(old);
}

void DisposePtrAndClear(Ptr* p)
{
    if (!p || !*p)
        return;
    Ptr old = *p;
    CheckPointerValid(old);
    *p = nullptr;
    DisposePtr(old);
}

void ReleaseResourceAndClear(Handle* h)
{
    if (!h || !*h)
        return;
    Handle old = *h;
    CheckHandleValid(old);
    *h = nullptr;
    // HomeResFile gives -1 for a handle that is not a resource. For that and other numbers below 2
    // the variable is cleared but the handle itself is left alone.
    if (HomeResFile(old) >= 2)
        ReleaseResource(old);
}

void DisposeDescChecked(AEDesc* desc)
{
    CheckDescValid(desc);
    OSErr err = AEDisposeDesc(desc);
    FW_CHECK(err == noErr, "Exceptions");
}

size_t CStringLength(const char* text) { return text ? std::strlen(text) : 0; }

// Unlike CStringLength, this makes no allowance for null pointers.
bool MemoryEqual(const void* a, const void* b, size_t length) { return std::memcmp(a, b, length) == 0; }

RegionHolder::~RegionHolder()
{
    if (rgn_)
        DisposeRgn(rgn_);
}

// Takes ownership of the region. Setting the region already held keeps it, while passing null
// disposes of the old one and leaves the holder empty.
void RegionHolder::Set(RgnHandle rgn)
{
    if (rgn_ && rgn_ != rgn)
        DisposeRgn(rgn_);
    rgn_ = rgn;
}
