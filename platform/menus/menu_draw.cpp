// Measuring and drawing menus: the layout of an open menu, its items (marks, icons, styles,
// fonts, key equivalents, submenu arrows, colour entries) and the menu bar strip of windows.
#include "platform/fonts/font_table.h"
#include "platform/fonts/text_draw.h"
#include "platform/icons/icondata.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus_internal.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cctype>

namespace qb::menus {
namespace {

// A row runs from left to right: mark column, icons, text, then the key label or submenu arrow,
// and the right pad. LayoutMenu and DrawMenu both rely on these widths, so a change affects
// measuring and drawing together.
constexpr short kMarkColumn = 20;
constexpr short kRightPad = 12;
constexpr short kKeyGap = 28;
constexpr short kArrowColumn = 18;
constexpr short kSeparatorHeight = 9;
constexpr short kMinItemHeight = 19;
constexpr short kTitlePad = 9;
constexpr short kBarStart = 6;

const qb::chrome::Palette& P() { return qb::chrome::CurrentPalette(); }

// The item's icon: "SICN" 256 + n for the small-icon command, else "cicn" 256 + n.
bool LoadIcon(const Item& item, qb::icons::IconPixels& out)
{
    // With kMenuScriptCmd as the key, the icon byte is not treated as an icon number.
    if (item.icon == 0 || item.key == kMenuScriptCmd)
        return false;
    // Icon number 3 is resource 259. If the resource is missing or cannot be decoded, the item is
    // laid out and drawn without an icon.
    short id = short(256 + item.icon);
    if (item.key == kMenuSmallIconCmd) {
        Handle h = GetResource(FourCC("SICN"), id);
        return h && *h
            && qb::icons::DecodeOneBitIcon(
                reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), 16, 0, out);
    }
    Handle h = GetResource(FourCC("cicn"), id);
    return h && *h
        && qb::icons::DecodeCIcon(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), out);
}

// A glyph is enough by itself. The key byte counts unless it is 0 or one of the four command
// values that give the item another meaning, so Return (0x0D) counts and hMenuCmd does not.
bool HasKeyEquivalent(const Item& item)
{
    if (item.glyph != kMenuNullGlyph)
        return true;
    return item.key > 0x20
        || (item.key != 0 && item.key != hMenuCmd && item.key != kMenuScriptCmd
            && item.key != kMenuReducedIconCmd && item.key != kMenuSmallIconCmd);
}

// The glyph decides before the key, so an item with both shows the glyph's name. A glyph not
// listed here falls through to the key.
std::string GlyphLabel(SInt16 glyph, UInt8 key)
{
    switch (glyph) {
    case kMenuTabRightGlyph:
        return "Tab";
    case kMenuEnterGlyph:
        return "Enter";
    case kMenuSpaceGlyph:
        return "Space";
    case kMenuDeleteRightGlyph:
        return "Delete";
    case kMenuReturnGlyph:
        return "Return";
    case kMenuDeleteLeftGlyph:
        return "Backspace";
    case kMenuEscapeGlyph:
        return "Esc";
    case kMenuPageUpGlyph:
        return "Page Up";
    case kMenuPageDownGlyph:
        return "Page Down";
    case kMenuLeftArrowGlyph:
        return "Left";
    case kMenuRightArrowGlyph:
        return "Right";
    case kMenuUpArrowGlyph:
        return "Up";
    case kMenuDownArrowGlyph:
        return "Down";
    case kMenuNorthwestArrowGlyph:
        return "Home";
    case kMenuSoutheastArrowGlyph:
        return "End";
    default:
        break;
    }
    // The function key glyphs are numbered in a row: four past kMenuF1Glyph gives "F5".
    if (glyph >= kMenuF1Glyph && glyph <= kMenuF12Glyph)
        return "F" + std::to_string(glyph - kMenuF1Glyph + 1);
    switch (key) {
    case 0x08:
        return "Backspace";
    case 0x09:
        return "Tab";
    case 0x0D:
        return "Return";
    case 0x03:
        return "Enter";
    case 0x1B:
        return "Esc";
    case 0x7F:
        return "Delete";
    case ' ':
        return "Space";
    default:
        break;
    }
    // Letters are shown in upper case, so 's' becomes "S". Only ASCII letters are changed.
    if (key >= 'a' && key <= 'z')
        key = UInt8(key - 'a' + 'A');
    return std::string(1, char(key));
}

