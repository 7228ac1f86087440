// PackBits run-length coding as used by picture pixel data: runs of 1-byte units (indexed and
// 32-bit component rows) or 2-byte units (16-bit pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb::pict {

// Unpacks into exactly outSize bytes. Returns the number of input bytes consumed, or -1 when the
// data is malformed: a run that would write past outSize or read past inSize, or input that ends
// before the output is full. outSize must be a multiple of unit (1 or 2).
long UnpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, int unit = 1);

// Appends the packed form of `size` bytes (a multiple of unit) to out.
void PackBits(const uint8_t* in, size_t size, std::vector<uint8_t>& out, int unit = 1);

} // namespace qb::pict
