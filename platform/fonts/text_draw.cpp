// Drawing a run: its glyphs are composed into an 8-bit coverage mask at the positions the width
// cache gives (scaled for a scaled run) from the glyph cache's images, exactly as cairo would
// render them there (runs with glyphs too large for images, or with glyphs no font has, are
// rendered by cairo itself); the synthesised faces (outline, shadow, underline) are applied to
// the mask, and the drawing layer applies the port's text mode through it within clip and
// visible region. In the common case (srcOr, srcBic, transparent or srcCopy into 32-bit pixels
// within a rectangular clip, no outline or shadow) no mask of the run is made: each glyph's
// image is blended straight into the pixels, and only glyphs that share pixel columns are
// composed together first, so the pixels are the same.
#include "platform/fonts/text_draw.h"

#include "platform/base/intlimits.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/pango_env.h"
#include "platform/fonts/text_measure.h"
#include "platform/quickdraw/qdhooks.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb::fonts {
namespace {

// A box of mask pixels, inclusive; empty while x1 < x0.
struct InkBox {
    int x0, x1, y0, y1;

    bool Empty() const { return x1 < x0 || y1 < y0; }
    // The box (not empty) in local coordinates, the mask's top left on local point (top, left).
    Rect At(int top, int left) const
    {
        return Rect { SInt16(top + y0), SInt16(left + x0), SInt16(top + y1 + 1), SInt16(left + x1 + 1) };
    }
    // Adds a box cut to the mask's w x h.
    void Add(InkBox b, int w, int h)
    {
        b.x0 = std::max(b.x0, 0);
        b.y0 = std::max(b.y0, 0);
        b.x1 = std::min(b.x1, w - 1);
        b.y1 = std::min(b.y1, h - 1);
        if (b.Empty())
            return;
        if (Empty()) {
            *this = b;
            return;
        }
        x0 = std::min(x0, b.x0);
        x1 = std::max(x1, b.x1);
        y0 = std::min(y0, b.y0);
        y1 = std::max(y1, b.y1);
    }
    // The empty box that Grow takes from.
    static constexpr InkBox None() { return InkBox { INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN }; }
    // Adds a box within the mask and not empty to None() or a box not empty.
    void Grow(const InkBox& b)
    {
        x0 = std::min(x0, b.x0);
        x1 = std::max(x1, b.x1);
        y0 = std::min(y0, b.y0);
        y1 = std::max(y1, b.y1);
    }
    // Adds a box already within the mask and not empty.
    void Join(const InkBox& b)
    {
        if (Empty()) {
            *this = b;
            return;
        }
        x0 = std::min(x0, b.x0);
        x1 = std::max(x1, b.x1);
        y0 = std::min(y0, b.y0);
        y1 = std::max(y1, b.y1);
    }
    // Shrinks the box to the pixels with coverage in it (empty when there is none).
    void Tighten(const uint8_t* mask, int stride)
    {
        auto rowEmpty = [&](int y) {
            const uint8_t* r = mask + size_t(y) * size_t(stride);
            for (int x = x0; x <= x1; ++x)
                if (r[x])
                    return false;
            return true;
        };
        auto columnEmpty = [&](int x) {
            for (int y = y0; y <= y1; ++y)
                if (mask[size_t(y) * size_t(stride) + size_t(x)])
                    return false;
            return true;
        };
        while (!Empty() && rowEmpty(y0))
            ++y0;
        while (!Empty() && rowEmpty(y1))
            --y1;
        while (!Empty() && columnEmpty(x0))
            ++x0;
        while (!Empty() && columnEmpty(x1))
            --x1;
        if (Empty())
            *this = InkBox { 0, -1, 0, -1 };
    }
};

// A glyph image placed in the mask (at least partly inside it).
struct Placed {
    const GlyphImage* image;
    int x, y; // the image's top left in the mask
    int right = 0, bottom = 0; // its right column and bottom row in the mask
};

// The box x0..x1, y0..y1 (not empty, reaching into the mask) cut to the mask's w x h.
inline InkBox CutToMask(int x0, int x1, int y0, int y1, int w, int h)
{
    return InkBox { std::max(x0, 0), std::min(x1, w - 1), std::max(y0, 0), std::min(y1, h - 1) };
}

// A list whose storage only grows: emptying it and making room for a run's glyphs again
// touches nothing (what a slot held before stays there until written).
template <typename T> class GrowingList {
public:
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T& back() { return items_[size_ - 1]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }
    T& emplace_back()
    {
        T* at = Room(size_ + 1) + size_;
        ++size_;
        *at = T {};
        return *at;
    }
    void push_back(const T& v)
    {
        T* at = Room(size_ + 1);
        at[size_++] = v;
    }
    // Room for n items from the first, which it returns (the size stays).
    T* Room(size_t n)
    {
        if (items_.size() < n)
            items_.resize(std::max(n, 2 * items_.size()));
        return items_.data();
    }
    void resize(size_t n)
    {
        Room(n);
        size_ = n;
    }

private:
    std::vector<T> items_;
    size_t size_ = 0;
};

// Reused between runs so drawing allocates nothing once warm.
struct Scratch {
    // A glyph string's glyphs among those placed, and how cairo combines them.
    struct Group {
        size_t begin, end;
        bool overlap;
        InkBox box;
    };
    std::vector<Group> groups;
    // Glyphs placed one after another whose images share pixel columns (two or more: a glyph
    // alone is kept in `lone`).
    struct Cluster {
        size_t begin, end;
        int x0; // the first glyph's left edge (not cut to the mask)
        InkBox box; // cut to the mask
        bool whole; // wholly inside the mask (the box was not cut)
    };
    GrowingList<Cluster> clusters;
    // The glyphs looked up in the current run (each run's fonts and scale are one strike's).
    struct Seen {
        uint64_t run = 0;
        int font = 0;
        uint32_t glyph = 0;
        const GlyphInfo* info = nullptr;
    };
    Seen seen[256];
    uint64_t run = 0;
    const GlyphInfo& Glyph(const Strike& s, int font, uint32_t glyph, double sx, double sy)
    {
        Seen& e = seen[(glyph * 7 + uint32_t(font)) & 255];
        if (e.run != run || e.font != font || e.glyph != glyph)
            e = Seen { run, font, glyph, &LookupGlyph(s.fonts[size_t(font)], glyph, sx, sy) };
        return *e.info;
    }

