// The limits of the 16- and 32-bit integers that the toolkit's records and calls hold
// (coordinates, lengths, counts, IDs), and pinning a wider value to the 16-bit range.
#pragma once

#include "platform/base/types.h"

#include <algorithm>
#include <limits>

constexpr SInt16 kMinSInt16 = std::numeric_limits<SInt16>::min(); // -32768
constexpr SInt16 kMaxSInt16 = std::numeric_limits<SInt16>::max(); // 32767
constexpr UInt16 kMaxUInt16 = std::numeric_limits<UInt16>::max(); // 65535
constexpr SInt32 kMinSInt32 = std::numeric_limits<SInt32>::min();
constexpr SInt32 kMaxSInt32 = std::numeric_limits<SInt32>::max(); // 2147483647
constexpr UInt32 kMaxUInt32 = std::numeric_limits<UInt32>::max();

// v pinned to kMinSInt16..kMaxSInt16.
constexpr SInt16 Clamp16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, kMinSInt16, kMaxSInt16)); }
// Whether v fits a signed 16-bit value unchanged.
constexpr bool Fits16(SInt64 v) { return v >= kMinSInt16 && v <= kMaxSInt16; }
