// The toolkit calls the engine makes for the beep, the cursor (I-beam, the margin arrow, hiding
// until the mouse moves) and the theme's highlight colours. Each also keeps the request as
// state, which the tests read.
#pragma once

#include "platform/base/types.h"

enum SteCursorKind : SInt16 { kSteCursorNone = 0, kSteCursorIBeam = 1, kSteCursorMargin = 2 };

void SteBeep();
void SteSetIBeamCursor();
void SteSetMarginCursor();
void SteObscureCursor();
// False when the theme has no highlight colour to offer; the port's colour is used then.
bool SteThemeHiliteColor(bool inactive, RGBColor* out);

namespace qb::textengine {

// What the adapters were asked, for tests.
int BeepCount();
SteCursorKind LastCursor();
bool CursorObscured();
void ResetGlueState();

} // namespace qb::textengine
