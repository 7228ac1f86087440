/*
 * Passes requests on to the wrapped source and steps in for two flavours: a missing style is
 * answered with a copy of the default one, and stored objects are moved to the destination in a
 * private copy of their list.
 */
#include "app/FlavoredDDText.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "textpanes/ObjectList.h"

namespace {

constexpr OSType kStyleFlavor = FourCC("styl");
constexpr OSType kStoredObjects = FourCC("KVSO");

} // namespace

Handle CFlavoredDDText::GetOtherFlavor(OSType type, bool* isCopy)
{
    bool copied = false;
    Handle h = itsSource->GetFlavorHandle(type, &copied);
    if (!h && type == kStyleFlavor && itsStyle) {
        h = itsStyle;
        CopyHandleOrThrow(&h);
        copied = true;
    }
    if (h && type == kStoredObjects) {
        // The objects the list names become the destination's.
        if (!copied) {
            // MoveSoupObjects is given the list itself, so the source's own handle must be
            // replaced by a copy; the handler below may then dispose it.
            CopyHandleOrThrow(&h);
            copied = true;
        }
        try {
            MoveSoupObjects(h, nullptr, itsObjectDB);
        } catch (...) {
            DisposeHandle(h);
            throw;
        }
    }
    if (isCopy)
        *isCopy = copied;
    return h;
}

bool CFlavoredDDText::HasOtherFlavor(OSType type)
{
    return type == kStyleFlavor || itsSource->HasFlavor(type);
}
