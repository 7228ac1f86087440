// The page container: fonts and drawing through our drawing layer, local resources only.
#include "platform/html/page_container.h"

#include "platform/fonts/fonts.h"
#include "platform/html/local_files.h"
#include "platform/images/graphics.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace qb::html {

namespace {

// Serves litehtml's callbacks for one page: it measures and paints text, boxes, borders and images
// with QuickDraw calls, and supplies style sheets and pictures from disk. File requests pass
// through AllowedPath, which resolves them against baseURL and refuses what lies outside the
// folder given to SetPage, so SetPage has to come before any load. Text work runs inside a
// FontScope that switches to the page's port, while boxes and images are drawn in whichever port
// is current. Decoded images stay in a map shared by measuring and painting until FreeImages
// empties it.
constexpr size_t kMaxResourceBytes = 16u << 20;

struct PageFont {
    short family = 0;
    short size = 12;
    Style face = 0;
};

// Layout works in int but QuickDraw coordinates are 16 bits, so a y of 40000 becomes 32000 instead
// of wrapping to a negative number.
short Clamp16(int v) { return short(std::clamp(v, -32000, 32000)); }

Rect RectOf(const litehtml::position& p)
{
    // Rect takes top, left, bottom, right. A negative width or height counts as zero, so the
    // rectangle is never inverted.
    return Rect { Clamp16(p.y), Clamp16(p.x), Clamp16(p.y + std::max(p.height, 0)),
        Clamp16(p.x + std::max(p.width, 0)) };
}

void UseColour(const litehtml::web_color& c)
{
    // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535.
    RGBColor rgb { uint16_t(c.red * 257), uint16_t(c.green * 257), uint16_t(c.blue * 257) };
    RGBForeColor(&rgb);
}

// The port's font set to `f` while it lives.
class FontScope {
public:
    FontScope(GrafPtr port, const PageFont* f)
    {
        GetPort(&saved);
        if (port)
            SetPort(port);
        // The font fields are read from the port just made current, because that is the port the
        // destructor has to put back.
        CGrafPtr p = CGrafPtr(port ? port : saved);
        oldFont = GetPortTextFont(p);
        oldSize = GetPortTextSize(p);
        oldFace = GetPortTextFace(p);
        TextFont(f->family);
        TextSize(f->size);
        TextFace(f->face);
    }
    ~FontScope()
    {
        // TextFont and its companions act on the current port, so they must run before SetPort
        // returns to the saved one.
        TextFont(oldFont);
        TextSize(oldSize);
        TextFace(oldFace);
        SetPort(saved);
    }

private:
    GrafPtr saved = nullptr;
    short oldFont = 0, oldSize = 0;
    Style oldFace = 0;
};

// Tries the names of a CSS font list in order and returns the first one installed. For "Foo",
// sans-serif it looks up Foo, and if that gives 0 it looks up Helvetica.
short FamilyOf(const char* names)
{
    std::string list = names ? names : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Moves on before the name is examined, so the continue below cannot loop forever. After
        // the last name, start passes the list's end and stops the loop.
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }),
            name.end());
        while (!name.empty() && std::isspace(uint8_t(name.front())))
            name.erase(name.begin());
        while (!name.empty() && std::isspace(uint8_t(name.back())))
            name.pop_back();
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(uint8_t(c)));
        if (lower == "serif")
            name = "Times";
        else if (lower == "sans-serif")
            name = "Helvetica";
        else if (lower == "monospace")
            name = "Courier";
        if (name.empty() || name.size() > 63)
            continue;
        Str255 pname;
        // A Str255 starts with its length byte, followed by the characters without a terminator.
        pname[0] = uint8_t(name.size());
        std::memcpy(pname + 1, name.data(), name.size());
        SInt16 id = 0;
        GetFNum(pname, &id);
        if (id != 0)
            return id;
    }
    return 1; // the application font
}

std::string Roman(const char* text)
{
    std::string r = qb::text::UTF8ToRoman(text ? text : "");
    // Text becomes one byte per character here, and the cap keeps the length within the SInt16
    // that TextWidth and DrawText are given.
    if (r.size() > 32000)
        r.resize(32000);
    return r;
}

} // namespace

