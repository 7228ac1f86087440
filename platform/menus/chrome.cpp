// The palette of our menus and controls. It follows the appearance service's theme (the GTK
// style on the gtk backend, a fixed table headless) until a caller sets one of its own.
#include "platform/menus/chrome.h"

#include "platform/appearance/appearance.h"

namespace qb::chrome {
namespace {

Palette FromTheme(const qb::appearance::Theme& t)
{
    Palette p;
    p.barBackground = t.windowBackground;
    p.menuBackground = t.menuBackground;
    p.menuText = t.menuText;
    p.menuDisabledText = t.menuDisabledText;
    p.menuSeparator = t.separator;
    p.selection = t.selection;
    p.selectionText = t.selectionText;
    p.buttonFace = t.buttonFace;
    p.buttonText = t.buttonText;
    p.disabledText = t.disabledText;
    p.boxFace = t.viewBackground;
    p.defaultRing = t.selection;
    p.scrollTrack = t.scrollTrack;
    p.scrollThumb = t.scrollThumb;
    return p;
}

struct State {
    Palette palette;
    bool followsTheme = true;
    bool listening = false;
};

State& S()
{
    static State s;
    return s;
}

void OnThemeChanged(const qb::appearance::Theme& theme, void*)
{
    if (S().followsTheme)
        S().palette = FromTheme(theme);
}

} // namespace

const Palette& CurrentPalette()
{
    State& s = S();
    if (s.followsTheme && !s.listening) {
        s.listening = true;
        s.palette = FromTheme(qb::appearance::CurrentTheme());
        qb::appearance::AddThemeListener(OnThemeChanged, nullptr);
    }
    return s.palette;
}

void SetPalette(const Palette& palette)
{
    S().followsTheme = false;
    S().palette = palette;
}

void ResetPalette()
{
    S().followsTheme = false;
    S().palette = Palette {};
}

} // namespace qb::chrome
