#include "database/EncryptedBlock.h"

#include "platform/base/byteio.h"

namespace dbcipher {

bool IsEncryptedBlock(const void* data, size_t length)
{
    if (!data || length < kBlockHeaderSize || (length & 7) != 0)
        return false;
    qb::ByteReader r(data, length);
    return r.u32() == kBlockMagic;
}

uint32_t PlainLengthOf(const void* data)
{
    qb::ByteReader r(data, kBlockHeaderSize);
    r.skip(4);
    return r.u32();
}

} // namespace dbcipher
