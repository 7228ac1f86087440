// Decoding "snd " resources (big-endian):
//   format 1: u16 1, u16 n, n × {u16 synth, u32 init}, u16 m, m commands
//   format 2: u16 2, u16 reference count, u16 m, m commands
//   command:  u16 cmd, s16 param1, s32 param2; bufferCmd (81) or soundCmd (80) with the
//             data-offset flag (0x8000) gives the offset of a sound header from the start
//   header:   u32 sample pointer (0: the samples follow), u32 length (standard) or channels
//             (extended), u32 rate (16.16 fixed), u32 loop start, u32 loop end, u8 encoding
//             (0x00 standard, 0xFF extended, 0xFE compressed), u8 base note
//             standard: 8-bit unsigned mono samples after the 22 bytes
//             extended: u32 frames, 10-byte AIFF rate, u32 × 3, u16 sample size, u16, u32 × 3,
//                       then the samples (8-bit unsigned or 16-bit signed) after 64 bytes
#pragma once

#include "platform/base/errors.h"

#include <cstdint>
#include <vector>

namespace qb::sound {

struct Decoded {
    int rate = 0; // Hz
    int channels = 0;
    bool compressed = false; // a compressed header: not played
    std::vector<int16_t> samples; // interleaved, 16-bit
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// badFormat for anything damaged or not a sampled sound held in the resource.
OSErr DecodeSnd(const uint8_t* data, size_t size, Decoded& out);

} // namespace qb::sound
