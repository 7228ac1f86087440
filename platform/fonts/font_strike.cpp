// Building and caching strikes through a private Pango font map over fontconfig.
#include "platform/fonts/font_strike.h"

#include "platform/fonts/font_table.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/pango_env.h"
#include "platform/fonts/roman.h"
#include "platform/text/utf.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qb::fonts {
namespace {

constexpr size_t kMaxStrikes = 128;
constexpr SInt16 kMaxSize = 2048;

bool gFractional = false;
size_t gBuilt = 0;

uint64_t Pack(const StrikeKey& k)
{
    return (uint64_t(uint16_t(k.family)) << 32) | (uint64_t(uint16_t(k.size)) << 8) | k.face;
}

struct Cache {
    struct Kept {
        std::unique_ptr<Strike> strike;
        uint64_t used = 0; // when it was last asked for (the use count then)
        std::string family; // what it was built from: the entry's installed family and encoding
        TextEncoding encoding = 0;
    };
    std::unordered_map<uint64_t, Kept> strikes;
    uint64_t uses = 0;
    uint32_t generation = 0;
    uint64_t lastKey = ~uint64_t(0);
    Kept* last = nullptr;
    // The strikes of recent requests as asked (family before resolving, size above 0), direct
    // mapped: valid while no strike is dropped and the table resolves numbers as it did.
    struct Asked {
        uint64_t key = ~uint64_t(0);
        Kept* kept = nullptr;
    };
    Asked asked[64];
    // The first number seen of each installed family and encoding: numbers that draw the same
    // family (the application font's and the family's own, say) share its strikes.
    std::map<std::pair<std::string, TextEncoding>, SInt16> byFamily;
    size_t askedEntries = 0;
    void ForgetAsked()
    {
        for (Asked& a : asked)
            a = Asked {};
    }
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

Fixed PangoToFixed(int units) { return Fixed(int64_t(units) * 65536 / PANGO_SCALE); }

SInt16 CeilPx(int units) { return SInt16(std::ceil(double(units) / PANGO_SCALE - 1e-6)); }

// The line metrics of a font in Pango units, as Pango's metrics call gives them with the
// shared context's unhinted metrics, but read from the font's own tables: that call also lays
// out a sample text for approximate character widths, which costs more than shaping all of a
// strike's characters, and the widths are never used. A font without line metrics is left to
// the call.
struct LineMetrics {
    int ascent = 0, descent = 0, height = 0;
    int underlinePosition = -PANGO_SCALE, underlineThickness = PANGO_SCALE;
};

LineMetrics LineMetricsOf(PangoFont* font)
{
    LineMetrics m;
    hb_font_t* hb = pango_font_get_hb_font(font);
    hb_font_extents_t extents {};
    if (hb)
        hb_font_get_extents_for_direction(hb, HB_DIRECTION_LTR, &extents);
    if (extents.ascender == 0 && extents.descender == 0) {
        PangoFontMetrics* pm = pango_font_get_metrics(font, nullptr);
        m.ascent = pango_font_metrics_get_ascent(pm);
        m.descent = pango_font_metrics_get_descent(pm);
        m.height = pango_font_metrics_get_height(pm);
        m.underlinePosition = pango_font_metrics_get_underline_position(pm);
        m.underlineThickness = pango_font_metrics_get_underline_thickness(pm);
        pango_font_metrics_unref(pm);
        return m;
    }
    m.ascent = extents.ascender;
    m.descent = -extents.descender;
    m.height = extents.ascender - extents.descender + extents.line_gap;
    hb_position_t position = 0;
    if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &position) && position != 0)
        m.underlineThickness = position;
    if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &position) && position != 0)
        m.underlinePosition = position;
    return m;
}

// True when no installed font has the character. Pango's fallback would load every font of
// the fontset to look for it and then draw its unknown glyph in the family's own font, which
// is what itemizing it without fallback gives at once.
bool NoInstalledFontHas(char32_t c)
{
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, FcChar32(c));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    const bool none = !found || found->nfont == 0;
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(chars);
    return none;
}

// Shapes one character (`text`, `n` bytes) alone with the analysis its item got and keeps its
// advance and glyph for byte `b`.
void KeepShaped(
    Strike& strike, int b, const char* text, int n, const PangoAnalysis& analysis, PangoGlyphString* glyphs)
{
    pango_shape_with_flags(text, n, text, n, &analysis, glyphs, PANGO_SHAPE_NONE);
    int width = 0;
    for (int g = 0; g < glyphs->num_glyphs; ++g)
        width += glyphs->glyphs[g].geometry.width;
    strike.advance[b] = PangoToFixed(width);
    if (glyphs->num_glyphs > 0 && glyphs->glyphs[0].glyph != PANGO_GLYPH_EMPTY && analysis.font) {
        int index = -1;
        for (size_t f = 0; f < strike.fonts.size(); ++f)
            if (strike.fonts[f] == analysis.font)
                index = int(f);
        if (index < 0) {
            strike.fonts.push_back(PANGO_FONT(g_object_ref(analysis.font)));
            index = int(strike.fonts.size() - 1);
        }
        strike.glyphs[b].glyph = glyphs->glyphs[0].glyph;
        strike.glyphs[b].font = int16_t(index);
        if (glyphs->glyphs[0].glyph & PANGO_GLYPH_UNKNOWN_FLAG)
            strike.anyUnknown = true;
    }
}

