// Arbitrary bytes as a page's text, looked at for a link at every offset (and just outside the
// text): the word scanned always holds the offset and no white space, and a link found lies
// strictly around the offset inside that word, with a URL whose scheme may be opened.
#include "app/LinkDetection.h"
#include "platform/url/url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool White(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xCA;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        size = 2048; // every offset is looked at: keep an input quick
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const long n = long(size);
    for (long offset = -1; offset <= n + 1; ++offset) {
        const long o = offset < 0 ? 0 : (offset > n ? n : offset);
        const links::Candidate c = links::ScanCandidate(text, offset);
        Check(0 <= c.start && c.start <= o && o <= c.end && c.end <= n);
        for (long i = c.start; i < c.end; ++i)
            Check(!White(static_cast<unsigned char>(text[size_t(i)])));
        Check(!c.plausible || c.start < c.end);
        links::Link link;
        if (links::FindLink(text, offset, link)) {
            Check(0 <= link.start && link.start < offset && offset < link.end && link.end <= n);
            Check(!link.url.empty() && qb::url::SchemeAllowed(link.url));
            for (long i = link.start; i < link.end; ++i)
                Check(!White(static_cast<unsigned char>(text[size_t(i)])));
        }
    }
    return 0;
}
