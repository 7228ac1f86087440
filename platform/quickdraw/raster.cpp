// The per-pixel core: pixel buffers of every depth, colour lookup, transfer modes, region fills
// with patterns, glyph coverage masks, the drawing clip and damage reports.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

namespace qb::qd::detail {

namespace {

RGBColor C(uint16_t r, uint16_t g, uint16_t b) { return RGBColor { r, g, b }; }

CTabHandle MakeTable(const std::vector<RGBColor>& colors, bool device)
{
    auto h = reinterpret_cast<CTabHandle>(NewHandleClear(ColorTableBytes(int(colors.size()))));
    if (!h)
        return nullptr;
    (*h)->ctSeed = int32_t(colors.size());
    (*h)->ctFlags = device ? int16_t(kDeviceColorTable) : int16_t(0);
    (*h)->ctSize = int16_t(colors.size() - 1);
    for (size_t i = 0; i < colors.size(); ++i) {
        (*h)->ctTable[i].value = int16_t(i);
        (*h)->ctTable[i].rgb = colors[i];
    }
    return h;
}

std::vector<RGBColor> StandardColors(int depth)
{
    std::vector<RGBColor> c;
    switch (depth) {
    case 1:
        c = { C(0xFFFF, 0xFFFF, 0xFFFF), C(0, 0, 0) };
        break;
    case 2:
        c = { C(0xFFFF, 0xFFFF, 0xFFFF), C(0xAAAA, 0xAAAA, 0xAAAA), C(0x5555, 0x5555, 0x5555), C(0, 0, 0) };
        break;
    case 4:
        c = { C(0xFFFF, 0xFFFF, 0xFFFF), C(0xFC00, 0xF37D, 0x052F), C(0xFFFF, 0x648A, 0x028C),
            C(0xDD6B, 0x08C2, 0x06A2), C(0xF2D7, 0x0856, 0x84EC), C(0x46E3, 0x0000, 0xA53E),
            C(0x0000, 0x0000, 0xD400), C(0x0241, 0xAB54, 0xEAFF), C(0x1F21, 0xB793, 0x1431),
            C(0x0000, 0x64AF, 0x11B0), C(0x5600, 0x2C9D, 0x0524), C(0x90D7, 0x7160, 0x3A34),
            C(0xC000, 0xC000, 0xC000), C(0x8000, 0x8000, 0x8000), C(0x4000, 0x4000, 0x4000), C(0, 0, 0) };
        break;
    case 8: {
        // A 6 x 6 x 6 cube from white down (black moved to the end), then red, green, blue and
        // grey ramps of the ten levels the cube lacks, then black.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) {
                    if (r == 5 && g == 5 && b == 5)
                        continue;
                    auto lv = [](int k) { return uint16_t((0xFF - 0x33 * k) * 0x101); };
                    c.push_back(C(lv(r), lv(g), lv(b)));
                }
        const uint16_t ramp[10] = { 0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11 };
        for (int ch = 0; ch < 4; ++ch)
            for (uint16_t l : ramp) {
                uint16_t v = uint16_t(l * 0x101);
                c.push_back(ch == 0 ? C(v, 0, 0) : ch == 1 ? C(0, v, 0) : ch == 2 ? C(0, 0, v) : C(v, v, v));
            }
        c.push_back(C(0, 0, 0));
        break;
    }
    default:
        break;
    }
    return c;
}

std::vector<RGBColor> GrayColors(int depth)
{
    int n = 1 << depth;
    std::vector<RGBColor> c;
    for (int i = 0; i < n; ++i) {
        uint16_t v = uint16_t(0xFFFF - (0xFFFF / (n - 1)) * i);
        c.push_back(C(v, v, v));
    }
    return c;
}

int Lerp8(int a, int b, int t) { return (a * (255 - t) + b * t + 127) / 255; }

// LerpARGB of two 32-bit pixels (alpha made opaque), dividing by 255 through shifts: exact
// for every sum a blend of two bytes can make (below 65535).
inline uint32_t BlendRGB32(uint32_t a, uint32_t b, int t)
{
    int u = 255 - t;
    auto ch = [&](int sh) {
        uint32_t x = ((a >> sh) & 0xFF) * uint32_t(u) + ((b >> sh) & 0xFF) * uint32_t(t) + 127;
        return ((x + 1 + (x >> 8)) >> 8) << sh;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The blends below with AVX2: eight pixels at a time, each blended pixel with the same integer
// steps as BlendRGB32. Most pass over groups without coverage and give fully covered ones the
// target as it is (what the blend gives there); the rows of images up to 63 pixels wide, padded
// and with room for their last step of eight, blend every group.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
// The constants of the blend below, made once a call and held in registers across the loops
// (left to itself the compiler makes some of them again on every row).
struct BlendConstants {
    __m256i lo, hi, inverse, bias, by255, flip, opaque;
};

__attribute__((target("avx2"), always_inline)) inline BlendConstants MakeBlendConstants()
{
    // Each pixel's coverage six times, for the colour channels of pixels 0, 1 | 4, 5 and
    // 2, 3 | 6, 7 as the byte unpacks take them, made (255 - c, c) pairs by `inverse`; the alpha
    // channel's pair is (0, 255), so it comes out as the target's (made opaque).
    constexpr char z = char(0x80);
    BlendConstants k { _mm256_setr_epi8(0, 0, 0, 0, 0, 0, z, z, 1, 1, 1, 1, 1, 1, z, z, 4, 4, 4, 4, 4, 4, z,
                           z, 5, 5, 5, 5, 5, 5, z, z),
        _mm256_setr_epi8(
            2, 2, 2, 2, 2, 2, z, z, 3, 3, 3, 3, 3, 3, z, z, 6, 6, 6, 6, 6, 6, z, z, 7, 7, 7, 7, 7, 7, z, z),
        _mm256_set1_epi64x(int64_t(0xFF0000FF00FF00FFull)), _mm256_set1_epi16(short(128 * 255 + 128)),
        _mm256_set1_epi16(257), _mm256_set1_epi8(char(0x80)), _mm256_set1_epi32(int(0xFF000000u)) };
    __asm__("" : "+x"(k.inverse), "+x"(k.bias), "+x"(k.by255), "+x"(k.flip), "+x"(k.opaque));
    return k;
}

// Eight pixels blended towards a target, with one multiply-add per channel: (d - 128) * (255 - c)
// + (t - 128) * c stays within 16 signed bits, and 128 * 255 + 128 added to it gives BlendRGB32's
// sum v = d * (255 - c) + t * c + 127 plus one. tx: the target with each byte less 128 (xor
// 0x80), its alpha made opaque first; pLo, pHi: the (255 - c, c) pair of each channel of pixels
// 0, 1 | 4, 5 and 2, 3 | 6, 7 (the alpha channel's (0, 255) makes a pixel opaque, and (255, 0)
// on every channel leaves it as it was).
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8Pairs(
    __m256i d, __m256i pLo, __m256i pHi, __m256i tx, const BlendConstants& k)
{
    __m256i dx = _mm256_xor_si256(d, k.flip);
    __m256i sLo = _mm256_maddubs_epi16(pLo, _mm256_unpacklo_epi8(dx, tx));
    __m256i sHi = _mm256_maddubs_epi16(pHi, _mm256_unpackhi_epi8(dx, tx));
    // v / 255 as (v + 1) * 257 >> 16, the high half of one multiply: the same as BlendRGB32's
    // shifts for every v up to 65534.
    sLo = _mm256_mulhi_epu16(_mm256_add_epi16(sLo, k.bias), k.by255);
    sHi = _mm256_mulhi_epu16(_mm256_add_epi16(sHi, k.bias), k.by255);
    return _mm256_packus_epi16(sLo, sHi);
}

// Blend8Pairs of coverage bytes c, the same eight in each quarter of the vector, made into pairs.
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8Spread(
    __m256i d, __m256i c, __m256i tx, const BlendConstants& k)
{
    return Blend8Pairs(d, _mm256_xor_si256(_mm256_shuffle_epi8(c, k.lo), k.inverse),
        _mm256_xor_si256(_mm256_shuffle_epi8(c, k.hi), k.inverse), tx, k);
}

// Blend8Spread of the coverage bytes c8.
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8Paired(
    __m256i d, uint64_t c8, __m256i tx, const BlendConstants& k)
{
    return Blend8Spread(d, _mm256_broadcastq_epi64(_mm_cvtsi64_si128(int64_t(c8))), tx, k);
}

// Blend8Paired of the eight coverage bytes at `cover`, spread from memory (not through the
// integer register the caller tested them in).
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8At(
    __m256i d, const uint8_t* cover, __m256i tx, const BlendConstants& k)
{
    __m256i c;
    __asm__("vpbroadcastq %1, %0" : "=x"(c) : "m"(*reinterpret_cast<const uint64_t*>(cover)));
    return Blend8Spread(d, c, tx, k);
}

// Eight pixels blended by eight coverage bytes towards the target t8.
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8(
    __m256i d, uint64_t c8, __m256i t8, const BlendConstants& k)
{
    return Blend8Paired(d, c8, _mm256_xor_si256(_mm256_or_si256(t8, k.opaque), k.flip), k);
}

// The first n of eight 32-bit lanes set (n from 0 to 8).
__attribute__((target("avx2"), always_inline)) inline __m256i FirstLanes(int n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// `room`: pixels of the row that may be read and written back unchanged from `row` on (n at least).
__attribute__((target("avx2"), always_inline)) inline void BlendRow32Wide(uint32_t* row, const uint8_t* cover,
    int n, uint32_t target, const uint32_t* from, bool padded, int room, const BlendConstants& k)
{
    const __m256i t8 = _mm256_set1_epi32(int(target));
    const __m256i f8 = from ? _mm256_set1_epi32(int(*from)) : _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t c8;
        std::memcpy(&c8, cover + x, 8);
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        if (c8 == ~uint64_t(0))
            _mm256_storeu_si256(at, t8);
        else if (from || c8 != 0)
            _mm256_storeu_si256(at, Blend8(from ? f8 : _mm256_loadu_si256(at), c8, t8, k));
    }
    if (x < n) {
        // The last one to seven pixels, loaded and stored through a mask of their lanes.
        int rest = n - x;
        uint64_t c8 = 0;
        if (padded) {
            std::memcpy(&c8, cover + x, 8);
            c8 &= ~uint64_t(0) >> (64 - 8 * rest);
        } else {
            for (int k = rest - 1; k >= 0; --k)
                c8 = (c8 << 8) | cover[x + k];
        }
        if (from || c8 != 0) {
            __m256i lanes = FirstLanes(rest);
            if (room >= x + 8) {
                // Eight pixels there: the ones past n are written back as they were.
                __m256i* at = reinterpret_cast<__m256i*>(row + x);
                __m256i d = _mm256_loadu_si256(at);
                __m256i b = Blend8(from ? f8 : d, c8, t8, k);
                _mm256_storeu_si256(at, _mm256_blendv_epi8(d, b, lanes));
            } else {
                int* at = reinterpret_cast<int*>(row + x);
                __m256i d = from ? f8 : _mm256_maskload_epi32(at, lanes);
                _mm256_maskstore_epi32(at, lanes, Blend8(d, c8, t8, k));
            }
        }
    }
}

// BlendRowsWide's rows of padded coverage whose last one to seven pixels (`rest`) take a step of
// eight whose pixels past them are written back as they were, with what is the same on every row
// worked out once. kChunks fixes the steps of eight before them when it is not negative, so a row
// has no loop of its own: the loop's end would be mispredicted on every row. Those rows (images
// and stretches up to 63 pixels wide) blend every step, which costs less than testing each for
// coverage: few have none, and a blend at coverage 0 keeps the colour. Wider ones pass over steps
// without any.
template <int kChunks>
__attribute__((target("avx2"))) void BlendPaddedRows(uint8_t* base, int32_t rowBytes, int rows, int x0,
    const uint8_t* cover, int32_t coverRowBytes, int chunks, int rest, uint32_t target)
{
    const BlendConstants k = MakeBlendConstants();
    const __m256i t8 = _mm256_set1_epi32(int(target));
    const __m256i tx = _mm256_xor_si256(_mm256_or_si256(t8, k.opaque), k.flip);
    const __m256i tailLanes = FirstLanes(rest);
    const uint64_t tailMask = rest ? ~uint64_t(0) >> (64 - 8 * rest) : 0;
    const int whole = 8 * (kChunks >= 0 ? kChunks : chunks);
    for (int y = 0; y < rows; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(rowBytes)) + x0;
        const uint8_t* c = cover + size_t(y) * size_t(coverRowBytes);
        if constexpr (kChunks >= 0) {
#pragma GCC unroll 8
            for (int x = 0; x < whole; x += 8) {
                __m256i* at = reinterpret_cast<__m256i*>(row + x);
                _mm256_storeu_si256(at, Blend8At(_mm256_loadu_si256(at), c + x, tx, k));
            }
            if (rest) {
                __m256i* at = reinterpret_cast<__m256i*>(row + whole);
                __m256i d = _mm256_loadu_si256(at);
                _mm256_storeu_si256(at, _mm256_blendv_epi8(d, Blend8At(d, c + whole, tx, k), tailLanes));
            }
            continue;
        }
#pragma GCC unroll 8
        for (int x = 0; x < whole; x += 8) {
            uint64_t c8;
            std::memcpy(&c8, c + x, 8);
            __m256i* at = reinterpret_cast<__m256i*>(row + x);
            if (c8 == ~uint64_t(0))
                _mm256_storeu_si256(at, t8);
            else if (c8 != 0)
                _mm256_storeu_si256(at, Blend8Paired(_mm256_loadu_si256(at), c8, tx, k));
        }
        if (rest) {
            uint64_t c8;
            std::memcpy(&c8, c + whole, 8);
            c8 &= tailMask;
            if (c8 != 0) {
                __m256i* at = reinterpret_cast<__m256i*>(row + whole);
                __m256i d = _mm256_loadu_si256(at);
                _mm256_storeu_si256(at, _mm256_blendv_epi8(d, Blend8Paired(d, c8, tx, k), tailLanes));
            }
        }
    }
}

using PaddedRows = void (*)(uint8_t*, int32_t, int, int, const uint8_t*, int32_t, int, int, uint32_t);

// BlendPaddedRows for 0 to 7 steps of eight, then for any number.
template <size_t... kChunks>
constexpr std::array<PaddedRows, sizeof...(kChunks) + 1> PaddedRowsByChunks(std::index_sequence<kChunks...>)
{
    return { &BlendPaddedRows<int(kChunks)>..., &BlendPaddedRows<-1> };
}

// BlendDirectCoverage's rows with the wide blend.
__attribute__((target("avx2"))) void BlendRowsWide(uint8_t* base, int32_t rowBytes, int rows, int x0,
    const uint8_t* cover, int32_t coverRowBytes, int n, uint32_t target, bool padded, int room)
{
    int whole = n & ~7, rest = n - whole;
    if (padded && (rest == 0 || room >= whole + 8)) {
        static constexpr auto kByChunks = PaddedRowsByChunks(std::make_index_sequence<8>());
        kByChunks[std::min<size_t>(size_t(whole / 8), kByChunks.size() - 1)](
            base, rowBytes, rows, x0, cover, coverRowBytes, whole / 8, rest, target);
        return;
    }
    const BlendConstants k = MakeBlendConstants();
    for (int y = 0; y < rows; ++y)
        BlendRow32Wide(reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(rowBytes)) + x0,
            cover + size_t(y) * size_t(coverRowBytes), n, target, nullptr, padded, room, k);
}

// Rows of an image at most eight pixels wide (most glyphs), `row` its first pixel with eight
// pixels there: one step a row, without a tail of its own. Coverage past n is read but its pixels
// are written back as they were. Every row is blended, as in BlendPaddedRows' narrow rows.
__attribute__((target("avx2"), always_inline)) inline void BlendRowsUpTo8(uint8_t* row, int32_t rowBytes,
    const uint8_t* cover, size_t coverRowBytes, int rows, int n, __m256i tx, const BlendConstants& k)
{
    __m256i lanes = FirstLanes(n);
    for (int y = 0; y < rows; ++y, row += rowBytes, cover += coverRowBytes) {
        __m256i* at = reinterpret_cast<__m256i*>(row);
        __m256i d = _mm256_loadu_si256(at);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(d, Blend8At(d, cover, tx, k), lanes));
    }
}