// The characters of one script, itemized together: Pango picks each character's font as the
// first of the script's fontset that has it, alone or among others of its script, so one
// itemizing serves them all. Each is then shaped on its own.
struct ScriptRun {
    std::string text;
    std::vector<std::pair<int, int>> bytes; // (byte, offset in text)
};

void ShapeRun(
    Strike& strike, PangoContext* ctx, const ScriptRun& run, PangoGlyphString* glyphs, PangoAttrList* attrs)
{
    const int length = int(run.text.size());
    GList* items = pango_itemize(ctx, run.text.c_str(), 0, length, attrs, nullptr);
    GList* at = items;
    for (size_t i = 0; i < run.bytes.size(); ++i) {
        const int offset = run.bytes[i].second;
        const int end = i + 1 < run.bytes.size() ? run.bytes[i + 1].second : length;
        while (at
            && static_cast<PangoItem*>(at->data)->offset + static_cast<PangoItem*>(at->data)->length
                <= offset)
            at = at->next;
        if (!at)
            break;
        const auto* item = static_cast<const PangoItem*>(at->data);
        if (item->offset <= offset && end <= item->offset + item->length)
            KeepShaped(
                strike, run.bytes[i].first, run.text.c_str() + offset, end - offset, item->analysis, glyphs);
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
}

std::unique_ptr<Strike> Build(const FontTable::Entry& entry, SInt16 size, Style face)
{
    auto strike = std::make_unique<Strike>();
    PangoContext* ctx = SharedPangoContext();
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, entry.renderFamily.c_str());
    pango_font_description_set_absolute_size(desc, double(size) * PANGO_SCALE);
    if (face & bold)
        pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    if (face & italic)
        pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    pango_context_set_font_description(ctx, desc);

    // Each byte is shaped on its own: no kerning or ligature ever joins two characters, and
    // Pango's fallback picks a font for characters the family lacks. Characters that take their
    // script from their neighbours are itemized alone, and so are those no font has, without
    // fallback.
    const char32_t* map = ByteToUnicode(entry.encoding);
    PangoFont* primary = pango_font_map_load_font(SharedFontMap(), ctx, desc);
    PangoAttrList* noFallback = pango_attr_list_new();
    pango_attr_list_insert(noFallback, pango_attr_fallback_new(FALSE));
    PangoGlyphString* glyphs = pango_glyph_string_new();
    std::map<GUnicodeScript, ScriptRun> runs;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20 || b == 0x7F || map[b] == 0xFFFF)
            continue;
        GUnicodeScript script = g_unichar_get_script(gunichar(map[b]));
        const bool nowhere
            = primary && !pango_font_has_char(primary, gunichar(map[b])) && NoInstalledFontHas(map[b]);
        ScriptRun alone;
        ScriptRun& run = nowhere || script == G_UNICODE_SCRIPT_INHERITED || script == G_UNICODE_SCRIPT_UNKNOWN
            ? alone
            : runs[script];
        run.bytes.emplace_back(b, int(run.text.size()));
        qb::text::AppendUTF8(run.text, map[b]);
        if (&run == &alone)
            ShapeRun(*strike, ctx, alone, glyphs, nowhere ? noFallback : nullptr);
    }
    for (const auto& [script, run] : runs)
        ShapeRun(*strike, ctx, run, glyphs, nullptr);
    pango_attr_list_unref(noFallback);
    pango_glyph_string_free(glyphs);
    strike->advance[0x09] = strike->advance[0x20];

    // The face extras of the classic drawing: condense and extend narrow and widen every
    // character by a pixel; outline and shadow widen it by one and two.
    int extra = 0;
    if (face & condense)
        extra -= 1;
    if (face & extend)
        extra += 1;
    if (face & shadow)
        extra += 2;
    else if (face & outline)
        extra += 1;
    Fixed widest = 0;
    for (int b = 0; b < 256; ++b) {
        Fixed& a = strike->advance[b];
        if (b < 0x20 && b != 0x09)
            continue;
        if (!gFractional)
            a = IntToFixed(FixedRound(a));
        a += IntToFixed(extra);
        if (a < 0)
            a = 0;
        widest = std::max(widest, a);
    }

    if (primary) {
        const LineMetrics m = LineMetricsOf(primary);
        strike->ascent = CeilPx(m.ascent);
        strike->descent = CeilPx(m.descent);
        int lineHeight = int(std::lround(double(m.height) / PANGO_SCALE));
        strike->leading = SInt16(std::max(0, lineHeight - strike->ascent - strike->descent));
        strike->underlinePosition
            = SInt16(std::max(1L, std::lround(-double(m.underlinePosition) / PANGO_SCALE)));
        strike->underlineThickness
            = SInt16(std::max(1L, std::lround(double(m.underlineThickness) / PANGO_SCALE)));
        g_object_unref(primary);
    }
    if (face & (outline | shadow)) {
        strike->ascent += 1;
        strike->descent += (face & shadow) ? 2 : 1;
    }
    strike->widMax = SInt16(FixedTrunc(widest + 0xFFFF));
    pango_font_description_free(desc);
    ++gBuilt;
    return strike;
}

} // namespace

