// The text encoding of a font family and the script of a family number.
#include "textengine/storage/encodings.h"

#include "textengine/layout/layout.h"

#include "platform/fonts/script.h"
#include "platform/text/encodings.h"

#include <cctype>
#include <cstring>

namespace {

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
    if (script == smRoman) {
        switch (region) {
        case 20: return 6;
        case 21: case 47: return 37;
        case 24: return 35;
        case 25: case 66: case 68: return 36;
        case 39: return 38;
        case 50: case 75: case 76: case 77: case 79: return 39;
        case 81: return 40;
        default: return 0;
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
    return ScriptCode((SInt32(f) - 15872) / 512);
}

OSErr SteFontToEncoding(SInt16 family, TextEncoding* out)
{
    ScriptCode script = SteFontScript(family);
    Str255 name = {};
    SteGetFontName(SteResolveFont(family), name, nullptr);
    if (script == smRoman) {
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
    if (FMGetFontFamilyTextEncoding(SteResolveFont(family), &enc) == noErr ||
        UpgradeScriptInfoToTextEncoding(script, kTextLanguageDontCare, kTextRegionDontCare, name, &enc) == noErr) {
        *out = enc;
        return noErr;
    }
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
    if (name[0] > 0)
        return SteFontFromName(name, 0, encoding, nullptr, &out->font);
    out->font = SInt16(GetScriptVariable(script, smScriptAppFond));
    return noErr;
}