PageContainer::PageContainer(GrafPtr port)
    : port(port)
{
}

void PageContainer::SetPage(const std::string& url, const std::string& pageFolder)
{
    // Resetting baseURL as well drops a base address set by the previous page.
    pageURL = baseURL = url;
    folder = pageFolder;
}

void PageContainer::SetClientSize(int width, int height)
{
    clientWidth = width;
    clientHeight = height;
}

size_t PageContainer::FreeImages()
{
    size_t bytes = 0;
    for (auto& [path, r] : images)
        bytes += r.argb.size() * sizeof(uint32_t);
    // Raster pointers handed out by Image dangle after this, so none may be held across the call.
    images.clear();
    return bytes;
}

std::string PageContainer::AllowedPath(const std::string& src, const std::string& baseurl) const
{
    std::string url = ResolveURL(baseurl.empty() ? baseURL : ResolveURL(baseURL, baseurl), src);
    std::string path = LocalPath(url);
    if (path.empty() || folder.empty() || !InsideFolder(path, folder))
        return {};
    return path;
}

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
    litehtml::font_style fontStyle, unsigned int decoration, litehtml::font_metrics* fm)
{
    auto* f = new PageFont;
    f->family = FamilyOf(faceName);
    f->size = short(std::clamp(size, 1, 256));
    // Weights from 600 up turn into bold, so 700 is bold and 500 is plain. The face flags combine
    // by OR.
    f->face = Style((weight >= 600 ? bold : 0) | (fontStyle == litehtml::fontStyleItalic ? italic : 0)
        | ((decoration & litehtml::font_decoration_underline) ? underline : 0));
    if (fm) {
        FontScope scope(port, f);
        FontInfo info;
        GetFontInfo(&info);
        fm->ascent = info.ascent;
        fm->descent = info.descent;
        fm->height = info.ascent + info.descent + info.leading;
        // The x-height is estimated as half the ascent, since FontInfo has no such field: an
        // ascent of 9 gives 4, and it never drops below 1.
        fm->x_height = std::max(1, info.ascent / 2);
        // Underlined text needs its spaces drawn too, or the line would break between words.
        fm->draw_spaces = (f->face & underline) != 0;
    }
    // The caller holds the font as an opaque handle and must return it through delete_font, which
    // frees it.
    return litehtml::uint_ptr(f);
}

void PageContainer::delete_font(litehtml::uint_ptr hFont) { delete reinterpret_cast<PageFont*>(hFont); }

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    auto* f = reinterpret_cast<PageFont*>(hFont);
    if (!f)
        return 0;
    // Measuring uses the same conversion and font setup as draw_text, so laid-out widths match
    // what is painted.
    std::string r = Roman(text);
    FontScope scope(port, f);
    return TextWidth(r.data(), 0, SInt16(r.size()));
}

void PageContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
    litehtml::web_color color, const litehtml::position& pos)
{
    auto* f = reinterpret_cast<PageFont*>(hFont);
    if (!f)
        return;
    std::string r = Roman(text);
    FontScope scope(port, f);
    FontInfo info;
    GetFontInfo(&info);
    UseColour(color);
    // pos.y is the top of the text box while QuickDraw draws from the baseline, hence the ascent:
    // top 100 and ascent 9 put the pen at 109.
    MoveTo(Clamp16(pos.x), Clamp16(pos.y + info.ascent));
    DrawText(r.data(), 0, SInt16(r.size()));
    // The colour is reset while the scope still has the page's port current, since the scope
    // restores only font settings and the port.
    ForeColor(blackColor);
}

void PageContainer::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker)
{
    Rect r = RectOf(marker.pos);
    UseColour(marker.color);
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        FrameOval(&r);
        break;
    case litehtml::list_style_type_square:
        PaintRect(&r);
        break;
    case litehtml::list_style_type_none:
        break;
    default:
        PaintOval(&r);
        break;
    }
    ForeColor(blackColor);
}

