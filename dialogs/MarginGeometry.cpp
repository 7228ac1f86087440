/*
 * Computes margins in paper points and the scale at which the paper is drawn in a pane. FitPaper
 * yields that scale; functions taking paneScale use it to turn the smallest page size from pixels
 * into points. ComputeMinimumMargins gives the raw limits, LimitMinimumMargins makes them fit the
 * paper, and ClampMargin holds a typed value between its minimum and the maximum. FormatMargin and
 * ParseMargin convert between points and text in a unit.
 */
#include "dialogs/MarginGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace margins {

namespace {

constexpr float kSmallestScale = 0.01f;

short ToShort(long v) { return short(std::clamp<long>(v, -32768, 32767)); }

// Points of paper that kMinPagePixels pane pixels cover.
long MinPagePoints(float paneScale)
{
    float scale = paneScale > kSmallestScale ? paneScale : kSmallestScale;
    // Rounded up so that the page does not fall short: at scale 0.3, 7 pixels need 23.3 points, so
    // 24 are kept. The floor on the scale rules out a division by zero.
    return long(std::ceil(kMinPagePixels / scale));
}

// Shrinks a pair of opposite margins so that they leave room points between them.
void FitPair(long& a, long& b, long room)
{
    a = std::max(a, 0L);
    b = std::max(b, 0L);
    room = std::max(room, 0L);
    if (a + b <= room)
        return;
    // The total is above 0 here, since both margins are non-negative and their sum exceeds room.
    // Margins 60 and 30 with room 45 become 30 and 15; taking b as the remainder makes the sum
    // exactly room despite integer division.
    long total = a + b;
    a = a * room / total;
    b = room - a;
}

Unit Sane(Unit u) { return { u.first > 0 ? u.first : short(1), u.second > 0 ? u.second : short(1) }; }

} // namespace

PaneFit FitPaper(short paneWidth, short paneHeight, short paperWidth, short paperHeight)
{
    PaneFit fit;
    if (paperWidth > 0 && paperHeight > 0) {
        fit.paperWidth = paperWidth;
        fit.paperHeight = paperHeight;
    }
    float w = fit.paperWidth, h = fit.paperHeight;
    if (h < w) {
        fit.scale = std::max(float(paneWidth - 2) / w, kSmallestScale);
        fit.paneWidth = paneWidth;
        fit.paneHeight = ToShort(long(h * fit.scale) + 2);
    } else {
        // Two pixels go to the frame. A 612 x 792 paper in a pane 202 high gets scale 200 / 792
        // and width 154 + 2 = 156.
        fit.scale = std::max(float(paneHeight - 2) / h, kSmallestScale);
        fit.paneHeight = paneHeight;
        fit.paneWidth = ToShort(long(w * fit.scale) + 2);
    }
    return fit;
}

Margins ComputeMinimumMargins(const Rect& paper, const Rect& page, const PageLayout& layout,
    short headerLineHeight, short pageNumberHeight, double scalePercent, bool unscaled)
{
    long left = long(page.left) - paper.left;
    long top = long(page.top) - paper.top;
    long right = long(paper.right) - page.right;
    long bottom = long(paper.bottom) - page.bottom;
    if (layout.printTitle && layout.titleInHeader)
        top += headerLineHeight + 21;
    // Page numbers also take footer room when there is no header title line to share. The margins
    // pane draws them below the page under the same condition, so both must change together.
    if (layout.printPageNumbers
        && (layout.pageNumbersInFooter || !layout.titleInHeader || !layout.printTitle))
        bottom += pageNumberHeight + 21;
    if (!unscaled && std::isfinite(scalePercent)) {
        double f = scalePercent / 100;
        // Clamped while still a double, since converting an out-of-range value to long is
        // undefined. Fractions are cut: 51 at 50% gives 25.
        auto scaled = [f](long v) { return long(std::clamp(v * f, -32768.0, 32767.0)); };
        left = scaled(left);
        top = scaled(top);
        right = scaled(right);
        bottom = scaled(bottom);
    }
    return { ToShort(left), ToShort(top), ToShort(right), ToShort(bottom) };
}

Margins LimitMinimumMargins(Margins minimum, short paperWidth, short paperHeight, float paneScale)
{
    long left = minimum.left, right = minimum.right, top = minimum.top, bottom = minimum.bottom;
    FitPair(left, right, long(paperWidth) - MinPagePoints(paneScale));
    FitPair(top, bottom, long(paperHeight) - MinPagePoints(paneScale));
    return { ToShort(left), ToShort(top), ToShort(right), ToShort(bottom) };
}

short MaxMargin(short paperSize, short opposite, float paneScale)
{
    return ToShort(std::max(long(paperSize) - opposite - MinPagePoints(paneScale), 0L));
}

short ClampMargin(long value, short minimum, short paperSize, short opposite, float paneScale)
{
    // The maximum is applied last and wins over a larger minimum: a minimum of 50 with MaxMargin
    // 40 gives 40.
    return ToShort(std::min(std::max(value, long(minimum)), long(MaxMargin(paperSize, opposite, paneScale))));
}

Rect PageArea(const Margins& m, short paperWidth, short paperHeight)
{
    return Rect { m.top, m.left, ToShort(long(paperHeight) - m.bottom), ToShort(long(paperWidth) - m.right) };
}

Margins MarginsOfArea(const Rect& area, short paperWidth, short paperHeight)
{
    return { area.left, area.top, ToShort(long(paperWidth) - area.right),
        ToShort(long(paperHeight) - area.bottom) };
}

Rect LimitDraggedArea(Rect area, const Margins& minimum, short paperWidth, short paperHeight)
{
    area.left = std::max(area.left, minimum.left);
    area.top = std::max(area.top, minimum.top);
    area.right = ToShort(std::min(long(area.right), long(paperWidth) - minimum.right));
    area.bottom = ToShort(std::min(long(area.bottom), long(paperHeight) - minimum.bottom));
    return area;
}

std::string FormatMargin(short points, Unit unit, char separator)
{
    unit = Sane(unit);
    long thousandths = std::lround(double(points) * unit.second / unit.first * 1000);
    bool negative = thousandths < 0;
    // The sign is kept apart because the whole part of -0.5 is 0 and would lose it.
    unsigned long magnitude = negative ? 0UL - thousandths : thousandths;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lu", negative ? "-" : "", magnitude / 1000);
    std::string result = text;
    unsigned long fraction = magnitude % 1000;
    if (fraction) {
        std::snprintf(text, sizeof text, "%03lu", fraction);
        std::string digits = text;
        // The fraction is not zero, so a digit other than 0 is always found: 500 becomes 5.
        digits.erase(digits.find_last_not_of('0') + 1);
        result += separator;
        result += digits;
    }
    return result;
}

bool ParseMargin(const std::string& text, Unit unit, char separator, long& points)
{
    unit = Sane(unit);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    double value = 0, scale = 1;
    bool digits = false, fraction = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            // Each fraction digit weighs a tenth of the one before, so 1.25 adds 0.2 and 0.05; in
            // a 72/1 unit that is 90 points. Further whole digits are refused once value reaches a
            // million, which bounds it.
            if (fraction)
                value += (c - '0') * (scale /= 10);
            else if (value < 1e6)
                value = value * 10 + (c - '0');
            else
                return false;
        } else if ((c == separator || c == '.') && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    // Refuses empty text, a lone minus and a lone separator, while ".5" and "5." pass.
    if (!digits)
        return false;
    double result = (negative ? -value : value) * unit.first / unit.second;
    if (result < -32768 || result > 32767)
        return false;
    points = std::lround(result);
    return true;
}

} // namespace margins