Strike::~Strike()
{
    for (PangoFont* f : fonts)
        g_object_unref(f);
}

const Strike& GetStrike(SInt16 family, SInt16 size, Style face)
{
    Cache& cache = TheCache();
    FontTable& table = FontTable::Get();
    if (cache.generation != table.Generation()) {
        // Only strikes whose number now draws another family go; the others are still right.
        for (auto it = cache.strikes.begin(); it != cache.strikes.end();) {
            const FontTable::Entry* e = table.Find(SInt16(uint16_t(it->first >> 32)));
            if (!e || e->renderFamily != it->second.family || e->encoding != it->second.encoding)
                it = cache.strikes.erase(it);
            else
                ++it;
        }
        cache.byFamily.clear();
        for (const auto& [packed, kept] : cache.strikes)
            cache.byFamily.emplace(
                std::make_pair(kept.family, kept.encoding), SInt16(uint16_t(packed >> 32)));
        cache.last = nullptr;
        cache.lastKey = ~uint64_t(0);
        cache.generation = table.Generation();
        cache.ForgetAsked();
    }
    if (cache.askedEntries != table.EntryCount()) {
        cache.askedEntries = table.EntryCount();
        cache.ForgetAsked();
    }
    const uint64_t asked = size > 0
        ? (uint64_t(uint16_t(family)) << 24) | (uint64_t(uint16_t(size)) << 8) | uint64_t(face)
        : 0;
    Cache::Asked& memo = cache.asked[(asked ^ (asked >> 8) ^ (asked >> 24)) & 63];
    if (asked && memo.key == asked) {
        memo.kept->used = ++cache.uses;
        return *memo.kept->strike;
    }
    if (size <= 0)
        size = family == systemFont ? LMGetSysFontSize() : GetDefFontSize();
    if (size > kMaxSize)
        size = kMaxSize;
    const FontTable::Entry& entry = table.Resolve(family);
    const SInt16 number
        = cache.byFamily.emplace(std::make_pair(entry.renderFamily, entry.encoding), entry.number)
              .first->second;
    StrikeKey key { number, size, Style(face & ~underline) };
    uint64_t packed = Pack(key);
    if (packed != cache.lastKey) {
        auto it = cache.strikes.find(packed);
        if (it == cache.strikes.end()) {
            if (cache.strikes.size() >= kMaxStrikes) {
                // The least recently used strike goes (building one costs far more than the look).
                auto oldest = cache.strikes.begin();
                for (auto k = cache.strikes.begin(); k != cache.strikes.end(); ++k)
                    if (k->second.used < oldest->second.used)
                        oldest = k;
                if (&oldest->second == cache.last) {
                    cache.last = nullptr;
                    cache.lastKey = ~uint64_t(0);
                }
                cache.strikes.erase(oldest);
                cache.ForgetAsked();
            }
            it = cache.strikes
                     .emplace(packed,
                         Cache::Kept { Build(entry, size, key.face), 0, entry.renderFamily, entry.encoding })
                     .first;
        }
        cache.lastKey = packed;
        cache.last = &it->second;
    }
    cache.last->used = ++cache.uses;
    if (asked)
        memo = Cache::Asked { asked, cache.last };
    return *cache.last->strike;
}

size_t StrikeCount() { return TheCache().strikes.size(); }

void ClearStrikes()
{
    Cache& cache = TheCache();
    cache.strikes.clear();
    cache.last = nullptr;
    cache.lastKey = ~uint64_t(0);
    cache.ForgetAsked();
}

void SetFractionalWidths(bool on)
{
    if (on != gFractional) {
        gFractional = on;
        ClearStrikes();
    }
}

bool FractionalWidths() { return gFractional; }
size_t StrikesBuilt() { return gBuilt; }

} // namespace qb::fonts