    PangoGlyphString* glyphs = pango_glyph_string_new();
    std::vector<uint8_t> work, mask, group, cluster;
    GrowingList<Placed> placed;
    GrowingList<qd::CoverageImage> lone; // lone glyphs' images, as clustering leaves them
    // Where cairo puts a glyph string's current point (a 1-pixel surface, never drawn on).
    cairo_surface_t* pointSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* point = cairo_create(pointSurface);
    ~Scratch()
    {
        cairo_destroy(point);
        cairo_surface_destroy(pointSurface);
        pango_glyph_string_free(glyphs);
    }
};

Scratch& TheScratch()
{
    static Scratch s;
    return s;
}

bool gThroughCairo = false;

// Glyphs taller or wider than this many pixels are filled as paths.
constexpr double kLargestGlyphImage = 512;

// The font engine scales an em to at most 65,535 pixels on each axis. Asked for more, it fails
// and cairo marks the font's face in error for the rest of the process, so that nothing of the
// face is drawn again; a glyph that large (past the coordinate plane on its own) is not drawn.
constexpr double kLargestEm = kMaxUInt16;

// Whether `font` scaled by sx, sy is past the font engine: its ems on the two axes as cairo
// works them out from the font matrix times the scale.
bool BeyondFontEngine(PangoFont* font, double sx, double sy)
{
    cairo_scaled_font_t* sf = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!sf)
        return true;
    cairo_matrix_t m;
    cairo_scaled_font_get_font_matrix(sf, &m);
    double x = std::hypot(m.xx * sx, m.yx * sy);
    double y = x > 0 ? std::fabs((m.xx * m.yy - m.yx * m.xy) * sx * sy) / x : 0;
    return std::max(x, y) > kLargestEm;
}

int PangoUnits(Fixed f) { return int(int64_t(f) * PANGO_SCALE / 65536); }

// Outline: the glyphs grown by a pixel less the glyphs. Shadow: the same with the grown glyphs
// also offset by a pixel right and down.
void ApplyOutline(uint8_t* mask, int stride, int w, int h, bool withShadow)
{
    std::vector<uint8_t>& grown = TheScratch().work;
    grown.assign(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t m = 0;
            int reach = withShadow ? 2 : 1;
            for (int dy = -1; dy <= reach; ++dy) {
                int yy = y - dy;
                if (yy < 0 || yy >= h)
                    continue;
                for (int dx = -1; dx <= reach; ++dx) {
                    int xx = x - dx;
                    if (xx < 0 || xx >= w)
                        continue;
                    // A shadow's extra reach is only to the lower right.
                    if (withShadow && (dx == 2 || dy == 2) && (dx < 0 || dy < 0))
                        continue;
                    m = std::max(m, mask[yy * stride + xx]);
                }
            }
            grown[size_t(y) * stride + x] = m;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& d = mask[y * stride + x];
            int g = grown[size_t(y) * stride + x];
            d = uint8_t(g * (255 - d) / 255);
        }
}

// Glyphs Pango has no font for are drawn by Pango as boxes: such runs are left to cairo.
bool HasUnknownGlyph(const Strike& s, const uint8_t* text, int count)
{
    if (!s.anyUnknown)
        return false;
    for (int i = 0; i < count; ++i) {
        const Strike::Glyph& g = s.glyphs[text[i]];
        if (g.font >= 0 && (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG))
            return true;
    }
    return false;
}

// Calls `group(font, groupX, glyphs)` for each stretch of consecutive bytes drawn with one font:
// its glyph string placed at the accumulated cached advances, groupX its start (Fixed, from the
// pen).
template <typename Group>
void ForEachGroup(
    const Strike& s, const uint8_t* text, int count, Fixed slop, const TextStyle& style, Group group)
{
    PangoGlyphString* gs = TheScratch().glyphs;
    RunAdvances adv(s, style, text, size_t(count), slop);
    int64_t x = 0;
    int i = 0;
    while (i < count) {
        int font = s.glyphs[text[i]].font;
        if (font < 0) {
            x += adv.Next(size_t(i));
            ++i;
            continue;
        }
        int j = i;
        int64_t groupX = x;
        int n = 0;
        while (j < count && s.glyphs[text[j]].font == font)
            ++j, ++n;
        pango_glyph_string_set_size(gs, n);
        int64_t acc = x;
        for (int k = 0; k < n; ++k) {
            Fixed a = adv.Next(size_t(i + k));
            PangoGlyphInfo& g = gs->glyphs[k];
            // Glyph positions in Pango units, rounded from the exact running sum.
            int from = PangoUnits(Fixed(acc - groupX));
            acc += a;
            int to = PangoUnits(Fixed(acc - groupX));
            g.glyph = s.glyphs[text[i + k]].glyph;
            g.geometry.width = to - from;
            g.geometry.x_offset = 0;
            g.geometry.y_offset = 0;
            g.attr.is_cluster_start = 1;
            gs->log_clusters[k] = k;
        }
        group(font, groupX, gs);
        x = acc;
        i = j;
    }
}

// The mask rendered by cairo, glyph string by glyph string. Huge glyphs are filled as
// outlines: the glyph images cairo would make for them grow with the glyph, not with the mask.
void ComposeThroughCairo(const Strike& s, const uint8_t* text, int count, Fixed slop, const TextStyle& style,
    uint8_t* data, int w, int h, int stride, double baseX, double baseY, bool scaled, double sx, double sy)
{
    // A surface cairo made itself: it knows it is clear, which changes how it adds glyphs up.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        for (int y = 0; y < h; ++y)
            std::memset(data + size_t(y) * size_t(stride), 0, size_t(w));
        return;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    double originX = baseX, originY = baseY;
    bool asPaths = false;
    if (scaled) {
        cairo_translate(cr, baseX, baseY);
        cairo_scale(cr, sx, sy);
        originX = originY = 0;
        asPaths = (s.ascent + s.descent) * std::max(sx, sy) > kLargestGlyphImage;
    }
    ForEachGroup(s, text, count, slop, style, [&](int font, int64_t groupX, PangoGlyphString* gs) {
        if (BeyondFontEngine(s.fonts[size_t(font)], sx, sy))
            return;
        cairo_move_to(cr, originX + double(groupX) / 65536.0, originY);
        if (asPaths) {
            pango_cairo_glyph_string_path(cr, s.fonts[size_t(font)], gs);
            cairo_fill(cr);
        } else {
            pango_cairo_show_glyph_string(cr, s.fonts[size_t(font)], gs);
        }
    });
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const uint8_t* rendered = cairo_image_surface_get_data(surface);
    int renderedStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        std::memcpy(
            data + size_t(y) * size_t(stride), rendered + size_t(y) * size_t(renderedStride), size_t(w));
    cairo_surface_destroy(surface);
}

