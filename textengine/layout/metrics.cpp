// Font numbers and metrics of styles, and where paragraphs begin and end.
#include "textengine/layout/metrics.h"

#include "textengine/layout/layout.h"

#include "platform/fonts/fonts.h"

// Turns a style's font, face and size into ascent and line height through the platform's font
// calls, with the two special family numbers resolved first, and finds paragraph edges by looking
// for a CR just before an offset.
SInt16 SteResolveFont(SInt16 family)
{
    if (family == applFont)
        return GetAppFont();
    if (family == systemFont)
        return GetSysFont();
    return family;
}

OSErr SteFetchFontMetrics(SteStyleMetrics* m, SteInstance*)
{
    // The default is written back into the style, so later readers of it see 12 as well.
    if (m->style.size == 0)
        m->style.size = 12;
    qb::fonts::TextStyle ts;
    ts.font = SteResolveFont(m->style.font);
    ts.face = m->style.face;
    ts.size = m->style.size;
    FontInfo info = qb::fonts::GetFontInfo(ts);
    m->ascent = info.ascent;
    m->lineHeight = SInt16(info.ascent + info.descent + info.leading);
    return noErr;
}

Boolean SteLineStartsParagraph(SInt32 lineStart, const SteInstance* inst)
{
    return lineStart <= 0 || SteTextOf(inst)[lineStart - 1] == kSteCR;
}

Boolean SteLineEndsParagraph(SInt32 end, const SteInstance* inst)
{
    return end >= inst->textLength || (end > 0 && SteTextOf(inst)[end - 1] == kSteCR);
}
