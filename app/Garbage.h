// An object that can give memory back when the application runs short: the memory-shortage
// ladder asks each registered one in turn while the largest free block is still too small.
#pragma once

#include "platform/base/types.h"

class CGarbage {
public:
    virtual ~CGarbage() = default;
    // Releases what the object can spare, up to about `bytes`.
    virtual void FreeMemory(Size bytes) = 0;
};
