// Script Manager answers for a single Roman script.
#include "platform/fonts/script.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The classic region code of the user's locale (LC_ALL, LC_MESSAGES, LANG), for the few
// regions with a well-known code; anything else is the United States (0).
SInt32 RegionFromLocale()
{
    const char* vars[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::string loc;
    // The first variable that is set and not empty wins: with LC_ALL empty, LC_MESSAGES unset and
    // LANG at fr_CA.UTF-8, the result is 11.
    for (const char* v : vars)
        if (const char* s = std::getenv(v); s && *s) {
            loc = s;
            break;
        }
    struct Region {
        const char* prefix;
        SInt32 code;
    } const regions[] = {
        { "en_US", 0 },
        { "fr_FR", 1 },
        { "en_GB", 2 },
        { "de_DE", 3 },
        { "it_IT", 4 },
        { "nl_NL", 5 },
        { "nl_BE", 6 },
        { "sv_SE", 7 },
        { "es_ES", 8 },
        { "da_DK", 9 },
        { "pt_PT", 10 },
        { "fr_CA", 11 },
        { "nb_NO", 12 },
        { "ja_JP", 14 },
        { "en_AU", 15 },
        { "fi_FI", 17 },
        { "fr_CH", 18 },
        { "de_CH", 19 },
        { "el_GR", 20 },
        { "is_IS", 21 },
        { "tr_TR", 24 },
    };
    // Only the prefix is compared, so an encoding suffix does not matter: de_CH.UTF-8 gives 19. An
    // empty locale matches no entry and falls through to 0.
    for (const Region& r : regions)
        if (loc.compare(0, std::strlen(r.prefix), r.prefix) == 0)
            return r.code;
    return 0;
}

} // namespace

SInt32 GetScriptManagerVariable(SInt16 selector)
{
    switch (selector) {
    case smEnabled:
        return 1; // one script
    case smRegionCode: {
        // Read from the environment once; later changes to the variables have no effect.
        static const SInt32 region = RegionFromLocale();
        return region;
    }
    // These share the default's 0, which means smRoman for the script selectors and "no" for the
    // bidirectional and double-byte ones.
    case smSysScript:
    case smKeyScript:
    case smLastScript:
    case smBidirect:
    case smDoubleByte:
    case smGenFlags:
    case smKCHRCache:
    default:
        return 0;
    }
}

OSErr SetScriptManagerVariable(SInt16, SInt32) { return noErr; }

SInt32 GetScriptVariable(SInt16 script, SInt16 selector)
{
    // Both pseudo-codes are negative, so they must become smRoman before the test below, or they
    // would count as not installed.
    if (script == smSystemScript || script == smCurrentScript)
        script = smRoman;
    if (script != smRoman)
        return 0; // not installed
    switch (selector) {
    case smScriptEnabled:
        return 1;
    case smScriptFlags:
        // The constant is a bit number, not a mask: bit 1 gives the value 2.
        return SInt32(1) << smsfSingByte;
    case smScriptSysFond:
        return systemFont;
    case smScriptAppFond:
        return GetAppFont();
    case smScriptSysFondSize:
    case smScriptAppFondSize:
        return (SInt32(applFont) << 16) | 12; // family in the high word, size in the low
    case smScriptMonoFondSize:
        return (SInt32(kFontMonaco) << 16) | 9;
    case smScriptKeys: // the U.S. key layout
    case smScriptLang: // English
    case smScriptRight: // left to right
    default:
        return 0;
    }
}

SInt16 GetSysDirection() { return 0; }

void KeyScript(SInt16) { }

ScriptCode FindScriptRun(const void*, SInt32 textLen, SInt32* lenUsed)
{
    // The whole text is one run, so a caller stepping by lenUsed finishes in one pass; a negative
    // length reports 0.
    if (lenUsed)
        *lenUsed = std::max<SInt32>(textLen, 0);
    return smRoman;
}

void HiliteText(const void*, SInt16 textLength, SInt16 firstOffset, SInt16 secondOffset, OffsetTable offsets)
{
    if (!offsets)
        return;
    SInt16 len = std::max<SInt16>(textLength, 0);
    // Offsets may come in either order and past the end: with length 10, offsets 12 and 4 give the
    // range 4 to 10.
    SInt16 a = std::clamp<SInt16>(firstOffset, 0, len);
    SInt16 b = std::clamp<SInt16>(secondOffset, 0, len);
    offsets[0] = OffPair { std::min(a, b), std::max(a, b) };
    // The unused ranges have equal ends, which marks them empty.
    offsets[1] = OffPair {};
    offsets[2] = OffPair {};
}

void GetFormatOrder(
    FormatOrder ordering, SInt16 firstFormat, SInt16 lastFormat, Boolean, StyleRunDirectionProcPtr, void*)
{
    if (!ordering)
        return;
    // Both ends are included, so formats 3 to 5 fill three entries and the caller's array needs
    // room for them. A last format below the first writes nothing.
    for (SInt16 i = 0; firstFormat + i <= lastFormat; ++i)
        ordering[i] = SInt16(firstFormat + i);
}
