// The theme table and the brushes. With gtk the table is read from style contexts built over
// widget paths (no widgets are made), and read again when the GTK theme changes.
#include "platform/appearance/appearance.h"

#include "platform/backend/backend.h"
#include "platform/quickdraw/quickdraw.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qb::appearance {
namespace {

// CurrentTheme hands out a reference to this object, so a caller that keeps the reference sees
// later theme changes in place.
Theme gTheme;
bool gLoaded = false;
// Keeps a second Load, as ResetThemeForTesting makes, from connecting the settings signals twice.
bool gWatching = false;
// The function and its data pointer together identify a listener. Adding the same pair twice makes
// it run twice per change.
std::vector<std::pair<ThemeListener, void*>> gListeners;

// One step of a widget path, outermost first. The CSS class is optional.
struct Node {
    GType type;
    const char* name;
    const char* cssClass = nullptr;
};

// Blends each channel over `under` by the alpha and scales it to 16 bits. A channel of 1.0 at
// alpha 0.5 over 0 gives 32767.5, which rounds to 32768.
RGBColor ToRGB(const GdkRGBA& c, const RGBColor& under)
{
    auto mix = [&](double v, uint16_t u) {
        double a = std::clamp(c.alpha, 0.0, 1.0);
        double r = std::clamp(v, 0.0, 1.0) * 65535.0 * a + u * (1.0 - a);
        return uint16_t(std::lround(std::clamp(r, 0.0, 65535.0)));
    };
    return RGBColor { mix(c.red, under.red), mix(c.green, under.green), mix(c.blue, under.blue) };
}

// One colour property of the CSS node at the end of `nodes`; `fallback` when the style has none
// (or a fully transparent one). A partly transparent colour is laid over `under`.
RGBColor StyleColor(std::initializer_list<Node> nodes, GtkStateFlags state, const char* property,
    const RGBColor& fallback, const RGBColor& under)
{
    GtkWidgetPath* path = gtk_widget_path_new();
    for (const Node& n : nodes) {
        gtk_widget_path_append_type(path, n.type);
        // Index -1 means the element just appended.
        gtk_widget_path_iter_set_object_name(path, -1, n.name);
        if (n.cssClass)
            gtk_widget_path_iter_add_class(path, -1, n.cssClass);
    }
    GtkStyleContext* ctx = gtk_style_context_new();
    gtk_style_context_set_path(ctx, path);
    gtk_style_context_set_state(ctx, state);
    GdkRGBA* c = nullptr;
    // GTK returns an allocated copy of the colour, or leaves null, so it has to be freed below
    // after ToRGB has read it.
    gtk_style_context_get(ctx, state, property, &c, nullptr);
    RGBColor out = fallback;
    if (c && c->alpha > 0.0)
        out = ToRGB(*c, under);
    if (c)
        gdk_rgba_free(c);
    g_object_unref(ctx);
    gtk_widget_path_free(path);
    return out;
}

// Sum of the channel differences, from 0 for equal colours to 196605 between black and white. The
// channels widen to int first, so the differences can be negative.
int Distance(const RGBColor& a, const RGBColor& b)
{
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Text that would not stand out from its background is replaced by `fallback`.
RGBColor Readable(const RGBColor& text, const RGBColor& background, const RGBColor& fallback)
{
    // The limit is a sum over three channels: text that differs by 0x2000 in each reaches exactly
    // 0x6000 and is kept, while anything nearer is replaced.
    return Distance(text, background) < 0x6000 ? fallback : text;
}

// Averages each channel with full intensity: 0 becomes 0x7FFF and 0xFFFF stays as it is.
RGBColor HalfwayToWhite(const RGBColor& c)
{
    return RGBColor { uint16_t((c.red + 0xFFFFu) / 2), uint16_t((c.green + 0xFFFFu) / 2),
        uint16_t((c.blue + 0xFFFFu) / 2) };
}

// Builds a whole new theme, with `d` supplying the defaults. The order of the reads matters,
// because colours already stored in `t` serve as fallback or underlay for later ones: the window
// background comes before the text on it, and the button face before its label.
Theme ReadGtkTheme()
{
    const Theme d;
    Theme t;
    const auto N = GTK_STATE_FLAG_NORMAL;
    const auto B = GTK_STATE_FLAG_BACKDROP;
    const auto Sel = GtkStateFlags(GTK_STATE_FLAG_SELECTED | GTK_STATE_FLAG_FOCUSED);
    const auto Off = GTK_STATE_FLAG_INSENSITIVE;
    const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    const Node window { GTK_TYPE_WINDOW, "window", "background" };

    t.windowBackground = StyleColor({ window }, N, "background-color", d.windowBackground, white);
    // Falls back to the active background just read, not to the default, so a theme without a
    // backdrop colour looks the same in both states.
    t.windowBackgroundInactive = StyleColor({ window }, B, "background-color", t.windowBackground, white);
    const Node label { GTK_TYPE_LABEL, "label" };
    t.text = Readable(
        StyleColor({ window, label }, N, "color", d.text, t.windowBackground), t.windowBackground, d.text);
    t.disabledText = StyleColor({ window, label }, Off, "color", d.disabledText, t.windowBackground);

    const Node view { GTK_TYPE_TREE_VIEW, "treeview", "view" };
    t.viewBackground = StyleColor({ window, view }, N, "background-color", d.viewBackground, white);
    t.separator = StyleColor({ window, { GTK_TYPE_SEPARATOR, "separator" } }, N, "background-color",
        d.separator, t.viewBackground);
    t.sortColumn = t.viewBackground;

    const Node entry { GTK_TYPE_ENTRY, "entry" };
    const Node selection { G_TYPE_NONE, "selection" };
    t.selection
        = StyleColor({ window, entry, selection }, Sel, "background-color", d.selection, t.viewBackground);
    t.selectionInactive = StyleColor({ window, entry, selection }, GtkStateFlags(Sel | B), "background-color",
        d.selectionInactive, t.viewBackground);
    if (Distance(t.selectionInactive, t.selection) == 0)
        t.selectionInactive = HalfwayToWhite(t.selection); // the theme does not tell them apart
    t.selectionText = StyleColor({ window, entry, selection }, Sel, "color", d.selectionText, t.selection);

    const Node button { GTK_TYPE_BUTTON, "button" };
    // Buttons whose style gives no background colour take on the window's, which keeps the
    // readability test for the button text meaningful.
    t.buttonFace
        = StyleColor({ window, button }, N, "background-color", t.windowBackground, t.windowBackground);
    t.buttonText
        = Readable(StyleColor({ window, button }, N, "color", t.text, t.buttonFace), t.buttonFace, t.text);

    const Node popup { GTK_TYPE_WINDOW, "window", "popup" };
    const Node menu { GTK_TYPE_MENU, "menu" };
    const Node item { GTK_TYPE_MENU_ITEM, "menuitem" };
    t.menuBackground = StyleColor({ popup, menu }, N, "background-color", d.menuBackground, white);
    // Menu text has two fallbacks: the general text colour if it stands out from the menu
    // background, otherwise the default menu text.
    t.menuText = Readable(StyleColor({ popup, menu, item, label }, N, "color", t.text, t.menuBackground),
        t.menuBackground, Readable(t.text, t.menuBackground, d.menuText));
    t.menuDisabledText
        = StyleColor({ popup, menu, item, label }, Off, "color", t.disabledText, t.menuBackground);

    const Node scrollbar { GTK_TYPE_SCROLLBAR, "scrollbar" };
    const Node trough { G_TYPE_NONE, "trough" };
    t.scrollTrack
        = StyleColor({ window, scrollbar, trough }, N, "background-color", d.scrollTrack, t.viewBackground);
    t.scrollThumb = StyleColor({ window, scrollbar, trough, { G_TYPE_NONE, "slider" } }, N,
        "background-color", d.scrollThumb, t.scrollTrack);
    return t;
}

// The highlight colour is set before the listeners run, so they can already draw with it. They are
// called from a copy of the list, because a listener may add or remove entries and would otherwise
// invalidate the loop. One removed during the round can therefore still be called once.
void Changed()
{
    LMSetHiliteRGB(&gTheme.selection);
    auto listeners = gListeners;
    for (auto& [l, data] : listeners)
        l(gTheme, data);
}

void OnThemeNotify(GObject*, GParamSpec*, gpointer)
{
    // An exception must not unwind through GTK's C signal code. If reading fails, the assignment
    // does not happen and the previous theme stays.
    try {
        gTheme = ReadGtkTheme();
        Changed();
    } catch (...) {
    }
}

void Load()
{
    // Set before the reading starts, so a nested CurrentTheme call returns the present table
    // instead of entering Load again.
    gLoaded = true;
    // The result is dropped; the call comes first so that the backend has been asked for before
    // IsHeadless and any GTK function.
    qb::backend::Current();
    if (qb::backend::IsHeadless()) {
        gTheme = Theme {};
    } else {
        gTheme = ReadGtkTheme();
        if (!gWatching) {
            // With no default settings object gWatching stays false, and a later Load tries to
            // connect again.
            if (GtkSettings* s = gtk_settings_get_default()) {
                g_signal_connect(s, "notify::gtk-theme-name", G_CALLBACK(OnThemeNotify), nullptr);
                g_signal_connect(
                    s, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(OnThemeNotify), nullptr);
                gWatching = true;
            }
        }
    }
    // Sets the highlight directly instead of through Changed, so the first load does not notify
    // listeners.
    LMSetHiliteRGB(&gTheme.selection);
}

RGBColor Mono(const RGBColor& c)
{
    // Luminance by the usual weights; the darker half becomes black.
    uint32_t y = (uint32_t(c.red) * 299 + uint32_t(c.green) * 587 + uint32_t(c.blue) * 114) / 1000;
    // Full green weighs 38469 and turns white; full red weighs 19594 and turns black.
    return y < 0x8000 ? RGBColor { 0, 0, 0 } : RGBColor { 0xFFFF, 0xFFFF, 0xFFFF };
}

} // namespace

const Theme& CurrentTheme()
{
    if (!gLoaded)
        Load();
    return gTheme;
}

void AddThemeListener(ThemeListener listener, void* data)
{
    if (listener)
        gListeners.emplace_back(listener, data);
}

void RemoveThemeListener(ThemeListener listener, void* data)
{
    // Removes every copy of the pair, and does nothing when there is none.
    gListeners.erase(
        std::remove(gListeners.begin(), gListeners.end(), std::make_pair(listener, data)), gListeners.end());
}

void SetThemeForTesting(const Theme& theme)
{
    // Marks the table as loaded so that the next CurrentTheme does not overwrite the given theme.
    gLoaded = true;
    gTheme = theme;
    Changed();
}

void ResetThemeForTesting()
{
    // Calls Load directly, since CurrentTheme would skip it once gLoaded is set. Load itself tells
    // no listeners, hence the Changed after it.
    Load();
    Changed();
}

} // namespace qb::appearance

