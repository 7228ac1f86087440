// The link scan over a page's bytes and the URL parser's verdict on the word found.
#include "app/LinkDetection.h"

#include "platform/url/url.h"

#include <algorithm>

namespace links {
namespace {

// White space of the page's encoding (0xCA is the no-break space).
bool IsWhite(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xCA;
}

struct Marks {
    bool at = false, colon = false, slash = false, dot = false;
    int ws = 0; // "w" characters before the first dot
    void Note(unsigned char c)
    {
        at = at || c == '@';
        colon = colon || c == ':';
        slash = slash || c == '/';
        dot = dot || c == '.';
    }
};

} // namespace

const char* HintScheme(Hint hint)
{
    switch (hint) {
    case Hint::kMailto:
        return "mailto";
    case Hint::kHttp:
        return "http";
    default:
        return "";
    }
}

Candidate ScanCandidate(std::string_view text, long offset)
{
    const long n = long(text.size());
    const long o = std::clamp<long>(offset, 0, n);
    auto at = [&](long i) { return static_cast<unsigned char>(text[size_t(i)]); };
    Candidate c;
    Marks m;

    // Backwards to white space or the start; a "<" is passed over but never starts the word.
    c.start = o;
    for (long i = o - 1; i >= 0 && !IsWhite(at(i)); --i) {
        const unsigned char ch = at(i);
        if (ch == '<')
            continue;
        c.start = i;
        m.Note(ch);
        if (ch == '.')
            m.ws = 0;
        else if (ch == 'w')
            ++m.ws;
    }

    // Forwards to white space or the end; a character's marks count once the next one is read,
    // and a ">", "." or "," does not extend the word.
    c.end = o;
    int pending = -1;
    for (long i = o; i < n && !IsWhite(at(i)); ++i) {
        const unsigned char ch = at(i);
        if (pending >= 0)
            m.Note(static_cast<unsigned char>(pending));
        if (!m.dot && ch == 'w')
            ++m.ws;
        pending = ch;
        if (ch != '>' && ch != '.' && ch != ',')
            c.end = i + 1;
    }

    if (c.start >= c.end)
        return c;
    const unsigned char first = at(c.start), last = at(c.end - 1);
    if (first == ':' || first == '"' || last == ':' || last == '"' || last == '.')
        return c;
    if (!m.at && first >= '0' && first <= '9')
        return c;
    if (m.at)
        c.hint = Hint::kMailto;
    else if (!m.colon && m.dot && (m.slash || m.ws >= 3))
        c.hint = Hint::kHttp;
    else if (!(m.colon && (m.slash || m.dot)))
        return c;
    c.plausible = true;
    return c;
}

bool FindLink(std::string_view text, long offset, Link& link)
{
    const Candidate c = ScanCandidate(text, offset);
    if (!c.plausible)
        return false;
    // The parser sees the white-space bounded word alone: a URL never spans white space, and a
    // long page is not copied for every look at a link.
    const long n = long(text.size());
    long lo = c.start, hi = c.end;
    while (lo > 0 && !IsWhite(static_cast<unsigned char>(text[size_t(lo - 1)])))
        --lo;
    while (hi < n && !IsWhite(static_cast<unsigned char>(text[size_t(hi)])))
        ++hi;
    long start = c.start - lo, end = c.end - lo;
    std::string url = qb::url::FindURL(
        std::string(text.substr(size_t(lo), size_t(hi - lo))), HintScheme(c.hint), start, end);
    start += lo;
    end += lo;
    if (url.empty() || !qb::url::SchemeAllowed(url) || start >= end || !(start < offset && offset < end))
        return false;
    link.start = start;
    link.end = end;
    link.url = std::move(url);
    return true;
}

} // namespace links