// a * b / 255, rounded, as pixman computes it.
inline int Mul255(int a, int b)
{
    int t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

// Blends a placed image into a buffer: added (saturating), or laid over what is there. An
// image wholly inside a row of the mask is added in aligned blocks of sixteen bytes (the mask's
// rows are 16-byte aligned with room past their width, and the image reads as zero around its
// rows): blocks written for one glyph are read back whole for the next.
void Blend(uint8_t* dst, int stride, int w, int h, const Placed& p, bool add)
{
    const GlyphImage& g = *p.image;
    int cx0 = std::max(0, -p.x), cy0 = std::max(0, -p.y);
    int cx1 = std::min(g.width, w - p.x), cy1 = std::min(g.height, h - p.y);
#if defined(__SSE2__)
    int from = p.x & ~15, to = (p.x + g.width + 15) & ~15;
    if (cx0 == 0 && cx1 == g.width && to <= stride && (stride & 15) == 0
        && (reinterpret_cast<uintptr_t>(dst) & 15) == 0 && g.pixels) {
        const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(255), round = _mm_set1_epi16(0x80);
        // s + d * (255 - s) / 255 in 16-bit lanes, rounded as Mul255.
        auto over8 = [&](__m128i d, __m128i s) {
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(all, s)), round);
            return _mm_add_epi16(s, _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), 8));
        };
        for (int y = cy0; y < cy1; ++y) {
            const uint8_t* src = g.pixels + size_t(y) * size_t(g.pitch) - p.x;
            uint8_t* d = dst + size_t(p.y + y) * size_t(stride);
            for (int x = from; x < to; x += 16) {
                __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(d + x));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                __m128i r;
                if (add) {
                    r = _mm_adds_epu8(a, b);
                } else {
                    r = _mm_packus_epi16(over8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                        over8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(d + x), r);
            }
        }
        return;
    }
#endif
    for (int y = cy0; y < cy1; ++y) {
        const uint8_t* src = g.pixels + size_t(y) * size_t(g.pitch);
        // Indexed from the row's start: a glyph left of the mask has a negative p.x.
        uint8_t* row = dst + size_t(p.y + y) * size_t(stride);
        if (add) {
            for (int x = cx0; x < cx1; ++x)
                row[p.x + x] = uint8_t(std::min(255, row[p.x + x] + src[x]));
        } else {
            // (d * 255 / 255 is d: uncovered pixels keep their value.)
            for (int x = cx0; x < cx1; ++x)
                row[p.x + x] = uint8_t(src[x] + Mul255(row[p.x + x], 255 - src[x]));
        }
    }
}

// std::floor of a value well within int's range, without a call into the maths library.
inline int FloorToInt(double v)
{
    int t = int(v);
    return t - (double(t) > v);
}

// cairo's test of a glyph string for overlap, glyph by glyph: whether a glyph's outline box at
// its rounded position overlaps the union of the boxes before it (an empty box overlaps nothing
// but joins the union). Once found, the boxes are not needed.
struct OverlapTest {
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    bool found = false;

    // The glyph on pixel (px, py).
    void Add(const GlyphInfo& info, int px, int py)
    {
        if (found)
            return;
        int32_t gx1 = px * 256 + info.box[0], gy1 = py * 256 + info.box[1];
        int32_t gx2 = px * 256 + info.box[2], gy2 = py * 256 + info.box[3];
        if (gx1 != gx2 && gy1 != gy2)
            found = gx2 > x1 && gx1 < x2 && gy2 > y1 && gy1 < y2;
        x1 = std::min(x1, gx1);
        y1 = std::min(y1, gy1);
        x2 = std::max(x2, gx2);
        y2 = std::max(y2, gy2);
    }
};

// A row of a w x h mask that glyphs are placed on: their origins' row py.
struct MaskRow {
    int py, w, h;
#if defined(__SSE2__)
    __m128i origin; // (0, py, -1, py - 1)
    __m128i limit; // (w - 1, h - 1, -1, -1)
#endif
    MaskRow(int py, int w, int h)
        : py(py)
        , w(w)
        , h(h)
#if defined(__SSE2__)
        , origin(_mm_setr_epi32(0, py, -1, py - 1))
        , limit(_mm_setr_epi32(w - 1, h - 1, -1, -1))
#endif
    {
    }
};

// The glyph image g with its origin on pixel px of the mask row placed in *p (which is written
// either way); false when it has no pixels or none within the mask. (Without a branch on blank
// glyphs: which glyphs are blank, like spaces, follows the text and would often be mispredicted.)
inline bool PlaceImage(const GlyphImage& g, int px, const MaskRow& m, Placed* p)
{
    p->image = &g;
#if defined(__SSE2__)
    // The box's four sides at once: (left, top, width, height) plus (0, 0, left, top) plus
    // (px, py, px - 1, py - 1) is (x, y, right, bottom).
    static_assert(offsetof(GlyphImage, top) == offsetof(GlyphImage, left) + 4
        && offsetof(GlyphImage, width) == offsetof(GlyphImage, left) + 8
        && offsetof(GlyphImage, height) == offsetof(GlyphImage, left) + 12);
    static_assert(offsetof(Placed, y) == offsetof(Placed, x) + 4
        && offsetof(Placed, right) == offsetof(Placed, x) + 8
        && offsetof(Placed, bottom) == offsetof(Placed, x) + 12);
    __m128i sides = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&g.left));
    __m128i at = _mm_add_epi32(m.origin, _mm_shuffle_epi32(_mm_cvtsi32_si128(px), _MM_SHUFFLE(1, 0, 1, 0)));
    __m128i box = _mm_add_epi32(_mm_add_epi32(sides, _mm_slli_si128(sides, 8)), at);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&p->x), box);
    // Within the mask: x > w - 1 and y > h - 1 false, right > -1 and bottom > -1 true.
    int past = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(box, m.limit)));
    return (past == 0b1100) & (g.width != 0);
#else
    int x = px + g.left, y = m.py + g.top, right = x + g.width - 1, bottom = y + g.height - 1;
    p->x = x;
    p->y = y;
    p->right = right;
    p->bottom = bottom;
    if (right < 0 || x >= m.w || bottom < 0 || y >= m.h)
        return false;
    return g.width != 0;
#endif
}

// The strike's dropPast, worked out on first use: cairo drops a glyph more than ten times its
// font's largest scale outside the surface, and positions that only grow stay within a pixel
// of growing through the fixed-point rounding.
double DropPast(const Strike& s)
{
    if (s.dropPast < 0) {
        double past = 0;
        for (PangoFont* font : s.fonts)
            past = std::max(past, 10 * UnscaledMaxScale(font) + 1);
        if (std::any_of(std::begin(s.advance), std::end(s.advance), [](Fixed a) { return a < 0; }))
            past = HUGE_VAL;
        s.dropPast = past;
    }
    return s.dropPast;
}

// What placing an unscaled run keeps the same through it.
struct UnscaledRun {
    const Strike& s;
    const uint8_t* text;
    const uint8_t* end;
    RunAdvances adv;
    int w, h;
    double curY; // cairo's current point's y
    int py; // the glyphs' row
    // Positions are whole 1/1024 pixels: a glyph on a row within the mask and at a position
    // within it is placed in integers (no margin can drop it); 0 when the row is not within.
    uint64_t inside;
    uint64_t stamp; // marks the glyphs drawn from the strike's table as used

    template <bool kPlain> Fixed Advance(const uint8_t* at)
    {
        return kPlain ? s.drawn[*at].advance : adv.Next(size_t(at - text));
    }
    // The glyph of byte b, drawn in one of the strike's fonts.
    const GlyphInfo& Glyph(uint8_t b) const
    {
        const void*& image = s.drawn[b].image;
        if (!image)
            image = &LookupGlyph(s.fonts[size_t(s.glyphs[b].font)], s.glyphs[b].glyph, 1, 1);
        const GlyphInfo& info = *static_cast<const GlyphInfo*>(image);
        info.used = stamp;
        return info;
    }
};

