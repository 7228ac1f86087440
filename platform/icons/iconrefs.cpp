// Icon references over icon suites: the registry by creator and type, and reference counts.
#include "platform/icons/iconrefs.h"

#include <map>
#include <utility>

// Keeps a registry from creator and type to counted records, each owning one icon suite. Register
// and Get hand out counted references, and Replace-by-register, Unregister and Release all give
// one back through Drop. The plot, region and hit-test calls check their pointers and pass the
// held suite to the matching suite function.
struct OpaqueIconRef {
    IconSuiteRef suite = nullptr;
    UInt16 owners = 0;
};

namespace {

using Key = std::pair<OSType, OSType>;

// The map is built on first use, so it is ready even when called during another file's static
// initialisation.
std::map<Key, IconRef>& Registry()
{
    static std::map<Key, IconRef> registry;
    return registry;
}

// Gives up one reference; the last one disposes of the suite with its data and deletes the record.
// The caller must not touch ref afterwards unless it holds another reference.
void Drop(IconRef ref)
{
    if (--ref->owners > 0)
        return;
    DisposeIconSuite(ref->suite, true);
    delete ref;
}

} // namespace

OSErr RegisterIconRefFromIconSuite(OSType creator, OSType iconType, IconSuiteRef suite, IconRef* theIconRef)
{
    if (!suite || !theIconRef)
        return paramErr;
    auto* ref = new OpaqueIconRef;
    ref->suite = suite;
    ref->owners = 2; // the registration's and the caller's
    // Indexing inserts a null entry for a new key, so a non-null slot means an earlier
    // registration. Only that registration's reference is dropped, and callers still holding the
    // old record can go on using it.
    IconRef& slot = Registry()[Key { creator, iconType }];
    if (slot)
        Drop(slot);
    slot = ref;
    *theIconRef = ref;
    return noErr;
}

OSErr GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef)
{
    if (!theIconRef)
        return paramErr;
    *theIconRef = nullptr;
    auto it = Registry().find(Key { creator, iconType });
    if (it == Registry().end())
        return noSuchIconErr;
    ++it->second->owners;
    *theIconRef = it->second;
    return noErr;
}

OSErr UnregisterIconRef(OSType creator, OSType iconType)
{
    auto it = Registry().find(Key { creator, iconType });
    if (it == Registry().end())
        return noSuchIconErr;
    IconRef ref = it->second;
    // The entry leaves the map before Drop, which may delete the record, so the map never points
    // at a deleted one.
    Registry().erase(it);
    Drop(ref);
    return noErr;
}

OSErr AcquireIconRef(IconRef theIconRef)
{
    if (!theIconRef)
        return paramErr;
    ++theIconRef->owners;
    return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef)
{
    if (!theIconRef)
        return paramErr;
    Drop(theIconRef);
    return noErr;
}

OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners)
{
    if (!theIconRef || !owners)
        return paramErr;
    *owners = theIconRef->owners;
    return noErr;
}

OSErr PlotIconRef(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
    IconServicesUsageFlags, IconRef theIconRef)
{
    if (!theIconRef || !theRect)
        return paramErr;
    return PlotIconSuite(theRect, align, transform, theIconRef->suite);
}

OSErr IconRefToRgn(RgnHandle theRgn, const Rect* iconRect, IconAlignmentType align, IconServicesUsageFlags,
    IconRef theIconRef)
{
    if (!theIconRef || !theRgn || !iconRect)
        return paramErr;
    return IconSuiteToRgn(theRgn, iconRect, align, theIconRef->suite);
}

Boolean PtInIconRef(const Point* testPt, const Rect* iconRect, IconAlignmentType align,
    IconServicesUsageFlags, IconRef theIconRef)
{
    if (!theIconRef || !testPt || !iconRect)
        return false;
    return PtInIconSuite(*testPt, iconRect, align, theIconRef->suite);
}
