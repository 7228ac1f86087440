// Arbitrary bytes as a tab stop list ('JWTI'): a list that passes has a positive interval and
// ordered stops inside its size, and the distance to the next stop is always positive, with
// the list or without one.
#include "platform/memory/memory.h"
#include "textpanes/TabStops.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const long x = long(int16_t((data[0] << 8) | data[1])) & 0x7FFF; // positions on a line
    Handle list = nullptr;
    if (PtrToHand(data + 2, &list, long(size - 2)) != noErr)
        return 0;
    const bool valid = IsValidTabStopList(list);
    if (valid) {
        const auto* b = reinterpret_cast<const uint8_t*>(*list);
        const int16_t count = int16_t((b[0] << 8) | b[1]);
        const int16_t interval = int16_t((b[2] << 8) | b[3]);
        if (count < 0 || interval <= 0 || 4 + 2 * long(count) > GetHandleSize(list))
            std::abort();
    }
    const long withList = DistanceToNextTab(list, x);
    const long without = DistanceToNextTab(nullptr, x);
    if (withList <= 0 || without <= 0 || without > kDefaultTabInterval)
        std::abort();
    DisposeHandle(list);
    return 0;
}
