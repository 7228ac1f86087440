// String resources: "STR#" lists (a u16 count, then length-prefixed strings) and "STR ".
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index)
{
    if (!theString)
        return;
    theString[0] = 0;
    Handle h = GetResource(FourCC("STR#"), strListID);
    if (!h)
        return;
    if (qb::memory::IsPurged(h))
        LoadResource(h);
    if (!*h)
        return;
    qb::ByteReader r(*h, size_t(GetHandleSize(h)));
    const int count = r.u16();
    if (!r.ok() || index < 1 || index > count)
        return;
    for (int i = 1; i < index; ++i)
        r.skip(r.u8());
    if (!r.ok())
        return;
    const size_t len = r.u8();
    const uint8_t* text = r.view(len);
    if (!text)
        return; // a list cut short gives an empty string
    theString[0] = uint8_t(len);
    std::memcpy(theString + 1, text, len);
}

StringHandle GetString(SInt16 stringID)
{
    return reinterpret_cast<StringHandle>(GetResource(FourCC("STR "), stringID));
}
