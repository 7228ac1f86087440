// Enciphering and deciphering whole blocks (header, then the padded data) with a note file's
// cipher.
#pragma once

#include <cstddef>

namespace dbcipher {

class CBlowFish;

// The buffer holds n plain bytes at its start and has room for BlockSizeFor(n) bytes; it then
// holds the enciphered block.
void EncryptBlockWith(const CBlowFish& cipher, char* buffer, size_t n);
// The buffer holds a block of `length` bytes; on success its plain bytes stand at the start.
// False, the buffer unchanged, when it is not a block.
bool DecryptBlockWith(const CBlowFish& cipher, char* buffer, size_t length);

// A plain counter for checks and benchmarks: blocks deciphered since the process started.
size_t BlocksDeciphered();

} // namespace dbcipher
