// The three-dimensional look: the application's background pattern and the shades derived from
// its colour, shaded and bevelled rectangles, bevel lines, embossed text and the white-space
// tests of label layout. Shading uses the add-pin and subtract-pin modes, so the same code
// lightens or darkens whatever lies underneath; below 3 bits of depth it falls back to black
// and white. Every function that changes the pen or the colours leaves the pen normal and the
// foreground black.
#pragma once

#include "platform/files/files.h"
#include "platform/quickdraw/qdtypes.h"

extern PixPatHandle gBackgroundPixPat; // the pattern as loaded
extern PixPatHandle gBackgroundFillPat; // the pattern rendered again for filling backgrounds
extern RGBColor gShadeBase; // the pattern's colour reduced to one pixel
extern RGBColor gShadeLight;
extern RGBColor gShadeDark;
extern RGBColor gShadeMidLight;
extern RGBColor gShadeMidDark;
extern RGBColor gShadeDeep;

// Loads the pattern (from the picture file when given, else "ppat" patternID) and derives the
// shades from it. The patterns in use are replaced only once the new one has loaded: a load
// that fails raises and leaves them as they were. Returns 0 or the error of an offscreen.
OSErr SetBackgroundPattern(short patternID, const FSSpec* pictureFile);
// A pattern from a picture file, cut to at most 128 by 128 pixels.
PixPatHandle MakePixPatFromFile(const FSSpec& file);
// Copies the description and colour table of a pixel map; the destination's data address and
// reserved word become 0.
void CopyPixMapRecord(PixMapHandle source, PixMapHandle destination);

// The shades of a base colour (the table of defaults is that of 0xDDDD grey).
void ComputeShades(const RGBColor& base);

void PaintShadedRect(const Rect& r);
void DrawBevelRect(const Rect& r, bool raised);
void DrawBevelBox(const Rect& r, bool raised, short band);
void DrawEmbossedString(ConstStr255Param text, const Rect& r, short h, short v);
void DrawBevelLine(short startH, short startV, short endH, short endV, bool light, bool plain);
void SetShadeForeColour(const RGBColor& colour, bool halfway);

bool IsBlankChar(unsigned char c); // tab, return and space
bool IsWhiteSpaceAt(const char* text, long offset);
