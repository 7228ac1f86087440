// Measurement over a strike's width cache: advances of bytes with the spacing extras and the
// justification slop spread over spaces. Nothing here allocates.
#pragma once

#include "platform/fonts/font_strike.h"
#include "platform/fonts/fonts.h"

#include <cstddef>
#include <cstdint>

namespace qb::fonts {

// The advance of each byte of one run: cached advance + chExtra, + spExtra for spaces, + the
// run's share of the slop for each space (slop / spaces, as drawing hands it to the spaces).
class RunAdvances {
public:
    // The slop share of each space of a run.
    static Fixed SlopShare(const uint8_t* text, size_t length, Fixed slop);

    RunAdvances(const Strike& strike, const TextStyle& style, const uint8_t* text, size_t length, Fixed slop);

    // Advance of byte i.
    Fixed Next(size_t i)
    {
        uint8_t b = text_[i];
        Fixed a = strike_.advance[b];
        if (b >= 0x20 || b == 0x09)
            a += ch_;
        if (b == ' ')
            a += sp_ + share_;
        return a;
    }

private:
    const Strike& strike_;
    const uint8_t* text_;
    Fixed sp_, ch_;
    Fixed share_ = 0;
};

// The sum of the advances of text[0, length), extras and slop share included (not yet held to
// a Fixed's range).
int64_t SumAdvances(const Strike& s, const TextStyle& style, const uint8_t* text, size_t length, Fixed slop);

// Scales a width by numer/denom (horizontal), within +-32767 pixels; 1:1 leaves it alone.
Fixed ScaleH(Fixed w, Point numer, Point denom);

// Core measuring with an explicit style (the port calls read the current port's).
Fixed MeasureFixed(const TextStyle& style, const uint8_t* text, size_t length, Fixed slop);
StyledLineBreakCode StyledLineBreak(const TextStyle& style, const uint8_t* text, SInt32 textLen,
    SInt32 textStart, SInt32 textEnd, Fixed* textWidth, SInt32* textOffset);
SInt16 TruncText(const TextStyle& style, SInt16 width, uint8_t* text, SInt16* length, TruncCode truncWhere);
void MeasureLocs(const TextStyle& style, const uint8_t* text, SInt16 count, SInt16* locs);

} // namespace qb::fonts
