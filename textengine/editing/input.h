// Inline input: the text an input method composes lives in the text itself as the active input
// area, marked by style mark kinds, until the input method confirms it. Each instance has one
// input document whose client is bound to the instance directly through the platform's input
// method.
//
// Every offset, length and range the input method reports is clamped to the text it gave.
#pragma once

#include "textengine/instance/instance.h"

#include "platform/inputmethod/inputmethod.h"

#include <string>
#include <vector>

// ---- What every editing operation relies on ----
// Confirms the active input area, when there is one and an input document exists.
OSErr SteFixInlineInput(SteInstance* inst);
// The input document's life with the instance. -2504 (no input method service registered)
// counts as success for the caller.
OSErr SteNewTSMDocument(SteInstance* inst);
void SteDeleteTSMDocument(SteInstance* inst);
void SteActivateTSMDocument(SteInstance* inst);
void SteDeactivateTSMDocument(SteInstance* inst);

// ---- The input method's side ----
enum : OSErr {
    kSteInputOffsetErr = -1800, // no input area, or an offset outside it
    kSteInputPointErr = -1801, // the point lies outside the view
};

// Region classes of a point.
enum : SInt16 { kSteRegionOutside = 1, kSteRegionText = 2, kSteRegionInputArea = 3 };

// The active input area becomes `text`; its first fixedLength bytes (-1: all) are confirmed and
// leave the area. Hilite ranges are relative to the area left after confirming; style
// kCaretPosition places the selection, any other becomes the range's mark kind. Without a pin
// range the view keeps the area's old end visible.
struct SteInputPin {
    SInt32 start;
    SInt32 end;
};
OSErr SteUpdateInputArea(const std::string& text, SInt32 fixedLength,
    const std::vector<qb::inputmethod::InputRange>& hilites, const SteInputPin* pin, SteInstance* inst);

// A global point: its region class, and its offset (relative to the input area in class 3).
OSErr SteInputPointToOffset(
    Point global, SInt16* regionClass, SInt32* offset, Boolean* leadingEdge, SteInstance* inst);
// The global point at the bottom of the caret before byte `offset` of the input area (its end
// included), and the typing style's font, size, ascent and line height.
struct SteInputFontInfo {
    SInt16 font;
    SInt16 size;
    SInt16 ascent;
    SInt16 lineHeight;
};
OSErr SteInputOffsetToPoint(SInt32 offset, Point* global, SteInputFontInfo* info, SteInstance* inst);
// The bytes of the selection.
OSErr SteInputGetText(std::string* text, SteInstance* inst);

OSErr SteSetMarkKind(SInt32 start, SInt32 end, SInt16 kind, SteInstance* inst);
OSErr SteApplyInputHilites(const qb::inputmethod::InputRange* ranges, SInt32 count, SteInstance* inst);

// The input method talks to each instance's client directly; there are no event handlers to
// install. These keep the classic bookkeeping: removing before installing is
// errAEHandlerNotFound.
OSErr SteInstallTSMHandlers();
OSErr SteRemoveTSMHandlers();
