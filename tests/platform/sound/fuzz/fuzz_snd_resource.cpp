// Decodes arbitrary bytes as a "snd " resource: no read outside them, and a decoded sound is
// consistent.
#include "platform/sound/sndformat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qb::sound::Decoded d;
    if (qb::sound::DecodeSnd(data, size, d) != noErr)
        return 0;
    if (d.rate <= 0 || d.channels <= 0 || d.samples.size() % size_t(d.channels) != 0
        || d.samples.size() > size)
        std::abort();
    return 0;
}