// Places the glyph string of `font` from *at on (at is left at the first byte of another font or
// with a glyph no font has): its glyphs at curX (1/1024 pixel) plus their positions from the
// start, *rel (Fixed) the position of *at from the start. With kTest, *overlap tells whether a
// glyph's box overlaps those before it, as cairo tests a string after the first. True when a
// glyph lies so far past the right that it and those after it are dropped (at is left on it).
template <bool kPlain, bool kTest>
inline bool PlaceString(
    UnscaledRun& run, int font, int64_t curX, const uint8_t*& at, int64_t* rel, Placed*& out, bool* overlap)
{
    const Strike::Drawn* drawn = run.s.drawn;
    const int w = run.w, h = run.h, py = run.py;
    const MaskRow row(py, w, h);
    const uint64_t inside = run.inside;
    int64_t r = 0;
    OverlapTest overlapTest;
    bool past = false;
    for (; at < run.end; ++at) {
        uint8_t b = *at;
        // (A glyph no font has is of no font placed.)
        if (drawn[b].font != font)
            break;
        int64_t cx = curX + int64_t(PangoUnits(Fixed(r)));
        r += run.Advance<kPlain>(at);
        const GlyphInfo& info = run.Glyph(b);
        int px;
        if (uint64_t(cx) < inside) {
            px = int((cx + 512) >> 10);
        } else {
            double dx = double(cx) / 1024, margin = 10 * info.maxScale;
            if (!(-margin <= dx && dx <= w + margin && -margin <= run.curY && run.curY <= h + margin)) {
                if (kPlain && dx > w + DropPast(run.s)) {
                    past = true;
                    break;
                }
                continue;
            }
            px = FloorToInt(dx + 0.5);
        }
        if (kTest)
            overlapTest.Add(info, px, py);
        out += PlaceImage(info.image, px, row, out);
    }
    *rel = r;
    *overlap = overlapTest.found;
    return past;
}

// The glyph strings of an unscaled run placed (PlaceGlyphs' work for an identity
// transformation): cairo's current point is the start rounded to its fixed point, and each
// glyph is at it plus its position in Pango units; no glyph string is needed. The bytes'
// glyphs stay valid through the run (lookups drop nothing). With kPlain each byte advances by
// its strike's advance alone (no extras, no slop). Sets *unknown (and places nothing more) at
// a glyph no font has.
template <bool kPlain>
void PlaceUnscaled(const Strike& s, const uint8_t* text, int count, Fixed slop, const TextStyle& style, int w,
    int h, double baseX, double baseY, bool* unknown)
{
    Scratch& scratch = TheScratch();
    GrowingList<Placed>& placed = scratch.placed;
    std::vector<Scratch::Group>& groups = scratch.groups;
    uint64_t epoch = GlyphCacheEpoch();
    if (s.drawnEpoch != epoch) {
        for (int b = 0; b < 256; ++b) {
            const Strike::Glyph& g = s.glyphs[b];
            s.drawn[b] = Strike::Drawn { nullptr, s.advance[b],
                g.font < 0                                 ? -1
                    : (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) ? g.font + Strike::kUnknownFont
                                                           : g.font };
        }
        s.drawnEpoch = epoch;
    }
    static_assert(PANGO_SCALE == 1024);
    double curY = CairoFixed(baseY) / 256.0;
    UnscaledRun run { s, text, text + count, RunAdvances(s, style, text, size_t(count), slop), w, h, curY,
        FloorToInt(curY + 0.5), 0 <= curY && curY <= h ? uint64_t(w) * 1024 + 1 : 0, GlyphUseStamp() };
    Placed* const first = placed.Room(size_t(count));
    Placed* out = first;
    int64_t x = 0;
    const uint8_t* at = text;
    while (at < run.end) {
        int font = s.drawn[*at].font;
        if (font < 0) {
            x += run.Advance<kPlain>(at);
            ++at;
            continue;
        }
        if (font >= Strike::kUnknownFont) {
            *unknown = true;
            placed.resize(size_t(out - first));
            return;
        }
        int64_t curX = int64_t(CairoFixed(baseX + double(x) / 65536.0)) * 4;
        Placed* groupBegin = out;
        int64_t rel = 0;
        bool overlap = false;
        // Only the strings after the first placed are tested for overlap.
        bool past = groups.empty() ? PlaceString<kPlain, false>(run, font, curX, at, &rel, out, &overlap)
                                   : PlaceString<kPlain, true>(run, font, curX, at, &rel, out, &overlap);
        x += rel;
        if (out > groupBegin)
            groups.push_back(Scratch::Group { size_t(groupBegin - first), size_t(out - first), overlap, {} });
        if (past) {
            // The rest are dropped too: they are only looked up, as placing them would (and a
            // glyph no font has among them still leaves the run to cairo).
            for (++at; at < run.end; ++at) {
                int rest = s.drawn[*at].font;
                if (rest < 0)
                    continue;
                if (rest >= Strike::kUnknownFont) {
                    *unknown = true;
                    break;
                }
                run.Glyph(*at);
            }
            break;
        }
    }
    placed.resize(size_t(out - first));
}