// Leaves the port's foreground colour changed, as the other helpers here do; each of them sets its
// own colour before drawing.
void Fill(const Rect& r, const RGBColor& c)
{
    RGBForeColor(&c);
    PaintRect(&r);
}

// `right` is exclusive. LineTo also paints its end point, hence the minus 1: from 5 to 13 covers
// the 8 pixels 5 to 12. Expects the pen to be one pixel in size.
void HLine(short left, short right, short v, const RGBColor& c)
{
    RGBForeColor(&c);
    MoveTo(left, v);
    LineTo(short(right - 1), v);
}

// `v` is the baseline, not the top of the text. Draws into the current port, so the caller must
// have set it.
void DrawTextAt(
    const qb::fonts::TextStyle& style, short h, short v, const std::string& text, const RGBColor& c)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    RGBForeColor(&c);
    qb::fonts::DrawRun(port, style, srcOr, Point { v, h }, reinterpret_cast<const uint8_t*>(text.data()),
        int(text.size()), 0, true);
}

// Opaque pixels of an icon at (left, top), local to a port over our own buffer.
void DrawIcon(
    GrafPtr port, const qb::icons::IconPixels& icon, short left, short top, bool dimmed, const RGBColor& bg)
{
    qb::qd::PixelBuffer buf;
    if (!qb::qd::GetPortPixels(port, &buf))
        return;
    uint32_t back = qb::qd::RGBToARGB(bg);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            uint32_t p = icon.at(x, y);
            // Pixels less than half opaque are skipped; the rest are written fully opaque, without
            // blending.
            if ((p >> 24) < 0x80)
                continue;
            if (dimmed) {
                // One part icon to two parts background in each channel: 0x00 over 0xFC gives (0 +
                // 2 * 252) / 3 = 168, or 0xA8.
                auto mix = [&](int shift) {
                    return uint32_t((((p >> shift) & 0xFF) + ((back >> shift) & 0xFF) * 2) / 3) << shift;
                };
                p = 0xFF000000u | mix(16) | mix(8) | mix(0);
            }
            int h = left + x, v = top + y;
            // Pixels go straight into the buffer, so those of an icon in a partly scrolled row
            // must be kept within its bounds here.
            if (h >= buf.bounds.left && h < buf.bounds.right && v >= buf.bounds.top && v < buf.bounds.bottom)
                qb::qd::WritePixelARGB(buf, h, v, p | 0xFF000000u);
        }
}

// A short stroke down and a longer one up around the row's middle: in a row 19 high at 0, from v 9
// down to 12, then up to 5.
void DrawCheck(short left, short top, short height, const RGBColor& c)
{
    RGBForeColor(&c);
    PenSize(2, 2);
    short mid = short(top + height / 2);
    MoveTo(left, mid);
    LineTo(short(left + 3), short(mid + 3));
    LineTo(short(left + 8), short(mid - 4));
    // The lines drawn afterwards count on a one pixel pen.
    PenNormal();
}

// Check, bullet and dash are drawn as shapes, so they do not depend on the item's font having
// those characters. Other marks are drawn as text.
void DrawMark(const Item& item, const qb::fonts::TextStyle& style, short left, short top, short height,
    short baseline, const RGBColor& c)
{
    switch (item.mark) {
    case noMark:
        return;
    case checkMark:
    case kMenuRadicalMark:
        DrawCheck(short(left + 5), top, height, c);
        return;
    case kMenuBulletMark: {
        RGBForeColor(&c);
        short mid = short(top + height / 2);
        Rect dot { short(mid - 3), short(left + 6), short(mid + 3), short(left + 12) };
        PaintOval(&dot);
        return;
    }
    case kMenuDashMark:
        HLine(short(left + 5), short(left + 13), short(top + height / 2), c);
        HLine(short(left + 5), short(left + 13), short(top + height / 2 + 1), c);
        return;
    default: {
        // The mark keeps the item's font and size but not its style, so a bold item does not get a
        // bold mark.
        qb::fonts::TextStyle plain = style;
        plain.face = 0;
        DrawTextAt(plain, short(left + 6), baseline, std::string(1, char(item.mark)), c);
        return;
    }
    }
}