const qb::images::Raster* PageContainer::Image(const std::string& src, const std::string& baseurl)
{
    std::string path = AllowedPath(src, baseurl);
    if (path.empty())
        return nullptr;
    auto it = images.find(path);
    if (it == images.end()) {
        qb::images::Raster r;
        std::string bytes;
        if (ReadLocalFile(path, bytes, kMaxResourceBytes))
            qb::images::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r);
        // A file that cannot be read or decoded is stored as an empty raster, so later requests do
        // not try it again until FreeImages. Map entries keep their address when others are added,
        // so the returned pointer survives further loads.
        it = images.emplace(path, std::move(r)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool)
{
    Image(src ? src : "", baseurl ? baseurl : "");
}

void PageContainer::get_image_size(
    const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz)
{
    const qb::images::Raster* r = Image(src ? src : "", baseurl ? baseurl : "");
    sz.width = r ? r->width : 0;
    sz.height = r ? r->height : 0;
}

void PageContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg)
{
    // Zero alpha means no background colour. The image, if there is one, is painted after the
    // colour and so lies on top.
    if (bg.color.alpha > 0) {
        Rect r = RectOf(bg.clip_box);
        UseColour(bg.color);
        PaintRect(&r);
        ForeColor(blackColor);
    }
    if (bg.image.empty())
        return;
    if (const qb::images::Raster* img = Image(bg.image, bg.baseurl)) {
        litehtml::position p { bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height };
        // Without a usable size from the layout, the image is drawn at its own pixel size.
        if (p.width <= 0 || p.height <= 0) {
            p.width = img->width;
            p.height = img->height;
        }
        qb::images::DrawRaster(*img, RectOf(p));
    }
}

void PageContainer::draw_borders(
    litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool)
{
    // Paints one edge as a filled strip, whatever its visible style. For a box at y 20 with height
    // 50 and a bottom border of 2, the strip starts at 68. Left and right come last, so their
    // colours win at the corners.
    auto side = [](const litehtml::border& s, const litehtml::position& box) {
        if (s.width <= 0 || s.style == litehtml::border_style_none
            || s.style == litehtml::border_style_hidden)
            return;
        Rect r = RectOf(box);
        UseColour(s.color);
        PaintRect(&r);
    };
    side(b.top, { p.x, p.y, p.width, b.top.width });
    side(b.bottom, { p.x, p.bottom() - b.bottom.width, p.width, b.bottom.width });
    side(b.left, { p.x, p.y, b.left.width, p.height });
    side(b.right, { p.right() - b.right.width, p.y, b.right.width, p.height });
    ForeColor(blackColor);
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url)
{
    // Resolves against pageURL rather than the current baseURL, so repeated calls do not build on
    // each other. An empty base leaves the old one in place.
    if (base_url && *base_url)
        baseURL = ResolveURL(pageURL, base_url);
}

void PageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&)
{
    // The handler receives the link already resolved and decides what happens; nothing is loaded
    // here.
    if (url && onAnchorClick)
        onAnchorClick(ResolveURL(baseURL, url));
}

void PageContainer::set_cursor(const litehtml::tchar_t* c) { cursor = c ? c : ""; }

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    if (tt == litehtml::text_transform_uppercase)
        for (char& c : text)
            c = char(std::toupper(uint8_t(c)));
    else if (tt == litehtml::text_transform_lowercase)
        for (char& c : text)
            c = char(std::tolower(uint8_t(c)));
    else if (tt == litehtml::text_transform_capitalize && !text.empty())
        text[0] = char(std::toupper(uint8_t(text[0])));
}

void PageContainer::import_css(
    litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl)
{
    text.clear();
    std::string path = AllowedPath(url, baseurl);
    // A failed read may still have put bytes in text, so it is cleared again. On success baseurl
    // becomes the sheet's own URL, so relative addresses inside it resolve from the sheet's
    // folder.
    if (path.empty() || !ReadLocalFile(path, text, kMaxResourceBytes))
        text.clear();
    else
        baseurl = FileURL(path);
}

void PageContainer::get_client_rect(litehtml::position& client) const
{
    // The origin stays at zero; scrolling is not reflected in this rectangle.
    client = litehtml::position(0, 0, clientWidth, clientHeight);
}

void PageContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = clientWidth;
    media.height = media.device_height = clientHeight;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    // At 72 dots per inch a point is one pixel, which agrees with pt_to_px returning its argument
    // unchanged.
    media.resolution = 72;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    language = "en";
    culture.clear();
}

} // namespace qb::html
