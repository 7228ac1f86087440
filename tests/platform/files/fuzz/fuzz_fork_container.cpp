// Parses arbitrary bytes as a fork container; whatever parses must build back to bytes that
// parse to the same entries.
#include "platform/files/forks.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qb::forks::Image image;
    if (qb::forks::Parse(data, size, image) != noErr)
        return 0;
    std::vector<uint8_t> bytes = qb::forks::Build(image);
    qb::forks::Image again;
    if (qb::forks::Parse(bytes.data(), bytes.size(), again) != noErr
        || again.entries.size() != image.entries.size())
        std::abort();
    for (size_t i = 0; i < image.entries.size(); ++i)
        if (again.entries[i].id != image.entries[i].id || again.entries[i].bytes != image.entries[i].bytes)
            std::abort();
    return 0;
}
