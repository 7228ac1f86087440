// Environment questions. Every selector the program asks has a constant answer describing a
// fully featured system, so each caller takes its modern path; test hooks reach the others.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

// Selectors (see gestalt.cpp for each answer and why).
enum : OSType {
    gestaltSystemVersion = FourCC("sysv"),
    gestaltAppearanceAttr = FourCC("appr"),
    gestaltAppearanceVersion = FourCC("apvr"),
    gestaltOSAttr = FourCC("os  "),
    gestaltAppleEventsAttr = FourCC("evnt"),
    gestaltAliasMgrAttr = FourCC("alis"),
    gestaltEditionMgrAttr = FourCC("edtn"),
    gestaltHelpMgrAttr = FourCC("help"),
    gestaltScriptCount = FourCC("scr#"),
    gestaltDragMgrAttr = FourCC("drag"),
    gestaltTextEditVersion = FourCC("te  "),
    gestaltCarbonVersion = FourCC("cbon"),
    gestaltQuickTimeVersion = FourCC("qtim"),
};

// Bits of the answers.
enum : SInt32 {
    gestaltAppearanceExists = 0,
    gestaltAppleEventsPresent = 0,
    gestaltAliasMgrPresent = 0,
    gestaltEditionMgrPresent = 0,
    gestaltHelpMgrPresent = 0,
    gestaltSysZoneGrowable = 0,
    gestaltLaunchCanReturn = 1,
    gestaltDragMgrPresent = 0,
    gestaltDragMgrFloatingWind = 1,
    gestaltDragMgrHasImageSupport = 3,
};
enum : SInt32 {
    gestaltTE1 = 1,
    gestaltTE2 = 2,
    gestaltTE3 = 3,
    gestaltTE4 = 4,
    gestaltTE5 = 5,
    gestaltTE6 = 6
};

// noErr and the answer, or gestaltUndefSelectorErr (-5551) with 0. A null response is paramErr.
OSErr Gestalt(OSType selector, SInt32* response);
inline OSErr Gestalt(OSType selector, long* response)
{
    if (!response)
        return paramErr;
    SInt32 r = 0;
    OSErr err = Gestalt(selector, &r);
    *response = r;
    return err;
}

namespace qb::process {

// A selector answered by another layer at the time it is asked ("qtim" by the media layer,
// which knows whether movies can play). The probe returns false when it has no answer. A null
// probe removes it.
using GestaltProbe = bool (*)(SInt32* response);
void SetGestaltProbe(OSType selector, GestaltProbe probe);

// Test hooks: a selector answers `value`, or (Undefined) does not answer at all, until the
// overrides are cleared.
void SetGestaltOverride(OSType selector, SInt32 value);
void SetGestaltUndefined(OSType selector);
void ClearGestaltOverrides();

} // namespace qb::process