// Glyphs placed from cached images exactly where cairo shows the same glyph strings on an A8
// surface of w x h: the current point goes through cairo's fixed point, each glyph lands on its
// position rounded to the pixel, and glyphs far outside the surface are dropped. Fills the
// scratch's placed glyphs and groups (their boxes are BoxGroups' to make).
void PlaceGlyphs(const Strike& s, const uint8_t* text, int count, Fixed slop, const TextStyle& style, int w,
    int h, double baseX, double baseY, bool scaled, double sx, double sy, bool* unknown)
{
    *unknown = false;
    Scratch& scratch = TheScratch();
    GrowingList<Placed>& placed = scratch.placed;
    std::vector<Scratch::Group>& groups = scratch.groups;
    placed.clear();
    groups.clear();
    // A glyph string being placed: its group, and its test for overlap.
    Scratch::Group group {};
    OverlapTest overlapTest;
    // Whether the glyph string being placed may overlap: the first one placed is added to the
    // clear mask whatever its boxes do, so only the later ones are tested.
    bool testOverlap = false;
    auto begin = [&] {
        testOverlap = !groups.empty();
        group = Scratch::Group { placed.size(), 0, false, {} };
        overlapTest = OverlapTest {};
    };
    // One glyph on pixel (px, py).
    auto addAt = [&](const GlyphInfo& info, int px, int py) {
        if (testOverlap)
            overlapTest.Add(info, px, py);
        Placed p;
        if (PlaceImage(info.image, px, MaskRow(py, w, h), &p))
            placed.push_back(p);
    };
    // One glyph at device position (dx, dy).
    auto add = [&](const GlyphInfo& info, double dx, double dy) {
        double margin = 10 * info.maxScale;
        if (!(-margin <= dx && dx <= w + margin && -margin <= dy && dy <= h + margin))
            return;
        addAt(info, FloorToInt(dx + 0.5), FloorToInt(dy + 0.5));
    };
    auto end = [&] {
        group.end = placed.size();
        group.overlap = overlapTest.found;
        if (group.end > group.begin)
            groups.push_back(group);
    };

    if (!scaled) {
        bool plain = style.spExtra == 0 && style.chExtra == 0 && slop == 0;
        if (plain)
            PlaceUnscaled<true>(s, text, count, slop, style, w, h, baseX, baseY, unknown);
        else
            PlaceUnscaled<false>(s, text, count, slop, style, w, h, baseX, baseY, unknown);
        return;
    }
    if (HasUnknownGlyph(s, text, count)) {
        *unknown = true;
        return;
    }
    cairo_t* cr = scratch.point;
    cairo_identity_matrix(cr);
    cairo_translate(cr, baseX, baseY);
    cairo_scale(cr, sx, sy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Within the run each byte's glyph is looked up once.
    ++scratch.run;
    ForEachGroup(s, text, count, slop, style, [&](int font, int64_t groupX, PangoGlyphString* gs) {
        cairo_move_to(cr, double(groupX) / 65536.0, 0);
        double curX, curY;
        cairo_get_current_point(cr, &curX, &curY);
        begin();
        int position = 0;
        for (int k = 0; k < gs->num_glyphs; ++k) {
            const PangoGlyphInfo& gi = gs->glyphs[k];
            double cx = curX + double(position) / PANGO_SCALE;
            double cy = curY;
            position += gi.geometry.width;
            add(scratch.Glyph(s, font, gi.glyph, sx, sy), m.xx * cx + m.xy * cy + m.x0,
                m.yx * cx + m.yy * cy + m.y0);
        }
        end();
    });
}

// A cleared w x h buffer laid out as a glyph image (zero around its rows, which are 16-byte
// aligned), kept in `buf`; returns its first row and sets its pitch.
uint8_t* ClearedImage(std::vector<uint8_t>& buf, int w, int h, int* pitch)
{
    *pitch = 16 + ((w + 15) & ~15);
    buf.assign(16 + size_t(*pitch) * size_t(h) + 16, 0);
    return buf.data() + 16;
}

// Composes the placed glyphs [begin, end) of one glyph string into a w x h buffer whose top left
// is mask point (ox, oy): added to it when the string is the first (what cairo does to a surface
// it made and has not drawn on yet), laid over one by one when the glyphs' boxes do not overlap,
// else added up apart within `box` (mask coordinates, inside the buffer) and then laid over.
void ComposeGroup(uint8_t* dst, int stride, int w, int h, int ox, int oy, size_t begin, size_t end,
    bool first, bool overlap, const InkBox& box)
{
    Scratch& scratch = TheScratch();
    const GrowingList<Placed>& placed = scratch.placed;
    auto shifted = [&](size_t k, int x0, int y0) {
        Placed p = placed[k];
        p.x -= x0;
        p.y -= y0;
        return p;
    };
    if (first || !overlap) {
        for (size_t k = begin; k < end; ++k)
            Blend(dst, stride, w, h, shifted(k, ox, oy), first);
        return;
    }
    int gw = box.x1 - box.x0 + 1, gh = box.y1 - box.y0 + 1, pitch;
    uint8_t* apart = ClearedImage(scratch.group, gw, gh, &pitch);
    for (size_t k = begin; k < end; ++k)
        Blend(apart, pitch, gw, gh, shifted(k, box.x0, box.y0), true);
    GlyphImage whole { 0, 0, gw, gh, pitch, apart };
    Blend(dst, stride, w, h, Placed { &whole, box.x0 - ox, box.y0 - oy }, false);
}

// Gives each group the box of its placed glyphs cut to the mask's w x h, and returns their union.
InkBox BoxGroups(int w, int h)
{
    Scratch& scratch = TheScratch();
    InkBox covered { 0, -1, 0, -1 };
    for (Scratch::Group& group : scratch.groups) {
        // (The cut of the union of the images is the union of their cuts.)
        InkBox box = InkBox::None();
        for (size_t k = group.begin; k < group.end; ++k) {
            const Placed& p = scratch.placed[k];
            box.Grow(InkBox { p.x, p.right, p.y, p.bottom });
        }
        group.box = CutToMask(box.x0, box.x1, box.y0, box.y1, w, h);
        covered.Join(group.box);
    }
    return covered;
}

// The mask composed from the placed glyphs exactly as cairo combines them: the first string is
// added to the clear mask, and a later one whose glyphs' boxes overlap is added up in a mask of
// its own before it is laid over what the strings before it drew (the glyphs of any other are
// laid over one by one). The mask is cleared where the glyphs land and in `clearToo` only.
void ComposePlaced(uint8_t* data, int w, int h, int stride, InkBox covered, InkBox clearToo)
{
    Scratch& scratch = TheScratch();
    InkBox clear = covered;
    clear.Add(clearToo, w, h);
    if (!clear.Empty())
        for (int y = clear.y0; y <= clear.y1; ++y)
            std::memset(
                data + size_t(y) * size_t(stride) + size_t(clear.x0), 0, size_t(clear.x1 - clear.x0 + 1));

    bool first = true;
    for (const Scratch::Group& group : scratch.groups) {
        ComposeGroup(data, stride, w, h, 0, 0, group.begin, group.end, first, group.overlap, group.box);
        first = false;
    }
}

// Splits the placed glyphs (in a mask of w x h) into stretches drawn apart: one after another, each glyph
// joins the stretch before it when its image starts at or left of the rightmost column drawn so far, so no
// two stretches share a pixel column. Glyphs alone go to the lone images (placed with the mask's top left on
// local point `origin`). False when a glyph lands left of the stretch it would join (the stretches would not
// be apart). Sets *covered to the box of the glyphs cut to the mask, and *whole to whether the mask cut
// none of them. (Kept out of line: inlined in DrawRun, its loop's state went through memory.)
__attribute__((noinline)) bool ClusterPlaced(Point origin, int w, int h, InkBox* covered, bool* whole)
{
    Scratch& scratch = TheScratch();
    const Placed* placed = scratch.placed.begin();
    size_t n = scratch.placed.size(), nc = 0, nl = 0;
    Scratch::Cluster* clusters = scratch.clusters.Room(n);
    qd::CoverageImage* lone = scratch.lone.Room(n);
    scratch.clusters.clear();
    scratch.lone.clear();
    // The stretch is placed[begin, i), its first glyph's left edge x0, its box (not cut to the
    // mask) x0..right, top..bottom.
    size_t begin = 0;
    int x0 = 0, right = INT32_MIN, top = 0, bottom = 0;
    // The rows of all the stretches (their columns run from the first's left to the last's right).
    int allTop = INT32_MAX, allBottom = INT32_MIN;
    // A glyph alone goes to the lone images (placed with the mask's top left on local point
    // `origin`), a stretch of more to the clusters. (Inlined in the loop: as a call, the loop's
    // state goes through memory.)
    auto endStretch = [&](size_t end) __attribute__((always_inline))
    {
        allTop = std::min(allTop, top);
        allBottom = std::max(allBottom, bottom);
        if (end == begin + 1) {
            const Placed& p = placed[begin];
            const GlyphImage& g = *p.image;
            lone[nl++] = qd::CoverageImage { g.pixels, g.pitch, g.width, g.height,
                Point { SInt16(origin.v + p.y), SInt16(origin.h + p.x) }, g.spread };
        } else {
            clusters[nc++] = Scratch::Cluster { begin, end, x0, CutToMask(x0, right, top, bottom, w, h),
                x0 >= 0 && top >= 0 && right < w && bottom < h };
        }
    };
    for (size_t i = 0; i < n; ++i) {
        const Placed& p = placed[i];
        if (p.x > right) {
            if (i > 0)
                endStretch(i);
            begin = i;
            x0 = p.x;
            right = p.right;
            top = p.y;
            bottom = p.bottom;
        } else if (p.x < x0) {
            return false;
        } else {
            right = std::max(right, p.right);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.bottom);
        }
    }
    *covered = InkBox { 0, -1, 0, -1 };
    *whole = true;
    if (n > 0) {
        endStretch(n);
        *covered = CutToMask(placed[0].x, right, allTop, allBottom, w, h);
        *whole = placed[0].x >= 0 && allTop >= 0 && right < w && allBottom < h;
    }
    scratch.clusters.resize(nc);
    scratch.lone.resize(nl);
    return true;
}

