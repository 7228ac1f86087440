// Input documents, the active one, and the translation of the input method's composing into
// updates of the active document's input area.
#include "platform/inputmethod/im_core.h"

#include "platform/backend/backend.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <memory>
#include <set>

// Turns what the input method reports into UpdateActiveInputArea calls on the active document's
// client. PreeditChanged, PreeditEnded and Committed pass their text to Update, which calls the
// client, records what is left of the area in gComposition and has LearnCaret ask for the caret's
// place. Update finds the client through gActive, so a composition has to be confirmed while its
// document is still active; DeactivateTSMDocument therefore confirms, resets the binding and only
// then clears gActive. The state is held in plain globals without locking.
struct OpaqueTSMDocumentID {
    SRefCon refcon = 0;
    qb::inputmethod::Client* client = nullptr;
};

namespace qb::inputmethod {
namespace {

// Owns the live documents. Valid looks an ID up here by pointer value, so an ID already deleted is
// rejected without being dereferenced.
std::set<TSMDocumentID> gDocuments;
TSMDocumentID gActive = nullptr;
detail::Binding* gBinding = nullptr;

// What is being composed for the active document.
struct Composition {
    bool active = false; // the client has an input area
    std::string roman; // its text
    SInt32 caret = 0; // byte offset of the caret in it
};
Composition gComposition;
// True only after the client answered OffsetToPoint with noErr for the current area; CaretLocation
// refuses to report a point otherwise.
bool gCaretKnown = false;
bool gResetting = false; // what the input method says while we reset it is dropped
Point gCaretPoint;
SInt16 gCaretHeight = 0;

bool Valid(TSMDocumentID d) { return d && gDocuments.count(d); }

Client* ActiveClient() { return gActive ? gActive->client : nullptr; }

// UTF-8 to Roman one character at a time, so that character positions map to byte offsets
// (a fallback may take more than one byte). offsets[i] = byte offset of character i; the last
// entry is the length.
std::string ToRoman(const std::string& utf8, std::vector<SInt32>& offsets)
{
    std::string roman;
    offsets.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t i = 0;
    while (i < utf8.size()) {
        auto d = qb::text::DecodeUTF8(p + i, utf8.size() - i);
        // A sequence cut off at the end of the text takes all remaining bytes and becomes one '?'.
        // Elsewhere at least one byte is consumed, so a zero decode length cannot stall the loop.
        size_t n = d.result == qb::text::Decode::Partial ? utf8.size() - i : std::max<size_t>(d.length, 1);
        offsets.push_back(SInt32(roman.size()));
        roman
            += d.result == qb::text::Decode::Ok ? qb::text::UTF8ToRoman(utf8.substr(i, n)) : std::string("?");
        i += n;
    }
    offsets.push_back(SInt32(roman.size()));
    return roman;
}

// Maps a character position to a byte offset, clamping positions out of range. With three
// characters of 1, 2 and 1 Roman bytes, offsets is {0, 1, 3, 4}: position 2 gives 3, and position
// 9 gives 4. offsets must not be empty, which ToRoman ensures by appending the length.
SInt32 At(const std::vector<SInt32>& offsets, int chars)
{
    return offsets[size_t(std::clamp(chars, 0, int(offsets.size()) - 1))];
}

void LearnCaret()
{
    gCaretKnown = false;
    if (Client* c = ActiveClient(); c && gComposition.active) {
        Point p;
        SInt16 h = 0;
        try {
            gCaretKnown = c->OffsetToPoint(gComposition.caret, &p, &h) == noErr;
        } catch (...) {
        }
        gCaretPoint = p;
        gCaretHeight = h;
    }
    // The binding is told even when no caret is known, so it also hears that the area has gone.
    detail::TheBinding().CaretMoved();
}

// Sends one update and keeps what stays unconfirmed. For "abcd" with fixed 1 and caret 3, the area
// left is "bcd" with its caret at 2. Empty text with fixed 0 leaves no area, since 0 < 0 is false.
OSStatus Update(const std::string& roman, SInt32 fixed, const std::vector<InputRange>& hilites, SInt32 caret)
{
    Client* c = ActiveClient();
    if (!c)
        return noErr;
    OSStatus st = noErr;
    try {
        // An exception becomes paramErr, so the composition state below is brought up to date even
        // when the client fails.
        st = c->UpdateActiveInputArea(roman, fixed, hilites);
    } catch (...) {
        st = paramErr;
    }
    gComposition.active = fixed < SInt32(roman.size());
    gComposition.roman = gComposition.active ? roman.substr(size_t(fixed)) : std::string();
    gComposition.caret = std::max<SInt32>(0, caret - fixed);
    LearnCaret();
    return st;
}

void ResetBinding()
{
    // Reset may make the input method report the end of its text or commit it. Confirm has already
    // delivered that text, so passing the report on would change the client's text again.
    gResetting = true;
    detail::TheBinding().Reset();
    gResetting = false;
}

// Confirms what is being composed.
OSStatus Confirm()
{
    if (!gComposition.active)
        return noErr;
    // Update takes the text by reference and overwrites gComposition.roman, hence the copy.
    std::string text = gComposition.roman;
    return Update(text, SInt32(text.size()), {}, SInt32(text.size()));
}

} // namespace

namespace detail {

// Creates the binding on first use and keeps it from then on. The headless binding also serves
// when MakeGtkBinding returns null.
Binding& TheBinding()
{
    if (!gBinding) {
        qb::backend::Current();
        gBinding = qb::backend::IsHeadless() ? nullptr : MakeGtkBinding();
        if (!gBinding)
            gBinding = MakeHeadlessBinding();
    }
    return *gBinding;
}

// Replaces the whole area with the new text, confirming nothing. Empty text matters only while an
// area exists, where it clears that area.
OSStatus PreeditChanged(const std::string& utf8, int cursorChars, const std::vector<Segment>& segments)
{
    if (gResetting || !ActiveClient() || (utf8.empty() && !gComposition.active))
        return noErr;
    std::vector<SInt32> offsets;
    std::string roman = ToRoman(utf8, offsets);
    std::vector<InputRange> hilites;
    for (const Segment& s : segments) {
        SInt32 a = At(offsets, s.start), b = At(offsets, s.end);
        // Segments that are empty, or become so once clamped to the text, give no range.
        if (a < b)
            hilites.push_back({ a, b, s.highlighted ? SInt16(kSelectedConvertedText) : SInt16(kRawText) });
    }
    SInt32 caret = At(offsets, cursorChars);
    if (!roman.empty())
        hilites.push_back({ caret, caret, kCaretPosition });
    return Update(roman, 0, hilites, caret);
}

// Clears the area without confirming its text. After Committed no area is active, so a preedit end
// that follows does nothing.
OSStatus PreeditEnded()
{
    if (gResetting || !gComposition.active)
        return noErr;
    return Update(std::string(), 0, {}, 0);
}

OSStatus Committed(const std::string& utf8)
{
    if (gResetting || !ActiveClient())
        return noErr;
    std::vector<SInt32> offsets;
    std::string roman = ToRoman(utf8, offsets);
    // An empty commit still goes through while composing, because it has to remove the area.
    if (roman.empty() && !gComposition.active)
        return noErr;
    return Update(roman, SInt32(roman.size()), {}, SInt32(roman.size()));
}

std::string SurroundingText()
{
    Client* c = ActiveClient();
    std::string roman;
    if (!c)
        return roman;
    try {
        if (c->GetSelectedText(&roman) != noErr)
            roman.clear();
    } catch (...) {
        // Discards whatever the client may have written before it failed.
        roman.clear();
    }
    return qb::text::RomanToUTF8(roman);
}

bool CaretLocation(Point* global, SInt16* lineHeight)
{
    if (!gCaretKnown)
        return false;
    if (global)
        *global = gCaretPoint;
    if (lineHeight)
        *lineHeight = gCaretHeight;
    return true;
}

bool HasActiveClient() { return ActiveClient() != nullptr; }
bool Composing() { return gComposition.active; }

} // namespace detail

OSErr SetDocumentClient(TSMDocumentID doc, Client* client)
{
    if (!Valid(doc))
        return tsmInvalidDocIDErr;
    // A new client never saw the old client's area, so the composition is forgotten rather than
    // confirmed to either of them.
    if (doc == gActive && doc->client != client) {
        gComposition = Composition {};
        gCaretKnown = false;
    }
    doc->client = client;
    return noErr;
}

TSMDocumentID ActiveDocument() { return gActive; }

void ResetForTesting()
{
    // Deactivation comes before the deletes because it still calls the active document's client,
    // which must be alive at this point.
    if (gActive)
        DeactivateTSMDocument(gActive);
    for (TSMDocumentID d : gDocuments)
        delete d;
    gDocuments.clear();
    gActive = nullptr;
    gComposition = Composition {};
    gCaretKnown = false;
}

} // namespace qb::inputmethod

