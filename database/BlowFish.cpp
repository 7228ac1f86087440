#include "database/BlowFish.h"

#include "platform/quickdraw/quickdraw.h"

#include <nettle/blowfish.h>

#include <cstring>
#include <stdexcept>

namespace dbcipher {

namespace {

// The process-wide initialisation-vector state; every key set-up and every chained call
// changes it, so no two blocks get the same vector.
uint8_t ivState[8] = { 0x51, 0x75, 0x69, 0x6C, 0x6C, 0x62, 0x6F, 0x78 };

void XorInto(uint8_t* dst, const uint8_t* src)
{
    for (int i = 0; i < 8; ++i)
        dst[i] ^= src[i];
}

} // namespace

size_t FoldKey(const uint8_t* password, size_t length, uint8_t folded[5])
{
    std::memset(folded, 0, 5);
    size_t used = length < 72 ? length : 72;
    for (size_t i = 0; i < used; ++i) {
        unsigned shift = unsigned((i / 5) * 3) % 8;
        uint8_t b = password[i];
        folded[i % 5] ^= uint8_t((b << shift) | (b >> ((8 - shift) % 8)));
    }
    return length < 5 ? length : 5;
}

void Wipe(void* data, size_t length)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    while (length--)
        *p++ = 0;
}

CBlowFish::CBlowFish(const uint8_t* key, size_t keylength, bool rawKey)
    : ctx_(new blowfish_ctx)
{
    if (keylength < 1 || !key) {
        delete ctx_;
        throw std::invalid_argument("keylength >= 1");
    }
    if (rawKey) {
        // nettle's schedule is the standard one: the key bytes taken cyclically into the
        // subkeys, then the zero block enciphered through P and S. A weak key (a repeated
        // S-box entry) is still a valid key of the format, so the result is not refused.
        (void)blowfish_set_key(ctx_, keylength, key);
    } else {
        uint8_t folded[5];
        size_t length = FoldKey(key, keylength, folded);
        (void)blowfish_set_key(ctx_, length, folded);
        Wipe(folded, sizeof folded);
    }
    StirBlowFishIV();
}

CBlowFish::~CBlowFish()
{
    Wipe(ctx_, sizeof *ctx_);
    delete ctx_;
}

uint32_t CBlowFish::GetKeyCheck() const
{
    uint32_t check = 0;
    for (uint32_t word : ctx_->p)
        check ^= word;
    return check;
}

void CBlowFish::EncipherBlock(uint8_t block[8]) const { blowfish_encrypt(ctx_, 8, block, block); }

void CBlowFish::DecipherBlock(uint8_t block[8]) const { blowfish_decrypt(ctx_, 8, block, block); }

void CBlowFish::EncryptCBC(uint8_t* buffer, size_t numBytes, uint8_t iv[8]) const
{
    if (numBytes & 7)
        throw std::invalid_argument("(numBytes & 7) == 0");
    StirBlowFishIV();
    EncipherBlock(ivState);
    EncipherBlock(ivState);
    std::memcpy(iv, ivState, 8);
    uint8_t chain[8];
    std::memcpy(chain, iv, 8);
    EncipherBlock(chain);
    for (size_t at = 0; at < numBytes; at += 8) {
        XorInto(chain, buffer + at);
        EncipherBlock(chain);
        std::memcpy(buffer + at, chain, 8);
    }
    if (numBytes)
        XorInto(ivState, buffer + numBytes - 8);
}

void CBlowFish::DecryptCBC(uint8_t* buffer, size_t numBytes, const uint8_t iv[8]) const
{
    if (numBytes & 7)
        throw std::invalid_argument("(numBytes & 7) == 0");
    uint8_t chain[8];
    std::memcpy(chain, iv, 8);
    EncipherBlock(chain);
    uint8_t saved[8];
    for (size_t at = 0; at < numBytes; at += 8) {
        std::memcpy(saved, buffer + at, 8);
        DecipherBlock(buffer + at);
        XorInto(buffer + at, chain);
        std::memcpy(chain, saved, 8);
    }
    // chain now holds the last enciphered block (E(iv) when there was none).
    XorInto(ivState, chain);
    Wipe(saved, sizeof saved);
}

void StirBlowFishIV()
{
    for (int word = 0; word < 2; ++word) {
        uint32_t low = uint32_t(int32_t(int16_t(Random())));
        uint32_t high = uint32_t(uint16_t(Random())) << 16;
        uint32_t mix = low + high;
        uint8_t* w = ivState + 4 * word;
        w[0] ^= uint8_t(mix >> 24);
        w[1] ^= uint8_t(mix >> 16);
        w[2] ^= uint8_t(mix >> 8);
        w[3] ^= uint8_t(mix);
    }
}

} // namespace dbcipher
