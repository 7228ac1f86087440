/*
 * Forwards each request to the wrapped source and adds only one answer of its own, the tab stops.
 * Without a wrapped source, text is null and the queries answer false, but the tab stops can still
 * be had.
 */
#include "app/FlavoredTextWithTabs.h"

#include "platform/memory/memory.h"
#include "textpanes/FlavoredSteText.h"

CFlavoredTextWithTabs::CFlavoredTextWithTabs(CFlavoredText* wrapped, Handle tabStops)
    : itsText(wrapped)
    , itsTabStops(tabStops)
{
    detectedEnding = kLineEndingNone;
    wantedEnding = kLineEndingNone;
}

CFlavoredTextWithTabs::~CFlavoredTextWithTabs() { delete itsText; }

Handle CFlavoredTextWithTabs::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = false;
    // The source is asked first, so tab stops it brings itself take precedence over the kept ones.
    Handle h = itsText ? itsText->GetOtherFlavor(type, isCopy) : nullptr;
    if (h || type != kTabStopsFlavor || !itsTabStops)
        return h;
    // A caller that does not ask whether it owns the answer gets the kept handle, not a copy
    // nobody would dispose.
    if (!isCopy)
        return itsTabStops;
    // HandToHand overwrites its argument with the new handle; the local variable keeps itsTabStops
    // unchanged. A failed copy answers null.
    Handle copy = itsTabStops;
    if (HandToHand(&copy) != noErr)
        return nullptr;
    if (isCopy)
        *isCopy = true;
    return copy;
}

Handle CFlavoredTextWithTabs::GetTextHandle(bool* isCopy)
{
    if (!itsText) {
        if (isCopy)
            *isCopy = false;
        return nullptr;
    }
    return itsText->GetTextHandle(isCopy);
}

bool CFlavoredTextWithTabs::HasOtherFlavor(OSType type) { return itsText && itsText->HasOtherFlavor(type); }

bool CFlavoredTextWithTabs::IsUnicode() { return itsText && itsText->IsUnicode(); }