using namespace qb::inputmethod;

OSErr NewTSMDocument(
    short numOfInterface, InterfaceTypeList supportedInterfaceTypes, TSMDocumentID* idocID, SRefCon refcon)
{
    if (!idocID)
        return paramErr;
    *idocID = nullptr;
    if (numOfInterface < 1 || !supportedInterfaceTypes)
        return paramErr;
    // Sets up the binding before the first document exists, so it is ready by activation.
    detail::TheBinding();
    auto* d = new OpaqueTSMDocumentID;
    d->refcon = refcon;
    gDocuments.insert(d);
    *idocID = d;
    return noErr;
}

OSErr DeleteTSMDocument(TSMDocumentID doc)
{
    if (!Valid(doc))
        return tsmInvalidDocIDErr;
    if (doc == gActive)
        DeactivateTSMDocument(doc);
    gDocuments.erase(doc);
    delete doc;
    return noErr;
}

OSErr ActivateTSMDocument(TSMDocumentID doc)
{
    if (!Valid(doc))
        return tsmInvalidDocIDErr;
    if (doc == gActive)
        return noErr;
    // The old document's text is confirmed to its own client before gActive moves to the new one.
    if (gActive)
        DeactivateTSMDocument(gActive);
    // Set before Activated, so that a binding asking HasActiveClient from there sees the new
    // document.
    gActive = doc;
    detail::TheBinding().Activated();
    return noErr;
}

OSErr DeactivateTSMDocument(TSMDocumentID doc)
{
    if (!Valid(doc))
        return tsmInvalidDocIDErr;
    if (doc != gActive)
        return tsmDocNotActiveErr;
    // Confirm must precede the reset: it sends the text from gComposition, and gActive still leads
    // to the client.
    Confirm();
    ResetBinding();
    detail::TheBinding().Deactivated();
    gActive = nullptr;
    gComposition = Composition {};
    gCaretKnown = false;
    return noErr;
}

OSErr FixTSMDocument(TSMDocumentID doc)
{
    if (!Valid(doc))
        return tsmInvalidDocIDErr;
    if (doc != gActive)
        return noErr; // only the active document composes
    OSStatus st = Confirm();
    ResetBinding();
    return OSErr(st);
}
