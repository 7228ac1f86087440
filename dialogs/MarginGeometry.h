// The arithmetic of the preferences dialog's margins page: the paper fitted into the margins
// pane, the smallest margins the printer and the header and footer allow, margins kept inside
// the paper, and margins shown and read in a measurement unit.
#pragma once

#include "database/PageLayout.h"
#include "platform/quickdraw/qdtypes.h"

#include <string>

namespace margins {

// A paper of 0 points or less is replaced by this one (letter, in points).
constexpr short kDefaultPaperWidth = 612;
constexpr short kDefaultPaperHeight = 792;
// The page always keeps at least this many pane pixels between opposite margins.
constexpr short kMinPagePixels = 7;

// The paper fitted into a pane of the given size: pane pixels per point and the pane's new size
// (one pixel of frame on each side). The paper is replaced by the default page when either
// side is 0 or less.
struct PaneFit {
    float scale = 1.0f;
    short paneWidth = 0;
    short paneHeight = 0;
    short paperWidth = kDefaultPaperWidth;
    short paperHeight = kDefaultPaperHeight;
};
PaneFit FitPaper(short paneWidth, short paneHeight, short paperWidth, short paperHeight);

// Four margins in points.
struct Margins {
    short left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
};

// The printer's unprintable border, grown by the room the header (headerLineHeight = ascent +
// descent + leading of the header font) and the footer (pageNumberHeight = ascent + descent of
// the page-number font) need, each plus 21 points; multiplied by the page format's scale
// (percent) unless unscaled. Then limited so that the page keeps kMinPagePixels pane pixels
// between opposite margins of a paper of paperWidth x paperHeight shown at paneScale.
Margins ComputeMinimumMargins(const Rect& paper, const Rect& page, const PageLayout& layout,
    short headerLineHeight, short pageNumberHeight, double scalePercent, bool unscaled);
Margins LimitMinimumMargins(Margins minimum, short paperWidth, short paperHeight, float paneScale);

// The largest margin that leaves kMinPagePixels pane pixels of page beside the opposite one.
short MaxMargin(short paperSize, short opposite, float paneScale);
// A typed margin: at least its minimum, at most MaxMargin.
short ClampMargin(long value, short minimum, short paperSize, short opposite, float paneScale);

// The page area in paper points (left margin, top margin, paper width - right margin, paper
// height - bottom margin) and back.
Rect PageArea(const Margins& m, short paperWidth, short paperHeight);
Margins MarginsOfArea(const Rect& area, short paperWidth, short paperHeight);
// A dragged page area kept within the minimum margins.
Rect LimitDraggedArea(Rect area, const Margins& minimum, short paperWidth, short paperHeight);

// A unit of measure: its size in points is first / second (an entry of the unit table).
struct Unit {
    short first = 1;
    short second = 1;
};

// A margin in points shown in the unit with up to three decimals and the given separator
// ("25.4", "1", "0.333").
std::string FormatMargin(short points, Unit unit, char separator);
// The text of a margin field back in points (rounded). Digits with at most one separator
// (the given one or a point) and an optional leading minus; anything else is refused and
// false returned, leaving points unchanged.
bool ParseMargin(const std::string& text, Unit unit, char separator, long& points);

} // namespace margins
