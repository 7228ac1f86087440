// The memory reserve: a block the grow zone hands back piece by piece when a request cannot
// otherwise be met, within the critical and toolbox balances, and grows back at idle time.
#include "framework/Application.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

void CApplication::SetUpMemory(
    short extraMasters, Size aRainyDayFund, Size aCriticalBalance, Size aToolboxBalance)
{
    FW_CHECK(aRainyDayFund >= aCriticalBalance, "CApplication_");
    FW_CHECK(aCriticalBalance >= aToolboxBalance, "CApplication_");
    MoreMasterPointers(UInt32(extraMasters) * 64);
    SetGrowZone(&CApplication::GrowZoneProc);
    itsRainyDayFund = int32_t(aRainyDayFund);
    itsCriticalBalance = int32_t(aCriticalBalance);
    itsToolboxBalance = int32_t(aToolboxBalance);
    itsReserveDrawn = false;
    itsLowMemoryWarned = false;
    itsCanFail = false;
    itsCriticalAllocation = false;
    gInAllocator = false;
    DisposeHandleAndClear(&itsReserve);
    itsReserve = NewHandleCanFail(aRainyDayFund);
    if (!itsReserve)
        RaiseException(memFullErr, 0);
}

void CApplication::SetCanFail(bool canFail) { itsCanFail = canFail; }
void CApplication::SetCriticalAllocation(bool critical) { itsCriticalAllocation = critical; }
void CApplication::RaiseMemFull() { RaiseException(memFullErr, 0); }

bool CApplication::ReleaseReserveMemory(Size bytesNeeded)
{
    FreeMemoryFor(bytesNeeded);
    Size largest = MaxBlock();
    if (largest >= bytesNeeded)
        return true;
    if (!itsReserve || gInAllocator)
        return false;
    Size shortfall = bytesNeeded - largest;
    Size newSize = GetHandleSize(itsReserve) - shortfall;
    Size limit = itsCriticalAllocation ? itsToolboxBalance : itsCriticalBalance;
    bool released = false;
    if (newSize >= limit || (!itsCanFail && newSize >= 0)) {
        SetHandleSize(itsReserve, newSize);
        released = true;
    }
    if (released) {
        gIdleSleepTicks = 0;
        itsReserveDrawn = true;
    }
    return released;
}

long CApplication::GrowZoneProc(Size missing)
{
    if (!gApplication)
        return 0;
    // Our memory manager names the bytes missing; the decision wants the whole request.
    Size bytesNeeded = missing + MaxBlock();
    Handle keep = GZSaveHnd();
    SInt8 state = 0;
    if (keep) {
        state = HGetState(keep);
        HLock(keep);
    }
    size_t before = qb::memory::BytesInUse();
    bool released = gApplication->ReleaseReserveMemory(bytesNeeded);
    size_t after = qb::memory::BytesInUse();
    if (keep)
        HSetState(keep, state);
    // The manager retries while we report freed bytes, so report only what was really freed.
    return released && after < before ? long(before - after) : 0;
}

void CApplication::GrowReserveBack()
{
    if (!itsReserveDrawn)
        return;
    Size free = MaxBlock();
    Size current = itsReserve ? GetHandleSize(itsReserve) : 0;
    if (free + current >= itsRainyDayFund) {
        DisposeHandleAndClear(&itsReserve);
        itsReserve = NewHandleCanFail(itsRainyDayFund);
        if (itsReserve) {
            itsReserveDrawn = false;
            ReserveReplenished();
        } else {
            itsReserve = NewHandleCanFail(current);
        }
    }
    if (itsReserveDrawn && !itsLowMemoryWarned) {
        itsLowMemoryWarned = true;
        if (gErrorReporter)
            gErrorReporter->PostAlert(129, 1);
    }
}
