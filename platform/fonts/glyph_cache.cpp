// Glyph images rendered once through cairo (the single glyph shown on an A8 surface, the way a
// run is shown) and kept in a byte-bounded least-recently-used list.
#include "platform/fonts/glyph_cache.h"

#include "platform/quickdraw/qdhooks.h"

#include <pango/pangocairo.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace qb::fonts {
namespace {

struct Key {
    PangoFont* font;
    uint32_t glyph;
    double sx, sy;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const
    {
        uint64_t sx, sy;
        std::memcpy(&sx, &k.sx, sizeof sx);
        std::memcpy(&sy, &k.sy, sizeof sy);
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.font));
        h = (h ^ k.glyph) * 0x9E3779B97F4A7C15ull;
        h = (h ^ sx) * 0x9E3779B97F4A7C15ull;
        h = (h ^ sy) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29));
    }
};

struct Entry {
    Key key;
    std::list<Entry>::iterator self;
    uint64_t listed = 0; // the clock when it last went to the front of the list
    GlyphInfo info;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> spread; // the pixels laid out for the blend, from a 32-byte boundary in it
    size_t bytes = 0;
};

// Zero bytes before each row of an image.
constexpr size_t kRowPad = 16;

// What a kept glyph costs beyond its pixels: the entry, its list and index nodes.
constexpr size_t kEntryOverhead = sizeof(Entry) + 4 * sizeof(void*) + sizeof(Key) + 2 * sizeof(void*);

size_t BoundFromEnvironment()
{
    const char* value = std::getenv("QUILLBOX_GLYPH_CACHE_MB");
    bool bad = false;
    const size_t bound = GlyphCacheBoundSetting(value, &bad);
    if (bad)
        std::fprintf(stderr,
            "quillbox: QUILLBOX_GLYPH_CACHE_MB=\"%s\" is not a whole number of megabytes from 1 to 4096; "
            "the glyph cache keeps to %zu MB\n",
            value, bound >> 20);
    return bound;
}

struct Cache {
    std::list<Entry> lru; // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
    size_t bytes = 0;
    size_t bound = BoundFromEnvironment();
    uint64_t rendered = 0;
    // Recent lookups, direct-mapped, in front of the index; valid while nothing was dropped.
    struct Recent {
        Key key {};
        Entry* entry = nullptr;
        uint64_t epoch = 0;
    };
    Recent recent[1024];
    uint64_t epoch = 1;
    uint64_t clock = 0; // counts lookups and use stamps

    // The entry goes to the front of the list, used now.
    void Front(std::list<Entry>::iterator it)
    {
        it->listed = it->info.used = ++clock;
        if (it != lru.begin())
            lru.splice(lru.begin(), lru, it);
    }

    void Erase(std::list<Entry>::iterator it)
    {
        ++epoch;
        bytes -= it->bytes;
        index.erase(it->key);
        g_object_unref(it->key.font);
        lru.erase(it);
    }
    void Clear()
    {
        while (!lru.empty())
            Erase(std::prev(lru.end()));
    }
    ~Cache() { Clear(); }
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

// The font as a context drawing on an A8 surface holds it: at the context's scale, with the
// surface's options.
cairo_scaled_font_t* ContextFont(cairo_t* cr, PangoFont* font)
{
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
    return cairo_get_scaled_font(cr);
}

// The largest scale of a scaled font in pixels (what cairo's margin for dropping glyphs is made of).
double MaxScale(cairo_scaled_font_t* sf)
{
    cairo_matrix_t m;
    cairo_scaled_font_get_scale_matrix(sf, &m);
    return std::max(std::fabs(m.xx) + std::fabs(m.xy), std::fabs(m.yx) + std::fabs(m.yy));
}

// Renders the glyph alone with its origin on a known pixel and keeps the box of its ink. The
// surface is grown when the ink reaches its edge (faces made bold or slanted may ink beyond
// the outline's extents).
void Render(const Key& key, Entry& e)
{
    PangoRectangle ink;
    pango_font_get_glyph_extents(key.font, key.glyph, &ink, nullptr);
    double x0 = double(ink.x) / PANGO_SCALE * key.sx, x1 = double(ink.x + ink.width) / PANGO_SCALE * key.sx;
    double y0 = double(ink.y) / PANGO_SCALE * key.sy, y1 = double(ink.y + ink.height) / PANGO_SCALE * key.sy;
    bool scaled = key.sx != 1 || key.sy != 1;
    PangoGlyphString* gs = pango_glyph_string_new();
    pango_glyph_string_set_size(gs, 1);
    gs->glyphs[0].glyph = key.glyph;
    gs->glyphs[0].geometry = PangoGlyphGeometry { 0, 0, 0 };
    gs->glyphs[0].attr.is_cluster_start = 1;
    gs->log_clusters[0] = 0;
    for (int margin = 4;; margin *= 4) {
        int left = int(std::floor(x0)) - margin, top = int(std::floor(y0)) - margin;
        int w = int(std::ceil(x1)) + margin - left, h = int(std::ceil(y1)) + margin - top;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        if (scaled) {
            cairo_translate(cr, -left, -top);
            cairo_scale(cr, key.sx, key.sy);
            cairo_move_to(cr, 0, 0);
        } else {
            cairo_move_to(cr, -left, -top);
        }
        pango_cairo_show_glyph_string(cr, key.font, gs);
        // The box cairo tests for overlapping glyphs: the outline's extents from the origin.
        cairo_text_extents_t ext;
        cairo_glyph_t g { key.glyph, 0, 0 };
        cairo_scaled_font_t* sf = ContextFont(cr, key.font);
        cairo_scaled_font_glyph_extents(sf, &g, 1, &ext);
        e.info.box[0] = CairoFixed(ext.x_bearing * key.sx);
        e.info.box[1] = CairoFixed(ext.y_bearing * key.sy);
        e.info.box[2] = CairoFixed((ext.x_bearing + ext.width) * key.sx);
        e.info.box[3] = CairoFixed((ext.y_bearing + ext.height) * key.sy);
        e.info.maxScale = MaxScale(sf);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // (A surface cairo could not make leaves the glyph without an image.)
        int bx0 = w, bx1 = -1, by0 = h, by1 = -1;
        if (!data)
            h = 0;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = data + size_t(y) * size_t(stride);
            for (int x = 0; x < w; ++x)
                if (row[x]) {
                    bx0 = std::min(bx0, x);
                    bx1 = std::max(bx1, x);
                    by0 = std::min(by0, y);
                    by1 = y;
                }
        }
        bool atEdge = bx1 >= 0 && (bx0 == 0 || by0 == 0 || bx1 == w - 1 || by1 == h - 1);
        if (atEdge && margin < 1024) {
            cairo_surface_destroy(surface);
            continue;
        }
        e.pixels.clear();
        if (bx1 >= 0) {
            e.info.image.left = left + bx0;
            e.info.image.top = top + by0;
            e.info.image.width = bx1 - bx0 + 1;
            e.info.image.height = by1 - by0 + 1;
            e.info.image.pitch = e.info.image.width + int(kRowPad);
            e.pixels.assign(
                size_t(kRowPad) + size_t(e.info.image.pitch) * size_t(e.info.image.height) + kRowPad, 0);
            for (int y = 0; y < e.info.image.height; ++y)
                std::memcpy(e.pixels.data() + kRowPad + size_t(y) * size_t(e.info.image.pitch),
                    data + size_t(by0 + y) * size_t(stride) + size_t(bx0), size_t(e.info.image.width));
        }
        cairo_surface_destroy(surface);
        break;
    }
    pango_glyph_string_free(gs);
    e.info.image.pixels = e.pixels.empty() ? nullptr : e.pixels.data() + kRowPad;
    e.spread.clear();
    e.info.image.spread = nullptr;
    if (size_t n
        = e.info.image.pixels ? qd::SpreadCoverageSize(e.info.image.width, e.info.image.height) : 0) {
        e.spread.assign(n + 31, 0);
        uint8_t* at = e.spread.data() + (-reinterpret_cast<uintptr_t>(e.spread.data()) & 31);
        qd::SpreadCoverage(
            e.info.image.pixels, e.info.image.pitch, e.info.image.width, e.info.image.height, at);
        e.info.image.spread = at;
    }
    e.bytes = e.pixels.size() + e.spread.size() + kEntryOverhead;
    ++TheCache().rendered;
}

} // namespace

