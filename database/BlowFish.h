// The note file's cipher: Blowfish (nettle's block function) under the note file format's own key
// folding and chained mode. The password is folded into at most 5 key bytes (40 bits) so that
// files written by every version of the format stay readable; the file keeps only the check value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct blowfish_ctx;

namespace dbcipher {

// Folds a password into the key bytes: byte i, rotated left by ((i / 5) * 3) mod 8 bits, is
// XORed into key byte i mod 5; bytes past the 72nd are ignored. Returns the key length,
// min(length, 5).
size_t FoldKey(const uint8_t* password, size_t length, uint8_t folded[5]);

// Overwrites memory so that the compiler cannot drop the stores.
void Wipe(void* data, size_t length);

class CBlowFish {
public:
    // The cipher of a password given as typed (at least one byte). The key bytes are used
    // as they are, without folding, when `rawKey` is set (the published test vectors).
    CBlowFish(const uint8_t* key, size_t keylength, bool rawKey = false);
    virtual ~CBlowFish();
    CBlowFish(const CBlowFish&) = delete;
    CBlowFish& operator=(const CBlowFish&) = delete;

    // XOR of the 18 subkeys: what the file stores to recognise the password.
    uint32_t GetKeyCheck() const;

    // One 8-byte block (two big-endian words), in place.
    void EncipherBlock(uint8_t block[8]) const;
    void DecipherBlock(uint8_t block[8]) const;

    // Chained mode over numBytes (a multiple of 8). EncryptCBC chooses the block's
    // initialisation vector from the process-wide state and returns it in iv.
    void EncryptCBC(uint8_t* buffer, size_t numBytes, uint8_t iv[8]) const;
    void DecryptCBC(uint8_t* buffer, size_t numBytes, const uint8_t iv[8]) const;

private:
    blowfish_ctx* ctx_;
};

// Mixes two fresh random numbers of the application's generator into the process-wide
// initialisation-vector state.
void StirBlowFishIV();

} // namespace dbcipher
