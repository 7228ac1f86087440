/*
 * Asks fontconfig for the families of the installed faces with a given full name, then takes the
 * first one GetFNum gives a nonzero number.
 */
#include "platform/fonts/full_names.h"

#include "platform/fonts/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

SInt16 FamilyOfFullName(const char* fullName)
{
    if (!fullName || !*fullName)
        return 0;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (!pattern || !objects) {
        if (pattern)
            FcPatternDestroy(pattern);
        if (objects)
            FcObjectSetDestroy(objects);
        return 0;
    }
    FcPatternAddString(pattern, FC_FULLNAME, reinterpret_cast<const FcChar8*>(fullName));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    SInt16 family = 0;
    // A result of 0 moves the search on to the next match; a null font set skips the loop, leaving
    // 0.
    for (int i = 0; fonts && i < fonts->nfont && family == 0; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || !name)
            continue;
        size_t n = std::strlen(reinterpret_cast<const char*>(name));
        // The length byte of a Str255 holds at most 255, so a longer name is passed over.
        if (n > 255)
            continue;
        Str255 p = {};
        p[0] = UInt8(n);
        std::memcpy(p + 1, name, n);
        GetFNum(p, &family);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return family;
}