// Rows of nine to sixteen pixels, with sixteen pixels there: two steps of eight, the second's
// pixels past n written back as they were. (Its coverage ends at most seven bytes past n.)
__attribute__((target("avx2"), always_inline)) inline void BlendRowsUpTo16(uint8_t* row, int32_t rowBytes,
    const uint8_t* cover, size_t coverRowBytes, int rows, int n, __m256i tx, const BlendConstants& k)
{
    __m256i lanes = FirstLanes(n - 8);
    for (int y = 0; y < rows; ++y, row += rowBytes, cover += coverRowBytes) {
        __m256i* at = reinterpret_cast<__m256i*>(row);
        _mm256_storeu_si256(at, Blend8At(_mm256_loadu_si256(at), cover, tx, k));
        __m256i d = _mm256_loadu_si256(at + 1);
        _mm256_storeu_si256(at + 1, _mm256_blendv_epi8(d, Blend8At(d, cover + 8, tx, k), lanes));
    }
}

// Rows of spread coverage, kSteps steps of eight pixels each, with the pixels there (the spread
// pixels past the image's width keep theirs).
template <int kSteps>
__attribute__((target("avx2"), always_inline)) inline void BlendSpreadRows(
    uint8_t* row, int32_t rowBytes, const uint8_t* spread, int rows, __m256i tx, const BlendConstants& k)
{
    for (int y = 0; y < rows; ++y, row += rowBytes, spread += 64 * kSteps)
        for (int s = 0; s < kSteps; ++s) {
            __m256i* at = reinterpret_cast<__m256i*>(row) + s;
            const __m256i* p = reinterpret_cast<const __m256i*>(spread) + 2 * s;
            _mm256_storeu_si256(at,
                Blend8Pairs(_mm256_loadu_si256(at), _mm256_loadu_si256(p), _mm256_loadu_si256(p + 1), tx, k));
        }
}

