// Drawing a run: its glyphs are rendered by cairo into an 8-bit coverage mask at the positions
// the width cache gives (through a scaled cairo transformation for a scaled run), the
// synthesised faces (outline, shadow, underline) are applied to the mask, and the drawing layer
// applies the port's text mode through it within clip and visible region.
#include "platform/fonts/text_draw.h"

#include "platform/fonts/pango_env.h"
#include "platform/fonts/text_measure.h"
#include "platform/quickdraw/qdhooks.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qb::fonts {
namespace {

// Reused between runs so drawing allocates only the mask.
struct Scratch {
    PangoGlyphString* glyphs = pango_glyph_string_new();
    std::vector<uint8_t> work;
};

Scratch& TheScratch()
{
    static Scratch s;
    return s;
}

// Glyphs taller or wider than this many pixels are filled as paths.
constexpr double kLargestGlyphImage = 512;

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

} // namespace

Fixed DrawRun(CGrafPtr port, const TextStyle& style, short mode, Point pen, const uint8_t* text, int count,
              Fixed slop, bool visible, Point numer, Point denom)
{
    if (!text || count <= 0)
        return 0;
    const Strike& s = GetStrike(style.font, style.size, style.face);
    bool scaled = numer.h > 0 && numer.v > 0 && denom.h > 0 && denom.v > 0 &&
                  (numer.h != denom.h || numer.v != denom.v);
    Fixed width = 0;
    {
        RunAdvances adv(s, style, text, size_t(count), slop);
        int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += adv.Next(size_t(i));
        // At most the coordinate range, so the width rounds without overflow.
        width = Fixed(std::clamp<int64_t>(sum, 0, 0x7FFF0000));
        if (scaled)
            width = ScaleH(width, numer, denom);
    }
    if (!visible || !port)
        return width;

    // A scaled run is drawn through a scaled cairo transformation, so the outlines are rendered
    // at the scaled size; its vertical metrics are the strike's scaled.
    double sx = 1, sy = 1;
    int ascent = s.ascent, descent = s.descent;
    int underlinePosition = s.underlinePosition, underlineThickness = s.underlineThickness;
    if (scaled) {
        sx = double(numer.h) / denom.h;
        sy = double(numer.v) / denom.v;
        auto up = [](double v) { return int(std::clamp(std::ceil(v), -32768.0, 32767.0)); };
        ascent = up(s.ascent * sy);
        descent = up(s.descent * sy);
        underlinePosition = int(std::lround(std::clamp(s.underlinePosition * sy, -32768.0, 32767.0)));
        underlineThickness = std::max(1, int(std::lround(std::min(s.underlineThickness * sy, 32767.0))));
    }

    // The mask covers the run's box with room for italic overhang and the synthesised faces,
    // cut to the area drawing may touch.
    int size = ascent + descent;
    int pad = (scaled && sx > sy ? int(std::min(size * (sx / sy), 65536.0)) : size) / 3 + 3;
    int left = pen.h - pad;
    int right = pen.h + FixedTrunc(width + 0xFFFF) + pad;
    int top = pen.v - ascent - 2;
    int bottom = pen.v + descent + 3;
    RgnHandle clip = NewRgn();
    qd::GetDrawingClip(port, clip);
    Rect cb;
    GetRegionBounds(clip, &cb);
    bool empty = EmptyRgn(clip);
    DisposeRgn(clip);
    if (empty)
        return width;
    left = std::max(left, cb.left - 3);
    right = std::min(right, cb.right + 3);
    top = std::max(top, cb.top - 3);
    bottom = std::min(bottom, cb.bottom + 3);
    if (right <= left || bottom <= top)
        return width;
    int w = right - left, h = bottom - top;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return width;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    double baseX = pen.h - left, baseY = pen.v - top;
    // Where glyphs start in the context's space. Huge glyphs are filled as outlines: the glyph
    // images cairo would make for them grow with the glyph, not with the mask.
    double originX = baseX, originY = baseY;
    bool asPaths = false;
    if (scaled) {
        cairo_translate(cr, baseX, baseY);
        cairo_scale(cr, sx, sy);
        originX = originY = 0;
        asPaths = (s.ascent + s.descent) * std::max(sx, sy) > kLargestGlyphImage;
    }

    // Consecutive bytes drawn with the same font go out as one glyph string placed at the
    // accumulated cached advances.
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
        cairo_move_to(cr, originX + double(groupX) / 65536.0, originY);
        if (asPaths) {
            pango_cairo_glyph_string_path(cr, s.fonts[size_t(font)], gs);
            cairo_fill(cr);
        } else {
            pango_cairo_show_glyph_string(cr, s.fonts[size_t(font)], gs);
        }
        x = acc;
        i = j;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);

    if (style.face & (outline | shadow))
        ApplyOutline(data, stride, w, h, (style.face & shadow) != 0);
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
        // The other modes leave uncovered pixels alone: hand over only the inked box.
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = data + size_t(y) * size_t(stride);
            int a = 0;
            while (a < w && !row[a])
                ++a;
            if (a == w)
                continue;
            int b = w - 1;
            while (!row[b])
                --b;
            x0 = std::min(x0, a);
            x1 = std::max(x1, b);
            y0 = std::min(y0, y);
            y1 = y;
        }
        outLeft = left + x0;
        outRight = left + x1 + 1;
        outTop = top + y0;
        outBottom = top + y1 + 1;
    }
    if (outRight > outLeft && outBottom > outTop)
        qd::DrawCoverageMask(port, data + size_t(outTop - top) * size_t(stride) + size_t(outLeft - left), stride,
                             outRight - outLeft, outBottom - outTop, Point{SInt16(outTop), SInt16(outLeft)}, mode);
    cairo_surface_destroy(surface);
    return width;
}

} // namespace qb::fonts
