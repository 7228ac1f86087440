// The palette of our menus and controls.
#include "platform/menus/chrome.h"

namespace qb::chrome {
namespace {

Palette& Current()
{
    static Palette palette;
    return palette;
}

} // namespace

const Palette& CurrentPalette() { return Current(); }
void SetPalette(const Palette& palette) { Current() = palette; }
void ResetPalette() { Current() = Palette{}; }

} // namespace qb::chrome
