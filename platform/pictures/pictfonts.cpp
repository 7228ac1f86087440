#include "platform/pictures/pictfonts.h"

#include "platform/fonts/fonts.h"

#include <algorithm>

namespace qb::pictures::detail {

std::string FontFamilyName(short family)
{
    Str255 name = { 0 };
    GetFontName(family, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

short FontFamilyNumber(const std::string& name, short fallback)
{
    if (name.empty())
        return fallback;
    Str255 pname = { 0 };
    size_t n = std::min<size_t>(name.size(), 255);
    pname[0] = uint8_t(n);
    std::copy_n(name.begin(), n, pname + 1);
    SInt16 id = 0;
    GetFNum(pname, &id);
    // GetFNum answers 0 for a name no font bears; keep the picture's own number then, unless
    // the name really is the system font's.
    if (id == 0 && FontFamilyName(0) != name)
        return fallback;
    return id;
}

} // namespace qb::pictures::detail
