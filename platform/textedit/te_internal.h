// Shared state of the TextEdit files: the record's side state, layout and drawing helpers.
#pragma once

#include "platform/fonts/fonts.h"
#include "platform/textedit/textedit.h"

#include <vector>

namespace qb::textedit {

struct TEState {
    bool styled = false;
    RGBColor color;
    UInt8 echo = 0;
    bool autoView = false;
    UInt16 features = 0; // bit n = feature n
    UInt32 changes = 0;
    std::vector<SInt16> starts; // lineStarts storage
    std::vector<uint8_t> shown; // the text as drawn and measured (echo applied)
};

inline TEState& S(TERec& te) { return *te.qbState; }
qb::fonts::TextStyle StyleOf(const TERec& te);

// The text bytes as drawn (the echo character for every byte in a password record).
const uint8_t* Shown(TERec& te);
const uint8_t* Text(TERec& te);

// Line layout: fills lineStarts / nLines from the text and the destination width.
void Layout(TERec& te);
// Line metrics from the record's style.
void SetMetrics(TERec& te);
// The line holding the caret at `offset` (nLines for the empty line after a final CR).
int LineOfOffset(TERec& te, int offset);
// Left edge of the line's text after justification.
int LineLeft(TERec& te, int line);
int OffsetToH(TERec& te, int offset);
int OffsetAt(TERec& te, Point pt);
bool EndsWithCR(TERec& te);

// Drawing into the record's port, limited to `area` (local) within the view rectangle.
void Draw(TERec& te, const Rect& area);
inline void Redraw(TERec& te) { Draw(te, te.viewRect); }
void ShowCaretNow(TERec& te); // caret on, blink timer restarted
void UpdateSelRect(TERec& te);

// Replaces [from, to) by `length` bytes; false (nothing changed) beyond kMaxLength.
bool Replace(TERec& te, int from, int to, const void* bytes, long length);

} // namespace qb::textedit
