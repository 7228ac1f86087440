/*
 * Searches icon data byte by byte for a marker and overwrites six bytes at an offset with a
 * colour.
 */
#include "app/IconMarkers.h"

#include "platform/memory/memory.h"

long FindIconMarker(Handle h, uint32_t marker)
{
    // Leaves room for PutIconColour's six bytes at any offset found; handles of six bytes or fewer
    // give -1.
    long size = GetHandleSize(h) - 6;
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    for (long i = 0; i < size; ++i) {
        uint32_t v
            = (uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3];
        if (v == marker)
            return i;
    }
    return -1;
}

void PutIconColour(Handle h, long offset, const RGBColor& c)
{
    if (offset < 0 || offset + 6 > GetHandleSize(h))
        return;
    auto* p = reinterpret_cast<uint8_t*>(*h) + offset;
    const uint16_t parts[3] = { c.red, c.green, c.blue };
    for (int i = 0; i < 3; ++i) {
        p[2 * i] = uint8_t(parts[i] >> 8);
        p[2 * i + 1] = uint8_t(parts[i]);
    }
}