// A triangle pointing right, built from five vertical lines of 9, 7, 5, 3 and 1 pixels. Its tip
// ends at the right pad.
void DrawArrow(short right, short top, short height, const RGBColor& c)
{
    RGBForeColor(&c);
    short mid = short(top + height / 2);
    short left = short(right - kRightPad - 4);
    for (short i = 0; i < 5; ++i) {
        MoveTo(short(left + i), short(mid - 4 + i));
        LineTo(short(left + i), short(mid + 4 - i));
    }
}

// Which of a group of dynamic alternates shows for the modifiers: the one whose modifiers are
// held, else the first.
std::vector<bool> ShownItems(const MenuState& s, UInt16 modifiers)
{
    std::vector<bool> shown(s.items.size(), true);
    // Translates the event's modifier bits into those stored in items. The command key is not part
    // of the comparison.
    UInt8 held = UInt8(((modifiers & shiftKey) ? kMenuShiftModifier : 0)
        | ((modifiers & optionKey) ? kMenuOptionModifier : 0)
        | ((modifiers & controlKey) ? kMenuControlModifier : 0));
    size_t i = 0;
    while (i < s.items.size()) {
        size_t end = i + 1;
        auto upper = [](UInt8 k) { return UInt8(std::toupper(k)); };
        // A group is an item followed by dynamic items with the same key, ignoring case. An item
        // without a key cannot start one.
        while (end < s.items.size() && (s.items[end].attributes & kMenuItemAttrDynamic)
            && !(s.items[end].attributes & kMenuItemAttrNotPreviousAlternate)
            && upper(s.items[end].key) == upper(s.items[i].key) && s.items[i].key != 0)
            ++end;
        if (end - i > 1) {
            size_t pick = i;
            for (size_t k = i; k < end; ++k)
                if ((s.items[k].modifiers & 7) == held) {
                    pick = k;
                    break;
                }
            for (size_t k = i; k < end; ++k)
                shown[k] = k == pick;
        }
        i = end;
    }
    // Done last, so that the hidden attribute overrides the choice made within a group.
    for (size_t k = 0; k < s.items.size(); ++k)
        if (s.items[k].attributes & kMenuItemAttrHidden)
            shown[k] = false;
    return shown;
}

// The most specific entry wins: the item's, then its menu's title entry, then the bar's, then the
// palette. The field differs by level, because title and bar entries hold the default for items in
// mctRGB3.
RGBColor ItemText(MenuID id, int item)
{
    if (const MCEntry* e = FindEntry(id, short(item)))
        return e->mctRGB2;
    if (const MCEntry* e = FindEntry(id, 0))
        return e->mctRGB3;
    if (const MCEntry* e = FindEntry(0, 0))
        return e->mctRGB3;
    return P().menuText;
}

// The same order as ItemText, but with the background fields: mctRGB4 of the item or title entry,
// mctRGB2 of the bar's. Item 0 gives the background of the menu as a whole.
RGBColor ItemBackground(MenuID id, int item)
{
    if (const MCEntry* e = FindEntry(id, short(item)))
        return e->mctRGB4;
    if (const MCEntry* e = FindEntry(id, 0))
        return e->mctRGB4;
    if (const MCEntry* e = FindEntry(0, 0))
        return e->mctRGB2;
    return P().menuBackground;
}

// Shared by TitleLayout, which measures the titles, and PaintBar, which draws them; the two must
// agree or texts would not fit their boxes.
qb::fonts::TextStyle TitleStyle()
{
    qb::fonts::TextStyle s;
    s.font = qb::chrome::kFont;
    s.size = qb::chrome::kFontSize;
    return s;
}