int32_t CairoFixed(double d)
{
    double shifted = d + 26388279066624.0; // 1.5 * 2^44: the fraction lands in the low 32 bits
    int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return int32_t(uint32_t(uint64_t(bits)));
}

double UnscaledMaxScale(PangoFont* font)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    double scale = MaxScale(ContextFont(cr, font));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return scale;
}

const GlyphInfo& LookupGlyph(PangoFont* font, uint32_t glyph, double sx, double sy)
{
    Cache& c = TheCache();
    Key key { font, glyph, sx, sy };
    Cache::Recent& r = c.recent[(reinterpret_cast<uintptr_t>(font) / 16 * 31 + glyph) & 1023];
    if (r.epoch == c.epoch && r.key == key) {
        c.Front(r.entry->self);
        return r.entry->info;
    }
    auto it = c.index.find(key);
    if (it != c.index.end()) {
        c.Front(it->second);
        r = Cache::Recent { key, &*it->second, c.epoch };
        return it->second->info;
    }
    c.lru.emplace_front();
    Entry& e = c.lru.front();
    e.key = key;
    g_object_ref(font);
    Render(key, e);
    c.bytes += e.bytes;
    e.self = c.lru.begin();
    e.listed = e.info.used = ++c.clock;
    c.index.emplace(key, c.lru.begin());
    return e.info;
}

uint64_t GlyphUseStamp() { return ++TheCache().clock; }

void TrimGlyphCache()
{
    Cache& c = TheCache();
    while (c.bytes > c.bound && !c.lru.empty()) {
        auto last = std::prev(c.lru.end());
        // Drawn since it went to the front, without a lookup: it goes to the front again (once:
        // that makes its stamp the list's).
        if (last->info.used > last->listed)
            c.Front(last);
        else
            c.Erase(last);
    }
}

void ClearGlyphCache() { TheCache().Clear(); }

uint64_t GlyphCacheEpoch() { return TheCache().epoch; }

size_t GlyphCacheBoundSetting(const char* value, bool* bad)
{
    *bad = false;
    if (!value || !*value)
        return kDefaultGlyphCacheBytes;
    char* end = nullptr;
    errno = 0;
    const long long mb = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != '\0' || mb < 1 || mb > 4096
        || !std::isdigit(static_cast<unsigned char>(*value))) {
        *bad = true;
        return kDefaultGlyphCacheBytes;
    }
    return size_t(mb) << 20;
}

void SetGlyphCacheBound(size_t bytes)
{
    TheCache().bound = bytes;
    TrimGlyphCache();
}

size_t GlyphCacheBound() { return TheCache().bound; }

GlyphCacheStats GetGlyphCacheStats()
{
    const Cache& c = TheCache();
    return GlyphCacheStats { c.bytes, c.lru.size(), c.rendered };
}

} // namespace qb::fonts
