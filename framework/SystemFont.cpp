/*
 * Looks up font families by name through the Font Manager and reads or sets the system font
 * through the low-memory accessors.
 */
#include "framework/SystemFont.h"

#include "platform/fonts/fonts.h"
#include "platform/text/compare.h"

void FindFontFamilyByName(ConstStr255Param name, short& family)
{
    SInt16 number = 0;
    GetFNum(name, &number);
    if (number == 0) {
        // 0 is both the system font and "no such font": the name tells them apart.
        Str255 systemName;
        GetFontName(0, systemName);
        if (!EqualString(name, systemName, false, true))
            number = -1;
    }
    family = number;
}

void GetSystemFont(short& family, short& size)
{
    family = LMGetSysFontFam();
    size = LMGetSysFontSize();
}

void SetSystemFont(short family, short size)
{
    if (family == LMGetSysFontFam() && size == LMGetSysFontSize())
        return;
    LMSetSysFontFam(family);
    LMSetSysFontSize(size);
    // -1 invalidates the cached text measurements; without it, widths of the former font could
    // still be used.
    LMSetLastSPExtra(-1);
}