// Centres ascent plus descent in the row. For height 19, ascent 12 and descent 3 the baseline is
// (19 + 9) / 2 = 14, so the text spans 2 to 17.
short Baseline(const qb::fonts::TextStyle& style, short top, short height)
{
    FontInfo fi = qb::fonts::GetFontInfo(style);
    return short(top + (height + fi.ascent - fi.descent) / 2);
}

} // namespace

qb::fonts::TextStyle StyleFor(MenuRef menu, int item)
{
    qb::fonts::TextStyle style;
    MenuState* s = StateOf(menu);
    if (!s)
        return style;
    style.font = s->fontID;
    // A font size of 0 stands for the default. An item can override the menu's font but not its
    // size.
    style.size = SInt16(s->fontSize ? s->fontSize : qb::chrome::kFontSize);
    if (Item* it = ItemOf(menu, item)) {
        if (it->hasFont)
            style.font = it->fontID;
        style.face = it->style;
    }
    return style;
}

// Widths are 16.16 fixed point and rounded up so that no text is cut: 10.25 pixels become 11,
// while exactly 10 stays 10.
short TextPixels(const qb::fonts::TextStyle& style, const std::string& text)
{
    Fixed w = qb::fonts::TextWidthFixed(style, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return short((w + 0xFFFF) >> 16);
}

// The classic modifiers are shown under PC names: command as Ctrl, option as Alt, control as
// Super. Command is implied unless switched off, so key 's' with shift reads "Ctrl+Shift+S". The
// text stays in Roman for measuring and drawing.
std::string KeyLabelRoman(const Item& item)
{
    if (!HasKeyEquivalent(item))
        return {};
    std::string label;
    if (!(item.modifiers & kMenuNoCommandModifier))
        label += "Ctrl+";
    if (item.modifiers & kMenuOptionModifier)
        label += "Alt+";
    if (item.modifiers & kMenuShiftModifier)
        label += "Shift+";
    if (item.modifiers & kMenuControlModifier)
        label += "Super+";
    return label + GlyphLabel(item.glyph, item.key);
}

// The label as UTF-8. It is empty both for an item that does not exist and for one without a key
// equivalent.
std::string KeyLabel(MenuRef menu, MenuItemIndex item)
{
    Item* it = ItemOf(menu, item);
    return it ? qb::fonts::RomanToUtf8(KeyLabelRoman(*it)) : std::string();
}

// Measures the menu for the modifiers held. A box is made for hidden items too, so that items[i]
// matches menu item i + 1. ItemRectLocal, ItemAt and DrawMenu depend on that.
Layout LayoutMenu(MenuRef menu, UInt16 modifiers)
{
    Layout l;
    MenuState* s = StateOf(menu);
    if (!s)
        return l;
    std::vector<bool> shown = ShownItems(*s, modifiers);
    short textWidth = 0, keyWidth = 0, iconWidth = 0;
    bool anyArrow = false;
    short y = 0;
    for (size_t i = 0; i < s->items.size(); ++i) {
        const Item& it = s->items[i];
        ItemBox box;
        box.top = y;
        box.shown = shown[i];
        if (box.shown) {
            if (IsSeparator(it)) {
                box.height = kSeparatorHeight;
            } else {
                qb::fonts::TextStyle st = StyleFor(menu, int(i + 1));
                FontInfo fi = qb::fonts::GetFontInfo(st);
                // The font's height plus 6 pixels, but at least 19: ascent 12, descent 3 and
                // leading 1 give 22. A tall icon can raise it further.
                short h = std::max<short>(kMinItemHeight, short(fi.ascent + fi.descent + fi.leading + 6));
                qb::icons::IconPixels icon;
                if (LoadIcon(it, icon)) {
                    h = std::max<short>(h, short(icon.height + 4));
                    iconWidth = std::max<short>(iconWidth, short(icon.width + 4));
                }
                box.height = h;
                textWidth = std::max(textWidth, TextPixels(st, it.text));
                qb::fonts::TextStyle plain = st;
                // Key labels use the menu's font without the item's style. DrawMenu sets up the
                // same style, and the two have to stay alike for the label to fit.
                plain.face = 0;
                plain.font = s->fontID;
                std::string key = KeyLabelRoman(it);
                if (!key.empty())
                    keyWidth = std::max<short>(keyWidth, short(TextPixels(plain, key) + kKeyGap));
                if (SubmenuOf(it))
                    anyArrow = true;
            }
        }
        y = short(y + box.height);
        l.items.push_back(box);
    }
    // Key labels and submenu arrows share the space at the right edge, so only the wider of the
    // two is added.
    short tail = std::max<short>(keyWidth, anyArrow ? kArrowColumn : 0);
    l.width = short(2 * kFrame + kMarkColumn + iconWidth + textWidth + tail + kRightPad);
    l.width = std::max<short>(l.width, 48);
    l.height = short(2 * kFrame + 2 * kPadding + y);
    return l;
}

// Turns a box into a rectangle in the menu's own coordinates, inside the frame and padding. A
// positive scroll moves rows up. An item number out of range gives an empty rectangle.
Rect ItemRectLocal(const Layout& layout, int item, int scroll)
{
    if (item < 1 || size_t(item) > layout.items.size())
        return Rect {};
    const ItemBox& b = layout.items[size_t(item) - 1];
    short top = short(kFrame + kPadding + b.top - scroll);
    return Rect { top, kFrame, short(top + b.height), short(layout.width - kFrame) };
}

// The number of the item under the point, or 0. Separators and disabled items are reported too, so
// whether the item can be chosen is a separate question for CanChoose.
int ItemAt(const Layout& layout, Point local, int scroll)
{
    if (local.h < kFrame || local.h >= layout.width - kFrame)
        return 0;
    for (size_t i = 0; i < layout.items.size(); ++i) {
        if (!layout.items[i].shown || layout.items[i].height == 0)
            continue;
        Rect r = ItemRectLocal(layout, int(i + 1), scroll);
        // The bottom edge belongs to the next row, so a point on the border between two rows hits
        // just one of them.
        if (local.v >= r.top && local.v < r.bottom)
            return int(i + 1);
    }
    return 0;
}

// Draws the menu into `area` of the given port. The layout must have been made from the menu's
// present items, because its boxes are indexed by item number without a range check.
void DrawMenu(GrafPtr port, MenuRef menu, const Layout& layout, const Rect& area, int hilited, int scroll)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    PenNormal();
    MenuID id = (*menu)->menuID;
    RGBColor bg = ItemBackground(id, 0);
    Fill(area, bg);
    RGBForeColor(&P().menuBorder);
    FrameRect(&area);
    Rect inner = area;
    InsetRect(&inner, kFrame, kFrame);
    // Clipping inside the frame keeps scrolled rows from painting over the border.
    ClipRect(&inner);
    short iconColumn = 0;
    for (const Item& it : s->items) {
        qb::icons::IconPixels icon;
        if (LoadIcon(it, icon))
            iconColumn = std::max<short>(iconColumn, short(icon.width + 4));
    }
    for (size_t i = 0; i < s->items.size(); ++i) {
        const Item& it = s->items[i];
        int number = int(i + 1);
        if (!layout.items[i].shown || layout.items[i].height == 0)
            continue;
        Rect r = ItemRectLocal(layout, number, scroll);
        OffsetRect(&r, area.left, area.top);
        // Rows scrolled wholly out of view are skipped.
        if (r.bottom <= inner.top || r.top >= inner.bottom)
            continue;
        if (IsSeparator(it)) {
            HLine(short(r.left + 1), short(r.right - 1), short((r.top + r.bottom) / 2), P().menuSeparator);
            continue;
        }
        bool enabled = s->enabled && it.enabled;
        // A disabled item is not highlighted, even when it is the one under the pointer.
        bool hot = number == hilited && enabled;
        RGBColor back = hot ? P().selection : ItemBackground(id, number);
        // Disabled comes before highlighted, and both come before the colour entries.
        RGBColor text = !enabled ? P().menuDisabledText : hot ? P().selectionText : ItemText(id, number);
        Fill(r, back);
        qb::fonts::TextStyle st = StyleFor(menu, number);
        short height = short(r.bottom - r.top);
        short baseline = Baseline(st, r.top, height);
        if (!SubmenuOf(it)) // a submenu's parent keeps the submenu ID in its mark
            DrawMark(it, st, r.left, r.top, height, baseline, text);
        short x = short(r.left + kMarkColumn);
        qb::icons::IconPixels icon;
        if (LoadIcon(it, icon))
            DrawIcon(port, icon, x, short(r.top + (height - icon.height) / 2), !enabled, back);
        x = short(x + iconColumn); // texts align after the widest icon
        DrawTextAt(st, x, baseline, it.text, text);
        std::string key = KeyLabelRoman(it);
        if (!key.empty()) {
            qb::fonts::TextStyle plain = st;
            plain.face = 0;
            plain.font = s->fontID;
            short w = TextPixels(plain, key);
            // Labels are aligned at their right ends, and centred by their own style because the
            // item may use another font.
            DrawTextAt(plain, short(r.right - kRightPad - w), Baseline(plain, r.top, height), key, text);
        } else if (SubmenuOf(it)) {
            DrawArrow(r.right, r.top, height, text);
        }
    }
    // The clip set above would otherwise stay on the caller's port; it is widened to the whole
    // area again.
    ClipRect(&area);
    SetPort(saved);
}

