// Colour icon templates carry four-byte marker values where the colours to patch in belong; the
// application finds them and writes colours over them to make the label and colour menu icons.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// The offset of a four-byte marker in the first size - 6 bytes of the handle, or -1.
long FindIconMarker(Handle h, uint32_t marker);

// Writes a colour (three big-endian 16-bit parts) at the offset; nothing when it does not fit.
void PutIconColour(Handle h, long offset, const RGBColor& c);
