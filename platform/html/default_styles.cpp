// The default styles of HTML elements, under every page's own.
#include "platform/html/page_container.h"

namespace qb::html {

// Supplies the base style sheet that is loaded into the litehtml context shared by the pages, so
// that elements get their usual block, list, table and text look before a page's own styles apply.
// It returns a pointer to a string literal, which lasts for the whole program and must not be
// freed or written to.
const char* DefaultStyleSheet()
{
    // Editing these rules changes every page. Margins in em follow the element's own font size: an
    // h1 inside 16px text is 32px high and gets 0.67 * 32 = 21.44px above and below. The pointer
    // cursor on links is more than looks, since OverLink reports a link by comparing the
    // container's cursor with that word. Nested ul rules win over the plain ul rule by their
    // two-element selectors. The text must not contain the raw string's closing sequence.
    return R"css(
html { display: block; background-color: #ffffff; color: #000000; }
head, script, style, title, meta, link, base, noscript, template { display: none; }
body { display: block; margin: 8px; line-height: 1.2; }
p, dl, multicol { display: block; margin-top: 1em; margin-bottom: 1em; }
div, address, center, section, article, aside, header, footer, nav, main, figure, form { display: block; }
center { text-align: center; }
blockquote { display: block; margin: 1em 40px; }
h1 { display: block; font-size: 2em; font-weight: bold; margin: 0.67em 0; }
h2 { display: block; font-size: 1.5em; font-weight: bold; margin: 0.83em 0; }
h3 { display: block; font-size: 1.17em; font-weight: bold; margin: 1em 0; }
h4 { display: block; font-weight: bold; margin: 1.33em 0; }
h5 { display: block; font-size: 0.83em; font-weight: bold; margin: 1.67em 0; }
h6 { display: block; font-size: 0.67em; font-weight: bold; margin: 2.33em 0; }
pre, xmp, plaintext, listing { display: block; font-family: monospace; white-space: pre; margin: 1em 0; }
code, tt, kbd, samp { font-family: monospace; }
b, strong { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
a:link, a:visited { color: #0000cc; text-decoration: underline; cursor: pointer; }
a[href] { color: #0000cc; text-decoration: underline; cursor: pointer; }
hr { display: block; height: 0; border: 1px solid #888888; margin: 0.5em auto; }
ul, menu, dir { display: block; list-style-type: disc; margin: 1em 0; padding-left: 40px; }
ol { display: block; list-style-type: decimal; margin: 1em 0; padding-left: 40px; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dt { display: block; }
dd { display: block; margin-left: 40px; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
br { display: block; }
)css";
}

} // namespace qb::html
