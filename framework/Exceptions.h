// The framework's one exception type, its raising helpers, the handle helpers that allocate in
// can-fail mode, and the checks that guard handles, pointers and descriptors.
#pragma once

#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

#include <cstddef>

struct AEDesc;

class CException {
public:
    CException(OSErr error, long message)
        : error(error)
        , message(int32_t(message))
    {
    }
    OSErr error; // negative: system error; the program's own codes start at 1000; 1 = silent cancel
    int32_t message; // 0, or a message code made by MakeMessageCode
};

// A silent cancel: every catcher that would show an alert skips it.
constexpr OSErr kSilentErr = 1;

extern OSErr gLastError;
extern int32_t gLastMessage;

int32_t MakeMessageCode(short strListID, short index);

[[noreturn]] void RaiseException(OSErr error, long message);
[[noreturn]] void RaiseError(OSErr error);
void RaiseOnOSErr(OSErr error);
void RaiseOnNil(const void* ptrOrHandle);
void RaiseOnNilResource(Handle h);
void RaiseOnMemError();
void RaiseOnResError();
void RaiseOnQDError();
[[noreturn]] void RaiseEventNotHandled();
[[noreturn]] void RaiseEventNotHandledMsg(long message);

// Can-fail mode: allocations return null instead of drawing on the memory reserve.
// Both return the previous setting.
bool SetCanFailAllocations(bool canFail);
bool SetCriticalAllocations(bool critical);
bool CanFailAllocations();
bool CriticalAllocations();

// Restores the can-fail setting when the scope ends.
class CanFailScope {
public:
    explicit CanFailScope(bool canFail = true)
        : previous_(SetCanFailAllocations(canFail))
    {
    }
    ~CanFailScope() { SetCanFailAllocations(previous_); }
    CanFailScope(const CanFailScope&) = delete;
    CanFailScope& operator=(const CanFailScope&) = delete;

private:
    bool previous_;
};

Handle NewHandleCanFail(Size size);
void SetHandleSizeCanFail(Handle h, Size size);
Handle GetResourceCanFail(ResType type, short id);
Handle GetNamedResourceCanFail(ResType type, ConstStr255Param name);
Handle NewHandleOrThrow(Size size);
void SetHandleSizeOrThrow(Handle h, Size size);
void CopyHandleOrThrow(Handle* h);
Ptr NewPtrOrThrow(Size size);

// Internal checks. A failed check shows the assertion alert with the condition text, the
// source file name and the line; the user may quit, abandon the operation (a silent
// CException) or continue. FW_CHECK yields whether the condition held, so a caller can skip
// work that would be unsafe after "continue".
void ReportAssertionFailure(const char* condition, const char* file, int line);
using AssertionHandler = void (*)(const char* condition, const char* file, int line);
AssertionHandler SetAssertionHandler(AssertionHandler handler); // null restores the default

#define FW_CHECK(cond, file) ((cond) ? true : (ReportAssertionFailure(#cond, file, __LINE__), false))

void CheckHandleValid(Handle h);
void CheckHandleValidNonResource(Handle h);
void CheckPointerValid(const void* ptr);
template <class T> T* AssertValidObject(T* ptr);
void CheckDescValid(const AEDesc* desc);

void DisposeHandleAndClear(Handle* h);
void DisposePtrAndClear(Ptr* p);
void ReleaseResourceAndClear(Handle* h);
void DisposeDescChecked(AEDesc* desc);

size_t CStringLength(const char* text);
bool MemoryEqual(const void* a, const void* b, size_t length);

// Holds a region and disposes of it when the scope ends.
class RegionHolder {
public:
    explicit RegionHolder(RgnHandle rgn = nullptr)
        : rgn_(rgn)
    {
    }
    ~RegionHolder();
    RegionHolder(const RegionHolder&) = delete;
    RegionHolder& operator=(const RegionHolder&) = delete;
    RgnHandle Get() const { return rgn_; }
    void Set(RgnHandle rgn);
    RgnHandle Release()
    {
        RgnHandle r = rgn_;
        rgn_ = nullptr;
        return r;
    }

private:
    RgnHandle rgn_;
};

template <class T> T* AssertValidObject(T* ptr)
{
    CheckPointerValid(ptr);
    return ptr;
}
