#include "framework/Utilities.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"

void CentreResourceRect(ResType type, short id)
{
    Handle h = GetResource(type, id);
    RaiseOnNilResource(h);
    if (GetHandleSize(h) < 8)
        RaiseError(resNotFound);   // too short to hold its rectangle
    qb::ByteReader r(*h, 8);
    int top = int16_t(r.u16()), left = int16_t(r.u16()), bottom = int16_t(r.u16()), right = int16_t(r.u16());
    int width = right - left, height = bottom - top;
    BitMap screen;
    GetQDGlobalsScreenBits(&screen);
    int newLeft = (screen.bounds.right - width) / 2;
    int newTop = (screen.bounds.bottom - height) / 3;
    if (newTop < GetMBarHeight() + 1)
        newTop = GetMBarHeight() + 1;
    const int16_t out[4] = {int16_t(newTop), int16_t(newLeft), int16_t(newTop + height), int16_t(newLeft + width)};
    auto* p = reinterpret_cast<uint8_t*>(*h);
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = uint8_t(uint16_t(out[i]) >> 8);
        p[2 * i + 1] = uint8_t(out[i]);
    }
}
