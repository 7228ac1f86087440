// The shared Pango font map and context.
#include "platform/fonts/pango_env.h"

#include <pango/pangocairo.h>

namespace qb::fonts {
namespace {

// Builds the map, context and cairo options together on the first call to whichever accessor runs
// first, and hands out the same pointers from then on. There is no destructor, so the objects
// outlast static destruction and callers borrow them.
struct Env {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    cairo_font_options_t* options = nullptr;

    Env()
    {
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        // The FreeType map comes back null when cairo lacks that backend; the platform's default
        // map serves instead.
        if (!map)
            map = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72.0);
        context = pango_font_map_create_context(map);
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        // Keeps fractional advances; rounding would snap each glyph to whole pixels.
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_language(context, pango_language_from_string("en"));
    }
};

Env& TheEnv()
{
    static Env env; // lives for the process: fonts are referenced until exit
    return env;
}

} // namespace

PangoFontMap* SharedFontMap() { return TheEnv().map; }
PangoContext* SharedPangoContext() { return TheEnv().context; }
const cairo_font_options_t* SharedFontOptions() { return TheEnv().options; }

} // namespace qb::fonts