// One image's rows x n pixels from `row` on, `room` pixels of the row there (n at least).
__attribute__((target("avx2"), always_inline)) inline void BlendImageRows(uint8_t* row, int32_t rowBytes,
    const uint8_t* cover, int32_t coverRowBytes, int rows, int n, int room, uint32_t target, __m256i tx,
    const BlendConstants& k)
{
    if (n <= 8 && room >= 8) {
        BlendRowsUpTo8(row, rowBytes, cover, size_t(ptrdiff_t(coverRowBytes)), rows, n, tx, k);
        return;
    }
    if (n <= 16 && room >= 16) {
        BlendRowsUpTo16(row, rowBytes, cover, size_t(ptrdiff_t(coverRowBytes)), rows, n, tx, k);
        return;
    }
    BlendRowsWide(row, rowBytes, rows, 0, cover, coverRowBytes, n, target, true, room);
}

// BlendDirectCoverages' images with the wide blend (the target and room are the caller's),
// each cut to the clip first with kCut; without, the caller knows the clip cuts none of them.
template <bool kCut>
__attribute__((target("avx2"))) void BlendImagesWide(uint8_t* base, int32_t rowBytes, int left, int top,
    int right, const Rect& clip, const CoverageImage* images, size_t count, uint32_t target)
{
    const BlendConstants k = MakeBlendConstants();
    const __m256i tx = _mm256_set1_epi32(int((target | 0xFF000000u) ^ 0x80808080u));
    for (size_t i = 0; i < count; ++i) {
        const CoverageImage& im = images[i];
        int x0 = im.at.h, y0 = im.at.v, x1 = im.at.h + im.width, y1 = im.at.v + im.height;
        if (kCut) {
            x0 = std::max(x0, int(clip.left));
            y0 = std::max(y0, int(clip.top));
            x1 = std::min(x1, int(clip.right));
            y1 = std::min(y1, int(clip.bottom));
        }
        if (x1 <= x0 || y1 <= y0 || !im.cover)
            continue;
        // Spread coverage whose columns are all drawn, with room for its steps of eight.
        static_assert(kWidestSpread == 16, "spread images take one or two steps");
        const int steps = (im.width + 7) / 8;
        if (im.spread && steps <= 2 && right - x0 >= 8 * steps
            && (!kCut || (x0 == im.at.h && x1 == im.at.h + im.width))) {
            uint8_t* row = base + size_t(y0 - top) * size_t(rowBytes) + size_t(x0 - left) * 4;
            if (steps == 1)
                BlendSpreadRows<1>(row, rowBytes, im.spread + size_t(y0 - im.at.v) * 64, y1 - y0, tx, k);
            else
                BlendSpreadRows<2>(row, rowBytes, im.spread + size_t(y0 - im.at.v) * 128, y1 - y0, tx, k);
            continue;
        }
        const uint8_t* cover
            = kCut ? im.cover + size_t(y0 - im.at.v) * size_t(im.rowBytes) + (x0 - im.at.h) : im.cover;
        BlendImageRows(base + size_t(y0 - top) * size_t(rowBytes) + size_t(x0 - left) * 4, rowBytes, cover,
            im.rowBytes, y1 - y0, x1 - x0, right - x0, target, tx, k);
    }
}

// BlendRow32 with the wide blend.
__attribute__((target("avx2"))) void BlendRow32WideOut(
    uint32_t* row, const uint8_t* cover, int n, uint32_t target, const uint32_t* from, bool padded)
{
    BlendRow32Wide(row, cover, n, target, from, padded, n, MakeBlendConstants());
}

