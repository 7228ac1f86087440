// Imported text on its way into a document: another flavoured source seen through the
// destination, so that text without styles takes the document's default style and embedded
// objects move into the destination's object store.
#pragma once

#include "database/FlavoredData.h"

class CObjectDB;

class CFlavoredDDText : public CFlavoredText {
public:
    // Neither the source nor the style scrap (may be null) is owned.
    CFlavoredDDText(CFlavoredText* source, Handle styleScrap, CObjectDB* destination);

    // The source's flavour; a copy of the style scrap for a missing 'styl'. A stored object
    // list ('KVSO') is always a copy whose objects now live in the destination store.
    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override;
    Handle GetTextHandle(bool* isCopy) override { return itsSource->GetTextHandle(isCopy); }
    bool IsUnicode() override { return itsSource->IsUnicode(); }

private:
    CFlavoredText* itsSource;
    Handle itsStyleScrap;
    CObjectDB* itsDestination;
};
