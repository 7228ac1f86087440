// Styled text between an engine instance and the program's flavoured sources: a range of an
// instance seen as flavoured text, the insertion of any flavoured source into an instance,
// the default text attributes of new texts and the conversion of a source to RTF.
#pragma once

#include "database/FlavoredData.h"
#include "textengine/instance/instance.h"

class CObjectDB;

constexpr OSType kRTFFlavor = FourCC("RTF ");
constexpr OSType kTabStopsFlavor = FourCC("JWTI");

class CFlavoredSteText : public CFlavoredText {
public:
    CFlavoredSteText(long start, long end, CObjectDB* store, SteInstance* inst);
    ~CFlavoredSteText() override = default;

    // Always a new handle ('SOUP' with a store: the objects with their own data; 'KVSO': the
    // engine's object list of reference records); null when the range has no such flavour.
    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    // The whole text uncopied when the caller accepts that (isCopy given), else a copy.
    Handle GetTextHandle(bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override;
    bool IsUnicode() override { return false; }

private:
    void ClampRange();
    long rangeStart;
    long rangeEnd;
    SteInstance* itsInstance;
    CObjectDB* itsStore;
};

// The default attributes over [start, end): application font, 9 pt, plain, black on white.
OSErr ApplyDefaultTextAttributes(long start, long end, SteInstance* inst);

// Inserts the source at offset (-1: over the selection). Styled false inserts the text only;
// allowStoredObjects lets 'KVSO' stand in for 'SOUP'; usedStyles (may be null) tells whether
// style flavours or RTF were used. -108 when there is neither text nor RTF or no memory for a
// copy of it, before anything changes.
OSErr InsertFlavoredIntoText(CFlavoredText& source, long offset, bool styled, bool allowStoredObjects,
    bool* usedStyles, SteInstance* inst);

// The source as RTF in a new handle; failures raise.
Handle FlavoredToRTF(CFlavoredText& source);

// A scratch instance without a view that neither lays out nor draws (features 9 and 12).
SteInstance* NewScratchInstance();
