// The Pango objects text is measured and drawn with: a private fontconfig font map at 72 dpi
// (a point is a pixel) and one context with fixed rendering options (greyscale anti-aliasing,
// no hinting), so widths and pixels are the same on every machine with the same fonts.
#pragma once

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _cairo_font_options cairo_font_options_t;

namespace qb::fonts {

PangoFontMap* SharedFontMap();
PangoContext* SharedPangoContext();
const cairo_font_options_t* SharedFontOptions();

} // namespace qb::fonts