// What the machine has: 1 with AVX2, else 0 (SSE2).
int MachineBlendLevel()
{
    static const int level = __builtin_cpu_supports("avx2") ? 1 : 0;
    return level;
}
#else
int MachineBlendLevel() { return 0; }
#endif

std::atomic<int> gBlendLevelCap { 1 };

// Whether the blends take the AVX2 steps.
inline bool HasWideBlend()
{
    return std::min(MachineBlendLevel(), gBlendLevelCap.load(std::memory_order_relaxed)) > 0;
}

// Blends n pixels of a 32-bit row towards `target` by the coverage bytes (BlendRGB32 of each):
// from the pixel itself, or from *from for every pixel (the copy modes, which paint all of
// them). Eight pixels at a time where AVX2 is there, else four at a time where SSE2 is; runs
// without coverage are passed over. With `padded`, coverage may be read up to eight bytes past n.
void BlendRow32(
    uint32_t* row, const uint8_t* cover, int n, uint32_t target, const uint32_t* from, bool padded = false)
{
    int x = 0;
#if defined(__SSE2__)
#if defined(__GNUC__) || defined(__clang__)
    if (HasWideBlend()) {
        BlendRow32WideOut(row, cover, n, target, from, padded);
        return;
    }
#endif
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128i t4 = _mm_set1_epi32(int(target));
    const __m128i tLo = _mm_unpacklo_epi8(t4, zero); // the target's channels, two pixels
    const __m128i f4 = from ? _mm_set1_epi32(int(*from)) : zero;
    auto blend2 = [&](__m128i d, __m128i c) { // two pixels' channels and coverages (16 bits)
        __m128i v = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(all, c)), _mm_mullo_epi16(tLo, c)), half);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    };
    auto blend4 = [&](int at, __m128i c) { // four pixels by four coverage bytes (low 32 bits of c)
        __m128i d = from ? f4 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi16(c, c); // each coverage byte four times
        __m128i lo = blend2(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(c, zero));
        __m128i hi = blend2(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(row + at), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    };
    // Sixteen pixels at a time: passed over without coverage, else blended four by four (a
    // blend at coverage 0 leaves the pixel, at 255 gives the target).
    for (; x + 16 <= n; x += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + x));
        if (!from && _mm_movemask_epi8(_mm_cmpeq_epi8(c, zero)) == 0xFFFF)
            continue;
        blend4(x, c);
        blend4(x + 4, _mm_srli_si128(c, 4));
        blend4(x + 8, _mm_srli_si128(c, 8));
        blend4(x + 12, _mm_srli_si128(c, 12));
    }
    for (; x + 4 <= n; x += 4) {
        uint32_t c4;
        std::memcpy(&c4, cover + x, 4);
        if (!from && c4 == 0)
            continue;
        blend4(x, _mm_cvtsi32_si128(int(c4)));
    }
#endif
    for (; x < n; ++x) {
        int c = cover[x];
        if (!from && !c)
            continue;
        row[x] = c == 255 ? target : BlendRGB32(from ? *from : row[x], target, c);
    }
}

uint32_t LerpARGB(uint32_t a, uint32_t b, int t)
{
    int r = Lerp8((a >> 16) & 0xFF, (b >> 16) & 0xFF, t);
    int g = Lerp8((a >> 8) & 0xFF, (b >> 8) & 0xFF, t);
    int bl = Lerp8(a & 0xFF, b & 0xFF, t);
    return 0xFF000000u | uint32_t(r << 16) | uint32_t(g << 8) | uint32_t(bl);
}

} // namespace

CTabHandle StandardTable(int depth)
{
    static CTabHandle tables[9] = {};
    if (depth < 1 || depth > 8 || (depth & (depth - 1)))
        return nullptr;
    if (!tables[depth])
        tables[depth] = MakeTable(StandardColors(depth), false);
    return tables[depth];
}

CTabHandle NewStandardTableCopy(int id)
{
    if (id == 1 || id == 2 || id == 4 || id == 8)
        return MakeTable(StandardColors(id), false);
    if (id == 33 || id == 34 || id == 36 || id == 40)
        return MakeTable(GrayColors(id - 32), false);
    return nullptr;
}

uint32_t DepthMask(int depth)
{
    if (depth >= 32)
        return 0xFFFFFF;
    if (depth == 16)
        return 0x7FFF;
    return (1u << depth) - 1;
}

Surface::Surface(const PixelBuffer& buf)
    : buf_(buf)
{
    if (!indexed())
        return;
    lutSize_ = 1 << buf_.depth;
    CTabHandle std = StandardTable(buf_.depth);
    auto load = [this](CTabHandle t, bool byValue) {
        if (!t || !*t)
            return;
        int n = (*t)->ctSize + 1;
        if (qb::memory::IsValidHandle(reinterpret_cast<Handle>(t))) {
            Size bytes = GetHandleSize(reinterpret_cast<Handle>(t));
            int fit = bytes >= Size(sizeof(ColorTable) - sizeof(ColorSpec))
                ? int((bytes - Size(sizeof(ColorTable) - sizeof(ColorSpec))) / Size(sizeof(ColorSpec)))
                : 0;
            n = std::min(n, fit);
        }
        n = std::clamp(n, 0, 256);
        bool device = ((*t)->ctFlags & kDeviceColorTable) != 0;
        for (int i = 0; i < n; ++i) {
            const ColorSpec& cs = (*t)->ctTable[i];
            int idx = (device || !byValue) ? i : (cs.value & (lutSize_ - 1));
            if (idx < lutSize_)
                lut_[idx] = qb::qd::RGBToARGB(cs.rgb);
        }
    };
    load(std, false);
    if (buf_.table && buf_.table != std)
        load(buf_.table, true);
}

uint32_t Surface::ToARGB(uint32_t value) const
{
    switch (buf_.depth) {
    case 32:
        return 0xFF000000u | (value & 0xFFFFFF);
    case 16: {
        auto x = [](uint32_t v5) { return (v5 << 3) | (v5 >> 2); };
        return 0xFF000000u | (x((value >> 10) & 31) << 16) | (x((value >> 5) & 31) << 8) | x(value & 31);
    }
    default:
        return lut_[value & uint32_t(lutSize_ - 1)];
    }
}

uint32_t Surface::FromARGB(uint32_t argb) const
{
    switch (buf_.depth) {
    case 32:
        return argb & 0xFFFFFF;
    case 16:
        return (((argb >> 19) & 31) << 10) | (((argb >> 11) & 31) << 5) | ((argb >> 3) & 31);
    default:
        break;
    }
    uint32_t key = argb | 0xFF000000u;
    if (cache_.empty())
        cache_.assign(1024, { 0, 0 });
    size_t slot = ((key * 2654435761u) >> 22) & 1023;
    if (cache_[slot].first == key)
        return cache_[slot].second;
    int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint32_t best = 0;
    long bestD = -1;
    for (int i = 0; i < lutSize_; ++i) {
        uint32_t c = lut_[i];
        long dr = long((c >> 16) & 0xFF) - r, dg = long((c >> 8) & 0xFF) - g, db = long(c & 0xFF) - b;
        long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = uint32_t(i);
            if (d == 0)
                break;
        }
    }
    cache_[slot] = { key, best };
    return best;
}

