/*
 * Carries a running Adler-32 value over more bytes through zlib, so data may arrive in pieces.
 */
#include "platform/process/checksum.h"

#include <zlib.h>

namespace qb {

uint32_t Adler32(uint32_t running, const void* data, size_t length)
{
    // zlib itself answers 1 for a null buffer, which would restart the sum.
    if (!data || length == 0)
        return running;
    return uint32_t(adler32_z(running, static_cast<const Bytef*>(data), length));
}

} // namespace qb
