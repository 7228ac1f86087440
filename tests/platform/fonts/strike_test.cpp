// A strike holds, for every byte, what Pango makes of its character itemized and shaped alone
// with full fallback: the same advance, glyph and font; and the line metrics of the family's
// own font at the size. Faces without width extras, so the advances are Pango's own.
#include "platform/fonts/font_strike.h"
#include "platform/fonts/font_table.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/pango_env.h"
#include "platform/fonts/roman.h"
#include "platform/text/utf.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Compares each strike with a second, independent pass through Pango. For every family, size and
// face the test sets the context's font description, shapes each byte's character by itself with
// ShapeAlone, and holds the resulting Shaped against the strike's advance, font and glyph. It then
// loads the family's own font and derives the line metrics from it. The order matters: the context
// must carry the style before anything is shaped, because itemizing reads the font from there.
struct Shaped {
    int width = 0; // Pango units
    uint32_t glyph = 0;
    PangoFont* font = nullptr; // null: nothing drawn
};

// The character alone, as a fresh context over the strikes' font map sees it.
Shaped ShapeAlone(PangoContext* ctx, char32_t c)
{
    std::string text;
    qb::text::AppendUTF8(text, c);
    Shaped out;
    GList* items = pango_itemize(ctx, text.c_str(), 0, int(text.size()), nullptr, nullptr);
    // Only a character that forms exactly one item is shaped; otherwise the result stays at width
    // 0 with no font.
    if (items && !items->next) {
        const auto* item = static_cast<const PangoItem*>(items->data);
        PangoGlyphString* glyphs = pango_glyph_string_new();
        pango_shape_with_flags(text.c_str(), int(text.size()), text.c_str(), int(text.size()),
            &item->analysis, glyphs, PANGO_SHAPE_NONE);
        // One character may shape to several glyphs, so their widths are summed, while only the
        // first glyph is kept for comparison.
        for (int g = 0; g < glyphs->num_glyphs; ++g)
            out.width += glyphs->glyphs[g].geometry.width;
        // An empty glyph keeps the advance summed above but leaves the font null, so it compares
        // as "(none)".
        if (glyphs->num_glyphs > 0 && glyphs->glyphs[0].glyph != PANGO_GLYPH_EMPTY && item->analysis.font) {
            out.glyph = glyphs->glyphs[0].glyph;
            out.font = item->analysis.font;
        }
        pango_glyph_string_free(glyphs);
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    return out;
}

// Puts a font into words so that a mismatch prints something readable; null gives the same
// "(none)" the test uses for a negative font index.
std::string Describe(PangoFont* font)
{
    if (!font)
        return "(none)";
    PangoFontDescription* d = pango_font_describe_with_absolute_size(font);
    char* s = pango_font_description_to_string(d);
    std::string out(s);
    g_free(s);
    pango_font_description_free(d);
    return out;
}

// The caller frees the description.
PangoFontDescription* DescriptionOf(const std::string& family, SInt16 size, Style face)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    // An absolute size is in device units, untouched by the context's resolution: 12 becomes 12 *
    // 1024 = 12288.
    pango_font_description_set_absolute_size(desc, double(size) * PANGO_SCALE);
    if (face & bold)
        pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    if (face & italic)
        pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
    return desc;
}

// The slack of 1e-6 absorbs rounding noise yet is far below one Pango unit (1/1024): 12288 units
// give 12, 12289 give 13.
SInt16 CeilPixels(int units) { return SInt16(std::ceil(double(units) / PANGO_SCALE - 1e-6)); }

