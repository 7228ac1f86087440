// The lossless style and ruler flavors and the font table are read by their own readers,
// which are not built yet: every reader answers unimpErr and changes nothing.
#include "textengine/flavors.h"

#include "textengine/memory.h"

OSErr SteReadStyles(Handle weSt, Handle* list, UInt32, SteFontNameToFamilyProcPtr)
{
    *list = nullptr;
    return weSt ? unimpErr : nilHandleErr;
}

OSErr SteReadRulers(Handle weRu, Handle* list)
{
    *list = nullptr;
    return weRu ? unimpErr : nilHandleErr;
}

void SteDisposeStyleList(Handle* list) { SteDisposeHandle(list); }

void SteDisposeRulerList(Handle* list) { SteDisposeHandle(list); }

OSErr SteApplyStyleFlavors(SInt32, SInt32, Handle weCf, Handle styleList, SteInstance*)
{
    return weCf && styleList ? unimpErr : nilHandleErr;
}

OSErr SteApplyRulerFlavors(SInt32, SInt32, Handle wePf, Handle rulerList, SteInstance*)
{
    return wePf && rulerList ? unimpErr : nilHandleErr;
}

OSErr SteReadFontTable(Handle fish, SteFontNameToFamilyProcPtr, Boolean* changed)
{
    if (changed)
        *changed = false;
    return fish ? unimpErr : nilHandleErr;
}

OSErr SteRemapStyleScrapFonts(Handle styl, Handle fish) { return styl && fish ? unimpErr : nilHandleErr; }
