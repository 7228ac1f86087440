// Byte-by-byte builders for resource-fork fixtures, written independently of our writer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qb::test {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& u24(uint32_t v) { return u8(v >> 16).u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Bytes& str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& pstr(const std::string& s) { return u8(uint32_t(s.size())).str(s); }
    Bytes& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> v)
    {
        b.insert(b.end(), v);
        return *this;
    }
    size_t size() const { return b.size(); }
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    void put16(size_t at, uint32_t v)
    {
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    }
};

// A fork in the layout the classic Resource Manager writes, spelled out field by field:
//   'STR ' 128 "Hello" (purgeable) = pstring "Hi"
//   'STR ' -400 (no name, locked|preload) = pstring "abc"
//   'ICN#' 1 "icon" (no attributes) = 4 bytes DE AD BE EF
// Data at 256, the map right after it, the header copied at the map's start.
inline std::vector<uint8_t> ClassicFork()
{
    Bytes f;
    // Header (patched below) and the reserved area.
    f.zeros(256);
    // Data: each resource is a u32 length and its bytes.
    f.u32(3).pstr("Hi"); // rel 0
    f.u32(4).pstr("abc"); // rel 7
    f.u32(4).raw({ 0xDE, 0xAD, 0xBE, 0xEF }); // rel 15
    const uint32_t dataLen = uint32_t(f.size() - 256); // 23
    const uint32_t mapOff = uint32_t(f.size());
    // Map header: header copy (16), next map (4), file ref (2), attributes (2), offsets.
    f.u32(256).u32(mapOff).u32(dataLen).u32(0); // map length patched below
    f.u32(0).u16(0).u16(0);
    f.u16(28); // type list offset
    f.u16(0); // name list offset, patched below
    // Type list: 2 types.
    f.u16(1);
    f.str("STR ").u16(1).u16(2 + 2 * 8); // 2 resources, refs at 18
    f.str("ICN#").u16(0).u16(2 + 2 * 8 + 2 * 12); // 1 resource, refs at 42
    // Reference lists: ID, name offset, attributes + 24-bit data offset, handle.
    f.u16(128).u16(0).u8(0x20).u24(0).u32(0);
    f.u16(uint16_t(-400)).u16(0xFFFF).u8(0x14).u24(7).u32(0);
    f.u16(1).u16(6).u8(0x00).u24(15).u32(0);
    const uint32_t nameList = uint32_t(f.size() - mapOff);
    f.pstr("Hello").pstr("icon");
    const uint32_t mapLen = uint32_t(f.size() - mapOff);
    f.put32(0, 256);
    f.put32(4, mapOff);
    f.put32(8, dataLen);
    f.put32(12, mapLen);
    f.put32(mapOff + 12, mapLen);
    f.put16(mapOff + 26, nameList);
    return f.b;
}

// Wraps a resource fork (and optional data) in an AppleSingle (magic 0x00051600) or AppleDouble
// (0x00051607) container: version 2, 16 filler bytes, entries {id, offset, length}.
inline std::vector<uint8_t> Container(
    uint32_t magic, const std::vector<uint8_t>& fork, const std::vector<uint8_t>& data)
{
    Bytes c;
    const bool hasData = !data.empty();
    const uint16_t entries = uint16_t(2 + (hasData ? 1 : 0));
    c.u32(magic).u32(0x00020000).zeros(16).u16(entries);
    uint32_t at = 26 + 12 * entries;
    // Finder information first (32 bytes), as the original platform's tools write it.
    c.u32(9).u32(at).u32(32);
    at += 32;
    if (hasData) {
        c.u32(1).u32(at).u32(uint32_t(data.size()));
        at += uint32_t(data.size());
    }
    c.u32(2).u32(at).u32(uint32_t(fork.size()));
    c.str("TEXTttxt").zeros(24);
    c.b.insert(c.b.end(), data.begin(), data.end());
    c.b.insert(c.b.end(), fork.begin(), fork.end());
    return c.b;
}

} // namespace qb::test