// Stretches of glyphs that share pixel columns, composed once and kept: the same images at the
// same offsets from each other, combined the same way, compose the same coverage wherever the
// stretch lands. Kept by a hash of what composes them, while the glyph cache drops nothing (the
// images are named by address), within a bound in bytes.
class ComposedStretches {
public:
    // What composes one glyph of a stretch: its image, its offset from the stretch's top left,
    // and how it joins the glyphs before it (a new glyph string, the run's first, overlapping).
    struct Part {
        const GlyphImage* image;
        int16_t dx, dy;
        uint32_t how;
    };
    static constexpr uint32_t kStarts = 1, kFirst = 2, kOverlap = 4;
    static constexpr size_t kMaxParts = 24;

    // A kept stretch in one block: this header, its parts, then its image's rows `width` bytes
    // apart (only blending reads them, which may read eight bytes past a row: the block has them
    // after the last).
    struct Composed {
        uint64_t epoch;
        uint32_t parts;
        int32_t width;
        const Part* Parts() const { return reinterpret_cast<const Part*>(this + 1); }
        uint8_t* Image() { return reinterpret_cast<uint8_t*>(this + 1) + parts * sizeof(Part); }
    };
    // (Parts are compared as bytes: they have no padding.)
    static_assert(
        sizeof(Composed) % 8 == 0 && sizeof(Part) == 16 && std::has_unique_object_representations_v<Part>);

    // The kept stretch for parts[0, n) composed in the glyph cache's `epoch`, or null.
    Composed* Find(const Part* parts, size_t n, uint64_t hash, uint64_t epoch)
    {
        Slot* set = SetOf(hash);
        for (size_t way = 0; way < kWays; ++way) {
            Slot& slot = set[way];
            if (slot.hash != hash || slot.block.empty())
                continue;
            auto* c = reinterpret_cast<Composed*>(slot.block.data());
            if (c->epoch == epoch && c->parts == n && std::memcmp(parts, c->Parts(), n * sizeof(Part)) == 0)
                return c;
        }
        return nullptr;
    }
    // Keeps the stretch composed for parts[0, n) in the glyph cache's `epoch`, a w x h image whose
    // rows are `pitch` bytes apart, unless it alone would pass the bound. Makes what earlier
    // lookups found invalid.
    void Keep(const Part* parts, size_t n, uint64_t hash, uint64_t epoch, const uint8_t* image, int pitch,
        int w, int h)
    {
        size_t need = sizeof(Composed) + n * sizeof(Part) + size_t(w) * size_t(h) + 8;
        if (need > Bound())
            return;
        Slot& slot = SlotFor(hash);
        bytes_ -= slot.block.capacity();
        slot = Slot {};
        MakeRoom(need);
        slot.hash = hash;
        slot.block.assign(need, 0);
        bytes_ += slot.block.capacity();
        auto* c = reinterpret_cast<Composed*>(slot.block.data());
        c->epoch = epoch;
        c->parts = uint32_t(n);
        c->width = w;
        std::memcpy(reinterpret_cast<void*>(c + 1), parts, n * sizeof(Part));
        uint8_t* rows = c->Image();
        for (int y = 0; y < h; ++y)
            std::memcpy(rows + size_t(y) * size_t(w), image + size_t(y) * size_t(pitch), size_t(w));
    }
    static uint64_t Hash(const Part* parts, size_t n)
    {
        uint64_t h = n;
        for (size_t k = 0; k < n; ++k) {
            h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(parts[k].image))) * 0x9E3779B97F4A7C15ull;
            h = (h
                    ^ (uint64_t(uint16_t(parts[k].dx)) | uint64_t(uint16_t(parts[k].dy)) << 16
                        | uint64_t(parts[k].how) << 32))
                * 0x9E3779B97F4A7C15ull;
        }
        return h ^ (h >> 29);
    }
    // An eighth of the glyph cache's bound.
    static size_t Bound() { return GlyphCacheBound() / 8; }
    // What the kept stretches take.
    size_t Bytes() const { return bytes_; }
    // Drops kept stretches until they fit the bound (which may have been made smaller), and
    // `need` bytes more: in table order from where the last drop ended (all but a few stay), so
    // a lap frees everything. Makes what earlier lookups found invalid.
    void MakeRoom(size_t need)
    {
        while (bytes_ + need > Bound()) {
            Slot& victim = slots_[dropAt_];
            dropAt_ = (dropAt_ + 1) % (kSets * kWays);
            bytes_ -= victim.block.capacity();
            victim = Slot {};
        }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        std::vector<uint8_t> block; // a Composed and what follows it (operator new aligns it)
    };
    // Four ways a set: a text's stretches would often share a slot of a table mapped one to one,
    // and two stretches drawn in turn would then compose each other out again and again.
    static constexpr size_t kWays = 4, kSets = 1024;
    Slot* SetOf(uint64_t hash) { return &slots_[(hash & (kSets - 1)) * kWays]; }
    // Where a new stretch of `hash` goes: the way holding that hash already (a stretch now stale
    // or another of the same hash), else an empty way, else the set's ways in turn.
    Slot& SlotFor(uint64_t hash)
    {
        Slot* set = SetOf(hash);
        for (size_t way = 0; way < kWays; ++way)
            if (set[way].hash == hash && !set[way].block.empty())
                return set[way];
        for (size_t way = 0; way < kWays; ++way)
            if (set[way].block.empty())
                return set[way];
        uint8_t& next = next_[hash & (kSets - 1)];
        Slot& slot = set[next];
        next = uint8_t((next + 1) % kWays);
        return slot;
    }
    Slot slots_[kSets * kWays];
    uint8_t next_[kSets] = {};
    size_t dropAt_ = 0; // where the next drop for room begins
    size_t bytes_ = 0;
};