// ---- The menu bar strip ----

std::vector<std::pair<MenuRef, Rect>> TitleLayout()
{
    // Title boxes from left to right, relative to the strip's top left corner. Painting, hit
    // rectangles and BarWidth all use them. A title 30 pixels wide takes 48, so the first box runs
    // from 6 to 54 and the next starts at 54.
    std::vector<std::pair<MenuRef, Rect>> out;
    short x = kBarStart;
    qb::fonts::TextStyle st = TitleStyle();
    for (MenuRef m : TheBar().menus) {
        std::string title(reinterpret_cast<const char*>((*m)->menuData) + 1, (*m)->menuData[0]);
        short w = short(TextPixels(st, title) + 2 * kTitlePad);
        out.emplace_back(m, Rect { 0, x, qb::chrome::kMenuBarHeight, short(x + w) });
        x = short(x + w);
    }
    return out;
}

// The strip sits directly above the content: content top 100 and height 20 give 80 to 100. A
// window without a strip, or without bounds to report, gives an empty rectangle.
Rect StripRectGlobal(WindowRef window)
{
    short strip = qb::windows::StripHeight(window);
    Rect content {};
    if (strip <= 0 || GetWindowBounds(window, kWindowContentRgn, &content) != noErr)
        return Rect {};
    return Rect { short(content.top - strip), content.left, content.top, content.right };
}

