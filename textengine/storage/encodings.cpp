// The text encoding of a font family, the script of a family number, and font family names and
// the local family of a name (both through the owner's hooks).
#include "textengine/storage/encodings.h"

#include "textengine/layout/layout.h"
#include "textengine/layout/metrics.h"

#include "platform/fonts/script.h"
#include "platform/text/encodings.h"

#include <cctype>
#include <cstring>

namespace {

// Maps between font families, their names and text encodings. SteFontToEncoding goes from specific
// to general: a few fonts known by name, then the Font Manager, then the script with the name, and
// last a table by region. SteEncodingToFont goes the other way and uses SteFontFromName when the
// encoding yields a font name. Both name functions ask the system first and call the owner's
// procedure last, so that its answer and its error code stand.
bool NameIs(ConstStr255Param name, const char* literal)
{
    size_t n = std::strlen(literal);
    if (name[0] != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(name[1 + i]) != std::tolower(static_cast<unsigned char>(literal[i])))
            return false;
    return true;
}

// The Mac variants of the Roman, Arabic, Cyrillic and Inuit scripts by region.
TextEncoding EncodingByRegion(ScriptCode script, SInt32 region)
{
    // Script and region have to agree: region 48 gives 140 with script 4 but 0 with Roman. Region
    // -1 matches no case and gives 0.
    if (script == smRoman) {
        switch (region) {
        case 20:
            return 6;
        case 21:
        case 47:
            return 37;
        case 24:
            return 35;
        case 25:
        case 66:
        case 68:
            return 36;
        case 39:
            return 38;
        case 50:
        case 75:
        case 76:
        case 77:
        case 79:
            return 39;
        case 81:
            return 40;
        default:
            return 0;
        }
    }
    if (script == 4 && region == 48)
        return 140;
    if (script == 7 && region == 62)
        return 152;
    if (script == 28 && region == 78)
        return 236;
    return 0;
}

} // namespace

ScriptCode SteFontScript(SInt16 family)
{
    SInt16 f = SteResolveFont(family);
    if (f < 16384)
        return smRoman;
    // Each script from 1 up has 512 family numbers: 16384 to 16895 give 1, 16896 gives 2, and the
    // highest, 32767, gives 32.
    return ScriptCode((SInt32(f) - 15872) / 512);
}

OSErr SteFontToEncoding(SInt16 family, TextEncoding* out)
{
    ScriptCode script = SteFontScript(family);
    Str255 name = {};
    SteGetFontName(SteResolveFont(family), name, nullptr);
    if (script == smRoman) {
        // These names are tested before the system is asked, because the font's script alone would
        // give an ordinary text encoding.
        if (NameIs(name, "Symbol")) {
            *out = kTextEncodingMacSymbol;
            return noErr;
        }
        if (NameIs(name, "Zapf Dingbats")) {
            *out = kTextEncodingMacDingbats;
            return noErr;
        }
    } else if (script == 32 && NameIs(name, "VT100")) {
        *out = kTextEncodingMacVT100;
        return noErr;
    }
    TextEncoding enc = 0;
    // The second call is made only when the first one fails.
    if (FMGetFontFamilyTextEncoding(SteResolveFont(family), &enc) == noErr
        || UpgradeScriptInfoToTextEncoding(script, kTextLanguageDontCare, kTextRegionDontCare, name, &enc)
            == noErr) {
        *out = enc;
        return noErr;
    }
    // The region setting describes the system script only, so a font of another script gets -1 and
    // thereby the default.
    SInt32 region = script == ScriptCode(GetScriptManagerVariable(smSysScript))
        ? GetScriptManagerVariable(smRegionCode)
        : -1;
    *out = EncodingByRegion(script, region);
    return noErr;
}

OSErr SteEncodingToFont(TextEncoding encoding, SteStyle* out)
{
    ScriptCode script = 0;
    Str255 name = {};
    if (OSStatus st = RevertTextEncodingToScriptInfo(encoding, &script, nullptr, name); st != noErr)
        return OSErr(st);
    // An encoding tied to a particular font comes back with that font's name; otherwise the
    // script's application font is used.
    if (name[0] > 0)
        return SteFontFromName(name, 0, encoding, nullptr, &out->font);
    out->font = SInt16(GetScriptVariable(script, smScriptAppFond));
    return noErr;
}

namespace {

// Case-insensitive (ASCII letters), diacritic-sensitive comparison of two names.
bool SameNameIgnoringCase(ConstStr255Param a, ConstStr255Param b)
{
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
    // Emptied first, so that the test below does not see what the caller's buffer held before.
    name[0] = 0;
    if (FMGetFontFamilyName(family, name) != noErr || name[0] == 0)
        GetFontName(family, name);
    if (proc)
        return proc(family, name);
    return noErr;
}

OSErr SteFontFromName(ConstStr255Param name, SInt16 storedFamily, TextEncoding encoding,
    SteFontNameToFamilyProcPtr proc, SInt16* family)
{
    SInt16 f = FMGetFontFamilyFromName(name);
    // GetFNum is the second try. Setting f to 0 beforehand makes "not found" and family 0 look
    // alike, which the next step sorts out.
    if (f == kInvalidFontFamily) {
        f = 0;
        GetFNum(name, &f);
    }
    if (f == 0) {
        // Family 0 is a real answer only if the name is that of the system font.
        Str255 systemName = {};
        GetFontName(systemFont, systemName);
        if (!SameNameIgnoringCase(name, systemName)) {
            // A missing font: the application font of the encoding's script.
            ScriptCode script = 0;
            if (RevertTextEncodingToScriptInfo(encoding, &script, nullptr, nullptr) != noErr) {
                // The low byte of the encoding stands in for the script when it is in the range 0
                // to 31: 7 gives script 7, while 37 gives Roman.
                UInt32 low = encoding & 0xFF;
                script = low <= 31 ? ScriptCode(low) : ScriptCode(smRoman);
            }
            // A script that is not enabled has no usable application font, so the system script
            // takes its place.
            if (!GetScriptVariable(script, smScriptEnabled))
                script = ScriptCode(GetScriptManagerVariable(smSysScript));
            f = SInt16(GetScriptVariable(script, smScriptAppFond));
        }
    }
    *family = f;
    // The procedure finds the local choice already in *family and may keep or replace it.
    // storedFamily is used for nothing else.
    if (proc)
        return proc(name, storedFamily, family);
    return noErr;
}
