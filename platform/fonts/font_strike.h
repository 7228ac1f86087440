// A strike: one family at one size and face, with the advance, glyph and font of each of the
// 256 byte values, measured once through Pango/HarfBuzz (kerning and ligatures off). Measuring
// sums cached advances, and drawing places each glyph at the summed position, so what is drawn
// is what was measured.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <vector>

typedef struct _PangoFont PangoFont;

namespace qb::fonts {

struct StrikeKey {
    SInt16 family = 0; // a resolved number (never 0 or 1 unless they name the families)
    SInt16 size = 12;
    Style face = 0; // the faces that change the glyphs or the advances
    bool operator==(const StrikeKey&) const = default;
};

class Strike {
public:
    struct Glyph {
        uint32_t glyph = 0; // Pango glyph id in fonts[font]
        int16_t font = -1; // -1: nothing is drawn for this byte
    };

    Fixed advance[256] = {}; // face extras included, spacing extras not
    Glyph glyphs[256] = {};
    bool anyUnknown = false; // some byte's glyph is one no font has
    std::vector<PangoFont*> fonts; // owned references
    SInt16 ascent = 0, descent = 0, leading = 0, widMax = 0;
    SInt16 underlinePosition = 1; // below the baseline
    SInt16 underlineThickness = 1;

    // What drawing keeps of each byte, filled by drawing: its glyph's unscaled image in the glyph
    // cache (null until looked up), its advance, and its font for placing (-1: nothing is drawn;
    // kUnknownFont added: a glyph no font has). The images are valid while the cache's epoch is
    // drawnEpoch.
    static constexpr int32_t kUnknownFont = 0x10000;
    struct Drawn {
        const void* image = nullptr;
        Fixed advance = 0;
        int32_t font = -1;
    };
    mutable Drawn drawn[256];
    mutable uint64_t drawnEpoch = 0;
    mutable double dropPast = -1;

    ~Strike();
};

// The strike for a style (size 0 = the default size). The reference stays valid until the
// font table changes or the cache is trimmed at the next call.
const Strike& GetStrike(SInt16 family, SInt16 size, Style face);
size_t StrikeCount();
void ClearStrikes();

} // namespace qb::fonts
