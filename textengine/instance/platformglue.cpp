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

// The margin (left of the text, where a click selects lines) shows an arrow pointing right,
// its hot spot at the tip.
void SteSetMarginCursor()
{
    static const Cursor kMargin = {
        { 0x0000, 0x0002, 0x0006, 0x000E, 0x001E, 0x003E, 0x007E, 0x00FE, 0x01FE, 0x003E, 0x0036, 0x0062,
            0x0060, 0x00C0, 0x00C0, 0x0000 },
        { 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x007F, 0x00F7,
            0x00F3, 0x01E1, 0x01E0, 0x01C0 },
        Point { 1, 14 },
    };
    gCursor = kSteCursorMargin;
    gObscured = false;
    SetCursor(&kMargin);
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
