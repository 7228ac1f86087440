// The glyph cache: each glyph's 8-bit coverage (and, for small glyphs, the same laid out for the
// blend), rendered by cairo once per font (a family at a size and face) and scale, kept while it
// is among the most recently used that fit in a bound in bytes. Drawing places the images at the
// pixel positions cairo itself would give them.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _PangoFont PangoFont;

namespace qb::fonts {

// A glyph's coverage: `width` x `height` bytes, rows `pitch` bytes apart, its top left corner
// at (left, top) from the pixel its origin is placed on. Each row has 16 zero bytes before it
// and is zero after it up to the next row's, so it can be read sixteen bytes at a time from
// anywhere in that span. An empty image has no pixels.
struct GlyphImage {
    int left = 0, top = 0;
    int width = 0, height = 0, pitch = 0;
    const uint8_t* pixels = nullptr;
    // The coverage laid out for the blend (qd::SpreadCoverage), or null.
    const uint8_t* spread = nullptr;
};

// A kept glyph: its image, and what cairo uses to place it among others: its outline's box
// from the origin in device units of 1/256 pixel (left, top, right, bottom), and the font's
// largest scale in pixels.
struct GlyphInfo {
    GlyphImage image;
    int32_t box[4] = {};
    double maxScale = 0;
    // The last use stamp (GlyphUseStamp) of a caller that keeps the glyph at hand and draws it
    // without a lookup; the cache reads it as it trims.
    mutable uint64_t used = 0;
};

// The glyph `glyph` of `font` drawn scaled by sx, sy (1, 1: unscaled), rendered on first use.
// Lookups never drop glyphs: what they return stays valid until the cache is trimmed or cleared.
const GlyphInfo& LookupGlyph(PangoFont* font, uint32_t glyph, double sx, double sy);

// The maxScale of every glyph of `font` drawn unscaled.
double UnscaledMaxScale(PangoFont* font);

// cairo's conversion of a coordinate to its 24.8 fixed point (round to nearest, ties to even).
int32_t CairoFixed(double d);

// Changes whenever a glyph is dropped (never 0): what lookups returned while it stays the same
// is still valid.
uint64_t GlyphCacheEpoch();

// A stamp for glyphs drawn from where a caller keeps them: one whose `used` is set to it counts
// as used now, as if it had been looked up.
uint64_t GlyphUseStamp();

// Drops the least recently used glyphs until the cache is within its bound.
void TrimGlyphCache();
void ClearGlyphCache();

// The bound of the cache in bytes (pixels, their layout for the blend and bookkeeping of every
// glyph kept): the setting QUILLBOX_GLYPH_CACHE_MB when the program starts, else the default.
constexpr size_t kDefaultGlyphCacheBytes = size_t(8) << 20;
// The bound a value of QUILLBOX_GLYPH_CACHE_MB sets: a whole number of megabytes from 1 to
// 4096; null or empty gives the default, and so does anything else, with `*bad` set.
size_t GlyphCacheBoundSetting(const char* value, bool* bad);
void SetGlyphCacheBound(size_t bytes);
size_t GlyphCacheBound();

struct GlyphCacheStats {
    size_t bytes = 0; // what the glyphs kept take
    size_t glyphs = 0; // how many are kept
    uint64_t rendered = 0; // glyphs rendered since the process started
};
GlyphCacheStats GetGlyphCacheStats();

} // namespace qb::fonts
