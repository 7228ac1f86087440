// Basic scalar and record types of the toolkit layer.
#pragma once

#include <cstddef>
#include <cstdint>

using SInt8 = int8_t;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using UInt64 = uint64_t;
using Boolean = bool;
using Byte = uint8_t;
using SignedByte = int8_t;
using UniChar = char16_t;
using UniCharCount = uint32_t;
using ByteCount = uint32_t;
using ItemCount = uint32_t;

using OSErr = int16_t; // 16-bit classic status
using OSStatus = int32_t; // 32-bit status
using Fixed = int32_t; // 16.16 fixed point
using Fract = int32_t; // 2.30 fixed point
using Size = int32_t; // block sizes are signed 32-bit
using Ptr = char*;
using Handle = char**; // points at the block's master pointer
using ProcPtr = void (*)();
using SRefCon = intptr_t; // a caller's reference constant, wide enough for a pointer
using OSType = uint32_t; // four-character code
using ResType = OSType;
using FourCharCode = OSType;
using ScriptCode = int16_t;
using LangCode = int16_t;
using RegionCode = int16_t;
using TextEncoding = uint32_t;
using Style = uint8_t; // text face bits
using StyleParameter = int16_t;

// Length-prefixed strings: byte 0 holds the length.
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str32 = unsigned char[33];
using Str31 = unsigned char[32];
using Str27 = unsigned char[28];
using Str15 = unsigned char[16];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;
using ConstStr63Param = const unsigned char*;
using ConstStr31Param = const unsigned char*;
using StringHandle = unsigned char**;

constexpr Boolean kTrue = true;
constexpr Boolean kFalse = false;

struct Point {
    int16_t v = 0;
    int16_t h = 0;
};

struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// A process: {0, kCurrentProcess} names our own.
struct ProcessSerialNumber {
    uint32_t highLongOfPSN = 0;
    uint32_t lowLongOfPSN = 0;
};
enum : uint32_t { kNoProcess = 0, kSystemProcess = 1, kCurrentProcess = 2 };

struct RGBColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

// Four-character code from a literal: FOUR_CC("TEXT").
constexpr OSType FourCC(const char (&s)[5])
{
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8)
        | OSType(uint8_t(s[3]));
}

constexpr Fixed IntToFixed(int v) { return Fixed(uint32_t(v) << 16); }
constexpr int FixedRound(Fixed f) { return int((int64_t(f) + 0x8000) >> 16); } // no overflow near the top
constexpr int FixedTrunc(Fixed f) { return int(f >> 16); }
