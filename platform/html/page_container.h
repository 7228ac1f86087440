// What litehtml asks of its host for one page: fonts, measuring and drawing text, boxes,
// borders and images through our drawing layer into the reference's port, and style sheets
// and images read only from local files inside the page's folder.
#pragma once

#include "platform/images/imagecodec.h"
#include "platform/quickdraw/quickdraw.h"

#include <litehtml.h>

#include <functional>
#include <map>
#include <string>

namespace qb::html {

class PageContainer : public litehtml::document_container {
public:
    explicit PageContainer(GrafPtr port);

    // The page's URL (links resolve against it) and the folder whose files may load.
    void SetPage(const std::string& url, const std::string& folder);
    void SetClientSize(int width, int height);
    void SetOnAnchorClick(std::function<void(const std::string& href)> f) { onAnchorClick = std::move(f); }
    const std::string& Cursor() const { return cursor; }
    const std::string& PageURL() const { return pageURL; }
    // Drops the decoded images; the bytes freed.
    size_t FreeImages();
    // The local path of a resource the page may load, or empty (not file:, outside the folder).
    std::string AllowedPath(const std::string& src, const std::string& baseurl) const;

    // ---- litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
        litehtml::font_style italic, unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
        litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override { return pt; }
    int get_default_font_size() const override { return 12; }
    const litehtml::tchar_t* get_default_font_name() const override { return "Times"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(
        const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(
        const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
        const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t*) override { }
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override { }
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(
        litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override { }
    void del_clip() override { }
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    const qb::images::Raster* Image(const std::string& src, const std::string& baseurl);

    GrafPtr port;
    std::string pageURL, baseURL, folder;
    int clientWidth = 0, clientHeight = 0;
    std::map<std::string, qb::images::Raster> images; // by path; empty rasters for refused ones
    std::function<void(const std::string&)> onAnchorClick;
    std::string cursor;
};

// The default styles of HTML elements.
const char* DefaultStyleSheet();

} // namespace qb::html
