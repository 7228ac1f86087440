// The adapters keep their requests; the window system's cursor and sound calls take them over
// once the platform offers them.
#include "textengine/platformglue.h"

namespace {

int gBeeps = 0;
SteCursorKind gCursor = kSteCursorNone;
bool gObscured = false;

} // namespace

void SteBeep() { ++gBeeps; }

void SteSetIBeamCursor()
{
    gCursor = kSteCursorIBeam;
    gObscured = false;
}

void SteSetMarginCursor()
{
    gCursor = kSteCursorMargin;
    gObscured = false;
}

void SteObscureCursor() { gObscured = true; }

bool SteThemeHiliteColor(bool, RGBColor*) { return false; }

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
