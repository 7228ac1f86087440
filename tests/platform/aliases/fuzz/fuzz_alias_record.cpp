// Decodes arbitrary bytes as an alias record; whatever decodes as ours must encode and decode
// back to the same data.
#include "platform/aliases/aliasrecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qb::aliases::AliasData d;
    if (qb::aliases::DecodeAlias(data, size, d) != noErr || d.foreign)
        return 0;
    std::vector<uint8_t> bytes;
    if (qb::aliases::EncodeAlias(d, bytes) != noErr)
        return 0;
    qb::aliases::AliasData again;
    if (qb::aliases::DecodeAlias(bytes.data(), bytes.size(), again) != noErr
        || again.absolutePath != d.absolutePath || again.relativePath != d.relativePath
        || again.leaf != d.leaf || again.dev != d.dev || again.ino != d.ino || again.birthTime != d.birthTime
        || again.size != d.size || again.changeTime != d.changeTime)
        std::abort();
    return 0;
}
