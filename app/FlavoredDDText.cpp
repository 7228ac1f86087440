#include "app/FlavoredDDText.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "textpanes/ObjectList.h"

namespace {

constexpr OSType kStyleFlavor = FourCC("styl");
constexpr OSType kStoredObjectList = FourCC("KVSO");

Handle CopyOf(Handle h)
{
    const Size size = GetHandleSize(h);
    Handle copy = NewHandleOrThrow(size);
    BlockMoveData(*h, *copy, size);
    return copy;
}

} // namespace

CFlavoredDDText::CFlavoredDDText(CFlavoredText* source, Handle styleScrap, CObjectDB* destination)
    : itsSource(source)
    , itsStyleScrap(styleScrap)
    , itsDestination(destination)
{
    // Line endings are left as the source has them unless a reader asks.
    detectedEnding = int8_t(255);
    wantedEnding = int8_t(255);
}

Handle CFlavoredDDText::GetOtherFlavor(OSType type, bool* isCopy)
{
    bool copy = false;
    Handle h = itsSource->GetOtherFlavor(type, &copy);
    if (!h && type == kStyleFlavor && itsStyleScrap) {
        h = CopyOf(itsStyleScrap);
        copy = true;
    }
    if (h && type == kStoredObjectList) {
        if (!copy) {
            h = CopyOf(h);
            copy = true;
        }
        try {
            MoveSoupObjects(h, nullptr, itsDestination);
        } catch (...) {
            DisposeHandle(h);
            throw;
        }
    }
    if (isCopy)
        *isCopy = copy;
    return h;
}

bool CFlavoredDDText::HasOtherFlavor(OSType type)
{
    return (type == kStyleFlavor && itsStyleScrap) || itsSource->HasOtherFlavor(type);
}
