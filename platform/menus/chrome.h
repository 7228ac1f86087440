// The colours and metrics our own menus and controls are drawn with: the appearance service's
// theme (the GTK style; headless a fixed table, so pictures of menus and controls stay the same
// from run to run) until SetPalette or ResetPalette (the fixed table below) takes over.
#pragma once

#include "platform/base/types.h"

namespace qb::chrome {

struct Palette {
    // Menu bar strip and menus.
    RGBColor barBackground { 0xEEEE, 0xEEEE, 0xEEEE };
    RGBColor barBorder { 0xC4C4, 0xC4C4, 0xC4C4 };
    RGBColor menuBackground { 0xFCFC, 0xFCFC, 0xFCFC };
    RGBColor menuBorder { 0x9B9B, 0x9B9B, 0x9B9B };
    RGBColor menuText { 0x1E1E, 0x1E1E, 0x1E1E };
    RGBColor menuDisabledText { 0x9A9A, 0x9A9A, 0x9A9A };
    RGBColor menuSeparator { 0xD8D8, 0xD8D8, 0xD8D8 };
    // The chosen title or item, and the selection of text views.
    RGBColor selection { 0x3535, 0x8484, 0xE4E4 };
    RGBColor selectionText { 0xFFFF, 0xFFFF, 0xFFFF };
    // Buttons, boxes and scroll bars.
    RGBColor buttonFace { 0xF2F2, 0xF2F2, 0xF2F2 };
    RGBColor buttonPressed { 0xCDCD, 0xCDCD, 0xCDCD };
    RGBColor buttonBorder { 0x8888, 0x8888, 0x8888 };
    RGBColor buttonText { 0x1E1E, 0x1E1E, 0x1E1E };
    RGBColor disabledText { 0x9A9A, 0x9A9A, 0x9A9A };
    RGBColor disabledBorder { 0xBCBC, 0xBCBC, 0xBCBC };
    RGBColor boxFace { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBColor defaultRing { 0x3535, 0x8484, 0xE4E4 };
    RGBColor scrollTrack { 0xE6E6, 0xE6E6, 0xE6E6 };
    RGBColor scrollThumb { 0xA4A4, 0xA4A4, 0xA4A4 };
    RGBColor scrollThumbPressed { 0x7373, 0x7373, 0x7373 };
    RGBColor scrollArrow { 0x5050, 0x5050, 0x5050 };
};

const Palette& CurrentPalette();
void SetPalette(const Palette& palette);
void ResetPalette(); // back to the fixed table

// Font of menus and control titles: the system family; size 0 is the default size.
constexpr SInt16 kFont = 0;
constexpr SInt16 kFontSize = 12;

// Height of the menu bar strip at the top of each regular window.
constexpr short kMenuBarHeight = 20;

} // namespace qb::chrome
