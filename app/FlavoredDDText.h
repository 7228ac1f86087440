// Text that enters a document from outside (an imported file, a drop): the wrapped source's
// flavours, with the document's default body style where the text brings none, and with its
// embedded objects moved into the destination's object store.
#pragma once

#include "database/FlavoredData.h"

class CObjectDB;

class CFlavoredDDText : public CFlavoredText {
public:
    // Nothing is owned: the source, the style scrap (may be null) and the store (may be null).
    CFlavoredDDText(CFlavoredText* source, Handle styleScrap, CObjectDB* destination)
        : itsSource(source)
        , itsStyle(styleScrap)
        , itsObjectDB(destination)
    {
    }

    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override;
    Handle GetTextHandle(bool* isCopy) override { return itsSource->GetTextHandle(isCopy); }
    bool IsUnicode() override { return itsSource->IsUnicode(); }

private:
    CFlavoredText* itsSource;
    Handle itsStyle;
    CObjectDB* itsObjectDB;
};
