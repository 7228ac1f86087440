// Adler-32 as RFC 1950 defines it (through zlib): "abc" from 1 gives 0x024D0127.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

constexpr uint32_t kAdler32Start = 1;

// The running value after `length` more bytes; null data or no bytes leave it unchanged.
uint32_t Adler32(uint32_t running, const void* data, size_t length);

} // namespace qb
