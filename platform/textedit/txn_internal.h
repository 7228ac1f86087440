// Internal to the system text object: the object, its history and the helpers its files share.
#pragma once

#include "platform/textedit/te_internal.h"
#include "platform/textedit/txn.h"

#include <string>
#include <vector>

namespace qb::txn {

struct Snapshot {
    std::string text;
    SInt16 selStart = 0, selEnd = 0;
    ::TextStyle style;
    SInt16 just = 0;
};

struct Step {
    TXNActionKey action = kTXNTypingAction;
    Snapshot before, after;
    UInt32 count = 1; // actions merged into the step (typing runs)
};

struct Object {
    WindowRef window = nullptr;
    CGrafPtr scratch = nullptr; // the port of an object without a window
    TEHandle te = nullptr;
    Rect view;
    TXNFrameOptions options = 0;
    bool focused = false;
    bool readOnly = false;
    bool caretInactive = false;
    bool selectionInactive = false;
    bool singleLine = false;
    UInt32 justification = kTXNFlushDefault;
    std::vector<Step> undo, redo;
    bool typingOpen = false; // the last step is a typing run that typing may extend
    ItemCount changes = 0;
    bool dropHilite = false; // a drag over the object shows its highlight
};

std::string TextOf(Object& o);
Snapshot Take(Object& o);
void Restore(Object& o, const Snapshot& s);
// Zeroes a password object's text and the history's copies of it (before they are freed).
void WipeSecrets(Object& o);
// Records an action that changed the object from `before` to now.
void RecordStep(Object& o, TXNActionKey action, const Snapshot& before);

// Makes the object's port current for the scope.
class Focus {
public:
    explicit Focus(Object& o)
    {
        GetPort(&old_);
        SetPort(o.window ? GetWindowPort(o.window) : o.scratch);
    }
    ~Focus() { SetPort(old_); }

private:
    GrafPtr old_ = nullptr;
};

} // namespace qb::txn
