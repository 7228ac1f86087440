// Fuzzes the readers of menu and control data: "MENU" resources, AppendMenu's metacharacters
// and "CNTL" templates. Each must take any bytes without reading outside them.
#include "platform/controls/controls_internal.h"
#include "platform/menus/menus_internal.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QUILLBOX_BACKEND", "headless", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // (Measuring is left out: the font layer's caches live to the end of the process.)
    if (MenuRef menu = qb::menus::ParseMenuData(data, size)) {
        for (UInt16 i = 1; i <= CountMenuItems(menu) && i < 64; ++i)
            qb::menus::KeyLabel(menu, i);
        DisposeMenu(menu);
    }
    unsigned char text[256];
    text[0] = static_cast<unsigned char>(size < 255 ? size : 255);
    std::memcpy(text + 1, data, text[0]);
    qb::menus::ParseItems(text);
    qb::controls::ControlTemplate t;
    qb::controls::ParseControlTemplate(data, size, t);
    return 0;
}