bool BufferOf(const PixMap* pm, PixelBuffer* out)
{
    if (!pm || !pm->baseAddr)
        return false;
    int d = pm->pixelSize;
    if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 32)
        return false;
    int32_t rb = PixMapRowBytes(pm);
    int64_t width = int64_t(pm->bounds.right) - pm->bounds.left;
    if (width <= 0 || pm->bounds.bottom <= pm->bounds.top || int64_t(rb) * 8 < width * d)
        return false;
    out->base = reinterpret_cast<uint8_t*>(pm->baseAddr);
    out->rowBytes = rb;
    out->depth = int16_t(d);
    out->bounds = pm->bounds;
    out->table = d <= 8 ? pm->pmTable : nullptr;
    return true;
}

namespace {

const PixMap* PortPixMap(GrafPtr port) { return port && port->portPixMap ? *port->portPixMap : nullptr; }

// `bounds` within a visible and a clip region of one rectangle each (x2 <= x1 or y2 <= y1:
// empty); false when either region has more.
bool ClipRectWithin(GrafPtr port, const Rect& bounds, pixman_box32_t* out)
{
    *out = pixman_box32_t { 0, 0, 0, 0 };
    pixman_box32_t r { bounds.left, bounds.top, bounds.right, bounds.bottom };
    const RgnHandle regions[2] = { port->visRgn, port->clipRgn };
    for (RgnHandle h : regions) {
        pixman_region32_t* shape = Shape(h);
        if (!shape)
            continue;
        int n = 0;
        const pixman_box32_t* e = pixman_region32_rectangles(shape, &n);
        if (n > 1)
            return false;
        if (n == 0)
            return true;
        r.x1 = std::max(r.x1, e->x1);
        r.y1 = std::max(r.y1, e->y1);
        r.x2 = std::min(r.x2, e->x2);
        r.y2 = std::min(r.y2, e->y2);
    }
    if (r.x2 > r.x1 && r.y2 > r.y1)
        *out = r;
    return true;
}

// Marks the port drawn and tells its backend about a box (local coordinates) that is not empty.
void DamageBox(GrafPtr port, const pixman_box32_t& e)
{
    port->bufferDirty = true;
    const PixMap* pm = PortPixMap(port);
    if (!port->damageProc || !pm)
        return;
    const Rect& b = pm->bounds;
    Rect r = RectOfBox(pixman_box32_t { e.x1 - b.left, e.y1 - b.top, e.x2 - b.left, e.y2 - b.top });
    port->damageProc(port, &r);
}

} // namespace

bool PortBuffer(GrafPtr port, PixelBuffer* out)
{
    const PixMap* pm = PortPixMap(port);
    return pm && BufferOf(pm, out);
}

void DrawingClip(GrafPtr port, pixman_region32_t* out)
{
    pixman_region32_clear(out);
    if (!port || !port->portPixMap || !*port->portPixMap)
        return;
    const Rect& b = (*port->portPixMap)->bounds;
    PixRgn bounds(b);
    pixman_region32_copy(out, bounds.get());
    if (pixman_region32_t* vis = Shape(port->visRgn))
        pixman_region32_intersect(out, out, vis);
    if (pixman_region32_t* clip = Shape(port->clipRgn))
        pixman_region32_intersect(out, out, clip);
}

// The drawing clip when it is a rectangle (x2 <= x1 or y2 <= y1: empty), found without building
// a region: the pixel map's bounds within a visible and a clip region of one rectangle each.
// False when either region has more.
bool DrawingClipRect(GrafPtr port, pixman_box32_t* out)
{
    const PixMap* pm = PortPixMap(port);
    if (!pm) {
        *out = pixman_box32_t { 0, 0, 0, 0 };
        return true;
    }
    return ClipRectWithin(port, pm->bounds, out);
}

void Damage(GrafPtr port, const pixman_region32_t* localRgn)
{
    if (port && pixman_region32_not_empty(const_cast<pixman_region32_t*>(localRgn)))
        DamageBox(port, *pixman_region32_extents(const_cast<pixman_region32_t*>(localRgn)));
}

short NormalizeMode(short mode)
{
    if (mode == ditherCopy)
        return srcCopy;
    if (mode & ditherCopy)
        mode = short(mode & ~ditherCopy);
    if (mode >= 0 && mode < 16)
        return short(mode & 7);
    if ((mode >= blend && mode <= adMin) || mode == grayishTextOr || mode == hilite)
        return mode;
    return srcCopy;
}

void PrepareMode(ModeContext& mc, GrafPtr port, short mode, const Surface& dst)
{
    mc.mode = NormalizeMode(mode);
    mc.dst = &dst;
    if (port) {
        mc.fg = qb::qd::RGBToARGB(port->rgbFgColor);
        mc.bk = qb::qd::RGBToARGB(port->rgbBkColor);
        mc.hilite = qb::qd::RGBToARGB(port->rgbHiliteColor);
        mc.opColor = port->rgbOpColor;
    }
    mc.gray = LerpARGB(mc.fg, mc.bk, 128);
    mc.plainColors = (mc.fg & 0xFFFFFF) == 0 && (mc.bk & 0xFFFFFF) == 0xFFFFFF;
    mc.fgValue = dst.FromARGB(mc.fg);
    mc.bkValue = dst.FromARGB(mc.bk);
    mc.hiliteValue = dst.FromARGB(mc.hilite);
    mc.grayValue = dst.FromARGB(mc.gray);
}

namespace {

uint32_t Arith(const ModeContext& mc, uint32_t d, uint32_t s)
{
    auto ch = [](uint32_t v, int sh) { return int((v >> sh) & 0xFF); };
    auto op8 = [&](int sh) {
        uint16_t w = sh == 16 ? mc.opColor.red : sh == 8 ? mc.opColor.green : mc.opColor.blue;
        return std::pair<int, uint16_t> { w >> 8, w };
    };
    uint32_t out = 0xFF000000u;
    for (int sh : { 16, 8, 0 }) {
        int dc = ch(d, sh), sc = ch(s, sh), r = dc;
        auto [pin, w16] = op8(sh);
        switch (mc.mode) {
        case blend:
            r = int((uint32_t(sc) * w16 + uint32_t(dc) * (0xFFFFu - w16) + 0x7FFF) / 0xFFFF);
            break;
        case addPin:
            r = std::min(sc + dc, pin);
            break;
        case addOver:
            r = (sc + dc) & 0xFF;
            break;
        case subPin:
            r = std::max(dc - sc, pin);
            break;
        case subOver:
            r = (dc - sc) & 0xFF;
            break;
        case adMax:
            r = std::max(sc, dc);
            break;
        case adMin:
            r = std::min(sc, dc);
            break;
        default:
            r = sc;
            break;
        }
        out |= uint32_t(r) << sh;
    }
    return out;
}

uint32_t HiliteSwap(const ModeContext& mc, uint32_t d)
{
    if (d == mc.bkValue)
        return mc.hiliteValue;
    if (d == mc.hiliteValue)
        return mc.bkValue;
    return d;
}

} // namespace

