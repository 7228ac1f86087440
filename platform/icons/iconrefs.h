// Icon references: icon families registered for a creator and a file type, handed out with a
// reference count and plotted, outlined and hit-tested like the icon suite each one holds.
// The registration holds one reference until it is undone; every Register, Get and Acquire
// adds one that its caller releases.
#pragma once

#include "platform/icons/icons.h"

struct OpaqueIconRef;
using IconRef = OpaqueIconRef*;
using IconServicesUsageFlags = UInt32;

enum : IconServicesUsageFlags { kIconServicesNormalUsageFlag = 0 };

// The reference takes the suite over (it disposes of the suite and its data when it goes). A
// type already registered for the creator is replaced for later lookups.
OSErr RegisterIconRefFromIconSuite(OSType creator, OSType iconType, IconSuiteRef suite, IconRef* theIconRef);
// noSuchIconErr when nothing is registered for the creator and type.
OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* theIconRef);
OSErr UnregisterIconRef(OSType creator, OSType iconType);
OSErr AcquireIconRef(IconRef theIconRef);
OSErr ReleaseIconRef(IconRef theIconRef);
OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners);

OSErr PlotIconRef(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
    IconServicesUsageFlags theIconServicesUsageFlags, IconRef theIconRef);
OSErr IconRefToRgn(RgnHandle theRgn, const Rect* iconRect, IconAlignmentType align,
    IconServicesUsageFlags theIconServicesUsageFlags, IconRef theIconRef);
Boolean PtInIconRef(const Point* testPt, const Rect* iconRect, IconAlignmentType align,
    IconServicesUsageFlags theIconServicesUsageFlags, IconRef theIconRef);