TEST(Strike, EveryByteIsWhatPangoMakesOfItsCharacterAlone)
{
    // The destructor puts the setting back even when an ASSERT leaves the test early.
    struct Unrounded { // the advances as Pango gives them, until the test ends
        Unrounded() { qb::fonts::SetFractionalWidths(true); }
        ~Unrounded() { qb::fonts::SetFractionalWidths(false); }
    } unrounded;
    qb::fonts::FontTable& table = qb::fonts::FontTable::Get();
    std::vector<SInt16> families { systemFont, applFont, kFontSymbol };
    // An entry with no render family is passed over, as the description below is built from that
    // name.
    for (const auto& e : table.Installed())
        if (!e.renderFamily.empty())
            families.push_back(e.number);
    PangoContext* ctx = qb::fonts::SharedPangoContext();
    for (SInt16 family : families)
        for (SInt16 size : { 9, 12, 17 })
            for (Style face : { Style(normal), Style(bold), Style(italic), Style(bold | italic) }) {
                const qb::fonts::FontTable::Entry& entry = table.Resolve(family);
                const qb::fonts::Strike& strike = qb::fonts::GetStrike(family, size, face);
                SCOPED_TRACE(
                    entry.renderFamily + " " + std::to_string(size) + " face " + std::to_string(face));
                PangoFontDescription* desc = DescriptionOf(entry.renderFamily, size, face);
                pango_context_set_font_description(ctx, desc);
                const char32_t* map = qb::fonts::ByteToUnicode(entry.encoding);
                bool anyUnknown = false;
                for (int b = 0x20; b < 256; ++b) {
                    if (b == 0x7F || map[b] == 0xFFFF)
                        continue;
                    const Shaped alone = ShapeAlone(ctx, map[b]);
                    const auto& g = strike.glyphs[b];
                    // Pango has 1024 units to the pixel and Fixed has 65536, so 7680 units (7.5
                    // pixels) become 491520. The 64-bit product comes first because 32768 units
                    // times 65536 would already overflow an int.
                    ASSERT_EQ(strike.advance[b], Fixed(int64_t(alone.width) * 65536 / PANGO_SCALE)) << b;
                    // Descriptions are compared before pointers so that a failure names both
                    // fonts. Once this passes, a drawn character has a font index that is not
                    // negative, which the lines below rely on.
                    ASSERT_EQ(
                        g.font >= 0 ? Describe(strike.fonts[size_t(g.font)]) : "(none)", Describe(alone.font))
                        << b;
                    if (alone.font) {
                        ASSERT_EQ(strike.fonts[size_t(g.font)], alone.font) << b;
                        ASSERT_EQ(g.glyph, alone.glyph) << b;
                        anyUnknown |= (alone.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
                    }
                }
                EXPECT_EQ(strike.anyUnknown, anyUnknown);

                // The line metrics come from the family's own font, never from a fallback font
                // that some byte needed.
                PangoFont* font = pango_font_map_load_font(qb::fonts::SharedFontMap(), ctx, desc);
                ASSERT_TRUE(font);
                PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
                const SInt16 ascent = CeilPixels(pango_font_metrics_get_ascent(m));
                const SInt16 descent = CeilPixels(pango_font_metrics_get_descent(m));
                const int line = int(std::lround(double(pango_font_metrics_get_height(m)) / PANGO_SCALE));
                EXPECT_EQ(strike.ascent, ascent);
                EXPECT_EQ(strike.descent, descent);
                // Leading is what the line height has beyond the rounded ascent and descent: 15 -
                // 11 - 3 gives 1, while 13 would give -1 and is held at 0.
                EXPECT_EQ(strike.leading, std::max(0, line - ascent - descent));
                // Pango measures this upward from the baseline, so a line below it is negative;
                // -1536 becomes 1.5 and rounds to 2. The floor of 1 keeps the underline off the
                // baseline.
                EXPECT_EQ(strike.underlinePosition,
                    std::max(1L,
                        std::lround(-double(pango_font_metrics_get_underline_position(m)) / PANGO_SCALE)));
                EXPECT_EQ(strike.underlineThickness,
                    std::max(1L,
                        std::lround(double(pango_font_metrics_get_underline_thickness(m)) / PANGO_SCALE)));
                pango_font_metrics_unref(m);
                g_object_unref(font);
                pango_font_description_free(desc);
            }
}

} // namespace