uint32_t ApplyBit(const ModeContext& mc, uint32_t d, bool bit)
{
    switch (mc.mode) {
    case srcCopy:
        return bit ? mc.fgValue : mc.bkValue;
    case srcOr:
        return bit ? mc.fgValue : d;
    case srcXor:
        return bit ? (d ^ mc.dst->InvertMask()) : d;
    case srcBic:
        return bit ? mc.bkValue : d;
    case notSrcCopy:
        return bit ? mc.bkValue : mc.fgValue;
    case notSrcOr:
        return bit ? d : mc.fgValue;
    case notSrcXor:
        return bit ? d : (d ^ mc.dst->InvertMask());
    case notSrcBic:
        return bit ? d : mc.bkValue;
    case transparent:
        return bit ? mc.fgValue : d;
    case hilite:
        return bit ? HiliteSwap(mc, d) : d;
    case grayishTextOr:
        return bit ? mc.grayValue : d;
    default: {
        uint32_t s = bit ? mc.fg : mc.bk;
        return mc.dst->FromARGB(Arith(mc, mc.dst->ToARGB(d), s));
    }
    }
}

uint32_t ApplyColor(const ModeContext& mc, uint32_t d, uint32_t s)
{
    const Surface& dst = *mc.dst;
    s |= 0xFF000000u;
    if (mc.mode < 8) {
        if (mc.mode == srcCopy && (mc.plainColors || !mc.colorize))
            return dst.FromARGB(s);
        // Boolean modes work on "ink" (the complement of RGB), where black is all ones, as they
        // do on indexed pixels; the foreground and background colourise the source.
        uint32_t inkS = ~s & 0xFFFFFF;
        if (mc.mode & 4)
            inkS = ~inkS & 0xFFFFFF;
        uint32_t inkD = ~dst.ToARGB(d) & 0xFFFFFF;
        uint32_t inkF = mc.colorize ? (~mc.fg & 0xFFFFFF) : 0xFFFFFF;
        uint32_t inkB = mc.colorize ? (~mc.bk & 0xFFFFFF) : 0;
        uint32_t inkR = 0;
        switch (mc.mode & 3) {
        case 0:
            inkR = (inkS & inkF) | (~inkS & inkB);
            break;
        case 1:
            inkR = inkD | (inkS & inkF);
            break;
        case 2:
            inkR = inkD ^ inkS;
            break;
        default:
            inkR = (inkD & ~inkS) | (inkS & inkB);
            break;
        }
        return dst.FromARGB(0xFF000000u | (~inkR & 0xFFFFFF));
    }
    switch (mc.mode) {
    case transparent:
        return ((s & 0xFFFFFF) == (mc.bk & 0xFFFFFF)) ? d : dst.FromARGB(s);
    case hilite:
        return ((s & 0xFFFFFF) == (mc.bk & 0xFFFFFF)) ? d : HiliteSwap(mc, d);
    case grayishTextOr:
        return ((s & 0xFFFFFF) == (mc.bk & 0xFFFFFF)) ? d : mc.grayValue;
    default:
        return dst.FromARGB(Arith(mc, dst.ToARGB(d), s));
    }
}

void ResetHiliteAfterUse(short mode)
{
    if (mode == hilite)
        G().hiliteMode |= kHiliteBitMask;
}

namespace {

// Samples a pixel pattern's pixel map at buffer position (bx, by), tiling.
struct PixPatSampler {
    bool ok = false;
    bool oldStyle = false;
    Pattern pat;
    PixelBuffer buf;
    int w = 0, h = 0;
    std::unique_ptr<Surface> surf;

    explicit PixPatSampler(PixPatHandle pp)
    {
        if (!pp || !*pp)
            return;
        if ((*pp)->patType == kOldPattern || !(*pp)->patMap || !*(*pp)->patMap || !(*pp)->patData
            || !*(*pp)->patData) {
            oldStyle = true;
            pat = (*pp)->pat1Data;
            ok = true;
            return;
        }
        PixMap pm = **(*pp)->patMap;
        pm.baseAddr = *(*pp)->patData;
        if (!BufferOf(&pm, &buf))
            return;
        // The pixel data must fit in the data handle.
        int64_t need = int64_t(buf.rowBytes) * (buf.bounds.bottom - buf.bounds.top);
        if (qb::memory::IsValidHandle((*pp)->patData) && GetHandleSize((*pp)->patData) < need)
            return;
        w = buf.bounds.right - buf.bounds.left;
        h = buf.bounds.bottom - buf.bounds.top;
        surf = std::make_unique<Surface>(buf);
        ok = true;
    }
    uint32_t At(int bx, int by) const
    {
        int x = ((bx % w) + w) % w, y = ((by % h) + h) % h;
        return surf->ToARGB(surf->Read(buf.bounds.left + x, buf.bounds.top + y));
    }
};

inline bool PatBit(const Pattern& p, int bx, int by) { return (p.pat[by & 7] >> (7 - (bx & 7))) & 1; }

} // namespace

void FillWithMode(GrafPtr port, const pixman_region32_t* localRgn, short mode, const FillSource& src)
{
    PixelBuffer pb;
    if (!PortBuffer(port, &pb))
        return;
    PixRgn area;
    DrawingClip(port, area.get());
    pixman_region32_intersect(area.get(), area.get(), const_cast<pixman_region32_t*>(localRgn));
    if (area.empty())
        return;
    Surface surf(pb);
    ModeContext mc;
    PrepareMode(mc, port, mode, surf);
    mc.colorize = false;

    FillSource s = src;
    PixPatSampler sampler(src.kind == FillSource::kPixPat ? src.pixPat : nullptr);
    if (s.kind == FillSource::kPixPat) {
        if (!sampler.ok)
            return;
        if (sampler.oldStyle) {
            s.kind = FillSource::kPattern;
            s.pat = sampler.pat;
        }
    }
    const int bl = pb.bounds.left, bt = pb.bounds.top;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.get(), &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int y = b.y1; y < b.y2; ++y) {
            if (pb.depth == 32 && mc.mode == srcCopy && s.kind != FillSource::kPixPat) {
                // The common case (erasing, painting black): whole rows of one or two values.
                uint32_t* row = reinterpret_cast<uint32_t*>(pb.base + size_t(y - bt) * size_t(pb.rowBytes));
                uint8_t bits = s.kind == FillSource::kAllOn ? 0xFF : s.pat.pat[(y - bt) & 7];
                uint32_t on = 0xFF000000u | mc.fgValue, off = 0xFF000000u | mc.bkValue;
                if (bits == 0xFF || bits == 0) {
                    std::fill(row + (b.x1 - bl), row + (b.x2 - bl), bits ? on : off);
                } else {
                    for (int x = b.x1; x < b.x2; ++x)
                        row[x - bl] = ((bits >> (7 - ((x - bl) & 7))) & 1) ? on : off;
                }
                continue;
            }
            if (pb.depth == 32 && mc.mode == srcXor && s.kind == FillSource::kAllOn) {
                uint32_t* row = reinterpret_cast<uint32_t*>(pb.base + size_t(y - bt) * size_t(pb.rowBytes));
                for (int x = b.x1; x < b.x2; ++x)
                    row[x - bl] ^= 0x00FFFFFFu;
                continue;
            }
            for (int x = b.x1; x < b.x2; ++x) {
                uint32_t d = surf.Read(x, y);
                uint32_t r;
                switch (s.kind) {
                case FillSource::kAllOn:
                    r = ApplyBit(mc, d, true);
                    break;
                case FillSource::kPattern:
                    r = ApplyBit(mc, d, PatBit(s.pat, x - bl, y - bt));
                    break;
                default:
                    r = ApplyColor(mc, d, sampler.At(x - bl, y - bt));
                    break;
                }
                surf.Write(x, y, r);
            }
        }
    }
    Damage(port, area.get());
}

} // namespace qb::qd::detail

