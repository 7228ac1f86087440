// The small offscreen world fuzz targets draw into, made once for the whole run.
#pragma once

#include "platform/quickdraw/quickdraw.h"

namespace qb::test {

inline GWorldPtr FuzzWorld()
{
    static GWorldPtr world = [] {
        GWorldPtr w = nullptr;
        Rect bounds { 0, 0, 200, 300 };
        NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0);
        return w;
    }();
    return world;
}

} // namespace qb::test
