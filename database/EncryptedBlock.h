// The enciphered block of names and page texts: a 16-byte header (magic, plain length, an
// initialisation vector) followed by the data padded to a multiple of 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbcipher {

constexpr uint32_t kBlockMagic = 0xF73A00C2;
constexpr size_t kBlockHeaderSize = 16;

// Length of the block that holds n plain bytes.
constexpr size_t BlockSizeFor(size_t n) { return kBlockHeaderSize + ((n + 7) / 8) * 8; }

// At least 16 bytes, beginning with the magic, and exactly the size of a block of the plain
// length in its header.
bool IsEncryptedBlock(const void* data, size_t length);
// The plain length from the header (the caller checked IsEncryptedBlock).
uint32_t PlainLengthOf(const void* data);

} // namespace dbcipher
