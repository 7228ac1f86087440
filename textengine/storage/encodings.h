// Text encodings of fonts, scripts of family numbers, and font names <-> local families.
#pragma once

#include "textengine/instance/types.h"

OSErr SteFontToEncoding(SInt16 family, TextEncoding* out);
// A font for an encoding, written into the style's font field.
OSErr SteEncodingToFont(TextEncoding encoding, SteStyle* out);
// Roman (0) below 16384, else (number - 15872) / 512; 0 and 1 are resolved first.
ScriptCode SteFontScript(SInt16 family);

// The family's name, then passed through the procedure when one is given.
OSErr SteGetFontName(SInt16 family, Str255 name, SteFamilyToFontNameProcPtr proc);
// The local family of a name; a missing font becomes the application font of the
// encoding's script. The procedure, when given, is called last and may change the family.
OSErr SteFontFromName(ConstStr255Param name, SInt16 storedFamily, TextEncoding encoding,
    SteFontNameToFamilyProcPtr proc, SInt16* family);
