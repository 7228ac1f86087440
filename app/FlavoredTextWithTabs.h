// A flavoured text source that wraps another and adds the page's tab stops as 'JWTI' when the
// wrapped source has none: the form in which the document writes a page back.
#pragma once

#include "database/FlavoredData.h"

class CFlavoredTextWithTabs : public CFlavoredText {
public:
    // Owns `wrapped` (deleted with the wrapper); `tabStops` stays the caller's.
    CFlavoredTextWithTabs(CFlavoredText* wrapped, Handle tabStops);
    ~CFlavoredTextWithTabs() override;

    // The wrapped source's flavour; without one, 'JWTI' answers a copy of the tab stops.
    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    Handle GetTextHandle(bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override;
    bool IsUnicode() override;

private:
    CFlavoredText* itsText;
    Handle itsTabStops;
};