ComposedStretches& TheComposedStretches()
{
    static ComposedStretches c;
    return c;
}

// Draws the stretches straight into the port's pixels, as DrawCoverageMask would draw the mask
// ComposePlaced makes of them: a lone glyph is blended from its image (the mask would hold just
// its coverage there), and a stretch of more is composed as ComposePlaced does in a mask of its
// own first (or taken as it was composed before). The mask would have its top left on local
// point `at`; drawing keeps within the clip. `holds`, when given, holds every glyph (local
// coordinates).
void DrawClusters(const qd::DirectCoverage& dc, Point at, const Rect* holds)
{
    Scratch& scratch = TheScratch();
    const GrowingList<Placed>& placed = scratch.placed;
    const std::vector<Scratch::Group>& groups = scratch.groups;
    ComposedStretches& kept = TheComposedStretches();
    const uint64_t epoch = GlyphCacheEpoch();
    size_t gi = 0;
    ComposedStretches::Part parts[ComposedStretches::kMaxParts];
    bool keptToBlend = false; // whether kept stretches are among the images to blend
    for (const Scratch::Cluster& c : scratch.clusters) {
        const InkBox& b = c.box;
        int bw = b.x1 - b.x0 + 1, bh = b.y1 - b.y0 + 1;
        Point where { SInt16(at.v + b.y0), SInt16(at.h + b.x0) };
        // A stretch wholly inside the mask is named by its parts (one cut by the mask's edge is
        // composed each time).
        size_t n = c.end - c.begin;
        bool keepable = c.whole && n <= ComposedStretches::kMaxParts && bw <= 4096 && bh <= 4096;
        for (size_t k = 0, g = gi; keepable && k < n; ++k) {
            const Placed& p = placed[c.begin + k];
            size_t i = c.begin + k;
            uint32_t how = 0;
            while (groups[g].end <= i)
                ++g;
            if (k == 0 || groups[g].begin == i)
                how |= ComposedStretches::kStarts;
            if (g == 0)
                how |= ComposedStretches::kFirst;
            if (groups[g].overlap)
                how |= ComposedStretches::kOverlap;
            parts[k] = ComposedStretches::Part { p.image, int16_t(p.x - b.x0), int16_t(p.y - b.y0), how };
        }
        uint64_t hash = keepable ? ComposedStretches::Hash(parts, n) : 0;
        if (keepable) {
            if (ComposedStretches::Composed* found = kept.Find(parts, n, hash, epoch)) {
                while (groups[gi].end < c.end)
                    ++gi;
                // Blended with the lone glyphs (it shares no pixel column with them either).
                scratch.lone.push_back(qd::CoverageImage { found->Image(), found->width, bw, bh, where });
                keptToBlend = true;
                continue;
            }
        }
        int pitch;
        uint8_t* local = ClearedImage(scratch.cluster, bw, bh, &pitch);
        for (size_t i = c.begin; i < c.end;) {
            while (groups[gi].end <= i)
                ++gi;
            const Scratch::Group& group = groups[gi];
            size_t stop = std::min(c.end, group.end);
            ComposeGroup(local, pitch, bw, bh, b.x0, b.y0, i, stop, gi == 0, group.overlap, b);
            i = stop;
        }
        if (keepable) {
            // Keeping it may drop the kept stretches among the images to blend: they are blended
            // first.
            if (keptToBlend) {
                qd::BlendDirectCoverages(dc, scratch.lone.begin(), scratch.lone.size(), holds);
                scratch.lone.clear();
                keptToBlend = false;
            }
            kept.Keep(parts, n, hash, epoch, local, pitch, bw, bh);
        }
        qd::BlendDirectCoverage(dc, local, pitch, bw, bh, where, true);
    }
    // Lone glyphs and the kept stretches are blended together after the others (no two share a
    // pixel column, so the order does not change the pixels).
    qd::BlendDirectCoverages(dc, scratch.lone.begin(), scratch.lone.size(), holds);
}

} // namespace

