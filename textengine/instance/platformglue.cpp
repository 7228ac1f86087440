// The engine's beep, cursor and theme requests, passed to the platform's sound, cursor and
// appearance services; each request is also kept as state, which the tests read.
#include "textengine/instance/platformglue.h"

#include "platform/appearance/appearance.h"
#include "platform/icons/cursors.h"
#include "platform/sound/sound.h"

namespace {

int gBeeps = 0;
SteCursorKind gCursor = kSteCursorNone;
bool gObscured = false;

} // namespace

void SteBeep()
{
    ++gBeeps;
    SysBeep(1);
}

void SteSetIBeamCursor()
{
    gCursor = kSteCursorIBeam;
    gObscured = false;
    SetThemeCursor(kThemeIBeamCursor);
}

// The margin (left of the text, where a click selects lines) shows the arrow.
void SteSetMarginCursor()
{
    gCursor = kSteCursorMargin;
    gObscured = false;
    SetThemeCursor(kThemeArrowCursor);
}

void SteObscureCursor()
{
    gObscured = true;
    ObscureCursor();
}

bool SteThemeHiliteColor(bool inactive, RGBColor* out)
{
    ThemeBrush brush = inactive ? kThemeBrushSecondaryHighlightColor : kThemeBrushPrimaryHighlightColor;
    return GetThemeBrushAsColor(brush, 32, true, out) == noErr;
}

namespace qb::textengine {

int BeepCount() { return gBeeps; }
SteCursorKind LastCursor() { return gCursor; }
bool CursorObscured() { return gObscured; }

void ResetGlueState()
{
    gBeeps = 0;
    gCursor = kSteCursorNone;
    gObscured = false;
}

} // namespace qb::textengine
