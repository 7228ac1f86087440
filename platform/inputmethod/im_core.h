// Internal to platform/inputmethod: what the system bindings (gtk, headless) tell the active
// document, and what the documents ask of the binding.
#pragma once

#include "platform/inputmethod/inputmethod.h"

#include <string>
#include <vector>

namespace qb::inputmethod::detail {

// A stretch of the text being composed, in characters.
struct Segment {
    int start = 0;
    int end = 0;
    bool highlighted = false; // the part being worked on; otherwise underlined
};

// From the input method (UTF-8). Each answers the client's status (noErr without a client).
OSStatus PreeditChanged(const std::string& utf8, int cursorChars, const std::vector<Segment>& segments);
OSStatus PreeditEnded();
OSStatus Committed(const std::string& utf8);
// The selected text for the input method, as UTF-8 (empty without a client).
std::string SurroundingText();
// Where the composed text's caret is, global, and its line height (false: unknown).
bool CaretLocation(Point* global, SInt16* lineHeight);
bool HasActiveClient();
bool Composing(); // an input area is active

// The system side.
struct Binding {
    virtual ~Binding() = default;
    virtual void Activated() { }
    virtual void Deactivated() { }
    virtual void Reset() { } // forget what is being composed
    virtual void CaretMoved() { } // CaretLocation changed
};
Binding& TheBinding();
Binding* MakeGtkBinding(); // null when the gtk backend is not running
Binding* MakeHeadlessBinding();

} // namespace qb::inputmethod::detail