// Depends on AllWindows listing the front window first, since the first window that contains the
// point decides the answer.
WindowRef StripWindowAt(Point global)
{
    for (WindowRef w : qb::windows::AllWindows()) {
        if (!IsWindowVisible(w))
            continue;
        Rect r = StripRectGlobal(w);
        // The strip is tested before the window's structure, or a strip lying within its own
        // window's structure would count as covered.
        if (PtInRect(global, &r))
            return w;
        // A window in front hides the strips behind it.
        Rect structure {};
        if (GetWindowBounds(w, kWindowStructureRgn, &structure) == noErr && PtInRect(global, &structure))
            return nullptr;
    }
    return nullptr;
}

// Paints the bar into any pixel buffer, for window strips and the application window alike. It
// draws through a temporary port and puts the caller's port back.
void PaintBar(const qb::backend::PixelBuffer& pb)
{
    if (!pb.pixels || pb.width <= 0 || pb.height <= 0)
        return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    GrafPort port;
    qb::qd::OpenPortOverBuffer(&port, pb.pixels, pb.rowBytes, short(pb.width), short(pb.height));
    SetPort(&port);
    PenNormal();
    Rect all { 0, 0, short(pb.height), short(pb.width) };
    const MCEntry* barEntry = FindEntry(0, 0);
    Fill(all, barEntry ? barEntry->mctRGB4 : P().barBackground);
    // The bottom row is the border line. Title boxes and baselines are therefore computed with one
    // pixel less height.
    HLine(0, short(pb.width), short(pb.height - 1), P().barBorder);
    qb::fonts::TextStyle st = TitleStyle();
    for (auto& [menu, r] : TitleLayout()) {
        // Boxes are ordered from left to right, so once one starts beyond the buffer the rest do
        // too.
        if (r.left >= pb.width)
            break;
        MenuID id = (*menu)->menuID;
        bool hot = TheBar().hilited == id;
        Rect box = r;
        box.bottom = short(std::min<int>(box.bottom, pb.height - 1));
        if (hot)
            Fill(box, P().selection);
        // Later choices override earlier ones: palette, bar entry or the menu's own entry, then
        // highlight, and disabled above them all.
        RGBColor text = P().menuText;
        if (const MCEntry* e = FindEntry(id, 0))
            text = e->mctRGB1;
        else if (barEntry)
            text = barEntry->mctRGB1;
        // The state is used without a null test. That holds because InsertMenu accepts only live
        // menus and Destroy takes a menu out of the bar before freeing it.
        if (!StateOf(menu)->enabled)
            text = P().menuDisabledText;
        else if (hot)
            text = P().selectionText;
        std::string title(reinterpret_cast<const char*>((*menu)->menuData) + 1, (*menu)->menuData[0]);
        DrawTextAt(st, short(r.left + kTitlePad), Baseline(st, 0, short(pb.height - 1)), title, text);
    }
    // The caller's port is made current before the local one is closed, so the current port does
    // not point at a closed port.
    SetPort(saved);
    CloseCPort(&port);
}