namespace qb::qd {

using namespace detail;

int32_t PixMapRowBytes(const PixMap* pm)
{
    if (!pm)
        return 0;
    return pm->longRowBytes > 0 ? pm->longRowBytes : int32_t(pm->rowBytes & 0x3FFF);
}

bool GetPortPixels(CGrafPtr port, PixelBuffer* out) { return out && PortBuffer(port, out); }

bool GetPixMapPixels(const PixMap* pm, PixelBuffer* out) { return out && BufferOf(pm, out); }

uint32_t ReadPixelARGB(const PixelBuffer& buf, int h, int v)
{
    Surface s(buf);
    if (!buf.base || !s.Contains(h, v))
        return 0xFFFFFFFF;
    return s.ToARGB(s.Read(h, v));
}

void WritePixelARGB(const PixelBuffer& buf, int h, int v, uint32_t argb)
{
    Surface s(buf);
    if (!buf.base || !s.Contains(h, v))
        return;
    s.Write(h, v, s.FromARGB(argb));
}

void GetDrawingClip(CGrafPtr port, RgnHandle dst)
{
    PixRgn clip;
    DrawingClip(port, clip.get());
    SetRgnFromPix(dst, clip.get());
}

void NoteDamage(CGrafPtr port, const Rect& localRect)
{
    if (port && localRect.right > localRect.left && localRect.bottom > localRect.top)
        DamageBox(port, pixman_box32_t { localRect.left, localRect.top, localRect.right, localRect.bottom });
}

void FillRegionWithMode(CGrafPtr port, RgnHandle rgn, short mode, const Pattern* pat)
{
    pixman_region32_t* shape = Shape(rgn);
    if (!port || !shape)
        return;
    FillSource src;
    if (pat) {
        src.kind = FillSource::kPattern;
        src.pat = *pat;
    } else if (port->pnPixPat) {
        src.kind = FillSource::kPixPat;
        src.pixPat = port->pnPixPat;
    } else {
        src.kind = FillSource::kPattern;
        src.pat = port->pnPat;
    }
    FillWithMode(port, shape, mode, src);
}

bool PrepareDirectCoverage(CGrafPtr port, short mode, DirectCoverage* out)
{
    // One look at the pixel map for both its pixels and the clip.
    const PixMap* pm = PortPixMap(port);
    PixelBuffer pb;
    pixman_box32_t clipBox;
    if (!pm || !BufferOf(pm, &pb) || pb.depth != 32 || !ClipRectWithin(port, pm->bounds, &clipBox))
        return false;
    short m = NormalizeMode(mode);
    bool towardsOne = m == srcOr || m == srcBic || m == transparent;
    if (!towardsOne && m != srcCopy)
        return false;
    uint32_t fg = RGBToARGB(port->rgbFgColor), bk = RGBToARGB(port->rgbBkColor);
    out->base = pb.base;
    out->rowBytes = pb.rowBytes;
    out->bounds = pb.bounds;
    out->clip = RectOfBox(clipBox);
    out->target = m == srcBic ? bk : fg;
    out->background = bk;
    out->copy = m == srcCopy;
    return true;
}

namespace {

// A box cut to the clip; false when nothing is left.
inline bool CutTo(const DirectCoverage& dc, int& x0, int& y0, int& x1, int& y1)
{
    x0 = std::max(x0, int(dc.clip.left));
    y0 = std::max(y0, int(dc.clip.top));
    x1 = std::min(x1, int(dc.clip.right));
    y1 = std::min(y1, int(dc.clip.bottom));
    return x1 > x0 && y1 > y0;
}

uint32_t* DirectRow(const DirectCoverage& dc, int y)
{
    return reinterpret_cast<uint32_t*>(dc.base + size_t(y - dc.bounds.top) * size_t(dc.rowBytes))
        - dc.bounds.left;
}

} // namespace

void BlendDirectCoverage(const DirectCoverage& dc, const uint8_t* cover, int32_t rowBytes, int width,
    int height, Point at, bool padded)
{
    int x0 = at.h, y0 = at.v, x1 = at.h + width, y1 = at.v + height;
    if (!cover || !CutTo(dc, x0, y0, x1, y1))
        return;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    if (HasWideBlend()) {
        // (Indexed from the row's start: coverage left of the clip has a negative offset.)
        BlendRowsWide(dc.base + size_t(y0 - dc.bounds.top) * size_t(dc.rowBytes), dc.rowBytes, y1 - y0,
            x0 - dc.bounds.left, cover + size_t(y0 - at.v) * size_t(rowBytes) + (x0 - at.h), rowBytes,
            x1 - x0, dc.target, padded, dc.bounds.right - x0);
        return;
    }
#endif
    for (int y = y0; y < y1; ++y) {
        // Indexed from the row's start: coverage left of the clip has a negative offset.
        const uint8_t* crow = cover + size_t(y - at.v) * size_t(rowBytes);
        BlendRow32(DirectRow(dc, y) + x0, crow + (x0 - at.h), x1 - x0, dc.target, nullptr, padded);
    }
}

void BlendDirectCoverages(
    const DirectCoverage& dc, const CoverageImage* images, size_t count, [[maybe_unused]] const Rect* holds)
{
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    if (HasWideBlend()) {
        // Images the clip cannot cut (it lies within the pixels, so each has its width of room).
        if (holds && holds->left >= dc.clip.left && holds->top >= dc.clip.top && holds->right <= dc.clip.right
            && holds->bottom <= dc.clip.bottom) {
            BlendImagesWide<false>(dc.base, dc.rowBytes, dc.bounds.left, dc.bounds.top, dc.bounds.right,
                dc.clip, images, count, dc.target);
            return;
        }
        BlendImagesWide<true>(dc.base, dc.rowBytes, dc.bounds.left, dc.bounds.top, dc.bounds.right, dc.clip,
            images, count, dc.target);
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        BlendDirectCoverage(
            dc, images[i].cover, images[i].rowBytes, images[i].width, images[i].height, images[i].at, true);
}

size_t SpreadCoverageSize(int width, int height)
{
    // (Only the wide blend reads it.)
    if (width <= 0 || height <= 0 || width > kWidestSpread || MachineBlendLevel() < 1)
        return 0;
    return size_t((width + 7) / 8) * 64 * size_t(height);
}

void SpreadCoverage(const uint8_t* cover, int32_t rowBytes, int width, int height, uint8_t* out)
{
    if (SpreadCoverageSize(width, height) == 0)
        return;
    const int steps = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* c = cover + size_t(y) * size_t(rowBytes);
        for (int x = 0; x < steps * 8; ++x) {
            // Pixels 0, 1 | 4, 5 of a step in its first 32 bytes, 2, 3 | 6, 7 in the next: as the
            // byte unpacks of the blend pair them with the pixels.
            int q = x & 7;
            uint8_t* p = out + size_t(y * steps + x / 8) * 64
                + size_t(((q >> 1) & 1) * 32 + (q >> 2) * 16 + (q & 1) * 8);
            // Past the width, (255, 0) on every channel keeps the pixel; within it, the alpha
            // channel's (0, 255) makes it opaque.
            uint8_t v = x < width ? c[x] : 0;
            for (int ch = 0; ch < 3; ++ch) {
                p[2 * ch] = uint8_t(255 - v);
                p[2 * ch + 1] = v;
            }
            p[6] = x < width ? 0 : 255;
            p[7] = x < width ? 255 : 0;
        }
    }
}

int CapBlendLevelForTesting(int level)
{
    gBlendLevelCap.store(level, std::memory_order_relaxed);
    return std::min(MachineBlendLevel(), level);
}

void FillDirect(const DirectCoverage& dc, const Rect& r, uint32_t argb)
{
    int x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    if (!CutTo(dc, x0, y0, x1, y1))
        return;
    for (int y = y0; y < y1; ++y)
        std::fill_n(DirectRow(dc, y) + x0, x1 - x0, 0xFF000000u | argb);
}

void DrawCoverageMask(
    CGrafPtr port, const uint8_t* mask, int32_t maskRowBytes, int width, int height, Point at, short mode)
{
    PixelBuffer pb;
    if (!mask || width <= 0 || height <= 0 || maskRowBytes < width || !PortBuffer(port, &pb))
        return;
    PixRgn area(at.h, at.v, width, height);
    pixman_box32_t clipBox;
    if (DrawingClipRect(port, &clipBox)) {
        // A rectangular clip: the mask's box cut to it.
        pixman_box32_t b { std::max<int32_t>(at.h, clipBox.x1), std::max<int32_t>(at.v, clipBox.y1),
            std::min<int32_t>(at.h + width, clipBox.x2), std::min<int32_t>(at.v + height, clipBox.y2) };
        if (b.x2 <= b.x1 || b.y2 <= b.y1)
            return;
        pixman_region32_reset(area.get(), &b);
    } else {
        PixRgn clip;
        DrawingClip(port, clip.get());
        pixman_region32_intersect(area.get(), area.get(), clip.get());
    }
    if (area.empty())
        return;
    Surface surf(pb);
    ModeContext mc;
    PrepareMode(mc, port, mode, surf);
    short m = mc.mode;
    bool inverse = m >= notSrcCopy && m <= notSrcBic;
    int kind = (m & 3) | (m >= 8 ? 0x100 : 0);
    // Coverage below this leaves the pixel as it is (copy modes paint every pixel): such pixels
    // are neither read nor written, and runs of zero mask bytes are passed over eight at a time.
    int untouchedBelow = kind == srcCopy ? 0 : (kind == srcXor || m == hilite) ? 128 : 1;
    bool skipZeroRuns = !inverse && untouchedBelow > 0;
    auto zero8 = [](const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v == 0;
    };
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.get(), &n);
    // Direct colour, and a mode that blends towards one colour (or between two, for copy):
    // rows of 32-bit pixels are blended in place (the same blends as below, without the
    // per-pixel conversions).
    bool towardsOne = kind == srcOr || kind == srcBic || m == transparent;
    if (pb.depth == 32 && !inverse && (towardsOne || kind == srcCopy)) {
        uint32_t target = 0xFF000000u | (kind == srcBic ? mc.bk : mc.fg);
        uint32_t from = 0xFF000000u | mc.bk;
        for (int i = 0; i < n; ++i) {
            const pixman_box32_t& b = boxes[i];
            for (int y = b.y1; y < b.y2; ++y) {
                const uint8_t* mrow = mask + size_t(y - at.v) * size_t(maskRowBytes) - at.h;
                uint32_t* row
                    = reinterpret_cast<uint32_t*>(pb.base + size_t(y - pb.bounds.top) * size_t(pb.rowBytes))
                    - pb.bounds.left;
                BlendRow32(row + b.x1, mrow + b.x1, b.x2 - b.x1, target, towardsOne ? nullptr : &from);
            }
        }
        Damage(port, area.get());
        return;
    }
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int y = b.y1; y < b.y2; ++y) {
            const uint8_t* mrow = mask + size_t(y - at.v) * size_t(maskRowBytes);
            for (int x = b.x1; x < b.x2; ++x) {
                int c = mrow[x - at.h];
                if (inverse)
                    c = 255 - c;
                if (c < untouchedBelow) {
                    if (skipZeroRuns)
                        while (x + 9 <= b.x2 && zero8(mrow + (x + 1 - at.h)))
                            x += 8;
                    continue;
                }
                // Full coverage gives the colour itself (a blend at 255 is exactly it).
                uint32_t out;
                switch (kind) {
                case srcCopy:
                    out = c == 255 ? mc.fgValue
                        : c == 0   ? mc.bkValue
                                   : surf.FromARGB(LerpARGB(mc.bk, mc.fg, c));
                    break;
                case srcOr:
                    out = c == 255 ? mc.fgValue
                                   : surf.FromARGB(LerpARGB(surf.ToARGB(surf.Read(x, y)), mc.fg, c));
                    break;
                case srcXor:
                    out = surf.Read(x, y) ^ surf.InvertMask();
                    break;
                case srcBic:
                    out = c == 255 ? mc.bkValue
                                   : surf.FromARGB(LerpARGB(surf.ToARGB(surf.Read(x, y)), mc.bk, c));
                    break;
                default: {
                    uint32_t d = surf.Read(x, y);
                    if (m == hilite) {
                        out = ApplyBit(mc, d, true);
                    } else if (m == transparent) {
                        out = c == 255 ? mc.fgValue : surf.FromARGB(LerpARGB(surf.ToARGB(d), mc.fg, c));
                    } else {
                        uint32_t full = surf.ToARGB(ApplyBit(mc, d, true));
                        out = surf.FromARGB(LerpARGB(surf.ToARGB(d), full, c));
                    }
                    break;
                }
                }
                surf.Write(x, y, out);
            }
        }
    }
    ResetHiliteAfterUse(m);
    Damage(port, area.get());
}

Rect GetDrawingClipBounds(CGrafPtr port)
{
    pixman_box32_t r;
    if (!DrawingClipRect(port, &r)) {
        PixRgn clip;
        DrawingClip(port, clip.get());
        r = *pixman_region32_extents(clip.get());
        if (clip.empty())
            r = pixman_box32_t { 0, 0, 0, 0 };
    }
    return RectOfBox(r);
}

} // namespace qb::qd

namespace qb::qd {

const PixMap* ResolveBits(const BitMap* bits, PixMap* scratch)
{
    if (!bits)
        return nullptr;
    uint16_t rb = uint16_t(bits->rowBytes);
    if ((rb & 0xC000) == 0xC000) {
        auto pmh = reinterpret_cast<PixMapHandle>(bits->baseAddr);
        return (pmh && *pmh) ? *pmh : nullptr;
    }
    if (rb & 0x8000)
        return static_cast<const PixMap*>(bits);
    *scratch = PixMap {};
    scratch->baseAddr = bits->baseAddr;
    scratch->rowBytes = int16_t(rb & 0x3FFF);
    scratch->bounds = bits->bounds;
    scratch->pixelSize = 1;
    return scratch;
}

} // namespace qb::qd
