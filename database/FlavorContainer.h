// The flavour container of a page ('ZEXT'): an s16 count, two zero bytes, 16-byte entries
// {type, offset from the start, length, 22, 8}, then the data, each padded to 4 bytes.
#pragma once

#include "platform/base/types.h"

#include <vector>

struct FlavorEntry {
    OSType type = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// A new container of the given flavours (every handle must exist).
Handle BuildFlavorContainer(long count, const OSType* types, const Handle* handles);
// The entries whose data lie inside the container; entries that point outside are dropped.
std::vector<FlavorEntry> ReadFlavorContainer(Handle container);
// A copy of one flavour's data, or null.
Handle CopyFlavorFromContainer(Handle container, OSType type);
