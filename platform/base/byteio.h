// Bounds-checked big-endian readers and writers for stored and exchanged byte formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qb {

// Reads big-endian values from a byte range. Every read is checked: reading past the end sets
// the failed flag and yields zero, so a parser can read a whole record and test ok() once.
class ByteReader {
public:
    ByteReader(const void* data, size_t size)
        : p_(static_cast<const uint8_t*>(data))
        , size_(size)
    {
    }

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    bool seek(size_t pos)
    {
        if (pos > size_) {
            ok_ = false;
            return false;
        }
        pos_ = pos;
        return true;
    }
    bool skip(size_t n) { return n <= remaining() ? seek(pos_ + n) : (ok_ = false); }
    bool has(size_t n) const { return n <= remaining(); }

    uint8_t u8() { return uint8_t(take(1)); }
    uint16_t u16() { return uint16_t(take(2)); }
    uint32_t u24() { return uint32_t(take(3)); }
    uint32_t u32() { return uint32_t(take(4)); }
    uint64_t u64() { return take(8); }
    int8_t s8() { return int8_t(u8()); }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t(u32()); }

    // Copies n bytes out; on a short range copies nothing and fails.
    bool bytes(void* out, size_t n)
    {
        if (!has(n)) {
            ok_ = false;
            return false;
        }
        if (n)
            std::memcpy(out, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A pointer to the next n bytes (valid while the source lives), or null when short.
    const uint8_t* view(size_t n)
    {
        if (!has(n)) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* r = p_ + pos_;
        pos_ += n;
        return r;
    }

private:
    uint64_t take(size_t n)
    {
        if (!has(n)) {
            ok_ = false;
            pos_ = size_;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | p_[pos_ + i];
        pos_ += n;
        return v;
    }

    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends big-endian values to a byte vector.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out)
        : out_(out)
    {
    }

    size_t pos() const { return out_.size(); }
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { put(v, 2); }
    void u24(uint32_t v) { put(v, 3); }
    void u32(uint32_t v) { put(v, 4); }
    void u64(uint64_t v) { put(v, 8); }
    void s16(int16_t v) { u16(uint16_t(v)); }
    void s32(int32_t v) { u32(uint32_t(v)); }
    void bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    void padTo(size_t alignment)
    {
        while (out_.size() % alignment)
            out_.push_back(0);
    }
    // Overwrites a value written earlier (for lengths and offsets known only later).
    void patch16(size_t at, uint16_t v) { patch(at, v, 2); }
    void patch32(size_t at, uint32_t v) { patch(at, v, 4); }

private:
    void put(uint64_t v, size_t n)
    {
        for (size_t i = n; i-- > 0;)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    void patch(size_t at, uint64_t v, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            out_[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
    }
    std::vector<uint8_t>& out_;
};

// Four-character code as text, for messages and tests.
inline std::string FourCCString(uint32_t code)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = char(code >> (24 - 8 * i));
    return s;
}

} // namespace qb
