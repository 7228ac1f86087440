// Inline input: input documents and the binding to the system's input method (GtkIMContext;
// headless, a scripted input method).
//
// A text engine makes one input document per instance and registers a client object with it;
// while its document is active, the input method talks to that client directly: the text being
// composed (the active input area) and the text confirmed reach UpdateActiveInputArea, the
// input method's candidate window is placed from OffsetToPoint, and the selected text is read
// through GetSelectedText. Nothing travels as an event and no instance address is passed.
//
// Text reaches the client in the classic Roman encoding ('?' for characters it lacks), offsets
// in its bytes. Ordinary typing that the input method gives back unchanged stays a key event.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <string>
#include <vector>

struct OpaqueTSMDocumentID;
using TSMDocumentID = OpaqueTSMDocumentID*;
using InterfaceTypeList = OSType[1];

enum : OSType { kTextService = FourCC("tsvc") };

// Hilite styles of the ranges of an input area.
enum : SInt16 {
    kCaretPosition = 1,
    kRawText = 2,
    kSelectedRawText = 3,
    kConvertedText = 4,
    kSelectedConvertedText = 5,
};

OSErr NewTSMDocument(
    short numOfInterface, InterfaceTypeList supportedInterfaceTypes, TSMDocumentID* idocID, SRefCon refcon);
OSErr DeleteTSMDocument(TSMDocumentID idocID); // deactivates it first
// One document is active at a time; activating one deactivates the other. Deactivating
// confirms what is being composed.
OSErr ActivateTSMDocument(TSMDocumentID idocID);
OSErr DeactivateTSMDocument(TSMDocumentID idocID);
// Confirms the active input area (the client gets an update fixing all of it) and resets the
// input method.
OSErr FixTSMDocument(TSMDocumentID idocID);

namespace qb::inputmethod {

struct InputRange {
    SInt32 start = 0; // byte offsets in the area's text
    SInt32 end = 0;
    SInt16 style = kRawText;
};

class Client {
public:
    virtual ~Client() = default;
    // The active input area becomes `text`; its first `fixedLength` bytes are confirmed and leave
    // the area (fixedLength == text.size(): all of it, and no area remains). `hilites` gives the
    // marks and the caret (style kCaretPosition); empty when there are none.
    virtual OSStatus UpdateActiveInputArea(
        const std::string& text, SInt32 fixedLength, const std::vector<InputRange>& hilites)
        = 0;
    // The global point at the bottom of the caret before byte `offset` of the input area, and
    // the line's height there.
    virtual OSStatus OffsetToPoint(SInt32 offset, Point* global, SInt16* lineHeight) = 0;
    // The selected text (Roman).
    virtual OSStatus GetSelectedText(std::string* text) = 0;
};

// The client of a document (null: none; input then goes nowhere). The document does not own it.
OSErr SetDocumentClient(TSMDocumentID idocID, Client* client);
TSMDocumentID ActiveDocument();

// Drops every document (for tests).
void ResetForTesting();

} // namespace qb::inputmethod