void PaintStrip(WindowRef window) { PaintBar(qb::windows::StripPixels(window)); }

// The width the titles need, with the starting margin repeated on the right: a last title ending
// at 54 gives 60, an empty bar 12. The application window compares it with its own width to know
// when to grow.
short BarWidth()
{
    auto titles = TitleLayout();
    return short((titles.empty() ? kBarStart : titles.back().second.right) + kBarStart);
}

// The global rectangle of a menu's title within a strip, cut off at the strip's right edge. It is
// empty when the strip is empty or the menu is not in the bar.
Rect TitleRectIn(const Rect& strip, MenuID menuID)
{
    if (EmptyRect(&strip))
        return Rect {};
    for (auto& [menu, r] : TitleLayout())
        if (GetMenuID(menu) == menuID) {
            Rect g = r;
            OffsetRect(&g, strip.left, strip.top);
            g.bottom = strip.bottom;
            g.right = std::min(g.right, strip.right);
            return g;
        }
    return Rect {};
}

// The application's bar is asked first, then the window strips. `strip` is written only when the
// result is true.
bool BarAt(Point global, Rect* strip)
{
    Rect app = ApplicationBarRect();
    // While the application window is hidden its rectangle is empty, so no point falls inside it.
    if (PtInRect(global, &app)) {
        *strip = app;
        return true;
    }
    if (WindowRef w = StripWindowAt(global)) {
        *strip = StripRectGlobal(w);
        return true;
    }
    return false;
}

void RepaintStrips()
{
    for (WindowRef w : qb::windows::AllWindows()) {
        short strip = qb::windows::StripHeight(w);
        if (strip <= 0)
            continue;
        PaintStrip(w);
        qb::backend::PixelBuffer pb = qb::windows::StripPixels(w);
        // Painting only fills the buffer; reporting the damage, in the strip's own coordinates,
        // has to follow it for the new pixels to be shown.
        qb::windows::StripDamaged(w, Rect { 0, 0, strip, short(pb.width) });
    }
    RepaintApplicationBar();
}

} // namespace qb::menus