using qb::appearance::CurrentTheme;

OSStatus RegisterAppearanceClient()
{
    // Forces the first load now rather than at the first brush request.
    CurrentTheme();
    return noErr;
}

OSStatus UnregisterAppearanceClient() { return noErr; }

// Maps a brush to a theme colour. Below a depth of 4, or on a device without colour, the result is
// reduced to pure black or white.
OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, Boolean isColorDevice, RGBColor* outColor)
{
    if (!outColor)
        return paramErr;
    const auto& t = CurrentTheme();
    RGBColor c;
    switch (brush) {
    case kThemeBrushDialogBackgroundActive:
    case kThemeBrushAlertBackgroundActive:
    case kThemeBrushModelessDialogBackgroundActive:
    case kThemeBrushUtilityWindowBackgroundActive:
        c = t.windowBackground;
        break;
    case kThemeBrushDialogBackgroundInactive:
    case kThemeBrushAlertBackgroundInactive:
    case kThemeBrushModelessDialogBackgroundInactive:
    case kThemeBrushUtilityWindowBackgroundInactive:
        c = t.windowBackgroundInactive;
        break;
    case kThemeBrushListViewSortColumnBackground:
        c = t.sortColumn;
        break;
    case kThemeBrushListViewBackground:
    case kThemeBrushIconLabelBackground:
    case kThemeBrushDocumentWindowBackground:
    case kThemeBrushFinderWindowBackground:
        c = t.viewBackground;
        break;
    case kThemeBrushListViewSeparator:
        c = t.separator;
        break;
    case kThemeBrushChasingArrows:
        c = t.text;
        break;
    case kThemeBrushDragHilite:
    case kThemeBrushPrimaryHighlightColor:
        c = t.selection;
        break;
    case kThemeBrushSecondaryHighlightColor:
        c = t.selectionInactive;
        break;
    default:
        // An unlisted brush leaves outColor untouched.
        return paramErr;
    }
    *outColor = (depth < 4 || !isColorDevice) ? qb::appearance::Mono(c) : c;
    return noErr;
}

OSStatus SetThemeBackground(ThemeBrush brush, SInt16 depth, Boolean isColorDevice)
{
    RGBColor c;
    // The brush is resolved before the port is touched, so an unknown one leaves the port's
    // background unchanged.
    if (OSStatus st = GetThemeBrushAsColor(brush, depth, isColorDevice, &c))
        return st;
    GrafPtr port = nullptr;
    GetPort(&port);
    if (!port)
        return paramErr;
    Pattern white;
    GetQDGlobalsWhite(&white);
    // QuickDraw paints the clear bits of a pattern in the back colour, so a white pattern makes
    // erasing fill evenly with the theme colour. A pattern left from earlier drawing would show
    // through.
    BackPat(&white);
    RGBBackColor(&c);
    return noErr;
}