Fixed DrawRun(CGrafPtr port, const TextStyle& style, short mode, Point pen, const uint8_t* text, int count,
    Fixed slop, bool visible, Point numer, Point denom)
{
    if (!text || count <= 0)
        return 0;
    const Strike& s = GetStrike(style.font, style.size, style.face);
    bool scaled = numer.h > 0 && numer.v > 0 && denom.h > 0 && denom.v > 0
        && (numer.h != denom.h || numer.v != denom.v);
    Fixed width = 0;
    {
        int64_t sum = SumAdvances(s, style, text, size_t(count), slop);
        // At most the coordinate range, so the width rounds without overflow.
        width = Fixed(std::clamp<int64_t>(sum, 0, 0x7FFF0000));
        if (scaled)
            width = ScaleH(width, numer, denom);
    }
    if (!visible || !port)
        return width;
    // Kept stretches fit a bound made smaller since the last draw (no draw holds one now).
    TheComposedStretches().MakeRoom(0);

    // A scaled run is drawn through a scaled cairo transformation, so the outlines are rendered
    // at the scaled size; its vertical metrics are the strike's scaled.
    double sx = 1, sy = 1;
    int ascent = s.ascent, descent = s.descent;
    int underlinePosition = s.underlinePosition, underlineThickness = s.underlineThickness;
    if (scaled) {
        sx = double(numer.h) / denom.h;
        sy = double(numer.v) / denom.v;
        auto up
            = [](double v) { return int(std::clamp(std::ceil(v), double(kMinSInt16), double(kMaxSInt16))); };
        ascent = up(s.ascent * sy);
        descent = up(s.descent * sy);
        underlinePosition
            = int(std::lround(std::clamp(s.underlinePosition * sy, double(kMinSInt16), double(kMaxSInt16))));
        underlineThickness
            = std::max(1, int(std::lround(std::min(s.underlineThickness * sy, double(kMaxSInt16)))));
    }

    // The mask covers the run's box with room for italic overhang and the synthesised faces,
    // cut to the area drawing may touch.
    int size = ascent + descent;
    int pad = (scaled && sx > sy ? int(std::min(size * (sx / sy), 65536.0)) : size) / 3 + 3;
    int left = pen.h - pad;
    int right = pen.h + FixedTrunc(width + 0xFFFF) + pad;
    int top = pen.v - ascent - 2;
    int bottom = pen.v + descent + 3;
    Rect cb = qd::GetDrawingClipBounds(port);
    if (EmptyRect(&cb))
        return width;
    left = std::max(left, cb.left - 3);
    right = std::min(right, cb.right + 3);
    top = std::max(top, cb.top - 3);
    bottom = std::min(bottom, cb.bottom + 3);
    if (right <= left || bottom <= top)
        return width;
    int w = right - left, h = bottom - top;

    // Rows 16-byte aligned, with room for glyph rows added sixteen bytes at a time.
    int stride = ((w + 15) & ~15) + 16;
    std::vector<uint8_t>& maskBuffer = TheScratch().mask;
    if (maskBuffer.size() < size_t(stride) * size_t(h))
        maskBuffer.resize(size_t(stride) * size_t(h));
    uint8_t* data = maskBuffer.data();
    double baseX = pen.h - left, baseY = pen.v - top;
    bool huge = (s.ascent + s.descent) * std::max(sx, sy) > kLargestGlyphImage;
    bool copyMode = mode == srcCopy || mode == notSrcCopy || mode == patCopy || mode == notPatCopy;
    // Where ink may be: within the glyphs placed, or anywhere when cairo composed the mask.
    InkBox inked { 0, w - 1, 0, h - 1 };
    bool composedByCairo = huge || gThroughCairo;
    if (!composedByCairo) {
        // (Runs with a glyph no font has are drawn by cairo: placing tells.)
        bool unknown = false;
        PlaceGlyphs(s, text, count, slop, style, w, h, baseX, baseY, scaled, sx, sy, &unknown);
        composedByCairo = unknown;
    }
    if (composedByCairo) {
        ComposeThroughCairo(s, text, count, slop, style, data, w, h, stride, baseX, baseY, scaled, sx, sy);
    } else {
        // The common modes into 32-bit pixels within a rectangular clip: straight from the
        // glyphs' images, without the mask.
        short drawMode = mode >= patCopy && mode <= notPatBic ? short(mode - patCopy) : mode;
        qd::DirectCoverage dc;
        bool whole = false;
        if (!(style.face & (outline | shadow))
            && (drawMode == srcOr || drawMode == srcBic || drawMode == srcCopy || drawMode == transparent)
            && qd::PrepareDirectCoverage(port, drawMode, &dc)
            && ClusterPlaced(Point { SInt16(top), SInt16(left) }, w, h, &inked, &whole)) {
            Rect within { SInt16(top), SInt16(left), SInt16(bottom), SInt16(right) };
            if (dc.copy) {
                // The characters' cells: their background, then the glyphs within them.
                within.left = SInt16(std::max(left, int(pen.h)));
                within.right = SInt16(std::min(right, pen.h + FixedRound(width)));
                within.top = SInt16(std::max(top, pen.v - ascent));
                within.bottom = SInt16(std::min(bottom, pen.v + descent));
            }
            // Nothing is drawn outside the mask's area (the copy mode's: the cells).
            SectRect(&within, &dc.clip, &dc.clip);
            if (!EmptyRect(&dc.clip)) {
                if (dc.copy)
                    qd::FillDirect(dc, dc.clip, dc.background);
                // (What is drawn is what the glyphs placed cover.)
                InkBox drawn = inked;
                Rect holds = inked.At(top, left);
                DrawClusters(
                    dc, Point { SInt16(top), SInt16(left) }, whole && !inked.Empty() ? &holds : nullptr);
                if (style.face & underline) {
                    int uy = int(baseY) + underlinePosition;
                    InkBox line { 0, -1, 0, -1 };
                    line.Add(InkBox { int(baseX), int(baseX) + FixedRound(width) - 1, uy,
                                 uy + underlineThickness - 1 },
                        w, h);
                    if (!line.Empty()) {
                        qd::FillDirect(dc, line.At(top, left), dc.target);
                        drawn.Add(line, w, h);
                    }
                }
                Rect damage = within;
                if (!dc.copy)
                    damage = drawn.Empty() ? Rect {} : drawn.At(top, left);
                SectRect(&damage, &dc.clip, &damage);
                if (!EmptyRect(&damage))
                    qd::NoteDamage(port, damage);
            }
            TrimGlyphCache();
            return width;
        }
        // What is read besides the glyphs: all of it for outline and shadow, the cells for copy.
        InkBox clearToo { 0, -1, 0, -1 };
        if (style.face & (outline | shadow))
            clearToo = InkBox { 0, w - 1, 0, h - 1 };
        else if (copyMode)
            clearToo = InkBox { pen.h - left, pen.h + FixedRound(width) - 1 - left, pen.v - ascent - top,
                pen.v + descent - 1 - top };
        if (style.face & underline) {
            int uy = int(baseY) + underlinePosition;
            clearToo.Add(
                InkBox { int(baseX), int(baseX) + FixedRound(width) - 1, uy, uy + underlineThickness - 1 }, w,
                h);
        }
        inked = BoxGroups(w, h);
        ComposePlaced(data, w, h, stride, inked, clearToo);
    }

    if (style.face & (outline | shadow)) {
        ApplyOutline(data, stride, w, h, (style.face & shadow) != 0);
        inked.Add(InkBox { inked.x0 - 2, inked.x1 + 2, inked.y0 - 2, inked.y1 + 2 }, w, h);
    }
    if (style.face & underline) {
        int uy = int(baseY) + underlinePosition;
        int ux0 = std::max(0, int(baseX));
        int ux1 = std::min(w, int(baseX) + FixedRound(width));
        for (int t = 0; t < underlineThickness; ++t) {
            int y = uy + t;
            if (y < 0 || y >= h)
                continue;
            for (int xx = ux0; xx < ux1; ++xx)
                data[y * stride + xx] = 255;
        }
        inked.Add(InkBox { ux0, ux1 - 1, uy, uy + underlineThickness - 1 }, w, h);
    }
    // Pattern modes draw text as their source counterparts.
    if (mode >= patCopy && mode <= notPatBic)
        mode = short(mode - patCopy);
    int outLeft = left, outTop = top, outRight = right, outBottom = bottom;
    if (mode == srcCopy || mode == notSrcCopy) {
        // Copy mode paints the background of the characters' cells only.
        outLeft = std::max(left, int(pen.h));
        outRight = std::min(right, pen.h + FixedRound(width));
        outTop = std::max(top, pen.v - ascent);
        outBottom = std::min(bottom, pen.v + descent);
    } else {
        // The other modes leave uncovered pixels alone: hand over only the inked box. (Boxes of
        // cached glyphs are their ink's: only the modes that paint where there is no coverage
        // need it made tight.)
        bool paintsUncovered = !(mode == srcOr || mode == srcBic || mode == transparent);
        if (composedByCairo || paintsUncovered)
            inked.Tighten(data, stride);
        outLeft = left + inked.x0;
        outRight = left + inked.x1 + 1;
        outTop = top + inked.y0;
        outBottom = top + inked.y1 + 1;
    }
    if (outRight > outLeft && outBottom > outTop)
        qd::DrawCoverageMask(port, data + size_t(outTop - top) * size_t(stride) + size_t(outLeft - left),
            stride, outRight - outLeft, outBottom - outTop, Point { SInt16(outTop), SInt16(outLeft) }, mode);
    TrimGlyphCache();
    return width;
}

void ComposeTextThroughCairo(bool on) { gThroughCairo = on; }

ComposedStretchStats GetComposedStretchStats()
{
    return ComposedStretchStats { TheComposedStretches().Bytes(), ComposedStretches::Bound() };
}

} // namespace qb::fonts
