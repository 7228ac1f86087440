/*
 * Converts a buffer in place between plain bytes and a block made of magic, plain length,
 * initialisation vector and enciphered data. The stored length lets deciphering drop the zero
 * padding again.
 */
#include "database/BlockEncryption.h"

#include "database/BlowFish.h"
#include "database/EncryptedBlock.h"
#include "platform/base/byteio.h"

#include <cstring>
#include <vector>

namespace dbcipher {

void EncryptBlockWith(const CBlowFish& cipher, char* buffer, size_t n)
{
    size_t padded = BlockSizeFor(n) - kBlockHeaderSize;
    // The chained mode works on whole words; a copy keeps the caller's alignment free.
    std::vector<uint8_t> data(padded, 0);
    // The plain bytes start where the header will go, so they must be copied out before it is
    // written.
    if (n)
        std::memcpy(data.data(), buffer, n);
    uint8_t iv[8];
    cipher.EncryptCBC(data.data(), padded, iv);
    std::vector<uint8_t> header;
    qb::ByteWriter w(header);
    w.u32(kBlockMagic);
    w.u32(uint32_t(n));
    w.bytes(iv, 8);
    std::memcpy(buffer, header.data(), kBlockHeaderSize);
    if (padded)
        std::memcpy(buffer + kBlockHeaderSize, data.data(), padded);
    Wipe(data.data(), data.size());
}

namespace {
size_t gBlocksDeciphered = 0;
}

size_t BlocksDeciphered() { return gBlocksDeciphered; }

bool DecryptBlockWith(const CBlowFish& cipher, char* buffer, size_t length)
{
    if (!IsEncryptedBlock(buffer, length))
        return false;
    // The stored length is checked before use; a larger one would make the final copy read past
    // the data.
    uint32_t n = PlainLengthOf(buffer);
    if (n > length - kBlockHeaderSize)
        return false;
    std::vector<uint8_t> data(buffer + kBlockHeaderSize, buffer + length);
    uint8_t iv[8];
    std::memcpy(iv, buffer + 8, 8);
    cipher.DecryptCBC(data.data(), data.size(), iv);
    ++gBlocksDeciphered;
    if (n)
        std::memcpy(buffer, data.data(), n);
    Wipe(data.data(), data.size());
    // True means the block was well formed; whether the key was the right one is not checked here.
    return true;
}

} // namespace dbcipher
