// Font family names and the local family of a name, both through the owner's hooks.
#include "textengine/storage/encodings.h"

#include "platform/fonts/script.h"
#include "platform/text/encodings.h"

#include <cctype>

namespace {

// Case-insensitive (ASCII letters), diacritic-sensitive comparison of two names.
bool SameNameIgnoringCase(ConstStr255Param a, ConstStr255Param b)
{
    // Byte 0 is the length, so names of different length are told apart without reading the
    // characters.
    if (a[0] != b[0])
        return false;
    for (int i = 1; i <= a[0]; ++i)
        if (std::tolower(a[i]) != std::tolower(b[i]))
            return false;
    return true;
}

} // namespace

OSErr SteGetFontName(SInt16 family, Str255 name, SteFamilyToFontNameProcPtr proc)
{
    name[0] = 0;
    // The older GetFontName is asked when the first call fails or succeeds with an empty name.
    if (FMGetFontFamilyName(family, name) != noErr || name[0] == 0)
        GetFontName(family, name);
    // The procedure sees the system's name in the buffer and may overwrite it. Its error becomes
    // the result.
    if (proc)
        return proc(family, name);
    return noErr;
}

OSErr SteFontFromName(ConstStr255Param name, SInt16 storedFamily, TextEncoding encoding,
                      SteFontNameToFamilyProcPtr proc, SInt16* family)
{
    SInt16 f = FMGetFontFamilyFromName(name);
    if (f == kInvalidFontFamily) {
        f = 0;
        GetFNum(name, &f);
    }
    // 0 means either the system font or no font at all, and comparing names tells the two apart.
    // Without this, a missing font would silently become the system font.
    if (f == 0) {
        Str255 systemName = {};
        GetFontName(systemFont, systemName);
        if (!SameNameIgnoringCase(name, systemName)) {
            // A missing font: the application font of the encoding's script.
            ScriptCode script = 0;
            // If the encoding cannot be turned into a script, its low byte serves when it is at
            // most 31, and Roman otherwise.
            if (RevertTextEncodingToScriptInfo(encoding, &script, nullptr, nullptr) != noErr) {
                UInt32 low = encoding & 0xFF;
                script = low <= 31 ? ScriptCode(low) : ScriptCode(smRoman);
            }
            if (!GetScriptVariable(script, smScriptEnabled))
                script = ScriptCode(GetScriptManagerVariable(smSysScript));
            f = SInt16(GetScriptVariable(script, smScriptAppFond));
        }
    }
    *family = f;
    if (proc)
        return proc(name, storedFamily, family);
    return noErr;
}
