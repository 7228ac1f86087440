#include "database/EncryptedBlock.h"

#include "platform/base/byteio.h"

namespace dbcipher {

bool IsEncryptedBlock(const void* data, size_t length)
{
    if (!data || length < kBlockHeaderSize || (length & 7) != 0)
        return false;
    qb::ByteReader r(data, length);
    if (r.u32() != kBlockMagic)
        return false;
    // Plain text may begin with the magic by chance; only the exact size of a block of the
    // stated plain length makes it one.
    return BlockSizeFor(r.u32()) == length;
}

uint32_t PlainLengthOf(const void* data)
{
    qb::ByteReader r(data, kBlockHeaderSize);
    r.skip(4);
    return r.u32();
}

} // namespace dbcipher
